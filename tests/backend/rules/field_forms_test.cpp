// Fields a client writes keep the forms the app accepts: no blank names, phones of the app's
// form, a known unit, and photos, chat images, payment proofs, expense receipts and feedback
// pictures that are this backend's storage addresses.
#include "world.h"

#include <QJsonObject>

using namespace rulestest;

namespace {

TEST_F(WorldTest, WrittenFieldsKeepTheFormsTheAppAccepts)
{
    const QString storage = QStringLiteral("https://api.example/storage/v1/object/public/");
    struct Case
    {
        const char *name;
        QString who;
        QByteArray method;
        QString path;
        QString body;
        const char *table;
        const char *expected;
    };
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
         R"({"name": "Amina", "phone": "", "photo_url": "http://127.0.0.1:5555/storage/v1/object/public/profile-photos/users/{CUST}/profile_1.png"})",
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const QString before = fingerprint(QLatin1String(c.table));
        const Reply r = rest(c.who, c.method, c.path, c.body);
        const QString outcome = outcomeOf(r);
        EXPECT_EQ(outcome, c.expected) << r.body.constData();
        if (QLatin1String(c.expected) != "ok")
            EXPECT_EQ(fingerprint(QLatin1String(c.table)), before);
        else
            EXPECT_NE(fingerprint(QLatin1String(c.table)), before);
    }
}

} // namespace
