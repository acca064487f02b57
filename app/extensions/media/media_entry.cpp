// The media library's entry point, looked up by name on the first video, camera or code read.
#include "extensions/media/qt_camera_feed.h"
#include "extensions/media/qt_video_clip.h"
#include "extensions/media_players.h"

#include <QCameraDevice>
#include <QMediaDevices>

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

namespace {

class QtMediaPlayers : public MediaPlayers
{
public:
    VideoClip *createVideoClip() override { return new QtVideoClip; }

    bool hasCamera() override { return !QMediaDevices::videoInputs().isEmpty(); }

    CameraFeed *openCamera(QObject *owner, std::function<void(const QImage &)> onPicture,
                           std::function<void()> onFailure) override
    {
        // The feed becomes a child of the owner, which deletes it later; one that does not start
        // is deleted here and the caller gets null.
        auto *feed = new QtCameraFeed(owner, std::move(onPicture), std::move(onFailure));
        if (feed->start())
            return feed;
        delete feed;
        return nullptr;
    }

    QList<std::optional<QString>> readCodes(const QImage &picture) override
    {
        // One byte per pixel, as the Lum format below expects. A null picture stays null and gives
        // an empty list.
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        if (grey.isNull())
            return {};
        // The view only points into the pixels of `grey`, which must outlive the read. Rows are
        // padded to 4 bytes, so the stride is passed too: a width of 101 takes 104 bytes.
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Any);
        hints.setTryHarder(true);
        QList<std::optional<QString>> codes;
        for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
            if (!result.isValid())
                continue;
            // Binary content has no text of its own.
            if (result.contentType() != ZXing::ContentType::Binary && !result.text().empty())
                codes.append(QString::fromStdString(result.text()));
            else
                codes.append(std::nullopt);
        }
        return codes;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT MediaPlayers *korvaniMediaPlayers()
{
    // One instance for the whole process, so callers must not delete it. The C linkage above keeps
    // the name plain for the lookup by symbol.
    static QtMediaPlayers players;
    return &players;
}
