// Every screen that searches people or products gives the same answers to the same typed query:
// the clients tab and the point of sale's customer sheets for app clients and offline customers;
// the point of sale's product sheet, the loss form's product sheet, the cart's add sheet and the
// product filter bar for products.
#include "shop_pos_fixture.h"

#include "app_harness.h"

#include "core/utils/bidi.h"
#include "presentation/lists/product_query.h"
#include "presentation/screens/customer/cart_screen_add_product_sheet.h"
#include "presentation/screens/shop/clients_screen.h"
#include "presentation/screens/shop/loss_form_dialog.h"
#include "presentation/widgets/common/product_filter_bar.h"

#include "kit/overlay.h"

#include <QListView>

#include <algorithm>
#include <functional>

namespace shoppos {
namespace {

using Answer = std::function<QStringList(const QString &query)>;

// Screens may list the same matches in different orders, so answers are sorted before they are
// compared. The list is taken by value, which leaves the caller's own untouched. Duplicates stay
// in, so a row shown twice still fails.
QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The first line of each row a picker shows: the name.
QStringList rowNames(const QListView *list)
{
    // A row's text holds the name, then a line break and further details. Taking the part before
    // the first break and stripping the direction marks leaves a name that can be compared with
    // the plain expected one.
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << Bidi::strip(list->model()->index(row, 0).data().toString().section(QLatin1Char('\n'), 0, 0));
    return names;
}

// Types the query into the field from empty, one character at a time as a keyboard would.
void retype(QLineEdit *field, const QString &query)
{
    // The field is emptied first so that nothing of the previous query remains. Reading the text
    // back proves that the field took every character; otherwise a screen that drops some would
    // seem to search differently.
    field->clear();
    typeText(field, query);
    EXPECT_EQ(field->text(), query);
}

// Gives the search tests the pages they visit and one way to compare screens. A test describes
// each screen as a function from a query to the names shown, and agree() runs the same table of
// queries through it.
class SearchAgreementTest : public ShopPosTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the pages are put in place after it. Only the
        // selling and clients screens are real; the other two are labels that give the router
        // somewhere to go.
        ShopPosTest::SetUp();
        router.setPages(
            {{QStringLiteral("/home"), [](const QVariant &) { return new QLabel("home"); }, {}, {}},
             {QStringLiteral("/shop/sell"),
              [this](const QVariant &) { return new ShopSellScreen(session()); },
              {},
              {}},
             {QStringLiteral("/shop/clients"),
              [this](const QVariant &) { return new ShopClientsScreen(session()); },
              {},
              {}},
             {QStringLiteral("/shop/clients/offline-detail"),
              [](const QVariant &) { return new QLabel("detail"); },
              {},
              {}}});
        openOnly(QStringLiteral("/home"));
    }
    // The shown widget of that type and name, waiting (bounded) for its sheet to open.
    template<typename W> W *shownChild(const QString &name) const
    {
        // A sheet opens some time after the click, so the search is repeated until a visible
        // widget turns up. Hidden ones of the same name are skipped. If the wait runs out the
        // result is null, so callers assert on it before use.
        W *found = nullptr;
        waitFor([&] {
            for (W *widget : window->findChildren<W *>(name)) {
                if (widget->isVisible())
                    found = widget;
            }
            return found != nullptr;
        });
        return found;
    }
    QString productOf(const QString &nameAr, const QString &nameFr, const QString &barcode)
    {
        // The names and the barcode are passed as parameters rather than pasted into the
        // statement. nullif stores an empty barcode as null, so several products can go without
        // one. The returned value is the id of the new row.
        return su(QStringLiteral("insert into products (shop_id, name_ar, name_fr, price, unit_type, stock,"
                                 " barcode) values ('{A}', $1, $2, 10, 'par_unite', 5, nullif($3, ''))"
                                 " returning id::text"),
                  {nameAr, nameFr, barcode})
            .at(0)
            .toObject()
            .value("id")
            .toString();
    }
    // Each screen's answer to each query, against the one expected.
    static void agree(const QList<std::pair<QString, QStringList>> &cases,
                      const QList<std::pair<QString, Answer>> &screens)
    {
        // Every query is tried on every screen. A mismatch does not stop the loop, and its message
        // names both the screen and the query, so one run shows all the differences.
        for (const auto &[query, expected] : cases) {
            for (const auto &[screenName, answer] : screens) {
                EXPECT_EQ(sorted(answer(query)), sorted(expected))
                    << screenName.toStdString() << " for \"" << query.toStdString() << "\"";
            }
        }
    }
};

