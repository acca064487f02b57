#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// Asks for the user's PIN under the caller's title. "Confirmer" answers the input trimmed,
// whatever its length (possibly empty); the sixth digit answers the six at once; cancelling or a
// tap outside answers none. `context` chooses the language (none: the interface's).
class PinPrompt
{
public:
    PinPrompt() = delete;

    static QCoro::Task<std::optional<QString>> show(const QWidget *context, const QString &title);
};
