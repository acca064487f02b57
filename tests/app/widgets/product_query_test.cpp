/*
 * Checks a product query, which filters and sorts a list, and the bar of chips and search field
 * that edits such a query. The query tests run it over a fixed catalogue of five products and
 * compare the resulting ids in order. The bar tests build the bar on a query held by the fixture,
 * so a tap or a typed key shows up directly in that object, and a callback counts the reports. The
 * fixture's build step has to come before tapping or reading chips.
 */
#include "presentation/lists/product_query.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/product_filter_bar.h"
#include "widget_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

ProductModel product(const char *id, const QString &nameAr, const QString &nameFr, const QString &unit,
                     double price, bool debtBanned = false, double discount = 0)
{
    ProductModel::Fields f;
    f.id = QString::fromLatin1(id);
    f.nameAr = nameAr;
    f.nameFr = nameFr;
    f.unitType = unit;
    f.price = Decimal::fromDouble(price);
    f.debtBanned = debtBanned;
    // A discount of 0 leaves the discount inactive. The value is an amount taken off the price,
    // not a percentage: 500 with 260 off sells at 240.
    f.discountActive = discount > 0;
    f.discountValue = Decimal::fromDouble(discount);
    return ProductModel(f);
}

// Keeps the order of the list, so one comparison checks both which products passed and how they
// were sorted.
QStringList ids(const QList<ProductModel> &products)
{
    QStringList out;
    for (const ProductModel &p : products)
        out << p.id();
    return out;
}

const QString kg = ProductModel::unitByWeight;
const QString piece = ProductModel::unitByPiece;

// Names chosen so that every order below is defined (no equal keys).
QList<ProductModel> catalogue()
{
    // This order matches none of the full sorted orders expected below, so a query that forgot to
    // sort would fail.
    return {
        product("milk", QStringLiteral("حليب كامل"), QStringLiteral("lait entier"), piece, 300),
        product("rice", QStringLiteral("أرز"), QStringLiteral("Riz"), kg, 500, true,
                260), // 240 after discount
        product("sugar", QStringLiteral("سكر"), QStringLiteral("sucre"), kg, 400),
        product("banana", QStringLiteral("موز"), QStringLiteral("Banane"), kg, 350, true),
        product("pineapple", QStringLiteral("أناناس"), QStringLiteral("ananas"), piece, 900),
    };
}

TEST(ProductQuery, FiltersAndSortsAsTheTableSays)
{
    struct Case
    {
        const char *what;
        QString text;
        // Empty means no filter on the unit.
        std::optional<QString> unit;
        // Three states: empty keeps all, true drops the products barred from credit, false keeps
        // just the barred ones, here rice and banana.
        std::optional<bool> credit;
        QString sort;
        QString language;
        QStringList expected;
    };
    const QString name = ProductQuery::sortByName;
    // Names compare by character code, so "Banane" (B is 66) and "Riz" (R is 82) come before
    // "ananas" (a is 97). The language picks the name to sort by, but the search looks at both
    // names: an Arabic needle finds the pineapple under "fr". In the combined case, weight and
    // barred leave rice and banana, and the needle "a" then drops "Riz". Sorting by price uses the
    // discounted price, which puts rice at 240 ahead of milk at 300.
    const Case cases[] = {
        {"blank needle keeps all; upper case before lower case",
         QStringLiteral("   "),
         {},
         {},
         name,
         "fr",
         {"banana", "rice", "pineapple", "milk", "sugar"}},
        {"upper-case needle finds a lower-case French name",
         QStringLiteral("LAIT"),
         {},
         {},
         name,
         "fr",
         {"milk"}},
        {"needle trimmed", QStringLiteral("  ENTIER "), {}, {}, name, "fr", {"milk"}},
        {"Arabic needle", QStringLiteral("حليب"), {}, {}, name, "ar", {"milk"}},
        {"Arabic needle inside the name", QStringLiteral("ناس"), {}, {}, name, "fr", {"pineapple"}},
        {"no match", QStringLiteral("xyz"), {}, {}, name, "fr", {}},
        {"by weight only", {}, kg, {}, name, "fr", {"banana", "rice", "sugar"}},
        {"by piece only", {}, piece, {}, name, "fr", {"pineapple", "milk"}},
        {"credit allowed hides the barred", {}, {}, true, name, "fr", {"pineapple", "milk", "sugar"}},
        {"credit barred keeps only them", {}, {}, false, name, "fr", {"banana", "rice"}},
        {"filters combine", QStringLiteral("a"), kg, false, name, "fr", {"banana"}},
        {"price up, discounted price counts",
         {},
         {},
         {},
         ProductQuery::sortPriceAsc,
         "fr",
         {"rice", "milk", "banana", "sugar", "pineapple"}},
        {"price down",
         {},
         {},
         {},
         ProductQuery::sortPriceDesc,
         "fr",
         {"pineapple", "sugar", "banana", "milk", "rice"}},
        {"unknown sort sorts by name",
         {},
         {},
         {},
         QStringLiteral("stock"),
         "fr",
         {"banana", "rice", "pineapple", "milk", "sugar"}},
        {"Arabic names in code order",
         {},
         {},
         {},
         name,
         "ar",
         {"rice", "pineapple", "milk", "sugar", "banana"}},
    };
    const QList<ProductModel> input = catalogue();
    // Built anew rather than copied from the input, so the two lists share no data and the
    // comparison after the loop means something.
    const QList<ProductModel> copy = catalogue();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProductQuery query;
        query.text = c.text;
        query.unitType = c.unit;
        query.creditOk = c.credit;
        query.sort = c.sort;
        EXPECT_EQ(ids(query.apply(input, c.language)), c.expected);
    }
    EXPECT_EQ(input, copy) << "the given list is never changed";
    // A default query on an empty list gives an empty list.
    EXPECT_TRUE(ProductQuery().apply({}, QStringLiteral("fr")).isEmpty());
}

