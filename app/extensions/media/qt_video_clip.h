#pragma once

#include "extensions/media_players.h"

#include <QPointer>
#include <QVideoWidget>

class QMediaPlayer;

// A video clip over Qt Multimedia: the view is the video widget, the player its child.
class QtVideoClip : public QVideoWidget, public VideoClip
{
public:
    QtVideoClip();

    QWidget *view() override { return this; }
    QObject *player() override;
    void load(const QUrl &address, std::function<void(bool)> done) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QMediaPlayer> m_player;
};
