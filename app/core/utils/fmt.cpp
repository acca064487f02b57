/*
 * Builds the display text of numbers and dates. Decimal and qint64 amounts both become
 * DecimalText, so they share one rounding, grouping and suffix path, while exact and whole work on
 * the Decimal itself. Texts with a unit or a plus sign are wrapped by Bidi last.
 */
#include "core/utils/fmt.h"

#include "core/utils/bidi.h"
#include "core/utils/decimal_text.h"

namespace {

DecimalText textOf(Decimal value)
{
    return DecimalText::fromInteger(value.millionths()).shiftedLeft(Decimal::kFractionDigits);
}

QString grouped(const DecimalText &value)
{
    return value.roundedToFraction(2).toText(true);
}

QString compactForm(const DecimalText &value)
{
    static const char *const suffixes[] = {"", "K", "M", "B", "T"};
    // Rounding first lets 999,999 become 1M rather than 1000K.
    const DecimalText rounded = value.roundedToSignificant(3);
    // 1,234,567 is rounded to 1,230,000, whose 7 integer digits give (7 - 1) / 3 = 2, so it is
    // shifted by 6 and reads 1.23M. The bounds keep the index inside suffixes; past T the number
    // just gets longer.
    const int magnitude = qBound(0, (rounded.integerDigits() - 1) / 3, 4);
    return rounded.shiftedLeft(3 * magnitude).toText(false) + QLatin1String(suffixes[magnitude]);
}

} // namespace

QString Fmt::amount(Decimal value)
{
    return grouped(textOf(value));
}

QString Fmt::amount(qint64 value)
{
    return grouped(DecimalText::fromInteger(value));
}

QString Fmt::compact(Decimal value)
{
    const Decimal thousand = Decimal::fromInteger(1000);
    // 999.999 passes this test and is rounded afterwards, so it shows as "1,000", not "1K".
    if (value < thousand && -value < thousand)
        return amount(value);
    return compactForm(textOf(value));
}

QString Fmt::compact(qint64 value)
{
    // Testing both ends avoids negating the value, which would overflow for the smallest qint64.
    if (value > -1000 && value < 1000)
        return amount(value);
    return compactForm(DecimalText::fromInteger(value));
}

QString Fmt::exact(Decimal value)
{
    // Money is stored to the cent; "-0" never shows.
    const Decimal cents = value.rounded(2);
    return cents.isZero() ? QStringLiteral("0") : cents.toString();
}

QString Fmt::whole(Decimal value)
{
    return QString::number(value.roundedWhole());
}

QString Fmt::qty(Decimal value)
{
    if (!value.hasFraction())
        return value.toString();
    return amount(value);
}

QString Fmt::withCurrency(const QString &amount)
{
    QString text = amount;
    text += Bidi::amountUnit;
    return Bidi::ltr(text);
}

QString Fmt::badge(qint64 count)
{
    return count < 100 ? QString::number(count) : Bidi::ltr(QStringLiteral("99+"));
}

QString Fmt::day(QDate date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString Fmt::storedDay(const std::optional<QDateTime> &at)
{
    return at ? day(at->date()) : QStringLiteral("—");
}
