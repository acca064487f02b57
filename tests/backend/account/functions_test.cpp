// Sign-in, registration, PIN and username changes through /functions/v1, and the lock-out that
// five wrong PINs start, whichever function or procedure tested them.
#include "account_world.h"

#include <QSet>

using namespace accounttest;

namespace {

QString loginBody(const QString &username, const QString &pin)
{
    // The values go into the JSON unescaped, so they must hold no quote or backslash. Both are
    // passed to one arg call, so a percent sign in the username is not taken for the second
    // placeholder.
    return QStringLiteral(R"({"username":"%1","pin":"%2"})").arg(username, pin);
}

// A locked_until about 15 minutes from now.
void expectLockedForFifteenMinutes(const Reply &r)
{
    EXPECT_EQ(r.status, 423) << r.body.constData();
    EXPECT_EQ(errorOf(r), "account_locked");
    const QString until = r.json().object().value(QLatin1String("locked_until")).toString();
    const QDateTime at = isoTime(until);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(at.isValid()) << until.toStdString();
    EXPECT_TRUE(until.endsWith(QLatin1String("+00:00")) || until.endsWith(QLatin1Char('Z'))) << "has a zone";
    // The lock was set before this clock reading, so the time left can't be above 900 seconds. The
    // lower bound of 870 leaves 30 seconds for the calls between the lock and the check.
    const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(at);
    EXPECT_GT(ahead, 15 * 60 - 30);
    EXPECT_LE(ahead, 15 * 60);
}

} // namespace

TEST_F(AccountWorld, CheckUsernameTellsWhetherTheNameIsTakenAndOnboarded)
{
    const struct
    {
        // " Cust " finds the user cust, so the name is trimmed and lower-cased before the lookup.
        // That user also shows that a name can be taken while its onboarding is unfinished.
        const char *username;
        bool exists, onboarded;
    } cases[] = {{"shop_a", true, true}, {" Cust ", true, false}, {"nobody", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.username);
        const Reply r = fn("anon", "check-username", QStringLiteral(R"({"username":"%1"})").arg(c.username));
        ASSERT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.json().object(),
                  (QJsonObject{{"exists", c.exists}, {"onboarding_completed", c.onboarded}}));
    }
}

TEST_F(AccountWorld, RegisterCreatesTheAccountItsPinAndItsShop)
{
    // The input is untidy on purpose: "Souk_2" must be stored as "souk_2", " Aicha " as "Aicha",
    // and the null shop_type must become "grocery".
    const Reply r =
        fn("anon", "register",
           R"({"username":"Souk_2","pin":"222222","role":"shop","name":" Aicha ","phone":"+22245678901",
                           "shop_name":"Souk","shop_type":null,"language":"fr","terms_accepted":true,
                           "terms_version":"2026-07"})");
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QJsonObject answer = r.json().object();
    const QJsonObject user = answer.value(QLatin1String("user")).toObject();
    EXPECT_EQ(user.value(QLatin1String("username")), "souk_2");
    EXPECT_EQ(user.value(QLatin1String("name")), "Aicha");
    EXPECT_EQ(user.value(QLatin1String("role")), "shop");
    EXPECT_EQ(user.value(QLatin1String("language")), "fr");
    EXPECT_EQ(user.value(QLatin1String("onboarding_completed")), false);
    EXPECT_EQ(user.value(QLatin1String("email_verified")), false);
    EXPECT_EQ(user.value(QLatin1String("has_staff_pin")), false);
    EXPECT_LT(qAbs(isoTime(user.value(QLatin1String("terms_accepted_at")).toString())
                       .secsTo(QDateTime::currentDateTimeUtc())),
              60);
    const QString id = user.value(QLatin1String("id")).toString();
    // Registering also signs the user in: the refresh token in the answer must yield an access
    // token whose subject is the new account.
    EXPECT_EQ(claimsOf(accessTokenOf(answer.value(QLatin1String("refresh_token")).toString()))
                  .value(QLatin1String("sub")),
              id);
    // The shops row shares the user's id. A new shop starts closed.
    EXPECT_EQ(one("select shop_name || '/' || shop_type || '/' || is_open from shops where id = $1", {id}),
              "Souk/grocery/false");
    EXPECT_EQ(one("select terms_version from private.user_secrets where user_id = $1", {id}), "2026-07");
    EXPECT_EQ(one("select pin_hash like '$2a$10$%' from private.user_secrets where user_id = $1", {id}),
              "true")
        << "bcrypt at cost 10";
    EXPECT_EQ(fn("anon", "login", loginBody("souk_2", "222222")).status, 200);

    const Reply customer = fn("anon", "register",
                              R"({"username":"buyer","pin":"333333","role":"customer","name":"B","phone":null,
                                  "shop_name":null,"shop_type":null,"language":"ar","terms_accepted":true,
                                  "terms_version":"2026-07"})");
    ASSERT_EQ(customer.status, 200) << customer.body.constData();
    // A customer must get no shops row, even though the request carries the shop keys as nulls.
    EXPECT_EQ(one("select count(*) from shops s join users u on u.id = s.id where u.username = 'buyer'"),
              "0");
}

