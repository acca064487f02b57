#include "presentation/screens/shared/order_details_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"

#include <QMouseEvent>
#include <QVBoxLayout>

OrderDetailsCard::OrderDetailsCard(QWidget *parent) : QFrame(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orderDetailsCard"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(this, BoxFill::white, 14, BoxBorder::outline);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(8);
}

void OrderDetailsCard::setTappable(bool tappable)
{
    m_tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OrderDetailsCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tappable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}
