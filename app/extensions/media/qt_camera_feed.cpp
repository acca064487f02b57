/*
 * Turns camera frames into pictures for a callback. start() picks a device and links it through a
 * capture session to the sink, whose frames reach onFrame(); camera errors go to the failure
 * callback. The sink lives as long as the feed, while the camera and session exist only between
 * start() and stop().
 */
#include "extensions/media/qt_camera_feed.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

QtCameraFeed::QtCameraFeed(QObject *owner, std::function<void(const QImage &)> onPicture,
                           std::function<void()> onFailure)
    : QObject(owner), m_onPicture(std::move(onPicture)), m_onFailure(std::move(onFailure)),
      m_sink(new QVideoSink(this))
{
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QtCameraFeed::onFrame);
}

QtCameraFeed::~QtCameraFeed()
{
    stop();
}

bool QtCameraFeed::start()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty())
        return false;
    // The first camera is the fallback: with a front and then a back camera listed, the back one
    // wins.
    QCameraDevice chosen = cameras.first();
    for (const QCameraDevice &camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace) {
            chosen = camera;
            break;
        }
    }
    m_camera = new QCamera(chosen, this);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError && m_onFailure)
            m_onFailure();
    });
    m_session = new QMediaCaptureSession(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    m_camera->start();
    return true;
}

void QtCameraFeed::stop()
{
    // Null pointers make a second call harmless, as when the destructor follows an explicit
    // stop().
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

void QtCameraFeed::onFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    const QImage picture = frame.toImage();
    if (!picture.isNull() && m_onPicture)
        m_onPicture(picture);
}
