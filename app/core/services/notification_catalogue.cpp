#include "core/services/notification_catalogue.h"

#include "l10n/interface_language.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace notification_catalogue {

namespace {

using InterfaceLanguage::pick;

const QString kCustomerOrders = QStringLiteral("/customer/orders");
const QString kCustomerDebts = QStringLiteral("/customer/debts");
const QString kShopOrders = QStringLiteral("/shop/orders");
const QString kShopClients = QStringLiteral("/shop/clients");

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

QVariantMap shopData(const QString &shopId)
{
    return {{QStringLiteral("shopId"), shopId}};
}

QString um(double amount)
{
    return wholeAmount(amount) + QStringLiteral(" UM");
}

QString proofRoute(bool orderProof)
{
    return orderProof ? kCustomerOrders : kCustomerDebts;
}

} // namespace

QString wholeAmount(double amount)
{
    return QString::number(static_cast<qint64>(std::llround(amount)));
}

NotificationMessage orderPreparing(const QString &customerId, const QString &orderId, int minutes)
{
    const QString m = QString::number(minutes);
    return make(customerId, "order_preparing", pick(u"طلبك قيد التحضير"_s, u"Commande en préparation"_s),
                pick(u"يتم تحضير طلبك الآن — جاهز خلال "_s + m + u" دقيقة"_s,
                     u"Votre commande est en préparation — prête dans "_s + m + u" min"_s),
                kCustomerOrders, orderData(orderId));
}

NotificationMessage orderReady(const QString &customerId, const QString &orderId)
{
    return make(customerId, "order_ready", pick(u"طلبك جاهز"_s, u"Commande prête"_s),
                pick(u"طلبك جاهز للاستلام"_s, u"Votre commande est prête"_s), kCustomerOrders,
                orderData(orderId));
}

NotificationMessage orderRejected(const QString &customerId, const QString &orderId, const QString &reason)
{
    const QString body = reason.isEmpty()
                             ? pick(u"تم رفض طلبك من المتجر"_s, u"Votre commande a été refusée"_s)
                             : pick(u"تم رفض طلبك: "_s + reason, u"Commande refusée : "_s + reason);
    return make(customerId, "order_rejected", pick(u"تم رفض طلبك"_s, u"Commande refusée"_s), body,
                kCustomerOrders, orderData(orderId));
}

NotificationMessage orderReturned(const QString &customerId, const QString &orderId, const QString &reason)
{
    const QString body = reason.isEmpty()
                             ? pick(u"أرجع المتجر طلبك"_s, u"Le magasin a retourné votre commande"_s)
                             : pick(u"تم إرجاع طلبك: "_s + reason, u"Commande retournée : "_s + reason);
    return make(customerId, "order_returned", pick(u"تم إرجاع طلبك"_s, u"Commande retournée"_s), body,
                kCustomerOrders, orderData(orderId));
}

NotificationMessage paymentConfirmed(const QString &customerId, bool orderProof)
{
    return make(customerId, "payment_confirmed", pick(u"تم تأكيد دفعتك ✓"_s, u"Paiement confirmé ✓"_s),
                orderProof ? pick(u"تم قبول طلبك بعد تأكيد الدفع"_s, u"Commande acceptée après paiement"_s)
                           : pick(u"تم خصم دفعتك من الدين"_s, u"Paiement déduit de votre dette"_s),
                proofRoute(orderProof));
}

NotificationMessage paymentRejected(const QString &customerId, bool orderProof)
{
    return make(customerId, "payment_rejected", pick(u"تم رفض دفعتك"_s, u"Paiement refusé"_s),
                orderProof ? pick(u"تم رفض الدفع وإلغاء الطلب"_s, u"Paiement refusé, commande annulée"_s)
                           : pick(u"تم رفض دفعة الدين"_s, u"Paiement de dette refusé"_s),
                proofRoute(orderProof));
}

