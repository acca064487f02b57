#pragma once

#include "core/utils/decimal.h"

#include "data/models/payment_kind.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

class PaymentProofModel;

// What the payment form is opened with: what is paid, to which shop, how much, and whether a
// pending proof is being corrected. The route carries it as it is; the form reads its fields.
struct PaymentRequest
{
    PaymentKind kind = PaymentKind::Order;
    QString shopId;
    std::optional<QString> shopName;
    std::optional<QString> orderId;
    Decimal amount;
    // Part of an order may go on the customer's credit, up to what remains of it.
    bool creditAvailable = false;
    Decimal creditRemaining;
    // What an edited order already has on credit: the form asks only for the rest, and a part
    // paid now adds its credit to this.
    Decimal creditHeld;
    // The order is placed only when the proof is sent.
    bool draft = false;
    // The customer changed an order the shop had already accepted.
    bool editing = false;
    // The pending proof being corrected, with what it said.
    std::optional<QString> proofId;
    std::optional<QString> bank;
    std::optional<QString> bankPhone;
    std::optional<QString> imageUrl;
    // The order was refused until the debt is paid: the form says so on opening.
    bool payDebtFirst = false;

    // A repayment of what is owed to a shop.
    static PaymentRequest debtRepayment(const QString &shopId, const QString &shopName, Decimal amount);
    // A correction of a pending proof, as the proof stands (without the shop's name).
    static PaymentRequest correction(const PaymentProofModel &proof);

    bool isOrder() const { return kind == PaymentKind::Order; }
    bool isCorrection() const { return proofId.has_value(); }

    // The request as the named values it carries, for logs and for reading a route's argument
    // (a QVariant holding a request converts to this map).
    QVariantMap toMap() const;
    QVariant toVariant() const;

    friend bool operator==(const PaymentRequest &, const PaymentRequest &) = default;
};

Q_DECLARE_METATYPE(PaymentRequest)
