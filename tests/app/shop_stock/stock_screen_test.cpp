/*
 * Runs the shop's stock list as a user would, against a database that the tests fill and change
 * with SQL. Rows go in first, then openStock loads the products and pushes the route, and the
 * assertions read the screen, its tiles and the router. Changes travel both ways: SQL run behind
 * the app has to reach the open list, and a delete started from a tile has to reach the table. One
 * test skips the database and sets the controller's observable values directly, to hold the
 * loading state still. The layout tests repeat their steps in Arabic and French because the screen
 * mirrors.
 */
#include "stock_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/stock_product_tile.h"
#include "presentation/screens/shop/stock_screen.h"
#include "presentation/widgets/common/product_filter_bar.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace stocktest {
namespace {

class StockScreenTest : public StockTest
{
protected:
    // Loads before pushing, so rows must be inserted before this call to be on the screen when it
    // returns. A failed load gives null, which is why each caller asserts the result first.
    ShopStockScreen *openStock()
    {
        if (!loadAllProducts())
            return nullptr;
        push(QStringLiteral("/shop/stock"));
        return screen<ShopStockScreen>();
    }
    // Gives null when the list has no widget for that row, since qobject_cast passes null through.
    // Tests that scroll therefore poll until a tile is there.
    StockProductTile *tile(ShopStockScreen *stock, int row)
    {
        return qobject_cast<StockProductTile *>(stock->list()->rowWidget(row));
    }
    // Looks the action up by object name below the menu, so the menu need not be open. An unknown
    // name gives null, and callers use the result unchecked.
    static QAction *action(StockProductTile *tile, const QString &name)
    {
        return tile->menuButton()->menu()->findChild<QAction *>(name);
    }
};

TEST_F(StockScreenTest, TheBadgeCountsSoldOutProductsThatAreNotExpired)
{
    product(QStringLiteral("name_ar, name_fr, price, stock"), QStringLiteral("'ناقص', 'Manque', 10, 0"));
    // Two days before the database's own current date, so this row is expired whatever day the
    // test runs. It has stock 0 like the first row and differs from it in the expiry only.
    product(QStringLiteral("name_ar, name_fr, price, stock, expiry_date"),
            QStringLiteral("'منتهي', 'Perime', 10, 0, current_date - 2"));
    product(QStringLiteral("name_ar, name_fr, price, stock"), QStringLiteral("'متوفر', 'Dispo', 10, 4"));
    ShopStockScreen *stock = openStock();
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->badgeCount(), 1) << "stock 0 not expired counts; stock 0 expired does not";
    EXPECT_TRUE(stock->badgeLabel()->isVisible());
    EXPECT_EQ(stock->badgeLabel()->text(), QStringLiteral("1"));
    // All three rows stay listed: the badge is a count and does not filter the list.
    EXPECT_EQ(stock->shownProducts().size(), 3);
    shot(QStringLiteral("stock_fr"));

    // Written straight to the table, with no reload asked for by the test, so the count can only
    // drop if the open screen hears of the change.
    su(QStringLiteral("update products set stock = 3 where name_fr = 'Manque'"));
    // The products channel reloads the list.
    EXPECT_TRUE(waitFor([&] { return stock->badgeCount() == 0; })) << "recounted on every change of the list";
    // At zero the badge is hidden instead of showing "0".
    EXPECT_FALSE(stock->badgeLabel()->isVisible());
}

