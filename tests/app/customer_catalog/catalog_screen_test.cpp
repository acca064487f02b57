/*
 * Drives the customer's catalogue page through real clicks and checks the cards, the shop header,
 * the cart badge and the report sheet. A test usually activates a shop, pushes the page and waits
 * for its loading to end; it then changes the controller's state or the database and reads the
 * widgets again. Cards and header are built row by row as they come into view, so tests scroll or
 * reload a row and let events run before looking for them. Cart lines are read from the
 * controller, and the sent report from the database.
 */
#include "catalog_fixture.h"

#include "core/utils/bidi.h"
#include "presentation/screens/customer/catalog_product_card.h"
#include "presentation/screens/customer/catalog_shop_header.h"
#include "presentation/screens/customer/customer_catalog_screen.h"
#include "presentation/screens/shared/rating_stars.h"
#include "presentation/screens/shared/report_sheet.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/product_filter_bar.h"
#include "routes/route_arguments.h"

#include "kit/clock.h"
#include "kit/lazy_list.h"
#include "kit/ui_locale.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>

namespace catalogtest {
namespace {

// The product with some fields replaced, as the catalogue channel would deliver it.
ProductModel changed(const ProductModel &product, const std::function<void(ProductModel::Fields &)> &edit)
{
    // Edits a copy of the fields, so the product passed in keeps its old values and can still be
    // compared with the new one.
    ProductModel::Fields fields = product.fields();
    edit(fields);
    return ProductModel(fields);
}

class CatalogScreenTest : public CatalogTest
{
protected:
    CustomerCatalogScreen *open(const QString &shopName = QStringLiteral("Boutique du Sud"))
    {
        // The shop is made active before the page is pushed, because the page is built from the
        // session alone and is given no shop.
        m_shop = activate(shopName);
        push(QStringLiteral("/customer/catalog"));
        auto *catalog = screen<CustomerCatalogScreen>();
        EXPECT_NE(catalog, nullptr);
        // Both must be over: the controller can be done while the spinner still covers the list,
        // and widgets read before that would be missing.
        EXPECT_TRUE(waitFor([&] { return !customer()->isLoading() && !catalog->isShowingSpinner(); }));
        settle();
        return catalog;
    }
    ProductModel product(const QString &nameFr) const
    {
        for (const ProductModel &p : customer()->catalog()) {
            if (p.nameFr() == nameFr)
                return p;
        }
        throw std::runtime_error("no product " + nameFr.toStdString());
    }
    void replaceProduct(const ProductModel &updated)
    {
        // Goes through update() on the controller's own list, so the open screen follows the
        // change; tests read its products straight afterwards. An id that matches nothing leaves
        // the list as it was.
        customer()->catalog.update([&](QList<ProductModel> &list) {
            for (ProductModel &p : list) {
                if (p.id() == updated.id())
                    p = updated;
            }
        });
    }
    // The card of the product, scrolled into view.
    CatalogProductCard *cardOf(CustomerCatalogScreen *catalog, const QString &productId)
    {
        const QList<ProductModel> &shown = catalog->products();
        for (int i = 0; i < shown.size(); ++i) {
            if (shown.at(i).id() == productId) {
                // Row 0 is the shop header and products follow two to a row: indexes 0 and 1 are
                // in row 1, and index 5 is in row 1 + 5 / 2 = 3.
                catalog->list()->scrollToRow(1 + i / 2);
                // The card may not exist until its row is in view, so the list gets a turn to
                // build it before the lookup.
                QCoreApplication::processEvents();
                return catalog->cardOf(productId);
            }
        }
        return nullptr;
    }
    const CartItem *lineOf(const QString &productId) const
    {
        // Null means the product has no line in the cart. Read the line before changing the cart
        // again, as the pointer refers to an element and not to a copy.
        for (const CartItem &line : customer()->cart()) {
            if (line.product().id() == productId)
                return &line;
        }
        return nullptr;
    }

    ShopModel m_shop;
};

// Availability and stock are separate: a product can be on offer with nothing left, or withdrawn
// with stock remaining. Both fade the card and replace the add button with a status, but only the
// first shows the stock badge.
TEST_F(CatalogScreenTest, CardsShowStockAndOfferAndTheUnavailableComeLast)
{
    CustomerCatalogScreen *catalog = open();
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->header()->title(), QStringLiteral("Boutique du Sud"));
    shot(QStringLiteral("catalog_fr"));
    // Offered with nothing left, and not offered with stock left.
    replaceProduct(
        changed(product(QStringLiteral("Dattes")), [](ProductModel::Fields &f) { f.isAvailable = true; }));
    // Kept from before the edit; the id does not change, so it still finds the product at the end
    // of the list.
    const ProductModel soap = product(QStringLiteral("Savon"));
    replaceProduct(changed(soap, [](ProductModel::Fields &f) {
        f.isAvailable = false;
        f.stock = 5_dec;
    }));

