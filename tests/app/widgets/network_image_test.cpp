/*
 * Drives the network picture view and the widgets built on it against a scripted local server. An
 * address given to a view goes to the shared cache, which answers from memory, from disk or by a
 * download; the view moves from Loading to Loaded or Failed and swaps its placeholder, picture or
 * error view to match. The tests read that state, the pixels grabbed and the number of requests
 * the server saw. The cache and the overlay are single instances, so the fixture resets the cache
 * around each test, and a test that sets an overlay host clears it before its column goes.
 */
#include "core/services/network_image_cache.h"
#include "data/models/message_model.h"
#include "data/models/payment_proof_model.h"
#include "l10n/texts_common.h"
#include "presentation/screens/customer/customer_chat_bubble.h"
#include "presentation/screens/shop/repayment_card.h"
#include "presentation/screens/shop/shop_chat_bubble.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/image_state_view.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/picture_zoom_view.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/user_avatar.h"
#include "presentation/widgets/common/zoomable_picture.h"
#include "scripted_server.h"
#include "widget_test_support.h"

#include "kit/overlay.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::ScriptedServer;

// One flat colour, so that a single pixel read back from a grabbed view tells whether the picture
// was drawn.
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

// True for failure as well as success: a wait on this only says that loading has ended, and the
// state must be checked after it.
bool settled(const NetworkImage *image)
{
    return image->state() == NetworkImage::State::Loaded || image->state() == NetworkImage::State::Failed;
}

// Gives each test an empty disk cache, an empty memory cache and its own server, so that a count
// of requests starts from nothing.
class NetworkImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme();
        ASSERT_TRUE(cacheDir.isValid());
        // The cache outlives the tests. Without a fresh directory and an emptied memory, a picture
        // fetched by an earlier test could be served again and the request counts would be wrong.
        NetworkImageCache::instance().setDirectory(cacheDir.path());
        NetworkImageCache::instance().clearMemory();
        // Routes by path: red pictures, a text sent with status 200, a reply that does not come,
        // and 404 for the rest.
        server.handler = [](const RecordedRequest &request) {
            const QByteArray path = request.path();
            // The storage path gets the same red picture, so a refusal in the storage tests cannot
            // come from a missing file.
            if (path.startsWith("/red") || path.startsWith("/storage/v1/object/public/"))
                return image(pngOf(Qt::red));
            // The request itself succeeds here, so the failure has to come from reading the bytes.
            if (path == "/text")
                return ScriptedResponse::text(200, "not a picture");
            if (path == "/pending.png") {
                ScriptedResponse never;
                // Holds the view in Loading for as long as a test wants to look at it.
                never.silent = true;
                return never;
            }
            return ScriptedResponse::text(404, "missing", "Not Found");
        };
    }
    // Runs before the members are destroyed, so the shared cache stops pointing at the temporary
    // directory before that is removed, and the next test starts with no storage set.
    void TearDown() override
    {
        NetworkImageCache::instance().setDirectory({});
        NetworkImageCache::instance().setOwnStorage({});
    }

    static ScriptedResponse image(const QByteArray &bytes)
    {
        ScriptedResponse response;
        response.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("image/png"))};
        response.body = bytes;
        return response;
    }
    // The path must begin with a slash, because it is appended to the server's address as it is.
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

    // Both views ask before the event loop runs again, so the second request finds the first still
    // under way. That is the case in which the download has to be shared.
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
    // A new view rather than a reload of an old one, which still holds its picture. With the
    // memory emptied and the count still at 1, the bytes can only have come from the disk.
    auto *third = new NetworkImage(&column);
    third->resize(60, 60);
    third->setUrl(url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(third); }, 5000));
    EXPECT_EQ(third->state(), NetworkImage::State::Loaded);
    EXPECT_EQ(server.requests.size(), 1) << "served from the disk";
}

