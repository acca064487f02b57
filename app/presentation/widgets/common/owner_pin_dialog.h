#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// Asks for the account owner's own PIN before an action reserved to the owner. Answers the six
// digits entered, or none when cancelled or dismissed by a tap outside. The PIN is not checked
// here: the backend decides. `context` chooses the language (none: the interface's).
QCoro::Task<std::optional<QString>> askOwnerPin(const QWidget *context = nullptr);