TEST_F(AccountWorld, LoginOpensAnOwnerOrAStaffSessionAndStaffCannotChangeThePin)
{
    // One username opens two kinds of session, and the PIN alone decides which: the owner's PIN
    // gives mode "owner", the staff PIN gives mode "staff".
    const Reply owner = fn("anon", "login", loginBody("shop_a", kShopPin));
    ASSERT_EQ(owner.status, 200) << owner.body.constData();
    const QJsonObject answer = owner.json().object();
    EXPECT_EQ(answer.value(QLatin1String("mode")), "owner");
    EXPECT_EQ(answer.value(QLatin1String("onboarding_completed")), true);
    const QJsonObject user = answer.value(QLatin1String("user")).toObject();
    EXPECT_EQ(user.value(QLatin1String("id")), idOf("shop"));
    EXPECT_EQ(user.value(QLatin1String("has_staff_pin")), true);
    // The user object is the profile: every column of the row.
    QSet<QString> columns;
    // The expected keys are read from the live schema, so a column added to users must also appear
    // in the sign-in answer or this fails. has_staff_pin is added by hand because it is not a
    // column of that table.
    for (const QJsonValue &c : su("select column_name from information_schema.columns "
                                  "where table_schema = 'public' and table_name = 'users'"))
        columns.insert(c[QLatin1String("column_name")].toString());
    columns.insert(QStringLiteral("has_staff_pin"));
    const QStringList keys = user.keys();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), columns);
    const QString ownerToken = accessTokenOf(answer.value(QLatin1String("refresh_token")).toString());
    // An owner's token is marked by the absence of "mode", not by a value of "owner". Code that
    // tells the two sessions apart has to treat a missing claim as the owner.
    EXPECT_FALSE(
        claimsOf(ownerToken).value(QLatin1String("app_metadata")).toObject().contains(QLatin1String("mode")));

    const Reply staff = fn("anon", "login", loginBody("shop_a", kStaffPin));
    ASSERT_EQ(staff.status, 200) << staff.body.constData();
    EXPECT_EQ(staff.json().object().value(QLatin1String("mode")), "staff");
    const QString staffToken =
        accessTokenOf(staff.json().object().value(QLatin1String("refresh_token")).toString());
    const QJsonObject claims = claimsOf(staffToken);
    // The staff token has the shop's own id as its subject, so the mode claim is what separates
    // staff from owner in these tokens.
    EXPECT_EQ(claims.value(QLatin1String("sub")), idOf("shop"));
    EXPECT_EQ(claims.value(QLatin1String("app_metadata")).toObject().value(QLatin1String("mode")), "staff");

    // The request carries the owner's correct PIN, so the refusal can only come from the staff
    // session itself.
    const Reply refused = call("POST", "/functions/v1/change-pin",
                               R"({"current_pin":"123456","new_pin":"222222"})", staffToken);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(errorOf(refused), "unauthorized");
    const Reply rename =
        call("POST", "/functions/v1/change-username", R"({"username":"shop_z","pin":"123456"})", staffToken);
    EXPECT_EQ(errorOf(rename), "unauthorized");
    // The same body passes with the owner's token, which proves the request was valid. It has to
    // come last, because it replaces the PIN that the calls above send.
    EXPECT_EQ(
        call("POST", "/functions/v1/change-pin", R"({"current_pin":"123456","new_pin":"222222"})", ownerToken)
            .status,
        200);
}

