// A picture that a record of the other side shows stays as that side saw it: a receipt once its
// order reached the shop or once it is decided, a chat picture once sent, an order line's product
// picture, a feedback's picture. Only an object's owner replaces it, and a staff session never
// replaces the shop's or its owner's photo. Clients delete nothing.
#include "world.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

using namespace rulestest;

namespace {

class KeptPictures : public WorldTest
{
protected:
    // Writes `bytes` as `object` ("<bucket>/<name>"): an upload with x-upsert as the app sends it,
    // or a PUT.
    Reply upload(const QString &who, const QString &object, const QString &bytes,
                 const QByteArray &method = "POST")
    {
        // A WebP by its signature (text, as the bodies here are), as storage checks.
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "image/webp"}};
        if (method == "POST")
            headers.append(qMakePair(QByteArray("x-upsert"), QByteArray("true")));
        return rest(who, method, QStringLiteral("/storage/v1/object/") + object, QStringLiteral("RIFF0000WEBP") + bytes,
                    headers);
    }
    // "stored", or the refusal's status code as the storage answers it.
    static QString outcome(const Reply &r)
    {
        return r.status == 200 ? QStringLiteral("stored")
                               : r.json().object().value(QLatin1String("statusCode")).toString();
    }
    // What anyone opening the object's public address gets.
    QString shown(const QString &object)
    {
        const Reply r = rest("anon", "GET", QStringLiteral("/storage/v1/object/public/") + object);
        return r.status == 200 ? QString::fromUtf8(r.body).remove(0, 12) // the signature upload() put first
                               : QStringLiteral("(%1)").arg(r.status);
    }
    QString ownerOf(const QString &object)
    {
        return one(QStringLiteral("select coalesce(owner::text, 'none') from storage.objects "
                                  "where bucket_id || '/' || name = '%1'")
                       .arg(fill(object)));
    }
    static QString address(const QString &object)
    {
        return storageBase() + object;
    }
};

// Item 5, through the app's own calls: the customer's receipt may be sent again over its picture
// while its order waits for it; once the order reached the shop (and after the shop accepted it)
// an upload with upsert or a PUT is refused and the shop's record keeps its picture.
TEST_F(KeptPictures, AReceiptsPictureStaysOnceItsOrderReachedTheShop)
{
    su("update shops set is_open = true where id = '{A}';"
       "update orders set status = 'completed' where id in ('{O1}', '{O2}');"
       "delete from payment_proofs; update products set stock = 100 where id = '{PA}'");
    const Reply placed = rest("customer", "POST", "/rest/v1/rpc/place_order",
                              R"({"p_shop_id": "{A}", "p_items": [{"product_id": "{PA}", "quantity": 20,)"
                              R"( "unit_price": 10}], "p_note": null, "p_payment_kind": "cash"})");
    ASSERT_EQ(placed.status, 200) << placed.body.constData();
    const QString order = QString::fromUtf8(placed.body).trimmed().remove(QLatin1Char('"'));
    const QString picture = QStringLiteral("payment-receipts/customers/{CUST}/receipts/1700000000000.jpg");
    ASSERT_EQ(outcome(upload("customer", picture, "fifty")), "stored");
    const Written filed = write(
        "customer", "POST", "/rest/v1/payment_proofs",
        QStringLiteral(R"({"shop_id": "{A}", "customer_id": "{CUST}", "type": "order", "order_id": "%1",)"
                       R"( "bank": "sedad", "image_url": "%2", "amount": 50})")
            .arg(order, address(picture)));
    ASSERT_EQ(filed.reply.status, 201) << filed.reply.body.constData();

    // 50 of 200: the order waits, and the receipt is the customer's to send again.
    EXPECT_EQ(outcome(upload("customer", picture, "fifty, sharper")), "stored");
    EXPECT_EQ(shown(picture), "fifty, sharper");
    EXPECT_EQ(write("customer", "PATCH", QStringLiteral("/rest/v1/payment_proofs?order_id=eq.%1").arg(order),
                    R"({"amount": 200})")
                  .rows,
              1);
    EXPECT_EQ(one(QStringLiteral("select awaiting_proof from orders where id = '%1'").arg(order)), "false");

    const auto refusedEveryWay = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(outcome(upload("customer", picture, "one thousand")), "403");
        EXPECT_EQ(outcome(upload("customer", picture, "one thousand", "PUT")), "403");
        const Reply removed = rest("customer", "DELETE", "/storage/v1/object/payment-receipts",
                                   fill(QStringLiteral(R"({"prefixes": ["%1"]})").arg(picture.mid(17))));
        EXPECT_EQ(removed.status, 200) << removed.body.constData();
        EXPECT_EQ(compact(removed.body), "[]");
        EXPECT_EQ(shown(picture), "fifty, sharper");
        EXPECT_EQ(ownerOf(picture), idOf("customer"));
    };
    refusedEveryWay("the shop sees the order");
    const Reply accepted = rest("shopA", "POST", "/rest/v1/rpc/accept_order",
                                QStringLiteral(R"({"p_order_id": "%1", "p_prep_minutes": 10})").arg(order));
    ASSERT_EQ(accepted.status, 200) << accepted.body.constData();
    refusedEveryWay("the shop accepted the order");

    // A correction is a new receipt, with a picture of its own.
    EXPECT_EQ(outcome(upload("customer", "payment-receipts/customers/{CUST}/receipts/1700000000001.jpg",
                             "the second")),
              "stored");
}

