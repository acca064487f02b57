// Past the account's ceiling of wrong PINs of the day (a stranger's guesses from elsewhere), the
// sign-in and the unlock after 30 minutes away ask for the code mailed to the account's address
// instead of refusing the owner: the step opens under the PIN, which is kept, the code is mailed,
// a wrong code empties only the code, and the right one lands; in Arabic and in French.
#include "auth_screens_fixture.h"

#include "presentation/screens/auth/lock_screen.h"
#include "presentation/screens/auth/login_pin_screen.h"
#include "presentation/screens/auth/mailed_code_step.h"
#include "presentation/screens/auth/phone_screen.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "kit/ui_locale.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace std::chrono_literals;
using servicetest::await;

namespace authscreens {
namespace {

struct CodeTexts
{
    const char *code;
    QString asked;       // the bar of the sign-in that asks for the code
    QString explanation; // the step's text
    QString wrongCode;   // the bar of a wrong code
};

const CodeTexts kCodeTexts[] = {
    {"ar", QStringLiteral("أدخل الرمز المرسل إلى بريدك لتسجيل الدخول"),
     QStringLiteral("جُرِّبت رموز سرية خاطئة كثيرة على هذا الحساب اليوم. أرسلنا رمزاً إلى بريدك الإلكتروني: "
                    "أدخله مع رمزك السري لتسجيل الدخول."),
     QStringLiteral("الرمز غير صحيح، تأكّد وأعد المحاولة")},
    {"fr", QStringLiteral("Saisissez le code envoyé à votre e-mail pour vous connecter"),
     QStringLiteral(
         "Trop de PIN erronés ont été essayés sur ce compte aujourd'hui. Nous avons envoyé un code "
         "à votre e-mail : saisissez-le avec votre PIN pour vous connecter."),
     QStringLiteral("Code incorrect, réessayez")},
};

class MailedCodeTest : public AuthScreensTest
{
protected:
    void SetUp() override
    {
        AuthScreensTest::SetUp();
        shop = backend.createUser(QStringLiteral("shop"), QStringLiteral("ceiling_shop"), kPin,
                                  QStringLiteral("ceiling@korvani.test"));
    }
    // A stranger's 20 wrong PINs of the day from elsewhere, and no address known to the account.
    void pastTheCeiling()
    {
        backend.sql(QStringLiteral("delete from private.pin_tries where user_id = $1"), {shop.id});
        backend.sql(QStringLiteral("insert into private.rate_counters (bucket, subject, window_start, hits) "
                                   "values ('pin_wrong:account', $1, "
                                   "to_timestamp(floor(extract(epoch from now()) / 86400) * 86400), 20) "
                                   "on conflict (bucket, subject, window_start) do update set hits = 20"),
                    {shop.id});
        // The minute between two codes has passed, here and on the server.
        clock.advance(61s);
        backend.sql(
            QStringLiteral("update private.email_codes set next_resend_at = now() - interval '1 second'"));
    }
    int mails() const { return int(backend.mailOutbox(shop.username).size()); }
    QString newestCode() const
    {
        const QJsonArray all = backend.mailOutbox(shop.username);
        static const QRegularExpression digits(QStringLiteral("\\b(\\d{6})\\b"));
        return all.isEmpty() ? QString()
                             : digits.match(all.at(0)[QLatin1String("body")].toString()).captured(1);
    }
    static QString otherThan(const QString &code)
    {
        return code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    }
    // Types into the step a wrong code, then the mailed one: the wrong one empties the code only.
    void wrongThenRightCode(const CodeTexts &language, PinCodeField *pin, MailedCodeStep *step,
                            int mailsBefore)
    {
        ASSERT_TRUE(waitFor([&] { return mails() > mailsBefore; })) << "the code is mailed";
        const QString code = newestCode();
        EXPECT_EQ(pin->text(), kPin) << "the PIN is kept";
        EXPECT_EQ(step->explanationLabel()->text(), language.explanation);
        EXPECT_EQ(QApplication::focusWidget(), step->codeField());
        const qsizetype before = bars.size();
        type(step->codeField(), otherThan(code));
        ASSERT_TRUE(waitFor([&] { return bars.size() > before && !controller->isLoading(); }));
        EXPECT_EQ(bars.last().second, language.wrongCode);
        EXPECT_EQ(step->codeField()->text(), QString());
        EXPECT_EQ(pin->text(), kPin);
        type(step->codeField(), code);
    }

