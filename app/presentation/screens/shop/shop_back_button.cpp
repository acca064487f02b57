/*
 * Provides a back arrow that falls back to the shop dashboard when no route lies below the current
 * one. The standalone button and the chevron of a ready-made header both end in the same static
 * `goBack()`. The button also redraws its arrow whenever the layout direction changes.
 */
#include "presentation/screens/shop/shop_back_button.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QEvent>

namespace {

constexpr char16_t kArrowBack = 0xE5C4;

} // namespace

ShopBackButton::ShopBackButton(QWidget *parent)
    : IconButton(kArrowBack, 24, AppTheme::ink(), QStringLiteral("shopBackButton"), parent)
{
    setFixedSize(48, 48);
    setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 24px; background: transparent; }"));
    connect(this, &QToolButton::clicked, this, [] { goBack(); });
    updateArrow();
}

void ShopBackButton::goBack()
{
    kit::Router &router = kit::Router::instance();
    // The current route counts as one: a stack of 2 goes back, a stack of 1 is replaced by the
    // dashboard.
    if (router.stack().size() > 1) {
        router.back();
        return;
    }
    kit::navigate(router.offNamed(Routes::shopDashboard), "shop back");
}

BackHeader *ShopBackButton::header(const QString &title, const QList<QWidget *> &actions)
{
    auto *bar = new BackHeader(title, actions);
    QToolButton *chevron = bar->backButton();
    // Drops the chevron's connections to the bar; otherwise one click would run the bar's own
    // handler as well as `goBack()`.
    chevron->disconnect(bar);
    chevron->setObjectName(QStringLiteral("shopBackButton"));
    connect(chevron, &QToolButton::clicked, chevron, [] { goBack(); });
    return bar;
}

void ShopBackButton::changeEvent(QEvent *event)
{
    // The base class handles the event first, so the arrow set here is the one that remains.
    IconButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        updateArrow();
}

void ShopBackButton::updateArrow()
{
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    QIcon icon;
    icon.addPixmap(MaterialIcon::pixmap(kArrowBack, 24, AppTheme::ink(), 2.0, mirrored));
    setIcon(icon);
}
