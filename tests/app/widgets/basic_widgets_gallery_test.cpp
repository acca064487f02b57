/*
 * Lays out the basic widgets together in a tall column, once in Arabic and once in French, and
 * saves a picture of each. The widgets are built with that language's texts, shown, then filled by
 * typed keys so that the picture has realistic content. A few checks run on the way: the phone
 * filter, the name validator's message, and which side the chevron and the phone prefix are on.
 */
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/logo_header.h"
#include "presentation/widgets/common/made_in_tag.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/user_avatar.h"
#include "widget_test_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The texts for one language, in the order the initialisers below rely on, as they are given by
// position. The nameError text is both what the validator returns and what the field must show.
struct Texts
{
    const char *language;
    QString title, name, nameHint, phone, notes, save, busy, nameError;
};

// Every basic widget in one column, as a screen would hold them; a picture per language.
TEST(BasicWidgetsGallery, BothLanguagesAt480)
{
    applyTheme();
    const Texts all[] = {
        {"ar", QStringLiteral("الملف الشخصي"), QStringLiteral("الاسم الكامل"), QStringLiteral("مثال: أحمد"),
         QStringLiteral("رقم الهاتف"), QStringLiteral("ملاحظات"), QStringLiteral("حفظ"),
         QStringLiteral("جارٍ"), QStringLiteral("أدخل اسمك الكامل")},
        {"fr", QStringLiteral("Profil"), QStringLiteral("Nom complet"), QStringLiteral("Ex. : Ahmed"),
         QStringLiteral("Téléphone"), QStringLiteral("Notes"), QStringLiteral("Enregistrer"),
         QStringLiteral("En cours"), QStringLiteral("Entrez votre nom complet")},
    };
    // Arabic runs first, then French; each round has its own column, so nothing typed in one
    // carries over to the next.
    for (const Texts &t : all) {
        SCOPED_TRACE(t.language);
        // The larger height gives the whole stack of widgets room in one picture without
        // scrolling.
        LanguageColumn column(QString::fromLatin1(t.language), 1180);
        auto *layout = new QVBoxLayout(&column.column);
        layout->setContentsMargins(0, 0, 0, 16);
        layout->setSpacing(14);
        auto *header = new BackHeader(t.title, {new UserAvatar(QString(), 36, MaterialIcon::personOutline)});
        layout->addWidget(header);

        auto *body = new QVBoxLayout;
        body->setContentsMargins(20, 0, 20, 0);
        body->setSpacing(14);
        layout->addLayout(body);
        body->addWidget(new LogoHeader(96));

        KvTextField::Options nameOptions;
        nameOptions.hint = t.nameHint;
        // The message is captured by value, so the validator does not depend on the loop variable.
        // An empty string means the input is valid, and blanks alone count as no name.
        nameOptions.validator = [message = t.nameError](const QString &text) {
            return text.trimmed().isEmpty() ? message : QString();
        };
        auto *name = new KvTextField(t.name, nameOptions);
        body->addWidget(name);
        KvTextField::Options phoneOptions;
        // Fixed to left to right whatever the column's direction, so the country code stays before
        // the digits in Arabic too.
        phoneOptions.textDirection = Qt::LeftToRight;
        phoneOptions.prefix = QStringLiteral("+222");
        phoneOptions.keyboardType = KvTextField::KeyboardType::phone;
        phoneOptions.inputFormatters = {TextInputFormatters::digitsOnly(),
                                        TextInputFormatters::lengthLimit(8)};
        auto *phone = new KvTextField(t.phone, phoneOptions);
        body->addWidget(phone);
        KvTextField::Options notesOptions;
        // With several lines the text is edited in plainTextEdit(), not in lineEdit(), which is
        // why the notes are typed differently below.
        notesOptions.maxLines = 3;
        auto *notes = new KvTextField(t.notes, notesOptions);
        body->addWidget(notes);

        body->addWidget(new AppButton(t.save, [] {}));
        AppButton::Options withIcon;
        withIcon.icon = MaterialIcon::lock;
        body->addWidget(new AppButton(
            t.save, [] {}, withIcon));
        // A loading button hides its label, so this one appears in the picture as a spinner
        // although it is given a text.
        AppButton::Options busy;
        busy.loading = true;
        body->addWidget(new AppButton(
            t.busy, [] {}, busy));
        AppButton::Options coloured;
        coloured.color = AppTheme::error();
        body->addWidget(new AppButton(
            t.save, [] {}, coloured));

        auto *avatars = new QHBoxLayout;
        avatars->addWidget(new UserAvatar(QString(), 84, MaterialIcon::personOutline));
        avatars->addWidget(new UserAvatar(QString(), 56, MaterialIcon::storefront));
        avatars->addWidget(new UserAvatar(QString(), 36, MaterialIcon::personOutline));
        avatars->addStretch();
        body->addLayout(avatars);

        auto *plainPin = new PinCodeField(PinCodeStyle::plain(), true);
        body->addWidget(plainPin);
        auto *lockPin = new PinCodeField(PinCodeStyle::filled(QSize(50, 56)), false);
        body->addWidget(lockPin);
        body->addWidget(new MadeInTag);
        body->addStretch();

        // Shown before any typing, because the keys, focus and geometry checks below need laid
        // out, visible widgets.
        ASSERT_TRUE(column.show());
        // Of the keys typed, 'a' is dropped and 22334455 fills the eight places; the 6, 6 and 7
        // that follow are refused.
        QTest::keyClicks(phone->lineEdit(), QStringLiteral("22a334455667"));
        EXPECT_EQ(phone->text(), "22334455") << "digits only, at most 8";
        typeText(notes->plainTextEdit(), t.name);
        // The name field was left empty on purpose: validation fails and leaves its message in the
        // field for the picture.
        EXPECT_FALSE(name->validate());
        EXPECT_EQ(name->errorText(), t.nameError);
        // Three digits here and four in the other field, short of the six that complete a PIN, so
        // both are pictured partly filled.
        QTest::keyClicks(plainPin, QStringLiteral("123"));
        lockPin->setFocus();
        QTest::keyClicks(lockPin, QStringLiteral("4567"));

        // The start edge: the chevron on the right in Arabic, on the left in French.
        const bool rtl = QString::fromLatin1(t.language) == u"ar";
        const int chevron = header->backButton()->geometry().center().x();
        // The chevron's centre is compared with the middle of the header, so the check does not
        // depend on exact margins.
        EXPECT_EQ(chevron > header->width() / 2, rtl);
        EXPECT_EQ(header->height(), 56);
        // A phone number reads left to right in both languages: the country code on the left.
        EXPECT_LT(phone->prefixLabel()->geometry().center().x(), phone->lineEdit()->width() / 2);
        saveShot(&column.column, QStringLiteral("basic_widgets_") + QString::fromLatin1(t.language));
        // Carries out pending deletions before the next language starts.
        flushDeletes();
    }
}

} // namespace
