// The repositories' readings of the shop's live changes: what each delivered payload says, and
// which payloads say nothing usable (the list then reads itself again).
#include "data/repositories/credit_books_repository.h"
#include "data/repositories/finance_repository.h"
#include "data/repositories/orders_repository.h"
#include "data/repositories/stock_repository.h"

#include "supabase/realtime.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Text that doesn't parse, or whose top level isn't an object, gives an empty object and no error.
// A typo in a fixture therefore shows up as a row without keys, which the tables below would count
// as an unusable payload.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The old row defaults to an empty object, so a case that passes only one row checks what a
// decoder does when the old row names nothing.
supabase::PostgresChangePayload payload(const char *event, const char *newRecord,
                                        const char *oldRecord = "{}")
{
    supabase::PostgresChangePayload change;
    change.eventType = QString::fromLatin1(event);
    change.newRecord = json(newRecord);
    change.oldRecord = json(oldRecord);
    return change;
}

// An order change takes its id and archive flag from the new row, or from the old row when the
// event is DELETE. A missing flag reads as not archived, while a missing id leaves no change at
// all.
TEST(LiveChanges, OrderChangesNameTheRowAndItsArchiveFlag)
{
    struct Case
    {
        const char *name;
        supabase::PostgresChangePayload change;
        // Empty when the payload must give no change. In the first delete case the new row carries
        // the id "new" only to prove it is ignored: the result must be o2, archived, from the old
        // row.
        std::optional<OrderChange> expected;
    } cases[] = {
        {"insert", payload("INSERT", R"({"id": "o1", "is_archived": false})"),
         OrderChange{"o1", false, false}},
        {"archived", payload("UPDATE", R"({"id": "o1", "is_archived": true})", R"({"id": "o1"})"),
         OrderChange{"o1", false, true}},
        {"delete reads the old row",
         payload("DELETE", R"({"id": "new"})", R"({"id": "o2", "is_archived": true})"),
         OrderChange{"o2", true, true}},
        {"no archive flag", payload("UPDATE", R"({"id": "o3"})"), OrderChange{"o3", false, false}},
        {"no id", payload("UPDATE", R"({"is_archived": true})"), std::nullopt},
        {"delete without id", payload("DELETE", R"({"id": "o4"})"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<OrderChange> got = OrdersRepository::decodeShopChange(c.change);
        // Has to be fatal: past this point c.expected is dereferenced whenever got holds a value,
        // so both must agree first. A mismatch ends the whole test, and later cases don't run.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->id, c.expected->id);
        EXPECT_EQ(got->deleted, c.expected->deleted);
        EXPECT_EQ(got->archived, c.expected->archived);
    }
}

// Each payload goes through two decoders: the product one reads "id" and the debt one reads
// "customer_id". As with orders, a DELETE is read from the old row, so p4 and c4, given only as a
// new row, yield nothing.
TEST(LiveChanges, ProductAndDebtChangesNameTheirRow)
{
    struct Case
    {
        const char *name;
        supabase::PostgresChangePayload change;
        // Empty: no change read.
        const char *productId;
        // Compared only when a product change was read, so its value has no effect in rows with an
        // empty productId.
        bool deleted;
        const char *customerId;
    } cases[] = {
        {"insert", payload("INSERT", R"({"id": "p1", "customer_id": "c1"})"), "p1", false, "c1"},
        {"update", payload("UPDATE", R"({"id": "p2", "customer_id": "c2"})", R"({"id": "x"})"), "p2", false,
         "c2"},
        {"delete reads the old row", payload("DELETE", R"({})", R"({"id": "p3", "customer_id": "c3"})"), "p3",
         true, "c3"},
        {"nothing named", payload("UPDATE", R"({"name": "x"})"), "", false, ""},
        {"delete without an old row", payload("DELETE", R"({"id": "p4", "customer_id": "c4"})"), "", true,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ProductChange> product = StockRepository::decodeChange(c.change);
        // Looks at the first character of the C string: "" starts with the terminator, which is 0,
        // so no change is expected; "p1" starts with 'p', so one is.
        ASSERT_EQ(product.has_value(), *c.productId != 0);
        if (product) {
            EXPECT_EQ(product->id, QLatin1String(c.productId));
            EXPECT_EQ(product->deleted, c.deleted);
        }
        const std::optional<DebtChange> debt = CreditBooksRepository::decodeDebtChange(c.change);
        ASSERT_EQ(debt.has_value(), *c.customerId != 0);
        if (debt)
            EXPECT_EQ(debt->customerId, QLatin1String(c.customerId));
    }
}

// A proof change carries the whole proof on insert and update, but just the id on delete. A row
// that can't be read as a proof gives no change, even though it has an id.
TEST(LiveChanges, ProofChangesHandTheProofOrItsRemoval)
{
    // Serves both insert and update, and its values are the ones asserted at the end of the test:
    // customer c1, 300.5, confirmed, and a null order_id with type repayment, so that isOrder() is
    // false.
    const char *row = R"({"id": "pp1", "shop_id": "s1", "customer_id": "c1", "order_id": null,
        "type": "repayment", "bank": "bankily", "bank_phone": "22334455", "image_url": "http://img/r.jpg",
        "amount": 300.5, "status": "confirmed", "reject_reason": null,
        "created_at": "2024-03-01T11:00:00Z"})";
    struct Case
    {
        const char *name;
        supabase::PostgresChangePayload change;
        // Whether a change is expected at all. When it is false, the id and removed columns are
        // never compared.
        bool read;
        const char *id;
        bool removed;
    } cases[] = {
        {"insert", payload("INSERT", row), true, "pp1", false},
        {"update", payload("UPDATE", row, R"({"id": "pp1"})"), true, "pp1", false},
        {"delete", payload("DELETE", "{}", R"({"id": "pp2"})"), true, "pp2", true},
        {"delete without id", payload("DELETE", row), false, "", false},
        {"unreadable row", payload("UPDATE", R"({"id": "pp3", "amount": "much"})"), false, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ProofChange> got = FinanceRepository::decodeProofChange(c.change);
        ASSERT_EQ(got.has_value(), c.read);
        if (!got)
            continue;
        EXPECT_EQ(got->id, QLatin1String(c.id));
        // A removal is recognised by the absence of a proof, so a delete must leave the optional
        // empty and an insert or update must fill it.
        ASSERT_EQ(!got->proof.has_value(), c.removed);
        if (got->proof) {
            // The id is held twice, on the change and inside the proof, and the two must match.
            EXPECT_EQ(got->proof->id(), got->id);
            EXPECT_EQ(got->proof->customerId(), QLatin1String("c1"));
            EXPECT_EQ(got->proof->amount(), 300.5_dec);
            EXPECT_EQ(got->proof->proofStatus(), ProofStatus::Confirmed);
            EXPECT_FALSE(got->proof->isOrder());
        }
    }
}

} // namespace
