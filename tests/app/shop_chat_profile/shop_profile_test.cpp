// The shop's profile: what a staff session sees and may do, saving the details, the bank numbers,
// the staff code, copying and printing the invitation code.
#include "shop_chat_fixture.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "data/services/auth_service.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/printing/receipt_service.h"
#include "presentation/screens/shared/email_status_row.h"
#include "presentation/screens/shop/shop_bank_numbers.h"
#include "presentation/screens/shop/shop_invite_card.h"
#include "presentation/screens/shop/shop_profile_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "data/backend/supabase_service.h"
#include "kit/overlay.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSettings>
#include <QTest>
#include <QToolButton>

namespace chattest {
namespace {

// No test stores this PIN. It has to match the one the seeded account already has, because the
// bank and staff-code tests expect it to be accepted.
const QString kOwnerPin = QStringLiteral("123456");
// Tests that need a staff code write the same digits as a literal inside their SQL, so changing
// this constant means changing those statements as well.
const QString kStaffPin = QStringLiteral("654321");

// Stands in for the system print dialog: it keeps the bytes of each PDF it is given and answers
// true, so a print counts as done and the test can compare the document afterwards.
class FakePrinter : public platform::PrintDialog
{
public:
    QCoro::Task<bool> printPdf(QByteArray pdf, QString) override
    {
        documents.append(pdf);
        co_return true;
    }
    QList<QByteArray> documents;
};

class ProfileTest : public ShopChatTest
{
protected:
    // The base fixture comes first, since the router and the database helper used below belong to
    // it. The services are installed before any page is opened.
    void SetUp() override
    {
        ShopChatTest::SetUp();
        platform::install<platform::SecureStore>(secure);
        platform::install<platform::PrintDialog>(printer);
        QList<kit::RoutePage> pages{
            {QStringLiteral("/shop/profile"),
             [this](const QVariant &a) { return new ShopProfileScreen(session(), a); },
             {},
             {}}};
        // Plain pages for other routes of the app, so a navigation away from the profile has
        // somewhere to land without building the real screens.
        for (const char *name :
             {"/home", "/auth/change-pin", "/auth/email", "/legal", "/auth/username", "/shop/dashboard"})
            pages.append(testsupport::standIn(QString::fromLatin1(name)));
        router.setPages(pages);
        // Home is the bottom page, and openProfile() pushes the profile on top of it.
        openOnly(QStringLiteral("/home"));
        // A known phone number: the edit form is expected to start with it, and the staff test
        // expects it to be unchanged after a refused update.
        su(QStringLiteral("update users set phone = '22001122' where id = '{A}'"));
    }
    void TearDown() override
    {
        // openProfile() registers the controller as permanent, so it is removed by hand, and
        // before the base fixture takes down what the controller works over.
        registry.remove<AuthController>(true);
        ShopChatTest::TearDown();
    }

