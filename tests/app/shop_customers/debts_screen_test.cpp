// The debts screen: the tab argument, the all-time and period rows and totals, and the repayment
// cards' decisions, against the gateway.
#include "customers_fixture.h"
#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/debt_rows.h"
#include "presentation/screens/shop/debts_screen.h"
#include "presentation/screens/shop/repayment_card.h"
#include "routes/route_arguments.h"

#include "gateway_client.h"

#include "kit/lazy_list.h"

#include "supabase/realtime.h"

#include <QJsonDocument>
#include <QLabel>
#include <QWebSocket>
#include <algorithm>

namespace shopscreens {
namespace {

// Routes the real debts screen beside placeholder labels, so a tap that leaves the screen shows up
// as a name in opened. Test data goes into the database first, then the screen is opened and its
// rows, totals and cards are compared with what was stored.
class DebtsScreenTest : public CustomersTest
{
protected:
    // The base set-up has to run first, because the pages replace the router's own list and their
    // factories use the session it prepared.
    void SetUp() override
    {
        CustomersTest::SetUp();
        QList<kit::RoutePage> pages{{QStringLiteral("/shop/debts"),
                                     [this](const QVariant &a) { return new ShopDebtsScreen(session(), a); },
                                     {},
                                     {}}};
        for (const char *name :
             {"/home", "/shop/dashboard", "/shop/orders", "/shop/stock", "/shop/clients", "/shop/sell",
              "/shop/pos", "/shop/clients/detail", "/shop/clients/offline-detail"})
            pages.append({QString::fromLatin1(name),
                          [this, name](const QVariant &) {
                              // The name is captured by value as a pointer to a string literal, so
                              // it stays valid when the router builds the page long after this
                              // loop has ended.
                              opened.append(QString::fromLatin1(name));
                              return new QLabel(QString::fromLatin1(name));
                          },
                          {},
                          {}});
        router.setPages(pages);
    }
    // Loads the controller's lists before the screen is built, then waits for the ledgers and for
    // the client to settle. Returns null when another screen is showing, so callers assert on the
    // result. The wait uses EXPECT because gtest's ASSERT macros need a function returning void.
    ShopDebtsScreen *openDebts(const QVariant &argument = {})
    {
        reloadLists();
        openOnly(QStringLiteral("/shop/debts"), argument);
        auto *debts = screen<ShopDebtsScreen>();
        if (debts)
            EXPECT_TRUE(testsupport::waitFor([&] { return debts->ledgersLoaded(); }));
        servicetest::settle(client.get());
        return debts;
    }
    // Keeps the rows' order, so comparing with a list checks the sorting as well as who is
    // present.
    static QStringList names(const QList<DebtRow> &rows)
    {
        QStringList list;
        for (const DebtRow &row : rows)
            list.append(row.name);
        return list;
    }
    // Written in UTC, so the timestamptz cast yields the same instant whatever time zone the
    // database session uses; the milliseconds are kept.
    QString stamp(const QDateTime &time) const { return time.toUTC().toString(Qt::ISODateWithMs); }

    // Page names in the order the router built them; empty until something navigates away from the
    // debts screen.
    QStringList opened;
};

// Opens the screen once per argument, with no argument and a default DebtsArgs both landing on tab
// 0. The tab is checked straight after opening, before the ledgers have answered, so the choice
// cannot depend on loaded data.
TEST_F(DebtsScreenTest, TheTabArgumentChoosesTheFirstTab)
{
    // Each pair is the route argument and the index of the tab expected: 0 outstanding, 1 settled,
    // 2 pending.
    const QList<std::pair<QVariant, int>> cases{
        {QVariant(), 0},
        {QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Settled}), 1},
        {QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Pending}), 2},
        {QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Outstanding}), 0},
        {QVariant::fromValue(DebtsArgs{}), 0}};
    for (const auto &[argument, tab] : cases) {
        reloadLists();
        openOnly(QStringLiteral("/shop/debts"), argument);
        auto *debts = screen<ShopDebtsScreen>();
        ASSERT_NE(debts, nullptr);
        EXPECT_EQ(debts->currentTab(), tab) << int(argument.value<DebtsArgs>().tab);
        EXPECT_TRUE(debts->tabButton(tab)->isChecked());
        // Lets this pass's ledger reads end before the next pass replaces the screen.
        EXPECT_TRUE(testsupport::waitFor([&] { return debts->ledgersLoaded(); }));
    }
}

