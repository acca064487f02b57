// The account services through the real client, gateway and PostgreSQL: every function and
// procedure with its refusals, the lock-out, e-mail codes from the outbox, support requests,
// ratings, reports, feedback and uploads under another user's prefix.
#include "services_test_support.h"

#include "app_harness.h"
#include "backend_fixture.h"
#include "test_environment.h"

#include "data/backend/edge_function_exception.h"
#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"
#include "data/services/feedback_service.h"
#include "data/services/social_service.h"
#include "data/services/storage_service.h"

#include "supabase/auth.h"
#include "supabase/errors.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using servicetest::await;
using testsupport::Backend;
using testsupport::TestUser;

namespace {

// Drives the account, social, feedback and storage services against a running backend, using SQL
// and the mail outbox to prepare and check what the services do not expose. Each test starts from
// a reset database and a newly started client. The services all work through the shared
// SupabaseService, so they act in one common session, and a test changes user by signing out and
// in again. Most calls expected to fail go through refusal(), which turns function and database
// errors into one text to compare.
const QString kPin = QStringLiteral("123456");

class AuthGatewayTest : public ::testing::Test
{
protected:
    // The database is reset before the client starts, so no request of this test can meet rows of
    // an earlier one. Users must therefore be created inside each test.
    void SetUp() override
    {
        Backend::instance().resetDatabase();
        client = testsupport::startAppClient(Backend::instance().url(), Backend::instance().publishableKey(),
                                             sessionStore);
    }

    // The client is settled before the environment is restored, so that work it still has pending
    // does not run in the restored one.
    void TearDown() override
    {
        servicetest::settle(client.get());
        environment.restore();
    }

    // Refresh tokens are single use: once per user and test.
    void signIn(const TestUser &user) { await(client->auth().setSession(user.refreshToken)); }
    // Goes to the client itself and not through auth.logout(), which would also clear the device
    // token on the user's row.
    void signOut() { await(client->auth().signOut()); }

    // The refusal of a call, as "code status"; "ok" when it succeeds.
    static QString refusal(const std::function<void()> &call)
    {
        // Only the two exception types below count as a refusal. Anything else, such as a
        // TypeError, passes through and fails the test instead of being mistaken for one.
        try {
            call();
            return QStringLiteral("ok");
        } catch (const EdgeFunctionException &e) {
            return QStringLiteral("%1 %2").arg(e.error()).arg(e.status());
        } catch (const supabase::PostgrestException &e) {
            // A database error carries its code in the message, so the result splits cleanly at
            // the first space only while that message is a single word.
            return QStringLiteral("%1 %2").arg(e.message).arg(e.status);
        }
    }

    // The code of the newest mail to `username`.
    static QString mailedCode(const QString &username)
    {
        // The outbox lists the newest mail first. With no mail, or no six-digit number in it, the
        // code comes back empty, which is why a caller may want to check its size.
        const QJsonArray mails = Backend::instance().mailOutbox(username);
        if (mails.isEmpty())
            return {};
        // The word boundaries demand exactly six digits: 123456 is found inside a sentence, while
        // a run of seven gives no match rather than its first six.
        const auto match = QRegularExpression(QStringLiteral("\\b(\\d{6})\\b"))
                               .match(mails.at(0).toObject().value(QStringLiteral("body")).toString());
        return match.captured(1);
    }

