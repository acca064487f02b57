/*
 * Checks the helpers that wrap text in Unicode direction controls, so that numbers, names and
 * amounts keep their order when Arabic and Latin text mix. The tests go from single runs to
 * composed patterns, stripping, amounts found inside finished text, and whole stored notices. Most
 * are tables whose rows are compared in a loop, and later tables build their expected texts with
 * helpers pinned down earlier. Where the result depends on the current language, each row sets it
 * through a guard before the call.
 */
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
        // Holds a finished result, because the rows call different functions. All of them have run
        // by the time the table is built, before the loop compares anything.
        QString got, expected;
    };
    // An empty run must not turn into a bare pair of controls. The reference row expects
    // "94d1b8fa-1234" to be shown as "#94D1B8FA", with the leading # inside the isolate.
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
        // Parts go in as they are: "5" gains no isolate from compose, so a part that needs one
        // must already carry it, as the name and amount below do.
        QList<QString> parts;
        QString expected;
    };
    const QString name = Bidi::isolate(QStringLiteral("خبز"));
    const QString amount = Fmt::withCurrency(QStringLiteral("30"));
    // Only the pattern's own letters count. "%2-%1-%3" still gets the mark although its parts are
    // "a" and "b". Substitution is a single pass: "x %1 %2" with "%2" and "y" gives "x %2 y",
    // while filling one placeholder after another would pass through "x %2 %2" and end as "x y y".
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
        // Must be a named object declared before the call. A temporary would be destroyed at the
        // end of its own statement, before compose runs.
        LanguageGuard guard(QString::fromLatin1(c.language));
        QString got;
        // The parts are spelled out as a braced list, so each count needs its own branch. The
        // default branch passes exactly two, so a row with three parts would silently lose the
        // third.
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
    // Mixes a leading mark, two isolated runs and the older embedding pair, U+202B and U+202C,
    // which strip has to remove as well.
    const QString built = bidiTest_rlm + QStringLiteral("• ") + Bidi::isolate(QStringLiteral("Mariem")) +
                          QStringLiteral(" × ") + Fmt::money(1500) + QString(QChar(0x202B)) +
                          QString(QChar(0x202C));
    EXPECT_EQ(Bidi::strip(built), QStringLiteral("• Mariem × 1.5K UM"));
    EXPECT_EQ(Bidi::strip(QStringLiteral("طلب #A1 — +222")), QStringLiteral("طلب #A1 — +222"));
    // QString compares null and empty as equal, so this check accepts either one.
    EXPECT_EQ(Bidi::strip(QString()), QString());
}

