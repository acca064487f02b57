// The lines of a sale at the counter and of the customer's cart follow one rule set: the same
// presses run through the sale, the cart and the rule set itself, by the piece, by weight and by
// halves; where the two differ by design (how much an add adds, a minus at one step, which changes
// of a product count) the table says so. Then the stock words both show.
#include "presentation/controllers/common/product_lines.h"
#include "presentation/controllers/customer/cart_lines.h"
#include "presentation/controllers/shop/pos_sale.h"
#include "presentation/screens/shared/stock_left_text.h"

#include "core/utils/bidi.h"
#include "l10n/app_localizations.h"

#include <QJsonObject>

#include "product_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace {

using testsupport::dec;

ProductModel product(const QString &id, const QString &unit, double price, double stock,
                     const QJsonObject &extra = {})
{
    return testsupport::productRow(id, unit, price, stock, extra);
}

// One side's door to the lines: the presses as that side's screen runs them.
struct Side
{
    std::function<bool(const ProductModel &)> add;
    std::function<bool(const ProductModel &)> plus;
    std::function<bool()> minus;
    std::function<void()> remove;
    std::function<QList<ProductLine>()> lines;
};

// "" without a line; else the one line's quantity, "!" after it when the press was refused.
QString outcome(const QList<ProductLine> &lines, bool taken)
{
    const QString quantity = lines.isEmpty() ? QString() : lines.first().quantity().toString();
    return taken ? quantity : quantity + u'!';
}

