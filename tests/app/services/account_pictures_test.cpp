// What a desk keeps of an account: the pictures its views cached live in a folder of its own,
// removed at its sign-out and at its deletion; its carts and badge times go at its deletion.
#include "services_test_support.h"

#include "core/services/nav_badge_service.h"
#include "core/services/network_image_cache.h"
#include "presentation/controllers/session/session.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace servicetest {
namespace {

class AccountPicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    }
    void TearDown() override
    {
        backend.settle();
        qputenv("XDG_CACHE_HOME", saved);
    }
    // A picture as the cache stores one, in `session`'s folder.
    static QString cachePicture(Session &session, const char *name)
    {
        const QString folder = session.pictures().directory();
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write("\x89PNG\r\n\x1a\n receipt");
        return file.fileName();
    }
    // Every file under the cache folder, by path.
    QStringList cachedFiles() const
    {
        QStringList found;
        QDir root(cache.path());
        const std::function<void(const QDir &)> walk = [&](const QDir &dir) {
            for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (entry.isDir())
                    walk(QDir(entry.filePath()));
                else
                    found << entry.filePath();
            }
        };
        walk(root);
        return found;
    }

    ScopedPreferences preferences;
    QTemporaryDir cache;
    QByteArray saved;
    ScriptedBackend backend;
};

TEST_F(AccountPicturesTest, SignOutLeavesNoPictureOfTheAccount)
{
    backend.start(QStringLiteral("user-a"));
    auto *session = new Session(*backend.client, QStringLiteral("user-a"));
    EXPECT_TRUE(session->pictures().directory().startsWith(cache.path()));
    EXPECT_FALSE(session->pictures().directory().contains(QLatin1String("user-a"))) << "the folder names no one";
    cachePicture(*session, "receipt");
    ASSERT_EQ(cachedFiles().size(), 1);
    QSettings().setValue(QStringLiteral("cart_user-a_s1"), QStringLiteral("{}"));

    session->signedOut();
    EXPECT_EQ(cachedFiles(), QStringList());
    EXPECT_TRUE(session->hasEnded());
    // A load finishing after the sign-out writes nothing back.
    EXPECT_TRUE(await(session->pictures().load(QStringLiteral("http://127.0.0.1:9/late.png"))).isNull());
    EXPECT_EQ(cachedFiles(), QStringList());
    // The cart is the customer's to find again at its next sign-in.
    EXPECT_TRUE(QSettings().contains(QStringLiteral("cart_user-a_s1")));
    delete session;

    // Kept across a run that ends without signing out; a session of another account removes it.
    auto *again = new Session(*backend.client, QStringLiteral("user-a"));
    cachePicture(*again, "photo");
    delete again;
    EXPECT_EQ(cachedFiles().size(), 1) << "an exit is not a sign-out";
    auto *other = new Session(*backend.client, QStringLiteral("user-b"));
    EXPECT_EQ(cachedFiles(), QStringList());
    delete other;
}

TEST_F(AccountPicturesTest, DeletionLeavesNothingOfTheAccount)
{
    backend.start(QStringLiteral("user-a"));
    backend.answerAll(200, "\"ok\"");
    QSettings().setValue(QStringLiteral("cart_user-a_s1"), QStringLiteral("{}"));
    QSettings().setValue(QStringLiteral("cart_user-a_s2"), QStringLiteral("{}"));
    QSettings().setValue(QStringLiteral("cart_user-b_s1"), QStringLiteral("{}"));
    QSettings().setValue(NavBadgeService::preferenceKey(QStringLiteral("user-a"), NavBadgeService::shopOrdersKey),
                         QStringLiteral("2025-01-01T12:00:00.000"));
    auto *session = new Session(*backend.client, QStringLiteral("user-a"));
    cachePicture(*session, "receipt");

    EXPECT_EQ(await(session->requestAccountDeletion(QStringLiteral("1234"))), std::nullopt);
    EXPECT_EQ(cachedFiles(), QStringList());
    const QSettings kept;
    EXPECT_FALSE(kept.contains(QStringLiteral("cart_user-a_s1")));
    EXPECT_FALSE(kept.contains(QStringLiteral("cart_user-a_s2")));
    EXPECT_FALSE(kept.contains(NavBadgeService::preferenceKey(QStringLiteral("user-a"), NavBadgeService::shopOrdersKey)));
    EXPECT_TRUE(kept.contains(QStringLiteral("cart_user-b_s1"))) << "another account's cart stays";
    delete session;
}

} // namespace
} // namespace servicetest
