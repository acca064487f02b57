/*
 * Picks images through the platform dialog and uploads image files to storage buckets. pickImage()
 * checks the chosen file, and reencode() writes a fresh copy into a temporary folder whose path
 * the caller can hand to one of the upload methods. Those methods differ only in bucket and object
 * path; all go through upload(), which checks the file again because it accepts any path. Refusals
 * on both ways are runtime errors with a short code as text.
 */
#include "data/services/storage_service.h"

#include "core/utils/file_size.h"
#include "data/backend/supabase_service.h"

#include "kit/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"

#include "korvani/picture.h"
#include "korvani/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <stdexcept>

namespace {

using namespace Qt::StringLiterals;

[[noreturn]] void refuse(const char *code)
{
    throw std::runtime_error(code);
}

// The encoder's name for an extension; "jpg" and "jpeg" both end at the last line.
QByteArray formatOf(const QString &extension)
{
    if (extension == "png"_L1)
        return "png";
    if (extension == "webp"_L1)
        return "webp";
    return "jpeg";
}

QString contentTypeOf(picture::Format format)
{
    switch (format) {
    case picture::Format::Png:
        return u"image/png"_s;
    case picture::Format::Jpeg:
        return u"image/jpeg"_s;
    case picture::Format::WebP:
        return u"image/webp"_s;
    // Bytes of no known format give an empty type, which equals none of the types contentTypeFor()
    // answers, so upload() refuses them.
    case picture::Format::None:
        break;
    }
    return {};
}

} // namespace

StorageService::StorageService(SupabaseService &supabase, std::shared_ptr<platform::FileDialog> dialog)
    : m_supabase(supabase), m_dialog(std::move(dialog))
{}

QString StorageService::extensionOf(const QString &path)
{
    // The last dot counts: "a.b.PNG" gives "png". The whole path is searched, so "/x.y/photo"
    // gives "y/photo", which is not an accepted extension.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

bool StorageService::isAcceptedExtension(const QString &extension)
{
    return extension == "jpg"_L1 || extension == "jpeg"_L1 || extension == "png"_L1 || extension == "webp"_L1;
}

// Anything but png and webp counts as JPEG, even "gif", so isAcceptedExtension() has to be asked
// first, as upload() does.
QString StorageService::contentTypeFor(const QString &extension)
{
    if (extension == "png"_L1)
        return u"image/png"_s;
    if (extension == "webp"_L1)
        return u"image/webp"_s;
    return u"image/jpeg"_s;
}

QCoro::Task<std::optional<QString>> StorageService::pickImage(bool fromCamera)
{
    // A dialog given to the constructor wins; otherwise the installed one is looked up at each
    // pick.
    auto dialog = m_dialog ? m_dialog : platform::find<platform::FileDialog>();
    if (!dialog)
        throw platform::PlatformException(u"unavailable"_s, u"no file dialog"_s);
    platform::ImagePickOptions options;
    options.maxWidth = maxImageSide;
    options.maxHeight = maxImageSide;
    options.quality = imageQuality;
    options.preferRearCamera = true;
    const AppLocalizations &l = AppLocalizations::current();
    // The localisations live as long as the program.
    options.texts = {
        Texts::chooseImageTitle(l), Texts::imagesFilter(l),
        Texts::fileNameLabel(l),    Texts::openAction(l),
        Texts::cancel(l),           Texts::lookInLabel(l),
        Texts::fileTypeLabel(l),    Texts::folderKind(l),
        Texts::fileKindOf(l),       [words = &l](qint64 bytes) { return fileSizeText(bytes, *words); }};
    const std::optional<QString> picked = co_await dialog->pickImage(
        fromCamera ? platform::ImageSource::Camera : platform::ImageSource::Gallery, options);
    // Cancelling is a normal outcome, answered with no value rather than an error.
    if (!picked)
        co_return std::nullopt;
    const QString extension = extensionOf(*picked);
    if (!isAcceptedExtension(extension))
        refuse("invalid_image_type");
    // Type and size are checked on the file's metadata, before its content is read; a folder or an
    // empty file is refused here.
    const QFileInfo info(*picked);
    if (!info.isFile() || info.size() < 1)
        refuse("invalid_image");
    if (info.size() > maxImageBytes)
        refuse("image_too_large");
    co_return reencode(*picked, extension);
}

// Decodes by content but encodes by extension, so PNG bytes named "photo.jpg" come out as a real
// JPEG. That keeps name and bytes in agreement, which upload() insists on.
QString StorageService::reencode(const QString &path, const QString &extension)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse("invalid_image");
    // Read as what its bytes are (PNG, JPEG or WebP; never an SVG named .png), within the
    // pixel budget, already fitted to the stored side.
    picture::Budget budget;
    budget.fitInside = QSize(maxImageSide, maxImageSide);
    // The read is bounded by itself, whatever size the file has reached since pickImage() looked
    // at it.
    const QImage image = picture::decode(file.read(maxImageBytes + 1), budget);
    if (image.isNull())
        refuse("invalid_image");
    // Made on the first pick and kept as a member, because QTemporaryDir removes its folder when
    // destroyed: a returned path is good only as long as this service lives.
    if (!m_picked || !m_picked->isValid())
        m_picked = std::make_unique<QTemporaryDir>();
    // The counter gives each pick its own name, "picked_1.jpg" then "picked_2.png", so a new pick
    // does not overwrite one still waiting to be uploaded.
    const QString out = m_picked->filePath(u"picked_%1.%2"_s.arg(++m_pickCount).arg(extension));
    QImageWriter writer(out, formatOf(extension));
    writer.setQuality(imageQuality);
    if (!writer.write(image))
        refuse("invalid_image");
    return out;
}

