// The small world every rule test starts from: shop A with its customer, a stranger shop B
// with its own customer, and one row of every table between A and its customer.
#pragma once

#include "qt_print.h"
#include "backend_fixture.h"
#include "gateway_client.h"

#include <gtest/gtest.h>

#include <QHash>

#include <ostream>

namespace rulestest {

// A uuid a test can read at a glance: a group and a number.
inline QString uuidOf(int group, int n)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(group, 8, 16, QLatin1Char('0'))
        .arg(n, 12, 10, QLatin1Char('0'));
}

// A write's answer and how many rows it touched (from Content-Range; -1 when not told).
struct Written
{
    Reply reply;
    int rows = -1;
    QString message() const { return reply.json().object().value(QLatin1String("message")).toString(); }
};

class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override { fresh(); }
    // A fresh database holding the seeded world, with new accounts and sessions.
    void fresh();

    // Replaces {A}, {B}, {CUST}, {STR} (the accounts) and {OA}, {OB}, {PA}, {PB}, {O1}, {O2},
    // {PP}, {CR}, {MSG}, {NOTE}, {EXP}, {LOSS}, {BAN}, {NEW} (seeded rows) by their ids, and
    // {STORAGE} by the public address of this backend's storage objects (ending in "public/").
    QString fill(QString text) const;
    static QString storageBase();

    // A REST call over loopback as "shopA", "shopB", "customer", "stranger", "staffA" (a staff
    // session of shop A) or "anon" (publishable key only); placeholders are filled in.
    Reply rest(const QString &who, const QByteArray &method, const QString &path, const QString &body = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // A write asking only for the count of touched rows.
    Written write(const QString &who, const QByteArray &method, const QString &path,
                  const QString &body = {});
    // Rows a read returned (-1 when refused).
    int count(const QString &who, const QString &path);

    // One request of a batch sent at once: who, method, path, body (placeholders filled in).
    struct BatchCall
    {
        QString who;
        QByteArray method;
        QString path;
        QString body;
    };
    // Sends every call at the same time, each on its own connection, and answers them in the
    // order given once all are in (each wait bounded). With `gate` (a LOCK TABLE statement), a
    // second database session holds that lock until the calls the gateway runs side by side are
    // all waiting on the database, then lets them go together. The gateway runs four REST calls
    // side by side, and two server-function calls (`sideBySide`).
    QList<Reply> atOnce(const QList<BatchCall> &calls, const QString &gate = {}, int sideBySide = 4);
    // The refusal's message of a reply, or "ok" for a success.
    static QString outcomeOf(const Reply &r);

    // As the database superuser, placeholders filled in.
    QJsonArray su(const QString &query, const QVariantList &params = {});
    // First column of the first row, as text (JSON true/false as "true"/"false").
    QString one(const QString &query, const QVariantList &params = {});
    // The database's refusal of `query`, or empty when it ran.
    QString refusal(const QString &query);
    // A fingerprint of every row of `table`, to tell whether a call changed it.
    QString fingerprint(const QString &table);

    QString idOf(const QString &who) const { return m_ids.value(who); }
    // The access token of a session named as for rest().
    QString tokenOf(const QString &who) const { return m_tokens.value(who); }

private:
    QHash<QString, QString> m_ids;
    QHash<QString, QString> m_tokens;
};

} // namespace rulestest
