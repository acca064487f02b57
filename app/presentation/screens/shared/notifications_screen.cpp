/*
 * Shows the signed-in user's notifications as a lazily built list, with a spinner or an empty view
 * in its place while there are none. The controller holds the data: its items and loading values
 * call rebuild(), which picks the page and refreshes the rows, while taps, swipes, the menu and
 * the pull to refresh only start work on the session or the controller. That work runs in
 * coroutines that can outlast the screen, so they carry guarded pointers of their own and use no
 * member after a suspension. The header and the three pages must exist before the first rebuild().
 */
#include "presentation/screens/shared/notifications_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/notifications_card.h"
#include "presentation/screens/shared/notifications_routing.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/clock.h"
#include "kit/lazy_list.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kMoreIcon = 0xE5D4;
constexpr char16_t kBellOffIcon = 0xE7F6;
constexpr int kMenuEntryHeight = 48;

// Takes the guarded pointer by value, so the coroutine has its own copy; with the controller gone
// it finishes at once without loading.
QCoro::Task<> loadIfAny(QPointer<NotificationController> controller)
{
    if (controller)
        co_await controller->load();
}

// Builds one flat menu row, with its text on the left; openMenu() appends a rule that moves it for
// right to left.
QPushButton *menuEntry(const QString &name, const QString &text, QWidget *parent)
{
    auto *entry = new QPushButton(text, parent);
    entry->setObjectName(name);
    entry->setFixedHeight(kMenuEntryHeight);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 16px;"
                       " text-align: left; %1 min-height: 48px; max-height: 48px; border-radius: 0; }"
                       "QPushButton:hover { background: %2; }")
            .arg(AppStyle::text(TextSize::label, TextWeight::regular, AppTheme::ink()),
                 AppTheme::surface().name()));
    return entry;
}

} // namespace

