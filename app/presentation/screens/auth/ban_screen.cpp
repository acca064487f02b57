/*
 * Shows a suspended user the reason, the time left, recent orders and the actions still open to
 * them. The constructor builds the widgets, starts two background loads and the one-second
 * countdown, then calls retranslate() to fill in the texts. The loads and button actions keep
 * their results in members, from which rebuildActivity() and refreshButtons() redraw, so they can
 * finish in any order. The screen may be destroyed during a wait, so the coroutines test a guard
 * before they touch members again.
 */
#include "presentation/screens/auth/ban_screen.h"

#include "data/refusal.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/chart_buckets.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/auth/ban_activity_chart.h"
#include "presentation/screens/auth/ban_appeal_dialog.h"
#include "presentation/widgets/common/export_saved_notice.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kBlock = 0xE14B;
constexpr char16_t kInfo = 0xE88F;
constexpr char16_t kTimer = 0xE425;
constexpr char16_t kBarChart = 0xE26B;
constexpr char16_t kDownload = 0xE2C4;
constexpr char16_t kFeedback = 0xE87F;
constexpr char16_t kLogout = 0xE9BA;
// The date of the end plus the 13 days before it. The span below is 13 * 86400 = 1123200 seconds,
// so the two constants have to change together.
constexpr int kDays = 14;
// Start of the chart: local midnight of the end's date, 13 days back.
constexpr qint64 kChartSpanSecs = 1123200;

// Writes the colour as #AARRGGBB; the default form of name() would drop the alpha.
QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// A light grey card: a header row (small icon, grey caption) above the content.
QFrame *card(char16_t icon, QLabel **caption, QWidget *parent)
{
    // The caption comes back through the pointer without a text, which retranslate() sets. Callers
    // add their content to the frame's layout, below the header.
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"banCard"_s);
    frame->setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(frame, BoxFill::surface, 14, BoxBorder::outline);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *iconLabel = new QLabel(frame);
    iconLabel->setTextFormat(Qt::PlainText);
    iconLabel->setPixmap(MaterialIcon::pixmap(icon, 18, AppTheme::inkMuted()));
    header->addWidget(iconLabel);
    *caption = new QLabel(frame);
    (*caption)->setTextFormat(Qt::PlainText);
    AppStyle::setText(*caption, TextSize::note, TextWeight::medium, TextTone::inkMuted);
    header->addWidget(*caption, 1);
    layout->addLayout(header);
    return frame;
}

// A full-width outlined button, its icon before its label in the reading direction, both in one
// colour (faint while disabled). The theme's push button style does not mirror an icon with text.
class ActionButton : public QPushButton
{
public:
    ActionButton(char16_t icon, const QColor &color, QWidget *parent)
        : QPushButton(parent), m_icon(icon), m_color(color)
    {
        setProperty("variant", "outlined");
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(AppTheme::buttonHeight);
        setFont(TextStyle{15, 600, color}.font());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Text and icon are cleared so that the style draws only the button's frame; both are
        // painted by hand below.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QColor ink = isEnabled() ? m_color : AppTheme::inkFaint();
        constexpr int iconSize = 22, gap = 8;
        const QFontMetrics metrics(font());
        // 32 is 16 pixels on each side. A button 300 wide leaves 300 - 32 - 22 - 8 = 238 for the
        // label, and a longer one is elided.
        const int available = width() - 32 - iconSize - gap;
        const QString label = metrics.elidedText(text(), Qt::ElideRight, available);
        const int total = iconSize + gap + metrics.horizontalAdvance(label);
        // Icon and label are centred as one group. With a width of 300 and a label of 100, the
        // total is 130 and left is 85: the icon is at 85 and the text at 115, or, right to left,
        // the text at 85 and the icon at 193.
        const int left = std::max(16, (width() - total) / 2);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int iconX = rtl ? left + total - iconSize : left;
        const int textX = rtl ? left : left + iconSize + gap;
        painter.setRenderHint(QPainter::Antialiasing);
        MaterialIcon::paint(painter, m_icon, QRectF(iconX, (height() - iconSize) / 2.0, iconSize, iconSize),
                            iconSize, ink);
        painter.setPen(ink);
        painter.setFont(font());
        // The position is already mirrored, so the alignment is absolute to keep Qt from mirroring
        // it again.
        painter.drawText(QRect(textX, 0, total - iconSize - gap, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute | Qt::TextSingleLine, label);
    }

private:
    char16_t m_icon;
    QColor m_color;
};

QPushButton *actionButton(char16_t icon, const QColor &color, QWidget *parent)
{
    return new ActionButton(icon, color, parent);
}

} // namespace

