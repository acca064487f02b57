// Sign-in side of the account controller: the lock-out message, the clearing of the error text,
// the username check, the result texts the e-mail and recovery screens read, the landing
// decision with the terms consent, and registration with a photo.
#include "auth_controller_fixture.h"

#include "presentation/controllers/auth/auth_navigation.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"

#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/terms_consent_sheet.h"

#include "l10n/interface_language.h"
#include "routes/route_arguments.h"

#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include "supabase/auth.h"

#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using servicetest::await;
using testsupport::TestUser;

namespace authtest {
namespace {

// Tells the two openings of /auth/email apart in the landing table: unfinished onboarding carries
// this argument, an unlock with an unverified e-mail carries none.
const QVariant kOnboarding = QVariant::fromValue(EmailVerifyArgs{QStringLiteral("onboarding"), std::nullopt});

// Locks the account with wrong PINs, then moves the manual clock to chosen distances from the end
// of the lock, so no real waiting is needed.
TEST_F(AuthControllerTest, LockoutMessageNamesTheMinutesLeftForAnyError)
{
    const TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("locked_user"), kPin,
                                             QStringLiteral("locked@korvani.test"));
    controller->pendingUsername = user.username;
    // Stops at the first lock-out. The bound of six tries makes a lock that never comes fail the
    // assertion below instead of looping for ever.
    for (int i = 0; i < 6 && !controller->lockedUntil(); ++i)
        await(controller->login(kWrongPin));
    ASSERT_TRUE(controller->lockedUntil());
    const QDateTime until = *controller->lockedUntil();
    EXPECT_EQ(until.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(controller->currentUser());

    struct Row
    {
        int secondsAhead;
        int minutes;
    };
    // Half minutes go up: 90 s is 1.5 minutes and shows 2, 30 s is 0.5 and shows 1, 150 s is 2.5
    // and shows 3.
    for (const Row &row : {Row{90, 2}, Row{30, 1}, Row{150, 3}}) {
        // Sets the time outright instead of advancing it, since the rows move both ways: 90 s
        // before the end, then 30 s, then back to 150 s.
        clock.setNow(until.addSecs(-row.secondsAhead));
        // The right PIN on purpose: while the lock lasts it gets the same message as a wrong one.
        await(controller->login(kPin));
        EXPECT_EQ(controller->errorText(), lockoutText(row.minutes)) << row.secondsAhead;
        EXPECT_EQ(bars.last().second, lockoutText(row.minutes)) << row.secondsAhead;
        EXPECT_FALSE(controller->isLoading());
    }

    // Another failure (this one records no lock-out) still names the wait while it lasts...
    clock.setNow(until.addSecs(-90));
    // Nobody is signed in, so this call fails for a reason of its own. The text must name the wait
    // all the same.
    EXPECT_FALSE(await(controller->changeUsername(QStringLiteral("other_name"), kPin)));
    EXPECT_EQ(controller->errorText(), lockoutText(2));
    // ...and shows its own message once the time has passed.
    clock.setNow(until.addSecs(1));
    EXPECT_FALSE(await(controller->changeUsername(QStringLiteral("other_name"), kPin)));
    EXPECT_FALSE(controller->errorText().isEmpty());
    // The first ten characters come before the minute number, so this rules out the lock-out text
    // for any number of minutes.
    EXPECT_FALSE(controller->errorText().startsWith(lockoutText(1).left(10)));
}

// A new error restarts the count. With errors at 0 s and 6 s the text still stands at 12 s and is
// gone at 16 s.
TEST_F(AuthControllerTest, ErrorTextClearsTenSecondsAfterTheLastError)
{
    // A name without an account gives the same refusal on each try, so one message serves for all
    // the comparisons below.
    controller->pendingUsername = QStringLiteral("nobody_here");
    await(controller->login(kPin));
    const QString message = controller->errorText();
    EXPECT_EQ(message, friendlyError(Failure::refused(Refusal::UserNotFound)));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.at(0), qMakePair(AppSnackbar::Kind::Error, message));

    clock.advance(6s);
    await(controller->login(kPin));
    EXPECT_EQ(bars.size(), 2);
    clock.advance(6s); // 12 s after the first error, 6 s after the second
    EXPECT_EQ(controller->errorText(), message);
    // 6 s and 4 s make exactly ten seconds since the second error: the text is gone at the limit
    // itself, not just after it.
    clock.advance(4s);
    EXPECT_EQ(controller->errorText(), QString());

