/*
 * Shows the shop's app clients and offline customers on two tabs, each with a search field over a
 * lazily built list. The controller's observable lists and the search fields drive the rebuild
 * methods, which filter into m_shownClients and m_shownOffline; the row builders then read those
 * by index. Presence is read apart from the lists, one reading at a time, and m_sightingsCurrent
 * tells the cards whether an offline dot may be drawn. A scan finds a client by code, scrolls to
 * the card and highlights it for a moment.
 */
#include "presentation/screens/shop/clients_screen.h"

#include "core/navigation/route_names.h"
#include "core/services/code_scanner.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/input_sanitizer.h"
#include "data/models/customer_code.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/lists/people_query.h"
#include "presentation/screens/shop/clients_add_dialog.h"
#include "presentation/screens/shop/clients_app_card.h"
#include "presentation/screens/shop/clients_offline_card.h"
#include "presentation/screens/shop/clients_request_tile.h"
#include "presentation/screens/shop/shop_back_button.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "presentation/widgets/common/underline_tab.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/tween.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kQrScanner = 0xF206;
constexpr char16_t kPersonAdd = 0xE7FE;
constexpr char16_t kSearch = 0xE8B6;
constexpr int kCardGap = 10;

QLineEdit *searchField(const QString &name)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(Texts::searchByName(l));
    field->addAction(MaterialIcon::icon(kSearch, 20, AppTheme::inkFaint(), AppTheme::inkFaint()),
                     QLineEdit::LeadingPosition);
    // The focus border is one pixel wider and the padding one smaller, 1 + 6 = 2 + 5 and 1 + 8 = 2
    // + 7, so the text does not jump on focus. Each arg() fills the lowest number still open, so
    // the accent goes to %4 and the size to %5 although %5 stands first in the text.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
                       " padding: 6px 8px; font-size: %5px; }"
                       "QLineEdit:focus { border: 2px solid %4; padding: 5px 7px; }")
            .arg(AppTheme::white().name(), AppTheme::outline().name())
            .arg(AppTheme::fieldRadius)
            .arg(AppTheme::accent().name())
            .arg(AppStyle::px(TextSize::body)));
    SanitizingFormatter::install(field);
    return field;
}

QLabel *centredText(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    AppStyle::setText(label, TextSize::label, TextTone::inkFaint);
    return label;
}

kit::LazyList *makeList(const QString &name)
{
    auto *list = new kit::LazyList;
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setPadding(QMargins(16, 8, 16, 16));
    list->setSpacing(kCardGap);
    list->setEstimatedRowHeight(84);
    return list;
}

} // namespace

// The controller is used here without a check, so the session must have a shop when the page is
// built; code that runs later, such as readSightings, checks it again.
ShopClientsScreen::ShopClientsScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_controller(session.shop())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("ShopClientsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::white, PageParts::lists);
    // The new-client dot goes as soon as the list is opened, loaded or not.
    m_controller->newClientFlag = false;
    const AppLocalizations &l = AppLocalizations::current();
    m_header = ShopBackButton::header(Texts::myCustomers(l));

    // The tabs are built before anything is connected, because these calls create the search
    // fields, lists and request rows that the connections and the rebuild methods use.
    QWidget *tabBar = buildTabBar(l);
    QWidget *appTab = buildAppTab(l);
    QWidget *offlineTab = buildOfflineTab(l);

    m_tabs = new QStackedWidget;
    m_tabs->addWidget(appTab);
    m_tabs->addWidget(offlineTab);
    m_nav = new ShopBottomNav(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(tabBar);
    column->addWidget(m_tabs, 1);
    column->addWidget(m_nav);

    connect(m_appSearch, &QLineEdit::textChanged, this, [this] { rebuildClients(); });
    connect(m_offlineSearch, &QLineEdit::textChanged, this, [this] { rebuildOffline(); });
    m_controller->clients.subscribe(this, [this] { rebuildClients(); });
    // Clients held from before carry the sightings of their last reading, often older than the
    // window that makes a dot green: they are read again before an offline dot is drawn. A first
    // reading of the list brings current ones.
    const bool held = m_controller->wants(ShopList::Clients);
    // The question was put before the want() call below, which could change the answer. Cards
    // built from here on take this flag.
    m_sightingsCurrent = !held;
    m_controller->want(ShopList::Clients);
    m_controller->loadingClients.subscribe(this, [this] { rebuildClients(); });
    m_controller->offlineCustomers.subscribe(this, [this] { rebuildOffline(); });
    m_controller->creditRequests.subscribe(this, [this] { rebuildRequests(); });
    // Filled once by hand, so the page shows at once what the controller already holds instead of
    // waiting for a change.
    rebuildClients();
    rebuildOffline();
    rebuildRequests();
    selectTab(0);

    // Presence has no channel: while the app clients show, their last sightings are read again as
    // often as the customers' apps write them, so a dot turns back green (each card turns itself red).
    auto *presence = kit::Clock::current().createTimer(this);
    // The timer keeps running while the page is hidden or the offline tab is open; those ticks
    // simply do nothing.
    connect(presence, &kit::ClockTimer::timeout, this, [this] {
        if (isVisible() && m_tab == 0)
            readSightings(false);
    });
    presence->start(std::chrono::seconds(60));
    // Held clients started with m_sightingsCurrent false, and it is the end of this reading that
    // sets it.
    if (held)
        readSightings();
}

// The first show is passed over, because the constructor has already started a reading where one
// was needed.
void ShopClientsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back from a page on top: the sightings held stopped being read while it showed.
    if (m_shownBefore && m_tab == 0)
        readSightings();
    m_shownBefore = true;
}

