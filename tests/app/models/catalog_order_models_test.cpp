/*
 * Checks how JSON rows for products, orders, order lines and payment proofs become models, and the
 * selling, status and naming rules built on them. The row builders give complete input, and the
 * tests remove, replace or nest values to reach defaults, fallbacks and format errors. Derived
 * rules are tested on models rebuilt from an edited copy of Fields, or on copies made by copyWith.
 * A product is also written out with toMap and read back, which ties the two directions together.
 */
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/product_model.h"
#include "model_test_support.h"

#include <QJsonDocument>

using namespace modeltest;

namespace {

// The values are picked to be telling: a low-stock threshold with a fraction, a fractional stock
// and a creation time with milliseconds.
QJsonObject productRow()
{
    return QJsonDocument::fromJson(R"({
        "id": "p1", "shop_id": "s1", "name_ar": "سكر", "name_fr": "Sucre", "price": 100,
        "unit_type": "par_unite", "stock": 12.5, "photo_url": "http://img/p1.jpg", "barcode": "1234567890123",
        "capital_cost": 80, "profit": 20, "discount_active": true, "discount_value": 30,
        "debt_banned": true, "sell_by_half": true, "low_stock_threshold": 2.9,
        "expiry_date": "2024-07-15", "is_available": true, "created_at": "2024-01-01T10:00:00.123Z",
        "created_stock": 20, "out_of_stock_at": "2024-02-01T00:00:00Z"})")
        .object();
}

// The line has a photo of its own and another inside the joined product, with different addresses,
// so a test can tell which one was used.
QJsonObject itemRow()
{
    return QJsonDocument::fromJson(R"({
        "id": "i1", "order_id": "o1", "product_id": "p1", "product_name_ar": "سكر",
        "product_name_fr": "Sucre", "unit_type": "par_kg", "quantity": 1.25, "unit_price": 40,
        "subtotal": 50, "photo_url": "http://img/own.jpg", "products": {"photo_url": "http://img/now.jpg"}})")
        .object();
}

QJsonObject orderRow()
{
    QJsonObject o = QJsonDocument::fromJson(R"({
        "id": "o1", "shop_id": "s1", "customer_id": "c1", "offline_customer_id": null,
        "status": "accepted", "total": 500, "note": "sans sucre", "is_paid": true, "is_credit": true,
        "is_manual": false, "credit_amount": 200, "prep_deadline": "2024-03-01T10:30:00Z",
        "cancel_reason": "x", "cancel_note": "y", "created_at": "2024-03-01T10:00:00.654321+00:00",
        "customer_name": "Ali", "customer_phone": "+222", "customer_photo_url": "http://p",
        "shop_name": "Boutique", "updated_at": "2024-03-01T10:05:00Z"})")
                        .object();
    // The second line differs in its id and in having a null product, which leaves only its own
    // photo to show.
    QJsonObject second = itemRow();
    second.insert("id", "i2");
    second.insert("products", QJsonValue::Null);
    o.insert("order_items", QJsonArray{itemRow(), second});
    return o;
}

QJsonObject proofRow()
{
    return QJsonDocument::fromJson(R"({
        "id": "pp1", "shop_id": "s1", "customer_id": "c1", "order_id": "o1", "type": "order",
        "bank": "bankily", "bank_phone": "22334455", "image_url": "http://img/r.jpg", "amount": 300,
        "status": "pending", "reject_reason": null, "created_at": "2024-03-01T11:00:00Z",
        "customer_name": "Ali", "customer_photo_url": null, "shop_name": "Boutique"})")
        .object();
}

