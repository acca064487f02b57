/*
 * Checks how the credit request, credit offer, book event and offline debt models turn a JSON row
 * into typed fields. Each model's test parses a sample literal with row(), asserts the values read
 * from it, then hands the same row and a table of KeyRule entries to expectKeyRules from the
 * shared test support. Variants are made by editing a fresh copy of the parsed row, so the samples
 * stay intact and one case cannot leak into the next. The two models with an optional stamp also
 * share a template check of which stamps are dropped and which make the row an error.
 */
#include "data/models/book_event_model.h"
#include "data/models/credit_offer_model.h"
#include "data/models/credit_request_model.h"
#include "data/models/offline_debt_model.h"
#include "model_test_support.h"

#include <QJsonDocument>

using namespace modeltest;

namespace {

// Text that fails to parse gives a null document, whose object() is empty, so a typo in a sample
// shows up as missing keys rather than as a parse error.
QJsonObject row(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

const char *requestJson = R"({"id": "r1", "shop_id": "s1", "customer_id": "c1", "kind": "close",
    "status": "pending", "created_at": "2024-03-01T10:00:00Z", "resolved_at": null,
    "offer_limit": null, "offer_expiry": null, "users": {"name": "Ali", "photo_url": "http://p"}})";
const char *offerJson = R"({"id": "o1", "shop_id": "s1", "kind": "offer", "offer_limit": 1500.5,
    "offer_expiry": "2026-12-31"})";
// The +01:00 offset makes 10:00 here 09:00 UTC, which tells a reader that applies the offset from
// one that ignores it.
const char *eventJson = R"({"id": "l1", "shop_id": "s1", "customer_id": "c1", "type": "credit_limit_changed",
    "description": "500 UM", "created_at": "2024-03-01T10:00:00+01:00"})";
const char *offlineDebtJson = R"({"id": "d1", "offline_customer_id": "oc1", "shop_id": "s1", "amount": -40.25,
    "description": "repayment", "created_at": "2024-03-01T10:00:00"})";

TEST(CreditRequestModel, ReadsRequestWithItsCustomerAndKeyRules)
{
    const CreditRequestModel r = CreditRequestModel::fromMap(row(requestJson));
    EXPECT_EQ(r.id(), "r1");
    EXPECT_EQ(r.customerId(), "c1");
    EXPECT_TRUE(r.isClosing());
    EXPECT_EQ(r.createdAt(), utc(2024, 3, 1, 10));
    EXPECT_EQ(r.customerName(), "Ali");
    EXPECT_EQ(r.customerPhotoUrl(), "http://p");

    // A customer the row rules hide comes as a null embed: no name, no photo.
    QJsonObject hidden = row(requestJson);
    hidden.insert("users", QJsonValue::Null);
    EXPECT_FALSE(CreditRequestModel::fromMap(hidden).customerName().has_value());
    QJsonObject badName = row(requestJson);
    badName.insert("users", QJsonObject{{"name", 5}});
    // A name of the wrong type is an error, not a missing name, and the key reported is the dotted
    // path into the embedded object.
    expectFormatError<CreditRequestModel>(badName, "users.name");

    const std::vector<KeyRule> rules{
        {"id", Type::Text, Need::Required},          {"shop_id", Type::Text, Need::Required},
        {"customer_id", Type::Text, Need::Required}, {"kind", Type::Text, Need::Optional},
        {"status", Type::Text, Need::Optional},      {"created_at", Type::Time, Need::Required},
        {"users", Type::Map, Need::Optional},
    };
    expectKeyRules<CreditRequestModel>(row(requestJson), rules);
}

// Null, absent and empty kinds all count as Open. The match is case-sensitive, so "Close" falls to
// Other together with unknown words such as "extend".
TEST(CreditRequestModel, KindsAsTheBookReadsThem)
{
    struct Case
    {
        QJsonValue kind;
        CreditRequestModel::Kind expected;
    };
    const Case cases[] = {
        {QJsonValue::Null, CreditRequestModel::Kind::Open},
        {QJsonValue(QJsonValue::Undefined), CreditRequestModel::Kind::Open},
        {"", CreditRequestModel::Kind::Open},
        {"open", CreditRequestModel::Kind::Open},
        {"close", CreditRequestModel::Kind::Close},
        {"offer", CreditRequestModel::Kind::Offer},
        {"Close", CreditRequestModel::Kind::Other},
        {"extend", CreditRequestModel::Kind::Other},
    };
    for (const Case &c : cases) {
        QJsonObject r = row(requestJson);
        // Undefined stands for an absent key, so null and missing are exercised as two separate
        // inputs.
        if (c.kind.isUndefined())
            r.remove("kind");
        else
            r.insert("kind", c.kind);
        const CreditRequestModel request = CreditRequestModel::fromMap(r);
        EXPECT_EQ(request.kind(), c.expected) << c.kind.toString().toStdString();
        EXPECT_EQ(request.isClosing(), c.expected == CreditRequestModel::Kind::Close);
    }
}

