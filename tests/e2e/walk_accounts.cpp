// The first steps of the walk: a shop opens and stocks its shelves; a customer joins it by its
// code and asks for a credit book, which the shop grants with a limit.
#include "main_road.h"

#include "core/utils/bidi.h"
#include "presentation/screens/customer/customer_catalog_screen.h"
#include "presentation/screens/customer/customer_shop_card.h"
#include "presentation/screens/customer/customer_shops_screen.h"
#include "presentation/screens/customer/icon_text_button.h"
#include "presentation/screens/customer/join_preview_screen.h"
#include "presentation/screens/customer/join_shop_screen.h"
#include "presentation/screens/shop/client_credit_panel.h"
#include "presentation/screens/shop/client_detail_screen.h"
#include "presentation/screens/shop/clients_request_tile.h"
#include "presentation/screens/shop/clients_screen.h"
#include "presentation/screens/shop/product_form_screen.h"
#include "presentation/screens/shop/shop_dashboard_screen.h"
#include "presentation/screens/shop/shop_invite_card.h"
#include "presentation/screens/shop/shop_profile_screen.h"
#include "presentation/screens/shop/stock_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/screens/shared/photo_picker.h"

#include "kit/registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace e2e {

namespace {

// One row of the table that shopRegistersAndStocks walks through the add form. The figures are
// strings because they are typed key by key as a person would enter them. The two flags choose the
// optional steps: photo opens the picker, byWeight presses the kilogram chip.
struct NewProduct
{
    QString name;
    bool byWeight;
    QString price, cost, stock;
    bool photo;
};

} // namespace

