/*
 * Checks that rows for debts, debt requests, messages, notifications, expenses, losses and the two
 * rankings read into their models. A sample literal goes through row() and fromMap, the values
 * that involve a conversion or a default are asserted, and the same row is passed with a key table
 * to expectKeyRules from the shared test support. The ranking rows have no required key and must
 * read even from an empty object, while the other rows are refused without certain keys. Two
 * further tables cover values worked out from stored fields: a notification's targets and a
 * product's name in a given language.
 */
#include "data/models/debt_model.h"
#include "data/models/debt_request_model.h"
#include "data/models/expense_model.h"
#include "data/models/loss_model.h"
#include "data/models/message_model.h"
#include "data/models/notification_model.h"
#include "data/models/top_customer_stat.h"
#include "data/models/top_product_stat.h"
#include "model_test_support.h"

#include <QJsonDocument>

using namespace modeltest;

namespace {

// A sample that does not parse gives an empty object. Models with required keys then throw, but
// the ranking models accept it and return defaults, so for them only the value checks would reveal
// a broken sample.
QJsonObject row(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

const char *debtJson = R"({"id": "d1", "customer_id": "c1", "shop_id": "s1", "amount": -150,
    "description": "repayment", "created_at": "2024-03-01T10:00:00.25Z", "shop_name": "Boutique"})";
const char *requestJson = R"({"id": "r1", "shop_id": "s1", "customer_id": "c1", "amount": 75.5,
    "description": "pain", "expires_at": "2024-03-02T10:00:00+01:00", "shop_name": "Boutique",
    "status": "pending", "created_at": "2024-03-01T10:00:00Z", "customer_name": "Ali"})";
// The times here come in different forms: read_at has no zone, created_at has a fraction of one
// microsecond, and delivered_at is plain UTC.
const char *messageJson = R"({"id": "m1", "shop_id": "s1", "customer_id": "c1", "sender_id": "s1",
    "content": "مرحبا", "image_url": null, "read_at": "2024-03-01T10:01:00",
    "created_at": "2024-03-01T10:00:00.000001Z", "delivered_at": "2024-03-01T10:00:01Z"})";
const char *notificationJson = R"({"id": "n1", "user_id": "u1", "type": "order_ready", "title": "Prêt",
    "body": "Votre commande est prête", "data": {"order_id": "o1", "n": 2}, "is_read": false,
    "created_at": "2024-03-01T10:00:00Z"})";
const char *expenseJson = R"({"id": "e1", "shop_id": "s1", "name": "Loyer", "amount": 5000,
    "expense_date": "2024-03-01", "description": "", "category": "rent", "receipt_url": null,
    "is_archived": true, "created_at": "2024-03-01T09:00:00Z"})";
const char *lossJson = R"({"id": "l1", "shop_id": "s1", "product_id": "p1", "product_name": "Lait",
    "quantity": 2.5, "cost_price": 40, "reason": "expiry", "loss_date": "2024-03-01",
    "is_archived": false, "created_at": "2024-03-01T09:00:00Z"})";
const char *topCustomerJson = R"({"customer_id": "c1", "offline_customer_id": null, "customer_name": "Ali",
    "photo_url": "http://p", "is_offline": false, "total_purchases": 1234.5, "orders_count": 7.9})";
const char *topProductJson = R"({"product_id": "p1", "name_ar": "سكر", "name_fr": "Sucre",
    "photo_url": null, "total_qty": 12.75, "total_amount": 900, "orders_count": 4})";