TEST(ProductQuery, AvailableOnlyLeavesOutWhatCannotBeOrdered)
{
    QList<ProductModel> input;
    for (const ProductModel &product : catalogue()) {
        // The fields are copied out, changed and made into a new product; sugar becomes the single
        // unavailable one.
        ProductModel::Fields f = product.fields();
        f.isAvailable = f.id != QStringLiteral("sugar");
        input.append(ProductModel(f));
    }
    ProductQuery query;
    // A default query sorts by name and ignores availability, so sugar is still there.
    EXPECT_EQ(ids(query.apply(input, QStringLiteral("fr"))),
              (QStringList{"banana", "rice", "pineapple", "milk", "sugar"}))
        << "every list but the customer's keeps them";
    query.availableOnly = true;
    EXPECT_EQ(ids(query.apply(input, QStringLiteral("fr"))),
              (QStringList{"banana", "rice", "pineapple", "milk"}));
    // This needle matches sugar alone, by its French name. Sugar is unavailable, so the two
    // filters together leave nothing.
    query.text = QStringLiteral("SUCRE");
    EXPECT_TRUE(query.apply(input, QStringLiteral("fr")).isEmpty());
}

class ProductFilterBarTest : public ::testing::Test
{
protected:
    // May be called again in one test: assigning the new column destroys the old one together with
    // its bar. The bar is held by a plain pointer and belongs to the column's widget once the
    // layout takes it. The assertion at the end leaves this method but does not stop the test that
    // called it.
    void build(const QString &language)
    {
        applyTheme();
        column = std::make_unique<LanguageColumn>(language, 200);
        auto *layout = new QVBoxLayout(&column->column);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new ProductFilterBar(query, [this] { ++changes; });
        layout->addWidget(bar);
        layout->addStretch();
        ASSERT_TRUE(column->show());
    }

    void tap(ProductFilterBar::Chip chip) { QTest::mouseClick(bar->chip(chip), Qt::LeftButton); }

    // Reads the state from the chips themselves, not from the query, so a chip that was not
    // redrawn is noticed. The result follows the enum's order, and expected lists must be written
    // in that order.
    QList<int> selected() const
    {
        QList<int> out;
        for (int i = 0; i < ProductFilterBar::chipCount; ++i)
            if (ChipRow::isSelected(bar->chip(ProductFilterBar::Chip(i))))
                out << i;
        return out;
    }

    // Declared before the column so that it outlives the bar, which edits it in place.
    ProductQuery query;
    std::unique_ptr<LanguageColumn> column;
    ProductFilterBar *bar = nullptr;
    int changes = 0;
};

