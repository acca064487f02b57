// "/legal": built-in or published pages, the section language against the interface language,
// the markup and "{phone}" on screen, the contact rows, and the feedback form only when signed in.
#include "legal_gateway_fixture.h"

#include "presentation/screens/shared/legal_info_screen.h"
#include "presentation/screens/shared/legal_section_card.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/screens/shared/feedback_section.h"
#include "presentation/widgets/common/made_in_tag.h"

#include "core/services/app_content_service.h"

#include <QLabel>
#include <QPushButton>

namespace legaltest {
namespace {

// Takes the place of the system browser: it notes each address and reports success, or throws once
// `failing` is set.
class RecordingBrowser : public platform::BrowserOpen
{
public:
    QCoro::Task<bool> openUrl(QUrl url) override
    {
        // Noted before the throw, so that a test can also wait for a failed opening by the length
        // of the list.
        opened.append(url.toString());
        if (failing)
            throw std::runtime_error("no application");
        co_return true;
    }
    QStringList opened;
    bool failing = false;
};

class LegalScreenTest : public LegalGatewayTest
{
protected:
    // Makes the screen for the current sign-in state, puts it in the window in place of the
    // previous one, and returns once it has loaded, so callers can index cards() straight away.
    // The language, the account and the web answer must be set before the call.
    LegalInfoScreen *open()
    {
        // Signed out, the route table gives it no session.
        auto *screen = new LegalInfoScreen(auth ? auth->session() : nullptr);
        show(screen);
        // Checked before the event loop runs again: the screen has to start out loading, or the
        // wait below would prove nothing.
        EXPECT_TRUE(screen->isLoading());
        EXPECT_TRUE(waitFor([screen] { return !screen->isLoading(); }));
        return screen;
    }
    static QStringList titles(const LegalInfoScreen *screen)
    {
        QStringList out;
        for (const LegalSectionCard *card : screen->cards())
            out.append(card->findChild<QLabel *>(QStringLiteral("legalSectionTitle"))->text());
        return out;
    }
    // Turns a card's body into "h:" and "p:" entries. Labels with other names and the gaps are
    // left out, so gaps need a count of their own. It does not need the card to be expanded: the
    // published terms are read without a click.
    static QStringList paragraphs(const LegalSectionCard *card)
    {
        QStringList out;
        for (const QLabel *label : card->body()->findChildren<QLabel *>()) {
            if (label->objectName() == QStringLiteral("markupHeading"))
                out.append(QStringLiteral("h:") + label->text());
            else if (label->objectName() == QStringLiteral("markupParagraph"))
                out.append(QStringLiteral("p:") + label->text());
        }
        return out;
    }
};

TEST_F(LegalScreenTest, SignedOutVisitorsReadTheBuiltInPagesWithoutTheFeedbackForm)
{
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("fr")}) {
        setLanguage(language);
        const bool arabic = language == QStringLiteral("ar");
        LegalInfoScreen *screen = open();
        EXPECT_EQ(screen->header()->title(),
                  arabic ? QStringLiteral("المساعدة والشروط") : QStringLiteral("Aide et conditions"));
        const QStringList wanted =
            arabic ? QStringList{QStringLiteral("شروط وأحكام الاستخدام"), QStringLiteral("سياسة الخصوصية"),
                                 QStringLiteral("الدعم")}
                   : QStringList{QStringLiteral("Conditions d'utilisation"),
                                 QStringLiteral("Politique de confidentialité"), QStringLiteral("Support")};
        EXPECT_EQ(titles(screen), wanted);
        // Cards start folded, so a test has to click a tile before it uses what is inside.
        for (const LegalSectionCard *card : screen->cards())
            EXPECT_FALSE(card->isExpanded());
        LegalSectionCard *support = screen->cards().at(2);
        QTest::mouseClick(support->tile(), Qt::LeftButton);
        EXPECT_TRUE(support->isExpanded());
        EXPECT_TRUE(screen->findChildren<FeedbackSection *>().isEmpty());
        EXPECT_NE(support->findChild<MadeInTag *>(), nullptr);
        // The expected text comes from the service's own defaults, so a change of wording does not
        // break the test. It does rely on the built-in support text being a single paragraph, with
        // no heading and no "{phone}" in it.
        const AppContentPage builtIn = AppContentService::defaults().value(QStringLiteral("support"));
        EXPECT_EQ(paragraphs(support),
                  QStringList{QStringLiteral("p:") + (arabic ? builtIn.bodyAr : builtIn.bodyFr).trimmed()});
        shot(QStringLiteral("legal_signed_out_support_") + language);
        QTest::mouseClick(screen->cards().at(0)->tile(), Qt::LeftButton);
        QTest::mouseClick(support->tile(), Qt::LeftButton);
        shot(QStringLiteral("legal_signed_out_terms_") + language);
    }
    // No published pages: each opening asks again.
    EXPECT_EQ(web.requests.size(), 2);
}