    // Registers the account controller over the client's session and opens the profile.
    ShopProfileScreen *openProfile(bool staff = false)
    {
        // Written before the controller is built, which is expected to report it through
        // staffMode(). It only sets the client's side: for a backend session that is also staff,
        // the test must first sign in with the staff code.
        QSettings().setValue(QStringLiteral("session_is_staff"), staff);
        // Permanent: the stand-in routes come and go under it.
        auth = registry.put(new AuthController(testsupport::appClient()), true);
        // The account must be loaded before the page is pushed. These are EXPECT and not ASSERT
        // because an ASSERT cannot be used in a function that returns a value, so execution goes
        // on after a failure and callers check the returned view for null.
        EXPECT_TRUE(waitFor([&] { return auth->currentUser().has_value(); }));
        EXPECT_EQ(auth->staffMode(), staff);
        push(QStringLiteral("/shop/profile"));
        ShopProfileScreen *view = screen<ShopProfileScreen>();
        EXPECT_NE(view, nullptr);
        servicetest::settle(client.get());
        return view;
    }
    // Finds a dialog by object name, skipping hidden ones, since a closed dialog can remain a
    // child of the window for a while. Null means none is open, which lets callers use it as a
    // wait condition.
    DialogCard *dialog(const QString &name) const
    {
        for (auto *card : window->findChildren<DialogCard *>(name))
            if (card->isVisible())
                return card;
        return nullptr;
    }
    // Looks a button up by its visible label, so the text must be in the language the app is
    // showing. Null means the card does not offer that action, and some tests assert exactly that.
    // The card itself must not be null.
    QPushButton *action(DialogCard *card, const QString &label) const
    {
        for (auto *button : card->findChildren<QPushButton *>())
            if (button->text() == label && button->isVisible())
                return button;
        return nullptr;
    }
    // Answers the owner-PIN dialog, or cancels it with an empty pin.
    void answerOwnerPin(const QString &pin)
    {
        // If the dialog never appears, this ASSERT leaves only the helper. The calling test
        // carries on and fails at its own next check.
        ASSERT_TRUE(waitFor([&] { return dialog(QStringLiteral("ownerPinDialog")) != nullptr; }));
        DialogCard *card = dialog(QStringLiteral("ownerPinDialog"));
        if (pin.isEmpty()) {
            click(action(card, QStringLiteral("Annuler")));
            return;
        }
        // No button is pressed after the digits: the field has to submit on its own once the sixth
        // is typed. A shorter PIN would leave the dialog waiting.
        QTest::keyClicks(card->findChild<PinCodeField *>(), pin);
    }
    // Counts stored cover photos by walking the whole storage folder. The match is on the full
    // path that next() returns, so a folder with "cover_" in its name would count its files too.
    int shopPhotoFiles() const
    {
        int count = 0;
        QDirIterator files(backend.storageDir(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            count += files.next().contains(QStringLiteral("cover_")) ? 1 : 0;
        return count;
    }

    // Shared with the platform registry, so the test and the app use the same object. GoogleTest
    // builds a new fixture for each test, hence the printer's list starts empty every time.
    std::shared_ptr<servicetest::MemorySecureStore> secure =
        std::make_shared<servicetest::MemorySecureStore>();
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();
    // A QPointer, because the registry holds the controller: it turns null when the controller is
    // deleted and does not dangle.
    QPointer<AuthController> auth;
};

// Checks the restriction twice: first that the screen hides the owner's actions, then that the
// backend refuses the same actions when the controller is called directly, so hiding a button is
// not the only barrier.
TEST_F(ProfileTest, AStaffSessionSeesTheStaffColumnAndIsRefusedTheOwnersActions)
{
    // The hash is written straight into the table with the backend's own function, so the test
    // does not depend on the owner's flow for setting a code.
    su(QStringLiteral("update private.user_secrets set staff_pin_hash = private.hash_secret('654321')"
                      " where user_id = '{A}'"));
    // Signing in with the staff code is what makes the backend session a staff one. The setting
    // written by openProfile(true) then brings the client into line with it.
    const AuthService::SignIn signIn = servicetest::await(
        AuthService(SupabaseService::instance()).login(QStringLiteral("shop_alpha"), kStaffPin));
    ASSERT_TRUE(signIn.isStaff);
    ShopProfileScreen *view = openProfile(true);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isStaff());

    // isVisibleTo() tells whether a widget would show if the view did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(view->editToggle()->isVisibleTo(view));
    EXPECT_FALSE(view->bankSection()->isVisibleTo(view));
    for (const char *hidden : {"pinRow", "staffPinRow", "emailSwitchRow", "usernameRow", "emailChangeRow",
                               "logoutEverywhereButton", "deleteAccountButton"})
        EXPECT_FALSE(view->item(QString::fromLatin1(hidden))->isVisibleTo(view)) << hidden;
    for (const char *shown : {"languageRow", "helpRow", "logoutButton"})
        EXPECT_TRUE(view->item(QString::fromLatin1(shown))->isVisibleTo(view)) << shown;
    EXPECT_TRUE(view->detailsView()->isVisibleTo(view));
    EXPECT_TRUE(view->usernameTile()->isVisibleTo(view));
    EXPECT_TRUE(view->inviteCard()->isVisibleTo(view));
    // Even a click aimed at the hidden toggle must not start editing.
    click(view->editToggle());
    EXPECT_FALSE(view->isEditing());
    shot(QStringLiteral("shop_profile_staff_fr"));

    // The same calls made directly: the backend refuses each to a staff session.
    const QList<QPair<const char *, std::optional<Failure>>> refused{
        {"bank numbers",
         servicetest::await(auth->setBankAccounts(
             QMap<QString, QString>{{QStringLiteral("sedad"), QStringLiteral("1")}}, kOwnerPin))},
        {"staff code", servicetest::await(auth->setStaffPin(kOwnerPin, QStringLiteral("111222")))},
        {"clear staff code", servicetest::await(auth->clearStaffPin(kOwnerPin))},
        {"logout everywhere", servicetest::await(auth->logoutEverywhere(kOwnerPin))},
        {"e-mail notifications", servicetest::await(auth->setEmailNotifications(false))}};
    // The PIN passed above is the owner's correct one, so the refusal can only come from the kind
    // of session. Checking for Unauthorized, and not just for some failure, keeps a wrong-PIN or
    // connection error from passing the test.
    for (const auto &[what, error] : refused) {
        ASSERT_TRUE(error.has_value()) << what;
        EXPECT_EQ(error->refusal, Refusal::Unauthorized) << what << ": " << error->text.toStdString();
    }
    // This call reports a refusal by throwing, unlike the controller calls above, which return a
    // Failure.
    EXPECT_THROW(servicetest::await(controller->updateShopInfo(QStringLiteral("Renamed"))), std::exception);
    // The result is not looked at. The proof is the phone read back below, still 22001122 and not
    // 22999999.
    servicetest::await(auth->updateContact(QStringLiteral("Someone"), QStringLiteral("22999999")));
    EXPECT_EQ(one(QStringLiteral("select shop_name from shops where id = '{A}'")), QStringLiteral("Alpha"));
    EXPECT_EQ(one(QStringLiteral("select phone from users where id = '{A}'")), QStringLiteral("22001122"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from shop_bank_accounts")), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("select email_notifications from users where id = '{A}'")),
              QStringLiteral("true"));
    // clearStaffPin() was among the refused calls, so the hash must still be there.
    EXPECT_EQ(one(QStringLiteral("select staff_pin_hash is not null from private.user_secrets"
                                 " where user_id = '{A}'")),
              QStringLiteral("true"));
}

// The e-mail line follows the account: an address changed and confirmed elsewhere shows, verified,
// as soon as the account is read again, without the profile being opened again.
TEST_F(ProfileTest, TheEmailLineFollowsTheAccount)
{
    ShopProfileScreen *view = openProfile();
    ASSERT_NE(view, nullptr);
    auto *row = view->findChild<EmailStatusRow *>();
    ASSERT_NE(row, nullptr);
    const QString address = QStringLiteral("new.shop@korvani.test");
    // The address must differ beforehand, or finding it later would prove nothing.
    EXPECT_NE(row->addressLabel()->text(), address);
    su(QStringLiteral("update users set email = 'new.shop@korvani.test', email_verified = true"
                      " where id = '{A}'"));
    servicetest::await(auth->refreshUser());
    // The same row object must still be there: the line is updated in place, not rebuilt, so a
    // pointer held to it stays good across a refresh.
    EXPECT_EQ(view->findChild<EmailStatusRow *>(), row);
    EXPECT_EQ(row->addressLabel()->text(), address);
    EXPECT_TRUE(row->verifiedView()->isVisible());
    EXPECT_FALSE(row->banner()->isVisible());
}

// The session here is the owner's and the staff code is a real stored one, so what is tested is
// the PIN alone: a valid staff code must not pass where the owner's PIN is asked for.
TEST_F(ProfileTest, TheOwnersCheckRefusesTheStaffCode)
{
    su(QStringLiteral("update private.user_secrets set staff_pin_hash = private.hash_secret('654321')"
                      " where user_id = '{A}'"));
    openProfile();
    const std::optional<Failure> error = servicetest::await(auth->setBankAccounts(
        QMap<QString, QString>{{QStringLiteral("sedad"), QStringLiteral("1")}}, kStaffPin));
    EXPECT_TRUE(error.has_value());
    EXPECT_EQ(one(QStringLiteral("select count(*) from shop_bank_accounts")), QStringLiteral("0"));
}

TEST_F(ProfileTest, SavingTrimsUploadsThePhotoOnceAndAFailedUploadKeepsTheForm)
{
    ShopProfileScreen *view = openProfile();
    ASSERT_NE(view, nullptr);
    shot(QStringLiteral("shop_profile_fr"));
    click(view->editToggle());
    ASSERT_TRUE(view->isEditing());
    // The form opens filled with the stored values, here the phone written in SetUp().
    EXPECT_EQ(view->phoneField()->text(), QStringLiteral("22001122"));

    // A file of a refused type: the message, edit mode and the typed text stay, nothing is stored.
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    view->shopNameField()->setText(QStringLiteral("  Beta Shop  "));
    view->pickPhoto(text);
    // The list of messages is emptied before each action, because the wait that follows only asks
    // for it to be non-empty. A message left from an earlier step would end the wait at once.
    bars.clear();
    click(view->saveButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(view->shopNameField()->text(), QStringLiteral("  Beta Shop  "));
    // The name typed in the same form was not stored either, so a refused photo has to stop the
    // save before the details are written.
    EXPECT_EQ(one(QStringLiteral("select shop_name from shops where id = '{A}'")), QStringLiteral("Alpha"));

    // A real photo: uploaded, then the three trimmed values; edit mode ends.
    view->pickPhoto(writePhoto());
    view->nameField()->setText(QStringLiteral(" Ahmed "));
    view->phoneField()->setText(QStringLiteral(" 22334455 "));
    bars.clear();
    click(view->saveButton());
    // This save includes an upload, so the wait is given a longer limit of its own.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }, 15000));
    EXPECT_EQ(bars.last().second, QStringLiteral("Succès"));
    EXPECT_FALSE(view->isEditing());
    // The shop name was not typed again after the failed attempt. The field still held "  Beta
    // Shop  ", so this one value shows both that the form was kept and that the spaces are cut on
    // saving.
    EXPECT_EQ(one(QStringLiteral("select shop_name from shops where id = '{A}'")),
              QStringLiteral("Beta Shop"));
    // Both columns are joined with a bar so one query checks them together: " Ahmed " and "
    // 22334455 " must give "Ahmed|22334455".
    EXPECT_EQ(one(QStringLiteral("select name || '|' || phone from users where id = '{A}'")),
              QStringLiteral("Ahmed|22334455"));
    const QString photo = one(QStringLiteral("select photo_url from shops where id = '{A}'"));
    EXPECT_TRUE(photo.contains(QStringLiteral("cover_")));
    // One file after two attempts: the refused text file left nothing behind under that name.
    EXPECT_EQ(shopPhotoFiles(), 1);
    // The picked path is dropped after a successful save. If it stayed, the next save would still
    // have a photo to send.
    EXPECT_TRUE(view->pickedPhoto().isEmpty());

    // A later save, a second later, keeps the stored photo and uploads nothing.
    clock.advance(std::chrono::seconds(1));
    click(view->editToggle());
    view->shopNameField()->setText(QStringLiteral("Gamma"));
    bars.clear();
    click(view->saveButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().second, QStringLiteral("Succès"));
    EXPECT_EQ(one(QStringLiteral("select shop_name from shops where id = '{A}'")), QStringLiteral("Gamma"));
    // An unchanged address together with a file count still at one shows that the second save
    // neither replaced the photo nor stored another copy.
    EXPECT_EQ(one(QStringLiteral("select photo_url from shops where id = '{A}'")), photo);
    EXPECT_EQ(shopPhotoFiles(), 1);
}

TEST_F(ProfileTest, BankNumbersAskThePinAndSendAllFiveKeys)
{
    su(QStringLiteral(
        "insert into shop_bank_accounts (shop_id, bank, number) values ('{A}', 'bankily', '444'),"
        " ('{A}', 'click', '555')"));
    // Empties the numbers the controller already holds, so the fields can only be filled by the
    // read made for this profile.
    controller->bankNumbers = QMap<QString, QString>();
    ShopProfileScreen *view = openProfile();
    // Loaded after opening: the fields follow the fresh numbers.
    ASSERT_TRUE(
        waitFor([&] { return view->bankField(QStringLiteral("click"))->text() == QLatin1String("555"); }));
    // Needs no wait of its own: both numbers come from the same read, and the one waited for above
    // has arrived.
    EXPECT_EQ(view->bankField(QStringLiteral("bankily"))->text(), QStringLiteral("444"));

    // The two edits cover different cases: a new number with spaces around it, and a stored number
    // the shop clears. The bankily field is left alone and must survive.
    view->bankField(QStringLiteral("sedad"))->setText(QStringLiteral("  111 "));
    view->bankField(QStringLiteral("click"))->setText(QString());
    // A cancelled PIN sends nothing.
    click(view->saveBanksButton());
    answerOwnerPin(QString());
    servicetest::settle(client.get());
    // Joining the rows in order of bank gives one predictable string, so a missing, extra or
    // altered row fails the comparison.
    EXPECT_EQ(one(QStringLiteral("select string_agg(bank || '=' || number, ',' order by bank)"
                                 " from shop_bank_accounts")),
              QStringLiteral("bankily=444,click=555"));
    // A wrong PIN: the error, the fields kept.
    bars.clear();
    click(view->saveBanksButton());
    answerOwnerPin(QStringLiteral("000000"));
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    // The spaces are still in the field, so trimming applies to what is sent and not to what was
    // typed.
    EXPECT_EQ(view->bankField(QStringLiteral("sedad"))->text(), QStringLiteral("  111 "));
    // The button must be enabled again before the next click, which a disabled button would
    // ignore, leaving the PIN dialog unopened.
    ASSERT_TRUE(waitFor([&] { return view->saveBanksButton()->isEnabled(); }));
    // The owner's PIN: five keys, the emptied one as "", then the reload and the message.
    bars.clear();
    click(view->saveBanksButton());
    answerOwnerPin(kOwnerPin);
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().second, QStringLiteral("Succès"));
    // The cleared click number has lost its row and is not stored as an empty string, "  111 " is
    // stored as 111, and bankily is unchanged.
    EXPECT_EQ(one(QStringLiteral("select string_agg(bank || '=' || number, ',' order by bank)"
                                 " from shop_bank_accounts")),
              QStringLiteral("bankily=444,sedad=111"));
    EXPECT_EQ(controller->bankNumbers().value(QStringLiteral("sedad")), QStringLiteral("111"));
    // The reloaded map has no entry at all for a cleared bank, so code reading it should expect a
    // missing key.
    EXPECT_FALSE(controller->bankNumbers().contains(QStringLiteral("click")));
    EXPECT_TRUE(view->saveBanksButton()->isEnabled());
}

// The numbers' read refused by the gateway: no empty form is offered, whose save would delete them;
// the note says why and reads again.
TEST_F(ProfileTest, AFailedReadOfTheBankNumbersOffersNoFormUntilReadAgain)
{
    su(QStringLiteral(
        "insert into shop_bank_accounts (shop_id, bank, number) values ('{A}', 'bankily', '444'),"
        " ('{A}', 'click', '555')"));
    // Taking away the read permission makes the app's read fail while the rows stay in place, so
    // the test can later show that nothing was lost.
    su(QStringLiteral("revoke select on public.shop_bank_accounts from authenticated"));
    controller->bankNumbers = QMap<QString, QString>();
    ShopProfileScreen *view = openProfile();
    ASSERT_NE(view, nullptr);
    ShopBankNumbers *banks = view->bankSection();
    // Waiting for the failed state matters: while the read is still running the form is not yet
    // decided, and the checks below would test the wrong moment.
    ASSERT_TRUE(waitFor([&] { return banks->state() == ShopBankNumbers::State::failed; }));
    EXPECT_TRUE(banks->isVisibleTo(view));
    EXPECT_TRUE(banks->failureNote()->isVisibleTo(view));
    EXPECT_EQ(banks->failureNote()->textLabel()->text(),
              QStringLiteral("Impossible de charger les numéros de comptes bancaires"));
    EXPECT_EQ(banks->failureNote()->tryAgainButton()->text(), QStringLiteral("Réessayer"));
    for (const QString &key : {QStringLiteral("sedad"), QStringLiteral("bankily"), QStringLiteral("click")})
        EXPECT_FALSE(view->bankField(key)->isVisibleTo(view)) << key.toStdString();
    EXPECT_FALSE(view->saveBanksButton()->isVisibleTo(view));
    view->findChild<QScrollArea *>()->ensureWidgetVisible(banks);
    shot(QStringLiteral("shop_profile_banks_unread_fr"));

    // Read again while the table is still refused: the note again, no form.
    click(banks->failureNote()->tryAgainButton());
    // The state changes within the click itself. Without that, the wait below could be satisfied
    // by the earlier failure and the second read would go untested.
    EXPECT_EQ(banks->state(), ShopBankNumbers::State::reading);
    ASSERT_TRUE(waitFor([&] { return banks->state() == ShopBankNumbers::State::failed; }));
    EXPECT_FALSE(view->saveBanksButton()->isVisibleTo(view));

    su(QStringLiteral("grant select on public.shop_bank_accounts to authenticated"));
    click(banks->failureNote()->tryAgainButton());
    ASSERT_TRUE(waitFor([&] { return banks->state() == ShopBankNumbers::State::read; }));
    EXPECT_FALSE(banks->failureNote()->isVisibleTo(view));
    EXPECT_TRUE(view->saveBanksButton()->isVisibleTo(view));
    EXPECT_EQ(view->bankField(QStringLiteral("bankily"))->text(), QStringLiteral("444"));
    EXPECT_EQ(view->bankField(QStringLiteral("click"))->text(), QStringLiteral("555"));
    // Both rows are still there after two failed reads and a good one: reading and trying again
    // must not write.
    EXPECT_EQ(one(QStringLiteral("select string_agg(bank || '=' || number, ',' order by bank)"
                                 " from shop_bank_accounts")),
              QStringLiteral("bankily=444,click=555"));

    // In Arabic, right to left at 480 pixels.
    su(QStringLiteral("revoke select on public.shop_bank_accounts from authenticated"));
    // The profile is opened again after the switch, with the permission already withdrawn, so the
    // new page meets the failure in Arabic from its first read.
    language(QStringLiteral("ar"));
    openOnly(QStringLiteral("/home"));
    push(QStringLiteral("/shop/profile"));
    // The earlier pointers belong to the page that was closed, so the view and its bank section
    // are both fetched again.
    view = screen<ShopProfileScreen>();
    ASSERT_NE(view, nullptr);
    banks = view->bankSection();
    ASSERT_TRUE(waitFor([&] { return banks->state() == ShopBankNumbers::State::failed; }));
    EXPECT_EQ(banks->failureNote()->textLabel()->text(), QStringLiteral("تعذّر تحميل أرقام الحسابات البنكية"));
    EXPECT_EQ(banks->failureNote()->tryAgainButton()->text(), QStringLiteral("إعادة المحاولة"));
    EXPECT_EQ(banks->layoutDirection(), Qt::RightToLeft);
    view->findChild<QScrollArea *>()->ensureWidgetVisible(banks);
    shot(QStringLiteral("shop_profile_banks_unread_ar"));
}

// A number stored since the profile read them (another device of the owner's) stays when the shop
// saves another one; a save whose numbers cannot be read sends nothing.
TEST_F(ProfileTest, SavingKeepsANumberTheShopDidNotClear)
{
    su(QStringLiteral(
        "insert into shop_bank_accounts (shop_id, bank, number) values ('{A}', 'bankily', '444')"));
    ShopProfileScreen *view = openProfile();
    ASSERT_TRUE(
        waitFor([&] { return view->bankField(QStringLiteral("bankily"))->text() == QLatin1String("444"); }));
    // Added after the fields were filled, so the click field is empty on screen without the shop
    // having cleared it. The save must tell this apart from a number that was shown and then
    // erased.
    su(QStringLiteral(
        "insert into shop_bank_accounts (shop_id, bank, number) values ('{A}', 'click', '555')"));
    view->bankField(QStringLiteral("sedad"))->setText(QStringLiteral("111"));
    bars.clear();
    click(view->saveBanksButton());
    answerOwnerPin(kOwnerPin);
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().second, QStringLiteral("Succès"));
    // The profile loaded bankily=444, the shop typed sedad=111, and click=555 arrived in between.
    // All three must remain, so a field that was empty when loaded and is still empty must not
    // delete the stored number.
    EXPECT_EQ(one(QStringLiteral("select string_agg(bank || '=' || number, ',' order by bank)"
                                 " from shop_bank_accounts")),
              QStringLiteral("bankily=444,click=555,sedad=111"));
    // After the save the form also shows the number it had not known about.
    EXPECT_EQ(view->bankField(QStringLiteral("click"))->text(), QStringLiteral("555"));

    // The numbers cannot be read at the next save: nothing is sent, the typed number stays.
    su(QStringLiteral("revoke select on public.shop_bank_accounts from authenticated"));
    view->bankField(QStringLiteral("masrafi"))->setText(QStringLiteral("777"));
    bars.clear();
    click(view->saveBanksButton());
    answerOwnerPin(kOwnerPin);
    // Waits for the message and for the end of the save, because the message alone does not show
    // that the save is over, and the enabled button checked below depends on that.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !view->bankSection()->isSaving(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(one(QStringLiteral("select string_agg(bank || '=' || number, ',' order by bank)"
                                 " from shop_bank_accounts")),
              QStringLiteral("bankily=444,click=555,sedad=111"));
    EXPECT_EQ(view->bankField(QStringLiteral("masrafi"))->text(), QStringLiteral("777"));
    // Unlike a failed first read, a failed read during a save leaves the form in place, since it
    // holds what the shop typed.
    EXPECT_TRUE(view->saveBanksButton()->isVisibleTo(view));
    EXPECT_TRUE(view->saveBanksButton()->isEnabled());
}

