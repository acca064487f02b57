/*
 * Derives short order references from ids and builds numeric barcodes from a time and a random
 * number.
 */
#include "core/utils/code_gen.h"

#include "core/utils/bidi.h"

#include "kit/clock.h"

#include <QDateTime>
#include <QRandomGenerator>

QString CodeGen::refFromId(const QString &id)
{
    QString compact = id;
    // Hyphens go before the cut, so they take up none of the eight places.
    compact.remove(u'-');
    return compact.left(8).toUpper();
}

QString CodeGen::shownRef(const QString &id)
{
    return Bidi::ltr(QLatin1Char('#') + refFromId(id));
}

QString CodeGen::barcode()
{
    return barcode(kit::Clock::current().now().toMSecsSinceEpoch());
}

QString CodeGen::barcode(qint64 epochMilliseconds)
{
    // One generator for the process, seeded once.
    static QRandomGenerator generator(QRandomGenerator::global()->generate());
    // Padding keeps nine digits for small times: 42 gives "000000042".
    const QString time = QString::number(epochMilliseconds).right(9).rightJustified(9, u'0');
    // The upper bound is excluded, so this part has four digits.
    return time + QString::number(generator.bounded(1000, 10000));
}
