#pragma once

// The application over the real gateway and database loaded with the demo data (as scripts/backend
// loads it): the route table in a 480-px window, signed in as a demo account, in either language.
#include "services_test_support.h"
#include "widget_test_support.h"

#include "app_harness.h"
#include "backend_fixture.h"
#include "demo_account.h"
#include "test_environment.h"

#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/gate/whats_new_service.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/widgets/common/terms_consent_sheet.h"
#include "routes/app_pages.h"

#include "kit/after_first_frame.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/ui_locale.h"

#include "supabase/client.h"
#include "supabase/local_storage.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace shelltest {

inline const QString kSourceDir = QStringLiteral(KORVANI_SOURCE_DIR);

inline QString sourceText(const QString &path)
{
    QFile file(kSourceDir + u'/' + path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// "<account> <username> <pin> ..." of backend/seed/accounts.
inline QPair<QString, QString> demoCredentials(const QString &account)
{
    for (const QString &raw : sourceText(QStringLiteral("backend/seed/accounts")).split(u'\n')) {
        const QStringList parts = raw.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() >= 3 && parts[0] == account)
            return {parts[1], parts[2]};
    }
    throw std::runtime_error("no demo account " + account.toStdString());
}

inline std::string rectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class DemoAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme();
        backend.resetDatabase();
        loadDemoData();
        kit::Locale::instance().setLanguage(QStringLiteral("ar"));
        platform::install<platform::SecureStore>(secure);
        ASSERT_TRUE(testsupport::showRouterWindow(window, AppPages::pages()));
        client = testsupport::startAppClient(backend.url(), backend.publishableKey(),
                                             std::make_shared<supabase::MemoryLocalStorage>());
        auth = registry.put(new AuthController(testsupport::appClient(), &TermsConsentSheet::ask), true);
        registry.put(new AppGateController, true);
    }

    void TearDown() override
    {
        testsupport::dismissOverlays();
        router.clear();
        flushDeletes();
        signInAs({});
        settle();
        registry.clear();
        settle();
        environment.restore();
        testsupport::closeRouterWindow(window);
        client.reset();
        flushDeletes();
    }

    // The demo data as scripts/backend loads it: the accounts setting, demo.sql, then demo.d.
    void loadDemoData()
    {
        backend.sql(QStringLiteral("SELECT set_config('korvani.seed_accounts', $1, false) AS accounts, "
                                   "set_config('korvani.seed_base_url', $2, false) AS base"),
                    {sourceText(QStringLiteral("backend/seed/accounts")), backend.url().toString()});
        QStringList parts{QStringLiteral("backend/seed/demo.sql")};
        const QDir more(kSourceDir + QStringLiteral("/backend/seed/demo.d"));
        for (const QString &name : more.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            parts.append(QStringLiteral("backend/seed/demo.d/") + name);
        for (const QString &part : parts)
            backend.sql(sourceText(part));
    }

    // Signs in as a demo account, kept while the account stays the same; empty signs out.
    void signInAs(const QString &account)
    {
        if (account == m_signedInAs)
            return;
        if (!m_signedInAs.isEmpty()) {
            auth->currentUser = std::nullopt;
            auth->staffMode = false;
            // The session ends with the client's sign-out; the next sign-in makes a new one.
            servicetest::await(auth->authService().logout());
            m_signedInAs.clear();
        }
        if (account.isEmpty())
            return;
        const auto [username, pin] = demoCredentials(account);
        const AuthService::SignIn signIn = servicetest::await(auth->authService().login(username, pin));
        auth->pendingUsername = username;
        auth->currentUser = signIn.user;
        auth->staffMode = signIn.isStaff;
        m_signedInAs = account;
    }

    // Until no request has been in flight for a while (bounded), the event loop turning.
    void settle()
    {
        // What the screens build after their first frame first: it starts loads of its own.
        EXPECT_TRUE(testsupport::waitFor([this] { return kit::AfterFirstFrame::isSettled(window.get()); }));
        const QNetworkAccessManager *network = SupabaseService::instance().client().network();
        int quiet = 0;
        for (int waited = 0; waited < 8000 * testsupport::waitScale() && quiet < 2; waited += 100) {
            QTest::qWait(100);
            quiet = network->findChildren<QNetworkReply *>().isEmpty() ? quiet + 1 : 0;
        }
    }

    // The home screens show the what's-new slides until they are seen.
    void markWhatsNewSeen()
    {
        AppGateController *gate = AppGateController::to();
        ASSERT_TRUE(testsupport::waitFor([gate] { return !gate->whatsNew().rev.isEmpty(); }));
        QSettings().setValue(QLatin1String(WhatsNewService::seenPreference), gate->whatsNew().rev);
    }

    void open(const QString &name, const QVariant &argument = {})
    {
        testsupport::navigate(router.offAllNamed(name, argument));
        settle();
    }

    void push(const QString &name, const QVariant &argument = {})
    {
        testsupport::navigate(router.toNamed(name, argument));
        settle();
    }

    // As the app switches: the preference, the interface, then the profile's language.
    void switchTo(const QString &language)
    {
        servicetest::await(auth->setLanguage(language));
        settle();
    }

    testsupport::TestEnvironment environment;
    testsupport::Backend &backend = testsupport::Backend::instance();
    servicetest::ScopedPreferences preferences;
    std::shared_ptr<servicetest::MemorySecureStore> secure =
        std::make_shared<servicetest::MemorySecureStore>();
    std::unique_ptr<supabase::Client> client;
    kit::Registry &registry = kit::Registry::instance();
    kit::Router &router = kit::Router::instance();
    QPointer<AuthController> auth;
    std::unique_ptr<QWidget> window;
    QString m_signedInAs;
};

} // namespace shelltest
