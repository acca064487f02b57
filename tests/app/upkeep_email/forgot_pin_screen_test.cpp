// The PIN recovery screen: the backend's answers from a scripted server (the gateway gives most of
// them only slowly or never), then the whole recovery against the gateway.
#include "upkeep_email_fixture.h"

#include "core/services/otp_cooldown.h"
#include "presentation/screens/auth/forgot_pin_screen.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/pin_code_field.h"

#include <QLabel>
#include <QPushButton>

namespace upkeeptest {
namespace {

using servicetest::await;
using testsupport::ScriptedResponse;

// The name set as pendingUsername in serve(); the stored resend wait is read and started under
// "reset_" followed by this name, so all scripted tests share one key.
const QString kName = QStringLiteral("someone");

// An accepted code request; its 60 is the countdown the tests expect after it.
ScriptedResponse sent()
{
    return ScriptedResponse::json(200, R"({"next_retry_in":60})");
}

// A refusal with the given status; the tests vary the "error" value in the body to drive what the
// screen shows.
ScriptedResponse refused(int status, const QByteArray &body)
{
    return ScriptedResponse::json(status, body);
}

// What the scripted backend answers; the last send answer repeats.
struct Script
{
    // Must hold at least one answer by the time a code is requested, since the handler indexes up
    // to size() - 1 and an empty list would give index -1.
    QList<ScriptedResponse> sends;
    ScriptedResponse check = ScriptedResponse::json(200, "{}");
    bool openRequest = false;
    // 200 makes the support request succeed with a null body; another status returns an error
    // message under that status.
    int supportStatus = 200;
};

// Runs the screen against a scripted server. A test calls serve() first, because it starts the
// server that calls() reads, then open(), and may alter m_script in between to change later
// answers.
class ForgotPinTest : public UpkeepEmailTest
{
protected:
    // May be called again within a test, as the table below does for each row: the running server
    // is reused, the send answers start over from the first, and the recorded requests are kept,
    // so counts have to be taken as differences.
    void serve(const Script &script)
    {
        m_script = script;
        m_sendCalls = 0;
        testsupport::ScriptedServer &server = scripted ? *scripted : startScripted();
        controller->pendingUsername = kName;
        // The handler captures this and reads m_script at each request rather than a copy of the
        // argument, which is why a test can swap an answer while the screen stays open.
        server.handler = [this](const testsupport::RecordedRequest &request) {
            const QByteArray path = request.path();
            if (path.endsWith("send-email-otp")) {
                // With two answers, calls 0, 1, 2 take indexes 0, 1, 1; with one, each call takes
                // index 0. The explicit template argument is needed because the int counter and
                // the list's size differ in type.
                const qsizetype at = std::min<qsizetype>(m_sendCalls++, m_script.sends.size() - 1);
                return m_script.sends.at(at);
            }
            if (path.endsWith("verify-email-otp"))
                return m_script.check;
            // The answer is a bare JSON boolean, not an object.
            if (path.endsWith("has_open_support_request"))
                return ScriptedResponse::json(200, m_script.openRequest ? "true" : "false");
            if (path.endsWith("create_support_request"))
                return ScriptedResponse::json(m_script.supportStatus, m_script.supportStatus == 200
                                                                          ? QByteArray("null")
                                                                          : QByteArray(R"({"message":"x"})"));
            // A path the script does not know gets a 404, so a request sent to an unexpected place
            // cannot pass for a success.
            return ScriptedResponse::json(404, "{}");
        };
    }
    // Settles before returning, so the answer to the request made on opening has been handled when
    // the caller looks at the screen. The result can be null, and callers assert on it.
    ForgotPinScreen *open()
    {
        openOver(QStringLiteral("/auth/forgot/reset"));
        settle();
        return top<ForgotPinScreen>();
    }
    // Matches part of the path and counts over the server's whole recorded history; needs serve()
    // to have run.
    int calls(const QByteArray &part) const
    {
        int count = 0;
        for (const testsupport::RecordedRequest &request : scripted->requests)
            if (request.path().contains(part))
                ++count;
        return count;
    }

