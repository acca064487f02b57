#pragma once

#include "kit/router.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class AppButton;
class UpdateCarousel;
class UpdatePageDots;

namespace kit {
class ClockTimer;
}

// Shown over the whole application, in place of the navigator, while the running version is too
// old: the logo, a request to update, the setting's images and muted looping video, and a button
// that opens the update address. It cannot be left.
class UpdateScreen : public QWidget, public kit::BackGuard
{
    Q_OBJECT
public:
    // Reads AppGateController::forceUpdate; the timer and the video start here.
    explicit UpdateScreen(QWidget *parent = nullptr);
    ~UpdateScreen() override;

    bool allowBack() override { return false; }

    // The carousel page shown (0 without images).
    int currentPage() const;
    // True once the video plays and is shown.
    bool isVideoReady() const { return m_videoReady; }
    // The video's player (a QMediaPlayer of the media library), none without a video address.
    QObject *videoPlayer() const { return m_player; }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The update button's action.
    QCoro::Task<> _update();

    void buildHeading(QWidget *content, QVBoxLayout *column);
    void buildCarousel(QWidget *content, QVBoxLayout *column);
    void _startAutoScroll();
    QCoro::Task<> _initVideo();
    void retranslate();

    QStringList m_images;
    QLabel *m_title;
    QLabel *m_message;
    UpdateCarousel *m_carousel = nullptr;
    UpdatePageDots *m_dots = nullptr;
    QVBoxLayout *m_videoSlot;
    QWidget *m_videoView = nullptr;
    QPointer<QObject> m_player;
    AppButton *m_button;
    kit::ClockTimer *m_timer = nullptr;
    bool m_videoReady = false;
};
