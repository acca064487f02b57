/*
 * Checks the help texts as content: which topics exist, that each has a title and body in Arabic
 * and French, and that these follow common rules of script and layout. Nearly every test walks
 * kTopicIds and looks each entry up by id, so that list drives the coverage. Small helpers reduce
 * a text to something comparable: letterShare to a ratio of letters, shapeOf to one mark per line.
 * The last tests cover unknown ids and the choice of language.
 */
#include "core/help/help_texts.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Order matters, because the list is compared with HelpTexts::ids() element by element. A new
// topic has to go in at the same position here, and both uses of 53 below have to change with it.
const QStringList kTopicIds = {
    // account screens
    "auth_welcome", "auth_choose_role", "auth_register", "auth_pin_setup", "auth_login_pin",
    "auth_forgot_pin", "auth_email_verify",
    // shared
    "email_notifications", "notifications",
    // customer screens
    "customer_home", "customer_shops", "customer_catalog", "customer_cart", "customer_orders",
    "customer_debts", "customer_stats", "customer_messages", "customer_profile", "customer_payments",
    "customer_pay", "customer_my_qr", "customer_join_shop", "customer_shop_log",
    // shop screens
    "shop_hub", "shop_stock", "shop_stock_out", "shop_add_product", "shop_orders_active",
    "shop_orders_history", "shop_scan_order", "shop_scan_customer", "shop_clients_app",
    "shop_clients_offline", "shop_client_detail", "shop_offline_detail", "shop_convert_offline",
    "shop_invite_code", "shop_debts", "shop_payments", "shop_messages", "shop_expenses", "shop_losses",
    "shop_pos_sell", "shop_profile", "shop_open_toggle", "shop_staff_pin", "shop_bank_numbers",
    // shop dashboard sections
    "shop_customers_cards", "shop_reports", "shop_charts", "shop_finance_charts", "shop_top_customers",
    "shop_top_products"};

// Puts a newline between parts but none after the last, and an empty part gives a blank line:
// {"a", "", "b"} becomes "a\n\nb".
QString lines(std::initializer_list<const char *> parts)
{
    QStringList out;
    for (const char *part : parts)
        out.append(QString::fromUtf8(part));
    return out.join(u'\n');
}

// The range alone would also take in Arabic digits and punctuation, such as the comma U+060C, so
// isLetter has to hold too.
bool isArabicLetter(QChar c)
{
    return c.isLetter() && c.unicode() >= 0x0600 && c.unicode() <= 0x06FF;
}

// The bound lies after the extended Latin blocks, so French letters such as é (U+00E9) and œ
// (U+0153) count as Latin.
bool isLatinLetter(QChar c)
{
    return c.isLetter() && c.unicode() < 0x0250;
}

// Share of the letters of `text` that `test` accepts.
double letterShare(const QString &text, bool (*test)(QChar))
{
    // Digits, spaces and bullets are left out of both counts, so they cannot dilute the share.
    // "PIN عربي" has 3 Latin and 4 Arabic letters, which gives isArabicLetter 4/7, about 0.57.
    int letters = 0, matching = 0;
    for (const QChar c : text) {
        if (!c.isLetter())
            continue;
        ++letters;
        matching += test(c) ? 1 : 0;
    }
    // A text without letters yields 0 instead of dividing by zero, and so fails every minimum
    // share asked for below.
    return letters == 0 ? 0 : double(matching) / letters;
}

// The shape of a body: per line "" (paragraph break), "•" (case), the step number, or "t" (text).
QStringList shapeOf(const QString &body)
{
    // A step needs digits at the very start, a dot, one space and then text: "12. Go" yields "12",
    // while "1.Go" counts as plain text. \d matches only ASCII digits here, so steps in Arabic
    // bodies must use those as well.
    static const QRegularExpression step(QStringLiteral("^(\\d+)\\. \\S"));
    QStringList shape;
    // For example, "Intro\n\n1. A\n2. B" gives "t", "", "1", "2".
    for (const QString &line : body.split(u'\n')) {
        if (line.isEmpty())
            shape << QString();
        else if (line.startsWith(QStringLiteral("• ")))
            shape << QStringLiteral("•");
        else if (const auto m = step.match(line); m.hasMatch())
            shape << m.captured(1);
        else
            shape << QStringLiteral("t");
    }
    return shape;
}

