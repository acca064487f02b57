// The demo data that scripts/run loads: its accounts sign in through the gateway with the PINs of
// backend/seed/accounts, and each account reads, through the gateway and its row rules, what its
// screens need, with times close to the moment of loading.
#include "backend_fixture.h"
#include "demo_data.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace seedtest {

namespace {

// Compared for equality with the statuses found, so the seed must cover all seven and an unlisted
// status fails as well.
const QSet<QString> kEveryStatus{"pending",   "accepted",  "preparing", "ready",
                                 "completed", "cancelled", "withdrawn"};

// The columns the app names: the shop's cost and profit are left out of both.
const QString kCatalogueColumns = QStringLiteral(
    "id,shop_id,name_ar,name_fr,price,unit_type,stock,photo_url,barcode,discount_active,discount_value,"
    "debt_banned,sell_by_half,low_stock_threshold,expiry_date,is_available,created_at,created_stock,"
    "out_of_stock_at");
// The line's own photo_url is a column of the order item; the queries below also embed the
// product's current one under "products".
const QString kItemColumns = QStringLiteral("id,order_id,product_id,product_name_ar,product_name_fr,unit_"
                                            "type,quantity,unit_price,subtotal,photo_url");

// A null or a value that is not text enters the set as an empty string. The equality checks below
// then fail on it, so a missing status or sender does not go unnoticed.
QSet<QString> valuesOf(const QJsonArray &list, const QString &key)
{
    QSet<QString> values;
    for (const QJsonValue &row : list)
        values.insert(row[key].toString());
    return values;
}

// Entries that are not JSON numbers count as 0, and an empty list sums to 0, which is why callers
// also check that the sum is above 0.
double sumOf(const QJsonArray &list, const QString &key)
{
    double sum = 0;
    for (const QJsonValue &row : list)
        sum += row[key].toDouble();
    return sum;
}

QString since24Hours()
{
    // A UTC time is written with a closing Z, not with a "+00:00" offset, so it can go into a
    // query string without encoding the '+'.
    return QDateTime::currentDateTimeUtc().addSecs(-24 * 3600).toString(Qt::ISODate);
}

} // namespace

// One load for the read-only tests; each account signed in once through the gateway.
class DemoData : public ::testing::Test
{
protected:
    // Runs once for the suite, so the tests share one database and one set of sessions and must
    // not change demo rows that another test counts.
    static void SetUpTestSuite()
    {
        testsupport::Backend::instance().resetDatabase();
        loadDemoData();
        tokens().clear();
        ids().clear();
        for (const DemoAccount &account : demoAccounts()) {
            const Reply r = login(account.username, account.pin);
            // A failure leaves this function at once, so accounts later in the file have no token
            // and no id.
            ASSERT_EQ(r.status, 200) << r.body.constData();
            tokens().insert(account.key, accessTokenOf(r));
            ids().insert(account.key,
                         r.json().object().value(QLatin1String("user"))[QLatin1String("id")].toString());
            // The staff session is kept under the account's key with a suffix, as in "shop/staff".
            // No id is stored for it, since it acts for the same account.
            if (!account.staffPin.isEmpty())
                tokens().insert(account.key + QLatin1String("/staff"),
                                accessTokenOf(login(account.username, account.staffPin)));
        }
    }

    // Created on first use inside the function, which avoids depending on the order in which
    // static objects are set up.
    static QHash<QString, QString> &tokens()
    {
        static QHash<QString, QString> values;
        return values;
    }
    static QHash<QString, QString> &ids()
    {
        static QHash<QString, QString> values;
        return values;
    }
    static QString token(const QString &key) { return tokens().value(key); }
    static QString id(const QString &key) { return ids().value(key); }
};