    // A registration that is accepted as it stands when the name is valid and free; refusal cases
    // copy it and spoil one field. Values are matched to fields by position, so reordering the
    // text fields of Registration would mix them up without a compile error. The phone differs
    // from the +22244000002 that FunctionRefusals marks as taken.
    static AuthService::Registration shop(const QString &username)
    {
        return {username,
                kPin,
                UserRole::Shop,
                QStringLiteral("Amina"),
                QStringLiteral("+22244000001"),
                QStringLiteral("Boutique Amina"),
                QStringLiteral("grocery"),
                QStringLiteral("fr")};
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    // Held by the test as well as by the client, so a test can look at whether a session is still
    // stored after logout.
    std::shared_ptr<supabase::MemoryLocalStorage> sessionStore =
        std::make_shared<supabase::MemoryLocalStorage>();
    std::unique_ptr<supabase::Client> client;
    // Built before SetUp starts the client, which is why it is given the shared service and not
    // the client itself.
    AuthService auth{SupabaseService::instance()};
};

TEST_F(AuthGatewayTest, RegisterSignInProfileAndLogout)
{
    EXPECT_FALSE(await(auth.checkUsername(QStringLiteral("amina_shop"))).exists);
    const UserModel created = await(auth.registerAccount(shop(QStringLiteral("amina_shop"))));
    EXPECT_EQ(created.username(), QStringLiteral("amina_shop"));
    EXPECT_TRUE(created.isShop());
    EXPECT_TRUE(created.termsAcceptedAt().has_value());
    // Registration signs the new user in: the id is set and a session stored without any call to
    // login().
    EXPECT_EQ(auth.currentUserId(), created.id());
    EXPECT_TRUE(sessionStore->value.has_value());
    // The shop row shares its id with the user, and registering must have created both.
    EXPECT_EQ(Backend::instance()
                  .sql(QStringLiteral("SELECT shop_name FROM public.shops WHERE id = $1"), {created.id()})
                  .at(0)[QStringLiteral("shop_name")],
              QStringLiteral("Boutique Amina"));

    // Names are matched without regard to case: Amina_Shop finds amina_shop. Registering alone
    // does not complete the onboarding.
    const auto check = await(auth.checkUsername(QStringLiteral("Amina_Shop")));
    EXPECT_TRUE(check.exists);
    EXPECT_FALSE(check.onboardingCompleted);

    await(auth.acceptTerms());
    await(auth.setEmailNotifications(false));
    // A phone of nullopt clears the stored one and does not mean "leave it": the registered
    // +22244000001 is expected as an empty text below.
    await(auth.updateContact(QStringLiteral("Amina B."), std::nullopt));
    await(auth.touchPresence());
    const auto profile = await(auth.getCurrentUser());
    ASSERT_TRUE(profile);
    EXPECT_FALSE(profile->emailNotifications());
    EXPECT_EQ(profile->name(), QStringLiteral("Amina B."));
    EXPECT_EQ(profile->phone(), QString());
    EXPECT_TRUE(await(auth.verifyPin(kPin)));
    EXPECT_FALSE(await(auth.verifyPin(QStringLiteral("000000"))));
    // The age is worked out by the database from its own clock, so a clock set differently on the
    // test machine cannot matter.
    const QJsonArray seen = Backend::instance().sql(
        QStringLiteral(
            "SELECT now() - last_seen < interval '1 minute' AS fresh FROM public.users WHERE id = $1"),
        {created.id()});
    EXPECT_EQ(seen.at(0)[QStringLiteral("fresh")], true);

    // Gives logout a device token to clear; without one, the null found afterwards would prove
    // nothing.
    Backend::instance().sql(QStringLiteral("UPDATE public.users SET fcm_token = 'device' WHERE id = $1"),
                            {created.id()});
    await(auth.logout());
    EXPECT_FALSE(auth.isAuthenticated());
    EXPECT_FALSE(sessionStore->value.has_value());
    EXPECT_EQ(Backend::instance()
                  .sql(QStringLiteral("SELECT fcm_token FROM public.users WHERE id = $1"), {created.id()})
                  .at(0)[QStringLiteral("fcm_token")],
              QJsonValue::Null);
    EXPECT_EQ(await(auth.getCurrentUser()), std::nullopt);

    const AuthService::SignIn signedIn = await(auth.login(QStringLiteral("amina_shop"), kPin));
    EXPECT_FALSE(signedIn.isStaff);
    EXPECT_FALSE(signedIn.onboardingCompleted);
    EXPECT_EQ(signedIn.user.id(), created.id());
    EXPECT_EQ(auth.currentUserId(), created.id());
}

TEST_F(AuthGatewayTest, FunctionRefusals)
{
    Backend &backend = Backend::instance();
    const TestUser owner = backend.createUser(QStringLiteral("shop"), QStringLiteral("owner_one"));
    const TestUser other = backend.createUser(QStringLiteral("customer"), QStringLiteral("other_one"));
    const TestUser unverified = backend.createUser(QStringLiteral("customer"), QStringLiteral("no_proof"));
    backend.sql(QStringLiteral("UPDATE public.users SET phone = '+22244000002' WHERE id = $1"), {other.id});
    // The address is written straight to the row, so it is present but was never proved. This sets
    // the email_not_verified case apart from no_email.
    backend.sql(QStringLiteral("UPDATE public.users SET email = 'np@korvani.test' WHERE id = $1"),
                {unverified.id});
    // Each copy has exactly one thing wrong, so the refusal can only come from that field.
    AuthService::Registration phoneTaken = shop(QStringLiteral("new_shop"));
    phoneTaken.phone = QStringLiteral("+22244000002");
    AuthService::Registration badPin = shop(QStringLiteral("new_shop"));
    badPin.pin = QStringLiteral("12a456");

    struct Row
    {
        const char *name;
        std::function<void()> call;
        QString refusal; // the error code
        // Whether the call runs in the owner's session. Rows that need it must stay together at
        // the end: the owner's refresh token works once, so a signed-out row between them would
        // force a second signIn() with a spent token.
        bool signedIn = false;
    };
    // The user decides the code: nobody_here does not exist, other_one has no e-mail, no_proof has
    // an unverified one. In the signed-in rows the current PIN is right except where the wrong PIN
    // is the point, so that the check of the new value is reached.
    const Row rows[] = {
        {"check-username invalid", [&] { await(auth.checkUsername(QStringLiteral("a!"))); },
         QStringLiteral("username_invalid")},
        {"login unknown", [&] { await(auth.login(QStringLiteral("nobody_here"), kPin)); },
         QStringLiteral("user_not_found")},
        {"login wrong PIN", [&] { await(auth.login(QStringLiteral("other_one"), QStringLiteral("000000"))); },
         QStringLiteral("pin_incorrect")},
        {"register taken", [&] { await(auth.registerAccount(shop(QStringLiteral("owner_one")))); },
         QStringLiteral("username_exists")},
        {"register bad name", [&] { await(auth.registerAccount(shop(QStringLiteral("x")))); },
         QStringLiteral("username_invalid")},
        {"register bad PIN", [&] { await(auth.registerAccount(badPin)); }, QStringLiteral("pin_invalid")},
        {"register phone taken", [&] { await(auth.registerAccount(phoneTaken)); },
         QStringLiteral("phone_exists")},
        {"reset unknown", [&] { await(auth.sendResetCode(QStringLiteral("nobody_here"))); },
         QStringLiteral("user_not_found")},
        {"reset without e-mail", [&] { await(auth.sendResetCode(QStringLiteral("other_one"))); },
         QStringLiteral("no_email")},
        {"reset unverified", [&] { await(auth.sendResetCode(QStringLiteral("no_proof"))); },
         QStringLiteral("email_not_verified")},
        {"reset code none",
         [&] { await(auth.checkResetCode(QStringLiteral("owner_one"), QStringLiteral("123456"))); },
         QStringLiteral("no_code"), false},
        {"change-pin wrong",
         [&] { await(auth.changePin(QStringLiteral("000000"), QStringLiteral("222222"))); },
         QStringLiteral("pin_incorrect"), true},
        {"change-pin malformed", [&] { await(auth.changePin(kPin, QStringLiteral("22"))); },
         QStringLiteral("pin_invalid"), true},
        {"change-username same", [&] { await(auth.changeUsername(QStringLiteral("owner_one"), kPin)); },
         QStringLiteral("username_same"), true},
        {"change-username taken", [&] { await(auth.changeUsername(QStringLiteral("other_one"), kPin)); },
         QStringLiteral("username_exists"), true},
        {"change-username invalid", [&] { await(auth.changeUsername(QStringLiteral("A B"), kPin)); },
         QStringLiteral("username_invalid"), true},
        {"e-mail invalid", [&] { await(auth.sendEmailCode(QStringLiteral("not-an-address"))); },
         QStringLiteral("email_invalid"), true},
        {"e-mail none", [&] { await(auth.sendEmailCode()); }, QStringLiteral("no_email"), true},
        {"verify without code", [&] { await(auth.verifyEmailCode(QStringLiteral("123456"))); },
         QStringLiteral("no_code"), true},
    };
    for (const Row &row : rows) {
        if (row.signedIn && !auth.isAuthenticated())
            signIn(owner);
        // With the signed-out rows first, this runs only when a call that should have been refused
        // signed someone in; it keeps that failure from spreading to the rows after it.
        if (!row.signedIn && auth.isAuthenticated())
            signOut();
        // For example "pin_incorrect 401" splits into the code pin_incorrect and the status 401.
        const QString got = refusal(row.call);
        // The code is the contract; the status is the backend's choice, any failure status.
        EXPECT_EQ(got.section(QLatin1Char(' '), 0, 0), row.refusal) << row.name << ": " << got.toStdString();
        // A call that succeeded gives "ok" with nothing after it, which reads as status 0 and
        // fails here as well.
        EXPECT_GE(got.section(QLatin1Char(' '), 1).toInt(), 400) << row.name;
    }

    // Changes 60 days apart (still signed in as the owner).
    ASSERT_EQ(auth.currentUserId(), owner.id);
    // The refused changes in the table must not have started the waiting time, or this one would
    // fail. Once it succeeds, the next is refused although its name is free and the PIN right.
    EXPECT_EQ(await(auth.changeUsername(QStringLiteral("owner_two"), kPin)).username(),
              QStringLiteral("owner_two"));
    EXPECT_TRUE(refusal([&] {
                    await(auth.changeUsername(QStringLiteral("owner_three"), kPin));
                }).startsWith(QStringLiteral("username_cooldown ")));
    // Comes last because everything above relies on kPin still being the owner's PIN.
    await(auth.changePin(kPin, QStringLiteral("222222")));
    EXPECT_TRUE(await(auth.verifyPin(QStringLiteral("222222"))));
}

TEST_F(AuthGatewayTest, LockOutAndStaffSessions)
{
    Backend &backend = Backend::instance();
    // No PIN is passed, yet kPin is this user's PIN below: the default of createUser and kPin must
    // stay equal.
    const TestUser owner = backend.createUser(QStringLiteral("shop"), QStringLiteral("locked_shop"));
    // Stored through the database's own hash function, as the column holds a hash. The staff PIN
    // must differ from the owner's, since the PIN is all that tells the two sign-ins apart.
    backend.sql(
        QStringLiteral("UPDATE private.user_secrets SET staff_pin_hash = private.hash_secret('654321') "
                       "WHERE user_id = $1"),
        {owner.id});

    // Five wrong PINs at sign-in: the sign-ins from here are locked, while the open session's PIN
    // check goes on with its own count.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            refusal([&] { await(auth.login(QStringLiteral("locked_shop"), QStringLiteral("000000"))); }),
            QStringLiteral("pin_incorrect 401"));
    // The fifth wrong try is itself answered with the lock, not with pin_incorrect, so the loop
    // above stops at four.
    EXPECT_TRUE(refusal([&] {
                    await(auth.login(QStringLiteral("locked_shop"), QStringLiteral("000000")));
                }).startsWith(QStringLiteral("account_locked")));
    // Enters with the refresh token, which the lock on sign-ins by PIN does not stop.
    signIn(owner);
    EXPECT_TRUE(await(auth.verifyPin(kPin)));
    signOut();
    try {
        // Even the right PIN is refused while the lock lasts. The exception is caught here and not
        // in refusal(), because its details are needed.
        await(auth.login(QStringLiteral("locked_shop"), kPin));
        ADD_FAILURE() << "signed in while locked";
    } catch (const EdgeFunctionException &e) {
        EXPECT_EQ(e.error(), QStringLiteral("account_locked"));
        EXPECT_EQ(e.status(), 423);
        const QDateTime until = QDateTime::fromString(
            e.details()->value(QStringLiteral("locked_until")).toString(), Qt::ISODateWithMs);
        // A missing or unreadable time gives an invalid QDateTime, and the difference below would
        // then mean nothing.
        ASSERT_TRUE(until.isValid());
        // The lock lasts 15 minutes, or 900 seconds, so 840 to 960 pass. The minute either way
        // allows for the time the calls take and for clocks that differ slightly.
        EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(until)), 15 * 60, 60);
    }

    // The staff PIN opens a staff session, which may not change the owner's PIN.
    backend.sql(
        QStringLiteral("UPDATE private.pin_tries SET locked_until = NULL, failed = 0 WHERE user_id = $1"),
        {owner.id});
    const AuthService::SignIn staff =
        await(auth.login(QStringLiteral("locked_shop"), QStringLiteral("654321")));
    EXPECT_TRUE(staff.isStaff);
    EXPECT_TRUE(refusal([&] {
                    await(auth.changePin(QStringLiteral("654321"), QStringLiteral("111111")));
                }).startsWith(QStringLiteral("unauthorized ")));
    // The owner's right PIN does not help either: the refusal depends on the kind of session, not
    // on the PIN given.
    EXPECT_TRUE(refusal([&] {
                    await(auth.changePin(kPin, QStringLiteral("111111")));
                }).startsWith(QStringLiteral("unauthorized ")));
    // The staff PIN does not pass the PIN check, even in the session it opened.
    EXPECT_FALSE(await(auth.verifyPin(QStringLiteral("654321"))));
}