TEST_F(ProfileTest, TheNewStaffCodeTakesSixDigitsOnly)
{
    ShopProfileScreen *view = openProfile();
    EXPECT_EQ(view->staffStatus()->text(), QStringLiteral("Désactivé"));
    QTest::mouseClick(view->item(QStringLiteral("staffPinRow")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return dialog(QStringLiteral("staffPinDialog")) != nullptr; }));
    DialogCard *card = dialog(QStringLiteral("staffPinDialog"));
    // With no code set there is nothing to switch off, so the dialog must not offer it.
    EXPECT_EQ(action(card, QStringLiteral("Désactiver")), nullptr);
    click(action(card, QStringLiteral("Créer un code")));
    answerOwnerPin(kOwnerPin);
    ASSERT_TRUE(waitFor([&] { return dialog(QStringLiteral("newStaffPinDialog")) != nullptr; }));
    card = dialog(QStringLiteral("newStaffPinDialog"));
    auto *field = card->findChild<KvTextField *>(QStringLiteral("newStaffPinField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    // setText() goes past whatever limits typing, so these values reach the check made on saving:
    // the first is one digit short, the second has six characters but one is a letter. In both
    // cases the dialog must stay open.
    for (const char *refused : {"12345", "12a456"}) {
        field->setText(QString::fromLatin1(refused));
        click(action(card, QStringLiteral("Enregistrer")));
        EXPECT_NE(dialog(QStringLiteral("newStaffPinDialog")), nullptr) << refused;
    }
    field->setText(QString());
    field->lineEdit()->setFocus();
    // This time the keys are typed, which tests the field's own limit: of the seven digits 2468135
    // the last is dropped, leaving 246813.
    typeText(field->lineEdit(), QStringLiteral("2468135"));
    EXPECT_EQ(field->text(), QStringLiteral("246813"));
    shot(QStringLiteral("shop_profile_staff_code_fr"));
    bars.clear();
    click(action(card, QStringLiteral("Enregistrer")));
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().second, QStringLiteral("Code employé enregistré"));
    // The status on the profile is waited for separately, as it may change after the message
    // appears.
    ASSERT_TRUE(waitFor([&] { return view->staffStatus()->text() == QStringLiteral("Activé"); }));
    // Only the presence of a hash is checked, as the table does not keep the code in readable
    // form.
    EXPECT_EQ(one(QStringLiteral("select staff_pin_hash is not null from private.user_secrets"
                                 " where user_id = '{A}'")),
              QStringLiteral("true"));

    // With a code, the dialog offers to switch it off.
    QTest::mouseClick(view->item(QStringLiteral("staffPinRow")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return dialog(QStringLiteral("staffPinDialog")) != nullptr; }));
    // The dialog was opened anew, so the card is looked up again. The pointer used above belonged
    // to a dialog that has since closed.
    card = dialog(QStringLiteral("staffPinDialog"));
    EXPECT_NE(action(card, QStringLiteral("Désactiver")), nullptr);
    EXPECT_NE(action(card, QStringLiteral("Changer le code")), nullptr);
    // Leaves through the cancel button, so no dialog is still open when the fixture is taken down.
    click(action(card, QStringLiteral("Annuler")));
}

