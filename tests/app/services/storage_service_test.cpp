// Image picking with its checks and re-encoding, and the upload paths of the four buckets.
#include "services_test_support.h"

#include "data/backend/supabase_service.h"
#include "data/services/storage_service.h"

#include "kit/clock.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using servicetest::await;

namespace {

// Drives StorageService with real image files in a temporary directory, a fake file dialog and a
// scripted backend. In the picking tests a file goes out through the fake dialog, into pickImage,
// and comes back as the path of a re-encoded copy or as an error code. The upload tests freeze the
// clock, because the time in milliseconds is part of each object name, then compare the returned
// address with the request the server recorded. The fake ignores the size limits it is given, so
// any scaling seen in a result was done by the service.
class FakeFileDialog : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource source,
                                                  platform::ImagePickOptions options) override
    {
        lastSource = source;
        lastOptions = options;
        co_return std::optional<QString>(answer); // a copy: the fake answers every call
    }

    // Empty stands for a cancelled dialog. A value stays set for later calls until a test changes
    // or resets it.
    std::optional<QString> answer;
    platform::ImageSource lastSource = platform::ImageSource::Gallery;
    // Starts with zero limits, so the 1024 and 85 expected later can only come from a call that
    // reached the dialog.
    platform::ImagePickOptions lastOptions{0, 0, 0, false, {}};
};

// Encodes a one-colour picture in memory, giving tests real image bytes without fixture files.
// WEBP relies on Qt's additional image format plugins.
QByteArray imageBytes(int width, int height, const char *format = "JPEG")
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill keeps the encoded bytes the same from run
    // to run.
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

class StorageServiceTest : public ::testing::Test
{
protected:
    // Reusing a name replaces the earlier content, since WriteOnly truncates. The file is flushed
    // and closed when the local QFile goes out of scope, so the returned path is ready to read.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // The picked file, or the failure's text.
    QString pick(const QString &path)
    {
        dialog->answer = path;
        try {
            const auto picked = await(storage.pickImage());
            // "none" keeps a cancelled pick distinct from both a path and an error code.
            return picked ? *picked : QStringLiteral("none");
        } catch (const std::runtime_error &e) {
            return QString::fromUtf8(e.what());
        }
    }

    QTemporaryDir dir;
    servicetest::ScriptedBackend backend;
    std::shared_ptr<FakeFileDialog> dialog = std::make_shared<FakeFileDialog>();
    // Must stay below dialog: members are initialised in declaration order, and this initialiser
    // passes the dialog on.
    StorageService storage{SupabaseService::instance(), dialog};
};

