#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QUrl;
class QWidget;

// A muted, looping video clip, played by the media library.
class VideoClip
{
public:
    virtual ~VideoClip() = default;
    // The clip's view, square with rounded corners; a tap plays or pauses. Whoever places it owns
    // it, and the clip and its player go with it.
    virtual QWidget *view() = 0;
    // The clip's player (tests read its state).
    virtual QObject *player() = 0;
    // Loads `address`: `done(true)` once it plays, `done(false)` when it cannot be played or the
    // clip goes away first. Called once.
    virtual void load(const QUrl &address, std::function<void(bool)> done) = 0;
};

// A camera's pictures, as long as it lives (it belongs to the owner given when opened).
class CameraFeed
{
public:
    virtual ~CameraFeed() = default;
    virtual void stop() = 0;
};

// The entry of the media library (video, camera and code reading), loaded on first use.
class MediaPlayers
{
public:
    virtual ~MediaPlayers() = default;
    virtual VideoClip *createVideoClip() = 0;
    // Whether the system lists a camera at all.
    virtual bool hasCamera() = 0;
    // The back camera (or the first one), each picture handed to `onPicture`; none without a camera.
    // `onFailure` runs when the camera opened fails afterwards.
    virtual CameraFeed *openCamera(QObject *owner, std::function<void(const QImage &)> onPicture,
                                   std::function<void()> onFailure) = 0;
    // Every code in the picture, over every format: its text, or none for binary content.
    virtual QList<std::optional<QString>> readCodes(const QImage &picture) = 0;

    // The loaded library's entry, loading it on the first call; null when it cannot be loaded.
    static MediaPlayers *instance();
    static QString libraryName();
    static constexpr const char *entryName = "korvaniMediaPlayers";
};
