/*
 * Checks decimal input on two levels. The plain text functions come first: value turns a text into
 * an optional Decimal, and problem gives the sentence to show when that fails. Then a live text
 * field is typed into, where the options filter keystrokes and read both returns the number and
 * puts the sentence on the field. Kind::whole runs through the same functions but refuses a
 * decimal mark. The sentences follow the interface language, so a language guard or column must be
 * in place before one is compared.
 */
#include "widget_test_support.h"

#include "presentation/widgets/common/decimal_field.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(DecimalField, ReadsACommaAPointAndArabicIndicDigitsExactly)
{
    EXPECT_EQ(DecimalField::value(QStringLiteral("12,5")), Decimal::parse(QStringLiteral("12.5")));
    EXPECT_EQ(DecimalField::value(QStringLiteral(" 12.5 ")), Decimal::parse(QStringLiteral("12.5")));
    // Arabic-Indic digits 1, 2 and 5 around U+066B, the Arabic decimal separator: 12.5.
    EXPECT_EQ(DecimalField::value(QStringLiteral("\u0661\u0662\u066B\u0665")),
              Decimal::parse(QStringLiteral("12.5")));
    // Extended Arabic-Indic digits 0, 4 and 5 with a Latin comma: marks and digits of different
    // scripts may mix.
    EXPECT_EQ(DecimalField::value(QStringLiteral("\u06F0,\u06F4\u06F5")), Decimal::parse(QStringLiteral("0.45")));
    EXPECT_FALSE(DecimalField::value(QString()));
    // Two marks refuse the whole text; it is not cut to 1.2 or joined to 125.
    EXPECT_FALSE(DecimalField::value(QStringLiteral("1,2,5")));
    EXPECT_FALSE(DecimalField::value(QStringLiteral("-3")));
    EXPECT_FALSE(DecimalField::value(QStringLiteral("2.5"), DecimalField::Kind::whole));
    EXPECT_EQ(DecimalField::value(QStringLiteral("\u0663"), DecimalField::Kind::whole), Decimal::fromInteger(3));
}

TEST(DecimalField, SaysWhyATextIsNoNumberInBothLanguages)
{
    EXPECT_EQ(DecimalField::problem(QString()), QString()) << "an empty field is for the form to judge";
    EXPECT_EQ(DecimalField::problem(QStringLiteral("7,25")), QString());
    {
        LanguageGuard french(QStringLiteral("fr"));
        EXPECT_EQ(DecimalField::problem(QStringLiteral("1.2.3")),
                  QStringLiteral("Saisissez un nombre, par exemple 12.5 ou 12,5"));
        EXPECT_EQ(DecimalField::problem(QStringLiteral("2,5"), DecimalField::Kind::whole),
                  QStringLiteral("Saisissez un nombre entier, sans décimales"));
        EXPECT_EQ(DecimalField::problem(QStringLiteral("2305843009214")),
                  QStringLiteral("Nombre trop grand"));
        EXPECT_EQ(DecimalField::problem(QStringLiteral("2305843009214"), DecimalField::Kind::whole),
                  QStringLiteral("Nombre trop grand"));
    }
    // At the limit a number still reads; one past it is too large, never 0.
    EXPECT_EQ(DecimalField::problem(QStringLiteral("2305843009213,5")), QString());
    EXPECT_FALSE(DecimalField::value(QStringLiteral("2305843009214")).has_value());
    LanguageGuard arabic(QStringLiteral("ar"));
    EXPECT_EQ(DecimalField::problem(QStringLiteral("1.2.3")),
              QString::fromUtf8("أدخل رقماً صالحاً، مثل 12.5 أو 12,5"));
    EXPECT_EQ(DecimalField::problem(QStringLiteral("2,5"), DecimalField::Kind::whole),
              QString::fromUtf8("أدخل عدداً صحيحاً بدون كسور"));
    // The same 2305843009214 in Arabic-Indic digits: they count as digits first, so the message is
    // about size and not about a malformed number.
    EXPECT_EQ(DecimalField::problem(QString::fromUtf8("٢٣٠٥٨٤٣٠٠٩٢١٤")), QString::fromUtf8("الرقم كبير جداً"));
}

TEST(DecimalField, AFieldKeepsWhatIsTypedAndRefusesAnEditThatIsNoNumber)
{
    LanguageColumn view(QStringLiteral("fr"));
    auto *field = new KvTextField(QStringLiteral("Prix"), DecimalField::options(), &view.column);
    ASSERT_TRUE(view.show());
    field->lineEdit()->setFocus();
    typeText(field->lineEdit(), QStringLiteral("12x,5"));
    EXPECT_EQ(field->text(), QStringLiteral("12,5")) << "the comma stays; the letter never enters";
    // U+0660 is an Arabic-Indic zero. The field keeps it as typed, and 12,50 still equals 12.5.
    typeText(field->lineEdit(), QStringLiteral("\u0660"));
    EXPECT_EQ(field->text(), QStringLiteral("12,5\u0660"));
    EXPECT_EQ(DecimalField::read(field), Decimal::parse(QStringLiteral("12.5")));
    EXPECT_EQ(field->errorText(), QString());

    // The filter lets a second comma through, since it judges characters and not the whole text;
    // read is what refuses the result and sets the error.
    typeText(field->lineEdit(), QStringLiteral(",1"));
    EXPECT_FALSE(DecimalField::read(field));
    EXPECT_EQ(field->errorText(), QStringLiteral("Saisissez un nombre, par exemple 12.5 ou 12,5"));

    auto *count = new KvTextField(QStringLiteral("Pièces"), DecimalField::options({}, DecimalField::Kind::whole),
                                  &view.column);
    typeText(count->lineEdit(), QStringLiteral("3.5"));
    EXPECT_EQ(count->text(), QStringLiteral("35")) << "a whole count lets no decimal mark in";
}

} // namespace
