/*
 * Builds the card of one finished order completely in the constructor, turning the status into a
 * pill's text and colour through _statusBadge(). A tap is passed on as openRequested, and the
 * screen that made the card decides what opens. The card has no way to take another order, so a
 * changed order needs a new card.
 */
#include "presentation/screens/customer/customer_orders_screen_history_card.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/screens/shared/order_card_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The values are 0xAARRGGBB; the leading FF makes the colours opaque.
const QColor kLightGreen = QColor::fromRgba(0xFF8BC34A);
const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);

} // namespace

// The credit flag matters only for Accepted: it changes the text and keeps the light green, while
// a Ready order looks the same with or without credit. A status not tested above the last line,
// including one added to the enum later, is shown as cancelled.
CustomerHistoryCard::Badge CustomerHistoryCard::_statusBadge(OrderStatus status, bool isCredit, bool arabic)
{
    if (status == OrderStatus::Pending)
        return {Texts::statusPending.pick(arabic), AppTheme::warning()};
    if (status == OrderStatus::Accepted)
        return isCredit ? Badge{Texts::statusAcceptedOnCredit.pick(arabic), kLightGreen}
                        : Badge{Texts::statusAccepted.pick(arabic), kLightGreen};
    if (status == OrderStatus::Preparing)
        return {Texts::statusPreparing.pick(arabic), kLightGreen};
    if (status == OrderStatus::Ready)
        return {Texts::statusReady.pick(arabic), AppTheme::success()};
    if (status == OrderStatus::Completed)
        return {Texts::statusCompleted.pick(arabic), kGrey};
    if (status == OrderStatus::Withdrawn)
        return {Texts::statusWithdrawn.pick(arabic), AppTheme::error()};
    return {Texts::statusCancelled.pick(arabic), AppTheme::error()};
}

// Parses the text and defers to the overload above, so both give the same pill for the same
// status.
CustomerHistoryCard::Badge CustomerHistoryCard::_statusBadge(const QString &status, bool isCredit,
                                                             bool arabic)
{
    return _statusBadge(parseOrderStatus(status), isCredit, arabic);
}

// The order is moved into m_order, so the body has to read the member and not the parameter.
CustomerHistoryCard::CustomerHistoryCard(OrderModel order, QWidget *parent)
    : TapSurface(parent), m_order(std::move(order))
{
    connect(this, &TapSurface::tapped, this, &CustomerHistoryCard::openRequested);
    OrderCardParts::styleCard(this, QStringLiteral("customerHistoryCard"));
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();
    // The comparison is exact: "ar" picks the Arabic texts, any other locale name the other ones.
    const bool arabic = l.localeName() == u"ar";

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->addWidget(
        OrderCardParts::title(m_order.shopName().value_or(QString()), QStringLiteral("historyShop")), 1);
    const Badge badge = _statusBadge(m_order.orderStatus(), m_order.isCredit(), arabic);
    m_badge = OrderCardParts::pill(badge.text, badge.colour, QStringLiteral("historyStatus"));
    top->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto *middle = new QHBoxLayout;
    middle->addWidget(OrderCardParts::reference(m_order.id(), QStringLiteral("historyRef")), 1);
    middle->addWidget(
        OrderCardParts::amount(m_order.total(), QStringLiteral("historyTotal"), 15, AppTheme::ink()));
    column->addLayout(middle);

    const QString reason = m_order.cancelReason().value_or(QString());
    // A missing reason and an empty one are treated alike: no label is made, m_reason stays null,
    // and users of reasonLabel() have to check for that.
    if (!reason.isEmpty()) {
        m_reason = OrderCardParts::reason(reason, QStringLiteral("historyReason"), 13, l);
        m_reason->setAlignment(OrderCardParts::startAligned());
        column->addWidget(m_reason);
    }
}
