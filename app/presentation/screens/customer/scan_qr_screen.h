#pragma once

#include "presentation/screens/customer/code_detector.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class BackHeader;
class QLabel;
class QLineEdit;

// "/customer/scan": the camera view with a centred aiming frame; closes with the text of the first
// code it reads (as read), or nothing when the user goes back. A handheld scanner types what it
// reads and ends with Enter: those keystrokes close it the same way, camera or not. Without a camera
// it says so and waits for them.
class ScanQrScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ScanQrScreen(QWidget *parent = nullptr);
    ~ScanQrScreen() override;

    CodeDetector *scanner() const { return m_scanner; }
    bool handled() const { return m_handled; }
    QLabel *caption() const { return m_caption; }
    // Shown in place of the aiming frame when there is no camera.
    QLabel *noCameraLabel() const { return m_missing; }
    // Where the keystrokes land; it holds the focus while the screen is shown.
    QLineEdit *typedField() const { return m_typed; }

    static constexpr int frameSize = 240;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Keystrokes that reached the screen (a click moved the focus): into the field.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // One detection: only its first code counts, and only when it carries text; the first such
    // code closes the screen and later detections are ignored.
    void _onDetect(const QList<DetectedCode> &codes);

    // What a handheld scanner (or the user) typed, ended with Enter: read as one code.
    void _onTyped(const QString &text);

    void retranslate();
    void finish(const QString &text);

    BackHeader *m_header;
    QWidget *m_view;
    QLabel *m_caption;
    QLabel *m_missing;
    QLabel *m_keyboardHint;
    QLineEdit *m_typed;
    QPointer<CodeDetector> m_scanner;
    bool m_handled = false;
};