    const QList<ProductModel> &shown = catalog->products();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().id(), soap.id()) << "not offered: after every offered product";
    // Stops one short of the end, since the last product is the withdrawn soap that was just
    // checked.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i)
        EXPECT_TRUE(shown.at(i).isAvailable()) << shown.at(i).nameFr().toStdString();

    // The soap has 5 left and so no stock badge, yet it is as faded as the dates; the pasta is the
    // ordinary case, fully opaque with its add button.
    const struct
    {
        const char *nameFr;
        qreal opacity;
        bool stockBadge;
        QString status; // empty: the add button shows
    } cases[] = {
        {"Dattes", 0.5, true, QStringLiteral("Rupture de stock")},
        {"Savon", 0.5, false, QStringLiteral("Non disponible")},
        {"Pâtes 500 g", 1.0, false, QString()},
    };
    for (const auto &c : cases) {
        const ProductModel p = product(QString::fromUtf8(c.nameFr));
        CatalogProductCard *card = cardOf(catalog, p.id());
        ASSERT_NE(card, nullptr) << c.nameFr;
        EXPECT_DOUBLE_EQ(card->opacity(), c.opacity) << c.nameFr;
        EXPECT_EQ(card->stockBadge()->isVisibleTo(card), c.stockBadge) << c.nameFr;
        if (c.stockBadge)
            EXPECT_EQ(card->stockBadge()->text(), QStringLiteral("Rupture de stock"));
        EXPECT_EQ(card->addButton()->isVisibleTo(card), c.status.isEmpty()) << c.nameFr;
        if (!c.status.isEmpty())
            EXPECT_EQ(card->statusLabel()->text(), c.status) << c.nameFr;
    }
    // The discounted one: its own price, the old one struck through, the badge.
    CatalogProductCard *pasta = cardOf(catalog, product(QStringLiteral("Pâtes 500 g")).id());
    // The discount is an amount and not a percentage: 50 less 10 is 40, where ten percent off
    // would have given 45.
    EXPECT_EQ(Bidi::strip(pasta->priceLabel()->text()), QStringLiteral("40 UM"));
    EXPECT_EQ(pasta->oldPriceLabel()->text(), QStringLiteral("50"));
    EXPECT_EQ(pasta->discountBadge()->text(), QStringLiteral("Remise 10"));
    EXPECT_EQ(pasta->nameLabel()->text(), QStringLiteral("Pâtes 500 g")) << "the profile language is French";
    CatalogProductCard *potatoes = cardOf(catalog, product(QStringLiteral("Pommes de terre")).id());
    EXPECT_EQ(Bidi::strip(potatoes->priceLabel()->text()), QStringLiteral("30 UM / kg"));
}

TEST_F(CatalogScreenTest, AddingAddsOneToTheLineWithinTheStock)
{
    CustomerCatalogScreen *catalog = open();
    ASSERT_NE(catalog, nullptr);
    const ProductModel potatoes = product(QStringLiteral("Pommes de terre"));
    // One press asks for a whole unit. With 0.5 in stock the product is still offered, but 0 + 1
    // exceeds 0.5, so the press is refused and no line is created.
    replaceProduct(changed(potatoes, [](ProductModel::Fields &f) { f.stock = 0.5_dec; }));
    CatalogProductCard *card = cardOf(catalog, potatoes.id());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->addButton()->isVisibleTo(card)) << "half a kilo left is still offered";
    click(card->addButton());
    EXPECT_EQ(Bidi::strip(lastBar(AppSnackbar::Kind::Error)),
              QStringLiteral("Il ne reste que 0.5 kg de Pommes de terre"));
    EXPECT_EQ(lineOf(potatoes.id()), nullptr);

    const ProductModel soap = product(QStringLiteral("Savon"));
    // The last row starts at the full stock of 40: one more would be 41, so the line stays at 40
    // and the error names what is left.
    const struct
    {
        Decimal before; // 0: no line
        Decimal after;
        bool refused;
    } cases[] = {{0_dec, 1_dec, false},
                 {1_dec, 2_dec, false},
                 {3_dec, 4_dec, false},
                 {soap.stock(), soap.stock(), true}};
    for (const auto &c : cases) {
        // Emptied for each case, or the quantity left by the previous one would add to this one's
        // start.
        customer()->clearCart();
        if (c.before > 0)
            customer()->addToCart(soap, c.before);
        // Old bars are dropped so that the message checked below can only come from this click.
        bars.clear();
        click(cardOf(catalog, soap.id())->addButton());
        const CartItem *line = lineOf(soap.id());
        ASSERT_NE(line, nullptr) << c.before.toString().toStdString();
        EXPECT_EQ(line->quantity(), c.after) << c.before.toString().toStdString();
        // Pressing again raises the quantity of the existing line; it must not add a second line
        // for the same product.
        EXPECT_EQ(customer()->cart().size(), 1);
        if (c.refused)
            EXPECT_EQ(Bidi::strip(lastBar(AppSnackbar::Kind::Error)),
                      QStringLiteral("Il ne reste que 40 de Savon"));
        else
            EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("Ajouté au panier"));
    }
}

