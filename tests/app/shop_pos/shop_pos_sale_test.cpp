// Saving a sale: the payment checks and questions, what reaches the backend, and what stays.
#include "shop_pos_fixture.h"

#include "gateway_client.h"
#include "scripted_server.h"
#include "visual_order.h"

#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "data/backend/supabase_service.h"
#include "presentation/controllers/shop/shop_controller.h"

#include <QJsonDocument>

namespace shoppos {
namespace {

// Between the app and the gateway: every request goes on to the gateway and its answer comes back,
// except that while `losing` the answers to `procedure` are lost after the gateway has acted on them
// (Qt sends a request again by itself once when its connection closes unanswered). While it lives,
// the app's calls go through it.
class LosingProxy
{
public:
    // Builds a second client that talks to the local server, signs it in and only then makes it
    // the app's client. The sign-in already passes through forward(), so the handler has to be set
    // first; it gets its answers even while `losing` is true, because only `procedure` is
    // affected.
    LosingProxy(const QByteArray &procedure, const QString &refreshToken) : m_procedure(procedure)
    {
        server.handler = [this](const testsupport::RecordedRequest &request) { return forward(request); };
        // The session is kept in memory, so this client's sign-in does not touch a stored one.
        supabase::ClientOptions options =
            SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
        // Without automatic refresh the client sends no token requests of its own in the middle of
        // a test.
        options.auth.autoRefreshToken = false;
        m_client = std::make_unique<supabase::Client>(
            server.url(), testsupport::Backend::instance().publishableKey(), options);
        servicetest::await(m_client->initialize());
        servicetest::await(m_client->auth().setSession(refreshToken));
        // Both this pointer and the one given to the service are bare. The earlier client must
        // outlive the proxy, and the proxy must outlive every controller made while it was
        // installed.
        m_previous = &SupabaseService::instance().client();
        SupabaseService::instance().setClient(m_client.get());
    }
    // The earlier client is put back before m_client is destroyed, otherwise the service would be
    // left pointing at a deleted object.
    ~LosingProxy()
    {
        servicetest::settle(m_client.get());
        SupabaseService::instance().setClient(m_previous);
    }
    // The request keys the app sent to the procedure, in order.
    QStringList keys() const
    {
        // Counts requests, not presses of the button: one press whose answer is lost can appear
        // twice, because Qt sends it again. A body without a key adds an empty text.
        QStringList out;
        for (const testsupport::RecordedRequest &r : server.requests)
            if (r.path().endsWith("/rpc/" + m_procedure))
                out.append(QJsonDocument::fromJson(r.body).object().value("p_request_key").toString());
        return out;
    }

    // Declared before m_client and so destroyed after it: the client never outlives the server it
    // talks to.
    testsupport::ScriptedServer server;
    // True from the start, so the first call to the procedure already loses its answer; a test
    // sets it to false to let answers through.
    bool losing = true;

private:
    // The gateway is called before the loss is decided. That order is the point of the class: the
    // backend has done its work, yet the app sees only a closed connection.
    testsupport::ScriptedResponse forward(const testsupport::RecordedRequest &request)
    {
        // Only the headers that carry meaning for the gateway go on. Others, such as host and
        // content-length, describe the connection between the app and this server and would be
        // wrong on the new request.
        QList<QPair<QByteArray, QByteArray>> headers;
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
            if (it.key() == "authorization" || it.key() == "apikey" || it.key() == "prefer" ||
                it.key() == "accept" || it.key() == "content-type")
                headers.append({it.key(), it.value()});
        // The target is used here because it includes the query string; the path alone would lose
        // the filters of a table request.
        const Reply reply =
            call(request.method, QString::fromUtf8(request.target), request.body, {}, headers, false);
        testsupport::ScriptedResponse out;
        // Compared by its ending, so whatever prefix the gateway puts before /rpc/ does not
        // matter.
        if (losing && request.path().endsWith("/rpc/" + m_procedure)) {
            out.dropImmediately = true;
            return out;
        }
        out.status = reply.status;
        out.body = reply.body;
        // content-range goes back as well because it carries the row counts of a table request. A
        // header the gateway did not send is left out and not sent empty.
        for (const QByteArray &name : {QByteArray("content-type"), QByteArray("content-range")})
            if (!reply.header(name).isEmpty())
                out.headers.append({name, reply.header(name)});
        return out;
    }

