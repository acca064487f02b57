/*
 * Checks small shared widgets and the text, box and page styles by acting on them as a user would
 * and by reading back their fonts, palettes and painted pixels. Tests that need focus or a live
 * window put the widget in a Desk, whose field holds the focus first, so that a Tab from it
 * reaches the widget. Painted colours are read from a grabbed image and compared exactly with the
 * theme's colours, so sample points are chosen away from text, glyphs and softened edges. Most
 * tests are tables of cases, with new widgets built for each case so that no state carries over.
 */
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/section_title.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/toggle_switch.h"
#include "widget_test_support.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// A shown window holding a field (to take the focus first) and `widget`.
struct Desk
{
    // Adding the widget to the layout makes the window its parent and owner, so callers pass one
    // made with new and never delete it. The theme is applied before the window is shown, so the
    // widgets are polished with it.
    explicit Desk(QWidget *widget)
    {
        applyTheme();
        window.resize(480, 200);
        auto *column = new QVBoxLayout(&window);
        field = new QLineEdit;
        column->addWidget(field);
        column->addWidget(widget);
        column->addStretch(1);
        window.show();
        // Kept as a flag because a gtest ASSERT cannot be used in a constructor. Each test asserts
        // it before acting, since focus and clicks mean little in a window that never appeared.
        ok = QTest::qWaitForWindowExposed(&window);
        window.activateWindow();
        field->setFocus();
    }

    QWidget window;
    QLineEdit *field = nullptr;
    bool ok = false;
};

// Delivers queued events first, so a pending restyle or layout is done before the widget is drawn.
// The point is in image pixels, which match widget coordinates at a device pixel ratio of 1.
QColor pixel(QWidget *widget, QPoint at)
{
    QCoreApplication::sendPostedEvents();
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

TEST(SmallWidgets, ATapSurfaceIsTappedByTheMouseAndByTheKeyboard)
{
    const struct
    {
        const char *name;
        std::function<void(TapSurface *, QLineEdit *)> act;
        // Expected count for both the callback and the signal.
        int taps;
    } cases[] = {
        {"left click", [](TapSurface *s, QLineEdit *) { QTest::mouseClick(s, Qt::LeftButton); }, 1},
        {"right click", [](TapSurface *s, QLineEdit *) { QTest::mouseClick(s, Qt::RightButton); }, 0},
        {"pressed inside, released outside",
         [](TapSurface *s, QLineEdit *) {
             QTest::mousePress(s, Qt::LeftButton, {}, QPoint(5, 5));
             // QTest hands the release to the surface itself even though the point is left of it
             // and below it. The surface therefore has to look at the position to decide that this
             // is not a tap.
             QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(-20, s->height() + 20));
         },
         0},
        {"tab then enter",
         [](TapSurface *s, QLineEdit *f) {
             QTest::keyClick(f, Qt::Key_Tab);
             // An ASSERT in a lambda leaves the lambda only. The test goes on, and the tap counts
             // below then fail as well.
             ASSERT_TRUE(s->hasFocus());
             QTest::keyClick(s, Qt::Key_Return);
         },
         1},
        {"tab then keypad enter",
         [](TapSurface *s, QLineEdit *f) {
             QTest::keyClick(f, Qt::Key_Tab);
             // The keypad's Enter has its own key code, distinct from Key_Return, so it needs its
             // own case.
             QTest::keyClick(s, Qt::Key_Enter, Qt::KeypadModifier);
         },
         1},
        {"tab then space",
         [](TapSurface *s, QLineEdit *f) {
             QTest::keyClick(f, Qt::Key_Tab);
             QTest::keyClick(s, Qt::Key_Space);
         },
         1},
        {"tab then a letter",
         [](TapSurface *s, QLineEdit *f) {
             QTest::keyClick(f, Qt::Key_Tab);
             QTest::keyClick(s, Qt::Key_A);
         },
         0},
        {"enter in the field before it",
         [](TapSurface *, QLineEdit *f) { QTest::keyClick(f, Qt::Key_Return); }, 0},
    };
    for (const auto &c : cases) {
        int called = 0;
        // The callback holds a reference to this round's counter. The surface dies with the desk,
        // which is declared later and so goes before the counter.
        auto *surface = new TapSurface([&called] { ++called; });
        surface->setFixedHeight(48);
        surface->setLayout(new QHBoxLayout);
        surface->layout()->addWidget(new QLabel(QStringLiteral("Ligne")));
        QSignalSpy tapped(surface, &TapSurface::tapped);
        Desk desk(surface);
        ASSERT_TRUE(desk.ok);
        c.act(surface, desk.field);
        EXPECT_EQ(called, c.taps) << c.name;
        // One tap must reach both listeners exactly once: the callback given to the constructor
        // and the signal.
        EXPECT_EQ(tapped.count(), c.taps) << c.name;
    }
}

