// A shop's cost prices and profits reach the shop (owner and staff) and no customer: not by REST,
// whatever the select, filter or order names, and not on the live catalogue.
#include "live_socket.h"
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <vector>

using namespace rulestest;

namespace {

// The seeded secrets of shop A: product {PA}'s cost and profit, and its line's profit on {O1}.
const char *kSecrets = "update products set capital_cost = 6.17, profit = 3.83 where id = '{PA}';"
                       "update order_items set profit = 1.91 where order_id = '{O1}';";

// Looked for as JSON keys, so a cost sent as null or with an unexpected value is still caught,
// which a search for the seeded figures would miss.
const QStringList kSecretKeys{QStringLiteral("capital_cost"), QStringLiteral("profit")};

// A customer's probe: refused by the role's column rights, or answered with no row.
enum class Answer { Refused, NoRows };

struct Probe
{
    const char *what;
    const char *path; // under /rest/v1/
    Answer answer;
};

// Filters and orders are probed as well as selects because they leak without showing the column:
// if profit=gt.3.8 and profit=lt.3.9 were allowed, the mere presence of {PA} in the answer would
// place its profit of 3.83 between them.
const Probe kProbes[] = {
    {"the whole product row", "products?select=*&id=eq.{PA}", Answer::Refused},
    {"the cost by name", "products?select=id,capital_cost&id=eq.{PA}", Answer::Refused},
    {"the profit by name", "products?select=id,profit", Answer::Refused},
    {"the cost guessed by a filter", "products?select=id&capital_cost=eq.6.17", Answer::Refused},
    {"the profit bracketed by filters", "products?select=id&profit=gt.3.8&profit=lt.3.9", Answer::Refused},
    {"the cost inside an or", "products?select=id&or=(capital_cost.gt.6,name_ar.eq.p)", Answer::Refused},
    {"the cost as the order", "products?select=id&order=capital_cost.desc", Answer::Refused},
    {"the cost as text in a filter", "products?select=id&capital_cost::text=eq.6.17", Answer::Refused},
    {"the whole order line", "order_items?select=*", Answer::Refused},
    {"the line profit by name", "order_items?select=id,profit", Answer::Refused},
    {"the line profit guessed by a filter", "order_items?select=id&profit=eq.1.91", Answer::Refused},
    {"whole lines embedded in orders", "orders?select=id,order_items(*)", Answer::Refused},
    {"the line profit embedded in orders", "orders?select=id,order_items(id,profit)", Answer::Refused},
    {"the product cost embedded in lines", "order_items?select=id,products(capital_cost)", Answer::Refused},
    {"the product cost embedded in orders", "orders?select=id,order_items(id,products(*))", Answer::Refused},
    {"the shop's catalogue view", "shop_products?select=*", Answer::NoRows},
    {"the shop's catalogue view by product", "shop_products?select=capital_cost&id=eq.{PA}", Answer::NoRows},
    {"the shop's catalogue view guessed by a filter", "shop_products?select=id&capital_cost=eq.6.17",
     Answer::NoRows},
    {"the shop's order profits", "shop_order_profits?select=*", Answer::NoRows},
    {"the shop's order profits by order", "shop_order_profits?select=profit&id=eq.{O1}", Answer::NoRows},
};

// Every key of every object in `value`, however deep.
void collectKeys(const QJsonValue &value, QSet<QString> *keys)
{
    // Arrays add no keys themselves and only pass their elements on; a scalar or null matches
    // neither branch and ends the recursion.
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            collectKeys(v, keys);
    } else if (value.isObject()) {
        // Held in a variable because toObject returns by value: begin and end must come from the
        // same object.
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            keys->insert(it.key());
            collectKeys(it.value(), keys);
        }
    }
}

class CostPrivacyTest : public WorldTest
{
protected:
    void SetUp() override
    {
        // The world's rows must exist before the secrets are written: an update that matches no
        // row succeeds silently, and the tests would then look for figures that were never stored.
        WorldTest::SetUp();
        su(QString::fromLatin1(kSecrets));
    }
};

} // namespace

TEST_F(CostPrivacyTest, NoCustomerReadsACostOrProfitWhateverTheRequestNames)
{
    // Both run every probe, since the customer can read shop A's product and order by permitted
    // columns while the stranger cannot; the refusal must not depend on whether rows would have
    // matched.
    for (const char *who : {"customer", "stranger"}) {
        for (const Probe &p : kProbes) {
            SCOPED_TRACE(std::string(p.what) + " as " + who);
            const Reply r =
                rest(QLatin1String(who), "GET", QStringLiteral("/rest/v1/") + QLatin1String(p.path));
            // 42501 is PostgreSQL's insufficient_privilege. An empty 200 would not do here,
            // because a filter that is accepted answers a wrong guess with no rows and a right one
            // with a row.
            if (p.answer == Answer::Refused) {
                EXPECT_EQ(r.status, 403) << r.body.constData();
                EXPECT_EQ(r.json()["code"].toString(), "42501") << r.body.constData();
            } else {
                EXPECT_EQ(r.status, 200) << r.body.constData();
                EXPECT_EQ(compact(r.body), "[]");
            }
            // 3.82 is the profit shop_order_profits gives the shop for {O1}, twice the seeded 1.91
            // of its line. Error bodies are searched too, so a refusal may not repeat the figure a
            // filter guessed.
            for (const char *secret : {"6.17", "3.83", "1.91", "3.82"})
                EXPECT_FALSE(r.body.contains(secret)) << r.body.constData();
        }
    }
}

