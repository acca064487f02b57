/*
 * Supplies the pieces that order list screens are put together from: tabs, lists, the history
 * column, a failure note above the content, a one-second ticker and the steps that open a single
 * order. Nothing is stored here; widgets go to the caller, and callbacks carry the screen's own
 * behaviour. On entry, applyArgument() selects a tab first and later hands a highlighted order's
 * id to the caller's callback. openFound() waits for a search and passes its result on to
 * openDetails().
 */
#include "presentation/screens/shared/orders_screen_parts.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/auth/account_language.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/read_failure_note.h"
#include "presentation/widgets/common/underline_tab.h"
#include "routes/route_arguments.h"

#include "kit/clock.h"
#include "kit/lazy_list.h"
#include "kit/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCardGap = 12;

} // namespace

QLabel *OrdersScreenParts::emptyLabel()
{
    // The text is read once, so a label built before a language change keeps its old wording.
    auto *label = new QLabel(Texts::noOrders(AppLocalizations::current()));
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("ordersEmpty"));
    label->setAlignment(Qt::AlignCenter);
    AppStyle::setText(label, TextSize::label, TextTone::inkFaint);
    return label;
}

// The order is taken by value, so it lives in the coroutine's frame and the caller's own copy may
// go away while this waits.
QCoro::Task<> OrdersScreenParts::openDetails(OrderModel order)
{
    co_await kit::Router::instance().toNamed(Routes::orderDetails, QVariant::fromValue(order));
}

void OrdersScreenParts::paintBackground(QWidget *screen, const QColor &colour)
{
    // The name is read once and becomes the selector, so the screen must have its object name
    // before this call and keep it afterwards. With "page" the rule starts "#page, #page
    // QAbstractScrollArea". Any style sheet already set on the screen is replaced.
    const QString name = screen->objectName();
    // Without this attribute a plain QWidget subclass does not paint a background given by a style
    // sheet.
    screen->setAttribute(Qt::WA_StyledBackground);
    screen->setStyleSheet(QStringLiteral("#%1, #%1 QAbstractScrollArea,"
                                         " #%1 QAbstractScrollArea > QWidget { background: %2; }")
                              .arg(name, colour.name()));
}

QWidget *OrdersScreenParts::tabBar(QHBoxLayout *&row)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("ordersTabBar"));
    // Hands the layout back through the reference, overwriting what the caller had there; the bar
    // owns it, and the tab buttons are to be added to it.
    row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    bar->setFixedHeight(underlineTabHeight);
    return bar;
}

QStringList OrdersScreenParts::tabTexts()
{
    const AppLocalizations &l = AppLocalizations::current();
    // The positions match the indexes used by applyArgument(): 0 for orders, 1 for history.
    return {Texts::orders(l), Texts::history(l)};
}

QPushButton *OrdersScreenParts::tabButton(const QString &text, int index)
{
    return underlineTab(text, QStringLiteral("ordersTab%1").arg(index));
}

kit::LazyList *OrdersScreenParts::list(const QString &name, int estimatedRowHeight)
{
    auto *list = new kit::LazyList;
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setPadding(QMargins(16, 12, 16, 16));
    list->setSpacing(kCardGap);
    list->setEstimatedRowHeight(estimatedRowHeight);
    list->setEmptyView(emptyLabel());
    return list;
}

QWidget *OrdersScreenParts::historyColumn(DateRangeFilter *filter, QWidget *underFilter, kit::LazyList *list,
                                          std::function<QCoro::Task<>()> reload)
{
    auto *history = new QWidget;
    auto *column = new QVBoxLayout(history);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(filter);
    if (underFilter)
        column->addWidget(underFilter);
    // The stretch gives the list all the height left below the filters. The reload callback is
    // kept for later pulls, so whatever it captures must stay valid as long as this column.
    column->addWidget(new PullToRefresh(list, std::move(reload)), 1);
    return history;
}

QWidget *OrdersScreenParts::withNote(ReadFailureNote *note, QWidget *under)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(note->inset(QMargins(16, 8, 16, 0)));
    // The content is optional; when present it takes all the height the note leaves.
    if (under)
        layout->addWidget(under, 1);
    return column;
}

kit::ClockTimer *OrdersScreenParts::startTicker(QWidget *screen, std::function<void()> onTick)
{
    kit::ClockTimer *ticker = kit::Clock::current().createTimer(screen);
    // With the screen as context, the connection ends when the screen is destroyed, so onTick
    // can't run on a screen that is gone.
    QObject::connect(ticker, &kit::ClockTimer::timeout, screen, std::move(onTick));
    ticker->start(std::chrono::seconds(1));
    return ticker;
}

void OrdersScreenParts::applyArgument(const QVariant &argument, QWidget *screen,
                                      const std::function<void(int)> &selectTab,
                                      std::function<void(QString)> openOrder)
{
    // An argument that holds no OrdersArgs yields a default-constructed one, so an empty QVariant
    // is accepted too.
    const OrdersArgs args = argument.value<OrdersArgs>();
    selectTab(args.openHistory ? 1 : 0);
    if (args.highlightOrderId) {
        const QString id = *args.highlightOrderId;
        // A zero delay runs the callback on a later pass of the event loop, once the current call
        // has returned. If the screen is destroyed before that, Qt drops the call. The id is
        // captured by copy because args ends with this function.
        QTimer::singleShot(0, screen, [openOrder = std::move(openOrder), id] { openOrder(id); });
    }
}

// The screen is held by QPointer because it may be closed while the search is pending; it has to
// be tested again after the wait, before notFound() is called.
QCoro::Task<> OrdersScreenParts::openFound(QPointer<QWidget> screen,
                                           QCoro::Task<std::optional<OrderModel>> find,
                                           std::function<void()> notFound)
{
    std::optional<OrderModel> order;
    try {
        // A failure inside the search is rethrown at this await, which is why only this step sits
        // in the try block.
        order = co_await std::move(find);
    } catch (...) {
        // Said, and the history shows as for an order not found.
        if (!screen)
            co_return;
        AppSnackbar::error(friendlyError(std::current_exception()));
        notFound();
        co_return;
    }
    // If the screen closed meanwhile, the result is dropped and no details page opens.
    if (!screen)
        co_return;
    if (!order) {
        notFound();
        co_return;
    }
    co_await openDetails(*order);
}
