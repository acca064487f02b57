// export_my_data: the caller's own rows, shaped as the workbook reads them, for a customer and for a
// shop (and its staff), with another shop, its customer and the same shop's other customers around
// whose rows must not appear.
#include "account_world.h"

#include <QSet>

using namespace accounttest;

namespace {

// Fixed ids let the item and debt rows name their order or offline customer without reading
// generated ids back. ACustomerGetsHisOwnRowsWithTheShopByName also uses kOrder to look up the
// order's time.
const QString kOrder = QStringLiteral("00000000-0000-4000-8000-0000000000a1");
const QString kOtherCustomersOrder = QStringLiteral("00000000-0000-4000-8000-0000000000a2");
const QString kOfflineOrder = QStringLiteral("00000000-0000-4000-8000-0000000000a3");
const QString kOffline = QStringLiteral("00000000-0000-4000-8000-0000000000b1");

// Drops the time keys after checking each is an ISO-8601 time with a zone.
QJsonValue withoutTimes(const QJsonValue &value)
{
    // The match is by key name at any depth. A time exported under a key not listed here stays in
    // the result, and the exact comparison then fails because its value changes with each run.
    static const QSet<QString> times{"date", "created_at", "joined_at"};
    if (value.isArray()) {
        // Arrays keep their order, so the comparisons built on this function also check how the
        // rows are sorted.
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(withoutTimes(v));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject out;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!times.contains(it.key())) {
            out.insert(it.key(), withoutTimes(it.value()));
            continue;
        }
        // A null or a number under a time key becomes an empty string here and fails the suffix
        // check. UTC written as a final Z fails too: only the +00:00 form passes.
        const QString text = it.value().toString();
        EXPECT_TRUE(isoTime(text).isValid() && text.endsWith(QLatin1String("+00:00")))
            << it.key().toStdString() << " " << text.toStdString();
    }
    return out;
}

QJsonValue parsed(const char *json)
{
    // A malformed literal records a failure and the test goes on with an empty object. Only an
    // object at the top level comes through: an array would give an empty object, so an expected
    // list has to be wrapped in one.
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    EXPECT_FALSE(doc.isNull()) << json;
    return doc.object();
}

