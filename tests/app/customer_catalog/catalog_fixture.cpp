#include "catalog_fixture.h"

#include "app_harness.h"

#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_catalog_screen.h"
#include "presentation/screens/customer/join_preview_screen.h"
#include "presentation/screens/customer/join_shop_screen.h"
#include "presentation/screens/customer/scan_qr_screen.h"

#include "widget_test_support.h"

#include "kit/ui_locale.h"

#include <QLabel>

#include <stdexcept>

namespace catalogtest {

void CatalogTest::SetUp()
{
    orderviews::OrderDetailsTest::SetUp();
    QList<kit::RoutePage> pages{
        {QStringLiteral("/customer/catalog"),
         [this](const QVariant &) { return new CustomerCatalogScreen(session()); },
         {},
         {}},
        {QStringLiteral("/customer/join"),
         [this](const QVariant &) { return new JoinShopScreen(session()); },
         {},
         {}},
        {QStringLiteral("/customer/scan"), [](const QVariant &) { return new ScanQrScreen; }, {}, {}},
        {QStringLiteral("/customer/join/preview"),
         [this](const QVariant &argument) { return new JoinPreviewScreen(session(), argument); },
         {},
         {}},
    };
    for (const char *name :
         {"/home", "/customer/shops", "/customer/cart", "/customer/payment", "/customer/messages/chat"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    router.setPages(pages);
    // The fake belongs to the parent it is given; the fixture only watches it through a QPointer,
    // which turns null once the detector is destroyed.
    CodeDetector::setFactory([this](QObject *parent) -> CodeDetector * {
        detector = new FakeDetector(parent);
        return detector;
    });
    openOnly(QStringLiteral("/home"));
    signIn(QStringLiteral("customer"));
}

Session &CatalogTest::session() const
{
    Session *signedIn = auth ? auth->session() : nullptr;
    // Throwing names the cause when a screen is built or a helper runs before the sign-in.
    if (!signedIn)
        throw std::logic_error("no one is signed in");
    return *signedIn;
}

CustomerController *CatalogTest::customer() const
{
    return session().customer();
}

void CatalogTest::TearDown()
{
    orderviews::OrderDetailsTest::TearDown();
}

ShopModel CatalogTest::shopNamed(const QString &shopName)
{
    servicetest::await(customer()->loadMyShops());
    for (const ShopModel &shop : customer()->myShops()) {
        if (shop.shopName() == shopName)
            return shop;
    }
    throw std::runtime_error("the customer has no shop " + shopName.toStdString());
}

ShopModel CatalogTest::activate(const QString &shopName)
{
    const ShopModel shop = shopNamed(shopName);
    servicetest::await(customer()->setActiveShop(shop));
    servicetest::await(customer()->loadAllDebts());
    return shop;
}

QString CatalogTest::lastBar(AppSnackbar::Kind kind) const
{
    // Searched from the newest back, so a later bar of another kind does not hide the one asked
    // for. An empty string means none of that kind was shown.
    for (qsizetype i = bars.size() - 1; i >= 0; --i) {
        if (bars.at(i).first == kind)
            return bars.at(i).second;
    }
    return {};
}

void CatalogTest::shot(const QString &name)
{
    settle();
    saveShot(window.get(), name);
}

} // namespace catalogtest
