// The shop card's credit section: which lines and buttons a membership, a pending request and an
// offer give, with their colours and texts.
#include "test_environment.h"
#include "widget_test_support.h"

#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "l10n/interface_language.h"
#include "presentation/screens/customer/customer_shop_card.h"

#include "kit/clock.h"
#include "kit/ui_locale.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The card is built from a plain state with no backend: member gives the membership, state adds
// the shop, the request and the offer, and the tests read the labels and buttons the card made. A
// part that does not apply is a null pointer.
class ShopCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InterfaceLanguage::setLocaleSource([] { return std::optional<QString>(QStringLiteral("fr")); });
        kit::Locale::instance().setLanguage(QStringLiteral("fr"));
    }

    // The membership is taken by value and its shopId overwritten, so the card gets a membership
    // that matches the shop and callers need not name one. A nullopt leaves the state without a
    // membership. The offer, when asked for, is 300 until 2026-12-31.
    static CustomerShopCard::State state(std::optional<ShopCustomerModel::Fields> membership,
                                         bool pending = false, bool offer = false)
    {
        ShopModel::Fields shop;
        shop.id = QStringLiteral("shop-1");
        shop.shopName = QStringLiteral("Alpha");
        shop.isOpen = true;
        CustomerShopCard::State s;
        s.shop = ShopModel(shop);
        if (membership) {
            membership->shopId = shop.id;
            s.membership = ShopCustomerModel(*membership);
        }
        s.requestPending = pending;
        if (offer)
            s.offer =
                CreditOfferModel({QStringLiteral("r1"), shop.id, 300_dec, QStringLiteral("2026-12-31")});
        return s;
    }
    // A limit of 0, the default, stands for no limit, and a missing expiry for no end date; the
    // card then draws no label for either.
    static ShopCustomerModel::Fields member(bool credit, double balance, double limit = 0,
                                            std::optional<QDateTime> expiry = std::nullopt)
    {
        ShopCustomerModel::Fields f;
        f.creditEnabled = credit;
        f.debtBalance = Decimal::fromDouble(balance);
        f.creditLimit = Decimal::fromDouble(limit);
        f.creditExpiry = expiry;
        return f;
    }
    // A null label counts as not drawn in the colour, so a missing label fails an EXPECT_TRUE
    // instead of crashing. The colour is looked for in the style sheet as its #rrggbb name.
    static bool drawnIn(QLabel *label, const QColor &color)
    {
        return label && label->styleSheet().contains(color.name());
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    // Noon on 15 June 2026 is now for all the tests, which puts an expiry on 5 July ahead and one
    // on 5 March in the past, whatever the real date is.
    kit::ManualClock clock{QDateTime(QDate(2026, 6, 15), QTime(12, 0))};
    // Holds a pointer to the clock above, so it must be declared after it: members are destroyed
    // in reverse order, and the clock must outlive it.
    kit::ScopedClock scoped{&clock};
};

