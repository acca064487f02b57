/*
 * Loads the demo seed into the test database and gives the tests short calls to sign in and read
 * it back through the gateway. The accounts file is the common source: loadDemoData() hands its
 * raw text to the SQL scripts, while demoAccounts() parses it for the tests, so both sides use the
 * same PINs. placeDemoImages() reads the storage rows those scripts wrote and must therefore run
 * after them. A session starts with login(), whose reply accessTokenOf() exchanges for the token
 * that rows() and rpc() take. Unreadable or malformed seed files throw, whereas refused requests
 * are recorded as test failures.
 */
#include "demo_data.h"

#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace seedtest {

namespace {

QString sourceFile(const QString &relative)
{
    // The source directory is fixed when the tests are built, but the files are read at run time,
    // so an edited seed takes effect without a rebuild.
    QFile file(QStringLiteral(KORVANI_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + relative.toStdString());
    return QString::fromUtf8(file.readAll());
}

} // namespace

QList<DemoAccount> demoAccounts()
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<DemoAccount> accounts;
    for (const QString &raw : sourceFile(QStringLiteral("backend/seed/accounts")).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Fields are split on runs of blanks, so they may be aligned in columns but cannot contain
        // spaces. "k u 1 -" gives key k, username u, PIN 1 and no staff PIN; fields after the
        // fourth are ignored.
        const QStringList parts = line.split(blanks);
        if (parts.size() < 4)
            throw std::runtime_error("short line in backend/seed/accounts: " + line.toStdString());
        accounts.append(
            {parts[0], parts[1], parts[2], parts[3] == QLatin1String("-") ? QString() : parts[3]});
    }
    return accounts;
}

DemoAccount demoAccount(const QString &key)
{
    for (const DemoAccount &account : demoAccounts())
        if (account.key == key)
            return account;
    throw std::runtime_error("no demo account " + key.toStdString());
}

void loadDemoData()
{
    auto &backend = testsupport::Backend::instance();
    // The false makes both settings last for the database session instead of one transaction, so
    // the scripts that run afterwards can still read them.
    backend.sql(QStringLiteral("SELECT set_config('korvani.seed_accounts', $1, false) AS accounts, "
                               "set_config('korvani.seed_base_url', $2, false) AS base"),
                {sourceFile(QStringLiteral("backend/seed/accounts")), backend.url().toString()});
    // The fixture runs text holding "returning" as one wrapped query, not as a script: the seed
    // draws its ids before inserting instead.
    QStringList parts{QStringLiteral("backend/seed/demo.sql")};
    // Later areas add their demo rows in files of their own, loaded after it in name order.
    const QDir more(QStringLiteral(KORVANI_SOURCE_DIR "/backend/seed/demo.d"));
    for (const QString &name : more.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        parts.append(QStringLiteral("backend/seed/demo.d/") + name);
    for (const QString &part : parts) {
        const QString script = sourceFile(part);
        // Refused here with the file's name, since running such a script as a single query would
        // fail with a less telling error. Even a mention in an SQL comment counts.
        if (script.contains(QLatin1String("returning"), Qt::CaseInsensitive))
            throw std::runtime_error(part.toStdString() + " must not use \"returning\" (see loadDemoData)");
        backend.sql(script);
    }
}

void placeDemoImages()
{
    auto &backend = testsupport::Backend::instance();
    const QDir images(QStringLiteral(KORVANI_SOURCE_DIR "/backend/seed/images"));
    const QDir storage(backend.storageDir());
    const QJsonArray objects = backend.sql(QStringLiteral(
        "select bucket_id, name, metadata ->> 'seed_image' as image from storage.objects "
        "where metadata ? 'seed_image'"));
    for (const QJsonValue &object : objects) {
        const QString target = storage.filePath(object[QLatin1String("bucket_id")].toString() +
                                                QLatin1Char('/') + object[QLatin1String("name")].toString());
        const QString source = images.filePath(object[QLatin1String("image")].toString());
        // Object names may contain slashes, so the folders below the bucket are created as needed.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so a picture left by an earlier run has to go first.
        QFile::remove(target);
        if (!QFile::copy(source, target))
            throw std::runtime_error("cannot place " + source.toStdString() + " at " + target.toStdString());
    }
}

Reply login(const QString &username, const QString &pin)
{
    return call("POST", QStringLiteral("/functions/v1/login"),
                QJsonDocument(QJsonObject{{"username", username}, {"pin", pin}}).toJson());
}

QString accessTokenOf(const Reply &loginReply)
{
    // A failed login has no refresh token; the exchange is then sent with an empty one and the
    // status check below reports it.
    const QString refresh = loginReply.json().object().value(QLatin1String("refresh_token")).toString();
    const Reply r = call("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                         QJsonDocument(QJsonObject{{"refresh_token", refresh}}).toJson());
    EXPECT_EQ(r.status, 200) << r.body.constData();
    return r.json().object().value(QLatin1String("access_token")).toString();
}

QJsonArray rows(const QString &token, const QString &pathAndQuery)
{
    const Reply r = call("GET", QStringLiteral("/rest/v1/") + pathAndQuery, {}, token);
    EXPECT_EQ(r.status, 200) << qPrintable(pathAndQuery) << ": " << r.body.constData();
    return r.json().array();
}

QJsonValue rpc(const QString &token, const QString &name, const QByteArray &args)
{
    const Reply r = call("POST", QStringLiteral("/rest/v1/rpc/") + name, args, token);
    EXPECT_EQ(r.status, 200) << qPrintable(name) << ": " << r.body.constData();
    // A scalar answer is not a JSON document on its own for QJsonDocument: wrap it.
    return QJsonDocument::fromJson("[" + r.body + "]").array().at(0);
}

QDateTime timeOf(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

} // namespace seedtest
