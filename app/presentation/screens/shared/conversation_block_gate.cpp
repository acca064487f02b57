/*
 * Keeps a chat's composer and a countdown notice as two pages of one stacked layout and shows the
 * page that fits the suspension's end time. That time, m_end, is the shared state: load() reads it
 * through the watch and passes it to apply(), which sets it and runs the one-second ticker, and
 * tick() clears it once the time has passed. redraw() picks the page from m_end alone, so the
 * other methods change the state first and then call it. The watch's changed signal starts load()
 * again, so a live change takes the same path as the first read.
 */
#include "presentation/screens/shared/conversation_block_gate.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/interface_language.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/common/conversation_block_watch.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

constexpr char16_t kTimerGlyph = 0xE425;

// Pads with a leading zero, so 7 becomes "07"; a longer number would not be cut.
QString twoDigits(qint64 value)
{
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

ConversationBlockGate::ConversationBlockGate(Session &session, QString shopId, QString customerId,
                                             QWidget *child, QWidget *parent)
    : QWidget(parent), m_shopId(std::move(shopId)), m_customerId(std::move(customerId)),
      m_ticker(kit::Clock::current().createTimer(this)), m_child(child)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_child->setParent(this);
    m_stack->addWidget(m_child);

    m_panel = new QFrame(this);
    m_panel->setObjectName(u"blockNotice"_s);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    const QColor red = AppTheme::error();
    AppStyle::setBox(m_panel, BoxFill::surface, 0, BoxBorder::outlineTop);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    column->addStretch(1);
    auto *icon = new QLabel(m_panel);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(kTimerGlyph, 28, red));
    icon->setFixedSize(28, 28);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_notice = new QLabel(m_panel);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setObjectName(u"blockNoticeText"_s);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_notice, TextSize::body, TextWeight::medium, TextTone::ink);
    column->addWidget(m_notice);
    m_remaining = new QLabel(m_panel);
    m_remaining->setTextFormat(Qt::PlainText);
    m_remaining->setObjectName(u"blockRemaining"_s);
    m_remaining->setAlignment(Qt::AlignCenter);
    m_remaining->setStyleSheet(AppStyle::text(TextSize::displayLarge, TextWeight::heavy, red));
    column->addWidget(m_remaining);
    column->addStretch(1);
    m_stack->addWidget(m_panel);
    // Saved before the first showPage(), which sets the child's policy to Ignored whenever the
    // panel shows; this copy is what brings the composer back to its own size rules.
    m_childPolicy = m_child->sizePolicy();
    showPage(m_child);

    m_ticker->setSingleShot(false);
    connect(m_ticker, &kit::ClockTimer::timeout, this, &ConversationBlockGate::tick);

    // Must exist before the next two calls, since load() reads through it and subscribe() connects
    // to it.
    m_watch = new ConversationBlockWatch(session, m_shopId, m_customerId, this);
    kit::spawn(load(), "conversation block");
    subscribe();
}

ConversationBlockGate::~ConversationBlockGate()
{
    m_ticker->stop();
}

// Days are split off and the hours wrap at 24. For 93784 seconds: 93784 / 86400 is 1 day, 26 hours
// % 24 is 2, 1563 minutes % 60 is 3 and 4 seconds are left, so the clock part is "02:03:04" after
// the day count. A negative value counts as zero and gives "00:00:00".
QString ConversationBlockGate::remainingText(qint64 seconds, bool arabic)
{
    seconds = std::max<qint64>(seconds, 0);
    const qint64 days = seconds / 86400;
    const QString clock =
        twoDigits(seconds / 3600 % 24) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
    if (days < 1)
        return clock;
    return QString::number(days) + Texts::daysAndSpaced.pick(arabic) + clock;
}

QCoro::Task<> ConversationBlockGate::load()
{
    const kit::Guard self(this);
    // An inactive watch ends the load here, with the page unchanged and loaded() not emitted.
    if (!m_watch->isActive())
        co_return;
    // Set only by an answer the gate can use; anything else keeps what it shows.
    const std::optional<std::optional<QDateTime>> end = co_await m_watch->read();
    // The widget may have been destroyed while the read was pending, so no member may be touched
    // before this check.
    if (!self)
        co_return;
    // Two levels of optional: an empty outer one is no usable answer and leaves the state alone,
    // while an empty inner one means no suspension and gives the composer back.
    if (end)
        apply(*end);
    emit loaded();
}

void ConversationBlockGate::subscribe()
{
    connect(m_watch, &ConversationBlockWatch::changed, this,
            [this] { kit::spawn(load(), "conversation block"); });
    m_watch->follow();
}

void ConversationBlockGate::apply(const std::optional<QDateTime> &end)
{
    // Stopped first, so an end that is gone or already past leaves no ticker running, and a new
    // end starts a full second from now. An end equal to the present moment counts as over.
    m_ticker->stop();
    if (end && *end > kit::Clock::current().now()) {
        m_end = end;
        redraw();
        m_ticker->start(std::chrono::seconds(1));
        return;
    }
    m_end.reset();
    redraw();
}

void ConversationBlockGate::tick()
{
    // Compares with the clock instead of counting seconds down, so a late or skipped tick cannot
    // make the countdown drift.
    if (m_end && *m_end > kit::Clock::current().now()) {
        redraw();
        return;
    }
    m_ticker->stop();
    m_end.reset();
    redraw();
}

void ConversationBlockGate::redraw()
{
    if (!m_end) {
        showPage(m_child);
        return;
    }
    const bool arabic = InterfaceLanguage::isArabic();
    m_notice->setText(Texts::conversationFrozen.pick(arabic));
    const qint64 left = kit::Clock::current().now().secsTo(*m_end);
    m_remaining->setText(remainingText(left, arabic));
    showPage(m_panel);
}

void ConversationBlockGate::showPage(QWidget *page)
{
    // QStackedLayout sizes itself by the largest of its pages, but skips a page whose policy is
    // Ignored. updateGeometry() then makes the parent layout measure the band again.
    const QSizePolicy ignored(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_child->setSizePolicy(page == m_child ? m_childPolicy : ignored);
    m_panel->setSizePolicy(page == m_panel ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                           : ignored);
    m_stack->setCurrentWidget(page);
    updateGeometry();
}

void ConversationBlockGate::changeEvent(QEvent *event)
{
    // The notice texts are picked when drawn, so a new language needs a redraw, also for the day
    // wording in the countdown.
    if (event->type() == QEvent::LanguageChange)
        redraw();
    QWidget::changeEvent(event);
}
