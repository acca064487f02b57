/*
 * Supplies the help texts for the customer's screens, from the home page and the shops to the
 * cart, orders, debts, payments and QR code. It holds no logic: a constant table and the function
 * that hands it to HelpTexts, which turns the rows into HelpEntry values on the first lookup.
 * HelpEntry then chooses between the two languages, so both texts of a row have to describe the
 * same behaviour. Several topics send the reader on to another one, which ties their wording
 * together.
 */
#include "core/help/help_topics.h"

namespace {

// Names quoted inside a body are plain text with no link to what they name, so a renamed title has
// to be changed by hand in both languages. "customer_join_shop" says the shop then appears in «
// Mes magasins », the title of "customer_shops"; "customer_home" names the card « Mes statistiques
// », the title of "customer_stats"; "customer_profile" lists « Mon code QR », the title of
// "customer_my_qr". The state « En attente » is likewise spelled the same in "customer_payments"
// and "customer_pay". Guillemets can stand in a literal as they are, whereas a straight double
// quote would end it unless escaped.
constexpr HelpTopicSource kTopics[] = {
    {"customer_home", "الصفحة الرئيسية", "Accueil",
     "هذه صفحتك الرئيسية كزبون.\n"
     "\n"
     "• الجرس: إشعاراتك، والرقم الأحمر عليه عدد غير المقروء منها.\n"
     "• صورتك الصغيرة في الأعلى: تفتح ملفك الشخصي.\n"
     "• بطاقة «إحصائياتي»: طلباتك ومصاريفك وديونك في أرقام ورسوم بيانية.\n"
     "• الشريط السفلي: الرئيسية، محلاتي، الطلبات، الديون. الرقم الأحمر على «الطلبات» أو «الديون» "
     "يعني أن هناك جديداً لم تطّلع عليه.\n"
     "\n"
     "إذا ظهرت بطاقة تذكير بالبريد، فأكّد بريدك لتحمي حسابك. اسحب الصفحة إلى الأسفل لتحديث بياناتك.",
     "Voici votre page d'accueil de client.\n"
     "\n"
     "• La cloche : vos notifications ; le chiffre rouge indique celles que vous n'avez pas lues.\n"
     "• Votre petite photo en haut : ouvre votre profil.\n"
     "• La carte « Mes statistiques » : vos commandes, dépenses et dettes en chiffres et en "
     "graphiques.\n"
     "• La barre du bas : Accueil, Mes magasins, Commandes, Dettes. Un chiffre rouge sur « Commandes » "
     "ou « Dettes » signale du nouveau que vous n'avez pas encore vu.\n"
     "\n"
     "Si une carte de rappel d'e-mail s'affiche, vérifiez votre e-mail pour protéger votre compte. "
     "Tirez la page vers le bas pour actualiser vos données."},

    {"customer_shops", "محلاتي", "Mes magasins",
     "هنا كل المحلات التي انضممت إليها.\n"
     "\n"
     "• اضغط على بطاقة المحل لتفتح منتجاته وتطلب منه.\n"
     "• النقطة الخضراء على صورة المحل تعني أنه مفتوح الآن، والرمادية أنه مغلق.\n"
     "• «السجل»: كل تعاملاتك مع هذا المحل (طلبات، ديون، تسديدات).\n"
     "• دفتر الدين: يبيّن ما عليك وحدّ الدين وتاريخ انتهائه. اطلب فتحه بـ«طلب فتح دفتر الدين»، وسدّد "
     "بـ«سداد الدين».\n"
     "• إذا عرض عليك المحل دفتر دين، فاقبله بـ«تأكيد» أو ارفضه بـ«رفض».\n"
     "• زر النقاط في زاوية البطاقة ثم «مغادرة المتجر»: لا يمكن ذلك قبل تسوية دينك.\n"
     "\n"
     "زر + في الأسفل لإضافة محل جديد.",
     "Voici tous les magasins que vous avez rejoints.\n"
     "\n"
     "• Touchez la carte d'un magasin pour voir ses produits et commander.\n"
     "• Le point vert sur la photo du magasin indique qu'il est ouvert, le point gris qu'il est "
     "fermé.\n"
     "• « Journal » : tout votre historique avec ce magasin (commandes, dettes, remboursements).\n"
     "• Carnet de dette : ce que vous devez, votre plafond et sa date d'expiration. Demandez son "
     "ouverture avec « Demander l'ouverture du carnet » et remboursez avec « Payer ».\n"
     "• Si le magasin vous propose un carnet de dette, acceptez-le avec « Confirmer » ou refusez-le "
     "avec « Refuser ».\n"
     "• Le bouton à points dans le coin de la carte, puis « Quitter le magasin » : impossible tant "
     "qu'il vous reste une dette.\n"
     "\n"
     "Le bouton + en bas permet d'ajouter un nouveau magasin."},

    {"customer_catalog", "منتجات المحل", "Catalogue du magasin",
     "هذه منتجات المحل الذي اخترته، وفوقها بطاقة حسابك لديه.\n"
     "\n"
     "• ابحث عن منتج، أو صفِّ القائمة، أو رتّبها حسب السعر.\n"
     "• «أضف للسلة» يضع وحدة واحدة في السلة، وتغيّر الكمية من السلة (زر السلة في الأعلى).\n"
     "• المنتج الباهت غير متوفر أو نفد مخزونه، وشارة «خصم» تعني سعراً مخفّضاً.\n"
     "• في البطاقة العلوية: حالة المحل (مفتوح أو مغلق)، إجمالي دينك، سقف الدين وتاريخ انتهائه.\n"
     "• ومنها أيضاً: طلب فتح دفتر الدين أو إغلاقه، تسوية دينك، تقييم المحل أو الإبلاغ عنه.\n"
     "\n"
     "زر المحادثة في الأعلى يفتح محادثة مباشرة مع المحل.",
     "Voici les produits du magasin choisi, sous la carte de votre compte chez lui.\n"
     "\n"
     "• Cherchez un produit, filtrez la liste ou triez-la par prix.\n"
     "• « Ajouter au panier » met une unité dans le panier ; changez la quantité dans le panier "
     "(bouton panier en haut).\n"
     "• Un produit pâle n'est pas disponible ou est en rupture ; le badge « Remise » signale un prix "
     "réduit.\n"
     "• La carte du haut montre si le magasin est ouvert ou fermé, votre dette totale, votre plafond "
     "et sa date d'expiration.\n"
     "• Elle permet aussi de demander ou de fermer le carnet de dette, de régler votre dette, de "
     "noter le magasin ou de le signaler.\n"
     "\n"
     "Le bouton de conversation en haut ouvre une discussion directe avec le magasin."},

    {"customer_cart", "السلة", "Panier",
     "راجع طلبك قبل إرساله إلى المحل.\n"
     "\n"
     "• غيّر الكمية بالزرين − و+، أو احذف منتجاً بعلامة ×.\n"
     "• «إضافة منتج» لإضافة منتجات أخرى من المحل نفسه.\n"
     "• التنبيه البرتقالي يعني أن المنتج لم يعد متوفراً أو تغيّر سعره أو قلّ مخزونه: عدّل السلة قبل "
     "الإرسال.\n"
     "• يمكنك كتابة ملاحظة للمحل (مثلاً وقت مرورك لاستلام الطلب).\n"
     "\n"
     "عند «إرسال الطلب» تختار «الدفع نقداً» (تحويل بنكي ثم صورة الإيصال) أو «الشراء بالدين» إذا كان "
     "دفتر دينك مفعّلاً ويكفي حدّه.\n"
     "\n"
     "عند تعديل طلب سابق يظهر شريط برتقالي، و«حفظ التغييرات» يرسل التعديل.",
     "Vérifiez votre commande avant de l'envoyer au magasin.\n"
     "\n"
     "• Changez la quantité avec − et +, ou retirez un produit avec la croix.\n"
     "• « Ajouter un produit » pour ajouter d'autres produits du même magasin.\n"
     "• Un avertissement orange signale un produit qui n'est plus disponible, dont le prix a changé "
     "ou dont le stock a baissé : corrigez le panier avant l'envoi.\n"
     "• Vous pouvez écrire une note au magasin (par exemple l'heure où vous passerez).\n"
     "\n"
     "« Passer la commande » vous laisse choisir « Payer en espèces » (virement bancaire puis photo "
     "du reçu) ou « Acheter à crédit » si votre carnet de dette est ouvert et que votre plafond "
     "suffit.\n"
     "\n"
     "Quand vous modifiez une commande, une bande orange s'affiche et « Enregistrer » envoie la "
     "modification."},

    {"customer_orders", "طلباتي", "Mes commandes",
     "تابع هنا طلباتك في كل المحلات.\n"
     "\n"
     "• «الطلبات»: الطلبات الجارية ومراحلها: في الانتظار، مقبول، جاري التحضير، جاهز.\n"
     "• أثناء التحضير يظهر الوقت المتبقي حتى يصبح الطلب جاهزاً.\n"
     "• ما دام الطلب في الانتظار يمكنك «تعديل الطلب» أو «إلغاء الطلب».\n"
     "• عندما تستلم طلباً جاهزاً، اضغط «تأكيد التسليم» ثم قيّم الطلب.\n"
     "• الباركود هو رقم طلبك: اعرضه على المحل عند الاستلام، أو اطبع الإيصال.\n"
     "• «السجل»: الطلبات المكتملة والملغاة، مع تصفية حسب التاريخ.\n"
     "\n"
     "اضغط على أي طلب لرؤية كل تفاصيله.",
     "Suivez ici vos commandes dans tous les magasins.\n"
     "\n"
     "• « Commandes » : les commandes en cours et leur étape : en attente, acceptée, en préparation, "
     "prête.\n"
     "• Pendant la préparation, le temps restant avant que la commande soit prête s'affiche.\n"
     "• Tant qu'une commande est en attente, vous pouvez « Modifier la commande » ou « Annuler la "
     "commande ».\n"
     "• Quand vous récupérez une commande prête, touchez « Confirmer la réception », puis notez la "
     "commande.\n"
     "• Le code-barres est la référence de votre commande : montrez-le au magasin au retrait, ou "
     "imprimez le reçu.\n"
     "• « Historique » : les commandes terminées et annulées, filtrables par date.\n"
     "\n"
     "Touchez une commande pour voir tous ses détails."},

    {"customer_debts", "ديوني", "Mes dettes",
     "هنا ما عليك لكل محل وما سدّدته.\n"
     "\n"
     "• «ديون مستحقة»: المبلغ المتبقي لكل محل، وزر «سداد الدين» لإرسال إيصال دفع.\n"
     "• طلبات الدين: عندما يريد محل إضافة مبلغ إلى دفترك يظهر طلبه في الأعلى، ولا يُسجَّل إلا إذا "
     "وافقت عليه.\n"
     "• «مسدّدة»: المحلات التي سدّدت لها دينك.\n"
     "• «طلبات السداد»: إيصالاتك التي تنتظر تأكيد المحل، ويمكنك تعديلها أو سحبها قبل ذلك.\n"
     "\n"
     "اختر فترة من شريط التاريخ لعرض حركة الديون خلالها فقط. اضغط على محل لرؤية سجله الكامل.",
     "Voici ce que vous devez à chaque magasin et ce que vous avez remboursé.\n"
     "\n"
     "• « Dettes en cours » : le reste dû à chaque magasin, avec « Payer » pour envoyer un reçu de "
     "paiement.\n"
     "• Demandes de dette : quand un magasin veut ajouter un montant à votre carnet, sa demande "
     "apparaît en haut et n'est enregistrée que si vous l'acceptez.\n"
     "• « Réglés » : les magasins que vous avez remboursés.\n"
     "• « Demandes de remboursement » : vos reçus en attente de confirmation du magasin ; vous pouvez "
     "les modifier ou les retirer d'ici là.\n"
     "\n"
     "Choisissez une période dans la barre de dates pour ne voir que les mouvements de cette période. "
     "Touchez un magasin pour voir tout son historique."},

    {"customer_stats", "إحصائياتي", "Mes statistiques",
     "ملخص نشاطك كزبون، محسوب من طلباتك وديونك.\n"
     "\n"
     "• البطاقات: عدد طلباتك، المحلات التي تتابعها، إجمالي ديونك، ما صرفته نقداً وبالدين، ومتوسط "
     "قيمة الطلب.\n"
     "• اختر «يوم» أو «أسبوع» أو «شهر» لعرض رسمَي الطلبات والديون المضافة، والنسبة تقارن آخر فترة "
     "بالتي قبلها.\n"
     "• القوائم: إنفاقك حسب المحل، المنتجات التي تشتريها أكثر، وأقدم ديونك.\n"
     "• اضغط على «إجمالي الديون» أو على محل في القوائم لرؤية التفاصيل.\n"
     "\n"
     "زر المشاركة في الأعلى يصدّر كشف حساب كاملاً (ملف Excel) يمكنك حفظه أو إرساله.",
     "Le résumé de votre activité de client, calculé à partir de vos commandes et de vos dettes.\n"
     "\n"
     "• Les cartes : nombre de commandes, boutiques suivies, total de vos dettes, ce que vous avez "
     "dépensé en espèces et à crédit, panier moyen.\n"
     "• Choisissez « Jour », « Semaine » ou « Mois » pour les graphiques des commandes et des dettes "
     "ajoutées ; le pourcentage compare la dernière période à la précédente.\n"
     "• Les listes : vos dépenses par boutique, les produits que vous achetez le plus et vos dettes "
     "les plus anciennes.\n"
     "• Touchez « Total dettes » ou une boutique des listes pour voir le détail.\n"
     "\n"
     "Le bouton de partage en haut exporte un relevé complet (fichier Excel) à enregistrer ou à "
     "envoyer."},

    {"customer_messages", "محادثاتي مع المحلات", "Mes conversations",
     "محادثاتك مع المحلات التي انضممت إليها، محادثة واحدة لكل محل.\n"
     "\n"
     "• اضغط على محادثة لتفتحها وترد بنص أو بصورة.\n"
     "• لا تظهر إلا رسائل آخر 24 ساعة، فاحتفظ بما تحتاج إليه.\n"
     "• لتبدأ محادثة جديدة افتح منتجات المحل واضغط زر المحادثة في الأعلى.\n"
     "\n"
     "يمكنك الإبلاغ عن رسالة مسيئة من داخل المحادثة.",
     "Vos conversations avec les magasins que vous avez rejoints, une par magasin.\n"
     "\n"
     "• Touchez une conversation pour l'ouvrir et répondre par un texte ou une image.\n"
     "• Seuls les messages des dernières 24 heures s'affichent : notez ce dont vous avez besoin.\n"
     "• Pour lancer une nouvelle conversation, ouvrez le catalogue du magasin et touchez le bouton de "
     "conversation en haut.\n"
     "\n"
     "Vous pouvez signaler un message abusif depuis la conversation."},

    {"customer_profile", "ملفي الشخصي", "Mon profil",
     "معلومات حسابك وإعداداته.\n"
     "\n"
     "• «تعديل»: غيّر صورتك واسمك ورقم هاتفك، ثم اضغط «حفظ».\n"
     "• رمز QR الخاص بي: يعرّف المحل بحسابك عند الشراء.\n"
     "• اللغة، وتغيير رمز PIN أو اسم المستخدم أو البريد الإلكتروني.\n"
     "• الإشعارات عبر البريد: شغّلها أو أوقفها.\n"
     "• «الشروط والأحكام والمساعدة»: شروط الاستخدام وصفحات المساعدة.\n"
     "\n"
     "«تسجيل الخروج» يخرجك من هذا الجهاز فقط. «حذف الحساب» نهائي، ولا يُقبل ما دام عليك دين أو لديك "
     "طلبات غير مكتملة.",
     "Les informations et les réglages de votre compte.\n"
     "\n"
     "• « Modifier » : changez votre photo, votre nom et votre téléphone, puis touchez "
     "« Enregistrer ».\n"
     "• Mon code QR : il permet au magasin de reconnaître votre compte lors d'un achat.\n"
     "• La langue, et le changement du PIN, du nom d'utilisateur ou de l'e-mail.\n"
     "• Notifications par e-mail : activez-les ou désactivez-les.\n"
     "• « Conditions et aide » : les conditions d'utilisation et les pages d'aide.\n"
     "\n"
     "« Se déconnecter » vous déconnecte de cet appareil seulement. « Supprimer le compte » est "
     "définitif et refusé tant qu'il vous reste une dette ou des commandes en cours."},

    {"customer_payments", "مدفوعاتي", "Mes paiements",
     "كل إيصالات الدفع التي أرسلتها إلى المحلات، لطلباتك ولسداد ديونك.\n"
     "\n"
     "• قيد الانتظار: لم يراجع المحل الإيصال بعد، ويمكنك «تعديل» البنك أو الرقم أو الصورة.\n"
     "• مؤكد: قبل المحل دفعتك، ومبلغ السداد يُخصم من دينك.\n"
     "• مرفوض: رفض المحل الإيصال، ويظهر سبب الرفض إن كتبه.\n"
     "\n"
     "استعمل الأزرار في الأعلى لتصفية القائمة حسب الحالة.",
     "Tous les reçus de paiement que vous avez envoyés aux magasins, pour vos commandes et pour "
     "rembourser vos dettes.\n"
     "\n"
     "• En attente : le magasin n'a pas encore vérifié le reçu ; vous pouvez « Modifier » la banque, "
     "le numéro ou la photo.\n"
     "• Confirmé : le magasin a accepté votre paiement ; le montant d'un remboursement est déduit de "
     "votre dette.\n"
     "• Refusé : le magasin a refusé le reçu ; la raison s'affiche s'il l'a indiquée.\n"
     "\n"
     "Utilisez les boutons du haut pour filtrer la liste par statut."},

    {"customer_pay", "الدفع بالتحويل البنكي", "Payer par virement",
     "ادفع بتحويل بنكي إلى حساب المحل، ثم أرسل صورة الإيصال ليؤكدها المحل.\n"
     "\n"
     "1. اختر البنك: يظهر رقم المحل في هذا البنك، واضغط عليه لنسخه.\n"
     "2. حوّل المبلغ من تطبيق بنكك إلى ذلك الرقم.\n"
     "3. اكتب رقمك البنكي الذي حوّلت منه.\n"
     "4. التقط صورة الإيصال أو اخترها من المعرض.\n"
     "5. اضغط «إرسال إيصال الدفع».\n"
     "\n"
     "• «دفع جزئي» (إن ظهر): تدفع جزءاً الآن ويُسجَّل الباقي ديناً في دفترك.\n"
     "• عند سداد دين يمكنك دفع المبلغ كله أو جزء منه، لا أكثر من المستحق.\n"
     "\n"
     "يبقى الإيصال «قيد الانتظار» حتى يؤكده المحل أو يرفضه.",
     "Payez par virement bancaire sur le compte du magasin, puis envoyez la photo du reçu pour qu'il "
     "la confirme.\n"
     "\n"
     "1. Choisissez la banque : le numéro du magasin dans cette banque s'affiche ; touchez-le pour le "
     "copier.\n"
     "2. Faites le virement vers ce numéro depuis l'application de votre banque.\n"
     "3. Saisissez votre numéro bancaire, celui d'où part le virement.\n"
     "4. Prenez le reçu en photo ou choisissez-le dans la galerie.\n"
     "5. Touchez « Envoyer le reçu ».\n"
     "\n"
     "• « Paiement partiel » (s'il est proposé) : vous payez une partie maintenant et le reste est "
     "inscrit comme dette dans votre carnet.\n"
     "• Pour rembourser une dette, vous pouvez payer tout ou partie du montant dû, jamais plus.\n"
     "\n"
     "Le reçu reste « En attente » jusqu'à ce que le magasin le confirme ou le refuse."},

    {"customer_my_qr", "رمز QR الخاص بي", "Mon code QR",
     "هذا الرمز يعرّف المحل بحسابك.\n"
     "\n"
     "• عند الشراء داخل محل انضممت إليه: اعرضه على البائع ليمسحه ويسجّل البيع باسمك، نقداً أو "
     "بالدين.\n"
     "• إذا كان المحل يسجّلك في دفتره كزبون خارج التطبيق، يمسح رمزك لينقل دينك وسجلك إلى حسابك.\n"
     "\n"
     "لا يحتوي الرمز على رمز PIN ولا على أي سر، لكن لا تعرضه إلا على المحلات التي تتعامل معها.",
     "Ce code permet au magasin de reconnaître votre compte.\n"
     "\n"
     "• Lors d'un achat dans un magasin que vous avez rejoint : montrez-le au vendeur, qui le scanne "
     "pour enregistrer la vente à votre nom, en espèces ou à crédit.\n"
     "• Si le magasin vous suit dans son carnet comme client hors ligne, il scanne votre code pour "
     "transférer votre dette et votre historique sur votre compte.\n"
     "\n"
     "Le code ne contient ni votre PIN ni aucun secret, mais ne le montrez qu'aux magasins avec "
     "lesquels vous travaillez."},

    {"customer_join_shop", "الانضمام إلى محل", "Rejoindre un magasin",
     "انضم إلى محل لترى منتجاته وتطلب منه وتتابع ديونك لديه.\n"
     "\n"
     "1. اضغط «مسح QR» ووجّه الكاميرا إلى رمز المحل (على شاشته أو على ملصقه المطبوع).\n"
     "2. أو اكتب رمز الدعوة الذي أعطاك إياه المحل، مثل KV-4829-XKQM، ثم اضغط «الانضمام لمتجر».\n"
     "3. تظهر بطاقة المحل: تأكّد من اسمه ثم اضغط «انضم الآن».\n"
     "\n"
     "بعد الانضمام يظهر المحل في «محلاتي». إذا ظهرت رسالة «رمز غير صحيح أو متجر غير موجود» فتأكّد "
     "من الرمز مع المحل.",
     "Rejoignez un magasin pour voir ses produits, commander et suivre vos dettes chez lui.\n"
     "\n"
     "1. Touchez « Scanner QR » et visez le code du magasin (sur son écran ou sur son étiquette "
     "imprimée).\n"
     "2. Ou tapez le code d'invitation donné par le magasin, par exemple KV-4829-XKQM, puis touchez "
     "« Rejoindre un magasin ».\n"
     "3. La fiche du magasin s'affiche : vérifiez son nom, puis touchez « Rejoindre maintenant ».\n"
     "\n"
     "Le magasin apparaît ensuite dans « Mes magasins ». Si « Code invalide ou magasin introuvable » "
     "s'affiche, vérifiez le code avec le magasin."},

    {"customer_shop_log", "سجل المحل", "Historique du magasin",
     "كل تعاملاتك مع هذا المحل في خط زمني واحد، من الأحدث إلى الأقدم.\n"
     "\n"
     "• الطلبات: طريقة الدفع (نقداً أو بالدين أو جزئياً)، وهل تمت في المحل أو عبر التطبيق.\n"
     "• الديون المضافة إلى دفترك والتسديدات، مع مبالغها.\n"
     "• تفعيل الشراء بالدين أو إيقافه.\n"
     "\n"
     "البطاقة في الأعلى تجمع مشترياتك والديون المضافة والتسديدات في الفترة المختارة. اختر فترة من "
     "شريط التاريخ، واسحب القائمة إلى الأسفل لتحديثها.",
     "Tout votre historique avec ce magasin sur une seule ligne du temps, du plus récent au plus "
     "ancien.\n"
     "\n"
     "• Les commandes : le mode de paiement (espèces, crédit ou partiel) et le canal (en boutique ou "
     "via l'application).\n"
     "• Les dettes ajoutées à votre carnet et les remboursements, avec leurs montants.\n"
     "• L'activation ou l'arrêt de l'achat à crédit.\n"
     "\n"
     "La carte du haut totalise vos achats, les dettes ajoutées et les paiements de la période "
     "choisie. Choisissez une période dans la barre de dates et tirez la liste vers le bas pour "
     "l'actualiser."},
};

} // namespace

// HelpTexts adds this group second, after the nine account topics, so these fourteen rows take
// positions 9 to 22 in HelpTexts::ids(), and a row added to the account group shifts them all by
// one. Every id here starts with "customer_", which keeps it apart from the account ids in the
// shared table; a new row should keep the prefix, because an id equal to an account one would
// silently replace that topic's texts. An id must also match what a screen passes to
// HelpTexts::entry() exactly, or the lookup gives nullptr.
std::span<const HelpTopicSource> customerHelpTopics()
{
    // Only a pointer and a length are returned, no text is copied here; the copying happens when
    // HelpTexts calls QString::fromUtf8 on each field. That call expects UTF-8 bytes, so the
    // source has to be saved and compiled as UTF-8 for the Arabic letters, the French accents and
    // the "•" signs to come out right. Rows are read in place and are const, so a caller cannot
    // alter them through the span.
    return kTopics;
}