// Item 5 for every state a receipt is in, and whoever's record shows the picture, by whatever
// spelling of its address: a picture shown by a receipt that can no longer change is neither
// replaced nor, when missing, put in place.
TEST_F(KeptPictures, AReceiptKeepsThePictureItShowsOnceItCanNoLongerChange)
{
    const QString order = uuidOf(0xa, 1);
    const struct
    {
        const char *name;
        const char *proof;   // the receipt's account, type and status; its order's status and wait
        const char *address; // the picture's address as the receipt stores it, {OBJ} the picture
        bool exists;         // the picture is there before the write
        const char *outcome;
    } cases[] = {
        {"an order's receipt while the order waits", "'{CUST}', 'order', 'pending', 'pending', true", "{OBJ}",
         true, "stored"},
        {"an order's receipt once the shop sees the order", "'{CUST}', 'order', 'pending', 'pending', false",
         "{OBJ}", true, "403"},
        {"the receipt of an order that ended while waiting",
         "'{CUST}', 'order', 'pending', 'cancelled', true", "{OBJ}", true, "403"},
        {"a repayment's receipt, pending", "'{CUST}', 'debt', 'pending', 'pending', false", "{OBJ}", true,
         "stored"},
        {"a repayment's receipt, confirmed", "'{CUST}', 'debt', 'confirmed', 'pending', false", "{OBJ}", true,
         "403"},
        {"a repayment's receipt, rejected", "'{CUST}', 'debt', 'rejected', 'pending', false", "{OBJ}", true,
         "403"},
        {"a confirmed receipt showing the picture by an encoded address",
         "'{CUST}', 'debt', 'confirmed', 'pending', false", "%2Fcustomers/{CUST}/./receipts//%31.jpg", true,
         "403"},
        {"a confirmed receipt of another account showing the picture",
         "'{STR}', 'debt', 'confirmed', 'pending', false", "{OBJ}", true, "403"},
        {"a confirmed receipt showing a picture not yet there",
         "'{CUST}', 'debt', 'confirmed', 'pending', false", "{OBJ}", false, "403"},
        {"a confirmed receipt showing another picture", "'{CUST}', 'debt', 'confirmed', 'pending', false",
         "customers/{CUST}/receipts/2.jpg", true, "stored"},
        // An address of another server names no object of this storage, whatever its path.
        {"a confirmed receipt showing the path on another host", "'{CUST}', 'debt', 'confirmed', 'pending', false",
         "https://evil.example/storage/v1/object/public/payment-receipts/{OBJ}", true, "stored"},
        {"a confirmed receipt showing the path on this host's other port",
         "'{CUST}', 'debt', 'confirmed', 'pending', false", "{OTHER_PORT}/storage/v1/object/public/payment-receipts/{OBJ}",
         false, "stored"},
    };
    const QUrl own = testsupport::Backend::instance().url();
    const QString otherPort = QStringLiteral("http://%1:%2").arg(own.host()).arg(own.port() + 1);
    const QString picture = QStringLiteral("payment-receipts/customers/{CUST}/receipts/1.jpg");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.exists)
            ASSERT_EQ(outcome(upload("customer", picture, "as sent")), "stored");
        QString shownAt = QString::fromUtf8(c.address)
                              .replace(QLatin1String("{OBJ}"), QLatin1String("customers/{CUST}/receipts/1.jpg"))
                              .replace(QLatin1String("{OTHER_PORT}"), otherPort);
        const QString url = shownAt.startsWith(QLatin1String("http"))
                                ? shownAt
                                : address(QStringLiteral("payment-receipts/") + shownAt);
        const QStringList p = QString::fromUtf8(c.proof).split(QStringLiteral(", "));
        su(QStringLiteral("insert into shop_customers (shop_id, customer_id) values ('{A}', '{STR}');"
                          "insert into orders (id, shop_id, customer_id, status, total, awaiting_proof)"
                          " values ('%1', '{A}', %2, %3, 200, %4);"
                          "insert into payment_proofs (shop_id, customer_id, order_id, type, status, bank,"
                          " image_url, amount) values ('{A}', %2, case when %5 = 'order' then '%1'::uuid end,"
                          " %5, %6, 'sedad', '%7', 50)")
               .arg(order, p[0], p[3], p[4], p[1], p[2], url));
        const Reply r = upload("customer", picture, "replaced");
        EXPECT_EQ(outcome(r), QLatin1String(c.outcome)) << r.body.constData();
        const bool stored = QLatin1String(c.outcome) == QLatin1String("stored");
        EXPECT_EQ(shown(picture), stored ? "replaced" : c.exists ? "as sent" : "(400)");
    }
}

