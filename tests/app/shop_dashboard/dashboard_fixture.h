#pragma once

// The shop dashboard in a 480 x 800 window over shop A of the controller fixture, on a manual
// clock fixed in mid-March 2026, with stand-in pages that record where the screen leads.
#include "shop_fixture.h"

#include "presentation/controllers/session/session.h"

#include "kit/router.h"

#include <QVariant>
#include <QWidget>

class ShopDashboardScreen;

namespace dashtest {

class DashboardTest : public shoptest::ShopControllerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the controller when not yet started, opens the dashboard alone and waits (bounded) until its
    // parts are all built and its figures, previews and finance charts have answered.
    ShopDashboardScreen *openDashboard();
    bool settled(ShopDashboardScreen *screen);
    static void click(QWidget *target);
    void shot(const QString &name);
    void language(const QString &code);
    // A completed order of shop A for customer U, created at `stamp` (ISO-8601 with offset).
    QString completedOrder(double total, const QString &stamp);

    // A product of shop A written as the superuser; answers its id.
    QString product(const QString &columns, const QString &values);

    static const QDateTime now;
    kit::Router &router = kit::Router::instance();
    // Routes the stand-ins were opened with, and their arguments.
    QList<QPair<QString, QVariant>> visits;
    std::unique_ptr<QWidget> window;
};

} // namespace dashtest
