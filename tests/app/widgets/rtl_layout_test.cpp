// Right to left done by the application, not by each screen: texts sit at the start of the
// screen's direction whatever their script, mixed texts keep each run's reading order, phone
// fields read left to right and an icon with its label is one centred row.
#include "widget_test_support.h"

#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/code_gen.h"
#include "core/utils/fmt.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Sides in reading terms: the start is the right in Arabic and the left in French.
enum class Side { start, end, centre };

// Has to be clearly wider than the texts: if a text nearly filled its widget, both gaps would be
// small and it would be taken for centred.
constexpr int kRtlWidth = 400;

// Where the ink of a text lies across its widget: -1 hugging the left, 1 the right, 0 the middle.
int inkSide(QWidget *widget)
{
    // Finds the text by its colour, so the widget must paint its text in the theme's ink colour
    // and nothing else in it. When no such pixel is found the result is 99, which equals no
    // expected side and so fails the comparison.
    const QRect ink = colourBox(paintedImage(widget), AppTheme::ink());
    if (ink.isEmpty())
        return 99;
    // QRect::right() is the last column inside the box, hence the 1. In a 400 pixel widget, ink
    // from 0 to 79 leaves gaps of 0 and 320, which gives -1.
    const int leftGap = ink.left(), rightGap = widget->width() - 1 - ink.right();
    // Gaps that differ by up to 8 pixels count as centred, so 160 and 166 give 0.
    if (std::abs(leftGap - rightGap) <= 8)
        return 0;
    return leftGap < rightGap ? -1 : 1;
}

// Turns a reading side into the values of inkSide: the start is 1 in Arabic and -1 in French, the
// end is the opposite, and the centre is 0 in both.
int expectedSide(Side side, const QString &language)
{
    const int start = language == u"ar" ? 1 : -1;
    return side == Side::centre ? 0 : side == Side::start ? start : -start;
}

QLabel *inkLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Fixes the text and background colours so that the text can be found by colour in the painted
    // image.
    label->setStyleSheet(
        QStringLiteral("color: %1; background: %2;").arg(AppTheme::ink().name(), AppTheme::white().name()));
    label->setFixedWidth(kRtlWidth);
    return label;
}

TEST(StartAlignment, LabelsAndLineEditsSitAtTheScreensStartWhateverTheirScript)
{
    applyTheme();
    struct Case
    {
        const char *language;
        const char *text;
        Qt::Alignment alignment; // 0: as created
        Side side;
    };
    // Qt mirrors AlignRight in a right-to-left widget, so it means the trailing edge: the left in
    // Arabic, the right in French. AlignAbsolute turns the mirroring off, so AlignLeft stays on
    // the left, which is the end of an Arabic line.
    const Case cases[] = {
        {"ar", "Mariem Sidi", {}, Side::start},
        {"ar", "مريم سيدي", {}, Side::start},
        {"fr", "مريم سيدي", {}, Side::start},
        {"fr", "Mariem Sidi", {}, Side::start},
        {"ar", "+22233000012", {}, Side::start},
        {"ar", "Mariem Sidi", Qt::AlignRight, Side::end},
        {"fr", "مريم سيدي", Qt::AlignRight, Side::end},
        {"ar", "Mariem Sidi", Qt::AlignHCenter, Side::centre},
        // A side a screen fixed itself stays.
        {"ar", "Mariem Sidi", Qt::AlignLeft | Qt::AlignAbsolute, Side::end},
    };
    for (const Case &c : cases) {
        const QString language = QString::fromLatin1(c.language);
        LanguageColumn column(language);
        auto *layout = new QVBoxLayout(&column.column);
        QLabel *label = inkLabel(QString::fromUtf8(c.text), &column.column);
        // Left untouched when the case gives none, so that the default is what gets tested.
        // Setting an alignment replaces all the flags, so the vertical centring has to be given
        // again.
        if (c.alignment)
            label->setAlignment(c.alignment | Qt::AlignVCenter);
        layout->addWidget(label);
        auto *edit = new QLineEdit(QString::fromUtf8(c.text), &column.column);
        edit->setFixedWidth(kRtlWidth);
        if (c.alignment)
            edit->setAlignment(c.alignment | Qt::AlignVCenter);
        layout->addWidget(edit);
        ASSERT_TRUE(column.show());
        const std::string name = std::string(c.language) + " " + c.text;
        EXPECT_EQ(inkSide(label), expectedSide(c.side, language)) << "label " << name;
        EXPECT_EQ(inkSide(edit), expectedSide(c.side, language)) << "line edit " << name;
    }
}

TEST(StartAlignment, FollowsALanguageSwitch)
{
    applyTheme();
    LanguageColumn column(QStringLiteral("ar"));
    auto *layout = new QVBoxLayout(&column.column);
    QLabel *label = inkLabel(QStringLiteral("Mariem Sidi"), &column.column);
    layout->addWidget(label);
    auto *trailing = inkLabel(QStringLiteral("Mariem Sidi"), &column.column);
    trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(trailing);
    ASSERT_TRUE(column.show());
    // In Arabic the untouched label starts at the right, while the one with AlignRight is mirrored
    // to the left.
    EXPECT_EQ(inkSide(label), 1);
    EXPECT_EQ(inkSide(trailing), -1);

    // The direction is changed on the parent alone; the labels inherit it and must move without
    // being created again.
    column.column.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(inkSide(label), -1) << "the start is now the left";
    EXPECT_EQ(inkSide(trailing), 1);
    column.column.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(inkSide(label), 1);
}

