/*
 * Opens PIN dialogs through their coroutine calls, drives them with simulated keys and clicks, and
 * checks the optional string they return. Each test hands the dialog's task to a small collecting
 * coroutine, which suspends while the dialog is up and writes the result into a plain struct when
 * it closes. The dialogs live in a test column that makes itself host of the one shared overlay
 * and gives that up when it goes. The order of the locals therefore matters: answer, task, column,
 * so that they are destroyed the other way round.
 */
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/owner_pin_dialog.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/pin_prompt.h"
#include "widget_test_support.h"

#include <kit/overlay.h>

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The flag is needed beside the optional: an empty pin alone could mean either "still open" or
// "closed without a PIN".
struct Answer
{
    bool done = false;
    std::optional<QString> pin;
};

// Runs at once up to the co_await, then resumes when the dialog answers. It keeps the raw pointer
// across that wait, so the answer must outlive the dialog. The flag is set last, so a true flag
// means the pin has been written.
QCoro::Task<> collect(QCoro::Task<std::optional<QString>> task, Answer *answer)
{
    answer->pin = co_await std::move(task);
    answer->done = true;
}

// Matches the whole visible text, so a caller must use the wording of the language the column was
// built with. The first match wins; null when there is none.
QPushButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// A dialog open in a column of the given language, with the handles a test needs.
class DialogColumn
{
public:
    // The host is set before the column is shown and before a test asks for a dialog. The result
    // of showing is kept for the test to assert, because gtest's fatal assertions cannot be used
    // in a constructor.
    explicit DialogColumn(const QString &language) : m_column(language)
    {
        applyTheme();
        kit::Overlay::instance().setHost(&m_column.column);
        m_ok = m_column.show();
    }
    // Runs while the column member still exists. The dialog is closed first, with its host still
    // set, then the host is cleared and pending deletions are carried out. It also runs when the
    // test has already closed its dialog.
    ~DialogColumn()
    {
        kit::Overlay::instance().closeTop();
        kit::Overlay::instance().setHost(nullptr);
        flushDeletes();
    }
    bool shown() const { return m_ok; }
    QWidget *column() { return &m_column.column; }
    // Looked up afresh on each call, because the card comes and goes with its dialog. Null while
    // the column holds none.
    DialogCard *card() { return m_column.column.findChild<DialogCard *>(); }
    PinCodeField *pin() { return card() ? card()->findChild<PinCodeField *>() : nullptr; }
    // Clicks near the top left corner of the card's parent, a point the card must not cover. The
    // card is used unchecked, so assert that the dialog is open first.
    void tapOutside() { QTest::mouseClick(card()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5)); }

private:
    LanguageColumn m_column;
    bool m_ok = false;
};

TEST(OwnerPinDialog, FiveDigitsAndConfirmStaysTheSixthAnswers)
{
    // Declared first: the column closes the dialog when it goes, and the answer is written then.
    Answer answer;
    QCoro::Task<> task;
    DialogColumn dialog(QStringLiteral("fr"));
    ASSERT_TRUE(dialog.shown());
    // The next line looks for the card without running the event loop, so the dialog has to be up
    // by the time this call returns.
    task = collect(askOwnerPin(), &answer);
    ASSERT_NE(dialog.card(), nullptr);
    EXPECT_EQ(dialog.card()->titleLabel()->text(), "Code du compte");
    ASSERT_NE(dialog.pin(), nullptr);
    EXPECT_TRUE(dialog.pin()->hasFocus()) << "focused when it opens";
    EXPECT_TRUE(dialog.pin()->isObscured());

    QTest::keyClicks(dialog.pin(), QStringLiteral("12345"));
    QTest::mouseClick(buttonNamed(dialog.card(), QStringLiteral("Confirmer")), Qt::LeftButton);
    EXPECT_FALSE(answer.done) << "five digits are not a PIN";
    EXPECT_EQ(kit::Overlay::instance().openCount(), 1);
    saveShot(dialog.column(), QStringLiteral("owner_pin_dialog_fr"));

    // No click follows: the digit itself has to close the dialog.
    QTest::keyClicks(dialog.pin(), QStringLiteral("6"));
    ASSERT_TRUE(answer.done) << "the sixth digit closes it";
    EXPECT_EQ(answer.pin, QStringLiteral("123456"));
}

