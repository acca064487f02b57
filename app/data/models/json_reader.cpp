#include "data/models/json_reader.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

ModelFormatError::ModelFormatError(const QString &model, const QString &key, const QString &problem)
    : std::runtime_error(
          QStringLiteral("ModelFormatError(model: %1, key: %2, problem: %3)").arg(model, key, problem).toStdString()),
      m_model(model), m_key(key), m_problem(problem)
{
}

namespace {

// [0-9] rather than \d: \d would also take Arabic-Indic and other Unicode digits.
const QRegularExpression &timestampPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})"
        "(?:[Tt ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]{1,6}))?)?)?"
        "(?: ?([Zz])| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    return re;
}

QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("list");
    case QJsonValue::Object:
        return QStringLiteral("map");
    default:
        return QStringLiteral("unknown");
    }
}

QString expected(const char *what, const QJsonValue &got)
{
    return QStringLiteral("expected %1, got %2").arg(QLatin1String(what), typeName(got));
}

} // namespace

std::optional<QDateTime> parseIsoTimestamp(const QString &text)
{
    const QRegularExpressionMatch m = timestampPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    int msec = 0;
    if (m.hasCaptured(7)) {
        // Keep milliseconds; PostgreSQL's microseconds are cut, not rounded, so a time never
        // moves into the next second.
        const QString fraction = m.captured(7).leftJustified(6, QLatin1Char('0'));
        msec = fraction.toInt() / 1000;
    }
    const int hour = m.hasCaptured(4) ? m.captured(4).toInt() : 0;
    const int minute = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
    const int second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;

    if (m.hasCaptured(8))
        return QDateTime(date, time, Qt::UTC);
    if (m.hasCaptured(9)) {
        const int offHours = m.captured(10).toInt();
        const int offMinutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (offHours > 23 || offMinutes > 59)
            return std::nullopt;
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        return QDateTime(date, time, Qt::UTC).addSecs(-sign * (offHours * 3600 + offMinutes * 60));
    }

    QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) {
        // A wall time inside a daylight-saving gap: count forward from midnight instead.
        local = QDateTime(date, QTime(0, 0), Qt::LocalTime).addMSecs(time.msecsSinceStartOfDay());
    }
    if (!local.isValid())
        return std::nullopt;
    return local;
}

JsonReader::JsonReader(const QJsonObject &row, const char *model, const QString &prefix)
    : m_row(row), m_model(model), m_prefix(prefix)
{
}

void JsonReader::fail(const QString &key, const QString &problem) const
{
    throw ModelFormatError(QString::fromLatin1(m_model), m_prefix + key, problem);
}

std::optional<QJsonValue> JsonReader::present(const char *key) const
{
    const auto it = m_row.constFind(QLatin1String(key));
    if (it == m_row.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return it.value();
}

QString JsonReader::text(const char *key) const
{
    const auto v = present(key);
    if (!v)
        fail(QLatin1String(key), QStringLiteral("missing"));
    if (!v->isString())
        fail(QLatin1String(key), expected("text", *v));
    return v->toString();
}

QString JsonReader::text(const char *key, const QString &fallback) const
{
    return optText(key).value_or(fallback);
}

std::optional<QString> JsonReader::optText(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(QLatin1String(key), expected("text", *v));
    return v->toString();
}

double JsonReader::toNumber(const char *key, const QJsonValue &value) const
{
    if (!value.isDouble())
        fail(QLatin1String(key), expected("a number", value));
    return value.toDouble();
}

double JsonReader::number(const char *key) const
{
    const auto v = present(key);
    if (!v)
        fail(QLatin1String(key), QStringLiteral("missing"));
    return toNumber(key, *v);
}

double JsonReader::number(const char *key, double fallback) const
{
    return optNumber(key).value_or(fallback);
}

std::optional<double> JsonReader::optNumber(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return toNumber(key, *v);
}

std::optional<int> JsonReader::optInteger(const char *key) const
{
    const auto n = optNumber(key);
    if (!n)
        return std::nullopt;
    if (std::trunc(*n) != *n)
        fail(QLatin1String(key), QStringLiteral("expected an integer"));
    if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        fail(QLatin1String(key), QStringLiteral("integer out of range"));
    return static_cast<int>(*n);
}

int JsonReader::truncatedInteger(const char *key, int fallback) const
{
    const auto n = optNumber(key);
    if (!n)
        return fallback;
    const double t = std::trunc(*n);
    // Casting a double outside int's range is undefined behaviour; refuse it instead.
    if (!std::isfinite(t) || t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max())
        fail(QLatin1String(key), QStringLiteral("integer out of range"));
    return static_cast<int>(t);
}

bool JsonReader::boolean(const char *key, bool fallback) const
{
    const auto v = present(key);
    if (!v)
        return fallback;
    if (!v->isBool())
        fail(QLatin1String(key), expected("a boolean", *v));
    return v->toBool();
}

QDateTime JsonReader::timestamp(const char *key) const
{
    const auto t = optTimestamp(key);
    if (!t)
        fail(QLatin1String(key), QStringLiteral("missing"));
    return *t;
}

std::optional<QDateTime> JsonReader::optTimestamp(const char *key) const
{
    const auto s = optText(key);
    if (!s)
        return std::nullopt;
    auto t = parseIsoTimestamp(*s);
    if (!t)
        fail(QLatin1String(key), QStringLiteral("not a timestamp"));
    return t;
}

std::optional<QDateTime> JsonReader::lenientTimestamp(const char *key) const
{
    const auto s = optText(key);
    if (!s)
        return std::nullopt;
    return parseIsoTimestamp(*s);
}

std::optional<QJsonObject> JsonReader::optObject(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isObject())
        fail(QLatin1String(key), expected("a map", *v));
    return v->toObject();
}

QJsonArray JsonReader::optArray(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return {};
    if (!v->isArray())
        fail(QLatin1String(key), expected("a list", *v));
    return v->toArray();
}
