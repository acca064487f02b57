/*
 * Checks the list of sold-out products and the dialog that restocks them, from the plain filter up
 * to writes in the database. The first two tests need no server: one filters products made in
 * memory, the other only reads what a new dialog shows. The fixture's tests load the products,
 * open the stock screen, go on to the list by its button and open the dialog from a row. Each save
 * is then judged by the bar, the dialog, the list and the stored row together, often after a wait,
 * because the live product list and the write's answer arrive separately.
 */
#include "stock_fixture.h"

#include "widget_test_support.h"

#include "l10n/app_localizations.h"
#include "presentation/screens/shop/out_of_stock_restock_dialog.h"
#include "presentation/screens/shop/out_of_stock_screen.h"
#include "presentation/screens/shop/stock_date_picker.h"
#include "presentation/screens/shop/stock_screen.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace stocktest {
namespace {

// The name doubles as the id, so the ids that the filter returns can be compared with readable
// names.
ProductModel item(const QString &name, double stock, std::optional<QDateTime> outAt,
                  std::optional<QDateTime> expiry = std::nullopt)
{
    ProductModel::Fields f;
    f.id = name;
    f.nameAr = f.nameFr = name;
    f.price = 10_dec;
    f.stock = Decimal::fromDouble(stock);
    f.outOfStockAt = outAt;
    f.expiryDate = expiry;
    return ProductModel(f);
}

// With no range, a product is listed when its stock is zero or below and it has not expired:
// "untimed" at -2 counts, "expired" and "inStock" do not. A range also needs a sell-out time
// inside it, which drops "untimed" for having none and "old" for being 40 days back. The order of
// the input is kept.
TEST(OutOfStockListing, KeepsSoldOutUnexpiredProductsInTheirOrderAndTheRangeNeedsATime)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QList<ProductModel> products{
        item(QStringLiteral("recent"), 0, now.addDays(-1)),
        item(QStringLiteral("expired"), 0, now.addDays(-1), now.addDays(-3)),
        item(QStringLiteral("untimed"), -2, std::nullopt),
        item(QStringLiteral("old"), 0, now.addDays(-40)),
        item(QStringLiteral("inStock"), 3, now.addDays(-1)),
        item(QStringLiteral("expiresLater"), 0, now.addDays(-2), now.addDays(5)),
    };
    // The range begins at midnight seven days ago, not at the present time of day, so the whole
    // first day counts.
    const DateRange lastWeek{QDateTime(now.date().addDays(-7), QTime(0, 0)), now};
    struct Case
    {
        std::optional<DateRange> range;
        QStringList listed;
    } cases[] = {
        {std::nullopt, {"recent", "untimed", "old", "expiresLater"}},
        {lastWeek, {"recent", "expiresLater"}},
    };
    for (const Case &c : cases) {
        QStringList ids;
        for (const ProductModel &p : OutOfStockScreen::outOfStock(products, c.range))
            ids << p.id();
        EXPECT_EQ(ids, c.listed);
    }
}

// The quantity starts from the product's created stock, written without needless decimals: 10 and
// not 10.0. A product without that value starts at 0.
TEST(RestockPrefill, IsThePlainCreatedStock)
{
    struct Case
    {
        QString unit;
        std::optional<double> created;
        QString text;
    } cases[] = {{QStringLiteral("par_kg"), 12.5, QStringLiteral("12.5")},
                 {QStringLiteral("par_unite"), 10, QStringLiteral("10")},
                 {QStringLiteral("par_unite"), std::nullopt, QStringLiteral("0")}};
    for (const Case &c : cases) {
        ProductModel::Fields f;
        f.unitType = c.unit;
        if (c.created)
            f.createdStock = Decimal::fromDouble(*c.created);
        // A controller without a client is enough here, since the dialog is only built and read,
        // never saved.
        ShopController controller(nullptr, QString());
        OutOfStockRestockDialog dialog{controller, ProductModel(f), AppLocalizations::current()};
        EXPECT_EQ(dialog.quantityField()->text(), c.text);
        EXPECT_EQ(dialog.dateButton(), nullptr) << "no expiry date, no date field";
    }
}

class OutOfStockTest : public StockTest
{
protected:
    // Gives null as soon as a step fails, so a test asserts once on the result. The stock screen
    // is kept in the member on the way, for the tests that read its badge.
    OutOfStockScreen *openList()
    {
        if (!loadAllProducts())
            return nullptr;
        push(QStringLiteral("/shop/stock"));
        stock = screen<ShopStockScreen>();
        if (!stock)
            return nullptr;
        click(stock->outOfStockButton());
        QCoreApplication::processEvents();
        return qobject_cast<OutOfStockScreen *>(router.currentScreen());
    }
    // The row must be one that the list shows, since its widget is used directly to find the
    // button. The events are processed so that the dialog is up before it is looked for.
    OutOfStockRestockDialog *openDialog(OutOfStockScreen *list, int row)
    {
        auto *button =
            list->list()->rowWidget(row)->findChild<QPushButton *>(QStringLiteral("outOfStockRestock"));
        click(button);
        QCoreApplication::processEvents();
        return shown<OutOfStockRestockDialog>(QStringLiteral("restockDialog"));
    }
    ShopStockScreen *stock = nullptr;
};

