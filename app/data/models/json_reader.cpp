/*
 * Reads typed values out of a JSON row and throws ModelFormatError when one breaks the rules. The
 * readers that take a key go through present(), which folds missing and null into one case, and
 * check the JSON type before converting. Numbers also pass toNumber(), which refuses what a
 * Decimal cannot hold. Time stamps are read as text, scanned into TimestampParts, then checked as
 * a date, time and zone by parseIsoTimestamp. A reader keeps no state between calls, so keys can
 * be read in any order.
 */
#include "data/models/json_reader.h"

#include "core/utils/decimal.h"

#include <cmath>
#include <limits>

ModelFormatError::ModelFormatError(const QString &model, const QString &key, const QString &problem)
    : std::runtime_error(QStringLiteral("ModelFormatError(model: %1, key: %2, problem: %3)")
                             .arg(model, key, problem)
                             .toStdString()),
      m_model(model), m_key(key), m_problem(problem)
{}

namespace {

// Reads the fixed-width digits at pos into value; ASCII only (not Arabic-Indic or other digits).
bool digits(QStringView text, qsizetype pos, int count, int &value)
{
    // Too short a text leaves value untouched, while a non-digit further on can leave it half
    // read; a caller must not use it after false.
    if (pos + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

bool isDigit(QStringView text, qsizetype pos)
{
    return pos < text.size() && text[pos].unicode() >= u'0' && text[pos].unicode() <= u'9';
}

// An optional separator then two digits; pos moves past them only when both are there.
bool field(QStringView text, qsizetype &pos, char16_t separator, int &value)
{
    // Works on a copy, so a failed match leaves pos where the caller can still try a zone there.
    qsizetype at = pos;
    if (at < text.size() && text[at].unicode() == separator)
        ++at;
    if (!digits(text, at, 2, value))
        return false;
    pos = at + 2;
    return true;
}

// Parts the text leaves out keep these defaults. The scan checks digits and layout only; ranges
// are left to parseIsoTimestamp.
struct TimestampParts
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    enum class Zone { local, utc, offset } zone = Zone::local;
    int offsetSign = 1, offsetHours = 0, offsetMinutes = 0;
};

// "yyyy-mm-dd", then optionally [Tt ] and "hh", ":mm", ":ss", ".ffffff" (colons optional, each
// part only after the one before), then optionally [Zz] or [+-]"hh"[":mm"], a space allowed before
// the zone. Scanned by hand: lists of thousands of rows read several stamps each.
bool scanTimestamp(QStringView text, TimestampParts &p)
{
    // The length check has to stand before the direct indexing of positions 4 and 7.
    if (!digits(text, 0, 4, p.year) || text.size() < 10 || text[4] != u'-' || !digits(text, 5, 2, p.month) ||
        text[7] != u'-' || !digits(text, 8, 2, p.day))
        return false;
    qsizetype pos = 10;
    if (pos == text.size())
        return true;
    const char16_t t = text[pos].unicode();
    if (t != u'T' && t != u't' && t != u' ')
        return false;
    if (!digits(text, pos + 1, 2, p.hour))
        return false;
    pos += 3;
    // The chain stops at the first absent part, so seconds need minutes and a fraction needs
    // seconds. Whatever was not consumed must then read as a zone or the scan fails.
    if (field(text, pos, u':', p.minute) && field(text, pos, u':', p.second) && pos < text.size() &&
        (text[pos] == u'.' || text[pos] == u',') && isDigit(text, pos + 1)) {
        ++pos;
        int count = 0;
        int fraction = 0;
        // A seventh digit stays unread and so fails the scan.
        while (isDigit(text, pos) && count < 6) {
            fraction = fraction * 10 + (text[pos].unicode() - u'0');
            ++pos;
            ++count;
        }
        // Pads to six digits: ".5" becomes 500000 and then 500 ms, while ".123987" gives 123 ms.
        for (int i = count; i < 6; ++i)
            fraction *= 10;
        // PostgreSQL's microseconds are cut, not rounded, so a time never moves into the next second.
        p.msec = fraction / 1000;
    }
    if (pos == text.size())
        return true;
    if (text[pos] == u' ')
        ++pos;
    if (pos < text.size() && (text[pos] == u'Z' || text[pos] == u'z')) {
        p.zone = TimestampParts::Zone::utc;
        ++pos;
    } else if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        p.zone = TimestampParts::Zone::offset;
        p.offsetSign = text[pos] == u'-' ? -1 : 1;
        if (!digits(text, pos + 1, 2, p.offsetHours))
            return false;
        pos += 3;
        // The result is ignored because offset minutes are optional: "+05" leaves them at zero,
        // and a malformed rest such as "+05:3x" is caught by the final length test.
        field(text, pos, u':', p.offsetMinutes);
    } else {
        return false;
    }
    return pos == text.size();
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
    TimestampParts p;
    if (!scanTimestamp(text, p))
        return std::nullopt;
    // Digits alone let through a 30 February or an hour 24; the validity tests here refuse them.
    const QDate date(p.year, p.month, p.day);
    if (!date.isValid())
        return std::nullopt;
    const QTime time(p.hour, p.minute, p.second, p.msec);
    if (!time.isValid())
        return std::nullopt;

    if (p.zone == TimestampParts::Zone::utc)
        return QDateTime(date, time, Qt::UTC);
    if (p.zone == TimestampParts::Zone::offset) {
        if (p.offsetHours > 23 || p.offsetMinutes > 59)
            return std::nullopt;
        // The offset is taken away from the wall time to reach UTC: 10:00+02:00 gives 08:00, and
        // 10:00-05:30 gives 15:30.
        return QDateTime(date, time, Qt::UTC)
            .addSecs(-p.offsetSign * (p.offsetHours * 3600 + p.offsetMinutes * 60));
    }

    QDateTime local(date, time, Qt::LocalTime);
    // For example, where clocks jump from 02:00 to 03:00, an invalid 02:30 becomes 150 minutes
    // after midnight, which reads 03:30.
    if (!local.isValid()) {
        // A wall time inside a daylight-saving gap: count forward from midnight instead.
        local = QDateTime(date, QTime(0, 0), Qt::LocalTime).addMSecs(time.msecsSinceStartOfDay());
    }
    // Midnight can itself fall in a gap, and then there is no time to give.
    if (!local.isValid())
        return std::nullopt;
    return local;
}

// The row is held by value, but model is kept as a bare pointer and must outlive the reader;
// string literals do.
JsonReader::JsonReader(const QJsonObject &row, const char *model, const QString &prefix)
    : m_row(row), m_model(model), m_prefix(prefix)
{}

// Has to throw: callers dereference their optional right after it without returning first.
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

// The fallback stands in for missing and null only; an empty text is returned as it is, and a
// wrong type throws.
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
    // Every amount and quantity becomes a Decimal: one it cannot hold is no value of the row.
    if (!Decimal::holds(value.toDouble()))
        fail(QLatin1String(key), QStringLiteral("number out of range"));
    return value.toDouble();
}

