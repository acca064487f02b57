#pragma once

#include <QString>

// The signed-in account's own language, as its profile holds it (beside the interface language).
namespace AccountLanguage {

// "fr" when the account's profile says so, else "ar" (also with nobody signed in): the language of
// product names and order lines shown for that account, whatever the interface shows.
QString code();

} // namespace AccountLanguage