// Item 6: in a conversation each side's picture is its own, and a sent picture is not replaced,
// by the other side or by its sender; a picture not sent yet is its owner's to send again.
TEST_F(KeptPictures, ChatPicturesAreTheirSendersAndStayOnceSent)
{
    const QString shops = QStringLiteral("message-images/{A}/{CUST}/1.jpg");
    const QString customers = QStringLiteral("message-images/{A}/{CUST}/2.jpg");
    ASSERT_EQ(outcome(upload("shopA", shops, "the shop's")), "stored");
    ASSERT_EQ(outcome(upload("customer", customers, "the customer's")), "stored");

    const struct
    {
        const char *name, *who;
        QString object;
        const char *method, *outcome;
    } unsent[] = {
        {"the customer over the shop's", "customer", shops, "POST", "403"},
        {"the customer over the shop's with PUT", "customer", shops, "PUT", "403"},
        {"the shop over the customer's", "shopA", customers, "POST", "403"},
        {"the shop over the customer's with PUT", "shopA", customers, "PUT", "403"},
        {"the shop again over its own", "shopA", shops, "POST", "stored"},
    };
    for (const auto &c : unsent) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(upload(QLatin1String(c.who), c.object, "forged", c.method)),
                  QLatin1String(c.outcome));
    }
    EXPECT_EQ(shown(shops), "forged") << "its owner's own second upload";
    EXPECT_EQ(shown(customers), "the customer's");
    EXPECT_EQ(ownerOf(shops), idOf("shopA"));
    EXPECT_EQ(ownerOf(customers), idOf("customer"));

    // Sent, both stay as the other side received them.
    const Written sent =
        write("customer", "POST", "/rest/v1/messages",
              QStringLiteral(R"({"shop_id": "{A}", "customer_id": "{CUST}", "sender_id": "{CUST}",)"
                             R"( "image_url": "%1"})")
                  .arg(address(customers)));
    ASSERT_EQ(sent.reply.status, 201) << sent.reply.body.constData();
    su(QStringLiteral("insert into messages (shop_id, customer_id, sender_id, image_url)"
                      " values ('{A}', '{CUST}', '{A}', '%1')")
           .arg(address(shops)));
    for (const char *who : {"customer", "shopA"}) {
        SCOPED_TRACE(who);
        for (const QString &object : {shops, customers}) {
            EXPECT_EQ(outcome(upload(QLatin1String(who), object, "forged later")), "403");
            EXPECT_EQ(outcome(upload(QLatin1String(who), object, "forged later", "PUT")), "403");
        }
    }
    EXPECT_EQ(shown(shops), "forged");
    EXPECT_EQ(shown(customers), "the customer's");
    EXPECT_EQ(outcome(upload("customer", "message-images/{A}/{CUST}/3.jpg", "the next one")), "stored");
}

