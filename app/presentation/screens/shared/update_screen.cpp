/*
 * Builds a scrolling column of logo, texts, optional carousel, optional video and update button
 * from the gate's forced-update setting. The images are read once in the constructor, while the
 * video and update addresses are read when their coroutines run. A clock timer moves the carousel,
 * whose pageChanged signal drives the dots, so swipes and timed moves reach them by the same path.
 * The video is loaded in the background and joins the column only when it is ready. Back keys and
 * the mouse's back button are swallowed here.
 */
#include "presentation/screens/shared/update_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "extensions/media_players.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/screens/shared/update_carousel.h"
#include "presentation/screens/shared/update_page_dots.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/app_logo.h"

#include "kit/clock.h"
#include "kit/completer.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include "korvani/picture.h"
#include "korvani/platform.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr char16_t kUpdateIcon = 0xE923;
constexpr int kPadding = 24;
constexpr int kLogoWidth = 88;
constexpr int kButtonHeight = 54;
constexpr std::chrono::seconds kAdvanceEvery{4};
constexpr std::chrono::milliseconds kAdvanceAnimation{600};

// Without a gate controller this gives a default setting, and callers treat its empty fields as
// nothing to show or open.
ForceUpdateConfig currentSetting()
{
    const AppGateController *gate = AppGateController::to();
    return gate ? gate->forceUpdate() : ForceUpdateConfig{};
}

} // namespace

UpdateScreen::UpdateScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UpdateScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#UpdateScreen, #UpdateScreen QScrollArea, #updateContent { background: %1; }")
            .arg(AppTheme::white().name()));
    // Lets the screen itself take keyboard focus, which keyPressEvent needs to see the back keys.
    setFocusPolicy(Qt::StrongFocus);
    m_images = currentSetting().images;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    // Made without a parent: the scroll area takes ownership in setWidget below.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("updateContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);

    buildHeading(content, column);
    if (!m_images.isEmpty())
        buildCarousel(content, column);

    // The video view joins here once a video address is set (made later: creating one picks the
    // media backend).
    m_videoSlot = new QVBoxLayout;
    m_videoSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_videoSlot);

    AppButton::Options options;
    options.color = AppTheme::accent();
    options.icon = kUpdateIcon;
    // The label is empty here because retranslate sets it, both at the end of the constructor and
    // after a change of language.
    m_button = new AppButton(
        QString(), [this] { kit::spawn(_update(), "update address"); }, options, content);
    m_button->setObjectName(QStringLiteral("updateButton"));
    m_button->setFixedHeight(kButtonHeight);
    column->addWidget(m_button);
    // Takes the spare height, so on a tall window the content stays at the top.
    column->addStretch(1);
    scroll->setWidget(content);

    // Comes after the whole column is built, since it writes to the title, the message and the
    // button without checking them.
    retranslate();
    _startAutoScroll();
    kit::spawn(_initVideo(), "update video");
}

UpdateScreen::~UpdateScreen()
{
    // The video goes first: a video start waiting on its player ends before the screen's members do.
    delete m_videoView;
}