// Complements the Tab cases above: the surface accepts focus from the keyboard but must not take
// it from the field on a click.
TEST(SmallWidgets, AClickOnATapSurfaceLeavesTheFocusWhereItWas)
{
    auto *surface = new TapSurface;
    surface->setFixedHeight(48);
    Desk desk(surface);
    ASSERT_TRUE(desk.ok);
    ASSERT_TRUE(desk.field->hasFocus());
    QTest::mouseClick(surface, Qt::LeftButton);
    EXPECT_TRUE(desk.field->hasFocus());
}

// Runs 3 activations x 2 moving modes x 2 looks, 12 new switches in all. Each activation must emit
// clicked once in both modes, while the checked state follows only when setMovesOnClick is true.
TEST(SmallWidgets, ASwitchAnswersClicksEnterAndSpaceAndMovesOnlyWhenTold)
{
    const struct
    {
        const char *name;
        std::function<void(ToggleSwitch *, QLineEdit *)> act;
    } activations[] = {
        {"click", [](ToggleSwitch *s, QLineEdit *) { QTest::mouseClick(s, Qt::LeftButton); }},
        {"tab then space",
         [](ToggleSwitch *s, QLineEdit *f) {
             QTest::keyClick(f, Qt::Key_Tab);
             ASSERT_TRUE(s->hasFocus());
             QTest::keyClick(s, Qt::Key_Space);
         }},
        {"tab then enter",
         [](ToggleSwitch *s, QLineEdit *f) {
             QTest::keyClick(f, Qt::Key_Tab);
             QTest::keyClick(s, Qt::Key_Return);
         }},
    };
    for (const auto &a : activations) {
        for (const bool moves : {false, true}) {
            for (const ToggleSwitch::Look look : {ToggleSwitch::Look::setting, ToggleSwitch::Look::status}) {
                auto *toggle = new ToggleSwitch(look);
                toggle->setMovesOnClick(moves);
                QSignalSpy clicked(toggle, &QAbstractButton::clicked);
                Desk desk(toggle);
                ASSERT_TRUE(desk.ok);
                a.act(toggle, desk.field);
                EXPECT_EQ(clicked.count(), 1) << a.name << moves;
                // A new switch starts off, so after one activation its state equals the flag: on
                // if it moves by itself, still off if it leaves the change to its owner.
                EXPECT_EQ(toggle->isChecked(), moves) << a.name << moves;
            }
        }
    }
}