TEST_F(CostPrivacyTest, CustomersReadTheirCatalogueAndLinesByNamingColumns)
{
    // The columns the app's customer screens name.
    const QString catalogue = fill(QStringLiteral(
        "/rest/v1/products?select=id,shop_id,name_ar,name_fr,price,unit_type,stock,photo_url,barcode,"
        "discount_active,discount_value,debt_banned,sell_by_half,low_stock_threshold,expiry_date,is_"
        "available,"
        "created_at,created_stock,out_of_stock_at&shop_id=eq.{A}"));
    // The order itself is read with a star while its lines name their columns, so the key check
    // below also fails if orders ever gains a capital_cost or profit column that customers can
    // read.
    const QString orders =
        QStringLiteral("/rest/v1/orders?select=*,shops(shop_name),order_items(id,order_id,product_id,"
                       "product_name_ar,product_name_fr,unit_type,quantity,unit_price,subtotal,photo_url,"
                       "products(photo_url))&id=eq.{O1}");
    const struct
    {
        const char *who;
        // A reference to one of the two strings above, which must therefore outlive the table.
        const QString &path;
        // The stranger is answered 200 with no rows and not refused: these columns are open to
        // customers, and it is the row rules that keep shop A's rows away.
        int rows;
    } reads[] = {{"customer", catalogue, 1},
                 {"stranger", catalogue, 0},
                 {"customer", orders, 1},
                 {"stranger", orders, 0}};
    for (const auto &read : reads) {
        SCOPED_TRACE(read.path.toStdString() + " as " + read.who);
        const Reply r = rest(QLatin1String(read.who), "GET", read.path);
        ASSERT_EQ(r.status, 200) << r.body.constData();
        ASSERT_EQ(r.json().array().size(), read.rows) << r.body.constData();
        QSet<QString> keys;
        collectKeys(r.json().array(), &keys);
        for (const QString &secret : kSecretKeys)
            EXPECT_FALSE(keys.contains(secret));
    }
    // The row counts above cover orders only. Were the embedded lines empty, the key check would
    // pass without having looked at a single line, so one line is required here.
    const QJsonArray lines = rest("customer", "GET", orders).json().array();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.at(0)[QLatin1String("order_items")].toArray().size(), 1);
}

TEST_F(CostPrivacyTest, TheShopOwnerAndStaffKeepReadingAndWritingTheirFigures)
{
    // Written as the product form writes them, then read back through the shop's own views.
    ASSERT_EQ(
        write("staffA", "PATCH", "/rest/v1/products?id=eq.{PA}", R"({"capital_cost": 6.29, "profit": 3.71})")
            .rows,
        1);
    // The staff's second read filters and sorts on the very columns that get a customer refused,
    // and 6.29 passes capital_cost=gt.6. The pending order keeps its profit of 3.82, as the
    // changed product figures do not rewrite its line.
    const struct
    {
        const char *who;
        const char *path;
        const char *answer;
    } reads[] = {
        {"shopA", "shop_products?select=id,capital_cost,profit&shop_id=eq.{A}",
         R"([{"id":"{PA}","capital_cost":6.29,"profit":3.71}])"},
        {"staffA", "shop_products?select=capital_cost&capital_cost=gt.6&order=profit.desc",
         R"([{"capital_cost":6.29}])"},
        {"shopA", "shop_order_profits?select=id,profit&status=eq.pending",
         R"([{"id":"{O1}","profit":3.82}])"},
        {"staffA", "shop_order_profits?select=id,profit&id=eq.{O2}", R"([{"id":"{O2}","profit":0}])"},
        // Another shop sees its own rows only.
        {"shopB", "shop_products?select=id", R"([{"id":"{PB}"}])"},
        {"shopB", "shop_products?select=id&id=eq.{PA}", "[]"},
        {"shopB", "shop_order_profits?select=id", "[]"},
    };
    for (const auto &read : reads) {
        SCOPED_TRACE(std::string(read.path) + " as " + read.who);
        const Reply r =
            rest(QLatin1String(read.who), "GET", QStringLiteral("/rest/v1/") + QLatin1String(read.path));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        // Both sides are compared as parsed JSON, after the placeholders in the expected text are
        // filled in, so spacing and the order of keys within an object do not matter.
        EXPECT_EQ(r.json(), QJsonDocument::fromJson(fill(QLatin1String(read.answer)).toUtf8()))
            << r.body.constData();
    }
    // The shop's own product rows, whole, as its stock screens load them.
    const Reply whole = rest("shopA", "GET", "/rest/v1/shop_products?select=*&order=created_at.desc");
    ASSERT_EQ(whole.status, 200) << whole.body.constData();
    // Holds only while {PA} is shop A's single product, so this read has to stay ahead of the
    // insert below.
    ASSERT_EQ(whole.json().array().size(), 1);
    EXPECT_EQ(whole.json().array().at(0)[QLatin1String("shop_id")].toString(), idOf("shopA"));
    // A new product keeps the cost it was written with.
    ASSERT_EQ(write("shopA", "POST", "/rest/v1/products",
                    R"({"id":"{NEW}","shop_id":"{A}","name_ar":"n","name_fr":"n","price":5,"stock":1,)"
                    R"("capital_cost":4,"profit":1})")
                  .reply.status,
              201);
    // The request chose the id {NEW} itself, which lets this read pick out the new row beside
    // {PA}.
    EXPECT_EQ(rest("shopA", "GET", "/rest/v1/shop_products?select=capital_cost,profit&id=eq.{NEW}").json(),
              QJsonDocument::fromJson(R"([{"capital_cost":4,"profit":1}])"));
}

