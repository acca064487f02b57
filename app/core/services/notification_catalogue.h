#pragma once

#include "core/utils/decimal.h"

#include <QString>
#include <QVariantMap>

// One notification as one user sends it to another through the "notify" server function.
struct NotificationMessage
{
    QString userId; // the recipient
    QString type;
    QString title;
    QString body;
    QVariantMap data; // always holds "route"
};

// Every notification the shop and customer sides send each other. Titles and bodies are written in
// the sender's current interface language; the recipient shows them as stored. Amounts are rounded
// to whole numbers. Names are the sender's as the caller knows it ("" while unknown). Nothing else
// in the app composes notification texts.
namespace notification_catalogue {

// Shop to customer.
NotificationMessage orderPreparing(const QString &customerId, const QString &orderId, int minutes);
NotificationMessage orderReady(const QString &customerId, const QString &orderId);
NotificationMessage orderRejected(const QString &customerId, const QString &orderId, const QString &reason);
NotificationMessage orderReturned(const QString &customerId, const QString &orderId, const QString &reason);
// `orderProof`: the proof paid an order (type "order"), else it repaid a debt.
NotificationMessage paymentConfirmed(const QString &customerId, bool orderProof);
NotificationMessage paymentRejected(const QString &customerId, bool orderProof);
NotificationMessage creditOpened(const QString &customerId, const QString &shopId, const QString &shopName);
NotificationMessage creditRejected(const QString &customerId, const QString &shopName);
NotificationMessage closeLedgerRejected(const QString &customerId, const QString &shopId,
                                        const QString &shopName);
NotificationMessage creditDisabled(const QString &customerId, const QString &shopId);
NotificationMessage debtRequest(const QString &customerId, const QString &shopName, Decimal amount);
NotificationMessage debtDeducted(const QString &customerId, Decimal amount);
NotificationMessage removedFromShop(const QString &customerId, const QString &shopName);
NotificationMessage newProduct(const QString &customerId, const QString &shopId, const QString &productId,
                               const QString &shopName, const QString &productNameAr,
                               const QString &productNameFr);
// A chat message: its text, or for an image the sender's name in the body.
NotificationMessage shopMessage(const QString &customerId, const QString &shopId, const QString &shopName,
                                const QString &text, bool image);

// Customer to shop (the shop's id is its owner's user id).
NotificationMessage newCreditOrder(const QString &shopId, const QString &orderId, const QString &customerName,
                                   Decimal cartTotal);
NotificationMessage newTransferOrder(const QString &shopId, const QString &orderId,
                                     const QString &customerName, Decimal proofAmount);
NotificationMessage paymentProof(const QString &shopId, const QString &customerName, Decimal amount);
NotificationMessage orderCompleted(const QString &shopId, const QString &orderId);
NotificationMessage debtApproved(const QString &shopId, const QString &customerName, Decimal amount);
NotificationMessage debtRejected(const QString &shopId, const QString &customerName, Decimal amount);
NotificationMessage creditOpenRequest(const QString &shopId, const QString &customerName);
NotificationMessage customerMessage(const QString &shopId, const QString &customerName, const QString &text,
                                    bool image);

} // namespace notification_catalogue