    QByteArray m_procedure;
    std::unique_ptr<supabase::Client> m_client;
    supabase::Client *m_previous = nullptr;
};

// Each sale test follows one path: ready() fills the sale, a buyer is chosen, the payment mode is
// set, save() presses the button, and the result is read from the database and the screen.
// Choosing the buyer comes after the units because that is what redraws the sale.
class ShopPosSaleTest : public ShopPosTest
{
protected:
    // A sale of `units` pieces at 1 UM each to the walk-in buyer, an app client or offline customer.
    ShopSellScreen *ready(int units)
    {
        // At a price of 1 the total equals the number of pieces, so ready(201) is a sale of 201
        // UM. The stock of 5000 leaves room for the largest sale here, 1000 pieces. The product is
        // made before the screen opens, so the controller already lists it.
        m_item = product("Article", "par_unite", 1, 5000);
        ShopSellScreen *sell = open();
        if (sell) {
            Sell::addProduct(sell, productOf(m_item));
            setUnits(sell, units);
        }
        return sell;
    }
    // Stepped on the sale itself; the buyer chosen next draws it.
    static void setUnits(ShopSellScreen *sell, int units)
    {
        // Starts at 1 because the added line already holds one piece: 3 units take two steps. A
        // failed ASSERT leaves only this function, so the calling test carries on.
        for (int i = 1; i < units; ++i)
            ASSERT_TRUE(sell->sale().plus(sell->lines().at(0)));
        ASSERT_EQ(quantity(sell), QString::number(units));
    }
    // Gives the app customer a credit account, waits until the controller shows it and chooses
    // that customer as buyer. `expiry` is put into the SQL unquoted, so it must be an expression
    // such as null or current_date.
    void clientWith(ShopSellScreen *sell, double limit, double balance, const QString &expiry = "null")
    {
        su(QStringLiteral(
               "update shop_customers set credit_enabled = true, credit_limit = %1, credit_expiry = %2 "
               "where customer_id = '{U}'")
               .arg(limit)
               .arg(expiry));
        // What a customer owes is kept as rows in debts, so an opening balance is one manual row.
        // With a balance of 0 no row is written, and the comparison below counts a missing balance
        // as zero.
        if (balance > 0)
            su(QStringLiteral("insert into debts (customer_id, shop_id, amount, description) values "
                              "('{U}', '{A}', %1, 'manual')")
                   .arg(balance));
        // A live reload started by these writes can supersede this load: wait for the figures.
        servicetest::await(controller->loadClients());
        std::optional<ShopCustomerModel> book;
        // Waits for the customer with exactly these figures, as an earlier load may still show the
        // old limit or balance. `book` is emptied at each poll, so a match from an earlier poll
        // cannot linger.
        ASSERT_TRUE(waitFor([&] {
            book.reset();
            for (const ShopCustomerModel &c : controller->clients())
                if (c.customerId() == customer.id && c.creditEnabled() &&
                    c.creditLimit() == Decimal::fromDouble(limit) &&
                    c.debtBalance().value_or(Decimal()) == Decimal::fromDouble(balance))
                    book = c;
            return book.has_value();
        }));
        Sell::chooseClient(sell, *book);
    }
    void save(ShopSellScreen *sell) { click(sell->saveButton()); }
    // Watches the database, not the screen. The row can be there before its answer reaches the
    // app, so tests that read the screen afterwards also wait for saving() to end.
    bool saved(int orders)
    {
        return waitFor([&] { return one("select count(*)::text from orders") == QString::number(orders); });
    }
    // The credit amount and the credit flag in one text: "200 true" for a sale of 200 on credit,
    // "0 false" for one paid in cash. Meant for tests with a single order.
    QString orderRow()
    {
        return one("select coalesce(credit_amount::text, '') || ' ' || is_credit from orders");
    }