// Sorting changes which product a card stands for. The price a card adds at has to move with the
// product, or the cart would charge what the previous one cost.
TEST_F(CatalogScreenTest, ResortedCardsAddAtThePriceOfTheProductTheyShow)
{
    CustomerCatalogScreen *catalog = open();
    ASSERT_NE(catalog, nullptr);
    const QList<CatalogProductCard *> before = catalog->builtCards();
    ASSERT_GE(before.size(), 2);
    // The id is copied out now, because after the sort this card may be gone or show another
    // product.
    const QString firstByName = before.first()->product().id();
    click(catalog->filterBar()->chip(ProductFilterBar::priceDown));
    QCoreApplication::processEvents();
    const QList<CatalogProductCard *> after = catalog->builtCards();
    ASSERT_FALSE(after.isEmpty());
    for (CatalogProductCard *card : after)
        EXPECT_EQ(card->unitPrice(), card->product().effectivePrice())
            << card->product().nameFr().toStdString();
    CatalogProductCard *dearest = after.first();
    // If the same product still came first, the checks below would pass even with a card that had
    // not been updated.
    ASSERT_NE(dearest->product().id(), firstByName) << "the order changed";
    // Only products on offer count towards the maximum: withdrawn ones are listed last whatever
    // they cost, so a dearer one would not be on the first card.
    Decimal highest;
    for (const ProductModel &p : customer()->catalog()) {
        if (p.isAvailable())
            highest = std::max(highest, p.effectivePrice());
    }
    EXPECT_EQ(dearest->product().effectivePrice(), highest);
    click(dearest->addButton());
    const CartItem *line = lineOf(dearest->product().id());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->unitPrice(), highest);
    EXPECT_EQ(line->unitType(), dearest->product().unitType());
}

