/*
 * Draws one chat message as a coloured card pushed to one side of its row, and turns mouse presses
 * on it into taps or long presses. Image and text are created only when the message has them, so
 * their pointers may stay null. The card and its contents send their events through
 * `eventFilter()`, which times each press. The card's width is capped at 70 % of the row, both on
 * resize and when a list asks for a height in advance.
 */
#include "presentation/screens/shop/shop_chat_bubble.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/shop/shop_messages_screen.h"
#include "presentation/widgets/common/network_image.h"

#include "kit/clock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const QColor ownFill = QColor::fromRgba(0xFFDCF8C6);
const QColor otherFill = QColor::fromRgba(0xFFEEEEEE);

} // namespace

ShopChatBubble::ShopChatBubble(const MessageModel &message, bool own, std::function<void(QString)> onImageTap,
                               std::function<void()> onLongPress, QWidget *parent)
    : QWidget(parent), m_own(own), m_imageUrl(message.imageUrl().value_or(QString())),
      m_onImageTap(std::move(onImageTap)), m_onLongPress(std::move(onLongPress))
{
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("chatBubble"));
    // Qt draws the start of a right-to-left row at the right; the sides here are physical.
    const QString corners = own ? QStringLiteral("border-bottom-right-radius: 4px;")
                                : QStringLiteral("border-bottom-left-radius: 4px;");
    // The corner rule follows the general radius because the later one wins: an own bubble has
    // three corners of 16px and a bottom right one of 4px. The id selector keeps the style off the
    // child labels, which are QFrames too.
    m_card->setStyleSheet(QStringLiteral("QFrame#chatBubble { background: %1; border-radius: 16px; %2 }")
                              .arg((own ? ownFill : otherFill).name(), corners));
    auto *content = new QVBoxLayout(m_card);
    content->setContentsMargins(12, 8, 12, 6);
    content->setSpacing(4);
    if (!m_imageUrl.isEmpty()) {
        m_image = new NetworkImage;
        m_image->setObjectName(QStringLiteral("bubbleImage"));
        m_image->setFixedSize(200, 200);
        m_image->setCornerRadius(8);
        m_image->setUrl(m_imageUrl);
        m_image->setCursor(Qt::PointingHandCursor);
        // A child receives the mouse events before the card does, so the image and the text each
        // need the filter as well as the card.
        m_image->installEventFilter(this);
        content->addWidget(m_image);
    }
    if (message.content() && !message.content()->isEmpty()) {
        m_text = new QLabel(*message.content());
        m_text->setTextFormat(Qt::PlainText);
        m_text->setObjectName(QStringLiteral("bubbleText"));
        m_text->setWordWrap(true);
        AppStyle::setText(m_text, TextSize::label, TextTone::ink);
        m_text->installEventFilter(this);
        content->addWidget(m_text);
    }
    auto *time = new QLabel(ShopMessagesScreen::clockTime(message.createdAt()));
    time->setTextFormat(Qt::PlainText);
    time->setObjectName(QStringLiteral("bubbleTime"));
    AppStyle::setText(time, TextSize::caption, TextTone::inkFaint);
    content->addWidget(time, 0, Qt::AlignRight);
    m_card->installEventFilter(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Physical sides whatever the direction: own messages right, the customer's left; the text
    // inside keeps the interface's direction.
    m_card->setLayoutDirection(QGuiApplication::layoutDirection());
    // Fixing the row to left-to-right lets the stretch alone choose the side: before the card it
    // pushes it right, after it, left.
    setLayoutDirection(Qt::LeftToRight);
    if (own)
        row->addStretch(1);
    row->addWidget(m_card);
    if (!own)
        row->addStretch(1);
}

void ShopChatBubble::resizeEvent(QResizeEvent *event)
{
    // A row 400 pixels wide allows a card of at most 280.
    m_card->setMaximumWidth(int(width() * 0.7));
    QWidget::resizeEvent(event);
}

int ShopChatBubble::heightForWidth(int width) const
{
    // The list measures a row before showing it: the 70 % cap must already hold then.
    m_card->setMaximumWidth(int(width * 0.7));
    // A picture alone wraps nothing, so the layout gives no height for a width: its own height
    // holds at any width.
    const int measured = QWidget::heightForWidth(width);
    return measured >= 0 ? measured : sizeHint().height();
}

// A long press is recognised on release, by its duration; no timer fires while the button is still
// held.
bool ShopChatBubble::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressedAt = kit::Clock::current().now().toMSecsSinceEpoch();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A release with no recorded press counts as held for 0 ms, so it can never become a long
        // press.
        const qint64 held =
            m_pressedAt < 0 ? 0 : kit::Clock::current().now().toMSecsSinceEpoch() - m_pressedAt;
        // Cleared before the callbacks run, so one press is never measured twice.
        m_pressedAt = -1;
        // Without a long-press callback the duration is ignored: holding the image for 700 ms
        // still opens it. With one, the same hold runs that callback and not the tap.
        if (held >= longPressMs && m_onLongPress) {
            m_onLongPress();
            return true;
        }
        if (watched == m_image && m_onImageTap) {
            m_onImageTap(m_imageUrl);
            return true;
        }
    }
    // Presses and short releases on the text or card are not consumed and go on to the widget as
    // usual.
    return QWidget::eventFilter(watched, event);
}
