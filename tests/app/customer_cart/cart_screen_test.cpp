// The cart: steppers within stock, the availability warnings, the checkout's choices, editing,
// the note's limit and the add-product sheet.
#include "cart_fixture.h"

#include "core/utils/bidi.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/cart_screen.h"
#include "presentation/screens/customer/cart_screen_add_product_sheet.h"
#include "presentation/screens/customer/cart_screen_line_card.h"
#include "presentation/screens/customer/payment_form_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"

#include "widget_test_support.h"

#include "kit/overlay.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace carttest {
namespace {

// Copies the product's fields, lets the caller edit the copy and builds a new product from it. The
// product passed in stays as it was, so one test can derive several live versions from the same
// rice and still compare against the original.
ProductModel changed(const ProductModel &product, const std::function<void(ProductModel::Fields &)> &edit)
{
    ProductModel::Fields fields = product.fields();
    edit(fields);
    return ProductModel(fields);
}

// The helpers look things up anew on each call: cards and sheet rows in the window's widget tree,
// quantities in the controller's cart. Checks on quantities therefore test what would be ordered,
// while checks on labels and warnings test what the customer reads.
class CartScreenTest : public CartTest
{
protected:
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. When the screen
    // does not appear, the failure is recorded and null is returned, so a test that uses the
    // pointer has to check it first.
    CustomerCartScreen *open()
    {
        push(QStringLiteral("/customer/cart"));
        EXPECT_TRUE(waitFor([&] { return screen<CustomerCartScreen>() != nullptr; }));
        settle();
        return screen<CustomerCartScreen>();
    }
    CartLineCard *card(const QString &nameFr)
    {
        // Widgets waiting for deferred deletion are still children of the window. Without this
        // flush, the search could return a replaced card with an old quantity or warning.
        flushDeletes();
        for (CartLineCard *found : window->findChildren<CartLineCard *>()) {
            if (found->line().product().nameFr() == nameFr)
                return found;
        }
        return nullptr;
    }
    // Answers -1 when no line has that name. No real line can have that quantity, so comparing
    // with -1 is how a test shows that a line was removed.
    Decimal quantityOf(const QString &nameFr) const
    {
        for (const CartItem &line : customer()->cart()) {
            if (line.product().nameFr() == nameFr)
                return line.quantity();
        }
        return -1_dec;
    }
    // Edits only the catalogue list held by the controller; the database and the product stored in
    // the cart line are not written. No replacement means the product is taken out. A replacement
    // takes the place of the product with that id.
    void setCatalogProduct(const QString &id, const std::optional<ProductModel> &replacement)
    {
        customer()->catalog.update([&](QList<ProductModel> &list) {
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (list[i].id() != id)
                    continue;
                if (replacement)
                    list[i] = *replacement;
                else
                    list.removeAt(i);
                // Leaves the lambda at the first match, which also ends the loop right after the
                // list was changed. The append below is reached only when the id was not in the
                // list, as after an earlier case took the product out.
                return;
            }
            if (replacement)
                list.append(*replacement);
        });
    }
    // The shown sheet's row of that product.
    QPushButton *sheetRow(const QString &productId) const
    {
        // The rows share one object name, so the product is told by the row's productId property.
        // Hidden rows are passed over, because a click on one would not be what a customer can do.
        for (QPushButton *row : window->findChildren<QPushButton *>(QStringLiteral("cartAddRow"))) {
            if (row->property("productId").toString() == productId && row->isVisible())
                return row;
        }
        return nullptr;
    }
};