TEST(OwnerPinDialog, ConfirmCancelAndTapOutside)
{
    struct Case
    {
        const char *what;
        const char *language;
        std::function<void(DialogColumn &)> act;
        std::optional<QString> expected;
    };
    // The six-digit cases use setText because typing the sixth digit already answers, as the test
    // above shows, which would leave nothing for the confirm button to do.
    const Case cases[] = {
        {"six digits set, then Confirmer", "fr",
         [](DialogColumn &d) {
             d.pin()->setText(QStringLiteral("654321"));
             QTest::mouseClick(buttonNamed(d.card(), QStringLiteral("Confirmer")), Qt::LeftButton);
         },
         QStringLiteral("654321")},
        {"Annuler", "fr",
         [](DialogColumn &d) {
             // The two digits must be thrown away: cancelling gives no value, not "12".
             QTest::keyClicks(d.pin(), QStringLiteral("12"));
             QTest::mouseClick(buttonNamed(d.card(), QStringLiteral("Annuler")), Qt::LeftButton);
         },
         std::nullopt},
        {"tap outside", "ar", [](DialogColumn &d) { d.tapOutside(); }, std::nullopt},
        {"تأكيد with six digits", "ar",
         [](DialogColumn &d) {
             d.pin()->setText(QStringLiteral("111222"));
             QTest::mouseClick(buttonNamed(d.card(), QStringLiteral("تأكيد")), Qt::LeftButton);
         },
         QStringLiteral("111222")},
        {"إلغاء", "ar",
         [](DialogColumn &d) {
             QTest::mouseClick(buttonNamed(d.card(), QStringLiteral("إلغاء")), Qt::LeftButton);
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared first: the column closes the dialog when it goes, and the answer is written then.
        Answer answer;
        QCoro::Task<> task;
        DialogColumn dialog(QString::fromLatin1(c.language));
        ASSERT_TRUE(dialog.shown());
        task = collect(askOwnerPin(dialog.column()), &answer);
        ASSERT_NE(dialog.pin(), nullptr);
        if (QString::fromLatin1(c.language) == u"ar") {
            EXPECT_EQ(dialog.card()->titleLabel()->text(), "أدخل رمز الحساب");
            // Taken before the action, which closes the dialog.
            saveShot(dialog.column(), QStringLiteral("owner_pin_dialog_ar"));
        }
        c.act(dialog);
        ASSERT_TRUE(answer.done);
        EXPECT_EQ(answer.pin, c.expected);
        // Checked while the column is still alive, so it is the action that closed the dialog and
        // not the column's destructor.
        EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
    }
}

TEST(OwnerPinDialog, TheExplanationIsTheExactText)
{
    for (const auto &[language, text] :
         {std::pair{"ar", "أدخل الرمز السري الأصلي لصاحب الحساب للمتابعة."},
          std::pair{"fr", "Saisissez le code secret du propriétaire pour continuer."}}) {
        // Declared first: the column closes the dialog when it goes, and the answer is written then.
        Answer answer;
        QCoro::Task<> task;
        DialogColumn dialog(QString::fromLatin1(language));
        ASSERT_TRUE(dialog.shown());
        task = collect(askOwnerPin(), &answer);
        // The text must fill one label exactly; a label that merely contains it does not count.
        bool found = false;
        for (const QLabel *label : dialog.card()->findChildren<QLabel *>())
            found = found || label->text() == QString::fromUtf8(text);
        EXPECT_TRUE(found) << language;
    }
}

TEST(PinPrompt, ConfirmAnswersWhatWasTypedTheSixthAnswersAtOnce)
{
    struct Case
    {
        const char *what;
        const char *language;
        std::function<void(DialogColumn &)> act;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"three digits and Confirmer", "fr",
         [](DialogColumn &d) {
             QTest::keyClicks(d.pin(), QStringLiteral("123"));
             QTest::mouseClick(buttonNamed(d.card(), QStringLiteral("Confirmer")), Qt::LeftButton);
         },
         QStringLiteral("123")},
        {"nothing and Confirmer", "fr",
         [](DialogColumn &d) {
             // Confirming an empty field answers with a present but empty string, which differs
             // from the missing value of a cancel.
             QTest::mouseClick(buttonNamed(d.card(), QStringLiteral("Confirmer")), Qt::LeftButton);
         },
         QString()},
        {"the sixth digit", "ar",
         [](DialogColumn &d) { QTest::keyClicks(d.pin(), QStringLiteral("987654")); },
         QStringLiteral("987654")},
        {"إلغاء", "ar",
         [](DialogColumn &d) {
             QTest::mouseClick(buttonNamed(d.card(), QStringLiteral("إلغاء")), Qt::LeftButton);
         },
         std::nullopt},
        {"tap outside", "fr", [](DialogColumn &d) { d.tapOutside(); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared first: the column closes the dialog when it goes, and the answer is written then.
        Answer answer;
        QCoro::Task<> task;
        DialogColumn dialog(QString::fromLatin1(c.language));
        ASSERT_TRUE(dialog.shown());
        task = collect(PinPrompt::show(dialog.column(), QStringLiteral("Supprimer le compte")), &answer);
        ASSERT_NE(dialog.pin(), nullptr);
        EXPECT_EQ(dialog.card()->titleLabel()->text(), "Supprimer le compte");
        EXPECT_TRUE(dialog.pin()->hasFocus());
        EXPECT_EQ(dialog.pin()->sizeHint().height(), 50);
        saveShot(dialog.column(), QStringLiteral("pin_prompt_") + QString::fromLatin1(c.language));
        c.act(dialog);
        ASSERT_TRUE(answer.done);
        // Presence is compared before the value, so a cancel cannot pass for an empty PIN. A null
        // and an empty QString compare equal, so either satisfies the empty case.
        ASSERT_EQ(answer.pin.has_value(), c.expected.has_value());
        if (c.expected)
            EXPECT_EQ(*answer.pin, *c.expected);
    }
}

} // namespace
