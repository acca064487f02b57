/*
 * Checks the top customers and top products screens against ranking procedures replaced in the
 * database. SetUp() installs the replacements and the routes; open() then pushes a screen and
 * waits until it has loaded and its request is in the log. Tests compare the logged arguments with
 * the chosen period and filters, and the row labels with the canned rows. The log grows through a
 * whole test, so call indexes and expected counts run on across screens and reloads.
 */
#include "money_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "presentation/screens/shop/ranking_screen.h"
#include "presentation/screens/shop/shop_top_customers_screen.h"
#include "presentation/screens/shop/shop_top_products_screen.h"
#include "presentation/widgets/common/product_thumb.h"
#include "presentation/widgets/common/user_avatar.h"

#include "core/theme/app_theme.h"

#include "kit/lazy_list.h"

#include <QJsonDocument>
#include <QLabel>

namespace moneytest {
namespace {

// The ranking procedures are wrapped so each call is logged with its arguments and answers
// canned rows chosen by the payment filter ("cash" answers late, kind "offline" fails). The bounds
// are logged in UTC: local midnight here (+04:00) is 20:00 UTC the day before.
constexpr const char *kWrapRankings = R"sql(
create table public.rpc_calls (n serial, body text);
create function public.utc_minute(t timestamptz) returns text language sql immutable
    as $$ select to_char(t at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI') $$;
grant insert on public.rpc_calls to authenticated;
grant usage on sequence public.rpc_calls_n_seq to authenticated;
alter function public.top_customers_by_purchases(timestamptz, timestamptz, text, text, integer)
    rename to real_top_customers;
create function public.top_customers_by_purchases(p_start timestamptz, p_end timestamptz, p_payment text default 'all',
                                                  p_kind text default 'all', p_limit integer default 50)
returns json language plpgsql volatile as $$
begin
    insert into public.rpc_calls (body) values (json_build_object('p_start', public.utc_minute(p_start), 'p_end', public.utc_minute(p_end),
        'p_payment', p_payment, 'p_kind', p_kind, 'p_limit', p_limit)::text);
    if p_kind = 'offline' then raise exception 'ranking_failed'; end if;
    if p_payment = 'cash' then
        perform pg_sleep(1);
        return '[{"customer_name": "Lent", "total_purchases": 1, "orders_count": 1}]'::json;
    end if;
    if p_payment = 'credit' then
        return '[{"customer_name": "Crédit", "total_purchases": 2, "orders_count": 2}]'::json;
    end if;
    return '[{"customer_name": "Amina", "total_purchases": 15000, "orders_count": 1200, "is_offline": false},
             {"customer_name": "", "total_purchases": 900, "orders_count": 4, "is_offline": true},
             {"customer_name": "Sidi", "total_purchases": 500, "orders_count": 3},
             {"customer_name": "Moussa Ould Ahmed Ould Mohamed Lemine Ould Sidi Mahmoud", "total_purchases": 10,
              "orders_count": 1, "is_offline": true}]'::json;
end $$;
grant execute on function public.top_customers_by_purchases(timestamptz, timestamptz, text, text, integer)
    to authenticated;
alter function public.top_products_by_sales(timestamptz, timestamptz, text, integer) rename to real_top_products;
create function public.top_products_by_sales(p_start timestamptz, p_end timestamptz, p_payment text default 'all',
                                             p_limit integer default 50)
returns json language plpgsql volatile as $$
begin
    insert into public.rpc_calls (body) values (json_build_object('p_start', public.utc_minute(p_start), 'p_end', public.utc_minute(p_end),
        'p_payment', p_payment, 'p_limit', p_limit)::text);
    return '[{"product_id": null, "name_ar": "", "name_fr": "Riz", "total_qty": 2.5, "total_amount": 1200,
              "orders_count": 3},
             {"product_id": null, "name_ar": "زيت", "name_fr": "", "total_qty": 4, "total_amount": 800,
              "orders_count": 2}]'::json;
end $$;
grant execute on function public.top_products_by_sales(timestamptz, timestamptz, text, integer) to authenticated;
)sql";

