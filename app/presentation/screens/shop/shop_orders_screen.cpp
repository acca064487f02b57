#include "presentation/screens/shop/shop_orders_screen.h"

#include "core/services/code_scanner.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/code_gen.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/auth/account_language.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/lists/order_lists.h"
#include "presentation/screens/shared/busy_ids.h"
#include "presentation/screens/shared/orders_screen_parts.h"
#include "presentation/screens/shop/shop_back_button.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/screens/shop/shop_history_card.h"
#include "presentation/screens/shop/shop_order_card.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/spawn.h"
#include "kit/tween.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kQrScanner = 0xF206;

} // namespace

ShopOrdersScreen::ShopOrdersScreen(Session &session, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.shop()),
      m_lineLanguage(AccountLanguage::code()), m_busy(std::make_shared<BusyIds>())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("ShopOrdersScreen"));
    OrdersScreenParts::paintBackground(this, AppTheme::white());
    const AppLocalizations &l = AppLocalizations::current();

    m_header = buildHeader(l);
    QWidget *tabBar = buildTabBar();

    m_tabs = new QStackedWidget;
    m_activeList = OrdersScreenParts::list(QStringLiteral("activeOrdersList"), 300);
    m_activeList->setRowBuilder([this](int row) { return buildActiveRow(row); });
    // The live orders are read a page at a time, the next one as the rows near the end; after a
    // failure, only once asked again.
    connect(m_activeList, &kit::LazyList::nearEnd, this, [this] {
        if (!m_liveFailed)
            kit::spawn(readLive([this] { return m_controller->loadMoreOrders(); }),
                       "next page of live orders");
    });
    // The live orders are read as the screen opens: a spinner until they come.
    auto *emptyView = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyView);
    m_activeSpinner = new ProgressSpinner(36, 3, AppTheme::accentStrong());
    emptyColumn->addWidget(m_activeSpinner, 1, Qt::AlignCenter);
    m_activeEmpty = OrdersScreenParts::emptyLabel();
    emptyColumn->addWidget(m_activeEmpty, 1);
    m_activeList->setEmptyView(emptyView);
    const kit::Guard self(this);
    m_liveFailure = new ReadFailureNote(Texts::ordersUnavailable(l));
    connect(m_liveFailure, &ReadFailureNote::tryAgainAsked, this,
            [this] { kit::spawn(readLive(m_liveRetry), "live orders"); });
    m_tabs->addWidget(OrdersScreenParts::withNote(
        m_liveFailure, new PullToRefresh(m_activeList, [self]() -> QCoro::Task<> {
            if (self)
                co_await self->readLive([self] { return self->m_controller->loadOrders(); });
        })));

    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); });
    QWidget *boxHolder = buildPeriodBox(l);
    m_historyList = OrdersScreenParts::list(QStringLiteral("historyOrdersList"), 110);
    m_historyList->setRowBuilder([this](int row) { return buildHistoryRow(row); });
    // "None" only of a history read: after a failure the note says it instead.
    auto *historyEmptyView = new QWidget;
    auto *historyEmptyColumn = new QVBoxLayout(historyEmptyView);
    m_historyEmpty = OrdersScreenParts::emptyLabel();
    historyEmptyColumn->addWidget(m_historyEmpty, 1);
    m_historyList->setEmptyView(historyEmptyView);
    // The history is read a page at a time, the next one as the rows near the end; after a
    // failure, only once asked again.
    connect(m_historyList, &kit::LazyList::nearEnd, this, [this] {
        if (m_historyOpened && !m_historyFailed)
            kit::spawn(readHistory([this] { return m_controller->loadMoreOrderHistory(); }),
                       "next history page");
    });
    m_historyFailure = new ReadFailureNote(Texts::orderHistoryUnavailable(l));
    connect(m_historyFailure, &ReadFailureNote::tryAgainAsked, this,
            [this] { kit::spawn(readHistory(m_historyRetry), "order history"); });
    m_tabs->addWidget(OrdersScreenParts::historyColumn(
        m_filter, OrdersScreenParts::withNote(m_historyFailure, boxHolder), m_historyList,
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->readHistory([self] { return self->m_controller->loadOrderHistory(); });
        }));

    m_nav = new ShopBottomNav(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(tabBar);
    column->addWidget(m_tabs, 1);
    column->addWidget(m_nav);

    m_controller->orders.subscribe(this, [this] { rebuildActive(); });
    m_controller->loadingOrders.subscribe(this, [this] { rebuildActive(); });
    // The cards offer a payment report when the order has a proof waiting.
    m_controller->want(ShopList::Orders);
    m_controller->want(ShopList::Proofs);
    m_controller->orderHistory.subscribe(this, [this] { rebuildHistory(); });
    m_controller->historyTotal.subscribe(this, [this] { showTotal(); });
    rebuildActive();
    rebuildHistory();

    m_ticker = OrdersScreenParts::startTicker(this, [this] { tick(); });

    OrdersScreenParts::applyArgument(
        argument, this, [this](int tab) { selectTab(tab); },
        [this](const QString &id) { kit::spawn(_openFromNotif(id), "order from notification"); });
}

