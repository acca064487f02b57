/*
 * Checks the basic widgets by behaviour, geometry and drawn pixels. Three tests stand alone
 * because they loop over layout directions; the remaining cases sit in one table, each a named
 * function that receives the column of a fresh window in its language. The helpers above the tests
 * find a colour's bounding box in an image, prepare field options and take a picture of a widget.
 * Clipboard, image cache and package information are shared by the whole process, so cases set
 * them up or compare against an earlier count.
 */
#include "core/config/app_config.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/app_logo.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/logo_header.h"
#include "presentation/widgets/common/made_in_tag.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "core/services/network_image_cache.h"
#include "core/services/package_info.h"
#include "presentation/widgets/common/pin_code_field.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/toggle_switch.h"
#include "presentation/widgets/common/user_avatar.h"
#include "wait.h"
#include "widget_test_support.h"

#include <kit/completer.h>
#include <kit/navigator_view.h>
#include <kit/registry.h>
#include <kit/router.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The bounding box of the pixels of `image` close to `color`.
QRect boxOf(const QImage &image, const QColor &color, int tolerance = 60)
{
    // Starts as a null rectangle, and uniting it with a pixel gives that pixel. When no pixel is
    // close enough it stays null, with width 0, which callers notice through their minimum width.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The differences of the three channels are added up: with a tolerance of 40, a pixel
            // off by 15, 15 and 10 still matches, one off by 15, 15 and 11 does not. This takes in
            // part of the softened edges of a glyph.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <=
                tolerance)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Shared by the French and the Arabic prefix cases, so both test the very same field apart from
// its label.
KvTextField::Options phoneOptions()
{
    KvTextField::Options options;
    options.textDirection = Qt::LeftToRight;
    options.prefix = QStringLiteral("+222");
    return options;
}

KvTextField::Options linesOptions(int lines)
{
    KvTextField::Options options;
    options.maxLines = lines;
    return options;
}

QImage render(QWidget *widget)
{
    // Handling one posted event can post another, such as a layout request after a polish, so a
    // few rounds run before the picture is taken.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    // The format without alpha lets pixels be compared by their red, green and blue alone.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The basic widgets, each case on its own widgets in a French or Arabic column.
TEST(BasicWidgets, TheSwitchKnobStaysInsideItsTrack)
{
    // Right to left mirrors the switch, so the knob is on the right exactly when "on" and "right
    // to left" differ: on in French, off in Arabic.
    const struct
    {
        bool on;
        Qt::LayoutDirection direction;
        bool knobAtRight;
    } cases[] = {{false, Qt::LeftToRight, false},
                 {true, Qt::LeftToRight, true},
                 {false, Qt::RightToLeft, true},
                 {true, Qt::RightToLeft, false}};
    for (const auto &c : cases) {
        ToggleSwitch toggle;
        toggle.setLayoutDirection(c.direction);
        toggle.setChecked(c.on);
        const QRectF track = toggle.trackRect();
        const QRectF knob = toggle.knobRect();
        // The containment is checked from the outside in: track within the widget, then knob
        // within the track, with a strict gap above and below.
        EXPECT_TRUE(QRectF(toggle.rect()).contains(track)) << c.on << c.direction;
        EXPECT_TRUE(track.contains(knob)) << c.on << c.direction;
        EXPECT_GT(knob.top(), track.top()) << c.on << c.direction;
        EXPECT_LT(knob.bottom(), track.bottom()) << c.on << c.direction;
        EXPECT_EQ(knob.center().x() > track.center().x(), c.knobAtRight) << c.on << c.direction;
    }
}

// The button must have no hover effect: the same pixel of its face is compared before and after
// the pointer moves onto it.
TEST(BasicWidgets, TheBackButtonLooksTheSameWhereverThePointerRests)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(480, 120);
        auto *bar = new BackHeader(QStringLiteral("Titre"), {}, &window);
        bar->setGeometry(0, 0, 480, bar->sizeHint().height());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QToolButton *back = bar->backButton();
        // A point inside the button's round face, clear of the chevron.
        const QPoint face(back->width() / 2, back->height() - 6);
        // Taken before the move, as the reference colour for a button the pointer has not been
        // sent to.
        const QColor away = back->grab().toImage().pixelColor(face);
        QTest::mouseMove(back, back->rect().center());
        // Enter events arrive through the event loop, so the second picture waits until the button
        // knows the pointer is on it; otherwise the test could pass without testing anything.
        ASSERT_TRUE(testsupport::waitFor([&] { return back->underMouse(); }));
        EXPECT_EQ(back->grab().toImage().pixelColor(face), away) << direction;
    }
}