// Rice has a stock of 3 and starts at 2, so the first plus reaches the limit and the second is
// refused with a message. Milk moves by 1 and sugar by 0.25, which gives each its own lowest
// quantity.
TEST_F(CartScreenTest, StepsStayWithinStockAndNeverDropBelowOneStep)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 2_dec);
    customer()->addToCart(product(QStringLiteral("Sucre")), 0.5_dec);
    customer()->addToCart(product(QStringLiteral("Lait")), 1_dec);
    CustomerCartScreen *cart = open();
    ASSERT_NE(cart, nullptr);
    shot(QStringLiteral("cart_fr"));

    click(card(QStringLiteral("Riz"))->incButton());
    EXPECT_EQ(quantityOf(QStringLiteral("Riz")), 3) << "equal to the stock is allowed";
    click(card(QStringLiteral("Riz"))->incButton());
    EXPECT_EQ(quantityOf(QStringLiteral("Riz")), 3);
    EXPECT_EQ(Bidi::strip(lastBar(AppSnackbar::Kind::Error)), QStringLiteral("Il ne reste que 3 de Riz"));

    // Milk is at 1 and its step is 1, so another step down would give 0. The press leaves the line
    // as it is; taking a line out is the job of the remove button, pressed at the end.
    click(card(QStringLiteral("Lait"))->decButton());
    EXPECT_EQ(quantityOf(QStringLiteral("Lait")), 1);
    click(card(QStringLiteral("Sucre"))->decButton());
    EXPECT_EQ(quantityOf(QStringLiteral("Sucre")), 0.25_dec);
    EXPECT_EQ(Bidi::strip(card(QStringLiteral("Sucre"))->quantityLabel()->text()), QStringLiteral("0.25 kg"));
    // From 0.5 the first press gave 0.25, which is one step. A second would give 0, so the
    // quantity stays.
    click(card(QStringLiteral("Sucre"))->decButton());
    EXPECT_EQ(quantityOf(QStringLiteral("Sucre")), 0.25_dec);
    // Rice is 3 x 100, sugar 0.25 x 40 and milk 1 x 12.5. The sum also shows that the refused
    // presses above added nothing to the total and took nothing from it.
    EXPECT_EQ(Bidi::strip(cart->totalLabel()->text()), QStringLiteral("322.5 UM")) << "300 + 10 + 12.5, to the cent";

    click(card(QStringLiteral("Lait"))->removeButton());
    EXPECT_EQ(quantityOf(QStringLiteral("Lait")), -1) << "removed without confirmation";
}

TEST_F(CartScreenTest, WarningsFollowTheirPrecedence)
{
    const ProductModel rice = product(QStringLiteral("Riz"));
    // A quantity of 2 is within the real stock of 3 but above the stock of 1 used in a case below,
    // so the same line serves both outcomes.
    customer()->addToCart(rice, 2_dec);
    open();
    const struct
    {
        const char *what;
        std::optional<ProductModel> live;
        QString warning; // empty: none
    } cases[] = {
        {"gone from the catalogue", std::nullopt,
         QStringLiteral("Ce produit n'est plus disponible — retirez-le")},
        {"above stock, price changed too",
         changed(rice,
                 [](ProductModel::Fields &f) {
                     // Both conditions hold here: 1 is less than the 2 in the cart, and 120
                     // differs from 100. The expected text speaks of the stock alone, which is
                     // what fixes the order of the two warnings.
                     f.stock = 1_dec;
                     f.price = 120_dec;
                 }),
         QStringLiteral("Il ne reste que 1 — ajustez la quantité")},
        {"price moved by 0.0005", changed(rice, [](ProductModel::Fields &f) { f.price = 100.0005_dec; }),
         QString()},
        {"price moved by 0.01", changed(rice, [](ProductModel::Fields &f) { f.price = 100.01_dec; }),
         // The new price, as it will be charged, with its unit in one run.
         QStringLiteral("Le prix a changé : ") + Bidi::ltr(QStringLiteral("100.01 UM"))},
        {"unchanged", rice, QString()},
    };
    // The cart stays open for all cases. Each one overwrites the live product left by the one
    // before, so nothing has to be undone in between.
    for (const auto &row : cases) {
        setCatalogProduct(rice.id(), row.live);
        // Fetched after the catalogue change, so that the card examined is the one now shown for
        // the line.
        CartLineCard *line = card(QStringLiteral("Riz"));
        ASSERT_NE(line, nullptr) << row.what;
        if (row.warning.isEmpty())
            EXPECT_EQ(line->warningLabel(), nullptr) << row.what;
        else
            EXPECT_EQ(line->warningLabel() ? line->warningLabel()->text() : QString(), row.warning)
                << row.what;
        EXPECT_EQ(quantityOf(QStringLiteral("Riz")), 2) << "a warning never changes the cart";
    }
    // Gone from the catalogue: "+" is limited by the stock stored in the line (3).
    setCatalogProduct(rice.id(), std::nullopt);
    // The first press goes from 2 to 3, the second would need 4 and is refused. The limit has to
    // hold although there is no live product left to compare with.
    click(card(QStringLiteral("Riz"))->incButton());
    click(card(QStringLiteral("Riz"))->incButton());
    EXPECT_EQ(quantityOf(QStringLiteral("Riz")), 3);
}

