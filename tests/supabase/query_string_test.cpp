// Exact query strings and headers of every filter, order and write form.
#include "supabase/client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using supabase::Client;
using supabase::OrderOptions;
using supabase::QueryBuilder;

namespace {

// One row of the table below. A fresh builder goes through build, and the query string it then
// reports must equal expected byte for byte, percent-escapes included.
struct QueryCase
{
    // Becomes the suffix of the test name, so it must be unique within the table and made of
    // letters, digits and underscores.
    const char *name;
    std::function<void(QueryBuilder &)> build;
    const char *expected;
};

// Nothing is sent: the test reads the string straight from the builder. GoogleTest makes a new
// fixture, and with it a new client, for each row.
class QueryStringTest : public ::testing::TestWithParam<QueryCase>
{
protected:
    Client client{QUrl(QStringLiteral("https://abcdefgh.supabase.co")), QStringLiteral("sb_publishable_x")};
};

TEST_P(QueryStringTest, EncodesExactly)
{
    // The table name does not show in the query string, which is why no row expects "orders" by
    // itself.
    QueryBuilder builder = client.from(QStringLiteral("orders"));
    GetParam().build(builder);
    EXPECT_EQ(builder.queryString().toStdString(), std::string(GetParam().expected));
}

// The lambdas can use this without a capture because it has static storage. It encodes with a Z
// suffix and with milliseconds, even when they are zero.
const QDateTime kMay1 = QDateTime(QDate(2026, 5, 1), QTime(9, 30), Qt::UTC);

// Parameters come out in call order, joined by &, while an & or = inside a value becomes %26 or
// %3D and cannot start a new parameter. A range counts both ends: range(40, 59) gives 59 - 40 + 1
// = 20, hence limit=20. The last argument turns the row's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Filters, QueryStringTest,
    ::testing::Values(
        QueryCase{"select_strips_space_outside_quotes",
                  [](auto &b) { b.select(QStringLiteral(" id, name ,\"full name\" , users!customer_id( name )")); },
                  "select=id%2Cname%2C%22full%20name%22%2Cusers%21customer_id%28name%29"},
        QueryCase{"eq_text", [](auto &b) { b.eq(QStringLiteral("status"), QStringLiteral("paid")); }, "status=eq.paid"},
        QueryCase{"neq_int", [](auto &b) { b.neq(QStringLiteral("total"), 10); }, "total=neq.10"},
        QueryCase{"gt_double_shortest", [](auto &b) { b.gt(QStringLiteral("total"), 0.1); }, "total=gt.0.1"},
        QueryCase{"gte_utc_time", [](auto &b) { b.gte(QStringLiteral("created_at"), kMay1); },
                  "created_at=gte.2026-05-01T09%3A30%3A00.000Z"},
        QueryCase{"lt_lte", [](auto &b) { b.lt(QStringLiteral("a"), 1).lte(QStringLiteral("b"), -2.5); },
                  "a=lt.1&b=lte.-2.5"},
        QueryCase{"plus_sign_escaped", [](auto &b) { b.eq(QStringLiteral("phone"), QStringLiteral("+15550100")); },
                  "phone=eq.%2B15550100"},
        QueryCase{"value_cannot_add_parameters",
                  [](auto &b) { b.eq(QStringLiteral("name"), QStringLiteral("a&limit=1#x")); },
                  "name=eq.a%26limit%3D1%23x"},
        QueryCase{"arabic_value_utf8", [](auto &b) { b.eq(QStringLiteral("name"), QStringLiteral("شاي")); },
                  "name=eq.%D8%B4%D8%A7%D9%8A"},
        QueryCase{"like_star_kept", [](auto &b) { b.like(QStringLiteral("name"), QStringLiteral("*abc*")); },
                  "name=like.*abc*"},
        QueryCase{"ilike_percent_space", [](auto &b) { b.ilike(QStringLiteral("name"), QStringLiteral("%a b%")); },
                  "name=ilike.%25a%20b%25"},
        QueryCase{"is_null_and_true",
                  [](auto &b) { b.is(QStringLiteral("deleted_at"), QVariant()).is(QStringLiteral("paid"), true); },
                  "deleted_at=is.null&paid=is.true"},
        QueryCase{"in_numbers_deduplicated", [](auto &b) { b.in(QStringLiteral("id"), {1, 2, 3, 2}); },
                  "id=in.%281%2C2%2C3%29"},
        QueryCase{"in_quotes_and_escapes",
                  [](auto &b) {
                      // Decoded, the list reads ("a,b",c,"say \"hi\"","back\\slash","f(x)","").
                      // Items holding a comma, quote, backslash or bracket are quoted, since those
                      // characters would otherwise break up the list; inner quotes and backslashes
                      // get a backslash. The plain c stays bare, and a null QString becomes ""
                      // instead of dropping out.
                      b.in(QStringLiteral("name"), {QStringLiteral("a,b"), QStringLiteral("c"),
                                                    QStringLiteral("say \"hi\""), QStringLiteral("back\\slash"),
                                                    QStringLiteral("f(x)"), QString()});
                  },
                  "name=in.%28%22a%2Cb%22%2Cc%2C%22say%20%5C%22hi%5C%22%22%2C%22back%5C%5Cslash%22%2C"
                  "%22f%28x%29%22%2C%22%22%29"},
        QueryCase{"contains_array_literal",
                  [](auto &b) { b.contains(QStringLiteral("tags"), QStringList{QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("x,y")}); },
                  "tags=cs.%7Ba%2C%22b%20c%22%2C%22x%2Cy%22%7D"},
        QueryCase{"contains_json",
                  [](auto &b) { b.contains(QStringLiteral("meta"), QVariantMap{{QStringLiteral("k"), 1}}); },
                  "meta=cs.%7B%22k%22%3A1%7D"},
        QueryCase{"contains_range",
                  [](auto &b) { b.contains(QStringLiteral("during"), QStringLiteral("[2020-01-01,2020-02-01)")); },
                  "during=cs.%5B2020-01-01%2C2020-02-01%29"},
        QueryCase{"contained_by", [](auto &b) { b.containedBy(QStringLiteral("tags"), QStringList{QStringLiteral("a")}); },
                  "tags=cd.%7Ba%7D"},
        QueryCase{"not_forms",
                  [](auto &b) {
                      // The operator arrives as text, yet the value is still formatted to suit it:
                      // the list for "in" gets its brackets, and the invalid QVariant for "is"
                      // becomes null.
                      b.not_(QStringLiteral("status"), QStringLiteral("eq"), QStringLiteral("paid"))
                          .not_(QStringLiteral("id"), QStringLiteral("in"), QVariantList{1, 2})
                          .not_(QStringLiteral("deleted_at"), QStringLiteral("is"), QVariant());
                  },
                  "status=not.eq.paid&id=not.in.%281%2C2%29&deleted_at=not.is.null"},
        QueryCase{"or_top_level", [](auto &b) { b.or_(QStringLiteral("status.eq.paid,total.gt.100")); },
                  "or=%28status.eq.paid%2Ctotal.gt.100%29"},
        QueryCase{"or_with_quoted_value",
                  [](auto &b) {
                      // or_ takes ready-made filter text and cannot tell a comma in a value from
                      // one between conditions. The caller therefore quotes the value first, which
                      // gives (name.eq."a,b",id.eq.1).
                      b.or_(QStringLiteral("name.eq.") + QueryBuilder::quote(QStringLiteral("a,b")) + QStringLiteral(",id.eq.1"));
                  },
                  "or=%28name.eq.%22a%2Cb%22%2Cid.eq.1%29"},
        QueryCase{"or_on_embed", [](auto &b) { b.or_(QStringLiteral("qty.gt.5,qty.lt.1"), QStringLiteral("order_items")); },
                  "order_items.or=%28qty.gt.5%2Cqty.lt.1%29"},
        QueryCase{"and_nested", [](auto &b) { b.and_(QStringLiteral("total.gte.0,or(a.eq.1,b.eq.2)")); },
                  "and=%28total.gte.0%2Cor%28a.eq.1%2Cb.eq.2%29%29"},
        QueryCase{"embedded_filter_column", [](auto &b) { b.eq(QStringLiteral("order_items.status"), QStringLiteral("open")); },
                  "order_items.status=eq.open"},
        QueryCase{"order_several_columns_nulls",
                  [](auto &b) {
                      // Repeated calls extend one order parameter, in call order, so created_at
                      // sorts first. The first option picks asc or desc, the second nullsfirst or
                      // nullslast. Left unset, as in the call for name, the second adds no suffix.
                      b.order(QStringLiteral("created_at"), OrderOptions{false, false, {}})
                          .order(QStringLiteral("name"))
                          .order(QStringLiteral("rank"), OrderOptions{true, true, {}});
                  },
                  "order=created_at.desc.nullslast%2Cname.asc%2Crank.asc.nullsfirst"},
        QueryCase{"order_on_embed",
                  [](auto &b) { b.order(QStringLiteral("created_at"), OrderOptions{false, {}, QStringLiteral("order_items")}); },
                  "order_items.order=created_at.desc"},
        QueryCase{"limit_and_embedded_limit",
                  [](auto &b) { b.limit(20).limit(5, QStringLiteral("order_items")); },
                  "limit=20&order_items.limit=5"},
        QueryCase{"range_is_offset_and_limit", [](auto &b) { b.range(40, 59); }, "offset=40&limit=20"},
        QueryCase{"insert_many_lists_union_of_columns",
                  [](auto &b) {
                      // The rows have different keys, so the columns parameter lists the union,
                      // "a","b", though the first row has no b. The select() afterwards adds its
                      // own parameter and leaves the insert in place.
                      b.insert(QJsonArray{QJsonObject{{QStringLiteral("a"), 1}},
                                          QJsonObject{{QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}}})
                          .select();
                  },
                  "columns=%22a%22%2C%22b%22&select=*"},
        QueryCase{"upsert_on_conflict",
                  [](auto &b) {
                      // The space after the comma is stripped before encoding. A single object,
                      // unlike the array above, adds no columns parameter.
                      b.upsert(QJsonObject{{QStringLiteral("shop_id"), 1}}, QStringLiteral("shop_id, customer_id"));
                  },
                  "on_conflict=shop_id%2Ccustomer_id"}),
    [](const ::testing::TestParamInfo<QueryCase> &info) { return std::string(info.param.name); });

