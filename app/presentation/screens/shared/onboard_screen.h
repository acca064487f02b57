#pragma once

#include "presentation/controllers/gate/onboard_config.h"

#include <QWidget>

#include <chrono>
#include <functional>

class AppButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
class UpdateCarousel;
class UpdatePageDots;
namespace kit {
class ClockTimer;
}

// The what's-new slide show: logo, title, a carousel of the slides (with captions, arrows and
// dots) that moves on by itself every 5 seconds, and two buttons that both run `onDone`. It
// never closes itself and refuses the back action: its caller decides when it goes.
class OnboardScreen : public QWidget
{
    Q_OBJECT
public:
    OnboardScreen(OnboardConfig config, std::function<void()> onDone, QWidget *parent = nullptr);
    ~OnboardScreen() override;

    const OnboardConfig config;

    int currentPage() const;

    // Parts for tests.
    QPushButton *skipButton() const { return m_skip; }
    AppButton *confirmButton() const { return m_confirm; }
    QToolButton *previousArrow() const { return m_previous; }
    QToolButton *nextArrow() const { return m_next; }
    UpdatePageDots *dots() const { return m_dots; }
    QString titleText() const;
    QString captionText() const;

    static constexpr std::chrono::seconds advanceEvery{5};
    static constexpr std::chrono::milliseconds moveDuration{400};
    static constexpr int carouselHeight = 320;

    QSize sizeHint() const override;

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _goTo(int index);

    QHBoxLayout *buildTopBar();
    QWidget *buildContent();
    void buildCarousel(QWidget *content, QVBoxLayout *column);
    QHBoxLayout *buildConfirmRow();
    void _startAutoScroll();
    void retranslate();
    void updatePage(int page);
    void placeSheet();

    std::function<void()> m_onDone;
    QWidget *m_sheet;
    QPushButton *m_skip;
    QLabel *m_title;
    UpdateCarousel *m_carousel = nullptr;
    QLabel *m_caption = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    UpdatePageDots *m_dots = nullptr;
    AppButton *m_confirm;
    kit::ClockTimer *m_timer = nullptr;
    QVariantAnimation *m_slideIn;
    qreal m_slide = 0; // 1: the sheet waits beyond the end edge, 0: in place
};
