// Every notification the two sides send, in both languages, byte for byte as the recipient will
// show it, with its type, recipient and data.
#include "core/services/notification_catalogue.h"

#include "kit/ui_locale.h"

#include <gtest/gtest.h>

#include <functional>

namespace nc = notification_catalogue;
using namespace Qt::StringLiterals;

namespace {

// One expected notification. The texts are held in both languages, while the type, data and route
// are held once because they must not change with the language.
struct Case
{
    const char *type;
    // Kept as a function and not as a finished message, because the text is chosen from the
    // language current when the message is built. The test calls it once per language.
    std::function<NotificationMessage()> make;
    QString titleAr, bodyAr, titleFr, bodyFr;
    QVariantMap data; // without "route"
    // Kept apart from data since it does double duty: it is expected as the "route" entry, and its
    // start tells which side should receive the message.
    QString route;
};

// The language lives in one object shared by the whole process, so a test that ends in French
// would change what later tests read. Setting Arabic after each test puts them on the same
// footing.
class CatalogueTest : public ::testing::Test
{
protected:
    void TearDown() override { kit::Locale::instance().setLanguage(QStringLiteral("ar")); }
};

// The table pins the wording, so changing a sentence in the catalogue means changing its row here
// too. A type may have several rows, one for each variant of its text or destination.
TEST_F(CatalogueTest, CatalogueTable)
{
    // The customer, shop and order ids all differ, so a message that puts one in another's place
    // fails on its recipient or its data.
    const QString c = QStringLiteral("cust-1"), s = QStringLiteral("shop-1"), o = QStringLiteral("order-1");
    // Names are inserted into the sentences as they are, in Latin letters even in the Arabic
    // texts.
    const QString shop = QStringLiteral("Souk"), who = QStringLiteral("Mariem");
    // The spelling of the data keys differs between messages and is part of what is checked:
    // "order_id" here and "shopId" below, but "shop_id" with "shop_name" for a shop's message.
    // Making them uniform would change what the receiving side is sent.
    const QVariantMap order{{"order_id", o}};
    const QVariantMap shopId{{"shopId", s}};
    // The lambdas capture the ids and names above by reference, which holds because the table does
    // not outlive them. Paired rows show where a text branches: a reason "x" is appended after a
    // colon, while an empty one gives a sentence of its own. A payment for an order leads to the
    // orders, one for a debt to the debts. A message with an image and no text says that an image
    // was sent. Amounts appear rounded, 249.5 as 250 and 1200.4 as 1200, and a product is named in
    // the reader's language.
    const QList<Case> cases{
        {"order_preparing", [&] { return nc::orderPreparing(c, o, 30); }, u"طلبك قيد التحضير"_s,
         u"يتم تحضير طلبك الآن — جاهز خلال 30 دقيقة"_s, u"Commande en préparation"_s,
         u"Votre commande est en préparation — prête dans 30 min"_s, order, "/customer/orders"},
        {"order_ready", [&] { return nc::orderReady(c, o); }, u"طلبك جاهز"_s, u"طلبك جاهز للاستلام"_s,
         u"Commande prête"_s, u"Votre commande est prête"_s, order, "/customer/orders"},
        {"order_rejected", [&] { return nc::orderRejected(c, o, QStringLiteral("x")); }, u"تم رفض طلبك"_s,
         u"تم رفض طلبك: x"_s, u"Commande refusée"_s, u"Commande refusée : x"_s, order, "/customer/orders"},
        {"order_rejected", [&] { return nc::orderRejected(c, o, {}); }, u"تم رفض طلبك"_s,
         u"تم رفض طلبك من المتجر"_s, u"Commande refusée"_s, u"Votre commande a été refusée"_s, order,
         "/customer/orders"},
        {"order_returned", [&] { return nc::orderReturned(c, o, QStringLiteral("x")); }, u"تم إرجاع طلبك"_s,
         u"تم إرجاع طلبك: x"_s, u"Commande retournée"_s, u"Commande retournée : x"_s, order,
         "/customer/orders"},
        {"order_returned", [&] { return nc::orderReturned(c, o, {}); }, u"تم إرجاع طلبك"_s,
         u"أرجع المتجر طلبك"_s, u"Commande retournée"_s, u"Le magasin a retourné votre commande"_s, order,
         "/customer/orders"},
        {"payment_confirmed",
         [&] { return nc::paymentConfirmed(c, true); },
         u"تم تأكيد دفعتك ✓"_s,
         u"تم قبول طلبك بعد تأكيد الدفع"_s,
         u"Paiement confirmé ✓"_s,
         u"Commande acceptée après paiement"_s,
         {},
         "/customer/orders"},
        {"payment_confirmed",
         [&] { return nc::paymentConfirmed(c, false); },
         u"تم تأكيد دفعتك ✓"_s,
         u"تم خصم دفعتك من الدين"_s,
         u"Paiement confirmé ✓"_s,
         u"Paiement déduit de votre dette"_s,
         {},
         "/customer/debts"},
        {"payment_rejected",
         [&] { return nc::paymentRejected(c, true); },
         u"تم رفض دفعتك"_s,
         u"تم رفض الدفع وإلغاء الطلب"_s,
         u"Paiement refusé"_s,
         u"Paiement refusé, commande annulée"_s,
         {},
         "/customer/orders"},
        {"payment_rejected",
         [&] { return nc::paymentRejected(c, false); },
         u"تم رفض دفعتك"_s,
         u"تم رفض دفعة الدين"_s,
         u"Paiement refusé"_s,
         u"Paiement de dette refusé"_s,
         {},
         "/customer/debts"},
        {"credit_opened", [&] { return nc::creditOpened(c, s, shop); }, u"تم فتح دفتر الدين"_s,
         u"وافق Souk على فتح دفتر دين لك"_s, u"Carnet de dette ouvert"_s,
         u"Souk a ouvert un carnet de dette pour vous"_s, shopId, "/customer/debts"},
        {"credit_rejected",
         [&] { return nc::creditRejected(c, shop); },
         u"طلب دفتر الدين"_s,
         u"رفض Souk طلب دفتر الدين"_s,
         u"Demande de carnet de dette"_s,
         u"Souk a refusé votre demande de carnet de dette"_s,
         {},
         "/customer/debts"},
        {"close_ledger_rejected", [&] { return nc::closeLedgerRejected(c, s, shop); },
         u"طلب إغلاق دفتر الدين"_s, u"رفض Souk إغلاق دفتر الدين"_s, u"Demande de fermeture"_s,
         u"Souk a refusé de fermer le carnet de dette"_s, shopId, "/customer/debts"},
        {"credit_disabled", [&] { return nc::creditDisabled(c, s); }, u"إغلاق دفتر الدين"_s,
         u"تم تعطيل الشراء بالدين لك"_s, u"Carnet de dette fermé"_s,
         u"L'achat à crédit a été désactivé pour vous"_s, shopId, "/customer/debts"},
        {"debt_request",
         [&] { return nc::debtRequest(c, shop, 1500.0_dec); },
         u"طلب دين جديد"_s,
         u"طلب Souk تسجيل دين بقيمة 1500 UM — يرجى الموافقة أو الرفض"_s,
         u"Nouvelle demande de dette"_s,
         u"Souk demande une dette de 1500 UM — approuvez ou refusez"_s,
         {},
         "/customer/debts"},
        {"debt_deducted",
         [&] { return nc::debtDeducted(c, 249.5_dec); },
         u"خصم من دينك"_s,
         u"خصم المتجر 250 UM من دينك"_s,
         u"Dette déduite"_s,
         u"Le magasin a déduit 250 UM de votre dette"_s,
         {},
         "/customer/debts"},
        {"removed_from_shop",
         [&] { return nc::removedFromShop(c, shop); },
         u"إزالة من متجر"_s,
         u"تمت إزالتك من متجر Souk"_s,
         u"Retrait du magasin"_s,
         u"Vous avez été retiré du magasin Souk"_s,
         {},
         "/customer/shops"},
        {"new_product",
         [&] { return nc::newProduct(c, s, QStringLiteral("p-1"), shop, u"حليب"_s, QStringLiteral("Lait")); },
         u"منتج جديد"_s,
         u"أضاف Souk منتجاً جديداً: حليب"_s,
         u"Nouveau produit"_s,
         u"Souk a ajouté un nouveau produit : Lait"_s,
         {{"shopId", s}, {"productId", "p-1"}},
         "/customer/catalog"},
        {"new_message",
         [&] { return nc::shopMessage(c, s, shop, QStringLiteral("Salam"), false); },
         u"رسالة جديدة"_s,
         u"Salam"_s,
         u"Nouveau message"_s,
         u"Salam"_s,
         {{"shop_id", s}, {"shop_name", shop}},
         "/customer/messages/chat"},
        {"new_message",
         [&] { return nc::shopMessage(c, s, shop, {}, true); },
         u"رسالة جديدة"_s,
         u"Souk أرسل صورة"_s,
         u"Nouveau message"_s,
         u"Souk a envoyé une image"_s,
         {{"shop_id", s}, {"shop_name", shop}},
         "/customer/messages/chat"},
        {"new_order",
         [&] { return nc::newCreditOrder(s, o, who, 1200.4_dec); },
         u"طلب جديد بالدين"_s,
         u"طلب بالدين من Mariem بقيمة 1200 UM"_s,
         u"Nouvelle commande à crédit"_s,
         u"Commande à crédit de Mariem : 1200 UM"_s,
         {{"order_id", o}, {"highlightOrderId", o}},
         "/shop/orders"},
        {"new_order", [&] { return nc::newTransferOrder(s, o, who, 800_dec); }, u"طلب جديد"_s,
         u"طلب جديد من Mariem بقيمة 800 UM"_s, u"Nouvelle commande"_s,
         u"Nouvelle commande de Mariem : 800 UM"_s, order, "/shop/orders"},
        {"payment_proof",
         [&] { return nc::paymentProof(s, who, 500_dec); },
         u"إيصال سداد دين"_s,
         u"أرسل Mariem إيصال سداد بقيمة 500 UM"_s,
         u"Reçu de remboursement"_s,
         u"Mariem a envoyé un reçu de 500 UM"_s,
         {{"tab", "pending"}},
         "/shop/debts"},
        {"order_completed", [&] { return nc::orderCompleted(s, o); }, u"تم التسليم"_s,
         u"أكّد الزبون استلام الطلب"_s, u"Commande livrée"_s, u"Le client a confirmé la réception"_s, order,
         "/shop/orders"},
        {"debt_approved",
         [&] { return nc::debtApproved(s, who, 300_dec); },
         u"تمت الموافقة على الدين"_s,
         u"وافق Mariem على دين بقيمة 300 UM"_s,
         u"Dette approuvée"_s,
         u"Mariem a approuvé une dette de 300 UM"_s,
         {},
         "/shop/clients"},
        {"debt_rejected",
         [&] { return nc::debtRejected(s, who, 300_dec); },
         u"تم رفض الدين"_s,
         u"رفض Mariem دين بقيمة 300 UM"_s,
         u"Dette refusée"_s,
         u"Mariem a refusé une dette de 300 UM"_s,
         {},
         "/shop/clients"},
        {"credit_open_request",
         [&] { return nc::creditOpenRequest(s, who); },
         u"طلب فتح دفتر دين"_s,
         u"يطلب Mariem فتح دفتر دين — حدّد السقف والمدة"_s,
         u"Demande de carnet de dette"_s,
         u"Mariem demande l'ouverture d'un carnet — fixez le plafond"_s,
         {},
         "/shop/clients"},
        {"new_message",
         [&] { return nc::customerMessage(s, who, {}, true); },
         u"رسالة جديدة"_s,
         u"Mariem أرسل صورة"_s,
         u"Nouveau message"_s,
         u"Mariem a envoyé une image"_s,
         {},
         "/shop/messages"},
    };
    for (const Case &row : cases) {
        // Adds the type to a failure message, since the checks below run for many rows and would
        // not say which one failed.
        SCOPED_TRACE(row.type);
        for (const bool french : {false, true}) {
            // Must come before make(): the message takes its title and body from the language set
            // at that moment.
            kit::Locale::instance().setLanguage(french ? QStringLiteral("fr") : QStringLiteral("ar"));
            const NotificationMessage m = row.make();
            EXPECT_EQ(m.type, QString::fromLatin1(row.type));
            EXPECT_EQ(m.title, french ? row.titleFr : row.titleAr);
            EXPECT_EQ(m.body, french ? row.bodyFr : row.bodyAr);
            // A copy, because the row is const and is used again for the second language; the
            // route is added to it to form the complete expected data.
            QVariantMap data = row.data;
            data.insert(QStringLiteral("route"), row.route);
            // The whole map is compared, so an extra entry fails just as a missing one does. For
            // rows with empty data, the route must be the single entry.
            EXPECT_EQ(m.data, data);
            // The recipient follows from the route: "/shop/orders" goes to the shop,
            // "/customer/orders" to the customer. The test is on the start of the text, so
            // "/customer/shops" still counts as the customer's although it contains "/shop".
            const bool toShop = row.route.startsWith(QLatin1String("/shop"));
            EXPECT_EQ(m.userId, toShop ? s : c);
        }
    }
}

// debtDeducted() stands in for the messages with an amount. The table shows the halves going away
// from zero, 249.5 to 250 and -249.5 to -250, and anything below a half going down.
TEST_F(CatalogueTest, AmountsAreRoundedToWholeNumbers)
{
    // 249.499999 must give 249: rounding in steps, first to 249.5 and then to 250, would be wrong
    // by one. One million checks that there are no grouping separators and no exponent, and 0 that
    // a zero is written out.
    const struct
    {
        Decimal amount;
        const char *text;
    } cases[] = {{1500.0_dec, "1500"},     {249.5_dec, "250"},      {249.4_dec, "249"},  {0_dec, "0"},
                 {1000000_dec, "1000000"}, {249.499999_dec, "249"}, {-249.5_dec, "-250"}};
    // One language is enough, as the number is what varies here. TearDown sets Arabic again
    // afterwards.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
    for (const auto &c : cases) {
        // Plain text: bodies are stored and pushed, no direction isolates.
        EXPECT_EQ(nc::debtDeducted(QStringLiteral("cust-1"), c.amount).body,
                  u"Le magasin a déduit %1 UM de votre dette"_s.arg(QLatin1String(c.text)))
            << c.amount.toString().toStdString();
    }
}

} // namespace
