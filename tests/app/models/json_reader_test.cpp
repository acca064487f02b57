/*
 * Pins down how JSON values become typed C++ values, and how amounts go back out.
 * parseIsoTimestamp is tested on its own first, with fixed examples, refusals, and a generated
 * grid compared against a regular expression. JsonReader is then run over a probe row, where a
 * wrong type or a missing required key must throw a ModelFormatError naming the model and the key.
 * The remaining tests cover both ends of the decimal range, amounts that must survive a trip
 * through JSON text, and the wording of the error.
 */
#include "model_test_support.h"

#include "data/models/expense_model.h"

#include <QJsonDocument>
#include <QRegularExpression>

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
    // Text with an offset is moved to UTC: 10:20:30.5+02 becomes 08:20:30.500, and 23:30-01:00 on
    // 31 December lands at 00:30 on 1 January 2025. Text without a zone stays local. Fraction
    // digits past the millisecond are cut, not rounded: .123456 gives 123, and .999999 gives 999,
    // so a time just before midnight does not slip into the next day.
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
        // QDateTime equality compares instants and would accept the same moment held in another
        // time spec, so the spec is checked separately from the text.
        EXPECT_EQ(t->timeSpec(), c.expected.timeSpec());
        EXPECT_EQ(iso(*t), iso(c.expected));
    }
}

TEST(ParseIsoTimestamp, RefusesWhatIsNotATimestamp)
{
    // Both shape and value can refuse a text. 2023-02-29, 10:61 and +24:00 are well formed but out
    // of range, as is second 60, so a leap second is not accepted. Seven fraction digits, a zone
    // straight after a date, a leading space and non-ASCII digits fail on shape.
    const char *bad[] = {
        "",
        "soon",
        "2023-02-29",
        "2024-13-01",
        "2024-3-5",
        "24-03-05",
        "2024-03-05T25:00:00",
        "2024-03-05T10:61",
        "2024-03-05T10:20:60",
        "2024-03-05T10:20:30.1234567Z",
        "2024-03-05Z",
        "2024-03-05T10:20:30+24:00",
        "2024-03-05T10:20:30+02:75",
        "0000-01-01",
        " 2024-03-05",
        "2024-03-05T",
        "٢٠٢٤-٠٣-٠٥",
        "2024-03-05T10:20:30Zjunk",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseIsoTimestamp(QString::fromUtf8(text)).has_value());
    }
}

