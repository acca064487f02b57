/*
 * Two-language text constants, Arabic first and French second, one entry wrapped over two lines.
 */
#pragma once

#include "l10n/text.h"

namespace Texts {

inline constexpr Text save{u"حفظ", u"Enregistrer"};
inline constexpr Text keep{u"حفظ",
                           u"Enregistrer"};
inline constexpr Text saved{u"تم الحفظ", u"Enregistré"};

} // namespace Texts
