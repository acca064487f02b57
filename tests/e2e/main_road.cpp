#include "main_road.h"
#include "wait.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "data/backend/supabase_service.h"
#include "presentation/screens/auth/choose_role_screen.h"
#include "presentation/screens/auth/email_verify_screen.h"
#include "presentation/screens/auth/login_pin_screen.h"
#include "presentation/screens/auth/phone_screen.h"
#include "presentation/screens/auth/pin_setup_screen.h"
#include "presentation/screens/auth/register_profile_screen.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/terms_consent_sheet.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/registry.h"

#include "supabase/client.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// The program's entry point, called as a plain function. It returns once the program is set up,
// and the test's own waits then run the events.
extern "C" int korvani_app_main(int argc, const char *const *argv);

namespace e2e {

// Makes and installs the clock on first use and never deletes it, so the program's time moves only
// when a test moves it.
kit::ManualClock &MainRoad::clock()
{
    // One clock for the program: the presence timer, made once, keeps the clock it was made on.
    static auto *manual = [] {
        auto *c = new kit::ManualClock(QDateTime::currentDateTime());
        kit::Clock::install(c);
        return c;
    }();
    return *manual;
}

void MainRoad::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The clock is shared by all tests of the process and may have been advanced by an earlier
    // one, so it is brought back to the real time.
    clock().setNow(QDateTime::currentDateTime());
    // The accounts use fixed usernames, which must be free again before each registration.
    m_backend.resetDatabase();
    // Both variables are set before start() runs the program, and TearDown removes them.
    qputenv("KORVANI_BACKEND_URL", m_backend.url().toString().toUtf8());
    qputenv("KORVANI_PUBLISHABLE_KEY", m_backend.publishableKey().toUtf8());
    // QSettings outlasts a test, so the language is written for each run and not left over from
    // the one before.
    QSettings().setValue(QStringLiteral("lang"), language());
    platform::install<platform::SecureStore>(m_secure);
    platform::install<platform::FileDialog>(m_files);
    platform::install<platform::PrintDialog>(m_prints);
    // Each message is recorded before it is shown, so barShown can still find it after the bar has
    // gone. The lambda holds this, which is why TearDown must take the presenter away.
    AppSnackbar::setPresenter([this](AppSnackbar::Kind kind, const QString &message) {
        m_bars.append({kind, message});
        kit::Overlay::instance().showMessageBar(AppSnackbar::createBar(kind, message), {});
    });
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_window->resize(480, 800);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    // The shell is built on the window, so it can only be installed once the window exists.
    platform::install<platform::Shell>(std::make_shared<RootShell>(m_window.get()));

    // The language in usernames and addresses keeps the accounts of different language runs apart.
    const QString tag = language();
    m_shop = {QStringLiteral("road_shop_") + tag,
              QStringLiteral("shop"),
              pick(QStringLiteral("أمينة سال"), QStringLiteral("Amina Sall")),
              QStringLiteral("22 33 44 55"),
              pick(QStringLiteral("دكان أمينة"), QStringLiteral("Boutique Amina")),
              QStringLiteral("amina.%1@korvani.test").arg(tag)};
    m_customer = {QStringLiteral("road_client_") + tag,
                  QStringLiteral("customer"),
                  pick(QStringLiteral("موسى"), QStringLiteral("Moussa")),
                  QStringLiteral("33 44 55 66"),
                  QString(),
                  QStringLiteral("moussa.%1@korvani.test").arg(tag)};
}

// Takes the run apart from the outside in: overlays, screens, client, registry, then the window.
// The singletons stay for the next test, so nothing of this run may remain attached to them.
void MainRoad::TearDown()
{
    kit::Overlay::instance().cancelMessageBars();
    while (kit::Overlay::instance().closeTop())
        ;
    // The screens go with their run: the next run's language would otherwise build them again.
    kit::Router::instance().clear();
    flushDeletes();
    // A test that failed before the program made its client has nothing to settle here.
    if (SupabaseService::instance().hasClient()) {
        supabase::Client *client = &SupabaseService::instance().client();
        // The client is settled before the registry is cleared and again afterwards, and the
        // service lets go of it before the delete, so the service never holds a freed pointer.
        servicetest::settle(client);
        kit::Registry::instance().clear();
        servicetest::settle(client);
        SupabaseService::instance().setClient(nullptr);
        delete client;
    }
    // Covers a run without a client, which skipped the clearing above.
    kit::Registry::instance().clear();
    kit::Overlay::instance().setHost(nullptr);
    // A Qt widget deletes its children. The view belongs to the router, which lives on, so it has
    // to leave the window before m_window is reset.
    kit::Router::instance().view()->setParent(nullptr);
    // The presenter captured this fixture, which is gone after the test.
    AppSnackbar::setPresenter({});
    m_window.reset();
    flushDeletes();
    platform::install<platform::Shell>(nullptr);
    platform::install<platform::SecureStore>(nullptr);
    platform::install(std::shared_ptr<platform::FileDialog>());
    platform::install(std::shared_ptr<platform::PrintDialog>());
    qunsetenv("KORVANI_BACKEND_URL");
    qunsetenv("KORVANI_PUBLISHABLE_KEY");
}