// Follows one set of debts through the all-time view, a three-day period, the row helpers on their
// own, a tap, and a ledger that cannot be read. All-time rows come from balances, period rows from
// the sums of entries dated inside the range.
TEST_F(DebtsScreenTest, AllTimeAndPeriodRowsWithTheirTotals)
{
    su(QStringLiteral("update users set name = 'Sam' where id = '{S}'"));
    // Ali joined after Sam: the clients are listed newest joined first.
    su(QStringLiteral("update shop_customers set joined_at = joined_at - interval '1 minute' where customer_id = '{S}'"));
    // The dates hang on the fixture's clock: the range runs from midnight three days ago to the
    // last second of yesterday, so an entry stamped now falls outside it.
    const QDate day = clock.now().date();
    const DateRange range{QDateTime(day.addDays(-3), QTime(0, 0)),
                          QDateTime(day.addDays(-1), QTime(23, 59, 59))};
    const QString karim =
        one(QStringLiteral("insert into offline_customers (shop_id, name) values ('{A}', 'Karim')"
                           " returning id::text"));
    const QString omar =
        one(QStringLiteral("insert into offline_customers (shop_id, name) values ('{A}', 'Omar')"
                           " returning id::text"));
    const QString debt = QStringLiteral("insert into debts (shop_id, customer_id, amount, created_at) values"
                                        " ('{A}', $1, $2, $3::timestamptz)");
    const QString offline = QStringLiteral("insert into offline_debts (shop_id, offline_customer_id, amount,"
                                           " created_at) values ('{A}', $1, $2, $3::timestamptz)");
    // Ali paid back more than he owed; Sam's period rows sit exactly on its bounds.
    su(debt, {customer.id, 100, stamp(range.start.addDays(-2))});
    // A repayment is a debt row with a negative amount. With the 100 from before the period Ali's
    // balance is 100 - 150 = -50, while inside the period there is just the 150 paid.
    su(debt, {customer.id, -150, stamp(range.start.addDays(1))});
    su(debt, {stranger.id, 80, stamp(range.start)});
    // Together with the 80 at the range's start this checks that both bounds are inclusive:
    // dropping either one would change Sam's period sums.
    su(debt, {stranger.id, -80, stamp(range.end)});
    su(debt, {stranger.id, 30, stamp(clock.now())});
    su(offline, {karim, 200, stamp(range.start.addDays(1))});
    su(offline, {omar, 50, stamp(range.start.addDays(-7))});

    ShopDebtsScreen *debts = openDebts();
    ASSERT_NE(debts, nullptr);
    // Balances are Sam 80 - 80 + 30 = 30, Omar 50 and Karim 200, which add up to 280. Ali's -50 is
    // not owed, so he is listed as settled and takes nothing off the total.
    EXPECT_EQ(names(debts->outstandingShown()), (QStringList{"Sam", "Omar", "Karim"}));
    EXPECT_EQ(Bidi::strip(debts->totalLabel(0)->text()), QStringLiteral("280 UM"));
    EXPECT_EQ(names(debts->settledShown()), QStringList{"Ali"});
    snap(QStringLiteral("debts_outstanding_fr"));

    debts->setRange(range);
    EXPECT_TRUE(debts->outstandingShown().isEmpty()) << "nothing before the period's sums answer";
    ASSERT_TRUE(testsupport::waitFor([&] { return debts->ledgersLoaded(); }));
    // Omar's debt is older than the range and Sam's 80 is cancelled by his repayment within it,
    // which leaves Karim's 200.
    EXPECT_EQ(names(debts->outstandingShown()), QStringList{"Karim"});
    EXPECT_EQ(Bidi::strip(debts->totalLabel(0)->text()), QStringLiteral("200 UM"));
    EXPECT_EQ(names(debts->settledShown()), (QStringList{"Ali", "Sam"}));
    // The settled side totals what was paid in the period, 150 by Ali and 80 by Sam. Sam is listed
    // although his period nets to zero, because a payment was made.
    EXPECT_EQ(Bidi::strip(debts->totalLabel(1)->text()), QStringLiteral("230 UM"));
    debts->selectTab(1);
    snap(QStringLiteral("debts_settled_period_fr"));

    // Sums netting to nothing give neither side, sums of customers no longer listed give nothing.
    const QHash<QString, LedgerBalance> sums{{customer.id, LedgerBalance::ofSums(0_dec, 0_dec, 1)},
                                             {shopB.id, LedgerBalance::ofSums(9_dec, 0_dec, 1)}};
    // Ali's sums are zero on both sides but he is a listed client, so he gets an entry. The other
    // key is no client of this shop and is dropped despite its 9, hence a single entry.
    const QList<DebtEntry> entries = DebtRows::periodEntries(controller->clients(), {}, sums, {});
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(DebtRows::row(entries[0], controller->clients(), {}, clock.now()).name, QStringLiteral("Ali"));
    EXPECT_TRUE(DebtRows::outstanding(entries).isEmpty());
    EXPECT_TRUE(DebtRows::settledRows(entries).isEmpty());

    // A tap opens the customer's page.
    debts->setRange(std::nullopt);
    // The settled tab was selected for the picture above; the outstanding list has to be the one
    // on show before its row can be clicked.
    debts->selectTab(0);
    debts->list(0)->reload();
    // Row 2 is Karim in the all-time order Sam, Omar, Karim. He is an offline customer, so the
    // offline detail page is expected rather than the app client's.
    click(debts->list(0)->rowWidget(2));
    EXPECT_EQ(opened.value(0), QStringLiteral("/shop/clients/offline-detail"));

    // The offline ledger cannot be read: the period views show nothing rather than the app
    // clients alone, and the all-time view is unaffected.
    su(QStringLiteral("revoke select on public.offline_debts from authenticated"));
    openOnly(QStringLiteral("/shop/debts"));
    // The tap replaced the earlier screen, so the old pointer must not be used again.
    debts = screen<ShopDebtsScreen>();
    ASSERT_NE(debts, nullptr);
    servicetest::settle(client.get());
    EXPECT_EQ(names(debts->outstandingShown()), (QStringList{"Sam", "Omar", "Karim"}));
    debts->setRange(range);
    // Settled means the reads have ended, loaded that they succeeded. Waiting for loaded here
    // would run into the timeout, since the offline read is refused.
    ASSERT_TRUE(testsupport::waitFor([&] { return debts->ledgersSettled(); }));
    EXPECT_FALSE(debts->ledgersLoaded());
    EXPECT_TRUE(debts->outstandingShown().isEmpty());
    EXPECT_TRUE(debts->settledShown().isEmpty());
    EXPECT_EQ(Bidi::strip(debts->totalLabel(0)->text()), QStringLiteral("0 UM"));
}

