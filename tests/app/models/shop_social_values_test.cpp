/*
 * Checks four values in two directions. The shop preview and the rating summary are read from JSON
 * rows, first by value and then through the shared key rules, which spoil one key at a time. The
 * report evidence and the chat snapshot are written out as JSON and compared with whole objects,
 * so an extra key fails as surely as a missing one. Absent data is treated differently by each:
 * zeros or empty text when reading, left-out keys in the evidence, explicit nulls in the chat.
 */
#include "data/models/chat_snapshot.h"
#include "data/models/rating_summary.h"
#include "data/models/report_evidence.h"
#include "data/models/shop_preview_model.h"
#include "model_test_support.h"

#include <QJsonDocument>
#include <QVariantMap>

using namespace modeltest;

namespace {

// Malformed text comes back as an empty object without an error, so a broken fixture shows up as
// missing keys.
QJsonObject row(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Used for the value checks and again as the good row for the key rules, so it has to stay
// readable by the model. The fraction in customer_count is there on purpose.
const char *previewJson = R"({"id": "s1", "shop_name": "Marché du Nord", "photo_url": null, "is_open": true,
    "phone": "+22236000014", "customer_count": 12.9, "rating": 4.5, "rating_count": 2})";

TEST(ShopPreviewModel, ReadsPreviewAndKeyRules)
{
    const ShopPreviewModel p = ShopPreviewModel::fromMap(row(previewJson));
    EXPECT_EQ(p.id(), "s1");
    EXPECT_EQ(p.shopName(), "Marché du Nord");
    EXPECT_FALSE(p.photoUrl().has_value());
    EXPECT_TRUE(p.isOpen());
    EXPECT_EQ(p.phone(), "+22236000014");
    // 12.9 is cut to 12; rounding would give 13.
    EXPECT_EQ(p.customerCount(), 12);
    EXPECT_EQ(p.rating(), 4.5_dec);
    EXPECT_EQ(p.ratingCount(), 2);

    // The id is the one key a preview can't do without. With nothing else present, texts are
    // empty, numbers are zero and the shop reads as closed.
    const ShopPreviewModel bare = ShopPreviewModel::fromMap(QJsonObject{{"id", "s2"}});
    EXPECT_EQ(bare.shopName(), "");
    EXPECT_FALSE(bare.isOpen());
    EXPECT_EQ(bare.customerCount(), 0);
    EXPECT_EQ(bare.rating(), 0.0_dec);
    EXPECT_EQ(bare.ratingCount(), 0);

    // The two counts are listed as Number, not Integer: the Integer rule expects 3.5 to be
    // refused, whereas these keys accept a fraction and drop it.
    const std::vector<KeyRule> rules{
        {"id", Type::Text, Need::Required},        {"shop_name", Type::Text, Need::Optional},
        {"photo_url", Type::Text, Need::Optional}, {"is_open", Type::Bool, Need::Optional},
        {"phone", Type::Text, Need::Optional},     {"customer_count", Type::Number, Need::Optional},
        {"rating", Type::Number, Need::Optional},  {"rating_count", Type::Number, Need::Optional},
    };
    expectKeyRules<ShopPreviewModel>(row(previewJson), rules);
}

// The count is cut to a whole number like the preview's, 2.7 becoming 2. None of the three keys is
// required.
TEST(RatingSummary, ReadsStarsWithZeroForWhatIsMissing)
{
    const RatingSummary full = RatingSummary::fromMap(row(R"({"avg": 4.5, "count": 2.7, "mine": 3})"));
    EXPECT_EQ(full.average, 4.5_dec);
    EXPECT_EQ(full.count, 2);
    EXPECT_EQ(full.mine, 3);
    // Covers null and missing in one row: avg and mine are null, count is absent, and the result
    // must equal a default summary.
    EXPECT_EQ(RatingSummary::fromMap(row(R"({"avg": null, "mine": null})")), RatingSummary());
    const std::vector<KeyRule> rules{
        {"avg", Type::Number, Need::Optional},
        {"count", Type::Number, Need::Optional},
        {"mine", Type::Number, Need::Optional},
    };
    expectKeyRules<RatingSummary>(row(R"({"avg": 4.5, "count": 2, "mine": 3})"), rules);
}

