/*
 * Supplies the help texts for signing in, registering, the PIN, the e-mail address and
 * notifications, as constant data with one function that exposes it. HelpTexts reads the table
 * once, converts each row to a HelpEntry and from then on serves its own copies. The table is a
 * compile-time constant, so it is ready before any other code runs and no call order is needed.
 * Screens reach a row only through its id, which is also what HelpSeenStore saves.
 */
#include "core/help/help_topics.h"

namespace {

// Each row follows the field order of HelpTopicSource: id, Arabic title, French title, Arabic
// body, French body. The compiler joins neighbouring literals, so only a comma ends a body.
// Without the comma between the two bodies the row still compiles, but the French text is glued to
// the Arabic one and bodyFr is left null, which becomes an empty string. A literal without "\n"
// carries on the same line and needs its own space at the join: "dans " and "la galerie" give
// "dans la galerie". Renaming an id makes a topic already opened count as unseen.
constexpr HelpTopicSource kTopics[] = {
    {"auth_welcome", "الدخول والتسجيل", "Connexion et inscription",
     "مرحباً بك في التطبيق!\n"
     "\n"
     "• إذا كان عندك حساب: اكتب اسم المستخدم واضغط دخول، ثم أدخل رمزك السري.\n"
     "• إذا كنت جديداً: اكتب اسم مستخدم جديد (حروف وأرقام إنجليزية) واضغط إنشاء حساب.\n"
     "• إذا كنت موظفاً في محل: اكتب كود الموظف الذي أعطاك إياه صاحب المحل (يبدأ بـ SE).\n"
     "\n"
     "زر عربي/FR فوق يغير لغة التطبيق.",
     "Bienvenue !\n"
     "\n"
     "• Vous avez un compte : tapez votre nom d'utilisateur, connectez-vous, puis entrez votre PIN.\n"
     "• Nouveau : tapez un nouveau nom d'utilisateur (lettres et chiffres) et créez un compte.\n"
     "• Employé d'une boutique : tapez le code employé donné par le patron (commence par SE).\n"
     "\n"
     "Le bouton عربي/FR change la langue."},

    {"auth_choose_role", "اختيار نوع الحساب", "Type de compte",
     "اختر بعناية — لا يمكن التغيير لاحقاً:\n"
     "\n"
     "• محل: أنت صاحب محل تريد إدارة مخزونك وزبائنك وديونك واستقبال الطلبات.\n"
     "• زبون: أنت تشتري من المحلات وتتابع ديونك وطلباتك.\n"
     "\n"
     "إذا كنت الاثنين معاً، أنشئ حسابين باسمي مستخدم مختلفين.",
     "Choisissez bien — impossible de changer après :\n"
     "\n"
     "• Boutique : vous gérez stock, clients, dettes et commandes.\n"
     "• Client : vous achetez et suivez vos dettes et commandes.\n"
     "\n"
     "Pour les deux rôles, créez deux comptes différents."},

    {"auth_register", "بيانات حسابك", "Votre profil",
     "أكمل معلوماتك لإنهاء إنشاء الحساب:\n"
     "\n"
     "• الصورة (اختيارية): اضغط على الدائرة لاختيار صورة من الكاميرا أو من المعرض.\n"
     "• الاسم الكامل: إلزامي، ويظهر للمحلات أو للزبائن الذين تتعامل معهم.\n"
     "• الهاتف (اختياري): 8 أرقام بعد +222، ويمكنك تركه فارغاً.\n"
     "• حساب المتجر: اكتب اسم متجرك كما تريد أن يراه زبائنك.\n"
     "\n"
     "عند الضغط على «إنشاء حساب» تظهر شروط الاستخدام وسياسة الخصوصية: لا يُنشأ الحساب إلا بعد "
     "موافقتك، ثم تنتقل إلى تأكيد بريدك الإلكتروني.",
     "Complétez vos informations pour terminer l'inscription :\n"
     "\n"
     "• Photo (facultative) : touchez le cercle pour choisir une photo avec l'appareil photo ou dans "
     "la galerie.\n"
     "• Nom complet : obligatoire, il est visible par les magasins ou les clients avec qui vous "
     "travaillez.\n"
     "• Téléphone (facultatif) : 8 chiffres après +222, ou laissez le champ vide.\n"
     "• Compte magasin : saisissez le nom de votre magasin tel que vos clients le verront.\n"
     "\n"
     "« Créer un compte » affiche les conditions d'utilisation et la politique de confidentialité : "
     "le compte n'est créé qu'après votre accord, puis vous passez à la vérification de votre e-mail."},

    {"auth_pin_setup", "اختيار رمز PIN", "Choisir votre PIN",
     "رمز PIN هو كلمة سر حسابك: 6 أرقام تُطلب منك عند كل دخول.\n"
     "\n"
     "1. اكتب 6 أرقام يسهل عليك تذكّرها.\n"
     "2. أعد كتابة الأرقام نفسها للتأكيد.\n"
     "3. إذا اختلف الرمزان يُمسح التأكيد وحده، فأعد كتابته.\n"
     "\n"
     "• سهم الرجوع أثناء التأكيد يعيدك إلى الخطوة الأولى دون أن يمسح رمزك الأول.\n"
     "• تجنّب الرموز السهلة مثل 123456 أو 000000، ولا تُطلع أحداً على رمزك.",
     "Le PIN est le mot de passe de votre compte : 6 chiffres demandés à chaque connexion.\n"
     "\n"
     "1. Tapez 6 chiffres faciles à retenir pour vous.\n"
     "2. Retapez les mêmes chiffres pour confirmer.\n"
     "3. S'ils diffèrent, seule la confirmation est effacée : retapez-la.\n"
     "\n"
     "• La flèche retour pendant la confirmation vous ramène à la première étape sans effacer votre "
     "premier PIN.\n"
     "• Évitez les codes trop simples comme 123456 ou 000000 et ne confiez votre PIN à personne."},

    {"auth_login_pin", "الدخول برمز PIN", "Connexion par PIN",
     "أدخل رمز PIN المكوّن من 6 أرقام للحساب المكتوب تحت العنوان (@اسم المستخدم).\n"
     "\n"
     "• يُرسَل الرمز تلقائياً عند كتابة الرقم السادس، أو اضغط «تسجيل الدخول».\n"
     "• إذا كان الرمز خاطئاً تظهر رسالة في أعلى الشاشة، وتبقى الأرقام لتصححها.\n"
     "• بعد محاولات خاطئة كثيرة يُقفل الحساب مؤقتاً، وتخبرك الرسالة بعدد الدقائق المتبقية.\n"
     "• نسيت رمزك؟ اضغط «نسيت رمز PIN ؟» لتختار رمزاً جديداً عبر بريدك الإلكتروني.\n"
     "\n"
     "ليس هذا حسابك؟ ارجع بالسهم واكتب اسم مستخدم آخر.",
     "Entrez le PIN à 6 chiffres du compte affiché sous le titre (@nom d'utilisateur).\n"
     "\n"
     "• Le PIN part tout seul au sixième chiffre, ou touchez « Se connecter ».\n"
     "• Si le PIN est faux, un message s'affiche en haut de l'écran et les chiffres restent pour que "
     "vous les corrigiez.\n"
     "• Après trop d'essais faux, le compte est bloqué quelques minutes : le message indique le temps "
     "restant.\n"
     "• PIN oublié ? Touchez « PIN oublié ? » pour en choisir un nouveau grâce à votre e-mail.\n"
     "\n"
     "Ce n'est pas votre compte ? Revenez avec la flèche et tapez un autre nom d'utilisateur."},

    {"auth_forgot_pin", "استعادة رمز PIN", "PIN oublié",
     "يمكنك اختيار رمز PIN جديد برمز تحقق يصل إلى بريدك الإلكتروني الموثَّق.\n"
     "\n"
     "1. افتح بريدك وابحث عن الرمز المكوّن من 6 أرقام (يُرسَل تلقائياً عند فتح هذه الشاشة).\n"
     "2. اكتبه تحت «رمز التحقق المرسل إلى بريدك»: تظهر علامة خضراء إذا كان صحيحاً.\n"
     "3. اكتب رمز PIN الجديد، ثم أعد كتابته للتأكيد.\n"
     "4. اضغط «تأكيد»: تدخل إلى حسابك مباشرة بالرمز الجديد.\n"
     "\n"
     "• لم يصلك شيء؟ تفقّد مجلد الرسائل غير المرغوب فيها، ثم اضغط «إعادة إرسال الرمز» بعد انتهاء "
     "العدّ.\n"
     "• إذا لم يكن لحسابك بريد موثَّق، اضغط «أحتاج الدعم» وسيتواصل معك فريق الدعم.",
     "Vous pouvez choisir un nouveau PIN grâce à un code de vérification envoyé à votre e-mail "
     "vérifié.\n"
     "\n"
     "1. Ouvrez votre boîte mail et repérez le code à 6 chiffres (il est envoyé dès l'ouverture de "
     "cet écran).\n"
     "2. Saisissez-le sous « Code de vérification reçu par e-mail » : une coche verte s'affiche "
     "s'il est correct.\n"
     "3. Tapez votre nouveau PIN, puis retapez-le pour confirmer.\n"
     "4. Touchez « Confirmer » : vous entrez directement dans votre compte avec le nouveau PIN.\n"
     "\n"
     "• Rien reçu ? Regardez dans les courriers indésirables, puis touchez « Renvoyer le code » à la "
     "fin du décompte.\n"
     "• Si votre compte n'a pas d'e-mail vérifié, touchez « J'ai besoin d'aide » : le support vous "
     "contactera."},

    {"auth_email_verify", "تأكيد البريد الإلكتروني", "Vérification de l'e-mail",
     "بريدك الإلكتروني يحمي حسابك: إليه نرسل الإشعارات ورمز استعادة PIN، ولا يراه المحل أو الزبون "
     "الذي تتعامل معه.\n"
     "\n"
     "1. اكتب بريدك واضغط «إرسال الرمز» (إذا كان بريدك مسجَّلاً من قبل يُرسَل إليه الرمز تلقائياً).\n"
     "2. افتح بريدك وابحث عن الرمز المكوّن من 6 أرقام.\n"
     "3. اكتبه في الخانات: يُرسَل تلقائياً عند الرقم السادس، أو اضغط «تأكيد».\n"
     "\n"
     "• لم يصلك الرمز؟ تفقّد الرسائل غير المرغوب فيها، ثم اضغط «إعادة الإرسال» بعد انتهاء العدّ.\n"
     "• بعد التسجيل لا يمكن استعمال التطبيق قبل تأكيد البريد، ويمكنك «تسجيل الخروج» لإكمال ذلك "
     "لاحقاً.",
     "Votre e-mail protège votre compte : il reçoit les notifications et le code de récupération du "
     "PIN, et le magasin ou le client avec qui vous travaillez ne le voit pas.\n"
     "\n"
     "1. Saisissez votre e-mail et touchez « Envoyer le code » (si votre e-mail est déjà enregistré, "
     "le code y est envoyé automatiquement).\n"
     "2. Ouvrez votre boîte mail et repérez le code à 6 chiffres.\n"
     "3. Tapez-le dans les cases : il part tout seul au sixième chiffre, ou touchez « Confirmer ».\n"
     "\n"
     "• Pas de code ? Regardez dans les courriers indésirables, puis touchez « Renvoyer » à la fin du "
     "décompte.\n"
     "• Après l'inscription, l'application reste inaccessible tant que l'e-mail n'est pas vérifié ; "
     "« Se déconnecter » vous permet de terminer plus tard."},

    {"email_notifications", "الإشعارات عبر البريد", "Notifications par e-mail",
     "يحدد هذا الزر هل تصلك نسخة من إشعارات التطبيق على بريدك الإلكتروني أيضاً.\n"
     "\n"
     "• مفعّل: تصلك الإشعارات المهمة (الطلبات، الديون، المدفوعات...) داخل التطبيق وعلى بريدك.\n"
     "• متوقف: تبقى الإشعارات داخل التطبيق فقط.\n"
     "\n"
     "لا يعمل ذلك إلا إذا كان بريدك موثَّقاً. أما رموز التحقق (مثل رمز استعادة PIN) فتُرسَل دائماً "
     "عندما تطلبها.",
     "Ce bouton indique si vous recevez aussi une copie des notifications de l'application par "
     "e-mail.\n"
     "\n"
     "• Activé : les notifications importantes (commandes, dettes, paiements...) arrivent dans "
     "l'application et dans votre boîte mail.\n"
     "• Désactivé : les notifications restent uniquement dans l'application.\n"
     "\n"
     "Cela ne fonctionne que si votre e-mail est vérifié. Les codes de vérification (comme celui du "
     "PIN oublié) sont toujours envoyés quand vous les demandez."},

    {"notifications", "الإشعارات", "Notifications",
     "هنا تجد كل ما يخصك: طلبات جديدة، تغيّر حالة طلب، ديون، مدفوعات، رسائل وغيرها.\n"
     "\n"
     "• الإشعار غير المقروء يظهر بلون أخضر فاتح، وعند فتح هذه الشاشة تُعلَّم كل الإشعارات كمقروءة.\n"
     "• اضغط على إشعار لتفتح ما يخصه: تفاصيل الطلب، صفحة الزبون أو الشاشة المعنية.\n"
     "• اسحب إشعاراً إلى الجانب لحذفه.\n"
     "• زر القائمة في الأعلى: «تعليم الكل كمقروء» أو «حذف الكل».\n"
     "• الحذف نهائي ولا يطلب تأكيداً.\n"
     "\n"
     "اسحب القائمة إلى الأسفل لتحديثها. الرقم الأحمر على الجرس هو عدد الإشعارات غير المقروءة.",
     "Vous trouvez ici tout ce qui vous concerne : nouvelles commandes, changements de statut, "
     "dettes, paiements, messages, etc.\n"
     "\n"
     "• Une notification non lue est surlignée en vert clair ; à l'ouverture de cet écran, toutes "
     "sont marquées comme lues.\n"
     "• Touchez une notification pour ouvrir ce qu'elle concerne : détails de la commande, fiche du "
     "client ou écran concerné.\n"
     "• Faites glisser une notification sur le côté pour la supprimer.\n"
     "• Le menu en haut propose « Tout marquer comme lu » et « Tout supprimer ».\n"
     "• Une suppression est définitive et ne demande pas de confirmation.\n"
     "\n"
     "Tirez la liste vers le bas pour l'actualiser. Le chiffre rouge sur la cloche indique le nombre "
     "de notifications non lues."},
};

} // namespace

// HelpTexts puts this group first, so its nine rows take positions 0 to 8 in HelpTexts::ids(), in
// the order written here; moving a row moves its id in that list. Ids share one table with the
// other groups, and a later group wins when two are equal. That matters for "email_notifications"
// and "notifications", which lack the "auth_" prefix of the other seven: a row with the same id in
// the customer, shop or dashboard group would replace the texts given here, for every screen that
// asks for that id.
std::span<const HelpTopicSource> accountHelpTopics()
{
    // The array turns into a span that takes its length from the array type, so a new row is
    // picked up with no count to update. The span owns nothing: it points at kTopics, which has
    // static storage and lasts as long as the program, so returning it by value is cheap and
    // cannot dangle. The unnamed namespace keeps the name kTopics private to this source, which
    // lets the customer group use the same name for its own table without a clash at link time.
    return kTopics;
}
