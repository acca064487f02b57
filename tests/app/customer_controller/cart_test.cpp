// The cart: switching shops, its stored form, keeping it in line with the catalogue, the
// order-line list and the credit rules.
#include "customer_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace customertest {
namespace {

ShopModel shopOf(const QString &id)
{
    ShopModel::Fields f;
    f.id = id;
    f.shopName = QStringLiteral("Shop");
    return ShopModel(std::move(f));
}

TEST_F(CustomerControllerTest, EachShopKeepsItsOwnStoredCart)
{
    InspectableCustomerController *c = idleController();
    servicetest::await(c->setActiveShop(shopOf(shopA.id)));
    c->addToCart(product(QStringLiteral("a1"), shopA.id, 10, 9), 3_dec);
    c->setCartNote(QStringLiteral("note A"));
    EXPECT_EQ(*c->_cartKey(), QStringLiteral("cart_%1_%2").arg(customer.id, shopA.id));

    servicetest::await(c->setActiveShop(shopOf(shopB.id)));
    EXPECT_TRUE(c->cart().isEmpty());
    EXPECT_TRUE(c->cartNote().isEmpty());
    c->addToCart(product(QStringLiteral("b1"), shopB.id, 5, 9), 1_dec);

    servicetest::await(c->setActiveShop(shopOf(shopA.id)));
    ASSERT_EQ(c->cart().size(), 1);
    EXPECT_EQ(c->cart().at(0).product().id(), QStringLiteral("a1"));
    EXPECT_EQ(c->cart().at(0).quantity(), 3.0_dec);
    EXPECT_EQ(c->cartNote(), QStringLiteral("note A"));

    // The same shop again keeps what is in memory.
    c->setCartNote(QStringLiteral("changed"));
    servicetest::await(c->setActiveShop(shopOf(shopA.id)));
    EXPECT_EQ(c->cartNote(), QStringLiteral("changed"));

    // An emptied cart leaves no key behind.
    c->clearCart();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("cart_%1_%2").arg(customer.id, shopA.id)));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("cart_%1_%2").arg(customer.id, shopB.id)));
}

TEST_F(CustomerControllerTest, StoredLinesKeepTheirKeysInOrderAndRestoreWithDefaults)
{
    InspectableCustomerController *c = idleController();
    servicetest::await(c->setActiveShop(shopOf(shopA.id)));
    ProductModel::Fields f = product(QStringLiteral("h1"), shopA.id, 20, 8).fields();
    f.sellByHalf = true;
    f.photoUrl = QStringLiteral("http://127.0.0.1:9/x/p.png");
    c->addToCart(ProductModel(f), 1.5_dec, 18.0_dec);
    EXPECT_EQ(c->cart().at(0).step(), 0.5_dec);

    const QString text = QSettings().value(*c->_cartKey()).toString();
    QStringList order;
    int at = text.indexOf(QLatin1String("\"items\":[{")) + 9;
    for (const QString &key : CartItem::jsonKeys()) {
        const int found = text.indexOf(QLatin1Char('"') + key + QLatin1String("\":"), at);
        ASSERT_GT(found, 0) << key.toStdString();
        at = found;
        order.append(key);
    }
    EXPECT_EQ(order.size(), 19);

    // Restored: the snapshot lacks "sell_by_half", so the step reads 1 until a refresh.
    c->cart = QList<CartItem>();
    servicetest::await(c->_loadCart());
    ASSERT_EQ(c->cart().size(), 1);
    EXPECT_EQ(c->cart().at(0).step(), 1.0_dec);
    EXPECT_EQ(c->cart().at(0).unitPrice(), 18.0_dec);
    EXPECT_EQ(c->cart().at(0).quantity(), 1.5_dec);
    EXPECT_EQ(c->cart().at(0).product().photoUrl(), QStringLiteral("http://127.0.0.1:9/x/p.png"));
    EXPECT_EQ(c->cart().at(0).product().createdAt(), f.createdAt);
}

