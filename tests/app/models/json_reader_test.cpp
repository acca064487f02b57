#include "model_test_support.h"

#include <QJsonDocument>

#include <functional>

using namespace modeltest;

namespace {

struct TimestampCase
{
    const char *text;
    QDateTime expected; // invalid: the text must be refused
};

// Tests run with TZ=Asia/Dubai (UTC+4, no daylight saving) so local and UTC readings differ.
TEST(ParseIsoTimestamp, KeepsZoneStateAsWritten)
{
    const std::vector<TimestampCase> cases = {
        {"2024-03-05", local(2024, 3, 5)},
        {"2024-03-05T10:20:30", local(2024, 3, 5, 10, 20, 30)},
        {"2024-03-05 10:20", local(2024, 3, 5, 10, 20)},
        {"2024-03-05T10:20:30.5", local(2024, 3, 5, 10, 20, 30, 500)},
        {"2024-03-05T10:20:30Z", utc(2024, 3, 5, 10, 20, 30)},
        {"2024-03-05T10:20:30z", utc(2024, 3, 5, 10, 20, 30)},
        {"2024-03-05T10:20:30.123456+00:00", utc(2024, 3, 5, 10, 20, 30, 123)},
        {"2024-03-05T10:20:30.12+00:00", utc(2024, 3, 5, 10, 20, 30, 120)},
        {"2024-03-05 10:20:30.5+02", utc(2024, 3, 5, 8, 20, 30, 500)},
        {"2024-03-05T10:20:30.1-0130", utc(2024, 3, 5, 11, 50, 30, 100)},
        {"2024-03-05T23:59:59.999999Z", utc(2024, 3, 5, 23, 59, 59, 999)},
        {"2024-12-31T23:30:00-01:00", utc(2025, 1, 1, 0, 30)},
        {"2024-02-29T00:00:00Z", utc(2024, 2, 29)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = parseIsoTimestamp(QString::fromUtf8(c.text));
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->timeSpec(), c.expected.timeSpec());
        EXPECT_EQ(iso(*t), iso(c.expected));
    }
}

TEST(ParseIsoTimestamp, RefusesWhatIsNotATimestamp)
{
    const char *bad[] = {
        "", "soon", "2023-02-29", "2024-13-01", "2024-3-5", "24-03-05", "2024-03-05T25:00:00",
        "2024-03-05T10:61", "2024-03-05T10:20:60", "2024-03-05T10:20:30.1234567Z", "2024-03-05Z",
        "2024-03-05T10:20:30+24:00", "2024-03-05T10:20:30+02:75", "0000-01-01", " 2024-03-05",
        "2024-03-05T", "٢٠٢٤-٠٣-٠٥", "2024-03-05T10:20:30Zjunk",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseIsoTimestamp(QString::fromUtf8(text)).has_value());
    }
}

TEST(JsonReader, ReadsEachTypeStrictly)
{
    const QJsonObject row = QJsonDocument::fromJson(R"({
        "t": "x", "n": 2.5, "i": 3, "w": 3.0, "b": true, "ts": "2024-01-02T03:04:05Z",
        "o": {"k": 1}, "l": [1, 2], "nil": null, "bad_ts": "later", "big": 1e12,
        "neg": -7.9})").object();
    const JsonReader r(row, "Probe");
    EXPECT_EQ(r.text("t"), "x");
    EXPECT_EQ(r.text("nil", "d"), "d");
    EXPECT_EQ(r.text("absent", "d"), "d");
    EXPECT_FALSE(r.optText("nil").has_value());
    EXPECT_DOUBLE_EQ(r.number("n"), 2.5);
    EXPECT_DOUBLE_EQ(r.number("i"), 3.0);
    EXPECT_EQ(r.optInteger("i"), 3);
    EXPECT_EQ(r.optInteger("w"), 3);
    EXPECT_EQ(r.truncatedInteger("n", 0), 2);
    EXPECT_EQ(r.truncatedInteger("neg", 0), -7);
    EXPECT_EQ(r.truncatedInteger("absent", 9), 9);
    EXPECT_TRUE(r.boolean("b", false));
    EXPECT_TRUE(r.boolean("nil", true));
    EXPECT_EQ(r.timestamp("ts"), utc(2024, 1, 2, 3, 4, 5));
    EXPECT_FALSE(r.lenientTimestamp("bad_ts").has_value());
    EXPECT_FALSE(r.lenientTimestamp("nil").has_value());
    EXPECT_EQ(r.optObject("o")->value("k").toInt(), 1);
    EXPECT_EQ(r.optArray("l").size(), 2);
    EXPECT_TRUE(r.optArray("nil").isEmpty());

    struct Refusal
    {
        const char *key;
        std::function<void()> read;
    };
    const std::vector<Refusal> refusals = {
        {"nil", [&] { r.text("nil"); }},
        {"absent", [&] { r.number("absent"); }},
        {"n", [&] { r.text("n"); }},
        {"t", [&] { r.optNumber("t"); }},
        {"n", [&] { r.optInteger("n"); }},
        {"big", [&] { r.optInteger("big"); }},
        {"big", [&] { r.truncatedInteger("big", 0); }},
        {"t", [&] { r.boolean("t", false); }},
        {"bad_ts", [&] { r.optTimestamp("bad_ts"); }},
        {"n", [&] { r.lenientTimestamp("n"); }},
        {"l", [&] { r.optObject("l"); }},
        {"o", [&] { r.optArray("o"); }},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.key);
        try {
            refusal.read();
            ADD_FAILURE() << "no error";
        } catch (const ModelFormatError &e) {
            EXPECT_EQ(e.key(), QLatin1String(refusal.key));
            EXPECT_EQ(e.model(), "Probe");
            EXPECT_TRUE(e.toString().contains(QLatin1String(refusal.key)));
        }
    }
}

TEST(ModelFormatError, TextNamesModelKeyAndProblem)
{
    const ModelFormatError e(QStringLiteral("ShopModel"), QStringLiteral("users.name"),
                             QStringLiteral("expected text, got number"));
    EXPECT_STREQ(e.what(), "ModelFormatError(model: ShopModel, key: users.name, problem: expected text, got number)");
}

} // namespace