TEST_F(StorageServiceTest, PickingChecksTypeAndSize)
{
    const QByteArray small = imageBytes(40, 30);
    // Appends zeros to a valid JPEG to reach an exact file size. Decoders stop at the JPEG end
    // marker, so the picture still reads.
    const auto padded = [&](qint64 size) { return small + QByteArray(size - small.size(), '\0'); };
    struct Case
    {
        const char *name;
        QString file;
        QString outcome; // "ok" or the failure code
    };
    // Each refused row isolates one check. The .gif and the name without a dot hold valid JPEG
    // bytes, so only the extension can refuse them, while empty.png and notes.png have an accepted
    // extension and fail on content. The limit is inclusive: 5 * 1024 * 1024 = 5242880 bytes pass
    // and 5242881 do not.
    const Case cases[] = {
        {"upper-case JPG", write(QStringLiteral("photo.JPG"), small), QStringLiteral("ok")},
        {"webp", write(QStringLiteral("photo.webp"), imageBytes(40, 30, "WEBP")), QStringLiteral("ok")},
        {"gif", write(QStringLiteral("anim.gif"), small), QStringLiteral("invalid_image_type")},
        {"no dot", write(QStringLiteral("photo"), small), QStringLiteral("invalid_image_type")},
        {"empty", write(QStringLiteral("empty.png"), {}), QStringLiteral("invalid_image")},
        {"exactly 5 MiB", write(QStringLiteral("big.jpeg"), padded(5242880)), QStringLiteral("ok")},
        {"one byte more", write(QStringLiteral("huge.jpg"), padded(5242881)),
         QStringLiteral("image_too_large")},
        {"renamed non-image", write(QStringLiteral("notes.png"), "just some text, not a picture"),
         QStringLiteral("invalid_image")},
    };
    for (const Case &c : cases) {
        const QString outcome = pick(c.file);
        if (c.outcome == QLatin1String("ok")) {
            EXPECT_NE(outcome, c.file) << c.name << ": the picked file itself was answered";
            EXPECT_FALSE(QImageReader(outcome).read().isNull()) << c.name << ": " << outcome.toStdString();
            // Both sides go through extensionOf, which lower-cases, so photo.JPG may come back as
            // .jpg but not as another type.
            EXPECT_EQ(StorageService::extensionOf(outcome), StorageService::extensionOf(c.file)) << c.name;
        } else {
            EXPECT_EQ(outcome, c.outcome) << c.name;
        }
    }
    EXPECT_EQ(QFileInfo(pick(write(QStringLiteral("big.jpeg"), padded(5242880)))).size() < 5242880, true)
        << "the padding must not survive re-encoding";

    // Cancelling must give an empty result, not an exception. The fake records the source and
    // options before it answers, so they can still be checked.
    dialog->answer.reset();
    EXPECT_EQ(await(storage.pickImage(true)), std::nullopt);
    EXPECT_EQ(dialog->lastSource, platform::ImageSource::Camera);
    EXPECT_EQ(dialog->lastOptions.maxWidth, 1024);
    EXPECT_EQ(dialog->lastOptions.maxHeight, 1024);
    EXPECT_EQ(dialog->lastOptions.quality, 85);
    EXPECT_TRUE(dialog->lastOptions.preferRearCamera);
    // The dialog's words come from the app, in the interface language (Arabic here).
    const platform::FileDialogTexts &texts = dialog->lastOptions.texts;
    EXPECT_EQ(texts.title, QStringLiteral("اختيار صورة"));
    EXPECT_EQ(texts.filterName, QStringLiteral("الصور"));
    EXPECT_EQ(texts.open, QStringLiteral("فتح"));
    EXPECT_EQ(texts.cancel, QStringLiteral("إلغاء"));
    EXPECT_EQ(texts.folder, QStringLiteral("مجلد"));
    // fileKind is a pattern with a placeholder for the type name, filled in here with PNG.
    EXPECT_EQ(texts.fileKind.arg(QStringLiteral("PNG")), QStringLiteral("ملف PNG"));
    // Sizes in the app's units, not the toolkit's "2.93 KiB".
    ASSERT_TRUE(texts.fileSize);
    // 3000 / 1024 = 2.93, shown with one decimal as 2.9.
    EXPECT_EQ(texts.fileSize(3000), QStringLiteral("2.9 كيلوبايت"));
}

TEST_F(StorageServiceTest, PickedImagesFitWithin1024)
{
    // Only the width is over the limit, so the factor is 1024 / 2048 = 0.5 and the height must
    // follow from 1000 to 500. The transparent fill shows whether re-encoding keeps the alpha
    // channel.
    QImage wide(2048, 1000, QImage::Format_ARGB32);
    wide.fill(Qt::transparent);
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(path));
    const QString picked = pick(path);
    // After a failed pick this string is an error code, which loads as a null image; the assertion
    // below then prints it.
    const QImage out(picked);
    ASSERT_FALSE(out.isNull()) << picked.toStdString();
    EXPECT_EQ(out.size(), QSize(1024, 500));
    EXPECT_TRUE(out.hasAlphaChannel());
}

