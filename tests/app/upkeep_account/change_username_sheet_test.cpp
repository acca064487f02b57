// The username sheet: the form or the waiting panel by the last change, the countdown's three
// forms on the kit clock, and what the fields let through.
#include "upkeep_fixture.h"

#include "presentation/screens/auth/change_username_sheet.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "l10n/app_localizations.h"

#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The class's private parts these tests reach, through its one seam for tests.
struct ChangeUsernameSheet::ForTests
{
    // A nested struct may call its enclosing class's private members, so this wrapper can reach
    // _countdown. It forwards the arguments unchanged and returns exactly what _countdown returns.
    template<typename... A> static decltype(auto) countdown(A &&...a)
    {
        return ChangeUsernameSheet::_countdown(std::forward<A>(a)...);
    }
};

namespace upkeeptest {
namespace {

// Held as qint64 so that products such as -60 * kDay are worked out in 64 bits, the type addSecs
// takes.
constexpr qint64 kDay = 86400;

class UsernameSheetTest : public UpkeepTest
{
protected:
    // Puts a hand-made profile into the controller first, then opens the sheet on it, so no
    // backend is needed. The lookup follows the spawn without any wait, so the sheet has to exist
    // before its coroutine first suspends. The result is null when no sheet is found, which is why
    // callers assert on it.
    ChangeUsernameSheet *open(std::optional<QDateTime> changedAt)
    {
        UserModel::Fields fields;
        fields.id = QStringLiteral("u1");
        fields.username = QStringLiteral("old.name");
        fields.role = UserRole::Customer;
        fields.usernameChangedAt = changedAt;
        setUser(fields);
        kit::spawn(showChangeUsernameSheet(), "test sheet");
        return window->findChild<ChangeUsernameSheet *>();
    }
};

TEST_F(UsernameSheetTest, WaitingPanelOrFormByTheLastChange)
{
    setLanguage(QStringLiteral("fr"));
    // Each changedAt is measured from this one reading, so texts exact to the second hold as long
    // as the clock stands still until the sheet opens.
    const QDateTime now = clock.now();
    struct Case
    {
        const char *what;
        std::optional<QDateTime> changedAt;
        bool waiting;
        QString countdown;
    };
    // The wait is 60 days from the last change. A change 59 days ago leaves 86400 s, shown as 1 j
    // 0 h 0 min; one exactly 60 days ago leaves nothing, so the form is already back. 7384 s is 2
    // * 3600 + 3 * 60 + 4, hence 2 h 3 min 4 s.
    const Case cases[] = {
        {"59 days ago", now.addSecs(-59 * kDay), true, QStringLiteral("1 j 0 h 0 min")},
        {"60 days ago", now.addSecs(-60 * kDay), false, QString()},
        {"61 days ago", now.addSecs(-61 * kDay), false, QString()},
        {"never", std::nullopt, false, QString()},
        {"30 min 5 s left", now.addSecs(-60 * kDay + 30 * 60 + 5), true, QStringLiteral("30 min 5 s")},
        {"2 h 3 min 4 s left", now.addSecs(-60 * kDay + 7384), true, QStringLiteral("2 h 3 min 4 s")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChangeUsernameSheet *sheet = open(c.changedAt);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->waitingPanel()->isVisible(), c.waiting);
        EXPECT_EQ(sheet->form()->isVisible(), !c.waiting);
        if (c.waiting)
            EXPECT_EQ(sheet->countdownLabel()->text(), c.countdown);
        if (QString::fromLatin1(c.what) == u"59 days ago")
            shot(QStringLiteral("username_sheet_waiting_fr"));
        kit::Overlay::instance().closeTop();
        // Deletes at once whatever closing the sheet left for later deletion. Otherwise findChild
        // in the next open() could return the earlier sheet, still showing the previous case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UsernameSheetTest, TheCountdownMovesWithTheClock)
{
    setLanguage(QStringLiteral("fr"));
    // Starts with 62 s left. After 2 s there are 60 left, shown as 1 min 0 s, and after 59 more
    // there is 1 left, shown as 0 min 1 s, so the minutes stay even at zero. The label is read
    // straight after each advance, so it has to be updated before advance returns.
    ChangeUsernameSheet *sheet = open(clock.now().addSecs(-60 * kDay + 62));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->countdownLabel()->text(), QStringLiteral("1 min 2 s"));
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(sheet->countdownLabel()->text(), QStringLiteral("1 min 0 s"));
    clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(sheet->countdownLabel()->text(), QStringLiteral("0 min 1 s"));
}

// Needs no window or fixture clock, as the countdown gets its start, its end and its language as
// arguments.
TEST(UsernameCountdown, ThreeForms)
{
    const QDateTime now(QDate(2025, 3, 1), QTime(10, 0));
    const AppLocalizations &fr = AppLocalizationsFr::instance();
    const AppLocalizations &ar = AppLocalizationsAr::instance();
    // From one day up the seconds are left out: the 6 s given here do not appear in the text.
    EXPECT_EQ(
        ChangeUsernameSheet::ForTests::countdown(now, now.addSecs(3 * kDay + 4 * 3600 + 5 * 60 + 6), fr),
        QStringLiteral("3 j 4 h 5 min"));
    // The forms change at exact limits: 3599 s is still minutes and seconds, 3600 s is the first
    // value with hours, and 86400 s the first with days.
    EXPECT_EQ(ChangeUsernameSheet::ForTests::countdown(now, now.addSecs(59 * 60 + 59), fr),
              QStringLiteral("59 min 59 s"));
    EXPECT_EQ(ChangeUsernameSheet::ForTests::countdown(now, now.addSecs(3600), fr),
              QStringLiteral("1 h 0 min 0 s"));
    EXPECT_EQ(ChangeUsernameSheet::ForTests::countdown(now, now.addSecs(kDay), ar),
              QStringLiteral("1 يوم 0 س 0 د"));
    EXPECT_EQ(ChangeUsernameSheet::ForTests::countdown(now, now.addSecs(65), ar), QStringLiteral("1 د 5 ث"));
    // With no time left the text is empty, not a row of zeros.
    EXPECT_EQ(ChangeUsernameSheet::ForTests::countdown(now, now, fr), QString());
}

TEST_F(UsernameSheetTest, FieldsLetThroughOnlyWhatANameAndAPinHold)
{
    ChangeUsernameSheet *sheet = open(std::nullopt);
    ASSERT_TRUE(sheet);
    shot(QStringLiteral("username_sheet_form_ar"));
    QLineEdit *name = sheet->usernameField()->lineEdit();
    QLineEdit *pin = sheet->pinField()->lineEdit();
    // The capital is lowered and the space, hyphen and at sign are dropped, leaving two
    // characters.
    typeText(name, QStringLiteral("Ab -@"));
    EXPECT_EQ(sheet->usernameField()->text(), QStringLiteral("ab"));
    // The letter is skipped and digits after the sixth are refused, so the PIN is already complete
    // here and the short name alone keeps the button disabled below.
    QTest::keyClicks(pin, QStringLiteral("12a3456789"));
    EXPECT_EQ(sheet->pinField()->text(), QStringLiteral("123456"));
    EXPECT_FALSE(sheet->submitButton()->isEnabled()) << "two characters";
    // The third character makes the name long enough; with six digits present, the button becomes
    // enabled without any further step.
    typeText(name, QStringLiteral("C"));
    EXPECT_EQ(sheet->usernameField()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(sheet->submitButton()->isEnabled());
    QTest::keyClick(pin, Qt::Key_Backspace);
    EXPECT_FALSE(sheet->submitButton()->isEnabled()) << "five digits";
}

// Goes through a real account on the backend, since the new name has to be accepted there before
// the sheet closes.
TEST_F(UsernameSheetTest, ASuccessfulChangeClosesTheSheet)
{
    setLanguage(QStringLiteral("fr"));
    const testsupport::TestUser user = makeUser(QStringLiteral("customer"), QStringLiteral("first_name"));
    signIn(user);
    kit::spawn(showChangeUsernameSheet(), "test sheet");
    auto *sheet = window->findChild<ChangeUsernameSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->form()->isVisible());
    shot(QStringLiteral("username_sheet_form_fr"));
    typeText(sheet->usernameField()->lineEdit(), QStringLiteral("Second.Name"));
    QTest::keyClicks(sheet->pinField()->lineEdit(), authtest::kPin);
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    // Waiting for the bar gives the request time to finish; the checks on the overlay and the
    // profile below depend on that. The name typed with capitals comes back in lower case.
    ASSERT_TRUE(waitForBar(QStringLiteral("Nom d'utilisateur changé avec succès")));
    EXPECT_EQ(openOverlays(), 0);
    EXPECT_EQ(controller->currentUser()->username(), QStringLiteral("second.name"));
}

} // namespace
} // namespace upkeeptest
