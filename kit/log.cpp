#include "kit/log.h"

namespace kit {
Q_LOGGING_CATEGORY(lcKit, "korvani.kit")
} // namespace kit