void ShopClientsScreen::readSightings(bool recentOnly)
{
    // A call during a running reading is dropped, not queued; the running one will bring sightings
    // anyway.
    if (m_readingSightings || !m_controller)
        return;
    kit::spawn(_readSightings(recentOnly), "reading the clients' presence");
}

// Reads the sightings and then lets the cards draw their dots, whether the reading succeeded or
// not. The page may be gone when the await ends, so the closing step goes through the guard and
// not through `this`.
QCoro::Task<> ShopClientsScreen::_readSightings(bool recentOnly)
{
    const kit::Guard self(this);
    m_readingSightings = true;
    // Read or not, the dots are drawn from then on with what is held.
    const auto arrived = [self] {
        if (!self)
            return;
        self->m_readingSightings = false;
        // exchange sets the flag and returns what it was: only the first reading to end has cards
        // to tell, since cards built later get the flag from buildClientRow.
        if (std::exchange(self->m_sightingsCurrent, true))
            return;
        for (int row = 0; row < self->m_shownClients.size(); ++row) {
            // Rows scrolled out of view may have no widget; the cast then gives null and the row
            // is skipped. Such a row gets the new flag when it is built.
            if (auto *card = qobject_cast<AppClientCard *>(self->m_appList->rowWidget(row)))
                card->sightingsArrived();
        }
    };
    try {
        co_await m_controller->refreshClientPresence(recentOnly);
    } catch (...) {
        // The closing step must run on failure too, or m_readingSightings would stay set and every
        // later reading would be turned away. The exception then goes on to the spawner.
        arrived();
        throw;
    }
    arrived();
}

// The two underlined tabs, each with its help mark.
QWidget *ShopClientsScreen::buildTabBar(const AppLocalizations &l)
{
    auto *tabBar = new QWidget;
    tabBar->setObjectName(QStringLiteral("clientsTabBar"));
    tabBar->setFixedHeight(underlineTabHeight);
    auto *tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    // The order of texts and topics is that of the pages in m_tabs: 0 is the app clients, 1 the
    // offline customers.
    const QStringList tabTexts{Texts::appCustomers(l), Texts::offlineCustomers(l)};
    const QStringList tabTopics{QStringLiteral("shop_clients_app"), QStringLiteral("shop_clients_offline")};
    for (int i = 0; i < 2; ++i) {
        auto *cell = new QWidget;
        auto *cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(0, 0, 0, 0);
        cellRow->setSpacing(4);
        QPushButton *button = underlineTab(tabTexts[i], QStringLiteral("clientsTab%1").arg(i));
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        // The stretches on both sides keep the button and its help mark together in the middle of
        // their half.
        cellRow->addStretch(1);
        cellRow->addWidget(button);
        cellRow->addWidget(new HelpMark(tabTopics[i], 16));
        cellRow->addStretch(1);
        tabRow->addWidget(cell, 1);
        m_tabButtons[i] = button;
    }
    return tabBar;
}