// The same table of queries is run first on the clients tab and then on the point of sale's sheet,
// so any difference between the two searches makes one of the runs fail.
TEST_F(SearchAgreementTest, TheClientsTabAndThePointOfSaleFindTheSameOfflineCustomers)
{
    // The phones are stored in mixed forms on purpose: with blanks, with a prefix, with a leading
    // zero and bare. One customer has none at all.
    offline("أحمد سالم", "22 33 44 55");
    offline("Hélène", "+222 36000000");
    offline("فاطمة", "");
    offline("مصطفى", "0612345678");
    offline("Omar", "36112233");
    const QStringList everyone{"أحمد سالم", "Hélène", "فاطمة", "مصطفى", "Omar"};
    // "+212 612345678" must find the stored 0612345678, so the prefix in the query stands for the
    // leading zero. "سالم 2233" mixes a word of the name with the start of the phone, and both
    // parts have to match the same customer.
    const QList<std::pair<QString, QStringList>> cases{
        {"", everyone},
        // Alef with or without hamza, harakat and tatweel, ta marbuta, alef maqsura.
        {"احمد", {"أحمد سالم"}},
        {"أَحْمَـد", {"أحمد سالم"}},
        {"فاطمه", {"فاطمة"}},
        {"مصطفي", {"مصطفى"}},
        // Accents and case.
        {"helene", {"Hélène"}},
        {"HÉLÈNE", {"Hélène"}},
        // Phones: other blanks, the international prefix, a part, a name part with digits.
        {"22334455", {"أحمد سالم"}},
        {"+222 22 33 44 55", {"أحمد سالم"}},
        {"36000000", {"Hélène"}},
        {"+212 612345678", {"مصطفى"}},
        {"3611", {"Omar"}},
        {"سالم 2233", {"أحمد سالم"}},
        {"zz", {}},
    };

    push(QStringLiteral("/shop/clients"));
    auto *clients = screen<ShopClientsScreen>();
    ASSERT_NE(clients, nullptr);
    // Offline customers are on the second tab. The wait for all five makes sure that the first,
    // empty query is not asked of a half-loaded list.
    click(clients->tabButton(1));
    ASSERT_TRUE(waitFor([&] { return clients->shownOffline().size() == everyone.size(); }));
    // Reads the customers that the tab shows after the typing, not the text of its rows, so there
    // is nothing to strip.
    const Answer clientsTab = [clients](const QString &query) {
        retype(clients->offlineSearch(), query);
        QStringList names;
        for (const OfflineCustomerModel &customer : clients->shownOffline())
            names << customer.name();
        return names;
    };
    agree(cases, {{"clients tab", clientsTab}});

    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    click(sell->findChild<QPushButton *>("posOffline"));
    auto *list = shownChild<QListView>(QStringLiteral("posOfflineList"));
    ASSERT_NE(list, nullptr);
    auto *field = shownChild<QLineEdit>(QStringLiteral("posSheetSearch"));
    ASSERT_NE(field, nullptr);
    // The list may be hidden when nothing matches. That counts as an empty answer, whatever rows
    // its model still holds.
    const Answer pointOfSale = [list, field](const QString &query) {
        retype(field, query);
        return list->isVisible() ? rowNames(list) : QStringList();
    };
    agree(cases, {{"point of sale", pointOfSale}});
    // The overlay is shared by the whole program, so the sheet is closed before the test ends.
    kit::Overlay::instance().closeTop();
}

