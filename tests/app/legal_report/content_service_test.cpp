// The content pages: what a published answer replaces, when the load is tried again, the
// time-out on the kit clock, the address rule, and the built-in pages themselves.
#include "legal_test_support.h"
#include "services_test_support.h"

#include "core/config/app_config.h"
#include "core/services/app_content_service.h"

#include "kit/clock.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using servicetest::await;
using testsupport::ScriptedResponse;

namespace {

// Checks how AppContentService merges a fetched answer into its built-in pages, with a scripted
// server as its web address, and then checks the address rule and the built-in texts without a
// server. A test queues an answer, awaits load(), and reads isLoaded() and page(). A page with no
// accepted replacement reads the same as in defaults(). Once an answer is taken as loaded, load()
// sends nothing more, while a failed one leaves the service ready to ask again.
const QByteArray kTerms = R"({"bodyAr": "# شروط\nنص", "bodyFr": "# Conditions\nTexte"})";

class ContentServiceTest : public ::testing::Test
{
protected:
    // Declared before content, whose initializer needs the server's address; members are built in
    // this order and destroyed in reverse.
    testsupport::ScriptedServer server;
    AppContentService content{server.url().toString()};
};

TEST_F(ContentServiceTest, AnAnswerOtherThan200IsTriedAgainNextTime)
{
    // The body holds a well-formed terms page, so it is the status alone that keeps it from being
    // used.
    server.enqueue(ScriptedResponse::json(503, R"({"terms": {"bodyAr": "x", "bodyFr": "y"}})"));
    await(content.load());
    EXPECT_FALSE(content.isLoaded());
    EXPECT_EQ(content.page(QStringLiteral("terms")),
              AppContentService::defaults().value(QStringLiteral("terms")));

    // The second request shows that a failed load is not remembered as done.
    server.enqueue(ScriptedResponse::json(200, "{\"terms\": " + kTerms + "}"));
    await(content.load());
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests.last().method, QByteArray("GET"));
    EXPECT_EQ(server.requests.last().path(), QByteArray("/api/content"));
    EXPECT_EQ(server.requests.last().header("accept"), QByteArray("application/json"));
    EXPECT_TRUE(content.isLoaded());
    // The escape inside the JSON text arrives as a real line break.
    EXPECT_EQ(content.page(QStringLiteral("terms")).bodyFr, QStringLiteral("# Conditions\nTexte"));
}

TEST_F(ContentServiceTest, AnEmptyObjectIsLoadedOnceAndReplacesNothing)
{
    server.enqueue(ScriptedResponse::json(200, "{}"));
    await(content.load());
    // No second answer is queued and none is needed: the empty object counted as loaded, so this
    // call sends no request.
    await(content.load());
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(content.isLoaded());
    for (const char *key : {"terms", "privacy", "support", "guide"}) {
        EXPECT_EQ(content.page(QString::fromLatin1(key)),
                  AppContentService::defaults().value(QString::fromLatin1(key)))
            << key;
    }
}