// Follows one credit book from a debt to its repayment: while something is owed the header offers
// payment and keeps closing disabled, and at zero the two swap.
TEST_F(CatalogScreenTest, TheHeaderShowsTheCreditBookAndItsActions)
{
    // The seeded credit book at the South shop, with something owed.
    const ShopModel sud = activate(QStringLiteral("Boutique du Sud"));
    const ShopCustomerModel book = *customer()->creditForShop(sud.id());
    const Decimal owed = book.debtBalance().value_or(Decimal());
    ASSERT_GT(owed, 0);
    const QString owedText = QString::number(owed.roundedWhole());
    const QDateTime expiry = *book.creditExpiry();
    // The clock stands 20 hours before the expiry. That is less than a full day, so the header
    // counts 0 days left, not 1. It is installed before the page opens, so the header is built
    // with this time.
    kit::ManualClock clock(expiry.addSecs(-20 * 3600));
    kit::ScopedClock scoped(&clock);
    CustomerCatalogScreen *catalog = open();
    ASSERT_NE(catalog, nullptr);
    CatalogShopHeader *header = catalog->shopHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(Bidi::strip(header->debtValue()->text()), owedText + QStringLiteral(" UM"));
    ASSERT_NE(header->limitValue(), nullptr);
    EXPECT_EQ(Bidi::strip(header->limitValue()->text()),
              QString::number(book.creditLimit().roundedWhole()) + QStringLiteral(" UM"));
    ASSERT_NE(header->expiryValue(), nullptr);
    EXPECT_TRUE(Bidi::strip(header->expiryValue()->text()).endsWith(QStringLiteral(" · Expire dans 0 jours")))
        << header->expiryValue()->text().toStdString();
    EXPECT_EQ(header->openLabel()->text(), QStringLiteral("Ouvert"));
    EXPECT_TRUE(header->rating()->isEditable());
    EXPECT_FALSE(header->creditButton()->isEnabled()) << "closing waits for the debt to be paid";
    ASSERT_NE(header->payButton(), nullptr);
    click(header->payButton());
    ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/payment"); }));
    const QVariantMap args = router.currentArgument().toMap();
    EXPECT_EQ(args.value(QStringLiteral("type")).toString(), QStringLiteral("debt"));
    EXPECT_EQ(args.value(QStringLiteral("shopId")).toString(), sud.id());
    // The payment page gets the exact debt, while the label shows it rounded to whole units;
    // comparing with the label's figure would miss a lost fraction.
    EXPECT_EQ(Decimal::fromDouble(args.value(QStringLiteral("amount")).toDouble()), owed);
    EXPECT_EQ(args.value(QStringLiteral("shopName")).toString(), QStringLiteral("Boutique du Sud"));
    router.back();
    settle();

    // Paid off: no pay button, and the book may be closed.
    backend.sql(QStringLiteral("insert into public.debts (customer_id, shop_id, amount, description) "
                               "values ($1, $2, $3, 'repayment')"),
                {idOf(QStringLiteral("customer")), sud.id(), (-owed).toString()});
    // The row just inserted carries the negated debt, so the book now sums to zero. It was written
    // behind the controller's back, hence the explicit reload.
    servicetest::await(customer()->loadAllDebts());
    QCoreApplication::processEvents();
    // Fetched again rather than reusing the earlier pointer, since the header may have been
    // rebuilt when the debts changed.
    header = catalog->shopHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(Bidi::strip(header->debtValue()->text()), QStringLiteral("0 UM"));
    EXPECT_EQ(header->payButton(), nullptr);
    EXPECT_TRUE(header->creditButton()->isEnabled());
    shot(QStringLiteral("catalog_header_fr"));
}

// The header is built when its row comes into view, after the screen: it serves the screen's
// controller, the session's one.
TEST_F(CatalogScreenTest, AHeaderBuiltLaterServesTheScreensController)
{
    CustomerCatalogScreen *catalog = open();
    ASSERT_NE(catalog, nullptr);
    const ShopCustomerModel book = *customer()->creditForShop(m_shop.id());
    const QString owedText = QString::number(book.debtBalance().value_or(Decimal()).roundedWhole());
    // A debt of zero would make the check below pass for a header that found no book, so the
    // seeded book must owe something.
    ASSERT_NE(owedText, QStringLiteral("0"));
    // The QPointer would turn null if the controller were destroyed, so the last check also
    // catches one that was replaced in the meantime.
    const QPointer<CustomerController> shown = customer();
    // Row 0 holds the header; reloading it has the header built anew while the screen stays open.
    catalog->list()->reloadRow(0);
    QCoreApplication::processEvents();
    CatalogShopHeader *header = catalog->shopHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(Bidi::strip(header->debtValue()->text()), owedText + QStringLiteral(" UM"));
    EXPECT_EQ(customer(), shown.data()) << "the session keeps one controller for its whole life";
}