TEST_F(AuthGatewayTest, EmailCodesFromTheOutbox)
{
    Backend &backend = Backend::instance();
    const TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("mail_user"));
    signIn(user);
    // The result is the wait in seconds before another code may be asked for. The address goes in
    // with capitals; the mail and later the profile must show it in lower case.
    EXPECT_EQ(await(auth.sendEmailCode(QStringLiteral("Mail.User@Korvani.test"))), 60);
    const QJsonObject mail = backend.mailOutbox(QStringLiteral("mail_user")).at(0).toObject();
    EXPECT_EQ(mail.value(QStringLiteral("to")), QStringLiteral("mail.user@korvani.test"));
    const QString code = mailedCode(QStringLiteral("mail_user"));
    ASSERT_EQ(code.size(), 6);
    // The address has to be proved at this point, since sendResetCode() further down refuses an
    // unverified one.
    await(auth.verifyEmailCode(code));
    const auto profile = await(auth.getCurrentUser());
    EXPECT_EQ(profile->email(), QStringLiteral("mail.user@korvani.test"));
    EXPECT_TRUE(profile->emailVerified());

    // PIN reset: a resend before 60 s is throttled; a checked code stays usable.
    signOut();
    // A verification mail went out just before, yet this call is not throttled: the wait for a
    // reset code does not count it.
    EXPECT_EQ(await(auth.sendResetCode(QStringLiteral("mail_user"))), 60);
    try {
        await(auth.sendResetCode(QStringLiteral("mail_user")));
        ADD_FAILURE() << "resent at once";
    } catch (const EdgeFunctionException &e) {
        EXPECT_EQ(e.error(), QStringLiteral("rate_limited"));
        EXPECT_EQ(e.status(), 429);
        // A missing retry_in would read as 0, so this also proves that the member is there.
        EXPECT_GT(e.details()->value(QStringLiteral("retry_in")).toInt(), 0);
    }
    const QString resetCode = mailedCode(QStringLiteral("mail_user"));
    await(auth.checkResetCode(QStringLiteral("mail_user"), resetCode));
    // Checked twice on purpose: a check must leave the code valid, because resetPin() needs the
    // same one again.
    await(auth.checkResetCode(QStringLiteral("mail_user"), resetCode));
    const UserModel reset =
        await(auth.resetPin(QStringLiteral("mail_user"), resetCode, QStringLiteral("987654")));
    EXPECT_EQ(reset.id(), user.id);
    // The reset signs the user in by itself. The sign-out and login that follow are what prove the
    // new PIN was stored.
    EXPECT_EQ(auth.currentUserId(), user.id);
    signOut();
    EXPECT_EQ(await(auth.login(QStringLiteral("mail_user"), QStringLiteral("987654"))).user.id(), user.id);
}

