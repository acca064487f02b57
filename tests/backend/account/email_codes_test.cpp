// E-mail codes: mailed through the outbox in the account's language, verified once, counted per
// wrong try, resent no sooner than a minute; PIN recovery before sign-in.
#include "account_world.h"

using namespace accounttest;

namespace {

// `more` is pasted as it is before the closing brace, so it must be empty or start with a comma,
// as ,"check_only":true does. The three values are put in by one arg() call, so a % inside one of
// them is not taken for another placeholder.
QString codeBody(const QString &mode, const QString &code, const QString &more = {})
{
    return QStringLiteral(R"({"mode":"%1","code":"%2"%3})").arg(mode, code, more);
}

// A six-digit code that is not `code`.
QString otherThan(const QString &code)
{
    // One fixed wrong code would be the right one now and then; switching to 000001 when the code
    // is 000000 makes the guess wrong every time.
    return code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
}

} // namespace

TEST_F(AccountWorld, TheMailedCodeVerifiesTheNewAddressOnce)
{
    const Reply sent = fn("cust", "send-email-otp", R"({"mode":"verify","email":"  Me@Example.COM "})");
    ASSERT_EQ(sent.status, 200) << sent.body.constData();
    EXPECT_EQ(sent.json().object(), (QJsonObject{{"next_retry_in", 60}}));

    const QJsonArray mails = testsupport::Backend::instance().mailOutbox(QStringLiteral("cust"));
    // This stops the test on an empty outbox, since at(0) below needs an element.
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject mail = mails.at(0).toObject();
    EXPECT_EQ(mail.value(QLatin1String("to")), "me@example.com");
    EXPECT_EQ(mail.value(QLatin1String("language")), "ar");
    EXPECT_TRUE(mail.value(QLatin1String("subject")).toString().contains(QStringLiteral("رمز التحقق")));
    const QString code = newestCode(QStringLiteral("cust"));
    ASSERT_EQ(code.size(), 6) << mail.value(QLatin1String("body")).toString().toStdString();
    // In the pattern the underscore stands for any one character, so each bcrypt variant letter
    // passes, while $10$ fixes the cost. The first half makes sure that the code itself is not
    // what is stored.
    EXPECT_EQ(one("select code_hash <> $1 and code_hash like '$2_$10$%' from private.email_codes", {code}),
              "true")
        << "stored as a bcrypt hash";
    // The column is null until an address is verified; coalesce turns that into "-" so that it can
    // be compared as text.
    EXPECT_EQ(one("select coalesce(email, '-') from users where id = '{CUST}'"), "-")
        << "not before it is verified";

    const Reply verified = fn("cust", "verify-email-otp", codeBody("verify", code));
    ASSERT_EQ(verified.status, 200) << verified.body.constData();
    // Success is an empty object, so a client has to read the new state from the profile, as is
    // done next.
    EXPECT_EQ(verified.json().object(), QJsonObject());
    const QJsonObject profile = rpc("cust", "get_my_profile").json().object();
    EXPECT_EQ(profile.value(QLatin1String("email")), "me@example.com");
    EXPECT_EQ(profile.value(QLatin1String("email_verified")), true);
    EXPECT_EQ(profile.value(QLatin1String("onboarding_completed")), true);

    // A used code answers no_code and not wrong_code: nothing is left to try against, so no
    // attempt is counted either.
    EXPECT_EQ(errorOf(fn("cust", "verify-email-otp", codeBody("verify", code))), "no_code") << "used up";
}

