// What the forms refuse, in both languages, and what they let through: the username's allow-list
// (typed and pasted) and check, the PIN setup's mismatch and back steps, the profile's blank
// names, phone digits and terms refusal, and the language chips.
#include "auth_screens_fixture.h"

#include "presentation/screens/auth/login_pin_screen.h"
#include "presentation/screens/auth/phone_screen.h"
#include "presentation/screens/auth/pin_setup_screen.h"
#include "presentation/screens/auth/register_profile_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/terms_consent_sheet.h"
#include "routes/route_arguments.h"

#include "kit/ui_locale.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QSettings>
#include <QTest>

namespace authscreens {
namespace {

// The code switches the locale, while the flag picks the expected text or the layout direction.
struct Language
{
    const char *code;
    bool french;
};
// Both languages run inside one test on the same fixture, Arabic first, so whatever the first pass
// leaves in the controller or the fields is still there for the second.
const Language kLanguages[] = {{"ar", false}, {"fr", true}};

// The literals hold UTF-8 bytes, so they must go through fromUtf8; fromLatin1 would garble the
// Arabic and the accents.
QString pick(bool french, const char *arabic, const char *frenchText)
{
    return french ? QString::fromUtf8(frenchText) : QString::fromUtf8(arabic);
}

// Follows one field through three stages: what may enter it, what the form refuses on a press, and
// what only the backend can refuse.
TEST_F(AuthScreensTest, TheUsernameFieldKeepsItsAllowListAndChecksOnlyOnAPress)
{
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        kit::Locale::instance().setLanguage(QString::fromLatin1(language.code));
        openOnly(QStringLiteral("/auth/username"));
        auto *phone = screen<PhoneScreen>();
        QLineEdit *field = phone->usernameField()->lineEdit();

        // Typed or pasted, nothing outside [a-zA-Z0-9._] enters, and no more than 20.
        field->clear(); // the name checked in the other language is offered again
        // A paste is filtered character by character, not refused as a whole: the space, the
        // hyphen, @, é and the angle brackets drop out, which leaves "abcd._1x".
        QApplication::clipboard()->setText(QStringLiteral("a b-c@d.é_1<x>"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QStringLiteral("abcd._1x"));
        field->clear();
        // Ten letters, ten digits and three more letters make 23 characters; the last three are
        // dropped.
        type(field, QStringLiteral("abcdefghij0123456789XYZ"));
        EXPECT_EQ(field->text(), QStringLiteral("abcdefghij0123456789"));
        EXPECT_TRUE(phone->usernameField()->errorText().isEmpty()) << "never checked while typing";

        // Too short after trimming: the message, nothing sent.
        field->clear();
        type(field, QStringLiteral("ab"));
        // Two characters are one short of the minimum of three. The name that stays unset in the
        // controller shows that the form itself stopped the press.
        click(phone->signInButton());
        EXPECT_EQ(phone->usernameField()->errorText(),
                  pick(language.french, "٣-٢٠ حرفاً: أحرف لاتينية وأرقام و _ . فقط",
                       "3–20 caractères : lettres, chiffres, _ et ."));
        EXPECT_FALSE(controller->pendingUsername);

        // Capitals reach the controller in small letters; an unknown name shows in the error line.
        field->clear();
        type(field, QStringLiteral("Ali.X"));
        click(phone->signInButton());
        // Checked before the event loop runs again: the press stores the name and starts loading
        // at once, and after the wait below the busy state would be over.
        EXPECT_EQ(controller->pendingUsername, QStringLiteral("ali.x"));
        EXPECT_TRUE(phone->signInButton()->isLoading());
        EXPECT_FALSE(phone->createButton()->isEnabled());
        ASSERT_TRUE(waitFor([&] { return !controller->isLoading(); }));
        // Two places for two kinds of refusal: the field's own error is for the form's check, the
        // line below for what the controller reports.
        EXPECT_TRUE(phone->usernameField()->errorText().isEmpty());
        EXPECT_EQ(phone->errorLine()->text(), controller->errorText());
        EXPECT_EQ(phone->errorLine()->text(),
                  pick(language.french, "لا يوجد حساب بهذا الاسم — أنشئ حساباً جديداً",
                       "Aucun compte avec ce nom — créez un nouveau compte"));
        EXPECT_TRUE(phone->errorLine()->isVisible());
        // Clearing the controller's error must hide the line at once, without another press.
        controller->clearError();
        EXPECT_FALSE(phone->errorLine()->isVisible());
        // Without this the French pass would find "ali.x" still set and fail its check that a
        // short name sends nothing.
        controller->pendingUsername.reset();
        shot(QStringLiteral("username_") + QString::fromLatin1(language.code));
    }
}

TEST_F(AuthScreensTest, TheLastUsernameFillsOnlyAnEmptyFieldAndTheChipHighlightMoves)
{
    // Stored before the screen opens, because the screen looks for the last name on its own while
    // it is being shown; the wait below allows for that.
    QSettings().setValue(QStringLiteral("last_username"), QStringLiteral("kept.name"));
    openOnly(QStringLiteral("/auth/username"));
    auto *phone = screen<PhoneScreen>();
    ASSERT_TRUE(waitFor([&] { return !phone->usernameField()->text().isEmpty(); }));
    EXPECT_EQ(phone->usernameField()->text(), QStringLiteral("kept.name"));

    EXPECT_EQ(phone->highlightedLanguage(), QStringLiteral("ar"));
    EXPECT_EQ(phone->chipHighlight(QStringLiteral("ar")), 1.0);
    phone->usernameField()->lineEdit()->setText(QStringLiteral("typed.name"));
    // Guards the comparison below: if the old screen is already deleted this turns null, whereas a
    // raw pointer could by chance equal the address of the new one.
    QPointer<PhoneScreen> before = phone;
    click(phone->languageChip(QStringLiteral("fr")));
    // The switch builds the screen again in French, with what was typed.
    phone = screen<PhoneScreen>();
    ASSERT_TRUE(phone);
    EXPECT_NE(phone, before.data());
    EXPECT_EQ(phone->usernameField()->text(), QStringLiteral("typed.name"));
    EXPECT_EQ(phone->highlightedLanguage(), QStringLiteral("fr"));
    // The highlight moves over 180 ms.
    clock.advance(std::chrono::milliseconds(PhoneScreen::chipFadeMs / 2));
    EXPECT_NEAR(phone->chipHighlight(QStringLiteral("fr")), 0.5, 0.1);
    clock.advance(std::chrono::milliseconds(PhoneScreen::chipFadeMs));
    EXPECT_EQ(phone->chipHighlight(QStringLiteral("fr")), 1.0);
    EXPECT_EQ(phone->chipHighlight(QStringLiteral("ar")), 0.0);
    // The choice may reach the settings after the screen has changed, so it is waited for, not
    // read once.
    ASSERT_TRUE(waitFor([] { return QSettings().value(QStringLiteral("lang")) == QStringLiteral("fr"); }));
    EXPECT_EQ(kit::Locale::instance().language(), QStringLiteral("fr"));
    EXPECT_EQ(phone->signInButton()->label(), QStringLiteral("Se connecter"));
    EXPECT_EQ(phone->createButton()->text(), QStringLiteral("Créer un nouveau compte"));
}

// Covers the keyboard focus and the incomplete PIN; no case here types six digits, so nothing may
// leave for the backend.
TEST_F(AuthScreensTest, ThePinTakesTheKeysAtOnceAndFewerThanSixDigitsSendNothingButSaySo)
{
    backend.createUser(QStringLiteral("customer"), QStringLiteral("patient"), kPin);
    // Stands for the username screen, which would have set the name before leading here.
    controller->pendingUsername = QStringLiteral("patient");
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        kit::Locale::instance().setLanguage(QString::fromLatin1(language.code));
        openOnly(QStringLiteral("/auth/login/pin"));
        auto *login = screen<LoginPinScreen>();
        ASSERT_TRUE(login);
        // Keys go where the focus is, without a click on a cell first.
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == login->pinField(); }));
        // With no widget given, QTest sends the keys to the one that has the focus, which is the
        // point of the check. The letter is dropped and the four digits left do not send
        // themselves.
        QTest::keyClicks(nullptr, QStringLiteral("12a45"));
        EXPECT_EQ(login->pinField()->text(), QStringLiteral("1245"));

        const QString incomplete =
            pick(language.french, "أدخل الأرقام الستة لرمز PIN", "Entrez les 6 chiffres de votre PIN");
        // A PIN that is too short and an empty one must give the same message.
        for (const QString &typed : {QStringLiteral("1245"), QString()}) {
            // Emptied for each case, so that the count of one below means this press alone.
            bars.clear();
            login->pinField()->setText(typed);
            click(login->signInButton());
            EXPECT_FALSE(controller->isLoading());
            ASSERT_EQ(bars.size(), 1) << typed.toStdString();
            EXPECT_EQ(bars[0], qMakePair(AppSnackbar::Kind::Error, incomplete));
            EXPECT_EQ(route(), QStringLiteral("/auth/login/pin"));
        }
        // Gives a request sent by mistake the time to come back with a second bar; the one counted
        // is left from the empty case.
        QTest::qWait(100);
        EXPECT_EQ(bars.size(), 1) << "nothing went to the backend";
    }
}