TEST_F(AuthGatewayTest, WrongCodesAreCountedUpToTooManyAttempts)
{
    Backend &backend = Backend::instance();
    // A user created with an address counts as verified; otherwise the request for a reset code
    // would be refused.
    backend.createUser(QStringLiteral("customer"), QStringLiteral("guess_user"), kPin,
                       QStringLiteral("guess@korvani.test"));
    await(auth.sendResetCode(QStringLiteral("guess_user")));
    const QString code = mailedCode(QStringLiteral("guess_user"));
    // A fixed guess could by chance equal the mailed code, so the other one is taken when it does.
    const QString wrong =
        code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    // Starts above any count expected, so the first comparison passes; after that each answer must
    // be strictly lower. A missing attempts_left reads as 0 and fails on the second try at the
    // latest.
    int lastLeft = 99;
    for (int i = 0; i < 5; ++i) {
        try {
            await(auth.checkResetCode(QStringLiteral("guess_user"), wrong));
            ADD_FAILURE() << "a wrong code passed";
        } catch (const EdgeFunctionException &e) {
            EXPECT_EQ(e.error(), QStringLiteral("wrong_code")) << i;
            const int left = e.details()->value(QStringLiteral("attempts_left")).toInt();
            EXPECT_LT(left, lastLeft);
            lastLeft = left;
        }
    }
    // Five wrong tries are counted; the sixth is no longer compared as a guess but refused with a
    // code of its own.
    EXPECT_TRUE(refusal([&] {
                    await(auth.checkResetCode(QStringLiteral("guess_user"), wrong));
                }).startsWith(QStringLiteral("too_many_attempts ")));
    // The mailed code itself is now refused too, so a right answer that comes after the limit
    // cannot change the PIN.
    EXPECT_TRUE(refusal([&] {
                    await(auth.resetPin(QStringLiteral("guess_user"), code, QStringLiteral("987654")));
                }).startsWith(QStringLiteral("too_many_attempts ")));
}