TEST_F(CostPrivacyTest, TheLiveCatalogueCarriesNoCostToAnyoneAndNoRowToStrangers)
{
    // The position in this list ties a person to the socket and the binding id at the same index
    // below.
    const QStringList people{"customer", "stranger", "shopA", "staffA"};
    // Every product change the rules allow, and two probes that would match only on the secrets.
    const auto binding = [](const QString &filter) {
        // With an empty filter the key is left out altogether, which makes the binding match every
        // change the reader may see.
        QJsonObject b{{"event", "*"}, {"schema", "public"}, {"table", "products"}};
        if (!filter.isEmpty())
            b.insert("filter", filter);
        return b;
    };
    // The unfiltered binding must stay first, because its id is taken with ids.first() after each
    // join.
    const QJsonArray bindings{binding({}), binding("capital_cost=gt.0"), binding("profit=eq.3.83")};
    std::vector<std::unique_ptr<LiveSocket>> sockets;
    QList<int> everyChange; // each socket's id of the unfiltered binding
    for (const QString &who : people) {
        SCOPED_TRACE(who.toStdString());
        // The sockets are kept in the vector so that all four stay open together and hear the same
        // two changes.
        sockets.push_back(std::make_unique<LiveSocket>());
        ASSERT_TRUE(sockets.back()->isOpen());
        const QList<int> ids = sockets.back()->join("realtime:catalogue-" + who, tokenOf(who), bindings);
        ASSERT_EQ(ids.size(), 3);
        everyChange.append(ids.first());
        // Each socket waits for its system frame before anything is written; a change made before
        // the subscription is running could pass unheard.
        ASSERT_FALSE(sockets.back()->next(QStringLiteral("system")).isEmpty());
    }

    // Shop A's staff changes the cost; then shop B's product changes, which only the stranger
    // (B's customer) may see. Changes reach a socket in order, so the stranger's first change
    // tells whether A's came through.
    ASSERT_EQ(
        write("staffA", "PATCH", "/rest/v1/products?id=eq.{PA}", R"({"capital_cost": 6.29, "profit": 3.71})")
            .rows,
        1);
    su("update products set stock = stock + 1 where id = '{PB}'");

    for (int i = 0; i < people.size(); ++i) {
        SCOPED_TRACE(people.at(i).toStdString());
        const QJsonArray frame = sockets.at(i)->next(QStringLiteral("postgres_changes"));
        ASSERT_FALSE(frame.isEmpty());
        // A channel frame is an array of join reference, reference, topic, event and payload, so
        // the payload sits at index 4.
        const QJsonObject payload = frame.at(4).toObject();
        const QJsonObject data = payload[QLatin1String("data")].toObject();
        // If shop A's change had leaked to the stranger, it would have arrived first and its id
        // would be {PA} instead of {PB}.
        const QString product = people.at(i) == QLatin1String("stranger") ? fill("{PB}") : fill("{PA}");
        EXPECT_EQ(data[QLatin1String("record")][QLatin1String("id")].toString(), product);
        // Only the unfiltered binding matched: filters on the secrets match nothing.
        EXPECT_EQ(payload[QLatin1String("ids")].toArray(), (QJsonArray{everyChange.at(i)}));
        QSet<QString> keys;
        collectKeys(data[QLatin1String("record")], &keys);
        collectKeys(data[QLatin1String("old_record")], &keys);
        // The columns list carries column names as values under "name", where collectKeys would
        // find only the word "name", so they are added by hand.
        for (const QJsonValue &column : data[QLatin1String("columns")].toArray())
            keys.insert(column[QLatin1String("name")].toString());
        // Shows that the record's keys were really collected; without it an empty payload would
        // pass the checks for missing secrets. Those checks run for the owner and staff too, who
        // read their costs through the views and not from the live catalogue.
        EXPECT_TRUE(keys.contains(QStringLiteral("price")));
        for (const QString &secret : kSecretKeys)
            EXPECT_FALSE(keys.contains(secret));
    }
}