NotificationsScreen::NotificationsScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.notifications())
{
    setObjectName(QStringLiteral("NotificationsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::white, PageParts::lists);

    buildHeader();

    m_body = new QStackedWidget(this);

    m_spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3.5, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    m_body->addWidget(m_spinnerPage);

    m_body->addWidget(buildList());

    m_body->addWidget(buildEmptyView());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_body, 1);

    // Used without a check here, so the session must have its notification controller when the
    // screen is built. Later uses test the guarded pointer, as the controller may go before the
    // screen does.
    NotificationController *notifications = m_controller;
    notifications->items.subscribe(this, [this] { rebuild(); });
    notifications->loading.subscribe(this, [this] { rebuild(); });
    retranslate();
    // Sets the first page without waiting for a change in the controller's values.
    rebuild();
    kit::spawn(_openingLoad(), "notifications opening");
}

NotificationsScreen::~NotificationsScreen() = default;

// The title bar, with the help mark and the menu (shown while there are notifications).
void NotificationsScreen::buildHeader()
{
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(4);
    actionRow->addWidget(new HelpMark(QStringLiteral("notifications"), 20));
    m_menuButton = new IconButton(kMoreIcon, 24, AppTheme::ink(), QStringLiteral("notificationsMenu"));
    m_menuButton->setFixedSize(40, 40);
    connect(m_menuButton, &QToolButton::clicked, this,
            [this] { kit::spawn(openMenu(), "notifications menu"); });
    // The layout makes the actions widget the button's parent; rebuild() relies on that when it
    // resizes the parent after showing or hiding the button.
    actionRow->addWidget(m_menuButton);
    m_header = new BackHeader(QString(), {actions}, this);
}

// The notifications as cards built for the rows in view, inside a pull to refresh.
QWidget *NotificationsScreen::buildList()
{
    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("notificationsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(0, 8, 0, 16));
    m_list->setEstimatedRowHeight(84);
    // Runs whenever the list needs a row, possibly long after the screen was built, so the
    // controller and the index are checked each time. A blank widget stands in when either no
    // longer fits.
    m_list->setRowBuilder([this](int row) -> QWidget * {
        if (!m_controller)
            return new QWidget;
        const QList<NotificationModel> &items = m_controller->items();
        if (row < 0 || row >= items.size())
            return new QWidget;
        const NotificationModel &item = items.at(row);
        auto *card = new NotificationCard(item, _timeAgo(item.createdAt(), AppLocalizations::of(this)),
                                          _iconFor(item.type()));
        // Copied, as is the item captured for the tap: the reference points into a list that may
        // have changed by the time the queued slot runs.
        const QString id = item.id();
        // Queued: the card goes away with the list change it starts.
        connect(
            card, &NotificationCard::tapped, this,
            [this, item] { kit::spawn(_onTap(m_session, item), "notification tap"); }, Qt::QueuedConnection);
        connect(
            card, &NotificationCard::swiped, this,
            [this, id] {
                if (m_controller)
                    kit::spawn(m_controller->remove(id), "notification delete");
            },
            Qt::QueuedConnection);
        return card;
    });
    // The lambda is no coroutine itself: it hands its pointer to loadIfAny(), which keeps a copy
    // for as long as the load lasts. The refresh widget wraps the list, so it, and not m_list, is
    // the page in the stack.
    m_refresh = new PullToRefresh(m_list, [controller = m_controller] { return loadIfAny(controller); });
    m_refresh->setIndicatorColor(AppTheme::accentStrong());
    return m_refresh;
}

// A crossed-out bell and the line saying there is none.
QWidget *NotificationsScreen::buildEmptyView()
{
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("notificationsEmpty"));
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch(1);
    auto *bell = new QLabel;
    bell->setTextFormat(Qt::PlainText);
    bell->setPixmap(MaterialIcon::pixmap(kBellOffIcon, 72, AppTheme::outline()));
    bell->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(bell);
    emptyLayout->addSpacing(12);
    m_emptyText = new QLabel;
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setObjectName(QStringLiteral("notificationsEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_emptyText, TextSize::label, TextTone::inkFaint);
    emptyLayout->addWidget(m_emptyText);
    emptyLayout->addStretch(1);
    return m_empty;
}

// Loads once on opening, then marks everything read. The local pointer is all that is used after
// the wait, because the screen may have been closed meanwhile.
QCoro::Task<> NotificationsScreen::_openingLoad()
{
    QPointer<NotificationController> notifications = m_controller;
    if (!notifications)
        co_return;
    try {
        co_await notifications->load();
    } catch (...) {
        // A failed load leaves the list unread and unchanged; nothing is shown.
        co_return;
    }
    // Reached only after a load that succeeded, so a failed one marks nothing read.
    if (notifications)
        kit::spawn(notifications->markAllRead(), "notifications read");
}

QWidget *NotificationsScreen::currentBody() const
{
    return m_body->currentWidget();
}

// Brings the page, the menu button and the rows in line with the controller. It is run for each
// change of items or loading and can be repeated freely, since it works everything out from the
// current values.
void NotificationsScreen::rebuild()
{
    const NotificationController *notifications = m_controller;
    const qsizetype count = notifications ? notifications->items().size() : 0;
    // isVisibleTo() tells whether the button would show once the screen does; isVisible() would be
    // false for all of the time before the screen is first shown.
    if (m_menuButton->isVisibleTo(this) != (count > 0)) {
        m_menuButton->setVisible(count > 0);
        // The header places its actions by their size: place them again.
        m_menuButton->parentWidget()->adjustSize();
        m_header->setTitle(m_header->title());
    }
    if (count > 0) {
        m_body->setCurrentWidget(m_refresh);
        // An equal count does not mean equal rows: after marking all read, 5 items are still 5 but
        // their tint differs, so they are reloaded.
        if (m_list->rowCount() == count)
            m_list->reload();
        else
            m_list->setRowCount(int(count));
    } else {
        m_list->setRowCount(0);
        // The spinner shows only while loading with nothing to list; a refresh over existing items
        // keeps the list in view. Deleting the last item with no load running leads to the empty
        // view.
        m_body->setCurrentWidget(notifications && notifications->loading() ? m_spinnerPage : m_empty);
    }
}

void NotificationsScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_header->setTitle(Texts::notifications(l));
    m_emptyText->setText(Texts::noNotifications(l));
}

// The cards hold their time text as a finished string, so after a language change the rows have to
// be built again as well.
void NotificationsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        retranslate();
        m_list->reload();
    }
}

