#include "presentation/widgets/common/help_mark.h"

#include "core/help/help_seen_store.h"
#include "core/help/help_texts.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/interface_language.h"
#include "presentation/widgets/common/help_bubble_placement.h"
#include "presentation/widgets/common/help_sheet.h"

#include "kit/clock.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kWiggleFrame{16};
constexpr int kBubbleRadius = 8;
constexpr int kBubblePadX = 10;
constexpr int kBubblePadY = 5;
constexpr const char *kBubbleName = "helpMarkBubble";

// The hint bubble: white 12 px text on a near-black rounded box, on one line or wrapped on two
// where one line has no room. It never takes a tap.
class HintBubble : public QWidget
{
public:
    explicit HintBubble(QWidget *host) : QWidget(host)
    {
        setObjectName(QLatin1String(kBubbleName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_font = QFont(AppTheme::fontFamily());
        m_font.setPixelSize(AppStyle::px(TextSize::small));
    }

    void setText(const QString &text, Qt::LayoutDirection direction)
    {
        m_text = text;
        setLayoutDirection(direction);
        update();
    }
    QString text() const { return m_text; }

    // Its shapes in order of preference: one line, then the narrowest on two, then on three.
    QList<QSize> shapes() const
    {
        const QFontMetrics metrics(m_font);
        // A pixel of slack on each side: drawn text wraps when its advance only just fits.
        const QSize padding(2 * kBubblePadX + 2, 2 * kBubblePadY);
        const int width = metrics.horizontalAdvance(m_text);
        QList<QSize> shapes{QSize(width, metrics.height()) + padding};
        for (const int lines : {2, 3}) {
            const QSize wrapped = narrowest(metrics, lines, width);
            if (wrapped.width() < shapes.last().width() - 2 * kBubblePadX - 2)
                shapes.append(wrapped + padding);
        }
        return shapes;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::helpBubble());
        painter.drawRoundedRect(QRectF(rect()), kBubbleRadius, kBubbleRadius);
        painter.setFont(m_font);
        painter.setPen(AppTheme::white());
        painter.drawText(rect().adjusted(kBubblePadX, kBubblePadY, -kBubblePadX, -kBubblePadY), kWrapFlags,
                         m_text);
    }

private:
    static constexpr int kWrapFlags = Qt::AlignCenter | Qt::TextWordWrap;

    // The text wrapped on at most `lines` lines in the least width.
    QSize narrowest(const QFontMetrics &metrics, int lines, int width) const
    {
        const int tallest = lines * metrics.lineSpacing();
        for (int w = width / lines; w < width; w += 2) {
            const QSize size = metrics.boundingRect(QRect(0, 0, w, 8 * tallest), kWrapFlags, m_text).size();
            if (size.height() <= tallest && size.width() <= w)
                return size;
        }
        return {width, metrics.height()};
    }

    QString m_text;
    QFont m_font;
};

} // namespace

HelpMark::HelpMark(QString topicKey, int size, QWidget *parent)
    : QWidget(parent), m_topicKey(std::move(topicKey)), m_size(std::max(1, size)),
      m_hasTopic(HelpTexts::entry(m_topicKey) != nullptr)
{
    setObjectName(QStringLiteral("helpMark"));
    if (!m_hasTopic) {
        // Nothing to explain: an empty box that takes no room and no tap.
        setFixedSize(0, 0);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        return;
    }
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(HelpTexts::entry(m_topicKey)->title(InterfaceLanguage::code()));

    kit::Clock &clock = kit::Clock::current();
    m_startTimer = clock.createTimer(this);
    m_startTimer->setSingleShot(true);
    m_repeatTimer = clock.createTimer(this);
    m_hideTimer = clock.createTimer(this);
    m_hideTimer->setSingleShot(true);
    m_wiggleTimer = clock.createTimer(this);
    connect(m_startTimer, &kit::ClockTimer::timeout, this, [this] {
        nudge();
        m_repeatTimer->start(repeatInterval);
    });
    connect(m_repeatTimer, &kit::ClockTimer::timeout, this, &HelpMark::nudge);
    connect(m_hideTimer, &kit::ClockTimer::timeout, this, &HelpMark::hideBubble);
    connect(m_wiggleTimer, &kit::ClockTimer::timeout, this, &HelpMark::tickWiggle);
    // A sheet or a dialog covers the screen: the bubble is not drawn over its dimmed background.
    connect(&kit::Overlay::instance(), &kit::Overlay::layerOpened, this, &HelpMark::hideBubble);
}

