/*
 * Builds a themed window around a router whose change-PIN and ban pages are the real screens, the
 * rest being simple substitutes, and lets tests press, read and photograph what it shows. SetUp
 * relies on the base fixture being ready, then installs the pages before it opens the profile.
 * TearDown goes the other way: overlays, then screens, then the session those screens may refer
 * to, then the base. Helpers look widgets up by their visible text, so the language must be set
 * before they are used. Tests can run on a real sign-in or on a profile put in by hand, and
 * session() serves both.
 */
#include "upkeep_fixture.h"

#include "app_harness.h"

#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/auth/ban_screen.h"
#include "presentation/screens/auth/change_pin_screen.h"
#include "presentation/widgets/common/dialog_card.h"

#include "core/theme/app_theme.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace upkeeptest {
using testsupport::standIn;

// Sends each character as the event's text with an unknown key, so Arabic or accented letters
// arrive as they are. It goes by UTF-16 unit, so a character outside the basic plane would come as
// two events.
void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Defined here, where Session is a complete type: the header only declares it, and the unique_ptr
// member needs the full type to delete it.
UpkeepTest::UpkeepTest() = default;
UpkeepTest::~UpkeepTest() = default;

void UpkeepTest::SetUp()
{
    // The theme belongs to the application, which outlives each test, so it is applied once per
    // process.
    static bool themed = false;
    if (!themed) {
        AppTheme::apply(*qApp);
        themed = true;
    }
    AuthControllerTest::SetUp();
    // The screens under test replace their stand-ins; the first page of a name wins.
    QList<kit::RoutePage> pages{
        {QStringLiteral("/auth/change-pin"), [](const QVariant &) { return new ChangePinScreen; }, {}, {}},
        {QStringLiteral("/auth/banned"),
         [this](const QVariant &) { return new BanScreen(session()); },
         {},
         {}},
        standIn(QStringLiteral("/profile")),
        {QStringLiteral("/auth/username"),
         [](const QVariant &) { return new QLabel(QStringLiteral("username")); },
         [this] { registry.put(new AuthController(testsupport::appClient())); },
         {}},
        standIn(QStringLiteral("/auth/lock")),
        standIn(QStringLiteral("/auth/email")),
        standIn(QStringLiteral("/shop/dashboard")),
        standIn(QStringLiteral("/customer/home")),
    };
    router.setPages(pages);
    // The window owns this layout, and without margins the navigator fills it to the edges.
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
    openOnly(QStringLiteral("/profile"));
}

void UpkeepTest::TearDown()
{
    // Closes from the top down until none is left; it ends because each close lowers the count.
    while (kit::Overlay::instance().openCount() > 0)
        kit::Overlay::instance().closeTop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The navigator goes with the window; the stack's screens with it.
    openOnly(QStringLiteral("/profile"));
    // The ban screen may hold a reference to this session, so it goes after the screens have been
    // replaced, and before the base is torn down, since it was built over the client.
    m_profileSession.reset();
    AuthControllerTest::TearDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void UpkeepTest::setLanguage(const QString &language)
{
    kit::Locale::instance().setLanguage(language);
    // The locale changes the texts; the direction is set on the window, from which its children
    // inherit it.
    window->setLayoutDirection(kit::Locale::directionOf(language));
}

void UpkeepTest::openOverProfile(const QString &name)
{
    openOnly(QStringLiteral("/profile"));
    testsupport::navigate(router.toNamed(name));
}

QWidget *UpkeepTest::screen() const
{
    return router.currentScreen();
}

QPushButton *UpkeepTest::button(const QString &text) const
{
    // The topmost dialog first: a button of the same text may sit on the screen under it.
    const QList<DialogCard *> cards = window->findChildren<DialogCard *>();
    // Goes through the cards from last to first, since later children are the newer dialogs.
    for (auto it = cards.rbegin(); it != cards.rend(); ++it)
        for (QPushButton *b : (*it)->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisible())
                return b;
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// Presses what is there now, without waiting. It reports a missing button as false, so a test
// should first wait for the dialog and then assert on the result.
bool UpkeepTest::press(const QString &text)
{
    QPushButton *b = button(text);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

QString UpkeepTest::dialogTitle() const
{
    // Takes the first visible card in child order, whereas button() starts from the last; the two
    // agree when one dialog is open.
    for (DialogCard *card : window->findChildren<DialogCard *>())
        if (card->isVisible())
            return card->titleLabel()->text();
    return QString();
}

int UpkeepTest::openOverlays() const
{
    return kit::Overlay::instance().openCount();
}

// Compares the whole text with every bar recorded so far, so an earlier bar with the same text
// also matches until the list is cleared.
bool UpkeepTest::hasBar(const QString &text) const
{
    for (const auto &bar : bars)
        if (bar.second == text)
            return true;
    return false;
}

bool UpkeepTest::waitForBar(const QString &text)
{
    return waitFor([&] { return hasBar(text); });
}

void UpkeepTest::shot(const QString &name)
{
    const QString dir = qEnvironmentVariable("KORVANI_WIDGET_SHOTS");
    if (dir.isEmpty())
        return;
    // Handling posted events can post more, such as layout requests from newly shown widgets, so a
    // few rounds let the layout settle before the picture.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    // The folder must already exist: save does not create it, and its result is not checked.
    window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

testsupport::TestUser UpkeepTest::makeUser(const QString &role, const QString &username)
{
    const testsupport::TestUser user =
        backend.createUser(role, username, authtest::kPin, username + QStringLiteral("@korvani.test"));
    backend.sql(QStringLiteral("UPDATE public.users SET terms_accepted_at = now() WHERE id = $1"), {user.id});
    return user;
}

void UpkeepTest::setUser(const UserModel::Fields &fields)
{
    // Changes the controller's profile alone; the client stays signed out, which is the case
    // session() covers below.
    controller->currentUser = UserModel(fields);
}

// Prefers the controller's own session. Otherwise it keeps one for the current profile and builds
// a new one when the user id differs, which ends any reference to the former. With no profile at
// all the id is empty.
Session &UpkeepTest::session()
{
    if (Session *signedIn = controller->session())
        return *signedIn;
    const QString userId = controller->currentUser() ? controller->currentUser()->id() : QString();
    if (!m_profileSession || m_profileSession->userId() != userId)
        m_profileSession = std::make_unique<Session>(*client, userId);
    return *m_profileSession;
}

} // namespace upkeeptest