    // The product ready() made last; tests use its id to read the remaining stock.
    QString m_item;
};

// Debt is set before the buyer is chosen, so this shows that the walk-in buyer overrides it: the
// order has a total of 3, a credit of 0 and no customer. The stock falls from 5000 to 4997.
TEST_F(ShopPosSaleTest, WalkInBuyerAlwaysPaysCashAndStaysChosen)
{
    ShopSellScreen *sell = ready(3);
    ASSERT_NE(sell, nullptr);
    Sell::setMode(sell, SalePayment::Debt);
    Sell::chooseAnonymous(sell);
    save(sell);
    ASSERT_TRUE(saved(1));
    // The bar and the emptied lines come with the answer, which may arrive after the row is
    // visible in the database.
    ASSERT_TRUE(waitFor([&] { return !sell->saving(); }));
    EXPECT_EQ(one("select note || ' ' || total::text || ' ' || credit_amount::text || ' ' || "
                  "(customer_id is null) from orders"),
              "POS 3 0 true");
    EXPECT_EQ(lastBar(), "Vente enregistrée");
    EXPECT_TRUE(sell->anonymous());
    EXPECT_TRUE(sell->lines().isEmpty());
    EXPECT_EQ(one(QStringLiteral("select stock::text from products where id = '%1'").arg(m_item)), "4997");
    EXPECT_TRUE(sell->anonymous());
}

// A language switch builds the screen again while a sale is being recorded (the old screen goes):
// once recorded, the screen shown has the emptied sale, not the lines just sold.
TEST_F(ShopPosSaleTest, ASaleRecordedWhileTheScreenIsBuiltAgainEmptiesTheNewOne)
{
    ShopSellScreen *sell = ready(3);
    ASSERT_NE(sell, nullptr);
    Sell::chooseAnonymous(sell);
    save(sell);
    // Checked before the event loop gets a chance to deliver the answer: the language has to
    // change while the sale is still on its way.
    ASSERT_TRUE(sell->saving());
    // A QPointer turns null when its object is deleted, which proves below that the screen found
    // afterwards is a new one.
    const QPointer<ShopSellScreen> old(sell);
    language("ar");
    flushDeletes();
    ASSERT_TRUE(old.isNull());
    ShopSellScreen *again = screen<ShopSellScreen>();
    ASSERT_NE(again, nullptr);
    // The new screen still draws the line, so the sale outlives the widget that started the save.
    EXPECT_EQ(again->findChildren<QWidget *>("posLine").size(), 1) << "the sale under way";

    ASSERT_TRUE(saved(1));
    // The order's row alone does not show that the app has its answer; the bar does, and the
    // checks on the new screen depend on it.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Success);
    EXPECT_TRUE(again->lines().isEmpty());
    EXPECT_TRUE(again->findChildren<QWidget *>("posLine").isEmpty());
    EXPECT_EQ(again->findChild<QLabel *>("posTotal")->text(), Fmt::exactMoney(Decimal()));
    EXPECT_FALSE(again->anonymous()) << "left while recording: the next opening starts empty";
    // The button for choosing the walk-in buyer is there again, as no buyer is chosen any more.
    EXPECT_NE(again->findChild<QPushButton *>("posAnonymous"), nullptr);
    EXPECT_EQ(one(QStringLiteral("select stock::text from products where id = '%1'").arg(m_item)), "4997");
}

// With both missing, the buyer is asked for first; once one is chosen, the same press asks for a
// product. Neither press starts a save.
TEST_F(ShopPosSaleTest, BuyerAndLinesAreAskedFirst)
{
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    save(sell);
    EXPECT_EQ(lastBar(), "Choisir le client");
    Sell::chooseAnonymous(sell);
    save(sell);
    EXPECT_EQ(lastBar(), "Ajouter un produit");
    EXPECT_FALSE(sell->saving());
}

// The customer keeps the default account, which allows no credit. Debt may still be chosen, with a
// warning, but saving asks first, and agreeing records the sale with a credit of 0 under the
// customer's name.
TEST_F(ShopPosSaleTest, OfflineDefaultBookAsksAndSellsForCash)
{
    ShopSellScreen *sell = ready(10);
    ASSERT_NE(sell, nullptr);
    offline("Ali", "");
    // The first entry is Ali, the one offline customer this test writes.
    Sell::chooseOffline(sell, controller->offlineCustomers().at(0));
    Sell::setMode(sell, SalePayment::Debt);
    EXPECT_EQ(sell->findChild<QLabel *>("posCreditWarning")->text(), "Ce client n'a pas de compte crédit.");
    save(sell);
    QPushButton *pay = waitButton("posConfirmPay");
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(window->findChild<QLabel *>("posConfirmText")->text(),
              "Ce client n'a pas de compte crédit.\n\nLa vente sera complétée en espèces.");
    click(pay);
    ASSERT_TRUE(saved(1));
    EXPECT_EQ(one("select note || ' ' || credit_amount::text from orders"), "Ali 0");
    ASSERT_TRUE(waitFor([&] { return !sell->saving(); }));
    // Unlike the walk-in buyer, a named customer is cleared after the sale, and the mode returns
    // to cash for the next one.
    EXPECT_FALSE(sell->offlineCustomer().has_value());
    EXPECT_EQ(sell->mode(), SalePayment::Cash);
}

// The limit is inclusive: 1000 less 800 owed leaves 200, exactly the total, so there is neither a
// warning nor a question.
TEST_F(ShopPosSaleTest, ADebtEqualToTheRemainingCreditPasses)
{
    ShopSellScreen *sell = ready(200);
    ASSERT_NE(sell, nullptr);
    clientWith(sell, 1000, 800);
    Sell::setMode(sell, SalePayment::Debt);
    EXPECT_FALSE(sell->findChild<QLabel *>("posCreditWarning")->isVisible());
    save(sell);
    ASSERT_TRUE(saved(1));
    EXPECT_EQ(orderRow(), "200 true");
    // The opening balance is a row of 800, so the amount of 200 picks out the row the sale wrote.
    EXPECT_EQ(one("select description from debts where amount = 200"), "pos_credit");
    EXPECT_EQ(one("select description from customer_logs where type = 'pos_sale'"), "200 UM");
}

// One unit past the case above: 201 against 200 left. Cancelling records nothing and leaves the
// debt mode as it was, so the seller can change the sale and try again.
TEST_F(ShopPosSaleTest, ADebtAboveTheRemainingCreditAsks)
{
    ShopSellScreen *sell = ready(201);
    ASSERT_NE(sell, nullptr);
    clientWith(sell, 1000, 800);
    Sell::setMode(sell, SalePayment::Debt);
    save(sell);
    QPushButton *cancel = waitButton("posConfirmCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(Bidi::strip(window->findChild<QLabel *>("posConfirmText")->text()),
              "Limite de crédit de ce client dépassée.\nCrédit restant : 200 UM — requis : 201 UM."
              "\n\nLa vente sera complétée en espèces.");
    click(cancel);
    ASSERT_TRUE(waitFor([&] { return !sell->saving(); }));
    EXPECT_EQ(one("select count(*)::text from orders"), "0");
    EXPECT_EQ(sell->mode(), SalePayment::Debt);
}

// The sale of 201 starts above the 200 left. The repayment is a negative row, so the balance
// becomes 800 - 100 = 700 and the credit left 300, enough for the sale.
TEST_F(ShopPosSaleTest, ARepaymentRecordedMeanwhileRaisesTheCreditLeft)
{
    ShopSellScreen *sell = ready(201);
    ASSERT_NE(sell, nullptr);
    clientWith(sell, 1000, 800);
    Sell::setMode(sell, SalePayment::Debt);
    auto *warning = sell->findChild<QLabel *>("posCreditWarning");
    ASSERT_TRUE(waitFor([&] { return warning->isVisible(); }));

    // Another device records a repayment while the sale is open: the credit left follows.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount, description) values "
                      "('{U}', '{A}', -100, 'manual_payment')"));
    // The test itself reloads nothing after the insert, so the warning can go away only if the app
    // picks up the change by itself.
    ASSERT_TRUE(waitFor([&] { return !warning->isVisible(); }));
    save(sell);
    ASSERT_TRUE(saved(1));
    EXPECT_EQ(orderRow(), "201 true");
    // No question was opened, so the save used the new figures too and not those from when the
    // buyer was chosen.
    EXPECT_EQ(window->findChildren<QLabel *>("posConfirmText").size(), 0);
}