HelpMark::~HelpMark()
{
    followMark(false);
    // The bubble lives in the screen's column, not in the mark.
    delete m_bubble;
}

qint32 HelpMark::topicHash(const QString &topicKey)
{
    // FNV-1a over the UTF-8 bytes.
    quint32 hash = 2166136261u;
    for (const char byte : topicKey.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return qint32(hash);
}

std::chrono::milliseconds HelpMark::firstNudgeDelay(const QString &topicKey)
{
    const qint64 magnitude = std::abs(qint64(topicHash(topicKey)));
    return std::chrono::seconds(3 + magnitude % 7);
}

double HelpMark::wiggleAngleAt(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return std::sin(6 * std::numbers::pi * v) * 0.35 * (1 - v);
}

bool HelpMark::isNudging() const
{
    return m_hasTopic && (m_startTimer->isActive() || m_repeatTimer->isActive());
}

bool HelpMark::isBubbleShown() const
{
    return m_bubble && !m_bubble->isHidden();
}

QSize HelpMark::sizeHint() const
{
    if (!m_hasTopic)
        return {0, 0};
    return {m_size + 2 * padding, m_size + 2 * padding};
}

void HelpMark::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started && m_hasTopic)
        start();
}

void HelpMark::start()
{
    m_started = true;
    m_seen = HelpSeenStore::isSeen(m_topicKey);
    if (!m_seen)
        m_startTimer->start(firstNudgeDelay(m_topicKey));
}

void HelpMark::nudge()
{
    if (m_seen || !isVisible())
        return;
    m_wiggleStartedMs = kit::Clock::current().steadyMs();
    m_wiggleTimer->start(kWiggleFrame);
    tickWiggle();
    showBubble();
    m_hideTimer->stop();
    m_hideTimer->start(bubbleDuration);
    emit nudged();
}

void HelpMark::tickWiggle()
{
    const double v =
        double(kit::Clock::current().steadyMs() - m_wiggleStartedMs) / double(wiggleDuration.count());
    if (v >= 1) {
        m_wiggleTimer->stop();
        m_angle = 0;
    } else {
        m_angle = wiggleAngleAt(v);
    }
    update();
}

QWidget *HelpMark::bubbleHost() const
{
    // Inside the app's column when the mark is in it, so the bubble stays within the column.
    QWidget *host = kit::Overlay::instance().host();
    if (host && host->isAncestorOf(this))
        return host;
    return window();
}

void HelpMark::showBubble()
{
    // Not over an open dialog or sheet: the mark underneath is out of reach anyway.
    if (kit::Overlay::instance().openCount() > 0)
        return;
    QWidget *host = bubbleHost();
    if (!host || host == this)
        return;
    if (!m_bubble || m_bubble->parentWidget() != host) {
        delete m_bubble;
        m_bubble = new HintBubble(host);
    }
    const QString language = InterfaceLanguage::code();
    auto *bubble = static_cast<HintBubble *>(m_bubble.data());
    bubble->setText(HelpTexts::nudge(language), kit::Locale::directionOf(language));
    placeBubble();
    if (bubble->isHidden())
        return;
    // One bubble at a time: the newest nudge speaks, the others fall silent.
    for (QWidget *other : host->findChildren<QWidget *>(QLatin1String(kBubbleName), Qt::FindDirectChildrenOnly))
        if (other != bubble)
            other->hide();
    bubble->raise();
    followMark(true);
}

