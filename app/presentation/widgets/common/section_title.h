#pragma once

#include "core/theme/app_style.h"

#include <QWidget>

class QLabel;

// A section's bold title in ink, with the help mark of `helpTopic` after it when one is given;
// the rest of the row stays empty.
class SectionTitle : public QWidget
{
    Q_OBJECT
public:
    SectionTitle(const QString &text, const QString &helpTopic, TextSize size, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
};
