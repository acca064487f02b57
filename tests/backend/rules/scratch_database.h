// A PostgreSQL cluster private to this test program (unix socket only, temporary folder) with
// the platform and migration files applied to a template, and connections that run statements
// as a given signed-in user the way the gateway does: role authenticated + JWT claims.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

struct pg_conn;

namespace rulestest {

// What one statement did: rows it returned (as text) and rows it touched, or its error.
struct Outcome {
    bool ok = false;
    QString error;
    int affected = 0;
    QList<QStringList> rows;

    QString value(int row = 0, int column = 0) const;
};

class Connection
{
public:
    explicit Connection(const QString &conninfo);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // As the superuser.
    Outcome exec(const QString &sql, const QStringList &params = {});
    // As the signed-in user `userId`; `appMetadata` joins the claims (e.g. a staff session).
    Outcome as(const QString &userId, const QString &sql, const QStringList &params = {},
               const QJsonObject &appMetadata = {});
    // As a caller holding only the publishable key.
    Outcome asAnon(const QString &sql, const QStringList &params = {});

private:
    Outcome run(const QString &role, const QJsonObject &claims, const QString &sql,
                const QStringList &params);
    pg_conn *m_conn = nullptr;
};

class ScratchCluster
{
public:
    static ScratchCluster &instance();
    ~ScratchCluster();

    // Empty string when the cluster runs, else why it does not.
    QString failure() const { return m_failure; }
    // Makes `name` from the migrated template (or from `templateName`) and connects to it.
    std::unique_ptr<Connection> createDatabase(const QString &name,
                                               const QString &templateName = QStringLiteral("korvani_template"));
    QString conninfo(const QString &database) const;

private:
    ScratchCluster();
    bool start();
    bool runTool(const QString &tool, const QStringList &args, QString *output = nullptr);

    QString m_root;
    QString m_failure;
    bool m_asPostgresUser = false;
    bool m_started = false;
};

// A uuid a test can read at a glance: a group and a number.
inline QString uuidOf(int group, int n)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(group, 8, 16, QLatin1Char('0'))
        .arg(n, 12, 10, QLatin1Char('0'));
}

} // namespace rulestest