TEST_F(AuthGatewayTest, SupportRequestsDoNotTellWhoExists)
{
    Backend::instance().createUser(QStringLiteral("customer"), QStringLiteral("real_user"));
    // Both names go through the same steps and must give the same answers, so nothing shows that
    // ghost_user has no account. The second creation still returns true although a request is
    // already waiting.
    for (const QString &name : {QStringLiteral("real_user"), QStringLiteral("ghost_user")}) {
        EXPECT_FALSE(await(auth.hasOpenSupportRequest(name))) << name.toStdString();
        EXPECT_TRUE(await(auth.createSupportRequest(name))) << name.toStdString();
        EXPECT_TRUE(await(auth.createSupportRequest(name))) << name.toStdString();
        EXPECT_TRUE(await(auth.hasOpenSupportRequest(name))) << name.toStdString();
    }
    // A refused request is reported, never claimed stored.
    EXPECT_FALSE(await(auth.createSupportRequest(QStringLiteral("no good"))));
}

TEST_F(AuthGatewayTest, RatingsReportsFeedbackAndUploads)
{
    Backend &backend = Backend::instance();
    const TestUser shopUser = backend.createUser(QStringLiteral("shop"));
    const TestUser member = backend.createUser(QStringLiteral("customer"));
    const TestUser stranger = backend.createUser(QStringLiteral("customer"));
    // This row makes member a customer of the shop, which opens the ratings below. The stranger
    // has no such row and is refused both reading and rating.
    backend.sql(QStringLiteral("INSERT INTO public.shop_customers (shop_id, customer_id) VALUES ($1, $2)"),
                {shopUser.id, member.id});
    // All three act as whoever is signed in on the fixture's client, so each sign-in below changes
    // the user for every one of them.
    SocialService social(SupabaseService::instance(), auth);
    StorageService storage(SupabaseService::instance());
    FeedbackService feedback(SupabaseService::instance(), storage);

    signIn(stranger);
    EXPECT_TRUE(refusal([&] {
                    await(social.getRating(QStringLiteral("shop"), shopUser.id));
                }).startsWith(QStringLiteral("unauthorized ")));
    EXPECT_TRUE(refusal([&] {
                    await(social.rate(QStringLiteral("shop"), shopUser.id, 5));
                }).startsWith(QStringLiteral("unauthorized ")));
    signOut();
    signIn(member);
    await(social.rate(QStringLiteral("shop"), shopUser.id, 4));
    EXPECT_TRUE(refusal([&] {
                    await(social.rate(QStringLiteral("shop"), shopUser.id, 5));
                }).startsWith(QStringLiteral("already_rated ")));
    // The refused 5 must leave no trace: had it been stored, the result would be (4 + 5) / 2 = 4.5
    // over two ratings, not 4.0 over one.
    const RatingSummary rating = await(social.getRating(QStringLiteral("shop"), shopUser.id));
    EXPECT_EQ(rating.average, 4.0_dec);
    EXPECT_EQ(rating.count, 1);
    EXPECT_EQ(rating.mine, 4);

    // Reports: the reporter is the caller whatever the row says.
    await(social.report({QStringLiteral("report_shop"), QStringLiteral("always_closed"), QString(),
                         std::nullopt, std::nullopt, std::nullopt, shopUser.id}));
    const QJsonArray reports =
        backend.sql(QStringLiteral("SELECT reporter_id, reporter_role, target_role, details "
                                   "FROM public.reports"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.at(0)[QStringLiteral("reporter_id")], member.id);
    EXPECT_EQ(reports.at(0)[QStringLiteral("reporter_role")], QStringLiteral("customer"));
    EXPECT_EQ(reports.at(0)[QStringLiteral("target_role")], QStringLiteral("shop"));
    // The report was given an empty text for its details, which is stored as null.
    EXPECT_EQ(reports.at(0)[QStringLiteral("details")], QJsonValue::Null);
    // report() takes no reporter, so the row is built by hand and inserted through the client
    // directly. It names stranger while member is signed in, and the database itself must refuse
    // it.
    QJsonObject forged = SocialService::reportRow(
        stranger.id, {QStringLiteral("report_shop"), QStringLiteral("other"), QString(), std::nullopt,
                      std::nullopt, std::nullopt, shopUser.id});
    EXPECT_THROW(await(client->from(QStringLiteral("reports")).insert(forged).execute()),
                 supabase::PostgrestException);

    // Three notes a day; the fourth is refused.
    for (int i = 0; i < 3; ++i)
        await(feedback.submit(QStringLiteral("note %1").arg(i), member.id, UserRole::Customer));
    EXPECT_EQ(await(feedback.countLastDay(member.id)), 3);
    // The code is looked for anywhere in the text here, not only at its start.
    EXPECT_TRUE(refusal([&] {
                    await(feedback.submit(QStringLiteral("note 4"), member.id, UserRole::Customer));
                }).contains(QStringLiteral("rate_limited")));
    // Still three: the refused note was not stored.
    EXPECT_EQ(await(feedback.countLastDay(member.id)), 3);

    // Uploads only under one's own prefix.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("me.png"));
    // The pixels are never set, as what the picture shows is not checked; the file only has to
    // exist for both uploads.
    QImage(8, 8, QImage::Format_RGB32).save(file);
    const QString address = await(storage.uploadProfilePhoto(file, member.id));
    EXPECT_TRUE(
        address.contains(QStringLiteral("/storage/v1/object/public/profile-photos/users/") + member.id));
    // Same file and same session, only the id differs, so the refusal comes from the prefix.
    EXPECT_THROW(await(storage.uploadProfilePhoto(file, stranger.id)), supabase::StorageException);
}

} // namespace
