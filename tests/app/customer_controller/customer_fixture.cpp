/*
 * Gives each test a reset database holding two shops, a customer who belongs to both and a second
 * customer who belongs to Alpha alone, plus a client signed in as the first. Controllers are built
 * on that client, either started through onInit or left idle. SQL goes to the database beside the
 * client, to arrange state and to check what was really stored. Controllers point at the client,
 * so teardown closes them first and drops the client afterwards.
 */
#include "customer_fixture.h"
#include "wait.h"

#include "app_harness.h"

#include "data/backend/supabase_service.h"

#include "supabase/auth.h"
#include "supabase/realtime.h"

#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace customertest {

void CustomerControllerTest::SetUp()
{
    backend.resetDatabase();
    shopA = backend.createUser(QStringLiteral("shop"), QStringLiteral("shop_alpha"));
    shopB = backend.createUser(QStringLiteral("shop"), QStringLiteral("shop_beta"));
    customer = backend.createUser(QStringLiteral("customer"), QStringLiteral("buyer_one"));
    stranger = backend.createUser(QStringLiteral("customer"), QStringLiteral("buyer_two"));
    // Runs after the accounts exist, because the placeholders are filled from their ids.
    su(QStringLiteral(
        "update shops set shop_name = 'Alpha', invite_code = 'KV-AAAA-1111', is_open = true where id = '{A}';"
        "update shops set shop_name = 'Beta', invite_code = 'KV-BBBB-2222' where id = '{B}';"
        "insert into shop_customers (shop_id, customer_id, joined_via) values"
        " ('{A}', '{U}', 'code'), ('{B}', '{U}', 'qr'), ('{A}', '{S}', 'code')"));

    client = testsupport::startAppClient(backend.url(), backend.publishableKey(), customer.refreshToken);
}

void CustomerControllerTest::TearDown()
{
    if (started) {
        started->onClose();
        started.reset();
    }
    if (idle) {
        idle->onClose();
        idle.reset();
    }
    // The controllers are closed but their channels may still be leaving, which needs a living
    // client. The result is not checked, so a channel that lingers delays the teardown without
    // failing the test.
    waitFor([this] { return client->realtime().channels().isEmpty(); });
    servicetest::settle(client.get());
    client.reset();
    environment.restore();
}

InspectableCustomerController *CustomerControllerTest::startOwned()
{
    if (started)
        started->onClose();
    // The new controller is built before the assignment destroys the previous one, which is why
    // that one is closed beforehand.
    started = std::make_unique<InspectableCustomerController>(client.get(), testsupport::appUserId());
    controller = started.get();
    controller->onInit();
    return started.get();
}

InspectableCustomerController *CustomerControllerTest::startController()
{
    startOwned();
    waitForOpeningLoads();
    return started.get();
}

void CustomerControllerTest::waitForOpeningLoads()
{
    // onInit's loads: the shops, orders, proofs, the debts with both request lists, and messages.
    const bool loaded =
        waitFor([this] { return channelNames(true).size() == 9 && controller->myShops().size() == 2; });
    // An expectation, not an assertion: after a timeout the joined topics are printed and the
    // settling below still runs.
    EXPECT_TRUE(loaded) << channelNames(true).join(QLatin1Char(' ')).toStdString();
    servicetest::settle(client.get());
}

InspectableCustomerController *CustomerControllerTest::idleController()
{
    // Leaves `controller` untouched, so a test has to work through the returned pointer.
    idle = std::make_unique<InspectableCustomerController>(client.get(), testsupport::appUserId());
    return idle.get();
}

QString CustomerControllerTest::fill(QString text) const
{
    text.replace(QLatin1String("{A}"), shopA.id);
    text.replace(QLatin1String("{B}"), shopB.id);
    text.replace(QLatin1String("{U}"), customer.id);
    text.replace(QLatin1String("{S}"), stranger.id);
    return text;
}

QJsonArray CustomerControllerTest::su(const QString &query, const QVariantList &params)
{
    QString q = fill(query).trimmed();
    const bool rows = q.startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    // Several statements take effect together or not at all. Text that does not begin with select
    // is wrapped, unless it carries parameters, in which case it is sent as it stands.
    if (!rows && params.isEmpty())
        q = QStringLiteral("begin;\n%1;\ncommit;").arg(q);
    return backend.sql(q, params);
}

QString CustomerControllerTest::one(const QString &query)
{
    const QJsonArray rows = su(query);
    if (rows.isEmpty())
        return {};
    const QJsonObject row = rows.at(0).toObject();
    // QJsonObject keeps its keys sorted, so with several columns this would be the alphabetically
    // first name, not the first one selected. Queries should select a single column. An SQL null
    // ends up as an empty string, like a query without rows.
    const QJsonValue v = row.begin().value();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QString::number(v.toDouble());
    return v.toString();
}

QStringList CustomerControllerTest::channelNames(bool joinedOnly) const
{
    QStringList names;
    for (const supabase::RealtimeChannel *channel : client->realtime().channels()) {
        if (joinedOnly && channel->state() != supabase::RealtimeChannel::State::Joined)
            continue;
        // Cuts nine characters without looking at them, so it relies on each topic carrying the
        // prefix.
        names.append(channel->topic().mid(int(qstrlen("realtime:"))));
    }
    std::sort(names.begin(), names.end());
    return names;
}

ProductModel CustomerControllerTest::product(const QString &id, const QString &shopId, double price,
                                             double stock, const QString &unitType)
{
    ProductModel::Fields f;
    f.id = id;
    f.shopId = shopId;
    f.nameAr = QStringLiteral("منتج ") + id;
    f.nameFr = QStringLiteral("Produit ") + id;
    f.price = Decimal::fromDouble(price);
    f.unitType = unitType;
    f.stock = Decimal::fromDouble(stock);
    // Follows the stock: a product made with stock 0 is also unavailable.
    f.isAvailable = stock > 0;
    f.createdAt = QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC);
    return ProductModel(std::move(f));
}

bool CustomerControllerTest::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::waitFor(done, timeoutMs);
}

QJsonArray CustomerControllerTest::notificationsOf(const QString &userId)
{
    // Read as superuser, so a shop's notices can be checked although the client is signed in as
    // the customer.
    return su(QStringLiteral("select type, title, body, data from notifications where user_id = $1 "
                             "order by created_at desc"),
              {userId});
}

} // namespace customertest
