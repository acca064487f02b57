// The debts screen: per-shop sums for a period, which tab a shop lands in, the debt requests and
// the pending repayments, over the real gateway.
#include "shops_fixture.h"

#include "widget_test_support.h"

#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/customer/customer_debts_cards.h"
#include "presentation/screens/customer/customer_debts_screen.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"
#include "presentation/widgets/common/date_range_filter.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

// The class's private parts these tests reach, through its one seam for tests.
struct CustomerDebtsScreen::ForTests
{
    // Forwards to the private static function, so the sums can be checked on plain lists without a
    // screen, a backend or a route.
    static QList<ShopDebt> shopRows(const QList<DebtModel> &debts, const QList<ShopModel> &shops,
                                    const std::optional<DateRange> &range)
    {
        return CustomerDebtsScreen::_shopRows(debts, shops, range);
    }
};

namespace customershops {
namespace {

// Builds one entry of the book: a positive amount is debt, a negative one a repayment. The date
// counts back from noon on 20 May 2026, so daysAgo 2 gives 18 May at 12:00. An empty name leaves
// shopName as the model's fields start out, which is how an entry without a shop name is made.
DebtModel entry(const QString &shop, double amount, int daysAgo, const QString &name = {})
{
    DebtModel::Fields f;
    f.shopId = shop;
    f.amount = Decimal::fromDouble(amount);
    f.createdAt = QDateTime(QDate(2026, 5, 20), QTime(12, 0)).addDays(-daysAgo);
    if (!name.isEmpty())
        f.shopName = name;
    return DebtModel(f);
}

TEST(CustomerDebtsRows, SumsThePeriodPerShopInTheOrderOfTheNewestEntry)
{
    ShopModel::Fields known;
    known.id = QStringLiteral("c");
    known.shopName = QStringLiteral("Gamma");
    // The entries run from newest to oldest, and the shops must come out in the order of their
    // first entry here: a, b, c, d. By shop: a is -500 + 500 = 0 with 500 repaid, b is -100 + 300
    // = 200 with 100 repaid, c is 40 and d is 70, both with nothing repaid.
    const QList<DebtModel> debts{entry(QStringLiteral("a"), -500, 0, QStringLiteral("Alpha")),
                                 entry(QStringLiteral("b"), -100, 1),
                                 entry(QStringLiteral("c"), 40, 2),
                                 entry(QStringLiteral("a"), 500, 3, QStringLiteral("Alpha old")),
                                 entry(QStringLiteral("b"), 300, 4, QStringLiteral("Beta")),
                                 entry(QStringLiteral("d"), 70, 30)};
    const QList<ShopDebt> all =
        CustomerDebtsScreen::ForTests::shopRows(debts, {ShopModel(known)}, std::nullopt);
    // An assert rather than an expect, because the loop below indexes four rows and would read
    // past the end of a shorter list.
    ASSERT_EQ(all.size(), 4);
    // The names come from different places: a has two and the older entry's is expected, b's
    // newest entry has none so the older one supplies Beta, c is named by the shop list alone, and
    // d has no name anywhere and stays empty.
    const struct
    {
        const char *id, *name;
        Decimal balance, repaid;
    } expected[] = {{"a", "Alpha old", 0_dec, 500_dec},
                    {"b", "Beta", 200_dec, 100_dec},
                    {"c", "Gamma", 40_dec, 0_dec},
                    {"d", "", 70_dec, 0_dec}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(all[i].shopId, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(all[i].shopName, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(all[i].balance, expected[i].balance);
        EXPECT_EQ(all[i].repaid, expected[i].repaid);
    }
    // The period chooses the shops and the repaid shown; what is owed is the whole book: Alpha's
    // 500 of the period was repaid after it.
    const DateRange range{QDateTime(QDate(2026, 5, 15), QTime(0, 0)),
                          QDateTime(QDate(2026, 5, 18), QTime(23, 59))};
    // The range covers 15 to 18 May, so it takes the entries from 2, 3 and 4 days back: c, a and
    // b, in that order. Shop d, 30 days back, drops out, and a moves behind c because its newest
    // entry lies outside the range.
    const QList<ShopDebt> period = CustomerDebtsScreen::ForTests::shopRows(debts, {}, range);
    ASSERT_EQ(period.size(), 3);
    EXPECT_EQ(period[0].shopId, QStringLiteral("c"));
    EXPECT_EQ(period[1].balance, 0);
    // The 300 of b falls on 16 May, inside the range, and its repayment of 100 on 19 May, after
    // it. So repaid is 0 for the period, while the balance still counts the 100 and is 200.
    EXPECT_EQ(period[2].shopId, QStringLiteral("b"));
    EXPECT_EQ(period[2].balance, 200);
    EXPECT_EQ(period[2].repaid, 0);
}

// Each test writes rows straight to the backend with su, opens the screen and polls what it draws.
// Tab 0 holds the debts still owed and the debt requests, tab 1 the settled shops, tab 2 the
// pending repayments.
class CustomerDebtsScreenTest : public ShopsScreensTest
{
protected:
    // Not a widget of an earlier drawing (those are hidden, then deleted); a new one may still
    // wait for its page to show.
    static bool current(QWidget *w)
    {
        // isHidden alone would not do: Qt also reports a child that was never shown as hidden.
        // What sets an explicitly hidden widget apart is the ExplicitShowHide attribute, which a
        // show or hide call sets.
        return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
    }
    // Throws instead of returning null, since the fatal ASSERT macros cannot be used in a function
    // that returns a value. GoogleTest reports the exception as a failure of the test, so callers
    // can use the pointer without a check.
    CustomerDebtsScreen *openDebts()
    {
        openOnly(QStringLiteral("/customer/debts"));
        EXPECT_TRUE(routeIs(QStringLiteral("/customer/debts")));
        CustomerDebtsScreen *s = screen<CustomerDebtsScreen>();
        if (!s)
            throw std::runtime_error("the debts screen did not open");
        return s;
    }
    // Collects the cards of one type in a tab, leaving out those of an earlier drawing that are
    // not deleted yet. Without that filter a count could include both old and new cards. The
    // pointers belong to the screen and a redraw can end them, so fetch them again after a change.
    template<typename Card> QList<Card *> cards(CustomerDebtsScreen *s, int tab) const
    {
        QList<Card *> shown;
        for (Card *card : s->tabContent(tab)->findChildren<Card *>()) {
            if (current(card))
                shown.append(card);
        }
        return shown;
    }
    // The search is recursive, so the texts inside the cards are in the list along with the
    // headings and the empty-state lines.
    QStringList texts(CustomerDebtsScreen *s, int tab) const
    {
        QStringList all;
        for (QLabel *label : s->tabContent(tab)->findChildren<QLabel *>()) {
            if (current(label))
                all << label->text();
        }
        return all;
    }
    // A moment some days before the fixture clock's now, as text for a timestamptz parameter.
    // Being in UTC it ends in Z, so the time zone of the database session cannot shift it.
    QString ago(int days) const { return clock.now().addDays(-days).toUTC().toString(Qt::ISODateWithMs); }
};

TEST_F(CustomerDebtsScreenTest, ASettledAndAnOwingShopLandInTheirTabs)
{
    // Shop A comes to 500 - 500 = 0 and is settled; shop B comes to 300 - 100 = 200 and is still
    // owed.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 500), "
                      "('{U}', '{A}', -500), ('{U}', '{B}', 300), ('{U}', '{B}', -100)"));
    CustomerDebtsScreen *s = openDebts();
    ASSERT_TRUE(waitFor(
        [&] { return cards<ShopDebtCard>(s, 1).size() == 1 && cards<ShopDebtCard>(s, 0).size() == 1; }));
    ShopDebtCard *settled = cards<ShopDebtCard>(s, 1).first();
    EXPECT_EQ(settled->debt().shopId, shopA.id);
    // A settled card shows the amount repaid, 500, since its balance would be 0. The label is
    // stripped of direction marks so that it compares as plain text.
    EXPECT_EQ(Bidi::strip(settled->amountLabel()->text()), QStringLiteral("500 UM"));
    EXPECT_TRUE(settled->amountLabel()->styleSheet().contains(AppTheme::success().name()));
    // With nothing left to pay, the card has no button at all rather than a disabled one.
    EXPECT_EQ(settled->actionButton(), nullptr);
    ShopDebtCard *owing = cards<ShopDebtCard>(s, 0).first();
    EXPECT_EQ(owing->debt().shopId, shopB.id);
    EXPECT_EQ(Bidi::strip(owing->amountLabel()->text()), QStringLiteral("200 UM"));
    ASSERT_NE(owing->actionButton(), nullptr);
    EXPECT_EQ(owing->actionButton()->text(), QStringLiteral("Payer"));
    EXPECT_EQ(s->totalLabel(0)->text(), QStringLiteral("Total des dettes: ") + Fmt::money(200.0_dec));
    // The total covers the shops of this tab: it is 500 and not 600, because the 100 repaid to B
    // belongs to a shop still owed.
    EXPECT_EQ(s->totalLabel(1)->text(), QStringLiteral("Total remboursé: ") + Fmt::money(500.0_dec));
    EXPECT_EQ(s->bottomNav()->currentIndex(), 3);
    shot(QStringLiteral("customer_debts_fr"));

    // A tap on the card opens the shop's history.
    QTest::mouseClick(owing, Qt::LeftButton, {}, QPoint(owing->width() / 2, 10));
    ASSERT_TRUE(waitFor([&] { return screen<CustomerShopLogScreen>() != nullptr; }, 3000));
    EXPECT_EQ(screen<CustomerShopLogScreen>()->shopId(), shopB.id);
}

TEST_F(CustomerDebtsScreenTest, TodayWithOlderEntriesShowsNoDebtButKeepsTheRequests)
{
    // Both entries are three days old, so A is owed 200 but has no entry in today's period.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount, created_at) values "
                      "('{U}', '{A}', 300, $1::timestamptz), ('{U}', '{A}', -100, $1::timestamptz)"),
       {ago(3)});
    su(QStringLiteral("insert into debt_requests (shop_id, customer_id, amount, description) values "
                      "('{B}', '{U}', 15, 'Farine')"));
    CustomerDebtsScreen *s = openDebts();
    ASSERT_TRUE(waitFor(
        [&] { return cards<ShopDebtCard>(s, 0).size() == 1 && cards<DebtRequestCard>(s, 0).size() == 1; }));
    s->dateFilter()->chip(DatePreset::today)->click();
    // The filter's effect is polled for, as the tab may be redrawn after the click has returned.
    ASSERT_TRUE(waitFor([&] { return texts(s, 0).contains(QStringLiteral("Aucune dette")); }, 3000));
    EXPECT_TRUE(cards<ShopDebtCard>(s, 0).isEmpty());
    EXPECT_TRUE(texts(s, 0).contains(QStringLiteral("Aucune dette")));
    EXPECT_TRUE(texts(s, 1).contains(QStringLiteral("Aucune dette")));
    // The empty line and the requests stand together in tab 0: having no debt in the period must
    // not hide a request that waits for an answer.
    EXPECT_TRUE(texts(s, 0).contains(QStringLiteral("Demandes de dette en attente")));
    EXPECT_EQ(cards<DebtRequestCard>(s, 0).size(), 1);
    // The total follows the cards shown: it is 0 for today, even though 200 is still owed to A.
    EXPECT_EQ(s->totalLabel(0)->text(), QStringLiteral("Total des dettes: ") + Fmt::money(0.0_dec));
    EXPECT_EQ(s->totalLabel(1)->text(), QStringLiteral("Total remboursé: ") + Fmt::money(0.0_dec));
}

