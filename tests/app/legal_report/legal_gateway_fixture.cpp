/*
 * Builds and takes down the world a LegalGatewayTest runs in. SetUp resets the database, points
 * the web address at the scripted server and makes a shown window the host of the overlays.
 * connect() then adds a client and puts a new AuthController over it in the registry; session()
 * and setCurrentUser() go through that controller, so they need an earlier connect(). show() keeps
 * one widget at a time in the window. TearDown goes the other way, from overlays and widgets to
 * controller and window, with the clients destroyed last.
 */
#include "legal_gateway_fixture.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "wait.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "core/services/app_content_service.h"
#include "data/backend/supabase_service.h"
#include "presentation/controllers/session/session.h"

#include "kit/overlay.h"
#include "kit/ui_locale.h"

#include "supabase/auth.h"
#include "supabase/realtime.h"

#include <QImage>
#include <QVBoxLayout>

namespace legaltest {

void LegalGatewayTest::SetUp()
{
    applyTheme();
    ASSERT_TRUE(dir.isValid());
    b.resetDatabase();
    setLanguage(QStringLiteral("ar"));
    platform::install<platform::FileDialog>(files);
    testsupport::TestEnvironment::recordBars(&bars, true);
    // The maker's site answers nothing useful unless a test says otherwise.
    web.handler = [](const testsupport::RecordedRequest &) {
        return testsupport::ScriptedResponse::json(404, "{}");
    };
    qputenv("KORVANI_WEB_URL", web.url().toString().toUtf8());

    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    window->resize(480, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    kit::Overlay::instance().setHost(window.get());
}

void LegalGatewayTest::TearDown()
{
    testsupport::dismissOverlays();
    // Null when the widget is already gone, since `shown` is a QPointer, and deleting null does
    // nothing.
    delete shown;
    flushDeletes();
    for (const auto &client : clients) {
        servicetest::settle(client.get());
        servicetest::await(client->realtime().removeAllChannels());
    }
    kit::Registry::instance().remove<AuthController>(true);
    environment.restore();
    window.reset();
    // A second flush, for deletions queued while the controller and the window went, so that they
    // run while the clients still exist.
    flushDeletes();
    clients.clear();
}

supabase::Client *LegalGatewayTest::connect(const testsupport::TestUser &user)
{
    clients.push_back(testsupport::startAppClient(b.url(), b.publishableKey(), user.refreshToken));
    // The account controller over the client the user signed in with, as start-up makes it.
    kit::Registry &registry = kit::Registry::instance();
    // The controller of an earlier client goes first, so that the registry holds the one over the
    // newest. Earlier clients stay in `clients` until TearDown, so pointers returned before remain
    // valid.
    registry.remove<AuthController>(true);
    auth = registry.put(new AuthController(clients.back().get()), true);
    return clients.back().get();
}

Session &LegalGatewayTest::session()
{
    return Session::of(auth->session());
}

void LegalGatewayTest::setCurrentUser(const testsupport::TestUser &user, const QString &language)
{
    UserModel::Fields fields;
    fields.id = user.id;
    fields.username = user.username;
    // The role text must be one that parseUserRole knows, because its result is dereferenced
    // without a check.
    fields.role = *parseUserRole(user.role);
    fields.name = user.username;
    fields.language = language;
    auth->currentUser = UserModel(fields);
}

void LegalGatewayTest::setLanguage(const QString &language)
{
    kit::Locale::instance().setLanguage(language);
    QGuiApplication::setLayoutDirection(kit::Locale::directionOf(language));
}

void LegalGatewayTest::show(QWidget *widget)
{
    // Deleted at once, not later, so a search of the window no longer finds the old widget.
    // Pointers a test kept into it are dangling from here on.
    delete shown;
    shown = widget;
    window->layout()->addWidget(widget);
    widget->show();
}

bool LegalGatewayTest::waitForChannels()
{
    // One channel that has not joined keeps the wait going. With no client, or no channel yet, the
    // answer is true at once.
    return waitFor([this] {
        for (const auto &client : clients) {
            for (const supabase::RealtimeChannel *channel : client->realtime().channels()) {
                if (channel->state() != supabase::RealtimeChannel::State::Joined)
                    return false;
            }
        }
        return true;
    });
}

QString LegalGatewayTest::writePhoto()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 140, 200));
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    image.save(path);
    return path;
}

QString LegalGatewayTest::lastBar(AppSnackbar::Kind kind) const
{
    // Searched from the newest end: after an error "a", a success "b" and an error "c", asking for
    // the error gives "c".
    for (auto it = bars.crbegin(); it != bars.crend(); ++it) {
        if (it->first == kind)
            return it->second;
    }
    return {};
}

void LegalGatewayTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

} // namespace legaltest