// Paints each look in both states. The switch is never shown: grab() renders it without a window,
// at the size it gave itself.
TEST(SmallWidgets, EachSwitchLookPaintsItsOwnColours)
{
    const struct
    {
        ToggleSwitch::Look look;
        bool on;
        QColor track;
        QSize size;
    } cases[] = {
        {ToggleSwitch::Look::setting, true, AppTheme::accentStrong(), QSize(46, 26)},
        {ToggleSwitch::Look::setting, false, AppTheme::outline(), QSize(46, 26)},
        {ToggleSwitch::Look::status, true, AppTheme::success(), QSize(48, 28)},
        {ToggleSwitch::Look::status, false, AppTheme::inkFaint(), QSize(48, 28)},
    };
    for (const auto &c : cases) {
        ToggleSwitch toggle(c.look);
        toggle.setChecked(c.on);
        EXPECT_EQ(toggle.size(), c.size);
        // The track is sampled half its height in from the end opposite the knob, past the rounded
        // end and clear of the knob. For a track 26 px high starting at x = 0, the sample for an
        // "on" switch is at x = 13; for "off" it is 13 px before the right edge.
        const QRectF track = toggle.trackRect();
        const QRectF knob = toggle.knobRect();
        EXPECT_TRUE(track.contains(knob));
        // On the track, on the side away from the knob.
        const QPoint clear(int(c.on ? track.left() + track.height() / 2 : track.right() - track.height() / 2),
                           int(track.center().y()));
        EXPECT_EQ(pixel(&toggle, clear), c.track) << int(c.look) << c.on;
        EXPECT_EQ(pixel(&toggle, knob.center().toPoint()), AppTheme::white()) << int(c.look) << c.on;
    }
}

TEST(SmallWidgets, TextLooksBySizeWeightAndToneOutrankTheSheetsTypeRules)
{
    const struct
    {
        TextSize size;
        // Empty means the overload without a weight is called, which must leave the weight to the
        // style sheet.
        std::optional<TextWeight> weight;
        TextTone tone;
        int pixelSize;
        int fontWeight;
    } cases[] = {
        {TextSize::note, TextWeight::bold, TextTone::error, 13, 700},
        {TextSize::caption, std::nullopt, TextTone::inkFaint, 11, 700}, // the bar's bold stays
        {TextSize::hero, TextWeight::regular, TextTone::success, 28, 400},
    };
    for (const auto &c : cases) {
        applyTheme();
        // Inside an app bar, whose labels the sheet makes 18-px bold ink.
        QFrame bar;
        // Set before the label is polished, because the sheet picks its app bar rule by this
        // property. Set later, the label would need polishing again for the rule to compete.
        bar.setProperty("variant", QStringLiteral("appBar"));
        auto *label = new QLabel(QStringLiteral("Texte"), &bar);
        if (c.weight)
            AppStyle::setText(label, c.size, *c.weight, c.tone);
        else
            AppStyle::setText(label, c.size, c.tone);
        // Applies the sheet without showing anything; until then font() and palette() do not
        // reflect it. The caption case then gives 11 px from the call and 700 from the sheet,
        // where the sheet alone would give 18 px.
        label->ensurePolished();
        EXPECT_EQ(label->font().pixelSize(), c.pixelSize);
        EXPECT_EQ(label->font().weight(), c.fontWeight);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), AppStyle::color(c.tone));
    }
}

// Showing the window polishes the label, so the later calls must refresh an already resolved
// style. The palette is read straight after each call, with no event loop in between, so the
// refresh has to be immediate.
TEST(SmallWidgets, ALookChangedAfterPolishIsRedrawnInTheNewTone)
{
    applyTheme();
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Ouvert"), &window);
    AppStyle::setText(label, TextSize::lead, TextWeight::bold, TextTone::success);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), AppTheme::success());
    AppStyle::setText(label, TextSize::lead, TextWeight::bold, TextTone::shopClosedInk);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), AppTheme::shopClosedInk());
    AppStyle::setTextTone(label, TextTone::ink);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), AppTheme::ink());
    // Changing the tone alone keeps the size set earlier by TextSize::lead.
    EXPECT_EQ(label->font().pixelSize(), 16);
}

