#pragma once

// The six sign-in screens in a 480 x 800 window over the real client, gateway and PostgreSQL,
// on the manual clock, with stand-in pages for where they lead, an in-memory secure store, a
// file dialog that answers as told and the message bars both recorded and shown.
#include "services_test_support.h"

#include "backend_fixture.h"
#include "test_environment.h"

#include "presentation/controllers/auth/auth_controller.h"

#include "core/utils/app_snackbar.h"

#include "kit/clock.h"
#include "kit/registry.h"
#include "kit/router.h"

#include "korvani/platform.h"

#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace authscreens {

inline const QString kPin = QStringLiteral("123456");
inline const QString kWrongPin = QStringLiteral("000000");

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

class AuthScreensTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces every route with `name`.
    void openOnly(const QString &name, const QVariant &argument = {});
    void push(const QString &name, const QVariant &argument = {});
    QString route() const { return router.currentRoute(); }
    template<typename Screen> Screen *screen() const
    {
        return qobject_cast<Screen *>(router.currentScreen());
    }
    // Waits (bounded) for `done`, running the event loop.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);
    bool waitForRoute(const QString &name)
    {
        return waitFor([&] { return route() == name; });
    }
    // Types ASCII text into the focused widget of `target`, key by key.
    static void type(QWidget *target, const QString &text);
    static void click(QWidget *target);
    // The shown button of that name in the window (closed sheets linger until deleted).
    QPushButton *shownButton(const char *name) const;
    // Renders the current screen when KORVANI_WIDGET_SHOTS names a folder.
    void shot(const QString &name);
    QString writePhoto();

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    testsupport::Backend &backend = testsupport::Backend::instance();
    kit::ManualClock clock{QDateTime::currentDateTime()};
    kit::ScopedClock scopedClock{&clock};
    servicetest::ScopedPreferences preferences;
    std::shared_ptr<servicetest::MemorySecureStore> secure =
        std::make_shared<servicetest::MemorySecureStore>();
    std::shared_ptr<FakeFileDialog> files = std::make_shared<FakeFileDialog>();
    std::shared_ptr<supabase::MemoryLocalStorage> sessionStore;
    std::unique_ptr<supabase::Client> client;
    kit::Registry &registry = kit::Registry::instance();
    kit::Router &router = kit::Router::instance();
    QPointer<AuthController> controller;
    QList<QPair<AppSnackbar::Kind, QString>> bars;
    std::unique_ptr<QWidget> window;
    QTemporaryDir dir;
};

} // namespace authscreens
