/*
 * Builds one exception type from the two ways a server function call can fail: a response with an
 * error status, or a failure raised by the client. Both factories look for an "error" value in a
 * JSON object and turn it into text with textForm(); they differ in what they fall back on when
 * there is none. The message is composed once, in the constructor.
 */
#include "data/backend/edge_function_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

EdgeFunctionException::EdgeFunctionException(QString error, int status, std::optional<QJsonObject> details)
    : m_error(std::move(error)), m_status(status), m_details(std::move(details))
{
    // what() hands out a pointer into these bytes, so they are kept in the object. The
    // initializers have already filled the error and status that toString() reads.
    m_what = toString().toUtf8();
}

QString EdgeFunctionException::toString() const
{
    // The error goes in last, so a "%1" inside it stays as written.
    return QStringLiteral("EdgeFunctionException(%1): %2").arg(m_status).arg(m_error);
}

QString EdgeFunctionException::textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // A wrapped scalar prints as JSON does ("30", "2.5").
        const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts the array's brackets off: "[2.5]" has 5 bytes, and 3 from index 1 leave "2.5".
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

EdgeFunctionException EdgeFunctionException::fromResponse(int status, const QJsonValue &body)
{
    // A body that is no object gives null here and a missing key gives undefined, so both are
    // tested below.
    const QJsonValue error = body.isObject() ? body.toObject().value(QLatin1String("error")) : QJsonValue();
    const bool hasError = !error.isUndefined() && !error.isNull();
    std::optional<QJsonObject> details;
    if (body.isObject())
        details = body.toObject();
    return EdgeFunctionException(hasError ? textForm(error) : QStringLiteral("Unknown error"), status,
                                 std::move(details));
}

EdgeFunctionException EdgeFunctionException::fromFailure(int status, const QJsonValue &details,
                                                         const QString &reasonPhrase)
{
    const bool present = !details.isUndefined() && !details.isNull();
    if (details.isObject()) {
        const QJsonObject map = details.toObject();
        const QJsonValue error = map.value(QLatin1String("error"));
        const bool hasError = !error.isUndefined() && !error.isNull();
        // Without an "error" the whole object becomes the text: {"message":"x"} is kept as exactly
        // that.
        return EdgeFunctionException(hasError ? textForm(error) : textForm(details), status, map);
    }
    return EdgeFunctionException(present ? textForm(details) : reasonPhrase, status, std::nullopt);
}
