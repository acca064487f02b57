#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

// A refused server-function call: the server's error code, the HTTP status and the decoded
// error body. Its text form "EdgeFunctionException(<status>): <error>" is what the error
// mapper reads, so it carries the code word.
class EdgeFunctionException : public std::exception
{
public:
    EdgeFunctionException(QString error, int status, std::optional<QJsonObject> details = std::nullopt);

    // A response with status 400 or more: error = the body's "error" value as text, or
    // "Unknown error" when the body is none or has no "error".
    static EdgeFunctionException fromResponse(int status, const QJsonValue &body);

    // The client's function failure: error = details["error"] as text when details is an object
    // holding one; else details as text when present (a plain-text body, or an object without
    // "error" as compact JSON); else the reason phrase. An undefined or null value is "none".
    static EdgeFunctionException fromFailure(int status, const QJsonValue &details,
                                             const QString &reasonPhrase);

    // Text form of a JSON value: strings as they are, other values as compact JSON.
    static QString textForm(const QJsonValue &value);

    const QString &error() const { return m_error; }
    int status() const { return m_status; }
    const std::optional<QJsonObject> &details() const { return m_details; }

    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_error;
    int m_status = 0;
    std::optional<QJsonObject> m_details;
    QByteArray m_what;
};