// The accepted shapes, written as one pattern: the hand-written reader must take and read exactly
// what it takes, over every mix of separators, fraction lengths, zones and stray characters.
TEST(ParseIsoTimestamp, TakesExactlyTheWrittenShapes)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 a Z, 9 the offset's sign, 10
    // and 11 its hours and minutes. Each colon is optional by itself, so T10:2030 matches; a
    // fraction needs seconds before it, and a zone needs at least an hour. The pattern does not
    // check ranges, so the lists below must hold only in-range numbers, or the two readers would
    // disagree.
    const QRegularExpression shape(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[Tt ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]{1,6}))?)?)?"
                       "(?: ?([Zz])| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    const QStringList dates{"2024-03-05", "2024-3-05", "2024-03-5x"};
    const QStringList times{"",
                            "T",
                            "t10",
                            " 10",
                            "T1",
                            "T10:2",
                            "T10:20",
                            "T1020",
                            "T10:20:3",
                            "T10:20:30",
                            "T102030",
                            "T10:2030",
                            "T10:20:30.",
                            "T10:20:30.5",
                            "T10:20:30,123456",
                            "T10:20:30.1234567",
                            "T10:20.5",
                            "T10:20:30:",
                            "T10:20:30x"};
    const QStringList zones{"",       "Z",     "z",       " Z",      "  Z",   "+02", "+2", "-0130",
                            "-01:30", "+01:3", " +05:00", "+05:00:", "Zjunk", "+",   "x"};
    int taken = 0;
    for (const QString &date : dates) {
        for (const QString &time : times) {
            for (const QString &zone : zones) {
                const QString text = date + time + zone;
                SCOPED_TRACE(text.toStdString());
                const QRegularExpressionMatch m = shape.match(text);
                const auto t = parseIsoTimestamp(text);
                ASSERT_EQ(t.has_value(), m.hasMatch());
                if (!t)
                    continue;
                ++taken;
                // Padding on the right to six digits makes the fraction microseconds, and the
                // division cuts it to milliseconds: "5" becomes 500000 and then 500, "123456"
                // becomes 123.
                const QString fraction = m.captured(7).leftJustified(6, QLatin1Char('0'));
                EXPECT_EQ(t->time().msec(), m.hasCaptured(7) ? fraction.toInt() / 1000 : 0);
                if (m.hasCaptured(8))
                    EXPECT_EQ(t->timeSpec(), Qt::UTC);
                if (!m.hasCaptured(8) && !m.hasCaptured(9))
                    EXPECT_EQ(t->timeSpec(), Qt::LocalTime);
                // The written wall time is built as if it were UTC and then moved against its
                // offset. For 10:20:30-0130 the sign is -1, so 5400 seconds are added, giving
                // 11:50:30. Minutes or seconds that were not written capture as empty text, which
                // toInt() turns into 0.
                if (m.hasCaptured(9)) {
                    const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
                    // The date can be fixed because 2024-03-05 is the one entry in the dates list
                    // that the pattern accepts.
                    const QDateTime wall(QDate(2024, 3, 5),
                                         QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                               m.captured(6).toInt(), t->time().msec()),
                                         Qt::UTC);
                    EXPECT_EQ(*t, wall.addSecs(
                                      -sign * (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60)));
                }
            }
        }
    }
    // Nine accepted times with eight accepted zones, plus the bare date, make 73. The floor keeps
    // the grid from passing merely because both sides refuse nearly everything.
    EXPECT_GT(taken, 60);
}

TEST(JsonReader, ReadsEachTypeStrictly)
{
    const QJsonObject row = QJsonDocument::fromJson(R"({
        "t": "x", "n": 2.5, "i": 3, "w": 3.0, "b": true, "ts": "2024-01-02T03:04:05Z",
        "o": {"k": 1}, "l": [1, 2], "nil": null, "bad_ts": "later", "big": 1e12,
        "neg": -7.9})")
                                .object();
    const JsonReader r(row, "Probe");
    EXPECT_EQ(r.text("t"), "x");
    EXPECT_EQ(r.text("nil", "d"), "d");
    EXPECT_EQ(r.text("absent", "d"), "d");
    EXPECT_FALSE(r.optText("nil").has_value());
    EXPECT_EQ(r.number("n"), 2.5_dec);
    EXPECT_EQ(r.number("i"), 3_dec);
    EXPECT_EQ(r.optInteger("i"), 3);
    // 3.0 counts as an integer because it has no fractional part; 2.5 through the same call is
    // refused below.
    EXPECT_EQ(r.optInteger("w"), 3);
    EXPECT_EQ(r.truncatedInteger("n", 0), 2);
    // Truncation goes toward zero: -7.9 gives -7, where rounding down would give -8.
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

    // One read that must throw and the key its error must name. std::function lets reads with
    // different result types share a table.
    struct Refusal
    {
        const char *key;
        std::function<void()> read;
    };
    // 1e12 is a whole number but does not fit in 32 bits, so the truncating read refuses it too:
    // it drops a fraction, never a size. lenientTimestamp forgives text it cannot read, but not a
    // number.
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

