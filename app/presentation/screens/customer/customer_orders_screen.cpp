/*
 * Shows the customer's orders on two pages, those under way and the history, each from its own
 * filtered copy of a controller list. Controller changes arrive by subscription and end in
 * rebuildActive() or rebuildHistory(); card signals go the other way, starting coroutines that
 * call the controller. The set of busy order ids links the two: actions fill it, and newly built
 * cards read it. The screen can be destroyed while a call is pending, so runAction() and
 * _confirm() test a guard before they touch members again.
 */
#include "presentation/screens/customer/customer_orders_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/auth/account_language.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/lists/order_lists.h"
#include "presentation/printing/print_report.h"
#include "presentation/printing/receipt_service.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/customer/customer_orders_screen_history_card.h"
#include "presentation/screens/customer/customer_orders_screen_order_card.h"
#include "presentation/screens/shared/order_card_parts.h"
#include "presentation/screens/shared/orders_screen_parts.h"
#include "presentation/screens/shared/rating_dialog.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The label takes the spare width, which pushes the help mark to the far end.
QWidget *titleBar(const QString &title, const QString &topic)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("customerTitleBar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    auto *label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("screenTitle"));
    AppStyle::setText(label, TextSize::title, TextWeight::bold, TextTone::ink);
    row->addWidget(label, 1);
    row->addWidget(new HelpMark(topic, 20));
    return bar;
}

} // namespace

// The order of the steps matters: the widgets come first, then the subscriptions and rebuilds that
// fill them, then the history read, and the route argument last. The line language is read once
// here, so cards and receipts of this screen keep the same one.
CustomerOrdersScreen::CustomerOrdersScreen(Session &session, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.customer()),
      m_lineLanguage(AccountLanguage::code())
{
    setObjectName(QStringLiteral("CustomerOrdersScreen"));
    OrdersScreenParts::paintBackground(this, AppTheme::surface());
    const AppLocalizations &l = AppLocalizations::current();

    QHBoxLayout *tabRow = nullptr;
    QWidget *tabBar = OrdersScreenParts::tabBar(tabRow);
    tabBar->setStyleSheet(QStringLiteral("#ordersTabBar { background: %1; }").arg(AppTheme::white().name()));
    const QStringList tabTexts = OrdersScreenParts::tabTexts();
    // The index is both the button's place and the page's place in m_tabs, so the pages must be
    // added in the same order: active orders first, history second.
    for (int i = 0; i < 2; ++i) {
        auto *button = OrdersScreenParts::tabButton(tabTexts[i], i);
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        tabRow->addWidget(button, 1);
        m_tabButtons[i] = button;
    }

    // The pull callback holds a weak pointer, so a pull after the controller is gone ends without
    // a load.
    QPointer<CustomerController> controller = m_controller;
    m_tabs = new QStackedWidget;
    m_activeList = OrdersScreenParts::list(QStringLiteral("activeOrdersList"), 330);
    m_activeList->setRowBuilder([this](int row) { return buildActiveRow(row); });
    m_tabs->addWidget(new PullToRefresh(m_activeList, [controller]() -> QCoro::Task<> {
        if (controller)
            co_await controller->loadMyOrders();
    }));

    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); });
    m_historyList = OrdersScreenParts::list(QStringLiteral("historyOrdersList"), 110);
    m_historyList->setRowBuilder([this](int row) { return buildHistoryRow(row); });
    // "None" only of a history read: after a failure the note says it instead.
    auto *historyEmptyView = new QWidget;
    auto *historyEmptyColumn = new QVBoxLayout(historyEmptyView);
    m_historyEmpty = OrdersScreenParts::emptyLabel();
    historyEmptyColumn->addWidget(m_historyEmpty, 1);
    // The empty view is a wrapper, so rebuildHistory() can hide the label alone and leave the view
    // itself to the list.
    m_historyList->setEmptyView(historyEmptyView);
    m_historyFailure = new ReadFailureNote(Texts::orderHistoryUnavailable(l));
    connect(m_historyFailure, &ReadFailureNote::tryAgainAsked, this,
            [this] { kit::spawn(readHistory(), "customer order history"); });
    // The pull callback captures this guard rather than the bare screen, and does nothing once the
    // screen is gone.
    const kit::Guard self(this);
    m_tabs->addWidget(OrdersScreenParts::historyColumn(m_filter,
                                                       OrdersScreenParts::withNote(m_historyFailure, nullptr),
                                                       m_historyList, [self]() -> QCoro::Task<> {
                                                           if (self)
                                                               co_await self->readHistory();
                                                       }));

    m_nav = new CustomerBottomNav(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar(Texts::myOrders(l), QStringLiteral("customer_orders")));
    column->addWidget(tabBar);
    column->addWidget(m_tabs, 1);
    column->addWidget(m_nav);

    m_controller->myOrders.subscribe(this, [this] { rebuildActive(); });
    m_controller->orderHistory.subscribe(this, [this] { rebuildHistory(); });
    // The first rebuilds show what the controller already holds. Only the history is read here;
    // the active orders change when the controller's list does, for instance after a pull.
    rebuildActive();
    rebuildHistory();

    m_ticker = OrdersScreenParts::startTicker(this, [this] { tick(); });
    kit::spawn(readHistory(), "customer order history");

    // This comes last because selectTab() needs the stacked pages and both tab buttons in place.
    OrdersScreenParts::applyArgument(
        argument, this, [this](int tab) { selectTab(tab); },
        [this](const QString &id) { kit::spawn(_openFromNotif(id), "order from notification"); });
}

