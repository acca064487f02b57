/*
 * Shows one chat message as a row holding a rounded card, and turns mouse input on that card into
 * image taps and long presses. The constructor stacks image, text and time in the card, places it
 * in the row and, for the other side's messages, sets up the long-press timer. The event filter
 * and the timer's callback share m_longPressed, so a press, a hold and a release are judged
 * together.
 */
#include "presentation/screens/customer/customer_chat_bubble.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/network_image.h"

#include "kit/clock.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal kRadius = 16;
constexpr qreal kTail = 4;

// The bubble's card: corners of 16 except the bottom one on the sender's side.
class BubbleCard : public QWidget
{
public:
    BubbleCard(bool own, QWidget *parent = nullptr) : QWidget(parent), m_own(own) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The path runs clockwise from the top left, with the rectangle's corners as control
        // points of the curves. For an own message bl is 16 and br is 4, so the right edge stops 4
        // above the bottom; for the other side the two swap.
        const qreal bl = m_own ? kRadius : kTail;
        const qreal br = m_own ? kTail : kRadius;
        QPainterPath path;
        path.moveTo(r.left() + kRadius, r.top());
        path.lineTo(r.right() - kRadius, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + kRadius));
        path.lineTo(r.right(), r.bottom() - br);
        path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
        path.lineTo(r.left() + bl, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
        path.lineTo(r.left(), r.top() + kRadius);
        path.quadTo(r.topLeft(), QPointF(r.left() + kRadius, r.top()));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_own ? AppTheme::accent().lighter(118) : AppTheme::outline());
        painter.drawPath(path);
    }

private:
    bool m_own;
};

} // namespace

CustomerChatBubble::CustomerChatBubble(const MessageModel &message, bool own, int maxWidth, QWidget *parent)
    : QWidget(parent), m_message(message), m_own(own), m_bubble(new BubbleCard(own))
{
    setObjectName(QStringLiteral("chatBubbleRow"));
    m_bubble->setObjectName(own ? QStringLiteral("ownBubble") : QStringLiteral("shopBubble"));
    m_bubble->setMaximumWidth(maxWidth);
    auto *column = new QVBoxLayout(m_bubble);
    column->setContentsMargins(12, 8, 12, 6);
    column->setSpacing(4);

    if (message.imageUrl() && !message.imageUrl()->isEmpty()) {
        m_image = new NetworkImage;
        m_image->setObjectName(QStringLiteral("bubbleImage"));
        // Integer arithmetic gives 200 by 150, fixed before the picture is requested.
        m_image->setFixedSize(imageWidth, imageWidth * 3 / 4);
        m_image->setCornerRadius(10);
        m_image->setUrl(*message.imageUrl());
        m_image->setCursor(Qt::PointingHandCursor);
        m_image->installEventFilter(this);
        column->addWidget(m_image);
    }
    // Missing content counts as empty, so an image-only message gets no blank label.
    const QString text = message.content().value_or(QString());
    if (!text.isEmpty()) {
        auto *label = new QLabel(text);
        label->setObjectName(QStringLiteral("bubbleText"));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(AppStyle::text(TextSize::label, AppTheme::ink()) + QStringLiteral(" background: transparent;"));
        column->addWidget(label);
    }
    m_time = new QLabel(timeText(message.createdAt()));
    m_time->setTextFormat(Qt::PlainText);
    m_time->setObjectName(QStringLiteral("bubbleTime"));
    m_time->setStyleSheet(AppStyle::text(TextSize::caption, AppTheme::inkFaint()) + QStringLiteral(" background: transparent;"));
    // AlignAbsolute stops Qt from mirroring left and right in a right-to-left layout.
    column->addWidget(m_time, 0, (own ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The sides are fixed: own messages right, the shop's left, in both directions; the row
    // itself follows the interface's direction, so the right edge is its start in Arabic.
    const bool atStart = own == (kit::Locale::instance().direction() == Qt::RightToLeft);
    // An own message in a left-to-right interface makes atStart false, so the stretch comes first
    // and pushes the bubble right. In a right-to-left one atStart is true and the bubble comes
    // first, which is again the right edge.
    if (!atStart)
        row->addStretch(1);
    row->addWidget(m_bubble);
    if (atStart)
        row->addStretch(1);

    if (!own) {
        // Own messages leave the timer null, which is why the event filter tests it before use.
        m_pressTimer = kit::Clock::current().createTimer(this);
        m_pressTimer->setSingleShot(true);
        connect(m_pressTimer, &kit::ClockTimer::timeout, this, [this] {
            m_longPressed = true;
            emit longPressed(m_message.id());
        });
        m_bubble->installEventFilter(this);
        // Has to run after the content is added, because findChildren sees just the widgets
        // already parented to the bubble. The image was hooked earlier, but Qt keeps one
        // registration per filter object, so its events are not handled twice.
        for (QWidget *child : m_bubble->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
}

QString CustomerChatBubble::timeText(const QDateTime &at)
{
    // Converts to the local time zone first; minute 5 is then padded to "05", so nine hours five
    // reads "9:05".
    const QTime t = at.toLocalTime().time();
    return QString::number(t.hour()) + QLatin1Char(':') +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
}

bool CustomerChatBubble::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A new left press clears the mark of an earlier hold, otherwise the next tap on the image
        // would be swallowed.
        m_longPressed = false;
        if (m_pressTimer)
            m_pressTimer->start(std::chrono::milliseconds(longPressMs));
    }
    if (type == QEvent::MouseButtonRelease) {
        if (m_pressTimer)
            m_pressTimer->stop();
        // A press held into a report is not also a tap on the image.
        if (watched == m_image && !m_longPressed && m_message.imageUrl())
            emit imageTapped(*m_message.imageUrl());
    }
    // The base returns false, so the watched widgets still receive their events.
    return QWidget::eventFilter(watched, event);
}
