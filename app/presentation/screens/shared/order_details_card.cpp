/*
 * Sets up one boxed section of the details page; callers fill it through column(), a layout
 * installed on the card itself, so that the widgets added there become the card's children.
 */
#include "presentation/screens/shared/order_details_card.h"
#include "presentation/widgets/common/tap_surface.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"

#include <QMouseEvent>
#include <QVBoxLayout>

OrderDetailsCard::OrderDetailsCard(QWidget *parent) : TapSurface(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orderDetailsCard"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(this, BoxFill::white, 14, BoxBorder::outline);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(8);
    // Tappable only when it leads somewhere.
    setTappable(false);
}