    // clearError stops the count: a later error gets its full 10 seconds.
    await(controller->login(kPin));
    clock.advance(5s);
    controller->clearError();
    await(controller->login(kPin));
    // Counted from the first of these two errors, the new one came at 5 s. The old count would
    // have cleared it at 10 s; it must still stand at 14 s and go at 15 s.
    clock.advance(9s);
    EXPECT_EQ(controller->errorText(), message);
    clock.advance(1s);
    EXPECT_EQ(controller->errorText(), QString());
}

// Crosses both modes of the check with a taken and a free name. The two that succeed move on to a
// PIN page with an empty text; the other two stay on the username page and say why.
TEST_F(AuthControllerTest, UsernameCheckPushesTheNextStepOrExplainsUnderTheForm)
{
    backend.createUser(QStringLiteral("customer"), QStringLiteral("taken_name"));
    // The wording is spelled out here and not fetched from the app, so a changed text fails the
    // test.
    const QString taken = QStringLiteral("اسم المستخدم مستخدم بالفعل — اختر اسماً آخر أو سجّل الدخول");
    const QString unknown = QStringLiteral("لا يوجد حساب بهذا الاسم — أنشئ حساباً جديداً");
    struct Row
    {
        const char *name;
        QString username;
        bool create;
        QString route;
        QString errorText;
    };
    const Row rows[] = {
        {"create, taken", QStringLiteral("taken_name"), true, QStringLiteral("/auth/username"), taken},
        {"create, free", QStringLiteral("free_name"), true, QStringLiteral("/auth/register/pin"), {}},
        {"sign in, known", QStringLiteral("taken_name"), false, QStringLiteral("/auth/login/pin"), {}},
        {"sign in, unknown", QStringLiteral("free_name"), false, QStringLiteral("/auth/username"), unknown},
    };
    for (const Row &row : rows) {
        // Each row starts from the username page again, because a successful row before it has
        // moved on to a PIN page.
        openOnly(QStringLiteral("/auth/username"));
        await(controller->checkUsername(row.username, row.create));
        EXPECT_EQ(route(), row.route) << row.name;
        EXPECT_EQ(controller->errorText(), row.errorText) << row.name;
        // The name is kept whether or not the check succeeded, both for the next step and as the
        // preference that outlives the controller.
        EXPECT_EQ(controller->pendingUsername, row.username) << row.name;
        EXPECT_EQ(QSettings().value(QStringLiteral("last_username")).toString(), row.username) << row.name;
        EXPECT_FALSE(controller->isLoading()) << row.name;
        // These texts stay under the form: no message bar, no clearing.
        clock.advance(20s);
        EXPECT_EQ(controller->errorText(), row.errorText) << row.name;
    }
    EXPECT_TRUE(bars.isEmpty());

    // A failing check goes through the error machinery.
    await(controller->checkUsername(QStringLiteral("a!"), false));
    EXPECT_EQ(controller->errorText(), friendlyError(Failure::refused(Refusal::UsernameInvalid)));
    // This one bar belongs to the failure just made, as the rows above were checked to add none.
    EXPECT_EQ(bars.size(), 1);
}

// Separates what the limit blocks from what it must leave open: the lookup for a new account is
// refused, while the owner of an existing one can still go on to the PIN and sign in.
TEST_F(AuthControllerTest, PastTheAddressLookupLimitTheOwnerStillReachesThePin)
{
    const TestUser owner = backend.createUser(QStringLiteral("customer"), QStringLiteral("behind_nat"));
    // One unknown name counts for this address; the day's cap is then reached at once.
    openOnly(QStringLiteral("/auth/username"));
    // Needed before the statement below, which is an UPDATE: until an unknown name has been
    // counted there is no row for it to raise.
    await(controller->checkUsername(QStringLiteral("nobody_here"), false));
    backend.sql(QStringLiteral("update private.rate_counters set hits = 300 "
                               "where bucket = 'unknown_username:address'"));
    const QString limited = friendlyError(Failure::refused(Refusal::RateLimited));

    // Creating an account stays refused: whether the name exists is not told.
    openOnly(QStringLiteral("/auth/username"));
    await(controller->checkUsername(owner.username, true));
    EXPECT_EQ(route(), QStringLiteral("/auth/username"));
    // Compares only the start: `limited` is built from a refusal without a wait, and the text
    // shown may go on to name one.
    EXPECT_TRUE(controller->errorText().startsWith(limited)) << controller->errorText().toStdString();

    // Signing in goes on to the PIN, which decides: a wrong one is refused as any name would be,
    // the right one signs in.
    openOnly(QStringLiteral("/auth/username"));
    await(controller->checkUsername(owner.username, false));
    EXPECT_EQ(route(), QStringLiteral("/auth/login/pin"));
    // The lookup is over its limit here too, yet in sign-in mode the user sees nothing of it.
    EXPECT_EQ(controller->errorText(), QString());
    await(controller->login(kWrongPin));
    EXPECT_FALSE(controller->currentUser());
    EXPECT_TRUE(controller->errorText().startsWith(limited)) << controller->errorText().toStdString();
    // The wrong try just before must not stop the right PIN, even with the address still at its
    // limit.
    await(controller->login(kPin));
    ASSERT_TRUE(controller->currentUser()) << controller->errorText().toStdString();
    EXPECT_EQ(controller->currentUser()->id(), owner.id);
}

// Reads the results of the code and support calls. For the code calls std::nullopt is success, and
// a default Failure() is a failure that carries no refusal.
TEST_F(AuthControllerTest, ResultTextsOfCodesAndSupport)
{
    const TestUser mailed = backend.createUser(QStringLiteral("customer"), QStringLiteral("mailed_user"),
                                               kPin, QStringLiteral("mailed@korvani.test"));
    const TestUser noMail = backend.createUser(QStringLiteral("customer"), QStringLiteral("no_mail_user"));

    // Without a username typed: nothing is asked, and the failure is no refusal.
    EXPECT_EQ(await(controller->sendResetCode()), std::optional<Failure>(Failure()));
    EXPECT_EQ(await(controller->checkResetCode(QStringLiteral("123456"))), std::optional<Failure>(Failure()));
    EXPECT_FALSE(await(controller->hasOpenSupportRequest()));
    EXPECT_FALSE(await(controller->requestSupport()));
    // Nor is a sign-in's code mailed before a sign-in asked for one.
    EXPECT_EQ(await(controller->sendSignInCode()), std::optional<Failure>(Failure()));
    // None of the five calls above reached the network: they stop as soon as they find the pending
    // state missing.
    EXPECT_EQ(requests(), 0);

    // Reset codes: refusals go back unchanged and show nothing; throttling names the wait.
    controller->pendingUsername = noMail.username;
    // This account was created without an address, so there is nowhere to mail a code.
    EXPECT_EQ(await(controller->sendResetCode()), Failure::refused(Refusal::NoEmail));
    controller->pendingUsername = mailed.username;
    // Starts the count from a known value, so the 60 below can only come from the code just
    // mailed.
    controller->resendSeconds = 0;
    EXPECT_EQ(await(controller->sendResetCode()), std::nullopt);
    EXPECT_EQ(controller->resendSeconds, 60);
    // If the call succeeded by mistake, value_or turns the empty result into a failure without a
    // refusal, and the checks below fail instead of reading an empty optional.
    const Failure throttled = await(controller->sendResetCode()).value_or(Failure());
    EXPECT_EQ(throttled.refusal, Refusal::RateLimited);
    EXPECT_GE(throttled.waitSeconds.value_or(0), 1);
    // Two different guesses, because the real code is random to the test and can equal at most one
    // of them.
    const Failure wrong = await(controller->checkResetCode(QStringLiteral("000000"))).value_or(Failure());
    const Failure otherWrong =
        await(controller->checkResetCode(QStringLiteral("111111"))).value_or(Failure());
    // One of the two is a wrong code with the attempts left (the other may be the real code).
    const Failure &refused = wrong.is(Refusal::WrongCode) ? wrong : otherWrong;
    EXPECT_EQ(refused.refusal, Refusal::WrongCode);
    // The default of -1 makes a missing count fail, while 0 attempts left is still a valid answer.
    EXPECT_GE(refused.attemptsLeft.value_or(-1), 0);
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_EQ(controller->errorText(), QString());

    // The support fallback answers whether the request was stored.
    EXPECT_FALSE(await(controller->hasOpenSupportRequest()));
    // The request is made for pendingUsername, with nobody signed in. The question asked before
    // and after it shows that this call is what stored it.
    EXPECT_TRUE(await(controller->requestSupport()));
    EXPECT_TRUE(await(controller->hasOpenSupportRequest()));

    // E-mail codes of a signed-in user: a throttled resend shows nothing, a refusal shows its message.
    signIn(noMail);
    EXPECT_EQ(await(controller->sendEmailCode(QStringLiteral("fresh@korvani.test"))), std::nullopt);
    const Failure again =
        await(controller->sendEmailCode(QStringLiteral("fresh@korvani.test"))).value_or(Failure());
    EXPECT_EQ(again.refusal, Refusal::RateLimited);
    EXPECT_GE(again.waitSeconds.value_or(0), 1);
    EXPECT_TRUE(bars.isEmpty());
    // The counterpart of the throttled resend above: a refused address does fill the error text
    // and adds the first bar of this test.
    EXPECT_EQ(await(controller->sendEmailCode(QStringLiteral("not an address"))),
              Failure::refused(Refusal::EmailInvalid));
    EXPECT_EQ(controller->errorText(), friendlyError(Failure::refused(Refusal::EmailInvalid)));
    EXPECT_EQ(bars.size(), 1);
    EXPECT_FALSE(controller->isLoading());
}

// Answers with the optional details left out, which a scripted server can give at will. What the
// answer does not hold must stay unset in the Failure and not turn into a zero.
TEST_F(AuthControllerTest, ResultTextsWithoutTheServersDetails)
{
    testsupport::ScriptedServer &server = startScripted();
    controller->pendingUsername = QStringLiteral("someone");
    struct Row
    {
        const char *name;
        QByteArray answer;
        int status;
        // A function and not a ready task, because QCoro tasks start running when they are called.
        // The call has to wait until the loop has set the handler for its row.
        std::function<QCoro::Task<std::optional<Failure>>()> call;
        Failure result;
    };
    // Takes the wait first and the attempts second; std::nullopt means the answer gave no such
    // number.
    const auto refused = [](Refusal refusal, std::optional<int> wait, std::optional<int> attempts) {
        Failure failure = Failure::refused(refusal);
        failure.waitSeconds = wait;
        failure.attemptsLeft = attempts;
        return failure;
    };
    // A retry_in that is left out and one that is null both give no wait, and 37 gives 37. In the
    // same way attempts_left gives 2 when it is sent and nothing when it is not.
    const Row rows[] = {
        {"e-mail code throttled", R"({"error":"rate_limited"})", 429,
         [this] { return controller->sendEmailCode(); },
         refused(Refusal::RateLimited, std::nullopt, std::nullopt)},
        {"e-mail code throttled with its wait", R"({"error":"rate_limited","retry_in":37})", 429,
         [this] { return controller->sendEmailCode(); }, refused(Refusal::RateLimited, 37, std::nullopt)},
        {"reset code throttled", R"({"error":"rate_limited","retry_in":null})", 429,
         [this] { return controller->sendResetCode(); },
         refused(Refusal::RateLimited, std::nullopt, std::nullopt)},
        {"reset code wrong", R"({"error":"wrong_code"})", 400,
         [this] { return controller->checkResetCode(QStringLiteral("123456")); },
         refused(Refusal::WrongCode, std::nullopt, std::nullopt)},
        {"reset code wrong, two tries left", R"({"error":"wrong_code","attempts_left":2})", 400,
         [this] { return controller->checkResetCode(QStringLiteral("123456")); },
         refused(Refusal::WrongCode, std::nullopt, 2)},
        {"reset code expired", R"({"error":"code_expired"})", 400,
         [this] { return controller->checkResetCode(QStringLiteral("123456")); },
         refused(Refusal::CodeExpired, std::nullopt, std::nullopt)},
    };
    for (const Row &row : rows) {
        // Whatever request the call makes gets this row's answer, so the result depends on the
        // status and body alone and not on the path.
        server.handler = [&row](const testsupport::RecordedRequest &) {
            return testsupport::ScriptedResponse::json(row.status, row.answer);
        };
        EXPECT_EQ(await(row.call()), std::optional<Failure>(row.result)) << row.name;
    }
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_EQ(controller->errorText(), QString());
}

// The rows also fix the order of the decisions. The first account is banned too but goes to
// /auth/email, so onboarding comes before the ban; the second has not accepted the terms but goes
// to /auth/banned, so the ban comes before the terms.
TEST_F(AuthControllerTest, LandingDecidesBetweenEmailBanHomeAndTerms)
{
    struct Row
    {
        const char *name;
        QString role;
        bool onboarded; // e-mail verified, onboarding done
        bool banned;
        bool termsAccepted;
        bool viaUnlock;
        // Three states: empty means no sheet may come, true accepts it and false refuses it.
        std::optional<bool> termsAnswer; // the sheet is expected and answered
        QString route;
        QVariant argument;
    };
    const QString customer = QStringLiteral("customer");
    const Row rows[] = {
        {"onboarding unfinished, banned",
         customer,
         false,
         true,
         true,
         false,
         {},
         QStringLiteral("/auth/email"),
         kOnboarding},
        {"banned, no terms", customer, true, true, false, false, {}, QStringLiteral("/auth/banned"), {}},
        {"shop with terms",
         QStringLiteral("shop"),
         true,
         false,
         true,
         false,
         {},
         QStringLiteral("/shop/dashboard"),
         {}},
        {"terms accepted", customer, true, false, false, false, true, QStringLiteral("/customer/home"), {}},
        {"terms refused", customer, true, false, false, false, false, QStringLiteral("/auth/username"), {}},
        {"unlocked, e-mail unverified",
         customer,
         false,
         false,
         true,
         true,
         {},
         QStringLiteral("/auth/email"),
         {}},
    };
    int n = 0;
    for (const Row &row : rows) {
        // A new name for each row, since the accounts of earlier rows stay in the database for the
        // whole test.
        const QString username = QStringLiteral("landing_%1").arg(++n);
        const TestUser user = backend.createUser(
            row.role, username, kPin, row.onboarded ? username + QStringLiteral("@korvani.test") : QString());
        // CASE without an ELSE gives NULL, so a false third parameter leaves the terms unaccepted.
        backend.sql(QStringLiteral("UPDATE public.users SET is_banned = $2, terms_accepted_at = "
                                   "CASE WHEN $3 THEN now() END WHERE id = $1"),
                    {user.id, row.banned, row.termsAccepted});
        openOnly(QStringLiteral("/auth/lock"));
        // Both counters run on from row to row, so they are noted here and compared by difference
        // below.
        const int withdrawals = requests(QStringLiteral("cancel_account_deletion"));
        const int failures = kit::spawnFailureCount();
        bars.clear();
        if (row.viaUnlock) {
            // The unlock finds the name in the secure store, where the plain sign-in takes it from
            // pendingUsername.
            secure->items.insert(QStringLiteral("auth_username"), username);
            EXPECT_TRUE(await(controller->unlockWithPin(kPin))) << row.name;
        } else {
            controller->pendingUsername = username;
            // Set only so that the check after the sign-in can show that login drops it.
            controller->pendingPin = kPin;
            await(controller->login(kPin));
            EXPECT_FALSE(controller->pendingPin) << row.name;
        }
        ASSERT_TRUE(controller->currentUser()) << row.name;
        // Both ways in must leave the name there for the lock screen, whatever page the landing
        // then opens.
        EXPECT_EQ(secure->items.value(QStringLiteral("auth_username")), username) << row.name;

        // Asks whether an answer is set, not what it is: the row that refuses holds false and
        // still belongs in this branch.
        if (row.termsAnswer) {
            ASSERT_TRUE(waitFor([this] { return termsSheetOpen(); })) << row.name;
            answerTerms(*row.termsAnswer);
            // Accepting shows in the user the controller holds, refusing in there being no user
            // any more. Both come after the click, so they are waited for.
            if (*row.termsAnswer)
                EXPECT_TRUE(waitFor([&] { return controller->currentUser()->termsAcceptedAt().has_value(); }))
                    << row.name;
            else
                EXPECT_TRUE(waitFor([this] { return !controller->currentUser(); })) << row.name;
        } else {
            QTest::qWait(50); // the frame after landing: no sheet comes
            EXPECT_FALSE(termsSheetOpen()) << row.name;
        }
        EXPECT_EQ(route(), row.route) << row.name;
        // The row that ends here was signed out by the refusal, so the argument of its landing is
        // gone.
        if (row.route != QStringLiteral("/auth/username"))
            EXPECT_EQ(routeArgument(), row.argument) << row.name;
        // Comparing the optional with true holds only for an accepted sheet, neither for an empty
        // answer nor for a refusal. It checks that the consent reached the database too.
        if (row.termsAnswer == true)
            EXPECT_FALSE(userColumn(user.id, QStringLiteral("terms_accepted_at")).isNull()) << row.name;
        if (row.route == QStringLiteral("/shop/dashboard"))
            EXPECT_TRUE(controller->session() && controller->session()->findChild<ShopController *>());
        // Every landing tries to withdraw a scheduled deletion; its failure shows nothing.
        const int expected = row.argument == kOnboarding ? withdrawals : withdrawals + 1;
        EXPECT_TRUE(waitFor([&] { return requests(QStringLiteral("cancel_account_deletion")) == expected; }))
            << row.name;
        EXPECT_TRUE(bars.isEmpty()) << row.name;
        EXPECT_EQ(kit::spawnFailureCount(), failures) << row.name;

        // The row that refuses the terms has no user left to sign out.
        if (controller->currentUser())
            await(controller->logout());
        // Without this a name left by one row would still be offered to the next.
        secure->items.clear();
    }
}

// A scheduled deletion is the owner's: a staff sign-in neither asks to withdraw it nor does,
// and the owner's own sign-in still withdraws it.
TEST_F(AuthControllerTest, OnlyTheOwnersSignInWithdrawsAScheduledDeletion)
{
    // The owner's PIN is kPin; the staff PIN is stored separately below. Both sign in under the
    // same username, and the PIN typed decides the mode.
    const TestUser user = backend.createUser(QStringLiteral("shop"), QStringLiteral("leaving_owner"), kPin,
                                             QStringLiteral("leaving_owner@korvani.test"));
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"), {user.id});
    backend.sql(QStringLiteral("UPDATE private.user_secrets SET staff_pin_hash = private.hash_secret('654321') "
                               "WHERE user_id = $1"),
                {user.id});
    backend.sql(QStringLiteral("INSERT INTO private.account_deletions (user_id, requested_at, delete_after) "
                               "VALUES ($1, now(), now() + interval '30 days')"),
                {user.id});
    // Looks in the table on each call, so the same question can be put after the staff sign-in and
    // after the owner's.
    const auto scheduled = [&] {
        return backend.sql(QStringLiteral("SELECT 1 FROM private.account_deletions WHERE user_id = $1"), {user.id})
                   .size() == 1;
    };

    openOnly(QStringLiteral("/auth/username"));
    signIn(user, QStringLiteral("654321"));
    ASSERT_TRUE(controller->staffMode());
    ASSERT_EQ(route(), QStringLiteral("/shop/dashboard"));
    // Without this wait the zero below could merely mean that the request had not been sent yet.
    await(controller->deletionWithdrawalSettled());
    EXPECT_EQ(requests(QStringLiteral("cancel_account_deletion")), 0);
    EXPECT_TRUE(scheduled());
    await(controller->logout());

    signIn(user);
    EXPECT_FALSE(controller->staffMode());
    await(controller->deletionWithdrawalSettled());
    EXPECT_FALSE(scheduled());
    // The count covers both sign-ins, as the client is the same throughout: none for the staff and
    // one for the owner.
    EXPECT_EQ(requests(QStringLiteral("cancel_account_deletion")), 1);
}

// The lock screen clears whatever it covers, the terms sheet too: that is nobody's refusal. The
// session stays, and the unlock asks again; the refuse button and the system's back still sign
// out.
TEST_F(AuthControllerTest, ATermsSheetClosedByTheAppIsAskedAgainNotTakenAsARefusal)
{
    const QString username = QStringLiteral("terms_later");
    // The account's terms are left unaccepted, so the landing after the unlock has to ask.
    const TestUser user = backend.createUser(QStringLiteral("customer"), username, kPin,
                                             username + QStringLiteral("@korvani.test"));
    openOnly(QStringLiteral("/auth/lock"));
    // The unlock needs a name in the store. Nobody is signed in at this point, so it opens the
    // session as well.
    secure->items.insert(QStringLiteral("auth_username"), username);
    ASSERT_TRUE(await(controller->unlockWithPin(kPin)));
    ASSERT_TRUE(waitFor([this] { return termsSheetOpen(); }));

    // As the lock screen does when it comes over the home.
    while (kit::Overlay::instance().closeTop())
        ;
    // Closing may not destroy the sheet at once, and findChild sees it for as long as it exists.
    ASSERT_TRUE(waitFor([this] { return !termsSheetOpen(); }));
    QTest::qWait(100); // a refusal would be signing out by now
    EXPECT_TRUE(controller->currentUser());
    EXPECT_EQ(route(), QStringLiteral("/customer/home"));
    // The client's sign-out goes to this path, so a count of zero shows that none was even begun.
    EXPECT_EQ(requests(QStringLiteral("/logout")), 0);

    // The unlock lands again and asks once.
    ASSERT_TRUE(await(controller->unlockWithPin(kPin)));
    ASSERT_TRUE(waitFor([this] { return termsSheetOpen(); }));
    // Counts the sheets instead of just finding one, so a second landing that stacked another on
    // top would show.
    EXPECT_EQ(window->findChildren<TermsConsentSheet *>().size(), 1);
    answerTerms(true);
    EXPECT_TRUE(waitFor([&] { return controller->currentUser()->termsAcceptedAt().has_value(); }));
    EXPECT_FALSE(userColumn(user.id, QStringLiteral("terms_accepted_at")).isNull());

    // The system's back is a refusal.
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = NULL WHERE id = $1"), {user.id});
    // The consent was withdrawn in the database only, while the user held still has it. That the
    // sheet comes again shows that the unlock reads the account anew.
    ASSERT_TRUE(await(controller->unlockWithPin(kPin)));
    ASSERT_TRUE(waitFor([this] { return termsSheetOpen(); }));
    QWidget *sheet = window->findChild<TermsConsentSheet *>();
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([this] { return !controller->currentUser(); }));
    EXPECT_EQ(route(), QStringLiteral("/auth/username"));
}

