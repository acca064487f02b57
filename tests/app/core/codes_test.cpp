/*
 * Checks short codes and the cleaning of typed text. A reference is cut from an id, and a barcode
 * joins clock digits to random ones. The sanitizer tests first fix which characters leave a
 * string, then how an edit's caret moves once they are gone. The tests share no state, and the
 * table loops print the input of a failing case.
 */
#include "core/utils/code_gen.h"
#include "core/utils/input_sanitizer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

TEST(CodeGen, RefFromIdDropsHyphensBeforeCutting)
{
    EXPECT_EQ(CodeGen::refFromId(QStringLiteral("3f2a9c1e-07bd-4c1a-9f00-1234567890ab")),
              QStringLiteral("3F2A9C1E"));
    // Cutting to eight first would leave "ab-cd-ef" and just six letters; dropping hyphens first
    // gives "abcdef123456", then ABCDEF12.
    EXPECT_EQ(CodeGen::refFromId(QStringLiteral("ab-cd-ef-12-34-56")), QStringLiteral("ABCDEF12"));
    EXPECT_EQ(CodeGen::refFromId(QStringLiteral("a-b")), QStringLiteral("AB"));
    EXPECT_EQ(CodeGen::refFromId(QString()), QString());
}

TEST(CodeGen, BarcodeIsTimeDigitsThenFourRandomDigits)
{
    const qint64 now = 1718000123456; // last nine digits: 000123456
    QSet<QString> suffixes;
    for (int i = 0; i < 200; ++i) {
        const QString code = CodeGen::barcode(now);
        ASSERT_EQ(code.size(), 13) << code.toStdString();
        EXPECT_TRUE(code.startsWith(QStringLiteral("000123456"))) << code.toStdString();
        const int suffix = code.mid(9).toInt();
        // Starting at 1000 keeps the suffix four digits wide without padding; toInt() would hide a
        // leading zero.
        EXPECT_GE(suffix, 1000);
        EXPECT_LE(suffix, 9999);
        suffixes.insert(code.mid(9));
    }
    // 200 draws from 9000 values can repeat, so the bound sits far below 200 to keep chance from
    // failing the test.
    EXPECT_GT(suffixes.size(), 50); // drawn, not fixed
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{13}$")).match(CodeGen::barcode()).hasMatch());
    EXPECT_EQ(CodeGen::barcode(42).left(9), QStringLiteral("000000042"));
}

TEST(InputSanitizer, DropsMarkupAndControlCharactersOnly)
{
    struct Case
    {
        QString input;
        QString expected;
    };
    // The angle brackets go, not the tag between them: "</b>" leaves "/b". Spaces at the edges
    // survive as well.
    const Case cases[] = {
        {QStringLiteral("<b>bold</b>"), QStringLiteral("bbold/b")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\tb\nc\rd")},
        {QString::fromUtf8("x\x01y\x08z\x0b\x0c\x0e\x1f\x7f!"), QStringLiteral("xyz!")},
        {QString(QChar(0)) + QStringLiteral("ok"), QStringLiteral("ok")},
        {QStringLiteral("  مرحبا <script> "), QStringLiteral("  مرحبا script ")},
        {QStringLiteral("é € \u200f\u00a0"), QStringLiteral("é € \u200f\u00a0")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InputSanitizer::cleanKeepEdges(c.input), c.expected) << c.input.toStdString();
}

TEST(SanitizingFormatter, KeepsCleanEditsAndKeepsTheCaretBesideItsCharacter)
{
    const TextEditingValue old{QStringLiteral("ab"), 2, 2};
    const TextEditingValue clean{QStringLiteral("abc"), 3, 3, 1, 3};
    EXPECT_EQ(SanitizingFormatter::formatEditUpdate(old, clean), clean); // composing range kept

    struct Case
    {
        TextEditingValue edit;
        TextEditingValue expected;
    };
    // The new caret is the old offset less the removed characters before it: in "abx<ycd", 5 less
    // one gives 4. Offsets outside the text end at its nearest edge, so 9 in "a<" gives 1 and -1
    // in "<a" gives 0.
    const Case cases[] = {
        // "x<y" pasted at 2 of "abcd": the caret follows the pasted text, before "cd".
        {{QStringLiteral("abx<ycd"), 5, 5}, {QStringLiteral("abxycd"), 4, 4, -1, -1}},
        // Pasting "<i>" in the middle; the composing range goes.
        {{QStringLiteral("a<i>b"), 4, 4, 1, 4}, {QStringLiteral("aib"), 2, 2, -1, -1}},
        {{QStringLiteral("a<i>b"), 2, 2}, {QStringLiteral("aib"), 1, 1, -1, -1}},
        // Removed characters after the caret leave it where it is.
        {{QStringLiteral("ab<c>"), 2, 2}, {QStringLiteral("abc"), 2, 2, -1, -1}},
        // Control characters count like markup; line breaks and tabs stay and count.
        {{QString::fromUtf8("\x01\ta\n\x7f"
                            "b"),
          5, 5},
         {QStringLiteral("\ta\nb"), 3, 3, -1, -1}},
        // Everything removed, and offsets outside the text.
        {{QStringLiteral("<<<>>>"), 6, 6}, {QString(), 0, 0, -1, -1}},
        {{QStringLiteral("a<"), 9, 9}, {QStringLiteral("a"), 1, 1, -1, -1}},
        {{QStringLiteral("<a"), -1, -1}, {QStringLiteral("a"), 0, 0, -1, -1}},
        // A selection collapses to its base.
        {{QStringLiteral("ab<"), 3, 1}, {QStringLiteral("ab"), 2, 2, -1, -1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SanitizingFormatter::formatEditUpdate(old, c.edit), c.expected)
            << c.edit.text.toStdString() << " @" << c.edit.selectionBase;
}

} // namespace
