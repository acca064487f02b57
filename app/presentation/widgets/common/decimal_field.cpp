/*
 * Holds the rules of number fields as free functions over the field's text. characters judges each
 * edit, value turns the text into a Decimal, and problem picks the message for a text that value
 * refuses. options wires the edit rule and the message into a field, and read fetches the number
 * from one.
 */
#include "presentation/widgets/common/decimal_field.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"

namespace DecimalField {
namespace {

bool isTypedDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= QChar(0x0660) && c <= QChar(0x0669))
        || (c >= QChar(0x06F0) && c <= QChar(0x06F9));
}

bool isDecimalMark(QChar c)
{
    return c == u'.' || c == u',' || c == QChar(0x066B);
}

} // namespace

TextInputFormatter characters(Kind kind)
{
    return [kind](const TextEditingValue &oldValue, const TextEditingValue &newValue) {
        // The whole new text is checked, so typing "a" after "12" puts back "12". A minus sign is
        // not in the list and is refused too.
        for (const QChar c : newValue.text) {
            if (!isTypedDigit(c) && !(kind == Kind::decimal && isDecimalMark(c)))
                return oldValue;
        }
        return newValue;
    };
}

std::optional<Decimal> value(const QString &text, Kind kind)
{
    const QString trimmed = text.trimmed();
    // "-5" counts as no number here, whatever Decimal::parse would make of it.
    if (trimmed.isEmpty() || trimmed.startsWith(u'-'))
        return std::nullopt;
    const std::optional<Decimal> number = Decimal::parse(trimmed);
    if (!number || (kind == Kind::whole && number->hasFraction()))
        return std::nullopt;
    return number;
}

QString problem(const QString &text, Kind kind)
{
    // An empty text is no problem, so a required field needs its own check.
    if (text.trimmed().isEmpty() || value(text, kind))
        return {};
    const AppLocalizations &l = AppLocalizations::current();
    if (Decimal::isTooLarge(text))
        return Texts::numberTooLarge(l);
    // Text that parses but was refused as a whole number, such as "2.5", gets the more exact
    // message.
    if (kind == Kind::whole && Decimal::parse(text.trimmed()))
        return Texts::notAWholeNumber(l);
    return Texts::notANumber(l);
}

KvTextFieldOptions options(const QString &hint, Kind kind)
{
    KvTextFieldOptions result;
    result.hint = hint;
    result.keyboardType = KvKeyboardType::number;
    result.inputFormatters = {characters(kind)};
    result.validator = [kind](const QString &text) { return problem(text, kind); };
    return result;
}

std::optional<Decimal> read(KvTextField *field, Kind kind)
{
    const std::optional<Decimal> number = value(field->text(), kind);
    // An empty field returns none without a message; the caller has to handle that case.
    if (!number && !problem(field->text(), kind).isEmpty())
        field->validate();
    return number;
}

} // namespace DecimalField
