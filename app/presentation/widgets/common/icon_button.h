#pragma once

#include <QToolButton>

// A flat button showing one icon of the icon font (faint when disabled), with a pointing hand.
// Its look is the application style sheet's rule for the "variant" "icon"; a caller that wants a
// label beside the icon sets the text and the tool button style.
class IconButton : public QToolButton
{
    Q_OBJECT
public:
    IconButton(char16_t glyph, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
    IconButton(char16_t glyph, int pixelSize, const QColor &colour, const QString &name,
               QWidget *parent = nullptr);

    void setGlyph(char16_t glyph, const QColor &colour);
    // The same with a colour of its own when disabled.
    void setGlyph(char16_t glyph, const QColor &colour, const QColor &disabled);

private:
    int m_pixelSize;
};
