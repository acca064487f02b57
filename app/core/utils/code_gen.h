#pragma once

#include <QString>
#include <QtGlobal>

// Order references and generated product barcodes.
class CodeGen
{
public:
    CodeGen() = delete;

    // The id without hyphens, first 8 characters, upper case ("3f2a9c1e-..." -> "3F2A9C1E").
    static QString refFromId(const QString &id);
    // "#" + the reference, isolated left to right for screens (never for barcodes or files).
    static QString shownRef(const QString &id);

    // 13 digits: the last 9 digits of the current epoch milliseconds, then a random number from
    // 1000 to 9999. No check digit and no uniqueness guarantee.
    static QString barcode();
    static QString barcode(qint64 epochMilliseconds);
};