// Runs the setup on top of another route, so that back has two things to undo: first the step,
// then the screen.
TEST_F(AuthScreensTest, APinSetupMismatchEmptiesOnlyTheConfirmationAndBackStepsBack)
{
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        kit::Locale::instance().setLanguage(QString::fromLatin1(language.code));
        openOnly(QStringLiteral("/plain"));
        push(QStringLiteral("/auth/register/pin"));
        auto *setup = screen<PinSetupScreen>();
        ASSERT_TRUE(setup);
        type(setup->firstField(), QStringLiteral("111111"));
        ASSERT_EQ(setup->step(), 1);
        // Both entries take part in the fade, which runs on the manual clock; the first one is
        // hidden only after its last frame.
        EXPECT_TRUE(setup->isFading());
        clock.advance(std::chrono::milliseconds(PinSetupScreen::fadeMs + 20)); // its last frame
        EXPECT_FALSE(setup->isFading());
        EXPECT_TRUE(setup->firstField()->isHidden());

        // The sixth digit triggers the comparison, 222222 against 111111. Only the confirmation is
        // emptied, so a slip there does not cost the first entry.
        type(setup->confirmField(), QStringLiteral("222222"));
        EXPECT_EQ(setup->mismatchText(),
                  pick(language.french, "رمزا PIN غير متطابقين", "Les PIN ne correspondent pas"));
        EXPECT_EQ(setup->confirmField()->text(), QString());
        EXPECT_EQ(setup->firstField()->text(), QStringLiteral("111111"));
        EXPECT_EQ(setup->step(), 1);
        EXPECT_FALSE(controller->pendingPin);
        shot(QStringLiteral("pin_setup_") + QString::fromLatin1(language.code));

        // Back on the confirmation returns to the first entry, which keeps its digits.
        EXPECT_FALSE(router.requestBack());
        EXPECT_EQ(route(), QStringLiteral("/auth/register/pin"));
        EXPECT_EQ(setup->step(), 0);
        EXPECT_EQ(setup->firstField()->text(), QStringLiteral("111111"));
        // At the first step the screen has nothing left to undo, so the same request now leaves it
        // and returns true.
        EXPECT_TRUE(router.requestBack());
        EXPECT_EQ(route(), QStringLiteral("/plain"));
        // Giving up must leave no PIN behind; the next pass also relies on it being unset.
        EXPECT_FALSE(controller->pendingPin);
    }
}

