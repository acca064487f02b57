#include "presentation/screens/customer/code_detector.h"

#include "core/services/code_scanner.h"

#include "kit/clock.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

namespace {

CodeDetector::Factory &factory()
{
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
    return factory() || !QMediaDevices::videoInputs().isEmpty();
}

CameraCodeDetector::CameraCodeDetector(QObject *parent) : CodeDetector(parent)
{
    m_sink = new QVideoSink(this);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraCodeDetector::onFrame);
}

CameraCodeDetector::~CameraCodeDetector()
{
    stop();
}

void CameraCodeDetector::start()
{
    if (m_running)
        return;
    m_running = true;
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        emit cameraUnavailable();
        return;
    }
    QCameraDevice chosen = cameras.first();
    for (const QCameraDevice &camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace) {
            chosen = camera;
            break;
        }
    }
    m_camera = new QCamera(chosen, this);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError)
            emit cameraUnavailable();
    });
    m_session = new QMediaCaptureSession(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    m_camera->start();
}

void CameraCodeDetector::stop()
{
    m_running = false;
    if (m_session) {
        m_session->setVideoSink(nullptr);
        m_session->setCamera(nullptr);
        delete m_session;
        m_session = nullptr;
    }
    if (m_camera) {
        m_camera->stop();
        delete m_camera;
        m_camera = nullptr;
    }
}

void CameraCodeDetector::onFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    emit frameReady(image);
    const qint64 now = kit::Clock::current().steadyMs();
    if (m_lastReadMs >= 0 && now - m_lastReadMs < readIntervalMs)
        return;
    m_lastReadMs = now;
    const QList<DetectedCode> codes = decode(image);
    if (!codes.isEmpty())
        emit detected(codes);
}

QList<DetectedCode> CameraCodeDetector::decode(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    QList<DetectedCode> codes;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        DetectedCode code;
        // Binary content has no text of its own.
        if (result.contentType() != ZXing::ContentType::Binary && !result.text().empty())
            code.text = QString::fromStdString(result.text());
        codes.append(code);
    }
    return codes;
}