TEST_F(ShopCardTest, CreditSectionFollowsMembershipRequestAndOffer)
{
    const QColor red = AppTheme::error(), green = AppTheme::success();
    {
        SCOPED_TRACE("credit off, nothing owed, nothing pending");
        CustomerShopCard card(state(member(false, 0)));
        EXPECT_FALSE(card.hasCreditSection());
        EXPECT_EQ(card.balanceLabel(), nullptr);
        EXPECT_EQ(card.requestButton(), nullptr);
    }
    {
        SCOPED_TRACE("no membership at all");
        CustomerShopCard card(state(std::nullopt));
        EXPECT_EQ(card.balanceLabel(), nullptr);
    }
    {
        SCOPED_TRACE("a request pending");
        CustomerShopCard card(state(member(false, 0), true));
        // The pending request is enough to bring up the credit section, though credit is off and
        // the balance is 0.
        ASSERT_NE(card.balanceLabel(), nullptr);
        EXPECT_EQ(Bidi::strip(card.balanceLabel()->text()), QStringLiteral("0 UM"));
        EXPECT_TRUE(drawnIn(card.balanceLabel(), green));
        ASSERT_NE(card.requestButton(), nullptr);
        EXPECT_FALSE(card.requestButton()->isEnabled());
        EXPECT_EQ(card.requestButton()->text(), QStringLiteral("Demande de carnet de dette en attente"));
    }
    {
        SCOPED_TRACE("credit off with a debt left: the request can be asked");
        // A debt of 40 outlives the closing of the book: it can still be paid, and the customer
        // may ask for the book to be opened again.
        CustomerShopCard card(state(member(false, 40)));
        ASSERT_NE(card.requestButton(), nullptr);
        EXPECT_TRUE(card.requestButton()->isEnabled());
        EXPECT_EQ(card.requestButton()->text(), QStringLiteral("Demander l'ouverture du carnet"));
        EXPECT_NE(card.payButton(), nullptr);
    }
    {
        SCOPED_TRACE("an offer hides everything else, even a debt");
        // Without the offer, this membership would show a balance of 50, a limit of 100 and a pay
        // button; the offer replaces them all until it is answered.
        CustomerShopCard card(state(member(true, 50, 100), false, true));
        ASSERT_NE(card.offerBanner(), nullptr);
        EXPECT_EQ(card.balanceLabel(), nullptr);
        EXPECT_EQ(card.payButton(), nullptr);
        EXPECT_EQ(card.closeButton(), nullptr);
        auto *terms = card.offerBanner()->findChild<QLabel *>(QStringLiteral("creditOfferTerms"));
        ASSERT_NE(terms, nullptr);
        EXPECT_EQ(Bidi::strip(terms->text()),
                  QStringLiteral("Limite de crédit: 300 UM · Date d'expiration du crédit: 2026-12-31"));
        EXPECT_TRUE(card.offerConfirmButton()->isEnabled());
    }
    {
        SCOPED_TRACE("credit on, balance exactly 0");
        // The exact zero is the case where the book may be closed: no pay button, and close is
        // enabled.
        CustomerShopCard card(state(member(true, 0)));
        EXPECT_EQ(Bidi::strip(card.balanceLabel()->text()), QStringLiteral("0 UM"));
        EXPECT_TRUE(drawnIn(card.balanceLabel(), green));
        EXPECT_EQ(card.payButton(), nullptr);
        ASSERT_NE(card.closeButton(), nullptr);
        EXPECT_TRUE(card.closeButton()->isEnabled());
        // The limit is 0 here, and a label saying so would read as no credit allowed.
        EXPECT_EQ(card.limitLabel(), nullptr);
        EXPECT_EQ(card.expiryLabel(), nullptr);
    }
    {
        SCOPED_TRACE("credit on, balance 0.4");
        // The text rounds 0.4 to 0 UM, but the colour and the buttons go by the unrounded amount.
        // So the label is red, paying is offered and closing is barred, although the card reads 0.
        CustomerShopCard card(state(member(true, 0.4)));
        EXPECT_EQ(Bidi::strip(card.balanceLabel()->text()), QStringLiteral("0 UM"));
        EXPECT_TRUE(drawnIn(card.balanceLabel(), red));
        EXPECT_NE(card.payButton(), nullptr);
        EXPECT_FALSE(card.closeButton()->isEnabled());
    }
    {
        SCOPED_TRACE("balance at the limit");
        // Reaching the limit already counts as exceeding it: 100 owed against 100 gets the mark,
        // not just 101.
        CustomerShopCard card(state(member(true, 100, 100)));
        ASSERT_NE(card.limitLabel(), nullptr);
        EXPECT_EQ(Bidi::strip(card.limitLabel()->text()),
                  QStringLiteral("Limite de crédit: 100 UM (Plafond dépassé)"));
        EXPECT_TRUE(drawnIn(card.limitLabel(), red));
    }
    {
        SCOPED_TRACE("under the limit, expiry ahead");
        // A balance of 99.5 is shown as 100, still below the limit of 101, so there is no mark.
        // The date is written day first and without leading zeros: 5 July gives 5/7/2026.
        CustomerShopCard card(state(member(true, 99.5, 101, QDateTime(QDate(2026, 7, 5), QTime(10, 0)))));
        EXPECT_EQ(Bidi::strip(card.balanceLabel()->text()), QStringLiteral("100 UM"));
        EXPECT_EQ(Bidi::strip(card.limitLabel()->text()), QStringLiteral("Limite de crédit: 101 UM"));
        EXPECT_FALSE(drawnIn(card.limitLabel(), red));
        ASSERT_NE(card.expiryLabel(), nullptr);
        EXPECT_EQ(card.expiryLabel()->text(), QStringLiteral("Date d'expiration du crédit: 5/7/2026"));
    }
    {
        SCOPED_TRACE("expiry passed");
        // The expiry of 5 March lies before the fixed 15 June, so the label gets the expired mark
        // and the error colour.
        CustomerShopCard card(state(member(true, 0, 0, QDateTime(QDate(2026, 3, 5), QTime(10, 0)))));
        ASSERT_NE(card.expiryLabel(), nullptr);
        EXPECT_EQ(card.expiryLabel()->text(),
                  QStringLiteral("Date d'expiration du crédit: 5/3/2026 (Expiré)"));
        EXPECT_TRUE(drawnIn(card.expiryLabel(), red));
    }
}

TEST_F(ShopCardTest, RunningActionsKeepTheirButtonsDisabled)
{
    CustomerShopCard::State s = state(member(true, 0));
    // With credit on and a balance of 0, the close button would be enabled, so it is the running
    // action alone that disables it here.
    s.busy = {QStringLiteral("close"), QStringLiteral("leave")};
    CustomerShopCard card(s);
    EXPECT_FALSE(card.closeButton()->isEnabled());
    EXPECT_FALSE(card.leaveAction()->isEnabled());
    CustomerShopCard::State o = state(member(false, 0), false, true);
    // One name covers both answers to an offer: while either is on its way, neither button can be
    // pressed, so the customer cannot accept and refuse at once.
    o.busy = {QStringLiteral("offer")};
    CustomerShopCard offered(o);
    EXPECT_FALSE(offered.offerConfirmButton()->isEnabled());
    EXPECT_FALSE(offered.offerRefuseButton()->isEnabled());
}

TEST_F(ShopCardTest, BalanceRoundsHalvesAwayFromZero)
{
    // Both signs are covered: 2.5 gives 3 and -2.5 gives -3, where rounding halves to even would
    // give 2 and -2. And -0.4 must read 0, not -0, and 12500 has no thousands separator.
    const struct
    {
        double balance;
        const char *text;
    } cases[] = {{2.5, "3 UM"}, {-2.5, "-3 UM"}, {-0.4, "0 UM"}, {12500, "12500 UM"}};
    for (const auto &c : cases) {
        CustomerShopCard card(state(member(true, c.balance)));
        ASSERT_NE(card.balanceLabel(), nullptr) << c.balance;
        // Compared with its direction marks this time, so the whole label has to be one
        // left-to-right run and nothing else.
        EXPECT_EQ(card.balanceLabel()->text(), Bidi::ltr(QString::fromLatin1(c.text))) << c.balance;
    }
}

} // namespace
