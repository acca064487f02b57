/*
 * Shows a countdown tag for an expiry date. refresh asks lookAt what to show at the current time
 * and stores the answer in m_look, which sizeHint and paintEvent both read, so size, text and
 * colour stay in step. The constructor, the timer and a language change all go through refresh.
 */
#include "presentation/widgets/common/expiry_badge.h"

#include "core/theme/app_theme.h"
#include "data/models/expiry_rule.h"
#include "l10n/interface_language.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/clock.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <chrono>

namespace {

constexpr char16_t kHourglass = 0xEA5B; // hourglass_bottom
constexpr int kGap = 3;
constexpr int kPadX = 6;
constexpr int kPadY = 2;

} // namespace

ExpiryBadge::ExpiryBadge(std::optional<QDateTime> expiryDate, int fontSize, QWidget *parent)
    : QWidget(parent), m_expiryDate(std::move(expiryDate)), m_fontSize(fontSize)
{
    // With a fixed policy the layout takes sizeHint as it is, so a hint of 0 by 0 makes the badge
    // take no room.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer = kit::Clock::current().createTimer(this);
    connect(m_timer, &kit::ClockTimer::timeout, this, &ExpiryBadge::refresh);
    m_timer->start(std::chrono::seconds(60));
    refresh();
}

ExpiryBadge::~ExpiryBadge()
{
    // The QPointer is null if the timer was destroyed before the badge.
    if (m_timer)
        m_timer->stop();
}

ExpiryBadge::Look ExpiryBadge::lookAt(const std::optional<QDateTime> &expiryDate, const QDateTime &now,
                                      bool arabic)
{
    if (!expiryDate)
        return {};
    // The backend's end of the day, so the badge turns "expired" when sales stop.
    const QDateTime end = ExpiryRule::productEnd(expiryDate->date());
    const qint64 remainingMs = now.msecsTo(end);
    // Both divisions drop the remainder, and minutes is the whole time left, not the part beyond
    // the hours: 90 minutes give hours 1 and minutes 90.
    const qint64 hours = remainingMs / 3'600'000;
    const qint64 minutes = remainingMs / 60'000;
    // Exactly 48 hours left still shows nothing; one minute less shows the badge with 48 hours,
    // because of the rounding below.
    if (hours >= 48)
        return {};
    // Less than one full minute counts as expired, so the badge never reads "0 minutes".
    if (remainingMs < 0 || minutes < 1)
        return {true, Texts::expiredBadge.pick(arabic), AppTheme::error()};
    if (hours > 0) {
        // Hours round up: 61 minutes give (61 + 59) / 60 = 2, while 60 minutes give 1.
        const qint64 rounded = (minutes + 59) / 60;
        return {true, Texts::expiresInHours.pick(arabic).arg(rounded), AppTheme::warning()};
    }
    return {true, Texts::expiresInMinutes.pick(arabic).arg(minutes), AppTheme::warning()};
}

void ExpiryBadge::refresh()
{
    m_look = lookAt(m_expiryDate, kit::Clock::current().now(), InterfaceLanguage::isArabic());
    // The text's width and the visibility may both have changed, so the layout must ask for the
    // size again; a repaint alone would keep the old one.
    updateGeometry();
    update();
}

QFont ExpiryBadge::textFont() const
{
    return TextStyle{m_fontSize, 700, AppTheme::white()}.font();
}

QSize ExpiryBadge::sizeHint() const
{
    if (!m_look.visible)
        return {0, 0};
    const QFontMetrics metrics(textFont());
    // The icon size, padding and gap must match paintEvent. A font size of 10 gives an icon of 12
    // and a width of 28 plus the text.
    const int icon = m_fontSize + 2;
    return {kPadX * 2 + icon + kGap + metrics.horizontalAdvance(m_look.text) + 1,
            kPadY * 2 + qMax(icon, metrics.height())};
}

void ExpiryBadge::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void ExpiryBadge::paintEvent(QPaintEvent *)
{
    if (!m_look.visible)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.background);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    const int icon = m_fontSize + 2;
    // A painter's coordinates are not mirrored for right-to-left layouts, so the icon and text
    // boxes swap sides by hand.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner = QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QRectF iconBox(rtl ? inner.right() - icon : inner.left(), inner.center().y() - icon / 2.0, icon,
                         icon);
    const QRectF textBox =
        rtl ? inner.adjusted(0, 0, -(icon + kGap), 0) : inner.adjusted(icon + kGap, 0, 0, 0);
    MaterialIcon::paint(painter, kHourglass, iconBox, icon, AppTheme::white());
    painter.setFont(textFont());
    painter.setPen(AppTheme::white());
    painter.drawText(textBox, Qt::AlignCenter, m_look.text);
}
