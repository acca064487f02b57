#pragma once

#include "data/models/order_item_model.h"
#include "data/models/order_status.h"

#include "core/utils/decimal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One order ("orders") with its lines: a customer's order from the application or a sale
// recorded at the shop's point of sale.
class OrderModel
{
public:
    struct Fields
    {
        QString id;
        QString shopId;
        QString customerId;
        std::optional<QString> offlineCustomerId;
        QString status;
        Decimal total;
        std::optional<QString> note;
        bool isPaid = false;
        bool isCredit = false;
        bool isManual = false;
        Decimal creditAmount;
        bool awaitingProof = false;
        std::optional<QDateTime> prepDeadline;
        std::optional<QString> cancelReason;
        std::optional<QString> cancelNote;
        QDateTime createdAt;
        std::optional<QString> customerName;
        std::optional<QString> customerPhone;
        std::optional<QString> customerPhotoUrl;
        std::optional<QString> shopName;
        QList<OrderItemModel> orderItems;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    OrderModel() = default;
    explicit OrderModel(Fields fields) : m(std::move(fields)) {}
    static OrderModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    const QString &customerId() const { return m.customerId; }
    const std::optional<QString> &offlineCustomerId() const { return m.offlineCustomerId; }
    // The backend's text: what is sent back, and shown when the status is Unknown.
    const QString &status() const { return m.status; }
    OrderStatus orderStatus() const { return parseOrderStatus(m.status); }
    Decimal total() const { return m.total; }
    const std::optional<QString> &note() const { return m.note; }
    bool isPaid() const { return m.isPaid; }
    bool isCredit() const { return m.isCredit; }
    bool isManual() const { return m.isManual; }
    Decimal creditAmount() const { return m.creditAmount; }
    // A cash order placed for a transfer whose receipt has not arrived yet: only its customer
    // sees it, to send the receipt again or cancel it.
    bool awaitingProof() const { return m.awaitingProof; }
    const std::optional<QDateTime> &prepDeadline() const { return m.prepDeadline; }
    const std::optional<QString> &cancelReason() const { return m.cancelReason; }
    const std::optional<QString> &cancelNote() const { return m.cancelNote; }
    const QDateTime &createdAt() const { return m.createdAt; }
    const std::optional<QString> &customerName() const { return m.customerName; }
    const std::optional<QString> &customerPhone() const { return m.customerPhone; }
    const std::optional<QString> &customerPhotoUrl() const { return m.customerPhotoUrl; }
    const std::optional<QString> &shopName() const { return m.shopName; }
    const QList<OrderItemModel> &orderItems() const { return m.orderItems; }
    const Fields &fields() const { return m; }

    bool isPending() const;
    bool isAccepted() const;
    bool isReady() const;
    bool isCompleted() const;
    bool isCancelled() const;
    bool isWithdrawn() const;
    // Finished: completed, cancelled or withdrawn.
    bool isHistory() const;
    Decimal paidAmount() const;
    // What a receipt for this order pays: the total less its credit part, to the cent.
    Decimal cashPart() const;
    std::optional<QString> displayCustomerName() const;
    OrderModel copyWith(const QString &status) const;
    OrderModel copyWith(OrderStatus status) const;

    // The label every order view shows for a status; an unknown status is shown as it is.
    static QString statusLabel(const QString &status, bool isCredit, bool arabic);

    friend bool operator==(const OrderModel &, const OrderModel &) = default;

private:
    Fields m;
};
