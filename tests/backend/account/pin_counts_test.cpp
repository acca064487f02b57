// Where wrong PINs count. Checks inside the account's own sessions (the owner's and the staff's)
// share the account's count, and a staff sign-in never sets it back. Sign-ins count per account and
// client address: a stranger's guesses from elsewhere lock only the stranger's address, never the
// owner's sign-in nor its open session. Every wrong PIN counts toward the account's daily ceiling,
// past which only the addresses the account knows are tried with the PIN alone.
#include "account_world.h"

using namespace accounttest;

namespace {

QString shopLogin(const QString &pin)
{
    return QStringLiteral(R"({"username":"shop_a","pin":"%1"})").arg(pin);
}

class PinCounts : public AccountWorld
{
protected:
    // "<sessions' wrong tries>/<sessions' lock>/<sign-ins' wrong tries from here>/<lock here>",
    // here being the loopback address the plain calls come from.
    QString counts()
    {
        return one("select s.failed_attempts || '/' || coalesce(s.locked_until > now(), false) || '/' || "
                   "coalesce(t.failed, 0) || '/' || coalesce(t.locked_until > now(), false) "
                   "from private.user_secrets s left join private.pin_tries t "
                   "on t.user_id = s.user_id and t.address = '127.0.0.1' where s.user_id = '{SHOP}'");
    }
    Reply wrongVerify(const QString &who) { return rpc(who, "verify_pin", R"({"p_pin":"000000"})"); }
    // The end of the current UTC day, as the backend writes times.
    QString dayEnd()
    {
        return one("select to_jsonb(to_timestamp(floor(extract(epoch from now()) / 86400) * 86400) "
                   "+ interval '1 day') #>> '{}'");
    }
    QString sessions() { return one("select count(*) from auth.sessions where user_id = '{SHOP}'"); }
};

// Four wrong owner PINs from a staff session, a staff sign-in, and the fifth wrong PIN locks as
// five in a row would; the account's sessions and its sign-ins are then all refused.
TEST_F(PinCounts, AStaffSignInNeverSetsBackTheOwnersCount)
{
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const Reply r = wrongVerify("staff");
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.body.trimmed(), "false");
    }
    EXPECT_EQ(counts(), "4/false/0/false");

    const Reply staff = fn("anon", "login", shopLogin(QLatin1String(kStaffPin)));
    ASSERT_EQ(staff.status, 200) << staff.body.constData();
    EXPECT_EQ(staff.json().object().value(QLatin1String("mode")), "staff");
    EXPECT_EQ(counts(), "4/false/0/false") << "the staff PIN's right sign-in leaves the owner's count";

    const Reply fifth = wrongVerify("staff");
    EXPECT_EQ(fifth.status, 423) << fifth.body.constData();
    EXPECT_EQ(fifth.json().object().value(QLatin1String("message")), "account_locked");
    EXPECT_EQ(counts(), "0/true/0/false");
    // Locked by a session: no PIN is tested, the staff PIN's sign-in included.
    const Reply staffAgain = fn("anon", "login", shopLogin(QLatin1String(kStaffPin)));
    EXPECT_EQ(staffAgain.status, 423) << staffAgain.body.constData();
    EXPECT_EQ(errorOf(staffAgain), "account_locked");
    EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"123456"})").status, 423);
}

