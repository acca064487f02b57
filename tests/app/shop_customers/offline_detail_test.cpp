// The offline customer's page: its history, the book's saves and closings, entries against the
// saved limit, the conversion to an app account and the removal, against the gateway.
#include "customers_fixture.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/offline_detail_screen.h"
#include "presentation/screens/shop/offline_ledger_tile.h"
#include "presentation/screens/shop/small_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/lazy_list.h"

#include <QLabel>
#include <QStackedWidget>

// The class's private parts these tests reach, through its one seam for tests.
struct ShopOfflineDetailScreen::ForTests
{
    // Nested in the screen class, so it may call the private _balance. decltype(auto) hands back
    // exactly the type _balance returns, and further arguments would be forwarded unchanged.
    template<typename... A> static decltype(auto) balance(ShopOfflineDetailScreen *self, A &&...a)
    {
        return self->_balance(std::forward<A>(a)...);
    }
};

namespace shopscreens {
namespace {

// Each test writes its rows straight into the database, opens the page on the customer in offId,
// drives its buttons, then checks both what the page shows and what the tables hold. Rows written
// before openOffline are picked up by its reload; rows written later need a reload of their own
// before the page can know of them.
class OfflineDetailTest : public CustomersTest
{
protected:
    // The base set-up runs first because the router, the session and the database access used
    // below belong to it.
    void SetUp() override
    {
        CustomersTest::SetUp();
        // The real page is built when the route is pushed, with the pushed argument; here that
        // argument is the offline customer's model.
        QList<kit::RoutePage> pages{
            {QStringLiteral("/shop/clients/offline-detail"),
             [this](const QVariant &a) { return new ShopOfflineDetailScreen(session(), a); },
             {},
             {}}};
        // The neighbouring routes get a plain label in place of their screens. The lambda copies
        // the name pointer, which stays valid because it points to a string literal.
        for (const char *name : {"/home", "/shop/clients", "/order/details"})
            pages.append({QString::fromLatin1(name),
                          [this, name](const QVariant &argument) {
                              // Only this route is pushed with an order, so only here is the
                              // argument read as one; the recorded ids let a test check which
                              // order was opened.
                              if (QLatin1String(name) == QLatin1String("/order/details"))
                                  ordersOpened.append(argument.value<OrderModel>().id());
                              return new QLabel(QString::fromLatin1(name));
                          },
                          {},
                          {}});
        router.setPages(pages);
        // Only shop, name and phone are given, so the debt book starts with the table's defaults
        // until setBook changes it. The id comes back as text for use as a query argument and as a
        // lookup key.
        offId = one(QStringLiteral("insert into offline_customers (shop_id, name, phone) values"
                                   " ('{A}', 'Karim', '22110000') returning id::text"));
    }

    // Reloads the lists first so that rows the test has just inserted reach the model passed to
    // the page. The customer list is opened below the page, which gives a removal or conversion
    // somewhere to go back to. Returns null when the page is not the current screen, so callers
    // assert on the result before using it.
    ShopOfflineDetailScreen *openOffline()
    {
        reloadLists();
        openOnly(QStringLiteral("/shop/clients"));
        push(QStringLiteral("/shop/clients/offline-detail"), QVariant::fromValue(waitOffline(offId)));
        auto *page = screen<ShopOfflineDetailScreen>();
        // The history loads after the page appears; without this wait a test could read an empty
        // or partial ledger.
        if (page)
            EXPECT_TRUE(testsupport::waitFor([&] { return !page->isLoading(); }));
        return page;
    }
    // Writes the book's state directly in the table, past the screen's own checks, so a test can
    // start from states the page would refuse, such as a limit of 0. An empty expiry becomes null
    // before the cast to date, which would fail on an empty string.
    void setBook(bool enabled, double limit, const QString &expiry)
    {
        su(QStringLiteral("update offline_customers set credit_enabled = $1, credit_limit = $2,"
                          " credit_expiry = nullif($3, '')::date where id = $4"),
           {enabled, limit, expiry, offId});
    }
    // A positive amount is a debt and a negative one a repayment. The time is pasted into the
    // statement as SQL rather than bound, because it is an expression such as now() - interval '3
    // days'; a bound value would not be evaluated.
    void addEntry(double amount, const QString &when = QStringLiteral("now()"))
    {
        su(QStringLiteral("insert into offline_debts (offline_customer_id, shop_id, amount, created_at)"
                          " values ($1, '{A}', $2, %1)")
               .arg(when),
           {offId, amount});
    }
    // Goes through the page's own dialog for a debt or a deduction. Whether the entry was accepted
    // is left to the caller, who reads the bars and the table.
    void enter(ShopOfflineDetailScreen *page, bool deduct, const QString &amount)
    {
        click(deduct ? page->deductButton() : page->addDebtButton());
        // The page may refuse before any dialog opens; there is then nothing to type, and the
        // caller checks the message.
        if (dialogsOpen() == 0)
            return;
        typeInto(QStringLiteral("debtAmount"), amount);
        click(dialogButton(QStringLiteral("debtConfirm")));
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(testsupport::waitFor([&] { return dialogsOpen() == 0; }));
        finishClosing();
    }
    // Joins the amounts, oldest first, as in "400,-400,100". string_agg gives null over no rows,
    // so coalesce turns that into an empty string. There is no filter by customer: the result is
    // exact only while the test has one offline customer with entries.
    QString entries()
    {
        return one(QStringLiteral("select coalesce(string_agg(amount::text, ',' order by created_at), '')"
                                  " from offline_debts"));
    }
    // Built like entries(), with the event types in place of amounts, and likewise over the whole
    // table.
    QString logs()
    {
        return one(QStringLiteral("select coalesce(string_agg(type, ',' order by created_at), '')"
                                  " from offline_logs"));
    }

