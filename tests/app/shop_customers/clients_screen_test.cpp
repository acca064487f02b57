// The clients screen: search, request tiles, scanning, the cards' figures and adding an offline
// customer.
#include "shop_orders_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shop/clients_add_dialog.h"
#include "presentation/screens/shop/clients_app_card.h"
#include "presentation/screens/shop/clients_offline_card.h"
#include "presentation/screens/shop/clients_request_tile.h"
#include "presentation/screens/shop/clients_screen.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace shopscreens {
namespace {

// Records the detail screens opened and what they were given.
class ClientsScreenTest : public ShopScreensTest
{
protected:
    void SetUp() override
    {
        ShopScreensTest::SetUp();
        QList<kit::RoutePage> pages{{QStringLiteral("/shop/clients"),
                                     [this](const QVariant &) { return new ShopClientsScreen(session()); },
                                     {},
                                     {}}};
        for (const char *name : {"/shop/clients/detail", "/shop/clients/offline-detail"}) {
            const QString route = QString::fromLatin1(name);
            pages.append({route,
                          [this, route](const QVariant &argument) {
                              opened.append({route, argument});
                              return new QLabel(route);
                          },
                          {},
                          {}});
        }
        for (const char *name : {"/home", "/shop/dashboard", "/shop/orders", "/shop/stock", "/shop/debts",
                                 "/shop/sell", "/shop/pos", "/shop/messages"})
            pages.append({QString::fromLatin1(name),
                          [name](const QVariant &) { return new QLabel(QString::fromLatin1(name)); },
                          {},
                          {}});
        router.setPages(pages);
    }

    ShopClientsScreen *openClients()
    {
        openOnly(QStringLiteral("/shop/clients"));
        return screen<ShopClientsScreen>();
    }
    void reloadClients()
    {
        // Loads the row changes' channels started must not land after these.
        servicetest::settle(client.get());
        servicetest::await(controller->loadClients());
        servicetest::await(controller->loadCreditRequests());
        servicetest::await(controller->loadOfflineCustomers());
    }
    QStringList shownNames(ShopClientsScreen *clients) const
    {
        QStringList names;
        for (const ShopCustomerModel &client : clients->shownClients())
            names.append(client.name().value_or(QStringLiteral("<none>")));
        return names;
    }
    // The customer U's presence stamp, `secs` before the test's clock.
    void seenAgo(int secs)
    {
        su(QStringLiteral("update users set last_seen = $1 where id = '{U}'"),
           {clock.now().addSecs(-secs).toUTC().toString(Qt::ISODateWithMs)});
    }
    void advance(int ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }

    QList<QPair<QString, QVariant>> opened;
};

TEST(ClientsText, BalancesRoundAsEveryOther)
{
    const QList<std::pair<std::optional<Decimal>, QString>> amounts{{12.5_dec, QStringLiteral("13 UM")},
                                                                    {12.4_dec, QStringLiteral("12 UM")},
                                                                    {0.0_dec, QString()},
                                                                    {-3.0_dec, QString()},
                                                                    {std::nullopt, QString()},
                                                                    {0.5_dec, QStringLiteral("1 UM")},
                                                                    {12.499999_dec, QStringLiteral("12 UM")}};
    for (const auto &[balance, text] : amounts)
        EXPECT_EQ(Bidi::strip(AppClientCard::balanceText(balance)), text)
            << balance.value_or(-99_dec).toString().toStdString();
    // Rounded as every other balance, not cut to its whole part.
    EXPECT_EQ(Bidi::strip(OfflineClientCard::balanceText(12.9_dec)), QStringLiteral("13 UM"));
    EXPECT_EQ(Bidi::strip(OfflineClientCard::balanceText(99.9_dec)), QStringLiteral("100 UM"));
    EXPECT_EQ(Bidi::strip(OfflineClientCard::balanceText(12.4_dec)), QStringLiteral("12 UM"));
    EXPECT_EQ(OfflineClientCard::balanceText(0_dec), QString());
}

TEST_F(ClientsScreenTest, OpeningClearsTheDotAndSpinsOnlyWhileAFirstLoadRuns)
{
    controller->newClientFlag = true;
    controller->clients = QList<ShopCustomerModel>{};
    controller->loadingClients = true;
    ShopClientsScreen *clients = openClients();
    ASSERT_NE(clients, nullptr);
    EXPECT_FALSE(controller->newClientFlag());
    EXPECT_TRUE(clients->spinner()->isVisibleTo(clients));
    EXPECT_FALSE(clients->appEmptyLabel()->isVisibleTo(clients));

    controller->loadingClients = false;
    EXPECT_FALSE(clients->spinner()->isVisibleTo(clients));
    EXPECT_EQ(clients->appEmptyLabel()->text(), QStringLiteral("Clients actifs"));
    EXPECT_TRUE(clients->appEmptyLabel()->isVisibleTo(clients));

    // A reload of a listed client keeps the cards and shows no spinner.
    servicetest::await(controller->loadClients());
    ASSERT_EQ(clients->shownClients().size(), 2);
    controller->loadingClients = true;
    EXPECT_EQ(clients->appList()->rowCount(), 2);
    EXPECT_FALSE(clients->spinner()->isVisibleTo(clients));
    controller->loadingClients = false;
}

TEST_F(ClientsScreenTest, BothTabsSearchFoldedWordsOfNameAndPhone)
{
    su(QStringLiteral("update users set name = '' where id = '{S}';"
                      "update users set phone = '22334455' where id = '{U}'"));
    reloadClients();
    ShopClientsScreen *clients = openClients();
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(clients->shownClients().size(), 2);

    clients->appSearch()->setFocus();
    QTest::keyClicks(clients->appSearch(), QStringLiteral(" ALI "));
    EXPECT_EQ(shownNames(clients), QStringList{QStringLiteral("Ali")});

    // As the point of sale's buyer sheets: the phone is searched too, the words in any order.
    const QList<std::pair<QString, QStringList>> queries{
        {QStringLiteral("2233"), {QStringLiteral("Ali")}},
        {QStringLiteral("445 ali"), {QStringLiteral("Ali")}},
        {QStringLiteral("ali 99"), {}},
        {QStringLiteral("zz"), {}}};
    for (const auto &[query, names] : queries) {
        clients->appSearch()->clear();
        QTest::keyClicks(clients->appSearch(), query);
        EXPECT_EQ(shownNames(clients), names) << query.toStdString();
    }
    EXPECT_TRUE(clients->appEmptyLabel()->isVisibleTo(clients));

    // The offline tab has its own search, by the same rule.
    su(QStringLiteral("insert into offline_customers (shop_id, name, phone) values ('{A}', 'Karim',"
                      " '22 33 44 55'), ('{A}', 'Omar', null), ('{A}', 'Hélène', '36000000')"));
    reloadClients();
    click(clients->tabButton(1));
    EXPECT_EQ(clients->currentTab(), 1);
    ASSERT_TRUE(waitFor([&] { return clients->shownOffline().size() == 3; }));
    const QList<std::pair<QString, QString>> offlineQueries{
        {QStringLiteral("KAR"), QStringLiteral("Karim")},
        {QStringLiteral("22334455"), QStringLiteral("Karim")},
        {QStringLiteral("helene"), QStringLiteral("Hélène")}};
    for (const auto &[query, name] : offlineQueries) {
        clients->offlineSearch()->clear();
        QTest::keyClicks(clients->offlineSearch(), query);
        ASSERT_EQ(clients->shownOffline().size(), 1) << query.toStdString();
        EXPECT_EQ(clients->shownOffline().first().name(), name) << query.toStdString();
    }
    EXPECT_TRUE(clients->shownClients().isEmpty()); // the app search still holds "zz"
    clients->offlineSearch()->clear();
    QTest::keyClicks(clients->offlineSearch(), QStringLiteral("zz"));
    EXPECT_TRUE(clients->shownOffline().isEmpty());
    auto *empty = clients->findChild<QLabel *>(QStringLiteral("offlineClientsEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("Aucun autre client"));
    shot(QStringLiteral("clients_offline_empty_fr"));
}

// The dot follows the clock without a read of the list: green until the sighting is 120 s old,
// red from then on, on the same card; a newer sighting written meanwhile is read within the
// minute and turns it green again.
TEST_F(ClientsScreenTest, PresenceDotFollowsTheClockAndNewSightings)
{
    seenAgo(30);
    reloadClients();
    ShopClientsScreen *clients = openClients();
    ASSERT_NE(clients, nullptr);
    AppClientCard *ali = clients->cardOf(customer.id);
    ASSERT_NE(ali, nullptr);
    ASSERT_TRUE(ali->isOnlineShown());
    const QString green = ali->presenceDot()->styleSheet();

    advance(89'000); // seen 119 s ago
    ASSERT_EQ(clients->cardOf(customer.id), ali);
    EXPECT_TRUE(ali->isOnlineShown());
    advance(1'000); // 120 s
    ASSERT_EQ(clients->cardOf(customer.id), ali);
    EXPECT_FALSE(ali->isOnlineShown());
    EXPECT_NE(ali->presenceDot()->styleSheet(), green);

    // Her app writes its stamp; the screen's next reading of the sightings brings it.
    seenAgo(0);
    advance(30'000);
    ASSERT_TRUE(waitFor([&] {
        AppClientCard *card = clients->cardOf(customer.id);
        return card && card->isOnlineShown();
    }));
    EXPECT_EQ(clients->cardOf(customer.id)->presenceDot()->styleSheet(), green);
    shot(QStringLiteral("clients_presence_fr"));
}

// The clients held from an earlier reading carry old sightings. Whenever the list opens or shows
// again, a client whose app wrote a sighting moments ago is green without waiting for the minute's
// reading (the clock stays still), and an offline dot is drawn only once the sightings are read.
TEST_F(ClientsScreenTest, AClientSeenMomentsAgoIsGreenWhenTheListShows)
{
    // The card of that client once its dot is drawn.
    const auto drawn = [](ShopClientsScreen *clients, const QString &id) -> AppClientCard * {
        AppClientCard *card = clients->cardOf(id);
        return card && !card->presenceDot()->isHidden() ? card : nullptr;
    };
    ShopClientsScreen *clients = nullptr;
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        if (opening > 0)
            openOnly(QStringLiteral("/home"));
        // The list was read when her last sighting was old; then her app writes one.
        seenAgo(300);
        reloadClients();
        seenAgo(11);
        clients = openClients();
        ASSERT_NE(clients, nullptr);
        AppClientCard *ali = nullptr;
        ASSERT_TRUE(waitFor([&] { return (ali = drawn(clients, customer.id)) != nullptr; }));
        EXPECT_TRUE(ali->isOnlineShown());
        // Someone away is drawn red once the sightings are read.
        ASSERT_TRUE(waitFor([&] { return drawn(clients, stranger.id) != nullptr; }));
        EXPECT_FALSE(drawn(clients, stranger.id)->isOnlineShown());
    }

    // A page on top meanwhile: the list read then holds an old sighting, a newer one is read as
    // the list shows again.
    push(QStringLiteral("/shop/clients/detail"));
    seenAgo(300);
    reloadClients();
    for (const ShopCustomerModel &held : controller->clients())
        EXPECT_FALSE(held.isOnline(clock.now()));
    seenAgo(2);
    router.back();
    ASSERT_TRUE(waitFor([&] {
        AppClientCard *card = drawn(clients, customer.id);
        return card && card->isOnlineShown();
    }));
}

// The sightings alone are read again: a newer stamp takes its client's place, nothing else of the
// list changes and no full read of it starts.
TEST_F(ClientsScreenTest, PresenceIsReadAgainWithoutReadingTheList)
{
    seenAgo(300);
    reloadClients();
    servicetest::settle(client.get());
    const QList<ShopCustomerModel> before = controller->clients();
    ASSERT_FALSE(before.isEmpty());
    int loads = 0;
    int changes = 0;
    QObject owner;
    controller->loadingClients.subscribe(&owner, [&] {
        if (controller->loadingClients())
            ++loads;
    });
    controller->clients.subscribe(&owner, [&] { ++changes; });

    // Nothing newer: the list is not even assigned.
    servicetest::await(controller->refreshClientPresence());
    EXPECT_EQ(changes, 0);

    seenAgo(5);
    servicetest::await(controller->refreshClientPresence());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(loads, 0);
    const QList<ShopCustomerModel> after = controller->clients();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(after.at(i).name().value_or(QString()).toStdString());
        if (after.at(i).customerId() != customer.id) {
            EXPECT_EQ(after.at(i), before.at(i));
            continue;
        }
        EXPECT_TRUE(after.at(i).isOnline(clock.now()));
        EXPECT_FALSE(before.at(i).isOnline(clock.now()));
        ShopCustomerModel::Fields rest = after.at(i).fields();
        rest.lastSeen = before.at(i).lastSeen();
        EXPECT_EQ(ShopCustomerModel(rest), before.at(i));
    }

    // An answer older than the stamp held (a full read landed first) leaves it.
    seenAgo(200);
    servicetest::await(controller->refreshClientPresence());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->clients(), after);
}

TEST_F(ClientsScreenTest, CardsShowPresenceJoinDateOrdersAndRoundedBalance)
{
    su(QStringLiteral(
        "update shop_customers set joined_at = '2025-03-05 10:00:00+04' where customer_id = '{U}';"
        "insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 20),"
        " ('{A}', '{U}', -7.5)"));
    su(QStringLiteral("update users set last_seen = $1 where id = '{U}'"),
       {clock.now().addSecs(-30).toUTC().toString(Qt::ISODateWithMs)});
    order(QStringLiteral("pending"));
    order(QStringLiteral("completed"));
    reloadClients();
    ShopClientsScreen *clients = openClients();
    ASSERT_NE(clients, nullptr);
    // The picture first: its posted events may land a client's re-read, and no card is held yet.
    shot(QStringLiteral("clients_app_fr"));
    AppClientCard *ali = clients->cardOf(customer.id);
    AppClientCard *other = clients->cardOf(stranger.id);
    ASSERT_NE(ali, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(ali->isOnlineShown());
    EXPECT_FALSE(other->isOnlineShown());
    EXPECT_EQ(ali->findChild<QLabel *>(QStringLiteral("clientJoined"))->text(),
              QStringLiteral("Date d'adhésion: 5/3/2025"));
    EXPECT_EQ(ali->findChild<QLabel *>(QStringLiteral("clientOrders"))->text(),
              QStringLiteral("Nombre de commandes: 2"));
    ASSERT_NE(ali->balanceLabel(), nullptr);
    EXPECT_EQ(Bidi::strip(ali->balanceLabel()->text()), QStringLiteral("13 UM"));
    EXPECT_EQ(other->balanceLabel(), nullptr);

    // Reading the same clients again keeps their cards: a card under the pointer is not replaced.
    const QPointer<AppClientCard> held(ali);
    servicetest::await(controller->loadClients());
    flushDeletes();
    ASSERT_TRUE(held);
    ASSERT_EQ(clients->cardOf(customer.id), ali);

    // A tap opens the client's detail with its model.
    click(ali);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, QStringLiteral("/shop/clients/detail"));
    EXPECT_EQ(opened[0].second.value<ShopCustomerModel>().customerId(), customer.id);
    // Back on the list (a list under another screen builds no rows).
    router.back();
    ASSERT_TRUE(waitFor([&] { return router.currentScreen() == clients; }));

    // An offline customer owing 99.9 reads 100, as an app client's balance would.
    su(QStringLiteral("insert into offline_customers (id, shop_id, name) values"
                      " ('00000000-0000-4000-8000-0000000099f9', '{A}', 'Karim');"
                      "insert into offline_debts (offline_customer_id, shop_id, amount) values"
                      " ('00000000-0000-4000-8000-0000000099f9', '{A}', 100.4),"
                      " ('00000000-0000-4000-8000-0000000099f9', '{A}', -0.5)"));
    reloadClients();
    click(clients->tabButton(1));
    ASSERT_TRUE(waitFor([&] { return clients->shownOffline().size() == 1; }));
    clients->offlineList()->reload();
    auto *karim = qobject_cast<OfflineClientCard *>(clients->offlineList()->rowWidget(0));
    ASSERT_NE(karim, nullptr);
    ASSERT_NE(karim->balanceLabel(), nullptr);
    EXPECT_EQ(Bidi::strip(karim->balanceLabel()->text()), QStringLiteral("100 UM"));
}

TEST_F(ClientsScreenTest, RequestTilesAreNeverFilteredAndOpenOnlyListedClients)
{
    su(QStringLiteral("insert into credit_requests (shop_id, customer_id, kind) values"
                      " ('{A}', '{U}', 'close');"
                      "insert into credit_requests (shop_id, customer_id, kind, created_at) values"
                      " ('{A}', '{S}', null, now() - interval '1 minute');"
                      "insert into credit_requests (shop_id, customer_id, kind, created_at) values"
                      " ('{A}', '{S}', 'open', now() - interval '2 minutes');"
                      "update shop_customers set is_active = false where customer_id = '{S}'"));
    reloadClients();
    ShopClientsScreen *clients = openClients();
    ASSERT_NE(clients, nullptr);
    QTest::keyClicks(clients->appSearch(), QStringLiteral("nobody"));
    // The screen's own loads on opening may still be running: the tiles come with their answer.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return clients->requestsBox()->findChildren<PendingRequestTile *>().size() == 3; }));
    const QList<PendingRequestTile *> tiles = clients->requestsBox()->findChildren<PendingRequestTile *>();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_TRUE(tiles[0]->isClose());
    EXPECT_EQ(tiles[0]->color(), AppTheme::error());
    EXPECT_EQ(tiles[0]->kindText(), QStringLiteral("Demande de fermeture du carnet de dette"));
    for (int i : {1, 2}) {
        EXPECT_FALSE(tiles[i]->isClose());
        EXPECT_EQ(tiles[i]->color(), AppTheme::success());
        EXPECT_EQ(tiles[i]->kindText(), QStringLiteral("Demande d'ouverture du carnet de dette"));
    }
    EXPECT_EQ(tiles[0]->findChild<QLabel *>(QStringLiteral("requestName"))->text(), QStringLiteral("Ali"));

    // The customer who left is no app client: the tap does nothing.
    click(tiles[1]);
    EXPECT_TRUE(opened.isEmpty());
    click(tiles[0]);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].second.value<ShopCustomerModel>().customerId(), customer.id);
}

TEST_F(ClientsScreenTest, ScanFindsACustomerCodeAndHighlightsFor800Ms)
{
    reloadClients();
    ShopClientsScreen *clients = openClients();
    ASSERT_NE(clients, nullptr);

    scanner->next = QStringLiteral("KVCUST:x:") + customer.id;
    click(clients->scanButton());
    EXPECT_EQ(scanner->scans, 1);
    EXPECT_TRUE(clients->highlightedId().isEmpty()); // scrolling first
    advance(300);
    EXPECT_EQ(clients->highlightedId(), customer.id);
    ASSERT_NE(clients->cardOf(customer.id), nullptr);
    EXPECT_TRUE(clients->cardOf(customer.id)->isHighlighted());
    EXPECT_FALSE(clients->cardOf(stranger.id)->isHighlighted());
    shot(QStringLiteral("clients_highlight_fr"));
    advance(799);
    EXPECT_EQ(clients->highlightedId(), customer.id);
    advance(1);
    EXPECT_TRUE(clients->highlightedId().isEmpty());
    EXPECT_FALSE(clients->cardOf(customer.id)->isHighlighted());
    EXPECT_TRUE(bars.isEmpty());

    // Another client's code; a text that is no customer code (the bare id, another prefix) or names
    // no client only tells "Erreur".
    scanner->next = QStringLiteral("KVCUST:") + stranger.id;
    click(clients->scanButton());
    advance(300);
    EXPECT_EQ(clients->highlightedId(), stranger.id);
    advance(800);
    for (const QString &text : {QStringLiteral("KVCUST:") + shopB.id, QStringLiteral("unknown"), stranger.id,
                                QStringLiteral("a:b:") + customer.id}) {
        bars.clear();
        scanner->next = text;
        click(clients->scanButton());
        ASSERT_EQ(bars.size(), 1) << text.toStdString();
        EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Info);
        EXPECT_EQ(bars[0].second, QStringLiteral("Erreur"));
        EXPECT_TRUE(clients->highlightedId().isEmpty());
    }
    // Leaving the scanner does nothing.
    bars.clear();
    scanner->next.reset();
    click(clients->scanButton());
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(ClientsScreenTest, AddDialogBlankSuccessAndFailureKeepingTheInput)
{
    ShopClientsScreen *clients = openClients();
    ASSERT_NE(clients, nullptr);
    click(clients->tabButton(1));
    auto openDialog = [&]() -> ClientsAddDialog * {
        click(clients->addButton());
        QCoreApplication::processEvents();
        for (ClientsAddDialog *dialog : window->findChildren<ClientsAddDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    };
    auto count = [&] { return one(QStringLiteral("select count(*) from offline_customers")).toInt(); };

    // A blank name closes the dialog with nothing added and nothing said.
    ClientsAddDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("   "));
    click(dialog->saveButton());
    EXPECT_TRUE(waitFor([] { return kit::Overlay::instance().openCount() == 0; }));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(bars.isEmpty());

    // A refusal keeps the dialog open with what was typed.
    su(QStringLiteral("alter table offline_customers add constraint no_zed check (name <> 'Zed')"));
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral(" Zed "));
    QTest::keyClicks(dialog->phoneField()->lineEdit(), QStringLiteral(" 22334455 "));
    shot(QStringLiteral("clients_add_fr"));
    click(dialog->saveButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Error);
    EXPECT_FALSE(bars[0].second.isEmpty());
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral(" Zed "));
    EXPECT_EQ(dialog->phoneField()->text(), QStringLiteral(" 22334455 "));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(count(), 0);

    // Saved trimmed once the backend accepts it; the list shows it.
    su(QStringLiteral("alter table offline_customers drop constraint no_zed"));
    bars.clear();
    click(dialog->saveButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars[0], qMakePair(AppSnackbar::Kind::Success, QStringLiteral("Succès")));
    EXPECT_TRUE(waitFor([] { return kit::Overlay::instance().openCount() == 0; }));
    EXPECT_EQ(one(QStringLiteral("select name || '|' || phone from offline_customers")),
              QStringLiteral("Zed|22334455"));
    ASSERT_TRUE(waitFor([&] { return clients->shownOffline().size() == 1; }));
    EXPECT_EQ(clients->shownOffline().first().name(), QStringLiteral("Zed"));

    // A tap on the card opens the offline customer.
    clients->offlineList()->reload();
    auto *card = qobject_cast<OfflineClientCard *>(clients->offlineList()->rowWidget(0));
    ASSERT_NE(card, nullptr);
    click(card);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, QStringLiteral("/shop/clients/offline-detail"));
    EXPECT_EQ(opened[0].second.value<OfflineCustomerModel>().name(), QStringLiteral("Zed"));
}

