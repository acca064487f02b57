// The "notify" server function: every client type in its direction is stored for the recipient;
// reserved types, foreign routes, bad data, strangers and bursts are refused with their codes.
#include "backend_fixture.h"
#include "gateway_client.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Sends notices over HTTP as different users, then reads the database directly to see what was
// kept. SetUp gives every test the same cast: a shop with an active customer, a former customer
// whose membership is off, and a stranger and a second shop with no membership. request() builds a
// body, notify() posts it with one user's token, and stored() and errorOf() pull out the row count
// and error code to compare. The last test leaves the function aside and uses the REST table
// endpoint to check who may touch a row. The tests share one backend instance and rely on its
// reset.
class NotifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first because the users and memberships made below must outlive it.
        backend.resetDatabase();
        shop = backend.createUser(QStringLiteral("shop"), QStringLiteral("notify_shop"));
        customer = backend.createUser(QStringLiteral("customer"), QStringLiteral("notify_cust"));
        former = backend.createUser(QStringLiteral("customer"), QStringLiteral("notify_former"));
        stranger = backend.createUser(QStringLiteral("customer"), QStringLiteral("notify_stranger"));
        otherShop = backend.createUser(QStringLiteral("shop"), QStringLiteral("notify_shop2"));
        // $1 is the shop in both rows. The inactive row lets a test tell a membership that was
        // switched off (former) from one that does not exist (stranger).
        backend.sql(QStringLiteral("INSERT INTO public.shop_customers (shop_id, customer_id, is_active) "
                                   "VALUES ($1, $2, true), ($1, $3, false)"),
                    {shop.id, customer.id, former.id});
    }

    static QJsonObject request(const QString &to, const QString &type, const QJsonObject &data,
                               const QString &title = QStringLiteral("t"))
    {
        return {{"user_id", to}, {"type", type}, {"title", title}, {"body", "b"}, {"data", data}};
    }

    // A null sender becomes an empty token, which is how the anonymous case is sent.
    Reply notify(const testsupport::TestUser *from, const QJsonObject &body) const
    {
        return call("POST", QStringLiteral("/functions/v1/notify"),
                    QJsonDocument(body).toJson(QJsonDocument::Compact), from ? from->accessToken : QString());
    }

    // The cast to int matters: toInt() gives 0 for a value that is not a JSON number, so a count
    // delivered as text would look like an empty table.
    int stored(const QString &userId) const
    {
        return backend
            .sql(QStringLiteral("SELECT count(*)::int AS n FROM public.notifications WHERE user_id = $1"),
                 {userId})
            .at(0)[QStringLiteral("n")]
            .toInt();
    }

    // A reply without an error field gives an empty string, so comparing with a code fails instead
    // of crashing.
    static QString errorOf(const Reply &r)
    {
        return r.json().object().value(QLatin1String("error")).toString();
    }

    testsupport::Backend &backend = testsupport::Backend::instance();
    testsupport::TestUser shop, customer, former, stranger, otherShop;
};

