#pragma once

#include <QString>

class QAction;
class QColor;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

// Small pieces the money screens share: header icon buttons, the total banner, coloured menu entries.
namespace MoneyParts {

// A rounded grey banner: the title at the start edge, `value` (styled here) at the end edge.
QFrame *banner(const QString &title, QLabel *value, const QColor &valueColour, const QString &name);
// A menu entry in its own colour: a plain entry cannot take one.
QAction *colouredEntry(QMenu *menu, const QString &text, const QColor &colour, const QString &name);

} // namespace MoneyParts
