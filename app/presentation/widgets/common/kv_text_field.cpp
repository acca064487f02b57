/*
 * Builds a labelled input around exactly one editor, a QLineEdit or a QPlainTextEdit, and puts
 * user edits through a chain of formatters before the rest of the program hears of them. Both
 * editors report to userEdited, which sets the edit against m_value, the last accepted state,
 * writes a corrected text back and then tells onChanged. Changes made by the code itself run under
 * m_applying, so they do not come back as user edits. Size and direction changes lead to
 * placeInsideField for the one-line editor; direction changes lead to followDirection for the
 * other.
 */
#include "presentation/widgets/common/kv_text_field.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The theme draws a field with a 2-px border and 14 px of padding at each side.
constexpr int fieldContentInset = 16;
constexpr int suffixEndPadding = 4;

Qt::InputMethodHints hintsFor(KvTextField::KeyboardType type)
{
    switch (type) {
    case KvTextField::KeyboardType::email:
        return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
    case KvTextField::KeyboardType::phone:
        return Qt::ImhDialableCharactersOnly;
    case KvTextField::KeyboardType::number:
        return Qt::ImhDigitsOnly;
    case KvTextField::KeyboardType::multiline:
        return Qt::ImhMultiLine;
    case KvTextField::KeyboardType::text:
        break;
    }
    return Qt::ImhNone;
}

// A style sheet rule that selects on a dynamic property is not worked out again when the property
// changes; taking the style off and putting it back makes the new value count.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

KvTextField::KvTextField(const QString &label, const Options &options, QWidget *parent)
    : QWidget(parent), m_options(options), m_label(new QLabel(label, this)), m_error(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_error->setTextFormat(Qt::PlainText);
    // A phone number reads left to right in both languages: country code, then the digits.
    if (m_options.keyboardType == KeyboardType::phone && !m_options.textDirection)
        m_options.textDirection = Qt::LeftToRight;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_label->setProperty("textStyle", "labelLarge");
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    layout->addSpacing(labelGap);

    QWidget *field = nullptr;
    // maxLines alone picks the editor, whatever the keyboard type. The other pointer stays null,
    // and the rest of the class branches on that.
    if (m_options.maxLines > 1) {
        m_plain = new QPlainTextEdit(this);
        m_plain->setPlaceholderText(m_options.hint);
        m_plain->setReadOnly(m_options.readOnly);
        m_plain->setTabChangesFocus(true);
        const int lines = m_options.maxLines;
        const int lineHeight = m_plain->fontMetrics().lineSpacing();
        // Room for the lines plus 14 px and the document's own margin at top and bottom: 3 lines
        // of 20 px with a margin of 4 give 60 + 28 + 8 = 96.
        m_plain->setFixedHeight(lines * lineHeight + 2 * (12 + 2) +
                                2 * int(m_plain->document()->documentMargin()));
        // textChanged also fires for setPlainText, unlike QLineEdit's textEdited below, so this
        // editor needs the m_applying check.
        connect(m_plain, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_applying)
                userEdited(m_plain->toPlainText(), m_plain->textCursor().position());
        });
        field = m_plain;
    } else {
        m_line = new QLineEdit(this);
        m_line->setPlaceholderText(m_options.hint);
        m_line->setReadOnly(m_options.readOnly);
        // The length limit is one step of the edit pipeline, after the cleaning.
        m_line->setMaxLength(32767);
        connect(m_line, &QLineEdit::textEdited, this,
                [this](const QString &text) { userEdited(text, m_line->cursorPosition()); });
        if (!m_options.prefix.isEmpty()) {
            m_prefix = new QLabel(m_options.prefix, m_line);
            m_prefix->setTextFormat(Qt::PlainText);
            m_prefix->setObjectName(QStringLiteral("kvFieldPrefix"));
            m_prefix->setStyleSheet(QStringLiteral("background: transparent; padding: 0;"));
            m_prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        if (m_options.suffix)
            m_options.suffix->setParent(m_line);
        // The prefix and the suffix are in no layout, so they have to be placed again whenever the
        // line edit gets a new size or direction.
        m_line->installEventFilter(this);
        field = m_line;
    }
    field->setInputMethodHints(hintsFor(m_options.keyboardType));
    if (m_options.textDirection)
        field->setLayoutDirection(*m_options.textDirection);
    followDirection();
    layout->addWidget(field);

    m_error->setProperty("textStyle", "error");
    m_error->setWordWrap(true);
    m_error->setContentsMargins(12, 6, 12, 0);
    m_error->hide();
    layout->addWidget(m_error);
    placeInsideField();
}

QWidget *KvTextField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : m_plain;
}

QString KvTextField::text() const
{
    return m_line ? m_line->text() : m_plain->toPlainText();
}

void KvTextField::setText(const QString &text)
{
    m_applying = true;
    if (m_line)
        m_line->setText(text);
    else
        m_plain->setPlainText(text);
    m_applying = false;
    // The accepted state moves along with the editor, caret at the end; otherwise the next user
    // edit would be compared with a stale text. onChanged is not called.
    m_value = TextEditingValue{text, int(text.size()), int(text.size()), -1, -1};
}

void KvTextField::setLabel(const QString &label)
{
    m_label->setText(label);
}

