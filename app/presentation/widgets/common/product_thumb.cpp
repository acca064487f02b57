/*
 * Stacks a stock icon and, when there is an address, a network photo inside one bordered square.
 * The icon is hidden once a photo is requested and returns only if the image reports a failure, so
 * while loading the image widget alone fills the square.
 */
#include "presentation/widgets/common/product_thumb.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kInventory = 0xE1A1;

} // namespace

ProductThumb::ProductThumb(const std::optional<QString> &photoUrl, double size, QWidget *parent)
    : QFrame(parent)
{
    const int side = int(std::lround(size));
    setObjectName(QStringLiteral("productThumb"));
    setFixedSize(side, side);
    setStyleSheet(
        QStringLiteral("#productThumb { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(AppTheme::white().name(), AppTheme::outline().name()));
    m_icon = new QLabel(this);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setObjectName(QStringLiteral("productThumbIcon"));
    m_icon->setGeometry(0, 0, side, side);
    m_icon->setAlignment(Qt::AlignCenter);
    // Half the side, but at least 1, so that a tiny thumb does not ask for a pixmap of size 0.
    m_icon->setPixmap(MaterialIcon::pixmap(kInventory, std::max(1, side / 2), AppTheme::inkFaint()));
    m_icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    const QString url = photoUrl.value_or(QString());
    // Without an address m_image stays null, so callers of image() have to expect that.
    if (url.isEmpty())
        return;
    m_image = new NetworkImage(this);
    // One pixel in on each side leaves the frame's border visible, and the radius shrinks with it
    // from 12 to 11.
    m_image->setGeometry(1, 1, side - 2, side - 2);
    m_image->setCornerRadius(11);
    m_image->setUrl(url);
    m_icon->hide();
    connect(m_image, &NetworkImage::stateChanged, m_icon,
            [this](NetworkImage::State state) { m_icon->setVisible(state == NetworkImage::State::Failed); });
}