// App clients are users with accounts, so two users of the fixture are renamed instead of new
// customers being added. Each gets a phone written in a different form.
TEST_F(SearchAgreementTest, TheClientsTabAndThePointOfSaleFindTheSameAppClients)
{
    su(QStringLiteral("update users set name = 'أحمد علي', phone = '22 33 44 55' where id = '{U}';"
                      "update users set name = 'Hélène', phone = '+222 36000000' where id = '{S}'"));
    // The names were changed directly in the database, so the clients are read again, and the wait
    // below holds until both new names have arrived.
    servicetest::await(controller->loadClients());
    const QStringList everyone{"أحمد علي", "Hélène"};
    ASSERT_TRUE(waitFor([&] {
        QStringList names;
        // A client's name is optional; a missing one becomes an empty text, which cannot match the
        // expected names.
        for (const ShopCustomerModel &client : controller->clients())
            names << client.name().value_or(QString());
        return sorted(names) == sorted(everyone);
    }));
    const QList<std::pair<QString, QStringList>> cases{
        {"", everyone},
        {"احمد", {"أحمد علي"}},
        {"عَلِـي", {"أحمد علي"}},
        {"helene", {"Hélène"}},
        {"22334455", {"أحمد علي"}},
        {"+222 22 33 44 55", {"أحمد علي"}},
        {"36000000", {"Hélène"}},
        {"zz", {}},
    };

    push(QStringLiteral("/shop/clients"));
    auto *clients = screen<ShopClientsScreen>();
    ASSERT_NE(clients, nullptr);
    // This search has its own field and its own list on the clients screen, separate from the
    // offline ones, and is run through the same table.
    agree(cases, {{"clients tab", [clients](const QString &query) {
                       retype(clients->appSearch(), query);
                       QStringList names;
                       for (const ShopCustomerModel &client : clients->shownClients())
                           names << client.name().value_or(QString());
                       return names;
                   }}});

    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    // This button opens the sheet of app clients, while the field in it has the same name as in
    // the other sheets of the point of sale. That is why only a visible one is taken.
    click(sell->findChild<QPushButton *>("posPickClient"));
    auto *list = shownChild<QListView>(QStringLiteral("posClientList"));
    ASSERT_NE(list, nullptr);
    auto *field = shownChild<QLineEdit>(QStringLiteral("posSheetSearch"));
    ASSERT_NE(field, nullptr);
    agree(cases, {{"point of sale", [list, field](const QString &query) {
                       retype(field, query);
                       return list->isVisible() ? rowNames(list) : QStringList();
                   }}});
    kit::Overlay::instance().closeTop();
}

