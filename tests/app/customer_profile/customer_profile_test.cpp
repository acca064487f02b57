// The customer's profile: the QR code, editing and saving name, phone and photo, the e-mail
// notifications switch and the logout confirmation.
#include "upkeep_fixture.h"

#include "presentation/controllers/session/session.h"
#include "presentation/screens/auth/email_verify_screen.h"
#include "presentation/screens/customer/customer_profile_screen.h"
#include "presentation/screens/customer/customer_qr_code.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/screens/shared/email_status_row.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/toggle_switch.h"

#include "kit/overlay.h"

#include <QAbstractButton>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

using namespace Qt::StringLiterals;

namespace upkeeptest {
namespace {

// Reads the QR code in a picture as text, and returns an empty string when no valid code is found,
// so a comparison with the expected text then fails by itself.
QString decodeQr(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at the pixels, so grey has to live until the read is over. The row
    // length is passed because QImage pads rows to four bytes: a width of 150 takes 152 bytes, and
    // without it each row would be read two bytes further off.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// Signs a fresh customer in and opens the real profile screen, so every test starts with that
// screen shown. The checks then compare three places: the widgets, the controller's current user
// and the stored row.
class CustomerProfileTest : public UpkeepTest
{
protected:
    void SetUp() override
    {
        UpkeepTest::SetUp();
        // The profile and the e-mail screen are real because the tests work in them; the routes
        // added below are mere labels, there so that navigation finds a page.
        QList<kit::RoutePage> pages{
            {u"/customer/profile"_s,
             [this](const QVariant &) { return new CustomerProfileScreen(*controller->session()); },
             {},
             {}},
            {u"/auth/email"_s,
             [](const QVariant &argument) { return new EmailVerifyScreen(argument); },
             {},
             {}}};
        for (const QString &name : {u"/profile"_s, u"/auth/username"_s, u"/auth/lock"_s,
                                    u"/auth/change-pin"_s, u"/legal"_s, u"/customer/home"_s})
            pages.append({name, [name](const QVariant &) { return new QLabel(name); }, {}, {}});
        router.setPages(pages);
        setLanguage(u"fr"_s);
        user = makeUser(u"customer"_s, u"buyer_one"_s);
        signIn(user);
        ASSERT_TRUE(controller->currentUser().has_value());
        // Opened only after the sign-in, since the page is built from the controller's session.
        openOnly(u"/customer/profile"_s);
        ASSERT_TRUE(waitFor([&] { return profile() != nullptr; }));
    }
    // Looked up at each call, never kept: it is null while another screen is shown, which the
    // waits rely on.
    CustomerProfileScreen *profile() const { return screenAs<CustomerProfileScreen>(); }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Reads the stored value from the database, so it can disagree with what the screen or the
    // controller believes.
    QString column(const QString &name) const { return userColumn(user.id, name).toString(); }

    testsupport::TestUser user;
};

TEST_F(CustomerProfileTest, QrCodeHoldsExactlyThePrefixAndTheUserId)
{
    auto *qr = qobject_cast<CustomerQrCode *>(profile()->qrCode());
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->size(), QSize(160, 160));
    // Checks the code as rendered on request, then below as actually painted on the screen. The
    // painted one is enlarged to 480, three times its size of 160, to give the reader more pixels
    // per module.
    EXPECT_EQ(decodeQr(qr->render(3)), u"KVCUST:"_s + user.id);
    EXPECT_EQ(decodeQr(qr->grab().toImage().scaled(480, 480)), u"KVCUST:"_s + user.id);
    shot(u"customer_profile_fr"_s);
    setLanguage(u"ar"_s);
    // Lets the pending events of the language change run before the picture is taken.
    QCoreApplication::processEvents();
    shot(u"customer_profile_ar"_s);
}

// A verified address changed from the profile: once the mailed code is accepted, the profile shows
// the new address as verified, without being opened again.
TEST_F(CustomerProfileTest, AChangedAddressShowsOnTheProfileOnceItsCodeIsAccepted)
{
    const QString before = u"buyer_one@korvani.test"_s;
    const QString after = u"new.address@korvani.test"_s;
    ASSERT_NE(profile()->emailRow(), nullptr);
    EXPECT_EQ(profile()->emailRow()->addressLabel()->text(), before);
    EXPECT_TRUE(profile()->emailRow()->verifiedView()->isVisible());

    auto *entry = profile()->findChild<QWidget *>(u"profileChangeEmail"_s);
    ASSERT_NE(entry, nullptr);
    click(entry);
    EmailVerifyScreen *change = nullptr;
    // The condition also assigns the pointer, so change is set as soon as the wait succeeds.
    ASSERT_TRUE(waitFor([&] { return (change = screenAs<EmailVerifyScreen>()) != nullptr; }));
    ASSERT_NE(change->emailField(), nullptr);
    QTest::keyClicks(change->emailField()->lineEdit(), after);
    click(change->sendButton());
    // Replacing a verified address takes the owner's PIN.
    const auto pinDialog = [this] { return window->findChild<QWidget *>(u"ownerPinDialog"_s); };
    // The dialog is searched for again on each try, as it does not exist until the send button has
    // been handled.
    ASSERT_TRUE(waitFor([&] { return pinDialog() && pinDialog()->isVisible(); }, 8000));
    QTest::keyClicks(pinDialog()->findChild<PinCodeField *>(), authtest::kPin);
    ASSERT_TRUE(waitFor([&] { return change->codeSent(); }, 8000));
    const QJsonArray mails = backend.mailOutbox(user.username);
    ASSERT_FALSE(mails.isEmpty());
    // The code must go to the new address: it proves that the customer can read mail there, which
    // a code sent to the old one would not.
    EXPECT_EQ(mails.at(0).toObject().value(u"to"_s).toString(), after);
    // The word boundaries accept a run of exactly six digits; 1234567 would not match. Without a
    // match the capture is empty, and the size check stops the test before it types anything.
    static const QRegularExpression sixDigits(u"\\b(\\d{6})\\b"_s);
    const QString code = sixDigits.match(mails.at(0).toObject().value(u"body"_s).toString()).captured(1);
    ASSERT_EQ(code.size(), 6);
    QTest::keyClicks(change->codeField(), code);

    // Back on the same profile, which follows the account.
    ASSERT_TRUE(waitFor([&] { return profile() != nullptr; }, 8000));
    // The row is already written when the profile returns, but its label follows the account's
    // reload, so the label is awaited and the column is not.
    EXPECT_EQ(column(u"email"_s), after);
    EXPECT_TRUE(waitFor([&] { return profile()->emailRow()->addressLabel()->text() == after; }, 8000))
        << profile()->emailRow()->addressLabel()->text().toStdString();
    EXPECT_TRUE(profile()->emailRow()->verifiedView()->isVisible());
    EXPECT_FALSE(profile()->emailRow()->banner()->isVisible());
    shot(u"customer_profile_changed_email_fr"_s);
}

// Covers the values alone, then a cancelled edit, a save with a photo and a refused save, each
// building on the state left by the one before.
TEST_F(CustomerProfileTest, SaveWritesTrimmedFieldsAndKeepsOrReplacesThePhoto)
{
    // Without any photo the update names none.
    EXPECT_FALSE(
        CustomerProfileScreen::updateValues(u"a"_s, u"b"_s, std::nullopt).columns().contains(u"photo_url"_s));
    // Name and phone are trimmed here. The photo's column appears only when an address is given,
    // because a column missing from an update keeps its stored value.
    EXPECT_EQ(CustomerProfileScreen::updateValues(u" a "_s, u" 22 "_s, u"u"_s).columns(),
              (QJsonObject{{u"name"_s, u"a"_s}, {u"phone"_s, u"22"_s}, {u"photo_url"_s, u"u"_s}}));

    // Typed text survives "Annuler" then "Modifier".
    click(profile()->editButton());
    ASSERT_TRUE(profile()->isEditing());
    // Emptied first, so that the typed text does not join the name already in the field.
    profile()->nameField()->setText(QString());
    typeText(profile()->nameField()->lineEdit(), u"  Amina  "_s);
    click(profile()->editButton());
    ASSERT_FALSE(profile()->isEditing());
    click(profile()->editButton());
    // The spaces are still there: trimming belongs to the save and does not touch the field.
    EXPECT_EQ(profile()->nameField()->text(), u"  Amina  "_s);

    // A picked photo is uploaded and its address written.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"me.png"_s);
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    // Hands the file over directly, as there is no file dialog to drive in a test. The picture is
    // a real PNG because the save uploads it.
    profile()->setPickedFile(file);
    click(profile()->saveButton());
    // The screen leaves editing only when the save has succeeded, so this is the signal that the
    // row can be read.
    ASSERT_TRUE(waitFor([&] { return !profile()->isEditing(); }, 8000));
    EXPECT_EQ(column(u"name"_s), u"Amina"_s);
    const QString uploaded = column(u"photo_url"_s);
    // Only the start of the file's name is checked, with the user's id as its folder.
    EXPECT_TRUE(uploaded.contains(u"users/"_s + user.id + u"/profile_"_s)) << uploaded.toStdString();
    EXPECT_EQ(controller->currentUser()->name(), u"Amina"_s);

    // An empty name is refused by the backend: the screen stays in editing with the error, and
    // the stored name and photo stay.
    click(profile()->editButton());
    profile()->nameField()->setText(QString());
    // Without this, a message left from earlier would end the wait below too soon.
    bars.clear();
    click(profile()->saveButton());
    // Waits for both, because the message and the end of the saving state need not come together.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !profile()->isSaving(); }, 8000));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_TRUE(profile()->isEditing());
    EXPECT_EQ(column(u"name"_s), u"Amina"_s);
    EXPECT_EQ(column(u"photo_url"_s), uploaded);
}

TEST_F(CustomerProfileTest, FailedSaveKeepsEditingWithTheTypedValues)
{
    click(profile()->editButton());
    profile()->phoneField()->setText(u"22334455"_s);
    // The values are valid and only the right to write is missing, so the failure comes from the
    // database and not from a check of the fields.
    backend.sql(u"revoke update on public.users from authenticated"_s);
    click(profile()->saveButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !profile()->isSaving(); }, 8000));
    backend.sql(u"grant update on public.users to authenticated"_s);
    EXPECT_TRUE(profile()->isEditing());
    EXPECT_EQ(profile()->phoneField()->text(), u"22334455"_s);
    // The button must work again after the failure, or the customer could not retry with the text
    // that was kept.
    EXPECT_TRUE(profile()->saveButton()->isEnabled());
}

