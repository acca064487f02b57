/*
 * Lays out the shop's home page and keeps its figures in step with the shop and auth controllers.
 * The constructor builds the upper part at once and queues the rest; subscriptions then call the
 * show functions, which copy controller state into the widgets made earlier. The period figures
 * take another path: a change of period sets m_from, m_to and m_thisMonth, then loadFinance()
 * fetches and showFinance() draws. Card lists are filled by position, so the order in a build
 * function and the indices in its show function must change together. Coroutines hold a guard and
 * test it after waiting, since the screen can close meanwhile.
 */
#include "presentation/screens/shop/shop_dashboard_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/gate/whats_new_service.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/email_verify_reminder.h"
#include "presentation/screens/shared/notification_bell.h"
#include "presentation/screens/shop/dash_card.h"
#include "presentation/screens/shop/dashboard_charts.h"
#include "presentation/screens/shop/dashboard_previews.h"
#include "presentation/screens/shop/expiring_sheet.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/widgets/common/date_range_picker.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/section_title.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/toggle_switch.h"
#include "presentation/widgets/common/user_avatar.h"
#include "routes/route_arguments.h"

#include "kit/after_first_frame.h"
#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Icon codes for the cards, buttons and pixmaps below. kHourglass serves two cards, awaiting
// approval and expiring soon, so changing it alters both.
constexpr char16_t kGroup = 0xE7EF;
constexpr char16_t kMoneyOff = 0xE25C;
constexpr char16_t kCheckCircle = 0xE86C;
constexpr char16_t kHourglass = 0xE88B;
constexpr char16_t kTrendingUp = 0xE8E5;
constexpr char16_t kShowChart = 0xE6E1;
constexpr char16_t kMoney = 0xE227;
constexpr char16_t kWallet = 0xE850;
constexpr char16_t kTrendingDown = 0xE8E3;
constexpr char16_t kCart = 0xE8CC;
constexpr char16_t kReceipt = 0xE8B0;
constexpr char16_t kDoneAll = 0xE877;
constexpr char16_t kPayments = 0xE263;
constexpr char16_t kStore = 0xE8D1;
constexpr char16_t kBadge = 0xE8E8;
constexpr char16_t kClose = 0xE5CD;
constexpr char16_t kCalendar = 0xE916;

// Route and argument are captured by value, because the returned function runs at a later tap,
// when the caller's references are gone.
std::function<void()> opener(const QString &route, const QVariant &argument = {})
{
    return [route, argument] {
        kit::navigate(kit::Router::instance().toNamed(route, argument), "dashboard card");
    };
}

// Midnight on the first of the month, local time: the 17th at 14:30 gives the 1st at 00:00. The
// conversion comes before the date is taken, since near a month's end the UTC date can fall in
// another month than the local one.
QDateTime monthStart(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    return QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0));
}

} // namespace

