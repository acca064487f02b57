/*
 * Holds the help texts for the shop dashboard in Arabic and French and hands them out as one
 * read-only view. Each row of a constant table carries a topic id, the two titles and the two
 * bodies, and a single accessor returns a span over that table. Nothing is built, loaded or
 * changed at run time, so there is no setup step and no order of calls to respect. The figures and
 * button labels quoted in the bodies are typed by hand, so a change in the screens they describe
 * has to be repeated here in both languages.
 */
#include "core/help/help_topics.h"

namespace {

// Fields are filled by position: id, Arabic title, French title, Arabic body, French body.
// Adjacent literals join into one string, so only a comma separates fields; dropping the one after
// an Arabic body would glue the French body onto it and leave the row a field short. A literal
// that continues a sentence needs its own trailing space, and a lone "\n" makes a blank line.
// Limits such as 7 days, 8 weeks and 6 months in shop_charts, or five entries in the two rankings,
// are plain text in both languages and must be edited in pairs.
constexpr HelpTopicSource kTopics[] = {
    {"shop_customers_cards", "نبذة عن زبائنك", "Aperçu de vos clients",
     "أربع بطاقات تلخّص حال زبائنك الآن، زبائن التطبيق والزبائن خارج التطبيق معاً:\n"
     "\n"
     "• عدد العملاء: كل زبائنك.\n"
     "• العملاء المدينون: من عليه دين الآن.\n"
     "• العملاء المسدّدون: من كان عليه دين وسدّده كاملاً.\n"
     "• بانتظار موافقة السداد: إيصالات تسديد تنتظر قرارك.\n"
     "\n"
     "اضغط على بطاقة لتفتح القائمة المعنية.",
     "Quatre cartes résument l'état de vos clients, clients de l'app et clients hors ligne "
     "réunis :\n"
     "\n"
     "• Nombre de clients : tous vos clients.\n"
     "• Clients endettés : ceux qui vous doivent de l'argent en ce moment.\n"
     "• Clients soldés : ceux qui avaient une dette et l'ont entièrement remboursée.\n"
     "• En attente d'approbation : les reçus de remboursement qui attendent votre décision.\n"
     "\n"
     "Touchez une carte pour ouvrir la liste correspondante."},

    {"shop_reports", "تقرير الفترة", "Rapport de la période",
     "أرقام محلك المالية لفترة تختارها، وهي هذا الشهر إن لم تختر غيره.\n"
     "\n"
     "• الإيرادات: مجموع الطلبات المكتملة.\n"
     "• إجمالي الربح: ربح المنتجات المباعة (السعر ناقص التكلفة).\n"
     "• صافي الربح: إجمالي الربح ناقص المصاريف وخسائر المنتجات.\n"
     "• النقد المستلم: ما قبضته فعلاً، أي المبيعات التي لم تُسجَّل ديناً مع تسديدات الديون.\n"
     "• الديون المسجّلة والمسدّدة في الفترة، وعدد الطلبات المكتملة.\n"
     "\n"
     "اضغط «من» لاختيار فترة أخرى، وعلامة × للعودة إلى هذا الشهر. اسحب الصفحة إلى الأسفل لتحديث "
     "الأرقام.",
     "Les chiffres financiers de votre boutique sur une période de votre choix, le mois en cours "
     "par défaut.\n"
     "\n"
     "• Revenus : le total des commandes terminées.\n"
     "• Bénéfice brut : la marge sur les produits vendus (prix moins coût).\n"
     "• Bénéfice net : le bénéfice brut moins les dépenses et les pertes de produits.\n"
     "• Encaissements : l'argent réellement reçu, soit les ventes non passées à crédit plus les "
     "remboursements de dettes.\n"
     "• Les dettes enregistrées et soldées sur la période, et le nombre de commandes terminées.\n"
     "\n"
     "Touchez « De » pour choisir une autre période, et la croix pour revenir au mois en cours. "
     "Tirez la page vers le bas pour actualiser les chiffres."},

    {"shop_charts", "الأداء عبر الزمن", "Évolution dans le temps",
     "رسمان يبيّنان تطوّر نشاط محلك:\n"
     "\n"
     "• الطلبات: عدد الطلبات في كل فترة.\n"
     "• الزبائن: عدد الزبائن الجدد، في التطبيق وخارجه، في كل فترة.\n"
     "\n"
     "اختر «يوم» لآخر 7 أيام، أو «أسبوع» لآخر 8 أسابيع، أو «شهر» لآخر 6 أشهر. العمود الأخير هو "
     "الفترة الحالية.",
     "Deux graphiques montrent l'évolution de l'activité de votre boutique :\n"
     "\n"
     "• Commandes : le nombre de commandes par période.\n"
     "• Clients : le nombre de nouveaux clients, de l'app et hors ligne, par période.\n"
     "\n"
     "Choisissez « Jour » pour les 7 derniers jours, « Semaine » pour les 8 dernières semaines ou "
     "« Mois » pour les 6 derniers mois. La dernière barre est la période en cours."},

    {"shop_finance_charts", "الأداء المالي", "Évolution financière",
     "أربعة رسوم تقارن أموال محلك من فترة إلى أخرى:\n"
     "\n"
     "• الإيرادات: مبيعات الطلبات المكتملة.\n"
     "• الأرباح: صافي الربح بعد المصاريف والخسائر (يظهر صفراً إذا كان سالباً).\n"
     "• التكاليف: المصاريف مع خسائر المخزون.\n"
     "• الديون المضافة: الديون الجديدة المسجّلة على زبائنك.\n"
     "\n"
     "اختر «يوم» أو «أسبوع» أو «شهر» لتغيير الفترات. العمود الأخير هو الفترة الحالية.",
     "Quatre graphiques comparent l'argent de votre boutique d'une période à l'autre :\n"
     "\n"
     "• Revenus : les ventes des commandes terminées.\n"
     "• Bénéfices : le bénéfice net après dépenses et pertes (affiché à zéro s'il est négatif).\n"
     "• Coûts : les dépenses plus les pertes de stock.\n"
     "• Dettes ajoutées : les nouvelles dettes inscrites à vos clients.\n"
     "\n"
     "Choisissez « Jour », « Semaine » ou « Mois » pour changer de périodes. La dernière barre est la "
     "période en cours."},

    {"shop_top_customers", "أفضل الزبائن", "Meilleurs clients",
     "الزبائن الخمسة الأكثر شراءً منك هذا الشهر، مع مجموع مشترياتهم.\n"
     "\n"
     "اضغط على العنوان لفتح الترتيب الكامل، وفيه يمكنك:\n"
     "• اختيار فترة أخرى.\n"
     "• التصفية حسب طريقة الدفع: نقداً أو بالدين.\n"
     "• التصفية حسب نوع الزبون: زبون التطبيق أو زبون محلي.\n"
     "\n"
     "تعرّف على زبائنك الأوفياء لتكافئهم.",
     "Les cinq clients qui vous ont le plus acheté ce mois-ci, avec le total de leurs achats.\n"
     "\n"
     "Touchez le titre pour ouvrir le classement complet, où vous pouvez :\n"
     "• choisir une autre période ;\n"
     "• filtrer par paiement : espèces ou crédit ;\n"
     "• filtrer par type de client : client de l'app ou client local.\n"
     "\n"
     "Repérez vos clients fidèles pour les récompenser."},

    {"shop_top_products", "الأكثر مبيعاً", "Meilleures ventes",
     "المنتجات الخمسة الأكثر مبيعاً هذا الشهر، مع قيمة مبيعاتها.\n"
     "\n"
     "اضغط على العنوان لفتح الترتيب الكامل، وفيه يمكنك:\n"
     "• اختيار فترة أخرى.\n"
     "• التصفية حسب طريقة الدفع: نقداً أو بالدين.\n"
     "• معرفة الكمية المباعة وعدد الطلبات لكل منتج.\n"
     "\n"
     "استعمل هذا الترتيب لتعرف ما يجب أن يبقى متوفراً دائماً في مخزونك.",
     "Les cinq produits les plus vendus ce mois-ci, avec le montant de leurs ventes.\n"
     "\n"
     "Touchez le titre pour ouvrir le classement complet, où vous pouvez :\n"
     "• choisir une autre période ;\n"
     "• filtrer par paiement : espèces ou crédit ;\n"
     "• voir la quantité vendue et le nombre de commandes de chaque produit.\n"
     "\n"
     "Servez-vous-en pour savoir ce qui ne doit jamais manquer dans votre stock."},
};

} // namespace

// Gives code outside this source file its way to the table, which the unnamed namespace keeps
// private; that privacy also lets the shop topics use the same name kTopics without a clash at
// link time. The caller gets a view and not a copy, so the call costs the same however long the
// texts are, and the const element type stops callers from editing rows. Rows come out in the
// order they are written above, starting with shop_customers_cards and ending with
// shop_top_products.
std::span<const HelpTopicSource> dashboardHelpTopics()
{
    // The array converts to a span that takes its length from the array type, here 6, so adding or
    // removing a row needs no count to be updated. The span only points at the rows; it stays
    // valid after the return because the array has static storage and lasts as long as the
    // program. Moving the table into this function as an ordinary local array would leave the
    // caller with a dangling view.
    return kTopics;
}