// Needs SetUp to have finished. A fresh run has no session, so the username screen is the expected
// first stop.
void MainRoad::start()
{
    ASSERT_EQ(korvani_app_main(0, nullptr), 0);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/auth/username")));
}

bool MainRoad::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::waitFor(done, timeoutMs);
}

// On a timeout it records the failure itself, with the messages, the visible text and a picture,
// and returns false. Callers wrap it in ASSERT_TRUE to stop their own steps too.
bool MainRoad::waitForRoute(const QString &name)
{
    const bool reached = waitFor([&] { return route() == name; });
    if (!reached) {
        QStringList bars;
        for (const auto &bar : m_bars)
            bars.append(bar.second);
        ADD_FAILURE() << "still on " << route().toStdString() << ", not " << name.toStdString()
                      << "\nmessages: " << bars.join(u" | ").toStdString() << "\nshown: "
                      << shownText().replace(QStringLiteral("\n"), QStringLiteral(" | ")).toStdString();
        shot(QStringLiteral("stuck"));
    }
    return reached;
}

// Moves the program's clock in small steps and handles events after each, so a timer started by an
// earlier one gets its turn. The time is rounded up to whole steps: 250 ms in steps of 100
// advances 300. stepMs must be above zero, or the loop doesn't end.
void MainRoad::pass(int ms, int stepMs)
{
    for (int done = 0; done < ms; done += stepMs) {
        clock().advance(std::chrono::milliseconds(stepMs));
        QCoreApplication::processEvents();
    }
}

void MainRoad::click(QWidget *target)
{
    ASSERT_TRUE(target);
    // A person waits for a busy button to come back before tapping it.
    QPointer<QWidget> watched(target);
    ASSERT_TRUE(waitFor([&] { return !watched || watched->isEnabled(); })) << "a button stays disabled";
    ASSERT_TRUE(watched);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

void MainRoad::type(QWidget *target, const QString &text)
{
    target->setFocus(Qt::OtherFocusReason);
    typeText(target, text);
}

// Replaces what a field already holds, where type alone would add to it. The old text goes by a
// key press, as a person would delete it. A widget that is no QLineEdit is not cleared, only typed
// into.
void MainRoad::retype(QWidget *lineEdit, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(lineEdit)) {
        line->setFocus(Qt::OtherFocusReason);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
    }
    type(lineEdit, text);
}

QPushButton *MainRoad::shownButton(const QString &name) const
{
    return shown<QPushButton>(name);
}