TEST(ProductModel, ReadsRow)
{
    const ProductModel p = ProductModel::fromMap(productRow());
    EXPECT_EQ(p.nameAr(), "سكر");
    EXPECT_EQ(p.price(), 100.0_dec);
    EXPECT_EQ(p.stock(), 12.5_dec);
    // The threshold becomes a whole number by dropping the fraction, so 2.9 gives 2 and not 3.
    EXPECT_EQ(p.lowStockThreshold(), 2);
    EXPECT_EQ(p.createdStock(), 20_dec);
    EXPECT_TRUE(p.isAvailable());
    EXPECT_EQ(p.createdAt(), utc(2024, 1, 1, 10, 0, 0, 123));
    // A plain date is read as local midnight of that day.
    EXPECT_EQ(iso(*p.expiryDate()), "2024-07-15T00:00:00.000");
    EXPECT_EQ(*p.outOfStockAt(), utc(2024, 2, 1));

    QJsonObject row = productRow();
    // Neither value is a real date: one is a word and the other names a 31st of February. Both
    // must read as empty without failing the row.
    row.insert("expiry_date", "bientôt");
    row.insert("out_of_stock_at", "2024-02-31");
    row.insert("low_stock_threshold", -3.7);
    for (const char *k : {"capital_cost", "profit", "discount_active", "discount_value", "debt_banned",
                          "sell_by_half", "is_available", "created_stock", "photo_url", "barcode"})
        row.remove(QLatin1String(k));
    const ProductModel lenient = ProductModel::fromMap(row);
    EXPECT_FALSE(lenient.expiryDate().has_value());
    EXPECT_FALSE(lenient.outOfStockAt().has_value());
    // A product without an expiry date does not expire, not even by 2100.
    EXPECT_FALSE(lenient.isExpired(utc(2100, 1, 1)));
    // The fraction is dropped towards zero: -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ(lenient.lowStockThreshold(), -3);
    EXPECT_EQ(lenient.capitalCost(), 0.0_dec);
    EXPECT_FALSE(lenient.discountActive());
    // A missing is_available reads as not available; the round trip in the toMap test relies on
    // this default.
    EXPECT_FALSE(lenient.isAvailable());
    EXPECT_FALSE(lenient.createdStock().has_value());
}

TEST(ProductModel, KeyRules)
{
    // expiry_date and out_of_stock_at are left out of this table because text that is no date is
    // accepted for them; the loop below covers them.
    expectKeyRules<ProductModel>(productRow(), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"name_ar", Type::Text, Need::Required},
        {"name_fr", Type::Text, Need::Required},
        {"price", Type::Number, Need::Required},
        {"unit_type", Type::Text, Need::Required},
        {"stock", Type::Number, Need::Required},
        {"photo_url", Type::Text, Need::Optional},
        {"barcode", Type::Text, Need::Optional},
        {"capital_cost", Type::Number, Need::Optional},
        {"profit", Type::Number, Need::Optional},
        {"discount_active", Type::Bool, Need::Optional},
        {"discount_value", Type::Number, Need::Optional},
        {"debt_banned", Type::Bool, Need::Optional},
        {"sell_by_half", Type::Bool, Need::Optional},
        {"low_stock_threshold", Type::Number, Need::Optional},
        {"is_available", Type::Bool, Need::Optional},
        {"created_at", Type::Time, Need::Required},
        {"created_stock", Type::Number, Need::Optional},
    });
    // Lenient timestamps: only a value that is not text is refused.
    for (const char *key : {"expiry_date", "out_of_stock_at"}) {
        // The number looks like a date but is not text, so it is refused, and the error names the
        // key.
        QJsonObject row = productRow();
        row.insert(QLatin1String(key), 20240715);
        expectFormatError<ProductModel>(row, QLatin1String(key));
    }
}