// Checks the address rule alone, without a server or a view.
TEST(NetworkImageCacheTest, AStorageAddressNamesTheBackendsOwnPublicStorage)
{
    const QUrl backend(QStringLiteral("https://abc.supabase.co"));
    const struct
    {
        const char *url;
        bool own;
    } cases[] = {
        {"https://abc.supabase.co/storage/v1/object/public/product-photos/s/1.png", true},
        {"https://ABC.supabase.co:443/storage/v1/object/public/avatars/u.png", true},
        {"https://evil.example/storage/v1/object/public/product-photos/s/1.png", false},
        {"http://abc.supabase.co/storage/v1/object/public/product-photos/s/1.png", false},
        {"https://abc.supabase.co:8443/storage/v1/object/public/product-photos/s/1.png", false},
        {"https://abc.supabase.co@evil.example/storage/v1/object/public/a/1.png", false},
        {"https://user@abc.supabase.co/storage/v1/object/public/a/1.png", false},
        {"https://abc.supabase.co/storage/v1/object/sign/a/1.png", false},
        {"https://abc.supabase.co/rest/v1/users", false},
        {"not an address", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NetworkImageCache::isStorageAddressOf(backend, QString::fromLatin1(c.url)), c.own) << c.url;
    // The scheme has to equal the backend's, not to be https: a backend on plain http with its own
    // port accepts its own addresses. The slash that ends the backend's address makes no
    // difference.
    EXPECT_TRUE(NetworkImageCache::isStorageAddressOf(QUrl(QStringLiteral("http://127.0.0.1:54321/")),
                                                      QStringLiteral("http://127.0.0.1:54321/storage/v1/object/public/a/b.png")));
}

// The same address rule seen through a view: Source::People is held to the backend's storage,
// Source::App is not.
TEST_F(NetworkImageTest, PeoplesPicturesComeOnlyFromTheBackendsOwnStorage)
{
    // Makes the test server play the backend, so its storage path counts as the app's own.
    NetworkImageCache::instance().setOwnStorage(server.url());
    // Same port and same path, with only the host name changed, so the host alone decides the
    // refusal.
    const QString elsewhere = QStringLiteral("http://localhost:%1/storage/v1/object/public/receipts/r.png")
                                  .arg(server.url().port());
    const struct
    {
        const char *what;
        QString url;
        NetworkImageCache::Source source;
        NetworkImage::State state;
        int requests;
    } cases[] = {
        {"a picture in this storage", at("/storage/v1/object/public/receipts/r.png"),
         NetworkImageCache::Source::People, NetworkImage::State::Loaded, 1},
        {"the same path on another host", elsewhere, NetworkImageCache::Source::People,
         NetworkImage::State::Failed, 0},
        {"this host outside its storage", at("/red/2.png"), NetworkImageCache::Source::People,
         NetworkImage::State::Failed, 0},
        {"the app's own slides", at("/red/3.png"), NetworkImageCache::Source::App,
         NetworkImage::State::Loaded, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The server lives through the whole loop, so its list is emptied to count the requests of
        // one case.
        server.requests.clear();
        QWidget column;
        auto *image = new NetworkImage(&column);
        image->resize(60, 60);
        // Set before the address, because setUrl starts the load and the view is already Loading
        // when it returns.
        image->setSource(c.source);
        column.show();
        image->setUrl(c.url);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(image); }, 5000));
        EXPECT_EQ(image->state(), c.state);
        EXPECT_EQ(server.requests.size(), c.requests) << "nothing is asked of another server";
    }
}

