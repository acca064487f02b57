/*
 * Chooses where scanned codes come from and turns camera pictures into detections. create() asks
 * the installed factory first and falls back to the camera detector, whose pictures pass through
 * onPicture: each valid one is shown, and at most one per interval is decoded.
 */
#include "presentation/screens/customer/code_detector.h"

#include "core/services/code_scanner.h"
#include "extensions/media_players.h"

#include "kit/clock.h"
#include "kit/guard.h"

namespace {

CodeDetector::Factory &factory()
{
    // A local static is built on first use, so the factory is ready even if called during static
    // initialisation.
    static CodeDetector::Factory installed;
    return installed;
}

// The camera screen's scanner learns through this whether there is a camera to open.
[[maybe_unused]] const bool kCodeDetectorProbeInstalled = [] {
    CodeScanner::setCameraProbe(&CodeDetector::cameraAvailable);
    return true;
}();

} // namespace

CodeDetector::CodeDetector(QObject *parent) : QObject(parent) {}

CodeDetector *CodeDetector::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return new CameraCodeDetector(parent);
}

void CodeDetector::setFactory(Factory installed)
{
    factory() = std::move(installed);
}

bool CodeDetector::cameraAvailable()
{
    if (factory())
        return true;
    MediaPlayers *media = MediaPlayers::instance();
    return media && media->hasCamera();
}

CameraCodeDetector::CameraCodeDetector(QObject *parent) : CodeDetector(parent) {}

CameraCodeDetector::~CameraCodeDetector()
{
    stop();
}

void CameraCodeDetector::start()
{
    if (m_running)
        return;
    // Set even when no camera opens, so a second start() does nothing until stop() is called.
    m_running = true;
    // Without a camera (or its library) typing the code is the way.
    MediaPlayers *media = MediaPlayers::instance();
    // The camera callbacks test this guard, so one that arrives after the detector is deleted does
    // nothing.
    const kit::Guard self(this);
    if (media) {
        m_camera = media->openCamera(
            this,
            [self](const QImage &picture) {
                if (self)
                    self->onPicture(picture);
            },
            [self] {
                if (self)
                    emit self->cameraUnavailable();
            });
    }
    if (!m_camera)
        emit cameraUnavailable();
}

void CameraCodeDetector::stop()
{
    m_running = false;
    if (m_camera) {
        m_camera->stop();
        delete m_camera;
        m_camera = nullptr;
    }
}

void CameraCodeDetector::onPicture(const QImage &picture)
{
    if (picture.isNull())
        return;
    emit frameReady(picture);
    const qint64 now = kit::Clock::current().steadyMs();
    // The starting value of -1 lets the first picture be read at once. After a read at 1000 ms, a
    // picture at 1200 is only shown, and one at 1250 is read.
    if (m_lastReadMs >= 0 && now - m_lastReadMs < readIntervalMs)
        return;
    m_lastReadMs = now;
    const QList<DetectedCode> codes = decode(picture);
    if (!codes.isEmpty())
        emit detected(codes);
}

QList<DetectedCode> CameraCodeDetector::decode(const QImage &image)
{
    MediaPlayers *media = MediaPlayers::instance();
    if (!media)
        return {};
    QList<DetectedCode> codes;
    for (const std::optional<QString> &text : media->readCodes(image))
        codes.append(DetectedCode{text});
    return codes;
}
