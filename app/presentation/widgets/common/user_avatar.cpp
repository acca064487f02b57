/*
 * Layers a round NetworkImage over a disc the widget paints itself. The image child shows the
 * spinner, the photo or the failure icon, while paintEvent() draws the ring and, when there is no
 * address, the large icon. Each state change of the image repaints the disc, so the two stay in
 * step.
 */
#include "presentation/widgets/common/user_avatar.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/progress_spinner.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int border = 1;

} // namespace

UserAvatar::UserAvatar(const QString &photoUrl, int size, char16_t fallbackIcon, QWidget *parent)
    : QWidget(parent), m_size(size), m_fallbackIcon(fallbackIcon), m_image(new NetworkImage(this))
{
    setFixedSize(size, size);
    // The photo sits inside the border ring.
    const int inner = std::max(0, size - 2 * border);
    // At size 40 the photo is 38 wide, set in by 1, and its corner radius of 19 makes it a circle.
    m_image->setGeometry(border, border, inner, inner);
    m_image->setCornerRadius(inner / 2.0);
    // Two fifths of the diameter, held between 12 and 24: size 40 gives 16, size 20 gives 12 and
    // size 80 gives 24.
    const int spinner = std::clamp(size * 2 / 5, 12, 24);
    m_image->setPlaceholder(new ProgressSpinner(spinner, 1.5, AppTheme::accentStrong()));
    auto *failed = new QLabel;
    failed->setTextFormat(Qt::PlainText);
    failed->setPixmap(
        MaterialIcon::pixmap(fallbackIcon, std::min(iconDefaultSize, inner), AppTheme::inkFaint()));
    failed->setObjectName(QStringLiteral("avatarFallback"));
    m_image->setErrorView(failed);
    connect(m_image, &NetworkImage::stateChanged, this, [this] { update(); });
    setPhotoUrl(photoUrl);
}

void UserAvatar::setPhotoUrl(const QString &photoUrl)
{
    m_image->setUrl(photoUrl);
    m_image->setVisible(!photoUrl.isEmpty());
    update();
}

QString UserAvatar::photoUrl() const
{
    return m_image->url();
}

void UserAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::outline(), border));
    painter.setBrush(AppTheme::fieldFill());
    // A pen is centred on its path, so moving the ellipse in by half the pen's width keeps the
    // ring inside the widget.
    const qreal half = border / 2.0;
    painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
    if (m_image->state() == NetworkImage::State::Empty)
        MaterialIcon::paint(painter, m_fallbackIcon, QRectF(rect()), m_size / 2, AppTheme::inkFaint());
}

QSize UserAvatar::sizeHint() const
{
    return {m_size, m_size};
}
