// The PIN change screen: the current PIN checked once at a time, a wrong or unverifiable one
// back to an empty step 0, the two new entries compared, a refused change back to the start.
#include "upkeep_fixture.h"

#include "presentation/screens/auth/change_pin_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "presentation/errors/friendly_error.h"

#include <QTest>

using servicetest::await;
using testsupport::ScriptedResponse;

namespace upkeeptest {
namespace {

class ChangePinTest : public UpkeepTest
{
protected:
    // Opened above the profile, which is where a successful change returns to.
    ChangePinScreen *open()
    {
        openOverProfile(QStringLiteral("/auth/change-pin"));
        return screenAs<ChangePinScreen>();
    }
    // Sends real key presses to the field of that step. The last digit completes the entry and
    // starts the check or the comparison by itself, so no test presses the confirm button.
    void type(ChangePinScreen *pin, int step, const QString &digits)
    {
        QTest::keyClicks(pin->input(step), digits);
    }
    // Call it after typing a full PIN: busy is set at once by the last digit, and on an idle
    // screen this returns true straight away.
    bool settled(ChangePinScreen *pin)
    {
        return waitFor([pin] { return !pin->isBusy(); });
    }
};

TEST_F(ChangePinTest, WrongPinMismatchThenChangeAndClose)
{
    setLanguage(QStringLiteral("fr"));
    const testsupport::TestUser user = makeUser(QStringLiteral("customer"), QStringLiteral("pin_changer"));
    signIn(user);
    ChangePinScreen *pin = open();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->step(), 0);
    EXPECT_TRUE(pin->input(0)->hasFocus());
    EXPECT_FALSE(pin->confirmButton()->isVisible());
    shot(QStringLiteral("change_pin_fr"));

    type(pin, 0, authtest::kWrongPin);
    ASSERT_TRUE(settled(pin));
    EXPECT_EQ(pin->errorText(), QStringLiteral("PIN incorrect"));
    EXPECT_EQ(pin->input(0)->text(), QString());
    EXPECT_EQ(pin->step(), 0);

    type(pin, 0, authtest::kPin);
    // The PIN is checked by the server, so the step changes only when the answer is in.
    ASSERT_TRUE(waitFor([pin] { return pin->step() == 1; }));
    EXPECT_EQ(pin->errorText(), QString());
    EXPECT_TRUE(pin->input(1)->hasFocus());
    // The steps cross-fade; the new input takes digits at once.
    EXPECT_TRUE(pin->isFading());
    // The fade runs on the kit clock, so it ends when the clock is moved past its length.
    clock.advance(std::chrono::milliseconds(ChangePinScreen::fadeMs + 20)); // its last frame
    EXPECT_FALSE(pin->isFading());
    EXPECT_TRUE(pin->input(0)->isHidden());
    type(pin, 1, QStringLiteral("654321"));
    // Read without waiting: leaving step 1 needs no answer from the server.
    ASSERT_EQ(pin->step(), 2);
    EXPECT_TRUE(pin->confirmButton()->isVisible());

    type(pin, 2, QStringLiteral("111111"));
    EXPECT_EQ(pin->step(), 2);
    EXPECT_EQ(pin->errorText(), QStringLiteral("Les PIN ne correspondent pas"));
    EXPECT_EQ(pin->input(2)->text(), QString());
    // A mismatch empties only the repeated entry. The first one is kept, so the user repeats one
    // field and not both.
    EXPECT_EQ(pin->input(1)->text(), QStringLiteral("654321"));
    EXPECT_EQ(requests(QStringLiteral("change-pin")), 0);
    shot(QStringLiteral("change_pin_mismatch_fr"));