TEST_F(ProfileTest, TheCodeIsCopiedAndPrinted)
{
    ShopProfileScreen *view = openProfile();
    const QString code = controller->shop()->inviteCode();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(view->inviteCard()->codeLabel()->text(), code);
    EXPECT_EQ(view->inviteCard()->barcodeView()->size(), QSize(220, 64));
    // Emptied first, so the code found afterwards can only have come from the click.
    QGuiApplication::clipboard()->clear();
    bars.clear();
    QTest::mouseClick(view->inviteCard()->codeLabel(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    // There is no wait here: copying and its message must both be done by the time the click
    // returns.
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_EQ(bars.last().second, QStringLiteral("Code copié"));
    click(view->inviteCard()->printButton());
    ASSERT_TRUE(waitFor([&] { return printer->documents.size() == 1; }));
    // The label is built a second time for the same code and compared byte for byte, so
    // storeLabel() has to give identical output for identical input. Adding something like the
    // time of printing to the PDF would break this.
    EXPECT_EQ(printer->documents.first(), ReceiptService::instance().storeLabel(code));
    language(QStringLiteral("ar"));
    openOnly(QStringLiteral("/home"));
    push(QStringLiteral("/shop/profile"));
    // The page opened again in the other language must still be filled with the account's details,
    // not just translated.
    EXPECT_FALSE(screen<ShopProfileScreen>()->nameField()->text().isEmpty());
    EXPECT_EQ(screen<ShopProfileScreen>()->staffStatus()->text(), QStringLiteral("غير مُفعّل"));
    shot(QStringLiteral("shop_profile_ar"));
}

TEST_F(ProfileTest, ALabelThatCannotBePrintedIsSaid)
{
    ShopProfileScreen *view = openProfile();
    ASSERT_FALSE(view->inviteCard()->code().isEmpty());
    // Installing an empty pointer leaves the app without a print dialog, which is how the failure
    // is brought about.
    platform::install(std::shared_ptr<platform::PrintDialog>());
    bars.clear();
    click(view->inviteCard()->printButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    // The expected text goes through the same translation of errors as the app's, so the test
    // follows changes in its wording but is tied to the raw text given here.
    EXPECT_EQ(bars.last().second, friendlyError(Failure{.text = QStringLiteral("print dialog unavailable")}));

    // No code yet: nothing is handed to the printer, and that is said.
    platform::install<platform::PrintDialog>(printer);
    // Clears the code on the card only. The shop itself still has one, so the card must judge by
    // what it holds.
    view->inviteCard()->setCode(QString());
    bars.clear();
    click(view->inviteCard()->printButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(bars.last().second, QStringLiteral("Aucun code à imprimer"));
    // The fake printer is back in place for this attempt, so the empty list shows that the card
    // stopped before calling it.
    EXPECT_TRUE(printer->documents.isEmpty());
}

} // namespace
} // namespace chattest
