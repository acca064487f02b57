// The point of sale's buyer, lines, pickers, reconciliation and draft.
#include "shop_pos_fixture.h"

#include "core/utils/bidi.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/code_detector.h"
#include "presentation/screens/customer/scan_qr_screen.h"
#include "presentation/screens/shop/pos_products_sheet.h"

#include "kit/overlay.h"

#include <QApplication>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>

namespace shoppos {
namespace {

// A desk without a camera: the detector says so as soon as it starts.
class NoCamera : public CodeDetector
{
public:
    using CodeDetector::CodeDetector;
    // The signal goes out from inside start(), so a page hears it only if it connected before
    // starting the detector.
    void start() override { emit cameraUnavailable(); }
    void stop() override {}
};

// The real code scanner page over a detector without a camera, reached as the shop's screens reach it.
class DeskPosTest : public ShopPosTest
{
protected:
    // The base SetUp comes first, because the router, the controller and su() used below are not
    // declared here and come from the base fixture.
    void SetUp() override
    {
        ShopPosTest::SetUp();
        CodeScanner::install(nullptr);
        // The detector is created with the parent handed in, so Qt's object tree deletes it
        // together with that parent.
        CodeDetector::setFactory([](QObject *parent) -> CodeDetector * { return new NoCamera(parent); });
        // Only the sell page captures the test, because it needs session(); the other two pages
        // are built from nothing.
        router.setPages(
            {{QStringLiteral("/home"), [](const QVariant &) { return new QLabel("home"); }, {}, {}},
             {QStringLiteral("/shop/sell"),
              [this](const QVariant &) { return new ShopSellScreen(session()); },
              {},
              {}},
             {QStringLiteral("/customer/scan"), [](const QVariant &) { return new ScanQrScreen; }, {}, {}}});
        openOnly(QStringLiteral("/home"));
        // The phone is written straight to the database, so the clients are read again before any
        // test starts. The searches for "445 ali" and "2233" further down rely on the controller
        // holding this number.
        su(QStringLiteral("update users set phone = '22334455' where id = '{U}'"));
        servicetest::await(controller->loadClients());
    }
    QString route() const { return router.currentRoute(); }
    // Takes the same way as a seller: a click on the scan button, then a wait until the scanner
    // page is the current screen. When the wait runs out the last poll has left scan null, so
    // callers assert on the result before using it.
    ScanQrScreen *openScanner(ShopSellScreen *sell)
    {
        click(sell->findChild<QPushButton *>("posScanClient"));
        ScanQrScreen *scan = nullptr;
        waitFor([&] { return (scan = screen<ScanQrScreen>()) != nullptr; });
        return scan;
    }
};

// Each case starts on the sell screen with no buyer, opens the scanner page, types a code as a
// handheld reader would and ends it with Enter. The page must then close by itself, leaving behind
// either a buyer or an error bar.
TEST_F(DeskPosTest, AHandheldScannersKeystrokesChooseTheBuyerAndAStrangersCodeIsRefused)
{
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    // Typed where the focus is, ended with Enter; or typed after a click took the focus off the field.
    const struct
    {
        QString code;
        bool toFocus;
        bool found;
    } cases[] = {{"KVCUST:" + customer.id, true, true},
                 {"KVCUST:" + customer.id, false, true},
                 // Only a customer code names a client: the bare id is no code.
                 {customer.id, true, false},
                 {"KVCUST:" + shopB.id, true, false},
                 {"KVCUST:00000000-0000-4000-8000-000000000000", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // Both possible outcomes of the case before are wiped, because the wait after Enter ends
        // on a buyer or on a bar and would otherwise end at once on an old one.
        Sell::clearCustomer(sell);
        bars.clear();
        ScanQrScreen *scan = openScanner(sell);
        ASSERT_NE(scan, nullptr);
        // isVisibleTo asks whether the label is hidden within the page, so the answer does not
        // depend on the window itself being on screen.
        EXPECT_TRUE(scan->noCameraLabel()->isVisibleTo(scan));
        EXPECT_EQ(scan->noCameraLabel()->text(), "Aucune caméra trouvée");
        EXPECT_EQ(scan->findChild<QLabel *>("scanKeyboardHint")->text(),
                  "Scannez le code avec le lecteur ou tapez-le, puis Entrée");
        // The first target is whatever widget holds the focus, so the page must have given it to
        // its field before the target is read.
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == scan->typedField(); }));
        // QTest hands the keys to the widget it is given. With toFocus false that is the page
        // itself, so the case passes only if the page also collects keystrokes that its field does
        // not receive.
        QWidget *target = c.toFocus ? QApplication::focusWidget() : static_cast<QWidget *>(scan);
        if (!c.toFocus)
            scan->setFocus(); // a click elsewhere on the page
        QTest::keyClicks(target, c.code);
        EXPECT_EQ(route(), QStringLiteral("/customer/scan")) << "nothing is taken before Enter";
        QTest::keyClick(target, Qt::Key_Return);
        // A refused code never sets a client, so the wait must also accept a bar, or each refusal
        // would run until the time limit.
        ASSERT_TRUE(waitFor([&] { return sell->client().has_value() || !bars.isEmpty(); }));
        // The way back is the same for both outcomes: a refused code also closes the scanner page,
        // and the error shows over the sell screen.
        EXPECT_EQ(route(), QStringLiteral("/shop/sell"));
        EXPECT_EQ(sell->client().has_value(), c.found);
        if (c.found)
            EXPECT_EQ(sell->client()->customerId(), customer.id);
        else
            EXPECT_EQ(lastBar(), "Erreur");
    }