// Of 1000, 300 is paid now, so 700 would go on credit against a limit of 500. The amount compared
// with the limit is the rest, not the total.
TEST_F(ShopPosSaleTest, PartPaymentAsksForTheRestOverTheLimit)
{
    ShopSellScreen *sell = ready(1000);
    ASSERT_NE(sell, nullptr);
    clientWith(sell, 500, 0);
    Sell::setMode(sell, SalePayment::Part);
    sell->cashField()->setText("300");
    // Set again once the text is in the field, so that the warning read next is drawn with the
    // 300.
    Sell::setMode(sell, SalePayment::Part);
    EXPECT_EQ(Bidi::strip(sell->findChild<QLabel *>("posCreditWarning")->text()),
              "Limite de crédit dépassée — restant : 500 UM, requis : 700 UM.");
    save(sell);
    ASSERT_NE(waitButton("posConfirmCancel"), nullptr);
    EXPECT_TRUE(window->findChild<QLabel *>("posConfirmText")
                    ->text()
                    .contains("requis : " + Bidi::ltr("700 UM") + "."));
    // Cancelling keeps the mode and the line, which lets the second save below ask the same
    // question again.
    click(shownButton("posConfirmCancel"));
    ASSERT_TRUE(waitFor([&] { return !sell->saving(); }));
    EXPECT_EQ(sell->mode(), SalePayment::Part);
    EXPECT_EQ(sell->lines().size(), 1);

    save(sell);
    click(waitButton("posConfirmPay"));
    ASSERT_TRUE(saved(1));
    // Agreeing turns the whole sale into cash: the credit is 0, not the 700 asked for and not the
    // 500 still allowed.
    EXPECT_EQ(orderRow(), "0 false");
}

