/*
 * Drives the shop's losses screen and its entry form as a user would, then checks both the labels
 * shown and the rows left in the database. A test first writes products and, where it needs them,
 * past losses through SQL, then calls open(), which loads the products and waits for the screen's
 * first read. After that it clicks, types and waits, because a save, an undo or a switch to the
 * archive finishes later than the click that starts it. Expected amounts are quantity times cost
 * price. One test calls the form's static helpers with no screen at all.
 */
#include "money_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/collapsible_section.h"
#include "presentation/screens/shop/loss_form_dialog.h"
#include "presentation/screens/shop/shop_losses_screen.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/clock.h"
#include "kit/lazy_list.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTabBar>

namespace moneytest {
namespace {

TEST(LossFigures, Labels)
{
    // No fixture sets the language for this test, so the French source must be in place before a
    // label is asked for.
    ScopedFrench french;
    EXPECT_EQ(LossFormDialog::reasonLabel(QStringLiteral("inventory_error")),
              QStringLiteral("Erreur d'inventaire"));
    // A text that is not a known reason code comes back unchanged, which lets a reason typed by
    // hand serve as its own label.
    EXPECT_EQ(LossFormDialog::reasonLabel(QStringLiteral("Vitrine")), QStringLiteral("Vitrine"));

    ProductModel::Fields a, b;
    a.nameAr = QStringLiteral("زيت");
    a.nameFr = QStringLiteral("Huile");
    b.nameAr = QStringLiteral("أرز");
    b.nameFr = QStringLiteral("Riz");
    const QList<ProductModel> shelf{ProductModel(a), ProductModel(b)};
    // The shelf lists oil before rice. French keeps that order (Huile, Riz), while Arabic puts
    // rice first because its name starts with alef, so the Arabic check below fails if the list is
    // not sorted by the language given.
    EXPECT_EQ(LossFormDialog::sheetProducts(shelf, {}, QStringLiteral("fr")).first().nameFr(),
              QStringLiteral("Huile"));
    EXPECT_EQ(LossFormDialog::sheetProducts(shelf, {}, QStringLiteral("ar")).first().nameFr(),
              QStringLiteral("Riz"));
    // The search ignores case and outer spaces: " RI " finds Riz and not Huile.
    EXPECT_EQ(LossFormDialog::sheetProducts(shelf, QStringLiteral(" RI "), QStringLiteral("fr")).size(), 1);
    // The Arabic name is searched even when the sheet is in French.
    EXPECT_EQ(LossFormDialog::sheetProducts(shelf, QStringLiteral("زي"), QStringLiteral("fr")).size(), 1);
}

class LossesTest : public MoneyTest
{
protected:
    // Answers nullptr when the products, the page or its first read fail to arrive, so callers
    // assert on the result before using it. Products are loaded before the push because the form's
    // picker and the expired tab draw on them.
    ShopLossesScreen *open()
    {
        if (!loadAllProducts())
            return nullptr;
        push(QStringLiteral("/shop/losses"));
        auto *shown = screen<ShopLossesScreen>();
        if (!shown || !waitFor([&] { return !shown->isLoading(); }))
            return nullptr;
        return shown;
    }
    // Waits for the reads a new archive side or period started.
    bool settled(ShopLossesScreen *s) const
    {
        // Both flags are needed: a switch of archive side leaves isLoading() false throughout, so
        // waiting on that one alone would return before the new rows are in.
        return waitFor([&] { return !s->isReading() && !s->isLoading(); });
    }
    LossFormDialog *form() const
    {
        flushDeletes();
        return shown<LossFormDialog>(QStringLiteral("lossForm"));
    }
    // Chooses a product through the form's own search sheet. The search text must leave a single
    // match, because the click goes to row 0. A failed ASSERT leaves only this helper and the
    // calling test runs on, so a test that depends on the choice should check the dialog's product
    // itself.
    void pick(LossFormDialog *dialog, const QString &search)
    {
        click(dialog->productButton());
        QCoreApplication::processEvents();
        auto *field = shown<QLineEdit>(QStringLiteral("lossProductSearch"));
        ASSERT_NE(field, nullptr);
        type(field, search);
        auto *list = shown<QListView>(QStringLiteral("lossProductList"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->model()->rowCount(), 1);
        // visualRect() is in viewport coordinates and an item view takes its mouse events there,
        // so the click is sent to the viewport and not to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        QCoreApplication::processEvents();
    }
    // Writes a loss straight into the table, with shop, name and cost price copied from the
    // product row. The product's stock is left as it was, unlike a loss saved through the form;
    // the stock expected after an undo depends on this.
    QString insertLoss(const QString &productId, double quantity, const QString &reason,
                       bool archived = false)
    {
        // The number fills %1 first, then the three strings fill %2 to %4 in one pass, so a
        // percent sign inside a reason is not taken for a placeholder.
        const QJsonArray rows =
            su(QStringLiteral(
                   "insert into inventory_losses (shop_id, product_id, product_name, quantity, cost_price,"
                   " reason, is_archived) select shop_id, id, name_ar, %1, capital_cost, '%2', %3"
                   " from products where id = '%4' returning id")
                   .arg(quantity)
                   .arg(reason, archived ? QStringLiteral("true") : QStringLiteral("false"), productId));
        // An unknown product id makes the select yield nothing, so no loss is written and the
        // answer is empty.
        return rows.isEmpty() ? QString() : rows.at(0).toObject().value(QStringLiteral("id")).toString();
    }
};

TEST_F(LossesTest, KilogramsTakeDecimalsUnitsTakeDigitsAndOtherKeepsItsText)
{
    const QString cheese = product(QStringLiteral("name_ar, name_fr, price, stock, unit_type, capital_cost"),
                                   QStringLiteral("'جبن', 'Fromage', 10, 5, 'par_kg', 200"));
    product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost"),
            QStringLiteral("'كأس', 'Verre', 10, 20, 30"));
    ShopLossesScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lossesEmpty()->text(), QStringLiteral("Aucune perte"));
    EXPECT_EQ(Bidi::strip(s->lossesTotal()->text()), QStringLiteral("0 UM"));
    // With no loss to split up there is no breakdown widget, so tests must have losses in place
    // before they use it.
    EXPECT_EQ(s->breakdown(), nullptr);
    click(s->addButton());
    LossFormDialog *dialog = form();
    ASSERT_NE(dialog, nullptr);
    // The quantity stays locked until a product is chosen, since the product's unit decides
    // whether decimals are accepted.
    EXPECT_FALSE(dialog->quantityField()->isEnabled());
    EXPECT_EQ(dialog->quantityHelp()->text(), QStringLiteral("Choisissez d'abord un produit"));
    EXPECT_EQ(dialog->reason(), QStringLiteral("damage"));
    click(dialog->saveButton());
    EXPECT_TRUE(hasBar(QStringLiteral("Erreur"))) << "no product";
    EXPECT_TRUE(dialog->isVisible());

