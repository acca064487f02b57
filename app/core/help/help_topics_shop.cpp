/*
 * Holds the help texts for the shop owner's working screens, from stock, orders and customers to
 * debts, sales and account settings, in Arabic and French. The texts sit in one constant table
 * that is fixed at compile time, and a single accessor exposes it as a read-only span. Callers
 * therefore read the same shared rows on each call, with no loading step and no state to keep in
 * sync. The bodies describe business rules in prose but enforce none of them, so a rule changed
 * elsewhere in the program leaves the wording here as it was until someone edits it.
 */
#include "core/help/help_topics.h"

namespace {

// Each row reads id, Arabic title, French title, Arabic body, French body, matched by position, so
// swapped languages of the same type would still compile. Ids are distinct within this table; keep
// them so when copying a row. Several rules appear in more than one row and must agree: removing a
// customer requires no debt in both shop_client_detail and shop_offline_detail. Those two rows
// also differ on purpose: a debt waits for the app customer's approval in the first and needs none
// in the second. Values like the stock threshold of 5, the 24-hour message window and the 6-digit
// staff code are literal text.
constexpr HelpTopicSource kTopics[] = {
    {"shop_hub", "محلي", "Ma boutique",
     "من هنا تصل إلى أدوات محلك اليومية:\n"
     "\n"
     "• POS: نقطة البيع، لتسجيل بيع داخل المحل لزبون التطبيق أو لزبون خارج التطبيق أو لزبون عابر.\n"
     "• المصاريف: سجّل مصاريف المحل (إيجار، كهرباء، رواتب...) لتُحسب في الأرباح.\n"
     "• خسائر المخزون: سجّل البضاعة التالفة أو المنتهية الصلاحية أو المفقودة.\n"
     "\n"
     "كل هذه الأرقام تدخل في تقارير لوحة التحكم.",
     "D'ici, vous ouvrez les outils de tous les jours de votre boutique :\n"
     "\n"
     "• POS : le point de vente, pour enregistrer une vente en boutique à un client de l'app, à un "
     "client hors ligne ou à un client de passage.\n"
     "• Dépenses : enregistrez les charges de la boutique (loyer, électricité, salaires...) pour "
     "qu'elles comptent dans les bénéfices.\n"
     "• Pertes de stock : enregistrez la marchandise abîmée, expirée ou perdue.\n"
     "\n"
     "Tous ces chiffres entrent dans les rapports du tableau de bord."},

    {"shop_stock", "المخزون", "Stock",
     "قائمة كل منتجات محلك.\n"
     "\n"
     "• زر + لإضافة منتج جديد.\n"
     "• زر القائمة على المنتج: «تعديل المنتج» أو «حذف المنتج».\n"
     "• ابحث بالاسم، وصفِّ حسب طريقة البيع أو الشراء بالدين، ورتّب حسب الاسم أو السعر.\n"
     "• الكمية باللون البرتقالي تعني أن المخزون 5 أو أقل، وشارة «خصم» تعني تخفيضاً مفعّلاً.\n"
     "• زر نفاد المخزون في الأعلى يعرض المنتجات التي نفدت، والرقم عليه عددها.\n"
     "\n"
     "اسحب القائمة إلى الأسفل لتحديثها.",
     "La liste de tous les produits de votre boutique.\n"
     "\n"
     "• Le bouton + ajoute un nouveau produit.\n"
     "• Le menu d'un produit : « Modifier le produit » ou « Supprimer le produit ».\n"
     "• Cherchez par nom, filtrez par mode de vente ou par achat à crédit, triez par nom ou par "
     "prix.\n"
     "• Une quantité en orange signale un stock de 5 ou moins ; le badge « Remise » signale une "
     "remise active.\n"
     "• Le bouton de rupture en haut montre les produits épuisés ; le chiffre indique leur nombre.\n"
     "\n"
     "Tirez la liste vers le bas pour l'actualiser."},

    {"shop_stock_out", "المنتجات النافدة", "Produits en rupture",
     "المنتجات التي نفد مخزونها ولم تنتهِ صلاحيتها، مع تاريخ نفادها.\n"
     "\n"
     "1. اضغط «إرجاع للمخزون» على المنتج.\n"
     "2. اكتب الكمية الجديدة (نقترح عليك الكمية التي أنشأته بها).\n"
     "3. إذا كان للمنتج تاريخ صلاحية، اختر تاريخ صلاحية الدفعة الجديدة.\n"
     "4. اضغط «حفظ»: يعود المنتج إلى المخزون ويختفي من هذه القائمة.\n"
     "\n"
     "استعمل شريط التاريخ لعرض ما نفد خلال فترة معيّنة فقط.",
     "Les produits épuisés et non expirés, avec la date de leur rupture.\n"
     "\n"
     "1. Touchez « Réapprovisionner » sur le produit.\n"
     "2. Saisissez la nouvelle quantité (la quantité de départ est proposée).\n"
     "3. Si le produit a une date d'expiration, choisissez celle du nouveau lot.\n"
     "4. Touchez « Enregistrer » : le produit revient en stock et quitte cette liste.\n"
     "\n"
     "Utilisez la barre de dates pour ne voir que les ruptures d'une période."},

    {"shop_add_product", "بطاقة المنتج", "Fiche produit",
     "املأ بطاقة المنتج كما سيراها زبائنك:\n"
     "\n"
     "• الاسم والصورة، وطريقة البيع: بالوحدة أو بالكيلو.\n"
     "• السعر والتكلفة (سعر الشراء): يُحسب الربح تلقائياً، ويجب أن تكون التكلفة أقل من السعر.\n"
     "• المخزون: الكمية المتوفرة الآن. المنتج الذي نفد يُعاد توفيره من «منتجات نفد مخزونها».\n"
     "• اختياري: تاريخ الصلاحية، البيع بنصف وحدة، خصم، منع الشراء بالدين.\n"
     "• الباركود: اكتبه، أو امسحه بالكاميرا، أو ولّد رمزاً جديداً واطبعه ملصقاً.\n"
     "• «إشعار زبائن المتجر»: يصل إشعار بالمنتج لكل زبائنك عند الحفظ.\n"
     "\n"
     "ننبّهك تلقائياً عند قرب نفاد المخزون وعند نفاده أو انتهاء صلاحيته.",
     "Remplissez la fiche du produit telle que vos clients la verront :\n"
     "\n"
     "• Le nom, la photo et le mode de vente : à l'unité ou au kilo.\n"
     "• Le prix et le coût (prix d'achat) : le bénéfice est calculé tout seul, et le coût doit être "
     "inférieur au prix.\n"
     "• Le stock : la quantité disponible maintenant. Un produit épuisé se réapprovisionne depuis "
     "« Produits en rupture de stock ».\n"
     "• En option : date d'expiration, vente par ½ unité, remise, achat à crédit interdit.\n"
     "• Le code-barres : tapez-le, scannez-le ou générez-en un nouveau et imprimez-le en étiquette.\n"
     "• « Notifier les clients du magasin » : tous vos clients reçoivent un avis à "
     "l'enregistrement.\n"
     "\n"
     "Une alerte vous prévient quand le stock est presque épuisé, épuisé ou expiré."},

    {"shop_orders_active", "الطلبات الجارية", "Commandes en cours",
     "الطلبات التي لم تنتهِ بعد، الأحدث أولاً. على كل طلب الزر المناسب لمرحلته:\n"
     "\n"
     "1. في الانتظار: «قبول الطلب» ثم اختر وقت التحضير، أو «رفض الطلب» مع سبب اختياري.\n"
     "2. مقبول: اضغط «بدء التحضير» واختر وقت التحضير.\n"
     "3. جاري التحضير: يظهر العدّ التنازلي، فاضغط «جاهز للاستلام» عند الانتهاء (يصبح الطلب جاهزاً "
     "تلقائياً إذا انتهى الوقت).\n"
     "4. جاهز: ننتظر أن يؤكد الزبون الاستلام.\n"
     "\n"
     "• «إرجاع الطلب» يلغي طلباً بعد قبوله، مع سبب اختياري.\n"
     "• علامة العلم للإبلاغ عن طلب مشبوه.\n"
     "• اضغط على الطلب لرؤية كل تفاصيله.",
     "Les commandes pas encore terminées, les plus récentes d'abord. Chaque commande porte le "
     "bouton de son étape :\n"
     "\n"
     "1. En attente : « Accepter » puis choisissez le temps de préparation, ou « Refuser » avec une "
     "raison facultative.\n"
     "2. Acceptée : touchez « En préparation » et choisissez le temps de préparation.\n"
     "3. En préparation : le compte à rebours s'affiche ; touchez « Marquer prêt » une fois fini (la "
     "commande passe prête toute seule quand le temps est écoulé).\n"
     "4. Prête : on attend que le client confirme la réception.\n"
     "\n"
     "• « Retourner la commande » annule une commande déjà acceptée, avec une raison facultative.\n"
     "• Le drapeau sert à signaler une commande suspecte.\n"
     "• Touchez une commande pour voir tous ses détails."},

    {"shop_orders_history", "سجل الطلبات", "Historique des commandes",
     "الطلبات المنتهية: المكتملة والملغاة والمتراجَع عنها، ومنها مبيعات نقطة البيع.\n"
     "\n"
     "• اختر فترة من شريط التاريخ لعرض طلباتها فقط.\n"
     "• المربع في الأعلى يجمع مبالغ الطلبات المكتملة في الفترة.\n"
     "• الطلب الملغى يظهر مع سبب إلغائه.\n"
     "• اضغط على طلب لرؤية تفاصيله.\n"
     "\n"
     "اسحب القائمة إلى الأسفل لتحديثها.",
     "Les commandes terminées, annulées ou rétractées, ventes du point de vente comprises.\n"
     "\n"
     "• Choisissez une période dans la barre de dates pour ne voir que ses commandes.\n"
     "• L'encadré du haut additionne les commandes terminées de la période.\n"
     "• Une commande annulée s'affiche avec la raison de l'annulation.\n"
     "• Touchez une commande pour voir ses détails.\n"
     "\n"
     "Tirez la liste vers le bas pour l'actualiser."},

    {"shop_scan_order", "مسح رمز الطلب", "Scanner une commande",
     "اعثر على طلب بسرعة بمسح الباركود الذي يعرضه الزبون في تطبيقه أو المطبوع على إيصاله.\n"
     "\n"
     "1. اضغط زر المسح بجانب علامة الاستفهام.\n"
     "2. وجّه الكاميرا إلى الباركود.\n"
     "3. إذا كان الطلب جارياً تنتقل القائمة إليه وتبرزه، وإذا كان منتهياً تُفتح تفاصيله.\n"
     "\n"
     "إذا ظهرت رسالة «هذا الطلب لم يعد موجوداً» فالطلب غير موجود بين طلبات محلك.",
     "Retrouvez vite une commande en scannant le code-barres que le client montre dans son "
     "application ou qui est imprimé sur son reçu.\n"
     "\n"
     "1. Touchez le bouton de scan à côté du point d'interrogation.\n"
     "2. Visez le code-barres avec la caméra.\n"
     "3. Une commande en cours est mise en évidence dans la liste ; une commande terminée ouvre ses "
     "détails.\n"
     "\n"
     "Si « Cette commande n'existe plus » s'affiche, la commande ne figure pas parmi celles de votre "
     "boutique."},

    {"shop_scan_customer", "مسح رمز الزبون", "Scanner le code client",
     "لكل زبون رمز QR في ملفه الشخصي («رمز QR الخاص بي»).\n"
     "\n"
     "1. اطلب من الزبون أن يفتح رمزه.\n"
     "2. اضغط زر المسح ووجّه الكاميرا إلى الرمز.\n"
     "3. تنتقل القائمة إلى بطاقة الزبون وتبرزها، فاضغط عليها لفتح صفحته.\n"
     "\n"
     "إذا ظهرت رسالة «خطأ» فالزبون لم ينضم إلى محلك بعد، أو غادره.",
     "Chaque client a un code QR dans son profil (« Mon code QR »).\n"
     "\n"
     "1. Demandez au client d'afficher son code.\n"
     "2. Touchez le bouton de scan et visez le code avec la caméra.\n"
     "3. La liste va jusqu'à la carte du client et la met en évidence : touchez-la pour ouvrir sa "
     "fiche.\n"
     "\n"
     "Si « Erreur » s'affiche, le client n'a pas encore rejoint votre boutique ou l'a quittée."},

    {"shop_clients_app", "زبائن التطبيق", "Clients de l'app",
     "الزبائن الذين لديهم حساب في التطبيق وانضموا إلى محلك برمز الدعوة.\n"
     "\n"
     "• النقطة الخضراء على الصورة: الزبون متصل الآن، والحمراء: غير متصل.\n"
     "• المبلغ الأحمر هو الدين الذي عليه.\n"
     "• طلبات فتح دفتر الدين أو إغلاقه تظهر في الأعلى: اضغط على الطلب لتردّ عليه من صفحة الزبون.\n"
     "• اضغط على زبون لإدارة دفتر دينه، أو إضافة دين أو خصمه، أو محادثته، أو إزالته.\n"
     "\n"
     "ابحث بالاسم، أو امسح رمز QR الخاص بالزبون لتصل إليه بسرعة.",
     "Les clients qui ont un compte dans l'application et ont rejoint votre boutique avec son code "
     "d'invitation.\n"
     "\n"
     "• Point vert sur la photo : le client est en ligne ; point rouge : hors ligne.\n"
     "• Le montant en rouge est la dette qu'il vous doit.\n"
     "• Les demandes d'ouverture ou de fermeture de carnet de dette s'affichent en haut : touchez-en "
     "une pour y répondre depuis la fiche du client.\n"
     "• Touchez un client pour gérer son carnet de dette, ajouter ou déduire une dette, lui écrire "
     "ou le retirer.\n"
     "\n"
     "Cherchez par nom, ou scannez le code QR du client pour le trouver vite."},

    {"shop_clients_offline", "زبائن خارج التطبيق", "Clients hors ligne",
     "زبائن لا يستعملون التطبيق، تسجّلهم بنفسك وتدير ديونهم كدفتر عادي.\n"
     "\n"
     "• زر إضافة زبون: اكتب الاسم ورقم الهاتف (اختياري).\n"
     "• اضغط على زبون لفتح دفتره: إضافة دين، خصم ما سدّده، فتح الدفتر أو إغلاقه.\n"
     "• يمكنك البيع لهم من نقطة البيع نقداً أو بالدين.\n"
     "\n"
     "إذا نزّل الزبون التطبيق لاحقاً، فحوّله إلى زبون تطبيق من صفحته دون أن تفقد دينه أو سجله.",
     "Des clients sans l'application, que vous enregistrez vous-même et dont vous tenez les dettes "
     "comme dans un carnet ordinaire.\n"
     "\n"
     "• Le bouton d'ajout : saisissez le nom et le téléphone (facultatif).\n"
     "• Touchez un client pour ouvrir son carnet : ajouter une dette, déduire ce qu'il a payé, ouvrir "
     "ou fermer le carnet.\n"
     "• Vous pouvez leur vendre au point de vente, en espèces ou à crédit.\n"
     "\n"
     "Si le client installe l'application plus tard, convertissez-le en client de l'app depuis sa "
     "fiche, sans perdre sa dette ni son historique."},

    {"shop_client_detail", "صفحة الزبون", "Fiche client",
     "هنا تدير علاقتك بهذا الزبون ودفتر دينه.\n"
     "\n"
     "• الرصيد الحالي: ما عليه لك، بالأحمر إذا كان عليه دين.\n"
     "• دفتر الدين يُفتح بطلب من الزبون فقط: حدّد السقف وتاريخ الانتهاء ثم «موافقة». بعدها عدّلهما "
     "بـ«حفظ»، أو اضغط «إغلاق الدفتر» بعد تسديد الدين.\n"
     "• «إضافة دين»: يُرسَل طلب إلى الزبون، ولا يُسجَّل الدين إلا بعد موافقته.\n"
     "• «خصم الدين»: سجّل تسديداً استلمته منه.\n"
     "• «إزالة العميل»: ممكنة فقط إذا لم يكن عليه دين.\n"
     "• في الأعلى: تقييم الزبون ومحادثته، و«إبلاغ» عن حساب مشبوه.\n"
     "\n"
     "«سجل العميل» في الأسفل يعرض ديونه وتسديداته وطلباته، مع تصفية حسب التاريخ.",
     "Ici, vous gérez votre relation avec ce client et son carnet de dette.\n"
     "\n"
     "• Solde actuel : ce qu'il vous doit, en rouge s'il a une dette.\n"
     "• Le carnet de dette ne s'ouvre qu'à la demande du client : fixez le plafond et la date "
     "d'expiration, puis « Approuver ». Ensuite, modifiez-les avec « Enregistrer », ou « Fermer le "
     "carnet » une fois la dette réglée.\n"
     "• « Ajouter une dette » : une demande part au client, et la dette n'est inscrite qu'après son "
     "accord.\n"
     "• « Déduire la dette » : enregistrez un remboursement reçu de lui.\n"
     "• « Supprimer le client » : possible seulement s'il n'a pas de dette.\n"
     "• En haut : noter le client, lui écrire, et « Signaler » un compte suspect.\n"
     "\n"
     "« Journal du client » en bas liste ses dettes, remboursements et commandes, filtrables par "
     "date."},

    {"shop_offline_detail", "دفتر زبون خارج التطبيق", "Carnet d'un client hors ligne",
     "هذا دفتر زبون لا يستعمل التطبيق: أنت من يسجّل كل شيء، دون حاجة إلى موافقته.\n"
     "\n"
     "1. حدّد سقف الدين وتاريخ انتهائه، ثم اضغط «حفظ» (أو «فتح الدفتر» إذا كان مغلقاً).\n"
     "2. اضغط «إضافة دين» عند البيع بالدين، و«خصم الدين» عندما يسدّد لك.\n"
     "3. «إغلاق الدفتر» ممكن فقط عندما يصبح رصيده صفراً.\n"
     "\n"
     "• لا يُقبل دين يتجاوز السقف المحفوظ.\n"
     "• «سجل العميل» يعرض ديونه وتسديداته ومشترياته، واضغط على أي شراء لرؤية تفاصيله.\n"
     "• «إزالة العميل» ممكنة فقط إذا لم يكن عليه دين.",
     "Le carnet d'un client sans l'application : c'est vous qui enregistrez tout, sans besoin de "
     "son accord.\n"
     "\n"
     "1. Fixez le plafond de crédit et sa date d'expiration, puis touchez « Enregistrer » (ou "
     "« Ouvrir le carnet » s'il est fermé).\n"
     "2. Touchez « Ajouter une dette » pour une vente à crédit, et « Déduire la dette » quand il "
     "vous rembourse.\n"
     "3. « Fermer le carnet » n'est possible que lorsque son solde est à zéro.\n"
     "\n"
     "• Une dette qui dépasse le plafond enregistré est refusée.\n"
     "• « Journal du client » liste ses dettes, remboursements et achats ; touchez un achat pour en "
     "voir le détail.\n"
     "• « Supprimer le client » n'est possible que s'il n'a pas de dette."},

    {"shop_convert_offline", "التحويل إلى زبون تطبيق", "Convertir en client de l'app",
     "عندما ينزّل زبونك التطبيق وينشئ حساباً، انقل إليه دفتره الحالي.\n"
     "\n"
     "1. اطلب منه أن يفتح «رمز QR الخاص بي» في ملفه الشخصي.\n"
     "2. اضغط «تحويل إلى زبون تطبيق» وامسح رمزه.\n"
     "3. تأكّد من الاسم، ثم اضغط «تأكيد».\n"
     "\n"
     "ينتقل دينه وسجله ومشترياته إلى حسابه في التطبيق، ويُحذف هذا الدفتر نهائياً. تأكّد أنك مسحت رمز "
     "الزبون الصحيح، فلا يمكن التراجع.",
     "Quand votre client installe l'application et crée un compte, transférez-y son carnet actuel.\n"
     "\n"
     "1. Demandez-lui d'ouvrir « Mon code QR » dans son profil.\n"
     "2. Touchez « Convertir en client application » et scannez son code.\n"
     "3. Vérifiez le nom, puis touchez « Confirmer ».\n"
     "\n"
     "Sa dette, son historique et ses achats passent sur son compte de l'application, et ce carnet "
     "est supprimé définitivement. Vérifiez bien que vous avez scanné le code du bon client : "
     "l'opération est irréversible."},

    {"shop_invite_code", "رمز الدعوة", "Code d'invitation",
     "بهذا الرمز ينضم الزبائن إلى محلك في التطبيق.\n"
     "\n"
     "• يمسح الزبون رمز QR أو الباركود من شاشتك أو من الملصق المطبوع.\n"
     "• أو يكتب الرمز بنفسه (مثل KV-4829-XKQM) في شاشة «الانضمام لمتجر».\n"
     "• اضغط على الرمز لنسخه وإرساله في رسالة.\n"
     "• زر الطباعة يطبع ملصقاً تضعه عند الصندوق أو على واجهة المحل.\n"
     "\n"
     "بعد انضمام الزبون يظهر في «زبائن التطبيق».",
     "Ce code permet aux clients de rejoindre votre boutique dans l'application.\n"
     "\n"
     "• Le client scanne le code QR ou le code-barres sur votre écran ou sur l'étiquette imprimée.\n"
     "• Ou il tape lui-même le code (par exemple KV-4829-XKQM) dans « Rejoindre un magasin ».\n"
     "• Touchez le code pour le copier et l'envoyer par message.\n"
     "• Le bouton d'impression imprime une étiquette à poser près de la caisse ou en vitrine.\n"
     "\n"
     "Une fois inscrit, le client apparaît dans « Clients de l'app »."},

    {"shop_debts", "الديون", "Dettes",
     "نظرة شاملة على الأموال المستحقة لك، لزبائن التطبيق والزبائن خارج التطبيق معاً.\n"
     "\n"
     "• «ديون مستحقة»: من عليه دين، مع سقفه وتاريخ انتهائه (بالأحمر إذا انتهى).\n"
     "• «مسدّدة»: الزبائن الذين سدّدوا ديونهم.\n"
     "• «طلبات السداد»: إيصالات تحويل أرسلها الزبائن. افحص الصورة ثم اضغط «تأكيد» ليُخصم المبلغ من "
     "الدين، أو «رفض».\n"
     "\n"
     "اختر فترة من شريط التاريخ لعرض الديون والتسديدات التي حدثت خلالها. اضغط على زبون لفتح صفحته.",
     "Une vue d'ensemble de l'argent qu'on vous doit, clients de l'app et clients hors ligne "
     "réunis.\n"
     "\n"
     "• « Dettes en cours » : qui vous doit, avec son plafond et sa date d'expiration (en rouge si "
     "elle est dépassée).\n"
     "• « Réglés » : les clients qui ont remboursé leur dette.\n"
     "• « Remboursements » : les reçus de virement envoyés par les clients. Vérifiez la photo, puis "
     "« Confirmer » pour déduire le montant de la dette, ou « Refuser ».\n"
     "\n"
     "Choisissez une période dans la barre de dates pour voir les dettes et remboursements de cette "
     "période. Touchez un client pour ouvrir sa fiche."},

    {"shop_payments", "سجل المدفوعات", "Historique des paiements",
     "كل إيصالات سداد الديون التي أرسلها إليك زبائنك.\n"
     "\n"
     "• صفِّ القائمة حسب الحالة: قيد الانتظار، مؤكد، مرفوض أو الكل.\n"
     "• قبل أن تقرّر، قارن المبلغ والبنك والرقم بحسابك البنكي، واضغط على الصورة لتكبيرها.\n"
     "• «تأكيد الدفع» يخصم المبلغ من دين الزبون ويُعلمه بذلك.\n"
     "• «رفض الدفع» مع سبب اختياري يظهر للزبون في مدفوعاته.\n"
     "• «إبلاغ» إذا كان الإيصال مزوّراً أو لم يصلك المال.",
     "Tous les reçus de remboursement de dette que vos clients vous ont envoyés.\n"
     "\n"
     "• Filtrez la liste par statut : en attente, confirmé, refusé ou tout.\n"
     "• Avant de décider, comparez le montant, la banque et le numéro avec votre compte bancaire ; "
     "touchez la photo pour l'agrandir.\n"
     "• « Confirmer le paiement » déduit le montant de la dette du client et l'en informe.\n"
     "• « Refuser le paiement », avec une raison facultative que le client voit dans ses paiements.\n"
     "• « Signaler » si le reçu est falsifié ou si l'argent n'est jamais arrivé."},

    {"shop_messages", "محادثات الزبائن", "Conversations clients",
     "محادثاتك مع زبائن التطبيق، محادثة واحدة لكل زبون، الأحدث أولاً.\n"
     "\n"
     "• اضغط على محادثة لتفتحها وترد بنص أو بصورة.\n"
     "• لا تظهر إلا رسائل آخر 24 ساعة.\n"
     "• لتبدأ محادثة مع زبون افتح صفحته واضغط زر المحادثة.\n"
     "\n"
     "إذا غادر الزبون محلك تصبح المحادثة للقراءة فقط.",
     "Vos conversations avec les clients de l'app, une par client, les plus récentes d'abord.\n"
     "\n"
     "• Touchez une conversation pour l'ouvrir et répondre par un texte ou une image.\n"
     "• Seuls les messages des dernières 24 heures s'affichent.\n"
     "• Pour écrire à un client, ouvrez sa fiche et touchez le bouton de conversation.\n"
     "\n"
     "Si le client quitte votre boutique, la conversation passe en lecture seule."},

    {"shop_expenses", "المصاريف", "Dépenses",
     "سجّل هنا مصاريف محلك لتُخصم من صافي الربح في التقارير.\n"
     "\n"
     "1. اضغط + واختر الفئة (إيجار، رواتب، كهرباء...).\n"
     "2. اكتب اسم المصروف ومبلغه وتاريخه، ويمكنك إرفاق صورة الفاتورة.\n"
     "3. اضغط «حفظ».\n"
     "\n"
     "• «أرشفة» تخفي المصروف من القائمة ويبقى في التقارير، وزر الأرشيف في الأعلى يعرض المؤرشف.\n"
     "• «تراجع (حذف نهائي)» يحذف مصروفاً خاطئاً من كل التقارير.\n"
     "• اختر فترة لرؤية مجموع المصاريف وتوزيعها حسب الفئة.",
     "Enregistrez ici les charges de votre boutique pour qu'elles soient déduites du bénéfice net "
     "dans les rapports.\n"
     "\n"
     "1. Touchez + et choisissez la catégorie (loyer, salaires, électricité...).\n"
     "2. Saisissez le nom, le montant et la date ; vous pouvez joindre la photo du reçu.\n"
     "3. Touchez « Enregistrer ».\n"
     "\n"
     "• « Archiver » masque la dépense de la liste sans la retirer des rapports ; le bouton Archives "
     "en haut affiche les dépenses archivées.\n"
     "• « Annuler (supprimer) » efface une dépense erronée de tous les rapports.\n"
     "• Choisissez une période pour voir le total et la répartition par catégorie."},

    {"shop_losses", "خسائر المخزون", "Pertes de stock",
     "سجّل البضاعة التي خرجت من المخزون دون بيع: تلف، كسر، سرقة، ضياع، انتهاء صلاحية...\n"
     "\n"
     "1. اضغط + واختر المنتج.\n"
     "2. اكتب الكمية والسبب والتاريخ، ثم «حفظ»: تُحسب الخسارة بسعر التكلفة.\n"
     "\n"
     "• «منتهية الصلاحية»: منتجات انتهت صلاحيتها وما زال لها مخزون؛ سجّلها خسارة بسبب «انتهاء "
     "صلاحية» أو عدّل المنتج.\n"
     "• «أرشفة» تخفي الخسارة وتبقيها في التقارير، و«تراجع» يحذفها ويعيد الكمية إلى المخزون.\n"
     "• «تحليل الخسائر» يبيّن الخسائر حسب السبب والمنتجات الأكثر خسارة.",
     "Enregistrez la marchandise sortie du stock sans être vendue : dommage, casse, vol, perte, "
     "expiration...\n"
     "\n"
     "1. Touchez + et choisissez le produit.\n"
     "2. Saisissez la quantité, la raison et la date, puis « Enregistrer » : la perte est comptée au "
     "prix de revient.\n"
     "\n"
     "• « Expirés » : les produits expirés qui ont encore du stock ; enregistrez-les comme perte "
     "avec la raison « Expiration » ou modifiez le produit.\n"
     "• « Archiver » masque une perte sans la retirer des rapports ; « Annuler » la supprime et "
     "rend la quantité au stock.\n"
     "• « Analyse des pertes » montre les pertes par raison et les produits qui coûtent le plus."},

    {"shop_pos_sell", "نقطة البيع", "Point de vente",
     "سجّل هنا بيعاً داخل المحل.\n"
     "\n"
     "1. اختر المشتري: امسح رمز زبون التطبيق، أو اختر زبوناً خارج التطبيق، أو «مجهول» لزبون عابر.\n"
     "2. أضف المنتجات بمسح الباركود أو من «تصفّح المنتجات»، وعدّل الكميات بالزرين − و+.\n"
     "3. مع زبون معروف اختر طريقة الدفع: نقداً، بالدين، أو نقدي + دين.\n"
     "4. اضغط «حفظ» لتسجيل البيع.\n"
     "\n"
     "• البيع بالدين يحترم سقف دفتر الزبون وتاريخ انتهائه، وإذا لم يسمح الدفتر بذلك نقترح عليك إتمامه "
     "نقداً.\n"
     "• البيع غير المحفوظ يبقى كما هو إذا خرجت من الشاشة ثم عدت إليها.",
     "Enregistrez ici une vente faite en boutique.\n"
     "\n"
     "1. Choisissez l'acheteur : scannez le code d'un client de l'app, choisissez un client hors "
     "ligne, ou « Anonyme » pour un client de passage.\n"
     "2. Ajoutez les produits en scannant leur code-barres ou avec « Parcourir les produits », et "
     "réglez les quantités avec − et +.\n"
     "3. Pour un client connu, choisissez le paiement : espèces, crédit ou espèces + crédit.\n"
     "4. Touchez « Enregistrer » pour enregistrer la vente.\n"
     "\n"
     "• Une vente à crédit respecte le plafond et la date d'expiration du carnet du client ; si le "
     "carnet ne le permet pas, on vous propose de la terminer en espèces.\n"
     "• Une vente non enregistrée vous attend si vous quittez l'écran et y revenez."},

    {"shop_profile", "ملف المحل", "Profil de la boutique",
     "معلومات محلك وإعدادات حسابك.\n"
     "\n"
     "• «تعديل»: غيّر صورة المحل واسمه واسمك ورقم هاتفك، ثم «حفظ».\n"
     "• رمز الدعوة: يعرضه زبائنك أو يمسحونه لينضموا إلى محلك.\n"
     "• الأرقام البنكية: الأرقام التي يحوّل إليها زبائنك.\n"
     "• رمز الموظفين: رمز دخول ثانٍ لمن يعمل معك.\n"
     "• اللغة، وتغيير PIN واسم المستخدم والبريد، والإشعارات عبر البريد.\n"
     "\n"
     "العمليات الحساسة تطلب رمزك الأصلي. «تسجيل الخروج من كل الأجهزة» يُخرج كل من دخل بحسابك، بمن "
     "فيهم الموظفون.",
     "Les informations de votre boutique et les réglages de votre compte.\n"
     "\n"
     "• « Modifier » : changez la photo et le nom de la boutique, votre nom et votre téléphone, puis "
     "« Enregistrer ».\n"
     "• Code d'invitation : vos clients le scannent ou le tapent pour rejoindre votre boutique.\n"
     "• Numéros de comptes bancaires : les numéros sur lesquels vos clients font leurs virements.\n"
     "• Code employé : un second code de connexion pour ceux qui travaillent avec vous.\n"
     "• La langue, le changement du PIN, du nom d'utilisateur et de l'e-mail, les notifications par "
     "e-mail.\n"
     "\n"
     "Les opérations sensibles demandent votre code d'origine. « Déconnecter tous les appareils » "
     "déconnecte toute personne entrée avec votre compte, employés compris."},

    {"shop_open_toggle", "مفتوح أو مغلق", "Ouvert ou fermé",
     "هذا الزر يُعلم زبائنك هل محلك مفتوح الآن.\n"
     "\n"
     "• مفتوح: يرى الزبائن محلك مفتوحاً ويستطيعون إرسال الطلبات.\n"
     "• مغلق: لا يمكن إرسال أي طلب جديد إلى محلك عبر التطبيق حتى تفتحه من جديد.\n"
     "\n"
     "اجعله «مغلق» عند مغادرة المحل و«مفتوح» عند عودتك، فالزبائن يرون هذه الحالة في قائمة محلاتهم.",
     "Ce bouton indique à vos clients si votre boutique est ouverte en ce moment.\n"
     "\n"
     "• Ouvert : les clients voient votre boutique ouverte et peuvent passer commande.\n"
     "• Fermé : aucune nouvelle commande ne peut vous être envoyée par l'application jusqu'à la "
     "réouverture.\n"
     "\n"
     "Passez sur « Fermé » en partant et sur « Ouvert » à votre retour : les clients voient cet état "
     "dans leur liste de magasins."},

    {"shop_staff_pin", "رمز الموظفين", "Code employé",
     "رمز دخول ثانٍ (6 أرقام) لحسابك نفسه، تعطيه لمن يعمل معك في المحل.\n"
     "\n"
     "• يدخل الموظف باسم مستخدم المحل وبهذا الرمز، فيعمل في «وضع الموظف».\n"
     "• يمكنه البيع وإدارة الطلبات والمخزون والزبائن.\n"
     "• لا يمكنه تغيير إعدادات الحساب: حذف الحساب، الرمز، اسم المستخدم، البريد، معلومات المحل "
     "والأرقام البنكية.\n"
     "\n"
     "اضغط على السطر لإنشاء الرمز أو تغييره أو تعطيله (يُطلب رمزك الأصلي). إذا غادر موظف، فغيّر الرمز "
     "واستعمل «تسجيل الخروج من كل الأجهزة».",
     "Un second code de connexion (6 chiffres) pour votre propre compte, à donner à ceux qui "
     "travaillent avec vous.\n"
     "\n"
     "• L'employé se connecte avec le nom d'utilisateur de la boutique et ce code : il travaille "
     "alors en « Mode employé ».\n"
     "• Il peut vendre et gérer les commandes, le stock et les clients.\n"
     "• Il ne peut pas toucher aux réglages du compte : suppression, code, nom d'utilisateur, "
     "e-mail, infos de la boutique et numéros bancaires.\n"
     "\n"
     "Touchez la ligne pour créer, changer ou désactiver le code (votre code d'origine est demandé). "
     "Si un employé s'en va, changez le code et utilisez « Déconnecter tous les appareils »."},

    {"shop_bank_numbers", "الأرقام البنكية", "Numéros bancaires",
     "أدخل رقم حسابك في كل بنك تستعمله (Sedad، Bankily، Masrafi، Bimbank، Click).\n"
     "\n"
     "• عندما يدفع زبون بالتحويل يختار البنك، فيظهر له رقمك فيه لينسخه ويحوّل إليه.\n"
     "• البنك الذي تتركه فارغاً لا يظهر للزبائن.\n"
     "• إذا لم تُدخل أي رقم فلن يستطيع زبائنك الدفع بالتحويل عبر التطبيق.\n"
     "\n"
     "الحفظ يطلب رمزك الأصلي. تحقّق من كل رقم جيداً: أي خطأ يرسل أموال زبائنك إلى حساب آخر.",
     "Saisissez votre numéro de compte dans chaque banque que vous utilisez (Sedad, Bankily, "
     "Masrafi, Bimbank, Click).\n"
     "\n"
     "• Quand un client paie par virement, il choisit la banque et voit votre numéro pour le copier "
     "et y virer l'argent.\n"
     "• Une banque laissée vide n'est pas proposée aux clients.\n"
     "• Sans aucun numéro, vos clients ne peuvent pas payer par virement dans l'application.\n"
     "\n"
     "L'enregistrement demande votre code d'origine. Vérifiez bien chaque numéro : une erreur "
     "enverrait l'argent de vos clients sur un autre compte."},
};

} // namespace

// Sole way out of this source file for the table, which has internal linkage. It takes no argument
// and does no filtering or language choice: the caller receives each row with both languages and
// has to pick the topic and the text itself. Because the table is constexpr, it is initialised
// before any dynamic initialisation runs, so the function can be called even from the constructor
// of a global object in another source file. Repeated or concurrent calls only read constant data
// and need no locking.
std::span<const HelpTopicSource> shopHelpTopics()
{
    // Implicit conversion from the array builds the span as a pointer plus the element count, 24
    // for the rows above, so a new row is included as soon as it is added to the table. Valid
    // indexes run from 0 (shop_hub) to 23 (shop_bank_numbers), and inserting a row in the middle
    // shifts the ones after it, which makes the id a steadier key than the position. No row is
    // copied, and the view can be kept for the life of the program since the array has static
    // storage.
    return kTopics;
}