TEST(ProductModel, SellingRules)
{
    const ProductModel base = ProductModel::fromMap(productRow());
    // Rebuilds the base product from an edited copy of its Fields, so each case changes only what
    // its edit sets.
    auto with = [&](auto edit) {
        ProductModel::Fields f = base.fields();
        edit(f);
        return ProductModel(f);
    };
    // One price case on the base price of 100: whether the discount is on, its amount and the
    // price to pay.
    struct Price
    {
        bool active;
        Decimal value;
        Decimal effective;
    };
    // An active discount is an amount taken off the price: 100 - 30 is 70. The result stops at 0
    // for a discount of 150, and a discount of -5 is ignored and does not raise the price to 105.
    for (const Price &c :
         {Price{true, 30_dec, 70_dec}, Price{true, 150_dec, 0_dec}, Price{true, 0_dec, 100_dec},
          Price{false, 30_dec, 100_dec}, Price{true, -5_dec, 100_dec}, Price{true, 99.99_dec, 0.01_dec}}) {
        EXPECT_EQ(
            with([&](auto &f) { f.discountActive = c.active, f.discountValue = c.value; }).effectivePrice(),
            c.effective);
    }
    // One quantity case: the unit, the sell-by-half flag, the expected step and whether the
    // product is sold by weight.
    struct Step
    {
        const char *unit;
        bool half;
        Decimal step;
        bool byWeight;
    };
    // The unit decides first: "par_kg" steps by 0.25 whatever the half flag says. For the other
    // units tried the flag chooses between 0.5 and 1, and an unfamiliar unit such as "box" behaves
    // like "par_unite".
    for (const Step &s : {Step{"par_kg", true, 0.25_dec, true}, Step{"par_kg", false, 0.25_dec, true},
                          Step{"par_unite", true, 0.5_dec, false}, Step{"par_unite", false, 1_dec, false},
                          Step{"box", false, 1_dec, false}, Step{"box", true, 0.5_dec, false}}) {
        const auto p = with([&](auto &f) { f.unitType = s.unit, f.sellByHalf = s.half; });
        EXPECT_EQ(p.qtyStep(), s.step) << s.unit;
        EXPECT_EQ(p.isByWeight(), s.byWeight) << s.unit;
        // The starting quantity is 1 in each case, whatever the step.
        EXPECT_EQ(p.qtyDefault(), 1_dec);
    }
    EXPECT_EQ(base.localName("ar"), "سكر");
    EXPECT_EQ(base.localName("fr"), "Sucre");
    // A language with no name of its own falls back to the French one.
    EXPECT_EQ(base.localName("en"), "Sucre");

    // Sold through its expiry day as the backend counts days (UTC), whatever the local zone.
    const ProductModel today = with([](auto &f) { f.expiryDate = local(2024, 7, 15); });
    EXPECT_FALSE(today.isExpired(utc(2024, 7, 15, 12)));
    // The last millisecond of the expiry day in UTC still counts as sellable; the next one does
    // not.
    EXPECT_FALSE(today.isExpired(utc(2024, 7, 15, 23, 59, 59, 999)));
    EXPECT_TRUE(today.isExpired(utc(2024, 7, 16)));
    // 03:59 on the 16th at UTC+4 is 23:59 on the 15th in UTC, so the product is still on sale
    // although the local date has moved on.
    EXPECT_FALSE(today.isExpired(local(2024, 7, 16, 3, 59)));
}

TEST(ProductModel, ToMapWritesTheFormRow)
{
    const ProductModel p = ProductModel::fromMap(productRow());
    const QJsonObject m = p.toMap();
    QStringList keys = m.keys();
    QStringList expected = ProductModel::mapKeys();
    // The full row has 21 keys and the five listed below are not written, which leaves 16. A new
    // form field has to be added to toMap, to mapKeys and to this count.
    EXPECT_EQ(expected.size(), 16);
    // Only the set of keys matters here, so both lists are sorted before they are compared.
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    for (const char *never : {"id", "is_available", "created_at", "created_stock", "out_of_stock_at"})
        EXPECT_FALSE(m.contains(QLatin1String(never))) << never;
    EXPECT_EQ(m.value("expiry_date").toString(), "2024-07-15");
    EXPECT_EQ(m.value("price").toDouble(), 100.0);
    // The threshold is written as the model holds it, already cut from 2.9 to 2.
    EXPECT_EQ(m.value("low_stock_threshold").toInteger(), 2);
    EXPECT_EQ(m.value("photo_url").toString(), "http://img/p1.jpg");
    EXPECT_TRUE(m.value("discount_active").toBool());

    // The date as stored: a UTC expiry late in the day keeps its UTC date.
    ProductModel::Fields f = p.fields();
    // 23:30 UTC on the 15th is 03:30 on the 16th at UTC+4, so converting to local time before
    // writing would store the wrong day.
    f.expiryDate = utc(2024, 7, 15, 23, 30);
    f.photoUrl.reset();
    f.barcode.reset();
    EXPECT_EQ(ProductModel(f).toMap().value("expiry_date").toString(), "2024-07-15");
    // An empty optional is written as an explicit null. isNull is false for a missing key, so this
    // also proves that the key is there.
    EXPECT_TRUE(ProductModel(f).toMap().value("photo_url").isNull());
    EXPECT_TRUE(ProductModel(f).toMap().value("barcode").isNull());
    f.expiryDate.reset();
    EXPECT_TRUE(ProductModel(f).toMap().value("expiry_date").isNull());

    // Written and read back (as the stored cart does), the form's fields survive.
    QJsonObject back = p.toMap();
    // fromMap requires id and created_at but toMap leaves them out, so they must be added before
    // the row can be read back.
    back.insert("id", p.id());
    back.insert("created_at", "2024-01-01T10:00:00.123Z");
    ProductModel::Fields again = ProductModel::fromMap(back).fields();
    ProductModel::Fields original = p.fields();
    // These three are not written by toMap either, so the expected copy takes the values that
    // fromMap gives to missing keys: not available, and two empty optionals.
    original.isAvailable = false;
    original.createdStock.reset();
    original.outOfStockAt.reset();
    EXPECT_EQ(again, original);
}