TEST_F(NetworkImageTest, FailuresShowTheErrorViewAndAreNotRemembered)
{
    // Here requests counts what reaches this server: 1 where it answers with something that is no
    // picture, 0 where the address is not a web address or leads to another port.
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
    // The loop already asked for this address and the memory has not been cleared since. Had the
    // failure been kept, the count would stay at 0.
    NetworkImage again;
    again.setUrl(at("/missing.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(&again); }, 5000));
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(NetworkImageTest, UserAvatarShowsThePhotoOrTheFallbackAtTheIconSize)
{
    LanguageColumn column(QStringLiteral("fr"), 200);
    ASSERT_TRUE(column.show());
    // The counter belongs to the shared cache and may already be above zero, so the test compares
    // it with its value before the avatars are made.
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
    // The empty avatar is left out of the wait: it has no address, so there is no load to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(photo->image()) && settled(broken->image()); }, 5000));
    EXPECT_EQ(NetworkImageCache::instance().networkRequestCount(), before + 2)
        << "the empty one asks nothing";
    // In an 84 px avatar the circle has its centre at 42,42 and a radius of 42. The point 1,1 lies
    // about 58 px from the centre, outside the circle, so red there would mean an unclipped
    // square.
    const QImage picture = photo->grab().toImage();
    EXPECT_EQ(picture.pixelColor(42, 42), QColor(Qt::red));
    EXPECT_NE(picture.pixelColor(1, 1), QColor(Qt::red)) << "clipped to the circle";

    EXPECT_EQ(broken->image()->state(), NetworkImage::State::Failed);
    auto *fallback = broken->findChild<QLabel *>(QStringLiteral("avatarFallback"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->isVisible());
    // Measured in device-independent pixels, so the result is 24 by 24 on a high-density screen as
    // well, and the icon is not stretched to the avatar's 84.
    EXPECT_EQ(fallback->pixmap().deviceIndependentSize().toSize(), QSize(24, 24)) << "the icon's own size";
    saveShot(&column.column, QStringLiteral("user_avatars_fr"));
}

// Accepts null, because a state view may not have been built: a picture that loads has no need of
// a broken sign, and findChild then returns null.
bool imageViewShown(const QWidget *view)
{
    return view && view->isVisible();
}

// A picture without views of the caller's: a loading box at once, then the picture or the broken
// sign with its line in the interface language; never an empty block.
TEST_F(NetworkImageTest, ItsOwnStatesAreALoadingBoxThenThePictureOrABrokenSign)
{
    // One picture's way through the states: what the server does with the path, the language and
    // the size of the view, and what must be on show at the end.
    struct Case
    {
        const char *what;
        const char *path;
        const char *language;
        QSize size;
        NetworkImage::State state;
        bool line; // the broken sign has room for its words
    };
    const Case cases[] = {
        {"found", "/red/states.png", "fr", {240, 150}, NetworkImage::State::Loaded, false},
        {"missing, French", "/missing.png", "fr", {240, 150}, NetworkImage::State::Failed, true},
        {"missing, Arabic", "/missing.png", "ar", {240, 150}, NetworkImage::State::Failed, true},
        {"missing, a thumb", "/missing.png", "fr", {44, 44}, NetworkImage::State::Failed, false},
        {"not a picture", "/text", "ar", {200, 200}, NetworkImage::State::Failed, true},
        {"still coming", "/pending.png", "fr", {240, 150}, NetworkImage::State::Loading, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LanguageColumn column(QString::fromLatin1(c.language), 300);
        auto *image = new NetworkImage(&column.column);
        image->resize(c.size);
        image->setCornerRadius(8);
        // Shown before the address is set, since a widget does not count as visible while its
        // window is hidden and the checks below would fail for that reason alone.
        ASSERT_TRUE(column.show());
        image->setUrl(at(c.path));

        EXPECT_EQ(image->state(), NetworkImage::State::Loading);
        // No events have been processed since setUrl, so the loading box has to be put up by that
        // call itself and not by a later turn of the event loop.
        auto *loading = image->findChild<ImageStateView *>(QStringLiteral("imageLoading"));
        ASSERT_TRUE(imageViewShown(loading)) << "a box from the first frame";
        EXPECT_EQ(loading->geometry(), image->rect()) << "it fills the view";
        EXPECT_TRUE(imageViewShown(loading->findChild<ProgressSpinner *>()));

        if (c.state == NetworkImage::State::Loading) {
            // Gives the event loop time to change the state by mistake. The case ends here,
            // because the checks that follow need a load that has ended.
            QTest::qWait(100);
            EXPECT_EQ(image->state(), NetworkImage::State::Loading);
            EXPECT_TRUE(imageViewShown(loading));
            saveShot(&column.column, QStringLiteral("network_image_loading"));
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(image); }, 5000));
        EXPECT_EQ(image->state(), c.state);
        EXPECT_FALSE(imageViewShown(loading));
        auto *broken = image->findChild<ImageStateView *>(QStringLiteral("imageBroken"));
        if (c.state == NetworkImage::State::Loaded) {
            EXPECT_FALSE(imageViewShown(broken));
            // The middle of the 240 by 150 view.
            EXPECT_EQ(image->grab().toImage().pixelColor(120, 75), QColor(Qt::red));
            continue;
        }
        ASSERT_TRUE(imageViewShown(broken));
        EXPECT_EQ(broken->geometry(), image->rect());
        auto *sign = broken->findChild<QLabel *>(QStringLiteral("imageBrokenIcon"));
        ASSERT_TRUE(imageViewShown(sign));
        EXPECT_EQ(sign->property("glyph").toInt(), int(MaterialIcon::brokenImage));
        EXPECT_FALSE(sign->pixmap().isNull());
        auto *line = broken->findChild<QLabel *>(QStringLiteral("imageBrokenText"));
        // The line of words exists even in the 44 px thumb, where it is hidden and not left out.
        // So the pointer must not be null in any failed case, and only its visibility follows the
        // size.
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(imageViewShown(line), c.line);
        if (c.line)
            EXPECT_EQ(line->text(), ::Texts::imageUnavailable.pick(qstrcmp(c.language, "ar") == 0));
        // The box is painted: the view is not left blank.
        EXPECT_EQ(image->grab().toImage().pixelColor(c.size.width() / 2, 3), AppTheme::surface());
        saveShot(&column.column, QStringLiteral("network_image_broken_%1").arg(QLatin1String(c.language)));
    }
}

// The pictures of the chat bubbles and of the full-screen viewer are the same view with the same
// states: a missing one shows the broken sign (in the viewer, a card rather than a wall).
TEST_F(NetworkImageTest, ChatPicturesAndTheViewerShowTheBrokenSignOfAMissingPicture)
{
    LanguageColumn column(QStringLiteral("fr"), 700);
    auto *layout = new QVBoxLayout(&column.column);
    const QString missing = at("/missing.png");
    // One message serves both bubbles: it carries a picture and no text, and its sender is the
    // customer.
    const MessageModel message = MessageModel::fromMap(
        {{"id", "m1"}, {"shop_id", "s1"}, {"customer_id", "c1"}, {"sender_id", "c1"},
         {"image_url", missing}, {"created_at", "2026-03-05T10:00:00Z"}});
    auto *customerBubble = new CustomerChatBubble(message, true, 330);
    auto *shopBubble = new ShopChatBubble(message, false, {}, {});
    auto *viewer = new PictureZoomView(missing);
    viewer->setMinimumSize(480, 420);
    // The three widgets are made without a parent; the layout hands them to the column, which
    // deletes them with itself.
    layout->addWidget(customerBubble);
    layout->addWidget(shopBubble);
    layout->addWidget(viewer);
    ASSERT_TRUE(column.show());
    const std::pair<const char *, NetworkImage *> views[] = {
        {"customer's bubble", customerBubble->image()},
        {"shop's bubble", shopBubble->image()},
        {"viewer", viewer->image()},
    };
    for (const auto &[what, image] : views) {
        SCOPED_TRACE(what);
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(image); }, 5000));
        EXPECT_EQ(image->state(), NetworkImage::State::Failed);
        auto *broken = image->findChild<ImageStateView *>(QStringLiteral("imageBroken"));
        ASSERT_TRUE(imageViewShown(broken));
        EXPECT_TRUE(imageViewShown(broken->findChild<QLabel *>(QStringLiteral("imageBrokenIcon"))));
    }
    // Elsewhere the broken sign fills its view, as the test above checks. In the viewer it has to
    // stay within a fixed box, however large the viewer is.
    const QSize card = viewer->image()->findChild<ImageStateView *>(QStringLiteral("imageBroken"))->size();
    EXPECT_LE(card.width(), NetworkImage::viewerStateBox.width());
    EXPECT_LE(card.height(), NetworkImage::viewerStateBox.height());
    saveShot(&column.column, QStringLiteral("network_image_chat_broken_fr"));
}

