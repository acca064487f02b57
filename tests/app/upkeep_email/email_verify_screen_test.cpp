// The e-mail verification screen against the gateway, on the manual clock.
#include "upkeep_email_fixture.h"

#include "core/services/otp_cooldown.h"
#include "presentation/screens/auth/email_verify_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "routes/route_arguments.h"

#include "kit/overlay.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// The class's private parts these tests reach, through its one seam for tests.
struct EmailVerifyScreen::ForTests
{
    template<typename... A> static decltype(auto) send(EmailVerifyScreen *self, A &&...a)
    {
        return self->_send(std::forward<A>(a)...);
    }
};

namespace upkeeptest {
namespace {

using servicetest::await;

QVariant purpose(const char *name, std::optional<QString> ownerPin = std::nullopt)
{
    return QVariant::fromValue(EmailVerifyArgs{QString::fromLatin1(name), std::move(ownerPin)});
}

// Reopening "verify" during the wait shows what is left of it and asks for nothing; the code that
// arrives closes the screen with the success message.
TEST_F(UpkeepEmailTest, VerifyReopenedDuringTheWaitShowsTheRestWithoutSending)
{
    useLanguage(QStringLiteral("fr"));
    const testsupport::TestUser user = unverifiedUser(QStringLiteral("mona"), QStringLiteral("mona@mail.co"));
    signIn(user);
    openOver(QStringLiteral("/auth/email"), purpose("verify"));
    auto *screen = top<EmailVerifyScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->codeSent(); }));
    EXPECT_FALSE(screen->needsEmailInput());
    EXPECT_FALSE(screen->emailField());
    EXPECT_EQ(screen->addressLabel()->text(), QStringLiteral("mona@mail.co"));
    EXPECT_EQ(requests(QStringLiteral("send-email-otp")), 1);
    EXPECT_EQ(screen->countdown(), 60);
    EXPECT_TRUE(bars.isEmpty()) << lastBar().toStdString();
    EXPECT_EQ(backend.mailOutbox(user.username).size(), 1);
    EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("verify_") + user.id)), 60);
    shot(QStringLiteral("email_verify_sent_fr"));

    // The send button does nothing while the wait runs, even when called.
    await(EmailVerifyScreen::ForTests::send(screen));
    EXPECT_EQ(requests(QStringLiteral("send-email-otp")), 1);

    EXPECT_TRUE(router.requestBack());
    pass(20);
    openOver(QStringLiteral("/auth/email"), purpose("verify"));
    screen = top<EmailVerifyScreen>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->codeSent());
    EXPECT_EQ(screen->countdown(), 40);
    EXPECT_FALSE(screen->resendButton()->isEnabled());
    EXPECT_EQ(screen->resendButton()->text(), QStringLiteral("Renvoyer (40 s)"));
    EXPECT_EQ(requests(QStringLiteral("send-email-otp")), 1);

    pass(39);
    EXPECT_EQ(screen->resendButton()->text(), QStringLiteral("Renvoyer (1 s)"));
    pass(1);
    EXPECT_EQ(screen->countdown(), 0);
    EXPECT_TRUE(screen->resendButton()->isEnabled());
    EXPECT_EQ(screen->resendButton()->text(), QStringLiteral("Renvoyer"));

    typeDigits(screen->codeField(), outboxCode(user.username));
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/lock"); }));
    EXPECT_EQ(lastBar(), QStringLiteral("E-mail vérifié"));
    EXPECT_EQ(userColumn(user.id, QStringLiteral("email_verified")), QJsonValue(true));
}

