/*
 * Turns a JSON value of whatever type into text, so that list elements can be read without a type
 * error.
 */
#include "presentation/controllers/gate/setting_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString settingText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        const auto whole = static_cast<qint64>(number);
        // A whole number is written without a fraction or exponent, so 3.0 gives "3"; others get
        // up to 17 significant digits, enough to read the same double back, so 2.5 stays "2.5".
        return double(whole) == number ? QString::number(whole) : QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}
