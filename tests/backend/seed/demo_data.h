// The demo data of backend/seed on the backend fixture: its accounts as backend/seed/accounts lists
// them, loading it as scripts/backend does, signing in through the gateway and reading rows back.
#pragma once

#include "qt_print.h"
#include "gateway_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <ostream>

namespace seedtest {

struct DemoAccount
{
    QString key; // "shop", "customer", "customer2"
    QString username;
    QString pin;
    QString staffPin; // empty when the account has none
};

// The accounts file's entries, in file order.
QList<DemoAccount> demoAccounts();
DemoAccount demoAccount(const QString &key);

// Runs backend/seed/demo.sql on the fixture's database, as the superuser.
void loadDemoData();

// Copies the demo pictures of backend/seed/images into the fixture's storage folder at the objects
// the demo data names, as scripts/backend seed does.
void placeDemoImages();

// POST /functions/v1/login with the publishable key only.
Reply login(const QString &username, const QString &pin);
// The access token of the session a login answered (exchanged at /auth/v1/token).
QString accessTokenOf(const Reply &loginReply);

// GET /rest/v1/<pathAndQuery> as the session; an empty array (and a test failure) when refused.
QJsonArray rows(const QString &token, const QString &pathAndQuery);
// POST /rest/v1/rpc/<name> as the session.
QJsonValue rpc(const QString &token, const QString &name, const QByteArray &args = "{}");

// A timestamp as the gateway writes it ("...+00:00"); invalid when it is not one.
QDateTime timeOf(const QJsonValue &value);

} // namespace seedtest