// A part payment must be a number above zero and below the total. The four texts are nothing,
// zero, the total itself and something that is no number; each is refused with the same bar and
// without a credit warning.
TEST_F(ShopPosSaleTest, WrongPartAmountsSendNothing)
{
    ShopSellScreen *sell = ready(100);
    ASSERT_NE(sell, nullptr);
    clientWith(sell, 1000, 0);
    for (const QString text : {"", "0", "100", "1..2"}) {
        SCOPED_TRACE(text.toStdString());
        // Emptied in each round, otherwise the wait below would be met by the bar of the round
        // before.
        bars.clear();
        Sell::setMode(sell, SalePayment::Part);
        sell->cashField()->setText(text);
        Sell::setMode(sell, SalePayment::Part);
        EXPECT_FALSE(sell->findChild<QLabel *>("posCreditWarning")->isVisible());
        save(sell);
        ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !sell->saving(); }));
        EXPECT_EQ(lastBar(), "Le montant partiel doit être inférieur au total");
        EXPECT_EQ(sell->mode(), SalePayment::Part);
    }
    EXPECT_EQ(one("select count(*)::text from orders"), "0");
    // The mode is not set again here, so saving reads the field as it stands: 100 - 40 leaves 60
    // on credit.
    sell->cashField()->setText("40");
    save(sell);
    ASSERT_TRUE(saved(1));
    EXPECT_EQ(orderRow(), "60 true");
    // A part payment's debt has its own description, apart from the pos_credit of a sale wholly on
    // credit.
    EXPECT_EQ(one("select description from debts"), "pos_partial");
}

TEST_F(ShopPosSaleTest, AWeighedLineAndAPartPaymentAreSentAsExactDecimals)
{
    const QString meat = product("Viande", "par_kg", 45, 0.7);
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    Sell::addProduct(sell, productOf(meat));
    ASSERT_EQ(sell->lines().size(), 1);
    EXPECT_EQ(quantity(sell), "0.7");
    click(sell->findChild<QToolButton *>("posLineMinus"));
    ASSERT_EQ(sell->lines().size(), 1);
    EXPECT_EQ(quantity(sell), "0.45") << "one step of 0.25 kg, nothing more";
    clientWith(sell, 1000, 0);
    Sell::setMode(sell, SalePayment::Part);
    // Typed with a comma, which has to be read as a decimal separator.
    sell->cashField()->setText("5,1");
    Sell::setMode(sell, SalePayment::Part);
    save(sell);
    ASSERT_TRUE(saved(1));
    EXPECT_EQ(one("select quantity::text || ' ' || subtotal::text from order_items"), "0.45 20.25");
    EXPECT_EQ(one(QStringLiteral("select stock::text from products where id = '%1'").arg(meat)), "0.25");
    EXPECT_EQ(orderRow(), "15.15 true");
    EXPECT_EQ(one("select amount::text from debts"), "15.15");
}