ShopDashboardScreen::ShopDashboardScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_controller(session.shop()), m_auth(kit::Registry::instance().find<AuthController>())
{
    setObjectName(QStringLiteral("ShopDashboardScreen"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ShopDashboardScreen, #dashboardBody { background: %1; }")
                      .arg(AppTheme::white().name()));
    const AppLocalizations &l = AppLocalizations::current();
    // One reading of the clock serves both ends of the period, so they cannot fall in different
    // months.
    const QDateTime now = kit::Clock::current().now().toLocalTime();
    m_from = monthStart(now);
    m_to = now;

    // Built in place, top down: every widget is made inside the parent it stays in, so it is
    // styled once (each move of a part into another restyles all of it under the application's
    // style sheet). The first screenful comes first; the rest waits for the first frame.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildAppBar(session));
    // Empty while it moves into the pull frame and takes the body.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pull action holds a guard rather than the bare pointer, and does nothing if the screen
    // has gone.
    const kit::Guard self(this);
    m_pull = new PullToRefresh(
        scroll,
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->refresh();
        },
        this);
    page->addWidget(m_pull, 1);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("dashboardBody"));
    // The scroll area takes ownership of the body; the parts added below are made as its children.
    scroll->setWidget(m_body);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(16, 8, 16, 0);
    m_column->setSpacing(14);
    m_column->addWidget(new EmailVerifyReminder(m_body));
    m_column->addWidget(buildStaffBanner(l));
    m_column->addWidget(buildStatusCard());
    buildClientCards(l);
    m_column->addLayout(buildPeriodHeader(l));
    m_column->addWidget(buildPeriodBody(l));
    // Added to the page and not to the body's column, so it stays in place while the content
    // scrolls.
    m_nav = new ShopBottomNav(session, this);
    page->addWidget(m_nav);

    // Below the first screenful, a part per turn once the first frame is drawn; the previews and
    // charts start their loads as they are built.
    m_later = new kit::AfterFirstFrame(this);
    // place() appends to the column, so the order of these steps is the order of the parts on the
    // page.
    m_later->then([this] { buildStockCards(); });
    m_later->then([this] { place(m_customers = new TopCustomersPreview(*m_controller, m_body)); });
    m_later->then([this] { place(m_products = new TopProductsPreview(*m_controller, m_body)); });
    m_later->then([this] { place(m_charts = new ChartsSection(*m_controller, m_body)); });
    m_later->then([this] {
        place(m_financeCharts = new FinanceChartsSection(*m_controller, m_body));
        // Belongs to the last step: the gap has to follow the final part to leave room at the
        // bottom, as the column's own bottom margin is 0.
        m_column->addSpacing(80);
    });

    m_controller->shop.subscribe(this, [this] { showShop(); });
    // The counters feed two groups of cards. A notification can arrive before the stock cards
    // exist; showStock() returns early in that case.
    m_controller->counters.subscribe(this, [this] {
        showClients();
        showStock();
    });
    m_controller->offlineCustomers.subscribe(this, [this] { showClients(); });
    // Without an auth controller the avatars keep an empty photo and the staff banner stays
    // hidden.
    if (m_auth) {
        m_auth->currentUser.subscribe(this, [this] { showUser(); });
        m_auth->staffMode.subscribe(this, [this] { showUser(); });
    }
    // Draws the state the controllers already hold, so the page does not wait for a first
    // notification.
    showShop();
    showUser();
    showClients();
    showStock();
    showFinance();
    // A QCoro task runs at once up to its first wait, so loadFinance() has already switched to the
    // spinner when this line ends. Until then showFinance() above has drawn the state for missing
    // figures.
    kit::spawn(loadFinance(), "dashboard figures");
    // After the first frame; it waits for the slides itself.
    kit::afterFirstFrame(this, [] { kit::spawn(WhatsNewService::maybeShowWhatsNew(), "what's new"); });
}

QWidget *ShopDashboardScreen::buildAppBar(Session &session)
{
    // App bar: bell, centred shop name, avatar to the profile.
    auto *bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 12, 0);
    barRow->addWidget(new NotificationBell(session.notifications(), bar));
    // Left without text here; showShop() writes the shop's name, or the app's name while there is
    // no shop.
    m_title = new QLabel(bar);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_title, TextSize::heading, TextWeight::bold, TextTone::ink);
    barRow->addWidget(m_title, 1);
    auto *avatarButton = new TapSurface(opener(Routes::shopProfile), bar);
    avatarButton->setObjectName(QStringLiteral("dashboardProfileButton"));
    auto *avatarRow = new QHBoxLayout(avatarButton);
    avatarRow->setContentsMargins(0, 0, 0, 0);
    m_smallAvatar = new UserAvatar(QString(), 36, MaterialIcon::personOutline, avatarButton);
    // Lets the mouse through to the TapSurface around it; otherwise the picture would take the
    // click meant for the button.
    m_smallAvatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatarRow->addWidget(m_smallAvatar);
    barRow->addWidget(avatarButton);
    return bar;
}

// Made once and kept in the column; showUser() shows or hides it as staff mode changes.
QWidget *ShopDashboardScreen::buildStaffBanner(const AppLocalizations &l)
{
    m_staff = new QWidget(m_body);
    m_staff->setObjectName(QStringLiteral("staffBanner"));
    m_staff->setAttribute(Qt::WA_StyledBackground);
    m_staff->setStyleSheet(QStringLiteral("#staffBanner { background: %1; border-radius: 12px; }")
                               .arg(AppTheme::accent().lighter(125).name()));
    auto *staffRow = new QHBoxLayout(m_staff);
    staffRow->setContentsMargins(12, 8, 12, 8);
    auto *staffIcon = new QLabel(m_staff);
    staffIcon->setTextFormat(Qt::PlainText);
    staffIcon->setPixmap(MaterialIcon::pixmap(kBadge, 20, AppTheme::success()));
    staffRow->addWidget(staffIcon);
    auto *staffText = new QLabel(Texts::employeeMode(l), m_staff);
    staffText->setTextFormat(Qt::PlainText);
    staffText->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(AppTheme::ink().name()));
    staffRow->addWidget(staffText, 1);
    return m_staff;
}