// Adds the wrapped procedures and the two ranking routes to the money fixture, with helpers to
// read the call log and the labels of a row.
class RankingsTest : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        // The script creates its table and functions unconditionally and renames the real ones, so
        // it needs a database where it has not run yet. It must also come before a ranking screen
        // opens, or that request would reach the real procedure and go unlogged.
        su(QString::fromUtf8(kWrapRankings));
        QList<kit::RoutePage> pages{
            {QStringLiteral("/home"),
             [](const QVariant &) { return new QLabel(QStringLiteral("home")); },
             {},
             {}},
            {QStringLiteral("/shop/top-customers"),
             [this](const QVariant &) { return new ShopTopCustomersScreen(session()); },
             {},
             {}},
            {QStringLiteral("/shop/top-products"),
             [this](const QVariant &) { return new ShopTopProductsScreen(session()); },
             {},
             {}}};
        router.setPages(pages);
        openOnly(QStringLiteral("/home"));
    }
    // expectedCalls is the length of the log since SetUp(), not the calls of this screen: a second
    // screen opened in the same test passes 2. Both conditions are awaited, so the rows and the
    // logged arguments can be read straight away. Answers nullptr if the page or the request does
    // not come.
    template<typename S> S *open(const QString &route, int expectedCalls)
    {
        push(route);
        auto *s = screen<S>();
        if (!s || !waitFor([&] { return !s->isLoading() && calls().size() == expectedCalls; }))
            return nullptr;
        return s;
    }
    QJsonArray calls() { return su(QStringLiteral("select body from public.rpc_calls order by n")); }
    // The log holds the arguments as JSON text inside a JSON row, so the body is taken out as a
    // string and parsed a second time. An index past the end gives an empty object, which fails
    // the comparison instead of crashing.
    QJsonObject call(int i)
    {
        return QJsonDocument::fromJson(
                   calls().at(i).toObject().value(QStringLiteral("body")).toString().toUtf8())
            .object();
    }
    static QString rowText(RankingScreen *s, int row, const QString &name)
    {
        return textIn(s->list()->rowWidget(row), name);
    }
};

