/*
 * Checks which language the interface takes from a locale, which texts are loaded for it, and how
 * a debt entry is labelled in Arabic and French. LanguageGuard replaces the locale source that
 * InterfaceLanguage reads; AppLocalizations::current() and debtEntryLabel follow that same source,
 * so a guard must be in scope before they are called. The delegate and lookup functions are given
 * their locale directly and need no guard. They also differ on unknown languages: the interface
 * falls back to French text, while a direct lookup throws.
 */
#include "core/utils/debt_entry_label.h"
#include "l10n/app_localizations.h"
#include "l10n/interface_language.h"
#include "language_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Separates two questions: what the language is, and which of the two texts to show for it.
TEST(InterfaceLanguage, ArabicWithoutLocaleFrenchOnlyForFr)
{
    struct Case
    {
        // No value means that no locale is set; an empty string is a locale without a name. Both
        // must give Arabic.
        std::optional<QString> locale;
        const char *code;
        bool arabic;
        // Not the opposite of arabic: for en_US both are false.
        bool french;
    };
    // Covers either separator ("fr_FR", "fr-MR"), upper case, and "iw", the old code for Hebrew,
    // which must come back as "he".
    const Case cases[] = {
        {std::nullopt, "ar", true, false},
        {QStringLiteral("ar"), "ar", true, false},
        {QStringLiteral("ar_MR"), "ar", true, false},
        {QStringLiteral("fr"), "fr", false, true},
        {QStringLiteral("fr_FR"), "fr", false, true},
        {QStringLiteral("fr-MR"), "fr", false, true},
        {QStringLiteral("FR"), "fr", false, true},
        {QStringLiteral("en_US"), "en", false, false},
        {QStringLiteral("iw"), "he", false, false},
        {QString(), "ar", true, false},
    };
    for (const auto &c : cases) {
        LanguageGuard guard(c.locale);
        const QString name = c.locale.value_or(QStringLiteral("<none>"));
        EXPECT_EQ(InterfaceLanguage::code(), QString::fromUtf8(c.code)) << name.toStdString();
        EXPECT_EQ(InterfaceLanguage::isArabic(), c.arabic) << name.toStdString();
        EXPECT_EQ(InterfaceLanguage::isFrench(), c.french) << name.toStdString();
        // The choice rests on being Arabic or not, so en_US gets "f" although isFrench() is false.
        EXPECT_EQ(InterfaceLanguage::pick(QStringLiteral("a"), QStringLiteral("f")),
                  c.arabic ? QStringLiteral("a") : QStringLiteral("f"));
        // Rule 1 agrees with rule 2 for the localisation object of the current language.
        EXPECT_EQ(AppLocalizations::current().isFrench(), !c.arabic) << name.toStdString();
    }
}

// Support is decided by language alone; the country makes no difference.
TEST(AppLocalizations, DelegateLoadsOnlyArabicAndFrench)
{
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::French, QLocale::France)));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::French, QLocale::Mauritania)));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::Arabic, QLocale::Mauritania)));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::English)));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QLocale::c()));
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());

    const AppLocalizations &fr =
        AppLocalizationsDelegate::load(QLocale(QLocale::French, QLocale::Mauritania));
    EXPECT_TRUE(fr.isFrench());
    EXPECT_EQ(fr.localeName(), QStringLiteral("fr"));
    // The pointer form of dynamic_cast gives null on a mismatch, so this checks the concrete class
    // behind the reference.
    EXPECT_NE(dynamic_cast<const AppLocalizationsFr *>(&fr), nullptr);
    const AppLocalizations &ar = lookupAppLocalizations(QStringLiteral("ar_MR"));
    EXPECT_FALSE(ar.isFrench());
    EXPECT_EQ(ar.localeName(), QStringLiteral("ar"));
    EXPECT_EQ(ar.pick(QStringLiteral("a"), QStringLiteral("f")), QStringLiteral("a"));

    // An unsupported name is an error here, with no fallback to French.
    EXPECT_THROW(lookupAppLocalizations(QStringLiteral("de")), std::invalid_argument);
    // Called again because EXPECT_THROW does not expose the message. The check above already fails
    // if nothing is thrown.
    try {
        lookupAppLocalizations(QStringLiteral("de"));
    } catch (const std::invalid_argument &e) {
        EXPECT_NE(std::string(e.what()).find("unsupported locale \"de\""), std::string::npos);
    }

    const QList<QLocale> supported = AppLocalizationsDelegate::supportedLocales();
    // Stops the test on a wrong size, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(supported.size(), 2);
    EXPECT_EQ(supported[0].language(), QLocale::Arabic);
    EXPECT_EQ(supported[1].language(), QLocale::French);
    EXPECT_EQ(AppLocalizationsDelegate::fallbackLocale().language(), QLocale::Arabic);
}