TEST(DebtModel, ReadsEntryAndKeyRules)
{
    const DebtModel d = DebtModel::fromMap(row(debtJson));
    EXPECT_EQ(d.amount(), -150.0_dec); // a repayment of 150
    EXPECT_EQ(d.description(), "repayment");
    // The fraction .25 is a quarter of a second, so it reads as 250 milliseconds and not 25.
    EXPECT_EQ(d.createdAt(), utc(2024, 3, 1, 10, 0, 0, 250));
    EXPECT_EQ(d.shopName(), "Boutique");
    expectKeyRules<DebtModel>(row(debtJson), {
        {"id", Type::Text, Need::Required},
        {"customer_id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"amount", Type::Number, Need::Required},
        {"description", Type::Text, Need::Optional},
        {"created_at", Type::Time, Need::Required},
        {"shop_name", Type::Text, Need::Optional},
    });
}

TEST(DebtRequestModel, ReadsRequestAndKeyRules)
{
    const DebtRequestModel r = DebtRequestModel::fromMap(row(requestJson));
    EXPECT_EQ(r.amount(), 75.5_dec);
    EXPECT_EQ(r.expiresAt(), utc(2024, 3, 2, 9));
    // The equality above compares instants only and would also pass for local time at the same
    // moment, so this line is what holds the result to UTC. The sample's 10:00+01:00 becomes
    // 09:00.
    EXPECT_EQ(r.expiresAt().timeSpec(), Qt::UTC);
    expectKeyRules<DebtRequestModel>(row(requestJson), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"customer_id", Type::Text, Need::Required},
        {"amount", Type::Number, Need::Required},
        {"description", Type::Text, Need::Optional},
        {"expires_at", Type::Time, Need::Required},
        {"shop_name", Type::Text, Need::Optional},
        {"status", Type::Text, Need::Optional},
        {"created_at", Type::Time, Need::Required},
        {"customer_name", Type::Text, Need::Optional},
    });
}

TEST(MessageModel, ReadsMessageAndKeyRules)
{
    const MessageModel m = MessageModel::fromMap(row(messageJson));
    EXPECT_EQ(m.content(), "مرحبا");
    EXPECT_FALSE(m.imageUrl().has_value());
    ASSERT_TRUE(m.readAt().has_value());
    // A time written without a zone stays local, although created_at in the same row is UTC, so
    // one message can hold times of both kinds.
    EXPECT_EQ(m.readAt()->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(iso(*m.readAt()), "2024-03-01T10:01:00.000");
    // One microsecond is below the millisecond precision of QDateTime and is dropped, which leaves
    // exactly 10:00:00.
    EXPECT_EQ(m.createdAt(), utc(2024, 3, 1, 10));
    QJsonObject unread = row(messageJson);
    unread.insert("read_at", QJsonValue::Null);
    // A null read_at is a valid row with no read time, not an error.
    EXPECT_FALSE(MessageModel::fromMap(unread).readAt().has_value());
    // content and image_url are both optional, so a message that has only one of them still reads.
    // The sender has to be named apart from the shop and the customer.
    expectKeyRules<MessageModel>(row(messageJson), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"customer_id", Type::Text, Need::Required},
        {"sender_id", Type::Text, Need::Required},
        {"content", Type::Text, Need::Optional},
        {"image_url", Type::Text, Need::Optional},
        {"read_at", Type::Time, Need::Optional},
        {"created_at", Type::Time, Need::Required},
        {"delivered_at", Type::Time, Need::Optional},
    });
}

TEST(NotificationModel, ReadsDefaultsCopyAndKeyRules)
{
    const NotificationModel n = NotificationModel::fromMap(row(notificationJson));
    EXPECT_EQ(n.type(), "order_ready");
    EXPECT_EQ(n.data().value("order_id").toString(), "o1");
    EXPECT_FALSE(n.isRead());

    QJsonObject bare = row(notificationJson);
    // The keys are set to null instead of being removed, to show that a null gets the default:
    // type becomes "general", the texts and the data become empty, and is_read becomes false.
    for (const char *k : {"type", "title", "body", "data", "is_read"})
        bare.insert(QLatin1String(k), QJsonValue::Null);
    const NotificationModel d = NotificationModel::fromMap(bare);
    EXPECT_EQ(d.type(), "general");
    EXPECT_EQ(d.title(), "");
    EXPECT_EQ(d.body(), "");
    EXPECT_TRUE(d.data().isEmpty());
    EXPECT_FALSE(d.isRead());

    // The expected value is the original's fields with one flag changed, so the comparison also
    // catches a copy that loses or alters something else.
    NotificationModel::Fields expected = n.fields();
    expected.isRead = true;
    EXPECT_EQ(n.copyWith(true).fields(), expected);
    // The sample is unread, so setting the flag and clearing it again must give back an equal
    // notification.
    EXPECT_EQ(n.copyWith(true).copyWith(false), n);

    expectKeyRules<NotificationModel>(row(notificationJson), {
        {"id", Type::Text, Need::Required},
        {"user_id", Type::Text, Need::Required},
        {"type", Type::Text, Need::Optional},
        {"title", Type::Text, Need::Optional},
        {"body", Type::Text, Need::Optional},
        {"data", Type::Map, Need::Optional},
        {"is_read", Type::Bool, Need::Optional},
        {"created_at", Type::Time, Need::Required},
    });
}

