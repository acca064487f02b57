#include "presentation/screens/customer/customer_orders_screen.h"

#include "core/services/receipt_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/friendly_error.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/customer/customer_orders_screen_history_card.h"
#include "presentation/screens/customer/customer_orders_screen_order_card.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/rating_dialog.h"

#include "kit/clock.h"
#include "kit/lazy_list.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCardGap = 12;
constexpr int kTabHeight = 46;

QCoro::Task<> openDetails(OrderModel order)
{
    co_await kit::Router::instance().toNamed(QStringLiteral("/order/details"), QVariant::fromValue(order));
}

QLabel *emptyLabel()
{
    auto *label = new QLabel(AppLocalizations::current().pick(QStringLiteral("لا توجد طلبات بعد"),
                                                              QStringLiteral("Aucune commande")));
    label->setObjectName(QStringLiteral("ordersEmpty"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(AppTheme::inkFaint().name()));
    return label;
}

kit::LazyList *makeList(const QString &name, int estimatedHeight)
{
    auto *list = new kit::LazyList;
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setPadding(QMargins(16, 12, 16, 16));
    list->setSpacing(kCardGap);
    list->setEstimatedRowHeight(estimatedHeight);
    list->setEmptyView(emptyLabel());
    return list;
}

QWidget *titleBar(const QString &title, const QString &topic)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("customerTitleBar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("screenTitle"));
    label->setStyleSheet(
        QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    row->addWidget(label, 1);
    row->addWidget(new HelpMark(topic, 20));
    return bar;
}

} // namespace

CustomerOrdersScreen::CustomerOrdersScreen(const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(CustomerController::to()), m_lineLanguage(profileLanguage())
{
    setObjectName(QStringLiteral("CustomerOrdersScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#CustomerOrdersScreen, #CustomerOrdersScreen QAbstractScrollArea,"
                                 " #CustomerOrdersScreen QAbstractScrollArea > QWidget { background: %1; }")
                      .arg(AppTheme::surface().name()));
    const AppLocalizations &l = AppLocalizations::current();

    auto *tabBar = new QWidget;
    tabBar->setObjectName(QStringLiteral("ordersTabBar"));
    tabBar->setStyleSheet(QStringLiteral("#ordersTabBar { background: %1; }").arg(AppTheme::white().name()));
    auto *tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    tabBar->setFixedHeight(kTabHeight);
    const QStringList tabTexts{l.pick(QStringLiteral("الطلبات"), QStringLiteral("Commandes")),
                               l.pick(QStringLiteral("السجل"), QStringLiteral("Historique"))};
    for (int i = 0; i < 2; ++i) {
        auto *button = new QPushButton(tabTexts[i]);
        button->setObjectName(QStringLiteral("ordersTab%1").arg(i));
        button->setCheckable(true);
        button->setFixedHeight(kTabHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: transparent; border: none; border-bottom: 3px solid transparent;"
                " border-radius: 0; color: %1; font-size: 15px; padding: 0 4px; min-height: 0; }"
                "QPushButton:checked { color: %2; border-bottom-color: %2; font-weight: 700; }")
                .arg(AppTheme::inkFaint().name(), AppTheme::accentStrong().name()));
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        tabRow->addWidget(button, 1);
        m_tabButtons[i] = button;
    }

    QPointer<CustomerController> controller = m_controller;
    m_tabs = new QStackedWidget;
    m_activeList = makeList(QStringLiteral("activeOrdersList"), 330);
    m_activeList->setRowBuilder([this](int row) { return buildActiveRow(row); });
    m_tabs->addWidget(new PullToRefresh(m_activeList, [controller]() -> QCoro::Task<> {
        if (controller)
            co_await controller->loadMyOrders();
    }));

    auto *history = new QWidget;
    auto *historyColumn = new QVBoxLayout(history);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(0);
    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); });
    historyColumn->addWidget(m_filter);
    m_historyList = makeList(QStringLiteral("historyOrdersList"), 110);
    m_historyList->setRowBuilder([this](int row) { return buildHistoryRow(row); });
    historyColumn->addWidget(new PullToRefresh(m_historyList,
                                               [controller]() -> QCoro::Task<> {
                                                   if (controller)
                                                       co_await controller->loadOrderHistory();
                                               }),
                             1);
    m_tabs->addWidget(history);

    m_nav = new CustomerBottomNav;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar(l.pick(QStringLiteral("طلباتي"), QStringLiteral("Mes commandes")),
                               QStringLiteral("customer_orders")));
    column->addWidget(tabBar);
    column->addWidget(m_tabs, 1);
    column->addWidget(m_nav);

    m_controller->myOrders.subscribe(this, [this] { rebuildActive(); });
    m_controller->orderHistory.subscribe(this, [this] { rebuildHistory(); });
    rebuildActive();
    rebuildHistory();

    // Parented to the screen: it ends with it.
    m_ticker = kit::Clock::current().createTimer(this);
    connect(m_ticker, &kit::ClockTimer::timeout, this, [this] { tick(); });
    m_ticker->start(std::chrono::seconds(1));
    kit::spawn(m_controller->loadOrderHistory(), "customer order history");

    const QVariantMap args = argument.toMap();
    selectTab(args.value(QStringLiteral("openHistory")).toBool() ? 1 : 0);
    const QVariant highlight = args.value(QStringLiteral("highlightOrderId"));
    if (highlight.typeId() == QMetaType::QString) {
        const QString id = highlight.toString();
        QTimer::singleShot(0, this,
                           [this, id] { kit::spawn(_openFromNotif(id), "order from notification"); });
    }
}