void HelpMark::placeBubble()
{
    if (!m_bubble)
        return;
    auto *bubble = static_cast<HintBubble *>(m_bubble.data());
    QWidget *host = bubble->parentWidget();
    // Only beside a mark wholly in sight, and never over a sheet or a dialog.
    const QRect mark(host && isVisible() ? mapTo(host, QPoint(0, 0)) : QPoint(), size());
    const bool inSight = host && isVisible() && HelpBubblePlacement::visibleRect(this, rect(), host) == mark;
    QRect place;
    if (inSight && kit::Overlay::instance().openCount() == 0) {
        // Clear of the controls, titles, tab labels and bottom bar around the mark; where there is
        // no such place the mark only wiggles. Other bubbles do not count: they give way to this one.
        auto obstacles = HelpBubblePlacement::obstacles(host, bubble);
        obstacles.removeIf([](const HelpBubblePlacement::Obstacle &o) {
            return o.weight == HelpBubblePlacement::bubbleWeight;
        });
        place = HelpBubblePlacement::place(mark, bubble->shapes(), host->rect(), obstacles,
                                           bubble->layoutDirection());
    }
    if (place.isEmpty()) {
        hideBubble();
        return;
    }
    bubble->setGeometry(place);
    bubble->show();
}

void HelpMark::placeBubbleLater()
{
    // After the layout that moved the mark has settled: the obstacles move in the same pass.
    if (m_placeQueued || !isBubbleShown())
        return;
    m_placeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Not brought back once gone (its 4 seconds ended, a sheet opened) while this waited.
            if (std::exchange(m_placeQueued, false) && isBubbleShown())
                placeBubble();
        },
        Qt::QueuedConnection);
}

void HelpMark::followMark(bool follow)
{
    for (const QPointer<QWidget> &watched : std::as_const(m_watched))
        if (watched)
            watched->removeEventFilter(this);
    m_watched.clear();
    if (!follow || !m_bubble)
        return;
    const QWidget *host = m_bubble->parentWidget();
    for (QWidget *w = this; w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
    if (host) {
        // The host itself: resized, the bubble's room changes.
        m_bubble->parentWidget()->installEventFilter(this);
        m_watched.append(m_bubble->parentWidget());
    }
}

bool HelpMark::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Hide:
        if (watched != m_bubble)
            hideBubble();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutDirectionChange:
        placeBubbleLater();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void HelpMark::hideBubble()
{
    m_placeQueued = false;
    followMark(false);
    if (m_bubble)
        m_bubble->hide();
}

void HelpMark::hideAllBubbles()
{
    // The sheet about to open covers the screen: no mark's bubble stays on top of it.
    if (QWidget *host = bubbleHost())
        for (QWidget *bubble : host->findChildren<QWidget *>(QLatin1String(kBubbleName)))
            bubble->hide();
    hideBubble();
}

void HelpMark::stopNudging()
{
    m_startTimer->stop();
    m_repeatTimer->stop();
    m_hideTimer->stop();
    m_wiggleTimer->stop();
    // At rest rather than frozen mid-swing: a tilted mark would read as a glitch.
    m_angle = 0;
    hideAllBubbles();
    update();
}

void HelpMark::open()
{
    const HelpEntry *entry = HelpTexts::entry(m_topicKey);
    if (!entry)
        return;
    if (!m_seen) {
        m_seen = true;
        stopNudging();
        kit::spawn(HelpSeenStore::markSeen(m_topicKey), "help topic seen");
    }
    emit opened();
    kit::spawn(HelpSheet::open(*entry, InterfaceLanguage::code()), "help sheet");
}

void HelpMark::mousePressEvent(QMouseEvent *event)
{
    if (!m_hasTopic || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
    event->accept();
}

void HelpMark::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    event->accept();
    if (rect().contains(event->position().toPoint()))
        open();
}

void HelpMark::paintEvent(QPaintEvent *)
{
    if (!m_hasTopic)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(qRadiansToDegrees(m_angle));
    const QRectF circle(-m_size / 2.0, -m_size / 2.0, m_size, m_size);
    paintHelpBadge(painter, circle, 0.58 * m_size, m_pressed);
}
