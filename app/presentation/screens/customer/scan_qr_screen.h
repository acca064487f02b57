#pragma once

#include "presentation/screens/customer/code_detector.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class BackHeader;
class QLabel;

// "/customer/scan": the camera view with a centred aiming frame; closes with the text of the first
// code it reads (as read), or nothing when the user goes back. Without a camera it says so and
// stays open.
class ScanQrScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ScanQrScreen(QWidget *parent = nullptr);
    ~ScanQrScreen() override;

    // One detection: only its first code counts, and only when it carries text; the first such
    // code closes the screen and later detections are ignored.
    void _onDetect(const QList<DetectedCode> &codes);

    CodeDetector *scanner() const { return m_scanner; }
    bool handled() const { return m_handled; }
    QLabel *caption() const { return m_caption; }
    // Shown in place of the aiming frame when there is no camera.
    QLabel *noCameraLabel() const { return m_missing; }

    static constexpr int frameSize = 240;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    BackHeader *m_header;
    QWidget *m_view;
    QLabel *m_caption;
    QLabel *m_missing;
    QPointer<CodeDetector> m_scanner;
    bool m_handled = false;
};
