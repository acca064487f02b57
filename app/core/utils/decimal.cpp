/*
 * Converts between text, doubles and a whole number of millionths, and does the arithmetic that
 * needs rounding. fromInteger(), fromDouble() and parse() check the range on the way in; the first
 * two throw, while parse() returns nothing. Text output and doubles go through DecimalText, which
 * works on decimal digits and so adds no binary error. Products and divisions share
 * divideRounded().
 */
#include "core/utils/decimal.h"

#include "core/utils/decimal_text.h"

#include <cmath>
#include <limits>

namespace {

// Past this the millionths of a product or a sum could leave qint64; no amount or stock comes near.
constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 4;

// Halves away from zero.
qint64 divideRounded(__int128 value, __int128 divisor)
{
    // Division truncates towards zero, so half the divisor is added on the side of the value's
    // sign: 2.5 becomes 3 and -2.5 becomes -3. The divisor must be above zero.
    const __int128 half = divisor / 2;
    const __int128 q = value >= 0 ? (value + half) / divisor : (value - half) / divisor;
    return static_cast<qint64>(q);
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0x0660 && u <= 0x0669) // Arabic-Indic
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9) // Eastern Arabic-Indic
        return u - 0x06F0;
    return -1;
}

bool isDecimalMark(QChar c)
{
    return c == u'.' || c == u',' || c == QChar(0x066B);
}

} // namespace

// Ties the limit used here to the one the header spells out, so that changing one alone does not
// compile.
static_assert(Decimal::kMaxUnits == kLimit / 1'000'000);

Decimal Decimal::fromInteger(qint64 value)
{
    // Checked before the multiplication, which could overflow otherwise.
    if (value > kMaxUnits || value < -kMaxUnits)
        throw DecimalRangeError("integer past the decimal range");
    return Decimal(value * kScale);
}

bool Decimal::holds(double value)
{
    // Near kMaxUnits a double's step is about 0.0002: rounding to six places never carries past it.
    return std::isfinite(value) && std::fabs(value) < double(kMaxUnits + 1);
}

Decimal Decimal::fromDouble(double value)
{
    if (!holds(value))
        throw DecimalRangeError("number past the decimal range");
    // A negative left shift multiplies by a million: 0.1 has become the text "100000" when
    // toLongLong() reads it. After rounding to six places no fraction is left in that text.
    return Decimal(DecimalText::fromDouble(value)
                       .roundedToFraction(kFractionDigits)
                       .shiftedLeft(-kFractionDigits)
                       .toText(false)
                       .toLongLong());
}

namespace {

enum class Reading { number, tooLarge, none };

// A typed text read to millionths; past kMaxUnits it is too large, whatever follows.
Reading readText(const QString &text, qint64 *millionths)
{
    constexpr qint64 kScale = 1'000'000;
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == QChar(0x2212))) {
        negative = true;
        ++i;
    }
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    int wholeDigits = 0;
    bool mark = false;
    bool tooLarge = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isDecimalMark(c)) {
            // A comma is a decimal mark, never a thousands separator: "1,250" reads as 1.25, and
            // "1,250.5" is refused for its second mark.
            if (mark)
                return Reading::none;
            mark = true;
            continue;
        }
        const int d = digitValue(c);
        if (d < 0)
            return Reading::none;
        if (mark) {
            // Counts typed places, zeros included, so "1.0000000" is refused as well.
            if (++fractionDigits > Decimal::kFractionDigits)
                return Reading::none;
            fraction = fraction * 10 + d;
        } else {
            ++wholeDigits;
            // Digits past the limit are no longer added, which keeps whole from overflowing, but
            // the scan goes on: a stray letter later in the text still makes it no number.
            if (tooLarge)
                continue;
            whole = whole * 10 + d;
            if (whole > Decimal::kMaxUnits)
                tooLarge = true;
        }
    }
    // Refuses an empty text, a lone minus and a lone mark, while ".5" and "5." pass.
    if (wholeDigits == 0 && fractionDigits == 0)
        return Reading::none;
    if (tooLarge)
        return Reading::tooLarge;
    // Pads the fraction to six places: for "2.5" the 5 becomes 500000, and the value 2500000.
    for (int k = fractionDigits; k < Decimal::kFractionDigits; ++k)
        fraction *= 10;
    const qint64 value = whole * kScale + fraction;
    *millionths = negative ? -value : value;
    return Reading::number;
}

} // namespace

std::optional<Decimal> Decimal::parse(const QString &text)
{
    qint64 value = 0;
    if (readText(text, &value) != Reading::number)
        return std::nullopt;
    return Decimal(value);
}

bool Decimal::isTooLarge(const QString &text)
{
    qint64 value = 0;
    // parse() gives the same empty result for a bad text and an oversized one; this tells them
    // apart.
    return readText(text, &value) == Reading::tooLarge;
}

double Decimal::toDouble() const
{
    // Through the text, so 0.45 becomes the double nearest 0.45, not 45 / 100 computed in binary.
    return toString().toDouble();
}

QString Decimal::toString() const
{
    // 12500000 millionths shift six places to "12.5".
    return DecimalText::fromInteger(m_value).shiftedLeft(kFractionDigits).toText(false);
}

Decimal Decimal::rounded(int fractionDigits) const
{
    if (fractionDigits >= kFractionDigits)
        return *this;
    qint64 unit = 1;
    for (int k = fractionDigits; k < kFractionDigits; ++k)
        unit *= 10;
    // Dividing and multiplying by the same unit clears the lower places. For 1.235 at two digits
    // the unit is 10000: 123.5 rounds to 124, giving 1.24.
    return Decimal(divideRounded(m_value, unit) * unit);
}

Decimal Decimal::dividedBy(qint64 parts) const
{
    // parts is a plain count, so no rescaling is needed: 10 shared by 3 is 3.333333.
    return Decimal(divideRounded(m_value, parts));
}

Decimal operator*(Decimal a, Decimal b)
{
    // Two factors in millionths give a product a million times too large, hence the division. It
    // needs 128 bits before that: two factors near 3,100 already pass qint64.
    return Decimal(divideRounded(static_cast<__int128>(a.m_value) * b.m_value, Decimal::kScale));
}
