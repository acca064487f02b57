/*
 * Holds a number as a sign, a string of decimal digits and the position of the point, so that
 * rounding and scaling happen in base ten. m_point counts the digits before the point: 1234.5 is
 * "12345" with 4, and 0.05 is "5" with -1. The two factories and the rounding end in normalise(),
 * which gives a value one form; the other methods return changed copies, and toText() writes the
 * result.
 */
#include "core/utils/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

DecimalText DecimalText::fromDouble(double value)
{
    DecimalText d;
    char buffer[64];
    // Without a precision, to_chars() writes the fewest digits that read back as the same double.
    // The value must be finite, as the code below looks for an exponent.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // to_chars() writes no terminator; the QByteArray adds the one atoi() needs.
    const QByteArray text(buffer, result.ptr - buffer);
    qsizetype pos = 0;
    if (text.startsWith('-')) {
        d.m_negative = true;
        pos = 1;
    }
    const qsizetype e = text.indexOf('e');
    for (qsizetype i = pos; i < e; ++i) {
        if (text.at(i) != '.')
            d.m_digits.append(text.at(i));
    }
    // Scientific form has one digit before the point, hence the + 1: 1250 is "1.25e+03", so the
    // digits are "125" and the point is 4.
    d.m_point = std::atoi(text.constData() + e + 1) + 1;
    d.normalise();
    return d;
}

DecimalText DecimalText::fromInteger(qint64 value)
{
    DecimalText d;
    d.m_negative = value < 0;
    // The magnitude of the smallest qint64 has no qint64; unsigned arithmetic holds it.
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    d.m_digits = QByteArray::number(magnitude);
    d.m_point = int(d.m_digits.size());
    d.normalise();
    return d;
}

void DecimalText::normalise()
{
    qsizetype lead = 0;
    while (lead < m_digits.size() && m_digits.at(lead) == '0')
        ++lead;
    m_digits.remove(0, lead);
    // A dropped leading zero moves the point, while a trailing one does not change the value.
    m_point -= int(lead);
    while (!m_digits.isEmpty() && m_digits.endsWith('0'))
        m_digits.chop(1);
    // Zero has a single form, with no digits and no minus, so "-0" is not written.
    if (m_digits.isEmpty()) {
        m_point = 0;
        m_negative = false;
    }
}

DecimalText DecimalText::roundedToDigitCount(qsizetype keep) const
{
    if (keep >= m_digits.size())
        return *this;
    DecimalText d = *this;
    // The value is below a tenth of the last place kept, so it rounds to zero: 0.05 to no decimals
    // has keep -1.
    if (keep < 0) {
        d.m_digits.clear();
        d.normalise();
        return d;
    }
    // The first dropped digit decides alone. The sign is left aside, so halves move away from
    // zero.
    const bool roundUp = m_digits.at(keep) >= '5';
    d.m_digits.truncate(keep);
    if (roundUp) {
        qsizetype i = d.m_digits.size() - 1;
        while (i >= 0 && d.m_digits.at(i) == '9') {
            d.m_digits[i] = '0';
            --i;
        }
        // The carry ran through all the kept digits, or none were kept. 999.96 to one decimal
        // turns "9999" into "10000" with the point at 4, which is 1000; 0.6 to no decimals becomes
        // 1.
        if (i < 0) {
            d.m_digits.prepend('1');
            ++d.m_point;
        } else {
            d.m_digits[i] = char(d.m_digits.at(i) + 1);
        }
    }
    d.normalise();
    return d;
}

DecimalText DecimalText::roundedToFraction(int maxFractionDigits) const
{
    // Digits before the point plus the decimals wanted: 12.345 to two places keeps 4 digits and
    // gives 12.35.
    return roundedToDigitCount(qsizetype(m_point) + maxFractionDigits);
}

DecimalText DecimalText::roundedToSignificant(int significantDigits) const
{
    // Normalised digits have no leading zero, so counting starts at the first significant one.
    return roundedToDigitCount(significantDigits);
}

DecimalText DecimalText::shiftedLeft(int powersOfTen) const
{
    DecimalText d = *this;
    // Zero keeps its point at 0, the form normalise() gives it.
    if (!d.isZero())
        d.m_point -= powersOfTen;
    return d;
}

QString DecimalText::toText(bool groupThousands) const
{
    QByteArray integer;
    QByteArray fraction;
    // The point can lie before the digits, after them or among them. "5" with -1 gets a zero in
    // front and reads 0.05; "125" with 5 gets two behind and reads 12500.
    if (m_point <= 0) {
        integer = "0";
        fraction = QByteArray(-m_point, '0') + m_digits;
    } else if (m_point >= m_digits.size()) {
        integer = m_digits + QByteArray(m_point - m_digits.size(), '0');
    } else {
        integer = m_digits.left(m_point);
        fraction = m_digits.mid(m_point);
    }
    if (isZero())
        fraction.clear();
    QByteArray out;
    if (isNegative())
        out.append('-');
    if (groupThousands) {
        for (qsizetype i = 0; i < integer.size(); ++i) {
            // A comma goes in where the digits left are a multiple of three: 1234567 gets them
            // with 6 and 3 left.
            if (i > 0 && (integer.size() - i) % 3 == 0)
                out.append(',');
            out.append(integer.at(i));
        }
    } else {
        out.append(integer);
    }
    if (!fraction.isEmpty())
        out.append('.').append(fraction);
    return QString::fromLatin1(out);
}
