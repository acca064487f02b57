// The counter: the shop records an offline customer with a credit book, sells to it on credit
// and to a walk-in buyer at the point of sale.
#include "main_road.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/clients_add_dialog.h"
#include "presentation/screens/shop/clients_offline_card.h"
#include "presentation/screens/shop/clients_screen.h"
#include "presentation/screens/shop/offline_detail_screen.h"
#include "presentation/screens/shop/shop_pos_screen.h"
#include "presentation/screens/shop/shop_sell_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/kv_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

namespace e2e {

namespace {

// Ticks a row's check box, where a person taps.
void tick(QListView *list, int row)
{
    // The position of the box is worked out by the list's own style, from an option filled like
    // the one used to draw the row. The rectangle given is in viewport coordinates, so the result
    // is too, and the click goes to the viewport.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(list->model()->index(row, 0));
    // Without this feature the style reserves no room for a check box, and the rectangle returned
    // would not point at one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

// Returns the first row whose name matches, or -1. The name is the first line of the row's text,
// passed through Bidi::strip; the name searched for is compared as given, so callers pass it
// plain. Returning -1 lets it serve inside a wait while the list is still filling.
int rowNamed(QListView *list, const QString &name)
{
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (Bidi::strip(list->model()->index(row, 0).data().toString().section(u'\n', 0, 0)) == name)
            return row;
    return -1;
}

} // namespace

void MainRoad::shopSellsAtTheCounter()
{
    logout();
    signIn(m_shop.username);
    if (HasFatalFailure())
        return;
    const QString offlineName = pick(QStringLiteral("فاطمة"), QStringLiteral("Fatou"));

    // An offline customer, with a book of 3000.
    tapNav(3);
    auto *clients = waitForScreen<ShopClientsScreen>(QStringLiteral("/shop/clients"));
    ASSERT_TRUE(clients);
    click(clients->tabButton(1));
    // The add button belongs to the offline tab, so its showing tells that the tab has changed.
    ASSERT_TRUE(waitFor([&] { return clients->addButton()->isVisible(); }));
    click(clients->addButton());
    ClientsAddDialog *add = nullptr;
    ASSERT_TRUE(waitFor([&] { return (add = shown<ClientsAddDialog>()) != nullptr; }));
    type(add->nameField()->lineEdit(), offlineName);
    type(add->phoneField()->lineEdit(), QStringLiteral("22 11 00 99"));
    click(add->saveButton());
    OfflineClientCard *offlineCard = nullptr;
    ASSERT_TRUE(waitFor([&] { return (offlineCard = shown<OfflineClientCard>()) != nullptr; }));
    EXPECT_TRUE(shows(offlineName));
    EXPECT_FALSE(shows(bystanderName())) << "app customers stay on their own tab";
    shot(QStringLiteral("06_offline_clients"));
    // The card is looked up again just before the tap, in case the list has replaced its cards
    // since the first wait.
    ASSERT_TRUE(waitFor([&] { return (offlineCard = shown<OfflineClientCard>()) != nullptr; }));
    click(offlineCard);
    auto *detail = waitForScreen<ShopOfflineDetailScreen>(QStringLiteral("/shop/clients/offline-detail"));
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitFor([&] { return !detail->isLoading() && detail->limitField()->isVisible(); }));
    retype(detail->limitField()->lineEdit(), QStringLiteral("3000"));
    click(detail->expiryButton());
    QPushButton *ok = nullptr;
    // The date offered by the picker is accepted as it stands. The walk asks for some expiry, not
    // a given one, and the query below likewise tests only that it is not null.
    ASSERT_TRUE(waitFor([&] { return (ok = shownButton(QStringLiteral("expiryOk"))); }));
    click(ok);
    ASSERT_TRUE(waitFor([&] { return detail->expiry().has_value(); }));
    click(detail->saveButton());
    // One row comes back only when the name, the limit, the expiry and the enabled credit are all
    // stored. Nothing in the walk switches credit on by hand: saving the limit and expiry must do
    // it.
    ASSERT_TRUE(waitFor([&] {
        return sql(QStringLiteral(
                       "SELECT 1 FROM public.offline_customers WHERE shop_id = $1 AND name = $2"
                       " AND credit_enabled AND credit_limit = 3000 AND credit_expiry IS NOT NULL"),
                   {m_walk.shopId, offlineName})
                   .size() == 1;
    }));
    // The row can be in the database before the screen has finished its save, so leaving waits for
    // the screen as well.
    ASSERT_TRUE(waitFor([&] { return !detail->isSaving(); }));
    click(detail->header()->backButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/clients")));

    // The point of sale: two milks on the offline customer's book, then a kilo of rice for cash to
    // a walk-in buyer.
    struct Sale
    {
        // The object name of the button that picks the kind of buyer. It also selects the branch
        // in the loop and names the trace and the screenshot.
        const char *buyerButton;
        QString product;
        // Null leaves the payment mode as the screen proposes it, which for the walk-in buyer must
        // end in a sale with no credit.
        const char *modeChip;
    };
    const Sale sales[] = {
        {"posOffline", pick(QStringLiteral("حليب"), QStringLiteral("Lait")), "posChip_debt"},
        {"posAnonymous", pick(QStringLiteral("أرز"), QStringLiteral("Riz")), nullptr},
    };
    tapNav(5);
    auto *hub = waitForScreen<ShopPosScreen>(QStringLiteral("/shop/pos"));
    ASSERT_TRUE(hub);
    // Position 0 on the hub opens the sale screen.
    click(hub->cards().at(0));
    auto *sell = waitForScreen<ShopSellScreen>(QStringLiteral("/shop/sell"));
    ASSERT_TRUE(sell);
    for (const Sale &sale : sales) {
        SCOPED_TRACE(sale.buyerButton);
        // The clear button is clicked only when the screen reports a buyer of one of its three
        // kinds, so the same loop serves a fresh screen and one where the last buyer is still set.
        if (sell->anonymous() || sell->offlineCustomer() || sell->client())
            click(waitShown<QToolButton>(QStringLiteral("posClearBuyer")));
        QPushButton *buyer = nullptr;
        ASSERT_TRUE(waitFor([&] { return (buyer = shownButton(QString::fromLatin1(sale.buyerButton))); }));
        click(buyer);
        // An offline sale needs a person chosen from a list; the anonymous one is settled by the
        // button alone.
        if (QLatin1String(sale.buyerButton) == QLatin1String("posOffline")) {
            QListView *list = nullptr;
            ASSERT_TRUE(waitFor([&] { return (list = shown<QListView>(QStringLiteral("posOfflineList"))); }));
            const int row = rowNamed(list, offlineName);
            ASSERT_GE(row, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 0)).center());
            ASSERT_TRUE(waitFor([&] { return sell->offlineCustomer().has_value(); }));
        } else {
            ASSERT_TRUE(waitFor([&] { return sell->anonymous(); }));
        }
        click(waitShown<QPushButton>(QStringLiteral("posBrowse")));
        QListView *products = nullptr;
        ASSERT_TRUE(waitFor([&] { return (products = shown<QListView>(QStringLiteral("posProductList"))); }));
        // The products are read as the sale screen opens: the open sheet fills when they come.
        int row = -1;
        ASSERT_TRUE(waitFor([&] { return (row = rowNamed(products, sale.product)) >= 0; }));
        tick(products, row);
        QPushButton *take = shownButton(QStringLiteral("posAddSelection"));
        // The button may be missing or still disabled until the tick is taken in, so both are
        // tested before the click.
        ASSERT_TRUE(take && take->isEnabled());
        click(take);
        ASSERT_TRUE(waitFor([&] { return sell->lines().size() == 1; }));
        // A ticked product enters with quantity 1. One press of plus makes it 2, and 2 × 150 gives
        // the 300 UM awaited. The rice stays at one kilo, 400.
        if (QLatin1String(sale.buyerButton) == QLatin1String("posOffline")) {
            click(waitShown<QToolButton>(QStringLiteral("posLinePlus")));
            ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("300 UM")); }))
                << shownText().toStdString();
        }
        if (sale.modeChip)
            click(waitShown<QPushButton>(QString::fromLatin1(sale.modeChip)));
        shot(QStringLiteral("06_sell_") + QString::fromLatin1(sale.buyerButton));
        const qsizetype bars = m_bars.size();
        click(sell->saveButton());
        // Both conditions matter: the bar tells the outcome, and the end of saving tells that the
        // screen can take the next sale.
        ASSERT_TRUE(waitFor([&] { return m_bars.size() > bars && !sell->saving(); }));
        EXPECT_EQ(m_bars.last().second,
                  pick(QStringLiteral("تم تسجيل البيع"), QStringLiteral("Vente enregistrée")));
        // The next pass expects exactly one line after its own tick, so the lines of this sale
        // must be gone first.
        ASSERT_TRUE(waitFor([&] { return sell->lines().isEmpty(); }));
    }
    // The filter on is_manual leaves out the order of 700 made in the app, and ordering by total
    // puts the milk sale (300) at 0 and the rice sale (400) at 1.
    const QJsonArray sold =
        sql(QStringLiteral("SELECT total::float8 AS total, credit_amount::float8 AS credit,"
                           " offline_customer_id IS NOT NULL AS offline, customer_id IS NULL AS"
                           " nobody, status FROM public.orders WHERE shop_id = $1 AND is_manual"
                           " ORDER BY total"),
            {m_walk.shopId});
    ASSERT_EQ(sold.size(), 2);
    EXPECT_EQ(sold.at(0)[QStringLiteral("total")].toDouble(), 300);
    // Credit equal to the total means the whole sale went on the book, with nothing paid at the
    // counter.
    EXPECT_EQ(sold.at(0)[QStringLiteral("credit")].toDouble(), 300);
    EXPECT_TRUE(sold.at(0)[QStringLiteral("offline")].toBool());
    EXPECT_EQ(sold.at(1)[QStringLiteral("total")].toDouble(), 400);
    EXPECT_EQ(sold.at(1)[QStringLiteral("credit")].toDouble(), 0);
    // A walk-in sale carries neither an app customer nor an offline one, so both columns are
    // checked.
    EXPECT_TRUE(sold.at(1)[QStringLiteral("nobody")].toBool());
    EXPECT_FALSE(sold.at(1)[QStringLiteral("offline")].toBool());
    // The debt is kept in a table of its own, apart from the order's credit_amount; the two must
    // give the same 300.
    EXPECT_EQ(
        number(QStringLiteral("SELECT sum(amount)::float8 FROM public.offline_debts WHERE shop_id = $1"),
               {m_walk.shopId}),
        300);
    // Stock: 20 - 2 (order) - 2 (sale) milks; 10.5 - 1 - 1 kilos of rice.
    EXPECT_EQ(
        number(QStringLiteral("SELECT stock::float8 FROM public.products WHERE id = $1"), {m_walk.pieceId}),
        16);
    // Halves such as 8.5 are exact in binary floating point, so plain equality holds here.
    EXPECT_EQ(
        number(QStringLiteral("SELECT stock::float8 FROM public.products WHERE id = $1"), {m_walk.weightId}),
        8.5);
}

} // namespace e2e