TEST_F(AccountWorld, ABanNeverBlocksSignIn)
{
    // Sign-in succeeds and the user object carries is_banned, so the client learns of the ban from
    // the answer and not from a refusal.
    const Reply r = fn("anon", "login", loginBody("banned", "123456"));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json().object().value(QLatin1String("user")).toObject().value(QLatin1String("is_banned")),
              true);
}

// Five wrong sign-ins lock the account's sign-ins from that address for fifteen minutes; the
// account's open sessions keep their own count (pin_counts_test.cpp).
TEST_F(AccountWorld, FiveWrongSignInsLockTheSignInsFromTheirAddressForFifteenMinutes)
{
    // The first four wrong PINs get a plain 401. The fifth answers 423 itself: the lock begins
    // with that call, not with the one after it.
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const Reply r = fn("anon", "login", loginBody("shop_a", "000000"));
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(errorOf(r), "pin_incorrect");
    }
    expectLockedForFifteenMinutes(fn("anon", "login", loginBody("shop_a", "000000")));
    // Locked: the right PIN and the staff PIN are refused untested.
    expectLockedForFifteenMinutes(fn("anon", "login", loginBody("shop_a", kShopPin)));
    expectLockedForFifteenMinutes(fn("anon", "login", loginBody("shop_a", kStaffPin)));
    // Sign-ins are counted in private.pin_tries and open sessions in private.user_secrets, so this
    // procedure still tests the PIN while sign-in is locked.
    const Reply procedure = rpc("shop", "verify_pin", R"({"p_pin":"123456"})");
    EXPECT_EQ(procedure.status, 200) << procedure.body.constData();
    EXPECT_EQ(procedure.body.trimmed(), "true") << "the open session still unlocks";
    EXPECT_EQ(fn("anon", "login", loginBody("cust", kCustomerPin)).status, 200) << "only that account";

    // Fifteen minutes later the right PIN signs in and the count starts again.
    su("update private.pin_tries set locked_until = now() - interval '1 second' where user_id = '{SHOP}'");
    // The update above moves the end of the lock into the past, which stands in for waiting a
    // quarter of an hour.
    EXPECT_EQ(fn("anon", "login", loginBody("shop_a", kShopPin)).status, 200);
    // "0-" means no failures and no lock time. The coalesce is needed because joining text to a
    // null in SQL gives null, which would hide the count as well.
    EXPECT_EQ(one("select failed::text || coalesce(locked_until::text, '-') from private.pin_tries "
                  "where user_id = '{SHOP}'"),
              "0-");
}

TEST_F(AccountWorld, TheOwnersRightPinResetsTheCount)
{
    // Four wrong PINs stop one short of the lock, so the right PIN is still tested and can reset
    // the count.
    for (int i = 0; i < 4; ++i)
        fn("anon", "login", loginBody("shop_a", "000000"));
    // The staff PIN's sign-in leaves the owner's count (pin_counts_test.cpp); the owner's resets it.
    EXPECT_EQ(fn("anon", "login", loginBody("shop_a", kShopPin)).status, 200);
    EXPECT_EQ(one("select failed from private.pin_tries where user_id = '{SHOP}'"), "0");
    // Four more wrong PINs must all answer 401. Had the count run on from the first four, the
    // first of these would have been the fifth failure and answered 423.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fn("anon", "login", loginBody("shop_a", "000000")).status, 401);
    EXPECT_EQ(one("select failed from private.pin_tries where user_id = '{SHOP}'"), "4");
}

