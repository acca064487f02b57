#include "presentation/screens/customer/customer_bottom_nav.h"

#include "core/services/nav_badge_service.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/screens/shop/shop_bottom_nav.h"

#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace {

const QString kOrdersKey = QStringLiteral("customer_orders");
const QString kDebtsKey = QStringLiteral("customer_debts");
constexpr int kOrdersIndex = 2;
constexpr int kDebtsIndex = 3;

QCoro::Task<> follow(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

} // namespace

const QList<CustomerBottomNav::Entry> &CustomerBottomNav::entries()
{
    static const QList<Entry> list{
        {QStringLiteral("/customer/home"), 0xE88A, QStringLiteral("الرئيسية"), QStringLiteral("Accueil")},
        {QStringLiteral("/customer/shops"), 0xEA12, QStringLiteral("محلاتي"), QStringLiteral("Mes magasins")},
        {QStringLiteral("/customer/orders"), 0xE8B0, QStringLiteral("الطلبات"), QStringLiteral("Commandes")},
        {QStringLiteral("/customer/debts"), 0xE850, QStringLiteral("الديون"), QStringLiteral("Dettes")},
    };
    return list;
}

CustomerBottomNav::CustomerBottomNav(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("customerBottomNav"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < entries().size(); ++i) {
        auto *cell = new NavIcon(entries()[i].icon, this);
        cell->setObjectName(QStringLiteral("customerNav%1").arg(i));
        connect(cell, &NavIcon::tapped, this, [this, i] { tap(i); });
        row->addWidget(cell, 1);
        m_cells.append(cell);
    }

    // Kept rather than looked up again: a reply that lands while the controller is being removed
    // (sign-out) must not register a fresh one through to().
    m_controller = CustomerController::to();
    CustomerController *controller = m_controller;
    controller->myOrders.subscribe(this, [this] { refreshBadges(); });
    controller->debts.subscribe(this, [this] { refreshBadges(); });
    if (NavBadgeService *badges = NavBadgeService::to())
        badges->_seen.subscribe(this, [this] { refreshBadges(); });
    kit::Locale::instance().languageRx().subscribe(this, [this] {
        if (m_built)
            build();
    });
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setLabel(label(i));
    refreshBadges();
}

QString CustomerBottomNav::label(int index) const
{
    const Entry &entry = entries().at(index);
    return AppLocalizations::of(this).pick(entry.arabic, entry.french);
}

QString CustomerBottomNav::badgeText(int index) const
{
    return m_cells.at(index)->badgeText();
}

// Built once its screen shows (its route is on top by then).
void CustomerBottomNav::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (!m_built)
        build();
}

void CustomerBottomNav::build()
{
    m_built = true;
    const QString route = kit::Router::instance().currentRoute();
    m_current = -1;
    for (int i = 0; i < entries().size(); ++i) {
        if (entries()[i].route == route)
            m_current = i;
        m_cells[i]->setCurrent(i == m_current);
        m_cells[i]->setLabel(label(i));
    }
    // After the frame being built is drawn.
    QTimer::singleShot(0, this, [this] { markSeen(); });
}

void CustomerBottomNav::markSeen()
{
    NavBadgeService *badges = NavBadgeService::to();
    if (!badges)
        return;
    if (m_current == kOrdersIndex)
        badges->markSeen(kOrdersKey);
    else if (m_current == kDebtsIndex)
        badges->markSeen(kDebtsKey);
}

void CustomerBottomNav::refreshBadges()
{
    const CustomerController *controller = m_controller;
    const NavBadgeService *badges = NavBadgeService::to();
    int orders = 0;
    int debts = 0;
    if (badges && controller) {
        QList<QDateTime> times;
        for (const OrderModel &order : controller->myOrders()) {
            if (order.status() == QLatin1String("pending"))
                times.append(order.createdAt());
        }
        orders = badges->countNewer(kOrdersKey, times);
        times.clear();
        for (const DebtModel &debt : controller->debts()) {
            if (debt.amount() > 0)
                times.append(debt.createdAt());
        }
        debts = badges->countNewer(kDebtsKey, times);
    }
    m_cells[kOrdersIndex]->setCount(orders);
    m_cells[kDebtsIndex]->setCount(debts);
}

void CustomerBottomNav::tap(int index)
{
    if (index == m_current)
        return;
    kit::spawn(follow(kit::Router::instance().offNamed(entries()[index].route)), "customer bar");
}

void CustomerBottomNav::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // A soft shadow and a thin line along the top edge.
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(0, i, width(), 1), QColor(0, 0, 0, 10 - 2 * i));
    painter.fillRect(rect().adjusted(0, 1, 0, 0), AppTheme::white());
    painter.fillRect(QRect(0, 0, width(), 1), AppTheme::outline());
}
