/*
 * Keeps one payment proof as a read-only value: the row's columns sit in a plain Fields struct,
 * and the class wraps it with getters and no setters. Type and status are stored as the texts they
 * came in, and kind() and proofStatus() parse them again at each call. A changed proof is made by
 * copying fields(), altering the copy and constructing a new model.
 */
#pragma once

#include "core/utils/decimal.h"

#include "data/models/payment_kind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A customer's uploaded transfer receipt ("payment_proofs"), for an order or a debt repayment.
class PaymentProofModel
{
public:
    struct Fields
    {
        QString id;
        QString shopId;
        QString customerId;
        // Unset and empty are different states for the optional texts, and operator== tells them
        // apart.
        std::optional<QString> orderId;
        QString type;
        QString bank;
        QString bankPhone;
        QString imageUrl;
        Decimal amount;
        QString status;
        std::optional<QString> rejectReason;
        QDateTime createdAt;
        std::optional<QString> customerName;
        std::optional<QString> customerPhotoUrl;
        std::optional<QString> shopName;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Starts with empty texts, unset optionals and an invalid createdAt.
    PaymentProofModel() = default;
    explicit PaymentProofModel(Fields fields) : m(std::move(fields)) {}
    static PaymentProofModel fromMap(const QJsonObject &row);

    const QString &id() const { return m.id; }
    const QString &shopId() const { return m.shopId; }
    const QString &customerId() const { return m.customerId; }
    const std::optional<QString> &orderId() const { return m.orderId; }
    const QString &type() const { return m.type; }
    const QString &bank() const { return m.bank; }
    const QString &bankPhone() const { return m.bankPhone; }
    const QString &imageUrl() const { return m.imageUrl; }
    Decimal amount() const { return m.amount; }
    const QString &status() const { return m.status; }
    const std::optional<QString> &rejectReason() const { return m.rejectReason; }
    const QDateTime &createdAt() const { return m.createdAt; }
    const std::optional<QString> &customerName() const { return m.customerName; }
    const std::optional<QString> &customerPhotoUrl() const { return m.customerPhotoUrl; }
    const std::optional<QString> &shopName() const { return m.shopName; }
    // A reference into this model, so it must not outlive it; copy the struct to alter it.
    const Fields &fields() const { return m; }

    // The raw texts stay for what is sent back; these are what the app decides on.
    PaymentKind kind() const { return parsePaymentKind(m.type); }
    ProofStatus proofStatus() const { return parseProofStatus(m.status); }
    // Payment of an order; any other type is a debt repayment.
    bool isOrder() const;
    bool isPending() const;
    bool isRejected() const;

    friend bool operator==(const PaymentProofModel &, const PaymentProofModel &) = default;

private:
    Fields m;
};