TEST_F(NotifyTest, EveryClientTypeIsStoredForTheRecipientInItsDirection)
{
    const QJsonObject toCustomerOrder{{"route", "/customer/orders"}, {"order_id", "o-1"}};
    const struct
    {
        // Picks both ends of the notice: true sends from shop to customer, false the other way.
        // new_message is listed once for each direction, with a different route.
        bool fromShop;
        const char *type;
        QJsonObject data;
    } cases[] = {
        {true, "order_preparing", toCustomerOrder},
        {true, "order_ready", toCustomerOrder},
        {true, "order_rejected", toCustomerOrder},
        {true, "order_returned", toCustomerOrder},
        {true, "payment_confirmed", {{"route", "/customer/debts"}}},
        {true, "payment_rejected", {{"route", "/customer/orders"}}},
        {true, "credit_opened", {{"route", "/customer/debts"}, {"shopId", "s"}}},
        {true, "credit_rejected", {{"route", "/customer/debts"}}},
        {true, "close_ledger_rejected", {{"route", "/customer/debts"}, {"shopId", "s"}}},
        {true, "credit_disabled", {{"route", "/customer/debts"}, {"shopId", "s"}}},
        {true, "debt_request", {{"route", "/customer/debts"}}},
        {true, "debt_deducted", {{"route", "/customer/debts"}}},
        {true, "removed_from_shop", {{"route", "/customer/shops"}}},
        {true, "new_product", {{"route", "/customer/catalog"}, {"shopId", "s"}, {"productId", "p"}}},
        {true, "new_message", {{"route", "/customer/messages/chat"}, {"shop_id", "s"}, {"shop_name", "n"}}},
        {false, "new_order", {{"route", "/shop/orders"}, {"order_id", "o"}, {"highlightOrderId", "o"}}},
        {false, "payment_proof", {{"route", "/shop/debts"}, {"tab", "pending"}}},
        {false, "order_completed", {{"route", "/shop/orders"}, {"order_id", "o"}}},
        {false, "debt_approved", {{"route", "/shop/clients"}}},
        {false, "debt_rejected", {{"route", "/shop/clients"}}},
        {false, "credit_open_request", {{"route", "/shop/clients"}}},
        {false, "new_message", {{"route", "/shop/messages"}}},
    };
    // Counted in the loop, so a new case needs no change to the totals checked below. The present
    // table gives 15 for the customer and 7 for the shop.
    int toShop = 0, toCustomer = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const testsupport::TestUser &from = c.fromShop ? shop : customer;
        const testsupport::TestUser &to = c.fromShop ? customer : shop;
        const Reply r = notify(&from, request(to.id, QString::fromLatin1(c.type), c.data));
        // Stops the test at the first refusal, since the totals after the loop would then be wrong
        // as well.
        ASSERT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.json().object(), QJsonObject{});
        (c.fromShop ? toCustomer : toShop) += 1;
    }
    EXPECT_EQ(stored(customer.id), toCustomer);
    EXPECT_EQ(stored(shop.id), toShop);
    const QJsonArray rows = backend.sql(
        QStringLiteral("SELECT type, title, body, data::text AS data, is_read FROM public.notifications "
                       "WHERE user_id = $1 AND type = 'new_product'"),
        {customer.id});
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    EXPECT_EQ(row.value("title"), "t");
    EXPECT_EQ(row.value("body"), "b");
    EXPECT_EQ(row.value("is_read"), false);
    // The column is read as text and parsed again, so the comparison does not depend on key order
    // or spacing.
    EXPECT_EQ(QJsonDocument::fromJson(row.value("data").toString().toUtf8()).object(),
              (QJsonObject{{"route", "/customer/catalog"}, {"shopId", "s"}, {"productId", "p"}}));
}

