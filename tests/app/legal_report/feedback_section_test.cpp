// The feedback form against the real backend: the day's count read once, the limit box, a
// blank message, a failed upload keeping the form, and a fourth note the backend refuses.
#include "legal_gateway_fixture.h"

#include "widget_test_support.h"

#include "presentation/controllers/session/session.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/feedback_image_box.h"
#include "presentation/screens/shared/feedback_section.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace legaltest {
namespace {

// Types and clicks in a FeedbackSection and compares what the form shows with the rows in
// user_feedback. SetUp signs a customer in, open() shows a new section and waits for the day's
// count, and send() types a message and clicks. What the image box picks comes from files->answer,
// and the messages shown to the user are read from bars. The form's count is its own copy, so rows
// added after open() are known to the backend only.
class FeedbackSectionTest : public LegalGatewayTest
{
protected:
    void SetUp() override
    {
        LegalGatewayTest::SetUp();
        user = b.createUser(QStringLiteral("customer"));
        connect(user);
    }
    // Writes past the form, straight into the table. The text 'earlier' marks these rows, so that
    // later queries can leave them out and find the note the form sent.
    void addNotes(int count)
    {
        for (int i = 0; i < count; ++i)
            b.sql(QStringLiteral("INSERT INTO public.user_feedback (user_id, user_type, message) "
                                 "VALUES ($1, 'customer', 'earlier')"),
                  {user.id});
    }
    // Going through a QVariant reads the count whether it comes as a JSON number or as text.
    int notes()
    {
        return b
            .sql(QStringLiteral("SELECT count(*) AS n FROM public.user_feedback WHERE user_id = $1"),
                 {user.id})
            .at(0)
            .toObject()
            .value(QStringLiteral("n"))
            .toVariant()
            .toInt();
    }
    // Loading must already be on when show() returns, and the wait makes count() usable for the
    // caller. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    FeedbackSection *open()
    {
        auto *section = new FeedbackSection(session(), UserRole::Customer);
        show(section);
        EXPECT_TRUE(section->isLoading());
        EXPECT_TRUE(waitFor([section] { return !section->isLoading(); }));
        return section;
    }
    // Returns right after the click, while an upload or insert may still be running; a test that
    // needs the outcome waits for isSending() to clear.
    static void send(FeedbackSection *section, const QString &message)
    {
        section->messageEdit()->setFocus();
        typeText(section->messageEdit(), message);
        QTest::mouseClick(section->sendButton(), Qt::LeftButton);
    }

    testsupport::TestUser user;
};

TEST_F(FeedbackSectionTest, ThreeNotesTodayShowOnlyTheLimitBox)
{
    addNotes(3);
    FeedbackSection *section = open();
    EXPECT_EQ(section->count(), 3);
    EXPECT_FALSE(section->form()->isVisible());
    EXPECT_TRUE(section->limitBox()->isVisible());
    shot(QStringLiteral("feedback_limit_ar"));
}

TEST_F(FeedbackSectionTest, TheThirdNoteOfAnOpeningTurnsTheFormIntoTheLimitBoxAtOnce)
{
    addNotes(2);
    // Set before the image box is clicked, since that click asks for the file.
    files->answer = writePhoto();
    FeedbackSection *section = open();
    EXPECT_EQ(section->count(), 2);
    ASSERT_TRUE(section->form()->isVisible());
    QTest::mouseClick(section->imageBox(), Qt::LeftButton, {}, QPoint(20, 50));
    ASSERT_TRUE(waitFor([&] { return section->image().has_value(); }));
    EXPECT_TRUE(section->imageBox()->removeButton()->isVisible());
    send(section, QStringLiteral("التطبيق ممتاز"));
    // Checked straight after the click, while the send is pending: the disabled button keeps a
    // second click from sending the note twice.
    EXPECT_TRUE(section->isSending());
    EXPECT_FALSE(section->sendButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !section->isSending(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Success), QStringLiteral("شكراً على ملاحظتك!"));
    // Two notes counted at opening plus this one make three, so the form gives way to the limit
    // box without being opened again.
    EXPECT_EQ(section->count(), 3);
    EXPECT_TRUE(section->limitBox()->isVisible());
    EXPECT_FALSE(section->form()->isVisible());
    // A note that went through clears the text and the image, unlike a failed one.
    EXPECT_EQ(section->messageEdit()->toPlainText(), QString());
    EXPECT_FALSE(section->image().has_value());
    const QJsonArray rows =
        b.sql(QStringLiteral("SELECT message, user_type, image_url FROM public.user_feedback "
                             "WHERE user_id = $1 AND message <> 'earlier'"),
              {user.id});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0)[QStringLiteral("message")].toString(), QStringLiteral("التطبيق ممتاز"));
    // The stored address has the user's id directly after the feedback folder, so each user's
    // images are kept apart.
    EXPECT_TRUE(
        rows.at(0)[QStringLiteral("image_url")].toString().contains(QStringLiteral("/feedback/") + user.id));
}