TEST_F(CustomerDebtsScreenTest, AnOlderPendingRepaymentTurnsPayIntoModifyButStaysOutOfTheRangedTab)
{
    // The debt has no date of its own here, while the proof below is dated three days back; under
    // today's filter the first stays and the second goes.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 300)"));
    su(QStringLiteral(
           "insert into payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount, "
           "created_at) values ('{A}', '{U}', 'debt', 'bankily', '22334455', 'u', 120, $1::timestamptz)"),
       {ago(3)});
    CustomerDebtsScreen *s = openDebts();
    ASSERT_TRUE(waitFor([&] { return cards<RepaymentRequestCard>(s, 2).size() == 1; }));
    s->dateFilter()->chip(DatePreset::today)->click();
    ASSERT_TRUE(waitFor([&] { return cards<RepaymentRequestCard>(s, 2).isEmpty(); }, 3000));
    EXPECT_TRUE(texts(s, 2).contains(QStringLiteral("Aucune demande de remboursement")));
    ASSERT_EQ(cards<ShopDebtCard>(s, 0).size(), 1);
    // The button looks at the pending proofs regardless of the period. Were it to use the filtered
    // ones, it would offer Payer again and invite a second repayment beside the pending one.
    EXPECT_EQ(cards<ShopDebtCard>(s, 0).first()->actionButton()->text(), QStringLiteral("Modifier"));
}

