// PIN recovery by e-mail belongs to whoever asks from its own address: a reset code is the
// account's and the asking address's, so a stranger naming the username from elsewhere neither
// kills, replaces nor out-counts the owner's code. Guessing across addresses is held by the
// account's daily ceiling of wrong codes, past which only addresses with few wrong codes are tested.
#include "account_world.h"

using namespace accounttest;

namespace {

const QString kOwnerAt = QStringLiteral("127.0.0.2");
const QString kStrangerAt = QStringLiteral("127.0.0.66");

class ResetCodes : public AccountWorld
{
protected:
    Reply ask(const QString &from)
    {
        return fnAt(from, "anon", "send-email-otp", R"({"mode":"reset","username":"shop_a"})");
    }
    Reply check(const QString &from, const QString &code)
    {
        return fnAt(from, "anon", "verify-email-otp",
                    QStringLiteral(R"({"mode":"reset","username":"shop_a","code":"%1","check_only":true})")
                        .arg(code));
    }
    Reply reset(const QString &from, const QString &code)
    {
        return fnAt(from, "anon", "verify-email-otp",
                    QStringLiteral(R"({"mode":"reset","username":"shop_a","code":"%1","new_pin":"777777"})")
                        .arg(code));
    }
    // The owner's code, asked from its own address.
    QString ownersCode()
    {
        const Reply sent = ask(kOwnerAt);
        EXPECT_EQ(sent.status, 200) << sent.body.constData();
        const QString code = newestCode(QStringLiteral("shop_a"));
        EXPECT_EQ(code.size(), 6);
        return code;
    }
    // A minute later: every code may be asked again.
    void aMinuteLater() { su("update private.email_codes set next_resend_at = now() - interval '1 second'"); }
    // A six-digit code that is none of `codes`.
    static QString noneOf(const QStringList &codes)
    {
        for (int i = 0;; ++i) {
            const QString candidate = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            if (!codes.contains(candidate))
                return candidate;
        }
    }
    void expectSignsIn(const QString &code)
    {
        const Reply r = reset(kOwnerAt, code);
        ASSERT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(claimsOf(accessTokenOf(r.json().object().value(QLatin1String("refresh_token")).toString()))
                      .value(QLatin1String("sub")),
                  idOf("shop"));
        EXPECT_EQ(fn("anon", "login", R"({"username":"shop_a","pin":"777777"})").status, 200);
    }
};

// Wrong codes from elsewhere are tried against the code asked there, never the owner's: without a
// code of its own the stranger has nothing to try, and with one it kills only its own.
TEST_F(ResetCodes, AStrangersWrongCodesLeaveTheOwnersCode)
{
    const QString code = ownersCode();
    const QString wrong = noneOf({code});
    for (int i = 0; i < 5; ++i) {
        const Reply r = check(kStrangerAt, wrong);
        EXPECT_EQ(r.status, 404) << i << r.body.constData();
        EXPECT_EQ(errorOf(r), "no_code");
    }

    aMinuteLater();
    const Reply own = ask(kStrangerAt);
    ASSERT_EQ(own.status, 200) << own.body.constData();
    const QString strangers = newestCode(QStringLiteral("shop_a"));
    const QString neither = noneOf({code, strangers});
    for (int left = 4; left >= 0; --left) {
        const Reply r = check(kStrangerAt, neither);
        EXPECT_EQ(errorOf(r), "wrong_code") << r.body.constData();
        EXPECT_EQ(r.json().object().value(QLatin1String("attempts_left")), left);
    }
    EXPECT_EQ(errorOf(check(kStrangerAt, strangers)), "too_many_attempts") << "its own code is dead";

    expectSignsIn(code);
    EXPECT_EQ(one("select count(*) from private.email_codes where consumed_at is null"), "0")
        << "a new PIN ends every reset code";
}

// A request from elsewhere after the minute's wait makes a code of its own: the owner's code and
// its queued mail stay, and each address waits its own minute.
TEST_F(ResetCodes, AStrangersNewCodeLeavesTheOwnersCode)
{
    const QString code = ownersCode();
    EXPECT_EQ(ask(kStrangerAt).status, 200) << "no wait behind the owner's code";
    for (const QString &from : {kStrangerAt, kOwnerAt}) {
        const Reply soon = ask(from);
        EXPECT_EQ(soon.status, 429) << "each address waits its own minute: " << soon.body.constData();
    }
    for (int i = 0; i < 3; ++i) {
        aMinuteLater();
        const Reply r = ask(kStrangerAt);
        EXPECT_EQ(r.status, 200) << i << r.body.constData();
    }
    EXPECT_EQ(one("select string_agg(status, ',' order by id) from private.mail_outbox "
                  "where body like '%' || $1 || '%'",
                  {code}),
              "queued")
        << "the owner's mail is not replaced";
    expectSignsIn(code);
}

// Checks naming the owner from elsewhere spend that address's count of checks, not the name's.
TEST_F(ResetCodes, ChecksNamingTheOwnerFromElsewhereLeaveItsOwn)
{
    QStringList outcomes;
    for (int i = 0; i < 31; ++i)
        outcomes << errorOf(check(kStrangerAt, QStringLiteral("000000")));
    EXPECT_EQ(outcomes.count(QStringLiteral("no_code")), 30) << outcomes.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(outcomes.last(), "rate_limited");

    const QString code = ownersCode();
    const Reply checked = check(kOwnerAt, code);
    EXPECT_EQ(checked.status, 200) << checked.body.constData();
    expectSignsIn(code);
}

// Past the account's 20 wrong codes of the day, from any addresses, an address that has sent three
// wrong codes is refused untested until the day ends, while others are still tested: the owner,
// asking from its own address, still gets in, a typo included.
TEST_F(ResetCodes, PastTheDailyCeilingOnlyAddressesWithFewWrongCodesAreTested)
{
    const auto strangerAt = [](int i) { return QStringLiteral("127.0.0.%1").arg(70 + i); };
    const auto guess = [&](const QString &from) {
        aMinuteLater();
        EXPECT_EQ(ask(from).status, 200);
        const QString wrong = noneOf({newestCode(QStringLiteral("shop_a"))});
        QStringList out;
        for (int i = 0; i < 5; ++i)
            out << errorOf(check(from, wrong));
        return out.join(QLatin1Char(','));
    };
    const QString five = QStringLiteral("wrong_code,wrong_code,wrong_code,wrong_code,wrong_code");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(guess(strangerAt(i)), five) << i;
    EXPECT_EQ(one("select hits from private.rate_counters where bucket = 'reset_wrong:account'"), "20");

    // Past the ceiling: the addresses that guessed are refused untested, a new one tries three.
    EXPECT_EQ(guess(strangerAt(0)).count(QStringLiteral("rate_limited")), 5);
    EXPECT_EQ(guess(strangerAt(4)), "wrong_code,wrong_code,wrong_code,rate_limited,rate_limited");
    const Reply refused = check(strangerAt(4), QStringLiteral("000000"));
    EXPECT_EQ(refused.status, 429);
    const int retryIn = refused.json().object().value(QLatin1String("retry_in")).toInt();
    const int dayLeft = one("select extract(epoch from to_timestamp(floor(extract(epoch from now()) / 86400) "
                            "* 86400) + interval '1 day' - now())::int")
                            .toInt();
    EXPECT_GE(retryIn + 1, dayLeft) << "until the day ends";
    EXPECT_LE(retryIn, dayLeft + 60);
    EXPECT_EQ(one("select hits from private.rate_counters where bucket = 'reset_wrong:account'"), "23");

    const QString code = ownersCode();
    EXPECT_EQ(errorOf(check(kOwnerAt, noneOf({code}))), "wrong_code") << "a typo is still tested";
    expectSignsIn(code);
}

} // namespace