// Credit that is switched off or expired leads straight to the payment form without a word, even
// for a barred product. With usable credit, a barred product or a total above the limit, such as
// 100 against a limit of 1, also goes to the form but says why. Otherwise the customer chooses on
// a sheet.
TEST_F(CartScreenTest, CheckoutTakesTheCreditRulesIntoAccount)
{
    const struct
    {
        const char *what;
        QString setup;
        const char *line;   // the product in the cart
        QString info;       // the information bar, empty: none
        const char *choose; // the sheet row to choose; null: no sheet expected
        QString route;
    } cases[] = {
        {"credit not enabled",
         QStringLiteral("update shop_customers set credit_enabled = false"
                        " where shop_id = '{S}' and customer_id = '{U}'"),
         "Riz", QString(), nullptr, QStringLiteral("/customer/payment")},
        {"credit expired with a barred product",
         QStringLiteral("update shop_customers set credit_expiry = current_date - 1"
                        " where shop_id = '{S}' and customer_id = '{U}'"),
         "Tabac", QString(), nullptr, QStringLiteral("/customer/payment")},
        {"barred product", QString(), "Tabac", QStringLiteral("Ce produit n'est pas achetable à crédit"),
         nullptr, QStringLiteral("/customer/payment")},
        {"above the credit left",
         QStringLiteral("update shop_customers set credit_limit = 1"
                        " where shop_id = '{S}' and customer_id = '{U}'"),
         "Riz", QStringLiteral("Limite de crédit dépassée"), nullptr, QStringLiteral("/customer/payment")},
        {"cash chosen", QString(), "Riz", QString(), "checkoutCash", QStringLiteral("/customer/payment")},
        {"credit chosen", QString(), "Riz", QString(), "checkoutCredit", QStringLiteral("/customer/shops")},
        {"sheet dismissed", QString(), "Riz", QString(), "", QStringLiteral("/customer/cart")},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        // Puts the credit back to a usable state before the row's own setup runs. Without it, the
        // disabled, expired or lowered credit of an earlier row would decide the later ones.
        su(QStringLiteral(
            "update shop_customers set credit_enabled = true, credit_limit = 100000,"
            " credit_expiry = current_date + 60 where shop_id = '{S}' and customer_id = '{U}'"));
        if (!row.setup.isEmpty())
            su(row.setup);
        // The statements above went straight to the database. The controller has to read the
        // membership again before checkout, or it would decide on the credit it knew earlier.
        reload();
        // Rows that end on the payment form or on the cart leave their line behind; it must not
        // count in this row's total or add a barred product to it.
        customer()->clearCart();
        customer()->addToCart(product(QString::fromLatin1(row.line)), 1_dec);
        openOnly(QStringLiteral("/home"));
        CustomerCartScreen *cart = open();
        ASSERT_NE(cart, nullptr);
        // Messages of earlier rows would otherwise still be found by the check on the information
        // bar below.
        bars.clear();
        pressMain(cart);
        if (row.choose) {
            ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 1; }));
            // Clicks the button directly while the sheet is open. If the press were handled again,
            // a second overlay would raise the count to 2.
            click(cart->mainButton());
            EXPECT_EQ(kit::Overlay::instance().openCount(), 1) << "a second tap opens nothing more";
            if (QString::fromLatin1(row.choose).isEmpty()) {
                kit::Overlay::instance().closeTop();
            } else {
                click(shownButton(row.choose));
            }
        }
        // The route alone is not enough, because the credit choice places an order through the
        // gateway. Waiting for the load to end as well keeps that work from running into the next
        // row.
        EXPECT_TRUE(waitFor([&] { return route() == row.route && !customer()->isLoading(); }, 5000))
            << route().toStdString();
        EXPECT_EQ(lastBar(AppSnackbar::Kind::Info), row.info);
        if (row.route == QLatin1String("/customer/payment")) {
            auto *form = screen<PaymentScreen>();
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(router.currentRoute(), QStringLiteral("/customer/payment"));
            EXPECT_EQ(quantityOf(QString::fromLatin1(row.line)), 1) << "nothing is placed before the form";
        }
        // Credit places the order at once, so the cart is empty by now. The cash rows above still
        // hold their line, since their order is placed from the payment form.
        if (row.route == QLatin1String("/customer/shops"))
            EXPECT_TRUE(customer()->cart().isEmpty());
    }
}