// What a notification points to is read as text only: the data comes from another user.
TEST(NotificationModel, TargetsAreTextsOrNothing)
{
    // The data keys do not share one spelling: order_id has an underscore while customerId is in
    // camel case. Writing customer_id here would leave the customer target empty.
    const struct
    {
        const char *name;
        QJsonObject data;
        // A missing order is std::nullopt, while a missing route or customer is empty text, so
        // callers have to test for the two in different ways.
        std::optional<QString> orderId;
        QString route, customerId;
    } cases[] = {
        {"all three",
         {{"order_id", "o1"}, {"route", "/shop/clients"}, {"customerId", "c1"}},
         "o1",
         "/shop/clients",
         "c1"},
        {"none", {}, std::nullopt, "", ""},
        {"other types",
         {{"order_id", 5}, {"route", true}, {"customerId", QJsonObject()}},
         std::nullopt,
         "",
         ""},
        {"null order",
         {{"order_id", QJsonValue::Null}, {"route", "/notifications"}},
         std::nullopt,
         "/notifications",
         ""},
    };
    for (const auto &c : cases) {
        // The fields come from a valid notification and only the data is swapped. The model is
        // then built straight from Fields, so these checks reach the target accessors without the
        // odd data passing through fromMap.
        NotificationModel::Fields f = NotificationModel::fromMap(row(notificationJson)).fields();
        f.data = c.data;
        const NotificationModel n(f);
        // Other types are not converted to text: an order_id of 5 gives no order rather than "5",
        // and a route of true gives no route.
        EXPECT_EQ(n.targetOrderId(), c.orderId) << c.name;
        EXPECT_EQ(n.targetRoute(), c.route) << c.name;
        EXPECT_EQ(n.targetCustomerId(), c.customerId) << c.name;
    }
}

TEST(ExpenseAndLossModels, ReadRowsAndKeyRules)
{
    const ExpenseModel e = ExpenseModel::fromMap(row(expenseJson));
    EXPECT_EQ(e.name(), "Loyer");
    EXPECT_EQ(e.expenseDate(), local(2024, 3, 1)); // a plain date reads as local midnight
    EXPECT_EQ(e.expenseDate().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(e.description(), "");
    EXPECT_EQ(e.category(), "rent");
    EXPECT_TRUE(e.isArchived());
    expectKeyRules<ExpenseModel>(row(expenseJson), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"name", Type::Text, Need::Required},
        {"amount", Type::Number, Need::Required},
        {"expense_date", Type::Time, Need::Required},
        {"description", Type::Text, Need::Optional},
        {"category", Type::Text, Need::Optional},
        {"receipt_url", Type::Text, Need::Optional},
        {"is_archived", Type::Bool, Need::Optional},
        {"created_at", Type::Time, Need::Required},
    });

    const LossModel l = LossModel::fromMap(row(lossJson));
    EXPECT_EQ(l.productName(), "Lait");
    // 2.5 times 40 is exactly 100. A quantity cut to a whole number would give 80, so this also
    // shows that fractional quantities are kept.
    EXPECT_EQ(l.quantity() * l.costPrice(), 100.0_dec);
    EXPECT_EQ(l.reason(), "expiry");
    // As with the expense date, a date with no time means local midnight; midnight UTC would be
    // another instant wherever the two differ.
    EXPECT_EQ(l.lossDate(), local(2024, 3, 1));
    // product_id is optional but product_name is required, so a loss with no link to a product
    // still carries a name to show.
    expectKeyRules<LossModel>(row(lossJson), {
        {"id", Type::Text, Need::Required},
        {"shop_id", Type::Text, Need::Required},
        {"product_id", Type::Text, Need::Optional},
        {"product_name", Type::Text, Need::Required},
        {"quantity", Type::Number, Need::Required},
        {"cost_price", Type::Number, Need::Required},
        {"reason", Type::Text, Need::Required},
        {"loss_date", Type::Time, Need::Required},
        {"is_archived", Type::Bool, Need::Optional},
        {"created_at", Type::Time, Need::Required},
    });
}