QWidget *ShopDashboardScreen::buildStatusCard()
{
    auto *statusCard = new QWidget(m_body);
    statusCard->setObjectName(QStringLiteral("statusCard"));
    statusCard->setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(statusCard, BoxFill::fieldFill, 16);
    auto *statusRow = new QHBoxLayout(statusCard);
    statusRow->setContentsMargins(12, 10, 12, 10);
    statusRow->setSpacing(10);
    m_largeAvatar = new UserAvatar(QString(), 52, MaterialIcon::personOutline, statusCard);
    statusRow->addWidget(m_largeAvatar);
    m_status = new QLabel(statusCard);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setObjectName(QStringLiteral("shopStatus"));
    statusRow->addWidget(m_status);
    statusRow->addWidget(new HelpMark(QStringLiteral("shop_open_toggle"), 20, statusCard));
    statusRow->addStretch(1);
    auto *toggle = new ToggleSwitch(ToggleSwitch::Look::status, statusCard);
    // The knob moves at the click; the stored state puts it back if the change fails.
    toggle->setMovesOnClick(true);
    m_switch = toggle;
    m_switch->setObjectName(QStringLiteral("openSwitch"));
    // Bound to clicked, not toggled: showShop() calls setChecked(), which emits toggled but never
    // clicked, so drawing the stored state cannot start another change.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        const kit::Guard self(this);
        // The screen is passed as a parameter because a coroutine keeps its parameters in its own
        // frame. A capture would live in the temporary lambda, which is destroyed while the
        // coroutine may still be waiting.
        kit::spawn(
            [](QPointer<ShopDashboardScreen> screen) -> QCoro::Task<> {
                try {
                    if (screen->m_controller)
                        co_await screen->m_controller->toggleShopStatus();
                } catch (...) {
                    // The stored flag is unchanged; the switch goes back to it.
                }
                // Reached after success and failure alike. The QPointer is tested again because
                // the screen may have been destroyed during the wait.
                if (screen)
                    screen->showShop();
            }(self),
            "shop open switch");
    });
    statusRow->addWidget(m_switch);
    return statusCard;
}

// The last two cards open the same route as the second, with a DebtsArgs naming the tab to show.
void ShopDashboardScreen::buildClientCards(const AppLocalizations &l)
{
    m_column->addWidget(new SectionTitle(Texts::customersOverview(l), QStringLiteral("shop_customers_cards"),
                                         TextSize::subtitle, m_body));
    auto *grid = new CardGrid(m_body);
    // showClients() fills these by index: 0 all customers, 1 in debt, 2 settled, 3 awaiting
    // approval.
    m_clientCards = {
        grid->addCard(kGroup, Texts::customerCount(l), opener(Routes::shopClients)),
        grid->addCard(kMoneyOff, Texts::indebtedCustomerCount(l), opener(Routes::shopDebts)),
        grid->addCard(kCheckCircle, Texts::settledCustomerCount(l),
                      opener(Routes::shopDebts, QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Settled}))),
        grid->addCard(kHourglass, Texts::awaitingApproval(l),
                      opener(Routes::shopDebts, QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Pending}))),
    };
    m_column->addWidget(grid);
}

