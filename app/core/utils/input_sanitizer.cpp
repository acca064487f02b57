#include "core/utils/input_sanitizer.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

bool InputSanitizer::isRemoved(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'<' || u == u'>')
        return true;
    if (u == 0x09 || u == 0x0A || u == 0x0D)
        return false;
    return u <= 0x1F || u == 0x7F;
}

QString InputSanitizer::cleanKeepEdges(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isRemoved))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isRemoved(c))
            out.append(c);
    }
    return out;
}

TextEditingValue SanitizingFormatter::formatEditUpdate(const TextEditingValue &,
                                                       const TextEditingValue &newValue)
{
    const QString cleaned = InputSanitizer::cleanKeepEdges(newValue.text);
    if (cleaned == newValue.text)
        return newValue;
    // The caret stays beside the character it was beside: back by the characters removed
    // before it.
    const auto end =
        newValue.text.cbegin() + std::clamp(newValue.selectionBase, 0, int(newValue.text.size()));
    const int caret = int(
        std::count_if(newValue.text.cbegin(), end, [](QChar c) { return !InputSanitizer::isRemoved(c); }));
    return TextEditingValue{cleaned, caret, caret, -1, -1};
}

void SanitizingFormatter::install(QLineEdit *field)
{
    if (!field)
        return;
    // textEdited fires for user edits only; setText from here does not re-enter it.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const TextEditingValue edited{text, field->cursorPosition(), field->cursorPosition()};
        const TextEditingValue result = formatEditUpdate({}, edited);
        if (result.text == text)
            return;
        field->setText(result.text);
        field->setCursorPosition(result.selectionBase);
    });
}

namespace {

// Removes the unwanted characters of the range just added, in place, so the document keeps its
// undo history and the caret moves with the text.
void cleanDocumentRange(QTextDocument *document, int position, int added, bool &busy)
{
    if (busy || added <= 0)
        return;
    busy = true;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    const int end = std::min(position + added, document->characterCount() - 1);
    for (int i = end - 1; i >= position; --i) {
        const QChar c = document->characterAt(i);
        // Block and line separators are how the document stores line breaks.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            continue;
        if (InputSanitizer::isRemoved(c)) {
            cursor.setPosition(i);
            cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    cursor.endEditBlock();
    busy = false;
}

template<typename Edit> void installOnDocument(Edit *field)
{
    auto busy = std::make_shared<bool>(false);
    QPointer<Edit> guard(field);
    QObject::connect(field->document(), &QTextDocument::contentsChange, field,
                     [guard, busy](int position, int, int added) {
                         if (guard)
                             cleanDocumentRange(guard->document(), position, added, *busy);
                     });
}

} // namespace

void SanitizingFormatter::install(QTextEdit *field)
{
    if (field)
        installOnDocument(field);
}

void SanitizingFormatter::install(QPlainTextEdit *field)
{
    if (field)
        installOnDocument(field);
}
