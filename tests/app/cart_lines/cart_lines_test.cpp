// The customer's cart rules without a screen: steps within the stock, the add sheet's one more,
// the warnings against the live catalogue, keeping the lines in line with it, totals and the book.
#include "presentation/controllers/customer/cart_lines.h"

#include <QJsonObject>

#include "product_rows.h"

#include <gtest/gtest.h>

namespace {

using testsupport::dec;

// The unit and `extra` decide the step a product is sold by in these tests: whole pieces, halves
// with sell_by_half, or quarters for par_kg.
ProductModel product(const QString &id, const QString &unit, double price, double stock,
                     const QJsonObject &extra = {})
{
    return testsupport::productRow(id, unit, price, stock, extra);
}

// Later keys replace the base ones, so `extra` can turn a plain member into one with a credit book
// in a chosen state.
ShopCustomerModel membership(const QJsonObject &extra)
{
    QJsonObject row{{"id", "m-1"},
                    {"shop_id", "shop-a"},
                    {"customer_id", "c-1"},
                    {"joined_via", "qr"},
                    {"joined_at", "2026-01-05T08:00:00Z"},
                    {"name", "Client"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return ShopCustomerModel::fromMap(row);
}

// Gives the quantities as text in cart order, so one list comparison checks the amounts, the
// number of lines and their order.
QStringList quantities(const CartLines &cart)
{
    QStringList out;
    for (const CartItem &line : cart.lines())
        out << line.quantity().toString();
    return out;
}

TEST(CartLinesTest, StepsStayWithinTheStockAndNeverBelowOneStep)
{
    // 'p' one step more (false answered as '!'), 'm' one step less, 'a' the add sheet's one more.
    const struct
    {
        const char *what;
        ProductModel product;
        const char *start;
        const char *presses;
        // Quantities once the last press is done; a refused press must leave the quantity as it
        // was, not move it to the nearest allowed value.
        QStringList after;
        // One mark per press, '.' for accepted and '!' for refused, so the string has the same
        // length as `presses`.
        const char *refused;
    } cases[] = {
        {"pieces up to the stock, equal allowed",
         product("riz", "par_unite", 100, 3),
         "2",
         "pp",
         {"3"},
         ".!"},
        {"by weight in quarters", product("sucre", "par_kg", 25, 1), "0.5", "ppp", {"1"}, "..!"},
        {"by halves", product("pain", "par_unite", 10, 2, {{"sell_by_half", true}}), "1", "pm", {"1"}, ".."},
        {"never below one step", product("sucre", "par_kg", 25, 1), "0.5", "mmm", {"0.25"}, "..."},
        {"a whole piece never goes to 0", product("lait", "par_unite", 12, 5), "1", "m", {"1"}, "."},
        {"the sheet adds one and keeps the chosen quantity",
         product("lait", "par_unite", 12, 5),
         "3",
         "a",
         {"4"},
         "."},
        {"the sheet stops at the stock", product("riz", "par_unite", 100, 3), "3", "a", {"3"}, "!"},
        {"the sheet adds one kilo by weight",
         product("sucre", "par_kg", 25, 1.5),
         "0.25",
         "aa",
         {"1.25"},
         ".!"},
    };
    // By weight, 0.5 goes to 0.75 and 1, and the third press would make 1.25 against a stock of 1.
    // From the sheet, 0.25 goes to 1.25, and the next whole kilo would make 2.25 against 1.5, so
    // the quantity stays at 1.25.
    for (const auto &row : cases) {
        CartLines cart;
        cart.put(row.product, dec(row.start));
        QString refused;
        for (const char press : std::string_view(row.presses)) {
            // Copied again before each press, so that plus and minus receive the line as the
            // previous press left it and not the starting quantity.
            const CartItem line = cart.lines().first();
            bool ok = true;
            if (press == 'p')
                ok = cart.plus(line, row.product);
            else if (press == 'm')
                cart.minus(line);
            else
                ok = cart.addOne(row.product);
            // Minus reports nothing, so `ok` stays true for it. That is why three presses at the
            // lowest step read as "..." although the quantity stops at 0.25.
            refused += ok ? u'.' : u'!';
        }
        EXPECT_EQ(quantities(cart), row.after) << row.what;
        EXPECT_EQ(refused, QString::fromLatin1(row.refused)) << row.what;
    }
}

TEST(CartLinesTest, PlusChecksTheLiveStockElseTheLinesOwn)
{
    const ProductModel rice = product("riz", "par_unite", 100, 3);
    CartLines cart;
    // The line starts at the full stock of its own snapshot, so any further step has to be
    // justified by the live product.
    cart.put(rice, dec("3"));
    EXPECT_TRUE(cart.plus(cart.lines().first(), product("riz", "par_unite", 100, 5)))
        << "the live stock grew";
    EXPECT_EQ(quantities(cart), QStringList{"4"});
    EXPECT_EQ(cart.lines().first().unitPrice(), dec("100")) << "the line keeps its price";
    // The line holds 4 and its snapshot still says 3, so a step to 5 is refused. Had the earlier
    // plus copied the live stock of 5 into the line, this step would pass.
    EXPECT_FALSE(cart.plus(cart.lines().first(), std::nullopt)) << "gone: its own stock (3) bounds it";
    // The bound stops further steps but does not pull the quantity back down to 3.
    EXPECT_EQ(quantities(cart), QStringList{"4"});
    // The product is not in the cart yet, so addOne appends a line behind the rice.
    EXPECT_TRUE(cart.addOne(product("sel", "par_unite", 5, 2)));
    EXPECT_EQ(quantities(cart), (QStringList{"4", "1"})) << "a new line starts at one";
}

TEST(CartLinesTest, AvailabilityFollowsItsPrecedence)
{
    const ProductModel rice = product("riz", "par_unite", 100, 3);
    // Two pieces at 100 are the fixed side of the comparison; the rows vary only the live product.
    const CartItem line(rice, dec("2"));
    const struct
    {
        const char *what;
        std::optional<ProductModel> live;
        CartLines::Availability expected;
    } cases[] = {
        {"gone", std::nullopt, CartLines::Availability::Gone},
        {"above stock, price changed too", product("riz", "par_unite", 120, 1),
         CartLines::Availability::OverStock},
        {"equal to the stock", product("riz", "par_unite", 100, 2), CartLines::Availability::Available},
        {"price moved below a cent", product("riz", "par_unite", 100.0005, 3),
         CartLines::Availability::Available},
        {"price moved by a cent", product("riz", "par_unite", 100.01, 3),
         CartLines::Availability::PriceChanged},
        {"a discount started",
         product("riz", "par_unite", 100, 3, {{"discount_active", true}, {"discount_value", 10}}),
         CartLines::Availability::PriceChanged},
        {"unchanged", rice, CartLines::Availability::Available},
    };
    // The stock is judged before the price: 2 pieces against a stock of 1 is OverStock even though
    // the price also moved to 120. A move of 0.0005 is ignored and one of 0.01 counts. The
    // discount row keeps the base price at 100, so the comparison has to take the discount into
    // account.
    for (const auto &row : cases)
        EXPECT_EQ(CartLines::availability(line, row.live), row.expected) << row.what;
}

TEST(CartLinesTest, ReconcileDropsCapsAndRefreshesOnlyOnChange)
{
    CartLines cart;
    cart.put(product("riz", "par_unite", 100, 9), dec("4"));
    cart.put(product("sucre", "par_kg", 25, 9), dec("0.75"));
    cart.put(product("lait", "par_unite", 12, 9), dec("1"));
    cart.put(product("sel", "par_unite", 5, 9), dec("1"));

    // Nothing a line shows changed (a bigger stock, a credit ban): the snapshots stay.
    CartLines same = cart;
    // A false answer means that no line was touched. This runs on a copy, so the second half of
    // the test starts from the original four lines.
    EXPECT_FALSE(same.reconcile({product("riz", "par_unite", 100, 50), product("sucre", "par_kg", 25, 9),
                                 product("lait", "par_unite", 12, 9, {{"debt_banned", true}}),
                                 product("sel", "par_unite", 5, 9)}));
    // The live milk is barred from credit, but the kept snapshot is not. The flag is read from the
    // line, so a ban alone does not reach it through reconcile.
    EXPECT_FALSE(same.hasDebtBanned());

    // One call covers four outcomes: rice is cut from 4 to 2.5, sugar takes the new price of 30
    // and keeps 0.75, milk goes because its stock is 0, and salt goes because it is absent from
    // the list.
    EXPECT_TRUE(cart.reconcile({product("riz", "par_unite", 100, 2.5), product("sucre", "par_kg", 30, 9),
                                product("lait", "par_unite", 12, 0)}));
    // Rice is sold by the piece here, yet 2.5 is kept as it is: the cap does not round down to a
    // whole step.
    EXPECT_EQ(quantities(cart), (QStringList{"2.5", "0.75"})) << "capped to the stock, not to the step";
    EXPECT_EQ(cart.lines().at(1).unitPrice(), dec("30"));
    EXPECT_EQ(cart.total(), dec("272.5")) << "250 + 22.5";
}

TEST(CartLinesTest, TotalsAreExactToTheCent)
{
    CartLines cart;
    cart.put(product("riz", "par_unite", 100, 9), dec("3"));
    cart.put(product("sucre", "par_kg", 50, 9), dec("0.25"));
    cart.put(product("the", "par_kg", 33.33, 9), dec("0.75"));
    // 300 + 12.5 + 24.9975 rounded to 25.00 per line.
    EXPECT_EQ(cart.total(), dec("337.5"));
    const QList<OrderLine> lines = cart.orderLines();
    ASSERT_EQ(lines.size(), 3);
    // The order line carries the rounded amount, so the subtotals of an order add up to the total
    // the cart shows.
    EXPECT_EQ(lines.at(2).subtotal, dec("25"));
    cart.remove(cart.lines().first());
    // Without the rice, 12.5 + 25 remain; the total follows the lines that are left.
    EXPECT_EQ(cart.total(), dec("37.5"));
}

TEST(CartLinesTest, TheBookDecidesCreditPartAndBlock)
{
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
    // The starting book leaves 500 - 200 = 300 of room, which is three pieces at 100.
    const QJsonObject open{{"credit_enabled", true}, {"credit_limit", 500}, {"debt_balance", 200}};
    // Works on a copy of `open`, so the changes of one row do not leak into the next.
    auto with = [&](QJsonObject extra) {
        QJsonObject all = open;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            all.insert(it.key(), it.value());
        return std::optional<ShopCustomerModel>(membership(all));
    };
    const struct
    {
        const char *what;
        std::optional<ShopCustomerModel> member;
        const char *pieces; // how many pieces at 100 the cart holds
        bool banned;
        bool canBuy;
        bool partial;
        // No value means that the whole cart may go on the book.
        std::optional<Refusal> block;
    } cases[] = {
        {"no membership", std::nullopt, "1", false, false, false, Refusal::CreditNotAllowed},
        {"book disabled", with({{"credit_enabled", false}}), "1", false, false, false,
         Refusal::CreditNotAllowed},
        {"expired the day before", with({{"credit_expiry", "2026-03-09T00:00:00Z"}}), "1", false, false,
         false, Refusal::CreditExpired},
        {"a barred line", with({}), "1", true, true, false, Refusal::DebtBanned},
        {"total equal to the room left", with({}), "3", false, true, true, std::nullopt},
        {"total above the room left", with({}), "4", false, true, true, Refusal::CreditLimit},
        {"no room left", with({{"debt_balance", 500}}), "1", false, true, false, Refusal::CreditLimit},
    };
    for (const auto &row : cases) {
        CartLines cart;
        // The product's stock of 9 is well above the pieces used, so only the credit rules can
        // decide the outcome.
        cart.put(product("riz", "par_unite", 100, 9, {{"debt_banned", row.banned}}), dec(row.pieces));
        const CartLines::Book book{row.member, now};
        // Looks at the book and not at the cart or the room left: a barred line and a full book
        // both still give true, while a missing, disabled or expired book gives false.
        EXPECT_EQ(CartLines::canBuyOnDebt(book), row.canBuy) << row.what;
        // Part payment needs some room and no barred line. With 300 of room a cart of 400 still
        // qualifies, since a part of it fits; with 500 owed of 500 nothing does.
        EXPECT_EQ(cart.partialAllowed(book), row.partial) << row.what;
        // Judges the full total, with equality allowed: 300 against 300 has no block, 400 gives
        // CreditLimit. A cart can therefore be blocked as a whole and still allow a part.
        EXPECT_EQ(cart.debtBlock(book), row.block) << row.what;
    }
}

} // namespace