// Covers both decisions on a repayment proof: refusing leaves the debt as it was, confirming
// lowers it by the proof's amount, and either one takes the card off the list.
TEST_F(DebtsScreenTest, RepaymentCardsConfirmAndRefuse)
{
    su(QStringLiteral(
        "insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 100), ('{A}', '{S}', 60);"
        "insert into payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount,"
        " created_at) values"
        " ('{A}', '{U}', 'debt', 'bankily', '22334455', 'a.png', 40, now() - interval '2 minutes'),"
        " ('{A}', '{S}', 'debt', 'sedad', '1', 'b.png', 60, now() - interval '1 minute'),"
        " ('{A}', '{U}', 'order', 'sedad', '1', 'c.png', 10, now())"));
    // Sam is no longer an active client, yet his proof must still be shown and can still be
    // decided; his card simply has no name.
    su(QStringLiteral("update shop_customers set is_active = false where customer_id = '{S}'"));
    ShopDebtsScreen *debts = openDebts(QVariant::fromValue(DebtsArgs{DebtsArgs::Tab::Pending}));
    ASSERT_NE(debts, nullptr);
    // Three proofs are stored, but the one of type order is not a repayment and stays out.
    ASSERT_TRUE(testsupport::waitFor([&] { return debts->repaymentsShown().size() == 2; }));
    debts->list(2)->reload();
    // The newest proof comes first: Sam's is one minute old and takes row 0, Ali's is two minutes
    // old and takes row 1.
    auto *left = qobject_cast<RepaymentCard *>(debts->list(2)->rowWidget(0));
    auto *ali = qobject_cast<RepaymentCard *>(debts->list(2)->rowWidget(1));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(ali, nullptr);
    EXPECT_EQ(left->nameLabel()->text(), QString());
    EXPECT_EQ(ali->nameLabel()->text(), QStringLiteral("Ali"));
    EXPECT_EQ(Bidi::strip(ali->bankLabel()->text()), QStringLiteral("Bankily — 22334455"));
    EXPECT_EQ(Bidi::strip(ali->amountLabel()->text()), QStringLiteral("40 UM"));
    snap(QStringLiteral("debts_repayments_fr"));

    click(left->rejectButton());
    // Checked right after the click, before any answer is awaited: a card being decided must not
    // accept the opposite decision.
    EXPECT_FALSE(left->confirmButton()->isEnabled());
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars[0], qMakePair(AppSnackbar::Kind::Info, QStringLiteral("Refuser")));
    EXPECT_EQ(one(QStringLiteral("select sum(amount) from debts where customer_id = '{S}'")),
              QStringLiteral("60"));

    // Without this, waitBar would return at once on the refusal's message and bars[0] would still
    // be that one.
    bars.clear();
    // The refusal changes the list, and its row widgets may be rebuilt, so the card is looked up
    // again by its customer instead of reusing the old pointer or row number.
    ali = nullptr;
    for (int row = 0; row < debts->list(2)->rowCount(); ++row) {
        auto *card = qobject_cast<RepaymentCard *>(debts->list(2)->rowWidget(row));
        if (card && card->proof().customerId() == customer.id)
            ali = card;
    }
    ASSERT_NE(ali, nullptr);
    click(ali->confirmButton());
    ASSERT_TRUE(waitBar());
    EXPECT_EQ(bars[0], success(QStringLiteral("Succès")));
    // Ali owed 100 and the confirmed proof was for 40, which leaves 60.
    EXPECT_EQ(one(QStringLiteral("select sum(amount) from debts where customer_id = '{U}'")),
              QStringLiteral("60"));
    EXPECT_TRUE(testsupport::waitFor([&] { return debts->repaymentsShown().isEmpty(); }));
}