    QString offId;
    QStringList ordersOpened;
};

TEST_F(OfflineDetailTest, HistoryMergesEntriesEventsAndPurchases)
{
    // The four rows lie 4, 3, 2 and 1 days back, so their order is fixed whatever the order of
    // insertion. The ledger puts the newest first: purchase, -100, 250, then the opening of the
    // book.
    addEntry(250, QStringLiteral("now() - interval '3 days'"));
    addEntry(-100, QStringLiteral("now() - interval '2 days'"));
    su(QStringLiteral("insert into offline_logs (offline_customer_id, shop_id, type, created_at) values"
                      " ($1, '{A}', 'credit_enabled', now() - interval '4 days')"),
       {offId});
    const QString orderId =
        oneOf(QStringLiteral("insert into orders (shop_id, offline_customer_id, status, total,"
                             " is_manual, created_at) values ('{A}', $1, 'completed', 80, true,"
                             " now() - interval '1 day') returning id::text"),
              {offId});
    ShopOfflineDetailScreen *page = openOffline();
    ASSERT_NE(page, nullptr);
    QStringList titles;
    for (const CustomerLogLine &line : page->ledger())
        titles.append(line.entry.title);
    // The order's short reference is the first eight hex digits of its id in capitals:
    // 3f2a91bc-... becomes #3F2A91BC.
    const QString ref = QString(orderId).remove(QLatin1Char('-')).left(8).toUpper();
    EXPECT_EQ(titles.size(), 4) << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(titles.value(0), QStringLiteral("Commande ") + Bidi::ltr(QStringLiteral("#") + ref));
    EXPECT_EQ(titles.value(3), QStringLiteral("Achat à crédit activé"));
    EXPECT_EQ(page->ledger().value(0).entry.description,
              QStringLiteral("Espèces — payé en totalité · En boutique (hors application)"));
    // The label carries direction marks around the amount, so they are stripped before comparing.
    // A missing label becomes an empty string and fails the comparison.
    EXPECT_EQ(Bidi::strip(page->ledger().value(0).entry.valueLabel.value_or(QString())),
              QStringLiteral("80 UM"));
    EXPECT_EQ(page->ledger().value(1).entry.amount, -100_dec);
    EXPECT_EQ(page->completedOrders(), 1);
    EXPECT_EQ(page->header()->title(), QStringLiteral("Karim"));
    EXPECT_EQ(page->ordersLabel()->text(), QStringLiteral("Commandes: 1"));
    // 250 - 100 = 150. The purchase of 80 was paid in full, so it appears in the history but adds
    // nothing to the debt.
    EXPECT_EQ(Bidi::strip(page->balanceLabel()->text()), QStringLiteral("150 UM"));

    // Only a debt gets a plus sign and the red colour; a repayment keeps its minus, and zero has
    // neither sign nor colour.
    const QList<std::tuple<Decimal, QString, bool>> amounts{{250_dec, QStringLiteral("+250 UM"), true},
                                                            {-100_dec, QStringLiteral("-100 UM"), false},
                                                            {0_dec, QStringLiteral("0 UM"), false}};
    for (const auto &[amount, text, red] : amounts) {
        EXPECT_EQ(OfflineLedgerTile::amountText(amount), Bidi::ltr(text));
        EXPECT_EQ(OfflineLedgerTile::isRed(amount), red);
    }
    snap(QStringLiteral("offline_detail_fr"));

    // A purchase opens the order and the history reloads when it closes.
    auto *tile = qobject_cast<OfflineLedgerTile *>(page->ledgerList()->rowWidget(0));
    // Row 0 is the purchase, the newest of the four lines.
    ASSERT_NE(tile, nullptr);
    click(tile);
    ASSERT_EQ(ordersOpened, QStringList{orderId});
    // Added while the order page covers this one, so the fifth line can appear only if the page
    // reads its history again on return.
    addEntry(5);
    router.back();
    EXPECT_TRUE(testsupport::waitFor([&] { return page->ledger().size() == 5 && !page->isLoading(); }));

    // A one-day range starting forty days back holds none of the lines. The row count is read
    // without waiting, so the filter has to take effect within setRange.
    const QDateTime start = clock.now().addDays(-40);
    page->setRange(DateRange{start, start.addDays(1)});
    EXPECT_EQ(page->ledgerList()->rowCount(), 0);
}

TEST_F(OfflineDetailTest, SavingOpeningAndClosingTheBook)
{
    // The empty expiry is stored as null: a book that has never been opened.
    setBook(false, 0, {});
    ShopOfflineDetailScreen *page = openOffline();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->bookTitle()->text(), QStringLiteral("Carnet de dette — Désactivé"));
    // isVisibleTo asks whether the button would show if the page did, so the answer does not
    // depend on the window being on screen. A closed book offers opening but not saving.
    EXPECT_TRUE(page->openButton()->isVisibleTo(page));
    EXPECT_FALSE(page->saveButton()->isVisibleTo(page));

