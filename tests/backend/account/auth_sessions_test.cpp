// Sessions come from the auth service: its password grant and admin calls on users (the subset of
// the hosted auth service the functions use), the staff mark each session carries through the
// access-token hook, and registrations whose auth user goes again when refused.
#include "account_world.h"

#include "gateway/functions_service.h"

using namespace accounttest;

namespace {

// The key goes in both headers, as the API key and as the bearer token.
QList<QPair<QByteArray, QByteArray>> serviceKeyHeaders()
{
    const QByteArray key = testsupport::Backend::instance().serviceKey().toUtf8();
    return {{"apikey", key}, {"Authorization", "Bearer " + key}};
}

// The token argument stays empty because the Authorization header already carries the service key.
Reply asService(const QByteArray &method, const QString &path, const QByteArray &body = {})
{
    return call(method, path, body, {}, serviceKeyHeaders(), false);
}

// Checks nothing itself, so that tests can use it for grants that must be refused as well.
Reply passwordGrant(const QString &email, const QString &password)
{
    return call("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson());
}

Reply refresh(const QString &token)
{
    return call("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                QJsonDocument(QJsonObject{{"refresh_token", token}}).toJson());
}

// Reads the claims on its own because claimsOf is a protected member of the fixture, out of reach
// of a free function. A missing step gives "", so an owner's session and a reply without a token
// look the same here; check the status first where the difference matters.
QString modeOf(const Reply &session)
{
    const QString token = session.json().object().value(QLatin1String("access_token")).toString();
    const QByteArray payload = token.section(QLatin1Char('.'), 1, 1).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding))
        .object()
        .value(QLatin1String("app_metadata"))
        .toObject()
        .value(QLatin1String("mode"))
        .toString();
}

} // namespace

// Follows one user through its whole life: made, signed in, refused, given a new password, refused
// a duplicate and deleted. Each step relies on the state the one before left.
TEST_F(AccountWorld, TheAuthServiceOpensSessionsByPasswordForUsersItsAdminApiMade)
{
    const Reply made = asService("POST", QStringLiteral("/auth/v1/admin/users"),
                                 R"({"email":"Made@Example.com","password":"s3cret-pass","email_confirm":true})");
    ASSERT_EQ(made.status, 200) << made.body.constData();
    const QString id = made.json().object().value(QLatin1String("id")).toString();
    ASSERT_FALSE(id.isEmpty());

    const Reply session = passwordGrant(QStringLiteral("made@example.com"), QStringLiteral("s3cret-pass"));
    ASSERT_EQ(session.status, 200) << session.body.constData();
    EXPECT_EQ(session.json().object().value(QLatin1String("user")).toObject().value(QLatin1String("id")), id);
    EXPECT_FALSE(session.json().object().value(QLatin1String("refresh_token")).toString().isEmpty());

    // A password wrong only in the case of its last letter, an unknown address with a password
    // that is right for another, and an empty password. All must get the same answer, so it does
    // not tell whether the address exists.
    const struct
    {
        const char *email, *password;
    } wrong[] = {{"made@example.com", "s3cret-pasS"}, {"other@example.com", "s3cret-pass"}, {"made@example.com", ""}};
    for (const auto &w : wrong) {
        SCOPED_TRACE(w.email + std::string(" / ") + w.password);
        const Reply r = passwordGrant(QLatin1String(w.email), QLatin1String(w.password));
        EXPECT_EQ(r.status, 400);
        EXPECT_TRUE(r.body.contains("invalid_credentials")) << r.body.constData();
    }

    // Changed by the admin API: the new password opens sessions, the old one no more.
    const Reply changed = asService("PUT", QStringLiteral("/auth/v1/admin/users/") + id,
                                    R"({"password":"another-pass"})");
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(passwordGrant(QStringLiteral("made@example.com"), QStringLiteral("s3cret-pass")).status, 400);
    EXPECT_EQ(passwordGrant(QStringLiteral("made@example.com"), QStringLiteral("another-pass")).status, 200);

    // The address is still taken, although it was first written with capitals.
    EXPECT_EQ(asService("POST", QStringLiteral("/auth/v1/admin/users"),
                        R"({"email":"made@example.com","password":"x"})")
                  .status,
              422);
    EXPECT_EQ(asService("DELETE", QStringLiteral("/auth/v1/admin/users/") + id).status, 200);
    // Looks in the table itself, so the 200 above is not taken on its word; the second deletion
    // then finds no user and must say 404.
    EXPECT_EQ(one(QStringLiteral("select count(*) from auth.users where id = $1"), {id}), "0");
    EXPECT_EQ(asService("DELETE", QStringLiteral("/auth/v1/admin/users/") + id).status, 404);
}

TEST_F(AccountWorld, OnlyTheServiceKeyReachesTheAdminApi)
{
    const QString before = one("select count(*) from auth.users");
    // "anon" sends no session and "cust" a valid one, so being signed in must not be enough
    // either.
    for (const char *who : {"anon", "cust"}) {
        SCOPED_TRACE(who);
        const Reply r = call("POST", QStringLiteral("/auth/v1/admin/users"),
                             R"({"email":"x@example.com","password":"p"})", tokenOf(QLatin1String(who)));
        EXPECT_EQ(r.status, 403) << r.body.constData();
        EXPECT_TRUE(r.body.contains("not_admin")) << r.body.constData();
        // For "cust" this is its own account: even that it may not delete through the admin API.
        EXPECT_EQ(call("DELETE", fill("/auth/v1/admin/users/{CUST}"), {}, tokenOf(QLatin1String(who))).status,
                  403);
    }
    EXPECT_EQ(one("select count(*) from auth.users"), before);
}