// Shows the menu as a dialog and waits for the number its entries close it with: 1 to mark all
// read, 2 to delete all. The screen's members and the texts are used only before the wait.
QCoro::Task<> NotificationsScreen::openMenu()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    auto *menu = new QFrame;
    menu->setObjectName(QStringLiteral("notificationsMenuCard"));
    menu->setLayoutDirection(layoutDirection());
    AppStyle::setBox(menu, BoxFill::white, 12);
    auto *entries = new QVBoxLayout(menu);
    entries->setContentsMargins(0, 8, 0, 8);
    entries->setSpacing(0);
    QPushButton *readAll = menuEntry(QStringLiteral("notificationsMarkAllRead"), Texts::markAllRead(l), menu);
    QPushButton *deleteAll = menuEntry(QStringLiteral("notificationsDeleteAll"), Texts::deleteAll(l), menu);
    // The added rule has the same selector as the one in menuEntry() and comes later, so its
    // alignment wins while the rest of the style stays.
    if (layoutDirection() == Qt::RightToLeft) {
        const QString right = QStringLiteral("QPushButton { text-align: right; }");
        readAll->setStyleSheet(readAll->styleSheet() + right);
        deleteAll->setStyleSheet(deleteAll->styleSheet() + right);
    }
    entries->addWidget(readAll);
    entries->addWidget(deleteAll);
    connect(readAll, &QPushButton::clicked, menu, [menu] { kit::Overlay::close(menu, 1); });
    connect(deleteAll, &QPushButton::clicked, menu, [menu] { kit::Overlay::close(menu, 2); });

    kit::DialogOptions options;
    options.barrier = AppTheme::notificationsMenuBarrier();
    // Copied to a local before the wait, so that the code after it does not read a member of a
    // screen that may be gone.
    const QPointer<NotificationController> notifications = m_controller;
    const QVariant choice = co_await kit::Overlay::instance().dialog(menu, options);
    // The controller outlives the screen; the choice stands even when the screen is gone.
    if (!notifications)
        co_return;
    // Any other answer does nothing; an empty QVariant, for one, reads as 0.
    if (choice.toInt() == 1)
        kit::spawn(notifications->markAllRead(), "notifications read");
    else if (choice.toInt() == 2)
        kit::spawn(notifications->clearAll(), "notifications delete");
}

// Being static, it has no pointer to the screen, which may close while the order or client is
// still being read. The notification is held by value for the same reason.
QCoro::Task<> NotificationsScreen::_onTap(QPointer<Session> session, NotificationModel notification)
{
    co_await notifications_routing::open(Session::of(session), std::move(notification));
}

// Whole units, rounded down: 59 seconds is "just now", 3599 gives 59m, 3600 gives 1h, 86399 gives
// 23h and 86400 gives 1d. A time ahead gives a negative count and so falls under the first test.
// The text is fixed when the row is built and does not advance until the row is built again.
QString NotificationsScreen::_timeAgo(const QDateTime &createdAt, const AppLocalizations &l)
{
    const qint64 seconds = createdAt.secsTo(kit::Clock::current().now());
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return Texts::justNow(l);
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    const qint64 hours = seconds / 3600;
    if (hours > 23)
        return QString::number(seconds / 86400) + QLatin1Char('d');
    return QString::number(hours) + QLatin1Char('h');
}

// The table is built once, on the first call, and shared by later ones. A new type needs an entry
// here only if it should not get the bell.
char16_t NotificationsScreen::_iconFor(const QString &type)
{
    static const QHash<QString, char16_t> icons{
        {QStringLiteral("new_order"), 0xEF6E},         // receipt_long
        {QStringLiteral("order_accepted"), 0xE86C},    // check_circle
        {QStringLiteral("order_ready"), 0xE86C},       //
        {QStringLiteral("order_preparing"), 0xE86C},   //
        {QStringLiteral("order_rejected"), 0xE5C9},    // cancel
        {QStringLiteral("order_cancelled"), 0xE5C9},   // (by the backend: its receipt never came)
        {QStringLiteral("payment_rejected"), 0xE5C9},  //
        {QStringLiteral("payment_confirmed"), 0xEF63}, // payments
        {QStringLiteral("payment_proof"), 0xEF63},     //
        {QStringLiteral("new_debt"), 0xE850},          // account_balance_wallet
        {QStringLiteral("debt_request"), 0xE850},      //
        {QStringLiteral("debt_deducted"), 0xE850},     //
        {QStringLiteral("debt_limit_alert"), 0xE850},  //
        {QStringLiteral("debt_expiry_alert"), 0xE850}, //
        {QStringLiteral("client_joined"), 0xE7FE},     // person_add
        {QStringLiteral("new_message"), 0xE0CA},       // chat_bubble
        {QStringLiteral("weekly_report"), 0xF092},     // insights
        {QStringLiteral("weekly_summary"), 0xF092},    //
        {QStringLiteral("monthly_summary"), 0xF092},   //
        {QStringLiteral("low_stock"), 0xE179},         // inventory
        {QStringLiteral("expiry_alert"), 0xE615},      // event_busy
    };
    return icons.value(type, bellIcon);
}
