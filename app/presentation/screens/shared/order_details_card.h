#pragma once

#include "presentation/widgets/common/tap_surface.h"

class QVBoxLayout;

// One section of the order details: a white box with corner radius 14 and inner padding 14,
// tappable when it leads somewhere.
class OrderDetailsCard : public TapSurface
{
    Q_OBJECT
public:
    explicit OrderDetailsCard(QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};