CustomerOrdersScreen::~CustomerOrdersScreen() = default;

QString CustomerOrdersScreen::profileLanguage()
{
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    if (!auth || !auth->currentUser())
        return QStringLiteral("ar");
    return auth->currentUser()->language() == QLatin1String("fr") ? QStringLiteral("fr")
                                                                  : QStringLiteral("ar");
}

QString CustomerOrdersScreen::_fmtRemaining(qint64 seconds)
{
    if (seconds < 0)
        return AppLocalizations::current().pick(QStringLiteral("انتهى الوقت"),
                                                QStringLiteral("Temps écoulé"));
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 - 60 * h;
    const qint64 s = seconds - 60 * (seconds / 60);
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h == 0)
        return QString::number(m) + QLatin1Char(':') + ss;
    return QString::number(h) + QLatin1Char(':') + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) +
           QLatin1Char(':') + ss;
}

void CustomerOrdersScreen::selectTab(int index)
{
    m_tab = index;
    m_tabs->setCurrentIndex(index);
    for (int i = 0; i < 2; ++i)
        m_tabButtons[i]->setChecked(i == index);
}

void CustomerOrdersScreen::rebuildActive()
{
    m_active.clear();
    for (const OrderModel &order : m_controller->myOrders()) {
        if (!order.isHistory())
            m_active.append(order);
    }
    m_activeList->setRowCount(int(m_active.size()));
    m_activeList->reload();
}

void CustomerOrdersScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    rebuildHistory();
}

void CustomerOrdersScreen::rebuildHistory()
{
    m_history.clear();
    for (const OrderModel &order : m_controller->orderHistory()) {
        if (dateInRange(order.createdAt(), m_range))
            m_history.append(order);
    }
    m_historyList->setRowCount(int(m_history.size()));
    m_historyList->reload();
}

QWidget *CustomerOrdersScreen::buildActiveRow(int row)
{
    const OrderModel order = m_active.at(row);
    auto *card = new CustomerOrderCard(order, m_lineLanguage, m_busy.contains(order.id()));
    connect(card, &CustomerOrderCard::openRequested, this,
            [order] { kit::spawn(openDetails(order), "customer order details"); });
    connect(card, &CustomerOrderCard::editRequested, this,
            [this, order] { kit::spawn(_edit(order), "edit order"); });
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
            [order] { kit::spawn(openDetails(order), "customer order details"); });
    return card;
}

CustomerOrderCard *CustomerOrdersScreen::cardOf(const QString &orderId) const
{
    for (int row = 0; row < m_active.size(); ++row) {
        if (m_active.at(row).id() == orderId)
            return qobject_cast<CustomerOrderCard *>(m_activeList->rowWidget(row));
    }
    return nullptr;
}

void CustomerOrdersScreen::setBusy(const QString &orderId, bool busy)
{
    if (busy)
        m_busy.insert(orderId);
    else
        m_busy.remove(orderId);
    if (CustomerOrderCard *card = cardOf(orderId))
        card->setActionsEnabled(!busy);
}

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
    QPointer<CustomerOrdersScreen> self(this);
    const std::optional<OrderModel> order = co_await m_controller->findOrderById(orderId);
    if (!self)
        co_return;
    if (!order) {
        selectTab(1);
        co_return;
    }
    co_await openDetails(*order);
}

QCoro::Task<> CustomerOrdersScreen::_edit(OrderModel order)
{
    if (m_busy.contains(order.id()))
        co_return;
    QPointer<CustomerOrdersScreen> self(this);
    QPointer<CustomerController> controller = m_controller;
    setBusy(order.id(), true);
    try {
        co_await controller->startEditOrder(order);
    } catch (const std::exception &e) {
        if (self)
            AppSnackbar::error(friendlyError(e));
    }
    if (self)
        setBusy(order.id(), false);
}

QCoro::Task<> CustomerOrdersScreen::_cancel(OrderModel order)
{
    if (m_busy.contains(order.id()))
        co_return;
    QPointer<CustomerOrdersScreen> self(this);
    QPointer<CustomerController> controller = m_controller;
    setBusy(order.id(), true);
    try {
        co_await controller->cancelOrder(order.id());
    } catch (const std::exception &e) {
        if (self)
            AppSnackbar::error(friendlyError(e));
    }
    if (self)
        setBusy(order.id(), false);
}

QCoro::Task<> CustomerOrdersScreen::_confirm(OrderModel order)
{
    if (m_busy.contains(order.id()))
        co_return;
    QPointer<CustomerOrdersScreen> self(this);
    QPointer<CustomerController> controller = m_controller;
    setBusy(order.id(), true);
    const bool done = co_await controller->confirmDelivery(order.id());
    if (!self || !controller)
        co_return;
    setBusy(order.id(), false);
    if (!isVisible())
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    if (!done) {
        AppSnackbar::error(friendlyError(controller->error()));
        co_return;
    }
    AppSnackbar::success(l.pick(QStringLiteral("تم تأكيد الاستلام"), QStringLiteral("Réception confirmée")));
    co_await openRatingDialog(this, order.id(),
                              l.pick(QStringLiteral("تقييم الطلب"), QStringLiteral("Noter la commande")),
                              QStringLiteral("order"));
}

QCoro::Task<> CustomerOrdersScreen::_printOrder(OrderModel order)
{
    const QString shopName = order.shopName().value_or(QString());
    co_await ReceiptService::instance().printOrderReceipt(std::move(order), m_lineLanguage, shopName);
}
