/*
 * Supplies the Arabic and French wording of screens and small widgets that both roles use, as
 * compile-time pairs with the Arabic first. The strings need different handling: full sentences
 * are shown as they stand, those with %1 need a value put in, and leads, tags and separators carry
 * their own spaces so that they can be joined straight to other text. The namespace is the one the
 * other text headers use, so two headers included in the same source file must not define the same
 * name, or the build fails.
 */
#pragma once

#include "l10n/text.h"

// Texts of the screens and widgets both roles share.
namespace Texts {

// Orders screens: said above a tab's list when a read of it failed.
inline constexpr Text ordersUnavailable{u"تعذّر تحميل الطلبات", u"Impossible de charger les commandes"};
inline constexpr Text orderHistoryUnavailable{u"تعذّر تحميل سجل الطلبات",
                                              u"Impossible de charger l'historique des commandes"};

// Notifications screen
inline constexpr Text notifications{u"الإشعارات", u"Notifications"};
inline constexpr Text noNotifications{u"لا توجد إشعارات", u"Aucune notification"};
inline constexpr Text markAllRead{u"تعليم الكل كمقروء", u"Tout marquer comme lu"};
inline constexpr Text deleteAll{u"حذف الكل", u"Tout supprimer"};
inline constexpr Text justNow{u"الآن", u"À l'instant"};

// Onboard screen
inline constexpr Text whatsNew{u"ما الجديد", u"Nouveautés"};
inline constexpr Text skipOnboarding{u"تخطّي", u"Passer"};
// The "OK" sets this apart from gotIt in the help texts, which has the bare "understood" in both
// languages.
inline constexpr Text okGotIt{u"حسناً، فهمت", u"OK, compris"};

// Order card parts
inline constexpr Text reason{u"السبب", u"Raison"};
inline constexpr Text orderDetails{u"تفاصيل الطلب", u"Détails de la commande"};
// Says that a time limit has run out, without naming which one, so the place where it appears has
// to make that clear.
inline constexpr Text timeUp{u"انتهى الوقت", u"Temps écoulé"};

// Order details screen
inline constexpr Text returnOrderConfirm{u"سيُعاد المخزون ويُعكس أي دين لهذا الطلب. متابعة؟",
                                         u"Le stock sera restauré et toute dette annulée. Continuer ?"};

// Order details sections
inline constexpr Text paymentDetails{u"تفاصيل الدفع", u"Détails du paiement"};
inline constexpr Text orderMode{u"طريقة الطلب", u"Mode de commande"};
inline constexpr Text paymentMethod{u"طريقة الدفع", u"Mode de paiement"};
// The Arabic is in the definite form here and indefinite in exportPaid, while the French is the
// same. Merging the two would change the Arabic of one of them.
inline constexpr Text paid{u"المدفوع", u"Payé"};
inline constexpr Text remaining{u"المتبقّي", u"Restant"};

// Orders screen parts
inline constexpr Text noOrders{u"لا توجد طلبات بعد", u"Aucune commande"};
inline constexpr Text history{u"السجل", u"Historique"};

// Update screen
inline constexpr Text updateToContinue{u"حدّث التطبيق للاستمرار والاستفادة من آخر الميزات.",
                                       u"Mettez à jour l'application pour continuer."};
inline constexpr Text updateNow{u"تحديث الآن", u"Mettre à jour"};
inline constexpr Text updateLinkUnavailable{u"رابط التحديث غير متوفر", u"Lien de mise à jour indisponible"};
inline constexpr Text cannotOpenLink{u"تعذّر فتح الرابط", u"Impossible d'ouvrir le lien"};

// Activity log list
inline constexpr Text today{u"اليوم", u"Aujourd'hui"};
inline constexpr Text yesterday{u"أمس", u"Hier"};

// Activity log summary
inline constexpr Text purchases{u"مشتريات", u"Achats"};
// The plus sign stands for "added" in the French; the Arabic spells the word out. It labels debts
// that came in, as against the repayments named by payments.
inline constexpr Text debtsPlus{u"ديون أضيفت", u"Dettes +"};
inline constexpr Text payments{u"تسديدات", u"Paiements"};

// Date range filter
inline constexpr Text period{u"مخصص", u"Période"};

// Date range picker
inline constexpr Text selectRange{u"اختيار النطاق", u"Sélectionner une plage"};
inline constexpr Text startDate{u"تاريخ البدء", u"Date de début"};
inline constexpr Text endDate{u"تاريخ الانتهاء", u"Date de fin"};

// Email status row
inline constexpr Text verified{u"موثّق", u"Vérifié"};
// An action to take, where verified names a state already reached; the two differ by one letter in
// French, so they are easy to mix up.
inline constexpr Text verify{u"تحقّق", u"Vérifier"};
// For an account with no address at all. An address that exists but is unconfirmed has its own
// text, emailNotVerifiedWithAddress.
inline constexpr Text noEmailHint{u"لم تُضِف بريداً. أضِفه لاستقبال الإشعارات واستعادة الرمز.",
                                  u"Aucun e-mail. Ajoutez-en un pour les notifications et la récupération."};
inline constexpr Text add{u"إضافة", u"Ajouter"};
// %1 is the address and sits inside parentheses, so an empty value would show as "()".
// emailNotVerifiedReminder says much the same without needing the address.
inline constexpr Text emailNotVerifiedWithAddress{
    u"بريدك غير موثّق (%1). وثّقه لتستقبل الإشعارات.",
    u"E-mail non vérifié (%1). Vérifiez-le pour les notifications."};

// Email verify reminder
inline constexpr Text addEmailReminder{u"أضِف بريدك الإلكتروني لاستقبال الإشعارات واستعادة الرمز",
                                       u"Ajoutez un e-mail pour les notifications et la récupération"};
inline constexpr Text emailNotVerifiedReminder{u"بريدك غير موثّق — وثّقه لاستقبال الإشعارات",
                                               u"E-mail non vérifié — vérifiez-le pour les notifications"};

// Feedback image box
inline constexpr Text addImageOptional{u"إضافة صورة (اختياري)", u"Ajouter une image (optionnel)"};

// Feedback section
inline constexpr Text reportOrSuggestion{u"إبلاغ / اقتراح", u"Signaler / Suggestion"};
inline constexpr Text describeProblemOrSuggestion{u"اكتب ملاحظتك أو المشكلة هنا...",
                                                  u"Décrivez votre problème ou suggestion..."};
// The limit of 3 is typed into both strings rather than passed in, so a change of the limit means
// editing the Arabic and the French here as well.
inline constexpr Text dailyNoteLimitReached{u"وصلت الحد اليومي (3 ملاحظات). حاول مجدداً غداً",
                                            u"Limite quotidienne atteinte (3 notes). Réessayez demain"};
inline constexpr Text enterMessage{u"أدخل رسالة", u"Saisissez un message"};
inline constexpr Text thanksForFeedback{u"شكراً على ملاحظتك!", u"Merci pour votre retour !"};
// Same Arabic as errorOccurred, but the French is a full sentence here and the single word
// "Erreur" there.
inline constexpr Text somethingWentWrong{u"حدث خطأ", u"Une erreur s'est produite"};

// Owner pin dialog
inline constexpr Text accountCode{u"أدخل رمز الحساب", u"Code du compte"};
// Asks for the owner's original code by name because an account can also have an employee code,
// which lets staff in but does not open the owner's settings.
inline constexpr Text enterOwnerCode{u"أدخل الرمز السري الأصلي لصاحب الحساب للمتابعة.",
                                     u"Saisissez le code secret du propriétaire pour continuer."};

// Product filter bar
inline constexpr Text searchProductEllipsis{u"ابحث عن منتج…", u"Rechercher un produit…"};
inline constexpr Text onCredit{u"بالدين", u"À crédit"};
inline constexpr Text withoutCredit{u"بدون دين", u"Sans crédit"};
// The arrow is part of the text: up for cheapest first, down in priceDescending for dearest first.
// It is the same in both languages, as it points along neither reading direction.
inline constexpr Text priceAscending{u"السعر ↑", u"Prix ↑"};
inline constexpr Text priceDescending{u"السعر ↓", u"Prix ↓"};

// Rating dialog
inline constexpr Text yourFinalRating{u"تقييمك (نهائي):", u"Votre note (définitive) :"};
// States before the choice is made that it cannot be changed, as yourFinalRating does in its
// parentheses. Both would become untrue if ratings could be edited.
inline constexpr Text chooseFinalRating{u"اختر تقييمك (لا يمكن تغييره)",
                                        u"Choisissez votre note (définitive)"};

// Terms consent sheet
inline constexpr Text termsAcceptance{u"الموافقة على الشروط والخصوصية", u"Acceptation des conditions"};
// The second piece of each language has no u prefix; a plain literal next to a prefixed one takes
// the same prefix, so the pieces still join into one UTF-16 string. Each first piece ends in a
// space, without which two words would run together. The comma between the Arabic and the French
// is what separates the two values: without it the pieces would merge into a single string.
inline constexpr Text termsAcceptanceExplanation{
    u"قبل المتابعة، يجب قراءة شروط وأحكام الاستخدام وسياسة الخصوصية والموافقة عليهما. تجدهما أيضاً في "
    "أي وقت داخل التطبيق من الملف الشخصي.",
    u"Avant de continuer, vous devez lire et accepter les conditions d'utilisation et la politique de "
    "confidentialité. Elles restent consultables à tout moment depuis le profil."};
inline constexpr Text termsOfUse{u"شروط وأحكام الاستخدام", u"Conditions d'utilisation"};
inline constexpr Text privacyPolicy{u"سياسة الخصوصية", u"Politique de confidentialité"};
// Written in the first person, as the user's own declaration. It covers both documents, so it
// belongs where termsOfUse and privacyPolicy can both be read.
inline constexpr Text acceptTermsAndPolicy{u"أوافق وأقرّ بأنني قرأت الشروط وسياسة الخصوصية",
                                           u"J'accepte et reconnais avoir lu les conditions et la politique"};

// Chat report
inline constexpr Text chatReasonAbuse{u"كلام مسيء أو تهديد", u"Propos injurieux/menace"};
// The chat reasons are short phrases without a full stop, so they can serve as choices in a list
// or be placed inside a longer report.
inline constexpr Text chatReasonInappropriate{u"محتوى غير لائق", u"Contenu inapproprié"};
inline constexpr Text chatReasonScam{u"احتيال أو نصب", u"Arnaque"};
inline constexpr Text chatReasonSpam{u"إزعاج متكرر", u"Spam répété"};
inline constexpr Text chatReasonOther{u"سبب آخر", u"Autre"};
// Its French is identical to that of reportSent, but the Arabic says "reported" here and "the
// report was sent" there.
inline constexpr Text chatReported{u"تم الإبلاغ", u"Signalement envoyé"};
inline constexpr Text errorOccurred{u"حدث خطأ", u"Erreur"};

// Report sheet
inline constexpr Text reportReasonLabel{u"السبب", u"Motif"};
// Details may be left out, whereas the reason may not: reportReasonRequired is the message for an
// empty one.
inline constexpr Text reportDetailsOptional{u"التفاصيل (اختياري)", u"Détails (optionnel)"};
inline constexpr Text sendReport{u"إرسال البلاغ", u"Envoyer le signalement"};
inline constexpr Text reportReasonRequired{u"يجب كتابة السبب", u"Veuillez préciser le motif"};
// The wording is "exceeds", so a reason of exactly 1000 characters is within the limit and one of
// 1001 is not. The number is typed into both languages and has to follow any change of the limit.
inline constexpr Text reportReasonTooLong{u"السبب يتجاوز 1000 حرف", u"Le motif dépasse 1000 caractères"};
inline constexpr Text reportSent{u"تم إرسال البلاغ", u"Signalement envoyé"};

// Fake products sheet
inline constexpr Text chooseFakeProducts{u"اختر المنتجات الوهمية (منتج واحد على الأقل)",
                                         u"Sélectionnez les produits fictifs (au moins un)"};
// %1 is how many items are selected: with 3 chosen the button reads "Confirmer (3)".
// chooseFakeProducts asks for at least one, so a count of 0 is not a valid selection to confirm.
inline constexpr Text confirmCount{u"تأكيد (%1)", u"Confirmer (%1)"};
// Ends with a colon and a space, so the first name follows directly. With summaryListSeparator
// between names, A and B give "Produits signalés : A، B". That separator has a space after the
// comma but none before it, unlike exportItemSeparator, which has one on each side.
inline constexpr Text reportedProductsLead{u"المنتجات المبلغ عنها: ", u"Produits signalés : "};
// The summary's names are joined with the Arabic comma in both languages.
inline constexpr Text summaryListSeparator{u"، ", u"، "};

// Impersonated shop sheet
inline constexpr Text whichShopIsImpersonated{u"ما المحل الحقيقي الذي يُنتحل؟",
                                              u"Quel est le vrai magasin usurpé ?"};
// Names the two ways to identify the real shop: picking it from one's own shops, or typing its
// invitation code. The texts below follow that split.
inline constexpr Text impersonatedShopHint{
    u"اختره من محلاتك أو أدخل رمز دعوته.",
    u"Choisissez-le dans vos magasins ou saisissez son code d'invitation."};
// The pattern in parentheses shows the shape of a code and is the same in both languages. It is
// only text: it checks nothing, so it must be kept in step with the real format of the codes.
inline constexpr Text impersonatedShopCodeField{u"أو رمز دعوة المحل (KV-XXXX-XXXX)",
                                                u"Ou code d'invitation (KV-XXXX-XXXX)"};
// Introduces a shop identified by name; impersonatedShopCodeLead introduces one known by its
// invitation code. Both end in a space so that the value can be appended directly.
inline constexpr Text impersonatedShopLead{u"المحل الحقيقي المُنتحل: ", u"Vrai magasin usurpé : "};
inline constexpr Text impersonatedShopCodeLead{u"رمز دعوة المحل الحقيقي: ",
                                               u"Code d'invitation du vrai magasin : "};

// Conversation block gate
inline constexpr Text conversationFrozen{u"جمّد المشرف هذه المحادثة مؤقتاً",
                                         u"L'administrateur a suspendu cette conversation"};
// Goes between a number of days and the time left over, and brings its own spaces: 2 and "5 h"
// join as "2 j 5 h". The Arabic also contains the word "and", so the part that follows must not
// add another.
inline constexpr Text daysAndSpaced{u" يوم و ", u" j "};

// Expiry badge
inline constexpr Text expiredBadge{u"انتهت الصلاحية", u"Expiré"};
// %1 is a bare number, since the hour sign is in the string: 5 gives "Expire dans 5 h". When less
// than an hour is left, expiresInMinutes avoids having to show 0 hours.
inline constexpr Text expiresInHours{u"تنتهي خلال %1 س", u"Expire dans %1 h"};
inline constexpr Text expiresInMinutes{u"تنتهي خلال %1 د", u"Expire dans %1 min"};

// Help
inline constexpr Text gotIt{u"فهمت", u"Compris"};
inline constexpr Text helpNudge{u"اضغط هنا لمعرفة المزيد", u"Appuyez ici pour en savoir plus"};
inline constexpr Text helpAndTerms{u"المساعدة والشروط", u"Aide et conditions"};

// Rating
inline constexpr Text thanksForRating{u"شكراً لتقييمك", u"Merci pour votre note"};

// Data export
inline constexpr Text exportYes{u"نعم", u"Oui"};
// Spelled out, together with exportYes, so that a yes-or-no value such as exportCreditEnabled can
// be written as a word a reader understands.
inline constexpr Text exportNo{u"لا", u"Non"};
inline constexpr Text exportMyInformation{u"معلوماتي", u"Mes informations"};
inline constexpr Text exportName{u"الاسم", u"Nom"};
inline constexpr Text exportType{u"النوع", u"Type"};
inline constexpr Text exportSignUpDate{u"تاريخ التسجيل", u"Inscription"};
// Same Arabic as exportOtherSide, but the French differs: "Partie" here and "Autre" there. The
// latter pairs with exportMe to tell the two sides of a conversation apart.
inline constexpr Text exportOtherParty{u"الطرف الآخر", u"Partie"};
inline constexpr Text exportStatus{u"الحالة", u"Statut"};
inline constexpr Text exportPaid{u"مدفوع", u"Payé"};
inline constexpr Text exportProducts{u"المنتجات", u"Produits"};
inline constexpr Text exportDescription{u"الوصف", u"Description"};
inline constexpr Text exportPayments{u"المدفوعات", u"Paiements"};
inline constexpr Text exportBank{u"البنك", u"Banque"};
inline constexpr Text exportSender{u"المرسل", u"Expéditeur"};
inline constexpr Text exportMessageText{u"النص", u"Message"};
inline constexpr Text exportMe{u"أنا", u"Moi"};
inline constexpr Text exportOtherSide{u"الطرف الآخر", u"Autre"};
// The trailing space separates the tag from whatever is written after it, so no further space is
// needed.
inline constexpr Text exportImageTag{u"[صورة] ", u"[image] "};
inline constexpr Text exportShops{u"المتاجر", u"Boutiques"};
inline constexpr Text exportShop{u"المتجر", u"Boutique"};
inline constexpr Text exportJoined{u"تاريخ الانضمام", u"Adhésion"};
inline constexpr Text exportCreditEnabled{u"الدين مفعّل", u"Crédit activé"};
inline constexpr Text exportCreditLimit{u"حد الدين", u"Plafond"};
inline constexpr Text exportSummary{u"ملخص", u"Résumé"};
// The French says just "Dettes", so the value beside it has to be a count; the amount of money
// belongs to exportDebtSum.
inline constexpr Text exportDebtCount{u"عدد الديون", u"Dettes"};
inline constexpr Text exportDebtSum{u"مجموع الديون", u"Total dettes"};
inline constexpr Text exportMessageCount{u"عدد الرسائل", u"Messages"};
inline constexpr Text exportShareTitle{u"بياناتي على كورفاني", u"Mes données Korvani"};
// An export that no share sheet could take: where it was saved.
inline constexpr Text exportSavedTitle{u"تم حفظ بياناتك", u"Données enregistrées"};
// Ends at the colon with neither a space nor a %1, unlike the report leads, so the file's location
// needs its own space or line when it is added.
inline constexpr Text exportSavedIn{u"تم تصدير بياناتك وحفظ الملف في:",
                                    u"Vos données ont été exportées dans le fichier :"};
inline constexpr Text openFolder{u"فتح المجلد", u"Ouvrir le dossier"};
// For the case where the export itself succeeded and just opening its folder failed, so it must
// not read as a lost export.
inline constexpr Text folderOpenFailed{u"تعذّر فتح المجلد", u"Impossible d'ouvrir le dossier"};
// An order's items are joined with the Arabic comma in both languages.
inline constexpr Text exportItemSeparator{u" ، ", u" ، "};

} // namespace Texts