TEST_F(AccountWorld, WrongPinsCountTogetherAcrossFunctionsAndProcedures)
{
    // One failure from each function and two from the procedure make 1 + 1 + 2 = 4 on a single
    // counter. The functions report a wrong PIN as 401, while verify_pin answers 200 with false.
    EXPECT_EQ(fn("shop", "change-pin", R"({"current_pin":"000000","new_pin":"222222"})").status, 401);
    EXPECT_EQ(fn("shop", "change-username", R"({"username":"shop_z","pin":"000000"})").status, 401);
    for (int i = 0; i < 2; ++i) {
        const Reply r = rpc("shop", "verify_pin", R"({"p_pin":"000000"})");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body.trimmed(), "false");
    }
    EXPECT_EQ(one("select failed_attempts from private.user_secrets where user_id = '{SHOP}'"), "4");

    // The fifth wrong PIN, through the procedure, locks: the lock is committed with the answer.
    const Reply fifth = rpc("shop", "verify_pin", R"({"p_pin":"000000"})");
    // The procedure sets response.status and answers the error, so the lock is committed with it.
    EXPECT_EQ(fifth.status, 423) << fifth.body.constData();
    const QJsonObject error = fifth.json().object();
    EXPECT_EQ(error.value(QLatin1String("message")), "account_locked");
    // to_jsonb writes the time in the ISO form that JSON answers use, and #>> '{}' takes it out as
    // bare text without quotes. A cast to text would put a space where ISO has a T, and the exact
    // comparison would fail.
    const QString until = one("select to_jsonb(locked_until) #>> '{}' from private.user_secrets "
                              "where user_id = '{SHOP}'");
    EXPECT_EQ(error.value(QLatin1String("details")).toString(), until);
    // A lock reached in an open session also closes sign-in, even with the right PIN. It doesn't
    // work the other way round: a sign-in lock leaves the open session working.
    expectLockedForFifteenMinutes(fn("anon", "login", loginBody("shop_a", kShopPin)));
}

TEST_F(AccountWorld, ChangePinReplacesTheOwnerPin)
{
    const Reply r = fn("shop", "change-pin", R"({"current_pin":"123456","new_pin":"222222"})");
    ASSERT_EQ(r.status, 200) << r.body.constData();
    // Success is an empty object; the calls below prove the change by signing in with the old PIN
    // and the new one.
    EXPECT_EQ(r.json().object(), QJsonObject());
    EXPECT_EQ(fn("anon", "login", loginBody("shop_a", "123456")).status, 401);
    EXPECT_EQ(fn("anon", "login", loginBody("shop_a", "222222")).json().object().value(QLatin1String("mode")),
              "owner");
}

TEST_F(AccountWorld, ChangeUsernameRenamesOnceIn60Days)
{
    // The new name is sent in mixed case and must be stored in lower case, as at registration.
    const Reply r = fn("cust", "change-username", R"({"username":"Cust_New","pin":"111111"})");
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QJsonObject user = r.json().object().value(QLatin1String("user")).toObject();
    EXPECT_EQ(user.value(QLatin1String("username")), "cust_new");
    EXPECT_LT(qAbs(isoTime(user.value(QLatin1String("username_changed_at")).toString())
                       .secsTo(QDateTime::currentDateTimeUtc())),
              60);
    EXPECT_EQ(fn("anon", "login", loginBody("cust_new", kCustomerPin)).status, 200);
    // The old name is free at once and answers 404, like a name that never existed.
    EXPECT_EQ(fn("anon", "login", loginBody("cust", kCustomerPin)).status, 404);
    EXPECT_EQ(errorOf(fn("cust", "change-username", R"({"username":"cust_3","pin":"111111"})")),
              "username_cooldown");

    // The last change is moved to one minute past the 60 days, so the test sits just beyond the
    // limit and no wait is needed. The same request that was refused above must now pass.
    su("update users set username_changed_at = now() - interval '60 days 1 minute' where id = '{CUST}'");
    EXPECT_EQ(fn("cust", "change-username", R"({"username":"cust_3","pin":"111111"})").status, 200);
}

TEST_F(AccountWorld, ThrottlesAnswerTheWaitPerUsernameAndPerAddress)
{
    // The checks are counted by fixed ten minutes: all of them in one.
    waitForWindow(600, 60);
    // 30 checks of one name in ten minutes, then the wait.
    Reply r;
    // The 31st answer is the one left in r. The first 30 use up what one name may have from one
    // address, and the wait can't be longer than the ten-minute window.
    for (int i = 0; i < 31; ++i)
        r = fn("anon", "check-username", R"({"username":"shop_a"})");
    EXPECT_EQ(r.status, 429) << r.body.constData();
    EXPECT_EQ(errorOf(r), "rate_limited");
    const int wait = r.json().object().value(QLatin1String("retry_in")).toInt();
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 600);
    EXPECT_EQ(fn("anon", "check-username", R"({"username":"cust"})").status, 200) << "another name still may";

    // 120 checks from one address, whatever the names and whatever address the client claims.
    for (int i = 0; i < 120 - 32; ++i)
        r = fn("anon", "check-username", QStringLiteral(R"({"username":"name_%1"})").arg(i),
               {{"X-Forwarded-For", QByteArray("198.51.100.") + QByteArray::number(i)}});
    EXPECT_EQ(r.status, 200) << r.body.constData();
    // The name has not been asked before, so only the address's count can refuse it.
    EXPECT_EQ(errorOf(fn("anon", "check-username", R"({"username":"fresh_name"})")), "rate_limited");
    // The loop claimed 88 different addresses. Had the server believed them, each would have its
    // own subject here, and the limit would never have been reached.
    EXPECT_EQ(one("select string_agg(distinct subject, ',') from private.rate_counters "
                  "where bucket = 'check_username:address'"),
              "127.0.0.1")
        << "the connection's address, not the one the client claims";
    EXPECT_EQ(fn("anon", "login", loginBody("cust", kCustomerPin)).status, 200)
        << "each action its own count";
}