// App clients: search and scan, the opening requests, the list.
QWidget *ShopClientsScreen::buildAppTab(const AppLocalizations &l)
{
    // The refresh callback below captures this weak pointer and not the page, so it can tell by
    // itself whether the controller still exists.
    QPointer<ShopController> controller = m_controller;
    auto *appTab = new QWidget;
    auto *appColumn = new QVBoxLayout(appTab);
    appColumn->setContentsMargins(0, 0, 0, 0);
    appColumn->setSpacing(0);
    auto *appTools = new QHBoxLayout;
    appTools->setContentsMargins(16, 10, 12, 4);
    appTools->setSpacing(4);
    m_appSearch = searchField(QStringLiteral("clientsSearch"));
    appTools->addWidget(m_appSearch, 1);
    appTools->addWidget(new HelpMark(QStringLiteral("shop_scan_customer"), 20));
    m_scan = new IconButton(kQrScanner, 24, AppTheme::ink(), QStringLiteral("clientsScan"));
    m_scan->setFixedSize(40, 40);
    m_scan->setToolTip(Texts::scanCustomerCode(l));
    connect(m_scan, &QToolButton::clicked, this, [this] { kit::spawn(_scanClient(), "client scan"); });
    appTools->addWidget(m_scan);
    appColumn->addLayout(appTools);
    m_requests = new QWidget;
    m_requests->setObjectName(QStringLiteral("clientsRequests"));
    m_requestRows = new QVBoxLayout(m_requests);
    m_requestRows->setContentsMargins(16, 4, 16, 4);
    m_requestRows->setSpacing(6);
    appColumn->addWidget(m_requests);
    m_appList = makeList(QStringLiteral("appClientsList"));
    // The builder looks rows up in m_shownClients, so that list must be replaced before the row
    // count is set or a row reloaded.
    m_appList->setRowBuilder([this](int row) { return buildClientRow(row); });
    auto *appEmpty = new QWidget;
    auto *appEmptyColumn = new QVBoxLayout(appEmpty);
    m_spinner = new ProgressSpinner(36, 3, AppTheme::accentStrong());
    m_appEmpty = centredText(QStringLiteral("appClientsEmpty"), Texts::activeCustomers(l));
    appEmptyColumn->addStretch(1);
    appEmptyColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    appEmptyColumn->addWidget(m_appEmpty);
    appEmptyColumn->addStretch(1);
    // One empty view holds both the spinner and the text; rebuildClients decides which of the two
    // is visible.
    m_appList->setEmptyView(appEmpty);
    appColumn->addWidget(new PullToRefresh(m_appList,
                                           [controller]() -> QCoro::Task<> {
                                               if (controller)
                                                   co_await controller->loadClients();
                                           }),
                         1);
    return appTab;
}

// Offline customers: search and add, the list.
QWidget *ShopClientsScreen::buildOfflineTab(const AppLocalizations &l)
{
    // Held weakly for the refresh callback, as on the app clients' tab.
    QPointer<ShopController> controller = m_controller;
    auto *offlineTab = new QWidget;
    auto *offlineColumn = new QVBoxLayout(offlineTab);
    offlineColumn->setContentsMargins(0, 0, 0, 0);
    offlineColumn->setSpacing(0);
    auto *offlineTools = new QHBoxLayout;
    offlineTools->setContentsMargins(16, 10, 12, 4);
    offlineTools->setSpacing(4);
    m_offlineSearch = searchField(QStringLiteral("offlineSearch"));
    offlineTools->addWidget(m_offlineSearch, 1);
    m_add = new IconButton(kPersonAdd, 24, AppTheme::ink(), QStringLiteral("offlineAdd"));
    m_add->setFixedSize(40, 40);
    m_add->setToolTip(Texts::addCustomer(l));
    connect(m_add, &QToolButton::clicked, this,
            [this] { kit::spawn(_addOffline(), "add offline customer"); });
    offlineTools->addWidget(m_add);
    offlineColumn->addLayout(offlineTools);
    m_offlineList = makeList(QStringLiteral("offlineClientsList"));
    m_offlineList->setRowBuilder([this](int row) { return buildOfflineRow(row); });
    m_offlineList->setEmptyView(
        centredText(QStringLiteral("offlineClientsEmpty"), Texts::noOtherCustomers(l)));
    offlineColumn->addWidget(new PullToRefresh(m_offlineList,
                                               [controller]() -> QCoro::Task<> {
                                                   if (controller)
                                                       co_await controller->loadOfflineCustomers();
                                               }),
                             1);
    return offlineTab;
}

ShopClientsScreen::~ShopClientsScreen() = default;

void ShopClientsScreen::selectTab(int index)
{
    // The app clients come back into view: their sightings were not read while hidden.
    if (index == 0 && m_tab != 0)
        readSightings();
    // Set only after the test above, which needs the old value: going from tab 1 to 0 reads the
    // sightings, pressing the open tab 0 again does not.
    m_tab = index;
    m_tabs->setCurrentIndex(index);
    // Both buttons are set each time, so exactly one ends up checked, whatever the click itself
    // did to the button.
    for (int i = 0; i < 2; ++i)
        m_tabButtons[i]->setChecked(i == index);
}

