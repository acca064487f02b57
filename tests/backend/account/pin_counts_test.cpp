// The owner's PIN and the staff PIN count their wrong tries apart: a staff member's right sign-in
// never sets back the owner's count, so wrong owner PINs from a staff session reach the lock-out;
// every check of the owner's PIN from any session counts; the staff PIN locks on its own.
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
    // "<owner's wrong tries>/<owner locked>/<staff's wrong tries>/<staff locked>"
    QString counts()
    {
        return one("select failed_attempts || '/' || coalesce(locked_until > now(), false) || '/' || "
                   "staff_failed_attempts || '/' || coalesce(staff_locked_until > now(), false) "
                   "from private.user_secrets where user_id = '{SHOP}'");
    }
    Reply wrongVerify(const QString &who) { return rpc(who, "verify_pin", R"({"p_pin":"000000"})"); }
};

// The hostile round: four wrong owner PINs from a staff session, a staff sign-in, and the
// fifth wrong PIN locks as five in a row would.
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
    // Locked: no PIN is tested, the staff PIN's sign-in included.
    const Reply staffAgain = fn("anon", "login", shopLogin(QLatin1String(kStaffPin)));
    EXPECT_EQ(staffAgain.status, 423) << staffAgain.body.constData();
    EXPECT_EQ(errorOf(staffAgain), "account_locked");
    EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"123456"})").status, 423);
}

// Every check of the owner's PIN counts, whatever session sends it: a sign-in, the staff session's
// verify_pin, the owner's PIN change and deletion request; staff sign-ins between them change
// nothing.
TEST_F(PinCounts, EveryCheckOfTheOwnersPinCountsTowardsItsLock)
{
    EXPECT_EQ(fn("anon", "login", shopLogin("000000")).status, 401);
    EXPECT_EQ(wrongVerify("staff").body.trimmed(), "false");
    EXPECT_EQ(fn("anon", "login", shopLogin(QLatin1String(kStaffPin))).status, 200);
    EXPECT_EQ(fn("shop", "change-pin", R"({"current_pin":"000000","new_pin":"222222"})").status, 401);
    EXPECT_EQ(fn("anon", "login", shopLogin(QLatin1String(kStaffPin))).status, 200);
    const Reply deletion = rpc("shop", "request_account_deletion", R"({"p_pin":"000000"})");
    EXPECT_EQ(deletion.body.trimmed(), "\"wrong_pin\"");
    EXPECT_EQ(counts(), "4/false/0/false");

    const Reply fifth = wrongVerify("staff");
    EXPECT_EQ(fifth.status, 423) << fifth.body.constData();
    EXPECT_EQ(one("select count(*) from private.account_deletions"), "0");
    EXPECT_EQ(counts(), "0/true/0/false");
}

// The owner's right PIN sets back the owner's count only; wrong sign-ins lock the staff PIN on its
// own, the owner still signs in, and a new staff PIN starts afresh.
TEST_F(PinCounts, TheStaffPinLocksApart)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(errorOf(fn("anon", "login", shopLogin("000000"))), "pin_incorrect");
    EXPECT_EQ(counts(), "4/false/4/false") << "a wrong sign-in tried both PINs";
    EXPECT_EQ(rpc("shop", "verify_pin", R"({"p_pin":"123456"})").body.trimmed(), "true");
    EXPECT_EQ(counts(), "0/false/4/false");

    const Reply fifth = fn("anon", "login", shopLogin("000000"));
    EXPECT_EQ(fifth.status, 423) << fifth.body.constData();
    EXPECT_EQ(errorOf(fifth), "account_locked");
    EXPECT_EQ(counts(), "1/false/0/true");
    const Reply staff = fn("anon", "login", shopLogin(QLatin1String(kStaffPin)));
    EXPECT_EQ(staff.status, 423) << "the staff PIN is not tried while locked";
    EXPECT_EQ(counts(), "2/false/0/true") << "it was a wrong owner PIN all the same";
    const Reply owner = fn("anon", "login", shopLogin(QLatin1String(kShopPin)));
    ASSERT_EQ(owner.status, 200) << owner.body.constData();
    EXPECT_EQ(owner.json().object().value(QLatin1String("mode")), "owner");
    EXPECT_EQ(counts(), "0/false/0/true");

    const Reply changed = rpc("shop", "set_staff_pin", R"({"p_owner_pin":"123456","p_staff_pin":"777777"})");
    EXPECT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(counts(), "0/false/0/false");
    const Reply newStaff = fn("anon", "login", shopLogin("777777"));
    ASSERT_EQ(newStaff.status, 200) << newStaff.body.constData();
    EXPECT_EQ(newStaff.json().object().value(QLatin1String("mode")), "staff");
}

} // namespace
