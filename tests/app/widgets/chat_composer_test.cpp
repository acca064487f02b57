// The chats' one composer: it grows with its lines up to a cap and then scrolls, Enter sends and
// Shift+Enter breaks the line, and its send arrow points the way the text reads.
#include "presentation/widgets/common/chat_composer.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "widget_test_support.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A composer at the bottom of a 480-px column, as the chats place it.
struct ComposerColumn
{
    explicit ComposerColumn(const QString &language) : column(language, 600)
    {
        applyTheme();
        auto *layout = new QVBoxLayout(&column.column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        composer = new ChatComposer;
        layout->addWidget(composer);
    }
    void settle() const
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    LanguageColumn column;
    ChatComposer *composer;
};

QString linesOf(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("ligne %1").arg(i));
    return lines.join(u'\n');
}

TEST(ChatComposer, GrowsWithItsLinesUpToTheCapThenScrolls)
{
    ComposerColumn view(QStringLiteral("fr"));
    ASSERT_TRUE(view.column.show());
    ChatComposer *composer = view.composer;
    QPlainTextEdit *editor = composer->editor();
    QList<int> heights;
    for (int lines = 1; lines <= ChatComposer::maxVisibleLines + 2; ++lines) {
        SCOPED_TRACE(lines);
        composer->setText(linesOf(lines));
        view.settle();
        heights.append(editor->height());
        EXPECT_EQ(composer->visibleLines(), std::min(lines, ChatComposer::maxVisibleLines));
        const bool scrolls = lines > ChatComposer::maxVisibleLines;
        EXPECT_EQ(editor->verticalScrollBar()->maximum() > 0, scrolls);
        // The bar is as tall as what it holds, down to the column's bottom edge.
        EXPECT_EQ(composer->geometry().bottom(), view.column.column.height() - 1);
        EXPECT_LE(composer->height() - (editor->mapTo(composer, QPoint()).y() + editor->height()), 8);
    }
    for (int i = 1; i < ChatComposer::maxVisibleLines; ++i)
        EXPECT_GT(heights[i], heights[i - 1]) << i;
    for (int i = ChatComposer::maxVisibleLines; i < heights.size(); ++i)
        EXPECT_EQ(heights[i], heights[ChatComposer::maxVisibleLines - 1]) << i;

    // A line too long for the width wraps, and counts as the lines it takes.
    composer->setText(QString(40, u'x').append(u' ').repeated(6));
    view.settle();
    EXPECT_GE(composer->visibleLines(), 2);
    composer->clear();
    view.settle();
    EXPECT_EQ(composer->visibleLines(), 1);
    EXPECT_EQ(editor->height(), heights.first());
}

TEST(ChatComposer, EnterSendsShiftEnterBreaksTheLine)
{
    ComposerColumn view(QStringLiteral("fr"));
    ASSERT_TRUE(view.column.show());
    ChatComposer *composer = view.composer;
    QSignalSpy sends(composer, &ChatComposer::sendRequested);
    QPlainTextEdit *editor = composer->editor();
    editor->setFocus();
    typeText(editor, QStringLiteral("a"));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    typeText(editor, QStringLiteral("b"));
    EXPECT_EQ(composer->text(), QStringLiteral("a\nb"));
    EXPECT_EQ(sends.size(), 0);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(sends.size(), 2);
    EXPECT_EQ(composer->text(), QStringLiteral("a\nb")) << "the chat clears it once sent";
    // While a send runs, neither the button nor Enter sends again.
    composer->setSending(true);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    EXPECT_EQ(sends.size(), 2);
    // Typed text is cleaned and cut like every field's.
    composer->clear();
    typeText(editor, QStringLiteral("<b>"));
    EXPECT_EQ(composer->text(), QStringLiteral("b"));
}

TEST(ChatComposer, TheSendArrowPointsTheWayTheTextReads)
{
    QImage arrows[2];
    int i = 0;
    for (const char *language : {"fr", "ar"}) {
        ComposerColumn view(QString::fromLatin1(language));
        ASSERT_TRUE(view.column.show());
        view.settle();
        arrows[i++] = view.composer->sendButton()->grab().toImage();
    }
    EXPECT_FALSE(imagesLookAlike(arrows[0], arrows[1]));
    EXPECT_TRUE(imagesLookAlike(arrows[0].mirrored(true, false), arrows[1]))
        << "the Arabic arrow is the French one mirrored";
}

} // namespace