TEST_F(RankingsTest, OpensOnThisMonthAndShowsRowsInTheirOrderWithRanksAndFallbacks)
{
    // The clock is fixed before the screen opens because the default period is worked out from
    // today.
    clock.setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    auto *s = open<ShopTopCustomersScreen>(QStringLiteral("/shop/top-customers"), 1);
    ASSERT_NE(s, nullptr);
    // The month starts on 1 March at 00:00 local, which is 28 February 20:00 UTC. The end is 16
    // March 00:00 local, or 15 March 20:00 UTC, so today is covered to its last minute.
    const QJsonObject expected{{"p_start", "2026-02-28T20:00"},
                               {"p_end", "2026-03-15T20:00"},
                               {"p_payment", "all"},
                               {"p_kind", "all"},
                               {"p_limit", 50}};
    EXPECT_EQ(call(0), expected);
    EXPECT_EQ(s->periodLabel()->text(), QStringLiteral("Ce mois-ci"));
    EXPECT_FALSE(s->resetButton()->isVisible());
    ASSERT_EQ(s->rows().size(), 4);
    // 1200 orders shorten to 1.2K and an amount of 15000 to 15K. The word after the dot follows
    // is_offline: false gives "app", true gives "local".
    EXPECT_EQ(rowText(s, 0, QStringLiteral("rankingDetail")), QStringLiteral("1.2K commandes · app"));
    EXPECT_EQ(Bidi::strip(rowText(s, 0, QStringLiteral("rankingAmount"))), QStringLiteral("15K UM"));
    // The second canned row has an empty customer name, so the general word for a customer takes
    // its place.
    EXPECT_EQ(rowText(s, 1, QStringLiteral("rankingName")), QStringLiteral("Client"));
    EXPECT_EQ(rowText(s, 1, QStringLiteral("rankingDetail")), QStringLiteral("4 commandes · local"));
    // Rows 2 and 3 sit on either side of a boundary: the third place still has the accent colour,
    // the fourth is faint. The rank shown is the row index plus one.
    struct Case
    {
        int row;
        QColor colour;
    } ranks[] = {{2, AppTheme::accentText()}, {3, AppTheme::inkFaint()}};
    for (const Case &c : ranks) {
        auto *rank = s->list()->rowWidget(c.row)->findChild<QLabel *>(QStringLiteral("rankingRank"));
        ASSERT_NE(rank, nullptr);
        EXPECT_EQ(rank->text(), QString::number(c.row + 1));
        EXPECT_TRUE(rank->styleSheet().contains(c.colour.name())) << c.row;
    }
    auto *avatar = s->list()->rowWidget(1)->findChild<UserAvatar *>(QStringLiteral("rankingAvatar"));
    ASSERT_NE(avatar, nullptr);
    // The canned rows carry no photo, so the avatar must cope without an address.
    EXPECT_TRUE(avatar->photoUrl().isEmpty());
    shot(QStringLiteral("top_customers_fr"));

    // A picked period shows its days and a way back; the marked chip reloads when tapped again.
    s->setRange(QDate(2026, 2, 1), QDate(2026, 2, 10));
    ASSERT_TRUE(waitFor([&] { return !s->isLoading() && calls().size() == 2; }));
    // 1 February 00:00 local is 31 January 20:00 UTC.
    EXPECT_EQ(call(1).value(QStringLiteral("p_start")).toString(), QStringLiteral("2026-01-31T20:00"));
    // The last picked day counts in full: the bound is 11 February 00:00 local, while the label
    // below still names the 10th.
    EXPECT_EQ(call(1).value(QStringLiteral("p_end")).toString(), QStringLiteral("2026-02-10T20:00"));
    EXPECT_EQ(s->periodLabel()->text(), QStringLiteral("1/2/2026 → 10/2/2026"));
    EXPECT_TRUE(s->resetButton()->isVisible());
    // "all" is already the chosen payment, so this tap changes no filter, yet it must send a third
    // request, and with the picked period rather than the default one.
    click(s->chip(ShopTopCustomersScreen::Payment, QStringLiteral("all")));
    ASSERT_TRUE(waitFor([&] { return !s->isLoading() && calls().size() == 3; }));
    EXPECT_EQ(call(2).value(QStringLiteral("p_start")).toString(), QStringLiteral("2026-01-31T20:00"));
    // The reset sends a request of its own, the fourth, with the bounds of the current month
    // again.
    click(s->resetButton());
    ASSERT_TRUE(waitFor([&] { return !s->isLoading() && calls().size() == 4; }));
    EXPECT_EQ(call(3).value(QStringLiteral("p_start")).toString(), QStringLiteral("2026-02-28T20:00"));
    EXPECT_EQ(s->periodLabel()->text(), QStringLiteral("Ce mois-ci"));
    EXPECT_FALSE(s->resetButton()->isVisible());

    // A failed request keeps the rows shown, without a message.
    bars.clear();
    // The wait counts answers and not logged calls: the exception raised for "offline" also rolls
    // back the log insert made in the same call, so the log stays at 4. A failed load still counts
    // as answered.
    const int answered = s->answeredLoads();
    click(s->chip(ShopTopCustomersScreen::Kind, QStringLiteral("offline")));
    ASSERT_TRUE(waitFor([&] { return s->answeredLoads() == answered + 1; }));
    EXPECT_FALSE(s->isLoading());
    // The four rows come from the reset's load, so they prove that the failure did not empty the
    // list.
    EXPECT_EQ(s->rows().size(), 4);
    // The bars were cleared before the tap, so an empty list here means the failure itself raised
    // none.
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(RankingsTest, AStaleAnswerNeverReplacesTheNewerFiltersRows)
{
    // The clock is left alone here, as no bounds are compared.
    auto *s = open<ShopTopCustomersScreen>(QStringLiteral("/shop/top-customers"), 1);
    ASSERT_NE(s, nullptr);
    click(s->chip(ShopTopCustomersScreen::Payment, QStringLiteral("cash")));
    ASSERT_TRUE(waitFor([&] { return calls().size() == 2; }));
    click(s->chip(ShopTopCustomersScreen::Payment, QStringLiteral("credit")));
    // The first load shows four rows, so a single row means that a filtered answer has been taken
    // over. "cash" and "credit" both answer with one row, which is why the name is checked next.
    ASSERT_TRUE(waitFor([&] { return !s->isLoading() && s->rows().size() == 1; }));
    EXPECT_EQ(s->rows().first().customerName(), QStringLiteral("Crédit"));
    // The late "cash" answer arrives after; it changes nothing.
    ASSERT_TRUE(waitFor([&] { return s->answeredLoads() == 3; }, 10000));
    // The three answers are the first load, "cash" and "credit". The counter includes an answer
    // whose rows are dropped, which is what makes it possible to wait for the outdated one and
    // then look again.
    EXPECT_EQ(s->rows().first().customerName(), QStringLiteral("Crédit"));
    EXPECT_FALSE(s->isLoading());
}

TEST_F(RankingsTest, ProductsFallBackToTheOtherNameAndShowTheStockIcon)
{
    clock.setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    auto *s = open<ShopTopProductsScreen>(QStringLiteral("/shop/top-products"), 1);
    ASSERT_NE(s, nullptr);
    // The products procedure has no customer kind, so four arguments are expected instead of five.
    const QJsonObject expected{{"p_start", "2026-02-28T20:00"},
                               {"p_end", "2026-03-15T20:00"},
                               {"p_payment", "all"},
                               {"p_limit", 50}};
    EXPECT_EQ(call(0), expected);
    ASSERT_EQ(s->rows().size(), 2);
    // This row has no Arabic name, but the screen is in French and takes the French one directly;
    // the fallback is tested by the next row.
    EXPECT_EQ(rowText(s, 0, QStringLiteral("rankingName")), QStringLiteral("Riz"));
    // A fractional quantity keeps its decimals.
    EXPECT_EQ(rowText(s, 0, QStringLiteral("rankingDetail")), QStringLiteral("Qté : 2.5 · 3 commandes"));
    EXPECT_EQ(rowText(s, 1, QStringLiteral("rankingName")), QStringLiteral("زيت")) << "French empty: Arabic";
    auto *thumb = s->list()->rowWidget(0)->findChild<ProductThumb *>();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->size(), QSize(44, 44));
    // The canned products have a null product_id, so there is no picture to show and the icon has
    // to stand in at the same fixed size.
    EXPECT_EQ(thumb->image(), nullptr);
    EXPECT_TRUE(thumb->icon()->isVisible());
    shot(QStringLiteral("top_products_fr"));
}

