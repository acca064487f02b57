// Fields a client writes keep the forms the app accepts: no blank names, phones of the app's
// form, a known unit, and photos, chat images, payment proofs, expense receipts and feedback
// pictures that are this backend's storage addresses.
#include "world.h"

#include <QJsonObject>
#include <QUrl>

using namespace rulestest;

namespace {

// Sends each case as a single request from one session and judges it twice: by the word
// outcomeOf() makes of the reply, and by comparing a fingerprint of the table taken before and
// after. A refusal has to leave the table as it was and an accepted write has to change it, so a
// reply that disagrees with the stored data fails either way. The fixed cases come first, then the
// same picture writes repeated for each foreign host, then one accepted receipt through the
// procedure.
TEST_F(WorldTest, WrittenFieldsKeepTheFormsTheAppAccepts)
{
    // Ends where a bucket name begins, so an accepted address is this base followed by, say,
    // product-images/shops/{A}/products/x.jpg. Bodies that hold {STORAGE} instead go to rest()
    // with the placeholder still in them, like {A} and {CUST}.
    const QString storage = storageBase();
    // This storage's paths under other hosts: another server, this host on another port, and this
    // base as the user part of another host's address.
    const QUrl own = testsupport::Backend::instance().url();
    const QStringList elsewhere{
        QStringLiteral("https://evil.example/storage/v1/object/public/"),
        QStringLiteral("http://%1:%2/storage/v1/object/public/").arg(own.host()).arg(own.port() + 1),
        QStringLiteral("%1@evil.example/storage/v1/object/public/").arg(own.toString()),
    };
    struct Case
    {
        const char *name;
        QString who;
        QByteArray method;
        QString path;
        QString body;
        // The table the request would write to, named apart from the path because a procedure's
        // path doesn't show it: add_expense is checked against shop_expenses. With an unrelated
        // table here, a refused case would pass its unchanged check whatever the request had
        // stored.
        const char *table;
        // The exact word outcomeOf() must return. "ok" also selects the check that the table
        // changed; any other word selects the check that it did not.
        const char *expected;
    };
    // Each refused body should have one thing wrong, so that the expected word can only come from
    // that field. The 23-character phone is a plus sign and 22 digits, leaving its length as the
    // fault, while "22 11 00 99" shows that spaces are accepted. An empty or null phone passes, as
    // does " Salem " with its outer spaces. In the raw strings \t stays two characters until JSON
    // decodes it to a tab, and bodies with alert(1) need the x delimiter because their )" would
    // end a plain raw string.
    const QList<Case> cases{
        {"an empty name", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}", R"({"name": "", "phone": null})", "users",
         "name_required"},
        {"a name of spaces", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}", R"({"name": "  \t ", "phone": null})",
         "users", "name_required"},
        {"a blank shop name", "shopA", "PATCH", "/rest/v1/shops?id=eq.{A}", R"({"shop_name": "   "})", "shops",
         "name_required"},
        {"a blank product name", "shopA", "PATCH", "/rest/v1/products?id=eq.{PA}", R"({"name_ar": " ", "name_fr": " "})",
         "products", "name_required"},
        {"a blank offline customer", "shopA", "POST", "/rest/v1/offline_customers",
         R"({"shop_id": "{A}", "name": " ", "credit_enabled": true, "credit_limit": 0})", "offline_customers",
         "name_required"},
        {"a phone of letters", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}", R"({"name": "C", "phone": "abc"})",
         "users", "invalid_phone"},
        {"a phone of 23 characters", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}",
         R"({"name": "C", "phone": "+2221234567890123456789"})", "users", "invalid_phone"},
        {"a phone as the shop types it", "shopA", "POST", "/rest/v1/offline_customers",
         R"({"shop_id": "{A}", "name": "Ali", "phone": "22 11 00 99", "credit_enabled": true, "credit_limit": 0})",
         "offline_customers", "ok"},
        {"an offline customer's phone of letters", "shopA", "POST", "/rest/v1/offline_customers",
         R"({"shop_id": "{A}", "name": "Ali", "phone": "abc", "credit_enabled": true, "credit_limit": 0})",
         "offline_customers", "invalid_phone"},
        {"a script as photo", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}", R"x({"photo_url": "javascript:alert(1)"})x",
         "users", "invalid_url"},
        {"an outside photo", "shopA", "PATCH", "/rest/v1/shops?id=eq.{A}",
         R"({"photo_url": "https://evil.example/x.jpg"})", "shops", "invalid_url"},
        {"an outside product photo", "shopA", "PATCH", "/rest/v1/products?id=eq.{PA}",
         R"({"photo_url": "https://evil.example/storage/v1/object/public/other/x.jpg"})", "products", "invalid_url"},
        {"an outside chat image", "customer", "POST", "/rest/v1/messages",
         R"({"shop_id": "{A}", "customer_id": "{CUST}", "sender_id": "{CUST}", "image_url": "https://evil.example/x.jpg"})",
         "messages", "invalid_url"},
        {"an unknown unit", "shopA", "PATCH", "/rest/v1/products?id=eq.{PA}", R"({"unit_type": "par_litre"})",
         "products", "invalid_unit"},
        {"the app's own forms", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}",
         QStringLiteral(R"({"name": " Salem ", "phone": "+22241234567", "photo_url": "%1profile-photos/users/{CUST}/p.jpg"})")
             .arg(storage),
         "users", "ok"},
        {"the profile screen's save", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}",
         R"({"name": "Amina", "phone": "", "photo_url": "{STORAGE}profile-photos/users/{CUST}/profile_1.png"})",
         "users", "ok"},
        {"no phone", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}", R"({"name": "Salem", "phone": null})", "users",
         "ok"},
        {"a product by weight", "shopA", "PATCH", "/rest/v1/products?id=eq.{PA}",
         QStringLiteral(R"({"unit_type": "par_kg", "photo_url": "%1product-images/shops/{A}/products/x.jpg"})").arg(storage),
         "products", "ok"},
        {"an outside payment proof", "customer", "POST", "/rest/v1/payment_proofs",
         R"({"shop_id": "{A}", "customer_id": "{CUST}", "type": "debt", "bank": "sedad", "image_url": "https://evil.example/r.jpg", "amount": 5})",
         "payment_proofs", "invalid_url"},
        {"a payment proof of the storage", "customer", "POST", "/rest/v1/payment_proofs",
         QStringLiteral(R"({"shop_id": "{A}", "customer_id": "{CUST}", "type": "debt", "bank": "sedad", "image_url": "%1payment-receipts/customers/{CUST}/r.jpg", "amount": 5})")
             .arg(storage),
         "payment_proofs", "ok"},
        {"an outside expense receipt", "shopA", "POST", "/rest/v1/rpc/add_expense",
         R"x({"p_shop_id": "{A}", "p_name": "Rent", "p_amount": 5, "p_expense_date": "2026-03-10", "p_receipt_url": "javascript:alert(1)"})x",
         "shop_expenses", "invalid_url"},
        {"an outside feedback picture", "customer", "POST", "/rest/v1/user_feedback",
         R"({"user_id": "{CUST}", "user_type": "customer", "message": "hi", "image_url": "https://evil.example/f.jpg"})",
         "user_feedback", "invalid_url"},
        {"a chat image of the storage", "customer", "POST", "/rest/v1/messages",
         QStringLiteral(R"({"shop_id": "{A}", "customer_id": "{CUST}", "sender_id": "{CUST}", "image_url": "%1message-images/{A}/{CUST}/1.jpg"})")
             .arg(storage),
         "messages", "ok"},
    };
    // Every picture address a client writes, through the API or a procedure, names this storage.
    QList<Case> all = cases;
    for (const QString &other : elsewhere) {
        // Gives an object path under the foreign base, with placeholders such as {CUST} left for
        // later. It captures the loop's variable by reference, so it is only valid within this
        // round.
        const auto at = [&](const char *object) { return other + QLatin1String(object); };
        // Receipts appear twice, as a direct insert and through submit_payment_proof, because both
        // routes end in payment_proofs and each must refuse the address. Several object paths here
        // also occur in accepted cases under this storage, such as
        // message-images/{A}/{CUST}/1.jpg, which leaves the host as the reason for refusal.
        all += QList<Case>{
            {"a receipt elsewhere", "customer", "POST", "/rest/v1/payment_proofs",
             QStringLiteral(R"({"shop_id": "{A}", "customer_id": "{CUST}", "type": "debt", "bank": "sedad", )"
                            R"("image_url": "%1", "amount": 5})")
                 .arg(at("payment-receipts/customers/{CUST}/receipts/r.jpg")),
             "payment_proofs", "invalid_url"},
            {"a receipt elsewhere through the procedure", "customer", "POST", "/rest/v1/rpc/submit_payment_proof",
             QStringLiteral(R"({"p_shop_id": "{A}", "p_order_id": null, "p_type": "debt", "p_bank": "sedad", )"
                            R"("p_bank_phone": "", "p_image_url": "%1", "p_amount": 5})")
                 .arg(at("payment-receipts/customers/{CUST}/receipts/r.jpg")),
             "payment_proofs", "invalid_url"},
            {"a chat image elsewhere", "customer", "POST", "/rest/v1/messages",
             QStringLiteral(R"({"shop_id": "{A}", "customer_id": "{CUST}", "sender_id": "{CUST}", "image_url": "%1"})")
                 .arg(at("message-images/{A}/{CUST}/1.jpg")),
             "messages", "invalid_url"},
            {"a profile photo elsewhere", "customer", "PATCH", "/rest/v1/users?id=eq.{CUST}",
             QStringLiteral(R"({"photo_url": "%1"})").arg(at("profile-photos/users/{CUST}/p.jpg")), "users",
             "invalid_url"},
            {"a shop photo elsewhere", "shopA", "PATCH", "/rest/v1/shops?id=eq.{A}",
             QStringLiteral(R"({"photo_url": "%1"})").arg(at("profile-photos/shops/{A}/p.jpg")), "shops",
             "invalid_url"},
            {"a product photo elsewhere", "shopA", "PATCH", "/rest/v1/products?id=eq.{PA}",
             QStringLiteral(R"({"photo_url": "%1"})").arg(at("product-images/shops/{A}/products/x.jpg")),
             "products", "invalid_url"},
            {"an expense receipt elsewhere", "shopA", "POST", "/rest/v1/rpc/add_expense",
             QStringLiteral(R"({"p_shop_id": "{A}", "p_name": "Rent", "p_amount": 5, "p_expense_date": "2026-03-10", )"
                            R"("p_receipt_url": "%1"})")
                 .arg(at("payment-receipts/shops/{A}/expenses/e.jpg")),
             "shop_expenses", "invalid_url"},
            {"a feedback picture elsewhere", "customer", "POST", "/rest/v1/user_feedback",
             QStringLiteral(R"({"user_id": "{CUST}", "user_type": "customer", "message": "hi", "image_url": "%1"})")
                 .arg(at("profile-photos/feedback/{CUST}/f.jpg")),
             "user_feedback", "invalid_url"},
        };
    }
    // The same receipt through the procedure, at this storage.
    all.append({"a receipt of the storage through the procedure", "customer", "POST",
                "/rest/v1/rpc/submit_payment_proof",
                R"({"p_shop_id": "{A}", "p_order_id": null, "p_type": "debt", "p_bank": "sedad", )"
                R"("p_bank_phone": "", "p_image_url": "{STORAGE}payment-receipts/customers/{CUST}/receipts/r.jpg", "p_amount": 5})",
                "payment_proofs", "ok"});
    for (const Case &c : all) {
        SCOPED_TRACE(c.name);
        // Called in every round because accepted cases leave their change behind: several of them
        // patch the same customer row that other cases use. It has to come before the fingerprint,
        // or its own changes would count as the request's.
        fresh();
        const QString before = fingerprint(QLatin1String(c.table));
        const Reply r = rest(c.who, c.method, c.path, c.body);
        const QString outcome = outcomeOf(r);
        // An EXPECT rather than an ASSERT, so after a wrong outcome the table is still compared
        // and the remaining cases still run.
        EXPECT_EQ(outcome, c.expected) << r.body.constData();
        // The reply alone proves too little: a PATCH whose filter matches no row can succeed
        // without storing anything. An accepted body must therefore differ from the row fresh()
        // leaves, or the second check fails although the write was allowed.
        if (QLatin1String(c.expected) != "ok")
            EXPECT_EQ(fingerprint(QLatin1String(c.table)), before);
        else
            EXPECT_NE(fingerprint(QLatin1String(c.table)), before);
    }
}

} // namespace