TEST_F(DemoData, EveryDemoAccountSignsInWithItsPinsAsTheAccountBackendStoresThem)
{
    struct Case
    {
        DemoAccount account;
        QString pin, mode;
    };
    // Each account gives one case per PIN, so the same checks run for owner and staff sign-in and
    // only the expected mode differs.
    QList<Case> cases;
    for (const DemoAccount &account : demoAccounts()) {
        cases.append({account, account.pin, QStringLiteral("owner")});
        if (!account.staffPin.isEmpty())
            cases.append({account, account.staffPin, QStringLiteral("staff")});
    }
    // Fixes the size of the accounts file: a new account or staff PIN there needs this number
    // changed too.
    ASSERT_EQ(cases.size(), 6) << "five accounts and the shop's staff PIN";
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.account.username + QLatin1Char(' ') + c.mode));
        const Reply r = login(c.account.username, c.pin);
        // The banned and the unverified account are expected to get 200 as well; their state is
        // told by is_banned and email_verified in the answer, not by a refusal.
        ASSERT_EQ(r.status, 200) << r.body.constData();
        const QJsonObject answer = r.json().object();
        EXPECT_EQ(answer.value(QLatin1String("mode")).toString(), c.mode);
        EXPECT_EQ(answer.value(QLatin1String("onboarding_completed")), true);
        const QJsonObject user = answer.value(QLatin1String("user")).toObject();
        EXPECT_EQ(user.value(QLatin1String("username")).toString(), c.account.username);
        EXPECT_EQ(user.value(QLatin1String("role")).toString(), c.account.key == QLatin1String("shop")
                                                                    ? QStringLiteral("shop")
                                                                    : QStringLiteral("customer"));
        EXPECT_EQ(user.value(QLatin1String("email_verified")), c.account.key != QLatin1String("unverified"));
        EXPECT_TRUE(timeOf(user.value(QLatin1String("terms_accepted_at"))).isValid());
        EXPECT_FALSE(user.value(QLatin1String("email")).toString().isEmpty());
        // Expected in both modes: a staff sign-in to the shop also reports that a staff PIN
        // exists.
        EXPECT_EQ(user.value(QLatin1String("has_staff_pin")), !c.account.staffPin.isEmpty());
        EXPECT_EQ(user.value(QLatin1String("is_banned")), c.account.key == QLatin1String("banned"));
        // Shows that the login leads to a usable session: the refresh token is exchanged and the
        // profile read with the result must belong to the same user.
        const QString session = accessTokenOf(r);
        EXPECT_EQ(rpc(session, QStringLiteral("get_my_profile"))[QLatin1String("id")],
                  user.value(QLatin1String("id")));
    }
    // The PINs are hashed, not kept: a wrong one is refused like for any account.
    EXPECT_EQ(login(demoAccount(QStringLiteral("customer")).username, QStringLiteral("000000")).status, 401);
}

