/*
 * An event filter, parented to the menu it watches, corrects the menu's position on each show
 * event, so a single keepInside call also covers later openings.
 */
#include "presentation/widgets/common/column_menu.h"

#include "kit/overlay.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>

namespace {

class InsideColumn : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *menu = static_cast<QMenu *>(watched);
            QWidget *column = kit::Overlay::instance().host();
            if (!column || !column->isVisible()) {
                QWidget *opener = menu->parentWidget();
                column = opener ? opener->window() : nullptr;
            }
            if (column) {
                const QRect area(column->mapToGlobal(QPoint(0, 0)), column->size());
                QRect placed = menu->geometry();
                // The min pulls the right edge in first and the max then protects the left edge,
                // so a menu wider than the column still shows its left side. With a column from x
                // 100 to 499, a menu 150 wide placed at 400 moves to 350.
                placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
                placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
                if (placed.topLeft() != menu->pos())
                    menu->move(placed.topLeft());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void ColumnMenu::keepInside(QMenu *menu)
{
    menu->installEventFilter(new InsideColumn(menu));
}