TEST(HelpTexts, HoldsExactlyTheFiftyThreeTopicsWithFourTexts)
{
    EXPECT_EQ(HelpTexts::ids(), kTopicIds);
    // A set drops repeats, so an id listed twice would bring the size below 53 even if both lists
    // agreed.
    EXPECT_EQ(QSet<QString>(kTopicIds.cbegin(), kTopicIds.cend()).size(), 53);
    for (const QString &id : kTopicIds) {
        SCOPED_TRACE(id.toStdString());
        const HelpEntry *entry = HelpTexts::entry(id);
        // Ends the test at the first missing topic, since the entry is dereferenced right after.
        ASSERT_NE(entry, nullptr);
        for (const QString &text : {entry->titleAr, entry->titleFr, entry->bodyAr, entry->bodyFr}) {
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_EQ(text, text.trimmed());
        }
    }
}

// Two topics are pinned literally, so any change to their wording, spacing or punctuation has to
// be made here too.
TEST(HelpTexts, GivenEntriesAreWordForWord)
{
    const HelpEntry *welcome = HelpTexts::entry(QStringLiteral("auth_welcome"));
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->titleAr, QString::fromUtf8("الدخول والتسجيل"));
    EXPECT_EQ(welcome->titleFr, QString::fromUtf8("Connexion et inscription"));
    EXPECT_EQ(welcome->bodyAr,
              lines({"مرحباً بك في التطبيق!", "",
                     "• إذا كان عندك حساب: اكتب اسم المستخدم واضغط دخول، ثم أدخل رمزك السري.",
                     "• إذا كنت جديداً: اكتب اسم مستخدم جديد (حروف وأرقام إنجليزية) واضغط إنشاء حساب.",
                     "• إذا كنت موظفاً في محل: اكتب كود الموظف الذي أعطاك إياه صاحب المحل (يبدأ بـ SE).", "",
                     "زر عربي/FR فوق يغير لغة التطبيق."}));
    // Neighbouring literals without a comma form one line, as with "puis entrez " and "votre
    // PIN."; a comma between them would add a line break.
    EXPECT_EQ(welcome->bodyFr,
              lines({"Bienvenue !", "",
                     "• Vous avez un compte : tapez votre nom d'utilisateur, connectez-vous, puis entrez "
                     "votre PIN.",
                     "• Nouveau : tapez un nouveau nom d'utilisateur (lettres et chiffres) et créez un "
                     "compte.",
                     "• Employé d'une boutique : tapez le code employé donné par le patron (commence par "
                     "SE).",
                     "", "Le bouton عربي/FR change la langue."}));

    const HelpEntry *role = HelpTexts::entry(QStringLiteral("auth_choose_role"));
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->titleAr, QString::fromUtf8("اختيار نوع الحساب"));
    EXPECT_EQ(role->titleFr, QString::fromUtf8("Type de compte"));
    EXPECT_EQ(role->bodyAr, lines({"اختر بعناية — لا يمكن التغيير لاحقاً:", "",
                                   "• محل: أنت صاحب محل تريد إدارة مخزونك وزبائنك وديونك واستقبال الطلبات.",
                                   "• زبون: أنت تشتري من المحلات وتتابع ديونك وطلباتك.", "",
                                   "إذا كنت الاثنين معاً، أنشئ حسابين باسمي مستخدم مختلفين."}));
    EXPECT_EQ(role->bodyFr, lines({"Choisissez bien — impossible de changer après :", "",
                                   "• Boutique : vous gérez stock, clients, dettes et commandes.",
                                   "• Client : vous achetez et suivez vos dettes et commandes.", "",
                                   "Pour les deux rôles, créez deux comptes différents."}));
}

TEST(HelpTexts, EveryBodyIsItsOwn)
{
    // One map serves both languages, so a body is caught whether it repeats another topic's or its
    // own counterpart, for instance an untranslated copy.
    QHash<QString, QString> seen; // body -> topic id
    for (const QString &id : kTopicIds) {
        const HelpEntry *entry = HelpTexts::entry(id);
        ASSERT_NE(entry, nullptr);
        for (const QString &body : {entry->bodyAr, entry->bodyFr}) {
            EXPECT_FALSE(seen.contains(body))
                << id.toStdString() << " repeats the body of " << seen.value(body).toStdString();
            seen.insert(body, id);
        }
    }
    // Inserting an existing key replaces its value, so each repeated body leaves the size one
    // short of 106.
    EXPECT_EQ(seen.size(), 2 * 53);
}