// The receipt on a payment card and on an order's details is one picture: a tap opens it in a
// dialog where the wheel zooms it about the pointer and a drag pans it; the close button ends it.
TEST_F(NetworkImageTest, ATapOpensThePictureZoomableAndCloseEndsIt)
{
    LanguageColumn column(QStringLiteral("fr"), 800);
    // The dialog opens inside the overlay's host, so this comes before the tap and lets the test
    // find the dialog among the column's children.
    kit::Overlay::instance().setHost(&column.column);
    auto *picture = new ZoomablePicture(&column.column);
    picture->setGeometry(20, 20, 440, 180);
    picture->setUrl(at("/red/zoom.png"));
    ASSERT_TRUE(column.show());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(picture); }, 5000));

    // Only a left tap opens it.
    QTest::mouseClick(picture, Qt::RightButton, {}, picture->rect().center());
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    ASSERT_EQ(kit::Overlay::instance().openCount(), 1);
    auto *dialog = column.column.findChild<DialogCard *>(QStringLiteral("zoomedPicture"));
    ASSERT_NE(dialog, nullptr);
    auto *view = dialog->findChild<PictureZoomView *>();
    ASSERT_NE(view, nullptr);
    // The dialog is handed the address and loads through a view of its own, which is why it is
    // waited for separately.
    EXPECT_EQ(view->image()->url(), picture->url());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(view->image()); }, 5000));
    EXPECT_EQ(view->image()->state(), NetworkImage::State::Loaded);
    EXPECT_EQ(view->image()->size(), view->size()) << "fitted inside the view at first";

    // The wheel zooms about the pointer: the point under it stays put.
    const QPoint pointer(view->width() / 4, view->height() / 4);
    // The point of the picture under the pointer, in the picture's own coordinates, taken before
    // the zoom changes them.
    const QPointF before = view->image()->mapFrom(view, pointer);
    // An angle of 120 is one notch of an ordinary mouse wheel in Qt, which here multiplies the
    // zoom by 1.25.
    QWheelEvent wheel(pointer, view->mapToGlobal(pointer), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_DOUBLE_EQ(view->zoom(), 1.25);
    EXPECT_EQ(view->image()->width(), qRound(view->width() * 1.25));
    // The point under the pointer moves away from the picture's corner by the same factor: one at
    // x = 100 must be at x = 125 once zoomed. The pixel of tolerance allows for widget positions
    // being whole numbers.
    EXPECT_NEAR(view->image()->mapFrom(view, pointer).x(), before.x() * 1.25, 1.0);
    // A drag pans it, never past its edges.
    const QPoint imageAt = view->image()->pos();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    // A move names no button of its own; the left button stands in the list of buttons held down,
    // and that makes the move a drag. From 100,100 to 90,95 the picture should follow by -10,-5.
    QMouseEvent drag(QEvent::MouseMove, QPointF(90, 95), view->mapToGlobal(QPointF(90, 95)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drag);
    EXPECT_LE((view->image()->pos() - (imageAt + QPoint(-10, -5))).manhattanLength(), 1);
    // Far enough to pull the picture's top-left corner into the view if nothing held it. The
    // picture may only move until that corner meets the view's.
    QMouseEvent far(QEvent::MouseMove, QPointF(2000, 2000), view->mapToGlobal(QPointF(2000, 2000)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &far);
    EXPECT_EQ(view->image()->pos(), QPoint(0, 0)) << "held at its top-left edge";
    // Ends the drag before the close button is used.
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(2000, 2000));

    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("zoomedPictureClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Fermer"));
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);

    // Without a picture a tap opens nothing.
    picture->setUrl(QString());
    // The same widget opened the dialog a moment ago, so the empty address alone is what keeps it
    // closed now.
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
    // The overlay would otherwise keep pointing at a column that is destroyed when the test
    // returns.
    kit::Overlay::instance().setHost(nullptr);
    flushDeletes();
}