TEST_F(AccountWorld, MailsAreWrittenInTheAccountsLanguage)
{
    // The language is set on the account and the request comes from a signed-out caller, so the
    // mail's language can only come from the account that the username names.
    su("update users set language = 'fr' where id = '{SHOP}'");
    ASSERT_EQ(fn("anon", "send-email-otp", R"({"mode":"reset","username":"shop_a"})").status, 200);
    const QJsonObject mail =
        testsupport::Backend::instance().mailOutbox(QStringLiteral("shop_a")).at(0).toObject();
    EXPECT_EQ(mail.value(QLatin1String("to")), kShopEmail);
    EXPECT_EQ(mail.value(QLatin1String("purpose")), "reset");
    EXPECT_EQ(mail.value(QLatin1String("language")), "fr");
    EXPECT_TRUE(mail.value(QLatin1String("subject")).toString().contains(QStringLiteral("code PIN")));
    EXPECT_TRUE(mail.value(QLatin1String("body")).toString().contains(newestCode(QStringLiteral("shop_a"))));
}

TEST_F(AccountWorld, ANewCodeWaitsAMinuteAndReplacesTheOldOne)
{
    // No address is given, so the code goes to the one the account already has.
    ASSERT_EQ(fn("shop", "send-email-otp", R"({"mode":"verify"})").status, 200);
    const QString first = newestCode(QStringLiteral("shop_a"));

    const Reply again = fn("shop", "send-email-otp", R"({"mode":"verify"})");
    EXPECT_EQ(again.status, 429) << again.body.constData();
    EXPECT_EQ(errorOf(again), "rate_limited");
    const int wait = again.json().object().value(QLatin1String("retry_in")).toInt();
    // The wait counts down from 60, and up to four seconds may pass between the two calls before
    // this fails.
    EXPECT_GT(wait, 55);
    EXPECT_LE(wait, 60);
    // The refused request must not have mailed anything, or the wait would not limit what a
    // mailbox receives.
    EXPECT_EQ(testsupport::Backend::instance().mailOutbox(QStringLiteral("shop_a")).size(), 1);

    // A minute later.
    su("update private.email_codes set next_resend_at = now() - interval '1 second'");
    ASSERT_EQ(fn("shop", "send-email-otp", R"({"mode":"verify"})").status, 200);
    const QString second = newestCode(QStringLiteral("shop_a"));
    // Two codes can be equal by chance. The old one would then be right and would use up the code
    // that the next line needs, so this check is skipped in that case.
    if (second != first)
        EXPECT_EQ(errorOf(fn("shop", "verify-email-otp", codeBody("verify", first))), "wrong_code");
    // One wrong try does not spoil the code: it still verifies as long as attempts are left.
    EXPECT_EQ(fn("shop", "verify-email-otp", codeBody("verify", second)).status, 200);
}

TEST_F(AccountWorld, FiveWrongTriesThenTheCodeIsDead)
{
    ASSERT_EQ(fn("cust", "send-email-otp", R"({"mode":"verify","email":"c@example.com"})").status, 200);
    const QString code = newestCode(QStringLiteral("cust"));
    // The first wrong code leaves 4 tries and the fifth leaves 0. That fifth answer is still
    // wrong_code; too_many_attempts only comes with the sixth call.
    for (int left = 4; left >= 0; --left) {
        SCOPED_TRACE(left);
        const Reply r = fn("cust", "verify-email-otp", codeBody("verify", otherThan(code)));
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(errorOf(r), "wrong_code");
        EXPECT_EQ(r.json().object().value(QLatin1String("attempts_left")), left);
    }
    const Reply sixth = fn("cust", "verify-email-otp", codeBody("verify", code));
    EXPECT_EQ(errorOf(sixth), "too_many_attempts") << "even the right code";
    // Read from the table, so the right code sent too late is known to have verified nothing,
    // whatever the answer said.
    EXPECT_EQ(one("select email_verified from users where id = '{CUST}'"), "false");
}