// The snapshot has a key only for evidence that was set. When nothing goes into it, the result is
// no snapshot at all, not an empty object.
TEST(ReportEvidence, TheSnapshotHoldsOnlyWhatWasGiven)
{
    struct Case
    {
        const char *name;
        ReportEvidence evidence;
        std::optional<QJsonObject> snapshot;
    };
    ReportEvidence products;
    // Set next to the product ids to show that the summary stays out of the snapshot: the expected
    // object below holds product_ids alone.
    products.summary = QStringLiteral("Produits signalés : Lait");
    products.productIds = {QStringLiteral("p3"), QStringLiteral("p1")};
    ReportEvidence shop;
    shop.impersonatedShopId = QStringLiteral("s1");
    shop.impersonatedShopName = QStringLiteral("Boutique Nour");
    ReportEvidence code;
    code.impersonatedShopCode = QStringLiteral("KV-AB12-CD34");
    ReportEvidence order;
    order.orderTotal = 10.5_dec;
    // Copies the order evidence, so this case differs from the previous one only by the customer's
    // name.
    ReportEvidence orderOfAli = order;
    orderOfAli.customerName = QStringLiteral("Ali");
    ReportEvidence summaryOnly;
    summaryOnly.summary = QStringLiteral("S");
    // Product ids must come out as they were given, p3 before p1, because JSON arrays compare in
    // order.
    const Case cases[] = {
        {"products in tick order", products, QJsonObject{{"product_ids", QJsonArray{"p3", "p1"}}}},
        {"a chosen shop", shop,
         QJsonObject{{"impersonated_shop_id", "s1"}, {"impersonated_shop_name", "Boutique Nour"}}},
        {"a typed code", code, QJsonObject{{"impersonated_shop_code", "KV-AB12-CD34"}}},
        {"an order without a name", order, QJsonObject{{"order_total", 10.5}}},
        {"an order", orderOfAli, QJsonObject{{"order_total", 10.5}, {"customer_name", "Ali"}}},
        {"a summary alone", summaryOnly, std::nullopt},
        {"nothing", ReportEvidence(), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.evidence.snapshot(), c.snapshot) << c.name;
        // Nothing to look into when there is no snapshot, as for a summary alone.
        if (const auto snapshot = c.evidence.snapshot())
            EXPECT_FALSE(snapshot->contains("_summary")) << c.name;
    }
}

// The same conversation is reported from each side. The flag that comes first decides whether the
// other party is written under shop_id and shop_name or under customer_id and customer_name; the
// message rows stay the same.
TEST(ChatSnapshot, NamesTheOtherSideAndEachMessagesSender)
{
    // Every message belongs to shop s1 and customer c1 and has the same time, so only the sender,
    // content and image vary. The 250 milliseconds must survive into the date text.
    const auto message = [](const char *id, const char *sender, std::optional<QString> content,
                            std::optional<QString> image) {
        MessageModel::Fields f;
        f.id = QString::fromLatin1(id);
        f.shopId = QStringLiteral("s1");
        f.customerId = QStringLiteral("c1");
        f.senderId = QString::fromLatin1(sender);
        f.content = std::move(content);
        f.imageUrl = std::move(image);
        f.createdAt = utc(2024, 3, 1, 10, 0, 0, 250);
        return MessageModel(f);
    };
    // Three shapes of message: text without an image, an image without text, and text with an
    // image that is set but empty. The last must count as having no image.
    const QList<MessageModel> messages{message("m1", "s1", QStringLiteral("Bonjour"), std::nullopt),
                                       message("m2", "c1", std::nullopt, QStringLiteral("http://i")),
                                       message("m3", "c1", QStringLiteral("x"), QString())};
    // Expected for both snapshots. A message from s1 is marked "shop" and one from c1 "customer",
    // whoever reports. Absent content is written as null instead of being dropped.
    const QJsonArray rows{QJsonObject{{"date", "2024-03-01T10:00:00.250Z"},
                                      {"sender", "shop"},
                                      {"content", "Bonjour"},
                                      {"has_image", false}},
                          QJsonObject{{"date", "2024-03-01T10:00:00.250Z"},
                                      {"sender", "customer"},
                                      {"content", QJsonValue()},
                                      {"has_image", true}},
                          QJsonObject{{"date", "2024-03-01T10:00:00.250Z"},
                                      {"sender", "customer"},
                                      {"content", "x"},
                                      {"has_image", false}}};

    // Filled by position, so the order of values matters. The second value is the other party's
    // id, while the fifth is s1, the shop, in both snapshots; here the two happen to be equal.
    const ChatSnapshot byCustomer{true, "s1", "Alpha", std::nullopt, "s1", messages};
    // With no particular message reported, reported_message_id is still present, as null.
    EXPECT_EQ(byCustomer.toJson(), (QJsonObject{{"kind", "chat"},
                                                {"shop_id", "s1"},
                                                {"shop_name", "Alpha"},
                                                {"reported_message_id", QJsonValue()},
                                                {"messages", rows}}));
    // The shop reports the customer here, so the second value becomes c1 while the fifth remains
    // s1. The reported message, m2, is named by its id, and all three messages are still written.
    const ChatSnapshot byShop{false, "c1", "Ali", QStringLiteral("m2"), "s1", messages};
    EXPECT_EQ(byShop.toJson(), (QJsonObject{{"kind", "chat"},
                                            {"customer_id", "c1"},
                                            {"customer_name", "Ali"},
                                            {"reported_message_id", "m2"},
                                            {"messages", rows}}));
}

} // namespace
