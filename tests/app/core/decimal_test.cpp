// Exact amounts and quantities: what a person types, what JSON brings, and the arithmetic of the
// point of sale, without binary rounding.
#include "core/utils/decimal.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Amounts and doubles do not mix: no conversion either way, no arithmetic, no comparison. Whole
// numbers compare exactly; they add only as decimals.
template<typename A, typename B> concept Adds = requires(A a, B b) { a + b; };
template<typename A, typename B> concept Subtracts = requires(A a, B b) { a - b; };
template<typename A, typename B> concept Multiplies = requires(A a, B b) { a * b; };
template<typename A, typename B> concept Orders = requires(A a, B b) { a < b; };
template<typename A, typename B> concept Equates = requires(A a, B b) { a == b; };
template<typename A, typename B> concept AddsInto = requires(A a, B b) { a += b; };
// A requires expression turns a call that does not compile into false, so the asserts below can
// state that a double is refused instead of breaking the build.
template<typename T> concept FromWhole = requires(T v) { Decimal::fromInteger(v); };
template<typename T> concept FromMillionths = requires(T v) { Decimal::fromMillionths(v); };

// is_constructible also rules out an explicit Decimal(0.5), which is_convertible alone would let
// pass.
static_assert(!std::is_convertible_v<double, Decimal> && !std::is_constructible_v<Decimal, double>);
static_assert(!std::is_convertible_v<Decimal, double> && !std::is_constructible_v<double, Decimal>);
static_assert(!std::is_convertible_v<int, Decimal> && !std::is_convertible_v<Decimal, qint64>);
static_assert(!Adds<Decimal, double> && !Adds<double, Decimal> && !Adds<Decimal, int> &&
              !Adds<float, Decimal>);
static_assert(!Subtracts<Decimal, double> && !Subtracts<double, Decimal> && !Multiplies<Decimal, double> &&
              !Multiplies<double, Decimal>);
static_assert(!Orders<Decimal, double> && !Orders<double, Decimal> && !Equates<Decimal, double> &&
              !Equates<double, Decimal> && !Equates<Decimal, bool>);
static_assert(!AddsInto<Decimal, double> && !AddsInto<double, Decimal> && !AddsInto<Decimal, int>);
static_assert(!FromWhole<double> && !FromWhole<float> && !FromMillionths<double> && FromWhole<int>);
static_assert(Orders<Decimal, int> && Orders<qint64, Decimal> && Equates<Decimal, int> &&
              Adds<Decimal, Decimal>);
