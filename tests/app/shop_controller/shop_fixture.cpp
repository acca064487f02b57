/*
 * Sets up a fresh database with two shops and two customers for each test, signs a real client in
 * as shop A, and takes it all down again. Tests change data through su(), one() and order(), which
 * replace account marks such as {A} before the SQL is sent, and then watch the controller or the
 * stored notifications. Changes reach the controller asynchronously, so results are polled with
 * waitFor() rather than read once. SetUp() has to create the accounts before any query is filled
 * or the client is started.
 */
#include "shop_fixture.h"
#include "wait.h"

#include "app_harness.h"

#include "data/backend/supabase_service.h"

#include "kit/spawn.h"

#include "supabase/auth.h"
#include "supabase/realtime.h"

#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace shoptest {

void ShopControllerTest::SetUp()
{
    backend.resetDatabase();
    shopA = backend.createUser(QStringLiteral("shop"), QStringLiteral("shop_alpha"));
    shopB = backend.createUser(QStringLiteral("shop"), QStringLiteral("shop_beta"));
    customer = backend.createUser(QStringLiteral("customer"), QStringLiteral("buyer_one"));
    stranger = backend.createUser(QStringLiteral("customer"), QStringLiteral("buyer_two"));
    su(QStringLiteral("update shops set shop_name = 'Alpha' where id = '{A}';"
                      "update users set name = 'Ali' where id = '{U}';"
                      "insert into shop_customers (shop_id, customer_id, joined_via) values"
                      " ('{A}', '{U}', 'code'), ('{A}', '{S}', 'qr')"));

    client = testsupport::startAppClient(backend.url(), backend.publishableKey(), shopA.refreshToken);
    useLanguage(QStringLiteral("ar"));
}

// The order matters: the session closes its controller while the client still exists, then the
// channels are given time to go, and only then is the client destroyed. A wait that runs out is
// not reported as a failure.
void ShopControllerTest::TearDown()
{
    endSession();
    waitFor([this] { return client->realtime().channels().isEmpty(); });
    servicetest::settle(client.get());
    client.reset();
    environment.restore();
}

Session &ShopControllerTest::session()
{
    return m_session.get();
}

void ShopControllerTest::endSession()
{
    m_session.end();
}

ShopController *ShopControllerTest::startController(bool holdLists)
{
    // The controller belongs to the session; the fixture keeps a QPointer, which turns null when
    // the session destroys it.
    controller = session().shop();
    if (holdLists) {
        for (const ShopList list :
             {ShopList::Products, ShopList::Orders, ShopList::Clients, ShopList::Proofs})
            controller->want(list);
    }
    // Live means that nine channels have joined and that the shop and counters are loaded; the
    // four lists count only when they were asked for.
    const auto isLive = [this, holdLists] {
        const bool held =
            !holdLists || (controller->hasRead(ShopList::Products) && controller->hasRead(ShopList::Orders) &&
                           controller->hasRead(ShopList::Clients) && controller->hasRead(ShopList::Proofs));
        return channelNames(true).size() == 9 && controller->shop() && controller->counters() && held;
    };
    // What the link and each channel were doing, to tell a silent server from a stalled client.
    const auto describe = [this] {
        QStringList states;
        for (const supabase::RealtimeChannel *channel : client->realtime().channels())
            states.append(channel->topic() + QLatin1Char('=') + QString::number(int(channel->state())));
        return QStringLiteral("socket %1, shop %2, channels %3, failed background tasks %4")
            .arg(client->realtime().isConnected() ? QStringLiteral("connected")
                                                  : QStringLiteral("not connected"),
                 controller->shop() ? QStringLiteral("loaded") : QStringLiteral("missing"),
                 states.join(QLatin1Char(' ')))
            .arg(kit::spawnFailureCount());
    };
    if (!waitFor(isLive)) {
        // Seen rarely on a loaded machine: the first refresh never ends, so the channels are never
        // opened. Said in the log, then one more refresh must bring the controller live.
        qWarning("shop controller not live after its first refresh: %s", qPrintable(describe()));
        kit::spawn(controller->refresh(), "second refresh in the fixture");
        if (!waitFor(isLive))
            ADD_FAILURE() << "not live: " << describe().toStdString();
    }
    // Reached even when the controller never came live: ADD_FAILURE() marks the test as failed but
    // does not stop it, so the caller still gets its pointer.
    servicetest::settle(client.get());
    return controller;
}

