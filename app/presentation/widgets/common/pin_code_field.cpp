/*
 * Keeps up to six digits in one string and paints them as separate cells; there is no text cursor,
 * so input goes in at the end and is removed from the end. Key presses, pasted text and input
 * method commits all meet in insert(), which filters, cuts and reports. Changes made by the
 * program go through setText(), which filters the same way but reports only the change, so filling
 * the field from code does not submit it.
 */
#include "presentation/widgets/common/pin_code_field.h"

#include "core/theme/app_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// ASCII digits only: QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (isDigit(c))
            digits.append(c);
    }
    return digits;
}

} // namespace

PinCodeStyle PinCodeStyle::plain()
{
    PinCodeStyle style;
    style.cell = QSize(44, 50);
    style.border = AppTheme::outline();
    style.radius = 8;
    style.digit = AppTheme::ink();
    style.digitSize = 20;
    style.digitWeight = 600;
    style.focusedBorder = AppTheme::accent();
    return style;
}

PinCodeStyle PinCodeStyle::filled(QSize cell)
{
    PinCodeStyle style;
    style.cell = cell;
    style.fill = AppTheme::fieldFill();
    style.radius = AppTheme::fieldRadius;
    style.digit = AppTheme::ink();
    style.digitSize = 20;
    style.digitWeight = 600;
    style.focusedBorder = AppTheme::accent();
    style.focusedBorderWidth = 2;
    return style;
}

PinCodeField::PinCodeField(const PinCodeStyle &style, bool obscured, QWidget *parent)
    : QWidget(parent), m_style(style), m_obscured(obscured)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(style.cell.height());
    setCursor(Qt::IBeamCursor);
    // A name only: the value stays out of the accessibility tree.
    setAccessibleName(QStringLiteral("PIN"));
}

// Text that leaves the same digits emits nothing, so a handler of changed may write the value back
// without starting a loop.
void PinCodeField::setText(const QString &text)
{
    const QString digits = digitsOf(text).left(length);
    if (digits == m_digits)
        return;
    m_digits = digits;
    update();
    emit changed(m_digits);
}

void PinCodeField::clear()
{
    setText({});
}

QSize PinCodeField::sizeHint() const
{
    // With the default style this is 6 x 44 + 5 x 10 = 314 pixels wide.
    return {length * m_style.cell.width() + (length - 1) * m_style.spacing, m_style.cell.height()};
}

QSize PinCodeField::minimumSizeHint() const
{
    return sizeHint();
}

// Cuts the input to the free cells: with four digits held, pasting "12-34" adds 1 and 2 and
// completes the field. When it is full, further input is ignored and nothing is emitted, so
// completion is not reported again until a digit has been removed and typed anew. The change is
// announced before the completion.
void PinCodeField::insert(const QString &typed)
{
    const QString digits = digitsOf(typed);
    if (digits.isEmpty() || m_digits.size() >= length)
        return;
    m_digits += digits.left(length - m_digits.size());
    update();
    emit changed(m_digits);
    if (m_digits.size() == length)
        emit completed(m_digits);
}

void PinCodeField::erase()
{
    if (m_digits.isEmpty())
        return;
    m_digits.chop(1);
    update();
    emit changed(m_digits);
}

void PinCodeField::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        if (const QClipboard *clipboard = QGuiApplication::clipboard())
            insert(clipboard->text());
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        erase();
        event->accept();
        return;
    // Nothing lies after the insertion point, so the key has no effect; it is accepted to keep it
    // from reaching the parent.
    case Qt::Key_Delete:
        event->accept();
        return;
    default:
        break;
    }
    // Tab, Escape, Return and the shortcuts go on to the screen.
    const QString typed = event->text();
    // Shift and the keypad flag still count as plain typing; with Ctrl, Alt or Meta the key is
    // left to the base class. A printable letter is accepted here although insert() drops it, so
    // it does not travel on to the parent.
    if (!typed.isEmpty() && (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0 &&
        typed.at(0).isPrint()) {
        insert(typed);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinCodeField::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text counts; text still being composed is neither stored nor drawn.
    insert(event->commitString());
    event->accept();
}

QVariant PinCodeField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImHints:
        return int(inputMethodHints());
    case Qt::ImEnabled:
        return true;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString(); // the digits are not handed to input methods
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void PinCodeField::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PinCodeField::focusInEvent(QFocusEvent *event)
{
    // The highlighted cell depends on hasFocus(), so gaining or losing the focus needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void PinCodeField::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void PinCodeField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSize cell = m_style.cell;
    // Spread over the width, never closer than the spacing; a PIN reads left to right.
    const int gap =
        std::max(m_style.spacing, length > 1 ? (width() - length * cell.width()) / (length - 1) : 0);
    // The gap is a whole number, so a few pixels may remain, and they are split between both
    // sides. At width 400 with 44-pixel cells the gap is 27 and 399 pixels are used. Below the
    // hinted width, left stays 0 and the last cells are cut off.
    const int used = length * cell.width() + (length - 1) * gap;
    const int left = std::max(0, (width() - used) / 2);
    QFont font = AppTheme::bodyLarge().font();
    font.setPixelSize(m_style.digitSize);
    font.setWeight(QFont::Weight(m_style.digitWeight));
    painter.setFont(font);
    // The next empty cell, or the last one once all six are filled; -1 matches no cell, so nothing
    // is highlighted without the focus.
    const int active = hasFocus() ? std::min<int>(m_digits.size(), length - 1) : -1;

    for (int i = 0; i < length; ++i) {
        const QRectF box(left + i * (cell.width() + gap), 0, cell.width(), cell.height());
        const bool focused = i == active && m_style.focusedBorder.isValid();
        QPen pen = Qt::NoPen;
        if (focused)
            pen = QPen(m_style.focusedBorder, m_style.focusedBorderWidth);
        else if (m_style.border.isValid())
            pen = QPen(m_style.border, 1);
        // A pen is centred on its path, so the box shrinks by half the pen's width to keep the
        // border inside the cell: 1 pixel for a 2-pixel border.
        const qreal inset = pen.style() == Qt::NoPen ? 0 : pen.widthF() / 2;
        painter.setPen(pen);
        painter.setBrush(m_style.fill.isValid() ? QBrush(m_style.fill) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), m_style.radius, m_style.radius);
        if (i >= m_digits.size())
            continue;
        if (m_obscured) {
            // "•", drawn: the font's bullet is too small for a cell.
            const qreal dot = m_style.digitSize * 0.5;
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.digit);
            painter.drawEllipse(box.center(), dot / 2, dot / 2);
        } else {
            painter.setPen(m_style.digit);
            painter.drawText(box, Qt::AlignCenter, QString(m_digits.at(i)));
        }
    }
}
