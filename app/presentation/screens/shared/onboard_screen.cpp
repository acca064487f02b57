/*
 * Fills its area with a sheet of what's-new slides: a skip button, a logo and title, an optional
 * carousel, and a confirm button. Both buttons call the same callback, and ending the show is left
 * to that callback. Page changes take one path: the arrows and the timer go through _goTo() to the
 * carousel, whose pageChanged signal makes updatePage() set the arrows, dots and caption. The
 * parts built depend on the number of slides, so the carousel, caption, arrows and dots are tested
 * before use. The sheet is placed by hand, not by a layout, so that it can slide in when first
 * shown.
 */
#include "presentation/screens/shared/onboard_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/interface_language.h"
#include "l10n/texts_shared.h"
#include "presentation/screens/shared/update_carousel.h"
#include "presentation/screens/shared/update_page_dots.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/app_logo.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/clock.h"

#include "korvani/picture.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Named for left to right; retranslate() swaps the two glyphs for right to left.
constexpr char16_t kPrevious = 0xE5CB; // chevron_left
constexpr char16_t kNext = 0xE5CC;     // chevron_right
constexpr int kSide = 24;
constexpr int kLogoWidth = 76;
constexpr int kArrow = 36;

// Makes a round arrow button without its icon, which retranslate() sets. The radius is half the
// side, 36 / 2 = 18, which gives a full circle. The first arg() call fills %1, and the second
// fills the three colours together.
QToolButton *arrow(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setFixedSize(kArrow, kArrow);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    // The glyph is chosen for the direction already; the button must not mirror it again.
    button->setLayoutDirection(Qt::LeftToRight);
    // Enabled: a raised white circle with a green arrow; disabled: flat light grey, grey arrow.
    button->setStyleSheet(
        QStringLiteral("QToolButton { border-radius: %1px; background: %2;"
                       " border: 1px solid %3; }"
                       "QToolButton:disabled { background: %4; border: none; }")
            .arg(kArrow / 2)
            .arg(AppTheme::white().name(), AppTheme::outline().name(), AppTheme::outline().name()));
    return button;
}

} // namespace

OnboardScreen::OnboardScreen(OnboardConfig onboardConfig, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), config(std::move(onboardConfig)), m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("OnboardScreen"));
    // Lets the screen take the keyboard focus, so that key presses reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    // The screen itself has no layout: one would put the sheet back in place during the slide.
    // placeSheet() sets its geometry instead.
    m_sheet = new QWidget(this);
    m_sheet->setObjectName(QStringLiteral("onboardSheet"));
    m_sheet->setAttribute(Qt::WA_StyledBackground);
    m_sheet->setStyleSheet(QStringLiteral("#onboardSheet, #onboardSheet QScrollArea, #onboardContent"
                                          " { background: %1; }")
                               .arg(AppTheme::white().name()));

    auto *outer = new QVBoxLayout(m_sheet);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(0);

    outer->addLayout(buildTopBar());

    auto *scroll = new QScrollArea(m_sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the height of the view, so the stretch at its end has room to fill;
    // taller content scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildContent());
    outer->addWidget(scroll, 1);

    outer->addLayout(buildConfirmRow());

    m_slideIn = new QVariantAnimation(this);
    m_slideIn->setDuration(300);
    m_slideIn->setEasingCurve(QEasingCurve::OutCubic);
    // The value is the share of the width by which the sheet is still off its place: 1 is fully
    // out, 0 is at rest.
    connect(m_slideIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_slide = value.toReal();
        placeSheet();
    });

    // The buttons and title were created without text; this fills them in, so it has to follow the
    // three build calls above.
    retranslate();
    updatePage(0);
    _startAutoScroll();
}

OnboardScreen::~OnboardScreen() = default;

// The skip button, at the end of the top line.
QHBoxLayout *OnboardScreen::buildTopBar()
{
    auto *top = new QHBoxLayout;
    top->setContentsMargins(kSide - 8, 0, kSide - 8, 0);
    top->addStretch(1);
    m_skip = new QPushButton(m_sheet);
    m_skip->setObjectName(QStringLiteral("onboardSkip"));
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 8px; %1 }")
            .arg(AppStyle::text(TextSize::label, AppTheme::inkFaint())));
    // An empty std::function throws when called, hence the test; the confirm button makes the same
    // one.
    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_onDone)
            m_onDone();
    });
    top->addWidget(m_skip);
    return top;
}

