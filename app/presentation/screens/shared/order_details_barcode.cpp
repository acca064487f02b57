#include "presentation/screens/shared/order_details_barcode.h"

#include "core/theme/app_theme.h"
#include "core/utils/barcodes.h"

#include <QPainter>

OrderDetailsBarcode::OrderDetailsBarcode(QString reference, QWidget *parent)
    : QWidget(parent), m_reference(std::move(reference))
{
    setFixedSize(200, 64);
}

void OrderDetailsBarcode::paintEvent(QPaintEvent *)
{
    if (m_reference.isEmpty())
        return;
    QPainter painter(this);
    try {
        Barcodes::paintCode128(painter, QRectF(rect()), m_reference, AppTheme::ink(),
                               TextStyle{12, 400, AppTheme::ink()}.font());
    } catch (const std::exception &) {
        // A reference zint refuses shows no bars; the reference is in the title anyway.
    }
}
