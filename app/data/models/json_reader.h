#pragma once

// Strict readers for backend rows. Every model's fromMap goes through JsonReader so the rules
// (what a missing key, a null and a wrong JSON type mean) live in one place.

#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

// Raised when a row breaks its format: a missing required key, a value of the wrong JSON type
// (also for optional keys), or a text that is not a timestamp. No partial record is ever made.
class ModelFormatError : public std::runtime_error
{
public:
    ModelFormatError(const QString &model, const QString &key, const QString &problem);

    const QString &model() const { return m_model; }
    const QString &key() const { return m_key; }
    const QString &problem() const { return m_problem; }
    QString toString() const { return QString::fromUtf8(what()); }

private:
    QString m_model;
    QString m_key;
    QString m_problem;
};

// ISO-8601 date, optionally followed by a time ("T" or a space), 0-6 fractional digits and a
// zone designator ("Z", "+HH", "+HHMM", "+HH:MM"). With a zone the result is UTC, without one
// it is local time; a bare date is local midnight. Anything else gives nothing.
std::optional<QDateTime> parseIsoTimestamp(const QString &text);

class JsonReader
{
public:
    // `prefix` names a nested map in error texts (for example "users.").
    JsonReader(const QJsonObject &row, const char *model, const QString &prefix = {});

    // Text: required, with a default for missing/null, or none for missing/null.
    QString text(const char *key) const;
    QString text(const char *key, const QString &fallback) const;
    std::optional<QString> optText(const char *key) const;

    // Any JSON number, as the shortest decimal that names it: the one place JSON numbers become
    // amounts and quantities. A number a Decimal cannot hold is an error.
    Decimal number(const char *key) const;
    Decimal number(const char *key, Decimal fallback) const;
    std::optional<Decimal> optNumber(const char *key) const;

    // A whole number only (3 reads, 3.5 is an error).
    std::optional<int> optInteger(const char *key) const;
    // Any number, truncated toward zero.
    int truncatedInteger(const char *key, int fallback) const;

    bool boolean(const char *key, bool fallback) const;

    // Timestamps as written: with a zone UTC, without one local.
    QDateTime timestamp(const char *key) const;
    std::optional<QDateTime> optTimestamp(const char *key) const;
    // A text that does not parse gives none; a value that is not text is still an error.
    std::optional<QDateTime> lenientTimestamp(const char *key) const;

    // A string-keyed map, or none for missing/null.
    std::optional<QJsonObject> optObject(const char *key) const;
    // A list, or an empty one for missing/null.
    QJsonArray optArray(const char *key) const;

    [[noreturn]] void fail(const QString &key, const QString &problem) const;

    // A value outside a row (a procedure's answer, one cell of a sum): a number as number()
    // reads it, anything else (null, missing) zero. Throws DecimalRangeError past the range.
    static Decimal decimalOf(const QJsonValue &value);
    // What an amount or a quantity is sent as: the JSON number whose shortest text is the
    // decimal's own ("12.5", "0.1"), as every request has always carried it.
    static QJsonValue toJson(Decimal value) { return QJsonValue(value.toDouble()); }

    const char *model() const { return m_model; }

private:
    // The value when present and not null.
    std::optional<QJsonValue> present(const char *key) const;
    double toNumber(const char *key, const QJsonValue &value) const;
    std::optional<double> optReal(const char *key) const;

    QJsonObject m_row;
    const char *m_model;
    QString m_prefix;
};