// Registers a shop and a customer with a readable photo, and a customer whose photo file does not
// exist. The last must end with an account all the same, only without a picture.
TEST_F(AuthControllerTest, RegistrationStoresThePhotoOrGoesOnWithout)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("me.png"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // QImage takes the format from the suffix. A failed save ends the test here, as the rows that
    // expect a stored photo would otherwise fail for the wrong reason.
    ASSERT_TRUE(image.save(photo));

    struct Row
    {
        const char *name;
        QString role;
        QString photo;
        bool stored;
    };
    const Row rows[] = {
        {"shop photo", QStringLiteral("shop"), photo, true},
        {"customer photo", QStringLiteral("customer"), photo, true},
        {"photo that cannot be read", QStringLiteral("customer"), dir.filePath(QStringLiteral("gone.png")),
         false},
    };
    int n = 0;
    for (const Row &row : rows) {
        const QString username = QStringLiteral("new_user_%1").arg(++n);
        controller->pendingUsername = username;
        controller->pendingPin = kPin;
        // Starts from the wrong value, so the later check proves that registering switches staff
        // mode off.
        controller->staffMode = true;
        const bool shop = row.role == QStringLiteral("shop");
        // Only a shop passes the last two values, a shop name and its category; a customer passes
        // neither.
        await(controller->registerAccount(QStringLiteral("Amina"), std::nullopt, row.photo,
                                          shop ? UserRole::Shop : UserRole::Customer,
                                          shop ? std::optional(QStringLiteral("Boutique")) : std::nullopt,
                                          shop ? std::optional(QStringLiteral("grocery")) : std::nullopt));
        ASSERT_TRUE(controller->currentUser()) << row.name << controller->errorText().toStdString();
        const UserModel user = *controller->currentUser();
        EXPECT_EQ(route(), QStringLiteral("/auth/email")) << row.name;
        EXPECT_EQ(routeArgument(), kOnboarding) << row.name;
        EXPECT_FALSE(controller->staffMode()) << row.name;
        EXPECT_EQ(secure->items.value(QStringLiteral("auth_username")), username) << row.name;
        // Holds for the unreadable photo too: registration goes on without it and shows no error.
        EXPECT_TRUE(bars.isEmpty()) << row.name;
        EXPECT_EQ(user.photoUrl().has_value(), row.stored) << row.name;
        const QJsonValue stored = userColumn(user.id(), QStringLiteral("photo_url"));
        // A column without a photo is null and so not a string. The user held and the row in the
        // database must agree on this.
        EXPECT_EQ(stored.isString(), row.stored) << row.name;
        if (row.stored)
            EXPECT_EQ(stored.toString(), *user.photoUrl()) << row.name;
        // The shop's row has the same id as its owner, which is why user.id() finds it, and it
        // must carry the same photo.
        if (shop)
            EXPECT_EQ(
                backend.sql(QStringLiteral("SELECT photo_url FROM public.shops WHERE id = $1"), {user.id()})
                    .at(0)[QStringLiteral("photo_url")],
                stored)
                << row.name;
        // Besides signing out, this clears the pending name and PIN, which the last part of the
        // test relies on.
        await(controller->logout());
    }

    // Without a pending PIN nothing is sent.
    const int before = requests();
    controller->pendingUsername = QStringLiteral("late_user");
    await(controller->registerAccount(QStringLiteral("Late"), std::nullopt, std::nullopt, UserRole::Customer,
                                      std::nullopt, std::nullopt));
    // Compared with the count taken just before, since the registrations above have already sent
    // requests.
    EXPECT_EQ(requests(), before);
    EXPECT_FALSE(controller->currentUser());
}