QString ShopControllerTest::fill(QString text) const
{
    text.replace(QLatin1String("{A}"), shopA.id);
    text.replace(QLatin1String("{B}"), shopB.id);
    text.replace(QLatin1String("{U}"), customer.id);
    text.replace(QLatin1String("{S}"), stranger.id);
    return text;
}

QJsonArray ShopControllerTest::su(const QString &query, const QVariantList &params)
{
    QString q = fill(query).trimmed();
    // A query counts as giving rows when it starts with "select" or has "returning" anywhere in
    // it, even inside a quoted text.
    const bool rows = q.startsWith(QLatin1String("select"), Qt::CaseInsensitive) ||
                      q.contains(QLatin1String("returning"), Qt::CaseInsensitive);
    // The transaction lets a text of several statements joined by ";" take effect as a whole.
    // Queries with bound values are left as they are, since PostgreSQL accepts only one statement
    // with those.
    if (!rows && params.isEmpty())
        q = QStringLiteral("begin;\n%1;\ncommit;").arg(q);
    return backend.sql(q, params);
}

// First column of the first row as text. No row and a null both give an empty string. QJsonObject
// sorts its keys, so the query should select a single column. Numbers keep six significant digits:
// 1234567 would read "1.23457e+06".
QString ShopControllerTest::one(const QString &query)
{
    const QJsonArray rows = su(query);
    if (rows.isEmpty())
        return {};
    const QJsonObject row = rows.at(0).toObject();
    const QJsonValue v = row.begin().value();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QString::number(v.toDouble());
    return v.toString();
}

QString ShopControllerTest::order(const QString &status, const QString &extraColumns,
                                  const QString &extraValues)
{
    // An extra column brings its own comma: "is_credit" with "true" gives "total, is_credit" and
    // "10, true". Both extras must be given together. The account marks are left for su() to fill.
    return one(QStringLiteral("insert into orders (shop_id, customer_id, status, total%1) values "
                              "('{A}', '{U}', '%2', 10%3) returning id::text")
                   .arg(extraColumns.isEmpty() ? QString() : QStringLiteral(", ") + extraColumns, status,
                        extraValues.isEmpty() ? QString() : QStringLiteral(", ") + extraValues));
}

QStringList ShopControllerTest::channelNames(bool joinedOnly) const
{
    QStringList names;
    for (const supabase::RealtimeChannel *channel : client->realtime().channels()) {
        if (joinedOnly && channel->state() != supabase::RealtimeChannel::State::Joined)
            continue;
        // Cuts the nine characters of "realtime:" from the front of the topic.
        names.append(channel->topic().mid(int(qstrlen("realtime:"))));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool ShopControllerTest::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::waitFor(done, timeoutMs);
}

QJsonArray ShopControllerTest::notificationsOf(const QString &userId)
{
    return su(QStringLiteral("select type, title, body, data from notifications where user_id = $1 "
                             "order by created_at desc"),
              {userId});
}

// After the time limit it answers what is there, perhaps nothing. Reading index 0 of an empty
// array then yields an empty object, so the caller's comparison fails rather than crashes.
QJsonArray ShopControllerTest::waitForNotifications(const QString &userId, int count)
{
    QJsonArray rows;
    waitFor([&] {
        rows = notificationsOf(userId);
        return rows.size() >= count;
    });
    return rows;
}

void ShopControllerTest::useLanguage(const QString &code)
{
    // The code is captured by value because the source is called long after this method has
    // returned.
    InterfaceLanguage::setLocaleSource([code] { return std::optional<QString>(code); });
}

} // namespace shoptest