TEST_F(AccountWorld, ACodeLivesTenMinutes)
{
    ASSERT_EQ(fn("shop", "send-email-otp", R"({"mode":"verify"})").status, 200);
    // The lifetime is read from the two stored dates, so nothing has to wait ten minutes. Rounding
    // drops any fraction of a second before the comparison with 600.
    EXPECT_EQ(one("select round(extract(epoch from expires_at - created_at)) from private.email_codes"),
              "600");
    su("update private.email_codes set expires_at = now() - interval '1 second'");
    // The code sent is the right one, so the answer shows that expiry has its own error and is not
    // reported as a wrong code.
    EXPECT_EQ(
        errorOf(fn("shop", "verify-email-otp", codeBody("verify", newestCode(QStringLiteral("shop_a"))))),
        "code_expired");
}

TEST_F(AccountWorld, PinRecoveryChecksTheCodeWithoutUsingItThenSetsThePin)
{
    // Locked out, by a session and at this address, then recovering.
    su("update private.user_secrets set failed_attempts = 0, locked_until = now() + interval '10 minutes' "
       "where user_id = '{SHOP}'");
    su("insert into private.pin_tries (user_id, address, locked_until) "
       "values ('{SHOP}', '127.0.0.1', now() + interval '10 minutes')");
    const Reply sent = fn("anon", "send-email-otp", R"({"mode":"reset","username":"shop_a"})");
    ASSERT_EQ(sent.status, 200) << sent.body.constData();
    const QString code = newestCode(QStringLiteral("shop_a"));
    // The leading comma is what codeBody needs of its third argument; each call below adds its own
    // member after it.
    const QString who = QStringLiteral(R"(,"username":"shop_a")");

    // A check that cost nothing would let a caller try codes without limit before setting the PIN,
    // so check_only is charged like a real try: 4 of 5 are left.
    const Reply wrong =
        fn("anon", "verify-email-otp", codeBody("reset", otherThan(code), who + R"(,"check_only":true)"));
    EXPECT_EQ(errorOf(wrong), "wrong_code");
    EXPECT_EQ(wrong.json().object().value(QLatin1String("attempts_left")), 4)
        << "a checked code is counted too";
    // Run twice, because a single check could not show that the code survives it. The empty answer
    // also shows that a check alone opens no session.
    for (int i = 0; i < 2; ++i) {
        const Reply check =
            fn("anon", "verify-email-otp", codeBody("reset", code, who + R"(,"check_only":true)"));
        EXPECT_EQ(check.status, 200) << check.body.constData();
        EXPECT_EQ(check.json().object(), QJsonObject());
    }

    // Sent without check_only and with a new PIN, the same code is used up, the PIN is replaced
    // and the caller is signed in at once.
    const Reply reset =
        fn("anon", "verify-email-otp", codeBody("reset", code, who + R"(,"new_pin":"777777")"));
    ASSERT_EQ(reset.status, 200) << reset.body.constData();
    const QJsonObject answer = reset.json().object();
    EXPECT_EQ(answer.value(QLatin1String("user")).toObject().value(QLatin1String("id")), idOf("shop"));
    // The refresh token is turned into an access token and its claims are read, so the session is
    // known to be the shop's and not merely said to be.
    EXPECT_EQ(claimsOf(accessTokenOf(answer.value(QLatin1String("refresh_token")).toString()))
                  .value(QLatin1String("sub")),
              idOf("shop"));
    EXPECT_EQ(fn("anon", "login", R"({"username":"shop_a","pin":"777777"})").status, 200)
        << "lock-out cleared";
    EXPECT_EQ(fn("anon", "login", R"({"username":"shop_a","pin":"123456"})").status, 401);
    // The code went with the reset; otherwise whoever saw it could set the PIN again until it
    // expired.
    EXPECT_EQ(
        errorOf(fn("anon", "verify-email-otp", codeBody("reset", code, who + R"(,"new_pin":"888888")"))),
        "no_code");
}