// The backend writes its notices in the account's language: signing in, and starting with a kept
// session, give the account the language the app shows.
TEST_F(AuthControllerTest, TheAccountTakesTheLanguageTheAppShows)
{
    // Only the other side of the order below; this account does not sign in.
    const TestUser shop = backend.createUser(QStringLiteral("shop"), QStringLiteral("lapsing_shop"));
    const TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("reading_user"), kPin,
                                             QStringLiteral("reading@korvani.test"));
    // The account begins in French while the app shows Arabic, so a language that is not carried
    // over would show.
    backend.sql(
        QStringLiteral("UPDATE public.users SET language = 'fr', terms_accepted_at = now() WHERE id = $1"),
        {user.id});
    ASSERT_EQ(InterfaceLanguage::code(), QStringLiteral("ar"));

    signIn(user);
    // Read without waiting: the column is written by the time login is done. After the start with
    // a kept session further down it may come later, so that check waits.
    EXPECT_EQ(userColumn(user.id, QStringLiteral("language")), QStringLiteral("ar"));
    EXPECT_EQ(controller->currentUser()->language(), QStringLiteral("ar"));
    EXPECT_EQ(route(), QStringLiteral("/customer/home"));

    // A cash order whose receipt never came lapses: the backend's notice is in Arabic.
    backend.sql(QStringLiteral("INSERT INTO public.orders (shop_id, customer_id, total, awaiting_proof) "
                               "VALUES ($1, $2, 10, true)"),
                {shop.id, user.id});
    // Moves the start of the wait into the past so that the order counts as lapsed. There is no
    // WHERE because the order just inserted is the only one in the reset database.
    backend.sql(
        QStringLiteral("UPDATE public.orders SET awaiting_proof_since = now() - interval '25 hours'"));
    backend.sql(QStringLiteral("SELECT private.cancel_lapsed_orders()"));
    const QJsonArray notices = backend.sql(
        QStringLiteral(
            "SELECT title FROM public.notifications WHERE user_id = $1 AND type = 'order_cancelled'"),
        {user.id});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0)[QStringLiteral("title")].toString(), QStringLiteral("تم إلغاء طلبك"));

    // The app started again in French with the kept session: the account follows.
    ASSERT_TRUE(sessionStore->value);
    // Copied out because each start puts a new store in the place of this one, and the same
    // session is used for two starts.
    const QString kept = *sessionStore->value;
    // Changed before the start, as the new controller brings the account into line with the
    // language it finds then.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
    startWithSession(kept);
    EXPECT_TRUE(
        waitFor([&] { return userColumn(user.id, QStringLiteral("language")) == QStringLiteral("fr"); }));
    EXPECT_TRUE(waitFor([&] { return controller->currentUser().has_value(); }));
    EXPECT_EQ(controller->currentUser()->language(), QStringLiteral("fr"));

    // An account already in the app's language is not written again.
    startWithSession(kept);
    EXPECT_TRUE(waitFor([&] { return controller->currentUser().has_value(); }));
    // Gives a late write the time to finish, so that it would be counted below. The count itself
    // begins anew with each client.
    servicetest::settle(client.get());
    EXPECT_EQ(requests(QStringLiteral("/rest/v1/users")), 0);
}