// Finds the first visible button whose text matches exactly, or null when there is none.
QPushButton *MainRoad::buttonWithText(const QString &text) const
{
    for (QPushButton *button : m_window->findChildren<QPushButton *>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

// Joins the visible texts one per line, grouped by kind of widget and not by place on the screen.
// The contents of input fields are not included. Visible is meant in Qt's sense, so a label
// scrolled out of view still counts.
QString MainRoad::shownText() const
{
    QStringList texts;
    for (QLabel *label : m_window->findChildren<QLabel *>())
        if (label->isVisible())
            texts.append(label->text());
    for (ClampedLabel *label : m_window->findChildren<ClampedLabel *>())
        if (label->isVisible())
            texts.append(label->text());
    for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
        if (button->isVisible())
            texts.append(button->text());
    // The words as read: amounts and built lines carry directional isolates.
    return Bidi::strip(texts.join(u'\n'));
}

// Searches the recorded messages, not the screen, so an earlier message also matches. The text has
// to be equal in full.
bool MainRoad::barShown(const QString &text) const
{
    for (const auto &bar : m_bars)
        if (bar.second == text)
            return true;
    return false;
}

std::string MainRoad::barsText() const
{
    QStringList texts;
    for (const auto &bar : m_bars)
        texts.append(bar.second);
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// The language in the name keeps the pictures of one language run from replacing those of another.
void MainRoad::shot(const QString &name)
{
    saveShot(m_window.get(), name + u'_' + language());
}

// Writes a plain 96 by 96 picture into the test's temporary folder. The same name again replaces
// the earlier file.
QString MainRoad::writeImage(const QString &name, Qt::GlobalColor colour)
{
    const QString path = m_dir.filePath(name + QStringLiteral(".png"));
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

// Types the PIN and presses no button afterwards.
void MainRoad::enterOwnerPin()
{
    QWidget *dialog = nullptr;
    // The condition also stores what it finds, so the pointer is set exactly when the wait
    // succeeds.
    ASSERT_TRUE(waitFor([&] { return (dialog = shown<QWidget>(QStringLiteral("ownerPinDialog"))); }));
    auto *field = dialog->findChild<PinCodeField *>();
    ASSERT_TRUE(field);
    type(field, kPin);
}

// Reads the first mail in the returned list and gives an empty string when there is no mail or no
// code. The word boundaries demand exactly six digits: 123456 matches, while 1234567 gives
// nothing.
QString MainRoad::outboxCode(const QString &username)
{
    const QJsonArray mails = m_backend.mailOutbox(username);
    if (mails.isEmpty())
        return {};
    static const QRegularExpression sixDigits(QStringLiteral("\\b(\\d{6})\\b"));
    return sixDigits.match(mails.at(0).toObject().value(QStringLiteral("body")).toString()).captured(1);
}

// For queries that select a single column: a JSON object is sorted by key, so with several columns
// the first by name would be taken. No row gives -1, and a null or a number sent as text gives 0.
double MainRoad::number(const QString &query, const QVariantList &params)
{
    const QJsonArray rows = sql(query, params);
    if (rows.isEmpty())
        return -1;
    const QJsonObject row = rows.at(0).toObject();
    return row.begin().value().toDouble();
}

// Makes extracted text comparable: NFKC turns Arabic presentation forms into plain letters, then
// direction marks and vowel signs are removed. An expected text with vowels has to pass through
// here as well.
QString MainRoad::normalisedPdfText(QString text)
{
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    // NFKC must come first: it turns an isolated vowel form such as U+FE76 into a space and
    // U+064E, and the optional space in this pattern removes both.
    static const QRegularExpression vowels(QStringLiteral("\\s?[\\x{064B}-\\x{0652}]"));
    return text.normalized(QString::NormalizationForm_KC).remove(marks).remove(vowels);
}

// Gives an empty string when the document can't be loaded, and otherwise the text of all pages.
QString MainRoad::pdfText(const QByteArray &pdf)
{
    QByteArray bytes = pdf;
    // The document reads from the buffer and the buffer from bytes, so they are declared in this
    // order and destroyed in the reverse one.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return {};
    QString text;
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text() + u'\n';
    return normalisedPdfText(text);
}

// Walks a new account through username, PIN, role, profile, terms and e-mail code to its home
// screen. The program must stand on the username screen at the start and is signed in at the end.
void MainRoad::registerAccount(const Account &account)
{
    SCOPED_TRACE(account.username.toStdString());
    // The file dialog's answer has to be ready before the gallery button is clicked further down.
    m_files->answer = writeImage(account.username, Qt::darkGreen);
    auto *phone = waitForScreen<PhoneScreen>(QStringLiteral("/auth/username"));
    ASSERT_TRUE(phone);
    retype(phone->usernameField()->lineEdit(), account.username);
    click(phone->createButton());
    auto *setup = waitForScreen<PinSetupScreen>(QStringLiteral("/auth/register/pin"));
    ASSERT_TRUE(setup);
    type(setup->firstField(), kPin);
    // No button follows: the matching second entry leads on to the role screen.
    type(setup->confirmField(), kPin);
    auto *role = waitForScreen<ChooseRoleScreen>(QStringLiteral("/auth/register/role"));
    ASSERT_TRUE(role);
    const bool shop = account.role == QLatin1String("shop");
    click(role->findChild<QPushButton *>(shop ? QStringLiteral("roleCardShop")
                                              : QStringLiteral("roleCardCustomer")));
    auto *profile = waitForScreen<RegisterProfileScreen>(QStringLiteral("/auth/register/profile"));
    ASSERT_TRUE(profile);
    click(profile->photoPicker());
    QPushButton *gallery = nullptr;
    ASSERT_TRUE(waitFor([&] { return (gallery = shownButton(QStringLiteral("sourceGallery"))); }));
    click(gallery);
    ASSERT_TRUE(waitFor([&] { return !profile->photoFile().isEmpty(); }));
    type(profile->nameField()->lineEdit(), account.name);
    type(profile->phoneField()->lineEdit(), account.phone);
    // Only a shop's form is given a shop name.
    if (shop)
        type(profile->shopNameField()->lineEdit(), account.shopName);
    click(profile->createButton());
    TermsConsentSheet *terms = nullptr;
    ASSERT_TRUE(waitFor([&] { return (terms = m_window->findChild<TermsConsentSheet *>()); }));
    click(terms->acceptButton());

    auto *email = waitForScreen<EmailVerifyScreen>(QStringLiteral("/auth/email"));
    ASSERT_TRUE(email);
    EXPECT_EQ(email->purpose(), QStringLiteral("onboarding"));
    type(email->emailField()->lineEdit(), account.email);
    click(email->sendButton());
    ASSERT_TRUE(waitFor([&] { return email->codeSent(); }));
    // The code is read only after codeSent(), when the mail can be expected in the outbox.
    const QString code = outboxCode(account.username);
    ASSERT_EQ(code.size(), 6);
    type(email->codeField(), code);
    ASSERT_TRUE(waitForRoute(shop ? QStringLiteral("/shop/dashboard") : QStringLiteral("/customer/home")));
    // Checks the account in the database too, since reaching the home screen doesn't prove that
    // the e-mail was marked as verified.
    const QJsonArray users = sql(QStringLiteral("SELECT id::text AS id, email_verified FROM public.users"
                                                " WHERE username = $1"),
                                 {account.username});
    ASSERT_EQ(users.size(), 1);
    EXPECT_TRUE(users.at(0)[QStringLiteral("email_verified")].toBool());
}

// Accepts either home screen, so the caller doesn't have to say which role the user has. It
// expects the username screen and an account made with kPin.
void MainRoad::signIn(const QString &username)
{
    auto *phone = waitForScreen<PhoneScreen>(QStringLiteral("/auth/username"));
    ASSERT_TRUE(phone);
    retype(phone->usernameField()->lineEdit(), username);
    click(phone->signInButton());
    auto *pin = waitForScreen<LoginPinScreen>(QStringLiteral("/auth/login/pin"));
    ASSERT_TRUE(pin);
    type(pin->pinField(), kPin);
    ASSERT_TRUE(waitFor([&] {
        return route() == QLatin1String("/shop/dashboard") || route() == QLatin1String("/customer/home");
    })) << route().toStdString();
}

// Reaches the profile by way of the home screen from wherever the run stands, then confirms. The
// role is told by the route: anything outside /shop/ is treated as a customer.
void MainRoad::logout()
{
    const bool shop = route().startsWith(QLatin1String("/shop/"));
    if (shop) {
        if (route() != QLatin1String("/shop/profile")) {
            backToNav();
            if (route() != QLatin1String("/shop/dashboard"))
                tapNav(0);
            ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/dashboard")));
            click(shown<QWidget>(QStringLiteral("dashboardProfileButton")));
            ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/profile")));
        }
        QWidget *button = nullptr;
        ASSERT_TRUE(waitFor([&] { return (button = shown<QWidget>(QStringLiteral("logoutButton"))); }));
        click(button);
        const QString title = pick(QStringLiteral("تسجيل الخروج"), QStringLiteral("Se déconnecter"));
        QPushButton *yes = nullptr;
        // The shop's confirm button is found by its translated text inside the dialog, so the
        // search can't hit the logout button on the page behind it.
        ASSERT_TRUE(waitFor([&] {
            auto *dialog = shown<QWidget>(QStringLiteral("profileConfirmDialog"));
            if (!dialog)
                return false;
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->isVisible() && b->text() == title)
                    yes = b;
            return yes != nullptr;
        }));
        click(yes);
    } else {
        if (route() != QLatin1String("/customer/profile")) {
            backToNav();
            if (route() != QLatin1String("/customer/home"))
                tapNav(0);
            ASSERT_TRUE(waitForRoute(QStringLiteral("/customer/home")));
            click(shown<QWidget>(QStringLiteral("homeProfileButton")));
            ASSERT_TRUE(waitForRoute(QStringLiteral("/customer/profile")));
        }
        QWidget *button = nullptr;
        ASSERT_TRUE(waitFor([&] { return (button = shown<QWidget>(QStringLiteral("profileLogout"))); }));
        click(button);
        QPushButton *yes = nullptr;
        ASSERT_TRUE(waitFor([&] { return (yes = shownButton(QStringLiteral("logoutYes"))); }));
        click(yes);
    }
    ASSERT_TRUE(waitForRoute(QStringLiteral("/auth/username")));
}

// Sets the file the dialog will answer with, opens the picker through target and chooses the
// gallery.
void MainRoad::pickImage(QWidget *target, const QString &file)
{
    m_files->answer = file;
    // Remembered because the count includes earlier picks; only a higher number proves that this
    // one happened.
    const int before = m_files->picks;
    // Choosing a file takes a person a moment; uploads are named by the time, and a picture a
    // record already shows is not written over.
    clock().advance(std::chrono::seconds(1));
    flushDeletes();
    click(target);
    QPushButton *gallery = nullptr;
    ASSERT_TRUE(waitFor([&] { return (gallery = shownButton(QStringLiteral("sourceGallery"))); }));
    click(gallery);
    ASSERT_TRUE(waitFor([&] { return m_files->picks > before; }));
}

// Gives the shop a second customer with a debt and a credit order, as data that another customer's
// screens must not show. m_walk.shopId has to be filled before.
void MainRoad::seedBystander()
{
    const testsupport::TestUser other =
        m_backend.createUser(QStringLiteral("customer"), QStringLiteral("bystander_") + language(), kPin,
                             QStringLiteral("bystander.%1@korvani.test").arg(language()));
    // The name is set afterwards so that it equals bystanderName(), the text expectNoBystander
    // looks for.
    sql(QStringLiteral("UPDATE public.users SET name = $2 WHERE id = $1"), {other.id, bystanderName()});
    sql(QStringLiteral(
            "INSERT INTO public.shop_customers (shop_id, customer_id, credit_enabled, credit_limit)"
            " VALUES ($1, $2, true, 9000)"),
        {m_walk.shopId, other.id});
    sql(QStringLiteral("INSERT INTO public.debts (shop_id, customer_id, amount, description)"
                       " VALUES ($1, $2, 777, 'bystander')"),
        {m_walk.shopId, other.id});
    sql(QStringLiteral("INSERT INTO public.orders (shop_id, customer_id, total, is_credit, credit_amount)"
                       " VALUES ($1, $2, 777, true, 777)"),
        {m_walk.shopId, other.id});
}

// Meant to be called on each screen worth checking. It sees only what shownText collects, and the
// route in the message tells which screen failed.
void MainRoad::expectNoBystander()
{
    const QString text = shownText();
    EXPECT_FALSE(text.contains(bystanderName())) << "on " << route().toStdString();
    EXPECT_FALSE(text.contains(QLatin1String(bystanderAmount))) << "on " << route().toStdString();
}

// Presses the visible back button until one of the two navigation bars shows, for six hops at
// most. Running out of hops raises no failure here; tapNav then finds no bar and reports it.
void MainRoad::backToNav()
{
    for (int hops = 0; hops < 6 && !shown<ShopBottomNav>() && !shown<CustomerBottomNav>(); ++hops) {
        const QString from = route();
        BackHeader *header = nullptr;
        for (BackHeader *h : kit::Router::instance().currentScreen()->findChildren<BackHeader *>())
            if (h->isVisible() && h->backButton()->isVisible())
                header = h;
        ASSERT_TRUE(header) << "no way back from " << from.toStdString();
        click(header->backButton());
        // Without waiting for the route to change, the next turn could press the same button
        // again.
        ASSERT_TRUE(waitFor([&] { return route() != from; })) << from.toStdString();
    }
}

// Returns to a screen with a bar first, then uses whichever of the two bars is shown, so the
// meaning of index depends on the role signed in.
void MainRoad::tapNav(int index)
{
    backToNav();
    QWidget *cell = nullptr;
    if (auto *shopNav = shown<ShopBottomNav>())
        cell = shopNav->cell(index);
    else if (auto *customerNav = shown<CustomerBottomNav>())
        cell = customerNav->cell(index);
    ASSERT_TRUE(cell) << "no navigation bar on " << route().toStdString();
    click(cell);
}

} // namespace e2e