    // Enter alone reads nothing; going back chooses nobody and says nothing.
    Sell::clearCustomer(sell);
    bars.clear();
    ScanQrScreen *scan = openScanner(sell);
    ASSERT_NE(scan, nullptr);
    // Nothing has been typed into this freshly opened page, so Enter finds an empty field; the
    // page has to stay open instead of treating that as a bad code.
    QTest::keyClick(scan->typedField(), Qt::Key_Return);
    EXPECT_EQ(route(), QStringLiteral("/customer/scan"));
    router.back();
    ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/shop/sell"); }));
    EXPECT_FALSE(sell->client().has_value());
    // Leaving the page is not a failed scan, so it must not bring up the error bar of a refused
    // code.
    EXPECT_TRUE(bars.isEmpty());
}

// The search is first checked as a table through sheetNames, then once more through the real
// sheet, where typing filters the rows and a click chooses the buyer.
TEST_F(DeskPosTest, TheClientListPicksTheAppBuyerWithTheOfflineSearch)
{
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    // Every word of the query has to match, in the name or in the phone. With phone 22334455, "445
    // ali" finds Ali because 445 is part of the number, while "ali 99" finds nobody because 99 is
    // in neither.
    const struct
    {
        QString query;
        QStringList names;
    } cases[] = {{"", {"", "Ali"}}, {"ALI", {"Ali"}}, {"445 ali", {"Ali"}}, {"ali 99", {}}};
    // A client with a blank name must still be listed, and comes first: the empty query gives ""
    // and then "Ali". The second read is needed for the controller to see the change.
    su(QStringLiteral("update users set name = '' where id = '{S}'"));
    servicetest::await(controller->loadClients());
    for (const auto &c : cases)
        EXPECT_EQ(sheetNames(PosPeopleSheet::People::Clients, c.query), c.names) << c.query.toStdString();

    click(sell->findChild<QPushButton *>("posPickClient"));
    QListView *list = nullptr;
    // The lambda stores the list while it polls, so the pointer is set once the wait has
    // succeeded.
    ASSERT_TRUE(waitFor(
        [&] { return (list = window->findChild<QListView *>("posClientList")) && list->isVisible(); }));
    auto *search = window->findChild<QLineEdit *>("posSheetSearch");
    QTest::keyClicks(search, "zzz");
    EXPECT_TRUE(window->findChild<QLabel *>("posClientEmpty")->isVisible());
    // Without the clearing, the next keys would be added to "zzz" and the query would match
    // nothing.
    search->clear();
    QTest::keyClicks(search, "2233");
    ASSERT_EQ(list->model()->rowCount(), 1);
    // An item view takes its mouse events on the viewport, and visualRect gives viewport
    // coordinates, so the click is sent there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(waitFor([&] { return sell->client().has_value(); }));
    EXPECT_EQ(sell->client()->customerId(), customer.id);
    // An app client and an offline customer are two separate kinds of buyer; choosing one here
    // must leave the other unset, with the payment mode at cash.
    EXPECT_FALSE(sell->offlineCustomer().has_value());
    EXPECT_EQ(sell->mode(), SalePayment::Cash);
}