// Constants read as written, at compile time.
static_assert((0.25_dec).millionths() == 250'000 && (12_dec).millionths() == 12'000'000);
// The minus is applied to the finished literal, so -2.5_dec is the negation of 2.5_dec and relies
// on a constexpr unary minus.
static_assert((1'000.5_dec).millionths() == 1'000'500'000 && (-2.5_dec).millionths() == -2'500'000);
static_assert((0.000001_dec).millionths() == 1 && (2305843009213_dec) == Decimal::kMaxUnits);
static_assert(0.5_dec > 0 && 0.5_dec < 1 && 1_dec == 1 && -0.5_dec < 0 && 0 < 0.5_dec && 2_dec != 3);
// Scaling the qint64 limits to millionths would overflow 64 bits, so the comparison has to order
// them without that step; an overflow here would stop the constant from compiling.
static_assert(Decimal() == 0u && 2305843009213_dec < std::numeric_limits<qint64>::max() &&
              -2305843009213_dec > std::numeric_limits<qint64>::min());

TEST(DecimalTest, ReadsWhatPeopleType)
{
    // Dot, comma and the Arabic separator U+066B each mark the decimals, and one may appear at
    // most once, so a comma never groups thousands: "1,2,3" is refused. Spaces are dropped at the
    // ends but not inside. A seventh decimal is refused, not rounded. The range limits the whole
    // part, which is why 2305843009213.25 still reads.
    struct Case
    {
        const char16_t *typed;
        const char *expected; // empty: refused
    } cases[] = {
        {u"12,5", "12.5"},
        {u"12.5", "12.5"},
        {u" 45 ", "45"},
        {u"0,25", "0.25"},
        {u",5", "0.5"},
        {u"7.", "7"},
        {u"-3,75", "-3.75"},
        {u"\u0661\u0662\u066B\u0665", "12.5"}, // ١٢٫٥
        {u"\u06F4\u06F5", "45"},               // ۴۵
        {u"\u0663,\u0667\u0665", "3.75"},
        {u"0.000001", "0.000001"},
        {u"", ""},
        {u"   ", ""},
        {u"abc", ""},
        {u"12a", ""},
        {u"1.2.3", ""},
        {u"1,2,3", ""},
        {u".", ""},
        {u"-", ""},
        {u"0.0000001", ""},
        {u"1 000", ""},
        {u"99999999999999999999", ""},
        {u"2305843009213.25", "2305843009213.25"},
        {u"2305843009214", ""},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        const std::optional<Decimal> value = Decimal::parse(typed);
        if (*c.expected == '\0') {
            EXPECT_FALSE(value.has_value());
        } else {
            ASSERT_TRUE(value.has_value());
            // Comparing the text also checks the normal form: ",5" comes back as "0.5", "7." as
            // "7", and Arabic digits as Latin ones.
            EXPECT_EQ(value->toString(), QString::fromLatin1(c.expected));
        }
    }
}

TEST(DecimalTest, ArithmeticIsExact)
{
    // The result is dereferenced unchecked, so pass only text that parse() accepts.
    const auto d = [](const char *text) { return *Decimal::parse(QString::fromLatin1(text)); };
    // A weight stepped down from 0.7 kg, and a debt of a total less the cash paid.
    EXPECT_EQ((d("0.7") - d("0.25")).toString(), "0.45");
    // The same subtraction in doubles gives 0.44999999999999996; here the exact 0.45 is converted
    // once, at the end, to its nearest double.
    EXPECT_EQ((d("0.7") - d("0.25")).toDouble(), 0.45);
    EXPECT_EQ((d("0.25") * d("45")).toString(), "11.25");
    EXPECT_EQ((d("1921.25") - d("1874.75")).toString(), "46.5");
    Decimal sum;
    for (int i = 0; i < 10; ++i)
        sum += d("0.1");
    EXPECT_EQ(sum, Decimal::fromInteger(1));
    EXPECT_EQ((d("0.1") + d("0.2")).toDouble(), 0.3);
    // Products past six places round halves away from zero.
    EXPECT_EQ((d("0.333333") * d("0.5")).toString(), "0.166667");
    // The exact product is -0.1666665. Truncating, or rounding halves upward, would give
    // -0.166666, so the negative case tells the rounding rules apart.
    EXPECT_EQ((d("-0.333333") * d("0.5")).toString(), "-0.166667");
    EXPECT_EQ(d("2.345").rounded(2).toString(), "2.35");
    EXPECT_EQ(d("-2.345").rounded(2).toString(), "-2.35");
    EXPECT_EQ(d("2.344").rounded(0).toString(), "2");
    EXPECT_TRUE(d("0.5") < d("0.75"));
    EXPECT_TRUE(d("11.25").hasFraction());
    EXPECT_FALSE(d("11").hasFraction());
}

// Where doubles drifted: long sums of small amounts.
TEST(DecimalTest, SumsOfManySmallAmountsStayExact)
{
    struct Case
    {
        Decimal amount;
        int times;
        Decimal expected;
    } cases[] = {
        {0.1_dec, 10, 1_dec},          {0.1_dec, 1000, 100_dec},     {0.01_dec, 10'000, 100_dec},
        {0.07_dec, 100, 7_dec},        {1.15_dec, 300, 345_dec},     {0.333333_dec, 3, 0.999999_dec},
        {-0.1_dec, 1000, -100_dec},    {19.99_dec, 1000, 19990_dec},
    };
    // Adding one by one, instead of multiplying, lets a tiny error per step pile up until it
    // shows. Three times 0.333333 stays 0.999999, since the stored amount is six decimals and not
    // a third.
    for (const Case &c : cases) {
        Decimal sum;
        for (int i = 0; i < c.times; ++i)
            sum += c.amount;
        EXPECT_EQ(sum.toString(), c.expected.toString())
            << c.times << " x " << c.amount.toString().toStdString();
    }
    // The double path is wrong here: ten 0.1 are not 1 in binary.
    double binary = 0;
    for (int i = 0; i < 10; ++i)
        binary += 0.1;
    EXPECT_NE(binary, 1.0);
}

TEST(DecimalTest, WholeNumbersRoundAndCompareExactly)
{
    // The two columns part on negative fractions: -2.3 rounds to -2 but floors to -3, and
    // -0.000001 rounds to 0 but floors to -1. On whole values they agree.
    struct Case
    {
        Decimal value;
        qint64 rounded; // halves away from zero
        qint64 floor;
    } cases[] = {
        {2.5_dec, 3, 2},   {-2.5_dec, -3, -3}, {2.4999_dec, 2, 2},  {-2.3_dec, -2, -3},
        {0_dec, 0, 0},     {7_dec, 7, 7},      {-7_dec, -7, -7},    {0.000001_dec, 0, 0},
        {-0.000001_dec, 0, -1}, {2305843009213_dec, 2305843009213, 2305843009213},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value.roundedWhole(), c.rounded) << c.value.toString().toStdString();
        EXPECT_EQ(c.value.floorWhole(), c.floor) << c.value.toString().toStdString();
    }
    EXPECT_EQ((100_dec).dividedBy(3).toString(), "33.333333");
    // 200 / 3 is 66.6666666..., so the sixth decimal rounds up to 7, while 100 / 3 above stays at
    // 3.
    EXPECT_EQ((200_dec).dividedBy(3).toString(), "66.666667");
    EXPECT_EQ((-200_dec).dividedBy(3).toString(), "-66.666667");
    // Half of the smallest step is a tie, and ties go away from zero, so the result is 0.000001
    // again and not 0.
    EXPECT_EQ((0.000001_dec).dividedBy(2), 0.000001_dec);
    EXPECT_TRUE(0.000001_dec > 0);
    EXPECT_TRUE(-0.000001_dec < 0);
    EXPECT_TRUE(5_dec >= 5 && 5_dec <= 5 && !(5_dec > 5));
    // 2305843009214 is more than a Decimal can hold and fromInteger() throws on it, so the
    // comparison cannot go through that conversion.
    EXPECT_TRUE(2305843009213_dec < 2305843009214LL);
    EXPECT_TRUE(-2305843009213_dec > -2305843009214LL);
}

TEST(DecimalTest, DoublesFromJsonAreReadAsTheDecimalTheyName)
{
    // In binary the sum is 0.30000000000000004; rounding to six decimals brings back 0.3. The same
    // rounding turns 0.0000004, under half a millionth, into 0 below.
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2).toString(), "0.3");
    EXPECT_EQ(Decimal::fromDouble(0.44999999999999996).toString(), "0.45");
    EXPECT_EQ(Decimal::fromDouble(1921.25).toString(), "1921.25");
    EXPECT_EQ(Decimal::fromDouble(-99.9).toString(), "-99.9");
    EXPECT_EQ(Decimal::fromDouble(0.0000004).toString(), "0");
}