TEST_F(DemoData, TheCustomerSeesItsMembershipDebtsOrdersPaymentsAndChat)
{
    const QString me = id(QStringLiteral("customer"));
    const QString tok = token(QStringLiteral("customer"));

    // Its book at the demo shop; demo.d/26_customer.sql adds memberships at other shops.
    const QJsonArray memberships =
        rows(tok, "shop_customers?select=*,shops!shop_id(shop_name)&customer_id=eq." + me +
                      "&is_active=eq.true&shop_id=eq." + id(QStringLiteral("shop")));
    // Stops here if the row is missing, since the limit and the shop id taken from it feed the
    // checks that follow.
    ASSERT_EQ(memberships.size(), 1);
    const QJsonValue membership = memberships.at(0);
    EXPECT_EQ(membership[QLatin1String("credit_enabled")], true);
    const double limit = membership[QLatin1String("credit_limit")].toDouble();
    EXPECT_GT(limit, 0);
    EXPECT_FALSE(membership[QLatin1String("shops")][QLatin1String("shop_name")].toString().isEmpty());
    const QString shop = membership[QLatin1String("shop_id")].toString();
    EXPECT_EQ(shop, id(QStringLiteral("shop")));

    const QJsonArray debts =
        rows(tok, "debts?select=*,shops!shop_id(shop_name)&customer_id=eq." + me + "&shop_id=eq." + shop);
    // Amounts are signed: an order's reversal, looked up further down, carries the negative of its
    // credit. A plain sum is therefore the balance owed.
    const double balance = sumOf(debts, QStringLiteral("amount"));
    EXPECT_GT(balance, 0);
    EXPECT_LE(balance, limit) << "the book stays within its limit";
    const QSet<QString> kinds = valuesOf(debts, QStringLiteral("description"));
    // Requires these four kinds but allows others, since orders paid partly on credit and reversed
    // orders bring descriptions of their own.
    for (const char *kind : {"credit_purchase", "pos_credit", "repayment", "manual_payment"})
        EXPECT_TRUE(kinds.contains(QLatin1String(kind))) << kind;

    const QJsonArray orders = rows(tok, "orders?select=*,shops(shop_name),order_items(" + kItemColumns +
                                            ",products(photo_url))"
                                            "&customer_id=eq." +
                                            me);
    EXPECT_EQ(valuesOf(orders, QStringLiteral("status")), kEveryStatus);
    QHash<QString, int> entries; // "description amount" -> count, at every shop of the customer
    // Not limited to the demo shop, because the orders read above cover all the customer's shops.
    // A debt of 40 with description credit_purchase is counted under "credit_purchase 40", and the
    // lookups below format amounts the same way so the keys match.
    for (const QJsonValue &d : rows(tok, "debts?select=*&customer_id=eq." + me))
        ++entries[d[QLatin1String("description")].toString() + QLatin1Char(' ') +
                  QString::number(d[QLatin1String("amount")].toDouble())];
    for (const QJsonValue &o : orders) {
        const QString status = o[QLatin1String("status")].toString();
        SCOPED_TRACE(qPrintable(status));
        const QJsonArray items = o[QLatin1String("order_items")].toArray();
        ASSERT_FALSE(items.isEmpty());
        double total = 0;
        for (const QJsonValue &item : items) {
            // Checks the stored money bottom up: each line is quantity times unit price, as in 2 x
            // 10 = 20, and the lines must then add up to the order's total.
            EXPECT_DOUBLE_EQ(item[QLatin1String("subtotal")].toDouble(),
                             item[QLatin1String("quantity")].toDouble() *
                                 item[QLatin1String("unit_price")].toDouble());
            total += item[QLatin1String("subtotal")].toDouble();
        }
        EXPECT_DOUBLE_EQ(o[QLatin1String("total")].toDouble(), total);
        const double credit = o[QLatin1String("credit_amount")].toDouble();
        // The flag and the amount must agree in both directions: a credit order has an amount
        // above 0, and other orders have 0.
        EXPECT_EQ(o[QLatin1String("is_credit")].toBool(), credit > 0);
        if (credit <= 0)
            continue;
        // With a total of 100, a credit of 40 is partial and needs an entry "order_partial 40",
        // while a credit of 100 needs "credit_purchase 100". A manual sale is booked as pos_credit
        // whichever share was on credit, so is_manual is tested first.
        const bool partly = credit < o[QLatin1String("total")].toDouble();
        const QString kind = o[QLatin1String("is_manual")].toBool() ? QStringLiteral("pos_credit")
                             : partly                               ? QStringLiteral("order_partial")
                                                                    : QStringLiteral("credit_purchase");
        // At least one, since two orders may share the same kind and amount.
        EXPECT_GE(entries.value(kind + QLatin1Char(' ') + QString::number(credit)), 1) << "the credit entry";
        // A cancelled order with 40 on credit needs "order_cancelled -40" beside its original
        // entry, so together they add nothing to the balance. Exactly one is expected, so two
        // orders ended the same way for this customer must not carry equal credit.
        if (status == QLatin1String("cancelled") || status == QLatin1String("withdrawn"))
            EXPECT_EQ(entries.value("order_" + status + QLatin1Char(' ') + QString::number(-credit)), 1)
                << "the reversal of an ended order";
    }

    const QJsonArray proofs =
        rows(tok, "payment_proofs?select=*,shops!shop_id(shop_name)&customer_id=eq." + me);
    EXPECT_EQ(valuesOf(proofs, QStringLiteral("status")),
              (QSet<QString>{"pending", "confirmed", "rejected"}));
    EXPECT_EQ(valuesOf(proofs, QStringLiteral("type")), (QSet<QString>{"order", "debt"}));
    // Only the demo shop's pending request is counted; the customer may have asked other shops
    // too.
    EXPECT_EQ(rows(tok, "debt_requests?select=*,shops!shop_id(shop_name)&customer_id=eq." + me +
                            "&status=eq.pending&shop_id=eq." + shop)
                  .size(),
              1);
    // The catalogue and the shop's bank accounts, as the shop itself sees them.
    for (const QString &path :
         {"products?select=" + kCatalogueColumns + "&shop_id=eq." + shop + "&order=is_available.desc,id",
          "shop_bank_accounts?select=bank,number&shop_id=eq." + shop + "&order=bank"}) {
        const QJsonArray mine = rows(tok, path);
        EXPECT_FALSE(mine.isEmpty()) << qPrintable(path);
        // Compares content and order. Both paths sort, and the catalogue breaks ties by id, so the
        // two lists can differ only if the customer and the shop are shown different rows or
        // values.
        EXPECT_EQ(mine, rows(token(QStringLiteral("shop")), path)) << qPrintable(path);
    }

    const QJsonArray chat = rows(tok, "messages?select=*&shop_id=eq." + shop + "&customer_id=eq." + me +
                                          "&created_at=gte." + since24Hours() + "&order=created_at.asc");
    // Both sides must have written within the last day. A shop sends messages under its user id,
    // which is also its shop id.
    EXPECT_EQ(valuesOf(chat, QStringLiteral("sender_id")), (QSet<QString>{me, shop}));
    const QJsonArray notes =
        rows(tok, "notifications?select=*&user_id=eq." + me + "&order=created_at.desc.nullslast&limit=100");
    EXPECT_GE(notes.size(), 5);
    int unread = 0;
    for (const QJsonValue &n : notes) {
        unread += n[QLatin1String("is_read")].toBool() ? 0 : 1;
        // The app needs somewhere to go when a notification is opened, so each one must carry a
        // route in its data.
        EXPECT_FALSE(n[QLatin1String("data")][QLatin1String("route")].toString().isEmpty());
    }
    // Together with the next check this asks for a mix: at least one unread notification and at
    // least one read.
    EXPECT_GE(unread, 1);
    EXPECT_LT(unread, notes.size());
}