// Keeps the screen open while the customer accepts a request for 50 through the gateway, and
// expects the total to go from 100 to 150 both with a period and without one.
TEST_F(DebtsScreenTest, ADebtTheCustomerAcceptsShowsWithoutReopening)
{
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 100);"
                      "update shop_customers set credit_enabled = true, credit_limit = 1000"
                      " where customer_id = '{U}'"));
    const QString request = one(QStringLiteral("insert into debt_requests (shop_id, customer_id, amount)"
                                               " values ('{A}', '{U}', 50) returning id::text"));
    ShopDebtsScreen *debts = openDebts();
    ASSERT_NE(debts, nullptr);
    EXPECT_EQ(Bidi::strip(debts->totalLabel(0)->text()), QStringLiteral("100 UM"));
    const QDate day = clock.now().date();
    // The range spans the whole of today, so the debt written during the test counts in the
    // period's sums too.
    debts->setRange(
        DateRange{QDateTime(day.addDays(-1), QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))});
    ASSERT_TRUE(testsupport::waitFor([&] { return debts->ledgersLoaded(); }));
    EXPECT_EQ(Bidi::strip(debts->totalLabel(0)->text()), QStringLiteral("100 UM"));

    // The shop follows the debts once its channels are joined; a change made before would be missed.
    ASSERT_TRUE(testsupport::waitFor([&] {
        const auto channels = client->realtime().channels();
        // The emptiness check matters: all_of is true for an empty list, so the wait would
        // otherwise end before a channel exists.
        return !channels.isEmpty() && std::all_of(channels.begin(), channels.end(), [](const auto *channel) {
            return channel->state() == supabase::RealtimeChannel::State::Joined;
        });
    }));
    // The customer accepts on their own device: the screen stays open.
    const QJsonObject answer{{"p_request_id", request}, {"p_approve", true}};
    // Sent with the customer's own token and outside the app's client, so the screen can learn of
    // the new debt through its live channels alone.
    const Reply reply = call("POST", QStringLiteral("/rest/v1/rpc/respond_debt_request"),
                             QJsonDocument(answer).toJson(), customer.accessToken);
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    // Reads the label afresh on each call, so the waits see the current total and a failure prints
    // the last one.
    const auto owed = [&] { return Bidi::strip(debts->totalLabel(0)->text()); };
    EXPECT_TRUE(testsupport::waitFor([&] { return owed() == QStringLiteral("150 UM"); }))
        << owed().toStdString();
    // Without a period the total is the clients' balances: that client's figures are read again
    // on their own, apart from the period's sums.
    debts->setRange(std::nullopt);
    EXPECT_TRUE(testsupport::waitFor([&] { return owed() == QStringLiteral("150 UM"); }))
        << owed().toStdString();
    // A missing balance becomes zero and fails the comparison instead of being read from an empty
    // optional.
    EXPECT_EQ(clientModel(customer.id).debtBalance().value_or(Decimal()), 150_dec);
}