// Every amount and quantity becomes a Decimal: a row holding one it cannot is a read error.
TEST(JsonReader, ANumberPastTheDecimalRangeIsAReadError)
{
    // The edge lies between 2305843009213.5, which still reads with a minus sign, and
    // 2305843009214, which is refused with either sign.
    const QJsonObject row = QJsonDocument::fromJson(R"({
        "at_limit": 2305843009213, "below": -2305843009213.5, "past": 2305843009214,
        "far": 1e300, "past_negative": -2305843009214})")
                                .object();
    const JsonReader r(row, "Probe");
    EXPECT_EQ(r.number("at_limit"), 2305843009213_dec);
    EXPECT_EQ(r.number("below"), -2305843009213.5_dec);
    // The form with a default must throw as well: the default replaces a missing value, not one
    // that is out of range.
    for (const char *key : {"past", "far", "past_negative"}) {
        EXPECT_THROW(r.number(key), ModelFormatError) << key;
        EXPECT_THROW(r.optNumber(key), ModelFormatError) << key;
        EXPECT_THROW(r.number(key, Decimal()), ModelFormatError) << key;
    }
    // A whole row with such an amount is refused, not read as 0.
    QJsonObject expense{{"id", "e1"},
                        {"shop_id", "s1"},
                        {"name", "Loyer"},
                        {"amount", 1e13},
                        {"expense_date", "2026-01-01"},
                        {"created_at", "2026-01-01T10:00:00Z"}};
    EXPECT_THROW(ExpenseModel::fromMap(expense), ModelFormatError);
    // The same row reads once its amount is in range, which shows that the refusal above came from
    // the amount and not from another key.
    expense.insert("amount", 2305843009213.0);
    EXPECT_EQ(ExpenseModel::fromMap(expense).amount(), 2305843009213.0_dec);
}

// Amounts leave as the JSON numbers they always were: the text on the wire is the decimal's own,
// and it reads back as the same decimal.
TEST(JsonReader, AmountsTravelAsTheirOwnDecimalText)
{
    // The sum 0.1 + 0.2 has to leave as 0.3; in binary doubles it would print as
    // 0.30000000000000004. The last case goes out in exponent form and must still read back as
    // 0.000001.
    const struct
    {
        Decimal amount;
        const char *wire;
    } cases[] = {
        {0.1_dec, "0.1"},        {0.1_dec + 0.2_dec, "0.3"},
        {12.5_dec, "12.5"},      {1921.25_dec, "1921.25"},
        {-0.45_dec, "-0.45"},    {0_dec, "0"},
        {9.375_dec, "9.375"},    {2305843009213.5_dec, "2305843009213.5"},
        {0.000001_dec, "1e-06"},
    };
    for (const auto &c : cases) {
        // The amount is wrapped in an array because a QJsonDocument holds an array or an object at
        // its top, hence the brackets in the expected text.
        const QByteArray sent =
            QJsonDocument(QJsonArray{JsonReader::toJson(c.amount)}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(sent, QByteArray("[") + c.wire + "]") << c.wire;
        const QJsonArray back = QJsonDocument::fromJson(sent).array();
        EXPECT_EQ(JsonReader::decimalOf(back.at(0)), c.amount) << c.wire;
        EXPECT_EQ(JsonReader(QJsonObject{{"n", back.at(0)}}, "Probe").number("n"), c.amount) << c.wire;
    }
    // Outside a row, what is not a number counts nothing.
    for (const QJsonValue &none :
         {QJsonValue(), QJsonValue(QJsonValue::Undefined), QJsonValue(QStringLiteral("12"))})
        EXPECT_EQ(JsonReader::decimalOf(none), 0_dec);
    // With no row around it, an out-of-range number raises DecimalRangeError, where number()
    // reports the same value as a ModelFormatError.
    EXPECT_THROW(JsonReader::decimalOf(QJsonValue(1e300)), DecimalRangeError);
}

TEST(ModelFormatError, TextNamesModelKeyAndProblem)
{
    const ModelFormatError e(QStringLiteral("ShopModel"), QStringLiteral("users.name"),
                             QStringLiteral("expected text, got number"));
    // EXPECT_STREQ compares characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(e.what(),
                 "ModelFormatError(model: ShopModel, key: users.name, problem: expected text, got number)");
}

} // namespace
