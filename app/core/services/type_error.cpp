/*
 * Stores the prefixed text as UTF-8, which toString() decodes again.
 */
#include "core/services/type_error.h"

TypeError::TypeError(const QString &problem)
    : std::runtime_error(QStringLiteral("TypeError: %1").arg(problem).toStdString())
{}
