// backend/schema.sql shows the database as the migrations leave it, so that it can be read as it
// stands without replaying every migration. A migration that lands without the file written again
// (bash scripts/schema) fails here; with KORVANI_WRITE_SCHEMA set to a path this writes it instead.
#include "hosted_world.h"
#include "qt_print.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using hostedtest::HostedWorld;

namespace {

// What the migrations make: the API's tables and procedures, the private ones beside them, the
// server functions' SQL, and the storage policies (shown over the local stand-in of the storage
// schema, which a hosted project has of its own).
const QStringList kSchemas{QStringLiteral("public"), QStringLiteral("private"), QStringLiteral("functions"),
                           QStringLiteral("storage")};

constexpr auto kHeader =
    "-- The database as backend/platform and every file of backend/migrations leave it, written by\n"
    "-- `bash scripts/schema` and compared with a freshly migrated database by backend_hosted_test.\n"
    "-- Read it to know what a table, policy, trigger or function is today; change the backend only\n"
    "-- through a new migration, then write this file again.\n";

} // namespace

TEST(SchemaFile, ShowsTheMigratedDatabase)
{
    const QString dump = HostedWorld::instance().cluster().schemaText(QStringLiteral("local"), kSchemas);
    const QString target = qEnvironmentVariable("KORVANI_WRITE_SCHEMA");
    if (!target.isEmpty()) {
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << target.toStdString();
        out.write(kHeader);
        // The dump's one-off restrict key and the server's version would change the file at each
        // writing without a change of schema.
        static const QRegularExpression unstable(
            QStringLiteral("^(\\\\restrict |\\\\unrestrict |-- Dumped (from|by) )"));
        QStringList lines = dump.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (const QString &line : lines)
            if (!unstable.match(line).hasMatch())
                out.write(line.toUtf8() + '\n');
        return;
    }
    QFile file(HostedWorld::source() + QStringLiteral("/backend/schema.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "backend/schema.sql is missing: write it with bash scripts/schema";
    const QStringList kept = hostedtest::schemaLines(QString::fromUtf8(file.readAll()));
    const QStringList today = hostedtest::schemaLines(dump);
    ASSERT_GT(today.size(), 1000);
    for (int i = 0; i < std::min(kept.size(), today.size()); ++i)
        ASSERT_EQ(kept[i], today[i]) << "backend/schema.sql differs from the migrated database at line " << i
                                     << " of its statements: write it again with bash scripts/schema";
    EXPECT_EQ(kept.size(), today.size()) << "write backend/schema.sql again with bash scripts/schema";
}
