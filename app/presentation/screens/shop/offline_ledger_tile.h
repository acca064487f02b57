#pragma once

#include "presentation/screens/shop/customer_log.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QString>

class QLabel;

// A white card for one line of an offline customer's journal: title, subtitle and date at the start; at the
// end a book entry's amount ("+250 UM" in red when it adds, green otherwise) or a purchase's total in green.
// A purchase can be tapped.
class OfflineLedgerTile : public TapSurface
{
    Q_OBJECT
public:
    explicit OfflineLedgerTile(const CustomerLogLine &line, QWidget *parent = nullptr);

    // The amount text of a book entry and whether it shows in red.
    static QString amountText(Decimal amount);
    static bool isRed(Decimal amount) { return amount > 0; }
    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_value = nullptr;
};
