#pragma once

#include <QLatin1String>
#include <QString>

// Optional texts as a test writes them into a request body or a statement: empty is null.
inline QString jsonOrNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("null") : u'"' + text + u'"';
}

inline QString sqlOrNull(const QString &text, const char *type)
{
    return text.isEmpty() ? QStringLiteral("null::") + QLatin1String(type)
                          : QStringLiteral("'%1'::%2").arg(text, QLatin1String(type));
}
