#pragma once

#include <QString>
#include <QtGlobal>

class AppLocalizations;

// A file's size in the interface's words: bytes below 1024, then KB, MB, GB by steps of 1024,
// with one decimal below ten unless it is zero ("2.9 Ko", "2 Ko", "126 o", "14 ميغابايت"),
// English digits.
QString fileSizeText(qint64 bytes, const AppLocalizations &l10n);
