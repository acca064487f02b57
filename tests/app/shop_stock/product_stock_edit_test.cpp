// Editing a product while sales go on: the form writes the stock only when it was changed, and
// only over the stock it showed.
#include "stock_fixture.h"

#include "widget_test_support.h"

#include "data/models/order_line.h"
#include "presentation/screens/shop/product_form_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace stocktest {
namespace {

// Compared letter for letter with the message bar, so a change to the translation has to be made
// here too.
const char *const kStockMovedFr = "Le stock a changé depuis l'ouverture du formulaire (vente ou commande) — "
                                  "vérifiez la quantité puis enregistrez à nouveau";
const char *const kStockMovedAr = "تغيّر المخزون منذ فتح النموذج (بيع أو طلب) — راجع الكمية ثم احفظ من جديد";

// Puts a sale between opening the form and saving it. openRice() must come first: it sets m_id,
// which the other helpers use to find the product in the controller's list and in the database.
class ProductStockEditTest : public StockTest
{
protected:
    // Rice at 20 UM with 10 in stock, its form open.
    ShopAddProductScreen *openRice()
    {
        // Each call inserts another product and moves m_id to it, so a test that loops starts
        // every pass with a fresh stock of 10.
        m_id = product(QStringLiteral("name_ar, name_fr, price, capital_cost, stock, unit_type"),
                       QStringLiteral("'أرز', 'Riz', 20, 10, 10, 'par_unite'"));
        if (!loadAllProducts())
            return nullptr;
        push(QStringLiteral("/shop/stock/edit"), QVariant::fromValue(stored()));
        return screen<ShopAddProductScreen>();
    }
    // Looks in the controller's list, not in the database, and answers a default ProductModel when
    // the id is not there.
    ProductModel stored() const
    {
        for (const ProductModel &p : controller->products()) {
            if (p.id() == m_id)
                return p;
        }
        return {};
    }
    // A walk-in sale at the counter while the form is open.
    void sellMeanwhile(double quantity)
    {
        // Sold through the controller like a real sale and awaited, so the database has the lower
        // stock before the test goes on. The open form still shows the stock it was opened with.
        const ProductModel rice = stored();
        servicetest::await(controller->posSale(
            std::nullopt, {OrderLine::of(rice, Decimal::fromDouble(quantity), rice.price(), rice.unitType())},
            SalePayment::Cash, 0_dec));
    }
    static void retype(KvTextField *field, const QString &text)
    {
        field->setText(QString());
        typeText(field->lineEdit(), text);
    }
    bool savedAndClosed(ShopAddProductScreen *form)
    {
        // Turns null if the form is deleted during the wait, so a closed form is never reached
        // through a dangling pointer.
        QPointer<ShopAddProductScreen> watched(form);
        click(form->saveButton());
        return waitFor([&] { return watched.isNull() || router.currentScreen() != watched.data(); });
    }
    QString stockInDb() { return column(QStringLiteral("stock")); }
    QString priceInDb() { return column(QStringLiteral("price")); }
    // The name goes into the SQL as an identifier, so it has to be a column of products. The value
    // comes back as text, which is why tests compare with "7" and not with a number.
    QString column(const QString &name)
    {
        return one(QStringLiteral("select %1 from products where id = '%2'").arg(name, m_id));
    }

    QString m_id;
};

// The form opened at 10 and the sale leaves 7. Writing back the 10 it still shows would undo the
// sale, so a price change alone must leave the stock out.
TEST_F(ProductStockEditTest, ASaleWhileTheFormIsOpenIsKeptWhenOnlyThePriceChanges)
{
    ShopAddProductScreen *form = openRice();
    ASSERT_NE(form, nullptr);
    sellMeanwhile(3);
    // Makes sure the sale has really gone through; otherwise the checks below would say nothing
    // about it.
    ASSERT_EQ(stockInDb(), QStringLiteral("7"));
    retype(form->priceField(), QStringLiteral("25"));
    ASSERT_TRUE(savedAndClosed(form)) << (bars.isEmpty() ? std::string() : bars.last().second.toStdString());
    EXPECT_EQ(stockInDb(), QStringLiteral("7")) << "the sale's decrease stays";
    EXPECT_EQ(priceInDb(), QStringLiteral("25"));
    EXPECT_TRUE(bars.isEmpty());
}

// The form showed 10, the sale leaves 7 and the shop types 15. The first save is refused as a
// whole, price included, and the current stock is shown; the second one goes through.
TEST_F(ProductStockEditTest, AChangedStockOverASaleIsRefusedAndTheFormKeepsWhatWasTyped)
{
    const struct
    {
        const char *language;
        const char *message;
        const char *stockNow;
    } cases[] = {{"fr", kStockMovedFr, "Stock actuel: 7"}, {"ar", kStockMovedAr, "المخزون الحالي: 7"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        language(QString::fromLatin1(c.language));
        // The first pass leaves its error bar behind, which would end the wait for the second
        // pass's message at once.
        bars.clear();
        ShopAddProductScreen *form = openRice();
        ASSERT_NE(form, nullptr);
        sellMeanwhile(3);
        retype(form->priceField(), QStringLiteral("30"));
        retype(form->stockField(), QStringLiteral("15"));
        click(form->saveButton());
        ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && !form->isSaving(); }));
        EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
        EXPECT_EQ(bars.last().second, QString::fromUtf8(c.message));
        EXPECT_EQ(stockInDb(), QStringLiteral("7")) << "nothing written over the sale";
        EXPECT_EQ(priceInDb(), QStringLiteral("20")) << "nor the rest of the edit";
        EXPECT_EQ(router.currentScreen(), form) << "the form stays open";
        EXPECT_EQ(form->stockField()->text(), QStringLiteral("15"));
        EXPECT_EQ(form->priceField()->text(), QStringLiteral("30"));
        EXPECT_TRUE(form->stockNowNote()->isVisible());
        EXPECT_EQ(form->stockNowNote()->text(), QString::fromUtf8(c.stockNow));
        shot(QStringLiteral("product_stock_moved_") + QString::fromLatin1(c.language));

        // Told of the stock now, the shop saves again: its count goes in over the current stock.
        ASSERT_TRUE(savedAndClosed(form));
        // The typed 15 is taken as the count itself; the 3 sold are not subtracted from it again.
        EXPECT_EQ(stockInDb(), QStringLiteral("15"));
        EXPECT_EQ(priceInDb(), QStringLiteral("30"));
    }
}

// The counterpart to the refusal: the stock is still the 10 the form showed, so 12 replaces it at
// the first save, and the price of 20 stays.
TEST_F(ProductStockEditTest, AChangedStockWithNoSaleMeanwhileIsApplied)
{
    ShopAddProductScreen *form = openRice();
    ASSERT_NE(form, nullptr);
    retype(form->stockField(), QStringLiteral("12"));
    ASSERT_TRUE(savedAndClosed(form)) << (bars.isEmpty() ? std::string() : bars.last().second.toStdString());
    EXPECT_EQ(stockInDb(), QStringLiteral("12"));
    EXPECT_EQ(priceInDb(), QStringLiteral("20"));
}

} // namespace
} // namespace stocktest