TEST_F(ProductFilterBarTest, ChipTapsEditTheQueryThenReport)
{
    build(QStringLiteral("fr"));
    using B = ProductFilterBar;
    // A fresh query has no unit filter, and that shows as the "all units" chip being selected.
    EXPECT_EQ(selected(), (QList<int>{B::allUnits}));
    struct Step
    {
        const char *what;
        B::Chip tap;
        std::optional<QString> unit;
        std::optional<bool> credit;
        QString sort;
        QList<int> selected;
    };
    const QString name = ProductQuery::sortByName, up = ProductQuery::sortPriceAsc,
                  down = ProductQuery::sortPriceDesc;
    // The steps run on one bar, so each starts from the state the previous one left. Units act as
    // a choice: tapping the selected one again keeps it. Credit and price chips toggle: "not on
    // credit" gives false, and a second tap gives empty again. Sorting by name has no chip, so it
    // shows as neither price chip being selected.
    const Step steps[] = {
        {"by weight", B::byWeight, kg, {}, name, {B::byWeight}},
        {"by weight again keeps it", B::byWeight, kg, {}, name, {B::byWeight}},
        {"by piece replaces it", B::byPiece, piece, {}, name, {B::byPiece}},
        {"all units clears it", B::allUnits, {}, {}, name, {B::allUnits}},
        {"on credit", B::onCredit, {}, true, name, {B::allUnits, B::onCredit}},
        {"not on credit switches", B::notOnCredit, {}, false, name, {B::allUnits, B::notOnCredit}},
        {"not on credit again clears", B::notOnCredit, {}, {}, name, {B::allUnits}},
        {"on credit toggles on", B::onCredit, {}, true, name, {B::allUnits, B::onCredit}},
        {"on credit toggles off", B::onCredit, {}, {}, name, {B::allUnits}},
        {"price up", B::priceUp, {}, {}, up, {B::allUnits, B::priceUp}},
        {"price up twice is by name", B::priceUp, {}, {}, name, {B::allUnits}},
        {"price up", B::priceUp, {}, {}, up, {B::allUnits, B::priceUp}},
        {"price down while up goes straight to down",
         B::priceDown,
         {},
         {},
         down,
         {B::allUnits, B::priceDown}},
        {"price down again is by name", B::priceDown, {}, {}, name, {B::allUnits}},
    };
    int expectedChanges = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        tap(s.tap);
        // A tap that leaves the query as it was, such as the second "by weight", is still
        // reported.
        EXPECT_EQ(changes, ++expectedChanges) << "one report per tap";
        EXPECT_EQ(query.unitType, s.unit);
        EXPECT_EQ(query.creditOk, s.credit);
        EXPECT_EQ(query.sort, s.sort);
        EXPECT_EQ(selected(), s.selected);
    }
}

TEST_F(ProductFilterBarTest, EveryEditSetsTheWholeTextCleaned)
{
    build(QStringLiteral("fr"));
    QTest::keyClicks(bar->searchField(), QStringLiteral("Ri"));
    EXPECT_EQ(query.text, QStringLiteral("Ri"));
    // One report for each of the two keys.
    EXPECT_EQ(changes, 2);
    // The "<" is dropped and the "z" kept, so "Ri" grows to "Riz".
    QTest::keyClicks(bar->searchField(), QStringLiteral("<z"));
    EXPECT_EQ(query.text, QStringLiteral("Riz")) << "typed text is sanitized before it reaches the query";
    bar->searchField()->clear();
    typeText(bar->searchField(), QStringLiteral("حليب"));
    EXPECT_EQ(query.text, QStringLiteral("حليب"));

    // The field does not follow the query.
    query.text = QStringLiteral("autre");
    bar->redraw();
    EXPECT_EQ(bar->searchField()->text(), QStringLiteral("حليب"));
}

TEST_F(ProductFilterBarTest, TextsInBothLanguages)
{
    struct Case
    {
        QString language;
        QString hint;
        QStringList chips;
    };
    // The chip texts are listed in the enum's order, because the loop below collects them by
    // index.
    const Case cases[] = {
        {QStringLiteral("fr"),
         QStringLiteral("Rechercher un produit…"),
         {"Tous", "À l'unité", "Au kilo", "À crédit", "Sans crédit", "Prix ↑", "Prix ↓"}},
        {QStringLiteral("ar"),
         QStringLiteral("ابحث عن منتج…"),
         {QStringLiteral("الكل"), QStringLiteral("الوحدة"), QStringLiteral("بالكيلو"),
          QStringLiteral("بالدين"), QStringLiteral("بدون دين"), QStringLiteral("السعر ↑"),
          QStringLiteral("السعر ↓")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        build(c.language);
        EXPECT_EQ(bar->searchField()->placeholderText(), c.hint);
        QStringList chips;
        for (int i = 0; i < ProductFilterBar::chipCount; ++i)
            chips << bar->chip(ProductFilterBar::Chip(i))->text();
        EXPECT_EQ(chips, c.chips);
        // Selects a chip so that the saved picture shows one in its selected look.
        tap(ProductFilterBar::byWeight);
        saveShot(&column->column, QStringLiteral("product_filter_bar_") + c.language);
        // Clears the tap above; otherwise the bar for the next language would start with "by
        // weight" selected. It assigns into the same object because the bar refers to it.
        query = ProductQuery();
    }
}

} // namespace