// The other buckets: a product picture that an order line shows, a feedback's picture and a
// picture a decided receipt shows stay; the shop's and its owner's photos are not the staff's to
// replace; what nothing else shows stays its owner's to replace.
TEST_F(KeptPictures, OtherPicturesStayWhereARecordShowsThemAndWithTheirOwners)
{
    const struct
    {
        const char *name, *who, *object, *record, *outcome;
    } cases[] = {
        {"the shop's product picture in the catalogue", "shopA", "product-images/shops/{A}/products/p_1.jpg",
         "update products set photo_url = '{URL}' where id = '{PA}'", "stored"},
        {"staff, the product picture in the catalogue", "staffA", "product-images/shops/{A}/products/p_1.jpg",
         "update products set photo_url = '{URL}' where id = '{PA}'", "stored"},
        {"the product picture an order line shows", "shopA", "product-images/shops/{A}/products/p_1.jpg",
         "update order_items set photo_url = '{URL}' where order_id = '{O1}'", "403"},
        {"the shop's photo", "shopA", "profile-photos/shops/{A}/cover_1.jpg",
         "update shops set photo_url = '{URL}' where id = '{A}'", "stored"},
        {"staff, the shop's photo", "staffA", "profile-photos/shops/{A}/cover_1.jpg",
         "update shops set photo_url = '{URL}' where id = '{A}'", "403"},
        {"staff, the owner's photo", "staffA", "profile-photos/users/{A}/profile_1.jpg",
         "update users set photo_url = '{URL}' where id = '{A}'", "403"},
        {"the customer's photo", "customer", "profile-photos/users/{CUST}/profile_1.jpg",
         "update users set photo_url = '{URL}' where id = '{CUST}'", "stored"},
        {"the customer's photo as a decided receipt's picture", "customer",
         "profile-photos/users/{CUST}/profile_1.jpg",
         "update payment_proofs set image_url = '{URL}', status = 'confirmed' where id = '{PP}'", "403"},
        {"a feedback's picture", "customer", "profile-photos/feedback/{CUST}/1.jpg",
         "update user_feedback set image_url = '{URL}'", "403"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const QString object = QLatin1String(c.object);
        const QString owner =
            QLatin1String(c.who) == QLatin1String("staffA") ? QStringLiteral("shopA") : QLatin1String(c.who);
        ASSERT_EQ(outcome(upload(owner, object, "first")), "stored");
        su(QString::fromUtf8(c.record).replace(QLatin1String("{URL}"), address(object)));
        const Reply r = upload(QLatin1String(c.who), object, "second");
        EXPECT_EQ(outcome(r), QLatin1String(c.outcome)) << r.body.constData();
        EXPECT_EQ(shown(object), QLatin1String(c.outcome) == QLatin1String("stored") ? "second" : "first");
        EXPECT_EQ(ownerOf(object), idOf(owner));
    }
}

} // namespace