class DataExport : public AccountWorld
{
protected:
    // The base set-up goes first because the rows below belong to its users. The ages in days and
    // hours are all different within a list, which gives the newest-first order that the tests
    // expect one possible result.
    void SetUp() override
    {
        AccountWorld::SetUp();
        // Another shop and its customer, whose rows no export of this world may show.
        const QString other =
            testsupport::Backend::instance().createUser(QStringLiteral("shop"), QStringLiteral("shop_b")).id;
        // The foreign rows carry markers: the name shop_b and texts starting with "other-", which
        // exportOf searches for, and amounts of 999, which would upset the rows and sums the tests
        // compare exactly.
        su("insert into shop_customers (shop_id, customer_id) values ($1, '{STRANGER}')", {other});
        su("insert into orders (shop_id, customer_id, status, total) values ($1, '{STRANGER}', 'pending', "
           "999)",
           {other});
        su("insert into debts (shop_id, customer_id, amount, description) values ($1, '{STRANGER}', 999, "
           "'other-book')",
           {other});
        su("insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount) values ($1, "
           "'{STRANGER}', 'order', 'bankily', 'x.jpg', 999)",
           {other});
        su("insert into messages (shop_id, customer_id, sender_id, content) values ($1, '{STRANGER}', "
           "'{STRANGER}', 'other-chat')",
           {other});

        // The shop reads French while the customer's profile stays Arabic, so the same order item
        // must come out as "Lait" for one and "حليب" for the other.
        su("update users set language = 'fr' where id = '{SHOP}'");
        // One product has stock and one has none, to cover both values of "available" in the
        // catalogue.
        su("insert into products (shop_id, name_ar, name_fr, price, stock, created_at) values "
           "('{SHOP}', 'حليب', 'Lait', 50, 3, now() - interval '3 days'), "
           "('{SHOP}', 'خبز', 'Pain', 10, 0, now() - interval '4 days')");
        su("insert into offline_customers (id, shop_id, name) values ($1, '{SHOP}', 'Brahim')", {kOffline});
        // The three orders cover the kinds of counterparty: a customer, another customer of the
        // same shop, and an offline customer. Each row fills either customer_id or
        // offline_customer_id and leaves the other null.
        su("insert into orders (id, shop_id, customer_id, offline_customer_id, status, total, is_paid, "
           "created_at) values "
           "($1, '{SHOP}', '{CUST}', null, 'completed', 110, true, now() - interval '2 days'), "
           "($2, '{SHOP}', '{BANNED}', null, 'cancelled', 7, false, now() - interval '3 days'), "
           "($3, '{SHOP}', null, $4, 'completed', 20, true, now() - interval '4 days')",
           {kOrder, kOtherCustomersOrder, kOfflineOrder, kOffline});
        // The items of kOrder add up to its total: 2 x 50 + 1 x 10 = 110. kOfflineOrder gets no
        // items on purpose, so the shop's export must show it with an empty list.
        su("insert into order_items (id, order_id, product_name_ar, product_name_fr, unit_type, quantity, "
           "unit_price, subtotal) values "
           "('00000000-0000-4000-8000-0000000000c1', $1, 'حليب', 'Lait', 'par_unite', 2, 50, 100), "
           "('00000000-0000-4000-8000-0000000000c2', $1, 'خبز', 'Pain', 'par_unite', 1, 10, 10), "
           "('00000000-0000-4000-8000-0000000000c3', $2, 'خبز', 'Pain', 'par_unite', 1, 7, 7)",
           {kOrder, kOtherCustomersOrder});
        // These amounts feed the summaries. The customer's book is 110 - 30 = 80; the shop's adds
        // 7 for the other customer and 20 from the offline book, which makes 107.
        su("insert into debts (shop_id, customer_id, amount, description, created_at) values "
           "('{SHOP}', '{CUST}', 110, 'credit_purchase', now() - interval '2 days'), "
           "('{SHOP}', '{CUST}', -30, 'repayment', now() - interval '1 day'), "
           "('{SHOP}', '{BANNED}', 7, 'credit_purchase', now() - interval '3 days')");
        su("insert into offline_debts (offline_customer_id, shop_id, amount, description, created_at) "
           "values ($1, '{SHOP}', 20, 'pos_credit', now() - interval '4 days')",
           {kOffline});
        su("insert into payment_proofs (shop_id, customer_id, type, bank, image_url, amount, status, "
           "created_at) values ('{SHOP}', '{CUST}', 'debt', 'sedad', 'r.jpg', 30, 'confirmed', "
           "now() - interval '1 day')");
        // One message has text and no image, the other an image and no text, so the export must
        // turn the null content into an empty string. They come from opposite sides, so from_me
        // flips between the two exports.
        su("insert into messages (shop_id, customer_id, sender_id, content, image_url, created_at) values "
           "('{SHOP}', '{CUST}', '{CUST}', 'Bonjour', null, now() - interval '2 hours'), "
           "('{SHOP}', '{CUST}', '{SHOP}', null, 'p.jpg', now() - interval '1 hour')");
    }

    QJsonObject exportOf(const char *who)
    {
        const Reply r = rpc(QLatin1String(who), "export_my_data");
        EXPECT_EQ(r.status, 200) << r.body.constData();
        // The search runs over the raw body, so a foreign row is caught under any key, including
        // the parts of the answer a test doesn't compare.
        for (const char *foreign : {"shop_b", "other-"})
            EXPECT_FALSE(r.body.contains(foreign))
                << who << " sees " << foreign << ": " << r.body.constData();
        return r.json().object();
    }
};

} // namespace