// The logo, the title and the request to update.
void UpdateScreen::buildHeading(QWidget *content, QVBoxLayout *column)
{
    auto *logo = new QLabel(content);
    logo->setTextFormat(Qt::PlainText);
    logo->setObjectName(QStringLiteral("updateLogo"));
    const QImage &logoImage = AppLogo::image();
    if (!logoImage.isNull()) {
        const qreal ratio = 2.0;
        // Scaled to 176 pixels wide, with a height bound so large that the width decides. The
        // ratio of 2 set below then shows it 88 wide, sharp on dense screens.
        QPixmap pixmap = QPixmap::fromImage(
            picture::scaled(logoImage, QSize(int(kLogoWidth * ratio), QWIDGETSIZE_MAX), Qt::KeepAspectRatio));
        pixmap.setDevicePixelRatio(ratio);
        logo->setPixmap(pixmap);
    }
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo);
    column->addSpacing(20);

    m_title = new QLabel(content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("updateTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_title, TextSize::display, TextWeight::bold, TextTone::ink);
    column->addWidget(m_title);
    column->addSpacing(10);

    m_message = new QLabel(content);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("updateMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    AppStyle::setTextTone(m_message, TextTone::inkMuted);
    column->addWidget(m_message);
    column->addSpacing(20);
}

// The setting's images; with more than one, the dots under them.
void UpdateScreen::buildCarousel(QWidget *content, QVBoxLayout *column)
{
    m_carousel = new UpdateCarousel(m_images, content);
    column->addWidget(m_carousel);
    // With a single image m_dots stays null and no timer is made either, as _startAutoScroll stops
    // below two images.
    if (m_images.size() > 1) {
        m_dots = new UpdatePageDots(int(m_images.size()), content);
        column->addSpacing(10);
        column->addWidget(m_dots);
        connect(m_carousel, &UpdateCarousel::pageChanged, m_dots, &UpdatePageDots::setCurrent);
    }
    column->addSpacing(20);
}

int UpdateScreen::currentPage() const
{
    return m_carousel ? m_carousel->page() : 0;
}

void UpdateScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(Texts::whatsNew(l));
    m_message->setText(Texts::updateToContinue(l));
    m_button->setLabel(Texts::updateNow(l));
}

void UpdateScreen::changeEvent(QEvent *event)
{
    // The base class sees the event first; the texts are then read again in the new language.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
}

void UpdateScreen::_startAutoScroll()
{
    const qsizetype count = m_images.size();
    if (count < 2)
        return;
    m_timer = kit::Clock::current().createTimer(this);
    connect(m_timer, &kit::ClockTimer::timeout, this, [this, count] {
        // Not on screen yet: nothing to move.
        if (!m_carousel || !m_carousel->isVisible())
            return;
        // Counts on from the page now shown, so a swipe by hand is carried on from. With three
        // images, page 2 gives (2 + 1) % 3 = 0, and the strip slides back to the first.
        m_carousel->animateTo(int((m_carousel->page() + 1) % count), kAdvanceAnimation);
    });
    m_timer->start(kAdvanceEvery);
}

QCoro::Task<> UpdateScreen::_initVideo()
{
    const QString address = currentSetting().videoUrl;
    if (address.isEmpty())
        co_return;
    // Made before the wait, while the screen surely exists, so that the code after it can tell
    // whether the screen is still there.
    const kit::Guard self(this);
    // Qt 6.4's GStreamer backend crashes building its pipeline where GStreamer's plug-ins are
    // missing; the FFmpeg one plays network files by itself. Read once, at the first player.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    MediaPlayers *media = MediaPlayers::instance();
    if (!media)
        co_return;
    VideoClip *clip = media->createVideoClip();
    m_videoView = clip->view();
    m_videoView->setObjectName(QStringLiteral("updateVideo"));
    // Hidden while loading, so a video that fails leaves no empty box in the column.
    m_videoView->hide();
    m_videoSlot->addWidget(m_videoView);
    m_player = clip->player();
    // A local copy, because m_player cannot be read once the screen is gone. It turns null if the
    // player is destroyed during the wait.
    QPointer<QObject> player(m_player);
    try {
        kit::Completer<bool> loaded;
        // The callback holds its own copy of the completer, so it does not refer to this
        // coroutine's local variable.
        clip->load(QUrl(address), [loaded](bool ready) mutable { loaded.complete(ready); });
        const bool ready = co_await loaded.task();
        // Nothing of the screen may be touched before this test: after the wait, the screen or its
        // player may have been destroyed.
        if (!ready || !self || !player)
            co_return;
        m_videoReady = true;
        // The gap is added only with a video that plays; without one the button keeps its place
        // under the content above.
        m_videoSlot->addSpacing(20);
        m_videoView->show();
    } catch (...) {
        // A video that cannot be played is left out.
    }
}

QCoro::Task<> UpdateScreen::_update()
{
    // Read at each press, so an address that has changed since the screen was built is the one
    // used.
    const QString address = currentSetting().androidUrl;
    if (address.isEmpty()) {
        AppSnackbar::error(Texts::updateLinkUnavailable(AppLocalizations::of(this)));
        co_return;
    }
    // Fetched before the wait because it needs the screen. After the wait only local values are
    // used, so the coroutine can finish even if the screen has gone.
    const QString failed = Texts::cannotOpenLink(AppLocalizations::of(this));
    bool opened = false;
    // Strict parsing makes a malformed address invalid instead of repairing it. QUrl also lowers
    // the scheme's case, so "HTTPS" passes the comparison below.
    const QUrl url(address, QUrl::StrictMode);
    // Only a secure web address leaves the application.
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
        try {
            // With no browser service, opened stays false and the user gets the same message as
            // for a refused address or a failed opening.
            if (const auto browser = platform::find<platform::BrowserOpen>())
                opened = co_await browser->openUrl(url);
        } catch (...) {
            opened = false;
        }
    }
    if (!opened)
        AppSnackbar::error(failed);
}

void UpdateScreen::keyPressEvent(QKeyEvent *event)
{
    // No way back from here.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // Accepting the event keeps it from going on to the parent widget, which might act on it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void UpdateScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // The release is swallowed as well as the press, so neither half of a back click reaches a
    // parent.
    if (event->button() == Qt::BackButton) {
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