    testsupport::TestUser shop;
};

TEST_F(MailedCodeTest, PastTheCeilingTheSignInAndTheUnlockAskForTheMailedCode)
{
    for (const CodeTexts &language : kCodeTexts) {
        SCOPED_TRACE(language.code);
        kit::Locale::instance().setLanguage(QString::fromLatin1(language.code));
        pastTheCeiling();

        openOnly(QStringLiteral("/auth/username"));
        auto *phone = screen<PhoneScreen>();
        phone->usernameField()->lineEdit()->clear();
        type(phone->usernameField()->lineEdit(), shop.username);
        click(phone->signInButton());
        ASSERT_TRUE(waitForRoute(QStringLiteral("/auth/login/pin")));
        auto *login = screen<LoginPinScreen>();
        int before = mails();
        type(login->pinField(), kPin);
        ASSERT_TRUE(waitFor([&] { return login->codeStep()->isActive() && !controller->isLoading(); }));
        EXPECT_EQ(bars.last().second, language.asked);
        shot(QStringLiteral("login_mailed_code_") + QLatin1String(language.code));
        wrongThenRightCode(language, login->pinField(), login->codeStep(), before);
        ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/dashboard"))) << controller->errorText().toStdString();

        // Locked (after thirty minutes away), and the address is no longer known: the unlock asks
        // as well.
        pastTheCeiling();
        clock.advance(30min);
        push(QStringLiteral("/auth/lock"));
        ASSERT_EQ(route(), QStringLiteral("/auth/lock"));
        QPointer<LockScreen> lock = screen<LockScreen>();
        ASSERT_TRUE(waitFor([&] { return lock && lock->isShowingPin(); }));
        before = mails();
        type(lock->pinField(), kPin);
        ASSERT_TRUE(waitFor([&] { return lock->codeStep()->isActive() && !controller->isLoading(); }));
        EXPECT_TRUE(lock->codeStep()->isVisible());
        shot(QStringLiteral("lock_mailed_code_") + QLatin1String(language.code));
        wrongThenRightCode(language, lock->pinField(), lock->codeStep(), before);
        ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/dashboard"))) << controller->errorText().toStdString();
        EXPECT_EQ(router.stack(), QStringList({QStringLiteral("/shop/dashboard")}));
        await(controller->logout());
    }
}

// A code that cannot come yet (the last one's minute still runs) is said under the digits, and the
// resend button sends one once the wait is over.
TEST_F(MailedCodeTest, TheStepWaitsItsMinuteThenSendsAgain)
{
    pastTheCeiling();
    controller->pendingUsername = shop.username;
    openOnly(QStringLiteral("/auth/login/pin"));
    auto *login = screen<LoginPinScreen>();
    type(login->pinField(), kPin);
    ASSERT_TRUE(waitFor([&] { return login->codeStep()->isActive() && mails() == 1; }));
    MailedCodeStep *step = login->codeStep();
    ASSERT_TRUE(waitFor([&] { return step->cooldown() > 0; }));
    EXPECT_FALSE(step->resendButton()->isEnabled());
    clock.advance(61s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return step->resendButton()->isEnabled(); }));

    // The server still counts its own minute: the wait it names is shown, no mail goes.
    click(step->resendButton());
    ASSERT_TRUE(waitFor([&] { return step->noteLabel()->isVisible(); }));
    EXPECT_TRUE(step->noteLabel()->text().startsWith(QStringLiteral("انتظر ")))
        << step->noteLabel()->text().toStdString();
    EXPECT_EQ(mails(), 1);
    EXPECT_GT(step->cooldown(), 0);

    backend.sql(
        QStringLiteral("update private.email_codes set next_resend_at = now() - interval '1 second'"));
    clock.advance(61s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return step->resendButton()->isEnabled(); }));
    click(step->resendButton());
    ASSERT_TRUE(waitFor([&] { return mails() == 2; }));
    ASSERT_TRUE(waitFor([&] { return step->noteLabel()->text() == QStringLiteral("أُعيد الإرسال"); }));
    type(step->codeField(), newestCode());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/dashboard"))) << controller->errorText().toStdString();
}

} // namespace
} // namespace authscreens