TEST_F(OutOfStockTest, BadValuesKeepTheDialogOpenWithWhatWasTyped)
{
    // An expiry date three days ahead keeps the product in the list, where a past one would drop
    // it, and makes the dialog ask for a new date.
    product(QStringLiteral("name_ar, name_fr, price, stock, expiry_date"),
            QStringLiteral("'حليب', 'Lait', 10, 0, current_date + 3"));
    OutOfStockScreen *list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(router.currentRoute().isEmpty()) << "pushed without a route name";
    ASSERT_EQ(list->listed().size(), 1);
    shot(QStringLiteral("out_of_stock_fr"));
    OutOfStockRestockDialog *dialog = openDialog(list, 0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->dateButton(), nullptr);
    EXPECT_EQ(dialog->dateButton()->text(), QStringLiteral("اختر التاريخ (إلزامي)"))
        << "profile language (ar)";
    shot(QStringLiteral("restock_dialog_fr"));

    // No date is chosen yet either, but the answer is the general error: the quantity is checked
    // before the date.
    dialog->quantityField()->setText(QStringLiteral("0"));
    click(dialog->saveButton());
    EXPECT_TRUE(hasBar(QStringLiteral("Erreur")));
    EXPECT_TRUE(dialog->isVisible());

    dialog->quantityField()->setText(QStringLiteral("4"));
    click(dialog->saveButton());
    // With a valid quantity the missing date is what stops the save, and the typed 4 must survive
    // the refusal.
    EXPECT_TRUE(hasBar(QStringLiteral("حدّد تاريخ صلاحية الدفعة الجديدة")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->quantityField()->text(), QStringLiteral("4"));

    // The picker: tomorrow at the earliest, 30 days ahead at first.
    click(dialog->dateButton());
    QCoreApplication::processEvents();
    auto *picker = shown<StockDatePicker>(QStringLiteral("stockDatePicker"));
    ASSERT_NE(picker, nullptr);
    const QDate today = clock.now().date();
    EXPECT_EQ(picker->calendar()->minimumDate(), today.addDays(1));
    // 2,592,000 seconds are 30 days of 86,400 seconds. Today comes from the fixture's clock, the
    // one the picker is measured against.
    EXPECT_EQ(picker->calendar()->selectedDate(), clock.now().addSecs(2'592'000).date());
    // Sixty days differ from the 30 proposed at first, so the checks below prove that the choice
    // was taken over and not the default.
    picker->calendar()->setSelectedDate(today.addDays(60));
    click(picker->okButton());
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog->chosenDate(), today.addDays(60));

    click(dialog->saveButton());
    // The live reload can empty the list before the write's own answer shows the bar.
    ASSERT_TRUE(waitFor([&] { return list->listed().isEmpty() && hasBar(QStringLiteral("Succès")); }));
    // One query reads both values, so the new stock and the new date, in place of the one three
    // days ahead, are checked in the same row.
    EXPECT_EQ(one(QStringLiteral("select stock::text || ' ' || expiry_date::text from products")),
              QStringLiteral("4 %1").arg(today.addDays(60).toString(Qt::ISODate)));
}

// Without an expiry date the dialog has no date field, and a save needs only the quantity. Once
// 1.5 is stored the product is no longer sold out, so the list empties and the badge goes from 1
// to 0.
TEST_F(OutOfStockTest, APieceProductWithoutExpiryTakesHalfUnitsAndLeavesTheListAndTheBadge)
{
    product(QStringLiteral("name_ar, name_fr, price, stock"), QStringLiteral("'سكر', 'Sucre', 10, 0"));
    OutOfStockScreen *list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(stock->badgeCount(), 1);
    OutOfStockRestockDialog *dialog = openDialog(list, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->dateButton(), nullptr);
    dialog->quantityField()->setText(QStringLiteral("1.5"));
    click(dialog->saveButton());
    ASSERT_TRUE(waitFor([&] { return list->listed().isEmpty(); }));
    EXPECT_EQ(one(QStringLiteral("select stock::text from products")), QStringLiteral("1.5"));
    EXPECT_EQ(one(QStringLiteral("select coalesce(expiry_date::text, 'none') from products")),
              QStringLiteral("none"));
    EXPECT_EQ(stock->badgeCount(), 0);
    EXPECT_TRUE(list->list()->rowCount() == 0);
    // The list has no route name of its own, so the name read after going back shows that the
    // stock screen is on top again.
    router.requestBack();
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentRoute(), QStringLiteral("/shop/stock"));
}

TEST_F(OutOfStockTest, AFailedRestockSaysWhyAndKeepsTheInput)
{
    const QString id =
        product(QStringLiteral("name_ar, name_fr, price, stock"), QStringLiteral("'سكر', 'Sucre', 10, 0"));
    OutOfStockScreen *list = openList();
    ASSERT_NE(list, nullptr);
    OutOfStockRestockDialog *dialog = openDialog(list, 0);
    ASSERT_NE(dialog, nullptr);
    // The product is deleted while its dialog is open, so the save works on a row that no longer
    // exists and has to fail.
    su(QStringLiteral("delete from products where id = '%1'").arg(id));
    dialog->quantityField()->setText(QStringLiteral("7"));
    click(dialog->saveButton());
    // The bar alone does not show that the attempt is over; the save button must be usable again
    // too, so that the user can retry with the quantity still in the field.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty() && dialog->saveButton()->isEnabled(); }));
    EXPECT_EQ(bars.last().first, AppSnackbar::Kind::Error);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->quantityField()->text(), QStringLiteral("7"));
}

} // namespace
} // namespace stocktest