BanScreen::BanScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_auth(kit::Registry::instance().find<AuthController>())
{
    setObjectName(u"BanScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        u"#BanScreen, #BanScreen QScrollArea, #banContent { background: %1; }"_s.arg(css(AppTheme::white())));
    // Without an auth controller there is no user: the screen then has no reason card and no
    // countdown.
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setObjectName(u"banContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    buildHeading(content, column);
    // An empty reason counts as none, and the card is left out.
    if (user && user->banReason() && !user->banReason()->isEmpty())
        buildReasonCard(*user->banReason(), content, column);
    if (!isPermanent())
        buildTimeCard(content, column);
    buildActivityCard(content, column);
    buildActions(content, column);
    column->addStretch(1);
    scroll->setWidget(content);

    // Started only now because a coroutine runs at once up to its first wait. Without a session,
    // _loadChart() goes straight to rebuildActivity(), which needs the activity card's layout.
    kit::spawn(_loadAppealState(), "ban appeal state");
    kit::spawn(_loadChart(), "ban activity");
    // The end read now is kept, whatever a later reload of the profile says.
    if (user && user->bannedUntil()) {
        m_end = user->bannedUntil();
        // Computed here so that the first text already shows the time left, rather than after the
        // first tick.
        m_left = std::chrono::seconds(kit::Clock::current().now().secsTo(*m_end));
        m_timer = kit::Clock::current().createTimer(this);
        // tick() reads m_end without testing it, which holds because the timer exists only once
        // m_end is set.
        connect(m_timer, &kit::ClockTimer::timeout, this, &BanScreen::tick);
        m_timer->start(std::chrono::seconds(1));
    }
    retranslate();
}

BanScreen::~BanScreen() = default;

// The block sign in its pale disc, the title and the line under it.
void BanScreen::buildHeading(QWidget *content, QVBoxLayout *column)
{
    auto *disc = new QLabel(content);
    disc->setTextFormat(Qt::PlainText);
    disc->setFixedSize(110, 110);
    disc->setAlignment(Qt::AlignCenter);
    disc->setPixmap(MaterialIcon::pixmap(kBlock, 64, AppTheme::error()));
    // A radius of 55 is half the fixed size of 110, which makes the square label a circle.
    disc->setStyleSheet(u"background: %1; border-radius: 55px;"_s.arg(css(AppTheme::banSignBackground())));
    column->addWidget(disc, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    m_title = new QLabel(content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(u"banTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    AppStyle::setText(m_title, TextSize::title, TextWeight::bold, TextTone::ink);
    column->addWidget(m_title);
    column->addSpacing(8);

    m_subtitle = new QLabel(content);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(u"color: %1;"_s.arg(css(AppTheme::inkMuted())));
    column->addWidget(m_subtitle);
    column->addSpacing(20);
}

void BanScreen::buildReasonCard(const QString &reason, QWidget *content, QVBoxLayout *column)
{
    // The caption is set only when this card is built, which is why retranslate() tests it first.
    QFrame *frame = card(kInfo, &m_reasonCaption, content);
    auto *text = new QLabel(reason, frame);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(u"banReason"_s);
    text->setWordWrap(true);
    text->setFont(AppTheme::bodyLarge().font());
    frame->layout()->addWidget(text);
    m_reasonCard = frame;
    column->addWidget(frame);
    column->addSpacing(12);
}

void BanScreen::buildTimeCard(QWidget *content, QVBoxLayout *column)
{
    QFrame *time = card(kTimer, &m_timeCaption, content);
    m_timeLeft = new QLabel(time);
    m_timeLeft->setTextFormat(Qt::PlainText);
    m_timeLeft->setObjectName(u"banTimeLeft"_s);
    // The digits of the clock keep their order in a right-to-left layout.
    m_timeLeft->setLayoutDirection(Qt::LeftToRight);
    m_timeLeft->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_timeLeft, TextSize::hero, TextWeight::bold, TextTone::error);
    time->layout()->addWidget(m_timeLeft);
    m_timeCard = time;
    column->addWidget(time);
    column->addSpacing(12);
}

// The card of the 14 days' orders; its body is filled once they are loaded.
void BanScreen::buildActivityCard(QWidget *content, QVBoxLayout *column)
{
    QFrame *activity = card(kBarChart, &m_activityTitle, content);
    m_activityBody = new QVBoxLayout;
    m_activityBody->setContentsMargins(0, 0, 0, 0);
    // The cast holds because card() gives its frame a QVBoxLayout.
    static_cast<QVBoxLayout *>(activity->layout())->addLayout(m_activityBody);
    column->addWidget(activity);
    column->addSpacing(20);
}

// Download the data, contest the ban, log out.
void BanScreen::buildActions(QWidget *content, QVBoxLayout *column)
{
    m_export = actionButton(kDownload, AppTheme::ink(), content);
    m_export->setObjectName(u"banExport"_s);
    connect(m_export, &QPushButton::clicked, this, [this] { kit::spawn(_exportData(), "ban data export"); });
    column->addWidget(m_export);
    column->addSpacing(12);
    m_note = actionButton(kFeedback, AppTheme::ink(), content);
    m_note->setObjectName(u"banNote"_s);
    connect(m_note, &QPushButton::clicked, this, [this] { kit::spawn(_sendAppeal(), "ban appeal"); });
    column->addWidget(m_note);
    column->addSpacing(12);
    m_logout = actionButton(kLogout, AppTheme::error(), content);
    m_logout->setObjectName(u"banLogout"_s);
    m_logout->setStyleSheet(
        u"QPushButton#banLogout { color: %1; border-color: %1; }"_s.arg(css(AppTheme::error())));
    // Without an auth controller a press does nothing.
    connect(m_logout, &QPushButton::clicked, this, [this] {
        if (m_auth)
            kit::spawn(m_auth->logout(), "logout from the ban screen");
    });
    column->addWidget(m_logout);
}

QString BanScreen::_fmt(std::chrono::seconds left, const AppLocalizations &l)
{
    // A time already past is shown as zero.
    const qint64 total = std::max<qint64>(0, left.count());
    // 93784 seconds give 1 day, 2 hours, 3 minutes and 4 seconds: "1", the unit, then "02:03:04".
    // Under one day only the clock is shown, so 59 seconds give "00:00:59".
    const qint64 d = total / 86400, h = total % 86400 / 3600, m = total % 3600 / 60, s = total % 60;
    const QString clock =
        u"%1:%2:%3"_s.arg(h, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    if (d < 1)
        return clock;
    return QString::number(d) + Texts::daysUnitSpaced(l) + clock;
}

bool BanScreen::isPermanent() const
{
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    // No known user counts as permanent, as does a ban without an end. A user who is not banned
    // counts as temporary.
    return !user || (user->isBanned() && !user->bannedUntil());
}

QString BanScreen::titleText() const
{
    return m_title->text();
}

QString BanScreen::timeLeftText() const
{
    // A permanent ban has no time card, so the answer is empty.
    return m_timeLeft ? m_timeLeft->text() : QString();
}

void BanScreen::tick()
{
    // Read from the clock against the fixed end instead of counting down by one, so late or missed
    // ticks add no drift.
    const qint64 left = kit::Clock::current().now().secsTo(*m_end);
    // Zero is still shown as 00:00:00; the logout comes once the end lies in the past.
    if (left < 0) {
        // Stopped before the logout, or the following ticks would start further ones.
        m_timer->stop();
        if (m_auth)
            kit::spawn(m_auth->logout(), "logout at the end of a ban");
        return;
    }
    m_left = std::chrono::seconds(left);
    if (m_timeLeft)
        m_timeLeft->setText(_fmt(m_left, AppLocalizations::of(this)));
}

// Sets the texts from the current state. It serves both the first display and a later change of
// language, so it must be able to run repeatedly.
void BanScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(isPermanent() ? Texts::suspendedPermanently(l) : Texts::suspendedTemporarily(l));
    m_subtitle->setText(Texts::cannotUseWhileSuspended(l));
    if (m_reasonCaption)
        m_reasonCaption->setText(Texts::suspensionReason(l));
    if (m_timeCaption)
        m_timeCaption->setText(Texts::timeRemaining(l));
    if (m_timeLeft)
        m_timeLeft->setText(_fmt(m_left, l));
    m_activityTitle->setText(Texts::activityBeforeSuspension(l));
    // The activity body is built anew because its "no activity" text is translated and the chart
    // takes its direction only when created.
    rebuildActivity();
    refreshButtons();
}

void BanScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
}

void BanScreen::rebuildActivity()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // Removes whatever the last call showed. deleteLater() waits for the event loop, so hiding
    // first keeps old and new from showing together.
    for (QWidget *old : {static_cast<QWidget *>(m_chart), static_cast<QWidget *>(m_noActivity), m_spinner})
        if (old) {
            old->hide();
            old->deleteLater();
        }
    // Cleared at once so that the next call does not reach widgets that have been deleted
    // meanwhile.
    m_chart = nullptr;
    m_noActivity = nullptr;
    m_spinner = nullptr;
    // One of three bodies follows: the spinner while loading, a text when there is nothing to
    // draw, or the chart.
    if (m_chartLoading) {
        m_spinner = new ProgressSpinner(28, 3, AppTheme::accentStrong());
        m_activityBody->addWidget(m_spinner, 0, Qt::AlignHCenter);
        return;
    }
    double largest = 0;
    for (const DayBar &bar : m_bars)
        largest = std::max(largest, bar.count);
    // Covers both an empty list, as left by a failed load, and days that are all zero.
    if (largest <= 0) {
        m_noActivity = new QLabel(Texts::noActivity(l));
        m_noActivity->setTextFormat(Qt::PlainText);
        m_noActivity->setObjectName(u"banNoActivity"_s);
        m_noActivity->setAlignment(Qt::AlignCenter);
        m_noActivity->setStyleSheet(u"color: %1; padding: 12px;"_s.arg(css(AppTheme::inkFaint())));
        m_activityBody->addWidget(m_noActivity);
        return;
    }
    QList<BanActivityChart::Day> days;
    for (const DayBar &bar : m_bars)
        days.append({bar.label, bar.count});
    m_chart = new BanActivityChart(days, layoutDirection());
    m_activityBody->addWidget(m_chart);
}

// Derives texts and enabled states from m_exporting and m_noteSent alone, so it can be called
// after any change of either.
void BanScreen::refreshButtons()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_export->setText(m_exporting ? Texts::preparing(l) : Texts::downloadMyData(l));
    m_export->setEnabled(!m_exporting);
    m_note->setText(m_noteSent ? Texts::noteAlreadySent(l) : Texts::sendNoteIfMistake(l));
    m_note->setEnabled(!m_noteSent);
    m_logout->setText(Texts::logOut(l));
}

QCoro::Task<> BanScreen::_loadChart()
{
    const kit::Guard self(this);
    const QPointer<Session> session = m_session;
    if (!session) {
        // Ends the loading state, or the spinner would turn for good; with no bars the card then
        // shows the "no activity" text.
        m_chartLoading = false;
        rebuildActivity();
        co_return;
    }
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    const bool shop = user && user->isShop();
    // The chart ends when the ban began, or now if that moment is not known.
    const QDateTime end = user && user->bannedAt() ? *user->bannedAt() : kit::Clock::current().now();
    // An end on 20 March at 15:00 local time gives a start of 7 March at 00:00, so the fourteenth
    // day is 20 March itself.
    const QDateTime start = QDateTime(end.toLocalTime().date(), QTime(0, 0)).addSecs(-kChartSpanSecs);
    QList<DayBar> bars;
    try {
        const QList<QDateTime> placed = co_await session->orderTimes(shop, start, end);
        // Days of 86400 seconds from the start, each named by its day of the month.
        QList<ChartRange> days;
        for (qint64 i = 0; i < kDays; ++i) {
            const QDateTime from = start.addSecs(i * 86400);
            // Each day ends exactly where the next begins, which leaves no gap between the ranges.
            days.append({from, QString::number(from.date().day()), start.addSecs((i + 1) * 86400)});
        }
        // Counted on the local day the order was placed.
        QList<QDateTime> midnights;
        for (const QDateTime &at : placed)
            midnights.append(QDateTime(at.toLocalTime().date(), QTime(0, 0)));
        // One count comes back per range in the same order; the loop below pairs them with the
        // labels by index.
        const QList<double> counts = chartCounts(days, midnights);
        for (qsizetype i = 0; i < days.size(); ++i)
            bars.append({days.at(i).label, counts.at(i)});
    } catch (...) {
        // A failed load is not reported: without bars the card shows the "no activity" text.
        bars.clear();
    }
    // The screen may have gone while the orders were loading. Until here the results are held in
    // locals, so nothing of it has been touched.
    if (!self)
        co_return;
    m_bars = bars;
    m_chartLoading = false;
    rebuildActivity();
}

QCoro::Task<> BanScreen::_loadAppealState()
{
    const kit::Guard self(this);
    const QPointer<Session> session = m_session;
    if (!session)
        co_return;
    try {
        const std::optional<QString> record = co_await session->openBanRecord();
        // Both are tested because the next step uses the session, which can disappear separately
        // from the screen.
        if (!self || !session)
            co_return;
        if (!record) {
            // Without an open record there is no earlier note to look for, and the button stays as
            // it is.
            m_appealStateLoaded = true;
            co_return;
        }
        const bool noteSent = co_await session->hasBanAppeal(*record);
        if (!self)
            co_return;
        // Kept so that _sendAppeal() need not ask for the record again.
        m_banRecordId = record;
        m_noteSent = noteSent;
        m_appealStateLoaded = true;
        refreshButtons();
    } catch (...) {
        // The button stays available.
    }
}

QCoro::Task<> BanScreen::_sendAppeal()
{
    // The earlier note may have been found since the button was last drawn.
    if (m_noteSent)
        co_return;
    const kit::Guard self(this);
    const std::optional<QString> typed = co_await BanAppealDialog::show(this);
    // Cancelling and a text of blanks alone both end here, without a message.
    if (!self || !typed || typed->trimmed().isEmpty())
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    const QPointer<Session> session = m_session;
    try {
        // Thrown so that a missing session ends in the same error message as a failed send.
        if (!session)
            throw RefusalException(Refusal::Unauthorized);
        std::optional<QString> record = m_banRecordId;
        // The record is asked for again when the first load has not finished, failed or found
        // none. It may still be empty, and the note is then sent without one.
        if (!record) {
            record = co_await session->openBanRecord();
            if (!self)
                co_return;
            if (!session)
                throw RefusalException(Refusal::Unauthorized);
        }
        const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
        co_await session->sendBanAppeal(user ? user->role() : UserRole::Customer, typed->trimmed(), record);
        if (self) {
            // Set only once the send has succeeded; after a failure the button stays enabled for
            // another try.
            m_noteSent = true;
            refreshButtons();
        }
        AppSnackbar::success(Texts::noteSent(l));
    } catch (...) {
        AppSnackbar::error(Texts::sendFailed(l));
    }
}

QCoro::Task<> BanScreen::_exportData()
{
    const kit::Guard self(this);
    // Set before the first wait so that the button is disabled at once and a second press cannot
    // start another export.
    m_exporting = true;
    refreshButtons();
    const AppLocalizations &l = AppLocalizations::of(this);
    const QPointer<Session> session = m_session;
    std::optional<ExportedFile> exported;
    try {
        if (!session)
            throw RefusalException(Refusal::Unauthorized);
        exported = co_await session->exportData();
    } catch (...) {
        // A failure does not return: the code below must still enable the button again. The file
        // stays empty, so no notice follows.
        AppSnackbar::error(Texts::exportFailed(l));
    }
    if (!self)
        co_return;
    m_exporting = false;
    refreshButtons();
    // The notice with the path is shown only when the file was not shared.
    if (exported && !exported->shared)
        co_await showExportSaved(exported->path, this);
}
