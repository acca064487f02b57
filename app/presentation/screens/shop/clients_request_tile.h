#pragma once

#include "data/models/credit_request_model.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QColor>

// One pending credit-book request (a row of ShopController::creditRequests): the customer and
// whether it asks to open or to close the book, red for closing and green otherwise.
class PendingRequestTile : public TapSurface
{
    Q_OBJECT
public:
    explicit PendingRequestTile(const CreditRequestModel &request, QWidget *parent = nullptr);

    const CreditRequestModel &request() const { return m_request; }
    QString customerId() const;
    bool isClose() const { return m_close; }
    QColor color() const;
    QString kindText() const;

private:
    CreditRequestModel m_request;
    bool m_close;
};
