#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
#include <limits>
#include <optional>
#include <stdexcept>

// A number outside what a Decimal holds (see Decimal::kMaxUnits), or no number at all.
class DecimalRangeError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// An exact amount of money or a quantity (kilograms, pieces), held as millionths: what the app
// adds, steps, multiplies and sends is what it shows and what the backend stores. Doubles only
// enter from JSON (read as the shortest decimal that names them) and leave for JSON and the
// display helpers.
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
    bool hasFraction() const { return m_value % kScale != 0; }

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

private:
    static constexpr qint64 kScale = 1'000'000;
    constexpr explicit Decimal(qint64 value) : m_value(value) {}

    qint64 m_value = 0;
};
