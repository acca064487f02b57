#include "core/utils/bidi.h"
#include "core/utils/code_gen.h"
#include "core/utils/fmt.h"

#include "language_guard.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

namespace {

const QString bidiTest_lri{QChar(Bidi::lri)}, bidiTest_fsi{QChar(Bidi::fsi)}, bidiTest_pdi{QChar(Bidi::pdi)};
const QString bidiTest_lrm{QChar(Bidi::lrm)}, bidiTest_rlm{QChar(Bidi::rlm)};

TEST(Bidi, IsolatesWrapRunsAndLeaveEmptyOnesEmpty)
{
    struct Case
    {
        QString got, expected;
    };
    const Case cases[] = {
        {Bidi::ltr(QStringLiteral("30 UM")), bidiTest_lri + QStringLiteral("30 UM") + bidiTest_pdi},
        {Bidi::ltr(QStringLiteral("+22233000012")),
         bidiTest_lri + QStringLiteral("+22233000012") + bidiTest_pdi},
        {Bidi::isolate(QStringLiteral("Mariem Sidi")),
         bidiTest_fsi + QStringLiteral("Mariem Sidi") + bidiTest_pdi},
        {Bidi::isolate(QStringLiteral("مريم")), bidiTest_fsi + QStringLiteral("مريم") + bidiTest_pdi},
        {Bidi::ltr(QString()), QString()},
        {Bidi::isolate(QString()), QString()},
        {CodeGen::shownRef(QStringLiteral("94d1b8fa-1234")),
         bidiTest_lri + QStringLiteral("#94D1B8FA") + bidiTest_pdi},
        {Fmt::withCurrency(QStringLiteral("2185")), bidiTest_lri + QStringLiteral("2185 UM") + bidiTest_pdi},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.expected.toStdString();
}

TEST(Bidi, ComposeLeadsALetterlessPatternWithTheLanguagesMark)
{
    struct Case
    {
        const char *language;
        QString pattern;
        QList<QString> parts;
        QString expected;
    };
    const QString name = Bidi::isolate(QStringLiteral("خبز"));
    const QString amount = Fmt::withCurrency(QStringLiteral("30"));
    const Case cases[] = {
        {"ar",
         QStringLiteral("%1 × %2"),
         {QStringLiteral("5"), name},
         bidiTest_rlm + QStringLiteral("5 × ") + name},
        {"fr",
         QStringLiteral("%1 × %2"),
         {QStringLiteral("5"), name},
         bidiTest_lrm + QStringLiteral("5 × ") + name},
        // A pattern with words of its own reads by them.
        {"ar", QStringLiteral("طلب %1"), {amount}, QStringLiteral("طلب ") + amount},
        {"fr", QStringLiteral("Total : %1"), {amount}, QStringLiteral("Total : ") + amount},
        // Parts in any order, each once; an unknown number stays as written.
        {"fr",
         QStringLiteral("%2-%1-%3"),
         {QStringLiteral("a"), QStringLiteral("b")},
         bidiTest_lrm + QStringLiteral("b-a-%3")},
        {"fr", QStringLiteral("100%"), {}, bidiTest_lrm + QStringLiteral("100%")},
        // A part holding "%1" is not read again.
        {"fr",
         QStringLiteral("x %1 %2"),
         {QStringLiteral("%2"), QStringLiteral("y")},
         QStringLiteral("x %2 y")},
    };
    for (const Case &c : cases) {
        LanguageGuard guard(QString::fromLatin1(c.language));
        QString got;
        switch (c.parts.size()) {
        case 0:
            got = Bidi::compose(c.pattern, {});
            break;
        case 1:
            got = Bidi::compose(c.pattern, {c.parts.at(0)});
            break;
        default:
            got = Bidi::compose(c.pattern, {c.parts.at(0), c.parts.at(1)});
            break;
        }
        EXPECT_EQ(got, c.expected) << c.language << " " << c.pattern.toStdString();
    }
}

TEST(Bidi, StripRemovesIsolatesAndMarksOnly)
{
    const QString built = bidiTest_rlm + QStringLiteral("• ") + Bidi::isolate(QStringLiteral("Mariem")) +
                          QStringLiteral(" × ") + Fmt::money(1500) + QString(QChar(0x202B)) +
                          QString(QChar(0x202C));
    EXPECT_EQ(Bidi::strip(built), QStringLiteral("• Mariem × 1.5K UM"));
    EXPECT_EQ(Bidi::strip(QStringLiteral("طلب #A1 — +222")), QStringLiteral("طلب #A1 — +222"));
    EXPECT_EQ(Bidi::strip(QString()), QString());
}

} // namespace