TEST(CreditOfferModel, ReadsTermsAsReceivedAndKeyRules)
{
    const CreditOfferModel o = CreditOfferModel::fromMap(row(offerJson));
    EXPECT_EQ(o.id(), "o1");
    EXPECT_EQ(o.shopId(), "s1");
    EXPECT_EQ(o.limit(), 1500.5_dec);
    EXPECT_EQ(o.expiry(), "2026-12-31");

    QJsonObject bare = row(offerJson);
    bare.remove("offer_limit");
    bare.insert("offer_expiry", QJsonValue::Null);
    const CreditOfferModel b = CreditOfferModel::fromMap(bare);
    // A missing limit reads as 0 while a null expiry stays empty: a caller can tell that there is
    // no expiry, but cannot tell a missing limit from a limit of 0.
    EXPECT_EQ(b.limit(), 0.0_dec);
    EXPECT_FALSE(b.expiry().has_value());

    const std::vector<KeyRule> rules{
        {"id", Type::Text, Need::Required},           {"shop_id", Type::Text, Need::Required},
        {"kind", Type::Text, Need::Optional},         {"offer_limit", Type::Number, Need::Optional},
        {"offer_expiry", Type::Text, Need::Optional},
    };
    expectKeyRules<CreditOfferModel>(row(offerJson), rules);
}

// The stamp of a book's event or entry: a time that does not read leaves the row out (or unsorted),
// a value that is no text is a broken row.
template<class Model> void expectLenientStamp(const char *json)
{
    struct Case
    {
        const char *name;
        QJsonValue value;
        bool present;
    };
    // "2024-02-30" has the right shape but names no real day. It must give no stamp, just as
    // "soon" does, instead of rolling over to 1 March.
    const Case cases[] = {
        {"missing", QJsonValue(QJsonValue::Undefined), false},
        {"null", QJsonValue::Null, false},
        {"not a date", QStringLiteral("soon"), false},
        {"no such day", QStringLiteral("2024-02-30"), false},
        {"a date", QStringLiteral("2024-03-05"), true},
    };
    for (const Case &c : cases) {
        QJsonObject r = row(json);
        if (c.value.isUndefined())
            r.remove("created_at");
        else
            r.insert("created_at", c.value);
        EXPECT_EQ(Model::fromMap(r).createdAt().has_value(), c.present) << c.name;
    }
    QJsonObject number = row(json);
    number.insert("created_at", 7);
    expectFormatError<Model>(number, "created_at");
}

TEST(BookEventModel, ReadsEventAndKeyRules)
{
    const BookEventModel e = BookEventModel::fromMap(row(eventJson));
    EXPECT_EQ(e.type(), "credit_limit_changed");
    EXPECT_EQ(e.description(), "500 UM");
    // ASSERT ends the test here on failure, so the dereference below never meets an empty
    // optional.
    ASSERT_TRUE(e.createdAt().has_value());
    EXPECT_EQ(*e.createdAt(), utc(2024, 3, 1, 9));

    QJsonObject bare = row(eventJson);
    bare.remove("type");
    bare.insert("description", QJsonValue::Null);
    EXPECT_EQ(BookEventModel::fromMap(bare).type(), "");
    EXPECT_FALSE(BookEventModel::fromMap(bare).description().has_value());

    // created_at is not in this table because its rule is neither plain required nor plain
    // optional; expectLenientStamp covers it below.
    const std::vector<KeyRule> rules{
        {"type", Type::Text, Need::Optional},
        {"description", Type::Text, Need::Optional},
    };
    expectKeyRules<BookEventModel>(row(eventJson), rules);
    expectLenientStamp<BookEventModel>(eventJson);
}

TEST(OfflineDebtModel, ReadsEntryAndKeyRules)
{
    const OfflineDebtModel d = OfflineDebtModel::fromMap(row(offlineDebtJson));
    EXPECT_EQ(d.amount(), -40.25_dec);
    EXPECT_EQ(d.description(), "repayment");
    ASSERT_TRUE(d.createdAt().has_value());
    // The sample's stamp names no zone, so it must stay local wall time; reading it as UTC would
    // mean another instant wherever local time is not UTC.
    EXPECT_EQ(d.createdAt()->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(iso(*d.createdAt()), "2024-03-01T10:00:00.000");

    const std::vector<KeyRule> rules{
        {"amount", Type::Number, Need::Required},
        {"description", Type::Text, Need::Optional},
    };
    expectKeyRules<OfflineDebtModel>(row(offlineDebtJson), rules);
    expectLenientStamp<OfflineDebtModel>(offlineDebtJson);
}

} // namespace
