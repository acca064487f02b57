#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

// Which help topics the user has opened, kept across restarts in the preference
// "help_marks_seen" (a list of topic ids). A mark whose topic is seen stops asking for attention.
class HelpSeenStore
{
public:
    HelpSeenStore() = delete;

    static constexpr const char *preferenceKey = "help_marks_seen";

    // Where the list lives. The application's preferences by default; tests install another.
    // Either call may throw: the store ignores every failure.
    class Storage
    {
    public:
        virtual ~Storage();
        // The stored list; empty when nothing is stored.
        virtual QStringList read() = 0;
        virtual void write(const QStringList &ids) = 0;
    };

    // Reads the stored list once per process (start-up runs it before the first screen); a
    // failed read leaves the set as it was.
    static QCoro::Task<> init();
    static bool isSeen(const QString &id);
    // Adds the id and, only when it is new, writes the whole set; a failed write is ignored and
    // the id stays seen for this run.
    static QCoro::Task<> markSeen(QString id);

    // Replaces the storage (nullptr: the application's preferences again).
    static void setStorage(std::unique_ptr<Storage> storage);
    // Forgets the set and the loaded flag, as a new process would start (tests).
    static void reset();

private:
    static Storage &storage();

    static QSet<QString> s_seen;
    static bool s_loaded;
};