TEST_F(DemoData, TheCustomersHistoryWithTheSouthShopHasEveryOrderStatusAndATodaysChat)
{
    const QString tok = token(QStringLiteral("customer"));
    const QJsonArray shops =
        rows(tok, "shop_customers?select=shop_id,shops!shop_id(shop_name)&customer_id=eq." +
                      id(QStringLiteral("customer")));
    // Found by name among the customer's memberships, as this shop is not looked up through the
    // accounts file. Renaming it in the seed leaves this empty and stops the test at the assertion
    // below.
    QString sud;
    for (const QJsonValue &m : shops)
        if (m[QLatin1String("shops")][QLatin1String("shop_name")] == QLatin1String("Boutique du Sud"))
            sud = m[QLatin1String("shop_id")].toString();
    ASSERT_FALSE(sud.isEmpty());
    const QJsonArray orders = rows(tok, "orders?select=*&shop_id=eq." + sud);
    EXPECT_EQ(valuesOf(orders, QStringLiteral("status")), kEveryStatus);
    int onCredit = 0, partly = 0;
    for (const QJsonValue &o : orders) {
        const double credit = o[QLatin1String("credit_amount")].toDouble();
        // Sorts orders into three groups: credit 50 of 50 counts as fully on credit, 20 of 50 as
        // partial, and 0 as neither. Each of the first two must hold exactly one order.
        onCredit += credit > 0 && credit == o[QLatin1String("total")].toDouble();
        partly += credit > 0 && credit < o[QLatin1String("total")].toDouble();
        if (o[QLatin1String("status")] == QLatin1String("cancelled"))
            EXPECT_FALSE(o[QLatin1String("cancel_reason")].toString().isEmpty());
    }
    EXPECT_EQ(onCredit, 1);
    EXPECT_EQ(partly, 1);
    const QJsonArray chat =
        rows(tok, "messages?select=*&shop_id=eq." + sud + "&created_at=gte." + since24Hours());
    EXPECT_EQ(valuesOf(chat, QStringLiteral("sender_id")),
              (QSet<QString>{sud, id(QStringLiteral("customer"))}));
    // A message without a picture has null here, which is not a string, so this asks for at least
    // one picture message.
    EXPECT_TRUE(std::any_of(chat.begin(), chat.end(),
                            [](const QJsonValue &m) { return m[QLatin1String("image_url")].isString(); }));
    // One log row of this type shows that credit was opened once at this shop.
    EXPECT_EQ(rows(tok, "customer_logs?select=*&type=eq.credit_enabled&shop_id=eq." + sud).size(), 1);
}

