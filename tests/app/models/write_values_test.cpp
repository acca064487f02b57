// What the typed writes send: the columns of each change (only the fields set, null where a
// nullable field is cleared), the order lines' map and the payment kinds' spelling.
#include "data/models/order_line.h"
#include "data/models/row_changes.h"
#include "data/models/sale_payment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Compact output has no spaces and QJsonObject keeps its keys sorted, so the bytes depend on the
// content alone and not on the order in which fields were set. Non-ASCII text is written as UTF-8,
// which lets the Arabic names be compared directly.
QByteArray compactOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A nullable field has three outcomes: left out it gives no key, given an empty std::optional it
// gives null, and given a value it gives that value. Mixing up the first two would either wipe a
// column nobody touched or leave one that should be cleared.
TEST(WriteValuesTest, EachChangeSendsOnlyItsSetColumns)
{
    const QDate day(2026, 4, 30);
    // False and zero are values like any other and must be sent: discountActive = false and
    // discountValue = 0 both have their key. An expense's description set to an empty QString goes
    // out as "", not as null, unlike its cleared category. Whole amounts are written without
    // decimals, 20 and not 20.0, and dates as year-month-day.
    const struct
    {
        const char *what;
        // columns() is called while the table is built, so product, expense, book and profile
        // changes all end up as plain objects and one loop can check them.
        QJsonObject columns;
        QByteArray expected; // keys in QJsonObject's (sorted) order
    } cases[] = {
        {"an empty product change", ProductChanges{}.columns(), "{}"},
        {"a product's price alone", ProductChanges{.price = 12.5_dec}.columns(), R"({"price":12.5})"},
        {"a barcode and an expiry cleared",
         ProductChanges{.barcode = std::optional<QString>(), .expiryDate = std::optional<QDate>()}.columns(),
         R"({"barcode":null,"expiry_date":null})"},
        {"every product column",
         ProductChanges{.nameAr = u"أرز"_s,
                        .nameFr = u"Riz"_s,
                        .price = 20_dec,
                        .unitType = u"par_kg"_s,
                        .barcode = u"6111"_s,
                        .capitalCost = 10.25_dec,
                        .profit = 9.75_dec,
                        .discountActive = false,
                        .discountValue = 0_dec,
                        .debtBanned = true,
                        .sellByHalf = false,
                        .lowStockThreshold = 1,
                        .expiryDate = day,
                        .photoUrl = u"http://x/p.png"_s}
             .columns(),
         R"({"barcode":"6111","capital_cost":10.25,"debt_banned":true,"discount_active":false,)"
         R"("discount_value":0,"expiry_date":"2026-04-30","low_stock_threshold":1,"name_ar":"أرز",)"
         R"("name_fr":"Riz","photo_url":"http://x/p.png","price":20,"profit":9.75,"sell_by_half":false,)"
         R"("unit_type":"par_kg"})"},
        {"an expense's amount", ExpenseChanges{.amount = 30_dec}.columns(), R"({"amount":30})"},
        {"an expense without category or receipt",
         ExpenseChanges{.name = u"Loyer"_s,
                        .amount = 1500.5_dec,
                        .expenseDate = day,
                        .description = QString(),
                        .category = std::optional<QString>(),
                        .receiptUrl = std::optional<QString>()}
             .columns(),
         R"({"amount":1500.5,"category":null,"description":"","expense_date":"2026-04-30",)"
         R"("name":"Loyer","receipt_url":null})"},
        {"an expense's category and receipt",
         ExpenseChanges{.category = u"rent"_s, .receiptUrl = u"http://x/r.png"_s}.columns(),
         R"({"category":"rent","receipt_url":"http://x/r.png"})"},
        {"a book's limit alone", OfflineBookChanges{.creditLimit = 90_dec}.columns(),
         R"({"credit_limit":90})"},
        {"a book closed without expiry",
         OfflineBookChanges{
             .creditEnabled = false, .creditLimit = 50_dec, .creditExpiry = std::optional<QDate>()}
             .columns(),
         R"({"credit_enabled":false,"credit_expiry":null,"credit_limit":50})"},
        {"a book open until a day", OfflineBookChanges{.creditEnabled = true, .creditExpiry = day}.columns(),
         R"({"credit_enabled":true,"credit_expiry":"2026-04-30"})"},
        {"a profile without photo", ProfileChanges{.name = u"a"_s, .phone = u"22"_s}.columns(),
         R"({"name":"a","phone":"22"})"},
        {"a profile with photo",
         ProfileChanges{.name = u"a"_s, .phone = u"22"_s, .photoUrl = u"u"_s}.columns(),
         R"({"name":"a","phone":"22","photo_url":"u"})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compactOf(c.columns), c.expected) << c.what;
}

// OrderLine::of() works out the subtotal as quantity times unit price: 0.45 x 45 = 20.25 and 2 x
// 900 = 1800. A line built field by field keeps the subtotal it was given: 28.5 is sent although 3
// x 10 is 30, so toJson() must not recompute it.
TEST(WriteValuesTest, AnOrderLineSendsTheProceduresMap)
{
    // A line takes its product's id and names.
    const ProductModel rice(ProductModel::Fields{.id = u"p1"_s, .nameAr = u"أرز"_s, .nameFr = u"Riz"_s});
    // The checks after the loop pick rows by index and expect rows 0 and 1 to share product p1
    // while row 2 has p2, so new rows belong at the end.
    const struct
    {
        const char *what;
        OrderLine line;
        QByteArray expected;
    } cases[] = {
        {"priced from its product", OrderLine::of(rice, 0.45_dec, 45_dec, u"par_kg"_s),
         R"({"name_ar":"أرز","name_fr":"Riz","product_id":"p1","quantity":0.45,"subtotal":20.25,)"
         R"("unit_price":45,"unit_type":"par_kg"})"},
        {"in another unit at another price", OrderLine::of(rice, 2_dec, 900_dec, u"par_unite"_s),
         R"({"name_ar":"أرز","name_fr":"Riz","product_id":"p1","quantity":2,"subtotal":1800,)"
         R"("unit_price":900,"unit_type":"par_unite"})"},
        {"with the sender's own subtotal",
         OrderLine{u"p2"_s, 3_dec, 10_dec, u"س"_s, u"S"_s, u"par_unite"_s, 28.5_dec},
         R"({"name_ar":"س","name_fr":"S","product_id":"p2","quantity":3,"subtotal":28.5,)"
         R"("unit_price":10,"unit_type":"par_unite"})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compactOf(c.line.toJson()), c.expected) << c.what;

    // The lines are deliberately out of table order (0, 2, 1), so position 1 of the array must
    // hold row 2. An array sorted by product or regrouped would fail here.
    const QList<OrderLine> lines{cases[0].line, cases[2].line, cases[1].line};
    EXPECT_EQ(orderLinesJson(lines).size(), 3);
    EXPECT_EQ(orderLinesJson(lines).at(1).toObject(), cases[2].line.toJson()) << "in line order";
    // One id comes back per line, duplicates included, so the same product sold in two units is
    // listed twice and the ids stay parallel to the lines.
    EXPECT_EQ(productIdsOf(lines), (QStringList{u"p1"_s, u"p2"_s, u"p1"_s}));
    EXPECT_TRUE(orderLinesJson({}).isEmpty());
}

TEST(WriteValuesTest, PaymentKindsAreSpelledAsTheProceduresTakeThem)
{
    const struct
    {
        SalePayment payment;
        const char *name;
    } cases[] = {{SalePayment::Cash, "cash"}, {SalePayment::Debt, "debt"}, {SalePayment::Part, "part"}};
    for (const auto &c : cases) {
        EXPECT_EQ(salePaymentName(c.payment), QLatin1String(c.name));
        // parseSalePayment() returns an optional, and comparing it with a plain kind holds only
        // when it has a value and that value matches.
        EXPECT_EQ(parseSalePayment(QLatin1String(c.name)), c.payment);
    }
    // Other words give no value, with no fallback to a default kind. This covers the empty text, a
    // different case ("Cash") and "order", which is a valid kind for a payment proof but not for a
    // sale.
    for (const char *other : {"", "Cash", "credit", "order"})
        EXPECT_EQ(parseSalePayment(QLatin1String(other)), std::nullopt) << other;
}

} // namespace