// The layout is returned without a parent and joins the column in the constructor. Its widgets are
// given m_body as parent straight away, so adding the layout does not move them to another one.
QHBoxLayout *ShopDashboardScreen::buildPeriodHeader(const AppLocalizations &l)
{
    auto *periodRow = new QHBoxLayout;
    periodRow->setSpacing(4);
    auto *periodTexts = new QVBoxLayout;
    periodTexts->setSpacing(0);
    auto *periodTitle =
        new SectionTitle(QString(), QStringLiteral("shop_reports"), TextSize::subtitle, m_body);
    // The label belongs to the SectionTitle, which is made with an empty text; showShop() fills it
    // in, since it contains the shop's name.
    m_periodTitle = periodTitle->label();
    periodTexts->addWidget(periodTitle);
    m_periodTitle->setObjectName(QStringLiteral("periodTitle"));
    m_periodSubtitle = new QLabel(m_body);
    m_periodSubtitle->setTextFormat(Qt::PlainText);
    m_periodSubtitle->setObjectName(QStringLiteral("periodSubtitle"));
    AppStyle::setText(m_periodSubtitle, TextSize::note, TextTone::inkFaint);
    periodTexts->addWidget(m_periodSubtitle);
    periodRow->addLayout(periodTexts, 1);
    m_clear = new IconButton(kClose, 20, AppTheme::ink(), m_body);
    m_clear->setObjectName(QStringLiteral("periodClear"));
    // showFinance() hides this button while the period is the current month, when there is nothing
    // to reset.
    connect(m_clear, &QToolButton::clicked, this, [this] { resetToThisMonth(); });
    periodRow->addWidget(m_clear);
    m_pick = new IconButton(kCalendar, 20, AppTheme::ink(), m_body);
    m_pick->setText(Texts::fromWord(l));
    m_pick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AppStyle::setText(m_pick, TextSize::body, TextWeight::medium, TextTone::ink);
    m_pick->setObjectName(QStringLiteral("periodPick"));
    connect(m_pick, &QToolButton::clicked, this, [this] { kit::spawn(pickRange(), "dashboard period"); });
    periodRow->addWidget(m_pick);
    return periodRow;
}

// Page 0 is the spinner and page 1 the cards. showFinance() picks the page by these numbers, so
// the spinner must be added first.
QWidget *ShopDashboardScreen::buildPeriodBody(const AppLocalizations &l)
{
    m_periodBody = new QStackedWidget(m_body);
    auto *spinnerBox = new QWidget(m_periodBody);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(new ProgressSpinner(32, 3, AppTheme::accentStrong(), spinnerBox), 0,
                             Qt::AlignCenter);
    m_periodBody->addWidget(spinnerBox);
    auto *grid = new CardGrid(m_periodBody);
    // The order is the one showFinance() uses for indices 0 to 8, from net profit to expenses. A
    // card inserted in the middle shifts the figures of those after it.
    m_periodCards = {
        grid->addCard(kTrendingUp, Texts::netProfit(l)),
        grid->addCard(kShowChart, Texts::grossProfit(l)),
        grid->addCard(kMoney, Texts::revenue(l)),
        grid->addCard(kWallet, Texts::receipts(l)),
        grid->addCard(kTrendingDown, Texts::productLosses(l)),
        grid->addCard(kCart, Texts::completedOrders(l)),
        grid->addCard(kReceipt, Texts::debtsRecordedInPeriod(l)),
        grid->addCard(kDoneAll, Texts::debtsSettledInPeriod(l)),
        grid->addCard(kPayments, Texts::expenses(l)),
    };
    m_periodBody->addWidget(grid);
    return m_periodBody;
}

// Runs from the queue after the constructor has returned, so it fetches the localizations itself.
void ShopDashboardScreen::buildStockCards()
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *grid = new CardGrid(m_body);
    m_stockCards = {
        grid->addCard(kStore, Texts::currentStockValue(l)),
        grid->addCard(kHourglass, Texts::expiringSoon(l),
                      [this] { kit::spawn(showExpiringSheet(), "expiring sheet"); }),
    };
    place(grid);
    // Earlier calls to showStock() found no cards and drew nothing, so the figures known by now
    // are filled in here.
    showStock();
}

// Expects a part already made as a child of m_body; one with another parent would be moved by the
// layout and styled a second time.
void ShopDashboardScreen::place(QWidget *part)
{
    // Made in the body after it was shown: a child made then stays hidden until it is shown.
    m_column->addWidget(part);
    part->show();
}

bool ShopDashboardScreen::isComplete() const
{
    return m_later->isDone();
}

// Widgets go with their Qt parents, and the controllers are not owned here, just watched through
// QPointer.
ShopDashboardScreen::~ShopDashboardScreen() = default;

QString ShopDashboardScreen::titleText() const
{
    return m_title->text();
}

QString ShopDashboardScreen::periodTitle() const
{
    return m_periodTitle->text();
}

QString ShopDashboardScreen::periodSubtitle() const
{
    return m_periodSubtitle->text();
}

