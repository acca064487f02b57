/*
 * Holds the wording that several screens share, from button labels and order states to debt
 * entries, input errors and the words of the file dialog. It reopens the same Texts namespace as
 * the other texts headers, so a name used here cannot be defined again in another header that is
 * included alongside it. The constants are inline, which lets many source files include them while
 * the program keeps a single definition of each. Several entries agree in one language and differ
 * in the other; compare both renderings before merging two that look alike. A change here reaches
 * each screen that uses the entry.
 */
#pragma once

#include "l10n/text.h"

// Texts used by several areas of the app.
namespace Texts {

// General words and actions
inline constexpr Text anonymous{u"مجهول", u"Anonyme"};
inline constexpr Text cancel{u"إلغاء", u"Annuler"};
// The file dialog's own words (choosing a photo or a receipt).
inline constexpr Text chooseImageTitle{u"اختيار صورة", u"Choisir une image"};
// Holds the words alone, without file patterns. A Qt name filter such as "Images (*.png)" needs
// the patterns in parentheses added by the code that builds it.
inline constexpr Text imagesFilter{u"الصور", u"Images"};
// The colon belongs to the text, with a space before it in French and none in Arabic. Code that
// adds its own colon would show two.
inline constexpr Text fileNameLabel{u"اسم الملف:", u"Nom du fichier :"};
inline constexpr Text openAction{u"فتح", u"Ouvrir"};
inline constexpr Text lookInLabel{u"البحث في:", u"Regarder dans :"};
inline constexpr Text fileTypeLabel{u"نوع الملف:", u"Type de fichier :"};
inline constexpr Text folderKind{u"مجلد", u"Dossier"};
// The marker takes the kind of file: "PDF" gives "Fichier PDF". folderKind has no marker because a
// folder needs no further kind.
inline constexpr Text fileKindOf{u"ملف %1", u"Fichier %1"};
// A file's size, %1 the number in English digits.
inline constexpr Text sizeInBytes{u"%1 بايت", u"%1 o"};
// The entry supplies the unit and converts nothing, so the value must be divided before it is
// passed in: 1.5 gives "1.5 Ko", while a raw byte count of 1536 would read "1536 Ko". The French
// "o" stands for octet.
inline constexpr Text sizeInKilobytes{u"%1 كيلوبايت", u"%1 Ko"};
inline constexpr Text sizeInMegabytes{u"%1 ميغابايت", u"%1 Mo"};
inline constexpr Text sizeInGigabytes{u"%1 غيغابايت", u"%1 Go"};
// Returning in the sense of giving goods back, with the same verb as returnOrder; it is not a
// label for going back to the previous screen.
inline constexpr Text returnAction{u"إرجاع", u"Retourner"};
inline constexpr Text close{u"إغلاق", u"Fermer"};
inline constexpr Text save{u"حفظ", u"Enregistrer"};
inline constexpr Text noProducts{u"لا توجد منتجات", u"Aucun produit"};
inline constexpr Text unavailable{u"غير متوفر", u"Non disponible"};
// A state, "is open", which pairs with closed. The action is openAction, which pairs with close.
// The names are easy to confuse and the compiler accepts either, so check the wording: "Ouvert"
// and "Fermé" are states, "Ouvrir" and "Fermer" actions.
inline constexpr Text open{u"مفتوح", u"Ouvert"};
inline constexpr Text closed{u"مغلق", u"Fermé"};
inline constexpr Text report{u"إبلاغ", u"Signaler"};
inline constexpr Text other{u"أخرى", u"Autre"};
inline constexpr Text send{u"إرسال", u"Envoyer"};

// Code scanning
inline constexpr Text noCameraFound{u"لم يتم العثور على أي كاميرا", u"Aucune caméra trouvée"};
inline constexpr Text noCameraTypeTheCode{u"لم يتم العثور على أي كاميرا. اكتب الرمز يدويًا.",
                                          u"Aucune caméra trouvée. Saisissez le code à la main."};
inline constexpr Text scanOrTypeTheCode{u"امسح الرمز بالقارئ أو اكتبه ثم اضغط Enter",
                                        u"Scannez le code avec le lecteur ou tapez-le, puis Entrée"};
inline constexpr Text typedCode{u"الرمز", u"Code"};
inline constexpr Text edit{u"تعديل", u"Modifier"};
inline constexpr Text refuse{u"رفض", u"Refuser"};
inline constexpr Text approve{u"موافقة", u"Approuver"};
inline constexpr Text success{u"تم بنجاح", u"Succès"};
// Reads again what could not be read.
inline constexpr Text tryAgain{u"إعادة المحاولة", u"Réessayer"};
inline constexpr Text all{u"الكل", u"Tout"};
inline constexpr Text confirm{u"تأكيد", u"Confirmer"};
inline constexpr Text ok{u"حسناً", u"OK"};
// The name is written in the script of each language, so its value changes with the interface.
// That makes it fit for display but not for a settings key, a folder name or anything else that
// must stay the same.
inline constexpr Text appName{u"كورفاني", u"Korvani"};
inline constexpr Text date{u"التاريخ", u"Date"};
// Same Arabic as all, but French needs "Tous" for people and "Tout" for things, which is why there
// are two entries. Using all for a list of people would look right in Arabic and wrong in French.
inline constexpr Text allPeople{u"الكل", u"Tous"};
inline constexpr Text imageUnavailable{u"تعذّر تحميل الصورة", u"Image indisponible"};
inline constexpr Text genericErrorTryAgain{u"حدث خطأ، حاول مرة أخرى", u"Une erreur est survenue, réessayez."};

// Orders and products
inline constexpr Text rateOrder{u"تقييم الطلب", u"Noter la commande"};
inline constexpr Text printReceipt{u"طباعة الإيصال", u"Imprimer le reçu"};
// The French is the same as in printReceipt, while the Arabic says invoice here and receipt there.
// A mix-up between them shows in the Arabic interface alone.
inline constexpr Text printInvoice{u"طباعة الفاتورة", u"Imprimer le reçu"};
// Narrower than its name: both renderings say that there is no code to print, so it does not suit
// an empty receipt or list.
inline constexpr Text nothingToPrint{u"لا يوجد رمز للطباعة", u"Aucun code à imprimer"};
inline constexpr Text returnOrder{u"إرجاع الطلب", u"Retourner la commande"};
inline constexpr Text partialPayment{u"دفع جزئي", u"Paiement partiel"};
inline constexpr Text onCreditUnpaid{u"بالدين — غير مدفوع", u"À crédit — non payé"};
inline constexpr Text cashPaidInFull{u"نقداً — مدفوع بالكامل", u"Espèces — payé en totalité"};
inline constexpr Text total{u"الإجمالي", u"Total"};
// The sum of a cart, a sale or an order on screen (a receipt says "total").
inline constexpr Text totalSum{u"المجموع", u"Total"};
inline constexpr Text inShopOutsideApp{u"في المحل (خارج التطبيق)", u"En boutique (hors application)"};
inline constexpr Text viaApp{u"عبر التطبيق", u"Via l'application"};
inline constexpr Text orders{u"الطلبات", u"Commandes"};
inline constexpr Text addProduct{u"إضافة منتج", u"Ajouter un produit"};
inline constexpr Text payCash{u"الدفع نقداً", u"Payer en espèces"};
inline constexpr Text buyOnCredit{u"الشراء بالدين", u"Acheter à crédit"};
inline constexpr Text productNotForCredit{u"هذا المنتج غير قابل للشراء بالدين",
                                          u"Ce produit n'est pas achetable à crédit"};
inline constexpr Text searchProduct{u"ابحث عن منتج", u"Rechercher un produit"};
// Has no space of its own, unlike the suffix entries, so the caller puts one between the quantity
// and the unit: "2.5", a space and this give "2.5 kg".
inline constexpr Text kilogram{u"كغ", u"kg"};
inline constexpr Text statusPending{u"في الانتظار", u"En attente"};
// Shares its French with statusPending but not its Arabic. The first is worded for payments and
// the second for orders, so merging them would change one of the Arabic labels.
inline constexpr Text paymentPending{u"قيد الانتظار", u"En attente"};
inline constexpr Text statusAcceptedOnCredit{u"مقبول بالدين", u"Accepté à crédit"};
inline constexpr Text statusAccepted{u"مقبول", u"Accepté"};
inline constexpr Text statusPreparing{u"جاري التحضير", u"En préparation"};
inline constexpr Text statusReady{u"جاهز", u"Prêt"};
inline constexpr Text statusCompleted{u"مكتمل", u"Terminé"};
inline constexpr Text statusWithdrawn{u"متراجَع عنه", u"Rétractée"};
inline constexpr Text statusCancelled{u"ملغي", u"Annulé"};
// Ends with a space so that a value can follow directly: joined with "2 h" it gives "Temps restant
// : 2 h". Trimming the literal would glue the value to the colon.
inline constexpr Text timeLeftPrefix{u"الوقت المتبقي: ", u"Temps restant : "};
// A noun, "order" in the singular, and not an instruction to log something. The list heading in
// the plural is orders.
inline constexpr Text logOrder{u"طلب", u"Commande"};
inline constexpr Text perUnit{u"الوحدة", u"À l'unité"};
inline constexpr Text perKilo{u"بالكيلو", u"Au kilo"};
// The stock left (StockLeftText builds both): %1 the quantity, %2 the product's name. The first
// refuses a step; the second warns of a cart line above the stock.
inline constexpr Text onlyLeftOf{u"تبقى فقط %1 من %2", u"Il ne reste que %1 de %2"};
// Takes the quantity alone, while onlyLeftOf also takes the product's name: with 3 left it reads
// "Il ne reste que 3 — ajustez la quantité". A second value would have no marker to go to.
inline constexpr Text onlyLeftAdjustQuantity{u"المتوفّر الآن %1 فقط — عدّل الكمية",
                                             u"Il ne reste que %1 — ajustez la quantité"};

// Debts and payments
inline constexpr Text creditExpiryDate{u"تاريخ انتهاء الدين", u"Date d'expiration du crédit"};
inline constexpr Text closeBook{u"إغلاق الدفتر", u"Fermer le carnet"};
inline constexpr Text settled{u"المسدَّد", u"Réglé"};
inline constexpr Text debts{u"الديون", u"Dettes"};
inline constexpr Text debtsOutstanding{u"ديون مستحقة", u"Dettes en cours"};
inline constexpr Text debtsSettled{u"مسدّدة", u"Réglés"};
inline constexpr Text debtsTotal{u"إجمالي الديون المستحقة", u"Total des dettes"};
inline constexpr Text noDebts{u"لا توجد ديون", u"Aucune dette"};
inline constexpr Text totalRepaid{u"إجمالي الديون المسددة", u"Total remboursé"};
inline constexpr Text confirmed{u"مؤكد", u"Confirmé"};
inline constexpr Text refused{u"مرفوض", u"Refusé"};
inline constexpr Text noPendingPayments{u"لا توجد طلبات دفع", u"Aucun paiement en attente"};
inline constexpr Text debtRepayment{u"سداد دين", u"Remboursement dette"};
inline constexpr Text refusalReasonOptional{u"سبب الرفض (اختياري)", u"Raison du refus (optionnel)"};
inline constexpr Text debtBook{u"دفتر الدين", u"Carnet de dette"};
inline constexpr Text creditLimit{u"حد الدين المسموح", u"Limite de crédit"};
inline constexpr Text cashPayment{u"دفع نقدي", u"Paiement en espèces"};
// The French reports something done, "activé", as creditPurchaseDisabled does with "désactivé".
// The Arabic uses a noun that could also name the action, so the pair suits a record of a change
// better than a button.
inline constexpr Text creditPurchaseEnabled{u"تفعيل الشراء بالدين", u"Achat à crédit activé"};
inline constexpr Text creditPurchaseDisabled{u"إيقاف الشراء بالدين", u"Achat à crédit désactivé"};
inline constexpr Text debtsAdded{u"الديون المضافة", u"Dettes ajoutées"};
// Reports that the book is closed, at least in French, where closeBook is the command to close it.
// The Arabic of the two differs by one word, so check the French when choosing between them.
inline constexpr Text debtBookClosed{u"إغلاق دفتر الدين", u"Carnet de dette fermé"};
inline constexpr Text cash{u"نقدًا", u"Espèces"};
inline constexpr Text credit{u"دين", u"Crédit"};

// Accounts and profiles
inline constexpr Text profile{u"الملف الشخصي", u"Profil"};
// Looks the same as usernameLabel in texts_auth.h, but the French apostrophe is a different
// character in each. Comparing the rendered strings would therefore find them unequal.
inline constexpr Text username{u"اسم المستخدم", u"Nom d'utilisateur"};
inline constexpr Text fullName{u"الاسم الكامل", u"Nom complet"};
// Typed amounts, prices, quantities and limits
inline constexpr Text notANumber{u"أدخل رقماً صالحاً، مثل 12.5 أو 12,5",
                                 u"Saisissez un nombre, par exemple 12.5 ou 12,5"};
// Meant for input that may be a valid number and still not fit: 12.5 is an example of good input
// in notANumber, yet it is refused with this text where a count without decimals is needed.
inline constexpr Text notAWholeNumber{u"أدخل عدداً صحيحاً بدون كسور",
                                      u"Saisissez un nombre entier, sans décimales"};
inline constexpr Text numberTooLarge{u"الرقم كبير جداً", u"Nombre trop grand"};
inline constexpr Text phoneNumber{u"رقم الهاتف", u"Numéro de téléphone"};
inline constexpr Text language{u"اللغة", u"Langue"};
inline constexpr Text french{u"الفرنسية", u"Français"};
inline constexpr Text arabic{u"العربية", u"Arabe"};
inline constexpr Text changePin{u"تغيير PIN", u"Changer le PIN"};
inline constexpr Text changeUsername{u"تغيير اسم المستخدم", u"Changer le nom d'utilisateur"};
inline constexpr Text changeEmail{u"تغيير البريد الإلكتروني", u"Changer l’e-mail"};
// Same French as changeEmail with a shorter Arabic. email and emailCaption are split in the same
// way, so shortening an Arabic label does not touch its longer form.
inline constexpr Text changeEmailTitle{u"تغيير البريد", u"Changer l’e-mail"};
inline constexpr Text emailNotifications{u"الإشعارات عبر البريد", u"Notifications par e-mail"};
inline constexpr Text termsAndHelp{u"الشروط والأحكام والمساعدة", u"Conditions et aide"};
inline constexpr Text logOut{u"تسجيل الخروج", u"Se déconnecter"};
inline constexpr Text deleteAccount{u"حذف الحساب", u"Supprimer le compte"};
inline constexpr Text email{u"البريد الإلكتروني", u"E-mail"};
inline constexpr Text emailCaption{u"البريد", u"E-mail"};
inline constexpr Text shopName{u"اسم المتجر", u"Nom du magasin"};
inline constexpr Text shopType{u"نوع المتجر", u"Type de magasin"};

// Shops, customers and messages
inline constexpr Text ratePrefix{u"تقييم ", u"Noter "};
inline constexpr Text startConversation{u"بدء محادثة", u"Démarrer la conversation"};
inline constexpr Text messages{u"المحادثات", u"Messages"};
inline constexpr Text shop{u"محل", u"Boutique"};
inline constexpr Text myCustomers{u"زبنائي", u"Mes clients"};
inline constexpr Text inviteCode{u"رمز الدعوة", u"Code d'invitation"};
// Both the 10 images and the 24 hours are literal text in the two languages. No marker carries
// them, so they have to be edited by hand if the limit changes.
inline constexpr Text imageLimitReached{u"بلغت الحد الأقصى: 10 صور خلال 24 ساعة",
                                        u"Limite atteinte : 10 images par 24h"};
// A message past the chat's rate: when the next one may go.
inline constexpr Text chatSendAgainInSeconds{
    u"أرسلت رسائل كثيرة، يمكنك الكتابة مجدداً بعد %1 ثانية",
    u"Trop de messages envoyés : vous pourrez écrire de nouveau dans %1 s"};
// The caller chooses the unit and converts the wait first. A wait of 300 seconds is passed here as
// 5 and reads "dans 5 min"; passing 300 would announce 300 minutes.
inline constexpr Text chatSendAgainInMinutes{
    u"أرسلت رسائل كثيرة، يمكنك الكتابة مجدداً بعد %1 دقيقة",
    u"Trop de messages envoyés : vous pourrez écrire de nouveau dans %1 min"};
// Unlike the seconds and minutes entries, this one needs two values, hours and then minutes: 90
// minutes become 1 and 30, giving "dans 1 h 30 min". With one value, %2 would stay visible in the
// message.
inline constexpr Text chatSendAgainInHours{
    u"أرسلت رسائل كثيرة، يمكنك الكتابة مجدداً بعد %1 س %2 د",
    u"Trop de messages envoyés : vous pourrez écrire de nouveau dans %1 h %2 min"};

// Statistics and exports
inline constexpr Text averageOrderValue{u"متوسط قيمة الطلب", u"Panier moyen"};
// A capitalised name for a period, as are week and month, so it is not a unit to put after a
// number. daysUnitSpaced in texts_auth.h is made for that.
inline constexpr Text day{u"يوم", u"Jour"};
inline constexpr Text week{u"أسبوع", u"Semaine"};
inline constexpr Text month{u"شهر", u"Mois"};
inline constexpr Text exportFailed{u"تعذّر تجهيز الملف", u"Échec de l'export"};
// Same French as exportFailed. In Arabic this one speaks of exporting data and the other of
// preparing a file.
inline constexpr Text dataExportFailed{u"تعذّر تصدير البيانات", u"Échec de l'export"};

// Debt entry kinds
inline constexpr Text debtKindCreditPurchase{u"شراء بالدين (عبر التطبيق)", u"Achat à crédit (via l’app)"};
// A sale made outside the app, written from the shop's side as "Vente"; debtKindCreditPurchase is
// the purchase through the app, "Achat". The words in parentheses tell the two origins apart.
inline constexpr Text debtKindPosCredit{u"بيع بالدين (خارج التطبيق)", u"Vente à crédit (hors app)"};
inline constexpr Text debtKindPosPartial{u"بيع جزئي بالدين (خارج التطبيق)", u"Vente partielle à crédit"};
inline constexpr Text debtKindOrderPartial{u"شراء جزئي بالدين", u"Achat partiel à crédit"};
inline constexpr Text debtKindManualDebt{u"أضاف المحل ديناً", u"Dette ajoutée par le magasin"};
inline constexpr Text debtKindRepayment{u"تسديد دين", u"Remboursement de dette"};
inline constexpr Text debtKindSettledOutside{u"تسوية خارج التطبيق", u"Réglé hors application"};
// Shares its opening words with debtKindOrderCancelled; what tells them apart comes after the
// dash. A label cut short in a narrow column would make a withdrawn order look like a cancelled
// one.
inline constexpr Text debtKindOrderWithdrawn{u"استرداد دين — سحب طلب", u"Remboursement — commande retirée"};
inline constexpr Text debtKindOrderCancelled{u"استرداد دين — إلغاء طلب", u"Remboursement — commande annulée"};
// The opposite of debtKindManualDebt: here the shop deducts from the debt, there it adds to it.
// The texts carry no plus or minus sign, so the direction of the amount has to be shown
// separately.
inline constexpr Text debtKindManualPayment{u"خصم المحل ديناً", u"Déduit par le magasin"};

} // namespace Texts