// Three actions of 40 px are laid out in both directions; each must lie within the bar and none
// may overlap another.
TEST(BasicWidgets, TheBackHeadersActionsSitSideBySideInsideTheBar)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(480, 120);
        QList<QWidget *> actions;
        for (int i = 0; i < 3; ++i) {
            auto *button = new QToolButton;
            button->setIcon(MaterialIcon::icon(0xE838, 22, Qt::black, Qt::gray));
            button->setIconSize(QSize(22, 22));
            button->setFixedSize(40, 40);
            actions.append(button);
        }
        auto *bar = new BackHeader(QStringLiteral("Mariem Sidi"), actions, &window);
        bar->setGeometry(0, 0, 480, bar->sizeHint().height());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < actions.size(); ++i) {
            EXPECT_TRUE(bar->rect().contains(actions[i]->geometry())) << direction << " " << i;
            // Starting at i + 1 compares each pair once: (0,1), (0,2) and (1,2).
            for (int j = i + 1; j < actions.size(); ++j)
                EXPECT_FALSE(actions[i]->geometry().intersects(actions[j]->geometry())) << direction << " " << i;
        }
    }
}

// Runs the table below. An ASSERT inside a case's function leaves only that function, so the cases
// after it still run.
TEST(BasicWidgets, OneTable)
{
    applyTheme();
    struct Case
    {
        const char *what;
        const char *language;
        std::function<void(QWidget *column)> run;
    };
    const Case cases[] = {
        {"AppButton: loading is disabled and shows neither label nor icon", "fr",
         [](QWidget *column) {
             int presses = 0;
             AppButton::Options options;
             options.icon = MaterialIcon::lock;
             auto *button = new AppButton(
                 QStringLiteral("Valider"), [&presses] { ++presses; }, options, column);
             // Created after the column was shown, so the widget has to be shown explicitly; the
             // same holds for the widgets of the other cases.
             button->show();
             EXPECT_TRUE(button->isEnabled());
             EXPECT_EQ(button->text(), "Valider");
             EXPECT_FALSE(button->icon().isNull());
             QTest::mouseClick(button, Qt::LeftButton);
             EXPECT_EQ(presses, 1);

             // Loading takes the label and icon away and puts the spinner in their place. The
             // click that follows must leave the count at 1, and ending the loading state enables
             // the button again.
             button->setLoading(true);
             EXPECT_FALSE(button->isEnabled()) << "loading disables whatever the action";
             EXPECT_TRUE(button->text().isEmpty());
             EXPECT_TRUE(button->icon().isNull());
             EXPECT_TRUE(button->spinner()->isVisible());
             EXPECT_EQ(button->spinner()->size(), QSize(22, 22));
             QTest::mouseClick(button, Qt::LeftButton);
             EXPECT_EQ(presses, 1);

             button->setLoading(false);
             EXPECT_TRUE(button->isEnabled());
             EXPECT_FALSE(button->spinner()->isVisible());
             auto *idle = new AppButton(QStringLiteral("Sans action"), {}, column);
             EXPECT_FALSE(idle->isEnabled()) << "no action, no press";
         }},
        {"KvTextField: typed or pasted text is cleaned before the caller's formatter", "fr",
         [](QWidget *column) {
             // Records what the caller's formatter is handed, which shows that the field's own
             // cleaning has already run by then.
             QStringList seen;
             KvTextField::Options options;
             options.inputFormatters = {[&seen](const TextEditingValue &, const TextEditingValue &next) {
                 seen << next.text;
                 TextEditingValue upper = next;
                 upper.text = next.text.toUpper();
                 return upper;
             }};
             QStringList changes;
             options.onChanged = [&changes](const QString &text) { changes << text; };
             auto *field = new KvTextField(QStringLiteral("Nom"), options, column);
             field->show();
             // Three keys are typed, but '<' and '>' are cleaned away and leave the text as it
             // was. Only 'x' changes it, becoming "X", so exactly one change is reported.
             QTest::keyClicks(field->lineEdit(), QStringLiteral("<x>"));
             EXPECT_EQ(field->text(), "X");
             for (const QString &text : seen)
                 EXPECT_FALSE(text.contains(u'<') || text.contains(u'>')) << text.toStdString();
             EXPECT_EQ(changes, (QStringList{"X"})) << "edits that change nothing report nothing";

             field->setText({});
             // Cleaning drops the angle brackets and the control character but keeps the slash:
             // "<b>ab</b>" becomes "bab/b", and the formatter then turns it into "BAB/B".
             QGuiApplication::clipboard()->setText(QStringLiteral("<b>ab</b>\x01"));
             field->lineEdit()->setFocus();
             QTest::keyClick(field->lineEdit(), Qt::Key_V, Qt::ControlModifier);
             EXPECT_EQ(field->text(), "BAB/B");
             EXPECT_EQ(seen.last(), "bab/b");
         }},
        {"KvTextField: the 1001st character is refused and no counter shows", "fr",
         [](QWidget *column) {
             auto *field = new KvTextField(QStringLiteral("Note"), {}, column);
             field->show();
             // One short of the limit of 1000, so the typed 'b' fits as the last character and 'c'
             // is refused; the text then ends in "ab".
             field->setText(QString(999, u'a'));
             field->lineEdit()->end(false);
             QTest::keyClicks(field->lineEdit(), QStringLiteral("bc"));
             EXPECT_EQ(field->text().size(), 1000);
             EXPECT_EQ(field->text().right(2), "ab");

             field->setText({});
             // The order shows in the result: cutting first would count the two brackets and leave
             // 998 letters, while cleaning first leaves 1000.
             QGuiApplication::clipboard()->setText(QStringLiteral("<>") + QString(1500, u'z'));
             QTest::keyClick(field->lineEdit(), Qt::Key_V, Qt::ControlModifier);
             EXPECT_EQ(field->text(), QString(1000, u'z')) << "cleaned first, then cut";

             // Matches a counter such as "12 / 1000" as well as the bare limit, in whichever label
             // of the field it might appear.
             const QRegularExpression counter(QStringLiteral("\\d+\\s*/\\s*\\d+|1000"));
             for (const QLabel *label : field->findChildren<QLabel *>())
                 EXPECT_FALSE(counter.match(label->text()).hasMatch()) << label->text().toStdString();

             auto *notes = new KvTextField(QStringLiteral("Détails"), linesOptions(3), column);
             notes->show();
             notes->plainTextEdit()->setFocus();
             // The brackets go and the 'i' stays, so 999 of the 1200 letters fit beside it.
             QGuiApplication::clipboard()->setText(QStringLiteral("<i>") + QString(1200, u'y'));
             QTest::keyClick(notes->plainTextEdit(), Qt::Key_V, Qt::ControlModifier);
             EXPECT_EQ(notes->text(), QStringLiteral("i") + QString(999, u'y'))
                 << "several lines, same rules";
         }},
        {"KvTextField: the prefix keeps 12 on its left and 4 on its right (left to right)", "fr",
         [](QWidget *column) {
             auto *field = new KvTextField(QStringLiteral("Téléphone"), phoneOptions(), column);
             field->resize(400, field->sizeHint().height());
             field->show();
             QCoreApplication::sendPostedEvents();
             const QRect prefix = field->prefixLabel()->geometry();
             EXPECT_EQ(prefix.left(), 12);
             // QRect::right() is the last pixel inside, hence the + 1. With a prefix 40 wide at
             // 12, right() is 51, the text must start at 56, and the margin is therefore 40.
             EXPECT_EQ(16 + field->lineEdit()->textMargins().left(), prefix.right() + 1 + 4)
                 << "the text starts 4 after the prefix";
         }},
        {"KvTextField: the prefix keeps 12 on its left and 4 on its right (right to left)", "ar",
         [](QWidget *column) {
             KvTextField::Options options;
             options.prefix = QStringLiteral("@");
             auto *field = new KvTextField(QStringLiteral("الاسم"), options, column);
             field->resize(400, field->sizeHint().height());
             field->show();
             QCoreApplication::sendPostedEvents();
             QLineEdit *line = field->lineEdit();
             const QRect prefix = field->prefixLabel()->geometry();
             EXPECT_EQ(line->width() - (prefix.right() + 1), 4) << "at the start edge, the right";
             EXPECT_EQ(line->width() - 16 - line->textMargins().right(), prefix.left() - 12)
                 << "the text ends 12 before the prefix";
         }},
        {"KvTextField: a left-to-right field keeps its prefix on the left in Arabic too", "ar",
         [](QWidget *column) {
             auto *field = new KvTextField(QStringLiteral("الهاتف"), phoneOptions(), column);
             field->resize(400, field->sizeHint().height());
             field->show();
             QCoreApplication::sendPostedEvents();
             const QRect prefix = field->prefixLabel()->geometry();
             // The field's own direction wins over that of the column, so the numbers are those of
             // the French case.
             EXPECT_EQ(prefix.left(), 12) << "\"+222\" first, then the digits";
             EXPECT_EQ(16 + field->lineEdit()->textMargins().left(), prefix.right() + 1 + 4);
         }},
        {"UserAvatar: an empty address shows the fallback at half the diameter and asks for nothing", "fr",
         [](QWidget *column) {
             // The cache is one for the whole process and may have served other tests, so the
             // count is compared with its earlier value and not with 0.
             const int before = NetworkImageCache::instance().networkRequestCount();
             auto *avatar = new UserAvatar(QString(), 80, MaterialIcon::personOutline, column);
             avatar->show();
             EXPECT_EQ(avatar->image()->state(), NetworkImage::State::Empty);
             EXPECT_EQ(NetworkImageCache::instance().networkRequestCount(), before);
             // The person outline fills about two thirds of its em box: 40 px -> about 27 px.
             const QRect icon = boxOf(render(avatar), AppTheme::inkFaint(), 40);
             // The icon is drawn at 40 px, half the diameter of 80. The range leaves room for
             // differences in glyph drawing, but a missing icon (width 0) or one at full size
             // falls outside it.
             EXPECT_GE(icon.width(), 22);
             EXPECT_LE(icon.width(), 40);
             EXPECT_LT(std::abs(icon.center().x() - 40), 3);
         }},
        {"MadeInTag: three tags, then another, make one package-information query", "ar",
         [](QWidget *column) {
             int queries = 0;
             kit::Completer<std::optional<PackageInfo>> answer;
             // The replaced query stays pending until the completer answers, so the state before
             // the answer can be checked; it refers to local variables of this case.
             PackageInfo::setQueryForTests([&]() -> QCoro::Task<std::optional<PackageInfo>> {
                 ++queries;
                 co_return co_await answer.task();
             });
             QList<MadeInTag *> tags;
             for (int i = 0; i < 3; ++i) {
                 tags << new MadeInTag(column);
                 tags.last()->show();
             }
             // The tags shown while the first query is still running must wait for its answer
             // instead of asking again.
             EXPECT_EQ(queries, 1);
             for (MadeInTag *tag : tags)
                 EXPECT_FALSE(tag->versionLabel()->isVisible()) << "nothing until the answer";
             answer.complete(PackageInfo{QStringLiteral("2.3.4"), QStringLiteral("56")});
             for (MadeInTag *tag : tags) {
                 EXPECT_TRUE(tag->versionLabel()->isVisible());
                 EXPECT_EQ(tag->versionLabel()->text(), "v2.3.4 (56)");
                 // The version keeps its left-to-right order even in the Arabic column, so the
                 // build number stays after it.
                 EXPECT_EQ(tag->versionLabel()->layoutDirection(), Qt::LeftToRight);
             }
             // With the first three gone, the next tag can only show the version at once if the
             // answer is kept outside the tags.
             qDeleteAll(tags);
             auto *later = new MadeInTag(column);
             later->show();
             EXPECT_EQ(queries, 1) << "a screen opened later reuses the answer";
             EXPECT_EQ(later->versionLabel()->text(), "v2.3.4 (56)");
             EXPECT_EQ(later->creditButton()->text(), AppConfig::creditText());
             // Takes the test query out again before the variables it refers to go out of scope.
             PackageInfo::setQueryForTests({});
         }},
        {"BackHeader: on the only route the chevron does nothing; above another it pops", "fr",
         [](QWidget *column) {
             // A registry and router of its own keep the case away from the process-wide ones; the
             // router refers to the registry, so the registry is declared first.
             kit::Registry registry;
             kit::Router router(registry);
             auto screen = [](const QVariant &) {
                 auto *page = new QWidget;
                 auto *layout = new QVBoxLayout(page);
                 layout->addWidget(new BackHeader(QStringLiteral("Titre")));
                 layout->addStretch();
                 return page;
             };
             router.setPages({{"/a", screen, {}, {}}, {"/b", screen, {}, {}}});
             column->layout()->addWidget(router.view());
             router.offAllNamed("/a");
             // Looked up again at each use, because the screen on top, and with it the header,
             // changes with each navigation.
             auto header = [&] { return router.currentScreen()->findChild<BackHeader *>(); };
             // With "/a" alone on the stack there is nothing to go back to; the same click above
             // "/b" returns to "/a".
             QTest::mouseClick(header()->backButton(), Qt::LeftButton);
             EXPECT_EQ(router.stack(), (QStringList{"/a"}));
             router.toNamed("/b");
             QTest::mouseClick(header()->backButton(), Qt::LeftButton);
             EXPECT_EQ(router.stack(), (QStringList{"/a"}));
             auto *loose = new BackHeader(QStringLiteral("Hors navigation"), {}, column);
             QTest::mouseClick(loose->backButton(), Qt::LeftButton); // nothing to ask: no crash
             // The view was placed in the column, which outlives this function's router, so it is
             // deleted here while the router still exists.
             delete router.view();
             flushDeletes();
         }},
        {"PinCodeField: a paste keeps the first six digits and completes once", "fr",
         [](QWidget *column) {
             auto *pin = new PinCodeField(PinCodeStyle::plain(), true, column);
             pin->show();
             QSignalSpy completed(pin, &PinCodeField::completed);
             pin->setFocus();
             // Letters are skipped, not counted: the digits are 1, 2, 4, 5, 6, 7 and 8, of which
             // the first six stay and the 8 is dropped.
             QGuiApplication::clipboard()->setText(QStringLiteral("12a45678"));
             QTest::keyClick(pin, Qt::Key_V, Qt::ControlModifier);
             EXPECT_EQ(pin->text(), "124567");
             ASSERT_EQ(completed.count(), 1);
             EXPECT_EQ(completed.at(0).at(0).toString(), "124567");
             // A full field ignores further digits and does not report completion a second time.
             QTest::keyClicks(pin, QStringLiteral("9"));
             EXPECT_EQ(pin->text(), "124567");
             EXPECT_EQ(completed.count(), 1);
         }},
        {"PinCodeField: only digits are typed, backspace takes one back, the sixth completes", "fr",
         [](QWidget *column) {
             auto *pin = new PinCodeField(PinCodeStyle::filled(QSize(50, 56)), true, column);
             pin->show();
             QSignalSpy completed(pin, &PinCodeField::completed);
             // The letter, the blank and the hyphen are ignored one by one, leaving 123.
             QTest::keyClicks(pin, QStringLiteral("1a2 3-"));
             EXPECT_EQ(pin->text(), "123");
             typeText(pin, QStringLiteral("٤")); // an Arabic-Indic digit is not one of ours
             // Also proves that the Arabic-Indic digit was not taken: had it been, the backspace
             // would have removed it and left "123" instead of "12".
             QTest::keyClick(pin, Qt::Key_Backspace);
             EXPECT_EQ(pin->text(), "12");
             QTest::keyClicks(pin, QStringLiteral("3456"));
             EXPECT_EQ(pin->text(), "123456");
             EXPECT_EQ(completed.count(), 1);
             pin->clear();
             // Clearing first makes this a new, full PIN; setText still gives no signal, so code
             // that fills the field does not start a submission.
             pin->setText(QStringLiteral("654321"));
             EXPECT_EQ(completed.count(), 1) << "the program's own text is not a completion";
             // Neither assistive technology nor the input method may read the digits back from the
             // field.
             EXPECT_FALSE(pin->accessibleName().contains(QStringLiteral("654321")));
             EXPECT_TRUE(pin->inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty());
         }},
        {"LogoHeader: the app's own logo, rounded", "fr",
         [](QWidget *column) {
             ASSERT_FALSE(AppLogo::image().isNull()) << AppLogo::path().toStdString();
             auto *logo = new LogoHeader(96, column);
             // The logo of 96 is centred in a width of 200, so it starts at (200 - 96) / 2 = 52
             // and its middle is at (100, 48).
             logo->resize(200, 96);
             logo->show();
             const QImage picture = render(logo);
             const QColor centre = picture.pixelColor(100, 48);
             EXPECT_NE(centre, AppTheme::white().rgb()) << "the logo is drawn";
             // The pixel at (53, 1) lies in the logo's square but outside its rounded corner, so
             // the window colour must show through.
             EXPECT_EQ(picture.pixelColor(52 + 1, 1), column->palette().color(QPalette::Window))
                 << "the corner is cut";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LanguageColumn column(QString::fromLatin1(c.language));
        // Gives the column a layout, which the router case uses to place its view.
        new QVBoxLayout(&column.column);
        ASSERT_TRUE(column.show());
        c.run(&column.column);
        // Deletes what the case left for later deletion before the next column is built.
        flushDeletes();
    }
}

} // namespace