void ShopDashboardScreen::showShop()
{
    const AppLocalizations &l = AppLocalizations::current();
    // A controller that has gone is treated like a shop not yet read: the app's name is the title
    // and the status is closed.
    const std::optional<ShopModel> shop = m_controller ? m_controller->shop() : std::nullopt;
    m_title->setText(shop ? shop->shopName() : Texts::appName(l));
    m_periodTitle->setText(Texts::overviewOf(l) + u' ' + (shop ? shop->shopName() : QString()));
    const bool open = shop && shop->isOpen();
    m_status->setText(open ? Texts::open(l) : Texts::closed(l));
    AppStyle::setText(m_status, TextSize::lead, TextWeight::bold,
                      open ? TextTone::success : TextTone::shopClosedInk);
    m_switch->setChecked(open);
}

void ShopDashboardScreen::showUser()
{
    std::optional<UserModel> user;
    if (m_auth)
        user = m_auth->currentUser();
    // No user and a user without a photo both give an empty string, which also clears a photo
    // shown before.
    const QString photo = user ? user->photoUrl().value_or(QString()) : QString();
    m_smallAvatar->setPhotoUrl(photo);
    m_largeAvatar->setPhotoUrl(photo);
    m_staff->setVisible(m_auth && m_auth->staffMode());
}

void ShopDashboardScreen::showClients()
{
    // With the controller gone, the cards keep their last figures.
    if (!m_controller)
        return;
    const int inDebt = m_controller->customersInDebt();
    m_clientCards.at(0)->setFigure(Fmt::compact(m_controller->totalCustomers()));
    // The colour turns at the first debtor: 0 is drawn in the success colour, 1 or more in the
    // error colour.
    m_clientCards.at(1)->setFigure(Fmt::compact(inDebt),
                                   inDebt < 1 ? AppTheme::success() : AppTheme::error());
    m_clientCards.at(2)->setFigure(Fmt::compact(m_controller->customersSettled()), AppTheme::success());
    m_clientCards.at(3)->setFigure(Fmt::compact(m_controller->awaitingRepaymentCount()), AppTheme::warning());
}

void ShopDashboardScreen::showStock()
{
    // The list stays empty until buildStockCards() has run, and at(0) on an empty list would be
    // out of range.
    if (!m_controller || m_stockCards.isEmpty())
        return;
    const int expiring = m_controller->expiringSoonCount();
    m_stockCards.at(0)->setFigure(Fmt::money(m_controller->stockValue()));
    // Here 0 products is the success colour and 1 is already a warning.
    m_stockCards.at(1)->setFigure(Fmt::compact(expiring),
                                  expiring >= 1 ? AppTheme::warning() : AppTheme::success());
}

// Draws one of three states from m_loadingFinance and m_finance: the spinner while loading, the
// figures when a summary is held, or placeholders with a note in the subtitle when there is
// neither. Safe to call in any of them, as it derives everything from the fields.
void ShopDashboardScreen::showFinance()
{
    const AppLocalizations &l = AppLocalizations::current();
    const QString period = m_thisMonth
                               ? Texts::thisMonth(l)
                               : Fmt::day(m_from.date()) + QStringLiteral(" → ") + Fmt::day(m_to.date());
    // Figures read for another period, or not read at all, are never shown as this one's.
    const bool failed = !m_loadingFinance && !m_finance;
    m_periodSubtitle->setText(failed ? period + QStringLiteral(" · ") + Texts::periodFiguresUnavailable(l)
                                     : period);
    m_clear->setVisible(!m_thisMonth);
    // A QStackedWidget sizes itself for its largest page, so choosing the page is not enough; the
    // height is fixed anew at each change of state.
    m_periodBody->setCurrentIndex(m_loadingFinance ? 0 : 1);
    // The spinner's box is 240 high; the cards take their own height.
    m_periodBody->setFixedHeight(m_loadingFinance ? 240 : m_periodBody->widget(1)->sizeHint().height());
    // An empty summary stands in when there is none, so the lines below need no checks. Its values
    // are not seen: the spinner covers them while loading, and the loop at the end replaces them
    // after a failure.
    const FinanceSummary f = m_finance.value_or(FinanceSummary{});
    // Zero counts as good: 0 takes the success colour, and any amount below it the error colour.
    const auto signColour = [](Decimal value) {
        return value >= 0 ? AppTheme::success() : AppTheme::error();
    };
    m_periodCards.at(0)->setFigure(Fmt::money(f.netProfit), signColour(f.netProfit));
    m_periodCards.at(1)->setFigure(Fmt::money(f.grossProfit), signColour(f.grossProfit));
    m_periodCards.at(2)->setFigure(Fmt::money(f.revenue));
    m_periodCards.at(3)->setFigure(Fmt::money(f.cashReceived), AppTheme::success());
    m_periodCards.at(4)->setFigure(Fmt::money(f.inventoryLoss), AppTheme::error());
    m_periodCards.at(5)->setFigure(Fmt::compact(f.completedOrders));
    m_periodCards.at(6)->setFigure(Fmt::money(f.debtAdded), AppTheme::error());
    m_periodCards.at(7)->setFigure(Fmt::money(f.debtSettled), AppTheme::success());
    m_periodCards.at(8)->setFigure(Fmt::money(f.expenses), AppTheme::warning());
    if (failed) {
        for (DashCard *card : m_periodCards)
            card->setFigure(Texts::noFigure(l), AppTheme::inkFaint());
    }
}

