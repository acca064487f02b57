/*
 * Shows one notification as a rounded face lying over a red delete background, and turns mouse
 * input into two signals, tapped and swiped. The face is a child widget that the outer layout puts
 * at its home place; setOffset() shifts it from there and paintEvent() draws the red and the
 * delete mark it uncovers. Press, move and release share m_pressed, m_dragging and m_offset, and a
 * move or release without a left press before it does nothing here. The card deletes and opens
 * nothing itself: whoever listens to the signals does.
 */
#include "presentation/screens/shared/notifications_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr char16_t kDeleteIcon = 0xE872;
constexpr int kRadius = 14;
constexpr int kIconBox = 40;
// Movement below this many pixels still counts as a tap: 7 leaves the card still, 8 starts a drag.
constexpr int kDragStart = 8;

// The card itself, drawn over the red delete background.
class CardFace : public QWidget
{
public:
    CardFace(bool unread, QWidget *parent) : QWidget(parent), m_unread(unread) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1-pixel outline falls on whole pixels and is
        // not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Unread: the accent at 8 % over white, outlined at 40 %.
        painter.setBrush(AppTheme::white());
        painter.setPen(Qt::NoPen);
        // An opaque white base comes first: the unread tint is translucent and would otherwise let
        // the red background show through.
        painter.drawRoundedRect(box, kRadius, kRadius);
        painter.setBrush(m_unread ? AppTheme::unreadNotificationFill() : QColor(Qt::transparent));
        painter.setPen(QPen(m_unread ? AppTheme::unreadNotificationOutline() : AppTheme::outline(), 1));
        painter.drawRoundedRect(box, kRadius, kRadius);
    }

private:
    bool m_unread;
};

} // namespace

NotificationCard::NotificationCard(const NotificationModel &notification, const QString &timeText,
                                   char16_t icon, QWidget *parent)
    : QWidget(parent), m_notification(notification)
{
    setObjectName(QStringLiteral("notificationCard"));
    setCursor(Qt::PointingHandCursor);
    auto *face = new CardFace(!notification.isRead(), this);
    m_face = face;
    // Mouse events fall through to the card. The card stays put while the face slides, so the x
    // positions compared during a drag keep one origin.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto *iconBox = new QLabel(face);
    iconBox->setTextFormat(Qt::PlainText);
    iconBox->setObjectName(QStringLiteral("notificationIcon"));
    iconBox->setFixedSize(kIconBox, kIconBox);
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setPixmap(MaterialIcon::pixmap(icon, 22, AppTheme::accentStrong()));
    iconBox->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                               .arg(AppTheme::notificationIconBackground().name(QColor::HexArgb)));
    row->addWidget(iconBox, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Stored without isolates: amounts and the reading order are given back for the screen.
    auto *title = new QLabel(Bidi::stored(notification.title()), face);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("notificationTitle"));
    title->setWordWrap(true);
    AppStyle::setText(title, TextSize::body, TextWeight::medium, TextTone::ink);
    auto *body = new QLabel(Bidi::stored(notification.body()), face);
    body->setTextFormat(Qt::PlainText);
    body->setObjectName(QStringLiteral("notificationBody"));
    body->setWordWrap(true);
    AppStyle::setText(body, TextSize::body, TextTone::inkMuted);
    texts->addWidget(title);
    texts->addWidget(body);
    row->addLayout(texts, 1);

    auto *time = new QLabel(timeText, face);
    time->setTextFormat(Qt::PlainText);
    time->setObjectName(QStringLiteral("notificationTime"));
    AppStyle::setText(time, TextSize::caption, TextTone::inkFaint);
    row->addWidget(time, 0, Qt::AlignTop);

    m_texts = {title, body};
    alignTexts();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, margin, 16, margin);
    outer->addWidget(face);
}

// AlignAbsolute stops Qt from mirroring left and right by itself, so the side is worked out here
// from the layout direction and has to be set again whenever that changes; event() does so.
void NotificationCard::alignTexts()
{
    // Stored texts may be in either language: they start at the screen's start edge, not their own.
    const Qt::Alignment start = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignAbsolute | Qt::AlignVCenter;
    for (QLabel *text : std::as_const(m_texts))
        text->setAlignment(start);
}

bool NotificationCard::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        alignTexts();
    return QWidget::event(event);
}

int NotificationCard::towardsStart() const
{
    return layoutDirection() == Qt::RightToLeft ? 1 : -1;
}

// Places the face relative to the layout's home rectangle, not to where it is now, so repeated
// calls do not add up. With a 16-pixel side margin, an offset of 50 puts its left edge at -34 left
// to right and at 66 right to left. Callers pass 0 or more.
void NotificationCard::setOffset(int offset)
{
    m_offset = offset;
    const QRect home = layout()->contentsRect();
    m_face->setGeometry(home.translated(towardsStart() * offset, 0));
    update();
}

// The layout puts the face back home on a resize; a drag under way, or a card already swiped out,
// needs its offset applied again.
void NotificationCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_offset != 0)
        setOffset(m_offset);
}

void NotificationCard::paintEvent(QPaintEvent *)
{
    // At home the face covers the whole red area, so nothing is drawn beneath it.
    if (m_offset <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect home = layout()->contentsRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::error());
    painter.drawRoundedRect(QRectF(home), kRadius, kRadius);
    // The delete mark sits at the end edge, where the card uncovers it first.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF mark(rtl ? home.left() + 12 : home.right() - 12 - 28, home.center().y() - 14, 28, 28);
    MaterialIcon::paint(painter, kDeleteIcon, mark, 24, AppTheme::white());
}

void NotificationCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressX = int(event->position().x());
}

void NotificationCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    // Positive towards the start edge in both directions. A pull the other way also becomes a drag
    // once it passes the threshold, but the offset stays at 0, so its release is neither a tap nor
    // a swipe.
    const int moved = (int(event->position().x()) - m_pressX) * towardsStart();
    if (!m_dragging && std::abs(moved) < kDragStart)
        return;
    m_dragging = true;
    setOffset(std::max(0, moved));
}

void NotificationCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    if (!m_dragging) {
        // Letting go outside the card cancels the tap.
        if (rect().contains(event->position().toPoint()))
            emit tapped();
        return;
    }
    m_dragging = false;
    // The offset must exceed a third of the width: on a card 360 wide, 120 springs back and 121
    // slides the face fully out and signals the swipe.
    if (m_offset > width() / 3) {
        setOffset(width());
        emit swiped();
    } else {
        setOffset(0);
    }
}
