#pragma once

#include <QString>

class QLineEdit;
class QTextEdit;
class QPlainTextEdit;

// Cleaning of typed and pasted text: drops "<", ">" and the control characters other than tab,
// line feed and carriage return. Nothing else changes; white space at either end stays.
class InputSanitizer
{
public:
    InputSanitizer() = delete;

    static bool isRemoved(QChar c);
    static QString cleanKeepEdges(const QString &text);
};

// The state of a text field around one edit: text, selection (base/extent) and the input
// method's composing range (-1/-1 when there is none).
struct TextEditingValue
{
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    bool operator==(const TextEditingValue &) const = default;
};

// Applied to every edit of the application's text fields.
class SanitizingFormatter
{
public:
    SanitizingFormatter() = delete;

    // The new value itself when it needs no cleaning; otherwise the cleaned text with a collapsed
    // caret where the new selection base was, less the characters removed before it, and no
    // composing range.
    static TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                             const TextEditingValue &newValue);

    // Cleans every user edit of the field from now on (typing, pasting, dropping).
    static void install(QLineEdit *field);
    static void install(QTextEdit *field);
    static void install(QPlainTextEdit *field);
};