TEST_F(CustomerDebtsScreenTest, ARepaymentInThePeriodLeavesAShopStillOwedOutstandingWithItsWholeBalance)
{
    // Today's entries alone come to -100, the whole book to 300 - 100 = 200. Judged by the day's
    // sum, B would wrongly pass for settled.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount, created_at) values "
                      "('{U}', '{B}', 300, $1::timestamptz), ('{U}', '{B}', -100, now())"),
       {ago(3)});
    CustomerDebtsScreen *s = openDebts();
    ASSERT_TRUE(waitFor([&] { return cards<ShopDebtCard>(s, 0).size() == 1; }));
    s->dateFilter()->chip(DatePreset::today)->click();
    ASSERT_TRUE(waitFor([&] { return texts(s, 1).contains(QStringLiteral("Aucune dette")); }, 3000));
    ASSERT_EQ(cards<ShopDebtCard>(s, 0).size(), 1);
    ShopDebtCard *owing = cards<ShopDebtCard>(s, 0).first();
    EXPECT_EQ(owing->debt().shopId, shopB.id);
    EXPECT_EQ(Bidi::strip(owing->amountLabel()->text()), QStringLiteral("200 UM"));
    ASSERT_NE(owing->actionButton(), nullptr);
    EXPECT_EQ(owing->actionButton()->text(), QStringLiteral("Payer"));
    EXPECT_TRUE(cards<ShopDebtCard>(s, 1).isEmpty());
    EXPECT_EQ(s->totalLabel(0)->text(), QStringLiteral("Total des dettes: ") + Fmt::money(200.0_dec));

    // Pay offers the whole balance, not the period's sum.
    QTest::mouseClick(owing->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return routeIs(QStringLiteral("/customer/payment")); }, 3000));
    // The amount travels to the payment route in its argument map, so this checks what the payment
    // screen is handed, not just the card's text.
    EXPECT_EQ(router.currentArgument().toMap().value(QStringLiteral("amount")).toDouble(), 200);
}