TEST_F(AccountWorld, EachFunctionBeforeSignInIsThrottledPerUsername)
{
    // Sign-in counts by fixed quarters of an hour: all of its calls in one.
    waitForWindow(900, 45);
    const struct
    {
        // The limit is how many calls get the normal answer, and status is that answer. For login,
        // calls 1 to 20 answer 404 and the 21st is throttled. The bodies use an unknown or a taken
        // name, so repeating them creates no account and opens no session.
        const char *function, *body;
        int limit, status;
        // Past its count a reset request answers every name as a sent code, mailing nothing for
        // an unknown one: the answer no longer tells whether the name exists.
        bool answersAsSent;
    } cases[] = {
        {"login", R"({"username":"nobody","pin":"123456"})", 20, 404, false},
        {"register",
         R"({"username":"cust","pin":"123456","role":"customer","name":"C","terms_accepted":true})", 5, 409,
         false},
        {"send-email-otp", R"({"mode":"reset","username":"nobody"})", 10, 404, true},
        {"verify-email-otp", R"({"mode":"reset","username":"nobody","code":"123456","check_only":true})", 30,
         404, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.function);
        // The ASSERT stops the test at the first call that differs and prints its index, which
        // shows whether a limit came too early.
        for (int i = 0; i < c.limit; ++i)
            ASSERT_EQ(fn("anon", QLatin1String(c.function), QLatin1String(c.body)).status, c.status) << i;
        const Reply r = fn("anon", QLatin1String(c.function), QLatin1String(c.body));
        if (c.answersAsSent) {
            EXPECT_EQ(r.status, 200) << r.body.constData();
            EXPECT_EQ(r.json().object(), (QJsonObject{{"next_retry_in", 60}})) << r.body.constData();
            // The answer claims a code was sent, so the empty outbox is the proof that nothing was
            // mailed to the unknown name.
            EXPECT_EQ(one("select count(*) from private.mail_outbox"), "0");
            continue;
        }
        EXPECT_EQ(r.status, 429) << r.body.constData();
        EXPECT_EQ(errorOf(r), "rate_limited");
        EXPECT_GT(r.json().object().value(QLatin1String("retry_in")).toInt(), 0);
    }
}