TEST_F(DataExport, ACustomerGetsHisOwnRowsWithTheShopByName)
{
    const QJsonObject answer = exportOf("cust");
    // The whole object is compared, so an extra key fails as much as a missing one: a customer's
    // export has memberships but no products. The repayment comes before the purchase because it
    // is a day newer.
    EXPECT_EQ(withoutTimes(answer), parsed(R"({
        "profile": {"name": "Test cust", "phone": null, "role": "customer", "language": "ar"},
        "orders": [{"counterparty": "Shop shop_a", "status": "completed", "total": 110, "paid": true,
                    "items": [{"product": "حليب", "qty": 2}, {"product": "خبز", "qty": 1}]}],
        "debts": [{"counterparty": "Shop shop_a", "amount": -30, "description": "repayment"},
                  {"counterparty": "Shop shop_a", "amount": 110, "description": "credit_purchase"}],
        "payments": [{"type": "debt", "bank": "sedad", "amount": 30, "status": "confirmed"}],
        "messages": [{"from_me": false, "content": "", "has_image": true},
                     {"from_me": true, "content": "Bonjour", "has_image": false}],
        "memberships": [{"shop": "Shop shop_a", "credit_enabled": false, "credit_limit": 0}],
        "summary": {"orders_total": 1, "debts_count": 2, "debts_sum": 80, "messages_total": 2}})"));
    // withoutTimes dropped the dates after checking only their form, so this ties one of them to
    // its row: the order's date is its created_at.
    EXPECT_EQ(isoTime(answer[QLatin1String("orders")][0][QLatin1String("date")].toString()),
              isoTime(one("select created_at from orders where id = $1", {kOrder})));
    EXPECT_FALSE(QJsonDocument(answer).toJson().contains("Brahim")) << "the shop's other customers";
}

TEST_F(DataExport, AShopGetsItsOrdersBookCatalogueAndChatsAndSoDoesItsStaff)
{
    const QJsonObject answer = exportOf("shop");
    // Orders of every status count, so the cancelled one makes orders_total 3. Debts from the
    // offline book are merged into the same list by age, and the offline customer appears by name
    // like the others.
    EXPECT_EQ(withoutTimes(answer), parsed(R"({
        "profile": {"name": "Test shop_a", "phone": null, "role": "shop", "language": "fr"},
        "orders": [{"counterparty": "Test cust", "status": "completed", "total": 110, "paid": true,
                    "items": [{"product": "Lait", "qty": 2}, {"product": "Pain", "qty": 1}]},
                   {"counterparty": "Test banned", "status": "cancelled", "total": 7, "paid": false,
                    "items": [{"product": "Pain", "qty": 1}]},
                   {"counterparty": "Brahim", "status": "completed", "total": 20, "paid": true, "items": []}],
        "debts": [{"counterparty": "Test cust", "amount": -30, "description": "repayment"},
                  {"counterparty": "Test cust", "amount": 110, "description": "credit_purchase"},
                  {"counterparty": "Test banned", "amount": 7, "description": "credit_purchase"},
                  {"counterparty": "Brahim", "amount": 20, "description": "pos_credit"}],
        "payments": [{"type": "debt", "bank": "sedad", "amount": 30, "status": "confirmed"}],
        "messages": [{"from_me": true, "content": "", "has_image": true},
                     {"from_me": false, "content": "Bonjour", "has_image": false}],
        "products": [{"name_ar": "حليب", "price": 50, "stock": 3, "available": true},
                     {"name_ar": "خبز", "price": 10, "stock": 0, "available": false}],
        "summary": {"orders_total": 3, "debts_count": 4, "debts_sum": 107, "messages_total": 2}})"));
    // The staff's answer is compared with its times left in, so it must be the shop's export to
    // the last value, profile included.
    EXPECT_EQ(exportOf("staff"), answer);
}

TEST_F(DataExport, ABannedUserGetsHisDataAndNobodyElseAny)
{
    // The ban doesn't stop the export, and the role still reads "customer".
    const QJsonObject banned = exportOf("banned");
    EXPECT_EQ(banned[QLatin1String("profile")][QLatin1String("role")], "customer");
    // The list is wrapped under "o" because parsed returns only objects. The single row also shows
    // that the order of the shop's other customer stays out.
    EXPECT_EQ(withoutTimes(banned[QLatin1String("orders")]),
              parsed(R"({"o": [{"counterparty": "Shop shop_a", "status": "cancelled", "total": 7,
                                "paid": false, "items": [{"product": "خبز", "qty": 1}]}]})")["o"]);
    // This user has an order and a debt with the shop, yet neither makes him a member.
    EXPECT_EQ(banned[QLatin1String("memberships")], QJsonArray()) << "a list even when empty";
    EXPECT_EQ(banned[QLatin1String("messages")], QJsonArray());

    // A caller who isn't signed in gets a plain null with status 200, not an error and not an
    // object of empty lists.
    const Reply anon = rpc("anon", "export_my_data");
    EXPECT_EQ(anon.status, 200) << anon.body.constData();
    EXPECT_EQ(anon.body.trimmed(), "null");
}
