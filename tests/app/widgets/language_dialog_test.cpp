/*
 * Opens the language dialog over a test column and plays the user with mouse clicks. The dialog
 * answers through a coroutine, so a small collector awaits it and leaves the outcome in a struct
 * on the test's stack, which the test reads after the click. One test walks both interface
 * languages and measures where labels and checks really land; the other taps beside the dialog.
 * The overlay is one shared instance: it needs the column as its host before the dialog opens, and
 * must let go of it before the column is destroyed.
 */
#include "presentation/widgets/common/help_bubble_placement.h"
#include "presentation/widgets/common/language_dialog.h"
#include "widget_test_support.h"

#include <kit/overlay.h>

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The done flag tells a dialog closed without a choice from one still open, since code is empty in
// both cases.
struct LanguageAnswer
{
    bool done = false;
    std::optional<QString> code;
};

// Takes the task by value so that the coroutine frame owns it while suspended. The answer is
// written through a bare pointer and must outlive the wait; code is set before done, so a true
// done means code is final.
QCoro::Task<> collectLanguage(QCoro::Task<std::optional<QString>> task, LanguageAnswer *answer)
{
    answer->code = co_await std::move(task);
    answer->done = true;
}

// The dialog over a column of each language: the language in use is marked, the other is not, and
// every label sits at the start of the line (the right in Arabic, the left in French).
TEST(LanguageDialog, MarksTheLanguageInUseAndAlignsLabelsToTheStart)
{
    applyTheme();
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.toStdString());
        LanguageColumn column(language, 640);
        kit::Overlay::instance().setHost(&column.column);
        ASSERT_TRUE(column.show());
        LanguageAnswer answer;
        // A QCoro task starts at once and runs to its first suspension, so the dialog already
        // exists when the next line looks for it.
        auto task = collectLanguage(LanguageDialog::choose(), &answer);
        auto *dialog = column.column.findChild<LanguageDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), language == QLatin1String("fr") ? "Langue" : "اللغة");
        const QString other = language == QLatin1String("fr") ? QStringLiteral("ar") : QStringLiteral("fr");
        EXPECT_TRUE(dialog->line(language)->property("current").toBool());
        EXPECT_FALSE(dialog->line(other)->property("current").toBool());
        EXPECT_TRUE(dialog->lineCheck(language)->isVisible());
        EXPECT_FALSE(dialog->lineCheck(other)->isVisible());
        EXPECT_NE(dialog->line(language)->styleSheet(), dialog->line(other)->styleSheet())
            << "the current line has the chosen look";
        // Names are written in the interface language, not each in its own: Arabic reads "Arabe"
        // in French.
        EXPECT_EQ(dialog->lineLabel(QStringLiteral("ar"))->text(),
                  language == QLatin1String("fr") ? "Arabe" : "العربية");
        EXPECT_EQ(dialog->lineLabel(QStringLiteral("fr"))->text(),
                  language == QLatin1String("fr") ? "Français" : "الفرنسية");

        const bool rightToLeft = language == QLatin1String("ar");
        for (const QString &code : {QStringLiteral("ar"), QStringLiteral("fr")}) {
            QPushButton *line = dialog->line(code);
            const QRect lineBox(line->mapTo(&column.column, QPoint()), line->size());
            // The box of the words, not of the label widget, which may be wider than its text and
            // so hide the side it starts on.
            const QRect text = HelpBubblePlacement::shownTextRect(dialog->lineLabel(code), &column.column);
            const QRect check(dialog->lineCheck(code)->mapTo(&column.column, QPoint()),
                              dialog->lineCheck(code)->size());
            ASSERT_FALSE(text.isEmpty());
            if (rightToLeft) {
                EXPECT_GT(text.left(), lineBox.center().x()) << "the label starts on the right";
                EXPECT_LT(check.right(), text.left()) << "the check at the end, on the left";
            } else {
                EXPECT_LT(text.right(), lineBox.center().x()) << "the label starts on the left";
                EXPECT_GT(check.left(), text.right()) << "the check at the end, on the right";
            }
        }
        saveShot(&column.column, QStringLiteral("language_dialog_") + language);

        // Picks the language not in use, so the answer cannot be mistaken for the current one.
        QPushButton *pick = dialog->line(other);
        QTest::mouseClick(pick, Qt::LeftButton, {}, pick->rect().center());
        ASSERT_TRUE(answer.done);
        EXPECT_EQ(answer.code, other);
        EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
        kit::Overlay::instance().setHost(nullptr);
        flushDeletes();
    }
}

TEST(LanguageDialog, ATapOutsideAnswersNothing)
{
    applyTheme();
    LanguageColumn column(QStringLiteral("ar"), 640);
    kit::Overlay::instance().setHost(&column.column);
    ASSERT_TRUE(column.show());
    LanguageAnswer answer;
    auto task = collectLanguage(LanguageDialog::choose(), &answer);
    auto *dialog = column.column.findChild<LanguageDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChildren<QPushButton *>().size() == 2) << "no buttons but the two lines";
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(answer.done);
    EXPECT_FALSE(answer.code.has_value());
    kit::Overlay::instance().setHost(nullptr);
    flushDeletes();
}

} // namespace