// The back header with the help mark and the scan action.
BackHeader *ShopOrdersScreen::buildHeader(const AppLocalizations &l)
{
    m_scan = new IconButton(kQrScanner, 24, AppTheme::ink(), QStringLiteral("ordersScan"));
    m_scan->setToolTip(Texts::scanOrder(l));
    m_scan->setFixedSize(40, 40);
    connect(m_scan, &QToolButton::clicked, this, [this] { kit::spawn(_scanForOrder(), "order scan"); });
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    actionRow->addWidget(new HelpMark(QStringLiteral("shop_scan_order"), 20));
    actionRow->addWidget(m_scan);
    return ShopBackButton::header(Texts::orders(l), {actions});
}

QWidget *ShopOrdersScreen::buildTabBar()
{
    QHBoxLayout *tabRow = nullptr;
    QWidget *tabBar = OrdersScreenParts::tabBar(tabRow);
    const QStringList tabTexts = OrdersScreenParts::tabTexts();
    const QStringList tabTopics{QStringLiteral("shop_orders_active"), QStringLiteral("shop_orders_history")};
    for (int i = 0; i < 2; ++i) {
        auto *cell = new QWidget;
        auto *cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(0, 0, 0, 0);
        cellRow->setSpacing(4);
        auto *button = OrdersScreenParts::tabButton(tabTexts[i], i);
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        cellRow->addStretch(1);
        cellRow->addWidget(button);
        cellRow->addWidget(new HelpMark(tabTopics[i], 16));
        cellRow->addStretch(1);
        tabRow->addWidget(cell, 1);
        m_tabButtons[i] = button;
    }
    return tabBar;
}

// The completed orders' total for the period, above the history.
QWidget *ShopOrdersScreen::buildPeriodBox(const AppLocalizations &l)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("ordersPeriodBox"));
    QColor tint = AppTheme::accent();
    tint.setAlphaF(0.25f);
    box->setStyleSheet(QStringLiteral("QFrame#ordersPeriodBox { background: %1; border-radius: 12px; }")
                           .arg(tint.name(QColor::HexArgb)));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    auto *caption = new QLabel(Texts::completedOrdersTotalPeriod(l));
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    AppStyle::setText(caption, TextSize::note, TextTone::inkMuted);
    boxRow->addWidget(caption, 1);
    m_total = new QLabel;
    m_total->setTextFormat(Qt::PlainText);
    m_total->setObjectName(QStringLiteral("ordersPeriodTotal"));
    AppStyle::setText(m_total, TextSize::lead, TextWeight::bold, TextTone::ink);
    boxRow->addWidget(m_total);
    auto *boxHolder = new QWidget;
    auto *holderRow = new QVBoxLayout(boxHolder);
    holderRow->setContentsMargins(16, 4, 16, 0);
    holderRow->addWidget(box);
    return boxHolder;
}

ShopOrdersScreen::~ShopOrdersScreen() = default;

QCoro::Task<> ShopOrdersScreen::readLive(std::function<QCoro::Task<>()> read)
{
    if (!m_controller || !read)
        co_return;
    m_liveRetry = read;
    // The rows shown stay under the note; "none" is not said of orders that could not be read.
    const std::optional<bool> done = co_await ReadFailureNote::attempt(this, read);
    if (!done)
        co_return;
    m_liveFailed = !*done;
    rebuildActive();
}

QCoro::Task<> ShopOrdersScreen::readHistory(std::function<QCoro::Task<>()> read)
{
    if (!m_controller || !read)
        co_return;
    m_historyRetry = read;
    // The rows shown stay under the note; "none" is not said of a history that could not be read.
    const std::optional<bool> done = co_await ReadFailureNote::attempt(this, read);
    if (!done)
        co_return;
    m_historyFailed = !*done;
    rebuildHistory();
}

void ShopOrdersScreen::selectTab(int index)
{
    // The history is read when it is first shown, from its first page and for every date.
    if (index == 1 && !m_historyOpened) {
        m_historyOpened = true;
        kit::spawn(readHistory([this, range = m_range] { return m_controller->setHistoryRange(range); }),
                   "order history");
    }
    m_tab = index;
    m_tabs->setCurrentIndex(index);
    for (int i = 0; i < 2; ++i)
        m_tabButtons[i]->setChecked(i == index);
}

void ShopOrdersScreen::rebuildActive()
{
    const QList<OrderModel> before = std::exchange(m_active, OrderLists::active(m_controller->orders()));
    kit::showRows(m_activeList, before, m_active);
    const bool waiting = m_controller->loadingOrders() && m_controller->orders().isEmpty();
    m_activeSpinner->setVisible(waiting);
    m_activeEmpty->setVisible(!waiting && !m_liveFailed);
    m_liveFailure->setVisible(m_liveFailed);
}

void ShopOrdersScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    // The rows held outside the new period go at once; the period's pages and total follow.
    rebuildHistory();
    if (m_historyOpened)
        kit::spawn(readHistory([this, range] { return m_controller->setHistoryRange(range); }),
                   "order history of a period");
}