TEST_F(ContentServiceTest, EachMemberIsTakenOnItsOwnRules)
{
    // Four members with four outcomes: terms has a French body of spaces only, privacy a null
    // phone, support no phone at all, and guide two full bodies. The checks below show which of
    // them replace anything.
    server.enqueue(ScriptedResponse::json(200, R"({"terms": {"bodyAr": "شروط جديدة", "bodyFr": "   "},
                 "privacy": {"bodyAr": "خصوصية", "bodyFr": "Confidentialité", "contactPhone": null},
                 "support": {"bodyAr": "دعم", "bodyFr": "Assistance", "contactEmail": "aide@korvani.app"},
                 "guide": {"bodyAr": "دليل", "bodyFr": "Guide"}})"));
    await(content.load());
    const auto builtIn = [](const char *key) {
        return AppContentService::defaults().value(QString::fromLatin1(key));
    };
    // A blank body in one language drops the whole member, so the new Arabic text is not used
    // either and the two languages cannot drift apart.
    EXPECT_EQ(content.page(QStringLiteral("terms")), builtIn("terms"));
    // The guide stays built in even though the answer gives it both bodies.
    EXPECT_EQ(content.page(QStringLiteral("guide")), builtIn("guide"));
    const AppContentPage privacy = content.page(QStringLiteral("privacy"));
    EXPECT_EQ(privacy.bodyFr, QStringLiteral("Confidentialité"));
    // A null contact and an absent one are treated alike: the built-in value stays while the
    // bodies are replaced.
    EXPECT_EQ(privacy.contactPhone, builtIn("privacy").contactPhone);
    const AppContentPage support = content.page(QStringLiteral("support"));
    EXPECT_EQ(support.bodyAr, QStringLiteral("دعم"));
    EXPECT_EQ(support.contactPhone, builtIn("support").contactPhone);
    EXPECT_EQ(support.contactEmail, QStringLiteral("aide@korvani.app"));
}

TEST_F(ContentServiceTest, AContactThatIsNotATextFailsTheLoadKeepingPagesAlreadyTaken)
{
    // A number as contactEmail is an error, unlike null or an absent member, which only keep the
    // built-in contact.
    server.enqueue(ScriptedResponse::json(
        200, "{\"terms\": " + kTerms +
                 R"(, "support": {"bodyAr": "دعم", "bodyFr": "Assistance", "contactEmail": 42}})"));
    await(content.load());
    EXPECT_FALSE(content.isLoaded());
    // Terms was taken before support failed and is not rolled back, so pages can be replaced
    // although isLoaded() is false.
    EXPECT_EQ(content.page(QStringLiteral("terms")).bodyAr, QStringLiteral("# شروط\nنص"));
    EXPECT_EQ(content.page(QStringLiteral("support")),
              AppContentService::defaults().value(QStringLiteral("support")));

    // The first text is valid JSON but not an object, the second is not JSON; both leave the
    // service unloaded, so the next load asks again.
    for (const QByteArray &broken : {QByteArray("[1, 2]"), QByteArray("{not json")}) {
        server.enqueue(ScriptedResponse::json(200, broken));
        await(content.load());
        EXPECT_FALSE(content.isLoaded()) << broken.constData();
    }
    // One request for each load: the bad contact, the array and the broken text.
    EXPECT_EQ(server.requests.size(), 3);
}

