/*
 * Composes the notifications a shop and its customers send each other; each function only returns
 * a filled NotificationMessage and sends nothing itself. The public functions choose type, title,
 * body and route, and all end in make(), directly or through message() for chat, so the route
 * enters the data in one place. Small helpers build the recurring data maps, the amount text and
 * the route of a proof. No state is kept here.
 */
#include "core/services/notification_catalogue.h"

#include "core/navigation/route_names.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_notices.h"

using namespace Qt::StringLiterals;

namespace notification_catalogue {

namespace {

// The route is inserted last, so it replaces any "route" entry already in `data`. The map is taken
// by value and moved on, so callers can pass a temporary one or none. `type` is read as Latin-1,
// which fits the ASCII literals passed here.
NotificationMessage make(const QString &to, const char *type, const QString &title, const QString &body,
                         const QString &route, QVariantMap data = {})
{
    data.insert(QStringLiteral("route"), route);
    return {to, QString::fromLatin1(type), title, body, std::move(data)};
}

QVariantMap orderData(const QString &orderId)
{
    return {{QStringLiteral("order_id"), orderId}};
}

// The key is "shopId" here, while orderData() writes "order_id" and shopMessage() writes
// "shop_id": a reader of the data has to use the exact spelling of that kind of message.
QVariantMap shopData(const QString &shopId)
{
    return {{QStringLiteral("shopId"), shopId}};
}

// Bodies are stored and pushed as plain text.
QString um(Decimal amount)
{
    return Bidi::strip(Fmt::wholeMoney(amount));
}

// Shared by the confirmed and the refused payment notices, so both lead to the same route for the
// same kind of proof.
QString proofRoute(bool orderProof)
{
    return orderProof ? Routes::customerOrders : Routes::customerDebts;
}

} // namespace

NotificationMessage orderPreparing(const QString &customerId, const QString &orderId, int minutes)
{
    const QString m = QString::number(minutes);
    return make(customerId, "order_preparing", Texts::noticeOrderPreparing(),
                Texts::noticeOrderPreparingIn().arg(m), Routes::customerOrders, orderData(orderId));
}

NotificationMessage orderReady(const QString &customerId, const QString &orderId)
{
    return make(customerId, "order_ready", Texts::noticeOrderReady(), Texts::noticeYourOrderReady(),
                Routes::customerOrders, orderData(orderId));
}

NotificationMessage orderRejected(const QString &customerId, const QString &orderId, const QString &reason)
{
    // An empty reason selects a complete sentence of its own. Any other reason, even one of spaces
    // only, is inserted as it stands.
    const QString body =
        reason.isEmpty() ? Texts::noticeYourOrderRefused() : Texts::noticeOrderRefusedReason().arg(reason);
    return make(customerId, "order_rejected", Texts::noticeOrderRefused(), body, Routes::customerOrders,
                orderData(orderId));
}

NotificationMessage orderReturned(const QString &customerId, const QString &orderId, const QString &reason)
{
    const QString body =
        reason.isEmpty() ? Texts::noticeShopReturnedOrder() : Texts::noticeOrderReturnedReason().arg(reason);
    return make(customerId, "order_returned", Texts::noticeOrderReturned(), body, Routes::customerOrders,
                orderData(orderId));
}

NotificationMessage paymentConfirmed(const QString &customerId, bool orderProof)
{
    return make(customerId, "payment_confirmed", Texts::noticePaymentConfirmed(),
                orderProof ? Texts::noticeOrderAcceptedAfterPayment()
                           : Texts::noticePaymentDeductedFromDebt(),
                proofRoute(orderProof));
}

NotificationMessage paymentRejected(const QString &customerId, bool orderProof)
{
    // Type and title are the same for both kinds of proof, so only the body and the route tell a
    // refused order payment from a refused debt payment.
    return make(customerId, "payment_rejected", Texts::noticePaymentRefused(),
                orderProof ? Texts::noticePaymentRefusedOrderCancelled() : Texts::noticeDebtPaymentRefused(),
                proofRoute(orderProof));
}

NotificationMessage creditOpened(const QString &customerId, const QString &shopId, const QString &shopName)
{
    return make(customerId, "credit_opened", Texts::noticeDebtBookOpened(),
                Texts::noticeShopOpenedBook().arg(shopName), Routes::customerDebts, shopData(shopId));
}

NotificationMessage creditRejected(const QString &customerId, const QString &shopName)
{
    // No shop id is passed, so the data holds only the route; creditOpened() does carry the id.
    return make(customerId, "credit_rejected", Texts::noticeDebtBookRequest(),
                Texts::noticeShopRefusedBookRequest().arg(shopName), Routes::customerDebts);
}

NotificationMessage closeLedgerRejected(const QString &customerId, const QString &shopId,
                                        const QString &shopName)
{
    return make(customerId, "close_ledger_rejected", Texts::noticeClosingRequest(),
                Texts::noticeShopRefusedClosing().arg(shopName), Routes::customerDebts, shopData(shopId));
}

NotificationMessage creditDisabled(const QString &customerId, const QString &shopId)
{
    // The body takes no shop name: only the id in the data identifies the shop.
    return make(customerId, "credit_disabled", Texts::debtBookClosed(), Texts::noticeCreditDisabledForYou(),
                Routes::customerDebts, shopData(shopId));
}

NotificationMessage debtRequest(const QString &customerId, const QString &shopName, Decimal amount)
{
    // The two-argument arg() fills both placeholders in one pass, so a shop name that happens to
    // contain "%2" stays as typed; chained calls would put the amount into the name. The other
    // bodies with a name and an amount rely on the same form.
    return make(customerId, "debt_request", Texts::noticeNewDebtRequest(),
                Texts::noticeShopAsksDebt().arg(shopName, um(amount)), Routes::customerDebts);
}

NotificationMessage debtDeducted(const QString &customerId, Decimal amount)
{
    return make(customerId, "debt_deducted", Texts::noticeDebtDeducted(),
                Texts::noticeShopDeductedFromDebt().arg(um(amount)), Routes::customerDebts);
}

NotificationMessage removedFromShop(const QString &customerId, const QString &shopName)
{
    return make(customerId, "removed_from_shop", Texts::noticeRemovedFromShop(),
                Texts::noticeRemovedFromShopNamed().arg(shopName), Routes::customerShops);
}

NotificationMessage newProduct(const QString &customerId, const QString &shopId, const QString &productId,
                               const QString &shopName, const QString &productNameAr,
                               const QString &productNameFr)
{
    // The product name is chosen by the sender's language, Arabic or else French, and becomes part
    // of the stored body, so the recipient sees that choice whatever their own language is.
    return make(customerId, "new_product", Texts::noticeNewProduct(),
                Texts::noticeShopAddedProduct().arg(shopName, InterfaceLanguage::isArabic() ? productNameAr
                                                                                            : productNameFr),
                Routes::customerCatalog,
                {{QStringLiteral("shopId"), shopId}, {QStringLiteral("productId"), productId}});
}

namespace {

// Common form of the chat notices in both directions. For an image the body is built from the
// sender's name and `text` is dropped even when it is not empty; otherwise the body is the text
// alone and the name goes unused here.
NotificationMessage message(const QString &to, const QString &senderName, const QString &text, bool image,
                            const QString &route, QVariantMap data)
{
    return make(to, "new_message", Texts::noticeNewMessage(),
                image ? Texts::noticeSentImage().arg(senderName) : text, route, std::move(data));
}

} // namespace

NotificationMessage shopMessage(const QString &customerId, const QString &shopId, const QString &shopName,
                                const QString &text, bool image)
{
    // The name goes into the data as well, since for a text message neither the title nor the body
    // names the shop.
    return message(customerId, shopName, text, image, Routes::customerMessagesChat,
                   {{QStringLiteral("shop_id"), shopId}, {QStringLiteral("shop_name"), shopName}});
}

NotificationMessage newCreditOrder(const QString &shopId, const QString &orderId, const QString &customerName,
                                   Decimal cartTotal)
{
    // Shares the type "new_order" with newTransferOrder(), but has its own title and repeats the
    // order id under "highlightOrderId", which the transfer form leaves out.
    return make(shopId, "new_order", Texts::noticeNewCreditOrder(),
                Texts::noticeCreditOrderFrom().arg(customerName, um(cartTotal)), Routes::shopOrders,
                {{QStringLiteral("order_id"), orderId}, {QStringLiteral("highlightOrderId"), orderId}});
}

NotificationMessage newTransferOrder(const QString &shopId, const QString &orderId,
                                     const QString &customerName, Decimal proofAmount)
{
    return make(shopId, "new_order", Texts::noticeNewOrder(),
                Texts::noticeOrderFrom().arg(customerName, um(proofAmount)), Routes::shopOrders,
                orderData(orderId));
}

NotificationMessage paymentProof(const QString &shopId, const QString &customerName, Decimal amount)
{
    return make(shopId, "payment_proof", Texts::noticeRepaymentReceipt(),
                Texts::noticeCustomerSentReceipt().arg(customerName, um(amount)), Routes::shopDebts,
                {{QStringLiteral("tab"), QStringLiteral("pending")}});
}

NotificationMessage orderCompleted(const QString &shopId, const QString &orderId)
{
    return make(shopId, "order_completed", Texts::noticeOrderDelivered(),
                Texts::noticeCustomerConfirmedReceipt(), Routes::shopOrders, orderData(orderId));
}

NotificationMessage debtApproved(const QString &shopId, const QString &customerName, Decimal amount)
{
    // Approved and refused debts both lead to the clients route with nothing else in the data, so
    // the type and the texts carry the difference.
    return make(shopId, "debt_approved", Texts::noticeDebtApproved(),
                Texts::noticeCustomerApprovedDebt().arg(customerName, um(amount)), Routes::shopClients);
}

NotificationMessage debtRejected(const QString &shopId, const QString &customerName, Decimal amount)
{
    return make(shopId, "debt_rejected", Texts::noticeDebtRefused(),
                Texts::noticeCustomerRefusedDebt().arg(customerName, um(amount)), Routes::shopClients);
}

NotificationMessage creditOpenRequest(const QString &shopId, const QString &customerName)
{
    return make(shopId, "credit_open_request", Texts::noticeDebtBookOpenRequest(),
                Texts::noticeCustomerAsksBook().arg(customerName), Routes::shopClients);
}

NotificationMessage customerMessage(const QString &shopId, const QString &customerName, const QString &text,
                                    bool image)
{
    // The empty map still gains its route in make(); unlike shopMessage(), the data does not say
    // who wrote.
    return message(shopId, customerName, text, image, Routes::shopMessages, {});
}

} // namespace notification_catalogue