// The address typed is trimmed and lower-cased before it is checked and sent; an owner PIN
// travels only when the route gave one.
TEST_F(UpkeepEmailTest, TypedAddressIsCheckedTrimmedLowerCasedAndSentWithTheGivenPin)
{
    useLanguage(QStringLiteral("fr"));
    const testsupport::TestUser user = backend.createUser(QStringLiteral("shop"), QStringLiteral("dukkan"),
                                                          authtest::kPin, QStringLiteral("old@mail.co"));
    signIn(user);
    struct Row
    {
        const char *name;
        QVariant argument;
        QString typed;
        int requests;   // requests that went out
        QString bar;    // the message bar, none when the code went out
        QString sentTo; // the newest mail's address
    };
    const QVariant withPin = purpose("change", authtest::kPin);
    const QString invalid = QStringLiteral("E-mail invalide");
    const Row rows[] = {
        {"no dot after the at", purpose("change"), QStringLiteral("a@b"), 0, invalid, {}},
        {"space inside", purpose("change"), QStringLiteral("a b@c.co"), 0, invalid, {}},
        {"capitals and spaces", withPin, QStringLiteral("  A@B.CO "), 1, {}, QStringLiteral("a@b.co")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        openOver(QStringLiteral("/auth/email"), row.argument);
        bars.clear();
        auto *screen = top<EmailVerifyScreen>();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->emailField());
        const int before = requests(QStringLiteral("send-email-otp"));
        QTest::keyClicks(screen->emailField()->lineEdit(), row.typed);
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(requests(QStringLiteral("send-email-otp")) - before, row.requests);
        EXPECT_EQ(lastBar(), row.bar);
        EXPECT_EQ(screen->codeSent(), !row.sentTo.isEmpty());
        if (row.sentTo.isEmpty()) {
            EXPECT_EQ(screen->countdown(), 0);
        } else {
            EXPECT_EQ(screen->countdown(), 60);
            EXPECT_EQ(
                backend.mailOutbox(user.username).at(0).toObject().value(QStringLiteral("to")).toString(),
                row.sentTo);
        }
    }
}

// Replacing a verified address takes the owner's PIN. A customer's profile opens the screen with
// none: the screen asks for it when the server wants it. Cancelled, it says why nothing went; a
// wrong PIN says so and is asked for again; the right one sends the code to the new address.
TEST_F(UpkeepEmailTest, ReplacingAVerifiedAddressAsksTheOwnersPinWhenTheServerWantsIt)
{
    useLanguage(QStringLiteral("fr"));
    const testsupport::TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("zaynab"),
                                                          authtest::kPin, QStringLiteral("old@mail.co"));
    signIn(user);
    acceptTerms();
    openOver(QStringLiteral("/auth/email"), purpose("change"));
    auto *screen = top<EmailVerifyScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->emailField());
    QTest::keyClicks(screen->emailField()->lineEdit(), QStringLiteral("new@mail.co"));
    const auto pinDialog = [this] { return window->findChild<QWidget *>(QStringLiteral("ownerPinDialog")); };
    const auto askAndAnswer = [&](const QString &pin) {
        bars.clear();
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        if (!waitFor([&] { return pinDialog() && pinDialog()->isVisible(); }))
            return false;
        shot(QStringLiteral("email_change_owner_pin_fr"));
        if (pin.isEmpty()) {
            kit::Overlay::instance().closeTop();
        } else {
            auto *field = pinDialog()->findChild<PinCodeField *>();
            if (!field)
                return false;
            typeDigits(field, pin);
        }
        return waitFor([&] { return !pinDialog(); });
    };

    const int before = requests(QStringLiteral("send-email-otp"));
    ASSERT_TRUE(askAndAnswer(QString()));
    settle();
    EXPECT_EQ(lastBar(), QStringLiteral("Saisissez votre code d'origine pour continuer"));
    EXPECT_EQ(bars.size(), 1) << "said once";
    EXPECT_EQ(requests(QStringLiteral("send-email-otp")) - before, 1) << "the request that asked for it";
    EXPECT_FALSE(screen->codeSent());

    ASSERT_TRUE(askAndAnswer(QStringLiteral("999999")));
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    settle();
    EXPECT_EQ(lastBar(), QStringLiteral("Code PIN incorrect"));
    EXPECT_FALSE(screen->codeSent());
    EXPECT_TRUE(backend.mailOutbox(user.username).isEmpty());

    // The wrong PIN is not kept: the next try asks again.
    ASSERT_TRUE(askAndAnswer(authtest::kPin));
    ASSERT_TRUE(waitFor([&] { return screen->codeSent(); }));
    EXPECT_EQ(screen->countdown(), 60);
    EXPECT_EQ(backend.mailOutbox(user.username).at(0).toObject().value(QStringLiteral("to")).toString(),
              QStringLiteral("new@mail.co"));
    typeDigits(screen->codeField(), outboxCode(user.username));
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/lock"); }));
    EXPECT_EQ(userColumn(user.id, QStringLiteral("email")), QJsonValue(QStringLiteral("new@mail.co")));
}