TEST_F(AccountWorld, TheClientAddressComesFromTheProxyHeaders)
{
    // With several forwarded addresses the last one counts, since a client can put what it likes
    // in front of it. Other headers, x-real-ip included, are ignored, and anything unreadable
    // gives "unknown". An IPv4 address written in IPv6 form counts as the plain IPv4 one.
    const struct
    {
        const char *headers, *address;
    } cases[] = {
        {nullptr, "unknown"},
        {"", "unknown"},
        {"not json", "unknown"},
        {R"({"x-forwarded-for":"203.0.113.9"})", "203.0.113.9"},
        {R"({"x-forwarded-for":"198.51.100.1, 203.0.113.9"})", "203.0.113.9"},
        {R"({"x-real-ip":"203.0.113.7"})", "unknown"},
        {R"({"user-agent":"x"})", "unknown"},
        // An IPv6 line holds a /64: its addresses count as one.
        {R"({"x-forwarded-for":"2001:db8:1:2:3:4:5:6"})", "2001:db8:1:2::/64"},
        {R"({"x-forwarded-for":"198.51.100.1, 2001:DB8:1:2:ffff::9"})", "2001:db8:1:2::/64"},
        {R"({"x-forwarded-for":"::ffff:203.0.113.9"})", "203.0.113.9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.headers ? c.headers : "(none)");
        // The third argument of set_config limits the setting to the current transaction, so it
        // has to be made in the same statement that calls the function. A null case leaves
        // set_config out altogether, which is different from setting an empty string.
        const QString set = c.headers ? QStringLiteral("select set_config('request.headers', $1, true), ")
                                      : QStringLiteral("select ");
        const QJsonArray rows = su(set + QStringLiteral("private.client_address() as address"),
                                   c.headers ? QVariantList{QLatin1String(c.headers)} : QVariantList{});
        EXPECT_EQ(rows.at(0)[QLatin1String("address")].toString(), QLatin1String(c.address));
    }
}

// Whether a name exists is not asked in bulk: past 300 unknown names in a day from one address,
// every function that would tell answers rate_limited, for known names too (sign-in with the
// right PIN and the PIN reset aside, which answer every name alike).
TEST_F(AccountWorld, UnknownNamesAreCountedPerAddressAndDay)
{
    // The count starts at 298, so the two unknown names below bring it to 300 without hundreds of
    // calls. window_start is the epoch rounded down to a whole day, for example 100000 to 86400,
    // and must equal the start the server works out or the seeded row isn't found.
    su("insert into private.rate_counters (bucket, subject, window_start, hits) "
       "values ('unknown_username:address', '127.0.0.1', "
       "to_timestamp(floor(extract(epoch from now()) / 86400) * 86400), 298)");
    EXPECT_EQ(fn("anon", "check-username", R"({"username":"shop_a"})").status, 200) << "a known name is free";
    EXPECT_EQ(fn("anon", "check-username", R"({"username":"nobody_1"})").status, 200);
    EXPECT_EQ(fn("anon", "login", loginBody("nobody_2", kCustomerPin)).status, 404);

    // This is the same request that passed at 298, so only the day's count can have changed the
    // answer. The wait may now last up to a day.
    const Reply known = fn("anon", "check-username", R"({"username":"shop_a"})");
    EXPECT_EQ(known.status, 429) << known.body.constData();
    EXPECT_EQ(errorOf(known), "rate_limited");
    const int wait = known.json().object().value(QLatin1String("retry_in")).toInt();
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 86400);
    // The cases mix known and unknown names, and all must get the same error. If one answered 404
    // or pin_incorrect, it would tell whether the name exists.
    for (const auto &[function, body] :
         {std::pair{"check-username", QStringLiteral(R"({"username":"nobody_3"})")},
          std::pair{"login", loginBody("cust", "999999")},
          std::pair{"login", loginBody("nobody_3", kCustomerPin)},
          std::pair{"register",
                    QStringLiteral(R"({"username":"nobody_4","pin":"123456","role":"customer","name":"C",)"
                                   R"("terms_accepted":true})")}}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(errorOf(fn("anon", QLatin1String(function), body)), "rate_limited");
    }
    // nobody_4 was free and the request complete, so the refusal must come before the account is
    // written.
    EXPECT_EQ(one("select count(*) from users where username = 'nobody_4'"), "0");
}