// The visual x of each character of a line laid out in a direction.
QList<qreal> characterXs(const QString &text, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, QFont(AppTheme::fontFamily(), 14));
    QTextOption option;
    // Set explicitly so that the direction of the line does not depend on its first letter.
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough to keep these short texts on one line; a single line is created, so wrapped text
    // would not be measured.
    line.setLineWidth(2000);
    layout.endLayout();
    QList<qreal> xs;
    // The index counts UTF-16 units of the string, including invisible direction marks, so
    // positions found with indexOf on the same string fit this list.
    for (int i = 0; i < text.size(); ++i)
        xs.append(line.cursorToX(i));
    return xs;
}

// Within an Arabic line, each listed run reads left to right: its characters lie left to right.
TEST(Bidi, EmbeddedRunsKeepTheirOrderWhenRendered)
{
    applyTheme();
    LanguageGuard arabic(QStringLiteral("ar"));
    struct Case
    {
        QString line;
        QString run;
    };
    const QString name = QStringLiteral("Mariem Sidi");
    // Each run must appear in its line unbroken, with no direction mark inside it, or the search
    // below does not find it. The first case also fixes the shown form of a reference:
    // "94d1b8fa-0000" becomes "#94D1B8FA".
    const Case cases[] = {
        {QStringLiteral("طلب ") + CodeGen::shownRef(QStringLiteral("94d1b8fa-0000")),
         QStringLiteral("#94D1B8FA")},
        {QStringLiteral("حد الدين: ") + Fmt::withCurrency(QStringLiteral("5000")), QStringLiteral("5000 UM")},
        {Bidi::compose(QStringLiteral("%1 · %2 × %3 = %4"),
                       {QStringLiteral("الوحدة"), Fmt::withCurrency(QStringLiteral("30")),
                        QStringLiteral("1"), Fmt::withCurrency(QStringLiteral("30"))}),
         QStringLiteral("30 UM")},
        {Bidi::compose(QStringLiteral("%1 — %2"),
                       {Bidi::isolate(QStringLiteral("بنكيلي")), Bidi::ltr(QStringLiteral("+22233000012"))}),
         QStringLiteral("+22233000012")},
        {Bidi::compose(QStringLiteral("• %1 × %2"), {Bidi::isolate(name), QStringLiteral("5")}), name},
    };
    for (const Case &c : cases) {
        const QList<qreal> xs = characterXs(c.line, Qt::RightToLeft);
        // Takes the first occurrence: "30 UM" stands twice in the third line, and the earlier one
        // is measured.
        const qsizetype at = c.line.indexOf(c.run);
        ASSERT_GE(at, 0) << c.line.toStdString();
        // From the run's second character: the cursor at its first one sits on a direction boundary.
        for (qsizetype i = at + 2; i < at + c.run.size(); ++i)
            EXPECT_GT(xs.at(i), xs.at(i - 1)) << c.line.toStdString() << " at " << i;
    }

    // The isolates take no room and draw nothing.
    const QFontMetricsF metrics(QFont(AppTheme::fontFamily(), 14));
    // The left text carries whatever marks the formatter adds, the right one is typed plain; equal
    // widths within half a pixel mean the marks take no space.
    EXPECT_NEAR(metrics.horizontalAdvance(Fmt::withCurrency(QStringLiteral("30"))),
                metrics.horizontalAdvance(QStringLiteral("30 UM")), 0.5);
    EXPECT_NEAR(metrics.horizontalAdvance(Bidi::isolate(name)), metrics.horizontalAdvance(name), 0.5);

    // A line built from parts takes the screen's direction, not that of its first name: a plain
    // label lays its text out by QString::isRightToLeft.
    const QString arabicName = QStringLiteral("خبز");
    const QString arabicLine =
        Bidi::compose(QStringLiteral("• %1 × %2"), {Bidi::isolate(name), QStringLiteral("5")});
    // No letter of this line is Arabic, so its direction can come only from what compose adds
    // while the language is Arabic.
    EXPECT_TRUE(arabicLine.isRightToLeft());
    const QList<qreal> xs = characterXs(arabicLine, Qt::RightToLeft);
    // In a right-to-left line a larger x is nearer the start, so the bullet lies to the right of
    // the number.
    EXPECT_GT(xs.at(arabicLine.indexOf(u'•')), xs.at(arabicLine.indexOf(u'5'))) << "the bullet leads";
    LanguageGuard french(QStringLiteral("fr"));
    const QString frenchLine =
        Bidi::compose(QStringLiteral("%1 × %2"), {QStringLiteral("5"), Bidi::isolate(arabicName)});
    // The mirrored case: the only letters are Arabic, yet the line keeps the French direction.
    EXPECT_FALSE(frenchLine.isRightToLeft()) << "\"5 × خبز\" reads from the left in French";
}