CustomerOrdersScreen::~CustomerOrdersScreen() = default;

QString CustomerOrdersScreen::_fmtRemaining(qint64 seconds)
{
    return OrderCardParts::remaining(seconds, AppLocalizations::current());
}

// The index must be 0 or 1; another value would uncheck both buttons while the page stays. Both
// buttons are set every time, so a click on the open tab cannot leave it unchecked, and calls from
// code look the same as clicks.
void CustomerOrdersScreen::selectTab(int index)
{
    m_tab = index;
    m_tabs->setCurrentIndex(index);
    for (int i = 0; i < 2; ++i)
        m_tabButtons[i]->setChecked(i == index);
}

// The copy is refilled before the row count changes, because buildActiveRow() indexes it.
void CustomerOrdersScreen::rebuildActive()
{
    m_active = OrderLists::active(m_controller->myOrders());
    m_activeList->setRowCount(int(m_active.size()));
}

// A new range only filters the history already held again; nothing is read.
void CustomerOrdersScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    rebuildHistory();
}

// The attempt has three outcomes: no value leaves everything as it is, false raises the failure
// flag, and true clears it.
QCoro::Task<> CustomerOrdersScreen::readHistory()
{
    if (!m_controller)
        co_return;
    // The rows shown stay under the note; "none" is not said of a history that could not be read.
    const std::optional<bool> done = co_await ReadFailureNote::attempt(
        this, [controller = m_controller] { return controller->loadOrderHistory(); });
    // Without a value there is no result to record, so the coroutine ends before touching any
    // member.
    if (!done)
        co_return;
    m_historyFailed = !*done;
    // Needed even when the list did not change, since the note and the "none" label depend on the
    // flag.
    rebuildHistory();
}

// The label and the note exclude each other. After a failed read with three older rows, the rows
// stay, the note shows and the label is hidden; after a good read without rows, the note is hidden
// and the label may show.
void CustomerOrdersScreen::rebuildHistory()
{
    m_history = OrderLists::inPeriod(m_controller->orderHistory(), m_range);
    m_historyList->setRowCount(int(m_history.size()));
    m_historyEmpty->setVisible(!m_historyFailed);
    m_historyFailure->setVisible(m_historyFailed);
}

// The order is copied and captured by value, because m_active may be replaced while the card or an
// action still needs it. The busy state is passed in, so a card rebuilt during an action does not
// offer its buttons again.
QWidget *CustomerOrdersScreen::buildActiveRow(int row)
{
    const OrderModel order = m_active.at(row);
    auto *card = new CustomerOrderCard(order, m_lineLanguage, m_busy.contains(order.id()));
    connect(card, &CustomerOrderCard::openRequested, this,
            [order] { kit::spawn(OrdersScreenParts::openDetails(order), "customer order details"); });
    connect(card, &CustomerOrderCard::editRequested, this,
            [this, order] { kit::spawn(_edit(order), "edit order"); });
    connect(card, &CustomerOrderCard::proofRequested, this, [this, order] {
        if (m_controller)
            m_controller->sendProofFor(order);
    });
    connect(card, &CustomerOrderCard::cancelRequested, this,
            [this, order] { kit::spawn(_cancel(order), "cancel order"); });
    connect(card, &CustomerOrderCard::confirmRequested, this,
            [this, order] { kit::spawn(_confirm(order), "confirm delivery"); });
    connect(card, &CustomerOrderCard::printRequested, this,
            [this, order] { kit::spawn(_printOrder(order), "order receipt"); });
    return card;
}

