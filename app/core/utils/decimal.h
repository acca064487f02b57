#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
#include <concepts>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

// A number outside what a Decimal holds (see Decimal::kMaxUnits), or no number at all.
class DecimalRangeError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// An exact amount of money or a quantity (kilograms, pieces), held as millionths: what the app
// adds, steps, multiplies and sends is what it shows and what the backend stores. Doubles only
// enter from JSON (read as the shortest decimal that names them) and leave for JSON and the
// chart plots; nothing converts between the two implicitly, so a sum of both does not compile.
class Decimal
{
public:
    static constexpr int kFractionDigits = 6;
    // The largest whole part of an amount or a quantity (2305843009213): past it the millionths of
    // a product or a sum could leave qint64. Every way in refuses more.
    static constexpr qint64 kMaxUnits = (std::numeric_limits<qint64>::max() / 4) / 1'000'000;

    constexpr Decimal() = default;
    static constexpr Decimal fromMillionths(qint64 value) { return Decimal(value); }
    // Throws DecimalRangeError past kMaxUnits.
    static Decimal fromInteger(qint64 value);
    // A double would be truncated on its way to an integer; it only enters through fromDouble.
    template<std::floating_point T> static Decimal fromMillionths(T) = delete;
    template<std::floating_point T> static Decimal fromInteger(T) = delete;
    // The shortest decimal that reads back as `value`, to six places. Throws DecimalRangeError for
    // a whole part past kMaxUnits, NaN and infinities.
    static Decimal fromDouble(double value);
    // Whether fromDouble takes `value`.
    static bool holds(double value);
    // What a person typed: ASCII, Arabic-Indic or Eastern Arabic-Indic digits; a point, a comma or
    // the Arabic decimal separator as the decimal mark; a leading minus; spaces around. Empty when
    // the text is not such a number, has more than six decimals or is out of range.
    static std::optional<Decimal> parse(const QString &text);
    // A text that would be a number but for a whole part past kMaxUnits.
    static bool isTooLarge(const QString &text);

    constexpr qint64 millionths() const { return m_value; }
    double toDouble() const;
    // The shortest exact text with a point ("12.5", "-0.45", "3").
    QString toString() const;
    // Halves away from zero.
    Decimal rounded(int fractionDigits) const;
    // Shared into `parts` (not zero), rounded to six places, halves away from zero (an average).
    Decimal dividedBy(qint64 parts) const;
    bool hasFraction() const { return m_value % kScale != 0; }
    // The nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
    qint64 roundedWhole() const { return rounded(0).m_value / kScale; }
    // The largest whole number not above it (2.7 -> 2, -2.3 -> -3).
    qint64 floorWhole() const { return m_value / kScale - (m_value % kScale < 0 ? 1 : 0); }

    constexpr bool isZero() const { return m_value == 0; }
    constexpr bool isNegative() const { return m_value < 0; }

    friend constexpr Decimal operator+(Decimal a, Decimal b) { return Decimal(a.m_value + b.m_value); }
    friend constexpr Decimal operator-(Decimal a, Decimal b) { return Decimal(a.m_value - b.m_value); }
    friend constexpr Decimal operator-(Decimal a) { return Decimal(-a.m_value); }
    // Rounded to six places, halves away from zero (a price times a weight).
    friend Decimal operator*(Decimal a, Decimal b);
    Decimal &operator+=(Decimal other)
    {
        m_value += other.m_value;
        return *this;
    }
    Decimal &operator-=(Decimal other)
    {
        m_value -= other.m_value;
        return *this;
    }
    friend constexpr auto operator<=>(Decimal, Decimal) = default;
    friend constexpr bool operator==(Decimal, Decimal) = default;
    // Whole numbers compare exactly ("balance > 0"); a double compares with nothing.
    template<std::integral I>
        requires(!std::same_as<I, bool>)
    friend constexpr std::strong_ordering operator<=>(Decimal a, I b)
    {
        if (std::cmp_greater(b, kMaxUnits))
            return std::strong_ordering::less;
        if (std::cmp_less(b, -kMaxUnits))
            return std::strong_ordering::greater;
        return a.m_value <=> static_cast<qint64>(b) * kScale;
    }
    template<std::integral I>
        requires(!std::same_as<I, bool>)
    friend constexpr bool operator==(Decimal a, I b)
    {
        return (a <=> b) == 0;
    }

private:
    static constexpr qint64 kScale = 1'000'000;
    constexpr explicit Decimal(qint64 value) : m_value(value) {}

    qint64 m_value = 0;
};

// A constant written as it reads: 0.25_dec is exactly a quarter. Its characters are read at
// compile time (digits, at most one point, at most six decimals); anything else does not compile.
consteval Decimal operator""_dec(const char *text)
{
    qint64 whole = 0;
    qint64 fraction = 0;
    int decimals = -1;
    for (const char *c = text; *c; ++c) {
        if (*c == '\'')
            continue;
        if (*c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (*c < '0' || *c > '9')
            throw "not a plain decimal constant";
        if (decimals < 0) {
            whole = whole * 10 + (*c - '0');
            if (whole > Decimal::kMaxUnits)
                throw "past the decimal range";
        } else {
            if (++decimals > Decimal::kFractionDigits)
                throw "more than six decimals";
            fraction = fraction * 10 + (*c - '0');
        }
    }
    for (int k = decimals < 0 ? 0 : decimals; k < Decimal::kFractionDigits; ++k)
        fraction *= 10;
    return Decimal::fromMillionths(whole * 1'000'000 + fraction);
}