TEST_F(StockScreenTest, TheSpinnerShowsOnlyWhileLoadingAnEmptyList)
{
    ShopStockScreen *stock = openStock();
    ASSERT_NE(stock, nullptr);
    // Set by hand, with no request behind it, so the loading state lasts until the test ends it.
    controller->loadingProducts.set(true);
    EXPECT_TRUE(stock->isShowingSpinner());
    ProductModel::Fields f;
    f.id = QStringLiteral("p1");
    f.nameAr = f.nameFr = QStringLiteral("x");
    f.price = 10_dec;
    f.stock = 2_dec;
    controller->products.set({ProductModel(f)});
    EXPECT_FALSE(stock->isShowingSpinner()) << "products in memory are shown while loading";
    EXPECT_EQ(stock->list()->rowCount(), 1);
    // Loading ends before the list is emptied, so the last state is empty and not loading: the one
    // that calls for the empty label and not the spinner.
    controller->loadingProducts.set(false);
    controller->products.set({});
    EXPECT_FALSE(stock->isShowingSpinner());
    EXPECT_TRUE(stock->emptyLabel()->isVisible());
}

TEST_F(StockScreenTest, TilesShowDiscountStockColourAndDefaultOrderByProfileName)
{
    // Arabic names order ب after أ; the French names run the other way.
    product(QStringLiteral("name_ar, name_fr, price, stock, discount_active, discount_value"),
            QStringLiteral("'ب خمسة', 'A cinq', 100, 5, true, 0"));
    // Stock 5.25 lies just above the 5 of the other row, which puts the two tiles on either side
    // of the colour limit. Price 100 with discount 10 gives the 90 expected below.
    product(QStringLiteral("name_ar, name_fr, price, stock, unit_type, discount_active, discount_value"),
            QStringLiteral("'أ وزن', 'B poids', 100, 5.25, 'par_kg', true, 10"));
    ShopStockScreen *stock = openStock();
    ASSERT_NE(stock, nullptr);
    ASSERT_EQ(stock->shownProducts().size(), 2);
    // This row was inserted second and its French name starts with B, so only sorting by the
    // Arabic name puts it first. The labels below are still French: sorting follows the profile's
    // language, not the one on display.
    EXPECT_EQ(stock->shownProducts().at(0).nameAr(), QStringLiteral("أ وزن")) << "the profile language is ar";
    StockProductTile *weighed = tile(stock, 0);
    StockProductTile *five = tile(stock, 1);
    ASSERT_TRUE(weighed && five);

    // A null lookup means the label was not created at all, which is stricter than hidden. The
    // discount flag alone is not enough; the value must be above 0 too.
    EXPECT_EQ(five->findChild<QLabel *>(QStringLiteral("tileDiscount")), nullptr) << "active but 0";
    EXPECT_EQ(five->findChild<QLabel *>(QStringLiteral("tileOldPrice")), nullptr);
    EXPECT_EQ(Bidi::strip(five->findChild<QLabel *>(QStringLiteral("tilePrice"))->text()),
              QStringLiteral("100 UM"));
    // The tile publishes its text colour as a property, so the test compares colour names and
    // needs no pixels.
    EXPECT_EQ(five->findChild<QLabel *>(QStringLiteral("tileStock"))->property("ink").toString(),
              AppTheme::warning().name())
        << "exactly 5 is orange";

    ASSERT_NE(weighed->findChild<QLabel *>(QStringLiteral("tileDiscount")), nullptr);
    EXPECT_EQ(weighed->findChild<QLabel *>(QStringLiteral("tileDiscount"))->text(),
              QStringLiteral("Remise 10"));
    EXPECT_EQ(Bidi::strip(weighed->findChild<QLabel *>(QStringLiteral("tilePrice"))->text()),
              QStringLiteral("90 UM"));
    // The old price is the bare number, while the current price carries the currency.
    EXPECT_EQ(weighed->findChild<QLabel *>(QStringLiteral("tileOldPrice"))->text(), QStringLiteral("100"));
    EXPECT_EQ(weighed->findChild<QLabel *>(QStringLiteral("tileStock"))->property("ink").toString(),
              AppTheme::inkFaint().name())
        << "5.25 kg is grey";
}

