#pragma once

#include <QColor>
#include <QPushButton>

class ProgressSpinner;

// A full-width button whose icon sits right before its label, the pair centred, on the start
// side in both directions (a style-sheet push button leaves the icon in the middle and the label
// at the far edge right to left). While busy a small spinner takes the icon's place.
class IconTextButton : public QPushButton
{
    Q_OBJECT
public:
    IconTextButton(const QString &objectName, char16_t glyph, const QColor &ink, QWidget *parent = nullptr);

    char16_t glyph() const { return m_glyph; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    static constexpr int iconSize = 20;
    static constexpr int gap = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect iconRect() const;

    char16_t m_glyph;
    QColor m_ink;
    bool m_busy = false;
    ProgressSpinner *m_spinner;
};
