#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Exact decimal rounding on the shortest text that reads back as the same double, so 1.005
// rounds like the number the user sees, not like its binary neighbour.
class DecimalText
{
public:
    static DecimalText fromDouble(double value); // value must be finite
    static DecimalText fromInteger(qint64 value);

    bool isZero() const { return m_digits.isEmpty(); }
    bool isNegative() const { return m_negative && !isZero(); }
    int integerDigits() const { return m_point; } // position of the point in the digit string

    // Halves round away from zero; trailing fraction zeros are dropped.
    DecimalText roundedToFraction(int maxFractionDigits) const;
    DecimalText roundedToSignificant(int significantDigits) const;
    DecimalText shiftedLeft(int powersOfTen) const; // divides by 10^powersOfTen

    QString toText(bool groupThousands) const;

private:
    DecimalText roundedToDigitCount(qsizetype keep) const;
    void normalise();

    bool m_negative = false;
    QByteArray m_digits; // no leading or trailing zeros; empty for zero
    int m_point = 0;     // value = 0.<digits> * 10^m_point
};
