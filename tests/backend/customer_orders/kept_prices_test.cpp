// An edit keeps the price an order was placed at for the quantity already on it, and prices what
// it adds as a new order would: the total, the credit part and the book follow.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace rulestest;

namespace {

QString keptPlacedId(const Reply &r)
{
    return QString::fromUtf8(r.body).trimmed().remove(QLatin1Char('"'));
}

class KeptPrices : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Oil at 120 less a discount of 15: 105.
        su("update shops set is_open = true where id = '{A}';"
           "update shop_customers set credit_enabled = true, credit_limit = 5000 "
           " where shop_id = '{A}' and customer_id = '{CUST}';"
           "delete from debts;"
           "update products set price = 120, discount_active = true, discount_value = 15, stock = 50 "
           " where id = '{PA}'");
    }
    Reply rpc(const QString &who, const QString &name, const QString &args)
    {
        return rest(who, "POST", QStringLiteral("/rest/v1/rpc/") + name, args);
    }
    static QString items(double quantity, double price)
    {
        return QStringLiteral(R"([{"product_id": "{PA}", "quantity": %1, "unit_price": %2}])")
            .arg(quantity)
            .arg(price);
    }
    Reply edit(const QString &order, double quantity, double price)
    {
        return rpc("customer", "edit_order",
                   QStringLiteral(R"({"p_order_id": "%1", "p_items": %2, "p_note": null})")
                       .arg(order, items(quantity, price)));
    }
    // What the customer reads of its order: "<total> <credit part> | <quantity>x<unit price>=<subtotal>, ..."
    QString seen(const QString &order)
    {
        const Reply r = rest("customer", "GET",
                             QStringLiteral("/rest/v1/orders?id=eq.%1&select=total,credit_amount,"
                                            "order_items(quantity,unit_price,subtotal)")
                                 .arg(order));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        const QJsonObject row = r.json().array().at(0).toObject();
        QStringList lines;
        for (const QJsonValue &line : row.value(QLatin1String("order_items")).toArray()) {
            const QJsonObject l = line.toObject();
            lines.append(QStringLiteral("%1x%2=%3")
                             .arg(l.value(QLatin1String("quantity")).toDouble())
                             .arg(l.value(QLatin1String("unit_price")).toDouble())
                             .arg(l.value(QLatin1String("subtotal")).toDouble()));
        }
        lines.sort();
        return QStringLiteral("%1 %2 | %3")
            .arg(row.value(QLatin1String("total")).toDouble())
            .arg(row.value(QLatin1String("credit_amount")).toDouble())
            .arg(lines.join(QLatin1String(", ")));
    }
};

TEST_F(KeptPrices, AKeptPriceCoversOnlyTheQuantityAlreadyOrdered)
{
    const QString order =
        keptPlacedId(rpc("customer", "place_order",
                         QStringLiteral(R"({"p_shop_id": "{A}", "p_items": %1, "p_note": null,
                                                        "p_payment_kind": "debt"})")
                             .arg(items(1, 105))));
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(seen(order), "105 105 | 1x105=105");

    // The shop withdraws the discount and raises the price.
    EXPECT_EQ(write("shopA", "PATCH", "/rest/v1/products?id=eq.{PA}&shop_id=eq.{A}",
                    R"({"discount_active": false, "discount_value": 0, "price": 200})")
                  .rows,
              1);

    // Ten at the old 105: the one ordered keeps it, the nine added cost 200 each.
    const Reply raised = edit(order, 10, 105);
    EXPECT_EQ(raised.status, 204) << raised.body.constData();
    EXPECT_EQ(seen(order), "1905 1905 | 1x105=105, 9x200=1800");
    EXPECT_EQ(one("select string_agg(amount::float8 || ' ' || description, ',' order by created_at, amount) "
                  "from debts"),
              "105 credit_purchase,1800 credit_purchase");
    // A fresh order of ten costs what the nine added cost each.
    const QString fresh =
        keptPlacedId(rpc("customer", "place_order",
                         QStringLiteral(R"({"p_shop_id": "{A}", "p_items": %1, "p_note": null,
                                                        "p_payment_kind": "debt"})")
                             .arg(items(10, 105))));
    EXPECT_EQ(seen(fresh), "2000 2000 | 10x200=2000");

    // Sent again at 105, five keep it for the one the order holds at 105; the rest are today's.
    EXPECT_EQ(edit(order, 5, 105).status, 204);
    EXPECT_EQ(seen(order), "905 905 | 1x105=105, 4x200=800");
    // Sent at 200, the order's four at 200 keep it, and nothing is kept at 105.
    EXPECT_EQ(edit(order, 3, 200).status, 204);
    EXPECT_EQ(seen(order), "600 600 | 3x200=600");
    // The book follows: 600 for this order, 2000 for the fresh one.
    EXPECT_EQ(one("select sum(amount)::float8 from debts"), "2600");
}

} // namespace