TEST_F(CustomerControllerTest, UnreadableStoredCartsAreIgnored)
{
    InspectableCustomerController *c = idleController();
    const QString key = QStringLiteral("cart_%1_%2").arg(customer.id, shopA.id);
    const QString goodLine = QString::fromUtf8(
        CartItem::toJsonText(CartItem(product(QStringLiteral("g"), shopA.id, 4, 4), 2_dec).toJson()));
    const struct
    {
        QString stored;
        int lines;
        QString note;
    } cases[] = {
        {QStringLiteral("not json {"), 0, QString()},
        {QStringLiteral("[1, 2]"), 0, QString()},
        {QStringLiteral("{\"note\": \"n\", \"items\": {}}"), 0, QString()},
        {QStringLiteral("{\"note\": \"n\", \"items\": [{\"id\": 5}]}"), 0, QString()},
        {QStringLiteral("{\"note\": 7, \"items\": [%1]}").arg(goodLine), 1, QString()},
        {QStringLiteral("{\"note\": null, \"items\": [%1]}").arg(goodLine), 1, QString()},
        {QStringLiteral("{\"note\": \"ok\", \"items\": [%1]}").arg(goodLine), 1, QStringLiteral("ok")},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.stored.toStdString());
        c->cartShopId.reset();
        QSettings().setValue(key, t.stored);
        servicetest::await(c->setActiveShop(shopOf(shopA.id)));
        EXPECT_EQ(c->cart().size(), t.lines);
        EXPECT_EQ(c->cartNote(), t.note);
        // The unreadable text stays until the cart is saved again.
        EXPECT_EQ(QSettings().value(key).toString(), t.stored);
    }
}

TEST_F(CustomerControllerTest, AddingReplacesTheSameLineAndKeepsItsPrice)
{
    InspectableCustomerController *c = idleController();
    servicetest::await(c->setActiveShop(shopOf(shopA.id)));
    const ProductModel rice = product(QStringLiteral("r"), shopA.id, 100, 50, ProductModel::unitByWeight);
    c->addToCart(rice, 2_dec);
    ProductModel::Fields dearer = rice.fields();
    dearer.price = 120_dec;
    c->addToCart(ProductModel(dearer), 5_dec);
    c->addToCart(rice, 1_dec, 900.0_dec, ProductModel::unitByPiece);
    ASSERT_EQ(c->cart().size(), 2);
    EXPECT_EQ(c->cart().at(0).quantity(), 5.0_dec);
    EXPECT_EQ(c->cart().at(0).unitPrice(), 100.0_dec);
    EXPECT_EQ(c->cart().at(0).step(), 0.25_dec);
    EXPECT_EQ(c->cart().at(1).unitType(), ProductModel::unitByPiece);
    EXPECT_EQ(c->cartTotal(), 5_dec * 100_dec + 900_dec);

    const QList<OrderLine> items = c->_orderLines();
    ASSERT_EQ(items.size(), 2);
    const OrderLine &first = items.at(0);
    EXPECT_EQ(first.productId, QStringLiteral("r"));
    EXPECT_EQ(first.unitType, ProductModel::unitByWeight);
    EXPECT_EQ(first.quantity, 5_dec);
    EXPECT_EQ(first.unitPrice, 100_dec);
    EXPECT_EQ(first.subtotal, 500_dec);
    EXPECT_EQ(first.nameFr, QStringLiteral("Produit r"));

    c->removeCartLine(c->cart().at(1));
    ASSERT_EQ(c->cart().size(), 1);
    EXPECT_EQ(c->cart().at(0).unitType(), ProductModel::unitByWeight);
}

TEST_F(CustomerControllerTest, TheCatalogueReconcilesTheCart)
{
    InspectableCustomerController *c = idleController();
    servicetest::await(c->setActiveShop(shopOf(shopA.id)));
    const ProductModel base =
        product(QStringLiteral("00000000-0000-4000-8000-0000000000a1"), shopA.id, 100, 10);
    const QDateTime past = clock.now().addDays(-2);
    const struct
    {
        const char *name;
        std::function<void(ProductModel::Fields &)> change; // none: the product is gone
        Decimal quantity;
        std::optional<Decimal> newQuantity; // none: the line is dropped
        Decimal newPrice;
        bool saved;
    } cases[] = {
        {"price raised", [](ProductModel::Fields &f) { f.price = 120_dec; }, 3_dec, 3_dec, 120_dec, true},
        {"discounted",
         [](ProductModel::Fields &f) {
             f.discountActive = true;
             f.discountValue = 30_dec;
         },
         3_dec, 3_dec, 70_dec, true},
        {"stock below the line", [](ProductModel::Fields &f) { f.stock = 2.3_dec; }, 3_dec, 2.3_dec, 100_dec,
         true},
        {"stock gone", [](ProductModel::Fields &f) { f.stock = 0_dec; }, 3_dec, std::nullopt, 0_dec, true},
        {"deleted", {}, 3_dec, std::nullopt, 0_dec, true},
        {"expired", [past](ProductModel::Fields &f) { f.expiryDate = past; }, 3_dec, std::nullopt, 0_dec,
         true},
        {"only the credit ban", [](ProductModel::Fields &f) { f.debtBanned = true; }, 3_dec, 3_dec, 100_dec,
         false},
        {"renamed", [](ProductModel::Fields &f) { f.nameFr = QStringLiteral("Autre"); }, 3_dec, 3_dec,
         100_dec, true},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        // The previous case's live channel would reload the catalogue behind this case's back.
        if (c->m_catalogChannel)
            servicetest::await(client->removeChannel(c->m_catalogChannel));
        su(QStringLiteral("delete from products where shop_id = '{A}'"));
        c->clearCart();
        c->addToCart(base, t.quantity);
        if (t.change) {
            ProductModel::Fields f = base.fields();
            t.change(f);
            su(QStringLiteral(
                   "insert into products (id, shop_id, name_ar, name_fr, price, stock, discount_active, "
                   "discount_value, debt_banned, expiry_date) values ($1, $2, $3, $4, $5, $6, $7, $8, $9, "
                   "$10)"),
               {base.id(), shopA.id, f.nameAr, f.nameFr, f.price.toString(), f.stock.toString(),
                f.discountActive, f.discountValue.toString(), f.debtBanned,
                f.expiryDate ? QVariant(f.expiryDate->date().toString(Qt::ISODate)) : QVariant()});
        }
        // The stored cart as it was before the load, to see whether the load saved.
        QSettings().setValue(*c->_cartKey(), QStringLiteral("marker"));
        servicetest::await(c->loadCatalog(shopA.id));
        if (!t.newQuantity) {
            EXPECT_TRUE(c->cart().isEmpty());
        } else {
            ASSERT_EQ(c->cart().size(), 1);
            EXPECT_EQ(c->cart().at(0).quantity(), *t.newQuantity);
            EXPECT_EQ(c->cart().at(0).unitPrice(), t.newPrice);
        }
        EXPECT_EQ(QSettings().value(*c->_cartKey()).toString() != QLatin1String("marker"), t.saved);
    }
}