NotificationMessage creditOpened(const QString &customerId, const QString &shopId, const QString &shopName)
{
    return make(customerId, "credit_opened", pick(u"تم فتح دفتر الدين"_s, u"Carnet de dette ouvert"_s),
                pick(u"وافق "_s + shopName + u" على فتح دفتر دين لك"_s,
                     shopName + u" a ouvert un carnet de dette pour vous"_s),
                kCustomerDebts, shopData(shopId));
}

NotificationMessage creditRejected(const QString &customerId, const QString &shopName)
{
    return make(customerId, "credit_rejected", pick(u"طلب دفتر الدين"_s, u"Demande de carnet de dette"_s),
                pick(u"رفض "_s + shopName + u" طلب دفتر الدين"_s,
                     shopName + u" a refusé votre demande de carnet de dette"_s),
                kCustomerDebts);
}

NotificationMessage closeLedgerRejected(const QString &customerId, const QString &shopId,
                                        const QString &shopName)
{
    return make(customerId, "close_ledger_rejected",
                pick(u"طلب إغلاق دفتر الدين"_s, u"Demande de fermeture"_s),
                pick(u"رفض "_s + shopName + u" إغلاق دفتر الدين"_s,
                     shopName + u" a refusé de fermer le carnet de dette"_s),
                kCustomerDebts, shopData(shopId));
}

NotificationMessage creditDisabled(const QString &customerId, const QString &shopId)
{
    return make(customerId, "credit_disabled", pick(u"إغلاق دفتر الدين"_s, u"Carnet de dette fermé"_s),
                pick(u"تم تعطيل الشراء بالدين لك"_s, u"L'achat à crédit a été désactivé pour vous"_s),
                kCustomerDebts, shopData(shopId));
}

NotificationMessage debtRequest(const QString &customerId, const QString &shopName, double amount)
{
    return make(
        customerId, "debt_request", pick(u"طلب دين جديد"_s, u"Nouvelle demande de dette"_s),
        pick(u"طلب "_s + shopName + u" تسجيل دين بقيمة "_s + um(amount) + u" — يرجى الموافقة أو الرفض"_s,
             shopName + u" demande une dette de "_s + um(amount) + u" — approuvez ou refusez"_s),
        kCustomerDebts);
}

NotificationMessage debtDeducted(const QString &customerId, double amount)
{
    return make(customerId, "debt_deducted", pick(u"خصم من دينك"_s, u"Dette déduite"_s),
                pick(u"خصم المتجر "_s + um(amount) + u" من دينك"_s,
                     u"Le magasin a déduit "_s + um(amount) + u" de votre dette"_s),
                kCustomerDebts);
}

NotificationMessage removedFromShop(const QString &customerId, const QString &shopName)
{
    return make(customerId, "removed_from_shop", pick(u"إزالة من متجر"_s, u"Retrait du magasin"_s),
                pick(u"تمت إزالتك من متجر "_s + shopName, u"Vous avez été retiré du magasin "_s + shopName),
                QStringLiteral("/customer/shops"));
}

NotificationMessage newProduct(const QString &customerId, const QString &shopId, const QString &productId,
                               const QString &shopName, const QString &productNameAr,
                               const QString &productNameFr)
{
    return make(customerId, "new_product", pick(u"منتج جديد"_s, u"Nouveau produit"_s),
                pick(u"أضاف "_s + shopName + u" منتجاً جديداً: "_s + productNameAr,
                     shopName + u" a ajouté un nouveau produit : "_s + productNameFr),
                QStringLiteral("/customer/catalog"),
                {{QStringLiteral("shopId"), shopId}, {QStringLiteral("productId"), productId}});
}

namespace {

NotificationMessage message(const QString &to, const QString &senderName, const QString &text, bool image,
                            const QString &route, QVariantMap data)
{
    return make(to, "new_message", pick(u"رسالة جديدة"_s, u"Nouveau message"_s),
                image ? pick(senderName + u" أرسل صورة"_s, senderName + u" a envoyé une image"_s) : text,
                route, std::move(data));
}

} // namespace