TEST(RankingRows, ReadWithoutRequiredKeys)
{
    const TopCustomerStat c = TopCustomerStat::fromMap(row(topCustomerJson));
    EXPECT_EQ(c.customerName(), "Ali");
    EXPECT_EQ(c.totalPurchases(), 1234.5_dec);
    // The sample's 7.9 is cut to 7, not rounded to 8.
    EXPECT_EQ(c.ordersCount(), 7);
    // An empty object must read without throwing: the name becomes empty text, the total and the
    // count become 0, is_offline becomes false, and the photo stays absent.
    const TopCustomerStat emptyC = TopCustomerStat::fromMap({});
    EXPECT_EQ(emptyC.customerName(), "");
    EXPECT_FALSE(emptyC.photoUrl().has_value());
    EXPECT_FALSE(emptyC.isOffline());
    EXPECT_EQ(emptyC.totalPurchases(), 0.0_dec);
    EXPECT_EQ(emptyC.ordersCount(), 0);
    // orders_count is listed as a number like the total, though the model returns it whole; a
    // fraction is cut and does not make the row an error.
    expectKeyRules<TopCustomerStat>(row(topCustomerJson), {
        {"customer_id", Type::Text, Need::Optional},
        {"offline_customer_id", Type::Text, Need::Optional},
        {"customer_name", Type::Text, Need::Optional},
        {"photo_url", Type::Text, Need::Optional},
        {"is_offline", Type::Bool, Need::Optional},
        {"total_purchases", Type::Number, Need::Optional},
        {"orders_count", Type::Number, Need::Optional},
    });

    const TopProductStat p = TopProductStat::fromMap(row(topProductJson));
    // The quantity keeps its fraction, unlike the orders count, because products may be sold in
    // parts of a unit.
    EXPECT_EQ(p.totalQty(), 12.75_dec);
    EXPECT_EQ(p.ordersCount(), 4);
    const TopProductStat emptyP = TopProductStat::fromMap({});
    EXPECT_EQ(emptyP.nameAr(), "");
    EXPECT_EQ(emptyP.totalAmount(), 0.0_dec);
    EXPECT_EQ(emptyP.ordersCount(), 0);
    expectKeyRules<TopProductStat>(row(topProductJson), {
        {"product_id", Type::Text, Need::Optional},
        {"name_ar", Type::Text, Need::Optional},
        {"name_fr", Type::Text, Need::Optional},
        {"photo_url", Type::Text, Need::Optional},
        {"total_qty", Type::Number, Need::Optional},
        {"total_amount", Type::Number, Need::Optional},
        {"orders_count", Type::Number, Need::Optional},
    });

    // The two stored names, the language asked for, and the name that must be shown.
    struct Name
    {
        const char *ar, *fr, *lang, *shown;
    };
    // The name in the requested language wins, and the other one is used when it is empty: with no
    // Arabic name, "ar" shows "Sucre". "en" also finds the Arabic name when that is the only one.
    // With both empty the result is empty text, so a caller that needs a label must supply its
    // own.
    for (const Name &n : {Name{"سكر", "Sucre", "ar", "سكر"}, Name{"", "Sucre", "ar", "Sucre"},
                          Name{"سكر", "Sucre", "fr", "Sucre"}, Name{"سكر", "", "fr", "سكر"},
                          Name{"سكر", "", "en", "سكر"}, Name{"", "", "ar", ""}, Name{"", "", "fr", ""}}) {
        // Only the two names are set; the other fields keep their defaults, since the choice of
        // name is tested without going through JSON.
        TopProductStat::Fields f;
        f.nameAr = QString::fromUtf8(n.ar);
        f.nameFr = QString::fromUtf8(n.fr);
        const TopProductStat s(f);
        EXPECT_EQ(s.nameFor(n.lang), QString::fromUtf8(n.shown)) << n.lang;
    }
}

} // namespace
