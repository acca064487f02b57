#pragma once

#include <QLoggingCategory>

namespace kit {
// One category for everything the kit reports; switch it with QT_LOGGING_RULES="korvani.kit=...".
Q_DECLARE_LOGGING_CATEGORY(lcKit)
} // namespace kit
