/*
 * Builds the customer's home page: a title bar, a scrolled body with avatar, name and statistics
 * card, and the bottom navigation. The widgets start out empty; showUser() fills in the name and
 * both photos, once during construction and again when currentUser notifies. Pulling the body down
 * runs refresh(), which reloads shops, orders and debts through the customer controller, although
 * this page displays none of them itself.
 */
#include "presentation/screens/customer/customer_home_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/whats_new_service.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/shared/email_verify_reminder.h"
#include "presentation/screens/shared/notification_bell.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/after_first_frame.h"
#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr char16_t kBarChart = 0xE26B;
constexpr char16_t kForward = 0xE5E1;

} // namespace

// buildBar() and buildBody() have to run before showUser(), which writes to both avatars and the
// name label without testing them. The auth controller may be missing from the registry, so m_auth
// is tested before each use.
CustomerHomeScreen::CustomerHomeScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()),
      m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerHomeScreen"));
    // Needed for the page colour below: a QWidget subclass does not paint a style sheet background
    // without it.
    setAttribute(Qt::WA_StyledBackground);
    // Both the page and the scrolled body are selected by name, so they share the surface colour
    // without the rule reaching the widgets inside them.
    setStyleSheet(
        QStringLiteral("#CustomerHomeScreen, #homeBody { background: %1; }").arg(AppTheme::surface().name()));
    const AppLocalizations &l = AppLocalizations::current();

    QWidget *bar = buildBar(session, l);
    QWidget *body = buildBody(l);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    // The pull action captures this guard rather than the bare pointer, so it does nothing once
    // the page is gone.
    const kit::Guard self(this);
    m_pull = new PullToRefresh(scroll, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->refresh();
    });

    m_nav = new CustomerBottomNav(session);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(bar);
    page->addWidget(m_pull, 1);
    page->addWidget(m_nav);

    if (m_auth)
        m_auth->currentUser.subscribe(this, [this] { showUser(); });
    // Called directly so that the present user appears without waiting for a change.
    showUser();

    // After the first frame; it waits for the slides itself.
    kit::afterFirstFrame(this, [] { kit::spawn(WhatsNewService::maybeShowWhatsNew(), "what's new"); });
}

// The session is needed here only for the bell's notifications; the avatar stays without a photo
// until showUser() runs.
QWidget *CustomerHomeScreen::buildBar(Session &session, const AppLocalizations &l)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("customerTitleBar"));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 12, 0);
    barRow->setSpacing(4);
    auto *title = new QLabel(Texts::home(l));
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("screenTitle"));
    AppStyle::setText(title, TextSize::title, TextWeight::bold, TextTone::ink);
    barRow->addWidget(title, 1);
    barRow->addWidget(new HelpMark(QStringLiteral("customer_home"), 20));
    barRow->addWidget(new NotificationBell(session.notifications()));
    auto *avatarButton = new TapSurface(
        [] { kit::navigate(kit::Router::instance().toNamed(Routes::customerProfile), "profile"); });
    avatarButton->setObjectName(QStringLiteral("homeProfileButton"));
    auto *avatarRow = new QHBoxLayout(avatarButton);
    avatarRow->setContentsMargins(4, 0, 0, 0);
    m_smallAvatar = new UserAvatar(QString(), 36, MaterialIcon::personOutline);
    // Lets a press on the picture pass through to the TapSurface around it, which does the
    // navigating.
    m_smallAvatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatarRow->addWidget(m_smallAvatar);
    barRow->addWidget(avatarButton);
    return bar;
}

// The returned widget has no parent yet; the scroll area takes ownership of it in the constructor.
QWidget *CustomerHomeScreen::buildBody(const AppLocalizations &l)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("homeBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(16);
    column->addWidget(new EmailVerifyReminder);
    m_largeAvatar = new UserAvatar(QString(), 84, MaterialIcon::personOutline);
    column->addWidget(m_largeAvatar, 0, Qt::AlignHCenter);
    m_name = new QLabel;
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("homeName"));
    m_name->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_name, TextSize::heading, TextWeight::bold, TextTone::ink);
    column->addWidget(m_name);
    column->addWidget(buildStatsCard(l));
    // Takes up the spare height when the viewport is taller than the content, keeping the content
    // at the top.
    column->addStretch(1);
    return body;
}

QWidget *CustomerHomeScreen::buildStatsCard(const AppLocalizations &l)
{
    m_stats = new TapSurface(
        [] { kit::navigate(kit::Router::instance().toNamed(Routes::customerStats), "statistics"); });
    m_stats->setObjectName(QStringLiteral("homeStatsCard"));
    m_stats->setAttribute(Qt::WA_StyledBackground);
    // The QLabel rule colours every label in the card white, so the texts stay readable on the
    // gradient.
    m_stats->setStyleSheet(
        QStringLiteral(
            "#homeStatsCard { border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
            " stop:0 %1, stop:1 %2); } QLabel { color: %3; background: transparent; }")
            .arg(AppTheme::accentButton().name(), AppTheme::success().name(), AppTheme::white().name()));
    auto *statsRow = new QHBoxLayout(m_stats);
    statsRow->setContentsMargins(18, 18, 18, 18);
    statsRow->setSpacing(14);
    auto *chart = new QLabel;
    chart->setTextFormat(Qt::PlainText);
    chart->setPixmap(MaterialIcon::pixmap(kBarChart, 36, AppTheme::white()));
    statsRow->addWidget(chart);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *statsTitle = new QLabel(Texts::myStats(l));
    statsTitle->setTextFormat(Qt::PlainText);
    // Only size and weight are passed, which leaves the colour to the card's QLabel rule.
    AppStyle::setTextSize(statsTitle, TextSize::subtitle, TextWeight::bold);
    texts->addWidget(statsTitle);
    auto *statsLine = new QLabel(Texts::seeDetailsAndStats(l));
    statsLine->setTextFormat(Qt::PlainText);
    statsLine->setWordWrap(true);
    AppStyle::setTextSize(statsLine, TextSize::note);
    texts->addWidget(statsLine);
    statsRow->addLayout(texts, 1);
    auto *arrow = new QLabel;
    arrow->setTextFormat(Qt::PlainText);
    // The last argument is true only for Arabic, so that the arrow follows the reading direction.
    arrow->setPixmap(MaterialIcon::pixmap(kForward, 18, AppTheme::white(), 2.0, l.localeName() == u"ar"));
    statsRow->addWidget(arrow);
    return m_stats;
}

// A missing auth controller and a missing user end the same way: `user` stays empty and the name
// and photos are cleared. After a sign-out nothing of the previous user is left on the page.
void CustomerHomeScreen::showUser()
{
    std::optional<UserModel> user;
    if (m_auth)
        user = m_auth->currentUser();
    const QString photo = user ? user->photoUrl().value_or(QString()) : QString();
    m_smallAvatar->setPhotoUrl(photo);
    m_largeAvatar->setPhotoUrl(photo);
    m_name->setText(user ? user->name() : QString());
}

// The loads run one after another, and an exception from one skips the rest. Page and controller
// may both be destroyed at any co_await, so the code works from a local QPointer, tests it again
// before each load and touches no member after the first suspension.
QCoro::Task<> CustomerHomeScreen::refresh()
{
    QPointer<CustomerController> controller = m_controller;
    if (!controller)
        co_return;
    co_await controller->loadMyShops();
    if (!controller)
        co_return;
    co_await controller->loadMyOrders();
    if (!controller)
        co_return;
    co_await controller->loadAllDebts();
}