// Every check of the owner's PIN from a session counts together, whatever session sends it: the
// owner's verify_pin, the staff session's, the PIN change and the deletion request; staff sign-ins
// between them change nothing, and a wrong sign-in counts at its address instead.
TEST_F(PinCounts, EveryCheckOfTheOwnersPinInASessionCountsTowardsItsLock)
{
    EXPECT_EQ(wrongVerify("shop").body.trimmed(), "false");
    EXPECT_EQ(fn("anon", "login", shopLogin("000000")).status, 401);
    EXPECT_EQ(wrongVerify("staff").body.trimmed(), "false");
    EXPECT_EQ(fn("anon", "login", shopLogin(QLatin1String(kStaffPin))).status, 200);
    EXPECT_EQ(fn("shop", "change-pin", R"({"current_pin":"000000","new_pin":"222222"})").status, 401);
    EXPECT_EQ(fn("anon", "login", shopLogin(QLatin1String(kStaffPin))).status, 200);
    const Reply deletion = rpc("shop", "request_account_deletion", R"({"p_pin":"000000"})");
    EXPECT_EQ(deletion.body.trimmed(), "\"wrong_pin\"");
    EXPECT_EQ(counts(), "4/false/1/false");

    const Reply fifth = wrongVerify("staff");
    EXPECT_EQ(fifth.status, 423) << fifth.body.constData();
    EXPECT_EQ(one("select count(*) from private.account_deletions"), "0");
    EXPECT_EQ(counts(), "0/true/1/false");
}

// Wrong sign-ins count at their address: neither a session's right PIN nor the staff's right
// sign-in sets that count back, the fifth locks the sign-ins from there (the staff PIN's too),
// and the account's sessions and its sign-ins from elsewhere go on.
TEST_F(PinCounts, WrongSignInsLockTheirAddressOnly)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(errorOf(fn("anon", "login", shopLogin("000000"))), "pin_incorrect");
    EXPECT_EQ(counts(), "0/false/4/false");
    EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"123456"})").body.trimmed(), "true");
    EXPECT_EQ(fn("anon", "login", shopLogin(QLatin1String(kStaffPin))).status, 200);
    EXPECT_EQ(counts(), "0/false/4/false");

    const Reply fifth = fn("anon", "login", shopLogin("000000"));
    EXPECT_EQ(fifth.status, 423) << fifth.body.constData();
    EXPECT_EQ(errorOf(fifth), "account_locked");
    EXPECT_EQ(counts(), "0/false/0/true");
    EXPECT_EQ(fn("anon", "login", shopLogin(QLatin1String(kStaffPin))).status, 423);
    EXPECT_EQ(fn("anon", "login", shopLogin(QLatin1String(kShopPin))).status, 423);

    EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"123456"})").body.trimmed(), "true");
    const Reply elsewhere =
        fnAt(QStringLiteral("127.0.0.2"), "anon", "login", shopLogin(QLatin1String(kShopPin)));
    ASSERT_EQ(elsewhere.status, 200) << elsewhere.body.constData();
    EXPECT_EQ(elsewhere.json().object().value(QLatin1String("mode")), "owner");
    EXPECT_EQ(counts(), "0/false/0/true") << "the right PIN elsewhere leaves this address's lock";
}

// A sign-in sent by a client that still holds one of the account's sessions is a sign-in all the
// same: the staff PIN opens a staff session, and a wrong PIN counts at the address, not in the
// sessions' count.
TEST_F(PinCounts, ASignInFromInsideASessionIsASignIn)
{
    const Reply staff = fn("shop", "login", shopLogin(QLatin1String(kStaffPin)));
    ASSERT_EQ(staff.status, 200) << staff.body.constData();
    EXPECT_EQ(staff.json().object().value(QLatin1String("mode")), "staff");
    EXPECT_EQ(errorOf(fn("shop", "login", shopLogin("000000"))), "pin_incorrect");
    EXPECT_EQ(counts(), "0/false/1/false");
}