TEST_F(DemoData, TheShopAndItsStaffSeeProductsClientsTheOfflineCustomerProofsAndOrders)
{
    const QString me = id(QStringLiteral("shop"));
    // Owner and staff go through identical checks, so a row rule that hides something from a staff
    // session shows up as a failure under "shop/staff".
    for (const QString &who : {QStringLiteral("shop"), QStringLiteral("shop/staff")}) {
        SCOPED_TRACE(qPrintable(who));
        const QString tok = token(who);
        ASSERT_FALSE(tok.isEmpty());

        const QJsonArray shops = rows(tok, "shops?select=*,users(name,phone)&id=eq." + me);
        ASSERT_EQ(shops.size(), 1);
        EXPECT_EQ(shops.at(0)[QLatin1String("is_open")], true);
        // A code of the form KV-AB12-9XYZ passes. The anchors and the upper-case classes reject
        // extra text and lower-case letters.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^KV-[A-Z0-9]{4}-[A-Z0-9]{4}$"))
                        .match(shops.at(0)[QLatin1String("invite_code")].toString())
                        .hasMatch());
        EXPECT_FALSE(shops.at(0)[QLatin1String("users")][QLatin1String("name")].toString().isEmpty());

        // Read from shop_products, since the checks need capital_cost and profit, which the
        // customer's catalogue columns leave out.
        const QJsonArray products =
            rows(tok, "shop_products?select=*&shop_id=eq." + me + "&order=is_available.desc,created_at.desc");
        // Collects the features met across all products; the set is compared once after the loop,
        // so one product may supply several of them.
        QSet<QString> seen;
        const QString tomorrow = QDateTime::currentDateTimeUtc().date().addDays(1).toString(Qt::ISODate);
        for (const QJsonValue &p : products) {
            const double price = p[QLatin1String("price")].toDouble();
            const double discount = p[QLatin1String("discount_value")].toDouble();
            // The form writes one name; one product keeps a French name of its own (an older row).
            if (p[QLatin1String("name_ar")] != p[QLatin1String("name_fr")])
                seen.insert(QStringLiteral("distinct French name"));
            // A price of 100, a discount of 10 and a cost of 60 must give a profit of 30. The
            // discount is subtracted whatever discount_active says, so a product with an inactive
            // discount needs a value of 0 or a profit that allows for it.
            EXPECT_DOUBLE_EQ(p[QLatin1String("profit")].toDouble(),
                             price - discount - p[QLatin1String("capital_cost")].toDouble());
            // Availability follows stock in both directions: a product with stock left is
            // available and one at 0 is not.
            EXPECT_EQ(p[QLatin1String("is_available")].toBool(), p[QLatin1String("stock")].toDouble() > 0);
            seen.insert(p[QLatin1String("unit_type")].toString());
            if (p[QLatin1String("discount_active")].toBool() && discount > 0)
                seen.insert(QStringLiteral("discounted"));
            if (!p[QLatin1String("is_available")].toBool() && !p[QLatin1String("out_of_stock_at")].isNull())
                seen.insert(QStringLiteral("out of stock"));
            if (p[QLatin1String("expiry_date")].toString() == tomorrow)
                seen.insert(QStringLiteral("expiring tomorrow"));
            if (p[QLatin1String("debt_banned")].toBool())
                seen.insert(QStringLiteral("not on credit"));
        }
        // An exact match, so a product with a third unit type fails here just as a missing feature
        // does.
        EXPECT_EQ(seen, (QSet<QString>{"par_unite", "par_kg", "discounted", "out of stock",
                                       "expiring tomorrow", "not on credit", "distinct French name"}));

        const QJsonArray clients =
            rows(tok, "shop_customers?select=*,users!customer_id(name,phone,photo_url,last_seen)"
                      "&shop_id=eq." +
                          me + "&is_active=eq.true&order=joined_at.desc");
        // Counts active memberships only; a further demo customer at this shop needs this number
        // raised.
        ASSERT_EQ(clients.size(), 3);
        for (const QJsonValue &c : clients)
            EXPECT_FALSE(c[QLatin1String("users")][QLatin1String("name")].toString().isEmpty());
        EXPECT_EQ(rows(tok, "credit_requests?select=*,users!customer_id(name,photo_url)&shop_id=eq." + me +
                                "&status=eq.pending")
                      .size(),
                  2); // the opening request of demo.sql, the closing one of demo.d/20_shop_books.sql

        // The book of demo.sql first; demo.d/34_history.sql adds two later cash customers.
        const QJsonArray offline =
            rows(tok, "offline_customers?select=*&shop_id=eq." + me + "&order=created_at");
        ASSERT_EQ(offline.size(), 3);
        const QJsonArray ledger =
            rows(tok, "offline_debts?select=offline_customer_id,amount&shop_id=eq." + me);
        // Needs the ordering by created_at above: the oldest offline customer is the one with
        // debts, and the two later cash customers must have no ledger entries.
        EXPECT_EQ(valuesOf(ledger, QStringLiteral("offline_customer_id")),
                  (QSet<QString>{offline.at(0)[QLatin1String("id")].toString()}));
        EXPECT_GT(sumOf(ledger, QStringLiteral("amount")), 0);
        EXPECT_LE(sumOf(ledger, QStringLiteral("amount")),
                  offline.at(0)[QLatin1String("credit_limit")].toDouble());

        const QJsonArray proofs =
            rows(tok, "payment_proofs?select=*,users!customer_id(name,photo_url)&shop_id=eq." + me);
        EXPECT_EQ(valuesOf(proofs, QStringLiteral("status")),
                  (QSet<QString>{"pending", "confirmed", "rejected"}));
        for (const QJsonValue &p : proofs) {
            EXPECT_FALSE(p[QLatin1String("users")][QLatin1String("name")].toString().isEmpty());
            // Tests the path and not the host, since the address in front of it depends on where
            // the backend is running.
            EXPECT_TRUE(p[QLatin1String("image_url")].toString().contains(
                QLatin1String("/storage/v1/object/public/")));
        }

        const QJsonArray orders = rows(tok, "orders?select=*,users!customer_id(name,phone,photo_url),"
                                            "order_items(" +
                                                kItemColumns + ",products(photo_url))&shop_id=eq." + me +
                                                "&is_archived=eq.false&order=created_at.desc");
        EXPECT_EQ(valuesOf(orders, QStringLiteral("status")), kEveryStatus);
        // Counter sales come in two forms: to nobody in particular, with both customer columns
        // null, and to an offline customer.
        int walkIn = 0, offlineSales = 0;
        for (const QJsonValue &o : orders) {
            // The note tells a counter sale from other orders without a customer. Such an order
            // with a different note is not counted.
            if (o[QLatin1String("customer_id")].isNull() && o[QLatin1String("offline_customer_id")].isNull())
                walkIn += o[QLatin1String("note")] == QLatin1String("POS") ? 1 : 0;
            if (!o[QLatin1String("offline_customer_id")].isNull())
                offlineSales += o[QLatin1String("is_manual")].toBool() ? 1 : 0;
            // The embedded user exists only for orders with a registered customer, so counter
            // sales are left out of the name check.
            if (!o[QLatin1String("customer_id")].isNull())
                EXPECT_FALSE(o[QLatin1String("users")][QLatin1String("name")].toString().isEmpty());
        }
        EXPECT_EQ(walkIn, 1);
        // The completed sale of demo.sql and the open one of demo.d/17_orders.sql.
        EXPECT_EQ(offlineSales, 2);

        const QJsonArray chats =
            rows(tok, "messages?select=*&shop_id=eq." + me + "&created_at=gte." + since24Hours());
        // Names the two customers who wrote or were written to in the last day; the unverified and
        // the banned account must have no recent chat with this shop.
        EXPECT_EQ(valuesOf(chats, QStringLiteral("customer_id")),
                  (QSet<QString>{id(QStringLiteral("customer")), id(QStringLiteral("customer2"))}));
        const QJsonArray notes = rows(tok, "notifications?select=*&user_id=eq." + me + "&is_read=eq.false");
        EXPECT_GE(notes.size(), 1);
    }
}

