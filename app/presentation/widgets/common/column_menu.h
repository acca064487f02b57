#pragma once

class QMenu;

// A pop-up menu opened from a button near the column's edge would reach past the app's column into
// the grey around it (Qt keeps menus inside the screen, not inside a widget): once placed, the menu
// is moved back inside the column, or the window when there is no column.
namespace ColumnMenu {

void keepInside(QMenu *menu);

} // namespace ColumnMenu
