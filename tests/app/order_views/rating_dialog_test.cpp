// Rating an order from its details, against the real rating procedures: the stars shown, the
// one-time choice, the answers of the backend and a dialog closed while the rating is on its way.
#include "order_details_fixture.h"

#include "data/services/social_service.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/rating_dialog.h"
#include "presentation/screens/shared/rating_stars.h"
#include "presentation/widgets/common/star_row.h"

#include "data/backend/supabase_service.h"
#include "data/services/auth_service.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QLabel>
#include <QToolButton>

namespace orderviews {
namespace {

// Drives the rating dialog from opening to the stored row, signed in as the demo customer. SetUp
// picks that customer's newest completed order, open() starts the dialog task and hands back the
// visible dialog, and stored() reads the ratings table directly, so the tests compare what the
// user sees with what the backend kept. Sending goes on in the background after a click, so
// results are waited for.
class RatingDialogTest : public OrderDetailsTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first: signing in and the query below need the session and the
        // backend it prepares.
        OrderDetailsTest::SetUp();
        signIn(QStringLiteral("customer"));
        // The completed order of the demo data that nobody rated yet.
        orderId = one("select o.id::text from orders o join users u on u.id = o.customer_id "
                      "where u.username = 'demo_customer' and o.status = 'completed' "
                      "order by o.created_at desc limit 1");
    }

    RatingDialog *open(std::function<void()> onDone = {})
    {
        kit::spawn(openRatingDialog(session(), window.get(), orderId, QStringLiteral("Noter la commande"),
                                    QStringLiteral("order"), std::move(onDone)),
                   "test rating");
        RatingDialog *dialog = nullptr;
        // The dialog appears only after its data has loaded, so the window is polled. A closed
        // dialog can remain a child for a while, hence the visibility test. If none shows up in
        // time the result is null, which callers assert on.
        waitFor([&] {
            for (RatingDialog *d : window->findChildren<RatingDialog *>())
                if (d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        });
        return dialog;
    }
    int stored()
    {
        // Counts ratings of this order whoever gave them, so 1 after a test proves the order had
        // none before and was rated once.
        return one(QStringLiteral("select count(*)::text from private.ratings where target_id = $1"),
                   {orderId})
            .toInt();
    }
    void rateBehindTheBack(int stars)
    {
        // Uses services of its own on the shared backend connection, so the rating is by the
        // signed-in customer while the open dialog learns nothing of it.
        AuthService accounts(SupabaseService::instance());
        SocialService social(SupabaseService::instance(), accounts);
        servicetest::await(social.rate(QStringLiteral("order"), orderId, stars));
    }

    QString orderId;
};

TEST_F(RatingDialogTest, SendIsOfferedOnceAStarIsChosenThenThanksAndReloadsTheStars)
{
    auto *stars = new RatingStars(session(), QStringLiteral("order"), orderId, 14,
                                  QStringLiteral("Noter la commande"), window.get());
    settle();
    // The dash stands for an order without ratings, which also confirms the starting point of the
    // test.
    EXPECT_EQ(stars->row()->text(), QStringLiteral("—"));
    int done = 0;
    RatingDialog *dialog = open([&] { ++done; });
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->sendButton(), nullptr);
    EXPECT_FALSE(dialog->sendButton()->isEnabled());
    EXPECT_TRUE(dialog->closeButton()->isEnabled());
    // Buttons count from 0 and stars from 1: index 3 chooses 4 stars.
    click(dialog->starButtons().at(3));
    EXPECT_EQ(dialog->chosen(), 4);
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    click(dialog->sendButton());
    // Checked before the answer arrives: a second send is blocked while the first is on its way,
    // but closing stays possible.
    EXPECT_FALSE(dialog->sendButton()->isEnabled());
    EXPECT_TRUE(dialog->closeButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 0; }));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.first(), qMakePair(AppSnackbar::Kind::Success, QStringLiteral("Merci pour votre note")));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(stored(), 1);

    // RatingStars reloads after its own dialog sends; here the view reloads on demand.
    servicetest::await(stars->load());
    // An average of 4 from one rating gives "4.0 (1)".
    EXPECT_EQ(stars->row()->text(), QStringLiteral("4.0 (1)"));

    // Rated: the final stars and only the close action.
    RatingDialog *again = open();
    ASSERT_NE(again, nullptr);
    // A null send button, unlike a disabled one, shows that the rated dialog is built without it.
    EXPECT_EQ(again->sendButton(), nullptr);
    EXPECT_TRUE(again->starButtons().isEmpty());
    const QStringList texts = [&] {
        QStringList all;
        for (QLabel *label : again->findChildren<QLabel *>())
            all.append(label->text());
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("Votre note (définitive) :")));
    click(again->closeButton());
    ASSERT_TRUE(waitFor([&] { return kit::Overlay::instance().openCount() == 0; }));
}

TEST_F(RatingDialogTest, AlreadyRatedKeepsTheDialogAndShowsWhy)
{
    RatingDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Done after the dialog opened, so it still offers the stars and the backend has to refuse the
    // second rating.
    rateBehindTheBack(5); // from another device meanwhile
    click(dialog->starButtons().at(1));
    click(dialog->sendButton());
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first(),
              qMakePair(AppSnackbar::Kind::Error, friendlyError(Failure::refused(Refusal::AlreadyRated))));
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    EXPECT_FALSE(dialog->isSending());
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    // The choice of index 1, two stars, survives the refusal, so the customer need not choose
    // again.
    EXPECT_EQ(dialog->chosen(), 2);
}

TEST_F(RatingDialogTest, ClosedWhileSendingStillRatesWithoutAMessage)
{
    int done = 0;
    RatingDialog *dialog = open([&] { ++done; });
    ASSERT_NE(dialog, nullptr);
    click(dialog->starButtons().at(2));
    click(dialog->sendButton());
    click(dialog->closeButton());
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
    ASSERT_TRUE(waitFor([&] { return stored() == 1; }));
    // Gives a late message or callback time to arrive; without it the two checks below could pass
    // too early.
    settle();
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_EQ(done, 0);
}

TEST_F(RatingDialogTest, ALoadThatFailsShowsWhyAndNoDialog)
{
    orderId = QStringLiteral("00000000-0000-0000-0000-000000000000"); // not the customer's
    // Started directly because open() would wait for a dialog that must not appear.
    kit::spawn(
        openRatingDialog(session(), window.get(), orderId, QStringLiteral("Noter"), QStringLiteral("order")),
        "test");
    ASSERT_TRUE(waitFor([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.first().first, AppSnackbar::Kind::Error);
    EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
}

} // namespace
} // namespace orderviews