TEST_F(StorageServiceTest, UploadPathsAndContentTypes)
{
    kit::ManualClock clock(QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC));
    // Holds a pointer to clock, so clock has to be declared first and outlive it.
    kit::ScopedClock scoped(&clock);
    backend.answerAll(200, R"({"Key":"x"})");
    const QString jpg = write(QStringLiteral("shot.JPG"), imageBytes(10, 10));
    const QString png = write(QStringLiteral("shot.png"), imageBytes(10, 10, "PNG"));
    // The length is explicit because the literal contains NUL bytes; without it the array would
    // end after 5 bytes. These 16 bytes are only a WebP header, which is enough for the upload's
    // content check.
    const QString webp = write(QStringLiteral("shot.webp"), QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16));
    using Upload = std::function<QCoro::Task<QString>()>;
    struct Case
    {
        const char *name;
        // A callable rather than a task, so each upload starts only when the loop reaches it and
        // its request is the last one recorded.
        Upload upload;
        QString object; // bucket/path
        QByteArray contentType;
    };
    const QString ms = QStringLiteral("1767225600123");
    // The source is shot.JPG but the object names end in .jpg, so the extension is lower-cased.
    // Argument order varies: payment and message uploads take the customer before the file, and
    // since these are all strings the compiler will not catch a swap.
    const Case cases[] = {
        {"shop photo", [&] { return storage.uploadShopPhoto(jpg, QStringLiteral("s1")); },
         QStringLiteral("profile-photos/shops/s1/cover_") + ms + QStringLiteral(".jpg"), "image/jpeg"},
        {"profile photo", [&] { return storage.uploadProfilePhoto(png, QStringLiteral("u1")); },
         QStringLiteral("profile-photos/users/u1/profile_") + ms + QStringLiteral(".png"), "image/png"},
        {"feedback", [&] { return storage.uploadFeedbackImage(webp, QStringLiteral("u1")); },
         QStringLiteral("profile-photos/feedback/u1/") + ms + QStringLiteral(".webp"), "image/webp"},
        {"expense", [&] { return storage.uploadExpenseReceipt(jpg, QStringLiteral("s1")); },
         QStringLiteral("payment-receipts/shops/s1/expenses/") + ms + QStringLiteral(".jpg"), "image/jpeg"},
        {"payment", [&] { return storage.uploadPaymentReceipt(QStringLiteral("c1"), png); },
         QStringLiteral("payment-receipts/customers/c1/receipts/") + ms + QStringLiteral(".png"),
         "image/png"},
        {"message",
         [&] { return storage.uploadMessageImage(QStringLiteral("c1"), jpg, QStringLiteral("s1")); },
         QStringLiteral("message-images/s1/c1/") + ms + QStringLiteral(".jpg"), "image/jpeg"},
        {"product",
         [&] { return storage.uploadProductPhoto(jpg, QStringLiteral("p1"), QStringLiteral("s1")); },
         QStringLiteral("product-images/shops/s1/products/p1_") + ms + QStringLiteral(".jpg"), "image/jpeg"},
    };
    for (const Case &c : cases) {
        const QString address = await(c.upload());
        // The answered address contains /public/, while the request that stores the object goes to
        // the same path without it.
        EXPECT_EQ(address,
                  backend.server.url().toString() + QStringLiteral("/storage/v1/object/public/") + c.object)
            << c.name;
        const auto &sent = backend.server.requests.last();
        EXPECT_EQ(QString::fromUtf8(sent.path()), QStringLiteral("/storage/v1/object/") + c.object) << c.name;
        EXPECT_EQ(sent.header("content-type"), c.contentType) << c.name;
    }

    // The extension is checked again at upload: nothing is sent for another type.
    const int sent = int(backend.server.requests.size());
    const QString gif = write(QStringLiteral("anim.gif"), "GIF89a");
    EXPECT_THROW(await(storage.uploadProfilePhoto(gif, QStringLiteral("u1"))), std::runtime_error);
    EXPECT_EQ(backend.server.requests.size(), sent);
    // And the bytes are the type the extension declares: an SVG or a JPEG named .png is not sent.
    for (const QByteArray &bytes : {QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), imageBytes(10, 10)}) {
        const QString named = write(QStringLiteral("named.png"), bytes);
        EXPECT_THROW(await(storage.uploadProfilePhoto(named, QStringLiteral("u1"))), std::runtime_error);
    }
    EXPECT_EQ(backend.server.requests.size(), sent);
}

TEST(StorageServiceRules, ExtensionsAndContentTypes)
{
    // The extension is the text after the last dot, lower-cased, and empty when there is no dot.
    EXPECT_EQ(StorageService::extensionOf(QStringLiteral("/a.b/photo.JPEG")), QStringLiteral("jpeg"));
    EXPECT_EQ(StorageService::extensionOf(QStringLiteral("photo")), QString());
    EXPECT_TRUE(StorageService::isAcceptedExtension(QStringLiteral("webp")));
    EXPECT_FALSE(StorageService::isAcceptedExtension(QStringLiteral("gif")));
    EXPECT_EQ(StorageService::contentTypeFor(QStringLiteral("jpg")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(StorageService::contentTypeFor(QStringLiteral("jpeg")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(StorageService::contentTypeFor(QStringLiteral("png")), QStringLiteral("image/png"));
    EXPECT_EQ(StorageService::contentTypeFor(QStringLiteral("webp")), QStringLiteral("image/webp"));
}

} // namespace
