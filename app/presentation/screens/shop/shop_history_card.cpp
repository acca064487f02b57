/*
 * Builds the card of a finished order and the coloured pill that tells how it ended. The card
 * keeps its own copy of the order, fills its rows from it once in the constructor, and hands it to
 * the details route when tapped. The pill takes its wording and its colour from two static
 * functions of the status, which can be used without a widget.
 */
#include "presentation/screens/shop/shop_history_card.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/screens/shared/order_card_parts.h"

#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

StatusBadge::StatusBadge(const OrderModel &order, QWidget *parent)
    : QLabel(text(order.orderStatus(), !AppLocalizations::current().isFrench()), parent)
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("statusBadge"));
    setStyleSheet(
        QStringLiteral("QLabel { %1 }").arg(OrderCardParts::pillStyle(colour(order.orderStatus()))));
}

// Any status other than completed or withdrawn reads as cancelled, so an order still in progress
// must not be given to this badge.
QString StatusBadge::text(OrderStatus status, bool arabic)
{
    if (status == OrderStatus::Completed)
        return Texts::statusCompleted.pick(arabic);
    if (status == OrderStatus::Withdrawn)
        return Texts::statusWithdrawn.pick(arabic);
    return Texts::statusCancelled.pick(arabic);
}

QColor StatusBadge::colour(OrderStatus status)
{
    return status == OrderStatus::Completed ? AppTheme::inkFaint() : AppTheme::error();
}

// The argument is moved into m_order first, so everything below must read m_order; the parameter
// no longer holds the order.
HistoryCard::HistoryCard(OrderModel order, QWidget *parent) : TapSurface(parent), m_order(std::move(order))
{
    connect(this, &TapSurface::tapped, this, [this] {
        kit::navigate(kit::Router::instance().toNamed(Routes::orderDetails, QVariant::fromValue(m_order)),
                      "order details");
    });
    OrderCardParts::styleCard(this, QStringLiteral("historyCard"));
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    // The anonymous wording replaces only a missing name; a name that is present but empty is
    // shown as it is.
    top->addWidget(OrderCardParts::title(m_order.displayCustomerName().value_or(Texts::anonymous(l)),
                                         QStringLiteral("historyCustomer")),
                   1);
    m_badge = new StatusBadge(m_order);
    top->addWidget(m_badge);
    column->addLayout(top);

    auto *middle = new QHBoxLayout;
    middle->addWidget(OrderCardParts::reference(m_order.id(), QStringLiteral("historyRef")), 1);
    middle->addWidget(
        OrderCardParts::amount(m_order.total(), QStringLiteral("historyTotal"), 14, AppTheme::ink()));
    column->addLayout(middle);

    // A missing reason and an empty one both leave the row out.
    const QString reason = m_order.cancelReason().value_or(QString());
    if (!reason.isEmpty())
        column->addWidget(OrderCardParts::reason(reason, QStringLiteral("historyReason"), 12, l));
}
