#pragma once

#include "data/models/order_model.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QLabel;

// One line of an offline customer's history.
struct OffLog
{
    QDateTime createdAt;
    QString title;
    std::optional<QString> subtitle;
    // The signed amount of a book entry.
    std::optional<Decimal> amount;
    // The total shown for a purchase.
    std::optional<QString> amountText;
    std::optional<OrderModel> order;
};

// A white card for one OffLog: title, subtitle and date at the start; at the end a book entry's
// amount ("+250 UM" in red when it adds, green otherwise) or a purchase's total in green. A
// purchase can be tapped.
class OfflineLedgerTile : public TapSurface
{
    Q_OBJECT
public:
    explicit OfflineLedgerTile(const OffLog &line, QWidget *parent = nullptr);

    // The amount text of a book entry and whether it shows in red.
    static QString amountText(Decimal amount);
    static bool isRed(Decimal amount) { return amount > 0; }
    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_value = nullptr;
};
