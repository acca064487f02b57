/*
 * Makes edit filters for text fields, each a function from the old and new values to the value to
 * keep. The character filters look only at the new value and share one helper that also moves the
 * selection; the length limit needs the old value too, to recognise typing into a full field.
 */
#include "presentation/widgets/common/text_input_formatter.h"

#include <algorithm>

namespace TextInputFormatters {
namespace {

// The selection of `value` moved by what was removed before each of its ends.
TextEditingValue filtered(const TextEditingValue &value, const std::function<bool(QChar)> &keep)
{
    QString text;
    text.reserve(value.text.size());
    // Both ends are compared with positions in the original text. Keeping digits of "a1b2" with
    // the cursor at 4 drops two characters before it, giving "12" with the cursor at 2. An end of
    // -1 stays -1.
    int base = value.selectionBase, extent = value.selectionExtent;
    for (qsizetype i = 0; i < value.text.size(); ++i) {
        const QChar c = value.text.at(i);
        if (keep(c)) {
            text.append(c);
            continue;
        }
        if (i < value.selectionBase)
            --base;
        if (i < value.selectionExtent)
            --extent;
    }
    // With nothing removed, the value is returned whole, including the last two fields that are
    // otherwise reset to -1.
    if (text == value.text)
        return value;
    return TextEditingValue{text, std::max(base, -1), std::max(extent, -1), -1, -1};
}

} // namespace

TextInputFormatter allow(const QRegularExpression &character)
{
    // Anchored and held by value, so the formatter does not depend on the caller's expression.
    const QRegularExpression whole(QRegularExpression::anchoredPattern(character.pattern()),
                                   character.patternOptions());
    return [whole](const TextEditingValue &, const TextEditingValue &newValue) {
        return filtered(newValue, [&whole](QChar c) { return whole.match(QString(c)).hasMatch(); });
    };
}

TextInputFormatter digitsOnly()
{
    return [](const TextEditingValue &, const TextEditingValue &newValue) {
        // An explicit range, because QChar::isDigit() also accepts the digits of other scripts.
        return filtered(newValue, [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
}

TextInputFormatter lengthLimit(int maxLength)
{
    return [maxLength](const TextEditingValue &oldValue, const TextEditingValue &newValue) {
        // A negative limit means no limit.
        if (maxLength < 0 || newValue.text.size() <= maxLength)
            return newValue;
        // Typing into a full field changes nothing; replacing a selection keeps what fits.
        if (oldValue.text.size() == maxLength && oldValue.selectionBase == oldValue.selectionExtent)
            return oldValue;
        const int end = maxLength;
        // With a limit of 5, pasting "4567" after "123" gives "12345", and the cursor moves from 7
        // to 5.
        return TextEditingValue{newValue.text.left(maxLength), std::min(newValue.selectionBase, end),
                                std::min(newValue.selectionExtent, end), -1, -1};
    };
}

} // namespace TextInputFormatters