TEST_F(NotifyTest, RefusalsCarryTheirCodeAndStoreNothing)
{
    // A route that is valid for a customer, so that a case using it for one is refused for the
    // reason it names and not for its data.
    const QJsonObject ok{{"route", "/customer/debts"}};
    const struct
    {
        const char *what;
        const testsupport::TestUser *from;
        QJsonObject body;
        int status;
        const char *error;
    } cases[] = {
        {"anon", nullptr, request(customer.id, "debt_request", ok), 403, "unauthorized"},
        {"security is the backend's", &shop, request(customer.id, "security", ok), 403, "unauthorized"},
        {"backend-only type", &shop, request(customer.id, "low_stock", ok), 403, "unauthorized"},
        {"unknown type", &shop, request(customer.id, "hello", ok), 403, "unauthorized"},
        {"same role", &shop, request(otherShop.id, "debt_request", ok), 403, "unauthorized"},
        {"customer type from a shop", &shop, request(customer.id, "new_order", ok), 403, "unauthorized"},
        {"unknown recipient", &shop,
         request(QStringLiteral("00000000-0000-0000-0000-000000000000"), "debt_request", ok), 404,
         "user_not_found"},
        {"recipient not an id", &shop, request(QStringLiteral("nobody"), "debt_request", ok), 404,
         "user_not_found"},
        {"stranger without membership", &stranger,
         request(shop.id, "new_message", {{"route", "/shop/messages"}}), 403, "not_member"},
        {"shop to a stranger", &shop, request(stranger.id, "debt_request", ok), 403, "not_member"},
        {"customer of an inactive membership", &former,
         request(shop.id, "new_message", {{"route", "/shop/messages"}}), 403, "not_member"},
        {"route of the other role", &shop, request(customer.id, "debt_request", {{"route", "/shop/orders"}}),
         400, "invalid_data"},
        {"route outside the list", &shop, request(customer.id, "debt_request", {{"route", "/order/details"}}),
         400, "invalid_data"},
        {"no route", &shop, request(customer.id, "debt_request", {{"order_id", "o"}}), 400, "invalid_data"},
        {"unknown key", &shop,
         request(customer.id, "debt_request", {{"route", "/customer/debts"}, {"x", "1"}}), 400,
         "invalid_data"},
        {"number value", &shop,
         request(customer.id, "order_ready", {{"route", "/customer/orders"}, {"order_id", 5}}), 400,
         "invalid_data"},
        {"title of 201 characters", &shop,
         request(customer.id, "debt_request", ok, QString(201, QLatin1Char('a'))), 400, "invalid_data"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = notify(c.from, c.body);
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        EXPECT_EQ(errorOf(r), QString::fromLatin1(c.error));
    }
    // request() takes an object only, so the array is put in afterwards. It holds a valid route,
    // which leaves the shape of data as the one thing wrong.
    QJsonObject notAnObject = request(customer.id, "debt_request", ok);
    notAnObject.insert("data", QJsonArray{"/customer/debts"});
    const Reply r = notify(&shop, notAnObject);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(errorOf(r), "invalid_data");
    // Counts the whole table, not one user's rows, so a notice stored for the wrong recipient by a
    // refused call would show up too.
    EXPECT_EQ(backend.sql(QStringLiteral("SELECT count(*)::int AS n FROM public.notifications"))
                  .at(0)[QStringLiteral("n")]
                  .toInt(),
              0);
}

TEST_F(NotifyTest, TheTitleLimitIsInclusiveAndTheSenderIsTheToken)
{
    // 200 characters is the longest title accepted; the refusal table has the other side of the
    // limit with 201.
    QJsonObject body =
        request(customer.id, "debt_request", {{"route", "/customer/debts"}}, QString(200, QLatin1Char('a')));
    // A sender named in the body changes nothing: the token's user sends.
    body.insert("sender_id", otherShop.id);
    // otherShop has no membership with this customer. If the function took the sender from the
    // body, this would be refused with not_member, so the 200 shows that the token decided.
    const Reply r = notify(&shop, body);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(stored(customer.id), 1);
}

TEST_F(NotifyTest, ABurstPastTheLimitIsRateLimitedWithTheWait)
{
    // A sender's notices of one kind across recipients: 100 per 10 minutes. The chat counts apart,
    // so that its burst leaves the other notices their own 100.
    const struct
    {
        // The counter filled before the burst. It must be the one that `type` is counted in, while
        // otherType must fall in the other one; the two cases are mirror images for that reason.
        const char *bucket;
        const char *type;
        const char *route;
        const char *otherType; // still sent past the burst
        const char *otherRoute;
    } cases[] = {
        {"notify", "credit_open_request", "/shop/clients", "new_message", "/shop/messages"},
        {"notify_chat", "new_message", "/shop/messages", "credit_open_request", "/shop/clients"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bucket);
        // Runs the setup again for each case, so that the counts of 1 and 2 below do not include
        // notices from the round before.
        SetUp();
        // 99 notices already sent in this window: the 100th passes, the 101st waits.
        backend.sql(
            QStringLiteral("INSERT INTO private.rate_counters (bucket, subject, window_start, hits) "
                           "VALUES ($2, $1, to_timestamp(floor(extract(epoch from now()) / 600) * 600), "
                           "99)"),
            {customer.id, QString::fromLatin1(c.bucket)});
        const QJsonObject body = request(shop.id, c.type, {{"route", c.route}});
        EXPECT_EQ(notify(&customer, body).status, 200);
        const Reply refused = notify(&customer, body);
        EXPECT_EQ(refused.status, 429) << refused.body.constData();
        EXPECT_EQ(errorOf(refused), "rate_limited");
        // The seeded window starts on a multiple of 600 seconds: at second 1234 it began at 1200,
        // and 566 seconds are left. The wait therefore lies between 1 and 600. isDouble() is
        // checked first because toInt() would turn a text value into 0.
        const QJsonValue wait = refused.json().object().value(QLatin1String("retry_in"));
        EXPECT_TRUE(wait.isDouble());
        EXPECT_GE(wait.toInt(), 1);
        EXPECT_LE(wait.toInt(), 600);
        // The 99 earlier notices exist only as a counter value, so the one row is the 100th notice
        // and the refused one left nothing.
        EXPECT_EQ(stored(shop.id), 1);
        // The other kind, and another sender, have budgets of their own.
        EXPECT_EQ(notify(&customer, request(shop.id, c.otherType, {{"route", c.otherRoute}})).status, 200);
        EXPECT_EQ(stored(shop.id), 2);
        EXPECT_EQ(notify(&shop, request(customer.id, "debt_request", {{"route", "/customer/debts"}})).status,
                  200);
    }
}

TEST_F(NotifyTest, ClientsReadMarkAndDeleteOnlyTheirOwnRowsAndNeverInsert)
{
    ASSERT_EQ(notify(&shop, request(customer.id, "debt_request", {{"route", "/customer/debts"}})).status,
              200);
    const QString id = backend.sql(QStringLiteral("SELECT id::text AS id FROM public.notifications"))
                           .at(0)[QStringLiteral("id")]
                           .toString();
    const QString byId = QStringLiteral("/rest/v1/notifications?id=eq.") + id;
    // A row of someone else is filtered out of the answer, so the stranger gets an empty list and
    // not an error.
    EXPECT_EQ(call("GET", byId, {}, stranger.accessToken).json().array().size(), 0);
    // The replies are not checked, because a change that matches no visible row can still be
    // answered as a success. The row itself is read next instead.
    call("PATCH", byId, R"({"is_read":true})", stranger.accessToken);
    call("DELETE", byId, {}, stranger.accessToken);
    // One check covers both attempts: the row must still be unread, and had it been deleted, at(0)
    // would give an undefined value, which does not equal false.
    EXPECT_EQ(backend.sql(QStringLiteral("SELECT is_read FROM public.notifications"))
                  .at(0)[QStringLiteral("is_read")],
              false);
    // The customer names their own id here, so the refusal cannot come from writing to another
    // user's list.
    const Reply insert =
        call("POST", QStringLiteral("/rest/v1/notifications"),
             QStringLiteral(R"({"user_id":"%1","type":"security","data":{}})").arg(customer.id).toUtf8(),
             customer.accessToken);
    EXPECT_GE(insert.status, 400);
    EXPECT_EQ(call("GET", byId, {}, customer.accessToken).json().array().size(), 1);
    call("PATCH", byId, R"({"is_read":true})", customer.accessToken);
    EXPECT_EQ(backend.sql(QStringLiteral("SELECT is_read FROM public.notifications"))
                  .at(0)[QStringLiteral("is_read")],
              true);
    call("DELETE", byId, {}, customer.accessToken);
    // Counts all rows of the customer, so it also shows that the refused insert left none behind.
    EXPECT_EQ(stored(customer.id), 0);
}

} // namespace
