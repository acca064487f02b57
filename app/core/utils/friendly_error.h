#pragma once

#include <QString>

#include <exception>

// One short message for any failure, in the interface language. The error's text form (for an
// exception, what()) is lower-cased and tested against an ordered table of code words; the
// first match wins, and network failures of every kind come first. Never throws.
QString friendlyError(const QString &errorText);
QString friendlyError(const std::exception &error);
QString friendlyError(const std::exception_ptr &error);

// The 1-based row of the table that the text matches, 0 for the default message.
int friendlyErrorRow(const QString &errorText);