TEST_F(StockScreenTest, ASearchMatchingNothingSaysSoUnderTheFilterBar)
{
    // One product exists, so an empty result can only come from the search text.
    product(QStringLiteral("name_ar, name_fr, price, stock"), QStringLiteral("'سكر', 'Sucre', 10, 4"));
    ShopStockScreen *stock = openStock();
    ASSERT_NE(stock, nullptr);
    typeText(stock->filterBar()->searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(stock->shownProducts().isEmpty());
    // The bar has to stay, or the user could not change the search that emptied the list.
    EXPECT_TRUE(stock->filterBar()->isVisible());
    EXPECT_TRUE(stock->emptyLabel()->isVisible());
    EXPECT_EQ(stock->emptyLabel()->text(), QStringLiteral("Aucun produit"));
}

TEST_F(StockScreenTest, OnlyAConfirmedDeleteDeletesAndAFailedOneIsSaid)
{
    const QString id =
        product(QStringLiteral("name_ar, name_fr, price, stock"), QStringLiteral("'سكر', 'Sucre', 10, 4"));
    ShopStockScreen *stock = openStock();
    ASSERT_NE(stock, nullptr);
    // Fetches the tile anew on each call, as the list may have been rebuilt in between. An ASSERT
    // inside a lambda leaves only the lambda, so the test itself would go on after a failure here.
    auto remove = [&] {
        StockProductTile *t = tile(stock, 0);
        ASSERT_NE(t, nullptr);
        action(t, QStringLiteral("tileDelete"))->trigger();
        QCoreApplication::processEvents();
    };
    auto count = [&] {
        return one(QStringLiteral("select count(*)::int from products where id = '%1'").arg(id));
    };

    remove();
    click(shownButton(QStringLiteral("deleteCancel")));
    QCoreApplication::processEvents();
    EXPECT_EQ(count(), QStringLiteral("1"));
    remove();
    // Closes the dialog without pressing either of its buttons.
    kit::Overlay::instance().closeTop();
    QCoreApplication::processEvents();
    EXPECT_EQ(count(), QStringLiteral("1")) << "a dismissed dialog counts as no";

    // The trigger makes the database itself refuse the delete, so the app meets a real server
    // error after the user has confirmed.
    su(QStringLiteral("create function refuse_delete() returns trigger language plpgsql as"
                      " $$ begin raise exception 'delete refused'; end $$;"
                      "create trigger refuse_delete before delete on products for each row"
                      " execute function refuse_delete()"));
    remove();
    click(shownButton(QStringLiteral("deleteConfirm")));
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(count(), QStringLiteral("1"));
    EXPECT_EQ(stock->shownProducts().size(), 1);

    // With the trigger gone the same steps succeed, which shows that the refusal alone had kept
    // the row.
    su(QStringLiteral("drop trigger refuse_delete on products"));
    remove();
    click(shownButton(QStringLiteral("deleteConfirm")));
    ASSERT_TRUE(waitFor([&] { return stock->shownProducts().isEmpty(); }));
    EXPECT_EQ(count(), QStringLiteral("0"));
}

TEST_F(StockScreenTest, TheMenuAndTheAddButtonOpenTheForm)
{
    product(QStringLiteral("name_ar, name_fr, price, stock"), QStringLiteral("'سكر', 'Sucre', 10, 4"));
    ShopStockScreen *stock = openStock();
    ASSERT_NE(stock, nullptr);
    click(stock->addButton());
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/stock/add"));
    // Back to the list first, since the edit action belongs to a tile on it.
    router.back();
    QCoreApplication::processEvents();
    action(tile(stock, 0), QStringLiteral("tileEdit"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/stock/edit"));
    // The edit route receives the product itself as its argument, so the form can tell which one
    // was chosen.
    EXPECT_EQ(router.currentArgument().value<ProductModel>().nameFr(), QStringLiteral("Sucre"));
}

TEST_F(StockScreenTest, TheLastCardClearsTheAddButtonAndItsMenuStaysInTheColumn)
{
    // Rows 0 to 8, so tile 8 below is the last. QString::arg replaces both %1 markers with the
    // same number.
    for (int i = 0; i < 9; ++i)
        product(QStringLiteral("name_ar, name_fr, price, stock"),
                QStringLiteral("'منتج %1', 'Produit %1', 10, 4").arg(i));
    for (const QString &code : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        language(code);
        openOnly(QStringLiteral("/home"));
        ShopStockScreen *stock = openStock();
        ASSERT_NE(stock, nullptr);
        kit::LazyList *list = stock->list();
        ASSERT_TRUE(waitFor([&] { return tile(stock, 0) != nullptr; }));
        // Scrolled to the end (the end moves while rows are measured): the last card's controls
        // are clear of the floating button.
        StockProductTile *last = nullptr;
        // Each poll jumps to the current end, then compares again after fetching the tile. If the
        // maximum moved meanwhile, that poll fails, so positions are read only once the end holds
        // still.
        ASSERT_TRUE(waitFor([&] {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            last = tile(stock, 8);
            return last && last->isVisible() &&
                   list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum();
        }));
        QPushButton *add = stock->addButton();
        // Global coordinates, because the button and the tile have different parents.
        const QRect addRect(add->mapToGlobal(QPoint(0, 0)), add->size());
        const QRect cardRect(last->mapToGlobal(QPoint(0, 0)), last->size());
        EXPECT_FALSE(cardRect.intersects(addRect)) << code.toStdString();

        // The first card's menu, placed under its button as the button places it, ends inside the
        // column.
        list->verticalScrollBar()->setValue(0);
        ASSERT_TRUE(waitFor([&] { return tile(stock, 0) != nullptr && tile(stock, 0)->isVisible(); }));
        QToolButton *button = tile(stock, 0)->menuButton();
        QMenu *menu = button->menu();
        // popup() takes the menu's top left corner. In Arabic the menu hangs from the button's
        // right edge, so its width is subtracted: an edge at x 300 and a width of 120 open it at
        // 180.
        const QPoint under = button->mapToGlobal(code == QStringLiteral("ar") ? button->rect().bottomRight()
                                                                               : button->rect().bottomLeft());
        menu->popup(code == QStringLiteral("ar") ? under - QPoint(menu->sizeHint().width(), 0) : under);
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        const QRect column(window->mapToGlobal(QPoint(0, 0)), window->size());
        EXPECT_TRUE(column.contains(menu->geometry()))
            << code.toStdString() << " " << menu->geometry().x() << "+" << menu->geometry().width();
        menu->close();
        shot(QStringLiteral("stock_end_") + code);
    }
}

TEST_F(StockScreenTest, RendersInBothLanguages)
{
    // Many tile features at once: a long Arabic name, low stock, a discount, the debt ban and an
    // expiry on the next day.
    product(QStringLiteral("name_ar, name_fr, price, stock, discount_active, discount_value, debt_banned,"
                           " expiry_date"),
            QStringLiteral("'صابون معطر طويل الاسم جداً', 'Savon', 60, 3, true, 5, true, current_date + 1"));
    product(QStringLiteral("name_ar, name_fr, price, stock, unit_type"),
            QStringLiteral("'زيتون', 'Olives', 12.5, 0, 'par_kg'"));
    // Loaded once for both rounds; the loop only changes the language and the route.
    ASSERT_TRUE(loadAllProducts());
    for (const QString &code : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        language(code);
        openOnly(QStringLiteral("/home"));
        push(QStringLiteral("/shop/stock"));
        ASSERT_NE(screen<ShopStockScreen>(), nullptr);
        shot(QStringLiteral("stock_") + code);
        click(screen<ShopStockScreen>()->outOfStockButton());
        QCoreApplication::processEvents();
        shot(QStringLiteral("out_of_stock_") + code);
        router.back();
        push(QStringLiteral("/shop/stock/add"));
        shot(QStringLiteral("product_add_") + code);
        router.back();
        push(QStringLiteral("/shop/stock/edit"), QVariant::fromValue(controller->products().at(0)));
        shot(QStringLiteral("product_edit_") + code);
    }
}

} // namespace
} // namespace stocktest