// The cart is checked when the button is pressed and must be checked again when credit is chosen.
// Here it passes the first check with rice alone, and tobacco joins it while the sheet is open.
TEST_F(CartScreenTest, CreditChosenWithABarredLinePlacesNothing)
{
    su(QStringLiteral("update shop_customers set credit_enabled = true, credit_limit = 100000,"
                      " credit_expiry = current_date + 60 where shop_id = '{S}' and customer_id = '{U}'"));
    reload();
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    const QString orders = QStringLiteral("select count(*) from orders where customer_id = '{U}'");
    const int before = count(orders);
    CustomerCartScreen *cart = open();
    ASSERT_NE(cart, nullptr);
    pressMain(cart);
    ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 1; }));
    // A barred line reaches the cart while the choice is open.
    customer()->addToCart(product(QStringLiteral("Tabac")), 1_dec);
    bars.clear();
    click(shownButton("checkoutCredit"));
    EXPECT_TRUE(waitFor([&] { return !lastBar(AppSnackbar::Kind::Error).isEmpty(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("Ce produit n'est pas achetable à crédit"));
    // Lets work still under way finish before the route and the order count are read. An order
    // placed in spite of the message would otherwise be missed.
    settle();
    EXPECT_EQ(route(), QStringLiteral("/customer/cart"));
    EXPECT_EQ(count(orders), before);
    // Both lines remain, so the customer can take the barred one out and try again.
    EXPECT_EQ(customer()->cart().size(), 2);
}

TEST_F(CartScreenTest, EditingBannerSavesAndCancels)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    // Setting the id is enough to put the cart in editing mode. No such order has to exist, as
    // this test cancels the edit and does not save it.
    customer()->editingOrderId = QStringLiteral("00000000-0000-4000-8000-0000000000ff");
    CustomerCartScreen *cart = open();
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->mainButton()->label(), QStringLiteral("Enregistrer"));
    ASSERT_NE(window->findChild<QToolButton *>(QStringLiteral("cartEditCancel")), nullptr);
    shot(QStringLiteral("cart_editing_fr"));

    click(card(QStringLiteral("Riz"))->removeButton());
    EXPECT_TRUE(cart->isShowingEmpty());
    EXPECT_TRUE(customer()->isEditingOrder()) << "removing the last line keeps editing";
    // The cart goes from empty back to filled during one edit. The button must still offer to
    // save, because its label follows the editing state and not the way the lines came in.
    customer()->addToCart(product(QStringLiteral("Lait")), 1_dec);
    EXPECT_FALSE(cart->isShowingEmpty());
    EXPECT_EQ(cart->mainButton()->label(), QStringLiteral("Enregistrer"));

    // Emptying and refilling the cart may have left an earlier cancel button awaiting deletion,
    // and findChild could return that one.
    flushDeletes();
    click(window->findChild<QToolButton *>(QStringLiteral("cartEditCancel")));
    EXPECT_FALSE(customer()->isEditingOrder());
    EXPECT_TRUE(customer()->cart().isEmpty());
    EXPECT_TRUE(waitFor([&] { return route() == QStringLiteral("/home"); }));
}