TEST(PhoneField, ReadsLeftToRightWithThePrefixFirstInBothLanguages)
{
    applyTheme();
    for (const char *language : {"ar", "fr"}) {
        LanguageColumn column(QString::fromLatin1(language));
        auto *layout = new QVBoxLayout(&column.column);
        KvTextField::Options options;
        options.keyboardType = KvKeyboardType::phone;
        options.prefix = QStringLiteral("+222");
        auto *field = new KvTextField(QStringLiteral("Tel"), options, &column.column);
        layout->addWidget(field);
        ASSERT_TRUE(column.show());
        field->setText(QStringLiteral("22334455"));
        QLineEdit *line = field->lineEdit();
        const QRect prefix = field->prefixLabel()->geometry();
        // The same left padding is expected in both languages, so the prefix must not move to the
        // right in Arabic.
        EXPECT_EQ(prefix.left(), KvTextField::prefixStartPadding) << language;
        QImage image = paintedImage(line);
        // Paints over the prefix so that the ink found next belongs to the digits alone; otherwise
        // the box would begin at the prefix. The painter is a temporary and finishes with this
        // statement, before the image is read. The prefix's geometry fits this image only while
        // both are measured from the same corner.
        QPainter(&image).fillRect(prefix, AppTheme::fieldFill());
        const QRect digits = colourBox(image, AppTheme::ink());
        ASSERT_FALSE(digits.isEmpty());
        EXPECT_GT(digits.left(), prefix.right()) << language << ": the digits follow the prefix";
        // Without this upper limit, digits aligned to the far right edge would pass the check
        // above as well.
        EXPECT_LT(digits.left() - prefix.right(), 40) << language << ": right after it, not at the far edge";
    }
}

// An icon with its label is one centred row, icon first in the reading order.
TEST(IconButtons, IconThenLabelCentredTogetherAndMirrored)
{
    applyTheme();
    // Differs from the text colour, so that icon and label can be measured apart in one image.
    const QColor iconColour = AppTheme::error();
    struct Case
    {
        const char *language;
        const char *text;
        const char *sheet; // a button's own style sheet, as the screens give them
    };
    // Each language is tried with the theme's look and with a button's own sheet, because a sheet
    // of its own must not undo the layout of icon and label.
    const Case cases[] = {
        {"ar", "تأكيد الاستلام", ""},
        {"fr", "Confirmer la réception", ""},
        {"ar", "تحويل إلى زبون تطبيق",
         "QPushButton { background: white; color: #1a1a1a; border: 1.5px solid"
         " #057f05; border-radius: 12px; padding: 0 8px; }"},
        {"fr", "Convertir", "QPushButton { background: white; color: #1a1a1a; padding: 0 8px; }"},
    };
    for (const Case &c : cases) {
        const QString language = QString::fromLatin1(c.language);
        LanguageColumn column(language);
        auto *layout = new QVBoxLayout(&column.column);
        auto *button = new QPushButton(QString::fromUtf8(c.text), &column.column);
        button->setStyleSheet(QString::fromLatin1(c.sheet));
        button->setIcon(MaterialIcon::icon(0xE5CA, 18, iconColour, iconColour));
        button->setIconSize(QSize(18, 18));
        button->setFixedWidth(kRtlWidth);
        layout->addWidget(button);
        auto *appButton = new AppButton(
            QString::fromUtf8(c.text), [] {}, {false, {}, 0xE5CA}, &column.column);
        appButton->setFixedWidth(kRtlWidth);
        layout->addWidget(appButton);
        ASSERT_TRUE(column.show());

        for (QPushButton *b : {button, static_cast<QPushButton *>(appButton)}) {
            const QImage image = paintedImage(b);
            const QColor glyph = b == button ? iconColour : AppTheme::ink();
            const QRect ink = colourBox(image, AppTheme::ink(), 120);
            const std::string name = std::string(c.language) + (b == button ? " plain " : " app ") + c.text;
            ASSERT_FALSE(ink.isEmpty()) << name;
            // The plain button has two colours, so its row is the union of both boxes. The app
            // button draws its icon in the ink colour, and one box already covers icon and label.
            const QRect all = b == button ? ink | colourBox(image, glyph, 60) : ink;
            EXPECT_LT(std::abs(all.center().x() - b->width() / 2), 10) << name << ": centred together";
            // With icon and label in one colour, the app button's two parts cannot be told apart,
            // so its test ends at the centring.
            if (b != button)
                continue;
            const QRect icon = colourBox(image, iconColour, 60);
            ASSERT_FALSE(icon.isEmpty()) << name;
            const bool rtl = language == u"ar";
            // Measured from label to icon in the reading direction. In Arabic, a label ending at
            // 230 and an icon starting at 238 give 8, which passes; an icon on the wrong side
            // gives a negative gap.
            const int gap = rtl ? icon.left() - ink.right() : ink.left() - icon.right();
            EXPECT_GT(gap, 0) << name << ": the icon leads in the reading order";
            EXPECT_LT(gap, 16) << name << ": beside its label";
        }
    }
}

} // namespace