TEST_F(DemoData, TheSecondCustomersConversationIsSuspendedForTwoHours)
{
    const QString shop = id(QStringLiteral("shop"));
    const QString me = id(QStringLiteral("customer2"));
    const QJsonArray blocks =
        rows(token(QStringLiteral("customer2")),
             "conversation_blocks?select=blocked_until&shop_id=eq." + shop + "&customer_id=eq." + me);
    // One row is needed before its time is read, and more than one would leave it open which
    // suspension applies.
    ASSERT_EQ(blocks.size(), 1);
    const qint64 left =
        QDateTime::currentDateTimeUtc().secsTo(timeOf(blocks.at(0)[QLatin1String("blocked_until")]));
    // The suspension starts at loading, and some time has passed since. Between 6600 and 7200
    // seconds must be left, which allows ten minutes for the load and the tests before this one.
    EXPECT_GT(left, 2 * 3600 - 600);
    EXPECT_LE(left, 2 * 3600);
    // The shop sees the suspension as well, and this being the single row shows that no other
    // conversation is blocked.
    EXPECT_EQ(rows(token(QStringLiteral("shop")), "conversation_blocks?select=customer_id&shop_id=eq." + shop)
                  .size(),
              1);
    // Asked without a filter on purpose: the row rules alone must keep another customer's
    // suspension out of the answer.
    EXPECT_TRUE(
        rows(token(QStringLiteral("customer")), QStringLiteral("conversation_blocks?select=*")).isEmpty());
    // Still a member: the chat is there, read-only for the suspension.
    EXPECT_FALSE(rows(token(QStringLiteral("customer2")),
                      "messages?select=id&customer_id=eq." + me + "&created_at=gte." + since24Hours())
                     .isEmpty());
}

TEST_F(DemoData, TimesAreRecentAndThoseAheadAreStillAhead)
{
    // Taken once, before the reads, so all comparisons in this test use the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The paths select time columns and nothing else, because the loop below parses whatever
    // columns come back. They carry no filter, so each session checks the rows it is allowed to
    // see.
    const QStringList timed{"orders?select=created_at,updated_at", "debts?select=created_at",
                            "payment_proofs?select=created_at",    "messages?select=created_at",
                            "notifications?select=created_at",     "products?select=created_at",
                            "shop_customers?select=joined_at",     "debt_requests?select=created_at",
                            "credit_requests?select=created_at",   "offline_customers?select=created_at",
                            "offline_debts?select=created_at",     "customer_logs?select=created_at"};
    for (const QString &who :
         {QStringLiteral("shop"), QStringLiteral("customer"), QStringLiteral("customer2")}) {
        SCOPED_TRACE(qPrintable(who));
        int seen = 0;
        for (const QString &path : timed)
            for (const QJsonValue &row : rows(token(who), path))
                for (const QString &column : row.toObject().keys()) {
                    const QDateTime at = timeOf(row[column]);
                    // A null time fails here too, since it does not parse, so the listed columns
                    // must be filled in on each row read.
                    ASSERT_TRUE(at.isValid())
                        << qPrintable(path) << ' ' << row[column].toString().toStdString();
                    EXPECT_LE(at, now) << qPrintable(path);
                    // The demo history may reach back 130 days at most; an older row added to the
                    // seed fails here.
                    EXPECT_GE(at, now.addDays(-130)) << qPrintable(path);
                    ++seen;
                }
        // Empty answers would pass the loop without checking anything, so a minimum number of
        // times is required for each account.
        EXPECT_GT(seen, 5);
        const QJsonArray newest =
            rows(token(who), "notifications?select=created_at&order=created_at.desc&limit=1");
        ASSERT_EQ(newest.size(), 1);
        EXPECT_LE(timeOf(newest.at(0)[QLatin1String("created_at")]).secsTo(now), 24 * 3600);
    }
    const QString tok = token(QStringLiteral("customer"));
    const QJsonArray chat = rows(tok, QStringLiteral("messages?select=created_at&order=created_at.desc"));
    ASSERT_FALSE(chat.isEmpty());
    // The demo shop's; demo.d/26_customer.sql adds a request and memberships at other shops, and
    // demo.d/27_customer_orders.sql orders there.
    const QString demoShop = QStringLiteral("&shop_id=eq.") + id(QStringLiteral("shop"));
    // Looks at the newest message in any of the customer's chats, since the query above is not
    // limited to one shop. It may be an hour old at most, counted from this test and not from the
    // load.
    EXPECT_LE(timeOf(chat.at(0)[QLatin1String("created_at")]).secsTo(now), 3600)
        << "the chat is of this hour";
    const QJsonArray preparing =
        rows(tok, QStringLiteral("orders?select=prep_deadline&status=eq.preparing") + demoShop);
    // A single order in preparation is expected at the demo shop, so the deadline read next is
    // certain to be the one meant.
    ASSERT_EQ(preparing.size(), 1);
    EXPECT_GT(timeOf(preparing.at(0)[QLatin1String("prep_deadline")]), now) << "the countdown still runs";
    const QJsonArray asked =
        rows(tok, QStringLiteral("debt_requests?select=expires_at&status=eq.pending") + demoShop);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_GT(timeOf(asked.at(0)[QLatin1String("expires_at")]), now)
        << "the debt request can still be answered";
    const QJsonArray book = rows(tok, QStringLiteral("shop_customers?select=credit_expiry") + demoShop);
    ASSERT_EQ(book.size(), 1);
    // credit_expiry is a plain date without a time, so it is compared with today's UTC date. It
    // must lie after today: an expiry today already fails.
    EXPECT_GT(QDate::fromString(book.at(0)[QLatin1String("credit_expiry")].toString(), Qt::ISODate),
              now.date());
}