TEST_F(RankingsTest, ArabicScreens)
{
    // The language is set before the first screen opens, so its labels are built in Arabic from
    // the start.
    language(QStringLiteral("ar"));
    auto *c = open<ShopTopCustomersScreen>(QStringLiteral("/shop/top-customers"), 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->periodLabel()->text(), QStringLiteral("هذا الشهر"));
    // The same row with the empty name as in the French test, now with the Arabic word for a
    // customer.
    EXPECT_EQ(rowText(c, 1, QStringLiteral("rankingName")), QStringLiteral("زبون"));
    EXPECT_EQ(rowText(c, 1, QStringLiteral("rankingDetail")), QStringLiteral("4 طلب · محلي"));
    // The chip's own spelling, not the receipt's "نقدًا".
    EXPECT_EQ(c->chip(ShopTopCustomersScreen::Payment, QStringLiteral("cash"))->text(),
              QStringLiteral("نقداً"));
    shot(QStringLiteral("top_customers_ar"));
    // The customers' request is still in the log, so the products' request is the second.
    auto *p = open<ShopTopProductsScreen>(QStringLiteral("/shop/top-products"), 2);
    ASSERT_NE(p, nullptr);
    // The fallback works in the other direction here: the first product has only a French name.
    EXPECT_EQ(rowText(p, 0, QStringLiteral("rankingName")), QStringLiteral("Riz")) << "Arabic empty: French";
    // A whole quantity is written without decimals, 4 and not 4.0.
    EXPECT_EQ(rowText(p, 1, QStringLiteral("rankingDetail")), QStringLiteral("الكمية: 4 · 2 طلب"));
    shot(QStringLiteral("top_products_ar"));
}

} // namespace
} // namespace moneytest
