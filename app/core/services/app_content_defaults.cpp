// The built-in pages of the legal information screen, shown whenever the maker's site has not
// given its own version.
#include "core/config/app_config.h"
#include "core/services/app_content_service.h"

#include <QStringList>

#include <initializer_list>

namespace {

// A page from its lines (UTF-8), a line feed apart.
QString page(std::initializer_list<const char *> lines)
{
    // Collecting the lines first lets join() put a line feed between them and none after the last.
    // The order of the list is the order on the page. For example, {"# 4", "text", "", "# 5"}
    // gives "# 4\ntext\n\n# 5": the empty entry turns into the blank line between two sections.
    QStringList text;
    // Each entry must be a null-terminated string, as no length is passed along. The decoding
    // matters because Arabic and accented French letters take more than one byte each in UTF-8. An
    // empty literal must not be skipped here: it still counts as a line, and without it the
    // sections would run together.
    for (const char *line : lines)
        text.append(QString::fromUtf8(line));
    // A list with one line comes back without any line feed, and a list with none gives an empty
    // string.
    return text.join(u'\n');
}

// The terms in Arabic: an opening paragraph, then nine numbered sections. The layout is carried by
// the text alone, as an entry starting with "# " is a section title and an empty entry stands
// before it. termsFr() has the same sections under the same numbers, so a change made in one has
// to be made in the other, or the two languages state different terms.
QString termsAr()
{
    // Commas decide where a line of the page ends, not the line breaks of the source. The compiler
    // joins neighbouring literals that have no comma between them, so the first four pieces here
    // are one paragraph, and a piece that is continued keeps a space at its end to hold the words
    // apart. A comma added in the middle would split the paragraph on the page; a comma left out
    // would glue the next entry to the one before, and a title would no longer start its line.
    return page({
        "كورفاني أداة تقنية تنظّم العلاقة التجارية بين المحل والزبون: المنتجات والطلبات "
        "والديون والتسديدات. استعمالك للتطبيق يعني قبولك لهذه الشروط. نطلب موافقتك "
        "عليها صراحةً عند إنشاء الحساب، أو عند أول تسجيل دخول بعد تعديلها، وتُسجَّل هذه "
        "الموافقة مع تاريخها ورقم نسختها في حسابك.",
        "",
        "# 1. طبيعة الخدمة",
        "كورفاني منصة لتنظيم المنتجات والطلبات والديون بين المحلات وزبائنها. كورفاني "
        "ليس طرفاً في أي عملية بيع أو شراء أو دَين: الاتفاق والسعر والتسليم والتسديد "
        "مسؤولية المحل والزبون وحدهما.",
        "",
        "# 2. التزامات المستخدم",
        "تلتزم بتقديم معلومات صحيحة عن نفسك وعن محلك، وبعدم عرض منتجات ممنوعة أو وهمية، "
        "وبعدم انتحال صفة محل أو شخص آخر، وبعدم إزعاج المستخدمين الآخرين أو الإساءة "
        "إليهم في المحادثات، وبعدم تسجيل ديون أو تسديدات غير حقيقية.",
        "",
        "# 3. رمز الموظف ومسؤولية الحساب",
        "رمز الدخول (PIN) ورمز صاحب المحل سريّان: لا تشاركهما مع أحد. إذا أعطيت رمز "
        "الموظف لعامل في محلك فأنت مسؤول عن كل ما يقوم به من خلال حسابك. كل عملية تتم "
        "بعد إدخال الرمز الصحيح تُعدّ صادرة عن صاحب الحساب.",
        "",
        "# 4. الإعلانات",
        "قد يعرض كورفاني في المستقبل إعلانات أو عروضاً داخل التطبيق. لن تُعرض الإعلانات "
        "بطريقة تمنعك من استعمال الخدمة، وسنُعلمك مسبقاً بأي تغيير جوهري في ذلك.",
        "",
        "# 5. الملكية الفكرية",
        "اسم كورفاني وشعاره وتصميمه وبرمجياته ملك للقائمين عليه. تبقى صور منتجاتك "
        "ونصوصك ملكاً لك، وتمنحنا الإذن بعرضها داخل التطبيق لزبائنك فقط.",
        "",
        "# 6. حدود المسؤولية وإخلاء المسؤولية",
        "تُقدَّم الخدمة كما هي. نبذل جهدنا لتكون متاحة ودقيقة، لكننا لا نضمن خلوّها من "
        "الانقطاع أو الأخطاء. لا نتحمل مسؤولية الخلافات بين المحلات والزبائن، ولا "
        "الخسائر الناتجة عن معلومات أدخلها المستخدمون، ولا عن سوء استعمال الحساب.",
        "",
        "# 7. صلاحيات المشغّل وتعليق الحسابات",
        "يحق لنا تعليق حساب أو تجميد محادثة مؤقتاً أو نهائياً عند مخالفة هذه الشروط أو "
        "بعد بلاغات جدية، مع إعلام صاحب الحساب بسبب التعليق ومدته. يمكن لصاحب الحساب "
        "المعلَّق تقديم طعن مرة واحدة من داخل التطبيق.",
        "",
        "# 8. تعديل الشروط والقانون المعمول به",
        "قد نعدّل هذه الشروط؛ وعندها نطلب موافقتك على النسخة الجديدة عند أول تسجيل دخول "
        "بعد التعديل. تخضع هذه الشروط للقوانين المعمول بها في الجمهورية الإسلامية "
        "الموريتانية.",
        "",
        "# 9. مصطلحات التطبيق",
        "المحل: حساب التاجر الذي يعرض منتجاته ويدير زبائنه.",
        "الزبون: حساب من يشتري من محل أو أكثر.",
        "الدَّين: مبلغ مسجل على الزبون لصالح المحل.",
        "التسديد: مبلغ يدفعه الزبون لتخفيض دَينه.",
        "رمز الدعوة: الرمز الذي يشاركه المحل ليلتحق به زبائنه.",
        "رمز الموظف: رمز يسمح لعامل في المحل باستعمال الحساب دون الوصول إلى إعدادات "
        "صاحب المحل.",
    });
}

// The French counterpart of termsAr(), section for section. The text tells users that their
// acceptance is asked for again at the first sign-in after a change, and is recorded with its date
// and version. An edit to the wording is therefore also an edit to what users are said to have
// agreed to, not just a correction on a screen.
QString termsFr()
{
    // Section 9 has another shape than the eight before it, which hold a single paragraph each.
    // Its six terms are separate entries with no empty ones between them, so they come out as six
    // consecutive lines. Keep the comma after each definition, or two terms end up on one line.
    return page({
        "Korvani est un outil technique qui organise la relation commerciale entre une "
        "boutique et son client : produits, commandes, dettes et remboursements. "
        "Utiliser l'application vaut acceptation des présentes conditions. Cette "
        "acceptation vous est demandée expressément à la création du compte, ou à la "
        "première connexion après une modification des conditions, et elle est "
        "enregistrée avec sa date et sa version dans votre compte.",
        "",
        "# 1. Nature du service",
        "Korvani est une plateforme d'organisation des produits, des commandes et des "
        "dettes entre les boutiques et leurs clients. Korvani n'est partie à aucune "
        "vente, aucun achat ni aucune dette : l'accord, le prix, la livraison et le "
        "paiement relèvent de la seule responsabilité de la boutique et du client.",
        "",
        "# 2. Obligations de l'utilisateur",
        "Vous vous engagez à donner des informations exactes sur vous et sur votre "
        "boutique, à ne proposer aucun produit interdit ou fictif, à n'usurper "
        "l'identité d'aucune boutique ni d'aucune personne, à ne pas importuner ni "
        "insulter les autres utilisateurs dans les discussions, et à n'enregistrer "
        "aucune dette ni aucun remboursement fictif.",
        "",
        "# 3. Code employé et responsabilité du compte",
        "Votre code de connexion (PIN) et le code du propriétaire sont secrets : ne les "
        "partagez avec personne. Si vous confiez le code employé à un employé de votre "
        "boutique, vous répondez de tout ce qu'il fait avec votre compte. Toute "
        "opération faite après la saisie du bon code est réputée faite par le titulaire "
        "du compte.",
        "",
        "# 4. Publicité",
        "Korvani pourra à l'avenir afficher des publicités ou des offres dans "
        "l'application. Elles ne vous empêcheront pas d'utiliser le service, et vous "
        "serez informé à l'avance de tout changement important à ce sujet.",
        "",
        "# 5. Propriété intellectuelle",
        "Le nom Korvani, son logo, sa présentation et ses logiciels appartiennent à "
        "leurs auteurs. Les photos et textes de vos produits restent les vôtres ; vous "
        "nous autorisez à les afficher dans l'application, pour vos clients uniquement.",
        "",
        "# 6. Limitation de responsabilité et avertissement",
        "Le service est fourni en l'état. Nous faisons notre possible pour qu'il soit "
        "disponible et exact, sans garantir l'absence d'interruptions ou d'erreurs. "
        "Nous ne répondons ni des litiges entre boutiques et clients, ni des pertes "
        "dues aux informations saisies par les utilisateurs, ni d'un mauvais usage du "
        "compte.",
        "",
        "# 7. Pouvoirs de l'exploitant et suspension des comptes",
        "Nous pouvons suspendre un compte ou geler une discussion, temporairement ou "
        "définitivement, en cas de manquement aux présentes conditions ou après des "
        "signalements sérieux ; le titulaire est informé du motif et de la durée. Un "
        "compte suspendu peut faire appel une fois depuis l'application.",
        "",
        "# 8. Modification des conditions et droit applicable",
        "Nous pouvons modifier ces conditions ; votre accord sur la nouvelle version "
        "vous est alors demandé à la première connexion qui suit. Les présentes "
        "conditions sont régies par le droit en vigueur en République islamique de "
        "Mauritanie.",
        "",
        "# 9. Glossaire de l'application",
        "Boutique : le compte du commerçant qui présente ses produits et gère ses "
        "clients.",
        "Client : le compte de celui qui achète dans une ou plusieurs boutiques.",
        "Dette : un montant inscrit à la charge du client au profit de la boutique.",
        "Remboursement : un montant versé par le client pour réduire sa dette.",
        "Code d'invitation : le code que la boutique partage pour que ses clients la "
        "rejoignent.",
        "Code employé : un code qui permet à un employé d'utiliser le compte sans "
        "accéder aux réglages du propriétaire.",
    });
}

// The privacy policy in Arabic, with the contact address filled in. The address is a parameter
// because the support page shows it too: defaults() reads it once and hands the same string to
// both languages and to that page, so they can't disagree. It is not checked here; with an empty
// address the opening paragraph would simply end after its colon.
QString privacyAr(const QString &email)
{
    // The %1 at the end of the opening paragraph is the place for the address, and arg() fills it
    // in after page() has joined the lines. With the address ABC, the ending ": %1" becomes ":
    // ABC". Rewording the paragraph must keep the marker: without one, arg() only logs a warning
    // at run time and returns the page with no address in it. A second %1 elsewhere would be
    // filled in as well.
    return page({
                    "تطبيق كورفاني هو الجهة المسؤولة عن بياناتك الشخصية التي تُعالَج داخله. لأي "
                    "سؤال يخص الخصوصية أو بياناتك، راسلنا على البريد الإلكتروني: %1",
                    "",
                    "# 1. البيانات التي نجمعها",
                    "اسم المستخدم والاسم ورقم الهاتف والبريد الإلكتروني إن أضفته، وصورة الحساب، "
                    "ولغة التطبيق. للمحلات: بيانات المحل ومنتجاته وأسعاره ومخزونه. وكذلك الطلبات "
                    "والديون والتسديدات وإثباتاتها والمحادثات والتقييمات والبلاغات والملاحظات، "
                    "وتاريخ آخر ظهور.",
                    "",
                    "# 2. كيف نستعملها",
                    "لتشغيل الخدمة: ربط المحل بزبائنه، وعرض المنتجات والطلبات، وحساب الديون، وإرسال "
                    "الإشعارات، وحماية الحسابات من الاحتيال، ومعالجة البلاغات والطعون، والرد على "
                    "طلبات الدعم.",
                    "",
                    "# 3. مزودو الخدمة ونقل البيانات",
                    "تُحفظ البيانات لدى مزود استضافة قاعدة بيانات وتخزين ملفات، وتُرسَل الرسائل "
                    "الإلكترونية والإشعارات عبر مزودين متخصصين. قد تُحفظ بعض هذه البيانات خارج بلدك "
                    "لدى مزودين يلتزمون بحمايتها. لا نبيع بياناتك لأي جهة.",
                    "",
                    "# 4. من يرى أي بيانات",
                    "يرى المحل بيانات زبائنه الملتحقين به وديونهم وطلباتهم لديه فقط. يرى الزبون "
                    "بيانات المحلات التي التحق بها ومنتجاتها وديونه وطلباته لديها. لا يرى أي مستخدم "
                    "بيانات مستخدم لا تربطه به علاقة. يطلع فريق الإشراف على البلاغات وما يتعلق بها "
                    "عند الحاجة.",
                    "",
                    "# 5. أمن البيانات",
                    "الاتصال بالخادم مشفّر، ورموز الدخول لا تُحفظ إلا بصيغة غير قابلة للاسترجاع، "
                    "وقواعد الوصول تمنع كل مستخدم من قراءة ما لا يخصه. يُقفَل التطبيق بعد فترة من "
                    "عدم الاستعمال.",
                    "",
                    "# 6. مدة الاحتفاظ وحذف الحساب",
                    "نحتفظ ببياناتك ما دام حسابك قائماً. يمكنك طلب حذف حسابك من داخل التطبيق؛ وبعد "
                    "مهلة قصيرة تُحذف بياناتك الشخصية، مع الاحتفاظ بما يفرضه القانون أو ما يلزم "
                    "لحقوق الطرف الآخر في المعاملات المشتركة.",
                    "",
                    "# 7. حقوقك",
                    "يحق لك الاطلاع على بياناتك وتصحيحها وتصديرها في ملف من داخل التطبيق، وطلب "
                    "حذفها، والاعتراض على معالجتها، بمراسلتنا على البريد الإلكتروني المذكور أعلاه.",
                    "",
                    "# 8. الإعلانات مستقبلاً",
                    "لا يعرض كورفاني إعلانات حالياً. إذا أُضيفت إعلانات في المستقبل فسنحدّث هذه "
                    "السياسة ونوضح البيانات المستعملة لذلك قبل تفعيلها.",
                    "",
                    "# 9. تعديل هذه السياسة",
                    "قد نعدّل هذه السياسة، وسنعلمك بكل تعديل مهم داخل التطبيق قبل سريانه.",
                })
        .arg(email);
}

// The French counterpart of privacyAr(), with the same nine sections. The text makes statements
// about how the app behaves, such as which data it collects, that it locks after a time without
// use, and that users can export their data or ask for deletion from within the app. A change to
// such behaviour has to be carried into both languages, as nothing ties the wording to the code.
QString privacyFr(const QString &email)
{
    // This page needs its own %1, since each language calls arg() on its own text. Section 7 sends
    // the reader to the e-mail address "ci-dessus", as the Arabic one does in its own words, so
    // the opening paragraph with the marker has to stay above it.
    return page({
                    "L'application Korvani est responsable des données personnelles traitées en son "
                    "sein. Pour toute question sur la confidentialité ou sur vos données, "
                    "écrivez-nous à l'adresse e-mail : %1",
                    "",
                    "# 1. Données collectées",
                    "Le nom d'utilisateur, le nom, le numéro de téléphone, l'adresse e-mail si vous "
                    "l'ajoutez, la photo du compte et la langue de l'application. Pour les "
                    "boutiques : les informations de la boutique, ses produits, ses prix et son "
                    "stock. Ainsi que les commandes, dettes, remboursements et leurs justificatifs, "
                    "les discussions, les notes, les signalements, les remarques et la date de "
                    "dernière présence.",
                    "",
                    "# 2. Utilisation des données",
                    "Pour faire fonctionner le service : relier la boutique à ses clients, afficher "
                    "les produits et les commandes, calculer les dettes, envoyer les notifications, "
                    "protéger les comptes contre la fraude, traiter les signalements et les appels, "
                    "et répondre aux demandes d'assistance.",
                    "",
                    "# 3. Prestataires et transfert des données",
                    "Les données sont conservées chez un hébergeur de base de données et de "
                    "fichiers ; les e-mails et les notifications passent par des prestataires "
                    "spécialisés. Certaines données peuvent être conservées hors de votre pays chez "
                    "des prestataires tenus de les protéger. Nous ne vendons vos données à "
                    "personne.",
                    "",
                    "# 4. Qui voit quelles données",
                    "Une boutique ne voit que ses clients inscrits, leurs dettes et leurs commandes "
                    "chez elle. Un client voit les boutiques qu'il a rejointes, leurs produits, ses "
                    "dettes et ses commandes chez elles. Aucun utilisateur ne voit les données d'un "
                    "utilisateur avec qui il n'a aucun lien. L'équipe de modération consulte les "
                    "signalements et ce qui s'y rapporte lorsque c'est nécessaire.",
                    "",
                    "# 5. Sécurité des données",
                    "La connexion au serveur est chiffrée, les codes d'accès ne sont conservés que "
                    "sous une forme non réversible et les règles d'accès empêchent chaque "
                    "utilisateur de lire ce qui ne le concerne pas. L'application se verrouille "
                    "après une période d'inactivité.",
                    "",
                    "# 6. Conservation et suppression du compte",
                    "Vos données sont conservées tant que votre compte existe. Vous pouvez demander "
                    "la suppression de votre compte depuis l'application ; après un court délai, "
                    "vos données personnelles sont supprimées, sauf ce que la loi impose de garder "
                    "ou ce qui est nécessaire aux droits de l'autre partie dans les opérations "
                    "communes.",
                    "",
                    "# 7. Vos droits",
                    "Vous pouvez consulter vos données, les corriger, les exporter dans un fichier "
                    "depuis l'application, demander leur suppression et vous opposer à leur "
                    "traitement en nous écrivant à l'adresse e-mail ci-dessus.",
                    "",
                    "# 8. Publicité à l'avenir",
                    "Korvani n'affiche aucune publicité aujourd'hui. Si des publicités sont "
                    "ajoutées à l'avenir, cette politique sera mise à jour avant leur mise en place "
                    "et précisera les données utilisées.",
                    "",
                    "# 9. Modification de cette politique",
                    "Nous pouvons modifier cette politique ; toute modification importante vous "
                    "sera annoncée dans l'application avant son entrée en vigueur.",
                })
        .arg(email);
}

// The user guide in Arabic, in thirteen topics: three for everyone, then four for customers, then
// six for shops. defaults() holds one guide for both roles, so the audience is written into the
// title itself, before a colon. A new topic needs that prefix when it concerns one role only, and
// belongs in that role's group.
QString guideAr()
{
    // Unlike the terms and the privacy policy, this page has no opening paragraph: its first entry
    // is a title, so the text begins with "# ". The titles carry no numbers either, so a topic can
    // be added or moved without renumbering those after it. The body describes screens and buttons
    // in words, and has to be updated by hand when they change.
    return page({
        "# المحادثة والإبلاغ",
        "راسل المحل أو الزبون من صفحة المحادثة. إذا أساء إليك أحد فاستعمل زر الإبلاغ "
        "واختر السبب وأضف التفاصيل. قد يجمّد المشرف محادثة مؤقتاً، ويظهر عندها عدّ "
        "تنازلي مكان خانة الكتابة.",
        "",
        "# الحساب",
        "من الملف الشخصي غيّر صورتك ورقم هاتفك ولغتك ورمز الدخول، وأضف بريدك الإلكتروني "
        "ووثّقه لتتمكن من استرجاع حسابك.",
        "",
        "# الدعم",
        "من صفحة المساعدة والشروط اتصل بنا أو راسلنا عبر الواتساب أو البريد الإلكتروني، "
        "أو أرسل ملاحظة مع صورة.",
        "",
        "# للزبائن: البداية",
        "أدخل رمز دعوة المحل أو امسح رمزه المربع لتلتحق به، ثم تصفح منتجاته.",
        "",
        "# للزبائن: الطلب",
        "أضف المنتجات إلى السلة واختر طريقة الدفع ثم أرسل الطلب.",
        "",
        "# للزبائن: متابعة الطلب",
        "تابع حالة طلبك خطوة بخطوة من صفحة الطلبات، وستصلك إشعارات عند كل تغيير.",
        "",
        "# للزبائن: الديون",
        "اطّلع على ديونك لدى كل محل وسجل تسديداتك مع إثبات الدفع.",
        "",
        "# للمحلات: لوحة التحكم",
        "تعرض لوحة التحكم مبيعات اليوم والطلبات الجديدة والديون المستحقة.",
        "",
        "# للمحلات: المخزون",
        "تابع كميات منتجاتك وتواريخ انتهاء صلاحيتها، وعدّل الكميات عند وصول بضاعة "
        "جديدة.",
        "",
        "# للمحلات: إضافة منتج",
        "أدخل اسم المنتج بالعربية والفرنسية وسعره ووحدته وكميته، وأضف صورة إن شئت.",
        "",
        "# للمحلات: البيع المباشر والطلبات",
        "سجل البيع المباشر من نقطة البيع، واقبل طلبات الزبائن أو ارفضها وحدّث حالتها "
        "حتى التسليم.",
        "",
        "# للمحلات: الزبائن والديون",
        "اطّلع على زبائنك وسقف الدين لكل منهم، وسجل الديون والتسديدات وراجع سجل "
        "التعامل.",
        "",
        "# للمحلات: الخسائر والمصاريف",
        "سجل المنتجات التالفة أو الضائعة ومصاريف المحل لتظهر في حساباتك.",
    });
}

// The French counterpart of guideAr(), with the same thirteen topics in the same order. The
// audience prefixes are "Clients :" and "Boutiques :" here. Keeping the order equal makes it
// possible to compare the two texts topic by topic when one is edited.
QString guideFr()
{
    // The same rule of commas applies as in the other pages. For example, the piece ending in
    // "puis envoyez la " and the piece "commande." have no comma between them, so they reach
    // page() as one entry and form one line; the comma after "commande." closes it, and the empty
    // entry that follows sets off the next title.
    return page({
        "# Discussion et signalement",
        "Écrivez à la boutique ou au client depuis la page de discussion. Si quelqu'un "
        "vous manque de respect, utilisez le bouton de signalement, choisissez le motif "
        "et ajoutez des détails. Un modérateur peut suspendre une discussion pour un "
        "temps : un compte à rebours remplace alors la zone de saisie.",
        "",
        "# Le compte",
        "Depuis le profil, changez votre photo, votre numéro, votre langue et votre "
        "code d'accès, et ajoutez puis vérifiez votre adresse e-mail pour pouvoir "
        "récupérer votre compte.",
        "",
        "# Assistance",
        "Depuis la page Aide et conditions, appelez-nous, écrivez-nous sur WhatsApp ou "
        "par e-mail, ou envoyez une remarque avec une image.",
        "",
        "# Clients : premiers pas",
        "Saisissez le code d'invitation de la boutique ou scannez son QR code pour la "
        "rejoindre, puis parcourez ses produits.",
        "",
        "# Clients : commander",
        "Ajoutez les produits au panier, choisissez le mode de paiement puis envoyez la "
        "commande.",
        "",
        "# Clients : suivre une commande",
        "Suivez l'état de votre commande étape par étape dans la page des commandes ; "
        "une notification vous prévient à chaque changement.",
        "",
        "# Clients : les dettes",
        "Consultez vos dettes dans chaque boutique et enregistrez vos remboursements "
        "avec leur justificatif.",
        "",
        "# Boutiques : le tableau de bord",
        "Le tableau de bord présente les ventes du jour, les nouvelles commandes et les "
        "dettes à encaisser.",
        "",
        "# Boutiques : le stock",
        "Suivez les quantités de vos produits et leurs dates de péremption, et ajustez "
        "les quantités à chaque arrivage.",
        "",
        "# Boutiques : ajouter un produit",
        "Saisissez le nom du produit en arabe et en français, son prix, son unité et sa "
        "quantité, et ajoutez une photo si vous le souhaitez.",
        "",
        "# Boutiques : vente directe et commandes",
        "Enregistrez les ventes directes depuis la caisse, acceptez ou refusez les "
        "commandes des clients et faites avancer leur état jusqu'à la livraison.",
        "",
        "# Boutiques : clients et dettes",
        "Consultez vos clients et le plafond de crédit de chacun, enregistrez les "
        "dettes et les remboursements et relisez l'historique.",
        "",
        "# Boutiques : pertes et dépenses",
        "Enregistrez les produits abîmés ou perdus et les dépenses de la boutique pour "
        "qu'ils figurent dans vos comptes.",
    });
}

} // namespace