// Starts the app, so it has to run before the other steps. It leaves the shop's id, both product
// ids and the invitation code in m_walk, and stays signed in as the shop.
void MainRoad::shopRegistersAndStocks()
{
    start();
    registerAccount(m_shop);
    // A fatal assertion inside a helper returns from that helper alone, so the caller has to look
    // for the failure itself before it goes on.
    if (HasFatalFailure())
        return;
    // With no matching row, at(0) gives an undefined JSON value and the id comes out empty, which
    // the assertion below turns into a clear stop. The later queries on the shop's rows filter by
    // this id.
    m_walk.shopId =
        sql(QStringLiteral("SELECT id::text AS id FROM public.users WHERE username = $1"), {m_shop.username})
            .at(0)[QStringLiteral("id")]
            .toString();
    ASSERT_FALSE(m_walk.shopId.isEmpty());

    // The shop opens from its dashboard.
    auto *dashboard = waitForScreen<ShopDashboardScreen>(QStringLiteral("/shop/dashboard"));
    ASSERT_TRUE(dashboard);
    // The shop's name counts wherever the dashboard puts it, in the title or in another shown
    // text.
    ASSERT_TRUE(waitFor([&] { return dashboard->titleText() == m_shop.shopName || shows(m_shop.shopName); }));
    // A new shop starts closed. Waiting for that label first means the click acts on a loaded
    // dashboard and that the later "open" label is the click's own result.
    ASSERT_TRUE(waitFor([&] {
        return dashboard->statusLabel()->text() == pick(QStringLiteral("مغلق"), QStringLiteral("Fermé"));
    }));
    click(dashboard->openSwitch());
    ASSERT_TRUE(waitFor([&] {
        return dashboard->statusLabel()->text() == pick(QStringLiteral("مفتوح"), QStringLiteral("Ouvert"));
    }));
    EXPECT_TRUE(dashboard->openSwitch()->isChecked());
    // Read once, without polling: by the time the label says open, the row must already be
    // written.
    EXPECT_TRUE(sql(QStringLiteral("SELECT is_open FROM public.shops WHERE id = $1"), {m_walk.shopId})
                    .at(0)[QStringLiteral("is_open")]
                    .toBool());
    shot(QStringLiteral("01_dashboard_open"));

    // Two products: one by the piece with a photo, one by weight.
    tapNav(2);
    auto *stock = waitForScreen<ShopStockScreen>(QStringLiteral("/shop/stock"));
    ASSERT_TRUE(stock);
    // The piece costs 150 and the weighed product 400. The query further down orders by price, so
    // these prices decide which row is which; keep the piece the cheaper one. The stock of 10.5
    // checks that a fraction survives the form and the database.
    const NewProduct products[] = {
        {pick(QStringLiteral("حليب"), QStringLiteral("Lait")), false, QStringLiteral("150"),
         QStringLiteral("100"), QStringLiteral("20"), true},
        {pick(QStringLiteral("أرز"), QStringLiteral("Riz")), true, QStringLiteral("400"),
         QStringLiteral("300"), QStringLiteral("10.5"), false},
    };
    for (const NewProduct &product : products) {
        SCOPED_TRACE(product.name.toStdString());
        QPushButton *add = nullptr;
        // The button is asked for again on each poll and may be absent or hidden at first, so both
        // are tested before the click.
        ASSERT_TRUE(waitFor([&] { return (add = stock->addButton()) && add->isVisible(); }));
        click(add);
        auto *form = waitForScreen<ShopAddProductScreen>(QStringLiteral("/shop/stock/add"));
        ASSERT_TRUE(form);
        if (product.photo) {
            // The fake picker answers with whatever is stored here when it is called, so the image
            // has to be set before the photo picker is clicked.
            m_files->answer = writeImage(QStringLiteral("milk"), Qt::white);
            click(form->photoPicker());
            // The source sheet is optional here: if no gallery button shows within two seconds the
            // walk goes on, and the wait for a chosen file below decides whether the picture
            // arrived.
            if (QPushButton *gallery = nullptr;
                waitFor([&] { return (gallery = shownButton(QStringLiteral("sourceGallery"))); }, 2000))
                click(gallery);
            ASSERT_TRUE(waitFor([&] { return !form->photoPicker()->file().isEmpty(); }));
        }
        // The piece product presses no unit chip and relies on the form's initial unit, which the
        // par_unite check below confirms.
        if (product.byWeight)
            click(form->kgChip());
        type(form->nameField()->lineEdit(), product.name);
        // The figures are retyped, which empties the line first, so that a value already in the
        // field cannot run together with the typed digits.
        retype(form->priceField()->lineEdit(), product.price);
        retype(form->costField()->lineEdit(), product.cost);
        retype(form->stockField()->lineEdit(), product.stock);
        click(form->saveButton());
        ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/stock")));
        // The screen is taken from the router again, so the next turn of the loop does not depend
        // on the earlier pointer having outlived the visit to the form.
        stock = top<ShopStockScreen>();
        ASSERT_TRUE(stock);
    }
    ASSERT_TRUE(waitFor([&] { return stock->shownProducts().size() == 2; }));
    // The product list can be complete before its tiles are visible, so the prices are waited for
    // as shown text too. On failure the whole window's text is reported.
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("150 UM")) && shows(QStringLiteral("400 UM")); }))
        << shownText().toStdString();
    EXPECT_TRUE(shows(products[0].name));
    EXPECT_TRUE(shows(products[1].name));
    shot(QStringLiteral("01_stock"));
    // Ordering by price puts the 150 piece in row 0 and the 400 weighed product in row 1, and the
    // ids are kept for later steps on that basis.
    const QJsonArray rows =
        sql(QStringLiteral("SELECT id::text AS id, name_fr, name_ar, unit_type, price::float8"
                           " AS price, stock::float8 AS stock, photo_url FROM public.products"
                           " WHERE shop_id = $1 ORDER BY price"),
            {m_walk.shopId});
    ASSERT_EQ(rows.size(), 2);
    m_walk.pieceId = rows.at(0)[QStringLiteral("id")].toString();
    m_walk.weightId = rows.at(1)[QStringLiteral("id")].toString();
    EXPECT_EQ(rows.at(0)[QStringLiteral("unit_type")], QStringLiteral("par_unite"));
    EXPECT_EQ(rows.at(1)[QStringLiteral("unit_type")], QStringLiteral("par_kg"));
    // 10.5 has an exact binary form, so comparing doubles for equality is sound here.
    EXPECT_EQ(rows.at(1)[QStringLiteral("stock")].toDouble(), 10.5);
    // The row must hold a web address for the photo, not a local file path.
    EXPECT_TRUE(rows.at(0)[QStringLiteral("photo_url")].toString().startsWith(QStringLiteral("http")));
    // The single typed name is expected in name_ar in both runs, so the French run looks for
    // "Lait" there.
    EXPECT_EQ(rows.at(0)[QStringLiteral("name_ar")], products[0].name);

    // The invitation code, as the profile shows it.
    tapNav(0);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/dashboard")));
    click(shown<QWidget>(QStringLiteral("dashboardProfileButton")));
    auto *profile = waitForScreen<ShopProfileScreen>(QStringLiteral("/shop/profile"));
    ASSERT_TRUE(profile);
    // The profile screen can be current before its code has loaded, so an empty code means "not
    // yet".
    ASSERT_TRUE(waitFor([&] { return !profile->inviteCard()->code().isEmpty(); }));
    m_walk.inviteCode = profile->inviteCard()->code();
    // The pattern is anchored at both ends: KV-AB12-CD34 would pass, while lower-case letters or a
    // missing group would not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KV-[A-Z0-9]{4}-[A-Z0-9]{4}$"))
                    .match(m_walk.inviteCode)
                    .hasMatch());
    EXPECT_EQ(sql(QStringLiteral("SELECT invite_code FROM public.shops WHERE id = $1"), {m_walk.shopId})
                  .at(0)[QStringLiteral("invite_code")],
              m_walk.inviteCode);
    EXPECT_TRUE(shows(m_walk.inviteCode));

    // A transfer number where its customers pay, once the numbers' form is offered (after their read).
    ASSERT_TRUE(waitFor([&] { return profile->saveBanksButton()->isVisible(); }));
    retype(profile->bankField(QStringLiteral("bankily"))->lineEdit(), QStringLiteral("44556677"));
    click(profile->saveBanksButton());
    // Saving the numbers asks for the owner's PIN, so the row is looked for after the PIN has been
    // entered. Exactly one row must match, so a duplicate would fail as well.
    enterOwnerPin();
    ASSERT_TRUE(waitFor([&] {
        return sql(QStringLiteral(
                       "SELECT 1 FROM public.shop_bank_accounts WHERE shop_id = $1 AND bank = 'bankily'"
                       " AND number = '44556677'"),
                   {m_walk.shopId})
                   .size() == 1;
    }));
    shot(QStringLiteral("01_profile"));
}

