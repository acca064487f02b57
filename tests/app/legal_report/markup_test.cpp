// The light line markup of the legal pages and the "{phone}" placeholder.
#include "presentation/screens/shared/legal_section_card.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

// The class's private parts these tests reach, through its one seam for tests.
struct LegalSectionCard::ForTests
{
    // A nested struct has access to the private members of its class, which is what lets this call
    // through. The arguments are forwarded unchanged, and decltype(auto) keeps the exact return
    // type.
    template<typename... A> static decltype(auto) renderMarkup(A &&...a)
    {
        return LegalSectionCard::_renderMarkup(std::forward<A>(a)...);
    }
};

namespace {

// "h:" heading, "p:" paragraph, "gap" for a 10-px gap.
QStringList describe(const QString &text)
{
    // Reduces the rendered views to strings that can be compared in one go. A label not named as a
    // heading counts as a paragraph, and a view that is not a label counts as a gap.
    QStringList out;
    for (QWidget *view : LegalSectionCard::ForTests::renderMarkup(text)) {
        // The views come back without an owner, so each is freed at the end of its pass; only the
        // strings outlive the loop.
        std::unique_ptr<QWidget> owned(view);
        if (const auto *label = qobject_cast<QLabel *>(view)) {
            // Plain text is what makes "<b>" appear as typed instead of turning the text bold.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            out.append((view->objectName() == QStringLiteral("markupHeading") ? QStringLiteral("h:")
                                                                              : QStringLiteral("p:")) +
                       label->text());
        } else {
            EXPECT_EQ(view->minimumHeight(), 10);
            out.append(QStringLiteral("gap"));
        }
    }
    return out;
}

TEST(MarkupTest, LinesAreTrimmedAndOnlyHashBlankStartsAHeading)
{
    struct Case
    {
        const char *name;
        QString text;
        QStringList views;
    };
    // Between two texts, n line feeds give n - 1 gaps: "a\n\n\nb" splits into "a", two empty lines
    // and "b". Empty lines before the first text or after the last give nothing. A second hash, as
    // in "## deux", is not a heading.
    const Case cases[] = {
        {"indented heading", QStringLiteral("  # Titre  "), {QStringLiteral("h:Titre")}},
        {"hash without blank", QStringLiteral("#Titre"), {QStringLiteral("p:#Titre")}},
        {"two line feeds give one gap",
         QStringLiteral("a\n\nb"),
         {QStringLiteral("p:a"), QStringLiteral("gap"), QStringLiteral("p:b")}},
        {"three line feeds give two gaps",
         QStringLiteral("a\n\n\nb"),
         {QStringLiteral("p:a"), QStringLiteral("gap"), QStringLiteral("gap"), QStringLiteral("p:b")}},
        {"leading and trailing empty lines give none",
         QStringLiteral("\n\n  \n# عنوان\nنص\n\n"),
         {QStringLiteral("h:عنوان"), QStringLiteral("p:نص")}},
        {"a line of blanks inside is a gap",
         QStringLiteral("a\n   \nb"),
         {QStringLiteral("p:a"), QStringLiteral("gap"), QStringLiteral("p:b")}},
        {"markup is shown as text",
         QStringLiteral("<b>x</b> <a href=\"https://e.test\">lien</a>\n## deux"),
         {QStringLiteral("p:<b>x</b> <a href=\"https://e.test\">lien</a>"), QStringLiteral("p:## deux")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(c.text), c.views) << c.name;
}

// The Arabic text holds the placeholder twice, to show that each occurrence is replaced and not
// just the first.
TEST(MarkupTest, PhonePlaceholderTakesThePagesPhoneOrNothing)
{
    AppContentPage page{QStringLiteral("support"), QStringLiteral("اتصل {phone} أو {phone}"),
                        QStringLiteral("Appelez le {phone}."), QStringLiteral("+222 22 00 00 00"),
                        std::nullopt};
    EXPECT_EQ(LegalSectionCard::bodyText(page, true),
              QStringLiteral("اتصل +222 22 00 00 00 أو +222 22 00 00 00"));
    EXPECT_EQ(LegalSectionCard::bodyText(page, false), QStringLiteral("Appelez le +222 22 00 00 00."));
    // Without a phone the placeholder still has to go, and the text around it stays as it is,
    // which leaves a blank before the full stop.
    page.contactPhone.reset();
    EXPECT_EQ(LegalSectionCard::bodyText(page, false), QStringLiteral("Appelez le ."));
}

} // namespace
