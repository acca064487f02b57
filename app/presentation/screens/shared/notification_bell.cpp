/*
 * Draws a bell button with an unread badge and opens the notifications route on a click. Changes
 * to the controller's items lead to refresh(), which turns the unread count into a short text kept
 * in m_badge and asks for a repaint. paintEvent() then draws that text over the base button.
 */
#include "presentation/screens/shared/notification_bell.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QPainter>

namespace {

constexpr char16_t kBell = 0xE7F5;
constexpr int kSize = 44;
constexpr int kBellBadge = 16;

} // namespace

NotificationBell::NotificationBell(NotificationController *notifications, QWidget *parent)
    : IconButton(kBell, 24, AppTheme::ink(), QStringLiteral("notificationBell"), parent),
      m_controller(notifications)
{
    connect(this, &QToolButton::clicked, this,
            [] { kit::navigate(kit::Router::instance().toNamed(Routes::notifications), "notifications"); });
    // None while signed out: the bell then shows no count.
    if (m_controller)
        m_controller->items.subscribe(this, [this] { refresh(); });
    // Sets the first badge, and also covers the case without a controller, where nothing is
    // subscribed.
    refresh();
}

// Zero and below give an empty text, which paintEvent() takes as no badge. 9 is shown as it is,
// and from 10 on the text stays "9+".
QString NotificationBell::badgeFor(int unread)
{
    if (unread <= 0)
        return {};
    // Isolated, or a right-to-left painter writes "+9".
    return unread > 9 ? Bidi::ltr(QStringLiteral("9+")) : QString::number(unread);
}

QSize NotificationBell::sizeHint() const
{
    return {kSize, kSize};
}

void NotificationBell::refresh()
{
    const QString badge = badgeFor(m_controller ? m_controller->unreadCount() : 0);
    // Compares texts, not counts, so going from 12 to 15 unread causes no repaint.
    if (badge == m_badge)
        return;
    m_badge = badge;
    update();
}

void NotificationBell::paintEvent(QPaintEvent *event)
{
    // The base button is painted first so that the badge lies on top of the bell.
    IconButton::paintEvent(event);
    if (m_badge.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(AppStyle::px(TextSize::micro));
    font.setBold(true);
    painter.setFont(font);
    // Never narrower than the badge is high, so a single digit sits in a 16-px circle. A text 14
    // px wide gives 14 + 6 = 20 and stretches it to a pill.
    const int width = std::max(kBellBadge, painter.fontMetrics().horizontalAdvance(m_badge) + 6);
    // Top right corner, whatever the layout direction.
    const QRectF badge(this->width() - width - 2, 2, width, kBellBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::error());
    painter.drawRoundedRect(badge, kBellBadge / 2.0, kBellBadge / 2.0);
    painter.setPen(AppTheme::white());
    painter.drawText(badge, Qt::AlignCenter, m_badge);
}