// A limit on sign-in keeps out guesses, not the account's owner: past any of login's limits (the
// day's unknown names from the address, the address's count, the name's count) the right PIN
// still signs in, while unknown names, wrong or malformed PINs and locked accounts all get the
// same refusal, and wrong PINs still count toward the lock-out.
TEST_F(AccountWorld, PastTheSignInLimitsTheRightPinStillSignsIn)
{
    // retry_in varies, so it is checked and taken out first. What is left must be exactly the
    // error, so an extra key such as locked_until, which would give away a known account, fails
    // here.
    const auto refusedAlike = [](const Reply &r) {
        EXPECT_EQ(r.status, 429) << r.body.constData();
        QJsonObject answer = r.json().object();
        EXPECT_GT(answer.take(QLatin1String("retry_in")).toInt(), 0) << r.body.constData();
        EXPECT_EQ(answer, (QJsonObject{{"error", "rate_limited"}})) << r.body.constData();
    };
    // The subject is checked as well as the mode, to show that the session belongs to the right
    // account. A failed ASSERT leaves only this lambda.
    const auto signsIn = [&](const QString &username, const QString &pin, const QString &who,
                             const QString &mode) {
        const Reply r = fn("anon", "login", loginBody(username, pin));
        ASSERT_EQ(r.status, 200) << r.body.constData();
        const QJsonObject answer = r.json().object();
        EXPECT_EQ(answer.value(QLatin1String("mode")), mode);
        EXPECT_EQ(claimsOf(accessTokenOf(answer.value(QLatin1String("refresh_token")).toString()))
                      .value(QLatin1String("sub")),
                  idOf(who));
    };
    const struct
    {
        // Each setup puts a counter exactly at its limit, 300, 60 or 20, so the very next sign-in
        // is past it. The windows are a day and a quarter of an hour. The last setup needs a row
        // per name because that count is kept by username.
        const char *limit, *setup;
    } limits[] = {
        {"the day's unknown names from the address",
         "insert into private.rate_counters (bucket, subject, window_start, hits) "
         "values ('unknown_username:address', '127.0.0.1', "
         "to_timestamp(floor(extract(epoch from now()) / 86400) * 86400), 300)"},
        {"the address's sign-ins",
         "insert into private.rate_counters (bucket, subject, window_start, hits) "
         "values ('login:address', '127.0.0.1', "
         "to_timestamp(floor(extract(epoch from now()) / 900) * 900), 60)"},
        {"the name's sign-ins",
         "insert into private.rate_counters (bucket, subject, window_start, hits) "
         "select 'login:username', n, to_timestamp(floor(extract(epoch from now()) / 900) * 900), 20 "
         "from unnest(array['cust', 'shop_a', 'nobody']) n"},
    };
    for (const auto &l : limits) {
        SCOPED_TRACE(l.limit);
        // Each round ends with shop_a locked, while the next one needs its staff PIN to work, so
        // every limit has to start from a new state.
        fresh();
        su(QLatin1String(l.setup));
        // An unknown name, a wrong PIN and a malformed PIN must look the same from outside. Below
        // the limits the first two would answer 404 and 401.
        refusedAlike(fn("anon", "login", loginBody("nobody", kCustomerPin)));
        refusedAlike(fn("anon", "login", loginBody("cust", "999999")));
        refusedAlike(fn("anon", "login", loginBody("cust", "12ab")));
        signsIn("cust", kCustomerPin, "cust", "owner");
        signsIn("shop_a", kStaffPin, "shop", "staff");

        // Five wrong PINs still lock the account; then even the right one is refused alike.
        for (int i = 0; i < 5; ++i)
            refusedAlike(fn("anon", "login", loginBody("shop_a", "999999")));
        // The refusals no longer say that the account is locked, so the lock is read from the
        // table.
        EXPECT_EQ(one("select locked_until > now() from private.pin_tries where user_id = '{SHOP}'"), "true");
        // The staff sign-in above was for this same user, so sessions may already exist. The test
        // therefore compares the count before and after the attempt and doesn't expect zero.
        const QString sessions = one("select count(*) from auth.sessions where user_id = '{SHOP}'");
        refusedAlike(fn("anon", "login", loginBody("shop_a", kShopPin)));
        EXPECT_EQ(one("select count(*) from auth.sessions where user_id = '{SHOP}'"), sessions)
            << "no session for the locked account";
    }
}

// Asking one name again tells nothing new: the checks of a name from elsewhere leave its owner's
// own check, the step before the PIN, free.
TEST_F(AccountWorld, ANamesChecksFromElsewhereLeaveItsOwnerIn)
{
    QString last;
    // Only the last answer's error is kept: the first 30 checks use up the allowance of the other
    // address, and the 31st must be refused. An answer without an error would leave the string
    // empty.
    for (int i = 0; i < 31; ++i)
        last = fnFrom(QStringLiteral("198.51.100.7"), QStringLiteral("check-username"),
                      QStringLiteral(R"({"username":"shop_a"})"))
                   .json()
                   .object()
                   .value(QLatin1String("error"))
                   .toString();
    EXPECT_EQ(last, "rate_limited");
    // The same name from the test's own address still gets a real answer, so the count of a name's
    // checks is kept for each address and not for the name alone.
    const Reply own = fn("anon", "check-username", R"({"username":"shop_a"})");
    ASSERT_EQ(own.status, 200) << own.body.constData();
    EXPECT_EQ(own.json().object().value(QLatin1String("exists")), true);
}