TEST(OrderModel, ReadsRowWithLines)
{
    const OrderModel o = OrderModel::fromMap(orderRow());
    EXPECT_EQ(o.status(), "accepted");
    EXPECT_EQ(o.total(), 500.0_dec);
    // The fraction .654321 is cut to 654 milliseconds.
    EXPECT_EQ(o.createdAt(), utc(2024, 3, 1, 10, 0, 0, 654));
    EXPECT_EQ(o.prepDeadline(), utc(2024, 3, 1, 10, 30));
    EXPECT_FALSE(o.offlineCustomerId().has_value());
    // The checks below index into the list, so a wrong size has to stop the test here.
    ASSERT_EQ(o.orderItems().size(), 2);
    // The joined product's photo wins over the one stored on the line; the second line has no
    // joined product and shows its own.
    EXPECT_EQ(o.orderItems()[0].photoUrl(), "http://img/now.jpg");
    EXPECT_EQ(o.orderItems()[1].photoUrl(), "http://img/own.jpg");
    EXPECT_EQ(o.orderItems()[0].quantity(), 1.25_dec);
    EXPECT_EQ(o.orderItems()[0].localName("ar"), "سكر");
    EXPECT_EQ(o.orderItems()[0].localName("fr"), "Sucre");

    // An order without its lines reads as having an empty list, and a null customer_id becomes
    // empty text, not an empty optional.
    QJsonObject bare = orderRow();
    bare.remove("order_items");
    bare.insert("customer_id", QJsonValue::Null);
    const OrderModel b = OrderModel::fromMap(bare);
    EXPECT_TRUE(b.orderItems().isEmpty());
    EXPECT_EQ(b.customerId(), "");

    // Here the joined product is present but has no photo, and the line's own photo is used again.
    QJsonObject noPhoto = itemRow();
    noPhoto.insert("products", QJsonObject{});
    EXPECT_EQ(OrderItemModel::fromMap(noPhoto).photoUrl(), "http://img/own.jpg");
}

