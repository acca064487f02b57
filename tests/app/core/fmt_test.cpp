#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct NumberCase
{
    double value;
    const char *expected;
};

TEST(Fmt, MoneyUsesGroupedFormBelowThousandAndCompactAbove)
{
    const NumberCase cases[] = {
        {0, "0 UM"},         {999.5, "999.5 UM"},   {1234.567, "1.23K UM"},
        {1500, "1.5K UM"},   {12000, "12K UM"},     {-2500, "-2.5K UM"},
        {999999, "1M UM"},   {999.999, "1,000 UM"}, {-999.999, "-1,000 UM"},
        {1000, "1K UM"},     {999500, "1M UM"},     {123456789, "123M UM"},
        {2.5e9, "2.5B UM"},  {7.77e12, "7.77T UM"}, {1.5e15, "1500T UM"},
        {100000, "100K UM"}, {0.004, "0 UM"},       {-0.004, "0 UM"},
    };
    for (const auto &c : cases) {
        const QString money = Fmt::money(c.value);
        EXPECT_EQ(Bidi::strip(money), QString::fromUtf8(c.expected)) << c.value;
        // One left-to-right run, so the unit stays after the number inside Arabic.
        EXPECT_EQ(money, Bidi::ltr(QString::fromUtf8(c.expected))) << c.value;
    }
}

TEST(Fmt, IntegerOverloadsAgreeWithReals)
{
    const qint64 values[] = {0, 5, 999, 1000, 1234, 999999, -2500, 123456789012LL};
    for (const qint64 v : values) {
        EXPECT_EQ(Fmt::money(v), Fmt::money(double(v))) << v;
        EXPECT_EQ(Fmt::amount(v), Fmt::amount(double(v))) << v;
    }
    EXPECT_EQ(Fmt::amount(std::numeric_limits<qint64>::min()), QStringLiteral("-9,223,372,036,854,775,808"));
    EXPECT_EQ(Fmt::compact(std::numeric_limits<qint64>::max()), QStringLiteral("9220000T"));
}

TEST(Fmt, AmountGroupsAndKeepsAtMostTwoDecimals)
{
    const NumberCase cases[] = {
        {1234567.891, "1,234,567.89"},
        {5, "5"},
        {2.5, "2.5"},
        {2.50, "2.5"},
        {0.1 + 0.2, "0.3"},
        {1.005, "1.01"},
        {-1.005, "-1.01"},
        {999.999, "1,000"},
        {100, "100"},
        {-1234.5, "-1,234.5"},
        {0.001, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Fmt::amount(c.value), QString::fromUtf8(c.expected)) << c.value;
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
    EXPECT_EQ(Bidi::strip(Fmt::exactMoney(0.1 + 0.2)), QStringLiteral("0.3 UM"));
    EXPECT_EQ(Bidi::strip(Fmt::exactMoney(1921.25)), QStringLiteral("1921.25 UM"));
}

TEST(Fmt, QtyWholeWithoutSeparatorsElseGrouped)
{
    EXPECT_EQ(Fmt::qty(1500.0), QStringLiteral("1500"));
    EXPECT_EQ(Fmt::qty(1500.5), QStringLiteral("1,500.5"));
    EXPECT_EQ(Fmt::qty(0), QStringLiteral("0"));
    EXPECT_EQ(Fmt::qty(1234567.0), QStringLiteral("1234567"));
    EXPECT_EQ(Fmt::qty(0.125), QStringLiteral("0.13"));
}

TEST(Fmt, BadgeCapsAtNinetyNinePlus)
{
    EXPECT_EQ(Fmt::badge(0), QStringLiteral("0"));
    EXPECT_EQ(Fmt::badge(99), QStringLiteral("99"));
    EXPECT_EQ(Fmt::badge(100), Bidi::ltr(QStringLiteral("99+")));
    EXPECT_EQ(Bidi::strip(Fmt::badge(5000)), QStringLiteral("99+"));
}

TEST(Fmt, NonFiniteValuesDoNotCrash)
{
    EXPECT_EQ(Bidi::strip(Fmt::money(std::numeric_limits<double>::quiet_NaN())), QStringLiteral("NaN UM"));
    EXPECT_EQ(Fmt::amount(-std::numeric_limits<double>::infinity()), QStringLiteral("-∞"));
    EXPECT_FALSE(Fmt::qty(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(Units, TrimNumAndPlainQuantities)
{
    const NumberCase trims[] = {{2.0, "2"},
                                {0.25, "0.25"},
                                {1.5, "1.5"},
                                {0.1 + 0.2, "0.30000000000000004"},
                                {-3.0, "-3"},
                                {1e21, "1000000000000000000000"},
                                {0.000125, "0.000125"}};
    for (const auto &c : trims)
        EXPECT_EQ(trimNum(c.value), QString::fromUtf8(c.expected)) << c.value;

    struct PlainCase
    {
        const char *unit;
        double quantity;
        const char *expected;
    };
    const PlainCase plains[] = {
        {"par_unite", 2.5, "3"}, {"par_unite", -2.5, "-3"}, {"par_unite", 2.4, "2"}, {"par_kg", 2.5, "2.5"},
        {"", 0.5, "1"},          {"par_kg", 3.0, "3"},      {"par_unite", -0.4, "0"}};
    for (const auto &c : plains)
        EXPECT_EQ(formatQtyPlain(QString::fromUtf8(c.unit), c.quantity), QString::fromUtf8(c.expected))
            << c.unit << " " << c.quantity;
}

TEST(Units, FormatQtyAndLabelsFollowTheLocalisationObject)
{
    const AppLocalizations &fr = AppLocalizationsFr::instance();
    const AppLocalizations &ar = AppLocalizationsAr::instance();
    // By weight one run isolated by its first letter: read from the right in Arabic.
    EXPECT_EQ(formatQty(QStringLiteral("par_kg"), fr, 0.75), Bidi::isolate(QStringLiteral("0.75 kg")));
    EXPECT_EQ(formatQty(QStringLiteral("par_kg"), ar, 0.75), Bidi::isolate(QStringLiteral("0.75 كغ")));
    EXPECT_EQ(formatQty(QStringLiteral("par_unite"), fr, 3), QStringLiteral("3"));
    EXPECT_EQ(formatQty(QStringLiteral("par_unite"), ar, 3), QStringLiteral("3"));

    EXPECT_EQ(unitTypeLabel(QStringLiteral("par_kg"), ar), QStringLiteral("بالكيلو"));
    EXPECT_EQ(unitTypeLabel(QStringLiteral("par_kg"), fr), QStringLiteral("Au kilo"));
    for (const QString &other : {QStringLiteral("par_unite"), QString(), QStringLiteral("PAR_KG")}) {
        EXPECT_EQ(unitTypeLabel(other, ar), QStringLiteral("الوحدة"));
        EXPECT_EQ(unitTypeLabel(other, fr), QStringLiteral("À l'unité"));
        EXPECT_FALSE(unitIsByWeight(other));
    }
    EXPECT_TRUE(unitIsByWeight(QStringLiteral("par_kg")));
    EXPECT_EQ(defaultQtyForUnit(QStringLiteral("par_kg")), 1);
}

} // namespace
