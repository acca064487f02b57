#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace {

struct NumberCase
{
    Decimal value;
    const char *expected;
};

std::string text(Decimal value)
{
    return value.toString().toStdString();
}

TEST(Fmt, MoneyUsesGroupedFormBelowThousandAndCompactAbove)
{
    const NumberCase cases[] = {
        {0_dec, "0 UM"},           {999.5_dec, "999.5 UM"},     {1234.567_dec, "1.23K UM"},
        {1500_dec, "1.5K UM"},     {12000_dec, "12K UM"},       {-2500_dec, "-2.5K UM"},
        {999999_dec, "1M UM"},     {999.999_dec, "1,000 UM"},   {-999.999_dec, "-1,000 UM"},
        {1000_dec, "1K UM"},       {999500_dec, "1M UM"},       {123456789_dec, "123M UM"},
        {2500000000_dec, "2.5B UM"}, {2305843009213_dec, "2.31T UM"}, {100000_dec, "100K UM"},
        {0.004_dec, "0 UM"},       {-0.004_dec, "0 UM"},        {999.994999_dec, "999.99 UM"},
    };
    for (const auto &c : cases) {
        const QString money = Fmt::money(c.value);
        EXPECT_EQ(Bidi::strip(money), QString::fromUtf8(c.expected)) << text(c.value);
        // One left-to-right run, so the unit stays after the number inside Arabic.
        EXPECT_EQ(money, Bidi::ltr(QString::fromUtf8(c.expected))) << text(c.value);
    }
    // Past what an amount holds, only whole counts reach the compact form.
    EXPECT_EQ(Bidi::strip(Fmt::money(qint64(7'770'000'000'000))), QStringLiteral("7.77T UM"));
    EXPECT_EQ(Bidi::strip(Fmt::money(qint64(1'500'000'000'000'000))), QStringLiteral("1500T UM"));
}

TEST(Fmt, IntegerOverloadsAgreeWithDecimals)
{
    const qint64 values[] = {0, 5, 999, 1000, 1234, 999999, -2500, 123456789012LL};
    for (const qint64 v : values) {
        EXPECT_EQ(Fmt::money(v), Fmt::money(Decimal::fromInteger(v))) << v;
        EXPECT_EQ(Fmt::amount(v), Fmt::amount(Decimal::fromInteger(v))) << v;
        EXPECT_EQ(Fmt::compact(v), Fmt::compact(Decimal::fromInteger(v))) << v;
    }
    EXPECT_EQ(Fmt::amount(std::numeric_limits<qint64>::min()), QStringLiteral("-9,223,372,036,854,775,808"));
    EXPECT_EQ(Fmt::compact(std::numeric_limits<qint64>::max()), QStringLiteral("9220000T"));
}

TEST(Fmt, AmountGroupsAndKeepsAtMostTwoDecimals)
{
    const NumberCase cases[] = {
        {1234567.891_dec, "1,234,567.89"},
        {5_dec, "5"},
        {2.5_dec, "2.5"},
        {2.50_dec, "2.5"},
        {0.1_dec + 0.2_dec, "0.3"},
        {1.005_dec, "1.01"},
        {-1.005_dec, "-1.01"},
        {999.999_dec, "1,000"},
        {100_dec, "100"},
        {-1234.5_dec, "-1,234.5"},
        {0.001_dec, "0"},
        {0.004999_dec, "0"},
        {2305843009213.995_dec, "2,305,843,009,214"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Fmt::amount(c.value), QString::fromUtf8(c.expected)) << text(c.value);
}

// Totals to pay, pre-filled amounts and confirmations: to the cent, never rounded to a whole
// number nor shortened, so the amount shown is the amount recorded.
TEST(Fmt, ExactMoneyShowsTheRecordedAmount)
{
    struct ExactCase
    {
        const char *typed; // the value as Decimal reads it
        const char *expected;
    };
    const ExactCase cases[] = {
        {"11.25", "11.25 UM"},   {"11", "11 UM"},         {"11.50", "11.5 UM"},
        {"1921.25", "1921.25 UM"}, {"12500", "12500 UM"}, {"0", "0 UM"},
        {"99.9", "99.9 UM"},     {"0.005", "0.01 UM"},    {"-0.004", "0 UM"},
        {"-3.5", "-3.5 UM"},     {"1234567.891", "1234567.89 UM"}, {"9.375", "9.38 UM"},
    };
    for (const ExactCase &c : cases) {
        const std::optional<Decimal> value = Decimal::parse(QString::fromLatin1(c.typed));
        ASSERT_TRUE(value) << c.typed;
        // One left-to-right run, so it reads the same inside Arabic.
        EXPECT_EQ(Fmt::exactMoney(*value), Bidi::ltr(QString::fromUtf8(c.expected))) << c.typed;
        EXPECT_EQ(Fmt::exact(*value) + QStringLiteral(" UM"), QString::fromUtf8(c.expected)) << c.typed;
    }
    // A weight times a price: 0.25 kg at 45 is 11.25, not the 11 a whole-number card shows.
    EXPECT_EQ(Bidi::strip(Fmt::exactMoney(*Decimal::parse(QStringLiteral("0.25")) * Decimal::fromInteger(45))),
              QStringLiteral("11.25 UM"));
    // From a double read off JSON, the same text.
    EXPECT_EQ(Bidi::strip(Fmt::exactMoney(Decimal::fromDouble(0.1 + 0.2))), QStringLiteral("0.3 UM"));
    EXPECT_EQ(Bidi::strip(Fmt::exactMoney(Decimal::fromDouble(1921.25))), QStringLiteral("1921.25 UM"));
}

// Cards, lists, receipts and notifications: the nearest whole number, halves away from zero
// (negative halves too), without grouping; -0.4 reads 0, never -0.
TEST(Fmt, WholeMoneyRoundsHalvesAwayFromZero)
{
    const NumberCase cases[] = {
        {2.5_dec, "3"},          {-2.5_dec, "-3"},         {0.5_dec, "1"},         {-0.5_dec, "-1"},
        {2.4_dec, "2"},          {-2.4_dec, "-2"},         {-0.4_dec, "0"},        {0_dec, "0"},
        {249.499999_dec, "249"}, {249.5_dec, "250"},       {-249.5_dec, "-250"},   {12500_dec, "12500"},
        {1500.0_dec, "1500"},    {1000000_dec, "1000000"}, {-1234.5_dec, "-1235"},
    };
    for (const auto &c : cases) {
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(Fmt::whole(c.value), expected) << text(c.value);
        // One left-to-right run, like every other money form: "-3 UM" keeps its order in Arabic.
        EXPECT_EQ(Fmt::wholeMoney(c.value), Bidi::ltr(expected + QStringLiteral(" UM"))) << text(c.value);
    }
}

TEST(Fmt, DayIsDayMonthYearWithoutLeadingZeros)
{
    const struct
    {
        QDate date;
        const char *expected;
    } cases[] = {
        {QDate(2026, 3, 5), "5/3/2026"}, {QDate(2025, 12, 31), "31/12/2025"},
        {QDate(2026, 1, 1), "1/1/2026"}, {QDate(2024, 2, 29), "29/2/2024"},
        {QDate(2025, 3, 1), "1/3/2025"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Fmt::day(c.date), QString::fromLatin1(c.expected));
        // A moment on this device's clock keeps its day, morning or night.
        for (const QTime time : {QTime(0, 0), QTime(10, 0), QTime(23, 59)})
            EXPECT_EQ(Fmt::day(QDateTime(c.date, time)), QString::fromLatin1(c.expected));
        EXPECT_EQ(Fmt::storedDay(QDateTime(c.date, QTime(10, 0))), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(Fmt::storedDay(std::nullopt), QStringLiteral("—"));
}

// 23:30 on 5 March at UTC-14 is already 6 or 7 March in every zone a device can be in: the day of a
// moment follows this device's clock, the stored day follows the timestamp as received.
TEST(Fmt, DayOfAMomentIsLocalAndStoredDayIsAsReceived)
{
    const QDateTime late(QDate(2026, 3, 5), QTime(23, 30), QTimeZone(-14 * 3600));
    EXPECT_EQ(Fmt::storedDay(late), QStringLiteral("5/3/2026"));
    EXPECT_NE(Fmt::day(late), QStringLiteral("5/3/2026"));
    EXPECT_EQ(Fmt::day(late), Fmt::day(late.toLocalTime().date()));
}

TEST(Fmt, QtyWholeWithoutSeparatorsElseGrouped)
{
    EXPECT_EQ(Fmt::qty(1500_dec), QStringLiteral("1500"));
    EXPECT_EQ(Fmt::qty(1500.5_dec), QStringLiteral("1,500.5"));
    EXPECT_EQ(Fmt::qty(0_dec), QStringLiteral("0"));
    EXPECT_EQ(Fmt::qty(1234567_dec), QStringLiteral("1234567"));
    EXPECT_EQ(Fmt::qty(0.125_dec), QStringLiteral("0.13"));
    EXPECT_EQ(Fmt::qty(-3_dec), QStringLiteral("-3"));
}

TEST(Fmt, BadgeCapsAtNinetyNinePlus)
{
    EXPECT_EQ(Fmt::badge(0), QStringLiteral("0"));
    EXPECT_EQ(Fmt::badge(99), QStringLiteral("99"));
    EXPECT_EQ(Fmt::badge(100), Bidi::ltr(QStringLiteral("99+")));
    EXPECT_EQ(Bidi::strip(Fmt::badge(5000)), QStringLiteral("99+"));
}

// No NaN nor infinity reaches a format: the formats take Decimal (or whole counts), never a double.
template<typename T> concept FormatsAsMoney = requires(T value) { Fmt::money(value); };
template<typename T> concept FormatsAsAmount = requires(T value) { Fmt::amount(value); };
template<typename T> concept FormatsAsQty = requires(T value) { Fmt::qty(value); };
template<typename T> concept FormatsExactly = requires(T value) { Fmt::exactMoney(value); };
template<typename T> concept FormatsWhole = requires(T value) { Fmt::wholeMoney(value); };
template<typename T> concept TrimsAsNumber = requires(T value) { trimNum(value); };
static_assert(FormatsAsMoney<Decimal> && FormatsAsAmount<Decimal> && FormatsAsQty<Decimal> &&
              FormatsExactly<Decimal> && TrimsAsNumber<Decimal> && FormatsWhole<Decimal>);
static_assert(!FormatsAsMoney<double> && !FormatsAsAmount<double> && !FormatsAsQty<double> &&
              !FormatsExactly<double> && !TrimsAsNumber<double> && !FormatsAsMoney<float> &&
              !FormatsWhole<double>);

TEST(Units, TrimNumAndPlainQuantities)
{
    // A sum of quantities stays the decimal it is: 0.1 kg and 0.2 kg weigh 0.3 kg.
    const NumberCase trims[] = {{2_dec, "2"},
                                {0.25_dec, "0.25"},
                                {1.5_dec, "1.5"},
                                {0.1_dec + 0.2_dec, "0.3"},
                                {-3_dec, "-3"},
                                {2305843009213_dec, "2305843009213"},
                                {0.000125_dec, "0.000125"}};
    for (const auto &c : trims)
        EXPECT_EQ(trimNum(c.value), QString::fromUtf8(c.expected)) << text(c.value);

    struct PlainCase
    {
        const char *unit;
        Decimal quantity;
        const char *expected;
    };
    const PlainCase plains[] = {
        {"par_unite", 2.5_dec, "3"}, {"par_unite", -2.5_dec, "-3"}, {"par_unite", 2.4_dec, "2"},
        {"par_kg", 2.5_dec, "2.5"},  {"", 0.5_dec, "1"},            {"par_kg", 3_dec, "3"},
        {"par_unite", -0.4_dec, "0"}};
    for (const auto &c : plains)
        EXPECT_EQ(formatQtyPlain(QString::fromUtf8(c.unit), c.quantity), QString::fromUtf8(c.expected))
            << c.unit << " " << text(c.quantity);
}

TEST(Units, FormatQtyAndLabelsFollowTheLocalisationObject)
{
    const AppLocalizations &fr = AppLocalizationsFr::instance();
    const AppLocalizations &ar = AppLocalizationsAr::instance();
    // By weight one run isolated by its first letter: read from the right in Arabic.
    EXPECT_EQ(formatQty(QStringLiteral("par_kg"), fr, 0.75_dec), Bidi::isolate(QStringLiteral("0.75 kg")));
    EXPECT_EQ(formatQty(QStringLiteral("par_kg"), ar, 0.75_dec), Bidi::isolate(QStringLiteral("0.75 كغ")));
    EXPECT_EQ(formatQty(QStringLiteral("par_unite"), fr, 3_dec), QStringLiteral("3"));
    EXPECT_EQ(formatQty(QStringLiteral("par_unite"), ar, 3_dec), QStringLiteral("3"));

    EXPECT_EQ(unitTypeLabel(QStringLiteral("par_kg"), ar), QStringLiteral("بالكيلو"));
    EXPECT_EQ(unitTypeLabel(QStringLiteral("par_kg"), fr), QStringLiteral("Au kilo"));
    for (const QString &other : {QStringLiteral("par_unite"), QString(), QStringLiteral("PAR_KG")}) {
        EXPECT_EQ(unitTypeLabel(other, ar), QStringLiteral("الوحدة"));
        EXPECT_EQ(unitTypeLabel(other, fr), QStringLiteral("À l'unité"));
        EXPECT_FALSE(unitIsByWeight(other));
    }
    EXPECT_TRUE(unitIsByWeight(QStringLiteral("par_kg")));
    EXPECT_EQ(defaultQtyForUnit(QStringLiteral("par_kg")), 1_dec);
}

} // namespace