// Places each box over a red window of the same size, so a red pixel in the grab means the box
// left that spot unpainted.
TEST(SmallWidgets, ABoxPaintsItsFillCornersAndOutline)
{
    const struct
    {
        BoxFill fill;
        int radius;
        BoxBorder border;
        BoxCorners corners;
        QColor fillColour;
    } cases[] = {
        {BoxFill::surface, 12, BoxBorder::none, BoxCorners::all, AppTheme::surface()},
        {BoxFill::fieldFill, 16, BoxBorder::outline, BoxCorners::all, AppTheme::fieldFill()},
        {BoxFill::white, 0, BoxBorder::outlineTop, BoxCorners::all, AppTheme::white()},
        {BoxFill::creditOffer, 20, BoxBorder::none, BoxCorners::top, AppTheme::creditOfferFill()},
    };
    for (const auto &c : cases) {
        applyTheme();
        QWidget window;
        window.setAttribute(Qt::WA_StyledBackground);
        // The id selector limits the red to the window. A bare background rule would cascade to
        // the box and hide what the corner checks look for.
        window.setStyleSheet(QStringLiteral("QWidget#under { background: #ff0000; }"));
        window.setObjectName(QStringLiteral("under"));
        window.resize(200, 100);
        auto *box = new QFrame(&window);
        box->setGeometry(0, 0, 200, 100);
        AppStyle::setBox(box, c.fill, c.radius, c.border, c.corners);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grab().toImage();
        EXPECT_EQ(image.pixelColor(100, 50), c.fillColour) << c.radius;
        // Middle of the top row: both border kinds draw the outline here, and a box without a
        // border shows its fill.
        const QColor top = image.pixelColor(100, 0);
        EXPECT_EQ(top, c.border == BoxBorder::none ? c.fillColour : AppTheme::outline()) << c.radius;
        // Middle of the last row, 99 in a box 100 high. Only the full outline reaches it, so the
        // outlineTop case has outline above and white here.
        const QColor bottomSide = image.pixelColor(100, 99);
        EXPECT_EQ(bottomSide, c.border == BoxBorder::outline ? AppTheme::outline() : c.fillColour)
            << c.radius;
        // A rounded corner shows what lies under the box.
        EXPECT_EQ(image.pixelColor(0, 0) == QColor(Qt::red), c.radius > 0) << c.radius;
        // The corner pixel can be compared exactly because it is wholly outside the curve: with
        // radius 12 its nearest point to the arc's centre is about 15.6 px away. The creditOffer
        // case rounds the top only, so red shows at (0, 0) but not here.
        EXPECT_EQ(image.pixelColor(0, 99) == QColor(Qt::red), c.radius > 0 && c.corners == BoxCorners::all)
            << c.radius;
    }
}

// Reads two points: (2, 2) near the edge, on the page's own margin, and (150, 150) in the middle,
// inside the scroll area. With lists, the 50 x 50 content does not reach the middle, so the
// viewport's ground is seen; with scrolled, the content covers it and must show the ground itself.
TEST(SmallWidgets, APageGroundsItsListsAndTheirContents)
{
    for (const PageParts parts : {PageParts::lists, PageParts::scrolled}) {
        applyTheme();
        QWidget page;
        page.setAttribute(Qt::WA_StyledBackground);
        AppStyle::setPage(&page, PageFill::surface, parts);
        page.resize(300, 300);
        auto *column = new QVBoxLayout(&page);
        auto *scroll = new QScrollArea;
        auto *content = new QWidget;
        if (parts == PageParts::lists) {
            // The lists' own rows paint themselves: the ground shows around them.
            content->resize(50, 50);
        } else {
            // Stretches the content to fill the viewport, which puts it under the middle sample.
            scroll->setWidgetResizable(true);
            content->setMinimumHeight(100);
        }
        scroll->setWidget(content);
        column->addWidget(scroll);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const QImage image = page.grab().toImage();
        EXPECT_EQ(image.pixelColor(2, 2), AppTheme::surface());
        EXPECT_EQ(image.pixelColor(150, 150), AppTheme::surface()) << int(parts);
    }
}

