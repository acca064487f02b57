#pragma once

#include <QString>

#include <stdexcept>

// An answer of the wrong shape (a successful server-function body that is not an object, a
// missing or non-text "refresh_token", ...). Kept apart from the backend's refusals: callers show
// the generic message for it. The text names the shape, never a value that was received.
class TypeError : public std::runtime_error
{
public:
    explicit TypeError(const QString &problem);
    QString toString() const { return QString::fromUtf8(what()); }
};