NotificationMessage shopMessage(const QString &customerId, const QString &shopId, const QString &shopName,
                                const QString &text, bool image)
{
    return message(customerId, shopName, text, image, QStringLiteral("/customer/messages/chat"),
                   {{QStringLiteral("shop_id"), shopId}, {QStringLiteral("shop_name"), shopName}});
}

NotificationMessage newCreditOrder(const QString &shopId, const QString &orderId, const QString &customerName,
                                   double cartTotal)
{
    return make(shopId, "new_order", pick(u"طلب جديد بالدين"_s, u"Nouvelle commande à crédit"_s),
                pick(u"طلب بالدين من "_s + customerName + u" بقيمة "_s + um(cartTotal),
                     u"Commande à crédit de "_s + customerName + u" : "_s + um(cartTotal)),
                kShopOrders,
                {{QStringLiteral("order_id"), orderId}, {QStringLiteral("highlightOrderId"), orderId}});
}

NotificationMessage newTransferOrder(const QString &shopId, const QString &orderId,
                                     const QString &customerName, double proofAmount)
{
    return make(shopId, "new_order", pick(u"طلب جديد"_s, u"Nouvelle commande"_s),
                pick(u"طلب جديد من "_s + customerName + u" بقيمة "_s + um(proofAmount),
                     u"Nouvelle commande de "_s + customerName + u" : "_s + um(proofAmount)),
                kShopOrders, orderData(orderId));
}

NotificationMessage paymentProof(const QString &shopId, const QString &customerName, double amount)
{
    return make(shopId, "payment_proof", pick(u"إيصال سداد دين"_s, u"Reçu de remboursement"_s),
                pick(u"أرسل "_s + customerName + u" إيصال سداد بقيمة "_s + um(amount),
                     customerName + u" a envoyé un reçu de "_s + um(amount)),
                QStringLiteral("/shop/debts"), {{QStringLiteral("tab"), QStringLiteral("pending")}});
}

NotificationMessage orderCompleted(const QString &shopId, const QString &orderId)
{
    return make(shopId, "order_completed", pick(u"تم التسليم"_s, u"Commande livrée"_s),
                pick(u"أكّد الزبون استلام الطلب"_s, u"Le client a confirmé la réception"_s), kShopOrders,
                orderData(orderId));
}

NotificationMessage debtApproved(const QString &shopId, const QString &customerName, double amount)
{
    return make(shopId, "debt_approved", pick(u"تمت الموافقة على الدين"_s, u"Dette approuvée"_s),
                pick(u"وافق "_s + customerName + u" على دين بقيمة "_s + um(amount),
                     customerName + u" a approuvé une dette de "_s + um(amount)),
                kShopClients);
}

NotificationMessage debtRejected(const QString &shopId, const QString &customerName, double amount)
{
    return make(shopId, "debt_rejected", pick(u"تم رفض الدين"_s, u"Dette refusée"_s),
                pick(u"رفض "_s + customerName + u" دين بقيمة "_s + um(amount),
                     customerName + u" a refusé une dette de "_s + um(amount)),
                kShopClients);
}

NotificationMessage creditOpenRequest(const QString &shopId, const QString &customerName)
{
    return make(shopId, "credit_open_request", pick(u"طلب فتح دفتر دين"_s, u"Demande de carnet de dette"_s),
                pick(u"يطلب "_s + customerName + u" فتح دفتر دين — حدّد السقف والمدة"_s,
                     customerName + u" demande l'ouverture d'un carnet — fixez le plafond"_s),
                kShopClients);
}

NotificationMessage customerMessage(const QString &shopId, const QString &customerName, const QString &text,
                                    bool image)
{
    return message(shopId, customerName, text, image, QStringLiteral("/shop/messages"), {});
}

} // namespace notification_catalogue
