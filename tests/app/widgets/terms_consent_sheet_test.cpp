/*
 * Drives the terms consent sheet through the overlay and checks what closes it, what its rows open
 * and what it says in Arabic and French. The fixture installs a fake browser, and open() shows a
 * column as the overlay's host, starts the sheet's task and hands back the sheet found in that
 * column. collect() awaits the task and writes the outcome into the fixture's answer, which the
 * tests read right after each action. Each round closes its sheet and flushes deferred deletes
 * before the next column is made.
 */
#include "presentation/widgets/common/terms_consent_sheet.h"
#include "widget_test_support.h"
#include "test_environment.h"

#include <kit/overlay.h>

#include "korvani/platform.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

class FakeBrowser : public platform::BrowserOpen
{
public:
    // Notes the address before failing, so attempts that throw or are refused are counted too. As
    // this is a coroutine, the exception is kept in the task and reaches the caller when it
    // awaits.
    QCoro::Task<bool> openUrl(QUrl url) override
    {
        opened << url.toString();
        if (throws)
            throw platform::PlatformException(QStringLiteral("launch_failed"));
        co_return !refuses;
    }
    QStringList opened;
    bool refuses = false;
    bool throws = false;
};

// A refusal and a missing answer both leave accepted false; done tells them apart.
struct Answer
{
    bool done = false;
    bool accepted = false;
};

// Owns the task in its own frame and sets done last, so done implies that accepted is final. The
// answer must outlive this coroutine.
QCoro::Task<> collect(QCoro::Task<bool> task, Answer *answer)
{
    answer->accepted = co_await std::move(task);
    answer->done = true;
}

class TermsSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme();
        // The base ends with a slash, while the addresses expected from the rows have just one
        // before the page name.
        qputenv("KORVANI_WEB_URL", "https://maker.example/");
        platform::install<platform::BrowserOpen>(browser);
    }
    // The test's local column is already gone here. What is still open is closed before the
    // environment is restored, and the flush keeps deferred deletes from running into the next
    // test.
    void TearDown() override
    {
        kit::Overlay::instance().closeTop();
        environment.restore();
        flushDeletes();
    }
    // Opens the sheet in a column of `language`; the column lives as long as the test's scope.
    TermsConsentSheet *open(LanguageColumn &column)
    {
        kit::Overlay::instance().setHost(&column.column);
        // EXPECT, because a function that returns a value cannot use ASSERT. Callers check the
        // returned pointer instead.
        EXPECT_TRUE(column.show());
        // Reset before the new task starts: all rounds share this member, and an old done would
        // look like an instant answer.
        answer = Answer();
        task = collect(TermsConsentSheet::show(), &answer);
        return column.column.findChild<TermsConsentSheet *>();
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>();
    // Members: a sheet still open when a column goes answers into them.
    Answer answer;
    QCoro::Task<> task;
};

// Each round first tries a tap outside and a long drag, then answers the same sheet, which shows
// that those attempts left it open and still working.
TEST_F(TermsSheetTest, OutsideTapAndDragKeepItTheButtonsAnswer)
{
    struct Case
    {
        const char *what;
        std::function<void(TermsConsentSheet *)> act;
        bool accepted;
    };
    const Case cases[] = {
        {"accept", [](TermsConsentSheet *s) { QTest::mouseClick(s->acceptButton(), Qt::LeftButton); }, true},
        {"refuse", [](TermsConsentSheet *s) { QTest::mouseClick(s->refuseButton(), Qt::LeftButton); }, false},
        {"escape", [](TermsConsentSheet *s) { QTest::keyClick(s->parentWidget(), Qt::Key_Escape); }, false},
        {"escape from a focused button",
         [](TermsConsentSheet *s) {
             // Here the key goes to the button first and must still reach whatever closes the
             // sheet.
             s->acceptButton()->setFocus();
             QTest::keyClick(s->acceptButton(), Qt::Key_Escape);
         },
         false},
        {"mouse back button",
         [](TermsConsentSheet *s) { QTest::mouseClick(s, Qt::BackButton, {}, QPoint(5, 5)); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LanguageColumn column(QStringLiteral("fr"));
        TermsConsentSheet *sheet = open(column);
        ASSERT_NE(sheet, nullptr);
        QWidget *layer = sheet->parentWidget();

        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(layer->width() / 2, 5));
        EXPECT_FALSE(answer.done) << "a tap outside keeps it";
        const QPoint top(sheet->width() / 2, 30);
        QTest::mousePress(sheet, Qt::LeftButton, {}, top);
        // Ten moves of 40 px, from y = 30 down to 430, so the sheet sees a continuous downward
        // drag and not one jump.
        for (int dy = 40; dy <= 400; dy += 40)
            QTest::mouseMove(sheet, top + QPoint(0, dy));
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, top + QPoint(0, 400));
        EXPECT_FALSE(answer.done) << "a drag keeps it";
        EXPECT_EQ(kit::Overlay::instance().openCount(), 1);

        c.act(sheet);
        // Read with no waiting in between, so the answer must arrive while the action is being
        // handled.
        ASSERT_TRUE(answer.done);
        EXPECT_EQ(answer.accepted, c.accepted);
        EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
        flushDeletes();
    }
}