TEST_F(DemoData, TheBannedCustomerHasAnOpenTemporaryBanAndTwoWeeksOfOrdersBeforeIt)
{
    const QString me = id(QStringLiteral("banned"));
    const QString tok = token(QStringLiteral("banned"));
    // The banned account can still read its own profile, where the app finds the reason and the
    // end of the ban.
    const QJsonValue profile = rpc(tok, QStringLiteral("get_my_profile"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime bannedAt = timeOf(profile[QLatin1String("banned_at")]);
    EXPECT_GT(timeOf(profile[QLatin1String("banned_until")]), now.addDays(1)) << "days of it left";
    EXPECT_LT(bannedAt, now);
    EXPECT_FALSE(profile[QLatin1String("ban_reason")].toString().isEmpty());

    // A null lifted_at marks a ban that is still open; bans already lifted are left out, so the
    // list must hold exactly one.
    const QJsonArray open =
        rows(tok, "ban_history?select=id,lifted_at,created_at&user_id=eq." + me + "&lifted_at=is.null");
    ASSERT_EQ(open.size(), 1);
    // The history row and the profile must name the same instant, so the seed has to write one
    // time to both places.
    EXPECT_EQ(timeOf(open.at(0)[QLatin1String("created_at")]), bannedAt);

    QSet<QDate> days;
    for (const QJsonValue &o : rows(tok, "orders?select=created_at&customer_id=eq." + me)) {
        const QDateTime at = timeOf(o[QLatin1String("created_at")]);
        EXPECT_LE(at, bannedAt);
        // Counts back 13 days from the day of the ban to midnight UTC, which makes 14 calendar
        // days with the ban's own: a ban on the 20th allows orders from the 7th at 00:00.
        EXPECT_GE(at, QDateTime(bannedAt.date().addDays(-13), QTime(0, 0), Qt::UTC));
        // Several orders on one day count once, since what matters is how many days of the chart
        // have a value.
        days.insert(at.date());
    }
    EXPECT_GE(days.size(), 5) << "a chart of several days";
}

// Every picture the demo rows name is served by this backend's storage once scripts/backend seed has
// placed the pictures: nothing is fetched from another host and no picture is missing.
TEST_F(DemoData, EveryPictureOfTheDemoRowsIsAnImageTheLocalStorageServes)
{
    // The load writes only database rows, so the picture files must be put in place before storage
    // is asked for them.
    placeDemoImages();
    // Read as the superuser, because no single account sees all these tables. Optional pictures
    // are skipped when null, but payment proofs are not filtered: a proof without a picture gives
    // an empty address and fails below.
    const QJsonArray pictures = testsupport::Backend::instance().sql(QStringLiteral(
        "select 'product' as kind, photo_url as url from products where photo_url is not null "
        "union all select 'order line', photo_url from order_items where photo_url is not null "
        "union all select 'shop', photo_url from shops where photo_url is not null "
        "union all select 'user', photo_url from users where photo_url is not null "
        "union all select 'payment proof', image_url from payment_proofs "
        "union all select 'expense', receipt_url from shop_expenses where receipt_url is not null "
        "union all select 'chat', image_url from messages where image_url is not null "
        "union all select 'feedback', image_url from user_feedback where image_url is not null "
        "union all select 'slide', slide ->> 'url' from app_settings a, "
        "  jsonb_array_elements(a.value -> 'slides') slide where a.key = 'whats_new'"));
    const QSet<QString> loopback{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                                 QStringLiteral("::1")};
    QHash<QString, int> kinds;
    for (const QJsonValue &picture : pictures) {
        const QString kind = picture[QLatin1String("kind")].toString();
        const QUrl url(picture[QLatin1String("url")].toString());
        SCOPED_TRACE(kind.toStdString() + " " + url.toString().toStdString());
        ++kinds[kind];
        EXPECT_TRUE(loopback.contains(url.host())) << "on this machine";
        // The seed builds its addresses from the base URL passed to loadDemoData(), so the port
        // must be that of the running fixture.
        EXPECT_EQ(url.port(), testsupport::Backend::instance().url().port()) << "at the backend's storage";
        ASSERT_TRUE(url.path().startsWith(QLatin1String("/storage/v1/object/public/")));
        // Requests the path exactly as encoded in the row, with no session token, as a public
        // object must be readable signed out.
        const Reply r = call("GET", url.path(QUrl::FullyEncoded), {}, {}, {}, false);
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.header("Content-Type").startsWith("image/")) << r.header("Content-Type").constData();
        // Compares the opening bytes with the PNG and JPEG signatures, so an error page or text
        // sent under an image content type does not pass.
        EXPECT_TRUE(r.body.startsWith("\x89PNG\r\n\x1a\n") || r.body.startsWith("\xff\xd8\xff"))
            << "picture bytes";
    }
    // Guards against a kind vanishing from the seed, which the loop above would not notice. User
    // and feedback pictures are checked when present but not required.
    for (const char *kind : {"product", "order line", "shop", "payment proof", "expense", "chat", "slide"})
        EXPECT_GT(kinds.value(QLatin1String(kind)), 0) << kind << " pictures are seeded";
}

// Loading again (scripts/run --reseed) replaces the demo accounts and all they own, and nothing else.
TEST(DemoDataReload, ReplacesTheDemoAccountsAndKeepsEveryOtherAccount)
{
    auto &backend = testsupport::Backend::instance();
    backend.resetDatabase();
    // Created before the first load, so this account is part of both counts and must survive both
    // loads.
    const testsupport::TestUser other =
        backend.createUser(QStringLiteral("customer"), QStringLiteral("someone"));
    // All counts come back as one row, so a single comparison covers them. PINs and storage
    // objects are included because rows left over there would not show in the public tables.
    const QString counts = QStringLiteral(
        "select (select count(*) from users) as users, (select count(*) from shops) as shops, "
        "(select count(*) from products) as products, (select count(*) from orders) as orders, "
        "(select count(*) from order_items) as items, (select count(*) from debts) as debts, "
        "(select count(*) from payment_proofs) as proofs, (select count(*) from messages) as messages, "
        "(select count(*) from notifications) as notes, (select count(*) from offline_debts) as ledger, "
        "(select count(*) from conversation_blocks) as blocks, (select count(*) from private.user_secrets) "
        "as pins, (select count(*) from storage.objects) as pictures");
    loadDemoData();
    const QJsonArray first = backend.sql(counts);
    // The id is kept to tell a replaced shop from one updated in place, as the username is the
    // same after the reload.
    const QString shopBefore = backend
                                   .sql(QStringLiteral("select id from users where username = $1"),
                                        {demoAccount(QStringLiteral("shop")).username})
                                   .at(0)[QLatin1String("id")]
                                   .toString();
    // Ties the outside account to the old demo shop after the counts were taken. It is the case
    // where the reload has to remove a row that refers to an account it must keep.
    backend.sql(QStringLiteral("insert into shop_customers (shop_id, customer_id) values ($1, $2)"),
                {shopBefore, other.id});

    loadDemoData();
    // Equal counts mean that the second load neither duplicated rows nor left old ones behind.
    EXPECT_EQ(backend.sql(counts), first);
    // The old id must be gone, so a reload gives the accounts new ids and sessions or links made
    // before it no longer apply.
    EXPECT_TRUE(
        backend.sql(QStringLiteral("select 1 as x from users where id = $1"), {shopBefore}).isEmpty());
    EXPECT_EQ(backend
                  .sql(QStringLiteral("select count(*) as n from shop_customers where customer_id = $1"),
                       {other.id})
                  .at(0)[QLatin1String("n")]
                  .toInt(),
              0)
        << "the membership went with the old shop";
    EXPECT_EQ(backend.sql(QStringLiteral("select username from users where id = $1"), {other.id}).size(), 1);
    // The PINs must work again after the replacement, for the accounts as the file lists them.
    for (const DemoAccount &account : demoAccounts())
        EXPECT_EQ(login(account.username, account.pin).status, 200) << account.username.toStdString();
}

} // namespace seedtest
