#pragma once

#include <QJsonValue>
#include <QString>

#include <exception>

namespace supabase {

// Base of every failure the client raises. what() and toString() give the same text, which
// the app's error mapper reads, so each subclass keeps its code words in it.
class SupabaseException : public std::exception
{
public:
    explicit SupabaseException(QString text);
    const char *what() const noexcept override { return m_utf8.constData(); }
    QString toString() const { return m_text; }

protected:
    SupabaseException() = default;
    void setText(const QString &text);

private:
    QString m_text;
    QByteArray m_utf8;
};

class PostgrestException : public SupabaseException
{
public:
    PostgrestException(QString message, QString code, QJsonValue details = {}, QJsonValue hint = {},
                       int status = 0);
    QString message, code;
    QJsonValue details, hint;
    int status = 0;
};

class FunctionException : public SupabaseException
{
public:
    FunctionException(int status, QJsonValue details, QString reasonPhrase);
    int status = 0;
    QJsonValue details; // decoded body: JSON value, or a string for text bodies
    QString reasonPhrase;
};

class AuthException : public SupabaseException
{
public:
    AuthException(QString message, int statusCode = 0, QString code = {});
    QString message;
    int statusCode = 0;
    QString code;
};

class StorageException : public SupabaseException
{
public:
    StorageException(QString message, QString statusCode = {}, QString error = {});
    QString message, statusCode, error;
};

class NetworkException : public SupabaseException
{
public:
    explicit NetworkException(QString detail);
    QString detail;
};

// Text of a JSON value as the exception texts show it: strings bare, null as "null", the rest as
// compact JSON.
QString jsonText(const QJsonValue &value);

} // namespace supabase