    // A today expiry is refused; nothing is written.
    page->limitField()->setText(QStringLiteral("300"));
    // The limit of 300 is valid, so only the expiry can cause this refusal: it must lie after
    // today.
    page->setExpiry(clock.now().date());
    click(page->openButton());
    EXPECT_EQ(bars.value(0), error(QStringLiteral("Choisissez une date d'expiration")));
    bars.clear();
    page->limitField()->setText(QString());
    // The reverse case: a good date with an empty limit. This date stays in the field and is the
    // today(3) expected in every row below.
    page->setExpiry(clock.now().date().addDays(3));
    click(page->openButton());
    EXPECT_EQ(bars.value(0), error(QStringLiteral("Saisissez un plafond de dette valide (> 0)")));
    EXPECT_EQ(logs(), QString());

    // The steps depend on each other, each starting from the state the last one left. Saving
    // changes the limit without logging an event, and closing flips only the flag, keeping the
    // limit of 450 and the expiry. The logs column is cumulative.
    const struct
    {
        QString button;
        QString limit;
        QString row;
        QString logs;
    } steps[] = {{QStringLiteral("open"), QStringLiteral("300"), QStringLiteral("true/300/") + today(3),
                  QStringLiteral("credit_enabled")},
                 {QStringLiteral("save"), QStringLiteral("450"), QStringLiteral("true/450/") + today(3),
                  QStringLiteral("credit_enabled")},
                 {QStringLiteral("close"), QStringLiteral("450"), QStringLiteral("false/450/") + today(3),
                  QStringLiteral("credit_enabled,credit_disabled")}};
    for (const auto &step : steps) {
        bars.clear();
        page->limitField()->setText(step.limit);
        click(step.button == QLatin1String("open")   ? page->openButton()
              : step.button == QLatin1String("save") ? page->saveButton()
                                                     : page->closeButton());
        // A successful save reports only after the gateway answers, so the bar is awaited before
        // the table is read. The refusals above are shown at once and need no wait.
        ASSERT_TRUE(waitBar()) << step.button.toStdString();
        EXPECT_EQ(bars[0], success(QStringLiteral("Succès"))) << step.button.toStdString();
        EXPECT_EQ(oneOf(QStringLiteral("select credit_enabled || '/' || credit_limit || '/' || credit_expiry"
                                       " from offline_customers where id = $1"),
                        {offId}),
                  step.row);
        EXPECT_EQ(logs(), step.logs);
        EXPECT_FALSE(page->isSaving());
    }
    EXPECT_FALSE(page->creditEnabled());
    EXPECT_EQ(page->ledger().value(0).entry.title, QStringLiteral("Achat à crédit désactivé"));