TEST_F(AuthScreensTest, TheProfileRefusesBlankNamesAndSendsNothingWithoutConsent)
{
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        kit::Locale::instance().setLanguage(QString::fromLatin1(language.code));
        // Name and PIN are set as the earlier screens would have done, so that their absence
        // cannot be the reason why nothing is sent.
        controller->pendingUsername = QStringLiteral("form_user");
        controller->pendingPin = kPin;

        openOnly(QStringLiteral("/auth/register/profile"));
        // Without an argument the screen falls back to the customer, for whom the shop's name
        // field is not even created.
        EXPECT_EQ(screen<RegisterProfileScreen>()->role(), UserRole::Customer) << "no argument";
        EXPECT_FALSE(screen<RegisterProfileScreen>()->shopNameField());

        openOnly(QStringLiteral("/auth/register/profile"),
                 QVariant::fromValue(RegisterProfileArgs{UserRole::Shop}));
        auto *profile = screen<RegisterProfileScreen>();
        // Blanks may be typed but do not count as a name; the refusal comes on the press.
        type(profile->nameField()->lineEdit(), QStringLiteral("   "));
        // The letters and the blank drop out, which leaves eleven digits, and the field keeps the
        // first eight.
        type(profile->phoneField()->lineEdit(), QStringLiteral("12ab 345678901"));
        EXPECT_EQ(profile->phoneField()->text(), QStringLiteral("12345678"));
        // One press marks both names, so the person does not discover the second error only after
        // mending the first.
        click(profile->createButton());
        EXPECT_EQ(profile->nameField()->errorText(),
                  pick(language.french, "أدخل اسمك الكامل", "Entrez votre nom complet"));
        EXPECT_EQ(profile->shopNameField()->errorText(),
                  pick(language.french, "أدخل اسم متجرك", "Entrez le nom de votre magasin"));
        // A sheet would open with a delay, so its absence means something only after the event
        // loop has run for a while.
        QTest::qWait(50);
        EXPECT_FALSE(window->findChild<TermsConsentSheet *>()) << "no consent asked for a refused form";
        shot(QStringLiteral("register_shop_") + QString::fromLatin1(language.code));

        // Refusing the terms sends nothing and keeps the form; the next press asks again.
        type(profile->nameField()->lineEdit(), QStringLiteral("Amina"));
        type(profile->shopNameField()->lineEdit(), QStringLiteral("Chez Amina"));
        for (int round = 0; round < 2; ++round) {
            click(profile->createButton());
            TermsConsentSheet *terms = nullptr;
            ASSERT_TRUE(waitFor([&] { return (terms = window->findChild<TermsConsentSheet *>()); }));
            click(terms->refuseButton());
            // A closed sheet lives on until it is deleted; without this wait the second round
            // could find the first sheet and press its button.
            ASSERT_TRUE(waitFor([&] { return !window->findChild<TermsConsentSheet *>(); }));
        }
        QTest::qWait(50);
        EXPECT_FALSE(controller->isLoading());
        EXPECT_EQ(route(), QStringLiteral("/auth/register/profile"));
        EXPECT_EQ(profile->nameField()->text(), QStringLiteral("   Amina"));
        EXPECT_EQ(profile->phoneField()->text(), QStringLiteral("12345678"));
        // Asked of the database itself, because a registration could have gone through without the
        // screen showing it.
        EXPECT_TRUE(
            backend.sql(QStringLiteral("SELECT 1 FROM public.users WHERE username = 'form_user'")).isEmpty());
    }
}

