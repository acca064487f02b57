/*
 * Stacks two children of equal size in one fixed box: a placeholder label, and over it a network
 * image that is created only for a non-empty URL. The box comes back without a parent, so the
 * caller must place it.
 */
#include "presentation/screens/shop/product_photo_box.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"

#include <QLabel>

namespace {

constexpr char16_t kImage = 0xE3F4;
constexpr int kPhoto = 48;

} // namespace

QWidget *productPhotoBox(const QString &url, const QString &placeholderName)
{
    auto *photoBox = new QWidget;
    photoBox->setFixedSize(kPhoto, kPhoto);
    auto *placeholder = new QLabel(photoBox);
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setObjectName(placeholderName);
    placeholder->setGeometry(0, 0, kPhoto, kPhoto);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setPixmap(MaterialIcon::pixmap(kImage, 22, AppTheme::inkFaint()));
    placeholder->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::outline().name()));
    if (!url.isEmpty()) {
        // Created after the placeholder, so as the later sibling it is stacked above it.
        auto *photo = new NetworkImage(photoBox);
        photo->setGeometry(0, 0, kPhoto, kPhoto);
        photo->setCornerRadius(8);
        photo->setUrl(url);
        // Each state change sets the visibility anew, so the glyph also returns if the picture
        // leaves Loaded.
        QObject::connect(photo, &NetworkImage::stateChanged, placeholder,
                         [placeholder](NetworkImage::State state) {
                             placeholder->setVisible(state != NetworkImage::State::Loaded);
                         });
    }
    return photoBox;
}