// An error belongs to the attempt that caused it: a refused save shows under the button until the
// cart changes, and a new cart opened later shows nothing of it, though the controller still holds it.
TEST_F(CartScreenTest, AnErrorShowsOnlyUnderTheCartItWasAbout)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    // An order that is not (or no longer) the customer's pending one: its save is refused.
    customer()->editingOrderId = QStringLiteral("00000000-0000-4000-8000-0000000000ff");
    CustomerCartScreen *cart = open();
    ASSERT_NE(cart, nullptr);
    auto *line = cart->findChild<QLabel *>(QStringLiteral("cartError"));
    ASSERT_NE(line, nullptr);
    // isVisibleTo asks whether the label would show if the cart did, so the answer does not depend
    // on the state of the window around it.
    EXPECT_FALSE(line->isVisibleTo(cart));
    // Waits for the end of the load and for the error line together. The controller may be idle
    // before the press takes effect, and the line may show while work still runs. The result is a
    // bool, so a timeout can stop the test at the call.
    const auto refusedSave = [&] {
        pressMain(cart);
        return waitFor([&] { return !customer()->isLoading() && line->isVisibleTo(cart); });
    };
    ASSERT_TRUE(refusedSave());
    ASSERT_TRUE(customer()->error().has_value());
    // The expected sentence comes from the function that words refusals, and it is checked for not
    // being empty. Otherwise a blank label would match a blank expectation.
    const QString said = orderRefusalText(*customer()->error());
    EXPECT_FALSE(said.isEmpty());
    EXPECT_EQ(line->text(), said);
    EXPECT_EQ(route(), QStringLiteral("/customer/cart"));

    // The cart changed: the refusal was about the one before.
    customer()->addToCart(product(QStringLiteral("Lait")), 1_dec);
    // Read right after the change with no wait, so the line has to disappear as part of the cart's
    // own update.
    EXPECT_FALSE(line->isVisibleTo(cart));
    ASSERT_TRUE(refusedSave()) << "the next attempt tells its own";
    EXPECT_EQ(line->text(), said);

    // The edit is given up; later the customer fills a new cart and opens it.
    click(window->findChild<QToolButton *>(QStringLiteral("cartEditCancel")));
    ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/home"); }));
    ASSERT_TRUE(customer()->error().has_value()) << "still in the controller";
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    cart = open();
    ASSERT_NE(cart, nullptr);
    // The label is looked up again because the earlier pointer belongs to the cart screen that was
    // left.
    line = cart->findChild<QLabel *>(QStringLiteral("cartError"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisibleTo(cart)) << line->text().toStdString();
    EXPECT_EQ(cart->mainButton()->label(), QStringLiteral("Passer la commande"));

    // Another operation's failure, while no attempt of the cart runs, is not the cart's either.
    customer()->error = Failure::refused(Refusal::OrderFinalized);
    EXPECT_FALSE(line->isVisibleTo(cart));
}

// Starts one character below the limit: 999 letters are set, the b makes 1000 and the c finds no
// room.
TEST_F(CartScreenTest, NoteStopsAtAThousandCharacters)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    CustomerCartScreen *cart = open();
    ASSERT_NE(cart, nullptr);
    QLineEdit *note = cart->noteField();
    note->setText(QString(999, u'a'));
    note->setFocus();
    // Puts the cursor at the end with nothing selected, so the typed keys are added to the text
    // and do not replace it.
    note->end(false);
    QTest::keyClick(note, Qt::Key_B);
    QTest::keyClick(note, Qt::Key_C);
    EXPECT_EQ(note->text().size(), 1000);
    // The length alone would also fit if c had replaced b. The last letter shows that the extra
    // key was dropped.
    EXPECT_TRUE(note->text().endsWith(u'b'));
    EXPECT_EQ(customer()->cartNote().size(), 1000) << "every change reaches the controller";
}

// Only the angle brackets are dropped; the letters and the slash of the typed tags stay, which is
// why the note reads as it does. The search field follows the same rule, so the typed brackets do
// not keep the sugar from being found.
TEST_F(CartScreenTest, TheNoteAndTheSheetsSearchDropMarkupCharacters)
{
    customer()->addToCart(product(QStringLiteral("Riz")), 1_dec);
    CustomerCartScreen *cart = open();
    ASSERT_NE(cart, nullptr);
    QLineEdit *note = cart->noteField();
    note->setFocus();
    typeText(note, QStringLiteral("<i>vite</i>"));
    EXPECT_EQ(note->text(), QStringLiteral("ivite/i"));
    EXPECT_EQ(customer()->cartNote(), QStringLiteral("ivite/i"));

    click(window->findChild<QToolButton *>(QStringLiteral("cartAdd")));
    ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 1; }));
    auto *sheet = window->findChild<CartAddProductSheet *>();
    ASSERT_NE(sheet, nullptr);
    typeText(sheet->searchField(), QStringLiteral("<Su>"));
    EXPECT_EQ(sheet->searchField()->text(), QStringLiteral("Su"));
    ASSERT_EQ(sheet->products().size(), 1);
    EXPECT_EQ(sheet->products().first().nameFr(), QStringLiteral("Sucre"));
}

