// The one search rule per kind of row: people (name and phone) and products (two names and the
// barcode), as every screen that searches them applies it.
#include "core/utils/list_search.h"

#include <gtest/gtest.h>

namespace {

TEST(ListSearch, FoldsCaseAccentsAndArabicLetterForms)
{
    const struct
    {
        QString text, folded;
    } cases[] = {
        {QStringLiteral(" أحمد "), QStringLiteral("احمد")},
        {QStringLiteral("فاطمة"), QStringLiteral("فاطمه")},
        {QStringLiteral("ÉLÈVE Ça"), QStringLiteral("eleve ca")},
        {QStringLiteral("مُحَمَّـــد"), QStringLiteral("محمد")},
        {QStringLiteral("إسراء آمنة ٱ"), QStringLiteral("اسراء امنه ا")},
        {QStringLiteral("ى ؤ ئ"), QStringLiteral("ي و ي")},
        {QStringLiteral("àâä îï ôö ûùü"), QStringLiteral("aaa ii oo uuu")},
        {QStringLiteral("مصطفى"), QStringLiteral("مصطفي")},
        {QStringLiteral("Œufs Cæsar ÿ ñ"), QStringLiteral("oeufs caesar y n")},
        // Decomposed: the letter followed by its accent or its hamza.
        {QStringLiteral("He\u0301le\u0300ne"), QStringLiteral("helene")},
        {QStringLiteral("\u0627\u0654\u062D\u0645\u062F"), QStringLiteral("احمد")},
        {QStringLiteral("Tél. 06-12"), QStringLiteral("tel. 06-12")},
        {QStringLiteral("   "), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListSearch::fold(c.text), c.folded) << c.text.toStdString();
}

TEST(PeopleSearch, FindsTheNameWhateverItsFormAndThePhoneWhateverItsWriting)
{
    const struct
    {
        QString query, name, phone;
        bool found;
    } cases[] = {
        // Alef and hamza forms, either way round.
        {"احمد", "أحمد سالم", "", true},
        {"إحمد", "أحمد", "", true},
        {"آحمد", "احمد", "", true},
        {"أحمد", "احمد", "", true},
        {"اسراء", "إسراء", "", true},
        // Ta marbuta and ha, alef maqsura and ya.
        {"فاطمه", "فاطمة", "", true},
        {"فاطمة", "فاطمه", "", true},
        {"ليلي", "ليلى", "", true},
        // Harakat and tatweel on either side.
        {"أَحْمَـد", "أحمد", "", true},
        {"محمد", "مُحَمَّـــد", "", true},
        // Accents and case.
        {"helene", "Hélène", "", true},
        {"HELENE", "Hélène", "", true},
        {"hélène", "Helene", "", true},
        {"francois", "François", "", true},
        {" ALI ", "Ali", "", true},
        {"li", "Ali", "", true},
        {"ali", "", "", false},
        {"علي", "محمد علي", "", true},
        // Words in any order, each somewhere in the name or the phone.
        {"سالم احمد", "أحمد سالم", "", true},
        {"334 احمد", "أحمد سالم", "22334455", true},
        {"bo b", "Bob", "", true},
        {"ali 99", "Ali", "22334455", false},
        {"nobody", "أحمد سالم", "22334455", false},
        // Blank queries find everyone.
        {"", "", "", true},
        {"   ", "Bob", "", true},
        // The phone as stored, and as the user writes it: blanks, separators, the leading 0, the
        // international prefix (+ or 00), digits of another script.
        {"2233", "Ali", "22334455", true},
        {"22 33 44 55", "Ali", "22334455", true},
        {"22334455", "Ali", "22 33 44 55", true},
        {"+222 22334455", "Ali", "22334455", true},
        {"0022222334455", "Ali", "22334455", true},
        {"22334455", "Ali", "+222 22 33 44 55", true},
        {"٢٢٣٣٤٤٥٥", "Ali", "22334455", true},
        {"0612345678", "Sara", "06 12 34 56 78", true},
        {"0612345678", "Sara", "+212612345678", true},
        {"06 12 34 56 78", "Sara", "+212 6 12 34 56 78", true},
        {"+212 6-12-34-56-78", "Sara", "0612345678", true},
        {"0612", "Sara", "06 12 34 56 78", true},
        {"sara 0612345678", "Sara", "+212612345678", true},
        {"omar 0612345678", "Sara", "+212612345678", false},
        {"22334456", "Ali", "22334455", false},
        {"0612345679", "Sara", "+212612345678", false},
        {"2233", "Ali", "", false},
        {"12345678", "Ali", "5678", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PeopleSearch(c.query).matches(c.name, c.phone), c.found)
            << c.query.toStdString() << " / " << c.name.toStdString() << " / " << c.phone.toStdString();
    }
    EXPECT_TRUE(PeopleSearch(QStringLiteral(" \t ")).isEmpty());
    EXPECT_FALSE(PeopleSearch(QStringLiteral("a")).isEmpty());
}

TEST(ProductSearch, FindsEitherNameWhateverItsFormAndTheWholeBarcode)
{
    const struct
    {
        QString query, nameAr, nameFr, barcode;
        bool found;
    } cases[] = {
        {"ارز", "أرز", "Riz", "6111234567890", true},
        {"riz", "أرز", "Riz", "6111234567890", true},
        {" RI ", "أرز", "Riz", "", true},
        {"رز", "أرز", "Riz", "", true},
        {"6111234567890", "أرز", "Riz", "6111234567890", true},
        {" 6111234567890 ", "أرز", "Riz", "6111234567890", true},
        // A barcode is found whole: a part of it would find most products by their digits.
        {"61112", "أرز", "Riz", "6111234567890", false},
        {"abc-12", "قهوة", "Café moulu", "ABC-12", true},
        {"cafe", "قهوة", "Café moulu", "ABC-12", true},
        {"moulu CAFÉ", "قهوة", "Café moulu", "", true},
        {"قهوه", "قهوة", "Café moulu", "", true},
        {"قَهْوَة", "قهوة", "Café moulu", "", true},
        {"oeufs", "بيض", "Œufs", "", true},
        {"مشمش", "مِشْمِش", "Abricot", "", true},
        {"حلوي", "حلوى", "Bonbons", "", true},
        {"entier lait", "حليب كامل", "Lait entier", "", true},
        {"حليب", "حليب كامل", "Lait entier", "", true},
        {"lait demi", "حليب كامل", "Lait entier", "", false},
        {"1.5", "ماء 1.5 لتر", "Eau 1.5 L", "", true},
        {"xyz", "أرز", "Riz", "6111234567890", false},
        {"", "أرز", "Riz", "", true},
        {"   ", "أرز", "Riz", "", true},
        // The two names are apart: no word runs from the end of one into the start of the other.
        {"زriz", "أرز", "Riz", "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ProductSearch(c.query).matches(c.nameAr, c.nameFr, c.barcode), c.found)
            << c.query.toStdString() << " / " << c.nameFr.toStdString();
    }
}

} // namespace