TEST_F(FeedbackSectionTest, ABlankMessageIsRefusedInTheInterfaceLanguage)
{
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        setLanguage(language);
        FeedbackSection *section = open();
        send(section, QStringLiteral("   "));
        EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), language == QStringLiteral("ar")
                                                         ? QStringLiteral("أدخل رسالة")
                                                         : QStringLiteral("Saisissez un message"));
        // Already false right after the click: the blank text is refused before any sending
        // starts.
        EXPECT_FALSE(section->isSending());
        shot(QStringLiteral("feedback_form_") + language);
    }
    EXPECT_EQ(notes(), 0);
}

TEST_F(FeedbackSectionTest, AFailedUploadKeepsTheTextAndTheImage)
{
    files->answer = writePhoto();
    FeedbackSection *section = open();
    QTest::mouseClick(section->imageBox(), Qt::LeftButton, {}, QPoint(20, 50));
    ASSERT_TRUE(waitFor([&] { return section->image().has_value(); }));
    // The picked copy goes away before the upload reads it.
    ASSERT_TRUE(QFile::remove(*section->image()));
    send(section, QStringLiteral("Bug"));
    // Both conditions are awaited, so the error bar exists by the time it is read.
    ASSERT_TRUE(waitFor([&] { return !section->isSending() && !bars.isEmpty(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("حدث خطأ"));
    EXPECT_EQ(section->messageEdit()->toPlainText(), QStringLiteral("Bug"));
    EXPECT_TRUE(section->image().has_value());
    // The upload comes before the insert, so its failure leaves the count and the table untouched
    // and the form ready for another try.
    EXPECT_EQ(section->count(), 0);
    EXPECT_TRUE(section->sendButton()->isEnabled());
    EXPECT_EQ(notes(), 0);
}

TEST_F(FeedbackSectionTest, AFourthNoteIsRefusedByTheBackendWhateverTheFormCounted)
{
    addNotes(2);
    FeedbackSection *section = open();
    ASSERT_EQ(section->count(), 2);
    addNotes(1); // sent elsewhere after the form opened
    // The form still counts two and lets the note go, but the table already holds three. The
    // backend refuses it, the text stays, and the total remains three.
    send(section, QStringLiteral("encore"));
    ASSERT_TRUE(waitFor([&] { return !section->isSending() && !bars.isEmpty(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("حدث خطأ"));
    EXPECT_EQ(section->messageEdit()->toPlainText(), QStringLiteral("encore"));
    EXPECT_EQ(notes(), 3);
}

TEST_F(FeedbackSectionTest, AnImageThatCannotBeUsedIsDroppedSilently)
{
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    // The picker hands over a text file as if it were an image.
    files->answer = text;
    FeedbackSection *section = open();
    QTest::mouseClick(section->imageBox(), Qt::LeftButton, {}, QPoint(20, 50));
    // A dropped file gives no signal to wait for, so a fixed pause leaves time for an image or an
    // error bar to appear.
    QTest::qWait(100);
    EXPECT_FALSE(section->image().has_value());
    EXPECT_FALSE(section->imageBox()->hasImage());
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(FeedbackSectionTest, TheMessageIsCleanedAsItIsTypedAndSentClean)
{
    FeedbackSection *section = open();
    // The angle brackets and the control character go, while the letters and the slash between
    // them stay, giving "bBien/b vu".
    send(section, QStringLiteral("<b>Bien</b>\u0007 vu"));
    ASSERT_TRUE(waitFor([&] { return !section->isSending(); }));
    const QJsonArray rows = b.sql(
        QStringLiteral("SELECT message FROM public.user_feedback WHERE user_id = $1 AND message <> 'earlier'"),
        {user.id});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0)[QStringLiteral("message")].toString(), QStringLiteral("bBien/b vu"));
}

TEST_F(FeedbackSectionTest, AFormLeftOpenAcrossASwitchOfAccountSendsNothingAsTheNextUser)
{
    // Opened under the first account and kept open while the second one signs in.
    FeedbackSection *section = open();
    const testsupport::TestUser next = b.createUser(QStringLiteral("customer"));
    connect(next);
    // The next user's session replaces the first one, as on a switch of account.
    ASSERT_EQ(session().userId(), next.id);
    // Carries out the deletions the switch put off, so the form has to send with its first session
    // really gone.
    flushDeletes();
    send(section, QStringLiteral("Pour le premier compte"));
    ASSERT_TRUE(waitFor([&] { return !section->isSending() && !bars.isEmpty(); }));
    EXPECT_EQ(lastBar(AppSnackbar::Kind::Error), QStringLiteral("حدث خطأ"));
    // The text stays in the form, as after any failed send.
    EXPECT_EQ(section->messageEdit()->toPlainText(), QStringLiteral("Pour le premier compte"));
    // Neither account has a note.
    EXPECT_TRUE(b.sql(QStringLiteral("SELECT user_id::text AS id FROM public.user_feedback")).isEmpty());
}

TEST_F(FeedbackSectionTest, TheMessageStopsAtAThousandCharacters)
{
    FeedbackSection *section = open();
    // Setting the text from code shows that the limit holds for a whole text at once and not just
    // for single keys: of 1005 characters the last 5 are cut, and the counter shows the shortened
    // length.
    section->messageEdit()->setPlainText(QString(1005, QLatin1Char('a')));
    EXPECT_EQ(section->messageEdit()->toPlainText().size(), 1000);
    EXPECT_EQ(section->counterLabel()->text(), QStringLiteral("1000/1000"));
}

} // namespace
} // namespace legaltest