TEST(HelpTexts, ArabicInArabicScriptFrenchInLatin)
{
    for (const QString &id : kTopicIds) {
        SCOPED_TRACE(id.toStdString());
        const HelpEntry *entry = HelpTexts::entry(id);
        ASSERT_NE(entry, nullptr);
        // Names such as PIN, QR, UM or the bank keys stay Latin inside Arabic text.
        EXPECT_GT(letterShare(entry->titleAr, isArabicLetter), 0.7);
        // The share must be strictly greater: 8 Arabic letters out of 10 would still fail.
        EXPECT_GT(letterShare(entry->bodyAr, isArabicLetter), 0.8);
        // Exact comparison works because equal counts divide to exactly 1.0. A single non-Latin
        // letter in a French title fails.
        EXPECT_EQ(letterShare(entry->titleFr, isLatinLetter), 1.0);
        // The language button's label "عربي" is the one Arabic word in a French text.
        EXPECT_GT(letterShare(entry->bodyFr, isLatinLetter), 0.98);
    }
}

TEST(HelpTexts, BodiesAreParagraphsOfCasesOrStepsAlikeInBothLanguages)
{
    for (const QString &id : kTopicIds) {
        SCOPED_TRACE(id.toStdString());
        const HelpEntry *entry = HelpTexts::entry(id);
        ASSERT_NE(entry, nullptr);
        for (const QString &body : {entry->bodyAr, entry->bodyFr}) {
            const QStringList shape = shapeOf(body);
            // Splitting yields at least one element even for an empty body, so first() is valid;
            // the mark would then be "" and the check would fail.
            EXPECT_EQ(shape.first(), u"t") << "a lead sentence comes first";
            // Three newlines in a row mean two blank lines; paragraphs are separated by a single
            // one.
            EXPECT_FALSE(body.contains(QStringLiteral("\n\n\n")));
            // Looking for "1" is enough to detect steps, because the loop below requires the
            // numbering to begin there.
            EXPECT_TRUE(shape.contains(QStringLiteral("•")) || shape.contains(QStringLiteral("1")));
            // The counter runs through the whole body and does not restart after a paragraph
            // break. Steps 1, 2, 1 fail at the third, which is compared with 3.
            int expectedStep = 1;
            for (const QString &kind : shape) {
                bool isStep = false;
                // The marks "", "•" and "t" do not convert, so isStep becomes false and they leave
                // the counter alone.
                const int number = kind.toInt(&isStep);
                if (isStep)
                    EXPECT_EQ(number, expectedStep++) << "steps count up from 1";
            }
            for (const QString &line : body.split(u'\n'))
                EXPECT_EQ(line, line.trimmed()) << line.toStdString();
            EXPECT_FALSE(body.contains(QStringLiteral("  ")));
        }
        // Compares line kinds and their order, not wording: a case or blank line present in one
        // language only makes the lists differ.
        EXPECT_EQ(shapeOf(entry->bodyAr), shapeOf(entry->bodyFr)) << "the same content in both";
    }
}

TEST(HelpTexts, UnknownTopicHasNoEntry)
{
    // Lookup is exact: other capitals or a trailing space make an id unknown, and the empty id has
    // no entry either.
    for (const QString &id : {QStringLiteral("shop_unknown"), QString(), QStringLiteral("Auth_Welcome"),
                              QStringLiteral("auth_welcome ")})
        EXPECT_EQ(HelpTexts::entry(id), nullptr) << id.toStdString();
}

TEST(HelpTexts, FrenchOnlyForFrenchElseArabic)
{
    const HelpEntry *entry = HelpTexts::entry(QStringLiteral("shop_debts"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title(QStringLiteral("fr")), entry->titleFr);
    EXPECT_EQ(entry->body(QStringLiteral("fr")), entry->bodyFr);
    // A language without texts of its own, and an empty code, both fall back to Arabic.
    for (const QString &code : {QStringLiteral("ar"), QStringLiteral("en"), QString()}) {
        EXPECT_EQ(entry->title(code), entry->titleAr);
        EXPECT_EQ(entry->body(code), entry->bodyAr);
    }
    // The nudge belongs to no topic, but it follows the same language rule as titles and bodies.
    EXPECT_EQ(HelpTexts::nudge(QStringLiteral("fr")), QStringLiteral("Appuyez ici pour en savoir plus"));
    EXPECT_EQ(HelpTexts::nudge(QStringLiteral("ar")), QString::fromUtf8("اضغط هنا لمعرفة المزيد"));
    EXPECT_EQ(HelpTexts::nudge(QStringLiteral("en")), QString::fromUtf8("اضغط هنا لمعرفة المزيد"));
}

} // namespace