// What is shown is what is recorded: a quarter kilo at 45 is 11.25 on the line, in the total, in
// the warning and in the question, and 11.25 is what the sale stores.
TEST_F(ShopPosSaleTest, AWeighedTotalShowsTheAmountTheSaleRecords)
{
    const QString meat = product("Viande", "par_kg", 45, 5);
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    Sell::addProduct(sell, productOf(meat));
    ASSERT_EQ(sell->lines().size(), 1);
    // From 1 kg the three steps pass 0.75 and 0.5 and end at 0.25. The button is looked up for
    // each click because the line may be drawn anew after the one before.
    for (int i = 0; i < 3; ++i)
        click(sell->findChild<QToolButton *>("posLineMinus"));
    ASSERT_EQ(sell->lines().size(), 1);
    EXPECT_EQ(quantity(sell), "0.25");
    EXPECT_EQ(Bidi::strip(sell->findChild<QLabel *>("posTotal")->text()), "11.25 UM");
    EXPECT_EQ(Bidi::strip(sell->findChild<QLabel *>("posLineDetail")->text()), "Au kilo · 45 UM × 0.25 kg = 11.25 UM");
    // Each amount with its unit is one run, read in order on a screen of either direction.
    const QString detail = sell->findChild<QLabel *>("posLineDetail")->text();
    EXPECT_TRUE(detail.contains(Bidi::ltr("45 UM")) && detail.contains(Bidi::ltr("11.25 UM")));
    // Lays the text out as it would be seen in each direction; an amount whose number and unit
    // were swapped on a right-to-left screen would not be found.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const QString shown = testsupport::visualOrder(detail, direction);
        EXPECT_TRUE(shown.contains("45 UM") && shown.contains("11.25 UM")) << shown.toStdString();
    }

    // The limit lies just 0.75 under the total. Rounded to whole units, 10.5 and 11.25 could both
    // read 11 and the warning would make no sense.
    clientWith(sell, 10.5, 0);
    Sell::setMode(sell, SalePayment::Debt);
    auto *warning = sell->findChild<QLabel *>("posCreditWarning");
    ASSERT_TRUE(waitFor([&] { return warning->isVisible(); }));
    // Each amount with its unit is one left-to-right run.
    EXPECT_EQ(warning->text(), "Limite de crédit dépassée — restant : " + Bidi::ltr("10.5 UM") +
                                   ", requis : " + Bidi::ltr("11.25 UM") + ".");
    save(sell);
    QPushButton *pay = waitButton("posConfirmPay");
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(window->findChild<QLabel *>("posConfirmText")->text(),
              "Limite de crédit de ce client dépassée.\nCrédit restant : " + Bidi::ltr("10.5 UM") +
                  " — requis : " + Bidi::ltr("11.25 UM") + ".\n\nLa vente sera complétée en espèces.");
    click(pay);
    ASSERT_TRUE(saved(1));
    // The full 11.25 is stored with no credit, since the question was answered with cash.
    EXPECT_EQ(one("select total::text || ' ' || credit_amount::text from orders"), "11.25 0");
}

// The limit of 1000 easily covers the sale of 10, so the expiry alone causes the question. An
// account that expires today already counts as expired at ten in the morning, not only after the
// day is over.
TEST_F(ShopPosSaleTest, ABookExpiredEarlierTodayAsks)
{
    ShopSellScreen *sell = ready(10);
    ASSERT_NE(sell, nullptr);
    clientWith(sell, 1000, 0, "current_date");
    // The app's clock is fixed so the outcome does not depend on the hour of the run, and it is
    // set before the debt mode makes the screen judge the account.
    clock.setNow(QDateTime(QDate::currentDate(), QTime(10, 0)));
    Sell::setMode(sell, SalePayment::Debt);
    EXPECT_EQ(sell->findChild<QLabel *>("posCreditWarning")->text(), "Le crédit de ce client a expiré.");
    save(sell);
    ASSERT_NE(waitButton("posConfirmPay"), nullptr);
    EXPECT_TRUE(
        window->findChild<QLabel *>("posConfirmText")->text().startsWith("Le crédit de ce client a expiré."));
    click(shownButton("posConfirmPay"));
    ASSERT_TRUE(saved(1));
    EXPECT_EQ(orderRow(), "0 false");
}

// The total of 15 is far below the limit, so the ban is what stops the credit. Debt is chosen
// before the banned product is added: hiding the chips does not settle the payment, and saving
// still has to ask.
TEST_F(ShopPosSaleTest, ABannedLineHidesTheChipsAndAsks)
{
    ShopSellScreen *sell = ready(10);
    ASSERT_NE(sell, nullptr);
    clientWith(sell, 1000, 0);
    Sell::setMode(sell, SalePayment::Debt);
    EXPECT_TRUE(sell->findChild<QPushButton *>("posChip_debt")->isVisible());
    Sell::addProduct(sell, productOf(product("Tabac", "par_unite", 5, 5, "debt_banned", "true")));
    EXPECT_FALSE(sell->findChild<QPushButton *>("posChip_debt")->isVisible());
    EXPECT_TRUE(sell->findChild<QLabel *>("posBanText")->isVisible());
    save(sell);
    ASSERT_NE(waitButton("posConfirmPay"), nullptr);
    EXPECT_TRUE(
        window->findChild<QLabel *>("posConfirmText")->text().startsWith("Ce produit n'est pas achetable"));
    click(shownButton("posConfirmPay"));
    ASSERT_TRUE(saved(1));
    // One banned line moves the whole sale to cash, the 10 for the other product included.
    EXPECT_EQ(orderRow(), "0 false");
}