TEST_F(CustomerControllerTest, CreditRulesFollowTheActiveShopsMembership)
{
    InspectableCustomerController *c = idleController();
    const QDateTime now = clock.now();
    const struct
    {
        const char *name;
        bool member;
        Decimal limit, balance;
        int expiryDays; // relative to today
        bool bannedLine;
        Decimal total;
        bool canBuy, partial;
        std::optional<Refusal> reason;
    } cases[] = {
        {"total equal to the room", true, 100_dec, 0_dec, 5, false, 100_dec, true, true, std::nullopt},
        {"half a unit above", true, 100_dec, 0_dec, 5, false, 100.5_dec, true, true,
         Refusal::CreditLimit},
        {"banned and expired", true, 100_dec, 0_dec, -1, true, 10_dec, false, false,
         Refusal::CreditExpired},
        {"banned and valid", true, 100_dec, 0_dec, 5, true, 10_dec, true, false,
         Refusal::DebtBanned},
        {"no membership", false, 0_dec, 0_dec, 5, false, 10_dec, false, false,
         Refusal::CreditNotAllowed},
        {"no room left", true, 100_dec, 100_dec, 5, false, 10_dec, true, false,
         Refusal::CreditLimit},
        // 0.3 - 0.1 is 0.19999999999999998 in binary: a total of exactly the room was refused.
        {"total equal to a room in tenths", true, 0.3_dec, 0.1_dec, 5, false, 0.2_dec, true, true,
         std::nullopt},
        {"a cent above a room in tenths", true, 0.3_dec, 0.1_dec, 5, false, 0.21_dec, true, true,
         Refusal::CreditLimit},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        servicetest::await(c->setActiveShop(shopOf(shopA.id)));
        c->cart = QList<CartItem>();
        ProductModel::Fields f = product(QStringLiteral("p"), shopA.id, 0, 10).fields();
        f.price = t.total;
        f.debtBanned = t.bannedLine;
        c->cart = QList<CartItem>{CartItem(ProductModel(f), 1_dec)};
        QList<ShopCustomerModel> memberships;
        if (t.member) {
            ShopCustomerModel::Fields m;
            m.shopId = shopA.id;
            m.creditEnabled = true;
            m.creditLimit = t.limit;
            m.creditExpiry = QDateTime(now.date().addDays(t.expiryDays), QTime(0, 0));
            memberships.append(ShopCustomerModel(m).withBalance(t.balance));
        }
        c->memberships = memberships;
        EXPECT_EQ(c->canBuyOnDebt(), t.canBuy);
        EXPECT_EQ(c->cartPartialAllowed(), t.partial);
        EXPECT_EQ(c->cartDebtBlockReason(), t.reason);
    }
    c->activeShop = std::nullopt;
    EXPECT_FALSE(c->canBuyOnDebt());
    EXPECT_FALSE(c->cartPartialAllowed());
    EXPECT_EQ(c->cartDebtBlockReason(), Refusal::CreditNotAllowed);
}

} // namespace
} // namespace customertest