TEST_F(AccountWorld, ReplacingAVerifiedAddressTakesTheOwnerPinAndAWeek)
{
    // The PIN is the only part that varies, so the two requests below differ in nothing else.
    const QString body = QStringLiteral(R"({"mode":"verify","email":"New@Example.com","pin":"%1"})");
    // The request comes from the owner's own session and still fails with the staff PIN, so
    // replacing a verified address depends on which PIN is typed and not just on who is signed in.
    EXPECT_EQ(errorOf(fn("shop", "send-email-otp", body.arg(QLatin1String(kStaffPin)))), "pin_incorrect")
        << "the owner's PIN only";
    const Reply sent = fn("shop", "send-email-otp", body.arg(QLatin1String(kShopPin)));
    ASSERT_EQ(sent.status, 200) << sent.body.constData();
    EXPECT_EQ(
        testsupport::Backend::instance().mailOutbox(QStringLiteral("shop_a")).at(0)[QLatin1String("to")],
        "new@example.com");
    // Asking for a code changes nothing on the account. Until the new address is verified the old
    // one stays, so a mistyped address cannot cut the owner off from recovery.
    EXPECT_EQ(one("select email from users where id = '{SHOP}'"), kShopEmail) << "kept until verified";
    ASSERT_EQ(fn("shop", "verify-email-otp", codeBody("verify", newestCode(QStringLiteral("shop_a")))).status,
              200);
    EXPECT_EQ(one("select email from users where id = '{SHOP}'"), "new@example.com");

    // Without this the next request would be refused for the minute between codes and would never
    // reach the rule under test.
    su("update private.email_codes set next_resend_at = now() - interval '1 second'");
    // The PIN is right this time, so only the age of the last change can refuse it.
    EXPECT_EQ(errorOf(fn("shop", "send-email-otp",
                         QStringLiteral(R"({"mode":"verify","email":"third@example.com","pin":"123456"})"))),
              "email_change_too_soon");
    // Addresses are compared without regard to case, so this is the current one and neither the
    // PIN nor the week applies.
    EXPECT_EQ(fn("shop", "send-email-otp", R"({"mode":"verify","email":"NEW@example.com"})").status, 200)
        << "the same address again needs no PIN";
}

// Codes cannot fill a mailbox or the outbox: one account asks a mailbox 5 codes an hour and 10 a
// day, and 10 a day in all; each refusal tells the wait. Another account's requests never spend
// them: a stranger asking codes for an address nobody has verified yet leaves its owner's own.
TEST_F(AccountWorld, CodesAreHeldPerMailboxAndPerAccount)
{
    // Pushes the minute between codes into the past before each request, so that only the hourly
    // and daily limits can refuse it.
    const auto ask = [&](const QString &who, const QString &address) {
        su("update private.email_codes set next_resend_at = now() - interval '1 second'");
        return fn(who, "send-email-otp", QStringLiteral(R"({"mode":"verify","email":"%1"})").arg(address));
    };
    // Checks the refusal and gives back its wait. It uses EXPECT because ASSERT returns without a
    // value and cannot stand in a lambda that returns one.
    const auto waitOf = [](const Reply &r) {
        EXPECT_EQ(r.status, 429) << r.body.constData();
        EXPECT_EQ(errorOf(r), "rate_limited");
        return r.json().object().value(QLatin1String("retry_in")).toInt();
    };
    const auto mailed = [&](const QString &address) {
        return one("select count(*) from private.mail_outbox where to_address = $1", {address});
    };
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ask("stranger", "victim@example.com").status, 200) << i;
    // The sixth request writes the same mailbox with capitals, so the count ignores case. The
    // codes were sent moments ago, so the wait is just under an hour.
    int wait = waitOf(ask("stranger", "Victim@Example.com"));
    EXPECT_GT(wait, 3000);
    EXPECT_LE(wait, 3600);
    EXPECT_EQ(ask("cust", "victim@example.com").status, 200) << "the owner's own budget";
    // Five for the stranger and one for the customer: the refused request mailed nothing.
    EXPECT_EQ(mailed("victim@example.com"), "6");

    // An hour later, five more; then the stranger's day for that mailbox is full.
    su("update private.email_code_sends set created_at = created_at - interval '61 minutes'");
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ask("stranger", "victim@example.com").status, 200) << i;
    // The two groups of five are now about 122 and 61 minutes old. The last hour is empty, so a
    // refusal can only come from the ten of the day.
    su("update private.email_code_sends set created_at = created_at - interval '61 minutes'");
    wait = waitOf(ask("stranger", "victim@example.com"));
    // The wait now runs until the oldest code leaves the day: about 86,400 less 7,320 seconds,
    // which is far beyond the hour that the other limit could ask for.
    EXPECT_GT(wait, 3600);
    EXPECT_LE(wait, 86400);
    EXPECT_EQ(mailed("victim@example.com"), "11");

    // An account's own day: 1 asked, 8 more to other mailboxes; its tenth, the owner's own code
    // for that mailbox, still goes and verifies it; then the day is spent.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(ask("cust", QStringLiteral("other%1@example.com").arg(i)).status, 200) << i;
    // One code before and eight just now make nine, so this is the tenth and the last that the
    // account may have today.
    const Reply own = ask("cust", "victim@example.com");
    ASSERT_EQ(own.status, 200) << own.body.constData();
    ASSERT_EQ(fn("cust", "verify-email-otp",
                 QStringLiteral(R"({"mode":"verify","code":"%1"})").arg(newestCode(QStringLiteral("cust"))))
                  .status,
              200);
    EXPECT_EQ(one("select email || ' ' || email_verified from users where id = '{CUST}'"),
              "victim@example.com true");
    // The eleventh request is refused although the address is now the account's own. The checks
    // are inside waitOf, so its result is not needed.
    waitOf(ask("cust", "victim@example.com"));
    // The 11 counted before plus the owner's tenth code; the last refusal added none.
    EXPECT_EQ(mailed("victim@example.com"), "12");
    EXPECT_EQ(fn("shop", "send-email-otp", R"({"mode":"verify"})").status, 200)
        << "another account's own count";
}

