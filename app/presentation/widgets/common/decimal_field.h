#pragma once

#include "core/utils/decimal.h"
#include "presentation/widgets/common/kv_text_field.h"

#include <optional>

// Amount, price, quantity and limit fields. They take ASCII or Arabic-Indic digits with a point,
// a comma or the Arabic decimal separator, and read the text with Decimal::parse, so what is
// typed is what is saved. An edit that would bring in anything else is refused whole rather
// than filtered, and a text that still is no number shows its message under the field.
namespace DecimalField {

enum class Kind { decimal, whole };

// The characters a field of this kind lets in.
TextInputFormatter characters(Kind kind = Kind::decimal);
// The message for a non-empty text that is no number of this kind; empty when it reads.
QString problem(const QString &text, Kind kind = Kind::decimal);
// A number field's options: number keyboard, the characters above and the message above.
KvTextFieldOptions options(const QString &hint = {}, Kind kind = Kind::decimal);

// The field's text as a number; none when it is empty or not one.
std::optional<Decimal> value(const QString &text, Kind kind = Kind::decimal);
// The field's number, showing the message under it when its text is none.
std::optional<Decimal> read(KvTextField *field, Kind kind = Kind::decimal);

} // namespace DecimalField
