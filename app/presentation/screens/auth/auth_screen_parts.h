#pragma once

#include <QColor>
#include <QMargins>

class QLabel;
class QVBoxLayout;
class QWidget;

// What the sign-in screens share: a white page whose content scrolls in one column, icons from
// the icon font and labels in the theme's text styles.
namespace AuthScreenParts {

constexpr char16_t lockOutline = 0xE899;
constexpr char16_t fingerprint = 0xE90D;
constexpr char16_t person = 0xE7FD;
constexpr char16_t storefront = 0xEA12;
constexpr char16_t chevronForward = 0xE5CC;

// Makes `screen` a white page holding a vertical scroll area under an optional fixed `header`;
// answers the column of the scrolled content. `screen` must carry its object name already (the
// page's style is keyed to it).
QVBoxLayout *scrollingPage(QWidget *screen, const QMargins &margins, QWidget *header = nullptr);

// A word-wrapped label in one of the theme's text styles ("titleLarge", "bodyMedium"...).
QLabel *textLabel(const char *textStyle, QWidget *parent, bool centred = true);

} // namespace AuthScreenParts