// The scrolling part: logo, title, and the carousel when the setting has slides.
QWidget *OnboardScreen::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("onboardContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, 0, kSide, 16);
    column->setSpacing(0);

    auto *logo = new QLabel(content);
    logo->setTextFormat(Qt::PlainText);
    const QImage &logoImage = AppLogo::image();
    if (!logoImage.isNull()) {
        // Twice the pixels for the same size on screen: the image is scaled to 76 * 2 = 152 pixels
        // wide and, with a ratio of 2, drawn 76 wide. The huge height leaves the width as the side
        // that limits the scaling.
        const qreal ratio = 2.0;
        QPixmap pixmap = QPixmap::fromImage(
            picture::scaled(logoImage, QSize(int(kLogoWidth * ratio), QWIDGETSIZE_MAX), Qt::KeepAspectRatio));
        pixmap.setDevicePixelRatio(ratio);
        logo->setPixmap(pixmap);
    }
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo);
    column->addSpacing(16);

    m_title = new QLabel(content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("onboardTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    AppStyle::setText(m_title, TextSize::display, TextWeight::bold, TextTone::ink);
    column->addWidget(m_title);

    buildCarousel(content, column);
    column->addStretch(1);
    return content;
}

// The slides with their captions; with more than one, the arrows over it and the dots below.
void OnboardScreen::buildCarousel(QWidget *content, QVBoxLayout *column)
{
    QStringList images;
    // Each slide adds an entry, even one with an empty url, so a carousel page number is also an
    // index into config.slides.
    for (const OnboardSlide &slide : config.slides)
        images.append(slide.url);
    if (!images.isEmpty()) {
        column->addSpacing(20);
        auto *frame = new QWidget(content);
        // The height is fixed and the caption takes what the carousel leaves, so the dots below
        // stay in place when captions differ in length or are hidden.
        frame->setFixedHeight(carouselHeight);
        auto *frameColumn = new QVBoxLayout(frame);
        frameColumn->setContentsMargins(0, 0, 0, 0);
        frameColumn->setSpacing(12);
        m_carousel = new UpdateCarousel(images, frame);
        frameColumn->addWidget(m_carousel);
        m_caption = new QLabel(frame);
        m_caption->setTextFormat(Qt::PlainText);
        m_caption->setObjectName(QStringLiteral("onboardCaption"));
        m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_caption->setWordWrap(true);
        m_caption->setStyleSheet(QStringLiteral("%1 line-height: 1.4; color: %2;")
                                     .arg(AppStyle::font(TextSize::body), AppTheme::inkMuted().name()));
        frameColumn->addWidget(m_caption, 1);
        // Connected to the carousel itself, so the caption, dots and arrows follow a page change
        // whatever started it.
        connect(m_carousel, &UpdateCarousel::pageChanged, this, &OnboardScreen::updatePage);
        column->addWidget(frame);

        if (images.size() > 1) {
            // Over the carousel, vertically centred on the image: previous at the start edge.
            m_previous = arrow(m_carousel);
            m_previous->setObjectName(QStringLiteral("onboardPrevious"));
            m_next = arrow(m_carousel);
            m_next->setObjectName(QStringLiteral("onboardNext"));
            // The layout sits on the carousel, so the arrows lie over the images. It reverses its
            // order right to left, which puts the previous arrow on the right, where retranslate()
            // gives it the chevron pointing right.
            auto *arrows = new QHBoxLayout(m_carousel);
            arrows->setContentsMargins(8, 0, 8, 0);
            arrows->addWidget(m_previous, 0, Qt::AlignVCenter);
            arrows->addStretch(1);
            arrows->addWidget(m_next, 0, Qt::AlignVCenter);
            connect(m_previous, &QToolButton::clicked, this, [this] { _goTo(currentPage() - 1); });
            connect(m_next, &QToolButton::clicked, this, [this] { _goTo(currentPage() + 1); });

            m_dots = new UpdatePageDots(int(images.size()), content);
            column->addSpacing(14);
            column->addWidget(m_dots, 0, Qt::AlignHCenter);
        }
    }
}

// The confirm button along the bottom.
QHBoxLayout *OnboardScreen::buildConfirmRow()
{
    AppButton::Options options;
    options.color = AppTheme::accent();
    m_confirm = new AppButton(
        QString(),
        [this] {
            if (m_onDone)
                m_onDone();
        },
        options, m_sheet);
    m_confirm->setObjectName(QStringLiteral("onboardConfirm"));
    m_confirm->setFixedHeight(54);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(kSide, 0, kSide, 16);
    bottom->addWidget(m_confirm);
    return bottom;
}

QSize OnboardScreen::sizeHint() const
{
    // As large as the column lets it be: the overlay clamps it to the whole column.
    return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
}

// Without slides it answers 0, which updatePage() accepts: with a count of 0 there is no caption
// to look up.
int OnboardScreen::currentPage() const
{
    return m_carousel ? m_carousel->page() : 0;
}

QString OnboardScreen::titleText() const
{
    return m_title->text();
}

QString OnboardScreen::captionText() const
{
    return m_caption ? m_caption->text() : QString();
}

// Refuses an index outside the slides, so a step past either end does nothing; with 3 slides only
// 0 to 2 move the carousel. The arrows and caption are not touched here, as pageChanged brings
// them along.
void OnboardScreen::_goTo(int index)
{
    if (!m_carousel || index < 0 || index >= config.slides.size())
        return;
    m_carousel->animateTo(index, moveDuration);
}

// Needs at least two slides; with fewer no timer is made. The timer starts at construction, before
// the screen is shown, which is why each tick checks that the carousel is visible.
void OnboardScreen::_startAutoScroll()
{
    const qsizetype count = config.slides.size();
    if (count < 2)
        return;
    m_timer = kit::Clock::current().createTimer(this);
    connect(m_timer, &kit::ClockTimer::timeout, this, [this, count] {
        // Not on screen yet: skip this tick.
        if (!m_carousel || !m_carousel->isVisible())
            return;
        // Unlike the arrows, the timer wraps round: with 3 slides, page 2 leads to (2 + 1) % 3 =
        // 0.
        _goTo(int((currentPage() + 1) % count));
    });
    m_timer->start(advanceEvery);
}

// Brings everything that depends on the page in line with it and moves nothing, so it can also be
// called again for the same page, as retranslate() does.
void OnboardScreen::updatePage(int page)
{
    const qsizetype count = config.slides.size();
    // The two arrows are created together, so testing one covers both. With 3 slides, page 0
    // disables previous, page 2 disables next, and page 1 leaves both enabled.
    if (m_previous) {
        m_previous->setEnabled(page >= 1);
        m_next->setEnabled(page < count - 1);
    }
    if (m_dots)
        m_dots->setCurrent(page);
    if (m_caption && page >= 0 && page < count) {
        const OnboardSlide &slide = config.slides.at(page);
        const bool french = AppLocalizations::of(this).isFrench();
        // Only the caption in the interface language is used: if it is blank, the label is hidden
        // even when the other language has one.
        const QString caption = (french ? slide.captionFr : slide.captionAr).trimmed();
        m_caption->setText(caption);
        m_caption->setVisible(!caption.isEmpty());
    }
}

void OnboardScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const QString title = config.title(!l.isFrench());
    // A setting without a title in this language gets the general heading instead.
    m_title->setText(title.isEmpty() ? Texts::whatsNew(l) : title);
    m_skip->setText(Texts::skipOnboarding(l));
    m_confirm->setLabel(Texts::okGotIt(l));
    // The arrows point outwards from the middle: previous towards the start edge. The side comes
    // from the interface language: the screen may be built before its direction reaches it.
    const bool rtl = InterfaceLanguage::direction() == Qt::RightToLeft;
    if (m_previous) {
        m_previous->setIcon(
            MaterialIcon::icon(rtl ? kNext : kPrevious, 22, AppTheme::accentStrong(), AppTheme::inkFaint()));
        m_next->setIcon(
            MaterialIcon::icon(rtl ? kPrevious : kNext, 22, AppTheme::accentStrong(), AppTheme::inkFaint()));
    }
    // The caption is chosen by language in updatePage(), so the current page is applied again.
    updatePage(currentPage());
}

void OnboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::LayoutDirectionChange)
        retranslate();
}

void OnboardScreen::keyPressEvent(QKeyEvent *event)
{
    // Back is refused: only the two buttons end the slide show.
    event->accept();
}

// Shifts the sheet towards the end edge by the share in m_slide. At a width of 400, 0.25 gives 100
// to the right left to right, and 100 to the left right to left; 0 fills the screen exactly.
void OnboardScreen::placeSheet()
{
    const int shift = int(m_slide * width()) * (layoutDirection() == Qt::RightToLeft ? -1 : 1);
    m_sheet->setGeometry(rect().translated(shift, 0));
}

void OnboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout follows the screen's size, so the sheet is fitted again here, keeping its share of
    // the slide if one is running.
    placeSheet();
}

void OnboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The direction and language may have been set after construction.
    retranslate();
    // Slides in from the end edge, as a page pushed over the column.
    if (m_slideIn->state() == QAbstractAnimation::Stopped && m_slide == 0 && !property("shown").toBool()) {
        // Remembered on the widget, so hiding the screen and showing it again does not repeat the
        // slide.
        setProperty("shown", true);
        m_slideIn->setStartValue(1.0);
        m_slideIn->setEndValue(0.0);
        m_slideIn->start();
    }
}