TEST(ProductLinesTest, TheSaleAndTheCartStepByTheSameRuleWithinTheStock)
{
    // 'a' adds the product (a scan or a tick at the counter, the catalogue's or the add sheet's
    // button in the cart), 'p' and 'm' are the line's plus and minus, 'x' removes it. Each press
    // gives the line's quantity after it, for the sale and for the cart.
    struct Press
    {
        char op;
        const char *sale;
        const char *cart;
    };
    const struct
    {
        const char *what;
        ProductModel product;
        QList<Press> presses;
    } cases[] = {
        {"by the piece, two in stock",
         product("oil", "par_unite", 30, 2),
         {{'a', "1", "1"},
          {'p', "2", "2"},
          {'p', "2!", "2!"},
          {'a', "2!", "2!"},
          {'m', "1", "1"},
          // At one step the sale drops the line; the cart keeps it for its close button.
          {'m', "", "1!"}}},
        {"by weight, 1.4 kg: an add is a step at the counter, a kilo in the cart",
         product("rice", "par_kg", 50, 1.4),
         {{'a', "1", "1"},
          {'a', "1.25", "1!"},
          {'p', "1.25!", "1.25"},
          {'m', "1", "1"},
          {'m', "0.75", "0.75"},
          {'x', "", ""}}},
        {"by weight, 0.3 kg left: the counter sells what is left, the cart wants a kilo",
         product("loose", "par_kg", 80, 0.3),
         {{'a', "0.3", "!"}, {'a', "0.3!", "!"}, {'p', "0.3!", ""}, {'m', "", ""}}},
        {"by halves, one piece in stock",
         product("bread", "par_unite", 10, 1, {{"sell_by_half", true}}),
         {{'a', "1", "1"}, {'p', "1!", "1!"}, {'m', "0.5", "0.5"}, {'m', "", "0.5!"}}},
        {"nothing in stock", product("empty", "par_kg", 10, 0), {{'a', "!", "!"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PosSale sale;
        CartLines cart;
        const Side sides[] = {
            {[&](const ProductModel &p) { return sale.addProduct(p); },
             [&](const ProductModel &) { return sale.plus(sale.lines().first()); },
             [&] {
                 sale.minus(sale.lines().first());
                 return true;
             },
             [&] { sale.remove(sale.lines().first()); }, [&] { return sale.lines(); }},
            {[&](const ProductModel &p) { return cart.addOne(p); },
             [&](const ProductModel &p) { return cart.plus(cart.lines().first(), p); },
             [&] { return cart.minus(cart.lines().first()); }, [&] { cart.remove(cart.lines().first()); },
             [&] { return cart.lines(); }},
        };
        int n = 0;
        for (const Press &press : c.presses) {
            SCOPED_TRACE(++n);
            const char *expected[] = {press.sale, press.cart};
            for (int side = 0; side < 2; ++side) {
                SCOPED_TRACE(side == 0 ? "sale" : "cart");
                const Side &door = sides[side];
                bool taken = true;
                // A line's own button needs the line.
                if (press.op != 'a' && door.lines().isEmpty()) {
                    EXPECT_STREQ("", expected[side]);
                    continue;
                }
                if (press.op == 'a')
                    taken = door.add(c.product);
                else if (press.op == 'p')
                    taken = door.plus(c.product);
                else if (press.op == 'm')
                    taken = door.minus();
                else
                    door.remove();
                EXPECT_EQ(outcome(door.lines(), taken).toStdString(), expected[side]);
            }
        }
    }
}

TEST(ProductLinesTest, OneLinePerProductAndUnitAChangeReplacesTheQuantity)
{
    const ProductModel rice = product("rice", "par_kg", 50, 3);
    const ProductModel oil = product("oil", "par_unite", 30, 4);
    ProductLines lines;
    // 'c' changes (or makes) the line to a quantity, unchecked: the cart's screens decide it.
    const struct
    {
        const char *what;
        std::function<void()> act;
        QStringList after; // "id unit quantity price", in line order
    } steps[] = {
        {"a new line at the given price",
         [&] { lines.put(rice, dec("0.75"), "par_kg", dec("48")); },
         {"rice par_kg 0.75 48"}},
        {"a change replaces the quantity and keeps the price",
         [&] { lines.put(product("rice", "par_kg", 60, 3), dec("2.5"), "par_kg", dec("60")); },
         {"rice par_kg 2.5 48"}},
        {"another unit is a line of its own",
         [&] { lines.put(rice, dec("2"), "par_unite", dec("55")); },
         {"rice par_kg 2.5 48", "rice par_unite 2 55"}},
        {"an add by the piece",
         [&] { ASSERT_TRUE(lines.add(oil, "par_unite", dec("30"), dec("1"))); },
         {"rice par_kg 2.5 48", "rice par_unite 2 55", "oil par_unite 1 30"}},
        {"past the stock nothing changes",
         [&] { ASSERT_FALSE(lines.add(rice, "par_kg", dec("50"), dec("1"))); },
         {"rice par_kg 2.5 48", "rice par_unite 2 55", "oil par_unite 1 30"}},
        {"equal to the stock is allowed",
         [&] { ASSERT_TRUE(lines.add(rice, "par_kg", dec("50"), dec("0.5"))); },
         {"rice par_kg 3 48", "rice par_unite 2 55", "oil par_unite 1 30"}},
        {"a removal takes only the line of that unit",
         [&] { lines.remove(ProductLine(rice, dec("1"), QStringLiteral("par_unite"))); },
         {"rice par_kg 3 48", "oil par_unite 1 30"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        QStringList after;
        for (const ProductLine &line : lines.lines())
            after << QStringLiteral("%1 %2 %3 %4")
                         .arg(line.product().id(), line.unitType(), line.quantity().toString(),
                              line.unitPrice().toString());
        EXPECT_EQ(after, step.after);
    }
    EXPECT_EQ(lines.quantityOf("rice", "par_kg"), dec("3"));
    EXPECT_EQ(lines.quantityOf("rice", "par_unite"), std::nullopt);
}

TEST(ProductLinesTest, PlusIsBoundByTheGivenStockElseTheLinesOwn)
{
    ProductLines lines;
    ASSERT_TRUE(lines.add(product("sugar", "par_kg", 20, 1), "par_kg", dec("20"), dec("0.25")));
    const ProductLine line = lines.lines().first();
    EXPECT_FALSE(lines.plus(line)) << "1 kg in the snapshot";
    EXPECT_TRUE(lines.plus(line, product("sugar", "par_kg", 20, 1.25))) << "the fresh stock grew";
    EXPECT_EQ(lines.lines().first().quantity(), dec("1.25"));
    EXPECT_FALSE(lines.plus(lines.lines().first(), product("sugar", "par_kg", 20, 1.25)));
    // A line the list no longer holds changes nothing.
    lines.remove(line);
    EXPECT_TRUE(lines.plus(line));
    EXPECT_FALSE(lines.minus(line));
    EXPECT_TRUE(lines.isEmpty());
}

TEST(ProductLinesTest, ReconcileSaysWhatChangedAndEachSideTakesWhatItShows)
{
    const ProductModel oil = product("oil", "par_unite", 30, 5, {{"photo_url", "https://x/oil.png"}});
    const struct
    {
        const char *what;
        ProductModel fresh;
        bool lines;
        bool photos;
        // What the sale and the cart answer, and the stock each line holds after.
        bool sale;
        bool cart;
        const char *saleStock;
        const char *cartStock;
    } cases[] = {
        {"nothing shown changed, the stock grew",
         product("oil", "par_unite", 30, 9, {{"photo_url", "https://x/oil.png"}}), false, false, false, false,
         "9", "5"},
        {"a new photo only", product("oil", "par_unite", 30, 5, {{"photo_url", "https://x/oil-2.png"}}),
         false, true, false, true, "5", "5"},
        {"a new name",
         product("oil", "par_unite", 30, 5, {{"photo_url", "https://x/oil.png"}, {"name_fr", "Huile"}}), true,
         false, true, true, "5", "5"},
        {"a new price", product("oil", "par_unite", 32, 5, {{"photo_url", "https://x/oil.png"}}), true, false,
         true, true, "5", "5"},
        {"less stock than the line", product("oil", "par_unite", 30, 1, {{"photo_url", "https://x/oil.png"}}),
         true, false, true, true, "1", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ProductModel &fresh = c.fresh;
        ProductLines lines;
        ASSERT_TRUE(lines.add(oil, "par_unite", dec("30"), dec("1")));
        ASSERT_TRUE(lines.add(oil, "par_unite", dec("30"), dec("1")));
        const ProductLines::Changes changes = lines.reconcile({fresh});
        EXPECT_EQ(changes.lines, c.lines);
        EXPECT_EQ(changes.photos, c.photos);

        PosSale sale;
        ASSERT_TRUE(sale.addProduct(oil));
        ASSERT_TRUE(sale.addProduct(oil));
        EXPECT_EQ(sale.reconcile({fresh}), c.sale);
        EXPECT_EQ(sale.lines().first().product().stock(), dec(c.saleStock))
            << "the sale takes the fresh record";

        CartLines cart;
        ASSERT_TRUE(cart.addOne(oil));
        ASSERT_TRUE(cart.addOne(oil));
        EXPECT_EQ(cart.reconcile({fresh}), c.cart);
        EXPECT_EQ(cart.lines().first().product().stock(), dec(c.cartStock))
            << "the cart keeps its snapshot unless what it shows changed";
    }
}

TEST(ProductLinesTest, TheSaleAndTheCartSendTheSameLines)
{
    const ProductModel sugar = product("sugar", "par_kg", 12.5, 9);
    PosSale sale;
    CartLines cart;
    ASSERT_TRUE(sale.addProduct(sugar));
    ASSERT_TRUE(cart.addOne(sugar));
    sale.minus(sale.lines().first());
    ASSERT_TRUE(cart.minus(cart.lines().first()));
    // 0.75 kg at 12.5 is 9.375, recorded as 9.38 by both.
    for (const QList<OrderLine> &lines : {sale.orderLines(), cart.orderLines()}) {
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first().quantity, dec("0.75"));
        EXPECT_EQ(lines.first().subtotal, dec("9.38"));
        EXPECT_EQ(lines.first().toJson(), sale.orderLines().first().toJson());
    }
    EXPECT_EQ(sale.total(), cart.total());
}

TEST(ProductLinesTest, TheStockWordsAreBuiltInOnePlace)
{
    const ProductModel sugar =
        product("sugar", "par_kg", 20, 0.5, {{"name_ar", "سكر"}, {"name_fr", "Sucre"}});
    const ProductModel soap =
        product("soap", "par_unite", 5, 40, {{"name_ar", "صابون"}, {"name_fr", "Savon"}});
    const struct
    {
        const char *language;
        ProductModel product;
        const char *nameLanguage;
        QString refused;
        QString adjust;
    } cases[] = {
        {"fr", sugar, "fr", "Il ne reste que 0.5 kg de Sucre",
         "Il ne reste que 0.5 kg — ajustez la quantité"},
        {"fr", soap, "fr", "Il ne reste que 40 de Savon", "Il ne reste que 40 — ajustez la quantité"},
        // The catalogue names the product in the profile's language, whatever the interface's.
        {"fr", soap, "ar", "Il ne reste que 40 de صابون", "Il ne reste que 40 — ajustez la quantité"},
        {"ar", sugar, "ar", "تبقى فقط 0.5 كغ من سكر", "المتوفّر الآن 0.5 كغ فقط — عدّل الكمية"},
        {"ar", soap, "ar", "تبقى فقط 40 من صابون", "المتوفّر الآن 40 فقط — عدّل الكمية"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.language), c.product.id()).toStdString());
        const AppLocalizations &l = lookupAppLocalizations(QString::fromLatin1(c.language));
        const QString refused = StockLeftText::of(c.product, QString::fromLatin1(c.nameLanguage), l);
        EXPECT_EQ(Bidi::strip(refused), c.refused);
        EXPECT_EQ(Bidi::strip(StockLeftText::adjust(c.product, l)), c.adjust);
        // The name is a run of its own inside a line of the other script.
        EXPECT_TRUE(
            refused.contains(Bidi::isolate(c.product.localName(QString::fromLatin1(c.nameLanguage)))));
    }
}

} // namespace
