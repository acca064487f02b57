#include "core/utils/input_sanitizer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

namespace {

// Arabic and accented characters go through one key event each (keyClicks asserts on them).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST(SanitizingField, LineEditCleansTypingAndPasting)
{
    QLineEdit field;
    SanitizingFormatter::install(&field);
    field.show();
    typeText(&field, QStringLiteral("<b>é"));
    EXPECT_EQ(field.text(), QStringLiteral("bé"));
    EXPECT_EQ(field.cursorPosition(), 2);

    field.setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("<i>\x01x"));
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("bixé"));
    // The paste left the caret before "é": it stays there once the text is cleaned.
    EXPECT_EQ(field.cursorPosition(), 3);

    field.setText(QStringLiteral("abcd"));
    field.setCursorPosition(2);
    QGuiApplication::clipboard()->setText(QStringLiteral("x<y"));
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("abxycd"));
    EXPECT_EQ(field.cursorPosition(), 4);

    field.setText(QStringLiteral("no <change> by code")); // only user edits are cleaned
    EXPECT_EQ(field.text(), QStringLiteral("no <change> by code"));
}

TEST(SanitizingField, TextEditsKeepLineBreaksAndTabs)
{
    QTextEdit rich;
    QPlainTextEdit plain;
    SanitizingFormatter::install(&rich);
    SanitizingFormatter::install(&plain);
    rich.show();
    plain.show();

    QGuiApplication::clipboard()->setText(QStringLiteral("a<b>\tc\nd\x07"
                                                         "e"));
    rich.paste();
    plain.paste();
    EXPECT_EQ(rich.toPlainText(), QStringLiteral("ab\tc\nde"));
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("ab\tc\nde"));
    EXPECT_EQ(plain.textCursor().position(), plain.toPlainText().size());

    typeText(&plain, QStringLiteral(">مرحبا<"));
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("ab\tc\ndeمرحبا"));
    plain.undo(); // the cleaning joined the user's edit history without breaking it
    EXPECT_FALSE(plain.toPlainText().contains(u'<'));
}

} // namespace
