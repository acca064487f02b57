// The account deletion flow, dialog by dialog: every way it ends against a scripted backend,
// then the scheduled deletion and the logout against the gateway.
#include "upkeep_fixture.h"

#include "presentation/controllers/session/session.h"
#include "presentation/screens/auth/delete_account_flow.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "kit/overlay.h"

#include <QTest>

using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace upkeeptest {
namespace {

// Sets the flag once the flow has returned, however it ended. The session and the flag are held by
// reference and pointer, so both must outlive the coroutine.
QCoro::Task<> runFlow(Session &session, bool *done)
{
    co_await DeleteAccountFlow::start(session);
    *done = true;
}

class DeleteAccountTest : public UpkeepTest
{
protected:
    // Starts the flow over the profile screen, in French.
    void begin()
    {
        // The language comes before the flow, since the dialogs are found by their French titles
        // and button texts.
        setLanguage(QStringLiteral("fr"));
        openOnly(QStringLiteral("/profile"));
        // Cleared for each start: a test that runs several flows would otherwise see the previous
        // one's flag and stop waiting too early.
        m_done = false;
        // The returned task is dropped on purpose of the wait in done(): a QCoro task starts
        // running when called and carries on without its handle.
        runFlow(session(), &m_done);
    }
    bool waitForDialog(const QString &title)
    {
        return waitFor([&] { return dialogTitle() == title; });
    }
    // Waits for the PIN prompt, then either confirms it blank or types the digits. After typing,
    // no button is pressed, so the flow goes on only if a full field submits itself. Returns false
    // when the prompt, its field or the button cannot be found.
    bool typePin(const QString &pin)
    {
        if (!waitForDialog(QStringLiteral("Entrez le code pour continuer")))
            return false;
        // The search also returns hidden fields, so only a visible one counts; with several
        // visible, the last one found is used.
        PinCodeField *field = nullptr;
        for (PinCodeField *candidate : window->findChildren<PinCodeField *>())
            if (candidate->isVisible())
                field = candidate;
        if (!field)
            return false;
        if (pin.isEmpty())
            return press(QStringLiteral("Confirmer"));
        QTest::keyClicks(field, pin);
        return true;
    }
    bool done()
    {
        return waitFor([this] { return m_done; });
    }

    bool m_done = false;
};

TEST_F(DeleteAccountTest, EveryWayTheFlowEnds)
{
    // One row describes a whole run: what is typed and pressed, what the server answers, and which
    // bars and how many deletion requests must result.
    struct Case
    {
        const char *what;
        QString pin;              // "" confirms the prompt blank; "-" cancels the warning
        ScriptedResponse verify;  // verify_pin
        QString exportChoice;     // "" when the offer is not reached
        ScriptedResponse request; // request_account_deletion
        QStringList expectedBars;
        int deletionRequests;
    };
    const ScriptedResponse yes = ScriptedResponse::json(200, "true");
    const ScriptedResponse none = ScriptedResponse::json(404, "{}");
    // Wraps the text in quotes to make the body a JSON string. So code("yes") answers "yes" with
    // its quotes, which is not the bare true that the flow accepts as a correct PIN.
    const auto code = [](const char *text) {
        return ScriptedResponse::json(200, QByteArray("\"") + text + '"');
    };
    // The rows go roughly in the order the flow can stop: at the warning, at the prompt, at the
    // PIN check, then at the request. The export row shows two bars because a failed export does
    // not stop the flow, and the refusal for debt follows it.
    const Case cases[] = {
        {"warning cancelled", QStringLiteral("-"), yes, {}, none, {}, 0},
        {"blank PIN", QString(), yes, {}, none, {}, 0},
        {"check failed",
         QStringLiteral("123456"),
         ScriptedResponse::json(500, R"({"message":"boom"})"),
         {},
         none,
         {QStringLiteral("Vérification impossible")},
         0},
        {"check answered a text",
         QStringLiteral("123456"),
         code("yes"),
         {},
         none,
         {QStringLiteral("Vérification impossible")},
         0},
        {"wrong PIN",
         QStringLiteral("123456"),
         ScriptedResponse::json(200, "false"),
         {},
         none,
         {QStringLiteral("Code incorrect")},
         0},
        {"export fails, the flow goes on",
         QStringLiteral("123456"),
         yes,
         QStringLiteral("Télécharger"),
         code("has_debt"),
         {QStringLiteral("Échec de l'export"), QStringLiteral("Impossible : dette impayée")},
         1},
        {"pending orders",
         QStringLiteral("123456"),
         yes,
         QStringLiteral("Ignorer"),
         code("has_pending_orders"),
         {QStringLiteral("Impossible : commandes en cours")},
         1},
        {"refused PIN",
         QStringLiteral("123456"),
         yes,
         QStringLiteral("Ignorer"),
         code("wrong_pin"),
         {QStringLiteral("Code incorrect")},
         1},
        {"another code",
         QStringLiteral("123456"),
         yes,
         QStringLiteral("Ignorer"),
         code("account_locked"),
         {QStringLiteral("Opération impossible")},
         1},
        {"request failed",
         QStringLiteral("123456"),
         yes,
         QStringLiteral("Ignorer"),
         ScriptedResponse::json(500, R"({"message":"boom"})"),
         {QStringLiteral("Opération impossible")},
         1},
        {"request answered a number",
         QStringLiteral("123456"),
         yes,
         QStringLiteral("Ignorer"),
         ScriptedResponse::json(200, "1"),
         {QStringLiteral("Opération impossible")},
         1},
    };
    // Deleting is offered to a signed-in user only: the client keeps one from an earlier run.
    testsupport::ScriptedServer &server =
        startScripted(QStringLiteral("00000000-0000-4000-8000-00000000d1e7"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears out widgets still waiting for deletion from the previous case, so that lookups by
        // title find this case's dialogs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Bars and requests pile up over the shared window and server, so both are emptied to make
        // the counts below belong to this case alone.
        bars.clear();
        server.requests.clear();
        // Replaced for each case before its flow starts. Holding c by reference works because the
        // cases array outlives the loop.
        server.handler = [&c](const RecordedRequest &request) {
            if (request.path().endsWith("/rpc/verify_pin"))
                return c.verify;
            if (request.path().endsWith("/rpc/request_account_deletion"))
                return c.request;
            // Any other call fails, the export included, which is how the row choosing Télécharger
            // gets its export error.
            return ScriptedResponse::json(500, R"({"message":"export_broken"})");
        };
        begin();
        ASSERT_TRUE(waitForDialog(QStringLiteral("Supprimer le compte")));
        // The dash is a marker and is not typed anywhere; an empty string does go on to the prompt
        // and confirms it blank.
        if (c.pin == u"-") {
            ASSERT_TRUE(press(QStringLiteral("Annuler")));
        } else {
            ASSERT_TRUE(press(QStringLiteral("Continuer")));
            ASSERT_TRUE(typePin(c.pin));
        }
        // Rows without a choice end before the offer, so waiting for its dialog there would time
        // out.
        if (!c.exportChoice.isEmpty()) {
            ASSERT_TRUE(waitForDialog(QStringLiteral("Télécharger vos données")));
            ASSERT_TRUE(press(c.exportChoice));
        }
        // Counting starts once the flow has returned; earlier, a request or a bar could still be
        // on its way.
        ASSERT_TRUE(done());
        QStringList shown;
        for (const auto &bar : bars)
            shown.append(bar.second);
        EXPECT_EQ(shown, c.expectedBars);
        int verifies = 0, deletions = 0, exports = 0;
        for (const RecordedRequest &request : server.requests) {
            // Each comparison adds 1 when it matches and 0 when it does not.
            verifies += request.path().endsWith("/rpc/verify_pin");
            deletions += request.path().endsWith("/rpc/request_account_deletion");
            exports += request.path().endsWith("/rpc/export_my_data");
        }
        // A PIN of six digits is checked exactly once; the blank entry and the dash, with sizes 0
        // and 1, must send nothing.
        EXPECT_EQ(verifies, c.pin.size() == 6 ? 1 : 0);
        EXPECT_EQ(deletions, c.deletionRequests);
        EXPECT_EQ(exports, c.exportChoice == u"Télécharger" ? 1 : 0);
        // The deletion request is the last one sent and has to carry the PIN typed at the prompt,
        // not just the fact that it was checked.
        if (deletions)
            EXPECT_NE(server.requests.last().body.indexOf("\"p_pin\":\"123456\""), -1);
        // However the flow ends here, it leaves no dialog open and the user still on the profile.
        EXPECT_EQ(openOverlays(), 0);
        EXPECT_EQ(route(), QStringLiteral("/profile"));
    }
}

TEST_F(DeleteAccountTest, ScheduledThenLoggedOutAndCancelledBySigningInAgain)
{
    // The account gets authtest::kPin as its PIN, so typing that constant below passes the check.
    const testsupport::TestUser user = makeUser(QStringLiteral("customer"), QStringLiteral("leaving_soon"));
    signIn(user);
    begin();
    ASSERT_TRUE(waitForDialog(QStringLiteral("Supprimer le compte")));
    shot(QStringLiteral("delete_warning_fr"));
    ASSERT_TRUE(press(QStringLiteral("Continuer")));
    ASSERT_TRUE(typePin(authtest::kPin));
    ASSERT_TRUE(waitForDialog(QStringLiteral("Télécharger vos données")));
    ASSERT_TRUE(press(QStringLiteral("Ignorer")));
    ASSERT_TRUE(waitForDialog(QStringLiteral("Suppression programmée")));
    shot(QStringLiteral("delete_scheduled_fr"));
    // Not dismissible: a tap outside and Escape leave it.
    auto *card = window->findChild<DialogCard *>();
    ASSERT_TRUE(card);
    // The card's parent covers the area around it; a point 5 pixels from its corner is meant to
    // fall outside the card.
    QTest::mouseClick(card->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(card->parentWidget(), Qt::Key_Escape);
    EXPECT_EQ(dialogTitle(), QStringLiteral("Suppression programmée"));
    // Reads the table anew at each call, so the same lambda shows one row after scheduling and
    // none after the next sign-in.
    const auto scheduled = [&] {
        return backend
            .sql(
                QStringLiteral("SELECT count(*)::int AS n FROM private.account_deletions WHERE user_id = $1"),
                {user.id})
            .at(0)[QStringLiteral("n")]
            .toInt();
    };
    EXPECT_EQ(scheduled(), 1);
    EXPECT_TRUE(controller->currentUser()) << "signed in until OK";
    // OK is what logs the user out: the profile is still there just before this press and gone
    // once the flow has returned.
    ASSERT_TRUE(press(QStringLiteral("OK")));
    ASSERT_TRUE(done());
    EXPECT_EQ(route(), QStringLiteral("/auth/username"));
    EXPECT_FALSE(controller->currentUser());

    // Signing in again withdraws the deletion. The bar is awaited first, so the count that follows
    // is taken after the cancellation.
    signIn(user);
    ASSERT_TRUE(waitForBar(QStringLiteral("Suppression du compte annulée")));
    EXPECT_EQ(scheduled(), 0);
}

// Uses the backend's own PIN check instead of a scripted answer. The flow must end at the prompt
// with the user still signed in and no deletion request sent.
TEST_F(DeleteAccountTest, AWrongPinIsToldBeforeTheOffer)
{
    const testsupport::TestUser user = makeUser(QStringLiteral("shop"), QStringLiteral("staying_shop"));
    signIn(user);
    begin();
    ASSERT_TRUE(waitForDialog(QStringLiteral("Supprimer le compte")));
    ASSERT_TRUE(press(QStringLiteral("Continuer")));
    ASSERT_TRUE(typePin(authtest::kWrongPin));
    ASSERT_TRUE(done());
    EXPECT_TRUE(hasBar(QStringLiteral("Code incorrect")));
    EXPECT_EQ(requests(QStringLiteral("request_account_deletion")), 0);
    EXPECT_TRUE(controller->currentUser());
}

} // namespace
} // namespace upkeeptest