void ShopOrdersScreen::rebuildHistory()
{
    const QList<OrderModel> before =
        std::exchange(m_period, OrderLists::inPeriod(m_controller->orderHistory(), m_range));
    kit::showRows(m_historyList, before, m_period);
    m_historyEmpty->setVisible(!m_historyFailed);
    m_historyFailure->setVisible(m_historyFailed);
    showTotal();
}

void ShopOrdersScreen::showTotal()
{
    // The total read for the period on screen only; nothing while the new one is on its way.
    const std::optional<Decimal> total = m_controller->historyTotal();
    const bool current = m_controller->historyRange() == m_range;
    m_total->setText(total && current ? Fmt::money(*total) : QString());
}

QWidget *ShopOrdersScreen::buildActiveRow(int row)
{
    const OrderModel &order = m_active.at(row);
    return new OrderCard(order, m_lineLanguage, order.id() == m_highlighted, m_busy, *m_session);
}

QWidget *ShopOrdersScreen::buildHistoryRow(int row)
{
    return new HistoryCard(m_period.at(row));
}

OrderCard *ShopOrdersScreen::cardOf(const QString &orderId) const
{
    for (int row = 0; row < m_active.size(); ++row) {
        if (m_active.at(row).id() == orderId)
            return qobject_cast<OrderCard *>(m_activeList->rowWidget(row));
    }
    return nullptr;
}

void ShopOrdersScreen::tick()
{
    for (int row = 0; row < m_active.size(); ++row) {
        if (auto *card = qobject_cast<OrderCard *>(m_activeList->rowWidget(row)))
            card->tick();
    }
    const QDateTime now = kit::Clock::current().now();
    for (const OrderModel &order : m_controller->orders()) {
        if (order.orderStatus() == OrderStatus::Preparing && order.prepDeadline() &&
            *order.prepDeadline() <= now)
            kit::spawn(m_controller->autoReadyOrder(order.id()), "order auto ready");
    }
}

QCoro::Task<> ShopOrdersScreen::_openFromNotif(QString orderId)
{
    co_await OrdersScreenParts::openFound(this, m_controller->findOrderById(orderId),
                                          [this] { selectTab(1); });
}

QCoro::Task<> ShopOrdersScreen::_scanForOrder()
{
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    const std::optional<QString> text = co_await CodeScanner::instance().scan();
    if (!self || !controller || !text || text->trimmed().isEmpty())
        co_return;
    const QString code = text->trimmed().toUpper();

    // The live orders are read again; an order no longer live is looked up by its reference.
    std::optional<OrderModel> found;
    try {
        co_await controller->loadOrders();
        if (!self || !controller)
            co_return;
        found = co_await controller->findOrderByReference(code);
    } catch (...) {
        // Said: an order that could not be looked up is never one that no longer exists.
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
        co_return;
    }
    if (!self || !controller)
        co_return;
    if (!found) {
        AppSnackbar::info(Texts::orderNoLongerExists(AppLocalizations::current()));
        co_return;
    }
    if (found->isHistory()) {
        selectTab(1);
        co_await OrdersScreenParts::openDetails(*found);
        co_return;
    }
    selectTab(0);
    co_await _flashTo(found->id());
}

QCoro::Task<> ShopOrdersScreen::_flashTo(QString orderId)
{
    const kit::Guard self(this);
    auto indexOf = [this, &orderId] {
        for (int row = 0; row < m_active.size(); ++row) {
            if (m_active.at(row).id() == orderId)
                return row;
        }
        return -1;
    };
    if (indexOf() < 0) {
        try {
            co_await m_controller->loadOrders();
        } catch (...) {
            if (self)
                AppSnackbar::error(friendlyError(std::current_exception()));
            co_return;
        }
        if (!self)
            co_return;
        if (indexOf() < 0) {
            AppSnackbar::info(Texts::orderNoLongerExists(AppLocalizations::current()));
            co_return;
        }
    }
    if (QWidget *card = m_activeList->rowWidget(indexOf())) {
        // Its top a tenth of the way down the view, over 300 ms.
        QScrollBar *bar = m_activeList->verticalScrollBar();
        const int from = bar->value();
        const int to = std::clamp(from + card->y() - m_activeList->viewport()->height() / 10, bar->minimum(),
                                  bar->maximum());
        auto *tween = new kit::Tween(std::chrono::milliseconds(300), this);
        connect(tween, &kit::Tween::progressed, this,
                [bar, from, to](double v) { bar->setValue(from + int((to - from) * v)); });
        tween->start();
        co_await kit::delay(std::chrono::milliseconds(300));
        if (!self)
            co_return;
        tween->deleteLater();
    }
    // The built card fades to the highlight and back; a card built meanwhile takes the state as is.
    const auto fade = [this, &indexOf](bool on) {
        const int row = indexOf();
        if (auto *card = qobject_cast<OrderCard *>(row < 0 ? nullptr : m_activeList->rowWidget(row)))
            card->animateHighlight(on);
    };
    m_highlighted = orderId;
    fade(true);
    co_await kit::delay(std::chrono::milliseconds(700));
    if (!self)
        co_return;
    m_highlighted.clear();
    fade(false);
}
