#pragma once

#include "data/models/offline_customer_model.h"
#include "presentation/widgets/common/tap_surface.h"

class QLabel;

// One offline customer in the clients list: name, creation date and the amount owed.
class OfflineClientCard : public TapSurface
{
    Q_OBJECT
public:
    explicit OfflineClientCard(const OfflineCustomerModel &customer, QWidget *parent = nullptr);

    const OfflineCustomerModel &customer() const { return m_customer; }
    QLabel *balanceLabel() const { return m_balance; }

    // The owed amount as Fmt::wholeMoney; empty at 0 or below.
    static QString balanceText(Decimal balance);

private:
    OfflineCustomerModel m_customer;
    QLabel *m_balance = nullptr;
};
