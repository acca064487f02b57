#pragma once

#include <QString>

// A tooltip that shows `text` as it is written. A tooltip guesses its format like a label, so a
// name that looks like HTML would be laid out as a document; this one is escaped markup of its
// own, whatever `text` holds.
QString plainToolTip(const QString &text);
