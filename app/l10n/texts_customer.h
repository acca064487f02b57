/*
 * Provides the wording for the customer's side: the cart, catalogue, orders, payments, debts,
 * joined shops and statistics. Some entries are whole sentences, some have a %1 to fill, and
 * others are fragments that gain their meaning once a value is joined to them. The spaces at the
 * edges of the fragments are part of the text, so trimming them runs words together. Screens that
 * need shared words take them from texts_common.h, which adds to the same namespace.
 */
#pragma once

#include "l10n/text.h"

// Texts of the customer's screens.
namespace Texts {

// Cart screen
inline constexpr Text cart{u"السلة", u"Panier"};
inline constexpr Text cartEmpty{u"السلة فارغة", u"Panier vide"};
inline constexpr Text noteForShopOptional{u"ملاحظة للمتجر (اختياري)", u"Note pour le magasin (optionnel)"};
// Asks for the line to be removed because the product itself is gone. outOfStock describes a
// product that still exists with nothing left, and onlyLeftAdjustQuantity in texts_common.h one
// whose quantity can still be lowered.
inline constexpr Text productNoLongerAvailable{u"لم يعد هذا المنتج متوفراً — احذفه من السلة",
                                               u"Ce produit n'est plus disponible — retirez-le"};
// %1: the new price with its unit.
inline constexpr Text priceChanged{u"تغيّر السعر إلى %1", u"Le prix a changé : %1"};
inline constexpr Text editingOrder{u"أنت تعدّل طلباً", u"Vous modifiez une commande"};
inline constexpr Text placeOrder{u"إرسال الطلب", u"Passer la commande"};
// Same French as save in texts_common.h, but the Arabic names the changes being saved. It fits an
// order being edited, as editingOrder announces, while placeOrder sends a new one.
inline constexpr Text saveChanges{u"حفظ التغييرات", u"Enregistrer"};
inline constexpr Text addedToCart{u"تمت الإضافة إلى السلة", u"Ajouté au panier"};

// Catalog product card
inline constexpr Text discountPrefix{u"خصم ", u"Remise "};
inline constexpr Text outOfStock{u"نفد المخزون", u"Rupture de stock"};
inline constexpr Text addToCart{u"أضف للسلة", u"Ajouter au panier"};

// Catalog shop header
inline constexpr Text acceptedOrders{u"الطلبات المقبولة", u"Commandes acceptées"};
inline constexpr Text totalDebt{u"إجمالي الدين", u"Dette totale"};
inline constexpr Text debtCeiling{u"سقف الدين", u"Plafond de dette"};
// The number goes inside the sentence and the noun after it does not change with it: 12 gives
// "Expire dans 12 jours". An expiry already past has its own wording in expiredSuffix.
inline constexpr Text expiresInDays{u"ينتهي خلال %1 يوم", u"Expire dans %1 jours"};
inline constexpr Text settleDebt{u"تسوية الدين", u"Régler la dette"};
// Shown for a request the customer has made and the shop has not answered; requestBookOpening is
// the action that makes one. debtBookOffer goes the other way, from the shop to the customer.
inline constexpr Text debtBookRequestPending{u"طلب دفتر الدين قيد الانتظار",
                                             u"Demande de carnet de dette en attente"};
inline constexpr Text requestBookOpening{u"طلب فتح دفتر الدين", u"Demander l'ouverture du carnet"};
inline constexpr Text reasonAlwaysClosed{u"المتجر مغلق دائماً رغم ظهوره مفتوحاً",
                                         u"Magasin toujours fermé bien qu’affiché ouvert"};
inline constexpr Text reasonFakeProducts{u"منتجات وهمية", u"Produits fictifs"};
inline constexpr Text reasonFakeShopInfo{u"معلومات وهمية أو انتحال شخصية محل أعرفه",
                                         u"Fausses informations ou usurpation d’un magasin"};

// Customer catalog screen
inline constexpr Text catalogue{u"الكتالوج", u"Catalogue"};

// Customer debts cards
inline constexpr Text pay{u"سداد الدين", u"Payer"};
// Arabic has one word for a request and an order, so this entry and editOrder are identical in
// Arabic; in French they are "la demande" and "la commande". Swapping them goes unseen unless the
// screen is checked in French.
inline constexpr Text editRequest{u"تعديل الطلب", u"Modifier la demande"};
// Related to cancelOrder as editRequest is to editOrder: the same Arabic, a different French noun.
// Cancelling a request and cancelling an order are separate actions, so keep both entries.
inline constexpr Text cancelRequest{u"إلغاء الطلب", u"Annuler la demande"};

// Customer debts screen
inline constexpr Text repaymentRequests{u"طلبات السداد", u"Demandes de remboursement"};
// These requests wait for the customer's own approval, as the Arabic says outright. The French
// says that they are pending without saying on whom.
inline constexpr Text pendingDebtRequests{u"طلبات دين بانتظار موافقتك", u"Demandes de dette en attente"};
inline constexpr Text noRepaymentRequests{u"لا توجد طلبات سداد", u"Aucune demande de remboursement"};

// Customer home screen
inline constexpr Text home{u"الرئيسية", u"Accueil"};
inline constexpr Text myStats{u"إحصائياتي", u"Mes statistiques"};
inline constexpr Text seeDetailsAndStats{u"عرض التفاصيل والإحصائيات", u"Voir les détails et statistiques"};

// Customer orders screen
inline constexpr Text myOrders{u"طلباتي", u"Mes commandes"};
// "Receipt" here means that the goods were received, as in confirmReceipt. In uploadPaymentReceipt
// and sendPaymentReceipt it means the proof of a bank transfer, so translate by the sense and not
// by the shared word.
inline constexpr Text receiptConfirmed{u"تم تأكيد الاستلام", u"Réception confirmée"};

// Customer orders screen order card
inline constexpr Text editOrder{u"تعديل الطلب", u"Modifier la commande"};
inline constexpr Text cancelOrder{u"إلغاء الطلب", u"Annuler la commande"};
inline constexpr Text confirmReceipt{u"تأكيد التسليم", u"Confirmer la réception"};

// Customer payments screen
inline constexpr Text myPayments{u"مدفوعاتي", u"Mes paiements"};

// Customer payments screen card
inline constexpr Text orderPayment{u"دفع طلب", u"Paiement commande"};

// Customer profile screen
inline constexpr Text myQrCode{u"رمز QR الخاص بي", u"Mon code QR"};
inline constexpr Text showCodeToShop{u"اعرض هذا الرمز للمحل عند الشراء",
                                     u"Montrez ce code au magasin lors de l'achat"};

// Customer shop card
inline constexpr Text log{u"السجل", u"Journal"};
inline constexpr Text leaveShop{u"مغادرة المتجر", u"Quitter le magasin"};
// Made to follow other text directly: it brings its own leading space and parentheses. Adding this
// and then ceilingExceededSuffix gives " (Expiré) (Plafond dépassé)" with correct spacing.
inline constexpr Text expiredSuffix{u" (منتهي)", u" (Expiré)"};
// Uses the same word for the ceiling as debtCeiling, "Plafond" in French, so the warning can be
// matched with the figure it refers to. Rename the two together.
inline constexpr Text ceilingExceededSuffix{u" (تجاوز السقف)", u" (Plafond dépassé)"};
inline constexpr Text debtBookOffer{u"عرض دفتر دين من المتجر", u"Offre de carnet de dette"};

// Customer shops screen
inline constexpr Text myShops{u"محلاتي", u"Mes magasins"};
inline constexpr Text joinShop{u"الانضمام لمتجر", u"Rejoindre un magasin"};
inline constexpr Text cannotLeaveWithDebt{
    u"لا يمكنك مغادرة المتجر قبل تسوية دينك",
    u"Vous ne pouvez pas quitter le magasin avant de régler votre dette"};
// States as a fact that no debt is left and then asks for confirmation, so it is true only for a
// zero balance. With a debt remaining, cannotLeaveWithDebt is the text that applies.
inline constexpr Text leaveShopNoDebtConfirm{
    u"ليس عليك دين في هذا المتجر. هل تريد المغادرة الآن؟",
    u"Vous n'avez aucune dette dans ce magasin. Partir maintenant ?"};
inline constexpr Text leftShop{u"تمت مغادرة المتجر", u"Vous avez quitté le magasin"};
inline constexpr Text debtBookRequestSent{u"تم إرسال طلب دفتر الدين", u"Demande de carnet de dette envoyée"};

// Customer shop log screen
// Said in place of the history, or above the entries it showed before, when a read of it failed.
inline constexpr Text shopLogUnavailable{u"تعذّر تحميل سجل المحل",
                                         u"Impossible de charger l'historique du magasin"};

// Customer stats screen
inline constexpr Text exportStatement{u"تصدير كشف حساب", u"Exporter le relevé"};
// Goes after the number, and the spacing differs by language: the Arabic is a word with its own
// leading space, the French a bare sign. For 3 the French reads "3×"; a space added by the caller
// would double the one in Arabic.
inline constexpr Text multiplicationSign{u" مرة", u"×"};
inline constexpr Text spendingByShop{u"الإنفاق حسب المحل", u"Dépenses par boutique"};
inline constexpr Text mostBoughtProducts{u"المنتجات الأكثر شراءً", u"Produits les plus achetés"};
inline constexpr Text oldestUnpaidDebts{u"أقدم الديون غير المسددة", u"Dettes impayées les plus anciennes"};
// Counts backwards from today, so it takes the age in days as a positive number: a debt 40 days
// old reads "depuis 40 j". expiresInDays looks ahead instead.
inline constexpr Text sinceDays{u"منذ %1 يوم", u"depuis %1 j"};

// Join preview screen
inline constexpr Text invalidCodeOrShopNotFound{u"رمز غير صحيح أو متجر غير موجود",
                                                u"Code invalide ou magasin introuvable"};
inline constexpr Text joinNow{u"انضم الآن", u"Rejoindre maintenant"};

// Join shop screen
inline constexpr Text scanQr{u"مسح QR", u"Scanner QR"};
// An illustration of what an invite code looks like, with the same sample in both languages. If
// the shape of the codes changes, both copies have to follow.
inline constexpr Text inviteCodeExample{u"مثال: KV-4829-XKQM", u"Ex: KV-4829-XKQM"};

// Payment form screen
inline constexpr Text paymentMethodTitle{u"طريقة الدفع", u"Méthode de paiement"};
// Its counterpart, partialPayment, is in texts_common.h, so offering the two choices side by side
// takes both headers.
inline constexpr Text fullPayment{u"دفع كامل", u"Paiement total"};
inline constexpr Text chooseBank{u"اختر البنك", u"Choisir la banque"};
inline constexpr Text shopHasNoBankAccount{
    u"لم يُضِف المتجر أي حساب بنكي بعد — تعذّر الدفع عبر التطبيق",
    u"Le magasin n'a ajouté aucun compte bancaire — paiement impossible via l'app"};
// Ends with a colon and no space, which suits a number shown on its own line or in its own field.
// remainderRecordedAsDebt ends with a space because an amount follows it directly.
inline constexpr Text shopNumberForBank{u"رقم المتجر لهذا البنك (حوِّل إليه):",
                                        u"Numéro du magasin pour cette banque (transférez-y) :"};
inline constexpr Text copyAction{u"نسخ", u"Copier"};
inline constexpr Text yourSenderBankNumber{u"رقمك البنكي (المُرسِل)", u"Votre numéro bancaire (expéditeur)"};
// States the rule without applying it; the check belongs to the code that reads the field. An
// entry such as "12-34" breaks the rule because of the dash.
inline constexpr Text senderNumberDigitsOnly{u"الرقم البنكي يتكون من أرقام فقط",
                                             u"Le numéro bancaire ne contient que des chiffres"};
// The French verb is the one that download in texts_auth.h uses for the opposite direction. The
// Arabic is specific and says upload, so follow it when rewording.
inline constexpr Text uploadPaymentReceipt{u"رفع إيصال الدفع", u"Télécharger le reçu"};
inline constexpr Text transferReceiptPhoto{u"صورة إيصال التحويل", u"Photo du reçu de virement"};
inline constexpr Text sendPaymentReceipt{u"إرسال إيصال الدفع", u"Envoyer le reçu"};
// Tells the customer that the shop has not received the order, because the payment receipt is
// still missing. Once the receipt has gone, receiptSentAwaitingConfirmation describes the next
// stage, where the wait is for confirmation.
inline constexpr Text awaitingPaymentReceipt{u"بانتظار إيصال الدفع — لم يصل الطلب إلى المتجر بعد",
                                             u"En attente du reçu — la commande n'est pas encore au magasin"};
inline constexpr Text payCurrentDebtToContinue{u"سدد دينك الحالي لإتمام العملية",
                                               u"Payez votre dette actuelle pour continuer"};
// The amount is joined to the end, so the final space is needed. For an order of 500 with 300 paid
// now, the remainder to show after it is 200.
inline constexpr Text remainderRecordedAsDebt{u"سيُسجّل الباقي ديناً: ",
                                              u"Le reste sera enregistré comme dette : "};
inline constexpr Text copied{u"تم النسخ", u"Copié"};
inline constexpr Text paymentEdited{u"تم تعديل الدفعة", u"Paiement modifié"};
inline constexpr Text orderEditedOnCredit{u"تم تعديل الطلب، ويبقى مبلغه ديناً",
                                          u"Commande modifiée, son montant reste à crédit"};
// Tells the customer that no new receipt is needed, because the one already sent covers the amount
// of the edited order. Used for an order whose total has risen above that receipt, it would be
// untrue; orderEditedOnCredit is for an amount that stays a debt.
inline constexpr Text orderEditedReceiptCovers{u"تم تعديل الطلب، والإيصال المرسل يغطي مبلغه",
                                               u"Commande modifiée, le reçu envoyé couvre son montant"};
// Separates two results: sending the receipt failed, but the order was saved. It asks for the
// receipt to be sent again, not for a new order, which would create a second one. The Arabic
// mentions the orders screen by the wording of myOrders, so a new title there has to be carried
// over here.
inline constexpr Text orderSavedReceiptNotSent{
    u"لم يُرسَل الإيصال، لكن طلبك محفوظ وبانتظار إيصاله — أعد إرساله من هنا أو من بطاقة الطلب في طلباتي",
    u"Le reçu n'est pas parti, mais votre commande est enregistrée et attend son reçu — renvoyez-le d'ici ou "
    u"depuis la carte de la commande dans vos commandes"};
inline constexpr Text receiptSentAwaitingConfirmation{u"تم إرسال الإيصال، بانتظار التأكيد",
                                                      u"Reçu envoyé, en attente de confirmation"};

// Customer chat screen
inline constexpr Text chatEndedWithShop{u"انتهت العلاقة مع هذا المتجر — المحادثة للقراءة فقط",
                                        u"Relation terminée avec ce magasin — conversation en lecture seule"};

// Customer stats screen figures
inline constexpr Text pendingOrders{u"طلبات قيد الانتظار", u"Commandes en attente"};
inline constexpr Text totalOrders{u"إجمالي الطلبات", u"Total commandes"};
inline constexpr Text completedOrdersFigure{u"طلبات مكتملة", u"Commandes complétées"};
inline constexpr Text followedShops{u"محلات متابَعة", u"Boutiques suivies"};
inline constexpr Text shopsWithDebt{u"محلات بدين", u"Boutiques endettées"};
inline constexpr Text shopsDebtRepaid{u"محلات سُدِّد دينها", u"Dettes remboursées"};
inline constexpr Text totalDebtsAllShops{u"إجمالي الديون (كل المحلات)", u"Total dettes (toutes boutiques)"};
// Names both parts of the sum, which have their own labels in paidInCash and creditPurchases. With
// 300 in cash and 200 on credit, the figure that matches this label is 500.
inline constexpr Text totalSpentCashAndCredit{u"إجمالي المصروف (نقداً + دين)",
                                              u"Total dépensé (espèces + crédit)"};
inline constexpr Text paidInCash{u"مدفوع نقداً", u"Payé en espèces"};
inline constexpr Text creditPurchases{u"مشتريات بالدين", u"Achats à crédit"};
inline constexpr Text spentThisMonth{u"مصروف هذا الشهر", u"Dépensé ce mois-ci"};
// A rate over months, unlike spentThisMonth, which covers the current month and concerns money. A
// count of this month's orders would not match the label.
inline constexpr Text ordersPerMonth{u"طلبات في الشهر", u"Commandes / mois"};

// Join shop screen
inline constexpr Text alreadyLinkedToShop{u"أنت مرتبط بهذا المتجر مسبقاً", u"Vous êtes déjà lié à ce magasin"};

} // namespace Texts
