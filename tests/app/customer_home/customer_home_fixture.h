#pragma once

// The customer's screens in a 480 x 800 window over the customer controller fixture, with
// stand-in pages where they lead, the navigation badges loaded and the message bars recorded.
#include "app_harness.h"
#include "customer_fixture.h"

#include "core/utils/app_snackbar.h"
#include "l10n/interface_language.h"

#include "kit/router.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <memory>

class Session;

namespace customerhome {

class CustomerScreensTest : public customertest::CustomerControllerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    void openOnly(const QString &name, const QVariant &argument = {});
    void push(const QString &name, const QVariant &argument = {});
    template<typename Screen> Screen *screen() const
    {
        return qobject_cast<Screen *>(router.currentScreen());
    }
    bool routeIs(const QString &name)
    {
        return waitFor([&] { return router.currentRoute() == name; }, 3000);
    }
    static void click(QWidget *target);
    // The shown push button of that object name in the window.
    QPushButton *shownButton(const QString &name) const;
    void shot(const QString &name);
    void language(const QString &code);
    // The signed-in customer's session, which the screens are built with; its controller is the
    // one the tests drive.
    Session &session();
    // An order of the signed-in customer at shop A, created `minutesAgo` before the clock's now.
    QString addOrder(const QString &status, double total = 100, int minutesAgo = 5);
    // Every channel of the controller joined, none left closing: a reload that reopened one is
    // listening again.
    bool channelsJoined() const
    {
        const QStringList all = channelNames();
        return all.size() == 9 && channelNames(true) == all;
    }
    // Request paths to the tables since the last clear.
    int requestsTo(const QString &table) const
    {
        return int(requests.count(QStringLiteral("/rest/v1/") + table));
    }

    kit::Router &router = kit::Router::instance();
    QList<QPair<AppSnackbar::Kind, QString>> bars;
    QStringList requests;
    std::unique_ptr<QWidget> window;
    testsupport::HeldSession m_session;
    int m_orderSerial = 0;
};

} // namespace customerhome