// A verified mailbox takes verify codes from its owner's account only, whatever case or tag the
// address is written with; the refusals are charged to the account and address that asked, and
// the owner's own codes still go.
TEST_F(AccountWorld, AVerifiedMailboxTakesVerifyCodesFromItsOwnerOnly)
{
    // One mailbox in three spellings: plain, with capitals, and with a tag and a leading space.
    // The loop takes them in turn, so each is tried at least three times.
    const char *written[] = {"shop@example.com", "SHOP@Example.com", " shop+korvani@example.com"};
    // Ten rounds are as many as an account may ask in a day, which the request for another address
    // after the loop depends on.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        su("update private.email_codes set next_resend_at = now() - interval '1 second'");
        const Reply r = fn("stranger", "send-email-otp",
                           QStringLiteral(R"({"mode":"verify","email":"%1"})").arg(QLatin1String(written[i % 3])));
        EXPECT_EQ(r.status, 409) << r.body.constData();
        EXPECT_EQ(errorOf(r), "email_in_use");
    }
    // A refusal neither mails nor stores a code, so the owner gets no unwanted mail and no code
    // exists that could be tried.
    EXPECT_EQ(one("select count(*) from private.mail_outbox"), "0");
    EXPECT_EQ(one("select count(*) from private.email_codes"), "0");
    // The address is free, so only the ten refusals can have spent the day: they are charged like
    // codes that were sent.
    const Reply spent = fn("stranger", "send-email-otp", R"({"mode":"verify","email":"own@example.com"})");
    EXPECT_EQ(errorOf(spent), "rate_limited") << "the stranger's day is spent";

    const Reply reset = fn("anon", "send-email-otp", R"({"mode":"reset","username":"shop_a"})");
    EXPECT_EQ(reset.status, 200) << reset.body.constData();
    // It follows the reset code at once and still passes, so the minute between codes is kept
    // apart for the two modes.
    const Reply verify = fn("shop", "send-email-otp", R"({"mode":"verify"})");
    EXPECT_EQ(verify.status, 200) << verify.body.constData();
    EXPECT_EQ(one("select count(*) from private.mail_outbox where to_address = $1", {QLatin1String(kShopEmail)}),
              "2");
}