    Script m_script;
    // Counts code requests since the last serve(), to pick the next entry of sends.
    int m_sendCalls = 0;
};

// Every answer to a code request, the first one silent and the later ones told.
TEST_F(ForgotPinTest, AnswersToTheCodeRequest)
{
    useLanguage(QStringLiteral("fr"));
    const ScriptedResponse noEmail = refused(400, R"({"error":"no_email"})");
    struct Row
    {
        const char *name;
        Script script;
        // In seconds; when not 0, opening must send nothing and show this wait instead.
        int storedWait;    // a wait already running at opening
        int cooldown;      // after opening
        bool support;      // support mode
        bool requestSent;  // support request shown as sent
        // Left empty for the support rows, where the code input is hidden, and for the empty
        // delay, which is checked only at opening.
        QString resendBar; // the message once the resend runs (none: no resend)
    };
    // "sent" lists two answers because both the opening and the resend use one; "wait still
    // running" needs one, as only the resend goes out. A retry_in of 45 gives a 45 s countdown,
    // while an empty or non-numeric one falls back to 60. "other refusal" starts no wait, so its
    // resend is possible at once.
    const Row rows[] = {
        {"sent", {{sent(), sent()}}, 0, 60, false, false, QStringLiteral("Code renvoyé")},
        {"wait still running", {{sent()}}, 30, 30, false, false, QStringLiteral("Code renvoyé")},
        {"throttled 45",
         {{refused(429, R"({"error":"rate_limited","retry_in":45})")}},
         0,
         45,
         false,
         false,
         QStringLiteral("Patientez 45 s avant de renvoyer")},
        {"throttled, empty delay",
         {{refused(429, R"({"error":"rate_limited","retry_in":""})")}},
         0,
         60,
         false,
         false,
         {}},
        {"throttled, letters",
         {{refused(429, R"({"error":"rate_limited","retry_in":"x"})")}},
         0,
         60,
         false,
         false,
         QStringLiteral("Patientez 60 s avant de renvoyer")},
        {"other refusal",
         {{refused(400, R"({"error":"mail_failed"})")}},
         0,
         0,
         false,
         false,
         QStringLiteral("Échec de l'envoi")},
        {"no address, request open", {{noEmail}, {}, true}, 0, 0, true, true, {}},
        {"unverified, no request",
         {{refused(403, R"({"error":"email_not_verified"})")}},
         0,
         0,
         true,
         false,
         {}},
        {"unknown name", {{refused(404, R"({"error":"user_not_found"})")}}, 0, 0, true, false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        serve(row.script);
        // Stored before the screen opens, since the opening reads it to decide whether to send.
        if (row.storedWait)
            await(OtpCooldown::start(QStringLiteral("reset_") + kName, row.storedWait));
        // Earlier rows' requests are still in the history, so only the difference from here on
        // counts.
        const int before = calls("send-email-otp");
        bars.clear();
        ForgotPinScreen *screen = open();
        ASSERT_TRUE(screen);
        EXPECT_EQ(calls("send-email-otp") - before, row.storedWait ? 0 : 1);
        // The opening request stays silent even when it is refused; the same answer is told once
        // the user presses resend.
        EXPECT_TRUE(bars.isEmpty()) << lastBar().toStdString();
        EXPECT_EQ(screen->cooldown(), row.cooldown);
        EXPECT_EQ(screen->resendButton()->isEnabled(), row.cooldown == 0);
        // The stored wait must agree with the countdown shown, so that reopening the screen would
        // continue it. A refusal without a delay leaves 0 stored.
        EXPECT_EQ(await(OtpCooldown::remaining(QStringLiteral("reset_") + kName)),
                  row.storedWait ? row.storedWait : row.cooldown);
        EXPECT_EQ(screen->supportMode(), row.support);
        EXPECT_EQ(screen->codeField()->isVisibleTo(screen), !row.support);
        EXPECT_EQ(screen->supportButton()->isVisibleTo(screen), row.support);
        EXPECT_EQ(screen->supportRequestSent(), row.requestSent);
        if (row.support) {
            EXPECT_EQ(screen->supportButton()->label(), row.requestSent
                                                            ? QStringLiteral("Demande envoyée")
                                                            : QStringLiteral("J'ai besoin d'aide"));
            EXPECT_EQ(screen->supportButton()->isEnabled(), !row.requestSent);
        }
        if (!row.resendBar.isEmpty()) {
            if (row.cooldown)
                EXPECT_EQ(screen->resendButton()->text(),
                          QStringLiteral("Renvoyer (%1 s)").arg(row.cooldown));
            // Moves the clock by exactly the countdown, the point at which the button drops its
            // seconds and works again. For "other refusal" this is 0 and nothing has to elapse.
            pass(row.cooldown);
            EXPECT_EQ(screen->resendButton()->text(), QStringLiteral("Renvoyer le code"));
            // Two digits are put in so that the check below can tell a field that was cleared from
            // one that was empty all along.
            typeDigits(screen->codeField(), QStringLiteral("12"));
            QTest::mouseClick(screen->resendButton(), Qt::LeftButton);
            settle();
            EXPECT_EQ(lastBar(), row.resendBar);
            // An accepted resend makes the earlier code useless, so the field is emptied and a new
            // 60 s countdown starts.
            if (row.resendBar == QStringLiteral("Code renvoyé")) {
                EXPECT_EQ(screen->codeField()->text(), QString());
                EXPECT_EQ(screen->cooldown(), 60);
            }
        }
        // All rows use the same stored key, and a row can leave up to 60 s on it: "sent" restarts
        // 60 with its resend. Without letting that run out, the next row's opening would send
        // nothing.
        pass(60);
    }
}

// The support request: one that is not stored says so and may be tried again.
TEST_F(ForgotPinTest, SupportRequestThatFailsCanBeSentAgain)
{
    useLanguage(QStringLiteral("fr"));
    // The unverified address puts the screen in support mode as it opens, with no open request, so
    // the button starts enabled.
    Script script{{refused(403, R"({"error":"email_not_verified"})")}};
    script.supportStatus = 500;
    serve(script);
    ForgotPinScreen *screen = open();
    ASSERT_TRUE(screen && screen->supportMode());
    shot(QStringLiteral("forgot_support_fr"));
    QTest::mouseClick(screen->supportButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(lastBar(), QStringLiteral("Échec de l'envoi"));
    EXPECT_FALSE(screen->supportRequestSent());
    EXPECT_TRUE(screen->supportButton()->isEnabled());
    EXPECT_EQ(screen->supportButton()->label(), QStringLiteral("J'ai besoin d'aide"));

    // Changed in place rather than through serve(), so the second press is made on the same screen
    // with only the answer different.
    m_script.supportStatus = 200;
    QTest::mouseClick(screen->supportButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(lastBar(), QStringLiteral("Votre demande a été envoyée. Le support vous contactera."));
    EXPECT_TRUE(screen->supportRequestSent());
    EXPECT_FALSE(screen->supportButton()->isEnabled());
    EXPECT_EQ(screen->supportButton()->label(), QStringLiteral("Demande envoyée"));
    // Both presses reached the server: the failed one did not block the second.
    EXPECT_EQ(calls("create_support_request"), 2);
    useLanguage(QStringLiteral("ar"));
    shot(QStringLiteral("forgot_support_ar"));
}

// The live check of a complete code, and what a shortened code does to it.
TEST_F(ForgotPinTest, CodeCheckAnswersAndShortenedCode)
{
    useLanguage(QStringLiteral("fr"));
    serve({{sent()}});
    ForgotPinScreen *screen = open();
    ASSERT_TRUE(screen);
    using State = ForgotPinScreen::CodeState;
    struct Row
    {
        const char *name;
        ScriptedResponse answer;
        State state;
        QString message;
    };
    // The count of attempts appears in the message only when the answer carries attempts_left. The
    // last row answers with plain text instead of JSON and must still end in a message rather than
    // stay in checking.
    const Row rows[] = {
        {"correct", ScriptedResponse::json(200, "{}"), State::valid, QStringLiteral("Code correct")},
        {"wrong, 2 left", refused(400, R"({"error":"wrong_code","attempts_left":2})"), State::invalid,
         QStringLiteral("Code incorrect — 2 essais restants")},
        {"wrong, no count", refused(400, R"({"error":"wrong_code"})"), State::invalid,
         QStringLiteral("Code incorrect")},
        {"expired", refused(410, R"({"error":"code_expired"})"), State::invalid,
         QStringLiteral("Code expiré — renvoyez-le")},
        {"too many", refused(403, R"({"error":"too_many_attempts"})"), State::invalid,
         QStringLiteral("Trop d'essais — renvoyez un nouveau code")},
        {"server down", ScriptedResponse::text(500, "down"), State::invalid,
         QStringLiteral("Vérification impossible")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_script.check = row.answer;
        // The check runs when the code becomes complete, so the six digits left by the previous
        // row have to go before typing can trigger another.
        screen->codeField()->clear();
        typeDigits(screen->codeField(), QStringLiteral("123456"));
        // Waits only for checking to end, so the sixth digit must already have started the check
        // by now; otherwise the state seen would be an earlier one.
        ASSERT_TRUE(waitFor([&] { return screen->codeState() != State::checking; }));
        EXPECT_EQ(screen->codeState(), row.state);
        EXPECT_EQ(screen->codeMessage(), row.message);
        EXPECT_EQ(screen->codeMessageLabel()->text(), row.message);
        // A refused code is kept in the field for the user to correct, not erased.
        EXPECT_EQ(screen->codeField()->text(), QStringLiteral("123456"));
    }
    shot(QStringLiteral("forgot_code_fr"));
    // Going from six digits to five makes the last verdict meaningless, so state, message and
    // label are all reset.
    QTest::keyClick(screen->codeField(), Qt::Key_Backspace);
    EXPECT_EQ(screen->codeState(), State::idle);
    EXPECT_EQ(screen->codeMessage(), QString());
    EXPECT_FALSE(screen->codeMessageLabel()->isVisibleTo(screen));
}

// The submission: its form errors, a short PIN said nothing about, and a code marked invalid
// still sent.
TEST_F(ForgotPinTest, SubmissionChecksTheFormNotTheCodeState)
{
    useLanguage(QStringLiteral("fr"));
    Script script{{sent()}};
    script.check = refused(400, R"({"error":"wrong_code","attempts_left":4})");
    serve(script);
    ForgotPinScreen *screen = open();
    ASSERT_TRUE(screen);
    // Told apart by body, not path: the live check of the code sends no new_pin, as the count of 0
    // after that check has run confirms.
    auto resets = [this] {
        int count = 0;
        for (const testsupport::RecordedRequest &request : scripted->requests)
            if (request.body.contains("new_pin"))
                ++count;
        return count;
    };

    // One digit short, so the form refuses it before any reset goes out.
    typeDigits(screen->codeField(), QStringLiteral("12345"));
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(screen->formError(), QStringLiteral("Saisissez le code"));
    EXPECT_TRUE(screen->formErrorLabel()->isVisibleTo(screen));

    // The sixth digit completes 123456 and starts the live check, which the script answers with
    // wrong_code.
    typeDigits(screen->codeField(), QStringLiteral("6"));
    ASSERT_TRUE(waitFor([&] { return screen->codeState() == ForgotPinScreen::CodeState::invalid; }));
    typeDigits(screen->newPinField(), QStringLiteral("1234"));
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    settle();
    // The text is the one left by the first press: the four-digit PIN stops the submission but
    // adds no message of its own.
    EXPECT_EQ(screen->formError(), QStringLiteral("Saisissez le code"));
    EXPECT_EQ(resets(), 0);

    // Completes the new PIN to 123456, so the mismatch with 123450 is what the form reports next.
    typeDigits(screen->newPinField(), QStringLiteral("56"));
    // No button is pressed here: the sixth digit of the confirmation submits the form by itself.
    // Only the confirmation is emptied on a mismatch; the code and the new PIN stay.
    typeDigits(screen->confirmField(), QStringLiteral("123450"));
    EXPECT_EQ(screen->formError(), QStringLiteral("Les PIN diffèrent"));
    EXPECT_EQ(screen->confirmField()->text(), QString());
    EXPECT_EQ(screen->newPinField()->text(), QStringLiteral("123456"));
    EXPECT_EQ(screen->codeField()->text(), QStringLiteral("123456"));
    shot(QStringLiteral("forgot_form_fr"));
    EXPECT_EQ(resets(), 0);

    m_script.check = refused(400, R"({"error":"wrong_code","attempts_left":3})");
    typeDigits(screen->confirmField(), QStringLiteral("123456"));
    // The code is still marked invalid, yet the request goes out: the server has the last word on
    // the code, not the live check.
    ASSERT_TRUE(waitFor([&] { return resets() == 1; }));
    EXPECT_EQ(screen->formError(), QString());
    settle();
    // A refused reset leaves the user on the screen, with the reason in a message bar instead of
    // the form error.
    EXPECT_EQ(route(), QStringLiteral("/auth/forgot/reset"));
    EXPECT_EQ(lastBar(), QStringLiteral("Code incorrect, réessayez"));
}

// The whole recovery against the gateway: the mailed code resets the PIN and the user lands.
TEST_F(UpkeepEmailTest, MailedCodeResetsThePinAndLands)
{
    const testsupport::TestUser user = backend.createUser(QStringLiteral("customer"), QStringLiteral("nour"),
                                                          authtest::kPin, QStringLiteral("nour@mail.co"));
    controller->pendingUsername = user.username;
    openOver(QStringLiteral("/auth/forgot/reset"));
    auto *screen = top<ForgotPinScreen>();
    ASSERT_TRUE(screen);
    // The countdown starts once the request is accepted, so waiting for it ensures the mail exists
    // before its code is read.
    ASSERT_TRUE(waitFor([&] { return screen->cooldown() == 60; }));
    EXPECT_TRUE(bars.isEmpty()) << lastBar().toStdString();
    const QString code = outboxCode(user.username);
    ASSERT_EQ(code.size(), 6);
    shot(QStringLiteral("forgot_ar"));

    typeDigits(screen->codeField(), code);
    ASSERT_TRUE(waitFor([&] { return screen->codeState() == ForgotPinScreen::CodeState::valid; }));
    EXPECT_EQ(screen->codeMessage(), QStringLiteral("الرمز صحيح"));
    typeDigits(screen->newPinField(), QStringLiteral("654321"));
    // The last digit submits; landing on the home route without a sign-in step shows that the
    // reset also opens a session.
    typeDigits(screen->confirmField(), QStringLiteral("654321"));
    ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/customer/home"); }));
    ASSERT_TRUE(controller->currentUser());
    EXPECT_EQ(controller->currentUser()->id(), user.id);
    acceptTerms();

    // Signing in afresh with 654321 proves the new PIN was stored, which the session opened by the
    // reset would not show.
    await(controller->logout());
    signIn(user, QStringLiteral("654321"));
}

// A name without an address asks for support; whether its request already waits is read from the
// gateway. A read the gateway refuses is said, and the request stays offered; read again once it
// can be, the waiting request shows as sent.
TEST_F(UpkeepEmailTest, AWaitingSupportRequestThatCannotBeReadIsSaid)
{
    useLanguage(QStringLiteral("fr"));
    const testsupport::TestUser user =
        backend.createUser(QStringLiteral("customer"), QStringLiteral("salma"));
    // Put straight into the table, so the request exists in both rows below and only the right to
    // read it changes.
    backend.sql(QStringLiteral("insert into private.support_requests (username, user_id, reason)"
                               " values ($1, $2, 'pin_recovery')"),
                {user.username, user.id});
    // %1 and %2 take the verb with its matching preposition: "grant" with "to", "revoke" with
    // "from".
    const QString grant = QStringLiteral("%1 execute on function public.has_open_support_request(text) %2"
                                         " anon, authenticated");
    struct Row
    {
        const char *name;
        bool readable;
        bool shownSent;
        QString bar;
    };
    // The order matters: the second row gives back the right that the first one takes away.
    const Row rows[] = {
        {"refused by the gateway", false, false, QStringLiteral("Une erreur est survenue, réessayez.")},
        {"readable again", true, true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        backend.sql(row.readable ? grant.arg(QStringLiteral("grant"), QStringLiteral("to"))
                                 : grant.arg(QStringLiteral("revoke"), QStringLiteral("from")));
        bars.clear();
        controller->pendingUsername = user.username;
        openOver(QStringLiteral("/auth/forgot/reset"));
        auto *screen = top<ForgotPinScreen>();
        ASSERT_TRUE(screen);
        // Support mode alone is not enough to wait for, as the read may still be under way. Each
        // row also waits for its own outcome: the request shown as sent, or a message bar.
        ASSERT_TRUE(waitFor([&] {
            return screen->supportMode() && (row.readable ? screen->supportRequestSent() : !bars.isEmpty());
        }));
        settle();
        EXPECT_EQ(screen->supportRequestSent(), row.shownSent);
        EXPECT_EQ(screen->supportButton()->isEnabled(), !row.shownSent);
        EXPECT_EQ(screen->supportButton()->label(),
                  row.shownSent ? QStringLiteral("Demande envoyée") : QStringLiteral("J'ai besoin d'aide"));
        // Exactly one bar when the read is refused and none when it succeeds; being an ASSERT, it
        // also guards the access to bars[0] below.
        ASSERT_EQ(bars.size(), row.bar.isEmpty() ? 0 : 1) << lastBar().toStdString();
        if (!row.bar.isEmpty()) {
            EXPECT_EQ(bars[0].first, AppSnackbar::Kind::Error);
            EXPECT_EQ(lastBar(), row.bar);
        }
    }
}

} // namespace
} // namespace upkeeptest