// A stranger who knows the username keeps guessing from its own address, lock after lock: the
// owner still signs in from its own, with either PIN, and its open session still unlocks.
TEST_F(PinCounts, AStrangersWrongPinsFromElsewhereLeaveTheOwnerIn)
{
    const QString stranger = QStringLiteral("127.0.0.21");
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        const Reply r = fnAt(stranger, "anon", "login", shopLogin(QStringLiteral("00000%1").arg(i)));
        EXPECT_EQ(r.status, i < 5 ? 401 : 423) << r.body.constData();
    }
    EXPECT_EQ(fnAt(stranger, "anon", "login", shopLogin(QLatin1String(kShopPin))).status, 423)
        << "its own address stays locked";

    const Reply unlock = rpc("shop", "verify_pin", R"({"p_pin":"123456"})");
    EXPECT_EQ(unlock.status, 200) << unlock.body.constData();
    EXPECT_EQ(unlock.body.trimmed(), "true");
    const Reply owner = fn("anon", "login", shopLogin(QLatin1String(kShopPin)));
    ASSERT_EQ(owner.status, 200) << owner.body.constData();
    EXPECT_EQ(owner.json().object().value(QLatin1String("mode")), "owner");
    const Reply staff = fn("anon", "login", shopLogin(QLatin1String(kStaffPin)));
    ASSERT_EQ(staff.status, 200) << staff.body.constData();
    EXPECT_EQ(staff.json().object().value(QLatin1String("mode")), "staff");
    EXPECT_EQ(counts(), "0/false/0/false");
    EXPECT_EQ(one("select failed || '/' || (locked_until > now()) from private.pin_tries "
                  "where user_id = '{SHOP}' and address = '127.0.0.21'"),
              "0/true");
}

// Guessing across many addresses stops at the day's ceiling of 20 wrong PINs: past it an address
// the account does not know must bring the code mailed to the account's address and its PIN is not
// tried without it, while the owner's known address and its session go on; a lock reached there
// lasts 15 minutes, and then that address too asks for the mailed code for the rest of the day.
TEST_F(PinCounts, GuessesFromManyAddressesStopAtTheDaysCeiling)
{
    // The name's own count of sign-ins (20 in 15 minutes, which the right PIN passes anyway) is
    // set aside as the quarters of an hour between a patient guesser's tries would.
    const auto quarterLater = [&] {
        su("delete from private.rate_counters where bucket = 'login:username'");
    };
    ASSERT_EQ(fn("anon", "login", shopLogin(QLatin1String(kShopPin))).status, 200) << "a known address";
    for (int a = 0; a < 5; ++a) {
        quarterLater();
        for (int i = 0; i < 4; ++i) {
            const QString from = QStringLiteral("127.0.0.%1").arg(40 + a);
            const Reply r = fnAt(from, "anon", "login", shopLogin(QStringLiteral("00000%1").arg(i)));
            EXPECT_EQ(r.status, 401) << from.toStdString() << " " << r.body.constData();
        }
    }
    quarterLater();

    const QString before = sessions();
    const Reply asked =
        fnAt(QStringLiteral("127.0.0.50"), "anon", "login", shopLogin(QLatin1String(kShopPin)));
    EXPECT_EQ(asked.status, 403) << asked.body.constData();
    EXPECT_EQ(errorOf(asked), "email_code_required");
    EXPECT_EQ(sessions(), before) << "not even the right PIN is tried there without the code";
    EXPECT_EQ(one("select count(*) from private.pin_tries where address = '127.0.0.50'"), "0");

    const Reply owner = fn("anon", "login", shopLogin(QLatin1String(kShopPin)));
    ASSERT_EQ(owner.status, 200) << owner.body.constData();
    EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"123456"})").body.trimmed(), "true");

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fn("anon", "login", shopLogin("000000")).status, 401);
    const Reply fifth = fn("anon", "login", shopLogin("000000"));
    EXPECT_EQ(fifth.status, 423) << fifth.body.constData();
    const QDateTime until = isoTime(fifth.json().object().value(QLatin1String("locked_until")).toString());
    ASSERT_TRUE(until.isValid()) << fifth.body.constData();
    EXPECT_LE(until, QDateTime::currentDateTimeUtc().addSecs(15 * 60 + 60)) << "15 minutes, not the day";
    EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"123456"})").body.trimmed(), "true")
        << "the open session still unlocks";

    su("update private.pin_tries set locked_until = now() - interval '1 second' where user_id = '{SHOP}'");
    const Reply after = fn("anon", "login", shopLogin(QLatin1String(kShopPin)));
    EXPECT_EQ(after.status, 403) << after.body.constData();
    EXPECT_EQ(errorOf(after), "email_code_required") << "five wrong PINs from there today";
}

} // namespace