// Reset codes are charged to the address that asks for them: requests naming the owner's username
// from elsewhere fill their own counts, not the owner's mailbox, account or username.
TEST_F(AccountWorld, ResetCodesAskedFromElsewhereLeaveTheOwnersOwn)
{
    const QString body = QStringLiteral(R"({"mode":"reset","username":"shop_a"})");
    QStringList outcomes;
    for (int i = 0; i < 12; ++i) {
        // Clears the minute's wait on every pass, so that the outcomes show only the limits
        // counted per address.
        su("update private.email_codes set next_resend_at = now() - interval '1 second'");
        const QJsonObject r = fnFrom(QStringLiteral("198.51.100.7"), QStringLiteral("send-email-otp"), body)
                                  .json()
                                  .object();
        // Reduces each answer to one word, so that the whole sequence can be compared at once. An
        // answer without an error reads as "sent" even if no mail went out, and the outbox count
        // below settles which it was.
        outcomes << (r.contains(QLatin1String("error")) ? r.value(QLatin1String("error")).toString()
                                                         : QStringLiteral("sent"));
    }
    // Five codes, then the mailbox's hour from that address is spent; past the name's ten requests
    // of the hour from there every name answers as a sent code, and nothing more is mailed.
    EXPECT_EQ(outcomes.join(QLatin1Char(',')), "sent,sent,sent,sent,sent,rate_limited,rate_limited,rate_"
                                               "limited,rate_limited,rate_limited,sent,sent");
    // Seven answers said "sent" but only five mails exist: the last two were given the usual
    // answer with nothing behind it.
    EXPECT_EQ(one("select count(*) from private.mail_outbox"), "5");

    su("update private.email_codes set next_resend_at = now() - interval '1 second'");
    // Sent from the tests' usual address, for which the twelve requests above have counted
    // nothing.
    const Reply own = fn("anon", "send-email-otp", body);
    ASSERT_EQ(own.status, 200) << own.body.constData();
    const QString code = newestCode(QStringLiteral("shop_a"));
    const Reply reset = fn("anon", "verify-email-otp",
                           QStringLiteral(R"({"mode":"reset","username":"shop_a","code":"%1","new_pin":"777777"})")
                               .arg(code));
    EXPECT_EQ(reset.status, 200) << reset.body.constData();
    su("update private.email_codes set next_resend_at = now() - interval '1 second'");
    // A verify code for the same mailbox still goes, so requests made from elsewhere in the
    // account's name did not use up its own day.
    EXPECT_EQ(fn("shop", "send-email-otp", R"({"mode":"verify"})").status, 200) << "the account's own count";
}