TEST(DecimalTest, OutOfRangeIsAnErrorAtEveryWayIn)
{
    // The literals below are written around this limit, so the test stops here if it changes.
    ASSERT_EQ(Decimal::kMaxUnits, 2305843009213);
    // a double from a row
    EXPECT_EQ(Decimal::fromDouble(2305843009213.0).toString(), "2305843009213");
    EXPECT_EQ(Decimal::fromDouble(-2305843009213.0).toString(), "-2305843009213");
    // A fraction above kMaxUnits is still in range; the first value refused is the next whole
    // number, 2305843009214.
    EXPECT_EQ(Decimal::fromDouble(2305843009213.5).toString(), "2305843009213.5");
    for (const double past :
         {2305843009214.0, -2305843009214.0, 1e15, 1e300, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // holds() and fromDouble() must agree on each value. NaN needs its own care, because it
        // compares false with both limits and would slip past a plain "greater than" check.
        EXPECT_FALSE(Decimal::holds(past)) << past;
        EXPECT_THROW(Decimal::fromDouble(past), DecimalRangeError) << past;
    }
    // a whole number
    EXPECT_EQ(Decimal::fromInteger(2305843009213).toString(), "2305843009213");
    EXPECT_EQ(Decimal::fromInteger(-2305843009213).toString(), "-2305843009213");
    // The lowest qint64 has no positive counterpart in 64 bits, so a range check that negates its
    // input would overflow on it.
    for (const qint64 past : {qint64(2305843009214), qint64(-2305843009214),
                              std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        EXPECT_THROW(Decimal::fromInteger(past), DecimalRangeError) << past;
    // a typed text: too large is told apart from no number
    const struct
    {
        const char *typed;
        bool reads;
        bool tooLarge;
    } typed[] = {
        {"2305843009213", true, false},          {"2305843009213,999999", true, false},
        {"-2305843009213.5", true, false},       {"2305843009214", false, true},
        {"2305843009213999", false, true},       {"99999999999999999999", false, true},
        {"-2305843009214", false, true},         {"12a", false, false},
        {"2305843009214.1234567", false, false},
    };
    // There are three outcomes: a value, a number too large, or no number, and the two flags are
    // never both true. The form is judged before the size: 2305843009214.1234567 is past the
    // limit, but its seventh decimal makes it no number, so isTooLarge() is false.
    for (const auto &c : typed) {
        const QString text = QString::fromLatin1(c.typed);
        EXPECT_EQ(Decimal::parse(text).has_value(), c.reads) << c.typed;
        EXPECT_EQ(Decimal::isTooLarge(text), c.tooLarge) << c.typed;
    }
}

} // namespace