    type(pin, 2, QStringLiteral("654321"));
    ASSERT_TRUE(waitForBar(QStringLiteral("PIN modifié avec succès")));
    EXPECT_EQ(route(), QStringLiteral("/profile"));
    EXPECT_EQ(requests(QStringLiteral("change-pin")), 1);
    // Asks the server with the new PIN, to show that the change was stored and not just announced.
    EXPECT_TRUE(await(controller->verifyCurrentPin(QStringLiteral("654321"))));
}

TEST_F(ChangePinTest, ASecondCompletionDuringTheCheckSendsNothing)
{
    const testsupport::TestUser user = makeUser(QStringLiteral("shop"), QStringLiteral("busy_shop"));
    signIn(user);
    ChangePinScreen *pin = open();
    ASSERT_TRUE(pin);
    shot(QStringLiteral("change_pin_ar"));
    // Counted before typing, so the comparison at the end sees only the requests of this check.
    const int before = requests(QStringLiteral("verify_pin"));
    type(pin, 0, authtest::kPin);
    ASSERT_TRUE(pin->isBusy());
    // Erase the last digit and complete the input again while the first check runs.
    QTest::keyClick(pin->input(0), Qt::Key_Backspace);
    // The same last digit again, so the field is completed twice with a correct PIN.
    type(pin, 0, authtest::kPin.right(1));
    ASSERT_TRUE(settled(pin));
    ASSERT_TRUE(waitFor([pin] { return pin->step() == 1; }));
    // Leaves time for a second request to show up, since the step alone would not reveal it.
    QTest::qWait(50);
    EXPECT_EQ(requests(QStringLiteral("verify_pin")) - before, 1);
}

// A check that gets no answer (offline) or a refusal (locked) leaves the busy state, says why
// and lets the user type again on step 0.
TEST_F(ChangePinTest, ACheckThatFailsSaysWhyAndStaysOnStepZero)
{
    setLanguage(QStringLiteral("fr"));
    struct Case
    {
        const char *what;
        bool offline;
    };
    for (const Case c : {Case{"offline", true}, Case{"locked", false}}) {
        SCOPED_TRACE(c.what);
        QString expected;
        if (c.offline) {
            testsupport::ScriptedServer &server = startScripted();
            // Every request is dropped without an answer, which the app sees as a network error.
            server.handler = [](const testsupport::RecordedRequest &) {
                ScriptedResponse drop;
                drop.dropImmediately = true;
                return drop;
            };
        } else {
            // Switches from the scripted server of the first round back to the real backend.
            start(backend.url());
            const testsupport::TestUser user =
                makeUser(QStringLiteral("customer"), QStringLiteral("locked_one"));
            signIn(user);
            // Locked only after signing in, so the PIN check is what meets the lock.
            backend.sql(
                QStringLiteral("UPDATE private.user_secrets SET locked_until = now() + interval '10 minutes' "
                               "WHERE user_id = $1"),
                {user.id});
        }
        ChangePinScreen *pin = open();
        ASSERT_TRUE(pin);
        type(pin, 0, authtest::kPin);
        ASSERT_TRUE(settled(pin));
        EXPECT_EQ(pin->step(), 0);
        EXPECT_EQ(pin->input(0)->text(), QString());
        // The right PIN was typed, so calling it wrong would mislead the user. The message must
        // name the actual cause.
        EXPECT_NE(pin->errorText(), QStringLiteral("PIN incorrect"));
        if (c.offline)
            EXPECT_EQ(pin->errorText(), friendlyError(Failure{.text = QStringLiteral("network error")}));
        else
            EXPECT_EQ(pin->errorText(), friendlyError(Failure::refused(Refusal::AccountLocked)));
        // Typing again checks again.
        const int before = requests(QStringLiteral("verify_pin"));
        type(pin, 0, authtest::kPin);
        ASSERT_TRUE(settled(pin));
        EXPECT_EQ(requests(QStringLiteral("verify_pin")) - before, 1);
        if (!c.offline)
            shot(QStringLiteral("change_pin_locked_fr"));
        servicetest::settle(client.get());
    }
}

TEST_F(ChangePinTest, ARefusedChangeEmptiesAllThreeAndShowsStepZero)
{
    setLanguage(QStringLiteral("fr"));
    testsupport::ScriptedServer &server = startScripted();
    // Accepts the current PIN and refuses anything else, so the screen passes step 0 and fails
    // only on the change itself.
    server.handler = [](const testsupport::RecordedRequest &request) {
        if (request.path().endsWith("/rpc/verify_pin"))
            return ScriptedResponse::json(200, "true");
        return ScriptedResponse::json(400, R"({"error":"pin_incorrect"})");
    };
    ChangePinScreen *pin = open();
    ASSERT_TRUE(pin);
    type(pin, 0, authtest::kPin);
    ASSERT_TRUE(waitFor([pin] { return pin->step() == 1; }));
    type(pin, 1, QStringLiteral("654321"));
    type(pin, 2, QStringLiteral("654321"));
    // The screen stood on step 2 when the last digit was typed, so reaching 0 means the refusal
    // has been handled.
    ASSERT_TRUE(waitFor([pin] { return pin->step() == 0; }));
    // Unlike after a mismatch, the first new entry is emptied too, since the current PIN has to be
    // given again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pin->input(i)->text(), QString()) << i;
    EXPECT_FALSE(pin->isBusy());
    EXPECT_EQ(route(), QStringLiteral("/auth/change-pin"));
    EXPECT_TRUE(hasBar(friendlyError(Failure::refused(Refusal::PinIncorrect))));
    EXPECT_FALSE(hasBar(QStringLiteral("PIN modifié avec succès")));
}

} // namespace
} // namespace upkeeptest