// Sub-addresses deliver to one mailbox: its cap counts the address without the "+tag", case
// folded, while each code is stored and mailed to the address as written.
TEST_F(AccountWorld, TheMailboxCapCountsTheMailboxNotTheWrittenAddress)
{
    QStringList outcomes;
    for (int i = 0; i < 12; ++i) {
        su("update private.email_codes set next_resend_at = now() - interval '1 second'");
        const Reply r = fn("stranger", "send-email-otp",
                           QStringLiteral(R"({"mode":"verify","email":"%1ox+%2@example.com"})")
                               .arg(i == 11 ? "B" : "b")
                               .arg(i));
        outcomes << (r.status == 200 ? QStringLiteral("sent") : errorOf(r));
        // A wait above 3000 seconds shows that the hourly limit refused the request and not the
        // minute between codes.
        if (r.status != 200)
            EXPECT_GT(r.json().object().value(QLatin1String("retry_in")).toInt(), 3000) << r.body.constData();
    }
    EXPECT_EQ(outcomes.join(QLatin1Char(',')),
              "sent,sent,sent,sent,sent,rate_limited,rate_limited,rate_limited,rate_limited,rate_limited,"
              "rate_limited,rate_limited");
    // The tags are kept here, so the shortened form is used for counting only and the mail goes
    // where it was asked for.
    EXPECT_EQ(one("select string_agg(to_address, ',' order by id) from private.mail_outbox"),
              "box+0@example.com,box+1@example.com,box+2@example.com,box+3@example.com,box+4@example.com");
    EXPECT_EQ(fn("stranger", "send-email-otp", R"({"mode":"verify","email":"box@example.com"})").status, 429);

    // Verified as written; the mailbox is then the stranger's.
    ASSERT_EQ(fn("stranger", "verify-email-otp", codeBody("verify", newestCode(QStringLiteral("stranger")))).status,
              200);
    EXPECT_EQ(one("select email from users where id = '{STRANGER}'"), "box+4@example.com");
    // Another tag of the same mailbox is refused to another account: ownership, like the limit,
    // goes by the mailbox and not by its spelling.
    EXPECT_EQ(errorOf(fn("cust", "send-email-otp", R"({"mode":"verify","email":"box+7@example.com"})")),
              "email_in_use");
}

// A mailbox is one whatever its written form: quoted and other unusual forms of an address are
// refused, and an address stored before in a quoted form is counted as its plain mailbox.
TEST_F(AccountWorld, UnusualFormsOfAnAddressAreRefused)
{
    const char *refused[] = {
        R"(\"box\"@example.org)",   R"(\"b ox\"@example.org)", R"(box@example.org.)",  R"(box@[192.0.2.1])",
        R"(box(note)@example.org)", R"(.box@example.org)",     R"(bo..x@example.org)", R"(box@exa_mple.org)",
        R"(box@localhost)",         R"(b\u00f4x@example.org)", R"(box@example.123)",   R"(box@-example.org)",
    };
    for (const char *address : refused) {
        SCOPED_TRACE(address);
        const Reply r = fn("stranger", "send-email-otp",
                           QStringLiteral(R"({"mode":"verify","email":"%1"})").arg(QLatin1String(address)));
        // There are twelve of them, more than the ten requests an account has in a day, and the
        // last is still answered email_invalid. A malformed address is thus refused before
        // anything is counted, and the valid request after the loop still passes.
        EXPECT_EQ(r.status, 400) << r.body.constData();
        EXPECT_EQ(errorOf(r), "email_invalid");
    }
    EXPECT_EQ(one("select count(*) from private.mail_outbox"), "0");
    // The counterpart of the list: inner dots, a tag, a hyphen and a digit in the domain are all
    // accepted, and the address is stored in lower case.
    const Reply plain =
        fn("stranger", "send-email-otp", R"({"mode":"verify","email":"Box.Name+shop@Mail.Example-1.org"})");
    ASSERT_EQ(plain.status, 200) << plain.body.constData();
    EXPECT_EQ(one("select to_address from private.mail_outbox"), "box.name+shop@mail.example-1.org");

    // Written straight into the table, because the function itself no longer lets such an address
    // in.
    su("update users set email = '\"box\"@example.org', email_verified = true where id = '{CUST}'");
    su("update private.email_codes set next_resend_at = now() - interval '1 second'");
    EXPECT_EQ(errorOf(fn("stranger", "send-email-otp", R"({"mode":"verify","email":"Box@example.org"})")),
              "email_in_use")
        << "the mailbox a quoted address names is the plain one";
}

