// The e-mail status row and the verification reminder: their variants, where they lead, and the
// reminder's closed flag that lasts for the run.
#include "upkeep_email_fixture.h"

#include "../widgets/widget_test_support.h"

#include "presentation/screens/auth/email_verify_screen.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/screens/shared/email_status_row.h"
#include "presentation/screens/shared/email_verify_reminder.h"
#include "routes/route_arguments.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace upkeeptest {
namespace {

using servicetest::await;

// An absent email stands for an account without an address, which is a different state from an
// address not yet verified.
UserModel userWith(std::optional<QString> email, bool verified)
{
    UserModel::Fields fields;
    fields.id = QStringLiteral("u1");
    fields.username = QStringLiteral("mona");
    fields.role = UserRole::Customer;
    fields.name = QStringLiteral("Mona");
    fields.email = std::move(email);
    fields.emailVerified = verified;
    return UserModel(fields);
}

// The profile row by the address's state, and the e-mail screen each banner opens.
TEST_F(UpkeepEmailTest, StatusRowShowsTheAddressStateAndOpensTheRightPurpose)
{
    useLanguage(QStringLiteral("fr"));
    struct Row
    {
        const char *name;
        UserModel user;
        QString message; // the banner's, none for the verified form
        QString action;
        QString purpose;
    };
    // The purpose is what the button hands to the e-mail screen: change when there is no address
    // to verify, verify when there is one. The verified row leaves the texts empty, and the loop
    // reads that as no banner.
    const Row rows[] = {
        {"no address", userWith(std::nullopt, false),
         QStringLiteral("Aucun e-mail. Ajoutez-en un pour les notifications et la récupération."),
         QStringLiteral("Ajouter"), QStringLiteral("change")},
        {"unverified", userWith(QStringLiteral("m@mail.co"), false),
         QStringLiteral("E-mail non vérifié (m@mail.co). Vérifiez-le pour les notifications."),
         QStringLiteral("Vérifier"), QStringLiteral("verify")},
        {"verified", userWith(QStringLiteral("m@mail.co"), true), {}, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row away from the e-mail screen. Without this the second row would find the
        // route already at /auth/email and pass before its click had any effect.
        openOnly(QStringLiteral("/auth/lock"));
        ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/lock"); }));
        // The row is never shown on screen, so isVisible would be false for all its parts.
        // isVisibleTo asks instead whether a part would appear if the row did.
        EmailStatusRow statusRow(row.user);
        EXPECT_EQ(statusRow.banner()->isVisibleTo(&statusRow), !row.message.isEmpty());
        EXPECT_EQ(statusRow.verifiedView()->isVisibleTo(&statusRow), row.message.isEmpty());
        if (row.message.isEmpty()) {
            EXPECT_EQ(statusRow.addressLabel()->text(), QStringLiteral("m@mail.co"));
            continue;
        }
        EXPECT_EQ(statusRow.messageLabel()->text(), row.message);
        EXPECT_EQ(statusRow.actionButton()->text(), row.action);
        QTest::mouseClick(statusRow.actionButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/email"); }));
        EXPECT_EQ(routeArgument().value<EmailVerifyArgs>().purpose, row.purpose);
    }
    // The row follows the user its screen hands it.
    EmailStatusRow statusRow(userWith(std::nullopt, false));
    // Goes from no address straight to verified on the same widget, so the view has to be switched
    // by setUser and not just chosen at construction.
    statusRow.setUser(userWith(QStringLiteral("m@mail.co"), true));
    EXPECT_TRUE(statusRow.verifiedView()->isVisibleTo(&statusRow));
}

// The reminder's variants follow the signed-in user; once closed it stays closed for the run,
// whoever signs in next. (Closing is process-wide: this is the only test that closes it.)
TEST_F(UpkeepEmailTest, ReminderVariantsAndItsClosedFlagForTheRun)
{
    // Three accounts, one for each state of the address, are created up front so that the same
    // reminder can be taken through them by signing in.
    const testsupport::TestUser bare = backend.createUser(QStringLiteral("customer"), QStringLiteral("bare"));
    const testsupport::TestUser unverified =
        unverifiedUser(QStringLiteral("pending"), QStringLiteral("p@mail.co"));
    const testsupport::TestUser verified = backend.createUser(
        QStringLiteral("customer"), QStringLiteral("done"), authtest::kPin, QStringLiteral("d@mail.co"));
    // The flag lasts as long as the process. If something had closed the reminder earlier, no card
    // would show and the checks below would fail for an unclear reason.
    ASSERT_FALSE(EmailVerifyReminder::isClosed());

    LanguageColumn shots(QStringLiteral("ar"), 200);
    auto *column = new QVBoxLayout(&shots.column);
    // Adding the reminder and the row to the layout makes the column their parent, so they are
    // deleted with it and not by hand.
    auto *reminder = new EmailVerifyReminder;
    column->addWidget(reminder);
    auto *statusRow = new EmailStatusRow(userWith(std::nullopt, false));
    column->addWidget(statusRow);
    column->addStretch(1);
    ASSERT_TRUE(shots.show());
    EXPECT_FALSE(reminder->isShowingCard()); // nobody signed in

    struct Row
    {
        const char *name;
        const testsupport::TestUser *user;
        bool shown;
        QString message, action, purpose;
    };
    const Row rows[] = {
        {"no address", &bare, true, QStringLiteral("أضِف بريدك الإلكتروني لاستقبال الإشعارات واستعادة الرمز"),
         QStringLiteral("إضافة"), QStringLiteral("change")},
        {"unverified", &unverified, true, QStringLiteral("بريدك غير موثّق — وثّقه لاستقبال الإشعارات"),
         QStringLiteral("تحقّق"), QStringLiteral("verify")},
        {"verified", &verified, false, {}, {}, {}},
    };
    // The reminder is not recreated between rows: it has to follow each sign-in by itself, while
    // the status row is handed the user further down.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        signIn(*row.user);
        // Lets the work that follows a sign-in finish, since the card is read right after it.
        settle();
        EXPECT_EQ(reminder->isShowingCard(), row.shown);
        // The verified user is the one row without a card, so this same flag also picks out who
        // still has terms to accept.
        if (!row.shown)
            acceptTerms(); // a verified user lands home
        statusRow->setUser(*controller->currentUser());
        // The verified form has no banner to press, so the row ends here. This also skips the
        // logout, and that user is still signed in when the next sign-in happens after the loop.
        if (!row.shown) {
            EXPECT_TRUE(showsText(statusRow, QStringLiteral("البريد"))) << "the verified address's caption";
            continue;
        }
        EXPECT_EQ(reminder->messageLabel()->text(), row.message);
        EXPECT_EQ(reminder->actionButton()->text(), row.action);
        // Both languages are pictured on the same widgets, which must change their texts while
        // open. The names come from the purpose, for example email_reminder_change_ar.
        for (const char *language : {"ar", "fr"}) {
            useLanguage(QString::fromLatin1(language));
            saveShot(&shots.column, QStringLiteral("email_reminder_%1_%2").arg(row.purpose, language));
        }
        // Back to Arabic before the button is pressed, because the screen titles checked below are
        // Arabic.
        useLanguage(QStringLiteral("ar"));
        // Leaves whatever page the sign-in led to, so that reaching /auth/email can be put down to
        // the click.
        openOnly(QStringLiteral("/auth/lock"));
        ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/lock"); }));
        QTest::mouseClick(reminder->actionButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return route() == QStringLiteral("/auth/email"); }));
        EXPECT_EQ(routeArgument().value<EmailVerifyArgs>().purpose, row.purpose);
        auto *screen = top<EmailVerifyScreen>();
        ASSERT_TRUE(screen);
        // Adding asks for the address; verifying sends a code to the one on file.
        EXPECT_EQ(screen->emailField() != nullptr, row.purpose == QStringLiteral("change"));
        EXPECT_EQ(screen->header()->title(), row.purpose == QStringLiteral("change")
                                                 ? QStringLiteral("تغيير البريد")
                                                 : QStringLiteral("تأكيد البريد"));
        // Lets the e-mail screen finish what it began on opening before the user it works for is
        // logged out.
        settle();
        await(controller->logout());
    }

    // This user had a card in the loop, so there is one to close again here.
    signIn(unverified);
    settle();
    ASSERT_TRUE(reminder->isShowingCard());
    QTest::mouseClick(reminder->closeButton(), Qt::LeftButton);
    // Read directly after the click: closing takes effect at once, with no event loop turn in
    // between.
    EXPECT_FALSE(reminder->isShowingCard());
    EXPECT_TRUE(EmailVerifyReminder::isClosed());
    // Another reminder (the other home screen, or this one opened again), then another user.
    EmailVerifyReminder again;
    // A reminder built after the closing must start hidden, which shows that the flag is shared
    // and not kept in the closed widget.
    EXPECT_FALSE(again.isShowingCard());
    await(controller->logout());
    // The user without an address had a card in the first row, so its absence now comes from the
    // flag and not from the account's state.
    signIn(bare);
    settle();
    EXPECT_FALSE(reminder->isShowingCard());
    EXPECT_FALSE(again.isShowingCard());
}

} // namespace
} // namespace upkeeptest