// Starts a fresh shop controller while one table is unreadable, then makes the table readable and
// expects opening the screen to be enough to load the customers and bring the channels up.
TEST_F(DebtsScreenTest, OpeningReadsAgainWhatFailedToLoadAndThenGoesLive)
{
    const QString karim = one(QStringLiteral("insert into offline_customers (shop_id, name) values ('{A}',"
                                             " 'Karim') returning id::text"));
    su(QStringLiteral("insert into offline_debts (shop_id, offline_customer_id, amount) values ('{A}', $1, 40)"),
       {karim});
    // A controller whose first load of the offline customers fails: nothing reads them again on its
    // own, and no channel opens.
    openOnly(QStringLiteral("/home"));
    endSession();
    ASSERT_TRUE(waitFor([this] { return client->realtime().channels().isEmpty(); }));
    // Must come before the new controller is requested, since its first load is the one that has
    // to fail.
    su(QStringLiteral("revoke select on public.offline_customers from authenticated"));
    controller = session().shop();
    // Waiting for the shop as well shows that the failure concerns a list and not the whole start.
    ASSERT_TRUE(waitFor([this] { return controller->hasFailedLoads() && controller->shop(); }));
    servicetest::settle(client.get());
    EXPECT_TRUE(controller->offlineCustomers().isEmpty());
    EXPECT_TRUE(channelNames().isEmpty());

    su(QStringLiteral("grant select on public.offline_customers to authenticated"));
    // Opened directly because openDebts reloads the controller's lists first, which would hide
    // whether the screen does it.
    openOnly(QStringLiteral("/shop/debts"));
    auto *debts = screen<ShopDebtsScreen>();
    ASSERT_NE(debts, nullptr);
    ASSERT_TRUE(waitFor([&] { return names(debts->outstandingShown()).contains(QStringLiteral("Karim")); }));
    // The screen reads the offline customers itself too: their row can show before the reading
    // again of what failed has ended.
    EXPECT_TRUE(waitFor([this] { return !controller->hasFailedLoads(); }));
    EXPECT_TRUE(waitFor([this] { return channelNames(true).size() == 9; }));
}

