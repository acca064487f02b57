// The books: the customer repays part of its debt by transfer with a proof, the shop confirms
// it, both books agree to the unit, and the dashboard counts each thing that happened once.
#include "main_road.h"

#include "core/utils/fmt.h"
#include "presentation/screens/customer/customer_debts_cards.h"
#include "presentation/screens/customer/customer_debts_screen.h"
#include "presentation/screens/customer/payment_form_screen.h"
#include "presentation/screens/customer/payment_form_screen_receipt_box.h"
#include "presentation/screens/shop/dash_card.h"
#include "presentation/screens/shop/debts_screen.h"
#include "presentation/screens/shop/repayment_card.h"
#include "presentation/screens/shop/shop_dashboard_screen.h"
#include "presentation/screens/shop/shop_stats_screen.h"
#include "presentation/screens/shop/stats_box.h"

#include "kit/spawn.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace e2e {

// Relies on the earlier steps for a debt of 400 and the shop's bankily number. The walk goes from
// customer to shop and back to customer, and follows one sum through both books: 400 - 150 = 250.
void MainRoad::customerRepaysAndBooksAgree()
{
    logout();
    signIn(m_customer.username);
    if (HasFatalFailure())
        return;

    // 400 owed on the book; 150 repaid by transfer.
    tapNav(3);
    auto *debts = waitForScreen<CustomerDebtsScreen>(QStringLiteral("/customer/debts"));
    ASSERT_TRUE(debts);
    ShopDebtCard *card = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // Cleared on each poll so that a card from an earlier pass is not kept. Among several
        // visible cards the last one found is used, and the failure message reports its amount.
        card = nullptr;
        for (ShopDebtCard *c : m_window->findChildren<ShopDebtCard *>())
            if (c->isVisible())
                card = c;
        return card && card->amountLabel()->text() == Fmt::wholeMoney(400_dec);
    })) << (card ? card->amountLabel()->text().toStdString() : std::string("no card"));
    expectNoBystander();
    shot(QStringLiteral("07_customer_debts"));
    click(card->actionButton());
    auto *form = waitForScreen<PaymentScreen>(QStringLiteral("/customer/payment"));
    ASSERT_TRUE(form);
    // The key press below can select a bank only once the list has entries.
    ASSERT_TRUE(waitFor([&] { return form->banksLoaded(); }));
    form->bankCombo()->setFocus();
    QTest::keyClick(form->bankCombo(), Qt::Key_Down);
    // One press of the down key moves one entry, so this check pins which bank it landed on: the
    // one the shop gave a number for.
    ASSERT_EQ(form->bank(), std::optional<QString>(QStringLiteral("bankily")));
    type(form->senderField()->lineEdit(), QStringLiteral("36363636"));
    retype(form->amountField()->lineEdit(), QStringLiteral("150"));
    // The receipt goes through the fake gallery, and the form is submitted once it holds the
    // image.
    pickImage(form->receiptBox(), writeImage(QStringLiteral("repayment"), Qt::cyan));
    ASSERT_TRUE(waitFor([&] { return form->receipt().has_value(); }));
    click(form->submitButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/customer/debts")));
    ASSERT_TRUE(waitFor([&] {
        // The type and amount filters keep proofs of other kinds or sums from satisfying the wait.
        // The proof must still be pending, since the shop has not seen it yet.
        return sql(QStringLiteral(
                       "SELECT 1 FROM public.payment_proofs WHERE customer_id = $1 AND type = 'debt'"
                       " AND amount = 150 AND status = 'pending'"),
                   {m_walk.customerId})
                   .size() == 1;
    }));

    // The shop confirms it among its repayments.
    logout();
    signIn(m_shop.username);
    if (HasFatalFailure())
        return;
    tapNav(4);
    auto *shopDebts = waitForScreen<ShopDebtsScreen>(QStringLiteral("/shop/debts"));
    ASSERT_TRUE(shopDebts);
    click(shopDebts->tabButton(2));
    RepaymentCard *repayment = nullptr;
    // The card names the customer once the clients have loaded too.
    ASSERT_TRUE(waitFor([&] {
        // The null test comes first, then the name. A card that is shown but does not carry the
        // customer's name yet keeps the wait going.
        return (repayment = shown<RepaymentCard>()) && repayment->nameLabel()->text() == m_customer.name;
    })) << (repayment ? repayment->nameLabel()->text().toStdString() : std::string("no card"));
    EXPECT_TRUE(repayment->amountLabel()->text().contains(QStringLiteral("150")))
        << repayment->amountLabel()->text().toStdString();
    shot(QStringLiteral("07_repayments"));
    // Found again and tapped at once: live reloads rebuild the cards.
    ASSERT_TRUE(waitFor([&] { return (repayment = shown<RepaymentCard>()) != nullptr; }));
    click(repayment->confirmButton());
    ASSERT_TRUE(waitFor([&] {
        return sql(QStringLiteral(
                       "SELECT 1 FROM public.payment_proofs WHERE customer_id = $1 AND type = 'debt'"
                       " AND status = 'confirmed'"),
                   {m_walk.customerId})
                   .size() == 1;
    }));
    // The sum over the customer's debt rows is the balance: 400 before, 250 after the 150. It is
    // read once, so the debt must already be reduced when the proof reads confirmed.
    EXPECT_EQ(number(QStringLiteral("SELECT sum(amount)::float8 FROM public.debts WHERE customer_id = $1"),
                     {m_walk.customerId}),
              250);

    // The shop's book, opened again (its figures load on opening): 250 for this customer.
    tapNav(3);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/shop/clients")));
    tapNav(4);
    shopDebts = waitForScreen<ShopDebtsScreen>(QStringLiteral("/shop/debts"));
    ASSERT_TRUE(shopDebts);
    ASSERT_TRUE(waitFor([&] {
        // Name and balance must match in the same row, so another customer's 250 would not pass.
        for (const auto &row : shopDebts->outstandingShown())
            if (row.name == m_customer.name && row.balance == 250)
                return true;
        return false;
    })) <<
        [&] {
            // Runs when the assertion fails and lists each outstanding row as name and balance.
            std::string rows;
            for (const auto &row : shopDebts->outstandingShown())
                rows += row.name.toStdString() + " " + row.balance.toString().toStdString() + "; ";
            return rows;
        }();
    // Either money format is accepted for the 250, whole or with decimals.
    ASSERT_TRUE(waitFor([&] { return shows(Fmt::wholeMoney(250_dec)) || shows(Fmt::money(250.0_dec)); }))
        << shownText().toStdString();
    shot(QStringLiteral("07_shop_debts"));

    // The dashboard: three completed sales (the order and two at the counter), 1400 of revenue,
    // 150 repaid in the period.
    tapNav(0);
    auto *dashboard = waitForScreen<ShopDashboardScreen>(QStringLiteral("/shop/dashboard"));
    ASSERT_TRUE(dashboard);
    // Not loading could also be true before the load has begun, so the figures themselves must be
    // present as well.
    ASSERT_TRUE(waitFor([&] { return !dashboard->isLoadingFinance() && dashboard->finance().has_value(); }));
    // The cards are addressed by position: 5 counts completed sales, 2 is revenue and 7 is what
    // was repaid. Reordering them on the dashboard means changing these indexes too.
    const QList<DashCard *> &period = dashboard->periodCards();
    EXPECT_EQ(period.at(5)->figure(), Fmt::compact(qint64(3)));
    EXPECT_EQ(period.at(2)->figure(), Fmt::money(1400.0_dec));
    EXPECT_EQ(period.at(7)->figure(), Fmt::money(150.0_dec));
    shot(QStringLiteral("07_dashboard"));

    // The statistics page (no screen links to it; a notice naming its route opens it) counts the
    // same for the month.
    kit::spawn(
        [](QCoro::Task<QVariant> route) -> QCoro::Task<> {
            // The task comes in as a parameter, not as a capture. A coroutine keeps its parameters
            // in its own frame, while captures would go away with the temporary lambda and leave
            // the suspended coroutine reading a dead object.
            co_await std::move(route);
        }(kit::Router::instance().toNamed(QStringLiteral("/shop/stats"))),
        "open statistics");
    auto *stats = waitForScreen<ShopStatsScreen>(QStringLiteral("/shop/stats"));
    ASSERT_TRUE(stats);
    // The period is chosen first and the wait follows, so that the boxes are read for the month.
    click(stats->periodButton(ShopStatsScreen::month));
    ASSERT_TRUE(waitFor([&] { return !stats->isLoading(); }));
    // The same three figures as on the dashboard, 3 sales, 1400 and 150, must come out of this
    // second screen.
    EXPECT_EQ(stats->box(ShopStatsScreen::completedOrders)->value(), QStringLiteral("3"));
    EXPECT_EQ(stats->box(ShopStatsScreen::revenue)->value(), Fmt::money(1400.0_dec));
    EXPECT_EQ(stats->box(ShopStatsScreen::debtSettled)->value(), Fmt::money(150.0_dec));
    shot(QStringLiteral("07_statistics"));

    // The customer's book says the same.
    logout();
    signIn(m_customer.username);
    if (HasFatalFailure())
        return;
    tapNav(3);
    debts = waitForScreen<CustomerDebtsScreen>(QStringLiteral("/customer/debts"));
    ASSERT_TRUE(debts);
    ASSERT_TRUE(waitFor([&] {
        // No card is kept for a later tap here, so it is enough that one visible card reads 250.
        for (ShopDebtCard *c : m_window->findChildren<ShopDebtCard *>())
            if (c->isVisible() && c->amountLabel()->text() == Fmt::wholeMoney(250_dec))
                return true;
        return false;
    }));
    expectNoBystander();
}

} // namespace e2e