// Returns the first header whose name matches exactly, case included. A missing header gives an
// empty value, which is how the table below states that a header is absent.
QByteArray headerOf(const QueryBuilder &builder, const QByteArray &name)
{
    for (const auto &header : builder.headers())
        if (header.first == name)
            return header.second;
    return {};
}

TEST(QueryHeaders, MethodsProfilesAndPreferences)
{
    Client client(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("key"));
    struct Case
    {
        // Held by value: filling the vector from an initializer list copies the rows, so a builder
        // has to be copyable with its state.
        QueryBuilder builder;
        // profileHeader says which header must carry the schema: Accept-Profile for GET and HEAD,
        // Content-Profile for the writes.
        QByteArray method, profileHeader, prefer, accept;
    };
    const QJsonObject row{{QStringLiteral("a"), 1}};
    // A select() after a write keeps the write's method and turns return=minimal into
    // return=representation. Prefer is compared as one string, so the order of its parts matters:
    // resolution comes before return, and return before count.
    const std::vector<Case> cases{
        {client.from(QStringLiteral("t")).select(), "GET", "Accept-Profile", "", ""},
        {client.from(QStringLiteral("t")).select(QStringLiteral("*"), supabase::Count::Exact, true), "HEAD",
         "Accept-Profile", "count=exact", ""},
        {client.from(QStringLiteral("t")).select().single(), "GET", "Accept-Profile", "",
         "application/vnd.pgrst.object+json"},
        {client.from(QStringLiteral("t")).insert(row), "POST", "Content-Profile", "return=minimal", ""},
        {client.from(QStringLiteral("t")).insert(row).select(), "POST", "Content-Profile",
         "return=representation", ""},
        {client.from(QStringLiteral("t")).upsert(row, QStringLiteral("a")).select(), "POST",
         "Content-Profile", "resolution=merge-duplicates, return=representation", ""},
        {client.from(QStringLiteral("t")).upsert(row, {}, true), "POST", "Content-Profile",
         "resolution=ignore-duplicates, return=minimal", ""},
        {client.from(QStringLiteral("t"))
             .update(row)
             .eq(QStringLiteral("id"), 1)
             .select(QStringLiteral("*"), supabase::Count::Exact),
         "PATCH", "Content-Profile", "return=representation, count=exact", ""},
        {client.from(QStringLiteral("t")).delete_().eq(QStringLiteral("id"), 1), "DELETE", "Content-Profile",
         "return=minimal", ""},
    };
    for (const Case &c : cases) {
        // The rows share one test body, so the method and Prefer value tell which of them failed.
        SCOPED_TRACE(c.method.toStdString() + " " + c.prefer.toStdString());
        EXPECT_EQ(c.builder.method(), c.method);
        // No row sets a schema, so this also pins the default, "public".
        EXPECT_EQ(headerOf(c.builder, c.profileHeader), "public");
        EXPECT_EQ(headerOf(c.builder, "Prefer"), c.prefer);
        EXPECT_EQ(headerOf(c.builder, "Accept"), c.accept);
    }
}

TEST(StorageKey, FirstHostLabel)
{
    EXPECT_EQ(Client::defaultStorageKey(QUrl(QStringLiteral("https://abcdefgh.supabase.co"))),
              QStringLiteral("sb-abcdefgh-auth-token"));
    EXPECT_EQ(Client::defaultStorageKey(QUrl(QStringLiteral("http://127.0.0.1:54321"))),
              QStringLiteral("sb-127-auth-token"));
}

} // namespace