TEST_F(DeskPosTest, Screenshots)
{
    for (const QString lang : {"fr", "ar"}) {
        language(lang);
        ShopSellScreen *sell = open();
        ASSERT_NE(sell, nullptr);
        shot("pos_buyer_buttons_" + lang);
        ScanQrScreen *scan = openScanner(sell);
        ASSERT_NE(scan, nullptr);
        // Only the prefix is typed and no Enter follows, so the page stays open with text in its
        // field for the picture.
        QTest::keyClicks(scan->typedField(), "KVCUST:");
        shot("pos_scan_keyboard_" + lang);
        router.back();
        ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/shop/sell"); }));
        click(sell->findChild<QPushButton *>("posPickClient"));
        ASSERT_TRUE(waitFor([&] {
            auto *list = window->findChild<QListView *>("posClientList");
            return list && list->isVisible();
        }));
        shot("pos_client_sheet_" + lang);
        kit::Overlay::instance().closeTop();
        leave();
        // Leaving the screen can keep a draft in the session, so it is cleared before the next
        // language opens the screen again.
        session().sale().clear();
    }
}

// Follows the quantity rules through four products: sugar steps by 0.25 kg, bread sold by halves
// steps by 0.5, a line never goes above the stock, and a line with nothing left after a step down
// disappears. The screen is driven by its own buttons where it has them, and the texts are
// compared after Bidi::strip.
TEST_F(ShopPosTest, LinesStepWithinTheStock)
{
    const QString sugar = product("سكر", "par_kg", 80, 5, "barcode", "'KG-1'");
    const QString loose = product("Reste", "par_kg", 80, 0.3);
    const QString bread = product("Pain", "par_unite", 10, 1, "sell_by_half", "true");
    const QString empty = product("Vide", "par_kg", 10, 0);
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);

    // Each click draws the lines again: the buttons are those of the card shown now.
    const auto minus = [sell] { click(sell->findChild<QToolButton *>("posLineMinus")); };
    // The scan finds the product by its barcode, not by its id. The first scan makes a line of 1
    // kg, and the unit type comes along from the product.
    scanner->next = QStringLiteral("KG-1");
    click(sell->findChild<QPushButton *>("posScanProduct"));
    ASSERT_TRUE(waitFor([&] { return sell->lines().size() == 1; }));
    EXPECT_EQ(quantity(sell), "1");
    EXPECT_EQ(sell->lines().at(0).unitType(), "par_kg");
    click(sell->findChild<QPushButton *>("posScanProduct")); // the same code adds one step
    ASSERT_TRUE(waitFor([&] { return quantity(sell) == "1.25"; }));
    // Starting from 1.25, the four steps give 1, 0.75, 0.5 and 0.25. The fifth click, after the
    // checks, reaches zero and takes the line away.
    for (int i = 0; i < 4; ++i)
        minus();
    EXPECT_EQ(quantity(sell), "0.25");
    EXPECT_EQ(Bidi::strip(sell->findChild<QLabel *>("posLineQty")->text()), "0.25 kg");
    minus();
    EXPECT_TRUE(sell->lines().isEmpty());
    EXPECT_EQ(sell->findChild<QToolButton *>("posLineMinus"), nullptr) << "the card went with its line";

    // Less than one whole kilogram is in stock, so the line starts with all there is, 0.3, instead
    // of 1.
    Sell::addProduct(sell, productOf(loose));
    ASSERT_EQ(sell->lines().size(), 1);
    EXPECT_EQ(quantity(sell), "0.3");
    // One step of 0.25 down from 0.3 would leave 0.05, less than a step; the line goes away
    // instead of keeping such a remainder.
    minus();
    EXPECT_TRUE(sell->lines().isEmpty());

    Sell::addProduct(sell, productOf(bread));
    EXPECT_EQ(quantity(sell), "1");
    // The stock is 1 and the next step would be 1.5, so the click is refused with a message and
    // the quantity stays as it was.
    click(sell->findChild<QToolButton *>("posLinePlus"));
    EXPECT_EQ(Bidi::strip(lastBar()), "Il ne reste que 1 de Pain");
    EXPECT_EQ(quantity(sell), "1");
    minus();
    EXPECT_EQ(quantity(sell), "0.5");
    // Half a piece at a price of 10 makes 5.
    EXPECT_EQ(Bidi::strip(sell->findChild<QLabel *>("posTotal")->text()), "5 UM");
    minus();
    EXPECT_TRUE(sell->lines().isEmpty());

    // A product with no stock never gets a line, not even one of quantity zero. The message names
    // the unit for goods sold by weight, "0 kg", while the bread above had a bare number.
    Sell::addProduct(sell, productOf(empty));
    EXPECT_TRUE(sell->lines().isEmpty());
    EXPECT_EQ(Bidi::strip(lastBar()), "Il ne reste que 0 kg de Vide");
    language("ar");
    // The screen was opened in French, yet the message is built in the language in force at the
    // call; the product's French name stays as it is, since it was given no Arabic one here.
    EXPECT_EQ(Bidi::strip(Sell::stockLeftMsg(sell, productOf(empty))), "تبقى فقط 0 كغ من Vide");

    // The stored barcode is KG-1, so the lower-case text finds no product and the answer is the
    // "not found" message in Arabic.
    scanner->next = QStringLiteral("kg-1"); // exact, case-sensitive
    click(sell->findChild<QPushButton *>("posScanProduct"));
    ASSERT_TRUE(waitFor([&] { return lastBar() == "المنتج غير موجود"; }));
    (void)sugar;
    // The total's label is looked for on a screen opened after the switch to Arabic, not on the
    // one opened in French.
    ShopSellScreen *arabic = open();
    ASSERT_NE(arabic, nullptr);
    EXPECT_TRUE(showsText(arabic, QStringLiteral("المجموع"))) << "the sale's total";
}