// The owner and the staff share one username and one user id; the PIN alone decides which kind of
// session login opens.
TEST_F(AccountWorld, EachSessionKeepsItsOwnStaffMarkThroughItsRefreshes)
{
    // Uses EXPECT because the fatal ASSERT macros need a function returning void; a failed login
    // shows up as an empty token.
    const auto login = [this](const char *pin) {
        const Reply r = fn("anon", "login", QStringLiteral(R"({"username":"shop_a","pin":"%1"})").arg(QLatin1String(pin)));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return r.json().object().value(QLatin1String("refresh_token")).toString();
    };
    // Signed in by turns on the same account: each session stays what it was opened as.
    QString owner = login(kShopPin);
    // The staff login falls between two owner logins, so a mark kept on the account instead of the
    // session would show up in one of the owner's.
    QString staff = login(kStaffPin);
    const QString owner2 = login(kShopPin);
    // The second round refreshes with the tokens the first one answered, so the mark has to pass
    // from refresh to refresh, not just survive one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Reply o = refresh(owner), s = refresh(staff);
        ASSERT_EQ(o.status, 200) << o.body.constData();
        ASSERT_EQ(s.status, 200) << s.body.constData();
        EXPECT_EQ(modeOf(o), "");
        EXPECT_EQ(modeOf(s), "staff");
        owner = o.json().object().value(QLatin1String("refresh_token")).toString();
        staff = s.json().object().value(QLatin1String("refresh_token")).toString();
    }
    // This session was opened after the staff one and has not been refreshed until now.
    EXPECT_EQ(modeOf(refresh(owner2)), "");
    // The account signs in with its own auth password, which no client knows.
    EXPECT_EQ(one("select count(*) from auth.users where id = '{SHOP}' and encrypted_password is not null"), "1");

    // A mark names a session of that very account.
    const Reply forged = call("POST", QStringLiteral("/rest/v1/rpc/mark_staff_session"),
                              fill(R"({"p_session_id":"%1","p_user_id":"{CUST}"})")
                                  .arg(one("select id::text from auth.sessions where user_id = '{SHOP}' limit 1"))
                                  .toUtf8(),
                              {}, serviceKeyHeaders(), false);
    // The session id belongs to the shop but the user id to the customer, so the call must fail
    // even with the service key.
    EXPECT_GE(forged.status, 400) << forged.body.constData();
    // Neither kind of shop session may call the procedure itself, even for its own user id.
    for (const char *who : {"shop", "staff"}) {
        SCOPED_TRACE(who);
        EXPECT_GE(rpc(QLatin1String(who), QStringLiteral("mark_staff_session"),
                      fill(R"({"p_session_id":"00000000-0000-0000-0000-000000000000","p_user_id":"{SHOP}"})"))
                      .status,
                  400);
    }
    // One mark is expected although fresh and the login above each opened a staff session, and the
    // refused calls must not have added another.
    EXPECT_EQ(one("select count(*) from private.session_marks"), "1");
}

TEST_F(AccountWorld, ARefusedRegistrationLeavesNoAuthUserAndAnAcceptedOneSignsInByItsOwn)
{
    const QString before = one("select count(*) from auth.users");
    // Each body differs from the accepted one below in a single point: a username already taken, a
    // PIN of two digits, and no accepted terms. A refusal can thus be put down to that point.
    const char *refused[] = {
        R"({"username":"shop_a","pin":"246810","role":"customer","name":"X","terms_accepted":true})",
        R"({"username":"newbie","pin":"12","role":"customer","name":"X","terms_accepted":true})",
        R"({"username":"newbie","pin":"246810","role":"customer","name":"X"})",
    };
    for (const char *body : refused) {
        SCOPED_TRACE(body);
        const Reply r = fn("anon", "register", QLatin1String(body));
        EXPECT_GE(r.status, 400) << r.body.constData();
    }
    // Compares the count with the one from before, so an auth user left behind by any of the three
    // would show.
    EXPECT_EQ(one("select count(*) from auth.users"), before);

    // Uses the username two of the refused bodies carried, which shows that a refusal does not
    // keep the name taken.
    const Reply r = fn("anon", "register",
                       R"({"username":"newbie","pin":"246810","role":"customer","name":"X","terms_accepted":true})");
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QString id = r.json().object().value(QLatin1String("user")).toObject().value(QLatin1String("id")).toString();
    // The refresh token from the registration must open a session of the very user just made,
    // without a login in between.
    const Reply session = refresh(r.json().object().value(QLatin1String("refresh_token")).toString());
    ASSERT_EQ(session.status, 200) << session.body.constData();
    EXPECT_EQ(session.json().object().value(QLatin1String("user")).toObject().value(QLatin1String("id")), id);
    // The auth user's address is derived from its id, not from the username, so the row is looked
    // up by both.
    EXPECT_EQ(one(QStringLiteral("select count(*) from auth.users where id = $1 and email = $2"),
                  {id, backend::FunctionsService::accountEmail(id)}),
              "1");
}