QWidget *CustomerOrdersScreen::buildHistoryRow(int row)
{
    const OrderModel order = m_history.at(row);
    auto *card = new CustomerHistoryCard(order);
    connect(card, &CustomerHistoryCard::openRequested, this,
            [order] { kit::spawn(OrdersScreenParts::openDetails(order), "customer order details"); });
    return card;
}

// Null when the order is not in the active list, and also when the list has no card widget for its
// row, so callers have to check.
CustomerOrderCard *CustomerOrdersScreen::cardOf(const QString &orderId) const
{
    for (int row = 0; row < m_active.size(); ++row) {
        if (m_active.at(row).id() == orderId)
            return qobject_cast<CustomerOrderCard *>(m_activeList->rowWidget(row));
    }
    return nullptr;
}

// The set covers cards built later, and the direct call covers a card that exists now. Both are
// needed, since a lazy row may not be built at this moment.
void CustomerOrdersScreen::setBusy(const QString &orderId, bool busy)
{
    if (busy)
        m_busy.insert(orderId);
    else
        m_busy.remove(orderId);
    if (CustomerOrderCard *card = cardOf(orderId))
        card->setActionsEnabled(!busy);
}

// Nothing is updated while the screen is hidden, and rows without a card are skipped.
void CustomerOrdersScreen::tick()
{
    if (!isVisible())
        return;
    for (int row = 0; row < m_active.size(); ++row) {
        if (auto *card = qobject_cast<CustomerOrderCard *>(m_activeList->rowWidget(row)))
            card->tick();
    }
}

QCoro::Task<> CustomerOrdersScreen::_openFromNotif(QString orderId)
{
    co_await OrdersScreenParts::openFound(this, m_controller->findOrderById(orderId),
                                          [this] { selectTab(1); });
}

// The parameters are taken by value so that they live in the coroutine while it is suspended; this
// also keeps the captures of the call alive. Nothing is awaited between the busy test and
// setBusy(), so a second tap on the same order finds it busy and ends at once.
QCoro::Task<> CustomerOrdersScreen::runAction(QString orderId, std::function<QCoro::Task<>()> call)
{
    if (m_busy.contains(orderId))
        co_return;
    const kit::Guard self(this);
    setBusy(orderId, true);
    try {
        co_await call();
    } catch (const std::exception &e) {
        if (self)
            AppSnackbar::error(friendlyError(e));
    }
    // Reached after success and after a caught failure alike, so the buttons come back in both
    // cases.
    if (self)
        setBusy(orderId, false);
}

QCoro::Task<> CustomerOrdersScreen::_edit(OrderModel order)
{
    QPointer<CustomerController> controller = m_controller;
    co_await runAction(order.id(), [controller, order] { return controller->startEditOrder(order); });
}

QCoro::Task<> CustomerOrdersScreen::_cancel(OrderModel order)
{
    QPointer<CustomerController> controller = m_controller;
    co_await runAction(order.id(), [controller, id = order.id()] { return controller->cancelOrder(id); });
}

// Does not use runAction(), because confirmDelivery() reports failure by its result, with the
// reason in the controller's error(), and a success goes on to the rating.
QCoro::Task<> CustomerOrdersScreen::_confirm(OrderModel order)
{
    if (m_busy.contains(order.id()))
        co_return;
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    setBusy(order.id(), true);
    const bool done = co_await controller->confirmDelivery(order.id());
    if (!self || !controller)
        co_return;
    // The order is released before the visibility test, so a hidden screen does not keep it busy,
    // and before the rating dialog, so the buttons do not wait for it.
    setBusy(order.id(), false);
    if (!isVisible())
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    // If the controller holds no error, a default Failure supplies the text.
    if (!done) {
        AppSnackbar::error(friendlyError(controller->error().value_or(Failure())));
        co_return;
    }
    AppSnackbar::success(Texts::receiptConfirmed(l));
    co_await openRatingDialog(Session::of(m_session), this, order.id(), Texts::rateOrder(l),
                              QStringLiteral("order"));
}

QCoro::Task<> CustomerOrdersScreen::_printOrder(OrderModel order)
{
    // The name is read before the order is moved into the call; inside the argument list it could
    // be taken from an order already emptied.
    const QString shopName = order.shopName().value_or(QString());
    co_await printReporting(
        ReceiptService::instance().printOrderReceipt(std::move(order), m_lineLanguage, shopName));
}
