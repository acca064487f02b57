#pragma once

// The shop's screens in a 480 x 800 window over shop A of the controller fixture, with stand-in
// pages where they lead, the navigation badges loaded, a fake code scanner and the message bars
// recorded.
#include "shop_fixture.h"

#include "core/services/code_scanner.h"
#include "core/utils/app_snackbar.h"
#include "presentation/controllers/session/session.h"

#include "kit/router.h"

#include <QPushButton>
#include <QWidget>

#include <deque>

namespace shopscreens {

class FakeScanner : public CodeScanner
{
public:
    QCoro::Task<std::optional<QString>> scan() override
    {
        ++scans;
        // A copy: co_return would move the member out, and the next scan would read nothing.
        std::optional<QString> text = next;
        co_return text;
    }
    std::optional<QString> next;
    int scans = 0;
};

class ShopScreensTest : public shoptest::ShopControllerTest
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
    static void click(QWidget *target);
    // The shown push button of that object name in the window (closed dialogs linger).
    QPushButton *shownButton(const QString &name) const;
    void shot(const QString &name);
    // The interface language the screens and the controller read, and the layout direction.
    void language(const QString &code);

    kit::Router &router = kit::Router::instance();
    std::shared_ptr<FakeScanner> scanner = std::make_shared<FakeScanner>();
    QList<QPair<AppSnackbar::Kind, QString>> bars;
    std::unique_ptr<QWidget> window;
};

} // namespace shopscreens