TEST_F(CustomerProfileTest, RefusedEmailSwitchStaysWithTheMessage)
{
    QAbstractButton *box = profile()->emailSwitch();
    const bool before = box->isChecked();
    // PostgreSQL lets PUBLIC execute a new function by default, so revoking from authenticated
    // alone could leave the right in place through PUBLIC.
    backend.sql(
        u"revoke execute on function public.set_email_notifications(boolean) from public, authenticated"_s);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }, 8000));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    // Read through profile() again, as the box found before the click may have been replaced.
    EXPECT_EQ(profile()->emailSwitch()->isChecked(), before);
    EXPECT_EQ(controller->currentUser()->emailNotifications(), before);
}

// The same switch as the shop's profile: it moves once the profile written says so.
TEST_F(CustomerProfileTest, EmailNotificationsAreTheShopsSwitch)
{
    auto *box = profile()->findChild<QAbstractButton *>(u"profileEmailSwitch"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(dynamic_cast<ToggleSwitch *>(box), nullptr) << box->metaObject()->className();
    const bool before = box->isChecked();
    QTest::mouseClick(box, Qt::LeftButton);
    // Checked right after the click, before any reply can be handled: the switch shows the stored
    // setting, not the wish.
    EXPECT_EQ(box->isChecked(), before) << "no move before the profile is read again";
    // The body may be built again meanwhile: read the switch anew.
    ASSERT_TRUE(waitFor([&] { return profile()->emailSwitch()->isChecked() != before; }, 8000));
    EXPECT_EQ(controller->currentUser()->emailNotifications(), !before);
    EXPECT_TRUE(bars.isEmpty());
    // Both languages are pictured because Arabic mirrors the layout. The switch can lie below the
    // visible part, hence the scrolling.
    for (const QString &language : {u"fr"_s, u"ar"_s}) {
        setLanguage(language);
        QCoreApplication::processEvents();
        if (auto *scroll = profile()->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(profile()->emailSwitch());
        shot(u"customer_profile_email_switch_"_s + language);
    }
}

TEST_F(CustomerProfileTest, LogoutOnlyAfterConfirming)
{
    ASSERT_TRUE(press(u"Se déconnecter"_s));
    ASSERT_TRUE(waitFor([&] { return dialogTitle() == u"Se déconnecter"_s; }));
    ASSERT_TRUE(press(u"Annuler"_s));
    // The first dialog must be gone before the button is pressed again, or the wait for the second
    // one could be satisfied by its title.
    ASSERT_TRUE(waitFor([&] { return openOverlays() == 0; }));
    EXPECT_TRUE(controller->currentUser().has_value());
    ASSERT_TRUE(press(u"Se déconnecter"_s));
    ASSERT_TRUE(waitFor([&] { return dialogTitle() == u"Se déconnecter"_s; }));
    QPushButton *yes = nullptr;
    // Keeps the last match, in case more than one button bears this name.
    for (QPushButton *b : window->findChildren<QPushButton *>(u"logoutYes"_s))
        yes = b;
    ASSERT_NE(yes, nullptr);
    click(yes);
    // Signing out continues after the click, so the user's disappearance is awaited.
    EXPECT_TRUE(waitFor([&] { return !controller->currentUser().has_value(); }, 8000));
}

} // namespace
} // namespace upkeeptest
