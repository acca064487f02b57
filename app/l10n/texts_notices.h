/*
 * Holds compile-time pairs of UTF-16 strings, Arabic first and French second, for what customers
 * and shops are told about orders, payments and debts, plus the labels of a printed receipt.
 * Nothing runs here: a message is taken by its constant's name, and where it holds %1 or %2 those
 * slots are to be filled before it is shown. Both languages of a constant use the same slots, so
 * one set of arguments serves either. The constants are inline, so many source files can include
 * the header and share one object per name.
 */
#pragma once

#include "l10n/text.h"

// Texts of the notifications and printed receipts.
namespace Texts {

// Notification catalogue
inline constexpr Text noticeOrderPreparing{u"طلبك قيد التحضير", u"Commande en préparation"};
inline constexpr Text noticeOrderReady{u"طلبك جاهز", u"Commande prête"};
// The Arabic adds that the order can be collected, which noticeOrderReady does not say, so the two
// are not interchangeable.
inline constexpr Text noticeYourOrderReady{u"طلبك جاهز للاستلام", u"Votre commande est prête"};
// The Arabic names the shop as the one refusing; noticeOrderRefused leaves the actor out in both
// languages.
inline constexpr Text noticeYourOrderRefused{u"تم رفض طلبك من المتجر", u"Votre commande a été refusée"};
inline constexpr Text noticeOrderRefused{u"تم رفض طلبك", u"Commande refusée"};
inline constexpr Text noticeShopReturnedOrder{u"أرجع المتجر طلبك", u"Le magasin a retourné votre commande"};
inline constexpr Text noticeOrderReturned{u"تم إرجاع طلبك", u"Commande retournée"};
inline constexpr Text noticePaymentConfirmed{u"تم تأكيد دفعتك ✓", u"Paiement confirmé ✓"};
inline constexpr Text noticeOrderAcceptedAfterPayment{u"تم قبول طلبك بعد تأكيد الدفع",
                                                      u"Commande acceptée après paiement"};
inline constexpr Text noticePaymentDeductedFromDebt{u"تم خصم دفعتك من الدين",
                                                    u"Paiement déduit de votre dette"};
inline constexpr Text noticePaymentRefused{u"تم رفض دفعتك", u"Paiement refusé"};
inline constexpr Text noticePaymentRefusedOrderCancelled{u"تم رفض الدفع وإلغاء الطلب",
                                                         u"Paiement refusé, commande annulée"};
inline constexpr Text noticeDebtPaymentRefused{u"تم رفض دفعة الدين", u"Paiement de dette refusé"};
inline constexpr Text noticeDebtBookOpened{u"تم فتح دفتر الدين", u"Carnet de dette ouvert"};
inline constexpr Text noticeDebtBookRequest{u"طلب دفتر الدين", u"Demande de carnet de dette"};
inline constexpr Text noticeClosingRequest{u"طلب إغلاق دفتر الدين", u"Demande de fermeture"};
inline constexpr Text noticeCreditDisabledForYou{u"تم تعطيل الشراء بالدين لك",
                                                 u"L'achat à crédit a été désactivé pour vous"};
inline constexpr Text noticeNewDebtRequest{u"طلب دين جديد", u"Nouvelle demande de dette"};
inline constexpr Text noticeDebtDeducted{u"خصم من دينك", u"Dette déduite"};
inline constexpr Text noticeRemovedFromShop{u"إزالة من متجر", u"Retrait du magasin"};
inline constexpr Text noticeNewProduct{u"منتج جديد", u"Nouveau produit"};
inline constexpr Text noticeNewMessage{u"رسالة جديدة", u"Nouveau message"};
inline constexpr Text noticeNewCreditOrder{u"طلب جديد بالدين", u"Nouvelle commande à crédit"};
inline constexpr Text noticeNewOrder{u"طلب جديد", u"Nouvelle commande"};
inline constexpr Text noticeRepaymentReceipt{u"إيصال سداد دين", u"Reçu de remboursement"};
inline constexpr Text noticeOrderDelivered{u"تم التسليم", u"Commande livrée"};
inline constexpr Text noticeCustomerConfirmedReceipt{u"أكّد الزبون استلام الطلب",
                                                     u"Le client a confirmé la réception"};
inline constexpr Text noticeDebtApproved{u"تمت الموافقة على الدين", u"Dette approuvée"};
inline constexpr Text noticeDebtRefused{u"تم رفض الدين", u"Dette refusée"};
// Shares its French with noticeDebtBookRequest but not its Arabic, so the French text alone cannot
// tell the two apart.
inline constexpr Text noticeDebtBookOpenRequest{u"طلب فتح دفتر دين", u"Demande de carnet de dette"};
// %1 is a bare number because the unit is written in the string: 20 gives "prête dans 20 min".
inline constexpr Text noticeOrderPreparingIn{u"يتم تحضير طلبك الآن — جاهز خلال %1 دقيقة",
                                             u"Votre commande est en préparation — prête dans %1 min"};
// The reason comes right after the colon, so an empty one would leave the sentence hanging;
// noticeOrderRefused is the form that needs no reason.
inline constexpr Text noticeOrderRefusedReason{u"تم رفض طلبك: %1", u"Commande refusée : %1"};
inline constexpr Text noticeOrderReturnedReason{u"تم إرجاع طلبك: %1", u"Commande retournée : %1"};
inline constexpr Text noticeShopOpenedBook{u"وافق %1 على فتح دفتر دين لك",
                                           u"%1 a ouvert un carnet de dette pour vous"};
inline constexpr Text noticeShopRefusedBookRequest{u"رفض %1 طلب دفتر الدين",
                                                   u"%1 a refusé votre demande de carnet de dette"};
inline constexpr Text noticeShopRefusedClosing{u"رفض %1 إغلاق دفتر الدين",
                                               u"%1 a refusé de fermer le carnet de dette"};
// %1 is the shop and %2 the amount. No currency is written in the string, so the amount has to
// bring its own unit.
inline constexpr Text noticeShopAsksDebt{u"طلب %1 تسجيل دين بقيمة %2 — يرجى الموافقة أو الرفض",
                                         u"%1 demande une dette de %2 — approuvez ou refusez"};
// Here %1 is the amount, not the shop as in noticeShopAsksDebt; a name passed first would read as
// the sum deducted.
inline constexpr Text noticeShopDeductedFromDebt{u"خصم المتجر %1 من دينك",
                                                 u"Le magasin a déduit %1 de votre dette"};
inline constexpr Text noticeRemovedFromShopNamed{u"تمت إزالتك من متجر %1",
                                                 u"Vous avez été retiré du magasin %1"};
inline constexpr Text noticeSentImage{u"%1 أرسل صورة", u"%1 a envoyé une image"};
// The Arabic says "worth" where the French has a colon, yet the customer stays %1 and the amount
// %2 in both.
inline constexpr Text noticeCreditOrderFrom{u"طلب بالدين من %1 بقيمة %2", u"Commande à crédit de %1 : %2"};
inline constexpr Text noticeOrderFrom{u"طلب جديد من %1 بقيمة %2", u"Nouvelle commande de %1 : %2"};
inline constexpr Text noticeCustomerSentReceipt{u"أرسل %1 إيصال سداد بقيمة %2", u"%1 a envoyé un reçu de %2"};
inline constexpr Text noticeCustomerApprovedDebt{u"وافق %1 على دين بقيمة %2",
                                                 u"%1 a approuvé une dette de %2"};
inline constexpr Text noticeCustomerRefusedDebt{u"رفض %1 دين بقيمة %2", u"%1 a refusé une dette de %2"};
inline constexpr Text noticeCustomerAsksBook{u"يطلب %1 فتح دفتر دين — حدّد السقف والمدة",
                                             u"%1 demande l'ouverture d'un carnet — fixez le plafond"};
// %1 is the shop and %2 the product, so swapping them would announce a product that added a shop.
inline constexpr Text noticeShopAddedProduct{u"أضاف %1 منتجاً جديداً: %2",
                                             u"%1 a ajouté un nouveau produit : %2"};

// Receipt service
inline constexpr Text receiptOrderNumber{u"رقم الطلب", u"Commande"};
// The receipt labels end without a colon or space, so the layout that sets a value beside them has
// to supply the gap.
inline constexpr Text receiptCustomer{u"الزبون", u"Client"};
inline constexpr Text receiptPhone{u"الهاتف", u"Téléphone"};
inline constexpr Text receiptPayment{u"الدفع", u"Paiement"};

} // namespace Texts
