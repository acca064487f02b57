// Past the account's daily ceiling of wrong PINs a sign-in asks for what a stranger lacks, the code
// mailed to the account's verified address, instead of refusing the owner: the owner's right PIN
// is kept out at most for the 15 minutes of its own address's lock, the app's unlock (a sign-in
// from inside a session) included, while nobody without the code gets a PIN tried.
#include "account_world.h"

using namespace accounttest;

namespace {

const QString kOwnRequest = QStringLiteral("owner-request-0123456789abcdef0123456789");
const QString kOtherRequest = QStringLiteral("stranger-request-0123456789abcdef01234567");

class SignInCode : public AccountWorld
{
protected:
    static QString login(const QString &pin, const QString &code = {}, const QString &request = {})
    {
        QJsonObject body{{"username", "shop_a"}, {"pin", pin}};
        if (!code.isEmpty())
            body.insert(QStringLiteral("code"), code);
        if (!request.isEmpty())
            body.insert(QStringLiteral("request"), request);
        return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // The reset code mailed for `request`, asked from `from`.
    QString mailedCode(const QString &from, const QString &request)
    {
        su("update private.email_codes set next_resend_at = now() - interval '1 second'");
        const Reply sent =
            fnAt(from, "anon", "send-email-otp",
                 QStringLiteral(R"({"mode":"reset","username":"shop_a","request":"%1"})").arg(request));
        EXPECT_EQ(sent.status, 200) << sent.body.constData();
        return newestCode(QStringLiteral("shop_a"));
    }
    // A stranger's five wrong PINs from each of four addresses of its own: the day's ceiling.
    void strangerReachesTheCeiling()
    {
        for (int a = 0; a < 4; ++a)
            for (int i = 0; i < 5; ++i)
                fnAt(QStringLiteral("127.0.0.%1").arg(41 + a), "anon", "login",
                     login(QStringLiteral("00000%1").arg(i)));
        ASSERT_EQ(hits("pin_wrong:account"), "20");
    }
    QString hits(const QString &bucket)
    {
        return one("select coalesce(sum(hits), 0) from private.rate_counters where bucket = $1", {bucket});
    }
    QString sessions() { return one("select count(*) from auth.sessions where user_id = '{SHOP}'"); }
    // Seconds from now to the lock of the sign-ins from `address`.
    int lockSeconds(const QString &address)
    {
        return one("select coalesce(extract(epoch from locked_until - now())::int, 0) from private.pin_tries "
                   "where user_id = '{SHOP}' and address = $1",
                   {address})
            .toInt();
    }
    void expectSignedIn(const Reply &r, const char *mode = "owner")
    {
        ASSERT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.json().object().value(QLatin1String("mode")), QLatin1String(mode));
        EXPECT_EQ(claimsOf(accessTokenOf(r.json().object().value(QLatin1String("refresh_token")).toString()))
                      .value(QLatin1String("sub")),
                  idOf("shop"));
    }
};

// The stranger's guesses from four addresses reach the ceiling and fill the name's count of
// sign-ins; the owner's right PIN from a new address, then from its own shared one after five more
// wrong PINs there, and the app's unlock, each ask for the mailed code and get in with it.
TEST_F(SignInCode, AStrangersGuessesAskTheOwnerForItsMailedCodeInsteadOfRefusingIt)
{
    ASSERT_EQ(fn("anon", "login", login(QLatin1String(kShopPin))).status, 200) << "the owner's own address";
    strangerReachesTheCeiling();

    const QString newAddress = QStringLiteral("127.0.0.50");
    const QString before = sessions();
    const Reply asked = fnAt(newAddress, "anon", "login", login(QLatin1String(kShopPin)));
    EXPECT_EQ(asked.status, 403) << asked.body.constData();
    EXPECT_EQ(errorOf(asked), "email_code_required");
    EXPECT_EQ(sessions(), before);
    const QString code = mailedCode(newAddress, kOwnRequest);
    ASSERT_EQ(code.size(), 6);
    expectSignedIn(fnAt(newAddress, "anon", "login", login(QLatin1String(kShopPin), code, kOwnRequest)));
    EXPECT_EQ(one("select count(*) from private.email_codes where consumed_at is null"), "0") << "used up";
    // Signed in there, the address is the account's: its PIN alone is tried again.
    expectSignedIn(fnAt(newAddress, "anon", "login", login(QLatin1String(kShopPin))));

    // Someone else on the owner's own network: five wrong PINs lock it there for 15 minutes only.
    for (int i = 0; i < 5; ++i)
        fn("anon", "login", login(QStringLiteral("00000%1").arg(i)));
    EXPECT_GT(lockSeconds(QStringLiteral("127.0.0.1")), 14 * 60);
    EXPECT_LE(lockSeconds(QStringLiteral("127.0.0.1")), 15 * 60);
    su("update private.pin_tries set locked_until = now() - interval '1 second' "
       "where address = '127.0.0.1'");

    // Then the owner there, and the app's unlock of its open session, ask for the code.
    EXPECT_EQ(errorOf(fn("anon", "login", login(QLatin1String(kShopPin)))), "email_code_required");
    const Reply unlock = fn("shop", "login", login(QLatin1String(kShopPin)));
    EXPECT_EQ(unlock.status, 403) << unlock.body.constData();
    EXPECT_EQ(errorOf(unlock), "email_code_required");
    const QString again = mailedCode(QStringLiteral("127.0.0.1"), kOwnRequest);
    expectSignedIn(fn("shop", "login", login(QLatin1String(kShopPin), again, kOwnRequest)));
    EXPECT_EQ(hits("pin_wrong:account"), "25");
}

// Without the owner's mailed code nobody gets a PIN tried past the ceiling: no code, a code of no
// request, a code of its own request that the stranger cannot read; the staff PIN waits for the
// owner's code too. An account without a verified address has nothing to ask for and waits.
TEST_F(SignInCode, PastTheCeilingNoPinIsTriedWithoutTheMailedCode)
{
    strangerReachesTheCeiling();
    su("delete from private.rate_counters where bucket = 'login:username'");
    const QString stranger = QStringLiteral("127.0.0.60");
    const auto untried = [&](const Reply &r, const char *error) {
        EXPECT_EQ(errorOf(r), QLatin1String(error)) << r.body.constData();
        EXPECT_EQ(hits("pin_wrong:account"), "20");
        EXPECT_EQ(one("select count(*) from private.pin_tries where address = $1", {stranger}), "0");
    };
    untried(fnAt(stranger, "anon", "login", login(QLatin1String(kShopPin))), "email_code_required");
    untried(fnAt(stranger, "anon", "login", login(QLatin1String(kShopPin), QStringLiteral("123456"))),
            "no_code");
    untried(fnAt(stranger, "anon", "login",
                 login(QLatin1String(kShopPin), QStringLiteral("123456"), kOtherRequest)),
            "no_code");
    const QString mailed = mailedCode(stranger, kOtherRequest);
    const QString guess =
        mailed == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    untried(fnAt(stranger, "anon", "login", login(QLatin1String(kShopPin), guess, kOtherRequest)),
            "wrong_code");
    untried(fnAt(stranger, "anon", "login", login(QLatin1String(kStaffPin))), "email_code_required");
    // A request id that is no such thing is refused before anything is counted.
    EXPECT_EQ(errorOf(fnAt(stranger, "anon", "login", login(QLatin1String(kShopPin), guess, "short"))),
              "invalid_input");

    // With the right code a wrong PIN is a wrong PIN, and a wrong try of the code as well.
    const Reply wrongPin =
        fnAt(stranger, "anon", "login", login(QStringLiteral("999999"), mailed, kOtherRequest));
    EXPECT_EQ(errorOf(wrongPin), "pin_incorrect") << wrongPin.body.constData();
    EXPECT_EQ(hits("pin_wrong:account"), "21");
    EXPECT_EQ(one("select attempts from private.email_codes where consumed_at is null"), "2");

    su("insert into private.rate_counters (bucket, subject, window_start, hits) values ('pin_wrong:account', "
       "'{CUST}', to_timestamp(floor(extract(epoch from now()) / 86400) * 86400), 20)");
    const Reply noMailbox = fnAt(stranger, "anon", "login", R"({"username":"cust","pin":"111111"})");
    EXPECT_EQ(noMailbox.status, 423) << noMailbox.body.constData();
    EXPECT_EQ(errorOf(noMailbox), "account_locked");
}

// The account's own sessions keep their 15-minute lock whatever strangers did: only the sessions'
// own ten wrong PINs of the day make it last to the day's end.
TEST_F(SignInCode, StrangersDoNotLengthenTheSessionsLock)
{
    strangerReachesTheCeiling();
    const auto lockOfSessions = [&] {
        return one("select extract(epoch from locked_until - now())::int from private.user_secrets "
                   "where user_id = '{SHOP}'")
            .toInt();
    };
    const int dayLeft = one("select extract(epoch from to_timestamp(floor(extract(epoch from now()) / 86400) "
                            "* 86400) + interval '1 day' - now())::int")
                            .toInt();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"000000"})").body.trimmed(), "false");
        EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"000000"})").status, 423);
        if (round == 0) {
            EXPECT_LE(lockOfSessions(), 15 * 60) << "the owner's own typos: 15 minutes";
            su("update private.user_secrets set locked_until = now() - interval '1 second' "
               "where user_id = '{SHOP}'");
        } else {
            EXPECT_GE(lockOfSessions() + 2, dayLeft) << "the sessions' tenth wrong PIN: the day";
        }
    }
}

} // namespace