// The receipt of a repayment waiting on the debts screen opens the same way, zoomable.
TEST_F(NetworkImageTest, ARepaymentsReceiptOpensZoomable)
{
    LanguageColumn column(QStringLiteral("ar"), 800);
    kit::Overlay::instance().setHost(&column.column);
    // A debt payment still pending, with its receipt on the test server.
    const PaymentProofModel proof = PaymentProofModel::fromMap({{"id", "p1"},
                                                                {"shop_id", "s1"},
                                                                {"customer_id", "c1"},
                                                                {"type", "debt"},
                                                                {"bank", "bankily"},
                                                                {"bank_phone", "22334455"},
                                                                {"image_url", at("/red/receipt.png")},
                                                                {"amount", 500},
                                                                {"status", "pending"},
                                                                {"created_at", "2026-03-05T10:00:00Z"}});
    auto *card = new RepaymentCard(proof, QStringLiteral("Amina"), nullptr, &column.column);
    card->setGeometry(0, 0, 480, 300);
    ASSERT_TRUE(column.show());
    // Tapped without waiting for the receipt to load: the tap needs an address, not a finished
    // picture.
    QTest::mouseClick(card->photo(), Qt::LeftButton, {}, card->photo()->rect().center());
    ASSERT_EQ(kit::Overlay::instance().openCount(), 1);
    auto *view = column.column.findChild<PictureZoomView *>();
    ASSERT_NE(view, nullptr) << "a pan-and-zoom view, not a still picture";
    // The dialog must show the receipt of this very proof, so the address is compared and not
    // merely the presence of a picture.
    EXPECT_EQ(view->image()->url(), proof.imageUrl());
    // Closed through the overlay here; the close button has its check in the test above.
    kit::Overlay::instance().closeAll();
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
    kit::Overlay::instance().setHost(nullptr);
    flushDeletes();
}

} // namespace