// Sets the two languages against each other: the header follows the interface, the section titles
// follow the account. The first half keeps the Arabic interface from SetUp with a French account,
// the second half swaps them.
TEST_F(LegalScreenTest, AFrenchUserReadsFrenchSectionsInAnArabicInterfaceAndGetsTheForm)
{
    const testsupport::TestUser user = b.createUser(QStringLiteral("customer"));
    connect(user);
    setCurrentUser(user, QStringLiteral("fr"));
    LegalInfoScreen *screen = open();
    EXPECT_EQ(screen->header()->title(), QStringLiteral("المساعدة والشروط"));
    EXPECT_EQ(titles(screen),
              (QStringList{QStringLiteral("Conditions d'utilisation"),
                           QStringLiteral("Politique de confidentialité"), QStringLiteral("Support")}));
    LegalSectionCard *support = screen->cards().at(2);
    QTest::mouseClick(support->tile(), Qt::LeftButton);
    const QList<FeedbackSection *> forms = screen->findChildren<FeedbackSection *>();
    ASSERT_EQ(forms.size(), 1);
    // The form loads by itself after the card has opened, so its visibility is checked only once
    // that has ended.
    ASSERT_TRUE(waitFor([&] { return !forms.first()->isLoading(); }));
    EXPECT_TRUE(forms.first()->form()->isVisible());
    shot(QStringLiteral("legal_signed_in_support_ar"));

    setLanguage(QStringLiteral("fr"));
    setCurrentUser(user, QStringLiteral("ar"));
    // This deletes the first screen, and with it the card and the form that `support` and `forms`
    // point to. Neither may be used below.
    screen = open();
    EXPECT_EQ(screen->header()->title(), QStringLiteral("Aide et conditions"));
    EXPECT_EQ(titles(screen).at(0), QStringLiteral("شروط وأحكام الاستخدام"));
    QTest::mouseClick(screen->cards().at(2)->tile(), Qt::LeftButton);
    // The section is looked up again on each poll, as it belongs to the new screen. The size is
    // tested first, so first() is not called on an empty list.
    ASSERT_TRUE(waitFor([&] {
        const auto found = screen->findChildren<FeedbackSection *>();
        return found.size() == 1 && !found.first()->isLoading();
    }));
    shot(QStringLiteral("legal_signed_in_support_fr"));
}

TEST_F(LegalScreenTest, PublishedPagesShowTheirMarkupAndPhoneAndTheContactsOpenOutside)
{
    // Set before open(), because the screen asks for the pages while it loads. In the raw string
    // "\n" stays as two characters, and the JSON parser turns it into a line feed.
    web.handler = [](const testsupport::RecordedRequest &) {
        return testsupport::ScriptedResponse::json(200, R"({
            "terms": {"bodyAr": "نص", "bodyFr": "  # Titre\n#Titre\n\n\nAppelez le {phone}."},
            "support": {"bodyAr": "دعم", "bodyFr": "Écrivez-nous.\nOu appelez le {phone}.",
                        "contactPhone": "+222 45 25 00 00", "contactEmail": "aide@korvani.app"}})");
    };
    setLanguage(QStringLiteral("fr"));
    auto browser = std::make_shared<RecordingBrowser>();
    platform::install<platform::BrowserOpen>(browser);
    LegalInfoScreen *screen = open();

    LegalSectionCard *terms = screen->cards().at(0);
    // "  # Titre" is trimmed and becomes a heading, while "#Titre" has no blank after the hash and
    // stays a paragraph. The terms page has no phone, so "{phone}" becomes nothing; the support
    // page's number is not borrowed.
    EXPECT_EQ(paragraphs(terms), (QStringList{QStringLiteral("h:Titre"), QStringLiteral("p:#Titre"),
                                              QStringLiteral("p:Appelez le .")}));
    // The three line feeds after "#Titre" enclose two empty lines, hence two gaps.
    EXPECT_EQ(terms->body()->findChildren<QWidget *>(QStringLiteral("markupGap")).size(), 2);

    LegalSectionCard *support = screen->cards().at(2);
    QTest::mouseClick(support->tile(), Qt::LeftButton);
    EXPECT_EQ(paragraphs(support), (QStringList{QStringLiteral("p:Écrivez-nous."),
                                                QStringLiteral("p:Ou appelez le +222 45 25 00 00.")}));
    // The contact rows are told from the card's other buttons by their "contactLine" property. A
    // button without it yields an invalid QVariant, which reads as false.
    QList<QPushButton *> lines;
    for (QPushButton *button : support->findChildren<QPushButton *>()) {
        if (button->property("contactLine").toBool())
            lines.append(button);
    }
    ASSERT_EQ(lines.size(), 2);
    // Clicked in the order found, phone then e-mail, and the list of opened addresses below
    // expects that same order. The spaces of the number are kept in the "tel:" address.
    for (QPushButton *line : lines)
        QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return browser->opened.size() == 2; }));
    EXPECT_EQ(browser->opened, (QStringList{QStringLiteral("tel:+222 45 25 00 00"),
                                            QStringLiteral("mailto:aide@korvani.app")}));
    // From here the browser throws. The third entry in its list shows that the click did reach it,
    // so the empty list of bars afterwards means that the failure was kept quiet, not that nothing
    // happened.
    browser->failing = true;
    QTest::mouseClick(lines.first(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return browser->opened.size() == 3; }));
    EXPECT_TRUE(bars.isEmpty());
    shot(QStringLiteral("legal_published_support_fr"));
    // An empty pointer takes the recording browser out again before the test ends.
    platform::install(std::shared_ptr<platform::BrowserOpen>());
}

} // namespace
} // namespace legaltest