// Called for a change of the search text, of the clients or of the loading flag. It works
// everything out afresh from the current state, so the order in which those changes arrive does
// not matter.
void ShopClientsScreen::rebuildClients()
{
    // Searched as the point of sale's buyer sheets: folded words over the name and the phone, so a
    // desk without a camera finds the client as readily as by the code.
    QList<ShopCustomerModel> shown = PeopleQuery{m_appSearch->text()}.clients(m_controller->clients());
    // A reload of a non-empty list keeps its cards; the spinner is only for a first load.
    const bool waiting = m_controller->loadingClients() && m_controller->clients().isEmpty();
    // Loading with no clients shows the spinner. A search that matches none of 12 clients shows
    // the text, even during a reload, because the unfiltered list is what is tested.
    m_spinner->setVisible(waiting);
    m_appEmpty->setVisible(!waiting);
    // Only the cards whose client changed are built again: a re-read that brings the same clients
    // (a load starting or ending, a change to another client) leaves the card under the pointer.
    bool sameRows = m_appList->rowCount() == m_shownClients.size() && shown.size() == m_shownClients.size();
    // Equal sizes make the index good for both lists, and the loop stops at the first differing
    // id.
    for (qsizetype row = 0; sameRows && row < shown.size(); ++row)
        sameRows = shown.at(row).customerId() == m_shownClients.at(row).customerId();
    // The member is replaced before the list widget hears of it, because the row builder reads it.
    // The old rows are kept for the comparison below.
    const QList<ShopCustomerModel> before = std::exchange(m_shownClients, std::move(shown));
    // Going from clients A, B, C to A, C sets the row count anew. If A and B stay and only B's
    // data changed, the loop below reloads row 1 alone.
    if (!sameRows) {
        m_appList->setRowCount(int(m_shownClients.size()));
        return;
    }
    for (qsizetype row = 0; row < m_shownClients.size(); ++row) {
        if (!(before.at(row) == m_shownClients.at(row)))
            m_appList->reloadRow(int(row));
    }
}

// Simpler than the app clients: each change passes the whole list on again, with no comparison by
// row. Here too the shown list is replaced before the count is set.
void ShopClientsScreen::rebuildOffline()
{
    m_shownOffline = PeopleQuery{m_offlineSearch->text()}.offline(m_controller->offlineCustomers());
    m_offlineList->setRowCount(int(m_shownOffline.size()));
}

void ShopClientsScreen::rebuildRequests()
{
    // takeAt only takes the item out of the layout. The item does not own its widget, so both are
    // deleted, and the widget first, as it is reached through the item.
    while (QLayoutItem *item = m_requestRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CreditRequestModel &request : m_controller->creditRequests()) {
        auto *tile = new PendingRequestTile(request);
        const QString customerId = tile->customerId();
        // The id is captured by value, so the tap depends neither on the request nor on its place
        // in the controller's list.
        connect(tile, &PendingRequestTile::tapped, this, [this, customerId] { openRequest(customerId); });
        m_requestRows->addWidget(tile);
    }
    // Hidden when empty, so the rows' margins leave no gap above the list.
    m_requests->setVisible(!m_controller->creditRequests().isEmpty());
}

QWidget *ShopClientsScreen::buildClientRow(int row)
{
    // The list is given a widget even for a row outside the shown clients, so an outdated index
    // yields an empty row instead of a read past the end.
    if (row < 0 || row >= m_shownClients.size())
        return new QWidget;
    const ShopCustomerModel &client = m_shownClients.at(row);
    auto *card = new AppClientCard(client, client.customerId() == m_highlighted, m_sightingsCurrent);
    // Capturing the reference by value copies the client, so a tap still has its data after
    // m_shownClients is replaced.
    connect(card, &AppClientCard::tapped, this, [this, client] { openClient(client); });
    return card;
}

QWidget *ShopClientsScreen::buildOfflineRow(int row)
{
    if (row < 0 || row >= m_shownOffline.size())
        return new QWidget;
    const OfflineCustomerModel customer = m_shownOffline.at(row);
    auto *card = new OfflineClientCard(customer);
    // The handler owns a copy of the customer and uses nothing of the page, which is why `this` is
    // not captured.
    connect(card, &OfflineClientCard::tapped, this, [customer] {
        kit::navigate(
            kit::Router::instance().toNamed(Routes::shopClientsOfflineDetail, QVariant::fromValue(customer)),
            "open offline customer");
    });
    return card;
}

