#include "cart_fixture.h"

#include "app_harness.h"

#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/cart_screen.h"
#include "presentation/screens/customer/payment_form_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "routes/app_pages.h"

#include "widget_test_support.h"

#include <QImage>
#include <QLabel>

#include <stdexcept>

namespace carttest {

void CartTest::SetUp()
{
    orderviews::OrderDetailsTest::SetUp();
    platform::install<platform::FileDialog>(files);
    QList<kit::RoutePage> pages{
        {QStringLiteral("/customer/cart"),
         [this](const QVariant &) { return new CustomerCartScreen(session()); },
         {},
         {}},
        // The application's own entry: the form gets the typed request the route carries.
        AppPages::page(*AppPages::route(QStringLiteral("/customer/payment"))),
        AppPages::page(*AppPages::route(QStringLiteral("/customer/orders"))),
    };
    for (const char *name : {"/home", "/customer/shops", "/customer/debts"})
        pages.append(testsupport::standIn(QString::fromLatin1(name)));
    router.setPages(pages);
    openOnly(QStringLiteral("/home"));
    signIn(QStringLiteral("customer"));
    shopId = one(QStringLiteral("select id::text from shops where shop_name = 'بقالة النور'"));
    customerId = idOf(QStringLiteral("customer"));
    su(QStringLiteral(
        "insert into products (id, shop_id, name_ar, name_fr, price, unit_type, stock, is_available, "
        "debt_banned)"
        " values ('00000000-0000-4000-8000-00000000c001', '{S}', 'أرز', 'Riz', 100, 'par_unite', 3, true, "
        "false),"
        " ('00000000-0000-4000-8000-00000000c002', '{S}', 'سكر', 'Sucre', 40, 'par_kg', 10, true, false),"
        " ('00000000-0000-4000-8000-00000000c003', '{S}', 'حليب', 'Lait', 12.5, 'par_unite', 20, true, "
        "false),"
        " ('00000000-0000-4000-8000-00000000c004', '{S}', 'تبغ', 'Tabac', 50, 'par_unite', 10, true, true)"));
    ASSERT_TRUE(dir.isValid());
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("receipt.png"))));
    files->answer = dir.filePath(QStringLiteral("receipt.png"));
    reload();
}

Session &CartTest::session() const
{
    Session *signedIn = auth ? auth->session() : nullptr;
    if (!signedIn)
        throw std::logic_error("no one is signed in");
    return *signedIn;
}

CustomerController *CartTest::customer() const
{
    return session().customer();
}

void CartTest::TearDown()
{
    orderviews::OrderDetailsTest::TearDown();
}

void CartTest::reload()
{
    CustomerController *c = customer();
    servicetest::await(c->loadMyShops());
    servicetest::await(c->loadAllDebts());
    for (const ShopModel &shop : c->myShops()) {
        if (shop.id() == shopId)
            servicetest::await(c->setActiveShop(shop));
    }
    servicetest::await(c->loadCatalog(shopId));
    ASSERT_TRUE(c->activeShop().has_value());
}

void CartTest::pressMain(CustomerCartScreen *cart)
{
    ASSERT_TRUE(waitFor([&] { return !customer()->isLoading(); }));
    click(cart->mainButton());
}

ProductModel CartTest::product(const QString &nameFr) const
{
    for (const ProductModel &p : customer()->catalog()) {
        if (p.nameFr() == nameFr)
            return p;
    }
    throw std::runtime_error("no product " + nameFr.toStdString());
}

QString CartTest::lastBar(AppSnackbar::Kind kind) const
{
    for (qsizetype i = bars.size() - 1; i >= 0; --i) {
        if (bars.at(i).first == kind)
            return bars.at(i).second;
    }
    return {};
}

void CartTest::shot(const QString &name)
{
    settle();
    saveShot(window.get(), name);
}

void CartTest::su(QString sql)
{
    backend.sql(sql.replace(QStringLiteral("{S}"), shopId).replace(QStringLiteral("{U}"), customerId));
}

int CartTest::count(const QString &sqlWithPlaceholders)
{
    QString sql = sqlWithPlaceholders;
    sql.replace(QStringLiteral("{S}"), shopId).replace(QStringLiteral("{U}"), customerId);
    return one(sql).toInt();
}

int CartTest::customerOrders()
{
    return count(QStringLiteral("select count(*) from orders where customer_id = '{U}'"));
}

QString CartTest::newestOrder()
{
    return one(
        QStringLiteral("select id::text from orders where customer_id = $1 order by created_at desc limit 1"),
        {customerId});
}

QString CartTest::orderField(const QString &orderId, const QString &column)
{
    return one(QStringLiteral("select %1::text from orders where id = $1").arg(column), {orderId});
}

int CartTest::proofsOf(const QString &orderId)
{
    return one(QStringLiteral("select count(*) from payment_proofs where order_id = $1"), {orderId}).toInt();
}

void CartTest::revokeUploads()
{
    su(QStringLiteral("revoke insert on storage.objects from authenticated"));
}

void CartTest::restoreUploads()
{
    su(QStringLiteral("grant insert on storage.objects to authenticated"));
}

} // namespace carttest