// Milk starts at 3 so that adding one can be told from starting again at 1. Rice starts at its
// full stock of 3, so the same tap must be refused.
TEST_F(CartScreenTest, SheetAddsOneToALineAndStopsAtTheStock)
{
    customer()->addToCart(product(QStringLiteral("Lait")), 3_dec);
    customer()->addToCart(product(QStringLiteral("Riz")), 3_dec);
    CustomerCartScreen *cart = open();
    ASSERT_NE(cart, nullptr);
    click(window->findChild<QToolButton *>(QStringLiteral("cartAdd")));
    ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 1; }));
    auto *sheet = window->findChild<CartAddProductSheet *>();
    ASSERT_NE(sheet, nullptr);
    shot(QStringLiteral("cart_sheet_fr"));

    click(sheetRow(product(QStringLiteral("Lait")).id()));
    EXPECT_EQ(quantityOf(QStringLiteral("Lait")), 4) << "the chosen quantity is kept";
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("Ajouté au panier"));
    click(sheetRow(product(QStringLiteral("Riz")).id()));
    EXPECT_EQ(quantityOf(QStringLiteral("Riz")), 3);
    EXPECT_EQ(Bidi::strip(lastBar(AppSnackbar::Kind::Error)), QStringLiteral("Il ne reste que 3 de Riz"));
    // Sugar is stepped by 0.25 in the cart, yet a line created from the sheet starts with a whole
    // 1.
    click(sheetRow(product(QStringLiteral("Sucre")).id()));
    EXPECT_EQ(quantityOf(QStringLiteral("Sucre")), 1) << "a new line starts at 1";
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1) << "the sheet stays open";

    // The interface is in French here, but the search also matches the Arabic name of the product.
    typeText(sheet->searchField(), QStringLiteral("سك"));
    ASSERT_EQ(sheet->products().size(), 1);
    EXPECT_EQ(sheet->products().first().nameFr(), QStringLiteral("Sucre"));
    typeText(sheet->searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(sheet->products().isEmpty());
    EXPECT_NE(window->findChild<QLabel *>(QStringLiteral("cartAddNone")), nullptr);
}

// The language is set before the cart is opened, so the screen is built in Arabic from the start.
// The lines are added while it is open, which also covers the change from the empty view to the
// filled one.
TEST_F(CartScreenTest, EmptyCartInArabic)
{
    kit::Locale::instance().setLanguage(QStringLiteral("ar"));
    CustomerCartScreen *cart = open();
    ASSERT_NE(cart, nullptr);
    EXPECT_TRUE(cart->isShowingEmpty());
    EXPECT_EQ(cart->header()->title(), QStringLiteral("السلة"));
    shot(QStringLiteral("cart_empty_ar"));
    customer()->addToCart(product(QStringLiteral("Riz")), 2_dec);
    customer()->addToCart(product(QStringLiteral("Sucre")), 1.5_dec);
    EXPECT_EQ(cart->mainButton()->label(), QStringLiteral("إرسال الطلب"));
    EXPECT_TRUE(showsText(cart, QStringLiteral("المجموع")));
    shot(QStringLiteral("cart_ar"));
    // Editing an order, the button saves the changes.
    customer()->editingOrderId = QStringLiteral("00000000-0000-4000-8000-0000000000ff");
    customer()->addToCart(product(QStringLiteral("Lait")), 1_dec);
    EXPECT_EQ(cart->mainButton()->label(), QStringLiteral("حفظ التغييرات"));
    // The locale is a single instance for the whole process. Left in Arabic, it would make the
    // French texts expected by later tests fail.
    kit::Locale::instance().setLanguage(QStringLiteral("fr"));
}

} // namespace
} // namespace carttest
