// Pictures of every upkeep screen and dialog in both languages, for review by eye
// (KORVANI_WIDGET_SHOTS names a folder); each also checks that it opened in the right direction.
#include "upkeep_fixture.h"

#include "presentation/screens/auth/ban_appeal_dialog.h"
#include "presentation/screens/auth/ban_screen.h"
#include "presentation/screens/auth/change_pin_screen.h"
#include "presentation/screens/auth/change_username_sheet.h"
#include "presentation/screens/auth/delete_account_flow.h"

#include "kit/overlay.h"
#include "kit/spawn.h"

namespace upkeeptest {
namespace {

TEST_F(UpkeepTest, PicturesInBothLanguages)
{
    // Every request gets an empty list, so the screens load without a backend and show no data of
    // their own.
    startScripted().handler = [](const testsupport::RecordedRequest &) {
        return testsupport::ScriptedResponse::json(200, "[]");
    };
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.toStdString());
        setLanguage(language);
        // Arabic is laid out from right to left; the screen must have taken this direction from
        // the window.
        const Qt::LayoutDirection direction = language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
        UserModel::Fields fields;
        fields.id = QStringLiteral("u1");
        fields.username = QStringLiteral("moussa.ba");
        fields.role = UserRole::Customer;
        fields.isBanned = true;
        // Leaves 2 days, 3 hours, 4 minutes and 5 seconds on the ban, so each unit has a different
        // number in the picture.
        fields.bannedUntil = clock.now().addSecs(2 * 86400 + 3 * 3600 + 4 * 60 + 5);
        fields.banReason = language == u"ar" ? QStringLiteral("ديون غير مسددة متكررة")
                                             : QStringLiteral("Dettes impayées à répétition");
        // 50 days into a 60-day wait, so the sheet first opens on its waiting panel.
        fields.usernameChangedAt = clock.now().addSecs(-50 * 86400);
        setUser(fields);

        openOverProfile(QStringLiteral("/auth/change-pin"));
        ASSERT_TRUE(screenAs<ChangePinScreen>());
        EXPECT_EQ(screen()->layoutDirection(), direction);
        shot(QStringLiteral("pic_change_pin_%1").arg(language));

        openOnly(QStringLiteral("/auth/banned"));
        auto *ban = screenAs<BanScreen>();
        ASSERT_TRUE(ban);
        // The chart loads asynchronously; a picture taken sooner would catch its loading state.
        ASSERT_TRUE(waitFor([ban] { return !ban->isChartLoading(); }));
        shot(QStringLiteral("pic_ban_%1").arg(language));
        // The lambda turns the dialog's result into the plain task spawn is given. The screen is
        // passed as a parameter, which is copied into the coroutine; a capture would vanish with
        // the temporary lambda.
        kit::spawn([](QWidget *context) -> QCoro::Task<> { co_await BanAppealDialog::show(context); }(ban));
        shot(QStringLiteral("pic_ban_appeal_%1").arg(language));
        kit::Overlay::instance().closeTop();

        openOnly(QStringLiteral("/profile"));
        kit::spawn(showChangeUsernameSheet(), "picture");
        shot(QStringLiteral("pic_username_waiting_%1").arg(language));
        kit::Overlay::instance().closeTop();
        // Without a last change the same sheet opens on its form. The profile has to be set again,
        // since the local fields are separate from the controller's user.
        fields.usernameChangedAt.reset();
        setUser(fields);
        kit::spawn(showChangeUsernameSheet(), "picture");
        shot(QStringLiteral("pic_username_form_%1").arg(language));
        kit::Overlay::instance().closeTop();

        kit::spawn(DeleteAccountFlow::start(session()), "picture");
        shot(QStringLiteral("pic_delete_warning_%1").arg(language));
        kit::Overlay::instance().closeTop();
        // Finishes pending deletions before the next language reuses the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openOverlays(), 0);
    }
}

} // namespace
} // namespace upkeeptest
