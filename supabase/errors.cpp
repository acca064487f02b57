/*
 * Builds the text of each exception type once, at construction, so that what() and toString() can
 * hand it out without further work. Each constructor first moves its arguments into the public
 * fields, then formats those fields and passes the result to setText(). Changing a field
 * afterwards leaves the text as it was.
 */
#include "errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace supabase {

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Fifteen significant digits hide binary rounding noise and drop a needless fraction: 3.0
        // gives "3" and 0.1 gives "0.1".
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

SupabaseException::SupabaseException(QString text)
{
    setText(text);
}

// Keeps a UTF-8 copy beside the QString because what() returns a bare pointer, which must stay
// valid for as long as the exception lives.
void SupabaseException::setText(const QString &text)
{
    m_text = text;
    m_utf8 = text.toUtf8();
}

PostgrestException::PostgrestException(QString message_, QString code_, QJsonValue details_, QJsonValue hint_,
                                       int status_)
    : message(std::move(message_)), code(std::move(code_)), details(std::move(details_)),
      hint(std::move(hint_)), status(status_)
{
    // Reads the fields, since the parameters have been moved from. The multi-argument arg() fills
    // all places in one pass, so a "%2" inside a server message is not replaced in turn. Omitted
    // details and hint print as "null".
    setText(QStringLiteral("PostgrestException(message: %1, code: %2, details: %3, hint: %4)")
                .arg(message, code, jsonText(details), jsonText(hint)));
}

FunctionException::FunctionException(int status_, QJsonValue details_, QString reasonPhrase_)
    : status(status_), details(std::move(details_)), reasonPhrase(std::move(reasonPhrase_))
{
    setText(QStringLiteral("FunctionException(status: %1, details: %2, reasonPhrase: %3)")
                .arg(QString::number(status), jsonText(details), reasonPhrase));
}

AuthException::AuthException(QString message_, int statusCode_, QString code_)
    : message(std::move(message_)), statusCode(statusCode_), code(std::move(code_))
{
    // Status 0 and an empty code mean that none was given, and both print as "null".
    setText(QStringLiteral("AuthException(message: %1, statusCode: %2, code: %3)")
                .arg(message, statusCode ? QString::number(statusCode) : QStringLiteral("null"),
                     code.isEmpty() ? QStringLiteral("null") : code));
}

StorageException::StorageException(QString message_, QString statusCode_, QString error_)
    : message(std::move(message_)), statusCode(std::move(statusCode_)), error(std::move(error_))
{
    setText(QStringLiteral("StorageException(message: %1, statusCode: %2, error: %3)")
                .arg(message, statusCode.isEmpty() ? QStringLiteral("null") : statusCode,
                     error.isEmpty() ? QStringLiteral("null") : error));
}

NetworkException::NetworkException(QString detail_) : detail(std::move(detail_))
{
    setText(QStringLiteral("NetworkException(message: network error: %1)").arg(detail));
}

} // namespace supabase
