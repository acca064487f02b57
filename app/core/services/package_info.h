#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// The application's own version and build number, as the platform reports them for the
// installed package. Read once per process: every reader shares the first answer.
struct PackageInfo
{
    QString version;
    QString buildNumber;

    // None when the information cannot be read.
    static QCoro::Task<std::optional<PackageInfo>> load();
    // The answer once it has arrived (none before, or when it could not be read).
    static std::optional<PackageInfo> loaded();

    // What is built in: the project's version "a.b.c[.d]", d being the build number (0 without).
    static std::optional<PackageInfo> fromVersionString(const QString &projectVersion);

    // Tests: replaces the query and forgets the shared answer (an empty function restores the
    // built-in one).
    using Query = std::function<QCoro::Task<std::optional<PackageInfo>>()>;
    static void setQueryForTests(Query query);
};