// A debt entered while the live link was down never reaches the controller's lists by a channel:
// the screen reads them again as it opens.
TEST_F(DebtsScreenTest, OpeningReadsTheListsAgainAfterChangesTheLiveLinkMissed)
{
    // The link has to be fully up before it is cut, or channels still joining could deliver the
    // changes made below.
    ASSERT_TRUE(waitFor([this] { return channelNames(true).size() == 9; }));
    auto *socket = client->realtime().findChild<QWebSocket *>();
    ASSERT_NE(socket, nullptr);
    // Drops the connection at once, without a closing handshake. The writes wait until no channel
    // is joined, so none of them can arrive live.
    socket->abort();
    ASSERT_TRUE(waitFor([this] { return channelNames(true).isEmpty(); }));
    const QString karim = one(QStringLiteral("insert into offline_customers (shop_id, name) values ('{A}',"
                                             " 'Karim') returning id::text"));
    su(QStringLiteral("insert into offline_debts (shop_id, offline_customer_id, amount) values ('{A}', $1, 40)"),
       {karim});
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 100)"));
    su(QStringLiteral("insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount)"
                      " values ('{A}', '{U}', 'debt', 'sedad', 'u', 30)"));
    servicetest::settle(client.get());

    // Opened without openDebts, whose explicit reload would bring in the missed rows by itself.
    openOnly(QStringLiteral("/shop/debts"));
    auto *debts = screen<ShopDebtsScreen>();
    ASSERT_NE(debts, nullptr);
    const auto owed = [&] { return Bidi::strip(debts->totalLabel(0)->text()); };
    // Ali's 100 plus Karim's 40. The 30 in the payment proof is still pending and is not taken
    // off.
    EXPECT_TRUE(waitFor([&] { return owed() == QStringLiteral("140 UM"); })) << owed().toStdString();
    EXPECT_TRUE(names(debts->outstandingShown()).contains(QStringLiteral("Karim")));
    EXPECT_TRUE(waitFor([&] { return debts->repaymentsShown().size() == 1; }));
    EXPECT_TRUE(channelNames(true).isEmpty()) << "read without the link: it is still down";
}

// Checks the mirrored layout by its pixels: a Latin name in an Arabic card has to be painted at
// the right. The credit expired two days ago, so the row must carry the expired mark as well.
TEST_F(DebtsScreenTest, ArabicRendering)
{
    su(QStringLiteral("insert into debts (shop_id, customer_id, amount) values ('{A}', '{U}', 1250);"
                      "update shop_customers set credit_enabled = true, credit_limit = 2000,"
                      " credit_expiry = now() - interval '2 days' where customer_id = '{U}'"));
    // Set before the screen is built, so its texts and direction are Arabic from the start.
    language(QStringLiteral("ar"));
    ShopDebtsScreen *debts = openDebts();
    ASSERT_NE(debts, nullptr);
    EXPECT_EQ(debts->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(debts->tabButton(0)->text(), QStringLiteral("ديون مستحقة"));
    ASSERT_EQ(debts->outstandingShown().size(), 1);
    EXPECT_TRUE(debts->outstandingShown()[0].creditExpired);
    // The Latin name "Ali" sits at the start of the Arabic card, the right.
    QLabel *name = debts->findChild<QLabel *>(QStringLiteral("debtName"));
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->text(), QStringLiteral("Ali"));
    // Runs the pending layout work first; the label's geometry read below could otherwise be out
    // of date.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    // Painted with the card behind it: the label itself has no background.
    QWidget *card = name->parentWidget();
    // The label's geometry is in its parent's coordinates, which is what grabbing that part of the
    // card needs. The result has its origin at the label's corner.
    const QImage image = card->grab(name->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect ink = colourBox(image, AppTheme::ink());
    ASSERT_FALSE(ink.isEmpty());
    ASSERT_GT(name->width(), ink.width() + 40) << "wider than its text, so the side shows";
    // Compares the free space on each side. In a label 200 wide with ink from 150 to 195, the
    // right gap is 200 - 1 - 195 = 4 against 150 on the left.
    EXPECT_LT(name->width() - 1 - ink.right(), ink.left()) << "nearer the right edge";
    snap(QStringLiteral("debts_outstanding_ar"));
}

} // namespace
} // namespace shopscreens
