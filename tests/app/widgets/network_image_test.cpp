#include "core/services/network_image_cache.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/user_avatar.h"
#include "scripted_server.h"
#include "widget_test_support.h"

#include <QBuffer>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::ScriptedServer;

QByteArray pngOf(const QColor &color, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool settled(const NetworkImage *image)
{
    return image->state() == NetworkImage::State::Loaded || image->state() == NetworkImage::State::Failed;
}

class NetworkImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme();
        ASSERT_TRUE(cacheDir.isValid());
        NetworkImageCache::instance().setDirectory(cacheDir.path());
        NetworkImageCache::instance().clearMemory();
        server.handler = [](const RecordedRequest &request) {
            const QByteArray path = request.path();
            if (path.startsWith("/red"))
                return image(pngOf(Qt::red));
            if (path == "/text")
                return ScriptedResponse::text(200, "not a picture");
            return ScriptedResponse::text(404, "missing", "Not Found");
        };
    }
    void TearDown() override { NetworkImageCache::instance().setDirectory({}); }

    static ScriptedResponse image(const QByteArray &bytes)
    {
        ScriptedResponse response;
        response.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("image/png"))};
        response.body = bytes;
        return response;
    }
    QString at(const char *path) const { return server.url().toString() + QLatin1String(path); }

    QTemporaryDir cacheDir;
    ScriptedServer server;
};

TEST_F(NetworkImageTest, OneDownloadPerAddressThenTheDiskServesIt)
{
    QWidget column;
    column.resize(480, 200);
    auto *first = new NetworkImage(&column);
    auto *second = new NetworkImage(&column);
    first->resize(60, 60);
    second->resize(60, 60);
    auto *spinner = new QLabel(QStringLiteral("…"));
    first->setPlaceholder(spinner);
    column.show();

    const QString url = at("/red/1.png");
    first->setUrl(url);
    second->setUrl(url);
    EXPECT_EQ(first->state(), NetworkImage::State::Loading);
    EXPECT_TRUE(spinner->isVisible()) << "the placeholder shows while it loads";
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(first) && settled(second); }, 5000));
    EXPECT_EQ(first->state(), NetworkImage::State::Loaded);
    EXPECT_EQ(second->state(), NetworkImage::State::Loaded);
    EXPECT_EQ(server.requests.size(), 1) << "two views of one address share the download";
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(first->grab().toImage().pixelColor(30, 30), QColor(Qt::red)) << "covers the view";

    // A new run: nothing in memory, the disk still has it.
    NetworkImageCache::instance().clearMemory();
    auto *third = new NetworkImage(&column);
    third->resize(60, 60);
    third->setUrl(url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(third); }, 5000));
    EXPECT_EQ(third->state(), NetworkImage::State::Loaded);
    EXPECT_EQ(server.requests.size(), 1) << "served from the disk";
}

TEST_F(NetworkImageTest, FailuresShowTheErrorViewAndAreNotRemembered)
{
    struct Case
    {
        const char *what;
        QString url;
        int requests;
    };
    const Case cases[] = {
        {"not found", at("/missing.png"), 1},
        {"bytes that are no picture", at("/text"), 1},
        {"no web address", QStringLiteral("file:///etc/passwd"), 0},
        {"nothing to parse", QStringLiteral("::"), 0},
        {"closed port", QStringLiteral("http://127.0.0.1:9/x.png"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.requests.clear();
        QWidget column;
        auto *image = new NetworkImage(&column);
        image->resize(60, 60);
        auto *error = new QLabel(QStringLiteral("!"));
        image->setErrorView(error);
        column.show();
        image->setUrl(c.url);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(image); }, 10000));
        EXPECT_EQ(image->state(), NetworkImage::State::Failed);
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(server.requests.size(), c.requests);
    }
    // A failed address is asked again next time.
    server.requests.clear();
    NetworkImage again;
    again.setUrl(at("/missing.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(&again); }, 5000));
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(NetworkImageTest, UserAvatarShowsThePhotoOrTheFallbackAtTheIconSize)
{
    LanguageColumn column(QStringLiteral("fr"), 200);
    ASSERT_TRUE(column.show());
    const int before = NetworkImageCache::instance().networkRequestCount();
    auto *photo = new UserAvatar(at("/red/avatar.png"), 84, MaterialIcon::personOutline, &column.column);
    auto *broken = new UserAvatar(at("/missing.png"), 84, MaterialIcon::storefront, &column.column);
    auto *empty = new UserAvatar(QString(), 84, MaterialIcon::storefront, &column.column);
    photo->move(10, 10);
    broken->move(110, 10);
    empty->move(210, 10);
    photo->show();
    broken->show();
    empty->show();
    EXPECT_EQ(photo->image()->state(), NetworkImage::State::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(photo->image()) && settled(broken->image()); }, 5000));
    EXPECT_EQ(NetworkImageCache::instance().networkRequestCount(), before + 2)
        << "the empty one asks nothing";
    const QImage picture = photo->grab().toImage();
    EXPECT_EQ(picture.pixelColor(42, 42), QColor(Qt::red));
    EXPECT_NE(picture.pixelColor(1, 1), QColor(Qt::red)) << "clipped to the circle";

    EXPECT_EQ(broken->image()->state(), NetworkImage::State::Failed);
    auto *fallback = broken->findChild<QLabel *>(QStringLiteral("avatarFallback"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->isVisible());
    EXPECT_EQ(fallback->pixmap().deviceIndependentSize().toSize(), QSize(24, 24)) << "the icon's own size";
    saveShot(&column.column, QStringLiteral("user_avatars_fr"));
}

} // namespace
