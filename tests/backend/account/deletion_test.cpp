// Account deletion: the answers of request_account_deletion from a fresh world each, withdrawal by
// signing in again, and the purge of accounts past their 30 days that the gateway runs when it
// starts and every hour.
#include "account_world.h"

#include "gateway/gateway.h"

#include <QFile>
#include <QTimer>

#include <cctype>

using namespace accounttest;

namespace {

// Gives the text under "message" in an error body. A body that is not a JSON object, or that has
// no such text, gives an empty string, so a comparison with the expected message fails without
// stopping the test.
QString messageOf(const Reply &r)
{
    return r.json().object().value(QLatin1String("message")).toString();
}

// One row is one call: the setup runs, `who` calls with `pin`, then the answer and the counts are
// compared. Only `setup` may be null; rowName walks `name` up to its terminator and would crash on
// a null one.
struct DeletionCase
{
    const char *name;
    const char *setup; // SQL run first, or nullptr
    const char *who;
    const char *pin;
    const char *answer;
    // The first number is the caller's own, the second counts the whole table, so a deletion
    // scheduled for the wrong user would show too. "1/0" reads as one failed attempt charged and
    // nothing scheduled.
    const char *counts; // "<failed attempts of who>/<scheduled deletions>"
};

// Built by joining adjacent literals, so both arguments must be string literals, and the customer
// is a placeholder name without its braces: ORDER("CUST", "pending") yields '{CUST}' and
// 'pending'. The closing semicolon lets several orders stand side by side in one setup.
#define ORDER(customer, status)                                                                              \
    "insert into orders (shop_id, customer_id, status, total) values ('{SHOP}', '{" customer "}', '" status  \
    "', 10);"
// The amount goes into the SQL unquoted, as a number. A positive one is what the customer owes the
// shop and a negative one lowers it: DEBT("50") DEBT("-50") leaves a balance of 0, which lets the
// customer go, while DEBT("50") alone answers has_debt.
#define DEBT(amount)                                                                                         \
    "insert into debts (shop_id, customer_id, amount) values ('{SHOP}', '{CUST}', " amount ");"

// Some rules are only visible across rows. A malformed PIN is refused but not charged ("0/0"),
// unlike a well-formed wrong one ("1/0"). The fifth wrong PIN starts from 4 failed attempts and
// ends at 0, because locking starts the count over. A debt holds back the customer who owes, not
// the shop it is owed to. Pending, accepted, preparing and ready orders hold back the side that
// asks; completed, cancelled and withdrawn ones do not.
const DeletionCase kCases[] = {
    {"a customer with nothing open", nullptr, "cust", "111111", "ok", "0/1"},
    {"a PIN with spaces around", nullptr, "cust", " 111111 ", "ok", "0/1"},
    {"a wrong PIN", nullptr, "cust", "000000", "wrong_pin", "1/0"},
    {"another user's PIN", nullptr, "cust", "123456", "wrong_pin", "1/0"},
    {"the staff PIN", nullptr, "shop", "654321", "wrong_pin", "1/0"},
    {"a malformed PIN", nullptr, "cust", "12", "wrong_pin", "0/0"},
    {"the fifth wrong PIN", "update private.user_secrets set failed_attempts = 4 where user_id = '{CUST}'",
     "cust", "000000", "account_locked", "0/0"},
    {"the right PIN while locked",
     "update private.user_secrets set locked_until = now() + interval '5 minutes' where user_id = '{CUST}'",
     "cust", "111111", "account_locked", "0/0"},
    {"a customer who owes the shop", DEBT("50"), "cust", "111111", "has_debt", "0/0"},
    {"a customer whose book is settled", DEBT("50") DEBT("-50"), "cust", "111111", "ok", "0/1"},
    {"a customer the shop owes", DEBT("-50"), "cust", "111111", "ok", "0/1"},
    {"a shop whose customers owe it", DEBT("50"), "shop", "123456", "ok", "0/1"},
    {"a customer with a pending order", ORDER("CUST", "pending"), "cust", "111111", "has_pending_orders",
     "0/0"},
    {"a customer with an accepted order", ORDER("CUST", "accepted"), "cust", "111111", "has_pending_orders",
     "0/0"},
    {"a shop with an order in preparation", ORDER("CUST", "preparing"), "shop", "123456",
     "has_pending_orders", "0/0"},
    {"a shop with an order ready", ORDER("STRANGER", "ready"), "shop", "123456", "has_pending_orders", "0/0"},
    {"only ended orders", ORDER("CUST", "completed") ORDER("CUST", "cancelled") ORDER("CUST", "withdrawn"),
     "shop", "123456", "ok", "0/1"},
    {"another customer's open order", ORDER("STRANGER", "pending"), "cust", "111111", "ok", "0/1"},
};

// Joins the account fixture with the table: AccountWorld brings the users and the helpers for
// calls and SQL, WithParamInterface brings GetParam(). Each row becomes a test with its own
// fixture object, so a lock or an order from one row's setup is not meant to reach the next.
class DeletionAnswers : public AccountWorld, public ::testing::WithParamInterface<DeletionCase>
{
};

// Refusals come back as plain texts with status 200, so the status cannot tell them from success.
// The test therefore compares the body and then looks at the tables for what the call left behind.
TEST_P(DeletionAnswers, AreTextsAndOnlyOkSchedules)
{
    const DeletionCase &c = GetParam();
    if (c.setup)
        su(QLatin1String(c.setup));
    const QString who = QLatin1String(c.who);
    // The PIN goes through QJsonObject instead of being pasted into the text, so the spaces of "
    // 111111 " reach the function exactly as the row has them.
    const Reply r = rpc(who, "request_account_deletion",
                        QString::fromUtf8(QJsonDocument(QJsonObject{{"p_pin", c.pin}}).toJson()));
    EXPECT_EQ(r.status, 200) << r.body.constData();
    // The function answers a bare JSON string, quotes included, so the row's ok is compared as
    // "ok" in quotes. Trimming drops white space around the body that carries no meaning.
    EXPECT_EQ(r.body.trimmed(), '"' + QByteArray(c.answer) + '"');
    EXPECT_EQ(one("select (select failed_attempts from private.user_secrets where user_id = $1) || '/' || "
                  "(select count(*) from private.account_deletions)",
                  {idOf(who)}),
              QLatin1String(c.counts));
    // The counts have already shown that a single row exists, so the query can read it without a
    // filter. The row must name the caller, span exactly 30 days and start within the last minute,
    // which rules out a date taken from anything but the time of the call.
    if (QByteArray(c.answer) == "ok")
        EXPECT_EQ(one("select user_id = $1 and delete_after - requested_at = interval '30 days' "
                      "and requested_at > now() - interval '1 minute' from private.account_deletions",
                      {idOf(who)}),
                  "true");
}

// Test names must be unique and may hold only letters, digits and underscores. The index makes
// them unique and each other character becomes an underscore: row 3, "another user's PIN", is
// named 3_another_user_s_PIN. Inserting a row in the middle renames those after it, which matters
// to filters that use the full name.
std::string rowName(const ::testing::TestParamInfo<DeletionCase> &info)
{
    std::string name = std::to_string(info.index) + "_";
    // isalnum is undefined for negative values, and a plain char can be negative for bytes outside
    // ASCII, hence the cast.
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(RequestAccountDeletion, DeletionAnswers, ::testing::ValuesIn(kCases), rowName);

// Calls a function with a given access token, where rpc() takes the name of a user. The session of
// a new sign-in needs this, since its token belongs to none of the named callers.
Reply rpcWith(const QString &token, const char *name, const QByteArray &args = "{}")
{
    return call("POST", QStringLiteral("/rest/v1/rpc/") + QLatin1String(name), args, token);
}

// Moves a scheduled deletion `days` back in time.
#define AGE_SCHEDULE(who, days)                                                                              \
    "update private.account_deletions set requested_at = requested_at - interval '" days " days', "          \
    "delete_after = delete_after - interval '" days " days' where user_id = '{" who "}'"

int purge()
{
    // A purge answers with a count, so -2 matches no expectation here: if the callback did not
    // run, the comparison with 0, 1 or 2 fails instead of passing by accident.
    int purged = -2;
    // The callback writes to a local variable by reference, so onGateway has to finish running it
    // before it returns. A version that only queued the call would write to a dead stack frame.
    testsupport::Backend::instance().onGateway(
        [&](backend::Gateway &gw) { purged = gw.purgeDeletedAccounts(); });
    return purged;
}

} // namespace

// Each refusal must come before the PIN is looked at: the staff session sends the owner's right
// PIN and is still turned away, and no caller's failed attempts go up.
TEST_F(AccountWorld, StaffBannedAndSignedOutCallersCannotScheduleADeletion)
{
    const struct
    {
        const char *who;
        int status;
        // A null message means that only the status is compared, as for the signed-out caller.
        const char *message;
    } cases[] = {{"staff", 400, "unauthorized"}, {"banned", 400, "account_banned"}, {"anon", 401, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        const Reply r = rpc(QLatin1String(c.who), "request_account_deletion", R"({"p_pin":"123456"})");
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        if (c.message)
            EXPECT_EQ(messageOf(r), QLatin1String(c.message));
    }
    EXPECT_EQ(one("select count(*) from private.account_deletions"), "0");
    // Summed over all users, so an attempt charged to the wrong account would be noticed as well.
    EXPECT_EQ(one("select sum(failed_attempts) from private.user_secrets"), "0");
}

TEST_F(AccountWorld, SigningInAgainWithdrawsTheScheduledDeletion)
{
    // Two accounts are scheduled, so that the withdrawal can be seen to remove the caller's row
    // and leave the other.
    ASSERT_EQ(rpc("cust", "request_account_deletion", R"({"p_pin":"111111"})").body.trimmed(), R"("ok")");
    ASSERT_EQ(rpc("stranger", "request_account_deletion", R"({"p_pin":"123456"})").body.trimmed(), R"("ok")");

    const Reply login = fn("anon", "login", R"({"username":"cust","pin":"111111"})");
    ASSERT_EQ(login.status, 200) << login.body.constData();
    // The login answers with a refresh token, which has to be turned into an access token before
    // it can authorize a call.
    const QString session =
        accessTokenOf(login.json().object().value(QLatin1String("refresh_token")).toString());
    // The answer "true" also shows that the login left the schedule in place: the row goes with
    // this call, not with the sign-in itself.
    const Reply cancelled = rpcWith(session, "cancel_account_deletion");
    EXPECT_EQ(cancelled.status, 200) << cancelled.body.constData();
    EXPECT_EQ(cancelled.body.trimmed(), "true");
    // Withdrawing twice is not an error. With no row left the call answers false with nothing to
    // undo, so a client may repeat it.
    EXPECT_EQ(rpcWith(session, "cancel_account_deletion").body.trimmed(), "false")
        << "nothing left to withdraw";
    EXPECT_EQ(rpc("shop", "cancel_account_deletion").body.trimmed(), "false") << "nothing was scheduled";
    // The aggregate runs over the whole table, so it equals one id only if exactly one row is
    // left; two rows would read "id,id".
    EXPECT_EQ(one("select string_agg(user_id::text, ',') from private.account_deletions"), idOf("stranger"))
        << "another account's schedule stays";
    EXPECT_EQ(rpc("anon", "cancel_account_deletion").status, 401);
}

// The owner's schedule is the owner's: a staff session of the shop cannot withdraw it.
TEST_F(AccountWorld, AStaffSessionCannotWithdrawTheOwnersDeletion)
{
    ASSERT_EQ(rpc("shop", "request_account_deletion", R"({"p_pin":"123456"})").body.trimmed(), R"("ok")");
    // The refusal is an error with a message, not the "false" that an owner without a schedule
    // gets, so a client can tell the two apart.
    const Reply r = rpc("staff", "cancel_account_deletion");
    EXPECT_EQ(r.status, 400) << r.body.constData();
    EXPECT_EQ(messageOf(r), QLatin1String("unauthorized"));
    EXPECT_EQ(one("select string_agg(user_id::text, ',') from private.account_deletions"), idOf("shop"))
        << "the schedule stays";
    // The same call passes for the owner right after, which shows that the kind of session was
    // refused and not the state of the schedule.
    EXPECT_EQ(rpc("shop", "cancel_account_deletion").body.trimmed(), "true") << "the owner withdraws it";
    EXPECT_EQ(one("select count(*) from private.account_deletions"), "0");
}

// Two customers are scheduled and only one is due, then the shop follows. The order matters: the
// first purge has to show what the shop keeps of a customer who is gone, and the second that those
// kept rows go with the shop.
TEST_F(AccountWorld, AccountsPastTheirThirtyDaysArePurgedWithWhatTheyOwn)
{
    // A fixed id lets the order line, the rating and the later look-ups name the same order.
    const QString order = QStringLiteral("00000000-0000-4000-8000-0000000000a1");
    // The order is completed because an open one would make request_account_deletion answer
    // has_pending_orders, for the customer now and for the shop later on.
    su("insert into orders (id, shop_id, customer_id, status, total) values ($1, '{SHOP}', '{CUST}', "
       "'completed', 10)",
       {order});
    su("insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, quantity, "
       "unit_price, "
       "subtotal) values ($1, 'خبز', 'Pain', 'par_unite', 1, 10, 10)",
       {order});
    su("insert into products (shop_id, name_ar, name_fr, price) values ('{SHOP}', 'خبز', 'Pain', 10)");
    su("insert into messages (shop_id, customer_id, sender_id, content) values ('{SHOP}', '{CUST}', "
       "'{CUST}', "
       "'Bonjour')");
    // One rating for each kind of target. Only the first is about the customer and only it goes in
    // the first purge; the other two were given by the stranger to the shop and the order, and
    // stay until the shop goes.
    su("insert into private.ratings (rater_id, kind, target_id, stars) values ('{SHOP}', 'customer', "
       "'{CUST}', 4), ('{STRANGER}', 'shop', '{SHOP}', 5), ('{STRANGER}', 'order', $1, 3)",
       {order});
    ASSERT_EQ(rpc("cust", "request_account_deletion", R"({"p_pin":"111111"})").body.trimmed(), R"("ok")");
    ASSERT_EQ(rpc("stranger", "request_account_deletion", R"({"p_pin":"123456"})").body.trimmed(), R"("ok")");
    // Both dates move together, so the 30-day span is kept. Moved by 30 days, delete_after falls
    // at the moment of the request, which is already past; moved by 29, it is still a day ahead.
    su(AGE_SCHEDULE("CUST", "30"));
    su(AGE_SCHEDULE("STRANGER", "29"));

    EXPECT_EQ(purge(), 1);
    // The account has a row in auth.users and one in users, checked separately because one could
    // be left without the other.
    EXPECT_EQ(one("select count(*) from auth.users where id = '{CUST}'"), "0");
    EXPECT_EQ(one("select count(*) from users where id = '{CUST}'"), "0");
    EXPECT_EQ(one("select count(*) from private.user_secrets where user_id = '{CUST}'"), "0");
    EXPECT_EQ(one("select count(*) from shop_customers"), "0");
    EXPECT_EQ(one("select count(*) from messages"), "0");
    // The order outlives its customer with customer_id set to null, so code that reads orders must
    // accept a sale without a customer.
    EXPECT_EQ(one("select customer_id is null from orders where id = $1", {order}), "true")
        << "the shop keeps its sale";
    // The kinds are sorted before they are joined, so the result does not depend on the order of
    // the rows.
    EXPECT_EQ(one("select string_agg(kind, ',' order by kind) from private.ratings"), "order,shop");
    EXPECT_EQ(one("select string_agg(user_id::text, ',') from private.account_deletions"), idOf("stranger"))
        << "29 days are not 30";
    // A second run finds nothing due and returns 0: the purge removes the schedule along with the
    // account and can be repeated.
    EXPECT_EQ(purge(), 0) << "nothing else is due";

    // A shop goes with its catalogue, its orders and the ratings given to them.
    ASSERT_EQ(rpc("shop", "request_account_deletion", R"({"p_pin":"123456"})").body.trimmed(), R"("ok")");
    su(AGE_SCHEDULE("SHOP", "31"));
    EXPECT_EQ(purge(), 1);
    // Counts cannot be negative, so a sum of 0 proves that each of the five tables is empty.
    EXPECT_EQ(one("select (select count(*) from shops) + (select count(*) from products) + "
                  "(select count(*) from orders) + (select count(*) from order_items) + "
                  "(select count(*) from private.ratings)"),
              "0");
    EXPECT_EQ(one("select string_agg(username, ',' order by username) from users"), "banned,stranger");
}

// A token outlives its account: once the account is purged it uploads nothing, and the pictures
// only its own rows showed are served no more; one that a record of someone else keeps stays.
TEST_F(AccountWorld, APurgedAccountWritesNothingAndOnlyItsOwnPicturesGo)
{
    auto &backend = testsupport::Backend::instance();
    const QString base = backend.url().toString() + QStringLiteral("/storage/v1/object/public/");
    // Uploads with the caller's own token to a path that may hold placeholders, which fill()
    // replaces. The body starts with the PNG signature so that the content agrees with the
    // declared image/png.
    const auto upload = [&](const QString &who, const QString &object) {
        return call("POST", QStringLiteral("/storage/v1/object/") + fill(object),
                    QByteArray("\x89PNG\r\n\x1a\n", 8) + "picture", tokenOf(who),
                    {{"Content-Type", "image/png"}});
    };
    // Asks for the object at its public address with no token, as a visitor who only has the link
    // would, and keeps just the status.
    const auto served = [&](const QString &object) {
        return call("GET", QStringLiteral("/storage/v1/object/public/") + fill(object), {}, {}, {}, false).status;
    };
    constexpr int kMissing = 400; // as the storage answers a missing object
    // Looks at the file itself: an object can stop being served while its file stays on disk, so
    // the two are checked separately.
    const auto onDisk = [&](const QString &object) {
        return QFile::exists(backend.storageDir() + QLatin1Char('/') + fill(object));
    };
    const QString custPhoto = QStringLiteral("profile-photos/users/{CUST}/a.png");
    const QString strangerPhoto = QStringLiteral("profile-photos/users/{STRANGER}/s.png");
    const QString shopPhoto = QStringLiteral("profile-photos/shops/{SHOP}/p.png");
    const QString product = QStringLiteral("product-images/shops/{SHOP}/products/1.png");
    // Each picture is uploaded by the account that owns its folder, and the test stops if one
    // fails, because a missing file would later look like a purged one.
    for (const auto &[who, object] : {std::pair{"cust", custPhoto}, std::pair{"stranger", strangerPhoto},
                                      std::pair{"shop", shopPhoto}, std::pair{"shop", product}}) {
        const Reply r = upload(QLatin1String(who), object);
        ASSERT_EQ(r.status, 200) << r.body.constData();
    }
    su("update users set photo_url = $1 || 'profile-photos/users/{CUST}/a.png' where id = '{CUST}';", {base});
    su("update users set photo_url = $1 || 'profile-photos/users/{STRANGER}/s.png' where id = '{STRANGER}'",
       {base});
    su("update shops set photo_url = $1 || 'profile-photos/shops/{SHOP}/p.png' where id = '{SHOP}'", {base});
    su("insert into products (shop_id, name_ar, name_fr, price, photo_url) values ('{SHOP}', 'خبز', 'Pain', 10, "
       "$1 || 'product-images/shops/{SHOP}/products/1.png')",
       {base});
    // The shop's sale of a line whose picture is the stranger's photo: the shop's kept record.
    const QString order = QStringLiteral("00000000-0000-4000-8000-0000000000b1");
    su("insert into orders (id, shop_id, customer_id, status, total) values ($1, '{SHOP}', '{CUST}', "
       "'completed', 10)",
       {order});
    // The customer of this sale is purged as well, but the line belongs to the shop's order, which
    // stays. It alone keeps the stranger's photo in use once the stranger's own row is gone.
    su("insert into order_items (order_id, product_name_ar, product_name_fr, unit_type, quantity, unit_price, "
       "subtotal, photo_url) values ($1, 'خبز', 'Pain', 'par_unite', 1, 10, 10, "
       "$2 || 'profile-photos/users/{STRANGER}/s.png')",
       {order, base});
    // The schedules are written directly as already due, since the request and its checks are not
    // what is tested here. Both fell due a day ago, so one purge takes the two accounts.
    su("insert into private.account_deletions (user_id, requested_at, delete_after) "
       "values ('{CUST}', now() - interval '31 days', now() - interval '1 day'), "
       "('{STRANGER}', now() - interval '31 days', now() - interval '1 day')");

    EXPECT_EQ(purge(), 2);
    EXPECT_EQ(served(custPhoto), kMissing) << "the purged account's photo is not served";
    EXPECT_FALSE(onDisk(custPhoto));
    EXPECT_EQ(served(strangerPhoto), 200) << "the shop's order line still shows it";
    EXPECT_TRUE(onDisk(strangerPhoto));

    // Its token, still within its lifetime, writes nothing more.
    const Reply late = upload("cust", QStringLiteral("profile-photos/users/{CUST}/later.png"));
    EXPECT_NE(late.status, 200) << late.body.constData();
    EXPECT_EQ(served(QStringLiteral("profile-photos/users/{CUST}/later.png")), kMissing);
    EXPECT_FALSE(onDisk(QStringLiteral("profile-photos/users/{CUST}/later.png")));
    EXPECT_EQ(one("select count(*) from storage.objects where owner = '{CUST}'"), "0");
    // The stranger's photo is still served for the shop's sake, yet its former owner can no longer
    // replace it: a kept picture must not change after the account is gone.
    const Reply again = call("PUT", fill(QStringLiteral("/storage/v1/object/") + strangerPhoto),
                             QByteArray("\x89PNG\r\n\x1a\n", 8) + "other",
                             tokenOf("stranger"), {{"Content-Type", "image/png"}});
    EXPECT_NE(again.status, 200) << again.body.constData();
    // The storage rules refuse it themselves, as a hosted storage runs them; an existing account's
    // same write passes.
    const auto writeAs = [&](const char *who, const char *folder) {
        // The role and the claims are set for this transaction only and end with it, so later SQL
        // is not run as this user. The folder, the owner and the claims all take the same id,
        // which leaves the existence of the account as the difference that counts.
        su(QStringLiteral("begin; set local role authenticated; select set_config('request.jwt.claims', "
                          "'{\"sub\": \"%1\", \"role\": \"authenticated\"}', true); "
                          "insert into storage.objects (bucket_id, name, owner) "
                          "values ('profile-photos', '%2/%1/rules.png', '%1'); commit")
               .arg(idOf(QLatin1String(who)), QLatin1String(folder)));
    };
    EXPECT_ANY_THROW(writeAs("cust", "users"));
    // The control for the line above: the same statement passes for an account that exists, so the
    // failure is not due to the SQL.
    EXPECT_NO_THROW(writeAs("shop", "shops"));
    // Its other writes find no account either.
    EXPECT_EQ(messageOf(rpc("cust", "request_account_deletion", R"({"p_pin":"111111"})")),
              QLatin1String("unauthorized"));
    const Reply note = call("POST", QStringLiteral("/rest/v1/user_feedback"),
                            fill(QStringLiteral(R"({"user_id": "{CUST}", "user_type": "customer", "message": "gone"})"))
                                .toUtf8(),
                            tokenOf("cust"));
    // Any refusal will do here; what counts is that no row is stored for the purged user, as the
    // next check shows.
    EXPECT_GE(note.status, 400) << note.body.constData();
    EXPECT_EQ(one("select count(*) from user_feedback"), "0");

    // A shop goes with its photo and its products' pictures.
    EXPECT_EQ(served(shopPhoto), 200);
    EXPECT_EQ(served(product), 200);
    su("insert into private.account_deletions (user_id, requested_at, delete_after) "
       "values ('{SHOP}', now() - interval '31 days', now() - interval '1 day')");
    EXPECT_EQ(purge(), 1);
    EXPECT_EQ(served(shopPhoto), kMissing);
    EXPECT_EQ(served(product), kMissing);
    EXPECT_FALSE(onDisk(product));
    // No row may be left in storage_removals once the purges have returned.
    EXPECT_EQ(one("select count(*) from private.storage_removals"), "0");
}

TEST_F(AccountWorld, TheGatewayPurgesWhenItStartsAndThenEveryHour)
{
    // The row is due before the second gateway exists, so only a purge at its start can remove it.
    su("insert into private.account_deletions (user_id, requested_at, delete_after) "
       "values ('{CUST}', now() - interval '31 days', now() - interval '1 day')");
    backend::GatewayConfig config;
    // The configuration is copied out of the running gateway, so the second one works on the same
    // database and the copy is still usable after the callback has ended.
    testsupport::Backend::instance().onGateway([&](backend::Gateway &gw) { config = gw.config(); });
    // Port 0 lets the system pick a free one; the configured port is already taken by the running
    // gateway.
    config.port = 0;
    backend::Gateway started(config);
    ASSERT_NE(started.listen(), 0);
    // Read right after listen() with no wait in between, so the first purge must be complete by
    // then and not left to the event loop.
    EXPECT_EQ(one("select count(*) from users where id = '{CUST}'"), "0");
    // The timer is found by its object name, so renaming it in the gateway breaks this test. Its
    // state and interval are read instead of waiting an hour: 60 * 60 * 1000 is 3,600,000 ms.
    const auto *timer = started.findChild<QTimer *>(QStringLiteral("account_purge"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60 * 60 * 1000);
}
