#pragma once
// A PostgreSQL cluster of the test program's own whose superuser is supabase_admin, as on a hosted
// project, so that `postgres` can be an ordinary role owning a database. Databases in it are
// built from SQL files by psql, one transaction per file, as the platform's CLI pushes them.
#include <QString>
#include <QStringList>
#include <memory>

namespace hostedtest {

class ScratchCluster
{
public:
    ScratchCluster();
    ~ScratchCluster();
    ScratchCluster(const ScratchCluster &) = delete;
    ScratchCluster &operator=(const ScratchCluster &) = delete;

    // The folder of the server's socket, the host of a connection string.
    QString socketDir() const;
    void createDatabase(const QString &name);
    // Runs one file in one transaction as `user`; empty when it applied, else psql's errors.
    QString applyFile(const QString &database, const QString &user, const QString &path,
                      const QStringList &variables = {});
    // Runs files in order as `user` in one session, each in a transaction of its own, stopping
    // at the first that fails: how many applied, and the errors of the one that failed.
    struct Applied
    {
        int count = 0;
        QString error;
    };
    Applied applyFiles(const QString &database, const QString &user, const QStringList &paths);
    // The rows of a query as `user`, columns joined by '|'; throws on an error.
    QStringList rows(const QString &database, const QString &query,
                     const QString &user = QStringLiteral("supabase_admin"));
    // The rows of `query` after `setup`, both as `user` in one transaction that is rolled back.
    QStringList rowsAfter(const QString &database, const QString &user, const QString &setup,
                          const QString &query);
    // An error of a statement run as `user` (empty when it succeeded), in a transaction rolled back.
    QString refusal(const QString &database, const QString &user, const QString &statement);
    // pg_dump's schema-only text of the given schemas.
    QString schemaText(const QString &database, const QStringList &schemas);
    // The same without comments, settings and blank lines.
    QStringList schemaDump(const QString &database, const QStringList &schemas);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The lines of a schema dump that say something of the schema: no comments, settings or blank lines.
QStringList schemaLines(const QString &dump);

// The source tree's file names in a folder, *.sql, in name order.
QStringList sqlFiles(const QString &folder);

} // namespace hostedtest