    // Half a unit owed keeps the book open.
    setBook(true, 450, today(3));
    // A balance this small would pass for zero if it were rounded down or cut to whole units
    // before the check.
    addEntry(0.5);
    reloadLists();
    // The page is given a model when pushed, so both the flag and the new balance must have
    // reached the controller's list first; otherwise it would open on the old state.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return offlineModel(offId).creditEnabled() && offlineModel(offId).balance() == 0.5_dec; }));
    openOnly(QStringLiteral("/shop/clients"));
    push(QStringLiteral("/shop/clients/offline-detail"), QVariant::fromValue(offlineModel(offId)));
    // The stack was reset and a new page pushed, so the pointer has to be taken again.
    page = screen<ShopOfflineDetailScreen>();
    ASSERT_NE(page, nullptr);
    bars.clear();
    click(page->closeButton());
    EXPECT_EQ(bars.value(0), error(QStringLiteral("Impossible de fermer le carnet : une dette est due")));
    EXPECT_EQ(one(QStringLiteral("select credit_enabled from offline_customers")), QStringLiteral("true"));
}

TEST_F(OfflineDetailTest, EntriesCheckTheSavedLimitAndTheBalance)
{
    // With 400 owed against a limit of 500, there is room for exactly 100 more.
    setBook(true, 500, today(10));
    addEntry(400);
    ShopOfflineDetailScreen *page = openOffline();
    ASSERT_NE(page, nullptr);
    const QString over = QStringLiteral("Limite de crédit dépassée");
    // 400 + 101 = 501 passes the limit, and 401 is more than the 400 owed; both are refused. An
    // amount of 0 closes the dialog with no message and no row. Repaying 400 brings the balance to
    // 0, after which 100 fits. The last column is the whole table after the step.
    const struct
    {
        bool deduct;
        QString amount;
        QString bar;
        QString written;
    } steps[] = {{false, QStringLiteral("101"), over, QStringLiteral("400")},
                 {true, QStringLiteral("401"), QStringLiteral("Le montant dépasse la dette due"),
                  QStringLiteral("400")},
                 {false, QStringLiteral("0"), QString(), QStringLiteral("400")},
                 {true, QStringLiteral("400"), QStringLiteral("Succès"), QStringLiteral("400,-400")},
                 {false, QStringLiteral("100"), QStringLiteral("Succès"), QStringLiteral("400,-400,100")}};
    for (const auto &step : steps) {
        bars.clear();
        enter(page, step.deduct, step.amount);
        // Only a success comes after a write and needs waiting for; a refusal, or the silent 0,
        // must already be settled when the dialog is gone.
        if (step.bar == QStringLiteral("Succès"))
            ASSERT_TRUE(waitBar()) << step.amount.toStdString();
        EXPECT_EQ(bars.isEmpty() ? QString() : bars[0].second, step.bar) << step.amount.toStdString();
        EXPECT_EQ(entries(), step.written) << step.amount.toStdString();
    }
    // 400 - 400 + 100 = 100. The page's balance may follow the success bar a little later, and the
    // checks below start from it.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return ShopOfflineDetailScreen::ForTests::balance(page) == 100; }));

    // A limit typed and not saved changes nothing; a saved limit of 0 refuses every debt.
    page->limitField()->setText(QStringLiteral("10000"));
    bars.clear();
    // 100 + 401 = 501 is over the saved 500 but far under the typed 10000, so the refusal shows
    // which of the two is used.
    enter(page, false, QStringLiteral("401"));
    EXPECT_EQ(bars.value(0), error(over));
    setBook(true, 0, today(10));
    // The limit was changed behind the page's back; the controller has to reload before the page
    // can apply it.
    servicetest::await(controller->loadOfflineCustomers());
    ASSERT_TRUE(testsupport::waitFor([&] { return offlineModel(offId).creditLimit() == 0; }));
    bars.clear();
    // A limit of 0 means no credit at all, not an unlimited one, so even 1 is refused.
    enter(page, false, QStringLiteral("1"));
    EXPECT_EQ(bars.value(0), error(over));
    EXPECT_EQ(entries(), QStringLiteral("400,-400,100"));
}

TEST_F(OfflineDetailTest, ConversionOnlyOfACustomerCodeAndToAMember)
{
    addEntry(30);
    // Ends this account's membership of the shop, so that the second scan below names a customer
    // the shop may not convert to.
    su(QStringLiteral("update shop_customers set is_active = false where customer_id = '{S}'"));
    ShopOfflineDetailScreen *page = openOffline();
    ASSERT_NE(page, nullptr);

    // The fake scanner returns this on the next scan. It lacks the KVCUST prefix, so the page
    // refuses it before asking for any confirmation.
    scanner->next = QStringLiteral("KV-AB12-CD34");
    click(page->convertButton());
    EXPECT_EQ(bars.value(0),
              error(QStringLiteral("Ce n'est pas un code client — demandez-lui d'ouvrir « Mon code QR »"
                                   " dans son profil")));
    EXPECT_EQ(dialogsOpen(), 0);

    bars.clear();
    // Well formed, so the confirmation opens; the refusal comes only after it, which is why the
    // bar is awaited here.
    scanner->next = QStringLiteral("KVCUST:x:") + stranger.id;
    click(page->convertButton());
    click(dialogButton(QStringLiteral("confirmYes")));
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Error);
    // After a failed conversion the same page stays open and the offline customer is still stored.
    EXPECT_EQ(screen<ShopOfflineDetailScreen>(), page);
    EXPECT_EQ(one(QStringLiteral("select count(*) from offline_customers")), QStringLiteral("1"));

