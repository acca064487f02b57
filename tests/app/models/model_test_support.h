/*
 * Checks any row model that has a static fromMap against a table of its keys. expectKeyRules
 * starts from one good row, spoils a single key at a time with the values wrongValues gives for
 * its type, and passes the result to expectFormatError or expects no throw. A wrong type must be
 * refused for required and optional keys alike; the need only decides whether null and missing are
 * accepted. The date helpers build and print times for expected values.
 */
#pragma once

// Shared table checks for the row models: each key class (required, defaulted, optional,
// checked-only) must react to a wrong JSON type, a null and a missing key as its rules say.

#include "data/models/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace modeltest {

enum class Type { Text, Number, Integer, Bool, Time, Map, List };
enum class Need { Required, Optional };

struct KeyRule
{
    const char *key;
    Type type;
    Need need;
};

// Values a key of this type must refuse. Some have the right JSON type but bad content: 3.5 is a
// number but not an integer, and "2024-02-30" is shaped like a date that doesn't exist.
inline std::vector<QJsonValue> wrongValues(Type type)
{
    switch (type) {
    case Type::Text:
        return {QJsonValue(42), QJsonValue(true), QJsonValue(QJsonObject{})};
    case Type::Number:
        return {QJsonValue(QStringLiteral("12")), QJsonValue(false)};
    case Type::Integer:
        return {QJsonValue(3.5), QJsonValue(QStringLiteral("3"))};
    case Type::Bool:
        return {QJsonValue(QStringLiteral("true")), QJsonValue(1)};
    case Type::Time:
        return {QJsonValue(7), QJsonValue(QStringLiteral("2024-02-30")), QJsonValue(QStringLiteral("soon"))};
    case Type::Map:
        return {QJsonValue(QJsonArray{}), QJsonValue(QStringLiteral("x"))};
    case Type::List:
        return {QJsonValue(QJsonObject{}), QJsonValue(QStringLiteral("x"))};
    }
    return {};
}

// Runs fromMap and expects a format error naming `key`.
template<class Model>
void expectFormatError(const QJsonObject &row, const QString &key)
{
    try {
        (void)Model::fromMap(row);
        // Reached only when fromMap didn't throw. The failure isn't fatal, so the caller goes on
        // with its remaining rules.
        ADD_FAILURE() << "accepted a row that breaks key " << key.toStdString();
    } catch (const ModelFormatError &e) {
        // The key matters as much as the throw: an error naming another key would mean the row was
        // refused for the wrong reason.
        EXPECT_EQ(e.key(), key) << e.what();
    }
}

template<class Model>
void expectKeyRules(const QJsonObject &good, const std::vector<KeyRule> &rules)
{
    // If the good row itself were refused, every later error would prove nothing, so the check
    // stops here.
    ASSERT_NO_THROW((void)Model::fromMap(good));
    for (const KeyRule &rule : rules) {
        const QString key = QString::fromLatin1(rule.key);
        SCOPED_TRACE(rule.key);
        for (const QJsonValue &wrong : wrongValues(rule.type)) {
            QJsonObject row = good;
            // Replaces the value already under the key, leaving the rest of the row good.
            row.insert(key, wrong);
            expectFormatError<Model>(row, key);
        }
        QJsonObject missing = good;
        missing.remove(key);
        QJsonObject null = good;
        null.insert(key, QJsonValue::Null);
        if (rule.need == Need::Required) {
            expectFormatError<Model>(missing, key);
            expectFormatError<Model>(null, key);
        } else {
            EXPECT_NO_THROW((void)Model::fromMap(missing));
            EXPECT_NO_THROW((void)Model::fromMap(null));
        }
    }
}

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

inline QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// Qt's ISO form with milliseconds: "2024-03-05T10:20:30.000Z" or without zone for local time.
inline QString iso(const QDateTime &t)
{
    return t.toString(Qt::ISODateWithMs);
}

} // namespace modeltest
