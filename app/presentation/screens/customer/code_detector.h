#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class CameraFeed;

// One code read from a picture; a code whose content is not text (binary data) carries none.
struct DetectedCode
{
    std::optional<QString> text;
};

// The source of the scan screen's detections: the camera, or a stand-in that tests install.
class CodeDetector : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<CodeDetector *(QObject *parent)>;

    explicit CodeDetector(QObject *parent = nullptr);

    // A new detector from the installed factory (the camera one when none is installed).
    static CodeDetector *create(QObject *parent);
    // An empty function restores the camera detector.
    static void setFactory(Factory factory);
    // Whether a detector can see anything: the system lists a camera, or a stand-in is installed.
    static bool cameraAvailable();

    virtual void start() = 0;
    // Releases the camera; nothing is reported afterwards.
    virtual void stop() = 0;

signals:
    // The codes found in one picture, in the order they were found (never empty).
    void detected(const QList<DetectedCode> &codes);
    // A picture to show behind the aiming frame.
    void frameReady(const QImage &image);
    // There is no camera to read from (none found, or the one found fails): nothing will come.
    void cameraUnavailable();
};

// The back camera (or the first one) through the media library (loaded on the first scan), each
// picture read over every code format. Without a camera it says so when started, and reports nothing.
class CameraCodeDetector : public CodeDetector
{
    Q_OBJECT
public:
    explicit CameraCodeDetector(QObject *parent = nullptr);
    ~CameraCodeDetector() override;

    void start() override;
    void stop() override;
    bool hasCamera() const { return m_camera != nullptr; }

    // One camera picture: shown, and read unless the last read was less than `readInterval` ago.
    void onPicture(const QImage &picture);
    // Every code in the picture.
    static QList<DetectedCode> decode(const QImage &image);

    static constexpr qint64 readIntervalMs = 250;

private:
    CameraFeed *m_camera = nullptr;
    bool m_running = false;
    qint64 m_lastReadMs = -1;
};