// A throttled answer stores its delay, shows the code input, counts down and says how long.
TEST_F(UpkeepEmailTest, ThrottledAnswerCountsDownTheServersDelay)
{
    useLanguage(QStringLiteral("fr"));
    const testsupport::TestUser user = unverifiedUser(QStringLiteral("salma"), QStringLiteral("s@mail.co"));
    signIn(user);
    // A code asked for elsewhere, 15 seconds ago by the server's reckoning.
    EXPECT_FALSE(await(controller->sendEmailCode()));
    // The server counts the delay on its own clock, which runs on while this test waits for the
    // answer: the countdown shown is 45 less the whole seconds that went by, never more.
    QElapsedTimer sinceSet;
    sinceSet.start();
    backend.sql(QStringLiteral("UPDATE private.email_codes SET next_resend_at = now() + interval '45 seconds'"
                               " WHERE user_id = $1"),
                {user.id});
    openOver(QStringLiteral("/auth/email"), purpose("verify"));
    auto *screen = top<EmailVerifyScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->codeSent(); }));
    const int shown = screen->countdown();
    EXPECT_LE(shown, 45);
    EXPECT_GE(shown, 45 - int(sinceSet.elapsed() / 1000) - 1);
    EXPECT_EQ(lastBar(), QStringLiteral("Patientez %1 s avant de renvoyer").arg(shown));
    EXPECT_TRUE(screen->codeField()->isVisibleTo(screen));
    EXPECT_FALSE(screen->sendButton()->isVisibleTo(screen));
    EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("verify_") + user.id)), shown);
    pass(shown);
    EXPECT_EQ(screen->countdown(), 0);
}

// The main road: a new account adds its address in onboarding, types the mailed code and lands
// on its role's home; five digits send nothing, the sixth confirms.
TEST_F(UpkeepEmailTest, OnboardingVerifiesWithTheMailedCodeAndLandsHome)
{
    const testsupport::TestUser user =
        backend.createUser(QStringLiteral("customer"), QStringLiteral("karim"));
    signIn(user);
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/email"); }));
    auto *screen = top<EmailVerifyScreen>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->purpose(), QStringLiteral("onboarding"));
    EXPECT_FALSE(screen->header()->backButton()->isVisibleTo(screen));
    EXPECT_TRUE(screen->logoutButton()->isVisibleTo(screen));
    EXPECT_FALSE(router.requestBack());
    EXPECT_EQ(route(), QStringLiteral("/auth/email"));
    settle();
    EXPECT_EQ(requests(QStringLiteral("send-email-otp")), 0);
    shot(QStringLiteral("email_onboarding_ar"));
    useLanguage(QStringLiteral("fr"));
    // The switch builds the screen again in French.
    screen = top<EmailVerifyScreen>();
    ASSERT_TRUE(screen);
    shot(QStringLiteral("email_onboarding_fr"));
    EXPECT_EQ(screen->logoutButton()->text(), QStringLiteral("Se déconnecter"));

    QTest::keyClicks(screen->emailField()->lineEdit(), QStringLiteral("Karim@Mail.co"));
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return screen->codeSent(); }));
    const QString code = outboxCode(user.username);
    ASSERT_EQ(code.size(), 6);
    shot(QStringLiteral("email_code_fr"));

    typeDigits(screen->codeField(), code.left(5));
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(requests(QStringLiteral("verify-email-otp")), 0);
    typeDigits(screen->codeField(), code.right(1));
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/customer/home"); }));
    EXPECT_EQ(requests(QStringLiteral("verify-email-otp")), 1);
    EXPECT_EQ(userColumn(user.id, QStringLiteral("email")), QJsonValue(QStringLiteral("karim@mail.co")));
    EXPECT_EQ(userColumn(user.id, QStringLiteral("onboarding_completed")), QJsonValue(true));
    acceptTerms();
}

// Logging out is the other way out of onboarding.
TEST_F(UpkeepEmailTest, OnboardingLogoutLeadsToTheUsernameScreen)
{
    signIn(backend.createUser(QStringLiteral("shop"), QStringLiteral("hanout")));
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/email"); }));
    auto *screen = top<EmailVerifyScreen>();
    ASSERT_TRUE(screen);
    QTest::mouseClick(screen->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/username"); }));
    EXPECT_FALSE(controller->currentUser());
}

} // namespace
} // namespace upkeeptest