// Null in two cases: the search hides the client, or the row has no widget at the moment.
AppClientCard *ShopClientsScreen::cardOf(const QString &customerId) const
{
    for (int row = 0; row < m_shownClients.size(); ++row) {
        if (m_shownClients.at(row).customerId() == customerId)
            return qobject_cast<AppClientCard *>(m_appList->rowWidget(row));
    }
    return nullptr;
}

void ShopClientsScreen::openClient(const ShopCustomerModel &client)
{
    kit::navigate(kit::Router::instance().toNamed(Routes::shopClientsDetail, QVariant::fromValue(client)),
                  "open client");
}

// Looks through all the controller's clients, not only those the search shows, so a request opens
// whatever is typed. When the customer is not among them, nothing opens.
void ShopClientsScreen::openRequest(const QString &customerId)
{
    for (const ShopCustomerModel &client : m_controller->clients()) {
        if (client.customerId() == customerId) {
            openClient(client);
            return;
        }
    }
}

QCoro::Task<> ShopClientsScreen::_scanClient()
{
    const kit::Guard self(this);
    const std::optional<QString> text = co_await CodeScanner::instance().scan();
    // Stops quietly when the page has gone or the scan gave no text; neither is reported as an
    // error.
    if (!self || !text || text->isEmpty())
        co_return;
    const std::optional<QString> id = CustomerCode::customerIdFrom(*text);
    std::optional<ShopCustomerModel> found;
    for (const ShopCustomerModel &client : m_controller->clients()) {
        // A text that is no customer code gives no id, so nothing matches and it ends in the same
        // message as an unknown client.
        if (id && client.customerId() == *id) {
            found = client;
            break;
        }
    }
    if (!found) {
        AppSnackbar::info(Texts::error(AppLocalizations::current()));
        co_return;
    }
    co_await _flashCard(found->customerId());
}

// Scrolls to the client's card, highlights it and clears the highlight after 800 ms. The id is
// taken by value because it is still needed after the awaits, when a reference could point to
// something gone.
QCoro::Task<> ShopClientsScreen::_flashCard(QString customerId)
{
    const kit::Guard self(this);
    int row = -1;
    for (int i = 0; i < m_shownClients.size(); ++i) {
        if (m_shownClients.at(i).customerId() == customerId)
            row = i;
    }
    // A card the search hides is neither scrolled to nor visibly highlighted.
    if (row >= 0) {
        // A row without a widget has no position to measure, so the list first jumps to it; the
        // widget is then asked for again.
        if (!m_appList->rowWidget(row))
            m_appList->scrollToRow(row);
        if (QWidget *card = m_appList->rowWidget(row)) {
            // Its top a tenth of the way down the view, over 300 ms.
            QScrollBar *bar = m_appList->verticalScrollBar();
            const int from = bar->value();
            // With the bar at 200, the card 500 down and a view 600 high, the target is 200 + 500
            // - 60 = 640. If the bar ends at 620, the clamp makes it 620.
            const int to = std::clamp(from + card->y() - m_appList->viewport()->height() / 10, bar->minimum(),
                                      bar->maximum());
            auto *tween = new kit::Tween(std::chrono::milliseconds(300), this);
            // Going from 200 to 640, half-way through the bar stands at 200 + 220 = 420.
            connect(tween, &kit::Tween::progressed, this,
                    [bar, from, to](double v) { bar->setValue(from + int((to - from) * v)); });
            // The page is the tween's parent, so without this each scan would leave one behind
            // until the page closes.
            connect(tween, &kit::Tween::finished, tween, &QObject::deleteLater);
            tween->start();
            // As long as the tween, so the highlight comes when the card has arrived.
            co_await kit::delay(std::chrono::milliseconds(300));
            if (!self)
                co_return;
        }
    }
    m_highlighted = customerId;
    // A card takes its highlight only in its constructor, so the rows have to be built again, here
    // and when it is cleared.
    m_appList->reload();
    co_await kit::delay(std::chrono::milliseconds(800));
    // A later scan owns the highlight now.
    if (!self || m_highlighted != customerId)
        co_return;
    m_highlighted.clear();
    m_appList->reload();
}

QCoro::Task<> ShopClientsScreen::_addOffline()
{
    // The dialog's answer is not used: the offline list is rebuilt when offlineCustomers changes,
    // not from here.
    if (m_controller)
        co_await ClientsAddDialog::open(*m_controller);
}