// Where a label's ink lies in its width: -1 hugging the left, 1 the right.
int clientsInkSide(QLabel *label)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    // Painted with its card behind it: the label itself has no background.
    const QImage image =
        label->parentWidget()->grab(label->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect ink = colourBox(image, AppTheme::ink());
    if (ink.isEmpty())
        return 0;
    return ink.left() < label->width() - 1 - ink.right() ? -1 : 1;
}

TEST_F(ClientsScreenTest, NamesSitAtTheStartOfTheScreenWhateverTheirScript)
{
    su(QStringLiteral("update users set name = 'Mariem Sidi' where id = '{U}';"
                      "update users set name = 'مريم سيدي' where id = '{S}'"));
    for (const char *code : {"ar", "fr"}) {
        language(QString::fromLatin1(code));
        reloadClients();
        ShopClientsScreen *clients = openClients();
        ASSERT_NE(clients, nullptr);
        const int start = code == std::string("ar") ? 1 : -1;
        for (const QString &id : {customer.id, stranger.id}) {
            AppClientCard *card = clients->cardOf(id);
            ASSERT_NE(card, nullptr);
            auto *name = card->findChild<QLabel *>(QStringLiteral("clientName"));
            ASSERT_NE(name, nullptr);
            // Wider than its text, so the side shows.
            ASSERT_GT(name->width(), name->fontMetrics().horizontalAdvance(name->text()) + 40);
            EXPECT_EQ(clientsInkSide(name), start) << code << " " << name->text().toStdString();
        }
        // The search field too: a Latin query stays at the start of an Arabic screen.
        QTest::keyClicks(clients->appSearch(), QStringLiteral("Mar"));
        EXPECT_EQ(int(clients->appSearch()->alignment() & (Qt::AlignLeft | Qt::AlignRight)),
                  int(start == 1 ? Qt::AlignRight : Qt::AlignLeft))
            << code;
        shot(QStringLiteral("clients_names_") + QString::fromLatin1(code));
    }
}

TEST_F(ClientsScreenTest, ArabicRendering)
{
    su(QStringLiteral(
        "insert into credit_requests (shop_id, customer_id, kind) values ('{A}', '{U}', 'close');"
        "insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 1250)"));
    language(QStringLiteral("ar"));
    reloadClients();
    ShopClientsScreen *clients = openClients();
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(clients->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(clients->tabButton(0)->text(), QStringLiteral("زبناء التطبيق"));
    EXPECT_EQ(clients->appSearch()->placeholderText(), QStringLiteral("بحث بالاسم"));
    shot(QStringLiteral("clients_app_ar"));
    click(clients->tabButton(1));
    shot(QStringLiteral("clients_offline_ar"));
    click(clients->addButton());
    QCoreApplication::processEvents();
    shot(QStringLiteral("clients_add_ar"));
}

} // namespace
} // namespace shopscreens
