/*
 * Draws the customer's QR symbol through one routine shared by on-screen painting and image
 * export, so both show the same payload and geometry.
 */
#include "presentation/screens/customer/customer_qr_code.h"

#include "core/theme/app_theme.h"
#include "core/utils/barcodes.h"
#include "data/models/customer_code.h"

#include <QPainter>

namespace {

void draw(QPainter &painter, const QString &payload)
{
    painter.fillRect(QRectF(0, 0, CustomerQrCode::side, CustomerQrCode::side), AppTheme::white());
    // The margin comes off both sides: 160 - 2 * 10 leaves a 140 x 140 square for the symbol.
    const QRectF inner(CustomerQrCode::margin, CustomerQrCode::margin,
                       CustomerQrCode::side - 2 * CustomerQrCode::margin,
                       CustomerQrCode::side - 2 * CustomerQrCode::margin);
    Barcodes::paintQr(painter, inner, payload, AppTheme::customerQrModules(), Barcodes::QrLevel::L);
}

} // namespace

CustomerQrCode::CustomerQrCode(const QString &userId, QWidget *parent)
    : QWidget(parent), m_payload(CustomerCode::payloadFor(userId))
{
    setObjectName(QStringLiteral("customerQrCode"));
    setFixedSize(side, side);
}

QImage CustomerQrCode::render(int scale) const
{
    QImage image(side * scale, side * scale, QImage::Format_RGB32);
    image.fill(AppTheme::white());
    QPainter painter(&image);
    // draw() keeps to unscaled coordinates, so the painter does the enlarging: at scale 3 the
    // image is 480 x 480 and the margin 30.
    painter.scale(scale, scale);
    draw(painter, m_payload);
    return image;
}

void CustomerQrCode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, m_payload);
}