// Every way into a session ends alike once the backend named its user: the user held, the staff
// mode, the name the lock screen offers, and the account in the language the app shows.
TEST_F(AuthControllerTest, EveryWayIntoASessionEndsAlike)
{
    // The accounts begin in Arabic, so each way in has a change to make that can be seen in the
    // database.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
    // Takes the first run of exactly six digits from the user's first mail: the word boundaries
    // keep it from cutting six digits out of a longer number. Without a mail the result is empty.
    const auto mailedCode = [this](const QString &username) {
        static const QRegularExpression sixDigits(QStringLiteral("\\b(\\d{6})\\b"));
        const QJsonArray mails = backend.mailOutbox(username);
        return mails.isEmpty() ? QString()
                               : sixDigits.match(mails.at(0)[QStringLiteral("body")].toString()).captured(1);
    };
    // The account of a session already open back in Arabic.
    const auto inArabic = [this](const TestUser &user) {
        // Needed by the rows that sign in first: that sign-in has already made the account French,
        // and the way in under test would have nothing left to change.
        backend.sql(QStringLiteral("UPDATE public.users SET language = 'ar' WHERE id = $1"), {user.id});
    };
    const QString home = QStringLiteral("/customer/home");
    struct Row
    {
        const char *name;
        // Returns nothing, as ASSERT requires. A failure inside leaves only this function, so the
        // loop checks for a user again afterwards.
        std::function<void(const TestUser &)> enter;
        bool staff;
        QString route; // a kept session lands nowhere by itself
    };
    const Row rows[] = {
        {"PIN sign-in", [this](const TestUser &user) { signIn(user); }, false, home},
        {"PIN reset",
         [&](const TestUser &user) {
             // The reset needs a mailed code first. resetPin then sets the new PIN and signs in by
             // itself, with no login call after it.
             controller->pendingUsername = user.username;
             ASSERT_EQ(await(controller->sendResetCode()), std::nullopt);
             await(controller->resetPin(mailedCode(user.username), QStringLiteral("654321")));
         },
         false, home},
        {"PIN unlock",
         [&](const TestUser &user) {
             // The unlock here meets a session that is already open, not a signed-out client.
             signIn(user);
             inArabic(user);
             ASSERT_TRUE(await(controller->unlockWithPin(kPin)));
         },
         false, home},
        {"kept session",
         [&](const TestUser &user) {
             signIn(user);
             inArabic(user);
             // Removed so that the name can only be back if the start with the kept session writes
             // it again.
             secure->items.remove(QStringLiteral("auth_username"));
             // The new controller knows nothing of the mode the old one held, so this preference
             // is what its staff mode has to come from.
             QSettings().setValue(AuthNavigation::staffPreference, true);
             ASSERT_TRUE(sessionStore->value);
             startWithSession(*sessionStore->value);
             // The user is restored after the start, so there may be none yet when
             // startWithSession returns.
             ASSERT_TRUE(waitFor([&] { return controller->currentUser().has_value(); }));
         },
         true, QString()},
    };
    int n = 0;
    for (const Row &row : rows) {
        ++n;
        const TestUser user =
            backend.createUser(QStringLiteral("customer"), QStringLiteral("way_in_%1").arg(n), kPin,
                               QStringLiteral("way%1@korvani.test").arg(n));
        backend.sql(QStringLiteral("UPDATE public.users SET language = 'ar', terms_accepted_at = now() "
                                   "WHERE id = $1"),
                    {user.id});
        // Sets the opposite of what is expected: the three PIN rows begin with true and must end
        // with false.
        controller->staffMode = !row.staff;
        row.enter(user);
        ASSERT_TRUE(controller->currentUser()) << row.name << controller->errorText().toStdString();
        EXPECT_EQ(controller->currentUser()->id(), user.id) << row.name;
        EXPECT_EQ(controller->staffMode(), row.staff) << row.name;
        EXPECT_EQ(secure->items.value(QStringLiteral("auth_username")), user.username) << row.name;
        // Queries the database on each call, so waitFor can repeat it until the write has arrived.
        const auto french = [&] {
            return userColumn(user.id, QStringLiteral("language")) == QStringLiteral("fr");
        };
        EXPECT_TRUE(waitFor(french)) << row.name;
        EXPECT_EQ(controller->currentUser()->language(), QStringLiteral("fr")) << row.name;
        // The kept-session row has no route to compare, as restoring a session opens no page.
        if (!row.route.isEmpty())
            EXPECT_EQ(route(), row.route) << row.name;
        await(controller->logout());
        // Keeps the staff choice of one row from reaching whatever starts after it.
        QSettings().remove(AuthNavigation::staffPreference);
    }

    // A new account is registered in the app's language: nothing is written after.
    controller->pendingUsername = QStringLiteral("way_in_new");
    controller->pendingPin = kPin;
    controller->staffMode = true;
    // The client is still the one from the last row and may have written to this table already, so
    // only the difference counts.
    const int before = requests(QStringLiteral("/rest/v1/users"));
    await(controller->registerAccount(QStringLiteral("Amina"), std::nullopt, std::nullopt, UserRole::Customer,
                                      std::nullopt, std::nullopt));
    ASSERT_TRUE(controller->currentUser()) << controller->errorText().toStdString();
    EXPECT_FALSE(controller->staffMode());
    EXPECT_EQ(secure->items.value(QStringLiteral("auth_username")), QStringLiteral("way_in_new"));
    // The language is right although no separate write is allowed, so it must have come with the
    // registration itself.
    EXPECT_EQ(userColumn(controller->currentUser()->id(), QStringLiteral("language")), QStringLiteral("fr"));
    EXPECT_EQ(controller->currentUser()->language(), QStringLiteral("fr"));
    // Lets a write that is still on its way finish first, or the equal counts below would prove
    // nothing.
    servicetest::settle(client.get());
    EXPECT_EQ(requests(QStringLiteral("/rest/v1/users")), before);
}

} // namespace
} // namespace authtest