// Reads the period from m_from and m_to, so callers set them first. Suppose load 1 is waiting when
// a new range starts load 2: if the answer to 1 arrives, isLatest() is false for its ticket, it is
// dropped, and the spinner stays until 2 ends.
QCoro::Task<> ShopDashboardScreen::loadFinance()
{
    const kit::Guard self(this);
    const quint64 ticket = m_finances.start();
    // Set before showFinance(), which would otherwise draw the previous result, or a failure,
    // under the new period.
    m_loadingFinance = true;
    showFinance();
    std::optional<FinanceSummary> result;
    try {
        if (m_controller)
            result = co_await m_controller->computeFinance(m_from, m_to);
    } catch (...) {
        // Shown as failed below.
    }
    // The guard is tested first, because m_finances is a member and gone with the screen.
    if (!self || !m_finances.isLatest(ticket))
        co_return;
    // After an exception, or without a controller, result is empty. Assigning it anyway drops the
    // previous period's figures, and showFinance() then reports the failure.
    m_finance = result;
    m_loadingFinance = false;
    showFinance();
}

// The picker opens on the current period. An empty answer leaves the period and its figures as
// they are, with no reload.
QCoro::Task<> ShopDashboardScreen::pickRange()
{
    const kit::Guard self(this);
    const std::optional<DateRange> picked = co_await DateRangePicker::pick(
        QDate(2023, 1, 1), QDate(2100, 1, 1), DateRange{m_from, m_to}, AppLocalizations::current());
    if (!self || !picked)
        co_return;
    applyRange(picked->start.date(), picked->end.date());
}

// The three fields are set before the load starts, since loadFinance() runs at once as far as its
// first wait and draws the subtitle and clear button from them.
void ShopDashboardScreen::applyRange(const QDate &first, const QDate &last)
{
    m_from = QDateTime(first, QTime(0, 0));
    m_to = QDateTime(last, QTime(0, 0));
    m_thisMonth = false;
    kit::spawn(loadFinance(), "dashboard figures");
}

void ShopDashboardScreen::resetToThisMonth()
{
    // Reads the clock again, so the period ends at the moment of the reset and not at the one when
    // the screen was built.
    const QDateTime now = kit::Clock::current().now().toLocalTime();
    m_from = monthStart(now);
    m_to = now;
    m_thisMonth = true;
    kit::spawn(loadFinance(), "dashboard figures");
}

// The two loads run one after the other, and the task ends after both. If the controller's refresh
// throws, the exception goes to the caller and the period figures are not reloaded.
QCoro::Task<> ShopDashboardScreen::refresh()
{
    const kit::Guard self(this);
    if (!m_controller)
        co_return;
    co_await m_controller->refresh();
    if (!self)
        co_return;
    co_await loadFinance();
}

// The products are fetched at each tap, so the sheet lists what the controller returns then and
// not what the card counted earlier.
QCoro::Task<> ShopDashboardScreen::showExpiringSheet()
{
    const kit::Guard self(this);
    QList<ProductModel> products;
    try {
        products = co_await m_controller->expiringSoon();
    } catch (...) {
        // The failure is reported only while the screen still exists; either way the sheet is not
        // opened.
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
        co_return;
    }
    if (self)
        co_await ExpiringSheet::open(std::move(products));
}