    pick(dialog, QStringLiteral("verre"));
    ASSERT_TRUE(dialog->product().has_value());
    EXPECT_EQ(dialog->productButton()->text(), QStringLiteral("Verre"));
    // The glass is sold by the piece, so the dot is dropped as it is typed and "1.5" becomes "15".
    type(dialog->quantityField()->lineEdit(), QStringLiteral("1.5"));
    EXPECT_EQ(dialog->quantityField()->text(), QStringLiteral("15")) << "pieces take digits only";
    dialog->quantityField()->setText(QStringLiteral("0"));
    // Earlier error bars are cleared before each new attempt; otherwise the one from the save
    // without a product would satisfy this check too.
    bars.clear();
    click(dialog->saveButton());
    EXPECT_TRUE(hasBar(QStringLiteral("Erreur")));
    EXPECT_TRUE(dialog->isVisible());

    pick(dialog, QStringLiteral("fromage"));
    EXPECT_EQ(dialog->quantityField()->text(), QString()) << "a new product empties the quantity";
    EXPECT_EQ(Bidi::strip(dialog->quantityHelp()->text()),
              QStringLiteral("Quantité en kg (décimales autorisées)"));
    // Both texts use only characters a kilogram quantity may contain, yet neither is a number, so
    // the refusal has to come from the save.
    for (const QString &bad : {QStringLiteral("."), QStringLiteral("1.2.3")}) {
        bars.clear();
        dialog->quantityField()->setText(bad);
        click(dialog->saveButton());
        EXPECT_TRUE(hasBar(QStringLiteral("Erreur"))) << bad.toStdString();
    }
    dialog->quantityField()->setText({});
    type(dialog->quantityField()->lineEdit(), QStringLiteral("0.75"));
    EXPECT_EQ(dialog->quantityField()->text(), QStringLiteral("0.75"));
    click(dialog->chip(QStringLiteral("other")));
    // The outer spaces are deliberate: the field keeps them as typed, and the stored reason is
    // expected without them.
    dialog->otherField()->setText(QStringLiteral(" Vitrine "));
    click(dialog->chip(QStringLiteral("theft")));
    EXPECT_FALSE(dialog->otherField()->isVisible());
    click(dialog->chip(QStringLiteral("other")));
    EXPECT_EQ(dialog->otherField()->text(), QStringLiteral(" Vitrine ")) << "kept across reasons";
    shot(QStringLiteral("loss_form_fr"));
    click(dialog->saveButton());
    // The success bar alone is not enough: the list and the total read below are current only once
    // the reload has ended with the new row in it.
    ASSERT_TRUE(waitFor(
        [&] { return hasBar(QStringLiteral("Succès")) && s->shownLosses().size() == 1 && !s->isLoading(); }));
    // The typed text goes into the reason column itself, not the code "other", and the loss is
    // dated by the app's clock.
    EXPECT_EQ(
        one(QStringLiteral("select quantity || '|' || reason || '|' || loss_date from inventory_losses")),
        QStringLiteral("0.75|Vitrine|") + clock.now().date().toString(Qt::ISODate));
    // Saving through the form takes the loss from the stock: 5 - 0.75 = 4.25.
    EXPECT_EQ(one(QStringLiteral("select stock::text from products where id = '%1'").arg(cheese)),
              QStringLiteral("4.25"));
    // 0.75 kg at a cost of 200 makes 150; the selling price of 10 plays no part.
    EXPECT_EQ(Bidi::strip(s->lossesTotal()->text()), QStringLiteral("150 UM"));
}

TEST_F(LossesTest, TheProductSearchDropsMarkupCharacters)
{
    product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost"),
            QStringLiteral("'جبن', 'Fromage', 10, 5, 200"));
    product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost"),
            QStringLiteral("'كأس', 'Verre', 10, 20, 30"));
    ShopLossesScreen *s = open();
    ASSERT_NE(s, nullptr);
    click(s->addButton());
    LossFormDialog *dialog = form();
    ASSERT_NE(dialog, nullptr);
    click(dialog->productButton());
    QCoreApplication::processEvents();
    auto *field = shown<QLineEdit>(QStringLiteral("lossProductSearch"));
    ASSERT_NE(field, nullptr);
    // The angle brackets vanish while typing, and the remaining "Fro" still filters the list down
    // to Fromage.
    type(field, QStringLiteral("<Fro>"));
    EXPECT_EQ(field->text(), QStringLiteral("Fro"));
    auto *list = shown<QListView>(QStringLiteral("lossProductList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 1);
}

TEST_F(LossesTest, UndoGivesTheStockBackAndArchivedLossesStillCount)
{
    // Three products set the cases apart: glass at cost 500 for ordinary losses, milk that expired
    // two days ago, and yoghurt whose last day is today.
    const QString glass = product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost"),
                                  QStringLiteral("'كأس', 'Verre', 10, 10, 500"));
    const QString milk = product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost, expiry_date"),
                                 QStringLiteral("'حليب', 'Lait', 10, 4, 25, ") + localDay(-2));
    product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost, expiry_date"),
            QStringLiteral("'لبن', 'Yaourt', 10, 4, 25, ") + localDay(0));
    // Breakage is 3 x 500 = 1500 and current, theft is 1 x 500 = 500 and archived, and the milk is
    // 2 x 25 = 50, archived under "expiry".
    insertLoss(glass, 3, QStringLiteral("breakage"));
    insertLoss(glass, 1, QStringLiteral("theft"), true);
    insertLoss(milk, 2, QStringLiteral("expiry"), true);
    ShopLossesScreen *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->shownLosses().size(), 1);
    // 1500 + 500 = 2000, shortened to 2K. The archived theft is counted though it is not listed,
    // and the expiry loss belongs to the other tab's total.
    EXPECT_EQ(Bidi::strip(s->lossesTotal()->text()), QStringLiteral("2K UM"));
    ASSERT_NE(s->breakdown(), nullptr);
    click(s->breakdown()->toggle());
    shot(QStringLiteral("losses_fr"));
    QLabel *value = s->lossesList()->rowWidget(0)->findChild<QLabel *>(QStringLiteral("lossRowValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Bidi::strip(value->text()), QStringLiteral("-1500 UM"));

    // Expired tab: the milk is pending, the yoghurt expiring today is not; the archived expiry loss counts.
    s->tabs()->setCurrentIndex(1);
    ASSERT_EQ(s->pending().size(), 1);
    EXPECT_EQ(s->pending().first().nameFr(), QStringLiteral("Lait"));
    EXPECT_TRUE(s->shownExpiryLosses().isEmpty());
    // The pending milk, 4 x 25 = 100, plus the archived expiry loss of 50.
    EXPECT_EQ(Bidi::strip(s->expiredTotal()->text()), QStringLiteral("150 UM"));
    shot(QStringLiteral("losses_expired_fr"));
    s->tabs()->setCurrentIndex(0);

    click(s->archiveToggle());
    EXPECT_FALSE(s->isLoading()) << "the archive side is read without the spinner";
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->shownLosses().size(), 1);
    EXPECT_EQ(s->shownExpiryLosses().size(), 1);
    // Both totals span the two sides, so switching the archive changes the lists but not these
    // figures.
    EXPECT_EQ(Bidi::strip(s->lossesTotal()->text()), QStringLiteral("2K UM"));
    EXPECT_EQ(Bidi::strip(s->expiredTotal()->text()), QStringLiteral("150 UM"));
    click(s->archiveToggle());
    ASSERT_TRUE(settled(s));

    click(s->lossesList()->rowWidget(0)->findChild<QToolButton *>(QStringLiteral("lossRowUndo")));
    QCoreApplication::processEvents();
    auto *text = shown<QLabel>(QStringLiteral("irreversibleText"));
    ASSERT_NE(text, nullptr);
    // The French sentence carries the Arabic name because a loss keeps the product_name written
    // with it, which insertLoss() took from name_ar.
    EXPECT_EQ(text->text(),
              QStringLiteral("« كأس » sera supprimée définitivement de la liste et de tous les "
                             "rapports, et la quantité (3) sera rendue au stock. Action irréversible."));
    answerConfirm(true);
    ASSERT_TRUE(waitFor([&] { return hasBar(QStringLiteral("Supprimée, stock restauré")); }));
    // 10 + 3 = 13, as the direct insert had not lowered the stock.
    EXPECT_EQ(one(QStringLiteral("select stock::text from products where id = '%1'").arg(glass)),
              QStringLiteral("13"));
    EXPECT_TRUE(s->shownLosses().isEmpty());
    EXPECT_EQ(s->lossesEmpty()->text(), QStringLiteral("Aucune perte"));
    EXPECT_EQ(Bidi::strip(s->lossesTotal()->text()), QStringLiteral("500 UM"))
        << "the archived theft still counts";

    // Archiving moves a loss to the other side.
    click(s->archiveToggle());
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->shownLosses().size(), 1);
    // On the archive side the same button works the other way and brings the loss back, hence the
    // "Restauré" bar and the emptied list.
    click(s->lossesList()->rowWidget(0)->findChild<QToolButton *>(QStringLiteral("lossRowArchive")));
    ASSERT_TRUE(waitFor([&] { return hasBar(QStringLiteral("Restauré")); }));
    EXPECT_TRUE(s->shownLosses().isEmpty());
    EXPECT_EQ(s->lossesEmpty()->text(), QStringLiteral("Aucune perte archivée"));

    // The expired products follow the shop's products: one emptied leaves the tab.
    ASSERT_EQ(s->pending().size(), 1);
    // This update bypasses the app, so the products must be loaded again before the tab can notice
    // it.
    su(QStringLiteral("update products set stock = 0 where id = '%1'").arg(milk));
    ASSERT_TRUE(loadAllProducts());
    EXPECT_TRUE(s->pending().isEmpty());
    // 150 less the 4 x 25 of the emptied milk leaves 50.
    EXPECT_EQ(Bidi::strip(s->expiredTotal()->text()), QStringLiteral("50 UM")) << "the archived expiry loss";
}

TEST_F(LossesTest, ArabicScreen)
{
    language(QStringLiteral("ar"));
    const QString glass = product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost"),
                                  QStringLiteral("'كأس زجاج', 'Verre', 10, 10, 500"));
    product(QStringLiteral("name_ar, name_fr, price, stock, capital_cost, expiry_date"),
            QStringLiteral("'حليب', 'Lait', 10, 4, 25, ") + localDay(-2));
    // Current losses must exist here, because the breakdown is used below without a null check.
    insertLoss(glass, 3, QStringLiteral("breakage"));
    insertLoss(glass, 2, QStringLiteral("internal_use"));
    ShopLossesScreen *s = open();
    ASSERT_NE(s, nullptr);
    click(s->breakdown()->toggle());
    shot(QStringLiteral("losses_ar"));
    s->tabs()->setCurrentIndex(1);
    shot(QStringLiteral("losses_expired_ar"));
    // The expired tab is still in front, so this also shows that the form opens from there.
    click(s->addButton());
    ASSERT_NE(form(), nullptr);
    shot(QStringLiteral("loss_form_ar"));
    click(form()->cancelButton());
}

} // namespace
} // namespace moneytest