// Opens each route in turn and checks that it stays on top with the right direction.
TEST_F(AuthScreensTest, EveryScreenRendersInBothLanguages)
{
    controller->pendingUsername = QStringLiteral("demo_shop");
    const QVariant customer = QVariant::fromValue(RegisterProfileArgs{UserRole::Customer});
    // Empty braces give an invalid QVariant, which means no argument. The lock comes last because
    // it puts itself back over routes opened in its place; the next pass begins with the username
    // screen, one of those it gives way to.
    const std::pair<const char *, QVariant> routes[] = {
        {"/auth/username", {}},
        {"/auth/login/pin", {}},
        {"/auth/register/pin", {}},
        {"/auth/register/role", {}},
        {"/auth/register/profile", customer},
        {"/auth/lock", {}},
    };
    for (const Language &language : kLanguages) {
        kit::Locale::instance().setLanguage(QString::fromLatin1(language.code));
        for (const auto &[name, argument] : routes) {
            openOnly(QString::fromLatin1(name), argument);
            ASSERT_EQ(route(), QString::fromLatin1(name));
            EXPECT_EQ(router.currentScreen()->layoutDirection(),
                      language.french ? Qt::LeftToRight : Qt::RightToLeft);
            // Lets the event loop run briefly so that layout and pending events are done before
            // the picture is taken.
            QTest::qWait(20);
            // Dropping the six characters of "/auth/" and replacing the slashes turns
            // "/auth/login/pin" into "login_pin", followed by "_ar" or "_fr".
            shot(QString::fromLatin1(name).mid(6).replace(u'/', u'_') + u'_' +
                 QString::fromLatin1(language.code));
        }
    }
}

} // namespace
} // namespace authscreens
