// The shops screen over the real gateway: leaving checks the backend's balance, the refusals of
// the backend reach the customer, an accepted credit offer opens the book, and the card's taps
// lead where they should.
#include "shops_fixture.h"

#include "widget_test_support.h"

#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/customer/customer_shop_card.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"
#include "presentation/screens/customer/customer_shops_screen.h"

#include "kit/lazy_list.h"
#include "kit/spawn.h"

#include <QAction>
#include <QLabel>
#include <QTest>

// The class's private parts these tests reach, through its one seam for tests.
struct CustomerShopsScreen::ForTests
{
    // Passes its arguments on unchanged, and decltype(auto) hands back exactly what _leaveShop
    // returns, so the caller can give that straight to kit::spawn.
    template<typename... A> static decltype(auto) leaveShop(CustomerShopsScreen *self, A &&...a)
    {
        return self->_leaveShop(std::forward<A>(a)...);
    }
};

namespace customershops {
namespace {

// The helpers wait for cards and dialogs by polling, because both appear after answers from the
// backend. Tests then check the bars shown to the customer and, where it matters, the row in the
// database.
class CustomerShopsScreenTest : public ShopsScreensTest
{
protected:
    CustomerShopsScreen *openShops()
    {
        openOnly(QStringLiteral("/customer/shops"));
        EXPECT_TRUE(routeIs(QStringLiteral("/customer/shops")));
        return screen<CustomerShopsScreen>();
    }
    // Looks the card up again on each poll, for up to five seconds, since a reload may replace the
    // widget and an old pointer must not be kept. The optional ready condition lets a test wait
    // for a state of the card, such as its offer banner, and not just for the card to exist.
    CustomerShopCard *card(CustomerShopsScreen *s, const QString &shopId,
                           const std::function<bool(CustomerShopCard *)> &ready = {})
    {
        CustomerShopCard *found = nullptr;
        waitFor([&] { return (found = s->cardOf(shopId)) && (!ready || ready(found)); }, 5000);
        return found;
    }
    // The leave dialog opens once the balance has been read, some time after the tap, so its
    // buttons have to be waited for.
    QPushButton *dialogButton(const QString &name)
    {
        QPushButton *found = nullptr;
        waitFor([&] { return (found = shownButton(name)) != nullptr; }, 5000);
        return found;
    }
};

TEST_F(CustomerShopsScreenTest, ListsTheJoinedShopsWithTheirOpenState)
{
    CustomerShopsScreen *s = openShops();
    ASSERT_NE(s, nullptr);
    CustomerShopCard *alpha = card(s, shopA.id);
    ASSERT_NE(alpha, nullptr);
    // Body state 1 is the list of shops; state 2, in the test for no shops, is the empty state.
    EXPECT_EQ(s->bodyState(), 1);
    EXPECT_EQ(alpha->findChild<QLabel *>(QStringLiteral("shopOpenPill"))->text(), QStringLiteral("Ouvert"));
    CustomerShopCard *beta = card(s, shopB.id);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->findChild<QLabel *>(QStringLiteral("shopOpenPill"))->text(), QStringLiteral("Fermé"));
    EXPECT_EQ(s->bottomNav()->currentIndex(), 1);
    shot(QStringLiteral("customer_shops_fr"));
}

TEST_F(CustomerShopsScreenTest, LeavingReadsTheBalanceFreshAndOpensNoDialogWhileOwing)
{
    CustomerShopsScreen *s = openShops();
    CustomerShopCard *alpha = card(s, shopA.id);
    ASSERT_NE(alpha, nullptr);
    // The starting point: the card has no credit section, so the refusal below cannot come from a
    // debt it already displays.
    EXPECT_FALSE(alpha->hasCreditSection());
    // The debt reaches the backend only: the card may still show nothing owed.
    su(QStringLiteral("insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 5)"));
    alpha->leaveAction()->trigger();
    EXPECT_TRUE(
        barShown(QStringLiteral("Vous ne pouvez pas quitter le magasin avant de régler votre dette")));
    // The refusal comes before the question: a customer who owes is not asked to confirm a leave
    // that cannot happen.
    EXPECT_EQ(openDialogs(), 0);
    EXPECT_EQ(one(QStringLiteral(
                  "select is_active from shop_customers where shop_id = '{A}' and customer_id = '{U}'")),
              QStringLiteral("true"));
}

TEST_F(CustomerShopsScreenTest, AFailedBalanceReadIsReportedAndOpensNoDialog)
{
    CustomerShopsScreen *s = openShops();
    ASSERT_NE(s, nullptr);
    // The backend refuses an id that is no uuid: the read fails.
    kit::spawn(CustomerShopsScreen::ForTests::leaveShop(s, QStringLiteral("not-a-shop")), "leave");
    // Leaving was started without waiting for its end, so the first bar is the sign that the read
    // has failed and been reported. Its kind is pinned below, its wording is not.
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }, 5000));
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Error);
    EXPECT_FALSE(bars.first().second.isEmpty());
    EXPECT_EQ(openDialogs(), 0);
}

