// A banned account uploads nothing, whatever the bucket; once the ban is over it uploads again.
#include "world.h"

using namespace rulestest;

namespace {

TEST_F(WorldTest, BannedAccountsUploadNothing)
{
    // `ban` is an SQL expression spliced unquoted into the update below as the end of the ban:
    // null for a ban without an end, or a time one day ahead or behind.
    const struct
    {
        const char *name, *who, *ban, *bucket, *path;
        bool stored;
    } cases[] = {
        {"a banned customer's profile photo", "customer", "null", "profile-photos", "users/{CUST}/p.jpg", false},
        {"a banned customer's receipt", "customer", "null", "payment-receipts", "customers/{CUST}/receipts/1.jpg",
         false},
        {"a banned customer's chat image", "customer", "now() + interval '1 day'", "message-images",
         "{A}/{CUST}/1.jpg", false},
        {"a banned shop's product image", "shopA", "null", "product-images", "shops/{A}/products/x.jpg", false},
        {"a ban that is over", "customer", "now() - interval '1 day'", "profile-photos", "users/{CUST}/p.jpg",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The count at the end covers the whole of storage.objects, so each case has to start
        // without an object stored by another.
        fresh();
        // is_banned stays true even in the case of the ban that is over; only banned_until
        // differs, so that upload passes only if the end date is weighed and not the flag alone.
        su(QStringLiteral("update users set is_banned = true, banned_at = now() - interval '2 days', "
                          "banned_until = %1 where id = '%2'")
               .arg(QLatin1String(c.ban), idOf(QLatin1String(c.who))));
        const Reply r = rest(
            QLatin1String(c.who), "POST",
            QStringLiteral("/storage/v1/object/%1/%2").arg(QLatin1String(c.bucket), QLatin1String(c.path)),
            QStringLiteral("RIFF0000WEBP not much of a picture"), {{"Content-Type", "image/webp"}});
        EXPECT_EQ(r.status == 200, c.stored) << r.status << " " << r.body.constData();
        EXPECT_EQ(one("select count(*) as n from storage.objects"), c.stored ? "1" : "0");
    }
}

} // namespace
