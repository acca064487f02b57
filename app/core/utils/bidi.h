#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

// Unicode isolates for texts built from parts. Each embedded run (an amount with its unit, a phone,
// an order reference, a name) keeps its own reading order inside a line of the other script, and
// the line around it keeps the order of the screen's language.
namespace Bidi {

inline constexpr char16_t lri = 0x2066; // left-to-right isolate
inline constexpr char16_t rli = 0x2067; // right-to-left isolate
inline constexpr char16_t fsi = 0x2068; // first-strong isolate: the run's first letter decides
inline constexpr char16_t pdi = 0x2069; // pop directional isolate
inline constexpr char16_t lrm = 0x200E; // left-to-right mark
inline constexpr char16_t rlm = 0x200F; // right-to-left mark

// The currency's unit as it follows an amount: what Fmt writes and what amounts() looks for.
inline constexpr QStringView amountUnit = u" UM";

// A run that always reads left to right: numbers with their unit, phones, references, "9+".
// An empty run stays empty.
QString ltr(const QString &run);

// A run that reads in the direction of its own first letter: names and other typed text.
QString isolate(const QString &run);

// `pattern` with %1 to %9 replaced by `parts` as given (the caller isolates them with ltr or
// isolate). A pattern with no letter of its own ("%1 × %2") is led by the interface language's
// direction mark, so the line reads in the screen's order whatever its parts hold.
QString compose(const QString &pattern, std::initializer_list<QString> parts);

// The text without isolates and direction marks: for the backend, files, PDFs and checks on words.
QString strip(const QString &text);

// Each amount with its unit in `text` ("560 UM", "+1,250.5 UM", "1.2K UM") isolated left to right,
// unless it already is: for texts stored without their isolates (notices) or written with a
// literal unit, so the number and " UM" stay together in a line of either script.
QString amounts(const QString &text);

// A stored text (a notice's title or body, kept without isolates) as a view shows it: its amounts
// isolated again, and the whole isolated in the direction most of its letters take, so a French
// notice reads left to right on an Arabic screen even when it opens with an Arabic name.
QString stored(const QString &text);

} // namespace Bidi
