// The sale under way at the point of sale, without a screen: lines and their steps, totals, the
// buyer and the debt part, and what the sale keeps across openings and for which shop.
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/pos_sale.h"

#include "supabase/client.h"

#include "kit/registry.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QUrl>

#include "product_rows.h"

#include <gtest/gtest.h>

namespace {

using testsupport::dec;

// The extra keys carry what only some cases need, such as a discount, the sale by halves or the
// ban on credit.
ProductModel product(const QString &id, const QString &unit, double price, double stock,
                     const QJsonObject &extra = {})
{
    return testsupport::productRow(id, unit, price, stock, extra);
}

// A client of shop-a whose row says nothing of credit, which leaves its credit book closed unless
// a case opens it through the extra keys. The row's id differs from the customer id, so a lookup
// by the wrong one of the two would not match.
ShopCustomerModel client(const QString &customerId, const QJsonObject &extra = {})
{
    QJsonObject row{{"id", "m-" + customerId},
                    {"shop_id", "shop-a"},
                    {"customer_id", customerId},
                    {"joined_via", "qr"},
                    {"joined_at", "2026-01-05T08:00:00Z"},
                    {"name", "Client " + customerId}};
    // insert() replaces a key that is already there, so an extra value wins over the default
    // above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return ShopCustomerModel::fromMap(row);
}

// The row leaves out the credit keys, and the model then takes credit as enabled with a limit of
// 0. A case that wants an open book only has to give a limit, and one that wants it closed by the
// flag must say so.
OfflineCustomerModel offline(const QString &id, const QJsonObject &extra = {})
{
    QJsonObject row{
        {"id", id}, {"shop_id", "shop-a"}, {"name", "Ali " + id}, {"created_at", "2026-01-05T08:00:00Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return OfflineCustomerModel::fromMap(row);
}

// The quantities of the lines, in order, as exact texts.
QStringList quantities(const PosSale &sale)
{
    QStringList out;
    for (const PosLine &line : sale.lines())
        out << line.quantity().toString();
    return out;
}

TEST(PosSaleTest, LinesStepByTheProductsUnitWithinTheStock)
{
    // '+' adds the product (a scan, a tick), 'p' and 'm' are the line's plus and minus, 'x' deletes
    // it; each step says whether it was taken and the line's quantity after it ("" once gone).
    struct Step
    {
        char op;
        bool taken;
        const char *quantity;
    };
    // The first '+' takes a whole unit, or what is left when the stock is lower and the product is
    // sold by weight or by halves. Later steps are a quarter for weight, a half for halves and one
    // for pieces. A plus that would pass the stock is refused and not cut down to it: 1.25 of 1.4
    // stays 1.25, since 1.5 is too much. A minus that would leave nothing or less removes the
    // line, as with 0.3 less a quarter.
    const struct
    {
        const char *what;
        ProductModel product;
        QList<Step> steps;
    } cases[] = {
        {"by weight, 5 kg in stock",
         product("sugar", "par_kg", 80, 5),
         {{'+', true, "1"},
          {'+', true, "1.25"},
          {'m', true, "1"},
          {'m', true, "0.75"},
          {'m', true, "0.5"},
          {'m', true, "0.25"},
          {'m', true, ""}}},
        {"by weight, 0.3 kg left: a line of what is left, gone at the first minus",
         product("loose", "par_kg", 80, 0.3),
         {{'+', true, "0.3"}, {'+', false, "0.3"}, {'m', true, ""}}},
        {"by weight, 1.4 kg: plus stops short of the stock",
         product("rice", "par_kg", 50, 1.4),
         {{'+', true, "1"}, {'p', true, "1.25"}, {'p', false, "1.25"}, {'x', true, ""}}},
        {"by halves, one piece in stock",
         product("bread", "par_unite", 10, 1, {{"sell_by_half", true}}),
         {{'+', true, "1"}, {'p', false, "1"}, {'m', true, "0.5"}, {'m', true, ""}}},
        {"by the piece, two in stock",
         product("oil", "par_unite", 30, 2),
         {{'+', true, "1"}, {'p', true, "2"}, {'+', false, "2"}, {'m', true, "1"}, {'m', true, ""}}},
        {"nothing in stock", product("empty", "par_kg", 10, 0), {{'+', false, ""}}},
        {"less than a piece in stock", product("half", "par_unite", 10, 0.5), {{'+', false, ""}}},
        {"a half piece in stock, sold by halves",
         product("halfbread", "par_unite", 10, 0.5, {{"sell_by_half", true}}),
         {{'+', true, "0.5"}, {'p', false, "0.5"}, {'m', true, ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new sale for each case, so the product's line is the only one and lines().at(0) below
        // is the line meant.
        PosSale sale;
        int n = 0;
        for (const Step &step : c.steps) {
            // Numbers the steps from 1, so a failure tells which step of the case it was.
            SCOPED_TRACE(++n);
            // minus() and remove() report nothing, so their steps keep this value and the table
            // expects true for them.
            bool taken = true;
            switch (step.op) {
            case '+':
                taken = sale.addProduct(c.product);
                break;
            case 'p':
                // at(0) needs a line to be there, so in the table 'p', 'm' and 'x' only come while
                // an earlier '+' has left one.
                taken = sale.plus(sale.lines().at(0));
                break;
            case 'm':
                sale.minus(sale.lines().at(0));
                break;
            case 'x':
                sale.remove(sale.lines().at(0));
                break;
            }
            EXPECT_EQ(taken, step.taken);
            // A refused '+' on an empty sale must not leave a line of quantity 0 behind, so a step
            // without a quantity expects no line at all.
            EXPECT_EQ(quantities(sale), *step.quantity ? QStringList{step.quantity} : QStringList{});
        }
    }
}

TEST(PosSaleTest, OneLinePerProductAndUnitTypeInTheOrderAdded)
{
    const ProductModel rice = product("rice", "par_kg", 50, 10);
    // 30 less the discount of 4.5 gives the 25.5 expected of this line.
    const ProductModel oil =
        product("oil", "par_unite", 30, 10, {{"discount_active", true}, {"discount_value", 4.5}});
    PosSale sale;
    ASSERT_TRUE(sale.addProduct(rice));
    ASSERT_TRUE(sale.addProduct(oil));
    ASSERT_TRUE(sale.addProduct(rice));                      // the same product: one more step on its line
    ASSERT_TRUE(sale.addLine(rice, "par_unite", dec("55"))); // another unit type: a line of its own
    ASSERT_EQ(sale.lines().size(), 3);
    EXPECT_EQ(sale.lines().at(0).product().id(), "rice");
    EXPECT_EQ(sale.lines().at(0).quantity(), dec("1.25"));
    EXPECT_EQ(sale.lines().at(0).unitType(), "par_kg");
    EXPECT_EQ(sale.lines().at(0).unitPrice(), dec("50"));
    EXPECT_EQ(sale.lines().at(1).product().id(), "oil");
    EXPECT_EQ(sale.lines().at(1).unitPrice(), dec("25.5")) << "the effective price, after the discount";
    EXPECT_EQ(sale.lines().at(2).unitType(), "par_unite");
    EXPECT_EQ(sale.lines().at(2).unitPrice(), dec("55"));
    EXPECT_EQ(sale.lines().at(2).step(), dec("0.25")) << "the product's step, whatever the line's unit";

    // A line of the screen's last drawing that the sale no longer holds changes nothing.
    const PosLine gone = sale.lines().at(1);
    // The copy taken above still holds the oil line's data after the removal, as a screen drawn
    // before the change would.
    sale.remove(gone);
    // true here does not mean that something was added: false is kept for a step the stock
    // refuses, and a line that is gone is not that case.
    EXPECT_TRUE(sale.plus(gone));
    sale.minus(gone);
    // The two rice lines are untouched and still in their order, at 1.25 and 1.
    EXPECT_EQ(quantities(sale), (QStringList{"1.25", "1"}));
}

TEST(PosSaleTest, TotalsAreExactAndEachLineIsRoundedToTheCent)
{
    const struct
    {
        const char *what;
        // The count is the number of times the product is added, not its quantity: rice added
        // twice is 1 and then a quarter, so 1.25 kg at 50 is 62.5.
        QList<std::pair<ProductModel, int>> lines; // product, times added
        QStringList lineTotals;
        const char *total;
    } cases[] = {
        {"a quarter kilo at 45", {{product("meat", "par_kg", 45, 0.25), 1}}, {"11.25"}, "11.25"},
        {"0.75 kg at 12.5 is 9.375, recorded as 9.38",
         {{product("sugar", "par_kg", 12.5, 0.75), 1}},
         {"9.38"},
         "9.38"},
        {"0.1 + 0.2 in prices",
         {{product("a", "par_unite", 0.1, 9), 1}, {product("b", "par_unite", 0.2, 9), 1}},
         {"0.1", "0.2"},
         "0.3"},
        {"three pieces and a kilo and a quarter",
         {{product("oil", "par_unite", 30, 9), 3}, {product("rice", "par_kg", 50, 9), 2}},
         {"90", "62.5"},
         "152.5"},
        {"no line", {}, {}, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PosSale sale;
        // Lines are built through addProduct(), as in a real sale. The stock is therefore part of
        // the arithmetic: 0.25 kg of meat in stock makes a line of 0.25, and 0.25 at 45 is 11.25.
        for (const auto &[p, times] : c.lines)
            for (int i = 0; i < times; ++i)
                ASSERT_TRUE(sale.addProduct(p));
        QStringList totals;
        for (const PosLine &line : sale.lines())
            totals << line.subtotal().toString();
        // Compared as texts, so a stray digit far behind the point would show. Prices of 0.1 and
        // 0.2 come in as doubles, whose sum is not exactly 0.3, yet the total has to be.
        EXPECT_EQ(totals, c.lineTotals);
        EXPECT_EQ(sale.total(), dec(c.total));
    }
}

TEST(PosSaleTest, TheDebtPartFollowsTheModeAndTheCashTyped)
{
    PosSale sale;
    // One line of 100 serves every row; each row sets both the mode and the cash, so nothing
    // carries over from the row before.
    ASSERT_TRUE(sale.addProduct(product("a", "par_unite", 100, 5)));
    // The cash amount is read from the text whatever the mode, and is 0 when the text is
    // unreadable or negative. The debt depends on the mode: none for Cash, the whole total for
    // Debt even if cash was typed, and for Part the total less the cash. That last one holds only
    // while the cash is above 0 and below the total. For example " 5,1 " is read as 5.1 and leaves
    // 94.9, while 0, 100 and 150 leave no debt.
    const struct
    {
        SalePayment mode;
        QString cash;
        const char *cashAmount;
        const char *debt;
    } cases[] = {
        {SalePayment::Cash, "40", "40", "0"},
        {SalePayment::Debt, "", "0", "100"},
        {SalePayment::Debt, "40", "40", "100"},
        {SalePayment::Part, "40", "40", "60"},
        {SalePayment::Part, " 5,1 ", "5.1", "94.9"},
        {SalePayment::Part, QStringLiteral("\u0664\u0660"), "40", "60"}, // Arabic-Indic digits
        {SalePayment::Part, "99.99", "99.99", "0.01"},
        {SalePayment::Part, "", "0", "0"},
        {SalePayment::Part, "0", "0", "0"},
        {SalePayment::Part, "100", "100", "0"}, // not below the total
        {SalePayment::Part, "150", "150", "0"},
        {SalePayment::Part, "1..2", "0", "0"},
        {SalePayment::Part, "-3", "0", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(salePaymentName(c.mode).toStdString() + " " + c.cash.toStdString());
        sale.setMode(c.mode);
        sale.setCashText(c.cash);
        // The text is kept apart from the amount read from it, so the field can show again exactly
        // what was typed, spaces and comma included.
        EXPECT_EQ(sale.cashText(), c.cash) << "kept as typed";
        EXPECT_EQ(sale.cashAmount(), dec(c.cashAmount));
        EXPECT_EQ(sale.debtPart(), dec(c.debt));
    }
}

TEST(PosSaleTest, OneBuyerAtATimeAndItsCreditBook)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    PosSale sale;
    EXPECT_FALSE(sale.hasBuyer());
    // Without a buyer the book is closed and nothing remains, so a caller may ask before anyone is
    // chosen.
    EXPECT_FALSE(sale.credit(now).bookOpen);
    EXPECT_EQ(sale.credit(now).remaining, Decimal());

    // The mode is moved off Cash before each change of buyer below, so that a reset to Cash can be
    // told from a mode that never changed.
    sale.setMode(SalePayment::Debt);
    sale.chooseAnonymous();
    EXPECT_TRUE(sale.hasBuyer());
    EXPECT_EQ(sale.mode(), SalePayment::Debt) << "the walk-in buyer leaves the mode";
    sale.clearBuyer();
    EXPECT_FALSE(sale.hasBuyer());
    EXPECT_EQ(sale.mode(), SalePayment::Cash);

    sale.setMode(SalePayment::Debt);
    // Choosing a client or an offline customer puts the mode back to Cash: a debt set up for one
    // buyer is not carried over to the next.
    sale.chooseClient(
        client("u1", {{"credit_enabled", true}, {"credit_limit", 1000}, {"debt_balance", 800}}));
    EXPECT_EQ(sale.mode(), SalePayment::Cash);
    sale.setMode(SalePayment::Part);
    // The two kinds of buyer exclude each other, so choosing one drops the other; both directions
    // are checked here.
    sale.chooseOffline(offline("o1"));
    EXPECT_FALSE(sale.client().has_value());
    EXPECT_EQ(sale.offlineCustomer()->id(), "o1");
    EXPECT_EQ(sale.mode(), SalePayment::Cash);
    sale.chooseClient(client("u1"));
    EXPECT_FALSE(sale.offlineCustomer().has_value());

    // What remains is the limit less what is owed, never below 0: 1000 less 800 is 200, and 10.5
    // less 20 is 0. It is worked out even when the book is closed, so bookOpen has to be read as
    // well. An expired book still counts as open, with expired set beside it; an expiry at
    // midnight has passed by 10:00. For an offline customer a limit of 0 is enough to close the
    // book.
    const struct
    {
        const char *what;
        std::optional<ShopCustomerModel> client;
        std::optional<OfflineCustomerModel> offline;
        bool bookOpen, expired;
        const char *remaining;
    } cases[] = {
        {"client with 800 owed of 1000",
         client("u1", {{"credit_enabled", true}, {"credit_limit", 1000}, {"debt_balance", 800}}),
         {},
         true,
         false,
         "200"},
        {"client owing more than the limit",
         client("u1", {{"credit_enabled", true}, {"credit_limit", 10.5}, {"debt_balance", 20}}),
         {},
         true,
         false,
         "0"},
        {"client without credit", client("u1", {{"credit_limit", 1000}}), {}, false, false, "1000"},
        {"client whose book expired at midnight",
         client("u1",
                {{"credit_enabled", true}, {"credit_limit", 500}, {"credit_expiry", "2026-03-10T00:00:00"}}),
         {},
         true,
         true,
         "500"},
        {"client whose book expires tomorrow",
         client("u1",
                {{"credit_enabled", true}, {"credit_limit", 500}, {"credit_expiry", "2026-03-11T00:00:00"}}),
         {},
         true,
         false,
         "500"},
        {"offline customer with the defaults (enabled, limit 0)", {}, offline("o1"), false, false, "0"},
        {"offline customer with a limit", {}, offline("o1", {{"credit_limit", 300}}), true, false, "300"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PosSale buyer;
        // Each row fills in one of the two buyers; a row with neither would dereference an empty
        // optional.
        if (c.client)
            buyer.chooseClient(*c.client);
        else
            buyer.chooseOffline(*c.offline);
        const PosSale::Credit credit = buyer.credit(now);
        EXPECT_EQ(credit.bookOpen, c.bookOpen);
        EXPECT_EQ(credit.expired, c.expired);
        EXPECT_EQ(credit.remaining, dec(c.remaining));
    }
}

TEST(PosSaleTest, ThePaymentIsCheckedAgainstTheBuyersBookInOrder)
{
    // One line of 100 (a product that may go on credit unless `banned`); the buyer's book as given.
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    const QJsonObject open{
        {"credit_enabled", true}, {"credit_limit", 1000}, {"debt_balance", 850}}; // 150 left
    const QJsonObject tight{
        {"credit_enabled", true}, {"credit_limit", 1000}, {"debt_balance", 950}}; // 50 left
    // Credit is not mentioned, which for a client means it is off; the limit alone does not open
    // the book.
    const QJsonObject closed{{"credit_limit", 1000}};
    // An offline customer's book: its limit is what is left (no balance in these rows).
    const QJsonObject offlineOpen{{"credit_limit", 1000}};
    // With a limit of 50 and nothing owed, this leaves the same 50 as the tight book of the
    // client.
    const QJsonObject offlineTight{{"credit_limit", 50}};
    // The flag has to be given as false here, because an offline customer's credit is on by
    // default.
    const QJsonObject offlineClosed{{"credit_enabled", false}, {"credit_limit", 1000}};
    const QJsonObject expired{
        {"credit_enabled", true}, {"credit_limit", 1000}, {"credit_expiry", "2026-03-10T00:00:00"}};
    using B = PosSale::CreditBlock;
    // block says why the payment is refused, while warning is what creditWarning() shows for the
    // same sale. They can differ: the warning looks at the buyer's book only, so a banned product
    // gives NoBook and a part without usable cash gives None. The debt is 0 in the rows refused
    // before an amount is reached, but an amount over the limit is reported in full. The limit
    // itself is still allowed: a part of 50 leaves 50 and passes, while 49.99 leaves 50.01 and
    // does not.
    const struct
    {
        const char *what;
        QJsonObject book;
        bool offline;
        bool banned;
        SalePayment mode;
        QString cash;
        B block;
        SalePayment payment;
        const char *debt;
        B warning;
    } cases[] = {
        {"cash is never blocked", closed, false, true, SalePayment::Cash, "", B::None, SalePayment::Cash, "0",
         B::None},
        {"on credit within the book", open, false, false, SalePayment::Debt, "", B::None, SalePayment::Debt,
         "100", B::None},
        {"on credit, an offline customer", offlineOpen, true, false, SalePayment::Debt, "", B::None,
         SalePayment::Debt, "100", B::None},
        {"a part within the book", tight, false, false, SalePayment::Part, "60", B::None, SalePayment::Part,
         "40", B::None},
        {"a product not for credit comes first", closed, false, true, SalePayment::Debt, "", B::DebtBanned,
         SalePayment::Debt, "0", B::NoBook},
        {"no book", closed, false, false, SalePayment::Debt, "", B::NoBook, SalePayment::Debt, "0",
         B::NoBook},
        {"no book, offline", offlineClosed, true, false, SalePayment::Part, "20", B::NoBook,
         SalePayment::Part, "0", B::NoBook},
        {"an expired book", expired, false, false, SalePayment::Debt, "", B::Expired, SalePayment::Debt, "0",
         B::Expired},
        {"a part with no cash", open, false, false, SalePayment::Part, "", B::NoPartLeft, SalePayment::Part,
         "0", B::None},
        {"a part paying it all", open, false, false, SalePayment::Part, "100", B::NoPartLeft,
         SalePayment::Part, "0", B::None},
        {"a part with unreadable cash", open, false, false, SalePayment::Part, "1..2", B::NoPartLeft,
         SalePayment::Part, "0", B::None},
        {"on credit above what is left", tight, false, false, SalePayment::Debt, "", B::OverLimit,
         SalePayment::Debt, "100", B::OverLimit},
        {"a part above what is left", offlineTight, true, false, SalePayment::Part, "49.99", B::OverLimit,
         SalePayment::Part, "50.01", B::OverLimit},
        {"a part equal to what is left", tight, false, false, SalePayment::Part, "50", B::None,
         SalePayment::Part, "50", B::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PosSale sale;
        // The same table serves both kinds of buyer, as the two models read the same credit keys
        // from the row.
        if (c.offline)
            sale.chooseOffline(offline("o1", c.book));
        else
            sale.chooseClient(client("u1", c.book));
        ASSERT_TRUE(sale.addProduct(product("a", "par_unite", 100, 5, {{"debt_banned", c.banned}})));
        sale.setMode(c.mode);
        sale.setCashText(c.cash);
        // The check reads the lines, the mode, the cash and the buyer together, so all four are
        // set before it.
        const PosSale::PaymentCheck check = sale.checkPayment(now);
        EXPECT_EQ(check.block, c.block);
        EXPECT_EQ(check.payment, c.payment);
        EXPECT_EQ(check.debt, dec(c.debt));
        EXPECT_EQ(sale.creditWarning(now), c.warning);
    }

    // Without a buyer's book (the walk-in buyer) there is nothing to warn of.
    PosSale walkIn;
    // The mode is Debt and the line is worth 100, so it is the missing book, not an empty or a
    // cash sale, that keeps the warning away.
    walkIn.chooseAnonymous();
    walkIn.setMode(SalePayment::Debt);
    ASSERT_TRUE(walkIn.addProduct(product("a", "par_unite", 100, 5)));
    EXPECT_EQ(walkIn.creditWarning(now), B::None);
}

TEST(PosSaleTest, TheChosenBuyerFollowsTheLiveLists)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    PosSale sale;
    EXPECT_FALSE(sale.followBuyer({client("u1")}, {offline("o1")})) << "no buyer to follow";
    sale.chooseAnonymous();
    // A walk-in buyer is in neither list, so there is nobody to follow.
    EXPECT_FALSE(sale.followBuyer({client("u1")}, {offline("o1")}));

    sale.chooseClient(
        client("u1", {{"credit_enabled", true}, {"credit_limit", 1000}, {"debt_balance", 800}}));
    // The same customer after repaying 100, so what remains goes from 200 to 300.
    const ShopCustomerModel repaid =
        client("u1", {{"credit_enabled", true}, {"credit_limit", 1000}, {"debt_balance", 700}});
    // The matching client comes second in the list: the buyer is found by customer id and not by
    // position.
    EXPECT_TRUE(sale.followBuyer({client("u2"), repaid}, {}));
    EXPECT_EQ(sale.credit(now).remaining, dec("300"));
    // The result says that there is a buyer who can be followed, not that something about them
    // changed. The sale keeps the last data it had, so a list that arrives short does not lose the
    // buyer.
    EXPECT_TRUE(sale.followBuyer({client("u2")}, {})) << "a buyer missing from the list stays";
    EXPECT_EQ(sale.client()->customerId(), "u1");
    EXPECT_EQ(sale.credit(now).remaining, dec("300"));

    sale.chooseOffline(offline("o1"));
    // The client chosen earlier is in the first list again but must not come back: only the
    // current buyer is looked for, and the new limit of 50 replaces the default of 0.
    EXPECT_TRUE(sale.followBuyer({repaid}, {offline("o2"), offline("o1", {{"credit_limit", 50}})}));
    EXPECT_EQ(sale.credit(now).remaining, dec("50"));
    EXPECT_FALSE(sale.client().has_value());
}

TEST(PosSaleTest, LinesFollowTheProductList)
{
    PosSale sale;
    EXPECT_FALSE(sale.reconcile({})) << "no lines, nothing to do";
    ASSERT_TRUE(sale.addProduct(product("rice", "par_kg", 50, 10)));
    ASSERT_TRUE(sale.addProduct(product("oil", "par_unite", 30, 10)));
    ASSERT_TRUE(sale.addProduct(product("oil", "par_unite", 30, 10)));
    ASSERT_TRUE(sale.addProduct(product("oil", "par_unite", 30, 10)));
    ASSERT_TRUE(sale.addProduct(product("salt", "par_unite", 5, 10)));
    ASSERT_TRUE(sale.addProduct(product("tea", "par_unite", 8, 10)));
    // Sold under another unit type than the product's own, to see below that following the list
    // does not put the line back to par_kg.
    ASSERT_TRUE(sale.addLine(product("sugar", "par_kg", 20, 10), "par_unite", dec("20")));

    const QList<ProductModel> same{product("rice", "par_kg", 50, 10), product("oil", "par_unite", 30, 10),
                                   product("salt", "par_unite", 5, 10), product("tea", "par_unite", 8, 10),
                                   product("sugar", "par_kg", 20, 10)};
    // These are new objects with equal values, and the answer is still false: the lines are
    // compared by content, so a refresh that brings nothing new gives no reason to redraw.
    EXPECT_FALSE(sale.reconcile(same));

    // One kind of change for each line. Rice at 50 less 10 becomes 40, the three pieces of oil are
    // cut to the two in stock, and tea goes because none is left. Salt goes because it is not in
    // the list.
    const QList<ProductModel> changed{
        product("rice", "par_kg", 50, 10, {{"discount_active", true}, {"discount_value", 10}}), // repriced
        product("oil", "par_unite", 30, 2),                                                     // less stock
        product("tea", "par_unite", 8, 0),                                                      // sold out
        product("sugar", "par_kg", 20, 10, {{"name_fr", "Sucre"}}),                             // renamed
        // salt deleted
    };
    EXPECT_TRUE(sale.reconcile(changed));
    // Rice, oil and sugar remain in the order they were added, which the indexes below rely on.
    ASSERT_EQ(sale.lines().size(), 3);
    EXPECT_EQ(sale.lines().at(0).unitPrice(), dec("40"));
    EXPECT_EQ(sale.lines().at(1).quantity(), dec("2"));
    EXPECT_EQ(sale.lines().at(2).product().nameFr(), "Sucre");
    EXPECT_EQ(sale.lines().at(2).unitType(), "par_unite") << "the line keeps its unit type";
    // One kilo at 40, two pieces at 30 and one sugar at 20 make 120: the total is worked out from
    // the new price and the cut quantity.
    EXPECT_EQ(sale.total(), dec("40") + dec("60") + dec("20"));

    // Only the name in the other language changes: that is shown too.
    QList<ProductModel> arabic = changed;
    // Index 3 is sugar in the list above; its price and stock stay the same, so the new name is
    // the only difference.
    arabic[3] = product("sugar", "par_kg", 20, 10, {{"name_fr", "Sucre"}, {"name_ar", "سكر"}});
    EXPECT_TRUE(sale.reconcile(arabic));
    // The first call has taken the new values into the lines, so the same list now brings no
    // change. If this stayed true, every refresh would look like news.
    EXPECT_FALSE(sale.reconcile(arabic));
}

TEST(PosSaleTest, TheOrderLinesAndTheRequestKey)
{
    PosSale sale;
    // Only 0.7 kg is in stock, so the line starts at 0.7 and not at 1. The minus below takes a
    // quarter from that and leaves 0.45, not a multiple of the step, and 0.45 at 45 is 20.25.
    ASSERT_TRUE(sale.addProduct(product("meat", "par_kg", 45, 0.7)));
    sale.minus(sale.lines().at(0));
    ASSERT_TRUE(sale.addProduct(product("oil", "par_unite", 30, 10)));
    const QList<OrderLine> items = sale.orderLines();
    ASSERT_EQ(items.size(), 2);
    // A reference into the list above, which stays alive and unchanged while it is read.
    const OrderLine &meat = items.at(0);
    EXPECT_EQ(meat.productId, "meat");
    EXPECT_EQ(meat.quantity, dec("0.45"));
    EXPECT_EQ(meat.unitPrice, dec("45"));
    EXPECT_EQ(meat.unitType, "par_kg");
    EXPECT_EQ(meat.nameAr, "meat-ar");
    EXPECT_EQ(meat.subtotal, dec("20.25"));
    EXPECT_EQ(items.at(1).productId, "oil");

    // The same sale sent again is the same action; a change or a recorded sale makes another.
    const QUuid first = sale.requestKey("u1", SalePayment::Debt, dec("50.25"));
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(sale.requestKey("u1", SalePayment::Debt, dec("50.25")), first);
    // Another payment and another debt for the same lines are a different action and need their
    // own key.
    const QUuid other = sale.requestKey("u1", SalePayment::Part, dec("20"));
    EXPECT_NE(other, first);
    sale.clearAfterSale(false);
    ASSERT_TRUE(sale.addProduct(product("oil", "par_unite", 30, 10)));
    // The three arguments are those of the key before, so a key remembered by its arguments alone
    // would come back here. The sale recorded in between must prevent that, or a second sale could
    // pass for a repeat of the first.
    const QUuid next = sale.requestKey("u1", SalePayment::Part, dec("20"));
    EXPECT_NE(next, other);
}

TEST(PosSaleTest, ARecordedSaleEmptiesTheSaleAndKeepsAChosenWalkInBuyer)
{
    // The walk-in buyer stays only when they were the buyer and the screen is still shown, so the
    // next sale at the counter can start at once. An offline customer is dropped even then, since
    // the next sale is likely someone else's debt.
    const struct
    {
        const char *what;
        bool walkIn;
        bool keepWalkIn; // the screen that recorded it is still shown
        bool anonymousAfter;
    } cases[] = {
        {"walk-in buyer, screen shown", true, true, true},
        {"walk-in buyer, screen left", true, false, false},
        {"offline customer, screen shown", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PosSale sale;
        sale.openFor(QString("shop-a"));
        if (c.walkIn)
            sale.chooseAnonymous();
        else
            sale.chooseOffline(offline("o1", {{"credit_limit", 500}}));
        // Everything a sale can hold is set before it is recorded: a buyer, a line, a mode other
        // than Cash and a cash text. The checks below can then tell that each was really emptied.
        ASSERT_TRUE(sale.addProduct(product("rice", "par_kg", 50, 10)));
        sale.setMode(SalePayment::Part);
        sale.setCashText("20");
        // The spy is attached after the setup, so it counts only what clearAfterSale() emits, and
        // that must be once.
        QSignalSpy cleared(&sale, &PosSale::cleared);
        sale.clearAfterSale(c.keepWalkIn);
        EXPECT_EQ(cleared.size(), 1);
        EXPECT_TRUE(sale.lines().isEmpty());
        EXPECT_EQ(sale.anonymous(), c.anonymousAfter);
        EXPECT_FALSE(sale.offlineCustomer().has_value());
        EXPECT_EQ(sale.mode(), SalePayment::Cash);
        EXPECT_EQ(sale.cashText(), "");
        // A walk-in buyer alone already counts as data, even without a line.
        EXPECT_EQ(sale.hasData(), c.anonymousAfter);
        // Opening again for the same shop must neither drop the kept buyer nor bring back one that
        // was cleared.
        sale.openFor(QString("shop-a"));
        EXPECT_EQ(sale.anonymous(), c.anonymousAfter) << "the next opening";
    }
}

TEST(PosSaleTest, TheSaleComesBackForTheShopThatLeftItOnly)
{
    PosSale sale;
    sale.openFor(QString("shop-a"));
    sale.chooseOffline(offline("o1", {{"credit_limit", 500}}));
    // A line and a buyer make this a sale worth keeping; the mode and the cash set below are kept
    // along with them.
    ASSERT_TRUE(sale.addProduct(product("rice", "par_kg", 50, 10)));
    ASSERT_TRUE(sale.addProduct(product("oil", "par_unite", 30, 10)));
    sale.setMode(SalePayment::Part);
    sale.setCashText("20");
    ASSERT_TRUE(sale.hasData());

    // The shop is the one the sale already belongs to, so openFor() leaves everything as it is. A
    // screen may therefore call it each time it is built.
    sale.openFor(QString("shop-a")); // the screen built again, or opened again
    EXPECT_EQ(sale.offlineCustomer()->id(), "o1");
    EXPECT_EQ(sale.mode(), SalePayment::Part);
    EXPECT_EQ(sale.cashText(), "20");
    EXPECT_EQ(quantities(sale), (QStringList{"1", "1"}));
    EXPECT_EQ(sale.shopId(), QString("shop-a"));

    // Another account on the same device: the point of sale opens empty, and stays so for the first.
    sale.openFor(QString("shop-b"));
    EXPECT_FALSE(sale.hasData());
    EXPECT_FALSE(sale.offlineCustomer().has_value());
    EXPECT_TRUE(sale.lines().isEmpty());
    EXPECT_EQ(sale.mode(), SalePayment::Cash);
    EXPECT_EQ(sale.cashText(), "");
    EXPECT_EQ(sale.shopId(), QString("shop-b"));
    // No sale is stored aside for each shop: there is one sale, and what shop-a had was dropped
    // when shop-b opened it.
    sale.openFor(QString("shop-a"));
    EXPECT_FALSE(sale.hasData());

    // The walk-in buyer alone is a sale of its own shop too.
    sale.chooseAnonymous();
    // Without a single line there is still something to drop, so a change of shop has to look at
    // the buyer too and not only at the lines.
    sale.openFor(QString("shop-b"));
    EXPECT_FALSE(sale.anonymous());
}

TEST(PosSaleTest, AModeAndACashTextAloneAreNoSale)
{
    PosSale sale;
    sale.openFor(QString("shop-a"));
    // Neither a mode nor a typed cash text counts as data. They say how to pay for something, and
    // here there is nothing to pay for and nobody to pay.
    sale.setMode(SalePayment::Part);
    sale.setCashText("20");
    EXPECT_FALSE(sale.hasData());
    // The same shop as before, yet the mode and the cash are reset: openFor() keeps a sale in
    // progress only when hasData() is true. With lines and a buyer, the test above gets the same
    // two values back.
    sale.openFor(QString("shop-a"));
    EXPECT_EQ(sale.mode(), SalePayment::Cash);
    EXPECT_EQ(sale.cashText(), "");

    // clear() forgets everything, the shop too.
    sale.chooseAnonymous();
    QSignalSpy cleared(&sale, &PosSale::cleared);
    // Unlike clearAfterSale(), which may keep a walk-in buyer, this also lets go of the shop, so
    // the sale belongs to nobody until the next openFor(). The screens still get the signal once.
    sale.clear();
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_FALSE(sale.hasData());
    EXPECT_FALSE(sale.shopId().has_value());
}

TEST(PosSaleTest, TheSaleInProgressIsTheSessionsAndGoesWithIt)
{
    // This local name hides the client() helper above, so no shop customer can be built by that
    // helper in this test. It is declared before the session, which is deleted first.
    supabase::Client client(QUrl(QStringLiteral("http://127.0.0.1:9")),
                            QStringLiteral("sb_publishable_test"));
    // Created with new so that the test can end the session's life itself, in the middle, and look
    // at what is left.
    auto *session = new Session(client, QStringLiteral("shop-a"));
    // A QPointer turns null when its object is destroyed; a plain pointer would dangle after the
    // delete and could not be tested.
    QPointer<PosSale> sale = &session->sale();
    EXPECT_EQ(&session->sale(), sale.data()) << "one sale for the session's life";
    sale->openFor(QString("shop-a"));
    // The sale has data when the session ends, so a sale in progress is what goes, not just an
    // empty one.
    sale->chooseAnonymous();
    delete session;
    EXPECT_TRUE(sale.isNull()) << "nothing of the sale outlives its session";
}

} // namespace