// This shop has no credit book for the customer, so the header shows neither limit nor payment,
// only the request to open one.
TEST_F(CatalogScreenTest, TheRequestButtonFollowsThePendingRequestsLive)
{
    CustomerCatalogScreen *catalog = open(QStringLiteral("Épicerie de l'Est"));
    ASSERT_NE(catalog, nullptr);
    const QString est = m_shop.id();
    CatalogShopHeader *header = catalog->shopHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->limitValue(), nullptr);
    EXPECT_EQ(header->payButton(), nullptr);
    QPushButton *request = header->creditButton();
    EXPECT_EQ(request->text(), QStringLiteral("Demander l'ouverture du carnet"));
    // The pending list is set directly and no events are run before the checks: the same button
    // has to change its text and state at once.
    customer()->pendingOpenCreditShopIds = QStringList{est};
    EXPECT_EQ(request->text(), QStringLiteral("Demande de carnet de dette en attente"));
    EXPECT_FALSE(request->isEnabled());
    customer()->pendingOpenCreditShopIds = QStringList();
    EXPECT_TRUE(request->isEnabled());
    // Refused by the gateway: said as a failure, never as a request waiting.
    one(QStringLiteral("revoke execute on function public.request_credit_book(uuid) from authenticated"));
    click(request);
    ASSERT_TRUE(waitFor([&] { return !lastBar(AppSnackbar::Kind::Error).isEmpty(); }));
    EXPECT_TRUE(lastBar(AppSnackbar::Kind::Info).isEmpty());
    // A refused request must leave the button usable, as the same button is pressed again once the
    // right is restored.
    EXPECT_TRUE(request->isEnabled());
    one(QStringLiteral("grant execute on function public.request_credit_book(uuid) to authenticated"));
    click(request);
    // The earlier error bar is still in the list, so the wait looks for the Info kind, which was
    // empty until now.
    ASSERT_TRUE(waitFor([&] { return !lastBar(AppSnackbar::Kind::Info).isEmpty(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Info), QStringLiteral("Demande de carnet de dette envoyée"));
}

TEST_F(CatalogScreenTest, TheBadgeCountsLinesAndTheReportNamesTheShop)
{
    CustomerCatalogScreen *catalog = open();
    ASSERT_NE(catalog, nullptr);
    EXPECT_FALSE(catalog->cartBadge()->isVisibleTo(catalog));
    // 4 + 3 + 3 makes ten units on three lines. The badge must read 3, which tells a count of
    // lines from a sum of quantities.
    customer()->addToCart(product(QStringLiteral("Savon")), 4_dec);
    customer()->addToCart(product(QStringLiteral("Pâtes 500 g")), 3_dec);
    customer()->addToCart(product(QStringLiteral("Lait frais")), 3_dec);
    EXPECT_TRUE(catalog->cartBadge()->isVisibleTo(catalog));
    EXPECT_EQ(catalog->cartBadge()->text(), QStringLiteral("3"));

    EXPECT_EQ(catalog->chatButton()->toolTip(), QStringLiteral("Démarrer la conversation"));
    click(catalog->chatButton());
    ASSERT_TRUE(waitFor([&] { return route() == QStringLiteral("/customer/messages/chat"); }));
    EXPECT_EQ(router.currentArgument().value<CustomerChatArgs>(),
              (CustomerChatArgs{m_shop.id(), m_shop.shopName()}));
    router.back();
    settle();

    click(catalog->shopHeader()->reportButton());
    ReportSheet *sheet = nullptr;
    // The sheet opens some time after the click, so the window is searched until one appears; the
    // last one found is taken.
    ASSERT_TRUE(waitFor([&] {
        const QList<ReportSheet *> all = window->findChildren<ReportSheet *>();
        sheet = all.isEmpty() ? nullptr : all.last();
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->reasonBox()->count(), 4);
    // The first reason is already chosen, and the test sends the sheet without touching the box,
    // so this key is what the report must hold.
    EXPECT_EQ(sheet->reasonKey(), QStringLiteral("always_closed"));
    shot(QStringLiteral("catalog_report_fr"));
    click(sheet->sendButton());
    ASSERT_TRUE(waitFor([&] { return !lastBar(AppSnackbar::Kind::Success).isEmpty(); }));
    // The three columns are joined into one text to be compared at once; a null in any of them
    // would make the whole result null and fail. For this context the target column holds the
    // shop's id.
    EXPECT_EQ(
        one(QStringLiteral("select context || ' ' || reason || ' ' || target_user_id from public.reports "
                           "where reporter_id = $1"),
            {idOf(QStringLiteral("customer"))}),
        QStringLiteral("report_shop always_closed ") + m_shop.id());
}

TEST_F(CatalogScreenTest, RendersInBothLanguages)
{
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        // The language is set before the page opens, so its texts are built in it from the start.
        kit::Locale::instance().setLanguage(language);
        CustomerCatalogScreen *catalog = open();
        ASSERT_NE(catalog, nullptr);
        if (language == QLatin1String("ar"))
            EXPECT_EQ(catalog->shopHeader()->openLabel()->text(), QStringLiteral("مفتوح"));
        shot(QStringLiteral("catalog_") + language);
        catalog->list()->scrollToRow(2);
        shot(QStringLiteral("catalog_grid_") + language);
        // Closes the catalogue, so the next round looks at a page built in its own language and
        // not at this one.
        openOnly(QStringLiteral("/home"));
    }
}

} // namespace
} // namespace catalogtest