// The same search is checked twice: as a table of queries against the names they give, then
// through the open sheet with its filter, its empty note and its choice by click.
TEST_F(ShopPosTest, SearchNormalisationFindsOfflineCustomers)
{
    offline("أحمد سالم", "22334455");
    offline("فاطمة", "");
    offline("Hélène", "36000000");
    offline("Zeinebé", "44");
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    // Spelling variants must meet: احمد without the hamza finds أحمد, فاطمه finds فاطمة, and vowel
    // marks and the stretching stroke are ignored. Words may come in any order and may mix name
    // and phone, as in "334 احمد" against 22334455. With no query the Latin names come before the
    // Arabic ones, whatever order they were added in.
    const struct
    {
        QString query;
        QStringList names;
    } cases[] = {
        {"", {"Hélène", "Zeinebé", "أحمد سالم", "فاطمة"}},
        {"احمد", {"أحمد سالم"}},
        {"فاطمه", {"فاطمة"}},
        {"e", {"Hélène", "Zeinebé"}},
        {"أَحْمَـد", {"أحمد سالم"}},
        {"334 احمد", {"أحمد سالم"}},
        {"سالم احمد", {"أحمد سالم"}},
        {"nobody", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sheetNames(PosPeopleSheet::People::Offline, c.query), c.names) << c.query.toStdString();

    // The sheet: typing filters, an empty result says so, a tap chooses.
    click(sell->findChild<QPushButton *>("posOffline"));
    QListView *list = nullptr;
    ASSERT_TRUE(waitFor(
        [&] { return (list = window->findChild<QListView *>("posOfflineList")) && list->isVisible(); }));
    // The last row has no phone; the rows above it still show their name and phone in full.
    ASSERT_EQ(list->model()->rowCount(), 4);
    // Two line spacings are the least that can hold a name above a phone. The last row, added with
    // an empty phone, is held to the same height, so one shorter row cannot set the size for the
    // others.
    for (int row = 0; row < 4; ++row) {
        EXPECT_GE(list->visualRect(list->model()->index(row, 0)).height(),
                  2 * list->fontMetrics().lineSpacing())
            << row;
    }
    auto *search = window->findChild<QLineEdit *>("posSheetSearch");
    QTest::keyClicks(search, "zzz");
    EXPECT_TRUE(window->findChild<QLabel *>("posOfflineEmpty")->isVisible());
    search->clear();
    // The accent is folded too: "hel" must find Hélène, and none of the other three names or
    // phones contains it.
    QTest::keyClicks(search, "hel");
    ASSERT_EQ(list->model()->rowCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(waitFor([&] { return sell->offlineCustomer().has_value(); }));
    EXPECT_EQ(sell->offlineCustomer()->name(), "Hélène");
    EXPECT_EQ(sell->mode(), SalePayment::Cash);
}

// The angle brackets are dropped as they are typed, so the field and the filter both work with
// "hel". Had they reached the filter, no name would match and the list would be empty instead of
// keeping one of its two rows.
TEST_F(ShopPosTest, TheSheetsSearchDropsMarkupCharacters)
{
    offline("Hélène", "36000000");
    offline("Zeinebé", "44");
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    click(sell->findChild<QPushButton *>("posOffline"));
    QListView *list = nullptr;
    ASSERT_TRUE(waitFor(
        [&] { return (list = window->findChild<QListView *>("posOfflineList")) && list->isVisible(); }));
    auto *search = window->findChild<QLineEdit *>("posSheetSearch");
    QTest::keyClicks(search, "<hel>");
    EXPECT_EQ(search->text(), "hel");
    EXPECT_EQ(list->model()->rowCount(), 1);
}

TEST_F(ShopPosTest, ScanningAClientTakesTheTextAfterTheLastColon)
{
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    // A code needs the prefix first, and then the id is what follows the last colon. So
    // "KVCUST:x:" before the id still finds the customer, while "x:y:" before the same id is
    // refused. The id of another shop is a real account but not a client, and gets the same error
    // as nonsense.
    const struct
    {
        QString code;
        bool found;
    } cases[] = {{"KVCUST:" + customer.id, true},
                 {"KVCUST:x:" + customer.id, true},
                 // Without the prefix a text is no customer code, whatever follows its last colon.
                 {"x:y:" + customer.id, false},
                 {customer.id, false},
                 {"KVCUST:" + shopB.id, false},
                 {"nonsense", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        Sell::clearCustomer(sell);
        bars.clear();
        // The fixture's scanner answers the next scan with this text, so the button leads straight
        // to the lookup without keys being typed on a scanner page.
        scanner->next = c.code;
        click(sell->findChild<QPushButton *>("posScanClient"));
        ASSERT_TRUE(waitFor([&] { return sell->client().has_value() || !bars.isEmpty(); }));
        EXPECT_EQ(sell->client().has_value(), c.found);
        if (c.found)
            EXPECT_EQ(sell->client()->customerId(), customer.id);
        else
            EXPECT_EQ(lastBar(), "Erreur");
    }
    // The walk-in buyer, then the close button: the buyer buttons come back and the mode is cash.
    Sell::clearCustomer(sell);
    click(sell->findChild<QPushButton *>("posAnonymous"));
    EXPECT_TRUE(sell->anonymous());
    EXPECT_EQ(sell->findChild<QLabel *>("posBuyerName")->text(), "Anonyme");
    click(sell->findChild<QToolButton *>("posClearBuyer"));
    // The buyer card may still be waiting for its deletion after the click. Once the pending
    // deletions have run, findChild can only return a button that the screen really shows again.
    flushDeletes();
    EXPECT_FALSE(sell->anonymous());
    EXPECT_NE(sell->findChild<QPushButton *>("posAnonymous"), nullptr);
    EXPECT_EQ(sell->mode(), SalePayment::Cash);
}

// Codes scanned while the lists are not held yet and the network is gone: the read that would find
// the code fails, and the message says the network, in the interface language, instead of the
// general error a stranger's code gets (or "not found" for a product).
TEST_F(ShopPosTest, ACustomerCodeScannedWithoutTheNetworkSaysSo)
{
    // The controller is started again without its lists being read. With the clients already in
    // memory the code would be found there, and the network would not matter.
    endSession();
    startController(false);
    ASSERT_FALSE(controller->hasRead(ShopList::Clients));
    // A port nobody listens on, as the proxy of every request: each one is refused at once.
    quint16 deadPort = 0;
    {
        // The system picks a free port for this server. The server closes at the end of the block,
        // which leaves a port number known to have had no other listener a moment ago.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        deadPort = closed.serverPort();
    }
    // Kept so that the client gets its own proxy back after the loop.
    const QNetworkProxy previous = client->network()->proxy();
    client->network()->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadPort));
    const struct
    {
        QString language;
        QString text;
    } cases[] = {{"fr", "Pas de connexion Internet. Vérifiez votre connexion et réessayez."},
                 {"ar", "لا يوجد اتصال بالإنترنت، تحقق من اتصالك ثم حاول مجدداً"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        language(c.language);
        ShopSellScreen *sell = open();
        ASSERT_NE(sell, nullptr);
        // Bars shown while the screen opened without a network are dropped, so the wait below sees
        // only what the scan itself brings up.
        bars.clear();
        scanner->next = "KVCUST:" + customer.id;
        click(sell->findChild<QPushButton *>("posScanClient"));
        ASSERT_TRUE(waitFor([&] { return sell->client().has_value() || !bars.isEmpty(); }));
        EXPECT_FALSE(sell->client().has_value());
        EXPECT_EQ(lastBar(), c.text);
        // A product's code cannot be looked up without the products: not "not found" either.
        bars.clear();
        scanner->next = QStringLiteral("KG-1");
        click(sell->findChild<QPushButton *>("posScanProduct"));
        ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
        EXPECT_EQ(lastBar(), c.text);
        EXPECT_TRUE(sell->lines().isEmpty());
        leave();
    }
    client->network()->setProxy(previous);
}

// Changes made in the database while the sale is open must reach its lines without any action on
// the screen: a new price, a smaller stock and a deleted product, each awaited on its own line.
TEST_F(ShopPosTest, LinesFollowTheLiveProductList)
{
    const QString rice = product("Riz", "par_kg", 50, 10);
    const QString oil = product("Huile", "par_unite", 30, 10);
    const QString salt = product("Sel", "par_unite", 5, 10);
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    for (const QString &id : {rice, oil, salt})
        Sell::addProduct(sell, productOf(id));
    // Oil is sold by the piece without halves, so each step adds a whole unit: 1, 2, 3.
    Sell::plus(sell, sell->lines().at(1));
    Sell::plus(sell, sell->lines().at(1));
    ASSERT_EQ(quantity(sell, 1), "3");

    su(QStringLiteral("update products set discount_active = true, discount_value = 10 where id = '%1'")
           .arg(rice));
    // The discount is an amount taken off the price: 50 less 10 is 40, where ten percent would
    // have given 45.
    ASSERT_TRUE(waitFor([&] { return sell->lines().at(0).unitPrice().toString() == "40"; }));
    su(QStringLiteral("update products set stock = 2 where id = '%1'").arg(oil));
    // Only 2 are left while the line asks for 3, so the line is cut down to the stock instead of
    // being dropped.
    ASSERT_TRUE(waitFor([&] { return quantity(sell, 1) == "2"; }));
    su(QStringLiteral("delete from products where id = '%1'").arg(salt));
    ASSERT_TRUE(waitFor([&] { return sell->lines().size() == 2; }));
    // One kilogram of rice at 40 and two of oil at 30 make 100; the salt went out of the total
    // along with its line.
    EXPECT_EQ(Bidi::strip(sell->findChild<QLabel *>("posTotal")->text()), "100 UM");
}

// Leaving the screen must keep buyer, lines, payment mode and cash text in the session, and
// opening it again must bring them all back. The draft belongs to the shop that made it and must
// not appear for another one.
TEST_F(ShopPosTest, TheDraftComesBackForTheSameShopOnly)
{
    const QString rice = product("Riz", "par_kg", 50, 10);
    const QString oil = product("Huile", "par_unite", 30, 10);
    // The limit leaves room for a part payment: the two lines come to 80, of which 20 is paid in
    // cash.
    offline("Ali", "", "credit_limit = 500");
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    Sell::chooseOffline(sell, controller->offlineCustomers().at(0));
    Sell::addProduct(sell, productOf(rice));
    Sell::addProduct(sell, productOf(oil));
    Sell::setMode(sell, SalePayment::Part);
    sell->cashField()->setText("20");
    leave();
    // The screen is gone at this point, so what comes back below can only come from the session.
    ASSERT_TRUE(session().sale().hasData());

    sell = open();
    ASSERT_NE(sell, nullptr);
    ASSERT_TRUE(sell->offlineCustomer().has_value());
    EXPECT_EQ(sell->offlineCustomer()->name(), "Ali");
    EXPECT_EQ(sell->mode(), SalePayment::Part);
    EXPECT_EQ(sell->cashField()->text(), "20");
    ASSERT_EQ(sell->lines().size(), 2);
    EXPECT_EQ(sell->lines().at(1).product().nameFr(), "Huile");
    shot("pos_draft_fr");
    leave();

    // Another shop signs in on the same device, and enters its own session as the app does on a
    // switch of account: the point of sale opens empty.
    servicetest::await(client->auth().setSession(shopB.refreshToken));
    ASSERT_EQ(session().userId(), shopB.id);
    sell = open();
    ASSERT_NE(sell, nullptr);
    EXPECT_TRUE(sell->lines().isEmpty());
    EXPECT_FALSE(sell->offlineCustomer().has_value());
    // The first shop's draft is really gone from the session that is now in use, not just left
    // undrawn by the screen.
    EXPECT_FALSE(session().sale().hasData());
}

// One product is in the sale already, one is new and one is out of stock, so a single pass through
// the sheet covers the step on an existing line, a new line and a row that cannot be ticked.
TEST_F(ShopPosTest, BrowseSheetAddsTheTickedProducts)
{
    const QString rice = product("Riz", "par_kg", 50, 10);
    product("Vide", "par_unite", 30, 0);
    product("Sel", "par_unite", 5, 10);
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    Sell::addProduct(sell, productOf(rice));
    click(sell->findChild<QPushButton *>("posBrowse"));
    QListView *list = nullptr;
    ASSERT_TRUE(waitFor(
        [&] { return (list = window->findChild<QListView *>("posProductList")) && list->isVisible(); }));
    QAbstractItemModel *rows = list->model();
    ASSERT_EQ(rows->rowCount(), 3); // Riz, Sel, Vide
    // The row's text has several parts split by line breaks; the name is the first of them.
    EXPECT_EQ(Bidi::strip(rows->index(2, 0).data().toString().section(u'\n', 0, 0)), "Vide");
    QPushButton *add = shownButton("posAddSelection");
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->text(), "Ajouter la sélection (0)");
    // The sold-out product stays listed but disabled. The model refuses the tick as well, so the
    // rule does not rest on the view ignoring clicks.
    EXPECT_FALSE(rows->flags(rows->index(2, 0)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(rows->setData(rows->index(2, 0), Qt::Checked, Qt::CheckStateRole)); // out of stock
    // Ticked by a click on the check box, as a person does: Sel first, then Riz.
    const auto tick = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(rows->index(row, 0));
        // The style reserves room for a check box only when the option says there is one; without
        // this flag the rectangle would be empty and the click would miss the box.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    };
    tick(1);
    tick(0);
    EXPECT_EQ(rows->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(add->text(), "Ajouter la sélection (2)");
    shot("pos_browse_fr");
    click(add);
    // Two lines and not three: Riz was in the sale before, so its tick goes into the existing
    // line, 1 + 0.25, and Sel alone is added after it.
    ASSERT_TRUE(waitFor([&] { return sell->lines().size() == 2; }));
    EXPECT_EQ(quantity(sell), "1.25"); // the ticked line already there got one step
    EXPECT_EQ(sell->lines().at(1).product().nameFr(), "Sel");
}

// A shop without products: the products sheet says it has none, in either language, with nothing
// to add; the first product written takes the note's place.
TEST_F(ShopPosTest, TheProductsSheetOfAShopWithoutProductsSaysSo)
{
    for (const QString lang : {"fr", "ar"}) {
        SCOPED_TRACE(lang.toStdString());
        language(lang);
        ShopSellScreen *sell = open();
        ASSERT_NE(sell, nullptr);
        click(sell->findChild<QPushButton *>("posBrowse"));
        QLabel *note = nullptr;
        ASSERT_TRUE(waitFor([&] {
            return (note = window->findChild<QLabel *>("posProductListEmpty")) && note->isVisible();
        }));
        EXPECT_EQ(note->text(), lang == "fr" ? QStringLiteral("Aucun résultat") : QStringLiteral("لا نتائج"));
        EXPECT_FALSE(window->findChild<QListView *>("posProductList")->isVisible());
        EXPECT_FALSE(shownButton("posAddSelection")->isEnabled());
        shot("pos_browse_none_" + lang);
        kit::Overlay::instance().closeTop();
        // The sheet may close over several turns of the event loop, so its end is awaited before
        // the screen under it is left.
        ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 0; }));
        leave();
    }
    product("Riz", "par_kg", 50, 10);
    // The loop ended in Arabic and the language is not set again, so this part checks visibility
    // and row count but no text.
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    click(sell->findChild<QPushButton *>("posBrowse"));
    QListView *list = nullptr;
    ASSERT_TRUE(waitFor(
        [&] { return (list = window->findChild<QListView *>("posProductList")) && list->isVisible(); }));
    EXPECT_EQ(list->model()->rowCount(), 1);
    EXPECT_FALSE(window->findChild<QLabel *>("posProductListEmpty")->isVisible());
}

// The sheets on their own: a dismissal says cancelled and chooses nothing; the add button says the
// ticked products, in the order ticked, as the list holds them.
TEST_F(ShopPosTest, TheSheetsSignalTheChoiceOrTheDismissal)
{
    const QString rice = product("Riz", "par_kg", 50, 10);
    const QString salt = product("Sel", "par_unite", 5, 10);
    offline("Hélène", "36000000");
    ASSERT_NE(open(), nullptr);

    auto *people = new PosPeopleSheet(*controller, PosPeopleSheet::People::Offline);
    // The spies are connected before the sheet is presented, so that no signal can slip past them.
    QSignalSpy chosen(people, &PosPeopleSheet::chosen);
    QSignalSpy peopleCancelled(people, &PosSheet::cancelled);
    // Started and not awaited: the test has to go on and act on the sheet while it is open.
    kit::spawn(people->present(), "test people sheet");
    ASSERT_TRUE(waitFor([&] { return people->list()->isVisible(); }));
    kit::Overlay::instance().closeTop();
    ASSERT_TRUE(waitFor([&] { return peopleCancelled.count() == 1; }));
    EXPECT_EQ(chosen.count(), 0);

    auto *products = new PosProductsSheet(*controller);
    QSignalSpy productsChosen(products, &PosProductsSheet::productsChosen);
    QSignalSpy productsCancelled(products, &PosSheet::cancelled);
    kit::spawn(products->present(), "test products sheet");
    ASSERT_TRUE(waitFor([&] { return products->list()->isVisible(); }));
    QAbstractItemModel *rows = products->list()->model();
    ASSERT_EQ(rows->rowCount(), 2); // Riz, Sel
    // Ticked against the order of the rows, Sel in row 1 before Riz in row 0, so that the order of
    // ticking and the order of the list give different results below.
    ASSERT_TRUE(rows->setData(rows->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(rows->setData(rows->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    click(shownButton("posAddSelection"));
    ASSERT_EQ(productsChosen.count(), 1);
    // The signal carries whole products, not ids; the first argument of the first emission is
    // unpacked from its QVariant.
    const auto picked = productsChosen.at(0).at(0).value<QList<ProductModel>>();
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked.at(0).id(), salt);
    EXPECT_EQ(picked.at(1).id(), rice);
    // The sheet also closes after a choice, but that closing must not count as a dismissal.
    EXPECT_EQ(productsCancelled.count(), 0);
    EXPECT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 0; }));
}

TEST_F(ShopPosTest, Screenshots)
{
    const QString rice = product("أرز", "par_kg", 50, 10);
    // This product may not be sold on debt, so adding it to a part payment must bring up the ban
    // text. The limit is not the cause: 1.25 kg at 50 plus 30 is 92.5, less 10 in cash leaves
    // 82.5, under 100.
    const QString oil = product("زيت", "par_unite", 30, 10, "debt_banned", "true");
    offline("Ali", "22334455", "credit_limit = 100");
    for (const QString lang : {"fr", "ar"}) {
        language(lang);
        ShopSellScreen *sell = open();
        ASSERT_NE(sell, nullptr);
        shot("pos_empty_" + lang);
        Sell::chooseOffline(sell, controller->offlineCustomers().at(0));
        Sell::addProduct(sell, productOf(rice));
        Sell::plus(sell, sell->lines().at(0));
        Sell::setMode(sell, SalePayment::Part);
        sell->cashField()->setText("10");
        shot("pos_part_" + lang);
        Sell::addProduct(sell, productOf(oil));
        EXPECT_TRUE(sell->findChild<QLabel *>("posBanText")->isVisible());
        shot("pos_banned_" + lang);
        leave();
        // Without this the Arabic round would open with the French round's draft, and its first
        // picture would not show an empty sale.
        session().sale().clear();
    }
}

} // namespace
} // namespace shoppos