TEST(OrderModel, KeyRules)
{
    // customer_id is optional, as is offline_customer_id, but updated_at is required along with
    // created_at.
    expectKeyRules<OrderModel>(orderRow(), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"customer_id", Type::Text, Need::Optional},
        {"offline_customer_id", Type::Text, Need::Optional},
        {"status", Type::Text, Need::Required},
        {"total", Type::Number, Need::Required},
        {"note", Type::Text, Need::Optional},
        {"is_paid", Type::Bool, Need::Optional},
        {"is_credit", Type::Bool, Need::Optional},
        {"is_manual", Type::Bool, Need::Optional},
        {"credit_amount", Type::Number, Need::Optional},
        {"prep_deadline", Type::Time, Need::Optional},
        {"cancel_reason", Type::Text, Need::Optional},
        {"cancel_note", Type::Text, Need::Optional},
        {"created_at", Type::Time, Need::Required},
        {"customer_name", Type::Text, Need::Optional},
        {"customer_phone", Type::Text, Need::Optional},
        {"customer_photo_url", Type::Text, Need::Optional},
        {"shop_name", Type::Text, Need::Optional},
        {"order_items", Type::List, Need::Optional},
        {"updated_at", Type::Time, Need::Required},
    });
    // product_id may be missing, while the names, unit and amounts must be on the line itself.
    expectKeyRules<OrderItemModel>(itemRow(), {
        {"id", Type::Text, Need::Required},
        {"order_id", Type::Text, Need::Required},
        {"product_id", Type::Text, Need::Optional},
        {"product_name_ar", Type::Text, Need::Required},
        {"product_name_fr", Type::Text, Need::Required},
        {"unit_type", Type::Text, Need::Required},
        {"quantity", Type::Number, Need::Required},
        {"unit_price", Type::Number, Need::Required},
        {"subtotal", Type::Number, Need::Required},
        {"photo_url", Type::Text, Need::Optional},
        {"products", Type::Map, Need::Optional},
    });
    // A bad line fails the whole order.
    QJsonObject badLine = orderRow();
    // A line that lacks a key is reported by that key alone, "subtotal", with no index. A line
    // that is not an object at all is reported by its zero-based position, "order_items[1]".
    QJsonObject line = itemRow();
    line.remove("subtotal");
    badLine.insert("order_items", QJsonArray{itemRow(), line});
    expectFormatError<OrderModel>(badLine, "subtotal");
    badLine.insert("order_items", QJsonArray{itemRow(), 5});
    expectFormatError<OrderModel>(badLine, "order_items[1]");
    // A wrong type inside the joined product fails the line, even though a missing photo there is
    // accepted.
    QJsonObject badPhoto = itemRow();
    badPhoto.insert("products", QJsonObject{{"photo_url", true}});
    expectFormatError<OrderItemModel>(badPhoto, "products.photo_url");
}

TEST(OrderModel, DerivedRules)
{
    const OrderModel base = OrderModel::fromMap(orderRow());
    auto with = [&](auto edit) {
        OrderModel::Fields f = base.fields();
        edit(f);
        return OrderModel(f);
    };
    // One status text and the answer expected from each of the seven status checks.
    struct Status
    {
        const char *status;
        bool pending, accepted, ready, completed, cancelled, withdrawn, history;
    };
    // Each status sets its own flag, except "preparing", which sets none of them. History covers
    // the three end states: completed, cancelled and withdrawn.
    for (const Status &s : {Status{"pending", 1, 0, 0, 0, 0, 0, 0}, Status{"accepted", 0, 1, 0, 0, 0, 0, 0},
                            Status{"preparing", 0, 0, 0, 0, 0, 0, 0}, Status{"ready", 0, 0, 1, 0, 0, 0, 0},
                            Status{"completed", 0, 0, 0, 1, 0, 0, 1}, Status{"cancelled", 0, 0, 0, 0, 1, 0, 1},
                            Status{"withdrawn", 0, 0, 0, 0, 0, 1, 1}}) {
        SCOPED_TRACE(s.status);
        const OrderModel o = base.copyWith(s.status);
        EXPECT_EQ(o.isPending(), s.pending);
        EXPECT_EQ(o.isAccepted(), s.accepted);
        EXPECT_EQ(o.isReady(), s.ready);
        EXPECT_EQ(o.isCompleted(), s.completed);
        EXPECT_EQ(o.isCancelled(), s.cancelled);
        EXPECT_EQ(o.isWithdrawn(), s.withdrawn);
        EXPECT_EQ(o.isHistory(), s.history);
        // copyWith must change the status and leave the other fields alone.
        OrderModel::Fields expected = base.fields();
        expected.status = s.status;
        EXPECT_EQ(o.fields(), expected);
    }

    // One payment case: order total, part taken on credit and part paid.
    struct Paid
    {
        Decimal total, credit, paid;
    };
    // The paid part is the total minus the credit, kept between 0 and the total: 500 - 200 is 300,
    // a credit of 700 gives 0 and a credit of -100 gives 500, not 600. The 0.3 - 0.1 case must
    // give exactly 0.2.
    for (const Paid &p :
         {Paid{500_dec, 200_dec, 300_dec}, Paid{500_dec, 0_dec, 500_dec}, Paid{500_dec, 700_dec, 0_dec},
          Paid{500_dec, -100_dec, 500_dec}, Paid{0.3_dec, 0.1_dec, 0.2_dec}}) {
        EXPECT_EQ(with([&](auto &f) { f.total = p.total, f.creditAmount = p.credit; }).paidAmount(), p.paid);
        // cashPart has to agree with paidAmount in each of these cases.
        EXPECT_EQ(with([&](auto &f) { f.total = p.total, f.creditAmount = p.credit; }).cashPart(), p.paid);
    }

    // One naming case: the customer id, the stored name, the note and the name to show, which may
    // be empty.
    struct Name
    {
        const char *customerId;
        std::optional<QString> customerName;
        std::optional<QString> note;
        std::optional<QString> shown;
    };
    // The note stands in for the name only when there is no customer id. It is trimmed first, so "
    // Mariem \n" shows "Mariem", and a note that is blank or just "POS" gives no name. With the id
    // "c1" and no stored name the result stays empty, even though the note says "Mariem".
    for (const Name &n : {Name{"", std::nullopt, "  Mariem \n", "Mariem"}, Name{"", std::nullopt, "POS", {}},
                          Name{"", std::nullopt, " POS ", {}}, Name{"", std::nullopt, "   ", {}},
                          Name{"", std::nullopt, std::nullopt, {}}, Name{"c1", "Ali", "Mariem", "Ali"},
                          Name{"c1", std::nullopt, "Mariem", {}}}) {
        const OrderModel o = with([&](auto &f) {
            f.customerId = n.customerId, f.customerName = n.customerName, f.note = n.note;
        });
        EXPECT_EQ(o.displayCustomerName(), n.shown);
    }

    // The arguments are the status, the credit flag and whether the label is in Arabic. Credit
    // changes the label of an accepted order, while the "preparing" label below stays plain with
    // the flag set. An unknown status such as "lost" comes back as it is.
    EXPECT_EQ(OrderModel::statusLabel("accepted", true, true), "مقبول بالدين");
    EXPECT_EQ(OrderModel::statusLabel("accepted", true, false), "Accepté à crédit");
    EXPECT_EQ(OrderModel::statusLabel("accepted", false, false), "Accepté");
    EXPECT_EQ(OrderModel::statusLabel("withdrawn", false, true), "متراجَع عنه");
    EXPECT_EQ(OrderModel::statusLabel("preparing", true, false), "En préparation");
    EXPECT_EQ(OrderModel::statusLabel("lost", false, false), "lost");
}

