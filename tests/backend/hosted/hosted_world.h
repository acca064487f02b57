#pragma once
// The databases the hosted tests read, built once per program in one scratch cluster:
//   local        the local platform's stand-ins and every migration, as the superuser
//   hosted       a database shaped as a hosted project, every migration pushed as `postgres`
//   hosted_cron  the same with the scheduler (pg_cron) enabled before the push
//   landed       the local platform and migrations as they were before their hosted edits
//   edited       today's local platform and those same migrations as they are now
//   upgraded     landed, then the files added since, as scripts/backend brings a database up to date
#include "scratch_cluster.h"

#include <QMap>

namespace hostedtest {

struct Push
{
    QStringList applied;
    QString failedFile, error; // the first file that did not apply, where the push stopped
};

class HostedWorld
{
public:
    static HostedWorld &instance();
    ScratchCluster &cluster() { return m_cluster; }
    Push push(const QString &database) const { return m_pushes.value(database); }
    static QString source();
    static QString landedFolder();
    // A new database shaped as a hosted project, nothing pushed yet.
    void shapeAsHosted(const QString &database);

private:
    HostedWorld();
    void buildLocal(const QString &database, const QStringList &names, const QStringList &current = {});
    Push pushAsPostgres(const QString &database);

    ScratchCluster m_cluster;
    QMap<QString, Push> m_pushes;
};

inline ScratchCluster &cluster()
{
    return HostedWorld::instance().cluster();
}

} // namespace hostedtest