TEST_F(ContentServiceTest, AnAnswerSlowerThanSixSecondsIsAbandoned)
{
    kit::ManualClock clock;
    // Installed before load() so that the time-out is set on the manual clock and not on real
    // time.
    kit::ScopedClock scoped(&clock);
    ScriptedResponse silent;
    // The server receives the request and never answers, so only the time-out can end the load.
    silent.silent = true;
    server.enqueue(silent);
    // The load is started without being awaited, because the test has to move the clock while it
    // is still pending; done turns true when it ends.
    const auto done = legaltest::start(content.load());
    // The request must have arrived before time moves, so that the load is really under way.
    ASSERT_TRUE(legaltest::waitFor([&] { return server.requests.size() == 1; }));
    clock.advance(std::chrono::milliseconds(5999));
    // At 5999 milliseconds the load must still be pending. The short real wait gives a time-out
    // that came too early the chance to show.
    QTest::qWait(50);
    EXPECT_FALSE(*done);
    // This brings the total to exactly 6000 milliseconds, where the load gives up.
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(legaltest::waitFor([&] { return *done; }));
    EXPECT_FALSE(content.isLoaded());
    // An abandoned load must leave no timer running on the clock.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(ContentAddressTest, OnlyHttpsOrALoopbackHost)
{
    struct Case
    {
        const char *web;
        const char *url;
    };
    const Case cases[] = {
        {"https://korvani.app", "https://korvani.app/api/content"},
        {"https://korvani.app/", "https://korvani.app/api/content"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/content"},
        {"http://localhost:9", "http://localhost:9/api/content"},
        {"http://[::1]:9", "http://[::1]:9/api/content"},
        {"http://korvani.app", ""},
        {"http://10.0.0.1", ""},
        {"ftp://korvani.app", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppContentService::contentUrl(QString::fromUtf8(c.web)).toString(),
                  QString::fromUtf8(c.url))
            << c.web;
}

// Every heading a page's outline asks for, in both languages.
TEST(BuiltInPagesTest, EveryOutlineSectionInBothLanguagesWithoutPlaceholders)
{
    // For each page key, the headings in their expected order as pairs of Arabic and French.
    // Support is not listed because it has no headings to compare; its text is checked in full
    // further down.
    const QHash<QString, QList<QPair<QString, QString>>> headings{
        {QStringLiteral("terms"),
         {{QStringLiteral("طبيعة الخدمة"), QStringLiteral("Nature du service")},
          {QStringLiteral("التزامات المستخدم"), QStringLiteral("Obligations de l'utilisateur")},
          {QStringLiteral("رمز الموظف ومسؤولية الحساب"),
           QStringLiteral("Code employé et responsabilité du compte")},
          {QStringLiteral("الإعلانات"), QStringLiteral("Publicité")},
          {QStringLiteral("الملكية الفكرية"), QStringLiteral("Propriété intellectuelle")},
          {QStringLiteral("حدود المسؤولية وإخلاء المسؤولية"),
           QStringLiteral("Limitation de responsabilité et avertissement")},
          {QStringLiteral("صلاحيات المشغّل وتعليق الحسابات"),
           QStringLiteral("Pouvoirs de l'exploitant et suspension des comptes")},
          {QStringLiteral("تعديل الشروط والقانون المعمول به"),
           QStringLiteral("Modification des conditions et droit applicable")},
          {QStringLiteral("مصطلحات التطبيق"), QStringLiteral("Glossaire de l'application")}}},
        {QStringLiteral("privacy"),
         {{QStringLiteral("البيانات التي نجمعها"), QStringLiteral("Données collectées")},
          {QStringLiteral("كيف نستعملها"), QStringLiteral("Utilisation des données")},
          {QStringLiteral("مزودو الخدمة ونقل البيانات"),
           QStringLiteral("Prestataires et transfert des données")},
          {QStringLiteral("من يرى أي بيانات"), QStringLiteral("Qui voit quelles données")},
          {QStringLiteral("أمن البيانات"), QStringLiteral("Sécurité des données")},
          {QStringLiteral("مدة الاحتفاظ وحذف الحساب"),
           QStringLiteral("Conservation et suppression du compte")},
          {QStringLiteral("حقوقك"), QStringLiteral("Vos droits")},
          {QStringLiteral("الإعلانات مستقبلاً"), QStringLiteral("Publicité à l'avenir")},
          {QStringLiteral("تعديل هذه السياسة"), QStringLiteral("Modification de cette politique")}}},
        {QStringLiteral("guide"),
         {{QStringLiteral("المحادثة والإبلاغ"), QStringLiteral("Discussion et signalement")},
          {QStringLiteral("الحساب"), QStringLiteral("Le compte")},
          {QStringLiteral("الدعم"), QStringLiteral("Assistance")},
          {QStringLiteral("للزبائن: البداية"), QStringLiteral("Clients : premiers pas")},
          {QStringLiteral("للزبائن: الطلب"), QStringLiteral("Clients : commander")},
          {QStringLiteral("للزبائن: متابعة الطلب"), QStringLiteral("Clients : suivre une commande")},
          {QStringLiteral("للزبائن: الديون"), QStringLiteral("Clients : les dettes")},
          {QStringLiteral("للمحلات: لوحة التحكم"), QStringLiteral("Boutiques : le tableau de bord")},
          {QStringLiteral("للمحلات: المخزون"), QStringLiteral("Boutiques : le stock")},
          {QStringLiteral("للمحلات: إضافة منتج"), QStringLiteral("Boutiques : ajouter un produit")},
          {QStringLiteral("للمحلات: البيع المباشر والطلبات"),
           QStringLiteral("Boutiques : vente directe et commandes")},
          {QStringLiteral("للمحلات: الزبائن والديون"), QStringLiteral("Boutiques : clients et dettes")},
          {QStringLiteral("للمحلات: الخسائر والمصاريف"), QStringLiteral("Boutiques : pertes et dépenses")}}},
    };
    // Removes the heading mark and an optional number, so "# 3. Vos droits" compares as "Vos
    // droits". The numbers themselves are not checked.
    const QRegularExpression numbered(QStringLiteral("^# (?:\\d+\\. )?"));
    // Besides the usual filler words, three dots, the ellipsis character and an opening square or
    // curly bracket count as leftovers, so the built-in texts cannot use them for anything else.
    const QRegularExpression placeholder(QStringLiteral("lorem|todo|tbd|xxx|\\.\\.\\.|\\[|\\{|…"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = headings.cbegin(); it != headings.cend(); ++it) {
        const AppContentPage page = AppContentService::defaults().value(it.key());
        // value() hands back a default-made page for an absent key, so the key is checked before
        // the bodies are.
        ASSERT_EQ(page.key, it.key());
        for (const bool arabic : {true, false}) {
            const QString body = arabic ? page.bodyAr : page.bodyFr;
            QStringList shown;
            for (const QString &line : body.split(u'\n')) {
                // Only a single mark followed by a space counts, so a line starting with "## " is
                // not part of the outline.
                if (line.startsWith(QStringLiteral("# ")))
                    shown.append(QString(line).remove(numbered));
            }
            QStringList wanted;
            for (const auto &pair : it.value())
                wanted.append(arabic ? pair.first : pair.second);
            // The lists are compared whole: a missing, extra or moved heading fails, in either
            // language.
            EXPECT_EQ(shown, wanted) << it.key().toStdString() << (arabic ? " ar" : " fr");
            EXPECT_FALSE(body.contains(placeholder)) << it.key().toStdString();
            // The guide is the one page here that need not name the app.
            if (it.key() != QStringLiteral("guide"))
                EXPECT_TRUE(body.contains(arabic ? QStringLiteral("كورفاني") : QStringLiteral("Korvani")));
        }
    }
    const AppContentPage privacy = AppContentService::defaults().value(QStringLiteral("privacy"));
    // Every string contains the empty string, so an empty address would let the next check pass
    // without proving anything.
    ASSERT_FALSE(AppConfig::supportEmail().isEmpty());
    // section with 0 and 0 is the text up to the first line break, so the address has to stand in
    // the opening line of each body.
    for (const QString &body : {privacy.bodyAr, privacy.bodyFr})
        EXPECT_TRUE(body.section(u'\n', 0, 0).contains(AppConfig::supportEmail()));

    const AppContentPage support = AppContentService::defaults().value(QStringLiteral("support"));
    // Both support bodies are compared in full, closing line break included, so any change of
    // wording has to be made here too.
    EXPECT_EQ(
        support.bodyAr,
        QStringLiteral("للإبلاغ عن مشكلة تقنية أو للتواصل معنا، يمكنك الاتصال أو المراسلة عبر الواتساب على "
                       "الرقم أدناه، أو مراسلتنا على البريد الإلكتروني، أو إرسال رسالة من هنا:\n"));
    EXPECT_EQ(support.bodyFr,
              QStringLiteral("Pour signaler un problème technique ou nous contacter, appelez ou "
                             "écrivez-nous sur WhatsApp au numéro ci-dessous, par e-mail, ou "
                             "envoyez un message ici :\n"));
    // The contacts are compared with AppConfig and not with fixed texts, so changing them there
    // needs no change here.
    EXPECT_EQ(support.contactPhone, AppConfig::supportPhone());
    EXPECT_EQ(support.contactEmail, AppConfig::supportEmail());
}

} // namespace