TEST(SmallWidgets, AnIconButtonHasNoFaceAndItsGlyphGoesFaintWhenDisabled)
{
    auto *button = new IconButton(0xE5CD, 22, AppTheme::error(), QStringLiteral("close"));
    button->setFixedSize(36, 36);
    Desk desk(button);
    ASSERT_TRUE(desk.ok);
    EXPECT_EQ(button->objectName(), QStringLiteral("close"));
    EXPECT_EQ(button->iconSize(), QSize(22, 22));
    // Looks for one pixel of exactly this colour anywhere. Glyph edges are blended and the glyph's
    // position is not fixed by the test, so a single fully covered pixel is enough.
    const auto holds = [](const QImage &image, const QColor &colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    const QImage enabled = button->grab().toImage();
    // Near the corner, away from the glyph, alpha 0 shows that no face was drawn.
    EXPECT_EQ(enabled.pixelColor(1, 1).alpha(), 0);
    EXPECT_TRUE(holds(enabled, AppTheme::error()));
    // Hovering must not bring a face either.
    QTest::mouseMove(button, button->rect().center());
    EXPECT_EQ(pixel(button, QPoint(1, 1)).alpha(), 0);
    QSignalSpy clicked(button, &QToolButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    button->setEnabled(false);
    const QImage disabled = button->grab().toImage();
    // Both checks are needed: the old colour is gone from the whole image, and the faint one has
    // replaced it rather than the glyph vanishing.
    EXPECT_FALSE(holds(disabled, AppTheme::error()));
    EXPECT_TRUE(holds(disabled, AppTheme::inkFaint()));
}

// Both chips carry the same text, so a difference in height can come only from the option size.
TEST(SmallWidgets, AnOptionChipIsFilledWhenChosenAndTheCompactOneIsShorter)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    QPushButton *regular = ChipRow::optionChip(QStringLiteral("Tout"));
    QPushButton *compact = ChipRow::optionChip(QStringLiteral("Tout"), ChipRow::OptionSize::compact);
    row->addWidget(regular);
    row->addWidget(compact);
    Desk desk(box);
    ASSERT_TRUE(desk.ok);
    EXPECT_TRUE(regular->isCheckable());
    EXPECT_LT(compact->sizeHint().height(), regular->sizeHint().height());
    // Three pixels below the top edge at mid-width: inside the fill but above the text. The same
    // point turns from white to the accent colour after the click.
    EXPECT_EQ(pixel(regular, QPoint(regular->width() / 2, 3)), AppTheme::white());
    QTest::mouseClick(regular, Qt::LeftButton);
    EXPECT_TRUE(regular->isChecked());
    EXPECT_EQ(pixel(regular, QPoint(regular->width() / 2, 3)), AppTheme::accent());
    EXPECT_EQ(regular->font().weight(), 700);
}

// An empty topic means no help mark. The titles are never shown, so their labels are polished by
// hand before the fonts are read.
TEST(SmallWidgets, ASectionTitleCarriesItsHelpMarkOnlyWhenGivenATopic)
{
    applyTheme();
    SectionTitle plain(QStringLiteral("Clients"), QString(), TextSize::subtitle);
    SectionTitle helped(QStringLiteral("Clients"), QStringLiteral("shop_reports"), TextSize::lead);
    plain.ensurePolished();
    plain.label()->ensurePolished();
    helped.label()->ensurePolished();
    EXPECT_TRUE(plain.findChildren<HelpMark *>().isEmpty());
    EXPECT_EQ(helped.findChildren<HelpMark *>().size(), 1);
    EXPECT_EQ(plain.label()->font().pixelSize(), 17);
    EXPECT_EQ(helped.label()->font().pixelSize(), 16);
    EXPECT_EQ(helped.label()->font().weight(), 700);
}
