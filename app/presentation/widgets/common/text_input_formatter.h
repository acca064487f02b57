#pragma once

#include "core/utils/input_sanitizer.h"

#include <QRegularExpression>

#include <functional>

// One step of the edit pipeline of a text field: given the value before the user's edit and the
// value the edit made, the value the field takes.
using TextInputFormatter =
    std::function<TextEditingValue(const TextEditingValue &oldValue, const TextEditingValue &newValue)>;

namespace TextInputFormatters {

// Keeps only the characters that `character` matches whole (one character each, e.g. "[0-9]").
TextInputFormatter allow(const QRegularExpression &character);
// Digits 0-9 only.
TextInputFormatter digitsOnly();
// At most `maxLength` characters: a longer edit is cut at the end, and an edit that would grow
// an already full text is refused.
TextInputFormatter lengthLimit(int maxLength);

} // namespace TextInputFormatters