QCoro::Task<QString>
StorageService::upload(QString bucket, QString file,
                       std::function<QString(const QString &, const QString &)> objectPath)
{
    const QString extension = extensionOf(file);
    if (!isAcceptedExtension(extension))
        refuse("invalid_image_type");
    // The time in milliseconds goes into the object name, so a later upload for the same owner
    // gets a new path instead of the old one.
    const QString ms = QString::number(kit::Clock::current().now().toMSecsSinceEpoch());
    const QString path = objectPath(ms, extension);
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        refuse("invalid_image");
    // One byte more than allowed is asked for, so an oversized file shows as 5242881 bytes without
    // being read whole.
    QByteArray bytes = source.read(maxImageBytes + 1);
    source.close();
    // What is sent is the picture type it is declared as, by its bytes: storage refuses anything else.
    if (bytes.size() > maxImageBytes)
        refuse("image_too_large");
    // A PNG named "photo.jpg" is refused here: the name says "image/jpeg", the bytes "image/png".
    if (contentTypeFor(extension) != contentTypeOf(picture::formatOf(bytes)))
        refuse("invalid_image");
    co_return co_await m_supabase.uploadFile(bucket, std::move(bytes), contentTypeFor(extension), path);
}

QCoro::Task<QString> StorageService::uploadShopPhoto(QString file, QString shopId)
{
    // The id is captured by value, so the path builder does not depend on this call's parameters,
    // which are gone once the task is returned. With shop "s1" and a jpg it builds
    // "shops/s1/cover_<ms>.jpg".
    return upload(u"profile-photos"_s, file, [shopId](const QString &ms, const QString &ext) {
        return u"shops/%1/cover_%2.%3"_s.arg(shopId, ms, ext);
    });
}

QCoro::Task<QString> StorageService::uploadProfilePhoto(QString file, QString userId)
{
    return upload(u"profile-photos"_s, file, [userId](const QString &ms, const QString &ext) {
        return u"users/%1/profile_%2.%3"_s.arg(userId, ms, ext);
    });
}

QCoro::Task<QString> StorageService::uploadFeedbackImage(QString file, QString userId)
{
    return upload(u"profile-photos"_s, file, [userId](const QString &ms, const QString &ext) {
        return u"feedback/%1/%2.%3"_s.arg(userId, ms, ext);
    });
}

QCoro::Task<QString> StorageService::uploadExpenseReceipt(QString file, QString shopId)
{
    return upload(u"payment-receipts"_s, file, [shopId](const QString &ms, const QString &ext) {
        return u"shops/%1/expenses/%2.%3"_s.arg(shopId, ms, ext);
    });
}

// The customer comes before the file here, unlike in the methods above; all are strings, so the
// compiler will not notice a swap.
QCoro::Task<QString> StorageService::uploadPaymentReceipt(QString customerId, QString file)
{
    return upload(u"payment-receipts"_s, file, [customerId](const QString &ms, const QString &ext) {
        return u"customers/%1/receipts/%2.%3"_s.arg(customerId, ms, ext);
    });
}

QCoro::Task<QString> StorageService::uploadMessageImage(QString customerId, QString file, QString shopId)
{
    // The path starts with the shop and then the customer, the reverse of their order among the
    // parameters.
    return upload(u"message-images"_s, file, [customerId, shopId](const QString &ms, const QString &ext) {
        return u"%1/%2/%3.%4"_s.arg(shopId, customerId, ms, ext);
    });
}

QCoro::Task<QString> StorageService::uploadProductPhoto(QString file, QString productId, QString shopId)
{
    return upload(u"product-images"_s, file, [productId, shopId](const QString &ms, const QString &ext) {
        return u"shops/%1/products/%2_%3.%4"_s.arg(shopId, productId, ms, ext);
    });
}