// A known kind decides the label by itself; for other descriptions the sign of the amount does,
// and the text is kept as a note.
TEST(DebtEntryLabel, SystemKindsFreeTextsAndSigns)
{
    struct Case
    {
        std::optional<QString> description;
        Decimal amount;
        const char *arabic;
        const char *french;
        std::optional<QString> note;
    };
    // "Sucre et thé" with -20 is a deduction with that note; "pain" with 0 counts as added. Kind
    // beats sign: manual_debt stays "added" even at -5. Blanks are trimmed around "repayment", but
    // "Repayment" with a capital is free text, and a blank description leaves no note.
    const Case cases[] = {
        {QStringLiteral("  repayment \n"), -30_dec, "تسديد دين", "Remboursement de dette", std::nullopt},
        {QStringLiteral("manual_payment"), 40_dec, "خصم المحل ديناً", "Déduit par le magasin", std::nullopt},
        {QStringLiteral("Sucre et thé"), -20_dec, "خصم المحل ديناً", "Déduit par le magasin",
         QStringLiteral("Sucre et thé")},
        {std::nullopt, 50_dec, "أضاف المحل ديناً", "Dette ajoutée par le magasin", std::nullopt},
        {QStringLiteral("   "), 50_dec, "أضاف المحل ديناً", "Dette ajoutée par le magasin", std::nullopt},
        {QStringLiteral("pain"), 0_dec, "أضاف المحل ديناً", "Dette ajoutée par le magasin",
         QStringLiteral("pain")},
        {QStringLiteral("manual_debt"), -5_dec, "أضاف المحل ديناً", "Dette ajoutée par le magasin",
         std::nullopt},
        {QStringLiteral("credit_purchase"), 10_dec, "شراء بالدين (عبر التطبيق)", "Achat à crédit (via l’app)",
         std::nullopt},
        {QStringLiteral("pos_credit"), 10_dec, "بيع بالدين (خارج التطبيق)", "Vente à crédit (hors app)",
         std::nullopt},
        {QStringLiteral("pos_partial"), 10_dec, "بيع جزئي بالدين (خارج التطبيق)", "Vente partielle à crédit",
         std::nullopt},
        {QStringLiteral("order_partial"), 10_dec, "شراء جزئي بالدين", "Achat partiel à crédit", std::nullopt},
        {QStringLiteral("settled_outside"), -10_dec, "تسوية خارج التطبيق", "Réglé hors application",
         std::nullopt},
        {QStringLiteral("order_withdrawn"), -10_dec, "استرداد دين — سحب طلب",
         "Remboursement — commande retirée", std::nullopt},
        {QStringLiteral("order_cancelled"), -10_dec, "استرداد دين — إلغاء طلب",
         "Remboursement — commande annulée", std::nullopt},
        {QStringLiteral("Repayment"), 10_dec, "أضاف المحل ديناً", "Dette ajoutée par le magasin",
         QStringLiteral("Repayment")},
    };
    for (const auto &c : cases) {
        const QString what = c.description.value_or(QStringLiteral("<none>"));
        {
            // No locale gives Arabic, so this also exercises the default.
            LanguageGuard ar(std::nullopt);
            const DebtEntryLabel label = debtEntryLabel(c.description, c.amount);
            EXPECT_EQ(label.label, QString::fromUtf8(c.arabic)) << what.toStdString();
            EXPECT_EQ(label.note, c.note) << what.toStdString();
        }
        {
            LanguageGuard fr(QStringLiteral("fr"));
            // Only the label is compared here; the note was checked in the Arabic pass.
            EXPECT_EQ(debtEntryLabel(c.description, c.amount).label, QString::fromUtf8(c.french))
                << what.toStdString();
        }
    }
}

} // namespace
