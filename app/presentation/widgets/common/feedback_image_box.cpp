/*
 * Draws a fixed-height box that shows either a placeholder or the picked image, and passes taps on
 * to the owner's callbacks. The box does not pick or clear an image itself: the owner answers a
 * callback by calling setImage(), which stores the image, shows or hides the remove button and
 * repaints. The paint code chooses between its two looks by whether the stored image is null.
 */
#include "presentation/widgets/common/feedback_image_box.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/interface_language.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/material_icon.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr char16_t kAddPhotoGlyph = 0xE439;
constexpr char16_t kCloseGlyph = 0xE5CD;
constexpr int kRadius = 12;
constexpr int kCloseSize = 28;

} // namespace

FeedbackImageBox::FeedbackImageBox(std::function<void()> onPick, std::function<void()> onRemove,
                                   QWidget *parent)
    : QWidget(parent), m_onPick(std::move(onPick))
{
    setFixedHeight(boxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("feedbackImageRemove"));
    m_remove->setIcon(MaterialIcon::icon(kCloseGlyph, 18, AppTheme::ink(), AppTheme::inkFaint()));
    m_remove->setIconSize(QSize(18, 18));
    m_remove->setFixedSize(kCloseSize, kCloseSize);
    m_remove->setCursor(Qt::PointingHandCursor);
    // Half the button's side as radius makes the background a circle: 28 / 2 = 14.
    m_remove->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
            .arg(AppTheme::white().name())
            .arg(kCloseSize / 2));
    m_remove->hide();
    // The callback is called without a test, so onRemove must hold a function; m_onPick may be
    // empty. The image stays until the owner calls setImage() with a null one.
    connect(m_remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
}

QSize FeedbackImageBox::sizeHint() const
{
    return {200, boxHeight};
}

void FeedbackImageBox::setImage(const QImage &image)
{
    m_image = image;
    m_remove->setVisible(!m_image.isNull());
    update();
}

void FeedbackImageBox::resizeEvent(QResizeEvent *event)
{
    // The top right corner whatever the direction.
    m_remove->move(width() - kCloseSize - 6, 6);
    QWidget::resizeEvent(event);
}

void FeedbackImageBox::changeEvent(QEvent *event)
{
    // The label is looked up at each paint, so a repaint is enough to change its language.
    if (event->type() == QEvent::LanguageChange)
        update();
    QWidget::changeEvent(event);
}

void FeedbackImageBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Checking the release point lets the user cancel by dragging off the box before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onPick)
        m_onPick();
    QWidget::mouseReleaseEvent(event);
}

void FeedbackImageBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel outline falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, AppTheme::surface());
    if (!m_image.isNull()) {
        // The saved state drops the rounded clip again before the outline is drawn; with the clip
        // still on, the outer half of the line would be lost.
        painter.save();
        painter.setClipPath(shape);
        // Cover the box, cropping what overflows.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // Centres the scaled image, with negative offsets where it overflows: a 400x400 image in a
        // 200x100 box scales to 200x200 and starts at y = -50, losing 50 pixels above and below.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawImage(target, m_image);
        painter.restore();
    } else {
        const QColor grey = AppTheme::inkFaint();
        // Icon and label are placed around the middle: at height 100 the icon's band is 20 to 52
        // and the label's 56 to 76.
        MaterialIcon::paint(painter, kAddPhotoGlyph, QRectF(0, height() / 2.0 - 30, width(), 32), 28, grey);
        QFont font = painter.font();
        font.setPixelSize(AppStyle::px(TextSize::small));
        painter.setFont(font);
        painter.setPen(grey);
        const QString label = Texts::addImageOptional();
        painter.drawText(QRectF(0, height() / 2.0 + 6, width(), 20), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    painter.setPen(QPen(AppTheme::outline(), 1));
    painter.drawPath(shape);
}