TEST_F(CustomerShopsScreenTest, ConfirmedLeaveRemovesTheCardAndADoubleTapOpensOneDialog)
{
    CustomerShopsScreen *s = openShops();
    CustomerShopCard *beta = card(s, shopB.id);
    ASSERT_NE(beta, nullptr);
    // The two triggers follow each other with no wait between them, so the second arrives while
    // the first is still under way and must not open another dialog.
    beta->leaveAction()->trigger();
    beta->leaveAction()->trigger();
    QPushButton *confirm = dialogButton(QStringLiteral("leaveConfirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(openDialogs(), 1);
    click(confirm);
    EXPECT_TRUE(barShown(QStringLiteral("Vous avez quitté le magasin")));
    // Asking for Alpha's card as well keeps a list that is briefly empty during a reload from
    // passing as success.
    EXPECT_TRUE(waitFor([&] { return s->cardOf(shopB.id) == nullptr && s->cardOf(shopA.id); }, 5000));
    // Leaving keeps the membership row and clears its is_active flag; the select would return no
    // row had it been deleted.
    EXPECT_EQ(one(QStringLiteral(
                  "select is_active from shop_customers where shop_id = '{B}' and customer_id = '{U}'")),
              QStringLiteral("false"));
}

TEST_F(CustomerShopsScreenTest, CancelledDialogLeavesAndAPendingOrderIsRefusedByTheBackend)
{
    CustomerShopsScreen *s = openShops();
    CustomerShopCard *alpha = card(s, shopA.id);
    ASSERT_NE(alpha, nullptr);
    alpha->leaveAction()->trigger();
    QPushButton *cancel = dialogButton(QStringLiteral("leaveCancel"));
    ASSERT_NE(cancel, nullptr);
    click(cancel);
    EXPECT_TRUE(waitFor([&] { return openDialogs() == 0; }, 3000));

    // The order is added after the cancelled attempt, so the second attempt passes the balance
    // check, gets its dialog and is refused on confirming.
    addOrder(QStringLiteral("ready"));
    // The leave action is disabled while a leave is running. Waiting for it to be enabled makes
    // sure the cancelled attempt has ended; a trigger on a disabled action does nothing and no
    // dialog would come.
    alpha = card(s, shopA.id, [](CustomerShopCard *c) { return c->leaveAction()->isEnabled(); });
    ASSERT_NE(alpha, nullptr);
    alpha->leaveAction()->trigger();
    QPushButton *confirm = dialogButton(QStringLiteral("leaveConfirm"));
    ASSERT_NE(confirm, nullptr);
    click(confirm);
    EXPECT_TRUE(barShown(QStringLiteral("Des commandes en cours — terminez-les d’abord")));
    // The refused leave must not take the card off the list.
    EXPECT_NE(s->cardOf(shopA.id), nullptr);
}

TEST_F(CustomerShopsScreenTest, ConfirmingAnOfferOpensTheCreditBook)
{
    CustomerShopsScreen *s = openShops();
    // The offer is written once the screen is open, so the banner has to reach a list that is
    // already there.
    su(QStringLiteral("insert into credit_requests (shop_id, customer_id, kind, offer_limit) values "
                      "('{A}', '{U}', 'offer', 300)"));
    CustomerShopCard *alpha =
        card(s, shopA.id, [](CustomerShopCard *c) { return c->offerBanner() != nullptr; });
    ASSERT_NE(alpha, nullptr);
    QPushButton *confirm = alpha->offerConfirmButton();
    click(confirm);
    EXPECT_TRUE(barShown(QStringLiteral("Succès")));
    EXPECT_EQ(one(QStringLiteral("select credit_enabled from shop_customers where shop_id = '{A}' and "
                                 "customer_id = '{U}'")),
              QStringLiteral("true"));
    // The card is fetched anew, as accepting changes its content. A close button shows that the
    // book is open, and it is enabled since nothing is owed yet.
    alpha = card(s, shopA.id, [](CustomerShopCard *c) { return c->closeButton() != nullptr; });
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->offerBanner(), nullptr);
    EXPECT_TRUE(alpha->closeButton()->isEnabled());
}

TEST_F(CustomerShopsScreenTest, TapsOpenTheCatalogueTheJournalAndJoining)
{
    CustomerShopsScreen *s = openShops();
    CustomerShopCard *alpha = card(s, shopA.id);
    ASSERT_NE(alpha, nullptr);
    click(alpha->journalButton());
    ASSERT_TRUE(waitFor([&] { return screen<CustomerShopLogScreen>() != nullptr; }, 3000));
    EXPECT_EQ(screen<CustomerShopLogScreen>()->shopId(), shopA.id);
    router.back();
    // Going back must return to the very same screen object, not to a new one, which is why the
    // pointers are compared.
    ASSERT_TRUE(waitFor([&] { return screen<CustomerShopsScreen>() == s; }, 3000));

    // The list may have been redrawn while the journal was open, so the earlier card pointer is
    // not reused.
    alpha = card(s, shopA.id);
    QTest::mouseClick(alpha, Qt::LeftButton, {}, QPoint(alpha->width() / 2, 8));
    EXPECT_TRUE(routeIs(QStringLiteral("/customer/catalog")));
    // A tap on the card both opens the catalogue and makes the shop the active one; the second
    // part may finish after the route has changed, so it is polled for.
    EXPECT_TRUE(
        waitFor([&] { return controller->activeShop() && controller->activeShop()->id() == shopA.id; }));
    router.back();
    ASSERT_TRUE(routeIs(QStringLiteral("/customer/shops")));
    click(s->addButton());
    EXPECT_TRUE(routeIs(QStringLiteral("/customer/join")));
}

TEST_F(CustomerShopsScreenTest, NoShopShowsTheEmptyStateInBothLanguages)
{
    su(QStringLiteral("update shop_customers set is_active = false where customer_id = '{U}'"));
    // The memberships were changed behind the controller's back, so it has to load them again
    // before the screen opens.
    servicetest::await(controller->loadMyShops());
    // Each pass sets the language first and opens the screen after it, so that the texts are built
    // in that language.
    for (const char *code : {"fr", "ar"}) {
        language(QString::fromLatin1(code));
        CustomerShopsScreen *s = openShops();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(waitFor([&] { return s->bodyState() == 2; }, 5000));
        shot(QStringLiteral("customer_shops_empty_") + QString::fromLatin1(code));
    }
}

TEST_F(CustomerShopsScreenTest, CreditSectionsRenderInArabic)
{
    // Alpha owes 120 against a limit of 100, so its card must mark the ceiling as exceeded. Beta
    // gets an offer, so one picture shows both kinds of credit section.
    su(QStringLiteral(
        "update shop_customers set credit_enabled = true, credit_limit = 100 where shop_id = '{A}' "
        "and customer_id = '{U}';"
        "insert into debts (customer_id, shop_id, amount) values ('{U}', '{A}', 120);"
        "insert into credit_requests (shop_id, customer_id, kind, offer_limit) values "
        "('{B}', '{U}', 'offer', 300)"));
    servicetest::await(controller->loadAllDebts());
    language(QStringLiteral("ar"));
    CustomerShopsScreen *s = openShops();
    CustomerShopCard *alpha =
        card(s, shopA.id, [](CustomerShopCard *c) { return c->payButton() != nullptr; });
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(Bidi::strip(alpha->limitLabel()->text()),
              QStringLiteral("حد الدين المسموح: 100 UM (تجاوز السقف)"));
    // The comparison above strips the direction marks; this one keeps them. Without the marks
    // around the amount, the number and its unit could swap places inside the Arabic sentence.
    EXPECT_TRUE(alpha->limitLabel()->text().contains(Fmt::withCurrency(QStringLiteral("100"))))
        << "the amount with its unit is one left-to-right run";
    EXPECT_NE(card(s, shopB.id, [](CustomerShopCard *c) { return c->offerBanner() != nullptr; }), nullptr);
    shot(QStringLiteral("customer_shops_ar"));
    language(QStringLiteral("fr"));
    // The screen is opened again after the switch, and s is replaced, because the Arabic screen's
    // cards are not the ones to check.
    s = openShops();
    EXPECT_NE(card(s, shopA.id, [](CustomerShopCard *c) { return c->payButton() != nullptr; }), nullptr);
    shot(QStringLiteral("customer_shops_credit_fr"));
}

} // namespace
} // namespace customershops