// The customer is switched off after being chosen, so the screen still offers the sale and the
// save ends in an error. The lines and the buyer stay, and the same sale goes through once the
// customer is active again.
TEST_F(ShopPosSaleTest, ARefusedSaleKeepsEverythingAndADoubleTapRecordsOnce)
{
    ShopSellScreen *sell = ready(10);
    ASSERT_NE(sell, nullptr);
    clientWith(sell, 1000, 0);
    su("update shop_customers set is_active = false where customer_id = '{U}'");
    save(sell);
    ASSERT_TRUE(waitFor([&] { return !sell->saving() && !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(sell->lines().size(), 1);
    EXPECT_TRUE(sell->client().has_value());
    EXPECT_EQ(one("select count(*)::text from orders"), "0");

    su("update shop_customers set is_active = true where customer_id = '{U}'");
    save(sell);
    EXPECT_TRUE(sell->saving());
    EXPECT_FALSE(sell->saveButton()->isEnabled());
    // A second press while the first is under way; the button is disabled and no second sale may
    // follow.
    save(sell);
    ASSERT_TRUE(waitFor([&] { return !sell->saving(); }));
    // Counted after saving has ended. Waiting for a count of 1 would stop at the first order and
    // could miss a second one.
    EXPECT_EQ(one("select count(*)::text from orders"), "1");
}

// The first save's answer is lost after the sale was recorded: saving again sends the same key and
// gets the same sale back, so the backend holds one; the next sale has a key of its own.
TEST_F(ShopPosSaleTest, SavingAgainAfterALostAnswerRecordsTheSaleOnce)
{
    // Signed in with the refresh token of the test's own session, so the proxy's client acts as
    // the same user.
    LosingProxy proxy("pos_sale", client->auth().currentSession()->refreshToken);
    // A controller keeps the client it was made with: the one made now sends through the proxy.
    endSession();
    controller = session().shop();
    ShopSellScreen *sell = ready(3);
    ASSERT_NE(sell, nullptr);
    Sell::chooseAnonymous(sell);
    save(sell);
    ASSERT_TRUE(waitFor([&] { return !sell->saving() && !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    // The app reports an error although the sale exists, which is the situation a repeated save
    // has to cope with.
    EXPECT_EQ(one("select count(*)::text from orders"), "1");
    EXPECT_EQ(sell->lines().size(), 1);
    // Kept as a number because Qt's own resend can make one press count as more than one request.
    const qsizetype firstPress = proxy.keys().size();

    proxy.losing = false;
    save(sell);
    ASSERT_TRUE(waitFor([&] { return !sell->saving() && lastBar() == "Vente enregistrée"; }));
    EXPECT_TRUE(sell->lines().isEmpty());
    EXPECT_EQ(one("select count(*)::text from orders"), "1");
    // Three pieces left the stock once: a sale recorded twice would show 4994.
    EXPECT_EQ(one(QStringLiteral("select stock::text from products where id = '%1'").arg(m_item)), "4997");

    // No buyer is chosen again, because the walk-in buyer stays after a sale.
    Sell::addProduct(sell, productOf(m_item));
    setUnits(sell, 3);
    save(sell);
    ASSERT_TRUE(saved(2));
    ASSERT_TRUE(waitFor([&] { return !sell->saving(); }));
    const QStringList keys = proxy.keys();
    // The two further requests are the repeated save and the next sale. If the first press made 2
    // requests there are 4 keys: numbers 0 to 2 are equal, the last resend being the repeated
    // save, and number 3 differs.
    ASSERT_EQ(keys.size(), firstPress + 2);
    EXPECT_FALSE(keys.at(0).isEmpty());
    for (qsizetype i = 1; i <= firstPress; ++i)
        EXPECT_EQ(keys.at(i), keys.at(0)) << i;
    EXPECT_NE(keys.last(), keys.at(0));
    // Gone before the proxy's client.
    endSession();
}

} // namespace
} // namespace shoppos