// Stored texts come back without their isolates: each amount and its unit is one run again.
TEST(Bidi, AmountsIsolateEachNumberWithItsUnitOnce)
{
    // Reads up to the terminating zero, so it suits only literals like the ones below.
    const auto run = [](const char16_t *text) { return Bidi::ltr(QString::fromUtf16(text)); };
    struct Case
    {
        QString text, expected;
    };
    // The run ends right after the unit. In "40 UM." the full stop stays outside, while the comma
    // and point within "1,250.5 UM" stay inside.
    const Case cases[] = {
        {QStringLiteral("طلب جديد من أمينة بقيمة 560 UM"),
         QStringLiteral("طلب جديد من أمينة بقيمة ") + run(u"560 UM")},
        {QStringLiteral("Nouvelle commande de أمينة الزبونة : 680 UM"),
         QStringLiteral("Nouvelle commande de أمينة الزبونة : ") + run(u"680 UM")},
        // Two amounts, grouped and with decimals, then punctuation after the unit.
        {QStringLiteral("Crédit restant : 1,250.5 UM — requis : 40 UM."),
         QStringLiteral("Crédit restant : ") + run(u"1,250.5 UM") + QStringLiteral(" — requis : ") +
             run(u"40 UM") + QStringLiteral(".")},
        {QStringLiteral("المتبقي: 3 UM، المطلوب: 7 UM"),
         QStringLiteral("المتبقي: ") + run(u"3 UM") + QStringLiteral("، المطلوب: ") + run(u"7 UM")},
        // The compact forms and a sign that starts the amount.
        {QStringLiteral("1.2K UM و 3M UM"), run(u"1.2K UM") + QStringLiteral(" و ") + run(u"3M UM")},
        {QStringLiteral("رصيد +250 UM"), QStringLiteral("رصيد ") + run(u"+250 UM")},
        {QStringLiteral("-15 UM"), run(u"-15 UM")},
        // A hyphen inside a word is no sign; a separator leads no number.
        {QStringLiteral("A-250 UM"), QStringLiteral("A-") + run(u"250 UM")},
        {QStringLiteral("de ,5 UM"), QStringLiteral("de ,") + run(u"5 UM")},
        // Already isolated: left as it is, so the helper can run twice.
        {Fmt::money(560), Fmt::money(560)},
        {QStringLiteral("بقيمة ") + Fmt::wholeMoney(Decimal::fromInteger(-3)),
         QStringLiteral("بقيمة ") + Fmt::wholeMoney(Decimal::fromInteger(-3))},
        // No amount: "UM" alone, a longer word, a unit glued to letters or numbers.
        {QStringLiteral("المبلغ (UM-N)"), QStringLiteral("المبلغ (UM-N)")},
        {QStringLiteral("UM 250"), QStringLiteral("UM 250")},
        {QStringLiteral("5 UMX et 6 UM2"), QStringLiteral("5 UMX et 6 UM2")},
        {QStringLiteral("Total UM"), QStringLiteral("Total UM")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Bidi::amounts(c.text), c.expected) << c.text.toStdString();
        // A second pass must find nothing new to wrap, or isolates would nest each time a text is
        // handled again.
        EXPECT_EQ(Bidi::amounts(Bidi::amounts(c.text)), c.expected) << c.text.toStdString();
        // Only controls may be added. Both sides are stripped because some rows start with
        // isolates already in place.
        EXPECT_EQ(Bidi::strip(Bidi::amounts(c.text)), Bidi::strip(c.text)) << c.text.toStdString();
    }
}

// A stored notice reads in the direction of most of its letters, whatever the screen's.
TEST(Bidi, StoredTextsReadInTheirOwnDirectionWithTheirAmountsWhole)
{
    const QString lri{QChar(Bidi::lri)}, rli{QChar(Bidi::rli)}, pdi{QChar(Bidi::pdi)};
    struct Case
    {
        const char *language;
        QString text, expected;
    };
    const QString french = QStringLiteral("Nouvelle commande de أمينة الزبونة : 680 UM");
    // Opens with 12 Arabic letters but has 15 Latin ones before the amount, so it must read left
    // to right. Going by the first letter would get it wrong.
    const QString frenchFromName = QStringLiteral("أمينة الزبونة a envoyé un reçu de 560 UM");
    const QString arabic =
        QStringLiteral("طلب Boutique du Sud تسجيل دين بقيمة 500 UM — يرجى الموافقة أو الرفض");
    // The unit's letters do not count towards the direction: "560 UM" follows the screen, right to
    // left under "ar", where counting U and M would make it left to right. In "ab جد" the count is
    // two each, so the leading "a" decides. Empty text stays empty, with no isolate around it.
    const Case cases[] = {
        {"ar", french, lri + Bidi::amounts(french) + pdi},
        {"ar", frenchFromName, lri + Bidi::amounts(frenchFromName) + pdi},
        {"fr", arabic, rli + Bidi::amounts(arabic) + pdi},
        {"ar", QStringLiteral("Nouvelle commande"), lri + QStringLiteral("Nouvelle commande") + pdi},
        // Letters even: the first decides; none at all: the screen's direction.
        {"fr", QStringLiteral("ab جد"), lri + QStringLiteral("ab جد") + pdi},
        {"fr", QStringLiteral("جد ab"), rli + QStringLiteral("جد ab") + pdi},
        {"ar", QStringLiteral("560 UM"), rli + Bidi::ltr(QStringLiteral("560 UM")) + pdi},
        {"fr", QStringLiteral("560 UM"), lri + Bidi::ltr(QStringLiteral("560 UM")) + pdi},
        {"ar", QString(), QString()},
    };
    for (const Case &c : cases) {
        LanguageGuard guard(QString::fromLatin1(c.language));
        EXPECT_EQ(Bidi::stored(c.text), c.expected) << c.language << " " << c.text.toStdString();
    }
}

} // namespace
