/*
 * Exercises the static seen store through its public calls: init loads the ids, isSeen queries
 * them and markSeen adds to them. Most tests swap in a counting storage whose shared log supplies
 * the reads and records the writes, while the last one goes through the default storage to
 * QSettings. The store's state outlives a test, so it is reset before use and again at the end.
 */
#include "help_test_support.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using helptest::run;
using helptest::ScopedSeenStore;

const QString kWelcome = QStringLiteral("auth_welcome");
const QString kDebts = QStringLiteral("shop_debts");

TEST(HelpSeenStore, LoadsTheStoredListOnce)
{
    ScopedSeenStore store;
    store.log->stored = {kWelcome, kDebts};
    // The id is in storage already, yet a query before init answers false: isSeen does not load by
    // itself.
    EXPECT_FALSE(HelpSeenStore::isSeen(kWelcome));
    run(HelpSeenStore::init());
    EXPECT_TRUE(HelpSeenStore::isSeen(kWelcome));
    EXPECT_TRUE(HelpSeenStore::isSeen(kDebts));
    EXPECT_FALSE(HelpSeenStore::isSeen(QStringLiteral("shop_stock")));

    // A changed list makes a second read visible: reads would become 2 and the new id would turn
    // up as seen.
    store.log->stored = {QStringLiteral("shop_stock")};
    run(HelpSeenStore::init());
    EXPECT_EQ(store.log->reads, 1);
    EXPECT_FALSE(HelpSeenStore::isSeen(QStringLiteral("shop_stock")));
}

TEST(HelpSeenStore, WritesOnlyWhenAnIdIsNew)
{
    ScopedSeenStore store;
    store.log->stored = {kDebts};
    run(HelpSeenStore::init());
    run(HelpSeenStore::markSeen(kWelcome));
    run(HelpSeenStore::markSeen(kWelcome));
    run(HelpSeenStore::markSeen(kDebts)); // stored before: nothing new
    EXPECT_EQ(store.log->writes, 1);
    // Compared as sets, so the order in which the store writes its ids is left open.
    EXPECT_EQ(QSet<QString>(store.log->stored.cbegin(), store.log->stored.cend()),
              (QSet<QString>{kWelcome, kDebts}));
}

TEST(HelpSeenStore, MarkingBeforeLoadingKeepsWhatWasStored)
{
    ScopedSeenStore store;
    store.log->stored = {kDebts};
    // There is no init here on purpose. A write replaces the whole stored list, so marking without
    // loading first would drop kDebts.
    run(HelpSeenStore::markSeen(kWelcome));
    EXPECT_EQ(QSet<QString>(store.log->stored.cbegin(), store.log->stored.cend()),
              (QSet<QString>{kWelcome, kDebts}));
}

TEST(HelpSeenStore, FailuresAreIgnored)
{
    ScopedSeenStore store;
    store.log->stored = {kDebts};
    store.log->failReads = true;
    store.log->failWrites = true;
    EXPECT_NO_THROW(run(HelpSeenStore::init()));
    EXPECT_FALSE(HelpSeenStore::isSeen(kDebts));
    EXPECT_NO_THROW(run(HelpSeenStore::markSeen(kWelcome)));
    EXPECT_TRUE(HelpSeenStore::isSeen(kWelcome)) << "seen for the rest of the run";
    run(HelpSeenStore::markSeen(kWelcome));
    // The counter goes up before the storage throws, so the failed attempt counts as 1. The second
    // mark finds the id in memory and does not try again.
    EXPECT_EQ(store.log->writes, 1);
}

TEST(HelpSeenStore, SeenAfterARestartThroughThePreferences)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Format and path must be set before the first QSettings object is built, so that the clear
    // below empties the temporary folder and not the user's preferences.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QSettings().clear();
    HelpSeenStore::setStorage(nullptr);
    HelpSeenStore::reset();

    run(HelpSeenStore::init());
    run(HelpSeenStore::markSeen(kWelcome));
    run(HelpSeenStore::markSeen(kDebts));
    EXPECT_EQ(QSettings().value(QStringLiteral("help_marks_seen")).toStringList().size(), 2);

    // Only the memory is dropped; the preferences stay, so what init finds next must come from
    // them.
    HelpSeenStore::reset(); // a new process
    EXPECT_FALSE(HelpSeenStore::isSeen(kWelcome));
    run(HelpSeenStore::init());
    EXPECT_TRUE(HelpSeenStore::isSeen(kWelcome));
    EXPECT_TRUE(HelpSeenStore::isSeen(kDebts));
    EXPECT_FALSE(HelpSeenStore::isSeen(QStringLiteral("shop_stock")));

    QSettings().clear();
    HelpSeenStore::reset();
}

} // namespace