TEST_F(TermsSheetTest, EachRowOpensItsExactAddressAndTheSheetStays)
{
    LanguageColumn column(QStringLiteral("ar"));
    TermsConsentSheet *sheet = open(column);
    ASSERT_NE(sheet, nullptr);
    saveShot(&column.column, QStringLiteral("terms_consent_sheet_ar"));

    QTest::mouseClick(sheet->termsRow(), Qt::LeftButton);
    QTest::mouseClick(sheet->privacyRow(), Qt::LeftButton);
    EXPECT_EQ(browser->opened,
              (QStringList{"https://maker.example/conditions", "https://maker.example/confidentialite"}));
    browser->refuses = true;
    QTest::mouseClick(sheet->termsRow(), Qt::LeftButton);
    // refuses is still true, but the fake tests throws first, so this fourth attempt ends in the
    // exception.
    browser->throws = true;
    QTest::mouseClick(sheet->privacyRow(), Qt::LeftButton);
    EXPECT_EQ(browser->opened.size(), 4);
    // An empty pointer leaves no browser installed; the fixture's own pointer keeps the fake
    // alive.
    platform::install(std::shared_ptr<platform::BrowserOpen>());
    QTest::mouseClick(sheet->termsRow(), Qt::LeftButton); // no browser at all
    EXPECT_FALSE(answer.done) << "opening a page, or failing to, leaves the sheet";
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(TermsSheetTest, TheTextsOfBothLanguages)
{
    struct Case
    {
        const char *language;
        QStringList texts;
    };
    // Adjacent literals join, so the paragraph at the end of each list is one entry.
    const Case cases[] = {
        {"ar",
         {"الموافقة على الشروط والخصوصية", "شروط وأحكام الاستخدام", "سياسة الخصوصية",
          "أوافق وأقرّ بأنني قرأت الشروط وسياسة الخصوصية", "رفض",
          "قبل المتابعة، يجب قراءة شروط وأحكام الاستخدام وسياسة الخصوصية والموافقة عليهما. "
          "تجدهما أيضاً في أي وقت داخل التطبيق من الملف الشخصي."}},
        {"fr",
         {"Acceptation des conditions", "Conditions d'utilisation", "Politique de confidentialité",
          "J'accepte et reconnais avoir lu les conditions et la politique", "Refuser",
          "Avant de continuer, vous devez lire et accepter les conditions d'utilisation et la politique de "
          "confidentialité. Elles restent consultables à tout moment depuis le profil."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        LanguageColumn column(QString::fromLatin1(c.language));
        TermsConsentSheet *sheet = open(column);
        ASSERT_NE(sheet, nullptr);
        QStringList shown;
        // Rich text holds markup, so its accessible name is compared instead; buttons without text
        // are read the same way below. Each expected text must match a whole entry, and further
        // texts are allowed.
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            shown << (label->textFormat() == Qt::RichText ? label->accessibleName() : label->text());
        for (const QPushButton *button : sheet->findChildren<QPushButton *>())
            shown << (button->text().isEmpty() ? button->accessibleName() : button->text());
        for (const QString &text : c.texts)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();
        // A size hint wider than the button would mean a cut label, a risk that changes with the
        // language.
        EXPECT_LE(sheet->acceptButton()->sizeHint().width(), sheet->acceptButton()->width())
            << "the accept label fits";
        saveShot(&column.column, QStringLiteral("terms_consent_sheet_") + QString::fromLatin1(c.language));
        // No button is pressed here, so the sheet is closed by hand before its column goes.
        kit::Overlay::instance().closeTop();
        flushDeletes();
    }
}

} // namespace