void KvTextField::setHint(const QString &hint)
{
    m_options.hint = hint;
    if (m_line)
        m_line->setPlaceholderText(hint);
    else
        m_plain->setPlaceholderText(hint);
}

void KvTextField::userEdited(const QString &text, int cursor)
{
    const TextEditingValue edited{text, cursor, cursor, -1, -1};
    TextEditingValue value = SanitizingFormatter::formatEditUpdate(m_value, edited);
    // Each formatter gets the same old value and the result of the one before it, so their order
    // matters; empty entries are skipped.
    for (const TextInputFormatter &formatter : m_options.inputFormatters) {
        if (formatter)
            value = formatter(m_value, value);
    }
    value = TextInputFormatters::lengthLimit(m_options.maxLength)(m_value, value);

    // The editor is rewritten only when the chain altered the text, since setting it drops the
    // undo history and moves the caret.
    if (value.text != text) {
        // Keeps the caret inside the corrected text: for "abc" an extent of 7 becomes 3 and one of
        // -1 becomes 0.
        const int caret = std::clamp(value.selectionExtent, 0, int(value.text.size()));
        m_applying = true;
        if (m_line) {
            m_line->setText(value.text);
            m_line->setCursorPosition(caret);
        } else {
            m_plain->setPlainText(value.text);
            QTextCursor moved = m_plain->textCursor();
            moved.setPosition(caret);
            m_plain->setTextCursor(moved);
        }
        m_applying = false;
    }
    // Compared with the last accepted text, not with what was typed: if "12" becomes "12a" and a
    // formatter strips the letter, the editor goes back to "12" and onChanged stays silent.
    // m_value is stored before the callback, so a setText made from within onChanged is not
    // overwritten.
    const bool changed = value.text != m_value.text;
    m_value = value;
    if (changed && m_options.onChanged)
        m_options.onChanged(value.text);
}

bool KvTextField::validate()
{
    const QString message = m_options.validator ? m_options.validator(text()) : QString();
    showError(message);
    return message.isEmpty();
}

QString KvTextField::errorText() const
{
    // isHidden tells whether the label itself was hidden; isVisible would also be false while the
    // window is not on screen, and the message would be lost.
    return m_error->isHidden() ? QString() : m_error->text();
}

void KvTextField::clearError()
{
    showError({});
}

void KvTextField::showError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    QWidget *field = editor();
    field->setProperty("error", !message.isEmpty());
    repolish(field);
}

// The prefix and the suffix sit inside the one-line field; the text keeps clear of them. Their
// sides follow the field's own direction, which a phone field forces to left to right.
void KvTextField::placeInsideField()
{
    if (!m_line)
        return;
    const bool rtl = m_line->layoutDirection() == Qt::RightToLeft;
    const int w = m_line->width(), h = m_line->height();
    int startMargin = 0, endMargin = 0;
    if (m_prefix) {
        const QSize hint = m_prefix->sizeHint();
        // Absolute sides: 12 on its left, 4 on its right, at whichever edge the start is.
        const int x = rtl ? w - prefixEndPadding - hint.width() : prefixStartPadding;
        m_prefix->setGeometry(x, (h - hint.height()) / 2, hint.width(), hint.height());
        // The text margin adds to the inset the theme already gives, so that inset is taken off: a
        // prefix 40 wide gives 12 + 40 + 4 - 16 = 40, and the text starts 56 from the edge.
        startMargin = prefixStartPadding + hint.width() + prefixEndPadding - fieldContentInset;
    }
    if (QWidget *suffix = m_options.suffix) {
        const QSize hint = suffix->sizeHint().boundedTo(QSize(w, h));
        const int x = rtl ? suffixEndPadding : w - suffixEndPadding - hint.width();
        suffix->setGeometry(x, (h - hint.height()) / 2, hint.width(), hint.height());
        // The second 4 is the gap between text and suffix. A suffix 40 wide gives 4 + 40 + 4 - 16
        // = 32; one narrower than 8 would give a negative margin, hence the floor of 0.
        endMargin = std::max(0, suffixEndPadding + hint.width() + 4 - fieldContentInset);
    }
    // Text margins are absolute: left is left.
    if (rtl)
        m_line->setTextMargins(endMargin, 0, startMargin, 0);
    else
        m_line->setTextMargins(startMargin, 0, endMargin, 0);
}

bool KvTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_line &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        placeInsideField();
    return QWidget::eventFilter(watched, event);
}

// A document of several lines neither takes the widget's direction nor mirrors its alignment:
// its lines start at the start edge of the forced or inherited direction.
void KvTextField::followDirection()
{
    if (!m_plain)
        return;
    const Qt::LayoutDirection direction = m_options.textDirection.value_or(layoutDirection());
    QTextOption option = m_plain->document()->defaultTextOption();
    option.setTextDirection(direction);
    // AlignAbsolute stops Qt from swapping left and right in right-to-left text; without it
    // AlignRight would land on the left there.
    option.setAlignment(Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    m_plain->document()->setDefaultTextOption(option);
}

void KvTextField::changeEvent(QEvent *event)
{
    // Covers a direction inherited from a parent that changes later. Each of the two calls returns
    // at once for the editor it does not serve.
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeInsideField();
        followDirection();
    }
    QWidget::changeEvent(event);
}
