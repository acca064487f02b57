/*
 * Gives the shop's side of the app its Arabic and French wording, from customers and their debt
 * books to products, orders, sales, losses, expenses and statistics. The constants are grouped by
 * the screen or dialog they belong to, so one word can stand under two names where a language
 * needs another form of it. Many messages state a rule, such as a limit or what a deletion takes
 * with it, and their words have to change together with that rule. Strings with %1 and %2 rely on
 * the order of their arguments, and prefixes and suffixes rely on their built-in spaces.
 */
#pragma once

#include "l10n/text.h"

// Texts of the shop's screens.
namespace Texts {

// Client detail actions
inline constexpr Text debtRequestSentToCustomer{u"تم إرسال طلب الدين للعميل",
                                                u"Demande de dette envoyée au client"};
inline constexpr Text reasonFakeAccount{u"حساب وهمي", u"Compte fictif"};
inline constexpr Text reasonRepeatedCancellations{u"إرسال طلبات وإلغاؤها بشكل متكرر",
                                                  u"Commandes envoyées puis annulées de façon répétée"};

// Client detail screen
inline constexpr Text rateCustomer{u"تقييم الزبون", u"Noter le client"};
// A sentence for the page of one customer. bookClosingRequest is the same news as a bare label,
// for a place where the customer is already named beside it.
inline constexpr Text customerAsksToCloseBook{u"يطلب هذا العميل إغلاق دفتر الدين",
                                              u"Ce client demande la fermeture du carnet de dette"};
inline constexpr Text joinDate{u"تاريخ الانضمام", u"Date d'adhésion"};
inline constexpr Text orderCount{u"عدد الطلبات", u"Nombre de commandes"};
// The opening of a debt book starts with the customer: until a request arrives this line applies,
// and afterwards customerAsksToOpenBook does.
inline constexpr Text waitingForCustomerBookRequest{
    u"بانتظار طلب الزبون لفتح دفتر الدين", u"En attente d'une demande du client pour ouvrir le carnet"};
inline constexpr Text customerAsksToOpenBook{u"يطلب هذا العميل فتح دفتر الدين",
                                             u"Ce client demande l'ouverture du carnet de dette"};
inline constexpr Text debtOverdue{u"الدين منتهي الأجل", u"Dette échue"};
// The ceiling and the due date are separate limits. Under a ceiling of 500, a debt of 300 can be
// overdue without exceeding it, and a debt of 600 exceeds it even before the date.
inline constexpr Text ceilingExceeded{u"تجاوز السقف", u"Plafond dépassé"};

// Clients add dialog
inline constexpr Text addCustomer{u"إضافة زبون", u"Ajouter un client"};
inline constexpr Text customerName{u"اسم الزبون", u"Nom du client"};
inline constexpr Text phoneNumberOptional{u"رقم الهاتف (اختياري)", u"Numéro de téléphone (optionnel)"};

// Clients request tile
inline constexpr Text bookClosingRequest{u"طلب إغلاق دفتر الدين", u"Demande de fermeture du carnet de dette"};
inline constexpr Text bookOpeningRequest{u"طلب فتح دفتر الدين", u"Demande d'ouverture du carnet de dette"};

// Clients screen
inline constexpr Text searchByName{u"بحث بالاسم", u"Rechercher par nom"};
inline constexpr Text appCustomers{u"زبناء التطبيق", u"Clients de l'app"};
// These customers exist in the shop's own book and have no app account linked.
// convertToAppCustomer is the step that moves one of them to the other group.
inline constexpr Text offlineCustomers{u"زبناء اوفلاين", u"Clients hors ligne"};
inline constexpr Text scanCustomerCode{u"مسح رمز العميل", u"Scanner le code client"};
inline constexpr Text activeCustomers{u"العملاء النشطون", u"Clients actifs"};
inline constexpr Text noOtherCustomers{u"لا يوجد زبناء آخرون", u"Aucun autre client"};
// A very short name in a shared namespace. Where the namespace is opened with a using directive, a
// local variable called error hides this constant, so the qualified Texts::error is the dependable
// spelling.
inline constexpr Text error{u"خطأ", u"Erreur"};

// Customer book parts
inline constexpr Text chooseADate{u"اختر التاريخ", u"Choisir une date"};
inline constexpr Text enabled{u"مفعّل", u"Activé"};
inline constexpr Text disabled{u"غير مفعّل", u"Désactivé"};
// Not a copy of enabled: the Arabic carries one more vowel mark, as does staffCodeOff compared
// with disabled. The French is the same in each pair, so the difference shows in Arabic alone.
inline constexpr Text staffCodeOn{u"مُفعّل", u"Activé"};
inline constexpr Text staffCodeOff{u"غير مُفعّل", u"Désactivé"};
inline constexpr Text currentBalance{u"الرصيد الحالي", u"Solde actuel"};
inline constexpr Text addDebt{u"إضافة دين", u"Ajouter une dette"};
inline constexpr Text deductDebt{u"خصم الدين", u"Déduire la dette"};
inline constexpr Text removeCustomer{u"إزالة العميل", u"Supprimer le client"};
inline constexpr Text customerLog{u"سجل العميل", u"Journal du client"};
// Said in place of the journal, or above the entries it showed before, when a read of it failed.
inline constexpr Text customerLogUnavailable{u"تعذّر تحميل سجل العميل",
                                             u"Impossible de charger le journal du client"};
// In the balance's place while no read of it succeeded: never a figure that could be taken for it.
inline constexpr Text balanceUnknown{u"غير معروف", u"Inconnu"};
// An action that weighs the balance, refused while it is unknown.
inline constexpr Text balanceNotRead{u"تعذّرت قراءة الرصيد — أعد المحاولة",
                                     u"Solde non lu — réessayez"};
// The ceiling has to be greater than zero, so 0 cannot be used to mean "no credit"; that is what
// switching the book off is for.
inline constexpr Text enterValidDebtCeiling{u"أدخل سقف دين صحيح أكبر من صفر",
                                            u"Saisissez un plafond de dette valide (> 0)"};
inline constexpr Text chooseExpiryDate{u"اختر تاريخ انتهاء الدين", u"Choisissez une date d'expiration"};
// Covers a balance with nothing owed, while amountExceedsDebt covers a deduction larger than the
// debt. With 500 owed, 600 is too much, but 500 is not "greater than" the debt and settles it.
inline constexpr Text noDebtToDeduct{u"لا يوجد دين لخصمه", u"Aucune dette à déduire"};
inline constexpr Text enableBookFirst{u"فعّل دفتر الدين لهذا الزبون أولاً",
                                      u"Activez d'abord le carnet de dette pour ce client"};
inline constexpr Text amountExceedsDebt{u"المبلغ أكبر من الدين المستحق", u"Le montant dépasse la dette due"};
// The short form, without figures. creditLimitExceededDetail states what is left and what was
// needed, for places that know both amounts.
inline constexpr Text creditLimitExceeded{u"تجاوزت حد الدين المسموح", u"Limite de crédit dépassée"};
// The same condition blocks closing the book and removing the customer
// (cannotRemoveIndebtedCustomer): the debt has to be settled first, so that an amount due does not
// vanish with its record.
inline constexpr Text cannotCloseBookWithDebt{u"لا يمكن إغلاق الدفتر مع وجود دين مستحق",
                                              u"Impossible de fermer le carnet : une dette est due"};
inline constexpr Text cannotRemoveIndebtedCustomer{u"لا يمكن إزالة عميل عليه دين مستحق",
                                                   u"Impossible de retirer un client endetté"};
inline constexpr Text removeCustomerConfirm{u"هل تريد إزالة هذا العميل؟", u"Supprimer ce client ?"};
// The suffix is needed because delete is a reserved word in C++ and cannot name a constant.
inline constexpr Text deleteAction{u"حذف", u"Supprimer"};

// Dashboard charts
inline constexpr Text trendOverTime{u"الأداء عبر الزمن", u"Évolution dans le temps"};
inline constexpr Text customers{u"الزبائن", u"Clients"};
inline constexpr Text financialTrend{u"الأداء المالي", u"Évolution financière"};
inline constexpr Text revenue{u"الإيرادات", u"Revenus"};
inline constexpr Text profits{u"الأرباح", u"Bénéfices"};
// The label says what the figure adds up: expenses of 300 and losses of 50 belong here as 350. A
// figure without the losses would need another label.
inline constexpr Text costsExpensesAndLosses{u"التكاليف (مصاريف + خسائر)", u"Coûts (dépenses + pertes)"};

// Dashboard previews
inline constexpr Text topCustomers{u"أفضل الزبائن", u"Meilleurs clients"};
inline constexpr Text noPurchasesThisMonth{u"لا مشتريات هذا الشهر", u"Aucun achat ce mois-ci"};
// Reads as a name standing alone, hence the capital in French. summaryACustomer has an article and
// a small letter because it goes inside a sentence.
inline constexpr Text unnamedCustomer{u"زبون", u"Client"};
inline constexpr Text bestSellers{u"الأكثر مبيعاً", u"Meilleures ventes"};
inline constexpr Text noSalesThisMonth{u"لا مبيعات هذا الشهر", u"Aucune vente ce mois-ci"};

// Debt entry dialog
inline constexpr Text amountUm{u"المبلغ (UM-N)", u"Montant (UM-N)"};
inline constexpr Text descriptionOptional{u"وصف (اختياري)", u"Description (optionnel)"};
// The French equals that of descriptionOptional, but the Arabic says "note" instead of
// "description", so the two cannot be merged without changing the Arabic.
inline constexpr Text noteOptional{u"ملاحظة (اختياري)", u"Description (optionnel)"};
inline constexpr Text debtBookWasClosed{u"تم إغلاق دفتر الدين", u"Carnet de dette fermé"};
inline constexpr Text refuseOrder{u"رفض الطلب", u"Refuser"};
// Speaks of the period's figures as a whole; for a single figure that could not be read, noFigure
// puts a dash in its place instead of a number such as 0.
inline constexpr Text periodFiguresUnavailable{u"تعذّر تحميل أرقام الفترة",
                                               u"Chiffres de la période indisponibles"};
// A figure that could not be read.
inline constexpr Text noFigure{u"—", u"—"};

// Debts screen
inline constexpr Text noExpiry{u"بدون تاريخ انتهاء", u"Sans expiration"};
// The Arabic says "repayment requests", so it suits entries still waiting for the shop's decision
// as well as money already settled.
inline constexpr Text repayments{u"طلبات السداد", u"Remboursements"};

// Expense form dialog
inline constexpr Text addExpense{u"إضافة مصروف", u"Ajouter une charge"};
inline constexpr Text category{u"الفئة", u"Catégorie"};
inline constexpr Text specifyCategory{u"حدّد الفئة", u"Précisez la catégorie"};
// The French word for an expense is "charge" here, in addExpense and in noExpenses, but "dépense"
// in expenses and the archive texts. A change of term means searching for both.
inline constexpr Text expenseName{u"اسم المصروف", u"Nom de la charge"};
inline constexpr Text amount{u"المبلغ", u"Montant"};
inline constexpr Text attachReceipt{u"إرفاق فاتورة", u"Joindre un reçu"};

// Irreversible confirm
inline constexpr Text deletePermanently{u"حذف نهائي", u"Supprimer"};

// Loss form dialog
inline constexpr Text recordLoss{u"تسجيل خسارة", u"Enregistrer une perte"};
inline constexpr Text damagedQuantity{u"الكمية التالفة", u"Quantité endommagée"};
// Small initial in French because it follows a figure, as in "1 unité". It has no leading space
// and no plural form.
inline constexpr Text unitWord{u"وحدة", u"unité"};
inline constexpr Text lossReason{u"سبب الخسارة", u"Raison de la perte"};
inline constexpr Text specifyReason{u"حدّد السبب", u"Précisez la raison"};
inline constexpr Text chooseProduct{u"اختر منتجاً", u"Choisir un produit"};
inline constexpr Text chooseProductFirst{u"اختر منتجاً أولاً", u"Choisissez d'abord un produit"};
// Goods sold by weight accept fractions such as 1.5, whereas quantityInUnits asks for whole
// numbers. The text has to match how the chosen product is sold, or the reader is told the wrong
// input rule.
inline constexpr Text quantityInKilos{u"الكمية بالكيلوغرام (يسمح بالكسور)",
                                      u"Quantité en kg (décimales autorisées)"};
inline constexpr Text quantityInUnits{u"الكمية بعدد الوحدات (أرقام صحيحة)", u"Quantité en unités (entiers)"};
inline constexpr Text stock{u"المخزون", u"Stock"};

// Money records screen
inline constexpr Text activeRecords{u"النشطة", u"Actives"};
inline constexpr Text archivedRecords{u"السجلات (المؤرشفة)", u"Archives"};
// Archiving takes a record off the list but keeps it in the reports, so totals do not change.
// Removing it from the reports as well is what cancelExpenseWarning and cancelLossWarning
// announce.
inline constexpr Text hiddenKeptInReports{u"أُخفي من القائمة (يبقى في التقارير)",
                                          u"Masqué (conservé dans les rapports)"};
inline constexpr Text restored{u"أُعيد إلى القائمة", u"Restauré"};

// Offline detail actions
inline constexpr Text notACustomerCode{
    u"هذا ليس رمز زبون — اطلب منه فتح \"رمز QR الخاص بي\" في ملفه الشخصي",
    u"Ce n'est pas un code client — demandez-lui d'ouvrir « Mon code QR » dans son profil"};
inline constexpr Text convertToAppCustomer{u"تحويل إلى زبون تطبيق", u"Convertir en client application"};
// The Arabic also reports that the book record was deleted, so the message is true only once both
// the transfer and the deletion are done.
inline constexpr Text convertedToAppCustomer{u"تم التحويل — أصبح زبون تطبيق وحُذف سجل الدفتر",
                                             u"Converti — le client est maintenant sur l'application"};
// %1 is the customer's name, set inside quotation marks. The warning fixes an order: debt, history
// and purchases move to the scanned account first, and the book record is deleted after that; the
// other way round there would be nothing left to move. The two \n make an empty line before the
// request to check the code, which matters because a wrong code would hand one person's debt to
// another for good.
inline constexpr Text convertBookWarning{
    u"سيُنقل كل شيء الخاص بـ\"%1\" (الدين، السجل، المشتريات) إلى حساب التطبيق الذي مسحت رمزه، ثم يُحذف سجل "
    u"الدفتر نهائياً.\n\nتأكد أن الرمز الممسوح هو رمز هذا الزبون نفسه — لا يمكن التراجع.",
    u"Tout ce qui concerne « %1 » (dette, historique, achats) sera transféré au compte scanné, puis la fiche "
    u"carnet sera supprimée définitivement.\n\nVérifiez que le code scanné appartient bien à ce client — "
    u"irréversible."};

// Offline detail screen
inline constexpr Text openBook{u"فتح الدفتر", u"Ouvrir le carnet"};

// Out of stock restock dialog
inline constexpr Text restock{u"إرجاع للمخزون", u"Réapprovisionner"};
inline constexpr Text enterRestockQuantity{u"حدّد الكمية لإرجاعها للمخزون",
                                           u"Indiquez la quantité à remettre en stock"};
// The date belongs to the batch being added, not to the stock that ran out, so the old date must
// not be carried over.
inline constexpr Text newBatchExpiry{u"تاريخ صلاحية الدفعة الجديدة", u"Expiration du nouveau lot"};
// Marked as required, unlike expiryDateOptional in the product form. enterNewBatchExpiry is the
// message for a restock that still lacks the date.
inline constexpr Text chooseDateRequired{u"اختر التاريخ (إلزامي)", u"Choisir la date (requis)"};
inline constexpr Text enterNewBatchExpiry{u"حدّد تاريخ صلاحية الدفعة الجديدة",
                                          u"Indiquez l'expiration du nouveau lot"};

// Out of stock screen
inline constexpr Text outOfStockProducts{u"منتجات نفد مخزونها", u"Produits en rupture de stock"};
inline constexpr Text noOutOfStockProducts{u"لا توجد منتجات نفد مخزونها",
                                           u"Aucun produit en rupture de stock"};
// A date is meant to follow. The string ends without a space, so the layout has to supply the gap.
inline constexpr Text outOfStockSince{u"نفد بتاريخ", u"En rupture depuis"};
inline constexpr Text quantityAtCreation{u"الكمية عند الإنشاء", u"Quantité à la création"};

// Prep time dialog
inline constexpr Text choosePrepTime{u"اختر وقت التحضير", u"Choisir le temps de préparation"};
inline constexpr Text minutes{u"دقيقة", u"minutes"};
inline constexpr Text customDurationMinutes{u"مدة مخصصة (دقائق)", u"Durée personnalisée (min)"};
// Rules out 0, negative numbers and fractions such as 2.5. Whole minutes also suit
// noticeOrderPreparingIn, which writes its unit in the string and expects a plain number.
inline constexpr Text prepMinutesAtLeastOne{u"أدخل عدداً صحيحاً من الدقائق، 1 على الأقل",
                                            u"Saisissez un nombre entier de minutes, au moins 1"};
inline constexpr Text accept{u"قبول الطلب", u"Accepter"};

// Product form checks
inline constexpr Text productNameRequired{u"أدخل اسم المنتج", u"Nom du produit requis"};
// "Greater than 0" excludes zero itself, so a free product does not pass. The cost, stock and
// discount messages below are worded with the same strict limit.
inline constexpr Text priceMustBePositive{u"السعر يجب أن يكون أكبر من 0", u"Le prix doit être > 0"};
inline constexpr Text costMustBePositive{u"التكلفة يجب أن تكون أكبر من 0", u"Le coût doit être > 0"};
// Strict as well: at a price of 100 a cost of 100 is refused, because it would leave no profit,
// while 99 is accepted.
inline constexpr Text costMustBeBelowPrice{u"التكلفة يجب أن تكون أقل من السعر",
                                           u"Le coût doit être inférieur au prix"};
inline constexpr Text stockMustBePositive{u"المخزون يجب أن يكون أكبر من 0", u"Le stock doit être > 0"};
inline constexpr Text discountMustBePositive{u"قيمة الخصم يجب أن تكون أكبر من 0", u"La remise doit être > 0"};
inline constexpr Text discountMustBeBelowPrice{u"قيمة الخصم يجب أن تكون أقل من سعر المنتج",
                                               u"La remise doit être inférieure au prix"};
// Compares the price after the discount with the cost. With a price of 100 and a cost of 60, a
// discount of 40 leaves 60 and is not below cost, while 41 leaves 59 and is. A discount of 100 or
// more already falls under discountMustBeBelowPrice.
inline constexpr Text discountBelowCost{u"الخصم يجعل السعر أقل من التكلفة",
                                        u"La remise rend le prix inférieur au coût"};
inline constexpr Text expiryMustBeInFuture{u"تاريخ انتهاء الصلاحية يجب أن يكون في المستقبل",
                                           u"La date d'expiration doit être dans le futur"};

// Product form screen
inline constexpr Text productName{u"اسم المنتج", u"Nom du produit"};
// Selling by weight or by count decides which of the paired texts below applies, for example
// pricesPerKilo or pricesPerUnit, and pricePerKilo or price.
inline constexpr Text saleMode{u"طريقة البيع", u"Mode de vente"};
inline constexpr Text availableQuantity{u"أدخل الكمية المتوفرة", u"Quantité disponible"};
inline constexpr Text currentStock{u"المخزون الحالي", u"Stock actuel"};
// The section and button names in quotation marks are plain characters inside this string, not
// links to other constants. Renaming a button elsewhere leaves this text as it was, so it has to
// be edited by hand.
inline constexpr Text productOutOfStockHint{
    u"هذا المنتج نفد مخزونه — أعِد توفيره من قسم «المنتجات المنتهية» عبر «إرجاع للمخزون».",
    u"Produit en rupture — réapprovisionnez-le depuis « Produits en rupture » via « Restaurer le "
    "stock »."};
// The thresholds, 1 kg for weight and 1 unit for count, are typed into both languages and have to
// follow the rule that raises the alert. The Arabic is built from two pieces, and the second takes
// its UTF-16 prefix from the first.
inline constexpr Text stockAlertHint{
    u"ننبّهك تلقائياً عند قرب نفاد المخزون (كيلو واحد للوزن، وحدة واحدة للعدد) وعند نفاده أو انتهاء "
    "صلاحيته.",
    u"Alerte automatique quand le stock est presque épuisé (1 kg / 1 unité), épuisé, ou expiré."};
inline constexpr Text expiryDateOptional{u"تاريخ انتهاء الصلاحية (اختياري)",
                                         u"Date d'expiration (optionnel)"};
inline constexpr Text sellByHalfUnit{u"يُباع بنصف وحدة", u"Vendre par ½ unité"};
// With the half step a quantity goes 1, 1.5, 2 instead of 1, 2, 3. The decimal sign is written by
// hand for each language: a point in the Arabic and a comma in the French.
inline constexpr Text halfStepHint{u"الزيادة/النقص بمقدار 0.5 بدل 1", u"Pas de 0,5 au lieu de 1"};
inline constexpr Text enableDiscount{u"تفعيل خصم", u"Activer une remise"};
inline constexpr Text discountValue{u"قيمة الخصم", u"Valeur de la remise"};
inline constexpr Text forbidCreditForProduct{u"منع الشراء بالدين لهذا المنتج",
                                             u"Interdire l'achat à crédit pour ce produit"};
inline constexpr Text notifyShopCustomers{u"إشعار زبائن المتجر بهذا المنتج",
                                          u"Notifier les clients du magasin"};
// Warns that saving is the moment the notice goes out, and that it reaches all of the shop's
// customers rather than a chosen few.
inline constexpr Text notifyCustomersHint{u"يصل إشعار لكل زبائنك عند الحفظ.",
                                          u"Un avis est envoyé à tous vos clients à l'enregistrement."};
inline constexpr Text barcode{u"الباركود", u"Code-barres"};
// Brings its own parentheses but no leading space, so it can be set after a label such as barcode
// once a gap is added.
inline constexpr Text optionalInParentheses{u"(اختياري)", u"(optionnel)"};
inline constexpr Text generate{u"توليد", u"Générer"};
inline constexpr Text scanCode{u"مسح الرمز", u"Scanner le code"};
inline constexpr Text printCode{u"طباعة الرمز", u"Imprimer le code"};
inline constexpr Text pricesPerKilo{u"سعر وتكلفة الكيلو الواحد.", u"Prix et coût par kilo."};
inline constexpr Text pricesPerUnit{u"سعر وتكلفة الوحدة الواحدة.", u"Prix et coût par unité."};
inline constexpr Text pricePerKilo{u"السعر لكل كيلو", u"Prix par kilo"};
inline constexpr Text price{u"السعر", u"Prix"};
inline constexpr Text costPerKilo{u"التكلفة لكل كيلو", u"Coût par kilo"};
inline constexpr Text productCost{u"تكلفة المنتج", u"Coût du produit"};
// For one unit or one kilo this is the price less the cost: 100 and 60 give 40. Both amounts must
// refer to the same measure.
inline constexpr Text profit{u"الربح", u"Bénéfice"};
inline constexpr Text stockKilos{u"المخزون (كغ)", u"Stock (kg)"};
// "Aucune" agrees with a feminine French noun. Beside a masculine one it would be a grammar error,
// so such a place needs a text of its own.
inline constexpr Text noneFeminine{u"بدون", u"Aucune"};

// Ranking filters
// The payment chip's own spelling; the receipt writes cash as Texts::cash.
inline constexpr Text cashPaymentChip{u"نقداً", u"Espèces"};
inline constexpr Text appCustomer{u"زبون التطبيق", u"Client app"};
// Stands opposite appCustomer, the same division that the customer list makes with appCustomers
// and offlineCustomers, though the word used here is "local".
inline constexpr Text localCustomer{u"زبون محلي", u"Client local"};

// Ranking screen
inline constexpr Text thisMonthFull{u"هذا الشهر", u"Ce mois-ci"};

// Shop dashboard screen
inline constexpr Text employeeMode{u"وضع الموظف", u"Mode employé"};
inline constexpr Text customersOverview{u"نبذة عن زبنائك", u"Aperçu de vos clients"};
inline constexpr Text customerCount{u"عدد العملاء", u"Nombre de clients"};
inline constexpr Text indebtedCustomerCount{u"عدد العملاء المدينين", u"Nombre de clients endettés"};
inline constexpr Text settledCustomerCount{u"عدد العملاء المسدّدين", u"Nombre de clients soldés"};
inline constexpr Text awaitingApproval{u"بانتظار موافقة السداد", u"En attente d'approbation"};
inline constexpr Text fromWord{u"من", u"De"};
inline constexpr Text netProfit{u"صافي الربح", u"Bénéfice net"};
inline constexpr Text grossProfit{u"إجمالي الربح", u"Bénéfice brut"};
// Money taken in, not pieces of paper. receipt, further down, is the bill attached to an expense,
// so these two names are not the plural and singular of one thing.
inline constexpr Text receipts{u"النقد المستلم", u"Encaissements"};
inline constexpr Text productLosses{u"خسائر المنتجات", u"Pertes produits"};
inline constexpr Text completedOrders{u"الطلبات المكتملة", u"Commandes terminées"};
// Counts what was recorded within the period, whatever has been repaid since. outstandingDebts is
// about what is still owed: a debt of 300 from last month that is unpaid belongs there but not in
// this month's figure.
inline constexpr Text debtsRecordedInPeriod{u"ديون مسجّلة في الفترة", u"Dettes enregistrées sur la période"};
inline constexpr Text debtsSettledInPeriod{u"ديون مسدّدة في الفترة", u"Dettes soldées sur la période"};
inline constexpr Text expenses{u"المصاريف", u"Dépenses"};
// A value as of now. It does not follow the selected period the way the sales and debt figures do,
// which is why the label says "current".
inline constexpr Text currentStockValue{u"قيمة المخزون الحالية", u"Valeur du stock actuelle"};
inline constexpr Text expiringSoon{u"تنتهي صلاحيتها قريباً", u"Expiration proche"};
inline constexpr Text overviewOf{u"نبذة عن", u"Aperçu de"};
// Same Arabic as thisMonthFull, with a shorter French form for places that have less room.
inline constexpr Text thisMonth{u"هذا الشهر", u"Ce mois"};
inline constexpr Text noProductsExpiringSoon{u"لا توجد منتجات قريبة الانتهاء",
                                             u"Aucun produit proche de l'expiration"};
// For a date still to come; expiredOn is the past form. A product whose date has gone by needs the
// other label.
inline constexpr Text expiresOn{u"تنتهي في", u"Expire le"};

// Shop expenses screen
inline constexpr Text archivedExpenses{u"المصاريف المؤرشفة", u"Dépenses archivées"};
inline constexpr Text expensesTotal{u"إجمالي المصاريف", u"Total des dépenses"};
inline constexpr Text byCategory{u"حسب الفئة", u"Par catégorie"};
inline constexpr Text noArchivedExpenses{u"لا مصاريف مؤرشفة", u"Aucune dépense archivée"};
inline constexpr Text noExpenses{u"لا توجد مصاريف", u"Aucune charge"};
inline constexpr Text receipt{u"الفاتورة", u"Reçu"};
inline constexpr Text restore{u"استرجاع", u"Restaurer"};
inline constexpr Text archive{u"أرشفة", u"Archiver"};
// Goes further than archive, which can be undone with restore. The word "cancel" alone would not
// tell the two apart, hence the final deletion in parentheses.
inline constexpr Text cancelAndDelete{u"تراجع (حذف نهائي)", u"Annuler (supprimer)"};
inline constexpr Text cancelExpenseConfirm{u"تراجع عن المصروف؟", u"Annuler la dépense ?"};
// The French ending is feminine to agree with "dépense", as deletedStockRestored agrees with
// "perte". Neither suits a masculine noun.
inline constexpr Text deletedPermanently{u"حُذف نهائياً", u"Supprimée définitivement"};
// %1 is the expense's name. The text promises that the entry leaves the reports and statistics
// too, so past totals change: expenses of 500 drop to 400 once one of 100 is cancelled.
inline constexpr Text cancelExpenseWarning{
    u"سيُحذف \"%1\" نهائياً من القائمة ومن جميع التقارير والإحصائيات. لا يمكن التراجع عن هذا الإجراء.",
    u"« %1 » sera supprimée définitivement de la liste et de tous les rapports et statistiques. Action "
    u"irréversible."};

// Shop invite card
inline constexpr Text printLabel{u"طباعة البطاقة", u"Imprimer l'étiquette"};

// Shop losses screen
inline constexpr Text stockLosses{u"خسائر المخزون", u"Pertes de stock"};
// The Arabic is the same as in stockLosses and only the French is shortened, so editing the Arabic
// means editing both.
inline constexpr Text stockLossesShort{u"خسائر المخزون", u"Pertes stock"};
inline constexpr Text expired{u"منتهية الصلاحية", u"Expirés"};
inline constexpr Text stockLossesTotal{u"إجمالي خسائر المخزون", u"Total pertes stock"};
inline constexpr Text expiredProductLosses{u"خسائر منتهية الصلاحية", u"Pertes produits expirés"};
inline constexpr Text noExpiredProducts{u"لا توجد منتجات منتهية الصلاحية", u"Aucun produit expiré"};
inline constexpr Text lossAnalysis{u"تحليل الخسائر", u"Analyse des pertes"};
inline constexpr Text byReason{u"حسب السبب", u"Par raison"};
// The Arabic reads "products with the most losses", so this ranking is of what cost the shop most.
// The best products have their own text, topProductsFigure.
inline constexpr Text topProducts{u"أكثر المنتجات خسارة", u"Top produits"};
inline constexpr Text noArchivedLosses{u"لا خسائر مؤرشفة", u"Aucune perte archivée"};
inline constexpr Text noLosses{u"لا توجد خسائر", u"Aucune perte"};
inline constexpr Text expiredOn{u"انتهت بتاريخ", u"Expiré le"};
inline constexpr Text value{u"قيمة الخسارة", u"Valeur"};
inline constexpr Text editProduct{u"تعديل المنتج", u"Modifier le produit"};
inline constexpr Text cancelLossConfirm{u"تراجع عن الخسارة؟", u"Annuler la perte ?"};
inline constexpr Text deletedStockRestored{u"حُذفت وأُعيد المخزون", u"Supprimée, stock restauré"};
// %1 is the name of the loss and %2 the quantity, which goes in parentheses and has to bring its
// own unit: "2 kg" gives "la quantité (2 kg) sera rendue au stock". Unlike cancelling an expense,
// this also changes the stock, so the deletion and the return of the goods belong together.
inline constexpr Text cancelLossWarning{
    u"سيُحذف \"%1\" نهائياً من القائمة ومن جميع التقارير، وستُعاد الكمية (%2) إلى المخزون. لا يمكن التراجع عن "
    u"هذا الإجراء.",
    u"« %1 » sera supprimée définitivement de la liste et de tous les rapports, et la quantité (%2) sera "
    u"rendue au stock. Action irréversible."};

// Shop order card
inline constexpr Text reportOrder{u"الإبلاغ عن الطلب", u"Signaler la commande"};
inline constexpr Text startPreparing{u"بدء التحضير", u"En préparation"};
inline constexpr Text markReady{u"جاهز للاستلام", u"Marquer prêt"};
// Here the shop waits and the next step is the customer's; noticeCustomerConfirmedReceipt is the
// news that ends the wait.
inline constexpr Text awaitingCustomerConfirmation{u"في انتظار تأكيد الزبون",
                                                   u"En attente de confirmation du client"};
inline constexpr Text reasonFakePaymentInfo{u"معلومات الدفع وهمية", u"Informations de paiement fictives"};

// Shop orders screen
inline constexpr Text scanOrder{u"مسح رمز الطلب", u"Scanner la commande"};
inline constexpr Text completedOrdersTotalPeriod{u"مجموع الطلبات المكتملة في الفترة",
                                                 u"Total des commandes terminées (période)"};
inline constexpr Text orderNoLongerExists{u"هذا الطلب لم يعد موجوداً", u"Cette commande n'existe plus"};

// Shop payment card
inline constexpr Text refusePayment{u"رفض الدفع", u"Refuser le paiement"};
inline constexpr Text confirmPayment{u"تأكيد الدفع", u"Confirmer le paiement"};
// The shop's view of the result, without "your". The customer's version is noticePaymentConfirmed,
// whose prefix keeps the two names apart in the shared namespace.
inline constexpr Text paymentConfirmed{u"تم تأكيد الدفع", u"Paiement confirmé"};
inline constexpr Text paymentRefused{u"تم رفض الدفع", u"Paiement refusé"};
inline constexpr Text reasonRepaymentWithoutPayment{u"طلب سداد دون دفع فعلي للمال",
                                                    u"Demande de remboursement sans paiement réel"};
inline constexpr Text reasonForgedBankDetails{u"رقم بنكي أو إيصال وهمي", u"Numéro bancaire ou reçu falsifié"};

// Shop payments screen
inline constexpr Text paymentHistory{u"سجل المدفوعات", u"Historique des paiements"};

// Shop pos screen
inline constexpr Text myShop{u"محلي", u"Ma boutique"};

// Shop profile dialogs
inline constexpr Text employeeCode{u"رمز الموظفين", u"Code employé"};
// Lists what stays with the owner: deleting the account, changing the code, name or e-mail, the
// shop's details and the bank numbers. If another setting is reserved or one is opened to staff,
// both languages have to be updated, or the text misleads the owner about what the second code
// allows. The length of 6 digits is repeated in newEmployeeCode.
inline constexpr Text employeeCodeExplanation{
    u"رمز دخول ثانٍ (6 أرقام) لنفس الحساب. من يدخل به يعمل في وضع الموظف: كل عمليات المحل متاحة له، "
    "لكن إعدادات الحساب (حذف الحساب، تغيير الرمز/اسم المستخدم/البريد، معلومات المحل، الأرقام "
    "البنكية) تبقى لك وحدك وتتطلب رمزك الأصلي.",
    u"Un second code de connexion (6 chiffres) pour le même compte. Celui qui l'utilise travaille en "
    "mode employé : toutes les opérations de la boutique lui sont ouvertes, mais les réglages du "
    "compte (suppression, changement de code/nom/e-mail, infos boutique, numéros bancaires) restent "
    "réservés au propriétaire et exigent son code d'origine."};
inline constexpr Text disable{u"تعطيل", u"Désactiver"};
inline constexpr Text changeCode{u"تغيير الرمز", u"Changer le code"};
// Fits an account without an employee code; once there is one, changeCode and disable are the
// actions that make sense.
inline constexpr Text createCode{u"إنشاء رمز", u"Créer un code"};
inline constexpr Text newEmployeeCode{u"رمز الموظفين الجديد (6 أرقام)", u"Nouveau code employé (6 chiffres)"};

// Shop profile screen
inline constexpr Text inviteCodeExplanation{
    u"اعرض هذا الرمز للزبائن أو اطبعه لينضموا إلى محلك عبر مسحه أو إدخاله.",
    u"Affichez ou imprimez ce code pour que vos clients rejoignent votre boutique : ils le scannent "
    "ou le saisissent."};
inline constexpr Text codeCopied{u"تم نسخ الرمز", u"Code copié"};
inline constexpr Text bankAccountNumbers{u"أرقام الحسابات البنكية", u"Numéros de comptes bancaires"};
// What is saved here is shown to customers when they pay, so a wrong digit would send their
// transfers to another account.
inline constexpr Text enterBankNumbersHint{
    u"أدخل رقمك لكل بنك ليظهر للزبون تلقائياً عند الدفع",
    u"Saisissez votre numéro pour chaque banque (affiché au client au paiement)"};
// The number the money came from, that is the payer's. It must not be confused with the shop's own
// numbers, which are where the money goes.
inline constexpr Text transferSourceNumber{u"الرقم الذي تم التحويل منه",
                                           u"Numéro depuis lequel le virement a été effectué"};
inline constexpr Text saveNumbers{u"حفظ الأرقام", u"Enregistrer les numéros"};
// Said in place of the numbers' form when they could not be read.
inline constexpr Text bankNumbersUnavailable{u"تعذّر تحميل أرقام الحسابات البنكية",
                                             u"Impossible de charger les numéros de comptes bancaires"};
inline constexpr Text logOutAllDevices{u"تسجيل الخروج من كل الأجهزة", u"Déconnecter tous les appareils"};

// Shop profile screen actions
inline constexpr Text employeeCodeDisabled{u"تم تعطيل رمز الموظفين", u"Code employé désactivé"};
inline constexpr Text employeeCodeSaved{u"تم حفظ رمز الموظفين", u"Code employé enregistré"};
// The sign-out includes the employees and the device in use, so the owner has to log in again as
// well. As in the other long texts, the pieces without a prefix join the u piece before them and
// need the space at the end of each.
inline constexpr Text logOutAllDevicesWarning{
    u"سيتم تسجيل خروج جميع الأجهزة الداخلة بهذا الحساب (بما فيها الموظفون)، وستحتاج لإعادة تسجيل "
    "الدخول. استخدمه إذا غادر موظف أو فقدت جهازاً.",
    u"Tous les appareils connectés à ce compte (y compris les employés) seront déconnectés et devront "
    "se reconnecter. Utilisez ceci si un employé part ou en cas de perte d'appareil."};

// Shop sell screen
inline constexpr Text cashPlusCredit{u"نقدي + دين", u"Espèces + crédit"};
// The part paid in cash when a sale is split; the rest goes onto the customer's debt. With a total
// of 1000 and 400 in cash, 600 is on credit.
inline constexpr Text cashAmount{u"المبلغ النقدي", u"Montant en espèces"};
inline constexpr Text browseProducts{u"تصفّح المنتجات", u"Parcourir les produits"};
inline constexpr Text productNotFound{u"المنتج غير موجود", u"Produit introuvable"};

// Shop sell screen payment
inline constexpr Text customerHasNoCreditAccount{u"هذا الزبون لا يملك حساب دين.",
                                                 u"Ce client n'a pas de compte crédit."};
// The book exists but its date has passed, as opposed to customerHasNoCreditAccount, where there
// is none. Either way credit is ruled out, and a sale entirely in cash is what saleCompletedInCash
// describes.
inline constexpr Text customerCreditExpired{u"انتهت صلاحية دفتر الدين لهذا الزبون.",
                                            u"Le crédit de ce client a expiré."};
inline constexpr Text cashSaleQuestion{u"إتمام نقداً؟", u"Vente au comptant ?"};
inline constexpr Text saleCompletedInCash{u"سيتم إتمام البيع نقداً بالكامل.",
                                          u"La vente sera complétée en espèces."};
// Strictly below the total: of 1000, 999 is a partial amount, but 1000 is the full price and
// leaves nothing to put on credit.
inline constexpr Text partialAmountBelowTotal{u"المبلغ الجزئي يجب أن يكون أقل من الإجمالي",
                                              u"Le montant partiel doit être inférieur au total"};
inline constexpr Text chooseCustomer{u"اختر العميل", u"Choisir le client"};
inline constexpr Text saleRecorded{u"تم تسجيل البيع", u"Vente enregistrée"};
// %1 and %2: amounts with their unit.
inline constexpr Text customerCreditLimitExceededDetail{
    u"تجاوزت حد الدين المسموح لهذا الزبون.\nالمتبقي من حد الدين: %1 — المطلوب: %2.",
    u"Limite de crédit de ce client dépassée.\nCrédit restant : %1 — requis : %2."};
// %1 is the credit left and %2 the amount needed, the same order as in
// customerCreditLimitExceededDetail. With a limit of 1000 and 700 already owed, a sale of 500 on
// credit gives "restant : 300, requis : 500". Swapped, the figures would seem to show enough
// credit.
inline constexpr Text creditLimitExceededDetail{u"تجاوز حد الدين — المتبقي: %1، المطلوب: %2.",
                                                u"Limite de crédit dépassée — restant : %1, requis : %2."};

// Shop sell screen sheets
inline constexpr Text noResults{u"لا نتائج", u"Aucun résultat"};
inline constexpr Text search{u"بحث", u"Rechercher"};
inline constexpr Text addSelection{u"إضافة المحدد", u"Ajouter la sélection"};

// Shop stats screen
inline constexpr Text salesAndProfits{u"المبيعات والأرباح", u"Ventes & Bénéfices"};
inline constexpr Text losses{u"الخسائر", u"Pertes"};
inline constexpr Text detailedReports{u"التقارير التفصيلية", u"Rapports détaillés"};
inline constexpr Text statistics{u"الإحصائيات", u"Statistiques"};

// Shop top customers screen
inline constexpr Text noPurchasesInPeriod{u"لا مشتريات في هذه الفترة", u"Aucun achat sur cette période"};
// Starts with a space so that the count can be put directly before it: 12 gives "12 commandes ·
// local". The French is plural whatever the number.
inline constexpr Text ordersLocalSuffix{u" طلب · محلي", u" commandes · local"};
inline constexpr Text ordersAppSuffix{u" طلب · تطبيق", u" commandes · app"};

// Shop top products screen
inline constexpr Text noSalesInPeriod{u"لا مبيعات في هذه الفترة", u"Aucune vente sur cette période"};
// Ends with a space, ready for the figure; ordersSuffix begins with one instead, as it comes after
// its number.
inline constexpr Text quantityPrefix{u"الكمية: ", u"Qté : "};
inline constexpr Text ordersSuffix{u" طلب", u" commandes"};

// Stock date picker
inline constexpr Text chooseTheDate{u"اختر التاريخ", u"Choisir la date"};

// Stock product tile
inline constexpr Text discount{u"خصم", u"Remise"};
inline constexpr Text available{u"متوفر", u"Disponible"};
inline constexpr Text creditForbidden{u"ممنوع بالدين", u"Crédit interdit"};
inline constexpr Text deleteProduct{u"حذف المنتج", u"Supprimer le produit"};

// Stock screen
inline constexpr Text deleteProductConfirm{u"هل تريد حذف هذا المنتج؟", u"Supprimer ce produit ?"};

// Shop chat report dialog
inline constexpr Text reportConversation{u"الإبلاغ عن المحادثة", u"Signaler la conversation"};

// Shop chat screen
inline constexpr Text chatEndedWithCustomer{
    u"انتهت العلاقة مع هذا العميل — المحادثة للقراءة فقط",
    u"Relation terminée avec ce client — conversation en lecture seule"};

// Shop stats screen figures
inline constexpr Text periodToday{u"اليوم", u"Jour"};
// The Arabic period names are definite nouns without "this", and the French are bare nouns, so
// they work as short tabs but not inside a sentence; thisMonth fits there.
inline constexpr Text periodWeek{u"الأسبوع", u"Semaine"};
inline constexpr Text periodMonth{u"الشهر", u"Mois"};
inline constexpr Text periodYear{u"السنة", u"Année"};
inline constexpr Text grossProfitFigure{u"الأرباح الإجمالية", u"Bénéfice brut"};
inline constexpr Text netProfitFigure{u"صافي الأرباح", u"Bénéfice net"};
// Shares its Arabic with orderCount, while the French drops "Nombre de" to fit beside a figure.
inline constexpr Text orderCountFigure{u"عدد الطلبات", u"Commandes"};
// Expired goods are already counted in: damage of 200 and expiries of 50 show as 250. Adding the
// amount under expiredProductLosses on top would count the 50 twice.
inline constexpr Text stockLossesInclExpired{u"خسائر المخزون (تشمل المنتهية)",
                                             u"Pertes stock (incl. expirés)"};
inline constexpr Text outstandingDebts{u"إجمالي الديون القائمة", u"Dettes en cours"};
inline constexpr Text debtsAddedFigure{u"ديون أضيفت", u"Dettes ajoutées"};
inline constexpr Text debtsSettledFigure{u"ديون مسددة", u"Dettes réglées"};
inline constexpr Text totalCustomers{u"إجمالي الزبائن", u"Total clients"};
inline constexpr Text customersWithDebt{u"زبائن بدين", u"Clients endettés"};
inline constexpr Text newCustomersInPeriod{u"زبائن جدد في الفترة", u"Nouveaux clients (période)"};
inline constexpr Text topProductsFigure{u"أفضل المنتجات", u"Meilleurs produits"};

// Loss reasons
inline constexpr Text lossDamage{u"تلف", u"Dommage"};
inline constexpr Text lossExpiry{u"انتهاء صلاحية", u"Expiration"};
inline constexpr Text lossBreakage{u"كسر", u"Casse"};
inline constexpr Text lossTheft{u"سرقة", u"Vol"};
// Goods that have gone astray. The French "Perte" is also the general word for a loss in
// recordLoss, so the Arabic shows the narrower sense more clearly.
inline constexpr Text lossMissing{u"ضياع", u"Perte"};
inline constexpr Text lossInventoryError{u"خطأ جرد", u"Erreur d'inventaire"};
inline constexpr Text lossInternalUse{u"استخدام داخلي", u"Usage interne"};

// Expense categories
inline constexpr Text expenseRent{u"إيجار", u"Loyer"};
// The prefix keeps category names out of the way of general ones in the namespace, and marks them
// as belonging with expenses and not with the loss reasons above.
inline constexpr Text expenseSalaries{u"رواتب", u"Salaires"};
inline constexpr Text expenseElectricity{u"كهرباء", u"Électricité"};
inline constexpr Text expenseWater{u"ماء", u"Eau"};
inline constexpr Text expenseInternet{u"إنترنت", u"Internet"};
inline constexpr Text expenseTransport{u"نقل", u"Transport"};
inline constexpr Text expenseMaintenance{u"صيانة", u"Maintenance"};
inline constexpr Text expenseSupplies{u"مستلزمات تشغيلية", u"Fournitures"};
inline constexpr Text expenseTaxes{u"ضرائب ورسوم", u"Taxes"};
inline constexpr Text expenseMarketing{u"تسويق", u"Marketing"};

// Shop bottom bar
inline constexpr Text navDashboard{u"الرئيسية", u"Tableau de bord"};

// Order card report
// %1: the total with its unit.
inline constexpr Text pendingOrderSummary{u"طلب معلّق بقيمة %1 من %2", u"Commande en attente de %1 par %2"};
// Takes the place of %2 in pendingOrderSummary when there is no name to show. With a total of "500
// UM" the French becomes "Commande en attente de 500 UM par un client".
inline constexpr Text summaryACustomer{u"زبون", u"un client"};

// Product form screen
// Names are often written in both scripts, so the example shows both in either language.
inline constexpr Text productNameExample{u"أرز / سكر / Riz ...", u"أرز / سكر / Riz ..."};

} // namespace Texts
