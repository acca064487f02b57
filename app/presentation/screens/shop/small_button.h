#pragma once

#include <QToolButton>

// The outlined action of the customer pages: an icon above a one-line centred label, in the
// accent green, or in the error red for a dangerous action.
class SmallButton : public QToolButton
{
    Q_OBJECT
public:
    SmallButton(const QString &label, char16_t glyph, bool danger, QWidget *parent = nullptr);

private:
    bool m_danger;
};