TEST_F(CustomerDebtsScreenTest, ApprovingARequestWritesTheDebtAndRemovesTheCard)
{
    // Accepting is new debt: the book is open.
    su(QStringLiteral("update shop_customers set credit_enabled = true where shop_id = '{B}' and customer_id = '{U}'"));
    su(QStringLiteral("insert into debt_requests (shop_id, customer_id, amount, description) values "
                      "('{B}', '{U}', 15, 'Farine')"));
    CustomerDebtsScreen *s = openDebts();
    ASSERT_TRUE(waitFor([&] { return cards<DebtRequestCard>(s, 0).size() == 1; }));
    DebtRequestCard *card = cards<DebtRequestCard>(s, 0).first();
    click(card->approveButton());
    EXPECT_TRUE(barShown(QStringLiteral("Succès")));
    // The coalesce turns the sum over no rows into 0 instead of null, so a missing debt shows up
    // as a plain mismatch with 15.
    EXPECT_EQ(one(QStringLiteral("select coalesce(sum(amount), 0) from debts where customer_id = '{U}' and "
                                 "shop_id = '{B}'")),
              QStringLiteral("15"));
    EXPECT_TRUE(waitFor([&] { return cards<DebtRequestCard>(s, 0).isEmpty(); }));
}

TEST_F(CustomerDebtsScreenTest, WithdrawingAProofTheShopDecidedIsNotASuccess)
{
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 300)"));
    su(QStringLiteral(
        "insert into payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount) "
        "values ('{A}', '{U}', 'debt', 'bankily', '22334455', 'u', 120)"));
    CustomerDebtsScreen *s = openDebts();
    ASSERT_TRUE(waitFor([&] { return cards<RepaymentRequestCard>(s, 2).size() == 1; }));
    // The cancel button sits on the third tab, which has to be the current one for the taps to
    // reach a visible button.
    s->tabs()->setCurrentIndex(2);
    // The card is taken while the proof is still pending, before the update below, so the tap acts
    // on what the customer still sees.
    RepaymentRequestCard *card = cards<RepaymentRequestCard>(s, 2).first();
    // The shop decides just before the customer's tap reaches the backend.
    su(QStringLiteral("update payment_proofs set status = 'confirmed' where customer_id = '{U}'"));
    click(card->cancelButton());
    click(card->cancelButton());
    EXPECT_TRUE(barShown(QStringLiteral("Cette demande a déjà été traitée")));
    EXPECT_FALSE(barTexts().contains(QStringLiteral("Succès")));
    // Two taps must leave exactly one message, not one each.
    EXPECT_EQ(barTexts().count(QStringLiteral("Cette demande a déjà été traitée")), 1);
    // The row is still there, so the withdrawal has not deleted a proof that was already
    // confirmed.
    EXPECT_EQ(one(QStringLiteral("select count(*) from payment_proofs where customer_id = '{U}'")),
              QStringLiteral("1"));
    shot(QStringLiteral("customer_debts_requests_fr"));
}

TEST_F(CustomerDebtsScreenTest, RendersInArabic)
{
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{B}', 300)"));
    su(QStringLiteral("insert into debt_requests (shop_id, customer_id, amount, description) values "
                      "('{A}', '{U}', 15, 'Farine')"));
    // The language is set before the screen opens, so its texts are built in Arabic from the
    // start.
    language(QStringLiteral("ar"));
    CustomerDebtsScreen *s = openDebts();
    ASSERT_TRUE(waitFor(
        [&] { return cards<ShopDebtCard>(s, 0).size() == 1 && cards<DebtRequestCard>(s, 0).size() == 1; }));
    EXPECT_EQ(s->tabs()->tabText(0), QStringLiteral("ديون مستحقة"));
    shot(QStringLiteral("customer_debts_ar"));
}

} // namespace
} // namespace customershops