// Five places search the same five products: three sheets opened from real screens or forms, then
// the cart sheet and the filter bar, which are built directly.
TEST_F(SearchAgreementTest, EveryProductSearchFindsTheSameProducts)
{
    // Answers are compared by the French name, even for queries typed in Arabic. "ارز" must
    // therefore match the Arabic name and still come back as "Riz".
    productOf("أرز", "Riz", "6111234567890");
    productOf("قهوة", "Café moulu", "");
    productOf("بيض", "Œufs", "");
    productOf("حلوى", "Bonbons", "");
    productOf("حليب كامل", "Lait entier", "ABC-12");
    servicetest::await(controller->loadProducts());
    ASSERT_TRUE(waitFor([&] { return controller->products().size() == 5; }));
    const QStringList everything{"Riz", "Café moulu", "Œufs", "Bonbons", "Lait entier"};
    // Beyond accents and Arabic spellings, the table covers the ligature in "Œufs" typed as two
    // letters, words in another order ("entier lait") and a barcode whose letters differ in case.
    const QList<std::pair<QString, QStringList>> cases{
        {"", everything},
        {"ارز", {"Riz"}},
        {"RIZ", {"Riz"}},
        {"قهوه", {"Café moulu"}},
        {"قَهْوَة", {"Café moulu"}},
        {"cafe", {"Café moulu"}},
        {"oeufs", {"Œufs"}},
        {"حلوي", {"Bonbons"}},
        {"entier lait", {"Lait entier"}},
        // A barcode, typed or read by a handheld scanner into the field.
        {"6111234567890", {"Riz"}},
        {"abc-12", {"Lait entier"}},
        {"xyz", {}},
    };

    // The point of sale's product sheet.
    ShopSellScreen *sell = open();
    ASSERT_NE(sell, nullptr);
    click(sell->findChild<QPushButton *>("posBrowse"));
    auto *posList = shownChild<QListView>(QStringLiteral("posProductList"));
    ASSERT_NE(posList, nullptr);
    auto *posField = shownChild<QLineEdit>(QStringLiteral("posSheetSearch"));
    ASSERT_NE(posField, nullptr);
    agree(cases, {{"point of sale", [&](const QString &query) {
                       retype(posField, query);
                       return rowNames(posList);
                   }}});
    // The sheet is closed and the page left before the loss form opens, so that the next lookups
    // find the form's widgets alone.
    kit::Overlay::instance().closeTop();
    leave();

    // The loss form's product sheet.
    kit::spawn([](QCoro::Task<bool> form) -> QCoro::Task<> { co_await std::move(form); }(
                                              LossFormDialog::open(*controller)),
               "loss form");
    // The form was started as a task that runs beside the test, and its result is not used. The
    // test cannot wait for that task, since it ends only with the form, so it waits for the form
    // to show.
    auto *loss = shownChild<LossFormDialog>(QStringLiteral("lossForm"));
    ASSERT_NE(loss, nullptr);
    // The product list is a second sheet, opened from inside the form, and has a search field
    // under its own name.
    click(loss->productButton());
    auto *lossList = shownChild<QListView>(QStringLiteral("lossProductList"));
    ASSERT_NE(lossList, nullptr);
    auto *lossField = shownChild<QLineEdit>(QStringLiteral("lossProductSearch"));
    ASSERT_NE(lossField, nullptr);
    agree(cases, {{"loss form", [&](const QString &query) {
                       retype(lossField, query);
                       return rowNames(lossList);
                   }}});
    // Two layers are open here, the form and its product sheet, so all overlays are dismissed
    // rather than only the top one.
    testsupport::dismissOverlays();

    // The customer's cart sheet over the same catalogue, and the filter bar of the stock screen
    // and the catalogue.
    CartAddProductSheet cart(controller->products(), QStringLiteral("fr"));
    // The sheet is used as a plain widget, outside any overlay, so it gets a size and is shown by
    // hand.
    cart.resize(480, 600);
    cart.show();
    // The filter bar keeps what is typed in this query, which the test then applies to the
    // products itself. The query is declared before the bar, so it is destroyed after it. The
    // bar's callback does nothing because no list needs refreshing.
    ProductQuery query;
    ProductFilterBar bar(query, [] {});
    bar.show();
    const auto namesOf = [](const QList<ProductModel> &products) {
        QStringList names;
        for (const ProductModel &product : products)
            names << product.nameFr();
        return names;
    };
    // The two answers come from different paths: the sheet filters its own products, while the bar
    // only fills the query and the filtering happens in apply().
    agree(cases, {{"cart sheet",
                   [&](const QString &text) {
                       retype(cart.searchField(), text);
                       return namesOf(cart.products());
                   }},
                  {"product filter bar", [&](const QString &text) {
                       retype(bar.searchField(), text);
                       return namesOf(query.apply(controller->products(), QStringLiteral("fr")));
                   }}});
}

} // namespace
} // namespace shoppos
