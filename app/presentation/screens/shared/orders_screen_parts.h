#pragma once

#include "core/utils/date_range.h"
#include "data/models/order_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class DateRangeFilter;
class QColor;
class QHBoxLayout;
class QLabel;
class QPushButton;
class ReadFailureNote;
class QWidget;
namespace kit {
class ClockTimer;
class LazyList;
} // namespace kit

// What the customer's and the shop's orders screens share: the two tabs "Commandes" and
// "Historique", the order lists, the history column under its date filter, the ticker, the
// opening argument and the details route.
class OrdersScreenParts
{
public:
    OrdersScreenParts() = delete;

    static QCoro::Task<> openDetails(OrderModel order);
    // The screen and its scroll areas in one background, styled under the screen's object name.
    static void paintBackground(QWidget *screen, const QColor &colour);

    // The bar holding the two tabs, its row in `row`.
    static QWidget *tabBar(QHBoxLayout *&row);
    static QStringList tabTexts();
    // Tab `index`'s checkable button: underlined in the accent while checked.
    static QPushButton *tabButton(const QString &text, int index);

    // The "Aucune commande" text of an empty list.
    static QLabel *emptyLabel();
    // A list of order cards with the "Aucune commande" view when empty.
    static kit::LazyList *list(const QString &name, int estimatedRowHeight);
    // The history tab: the date filter, an optional piece under it, and the list, pulled to reload.
    static QWidget *historyColumn(DateRangeFilter *filter, QWidget *underFilter, kit::LazyList *list,
                                  std::function<QCoro::Task<>()> reload);

    // `note` above `under` (if any), inset like the cards.
    static QWidget *withNote(ReadFailureNote *note, QWidget *under);

    // A one-second ticker on the kit clock, parented to (and ending with) `screen`.
    static kit::ClockTimer *startTicker(QWidget *screen, std::function<void()> onTick);
    // "openHistory" selects the history tab; a text "highlightOrderId" is opened once the
    // screen is shown.
    static void applyArgument(const QVariant &argument, QWidget *screen,
                              const std::function<void(int)> &selectTab,
                              std::function<void(QString)> openOrder);
    // Opens the order `find` gives; with none, `notFound` runs (the history then shows), as it does
    // after the failure a read of it says. Nothing happens once the screen is gone.
    static QCoro::Task<> openFound(QPointer<QWidget> screen, QCoro::Task<std::optional<OrderModel>> find,
                                   std::function<void()> notFound);
};