    bars.clear();
    scanner->next = QStringLiteral("KVCUST:x:") + customer.id;
    click(page->convertButton());
    // The button is held in a variable so that the picture is taken while the dialog is still
    // open.
    QPushButton *yes = dialogButton(QStringLiteral("confirmYes"));
    ASSERT_NE(yes, nullptr);
    snap(QStringLiteral("offline_convert_fr"));
    click(yes);
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars[0], success(QStringLiteral("Converti — le client est maintenant sur l'application")));
    EXPECT_TRUE(testsupport::waitFor([&] { return screen<ShopOfflineDetailScreen>() == nullptr; }));
    // The offline record is gone and its debt of 30 now stands under the app account: the
    // conversion moves the debt rather than dropping it.
    EXPECT_EQ(one(QStringLiteral("select count(*) from offline_customers")), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("select sum(amount) from debts where customer_id = '{U}'")),
              QStringLiteral("30"));
}

TEST_F(OfflineDetailTest, RemovalIsRefusedWithADebtAndGoesBackOtherwise)
{
    // Half a unit is still a debt, so removal is refused at once, with no dialog.
    addEntry(0.5);
    ShopOfflineDetailScreen *page = openOffline();
    ASSERT_NE(page, nullptr);
    click(page->removeButton());
    EXPECT_EQ(bars.value(0), error(QStringLiteral("Impossible de retirer un client endetté")));
    EXPECT_EQ(dialogsOpen(), 0);
    // 0.5 - 0.5 leaves exactly 0, while both entries remain in the table: removal depends on the
    // balance, not on an empty history.
    addEntry(-0.5);
    servicetest::await(controller->loadOfflineCustomers());
    // The page must see the new balance before the click, or it would refuse again.
    ASSERT_TRUE(testsupport::waitFor([&] { return ShopOfflineDetailScreen::ForTests::balance(page) == 0; }));
    click(page->removeButton());
    click(dialogButton(QStringLiteral("confirmYes")));
    EXPECT_TRUE(testsupport::waitFor([&] { return screen<ShopOfflineDetailScreen>() == nullptr; }));
    EXPECT_EQ(one(QStringLiteral("select count(*) from offline_customers")), QStringLiteral("0"));
}

TEST_F(OfflineDetailTest, ArabicRendering)
{
    addEntry(250);
    // Set before the page is opened, so that its texts and its direction are Arabic from the
    // start.
    language(QStringLiteral("ar"));
    ShopOfflineDetailScreen *page = openOffline();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(page->convertButton()->text(), QStringLiteral("تحويل إلى زبون تطبيق"));
    snap(QStringLiteral("offline_detail_ar"));
}

} // namespace
} // namespace shopscreens
