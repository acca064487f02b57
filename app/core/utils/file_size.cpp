/*
 * Turns a byte count into a localized size using whole-number arithmetic, so no floating-point
 * error can shift a rounding.
 */
#include "core/utils/file_size.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"

#include <algorithm>
#include <array>

QString fileSizeText(qint64 bytes, const AppLocalizations &l10n)
{
    const std::array<const Text *, 4> units{&Texts::sizeInBytes, &Texts::sizeInKilobytes,
                                            &Texts::sizeInMegabytes, &Texts::sizeInGigabytes};
    bytes = std::max<qint64>(bytes, 0);
    if (bytes < 1024)
        return (*units[0])(l10n).arg(bytes);
    // In tenths of the unit, rounded half up, in whole numbers only.
    std::size_t unit = 1;
    qint64 scale = 1024;
    // Moves up once the tenths would round to 1024.0: 1048525 bytes gives 10240 tenths of a KB, so
    // it shows as 1 MB. GB is the last unit and just grows.
    while (unit + 1 < units.size() && bytes >= scale * 1024 - scale / 20) {
        scale *= 1024;
        ++unit;
    }
    const qint64 tenths = (bytes * 10 + scale / 2) / scale;
    const QString number = tenths < 100 && tenths % 10 != 0
                               ? QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10)
                               : QString::number((bytes + scale / 2) / scale);
    return (*units[unit])(l10n).arg(number);
}