Decimal JsonReader::number(const char *key) const
{
    const auto v = present(key);
    if (!v)
        fail(QLatin1String(key), QStringLiteral("missing"));
    return Decimal::fromDouble(toNumber(key, *v));
}

Decimal JsonReader::number(const char *key, Decimal fallback) const
{
    return optNumber(key).value_or(fallback);
}

std::optional<Decimal> JsonReader::optNumber(const char *key) const
{
    const auto n = optReal(key);
    if (!n)
        return std::nullopt;
    return Decimal::fromDouble(*n);
}

// Shared by the optional number and both integer readers, so integers meet the Decimal range check
// as well.
std::optional<double> JsonReader::optReal(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return toNumber(key, *v);
}

Decimal JsonReader::decimalOf(const QJsonValue &value)
{
    return value.isDouble() ? Decimal::fromDouble(value.toDouble()) : Decimal();
}

std::optional<int> JsonReader::optInteger(const char *key) const
{
    const auto n = optReal(key);
    if (!n)
        return std::nullopt;
    if (std::trunc(*n) != *n)
        fail(QLatin1String(key), QStringLiteral("expected an integer"));
    // Both int limits are exact as doubles, so the comparison is precise and the cast below stays
    // defined.
    if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        fail(QLatin1String(key), QStringLiteral("integer out of range"));
    return static_cast<int>(*n);
}

int JsonReader::truncatedInteger(const char *key, int fallback) const
{
    const auto n = optReal(key);
    if (!n)
        return fallback;
    // Truncating before the range test lets 2147483647.9 pass as 2147483647; -3.7 gives -3.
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
    // An unreadable text already throws in optTimestamp, so none here can only mean missing or
    // null.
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
    // Only a failed parse is forgiven, so a caller cannot tell it from a missing stamp.
    return parseIsoTimestamp(*s);
}

std::optional<QJsonObject> JsonReader::optObject(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isObject())
        fail(QLatin1String(key), expected("a map", *v));
    // The map's own keys are not checked here; that takes a second JsonReader over it.
    return v->toObject();
}

QJsonArray JsonReader::optArray(const char *key) const
{
    const auto v = present(key);
    if (!v)
        return {};
    if (!v->isArray())
        fail(QLatin1String(key), expected("a list", *v));
    // Elements are not checked and may be of mixed types.
    return v->toArray();
}
