#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

// The look of a PinCodeField's cells.
struct PinCodeStyle
{
    QSize cell{44, 50};
    QColor fill;   // invalid: no fill
    QColor border; // the resting border (invalid: none)
    qreal radius = 0;
    QColor digit;
    int digitSize = 20;
    int digitWeight = 600;
    QColor focusedBorder; // the cell that takes the next digit, while focused (invalid: none)
    int focusedBorderWidth = 2;
    int spacing = 10; // the cells spread over the width, at least this far apart

    // The field's own look: outlined cells that turn accent while focused.
    static PinCodeStyle plain();
    // Rounded light-grey cells with dark semi-bold digits and a pale-green focused border, at
    // the given cell size (the lock screen's 50 x 56, the PIN prompt's 44 x 50).
    static PinCodeStyle filled(QSize cell);
};

// The one PIN and code input: 6 cells, digits only (typed or pasted; anything else is dropped),
// shown masked as "•" or in clear. It reports completion once each time the sixth digit arrives
// by the user's hand. The digits never leave through the accessibility tree.
class PinCodeField : public QWidget
{
    Q_OBJECT
public:
    static constexpr int length = 6;

    explicit PinCodeField(const PinCodeStyle &style = PinCodeStyle::plain(), bool obscured = true,
                          QWidget *parent = nullptr);

    QString text() const { return m_digits; }
    // The program's own change: digits only, cut at six; no completion is reported.
    void setText(const QString &text);
    void clear();

    bool isObscured() const { return m_obscured; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void changed(const QString &text);
    void completed(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Appends the digits of `typed` (others dropped) while there is room.
    void insert(const QString &typed);
    void erase();

    PinCodeStyle m_style;
    bool m_obscured;
    QString m_digits;
};