// Past the day's unknown names from an address (one client's doing), another person behind that
// address still recovers a forgotten PIN: a reset code goes to the account's own mailbox within its
// budgets, and the right code passes. Every name answers alike, so nothing tells which exist.
TEST_F(AccountWorld, PinRecoveryStaysOpenBehindAnAddressPastItsUnknownNames)
{
    const QString shared = QStringLiteral("127.0.0.31");
    // The window starts at midnight UTC: the seconds since 1970 are rounded down to a multiple of
    // 86,400. With 299 hits, one more unknown name reaches 300, so the test can cross the limit
    // with a single call.
    su("insert into private.rate_counters (bucket, subject, window_start, hits) "
       "values ('unknown_username:address', '127.0.0.31', "
       "to_timestamp(floor(extract(epoch from now()) / 86400) * 86400), 299)");
    // This name is the 300th and is still answered. From then on the address is refused even for a
    // name that exists, as the next call shows.
    EXPECT_EQ(fnAt(shared, "anon", "check-username", R"({"username":"nobody_1"})").status, 200);
    EXPECT_EQ(fnAt(shared, "anon", "check-username", R"({"username":"shop_a"})").status, 429)
        << "the address's day of lookups is spent";
    // The same kind of request from the usual address passes, so the count belongs to the address
    // and not to the function.
    EXPECT_EQ(fn("anon", "check-username", R"({"username":"nobody_2"})").status, 200)
        << "elsewhere it is not";

    const QJsonObject sentAnswer{{"next_retry_in", 60}};
    const Reply sent = fnAt(shared, "anon", "send-email-otp", R"({"mode":"reset","username":"shop_a"})");
    ASSERT_EQ(sent.status, 200) << sent.body.constData();
    EXPECT_EQ(sent.json().object(), sentAnswer);
    // Both must give exactly the answer of a real sending, or a caller could learn which names
    // exist and which have an address.
    for (const char *name : {"nobody_3", "cust"}) {
        SCOPED_TRACE(name);
        const Reply r = fnAt(shared, "anon", "send-email-otp",
                             QStringLiteral(R"({"mode":"reset","username":"%1"})").arg(QLatin1String(name)));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.json().object(), sentAnswer) << "an unknown name and one without an address answer alike";
    }
    // The one mail went to the shop, although three requests were answered as sent.
    EXPECT_EQ(one("select string_agg(to_address, ',') from private.mail_outbox"), kShopEmail);
    const QString code = newestCode(QStringLiteral("shop_a"));
    ASSERT_EQ(code.size(), 6);

    // Only checks the code, so trying it neither uses it up nor changes the PIN.
    const auto check = [&](const QString &name, const QString &tried) {
        return fnAt(shared, "anon", "verify-email-otp",
                    QStringLiteral(R"({"mode":"reset","username":"%1","code":"%2","check_only":true})")
                        .arg(name, tried));
    };
    // A wrong code for a real account and any code for an unknown name must look the same here, so
    // both get rate_limited instead of wrong_code or an error about the name.
    for (const Reply &r :
         {check(QStringLiteral("shop_a"), code == QLatin1String("000000") ? "000001" : "000000"),
          check(QStringLiteral("nobody_3"), code)}) {
        EXPECT_EQ(r.status, 429) << r.body.constData();
        EXPECT_EQ(errorOf(r), "rate_limited");
    }
    // The answer hides the outcome but the try is still charged to the code, so this path gives no
    // extra guesses.
    EXPECT_EQ(one("select attempts from private.email_codes where user_id = '{SHOP}'"), "1")
        << "the wrong code still counts";
    // Sent from the same spent address, and only the right code gets through: the limit hides
    // failures but does not stop a recovery.
    const Reply reset = fnAt(
        shared, "anon", "verify-email-otp",
        QStringLiteral(R"({"mode":"reset","username":"shop_a","code":"%1","new_pin":"777777"})").arg(code));
    ASSERT_EQ(reset.status, 200) << reset.body.constData();
    EXPECT_EQ(claimsOf(accessTokenOf(reset.json().object().value(QLatin1String("refresh_token")).toString()))
                  .value(QLatin1String("sub")),
              idOf("shop"));
    // Signing in from the usual address shows that the new PIN was really stored and not only
    // accepted.
    EXPECT_EQ(fn("anon", "login", R"({"username":"shop_a","pin":"777777"})").status, 200);
}
