#include "stock_fixture.h"

#include "widget_test_support.h"

#include "app_harness.h"

#include "core/services/nav_badge_service.h"
#include "presentation/screens/shop/product_form_screen.h"
#include "presentation/screens/shop/stock_screen.h"

#include "kit/navigator_view.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QJsonObject>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

namespace stocktest {
void StockTest::SetUp()
{
    ShopControllerTest::SetUp();
    applyTheme();
    language(QStringLiteral("fr"));
    CodeScanner::install(scanner);
    platform::install<platform::FileDialog>(files);
    testsupport::TestEnvironment::recordBars(&bars, true);
    // Adding and editing use the same screen class; the flag tells them apart, and the route's
    // argument carries the product to edit.
    QList<kit::RoutePage> pages{
        {QStringLiteral("/shop/stock"),
         [this](const QVariant &) { return new ShopStockScreen(session()); },
         {},
         {}},
        {QStringLiteral("/shop/stock/add"),
         [this](const QVariant &a) { return new ShopAddProductScreen(session(), false, a); },
         {},
         {}},
        {QStringLiteral("/shop/stock/edit"),
         [this](const QVariant &a) { return new ShopAddProductScreen(session(), true, a); },
         {},
         {}}};
    for (const char *name : {"/home", "/shop/dashboard", "/shop/orders", "/shop/clients", "/shop/debts",
                             "/shop/sell", "/shop/pos", "/shop/expenses", "/shop/losses"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    // A failure here ends SetUp at once, and the test body is then not run.
    ASSERT_TRUE(testsupport::showRouterWindow(window, pages));
    startController();
    openOnly(QStringLiteral("/home"));
}

// Overlays and screens go first, while the session and controller they work with still exist; the
// base fixture follows. Deletions that are still pending are flushed last.
void StockTest::TearDown()
{
    testsupport::dismissOverlays();
    openOnly(QStringLiteral("/home"));
    testsupport::closeRouterWindow(window);
    ShopControllerTest::TearDown();
    flushDeletes();
}

// Replaces the whole stack of screens, whereas push() puts one on top and keeps those below.
void StockTest::openOnly(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.offAllNamed(name, argument));
    QCoreApplication::processEvents();
}

void StockTest::push(const QString &name, const QVariant &argument)
{
    testsupport::navigate(router.toNamed(name, argument));
    QCoreApplication::processEvents();
}

void StockTest::click(QWidget *target)
{
    // A null target fails the test but only leaves this function; the caller carries on with its
    // next line.
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

void StockTest::type(QWidget *target, const QString &text)
{
    typeText(target, text);
}

QPushButton *StockTest::shownButton(const QString &name) const
{
    return shown<QPushButton>(name);
}

void StockTest::language(const QString &code)
{
    // The language is held in two places, and both have to change for texts and widgets to agree.
    useLanguage(code);
    kit::Locale::instance().setLanguage(code);
}

void StockTest::shot(const QString &name)
{
    saveShot(window.get(), name);
}

// Columns and values must be in the same order, with text values already quoted by the caller. An
// insert that returns no row gives an empty id.
QString StockTest::product(const QString &columns, const QString &values)
{
    const QJsonArray rows =
        su(QStringLiteral("insert into products (shop_id, %1) values ('{A}', %2) returning id")
               .arg(columns, values));
    return rows.isEmpty() ? QString() : rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

bool StockTest::productsLoaded(int count)
{
    return waitFor([&] { return controller->products().size() == count; });
}

bool StockTest::loadAllProducts()
{
    servicetest::await(controller->loadProducts());
    // A live reload started by the test's own insert may hold the newer ticket; then its answer,
    // not this load's, fills the list.
    QSet<QString> ids;
    for (const QJsonValue &row :
         su(QStringLiteral("select id::text as id from products where shop_id = '{A}'")))
        ids.insert(row.toObject().value(QStringLiteral("id")).toString());
    // Compares sets of ids, so the order of the list does not matter, while a missing or an extra
    // product keeps the wait going.
    return waitFor([&] {
        QSet<QString> shown;
        for (const ProductModel &p : controller->products())
            shown.insert(p.id());
        return shown == ids;
    });
}

// Needs the exact text and ignores the kind of bar; earlier bars count as well until a test clears
// them.
bool StockTest::hasBar(const QString &text) const
{
    for (const auto &bar : bars) {
        if (bar.second == text)
            return true;
    }
    return false;
}

} // namespace stocktest
