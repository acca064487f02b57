/*
 * Draws the box that stands in for a picture and arranges its contents. The kind given at
 * construction decides which children exist: a broken box gets its sign and text at once, a
 * loading box gets its spinner on the first arrange. The owner calls place to set the geometry,
 * and both place and showEvent run arrange, which sizes everything from the current box.
 */
#include "presentation/widgets/common/image_state_view.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// The sign takes a third of the box's shorter side, within these bounds.
constexpr int kStateIconMin = 16;
constexpr int kStateIconMax = 40;
// Below this the box shows the sign alone (a 44 px thumb has no room for words).
constexpr QSize kStateTextRoom{110, 90};

} // namespace

ImageStateView::ImageStateView(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (kind == Kind::Loading) {
        setObjectName(QStringLiteral("imageLoading"));
        // A loading box leaves m_icon and m_text null, so arrange must return before it reaches
        // them.
        return;
    }
    setObjectName(QStringLiteral("imageBroken"));
    m_icon = new QLabel(this);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setObjectName(QStringLiteral("imageBrokenIcon"));
    m_icon->setProperty("glyph", int(MaterialIcon::brokenImage));
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setStyleSheet(QStringLiteral("background: transparent;"));
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("imageBrokenText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(AppStyle::text(TextSize::small, AppTheme::inkFaint()) +
                          QStringLiteral(" background: transparent;"));
}

void ImageStateView::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

// Takes effect at the next place call.
void ImageStateView::setMaximumBox(QSize size)
{
    m_maximumBox = size;
}

void ImageStateView::place(const QRect &area)
{
    QSize box = area.size();
    // The default QSize is invalid and counts as empty; bounding by it would give a negative box.
    if (!m_maximumBox.isEmpty())
        box = box.boundedTo(m_maximumBox);
    // A 400 x 300 area with a 200 x 200 limit puts the box 100 px in and 50 px down.
    setGeometry(QRect(area.topLeft() + QPoint((area.width() - box.width()) / 2,
                                              (area.height() - box.height()) / 2),
                      box));
    arrange();
}

void ImageStateView::arrange()
{
    const int side = std::min(width(), height());
    // A 44 px side gives 14, raised to 16; 90 gives 30; 300 gives 100, cut to 40.
    const int iconSize = std::clamp(side / 3, kStateIconMin, kStateIconMax);
    if (m_kind == Kind::Loading) {
        // The spinner takes its size when it is made, so a new size needs a new one. It is shown
        // explicitly because a child added to a visible parent stays hidden.
        if (!m_spinner || m_iconSize != iconSize) {
            delete m_spinner;
            m_spinner = new ProgressSpinner(iconSize, iconSize >= 24 ? 2.5 : 1.5, AppTheme::accentStrong(),
                                            this);
            m_spinner->show();
        }
        m_iconSize = iconSize;
        m_spinner->move((width() - iconSize) / 2, (height() - iconSize) / 2);
        return;
    }
    // m_iconSize starts at 0, below the smallest sign, so the first pass always renders the
    // pixmap.
    if (m_iconSize != iconSize)
        m_icon->setPixmap(MaterialIcon::pixmap(MaterialIcon::brokenImage, iconSize, AppTheme::inkFaint()));
    m_iconSize = iconSize;
    const bool roomForText = width() >= kStateTextRoom.width() && height() >= kStateTextRoom.height();
    m_text->setVisible(roomForText);
    if (!roomForText) {
        m_icon->setGeometry(0, 0, width(), height());
        return;
    }
    m_text->setText(Texts::imageUnavailable());
    const int textWidth = width() - 16;
    const int textHeight = m_text->heightForWidth(textWidth);
    // Centres sign, 4 px gap and text as one block: height 120, sign 40 and text 16 give top 30,
    // with the text at 74.
    const int top = (height() - iconSize - 4 - textHeight) / 2;
    m_icon->setGeometry(0, top, width(), iconSize);
    m_text->setGeometry(8, top + iconSize + 4, textWidth, textHeight);
}

void ImageStateView::showEvent(QShowEvent *event)
{
    // The line follows the interface language of the moment it shows.
    arrange();
    QWidget::showEvent(event);
}

void ImageStateView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::surface());
    // A radius above half the shorter side is cut to that half.
    const qreal radius = std::min({m_radius, width() / 2.0, height() / 2.0});
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
