/*
 * Obtains one code, from the camera or the keyboard, and goes back with its text as the result.
 * Detections pass through _onDetect and typed lines through _onTyped; both end in finish, which
 * sets m_handled, stops the detector and asks the router to go back. The flag is never reset, so
 * whatever arrives later is dropped. Keystrokes that miss the text field are moved into it by
 * keyPressEvent.
 */
#include "presentation/screens/customer/scan_qr_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/widgets/common/back_header.h"

#include "kit/router.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The latest camera picture covering the area, dark until one arrives, under the aiming frame.
class CameraView : public QWidget
{
public:
    explicit CameraView(QWidget *parent = nullptr) : QWidget(parent) {}

    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }
    // Without a camera there is nothing to aim at.
    void hideAim()
    {
        m_aim = false;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), AppTheme::scannerBackdrop());
        if (!m_image.isNull()) {
            // Expanding fills the view and lets the excess run past the edges: a 640 by 480
            // picture in a view of 360 by 600 becomes 800 by 600, starting at x = (360 - 800) / 2
            // = -220.
            const QSize covered = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2),
                               covered);
            painter.drawImage(target, m_image);
        }
        if (!m_aim)
            return;
        const int side = ScanQrScreen::frameSize;
        // Dividing by 2.0 keeps the half of an odd difference: a view 375 wide puts the frame at x
        // = (375 - 240) / 2.0 = 67.5.
        const QRectF aim((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        QPen pen(AppTheme::white(), 3);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(aim, 16, 16);
    }

private:
    QImage m_image;
    bool m_aim = true;
};

} // namespace

ScanQrScreen::ScanQrScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScanQrScreen"));
    m_header = new BackHeader(QString(), {}, this);
    auto *view = new CameraView(this);
    m_view = view;
    m_view->setObjectName(QStringLiteral("scanCameraView"));

    m_caption = new QLabel(m_view);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setObjectName(QStringLiteral("scanCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setStyleSheet(
        AppStyle::text(TextSize::lead, TextWeight::medium, AppTheme::white()) + QStringLiteral(" background: transparent;"));
    m_missing = new QLabel(m_view);
    m_missing->setTextFormat(Qt::PlainText);
    m_missing->setObjectName(QStringLiteral("scanNoCamera"));
    m_missing->setAlignment(Qt::AlignCenter);
    m_missing->setWordWrap(true);
    m_missing->setStyleSheet(AppStyle::text(TextSize::lead, TextWeight::bold, AppTheme::white()) +
                             QStringLiteral(" background: transparent;"));
    m_missing->hide();
    m_keyboardHint = new QLabel(m_view);
    m_keyboardHint->setTextFormat(Qt::PlainText);
    m_keyboardHint->setObjectName(QStringLiteral("scanKeyboardHint"));
    m_keyboardHint->setAlignment(Qt::AlignCenter);
    m_keyboardHint->setWordWrap(true);
    m_keyboardHint->setStyleSheet(AppStyle::text(TextSize::body, AppTheme::white()) +
                                  QStringLiteral(" background: transparent;"));
    m_keyboardHint->hide();
    m_typed = new QLineEdit(m_view);
    m_typed->setObjectName(QStringLiteral("scanTypedCode"));
    m_typed->setAlignment(Qt::AlignCenter);
    m_typed->setMinimumHeight(44);
    m_typed->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none;"
                                          " border-radius: %3px; padding: 8px; %4 }")
                               .arg(AppTheme::white().name(), AppTheme::ink().name())
                               .arg(AppTheme::fieldRadius)
                               .arg(AppStyle::font(TextSize::body)));
    // A code is written left to right whatever the interface language.
    m_typed->setLayoutDirection(Qt::LeftToRight);
    // A Return that reaches both the field and the screen's keyPressEvent counts once, since the
    // second _onTyped finds m_handled set.
    connect(m_typed, &QLineEdit::returnPressed, this, [this] { _onTyped(m_typed->text()); });
    setFocusProxy(m_typed);
    auto *overlay = new QVBoxLayout(m_view);
    overlay->setContentsMargins(16, 16, 16, 48);
    overlay->setSpacing(12);
    // This stretch and the one after the hint centre the two notices in the room left above the
    // field and the caption.
    overlay->addStretch(1);
    overlay->addWidget(m_missing);
    overlay->addWidget(m_keyboardHint);
    overlay->addStretch(1);
    overlay->addWidget(m_typed);
    overlay->addWidget(m_caption);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_view, 1);

    m_scanner = CodeDetector::create(this);
    connect(m_scanner, &CodeDetector::detected, this, &ScanQrScreen::_onDetect);
    connect(m_scanner, &CodeDetector::frameReady, view, &CameraView::setImage);
    // Only the aim and the notices change here; the text field is in place from the start, with or
    // without a camera.
    connect(m_scanner, &CodeDetector::cameraUnavailable, this, [this, view] {
        view->hideAim();
        m_missing->show();
        m_keyboardHint->show();
    });
    retranslate();
    // Started last, so that a missing camera reported from within start already finds its handler
    // connected and the labels filled.
    m_scanner->start();
}

ScanQrScreen::~ScanQrScreen()
{
    // The pointer is a QPointer and reads null if the detector was deleted first.
    if (m_scanner)
        m_scanner->stop();
}

void ScanQrScreen::_onDetect(const QList<DetectedCode> &codes)
{
    if (m_handled || codes.isEmpty())
        return;
    const std::optional<QString> &text = codes.first().text;
    if (!text)
        return;
    finish(*text);
}

void ScanQrScreen::_onTyped(const QString &text)
{
    // Blank input leaves the screen open. Trimming serves this test only: the text goes on with
    // its surrounding spaces, as it was typed.
    if (m_handled || text.trimmed().isEmpty())
        return;
    finish(text);
}

void ScanQrScreen::finish(const QString &text)
{
    // Set before the detector is stopped, so a detection delivered during the stop is already
    // ignored.
    m_handled = true;
    if (m_scanner)
        m_scanner->stop();
    kit::Router &router = kit::Router::instance();
    // The back call names no screen, so it is made only while this one is current; otherwise the
    // text could close a screen opened on top.
    if (router.currentScreen() == this)
        router.back(text);
}

void ScanQrScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const QString title = Texts::scanQr(l);
    m_header->setTitle(title);
    m_caption->setText(title);
    m_missing->setText(Texts::noCameraFound(l));
    m_keyboardHint->setText(Texts::scanOrTypeTheCode(l));
    m_typed->setPlaceholderText(Texts::typedCode(l));
}

void ScanQrScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus is taken again on every show, because a handheld scanner's keystrokes go to
    // whichever widget holds it.
    m_typed->setFocus(Qt::OtherFocusReason);
}

void ScanQrScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        _onTyped(m_typed->text());
        return;
    }
    const QString text = event->text();
    // The first printable key moves the focus and is inserted by hand, and the following ones go
    // straight to the field: of "A17", the A passes through here and 17 does not. The focus reason
    // matters too, as QLineEdit selects its whole text on a Tab focus, and insert would then
    // replace what was typed before.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        m_typed->setFocus(Qt::OtherFocusReason);
        m_typed->insert(text);
        return;
    }
    // Keys without printable text keep their default handling, so a parent can still react to
    // them.
    QWidget::keyPressEvent(event);
}

void ScanQrScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
}
