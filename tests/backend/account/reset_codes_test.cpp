// PIN recovery by e-mail belongs to whoever asks: a reset code is the account's and the asking
// address's, or the asking client's when it binds the code to a request id of its own, so a
// stranger naming the username, from elsewhere or from the owner's own address, neither kills,
// replaces nor out-counts the owner's code, and the address's counts never refuse the right code.
// Guessing across addresses is held by the account's daily ceiling of wrong codes, past which each
// code is tested once.
#include "account_world.h"

using namespace accounttest;

namespace {

const QString kOwnerAt = QStringLiteral("127.0.0.2");
const QString kStrangerAt = QStringLiteral("127.0.0.66");
// The request ids the owner's and a stranger's clients bind their codes to.
const QString kOwnRequest = QStringLiteral("owner-request-0123456789abcdef0123456789");
const QString kOtherRequest = QStringLiteral("stranger-request-0123456789abcdef01234567");

class ResetCodes : public AccountWorld
{
protected:
    // A reset body for shop_a with `more` keys, and the request id when one is given.
    static QString body(const QString &more, const QString &request)
    {
        return QStringLiteral(R"({"mode":"reset","username":"shop_a"%1%2})")
            .arg(more, request.isEmpty() ? QString() : QStringLiteral(R"(,"request":"%1")").arg(request));
    }
    Reply ask(const QString &from, const QString &request = {})
    {
        return fnAt(from, "anon", "send-email-otp", body({}, request));
    }
    Reply check(const QString &from, const QString &code, const QString &request = {})
    {
        return fnAt(from, "anon", "verify-email-otp",
                    body(QStringLiteral(R"(,"code":"%1","check_only":true)").arg(code), request));
    }
    Reply reset(const QString &from, const QString &code, const QString &request = {})
    {
        return fnAt(from, "anon", "verify-email-otp",
                    body(QStringLiteral(R"(,"code":"%1","new_pin":"777777")").arg(code), request));
    }
    // The owner's code, asked from its own address.
    QString ownersCode(const QString &from = kOwnerAt, const QString &request = {})
    {
        const Reply sent = ask(from, request);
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
    void expectSignsIn(const QString &code, const QString &from = kOwnerAt, const QString &request = {})
    {
        const Reply r = reset(from, code, request);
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

// Past the account's 20 wrong codes of the day, from any addresses, a code is tested once: its
// first wrong try ends it, so each further guess costs a code mailed to the owner. Nothing closes
// an address: the owner, even behind one that guessed, gets in with its right code, and a typo
// there costs it only a new code.
TEST_F(ResetCodes, PastTheDailyCeilingACodeIsTestedOnce)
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

    EXPECT_EQ(guess(strangerAt(0)),
              "wrong_code,too_many_attempts,too_many_attempts,too_many_attempts,too_many_attempts");
    const Reply last = check(strangerAt(0), QStringLiteral("000000"));
    EXPECT_EQ(last.status, 403) << last.body.constData();
    EXPECT_EQ(one("select hits from private.rate_counters where bucket = 'reset_wrong:account'"), "21");

    // The owner behind the address that guessed: a typo ends its code, the next code lets it in.
    aMinuteLater();
    const QString typo = ownersCode(strangerAt(0), kOwnRequest);
    const Reply wrong = check(strangerAt(0), noneOf({typo}), kOwnRequest);
    EXPECT_EQ(errorOf(wrong), "wrong_code") << wrong.body.constData();
    EXPECT_EQ(wrong.json().object().value(QLatin1String("attempts_left")), 0);
    EXPECT_EQ(errorOf(check(strangerAt(0), typo, kOwnRequest)), "too_many_attempts");
    aMinuteLater();
    const QString code = ownersCode(strangerAt(0), kOwnRequest);
    EXPECT_EQ(check(strangerAt(0), code, kOwnRequest).status, 200);
    expectSignsIn(code, strangerAt(0), kOwnRequest);
}

// Another client at the owner's address spends the hour's counts of code checks and of code
// requests, naming names that do not exist: the owner's request is still mailed, and its right
// code still passes and resets the PIN.
TEST_F(ResetCodes, OthersBehindTheOwnersAddressLeaveItsRecoveryOpen)
{
    for (int i = 0; i < 100; ++i)
        check(kOwnerAt, QStringLiteral("000000"));
    for (int i = 0; i < 30; ++i)
        fnAt(kOwnerAt, "anon", "send-email-otp",
             QStringLiteral(R"({"mode":"reset","username":"ghost_%1"})").arg(i));
    EXPECT_EQ(one("select string_agg(bucket || '=' || hits, ',' order by bucket) from private.rate_counters "
                  "where bucket in ('reset_send:address', 'reset_verify:address')"),
              "reset_send:address=30,reset_verify:address=100");

    const Reply asked = ask(kOwnerAt, kOwnRequest);
    ASSERT_EQ(asked.status, 200) << asked.body.constData();
    EXPECT_EQ(
        one("select count(*) from private.mail_outbox where to_address = $1", {QLatin1String(kShopEmail)}),
        "1");
    const QString code = newestCode(QStringLiteral("shop_a"));
    const Reply checked = check(kOwnerAt, code, kOwnRequest);
    EXPECT_EQ(checked.status, 200) << checked.body.constData();
    // A wrong code past the counts tells nothing but still counts on the code.
    EXPECT_EQ(errorOf(check(kOwnerAt, noneOf({code}), kOwnRequest)), "rate_limited");
    EXPECT_EQ(one("select attempts from private.email_codes"), "1");
    expectSignsIn(code, kOwnerAt, kOwnRequest);
}

// A code bound to the owner's request id is out of reach of a client sharing the owner's address:
// its requests, with or without an id of its own, make other codes, and its wrong checks end only
// those; a check naming another id finds no code.
TEST_F(ResetCodes, AClientSharingTheOwnersAddressNeitherReplacesNorEndsItsCode)
{
    const QString code = ownersCode(kOwnerAt, kOwnRequest);
    for (const QString &request : {QString(), kOtherRequest}) {
        aMinuteLater();
        ASSERT_EQ(ask(kOwnerAt, request).status, 200);
        const QString wrong = noneOf({code, newestCode(QStringLiteral("shop_a"))});
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(errorOf(check(kOwnerAt, wrong, request)), "wrong_code") << i;
        EXPECT_EQ(errorOf(check(kOwnerAt, wrong, request)), "too_many_attempts");
    }
    EXPECT_EQ(errorOf(check(kOwnerAt, code, QStringLiteral("another-id-0123456789abcdef0123456789"))),
              "no_code");
    EXPECT_EQ(errorOf(check(kOwnerAt, code)), "too_many_attempts") << "without an id: the address's own code";
    EXPECT_EQ(one("select string_agg(status, ',') from private.mail_outbox where body like '%' || $1 || '%'",
                  {code}),
              "queued")
        << "the owner's mail is not replaced";
    EXPECT_EQ(check(kOwnerAt, code, kOwnRequest).status, 200);
    expectSignsIn(code, kOwnerAt, kOwnRequest);
}

// A stranger with as many addresses as it likes, each asking codes with request ids of its own and
// guessing each, by the reset's check or by a sign-in past the PIN ceiling: the account's mailed
// codes from addresses it does not know are 10 a day, so the guesses tested are 20 (4 codes of 5)
// and one on each of the 6 others, and the owner's mailbox gets 10 mails. The owner, at the
// address it signs in from, still gets its code and its way in.
TEST_F(ResetCodes, GuessesAndMailsAreBoundedPerAccountWhateverTheAddresses)
{
    for (const char *path : {"reset check", "sign-in"}) {
        SCOPED_TRACE(path);
        SetUp();
        const bool signIn = QLatin1String(path) == QLatin1String("sign-in");
        ASSERT_EQ(fnAt(kOwnerAt, "anon", "login", R"({"username":"shop_a","pin":"123456"})").status, 200);
        if (signIn) {
            // The day's ceiling of wrong PINs: sign-ins from elsewhere ask for the mailed code.
            for (int i = 0; i < 20; ++i)
                fnAt(QStringLiteral("127.0.0.%1").arg(41 + i / 5), "anon", "login",
                     R"({"username":"shop_a","pin":"000000"})");
            ASSERT_EQ(one("select hits from private.rate_counters where bucket = 'pin_wrong:account'"), "20");
        }
        const auto guess = [&](const QString &from, const QString &code, const QString &request) {
            if (!signIn)
                return check(from, code, request);
            return fnAt(from, "anon", "login",
                        QStringLiteral(R"({"username":"shop_a","pin":"000000","code":"%1","request":"%2"})")
                            .arg(code, request));
        };
        const QString mailsBefore =
            one("select count(*) from private.mail_outbox where to_address = $1", {QLatin1String(kShopEmail)});
        int codes = 0;
        for (int a = 0; a < 8; ++a) {
            const QString from = QStringLiteral("127.0.1.%1").arg(10 + a);
            for (int i = 0; i < 5; ++i) {
                const QString request = QStringLiteral("stranger-%1-%2-0123456789abcdef0123456789").arg(a).arg(i);
                aMinuteLater();
                const QString newest = newestCode(QStringLiteral("shop_a"));
                const Reply sent = ask(from, request);
                if (sent.status != 200 || newestCode(QStringLiteral("shop_a")) == newest)
                    continue;
                ++codes;
                const QString wrong = noneOf({newestCode(QStringLiteral("shop_a"))});
                for (int t = 0; t < 5; ++t)
                    guess(from, wrong, request);
            }
        }
        EXPECT_EQ(codes, 10);
        EXPECT_EQ(one("select hits from private.rate_counters where bucket = 'reset_wrong:account'"), "26")
            << "the guesses tested";
        EXPECT_EQ(one("select count(*) from private.mail_outbox where to_address = $1", {QLatin1String(kShopEmail)})
                      .toInt(),
                  mailsBefore.toInt() + 10);

        // The owner at its known address: a code of its own, and in with it.
        aMinuteLater();
        const QString code = ownersCode(kOwnerAt, kOwnRequest);
        if (signIn) {
            const Reply in = fnAt(QStringLiteral("127.0.1.99"), "anon", "login",
                                  QStringLiteral(R"({"username":"shop_a","pin":"123456","code":"%1","request":"%2"})")
                                      .arg(code, kOwnRequest));
            EXPECT_EQ(in.status, 200) << in.body.constData();
        } else {
            expectSignsIn(code, kOwnerAt, kOwnRequest);
        }
    }
}

} // namespace
