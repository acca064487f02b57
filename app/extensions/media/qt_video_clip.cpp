/*
 * Plays a silent, endless video in a square widget that pauses or resumes on a tap. load() wires
 * the player's signals before setting the source; a loaded status queues the start, while an
 * invalid medium, an error or the player's destruction reports failure. All these paths share one
 * callback that can fire a single time.
 */
#include "extensions/media/qt_video_clip.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>

#include <memory>
#include <utility>

namespace {

constexpr int kVideoRadius = 18;

} // namespace

QtVideoClip::QtVideoClip() : m_player(new QMediaPlayer(this))
{
    auto *audio = new QAudioOutput(m_player);
    audio->setVolume(0);
    m_player->setAudioOutput(audio);
    m_player->setVideoOutput(this);
}

QObject *QtVideoClip::player()
{
    return m_player;
}

void QtVideoClip::load(const QUrl &address, std::function<void(bool)> done)
{
    // Loaded, or failed (also when the player goes away first); told once.
    auto tell = std::make_shared<std::function<void(bool)>>(std::move(done));
    // The shared function is emptied before it is called, so a later signal, or one raised from
    // inside the callback, finds nothing to run. LoadedMedia followed by BufferedMedia therefore
    // still reports once.
    const auto once = [tell](bool ready) {
        if (*tell)
            std::exchange(*tell, {})(ready);
    };
    QMediaPlayer *player = m_player;
    // Played once the source is set: the backend may report the load, then a failure, from inside
    // setSource, and playing from there would hide the failure.
    const auto start = [player, once] {
        if (player->error() != QMediaPlayer::NoError) {
            once(false);
            return;
        }
        player->setLoops(QMediaPlayer::Infinite);
        player->play();
        once(true);
    };
    const auto onStatus = [player, once, start](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            QMetaObject::invokeMethod(player, start, Qt::QueuedConnection);
        else if (status == QMediaPlayer::InvalidMedia)
            once(false);
    };
    connect(player, &QMediaPlayer::mediaStatusChanged, player, onStatus);
    connect(player, &QMediaPlayer::errorOccurred, player, [once] { once(false); });
    connect(player, &QObject::destroyed, [once] { once(false); });
    player->setSource(address);
}

void QtVideoClip::resizeEvent(QResizeEvent *event)
{
    QVideoWidget::resizeEvent(event);
    // Square, with rounded corners.
    if (height() != width()) {
        // The new height brings another resize event, and that one sets the mask: 300 by 200
        // becomes 300 by 300 first, then gets its corners.
        setFixedHeight(width());
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kVideoRadius, kVideoRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void QtVideoClip::mouseReleaseEvent(QMouseEvent *event)
{
    // The guarded pointer turns null by itself once the player is deleted; the tap then gets the
    // default handling.
    if (!m_player) {
        QVideoWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}
