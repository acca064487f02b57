#pragma once

// A 480 x 800 window over the real client, gateway and PostgreSQL on the manual clock, with the
// message bars recorded and shown, a file dialog that answers as told, the content web address
// pointed at a scripted server, and clients signed in as test users.
#include "legal_test_support.h"
#include "services_test_support.h"

#include "backend_fixture.h"
#include "test_environment.h"

#include "core/utils/app_snackbar.h"
#include "presentation/controllers/auth/auth_controller.h"

#include "kit/clock.h"
#include "kit/registry.h"

#include "korvani/platform.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class Session;

namespace legaltest {

class FakeFileDialog : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource, platform::ImagePickOptions) override
    {
        co_return std::optional<QString>(answer); // a copy: the fake answers every call
    }
    std::optional<QString> answer;
};

class LegalGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A client signed in as `user`, made the process's client (the last one made is current).
    supabase::Client *connect(const testsupport::TestUser &user);
    // The session of the client connected last, as the route table hands it to a screen (a test
    // fails without one).
    Session &session();
    // The signed-in account as the account controller holds it.
    void setCurrentUser(const testsupport::TestUser &user, const QString &language);
    void setLanguage(const QString &language);
    // Puts `widget` in the window (owned by it), replacing what was there.
    void show(QWidget *widget);
    // Waits until every channel of every client has joined.
    bool waitForChannels();
    QString writePhoto();
    // The last bar shown, or an empty text.
    QString lastBar(AppSnackbar::Kind kind) const;
    void shot(const QString &name);

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    testsupport::Backend &b = testsupport::Backend::instance();
    kit::ManualClock clock{QDateTime::currentDateTime()};
    kit::ScopedClock scopedClock{&clock};
    std::shared_ptr<FakeFileDialog> files = std::make_shared<FakeFileDialog>();
    std::vector<std::unique_ptr<supabase::Client>> clients;
    QList<QPair<AppSnackbar::Kind, QString>> bars;
    std::unique_ptr<QWidget> window;
    QPointer<QWidget> shown;
    QPointer<AuthController> auth;
    testsupport::ScriptedServer web;
    QTemporaryDir dir;
};

} // namespace legaltest