TEST(PaymentProofModel, ReadsRowKeyRulesAndKinds)
{
    const PaymentProofModel p = PaymentProofModel::fromMap(proofRow());
    EXPECT_EQ(p.bank(), "bankily");
    EXPECT_EQ(p.amount(), 300.0_dec);
    EXPECT_TRUE(p.isOrder());
    EXPECT_TRUE(p.isPending());
    EXPECT_FALSE(p.isRejected());
    EXPECT_FALSE(p.rejectReason().has_value());

    // Only "order" makes a proof an order payment; "debt", an unknown type and an empty one do
    // not. The status is replaced too, so the pending and rejected checks must both flip, and the
    // reason may stay null on a rejected proof.
    for (const char *type : {"debt", "other", ""}) {
        QJsonObject row = proofRow();
        row.insert("type", type);
        row.insert("status", "rejected");
        const PaymentProofModel d = PaymentProofModel::fromMap(row);
        EXPECT_FALSE(d.isOrder()) << type;
        EXPECT_TRUE(d.isRejected());
        EXPECT_FALSE(d.isPending());
    }

    // The amount, the bank and the image are required, but order_id is optional, so a proof need
    // not belong to an order.
    expectKeyRules<PaymentProofModel>(proofRow(), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"customer_id", Type::Text, Need::Required},
        {"order_id", Type::Text, Need::Optional},
        {"type", Type::Text, Need::Required},
        {"bank", Type::Text, Need::Required},
        {"bank_phone", Type::Text, Need::Required},
        {"image_url", Type::Text, Need::Required},
        {"amount", Type::Number, Need::Required},
        {"status", Type::Text, Need::Required},
        {"reject_reason", Type::Text, Need::Optional},
        {"created_at", Type::Time, Need::Required},
        {"customer_name", Type::Text, Need::Optional},
        {"customer_photo_url", Type::Text, Need::Optional},
        {"shop_name", Type::Text, Need::Optional},
    });
}

} // namespace
