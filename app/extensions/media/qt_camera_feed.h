#pragma once

#include "extensions/media_players.h"

#include <QObject>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// A camera through Qt Multimedia, each valid frame handed on as a picture.
class QtCameraFeed : public QObject, public CameraFeed
{
public:
    QtCameraFeed(QObject *owner, std::function<void(const QImage &)> onPicture,
                 std::function<void()> onFailure);
    ~QtCameraFeed() override;

    // False without a camera.
    bool start();
    void stop() override;

private:
    void onFrame(const QVideoFrame &frame);

    std::function<void(const QImage &)> m_onPicture;
    std::function<void()> m_onFailure;
    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QVideoSink *m_sink;
};