// Returns the four built-in pages, "terms", "privacy", "guide" and "support", by their key. The
// reference points to one table that is built on the first call and kept until the program ends,
// so callers may hold on to it and need not copy it. It is const: a version that replaces a page
// has to be kept elsewhere. A QHash has no fixed order, so a list of pages needs an order of its
// own.
const QHash<QString, AppContentPage> &AppContentService::defaults()
{
    // The lambda is called on the spot, which lets the table be filled with insert() and still be
    // const afterwards. The language runs the initialiser of a local static once, on the first
    // call, and makes other threads that arrive meanwhile wait for it. Later calls skip the
    // lambda, so the long texts are decoded and joined a single time. Nothing inside it may call
    // defaults() again, as entering the same initialisation a second time is undefined behaviour.
    static const QHash<QString, AppContentPage> pages = [] {
        // Both contact values are read on the first call and then stay in the table as they were.
        // AppConfig must be able to give its final values by then, because a value that changes
        // later does not reach these pages.
        const QString phone = AppConfig::supportPhone();
        // Used three times below: within the Arabic and the French privacy text, and as a field of
        // the support page.
        const QString email = AppConfig::supportEmail();
        // A local table, handed over whole at the end, so the static one is never seen half
        // filled.
        QHash<QString, AppContentPage> all;
        // The fields are given by position: key, Arabic text, French text, phone, e-mail. The two
        // texts have the same type, so swapping them would compile and show each language's
        // readers the other one. The key is written twice, once for the table and once inside the
        // page, and both must match, or a page found under one name would report another. The
        // empty braces leave phone and e-mail empty.
        all.insert(QStringLiteral("terms"), {QStringLiteral("terms"), termsAr(), termsFr(), {}, {}});
        // The address is already part of the two texts here, so the page's own e-mail field stays
        // empty like that of the terms.
        all.insert(QStringLiteral("privacy"),
                   {QStringLiteral("privacy"), privacyAr(email), privacyFr(email), {}, {}});
        // A key must differ from those already inserted: insert() with an existing key replaces
        // the earlier page without any sign of it.
        all.insert(QStringLiteral("guide"), {QStringLiteral("guide"), guideAr(), guideFr(), {}, {}});
        // The one page with its phone and e-mail fields filled. Its texts are short, so they are
        // written in place as QStringLiteral, which stores them as UTF-16 at compile time and
        // bypasses page(); the neighbouring pieces still join into a single string. Both texts
        // speak of the number "below" and end in a colon and a line feed, so they are worded to
        // stand above the contact details and the message entry. They contain no marker: the
        // number and the address travel in the fields, not in the sentence.
        all.insert(
            QStringLiteral("support"),
            {QStringLiteral("support"),
             QStringLiteral("للإبلاغ عن مشكلة تقنية أو للتواصل معنا، يمكنك الاتصال أو المراسلة عبر "
                            "الواتساب على الرقم أدناه، أو مراسلتنا على البريد الإلكتروني، أو إرسال "
                            "رسالة من هنا:\n"),
             QStringLiteral("Pour signaler un problème technique ou nous contacter, appelez ou "
                            "écrivez-nous sur WhatsApp au numéro ci-dessous, par e-mail, ou envoyez un "
                            "message ici :\n"),
             phone, email});
        // Ends the one-time set-up; from here on the table is only read.
        return all;
    }();
    // Handing out a reference is sound because the table is static and outlives the call.
    return pages;
}