// Needs the invitation code and shop id from the first step, and stores the customer's id for the
// later ones. It ends on the customer's shops screen with one credit request pending.
void MainRoad::customerJoinsAndAsksCredit()
{
    logout();
    registerAccount(m_customer);
    if (HasFatalFailure())
        return;
    m_walk.customerId = sql(QStringLiteral("SELECT id::text AS id FROM public.users WHERE username = $1"),
                            {m_customer.username})
                            .at(0)[QStringLiteral("id")]
                            .toString();
    // The other customer is written in before this one opens any shop, so that each later
    // expectNoBystander has real rows that could have leaked.
    seedBystander();

    // Joins by the typed code, through the shop's preview.
    tapNav(1);
    auto *shops = waitForScreen<CustomerShopsScreen>(QStringLiteral("/customer/shops"));
    ASSERT_TRUE(shops);
    click(shops->addButton());
    auto *join = waitForScreen<JoinShopScreen>(QStringLiteral("/customer/join"));
    ASSERT_TRUE(join);
    type(join->codeField()->lineEdit(), m_walk.inviteCode);
    click(join->joinButton());
    auto *preview = waitForScreen<JoinPreviewScreen>(QStringLiteral("/customer/join/preview"));
    ASSERT_TRUE(preview);
    // The preview must name the right shop before the join is confirmed, which ties the typed code
    // to m_shop.
    ASSERT_TRUE(waitFor([&] { return preview->nameLabel()->text() == m_shop.shopName; }))
        << preview->nameLabel()->text().toStdString();
    EXPECT_EQ(preview->openPill()->text(), pick(QStringLiteral("مفتوح"), QStringLiteral("Ouvert")));
    click(preview->joinButton());
    // Confirming leads back to the list, so its screen is fetched anew before the cards are
    // searched.
    shops = waitForScreen<CustomerShopsScreen>(QStringLiteral("/customer/shops"));
    ASSERT_TRUE(shops);
    ASSERT_TRUE(
        waitFor([&] { return barShown(pick(QStringLiteral("تم بنجاح"), QStringLiteral("Succès"))); }));
    CustomerShopCard *card = nullptr;
    ASSERT_TRUE(waitFor([&] { return (card = shops->cardOf(m_walk.shopId)) != nullptr; }));
    EXPECT_TRUE(shows(m_shop.shopName));
    // One membership row is required: a join that wrote nothing fails, and so does one that wrote
    // two.
    EXPECT_EQ(sql(QStringLiteral("SELECT joined_via FROM public.shop_customers WHERE shop_id = $1"
                                 " AND customer_id = $2"),
                  {m_walk.shopId, m_walk.customerId})
                  .size(),
              1);

    // Asks for a credit book from the shop's catalogue.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 12));
    auto *catalog = waitForScreen<CustomerCatalogScreen>(QStringLiteral("/customer/catalog"));
    ASSERT_TRUE(catalog);
    QPushButton *request = nullptr;
    // The button is waited for because the catalogue's header can show later than its route.
    ASSERT_TRUE(waitFor([&] { return (request = shownButton(QStringLiteral("headerRequestCredit"))); }));
    click(request);
    ASSERT_TRUE(waitFor([&] {
        return barShown(pick(QStringLiteral("تم إرسال طلب دفتر الدين"),
                             QStringLiteral("Demande de carnet de dette envoyée")));
    }));
    expectNoBystander();
    shot(QStringLiteral("02_catalog"));
    // This pending request of kind "open" is what shopGrantsCredit looks for and approves.
    EXPECT_EQ(
        sql(QStringLiteral("SELECT 1 FROM public.credit_requests WHERE shop_id = $1 AND customer_id = $2"
                           " AND kind = 'open' AND status = 'pending'"),
            {m_walk.shopId, m_walk.customerId})
            .size(),
        1);
    click(catalog->header()->backButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/customer/shops")));
}

// Runs in two sessions: the shop approves the request with a limit and an expiry, then the
// customer signs in and reads the result. The customer is still signed in at the end.
void MainRoad::shopGrantsCredit()
{
    logout();
    signIn(m_shop.username);
    if (HasFatalFailure())
        return;
    tapNav(3);
    auto *clients = waitForScreen<ShopClientsScreen>(QStringLiteral("/shop/clients"));
    ASSERT_TRUE(clients);
    // The request and the customer's card both shown (the tile opens the customer's page from the
    // loaded list), then found again and tapped at once.
    PendingRequestTile *tile = nullptr;
    // The tile is reset on each call, so a pointer from an earlier poll, whose widget may be gone
    // since, is not carried over.
    const auto requestShown = [&] {
        tile = nullptr;
        for (auto *t : clients->findChildren<PendingRequestTile *>())
            if (t->isVisible() && t->customerId() == m_walk.customerId)
                tile = t;
        return tile != nullptr && clients->cardOf(m_walk.customerId) != nullptr;
    };
    ASSERT_TRUE(waitFor(requestShown));
    EXPECT_TRUE(shows(m_customer.name));
    shot(QStringLiteral("03_clients_request"));
    ASSERT_TRUE(waitFor(requestShown));
    click(tile);
    auto *detail = waitForScreen<ShopClientDetailScreen>(QStringLiteral("/shop/clients/detail"));
    ASSERT_TRUE(detail);
    // The same button is pressed further down to grant the book, so its label must first say that
    // it approves.
    ASSERT_TRUE(waitFor([&] {
        return detail->creditPanel()->primaryButton()->text() ==
               pick(QStringLiteral("موافقة"), QStringLiteral("Approuver"));
    }));
    retype(detail->creditPanel()->limitField()->lineEdit(), QStringLiteral("5000"));
    // The date the dialog offers is accepted as it is. The test then compares the stored expiry
    // with the panel's own value, so it depends on no fixed calendar day.
    click(detail->creditPanel()->expiryButton());
    QPushButton *ok = nullptr;
    ASSERT_TRUE(waitFor([&] { return (ok = shownButton(QStringLiteral("expiryOk"))); }));
    click(ok);
    ASSERT_TRUE(waitFor([&] { return detail->creditPanel()->expiry().has_value(); }));
    click(detail->creditPanel()->primaryButton());
    // Both conditions are needed: the book is on and the screen has finished its work, so the rows
    // read next are settled.
    ASSERT_TRUE(waitFor([&] { return detail->creditEnabled() && !detail->isBusy(); }));
    const QJsonArray book =
        sql(QStringLiteral("SELECT credit_enabled, credit_limit::float8 AS credit_limit,"
                           " credit_expiry::text AS credit_expiry FROM public.shop_customers"
                           " WHERE shop_id = $1 AND customer_id = $2"),
            {m_walk.shopId, m_walk.customerId});
    ASSERT_EQ(book.size(), 1);
    EXPECT_TRUE(book.at(0)[QStringLiteral("credit_enabled")].toBool());
    EXPECT_EQ(book.at(0)[QStringLiteral("credit_limit")].toDouble(), 5000);
    EXPECT_EQ(book.at(0)[QStringLiteral("credit_expiry")].toString(),
              detail->creditPanel()->expiry()->toString(Qt::ISODate));
    // The query has no order and reads row 0, which works because this customer has made a single
    // request.
    EXPECT_EQ(sql(QStringLiteral("SELECT status FROM public.credit_requests WHERE customer_id = $1"),
                  {m_walk.customerId})
                  .at(0)[QStringLiteral("status")],
              QStringLiteral("approved"));
    shot(QStringLiteral("03_client_detail"));

    // The customer finds the book open with its limit.
    logout();
    signIn(m_customer.username);
    if (HasFatalFailure())
        return;
    tapNav(1);
    auto *shops = waitForScreen<CustomerShopsScreen>(QStringLiteral("/customer/shops"));
    ASSERT_TRUE(shops);
    CustomerShopCard *card = nullptr;
    // The wait also requires the limit label, which may be null, because the next check
    // dereferences it.
    ASSERT_TRUE(waitFor([&] { return (card = shops->cardOf(m_walk.shopId)) && card->limitLabel(); }));
    // The expected text is plain, so the label goes through Bidi::strip first. In French it reads
    // "Limite de crédit: 5000 UM".
    EXPECT_EQ(Bidi::strip(card->limitLabel()->text()),
              pick(QStringLiteral("حد الدين المسموح"), QStringLiteral("Limite de crédit")) +
                  QStringLiteral(": 5000 UM"));
    EXPECT_TRUE(card->creditOn());
    expectNoBystander();
    shot(QStringLiteral("03_customer_book"));
}

} // namespace e2e
