/*
 * Drives the photo picker widget with real mouse clicks and checks what it paints, what it fetches
 * and what it hands back. A fake file dialog is installed in place of the platform's, so a test
 * sets the answer first, clicks through the source sheet and then reads which sources were asked
 * for. The overlay and the image cache are process-wide singletons, so tests compare request
 * counts with a starting value and detach the overlay's host before the column it points to is
 * destroyed.
 */
#include "core/services/network_image_cache.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "test_environment.h"
#include "widget_test_support.h"

#include <kit/overlay.h>

#include "korvani/platform.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Stands in for the platform dialog: `pickImage` logs the requested source and returns the preset
// `answer`, where `nullopt` plays a cancelled picker. The other two calls just report that nothing
// was chosen.
class FakeFileDialog : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource source,
                                                  platform::ImagePickOptions) override
    {
        // Logged before the answer is returned, so a cancelled pick still leaves its source in the
        // list.
        sources.push_back(source);
        co_return std::optional<QString>(answer); // a copy: the fake answers every call
    }
    // A std::vector: Qt compares two empty lists of plain values with memcmp on null pointers.
    std::vector<platform::ImageSource> sources;
    std::optional<QString> answer;
};

// Writes a 64 x 64 picture of one colour and hands the path back, so the call can initialise a
// variable directly. The format follows the extension in `path`.
QString writeImage(const QString &path, const QColor &color)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

class PhotoPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme();
        ASSERT_TRUE(files.isValid());
        platform::install<platform::FileDialog>(dialog);
    }
    // The sheet goes first, while the test environment is still in place; a test that an ASSERT
    // cut short may have left one open.
    void TearDown() override
    {
        kit::Overlay::instance().closeTop();
        environment.restore();
        flushDeletes();
    }
    QString path(const char *name) const { return files.filePath(QString::fromLatin1(name)); }
    QPushButton *sourceRow(QWidget *column, const char *name)
    {
        return column->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    QTemporaryDir files;
    // The same object is handed to `platform::install`, so changing `answer` or reading `sources`
    // here acts on the dialog the widget reaches.
    std::shared_ptr<FakeFileDialog> dialog = std::make_shared<FakeFileDialog>();
};

TEST_F(PhotoPickerTest, TheFileBeatsTheAddressAndNeitherShowsThePerson)
{
    LanguageColumn column(QStringLiteral("ar"), 300);
    ASSERT_TRUE(column.show());
    // The cache outlives a single test, so the check below compares with this count instead of
    // with zero.
    const int before = NetworkImageCache::instance().networkRequestCount();
    const QString red = writeImage(path("red.png"), Qt::red);
    auto *both =
        new PhotoPicker(nullptr, red, QStringLiteral("http://127.0.0.1:9/photo.png"), {}, 96, &column.column);
    auto *none = new PhotoPicker(nullptr, QString(), QString(), {}, 96, &column.column);
    both->move(20, 20);
    none->move(160, 20);
    both->show();
    none->show();
    EXPECT_EQ(both->networkImage()->state(), NetworkImage::State::Empty) << "the photo is not even fetched";
    EXPECT_EQ(NetworkImageCache::instance().networkRequestCount(), before);
    // The point (40, 40) lies well inside the 96-wide circle, whose centre is (48, 48), so a red
    // pixel there must come from the file.
    EXPECT_EQ(both->grab().toImage().pixelColor(40, 40), QColor(Qt::red));

    // The person outline, grey, about two thirds of half the diameter wide.
    const QImage empty = none->grab().toImage();
    // Counts pixels on row 40 whose red and green both lie within 29 of 0x88, that is from 107 to
    // 165. At least five are needed, which leaves room for antialiasing and small changes to the
    // glyph.
    int grey = 0;
    for (int x = 0; x < 96; ++x) {
        const QColor c = empty.pixelColor(x, 40);
        grey += std::abs(c.red() - 0x88) < 30 && std::abs(c.green() - 0x88) < 30 ? 1 : 0;
    }
    EXPECT_GT(grey, 4);
    saveShot(&column.column, QStringLiteral("photo_picker_ar"));
}

// A form may show another sign than the person (a product's form shows a product); an address
// that cannot be loaded leaves the plain circle, without the broken-picture sign.
TEST_F(PhotoPickerTest, TheSignWithoutAPictureIsTheFormsAndABrokenAddressLeavesThePlainCircle)
{
    LanguageColumn column(QStringLiteral("fr"), 300);
    ASSERT_TRUE(column.show());
    auto *person = new PhotoPicker(nullptr, QString(), QString(), {}, 100, &column.column);
    auto *product = new PhotoPicker(nullptr, QString(), QString(), {}, 100, &column.column);
    product->setFallbackGlyph(MaterialIcon::inventory2);
    // A loopback address whose load is expected to fail, so the test depends on no outside
    // network.
    auto *broken = new PhotoPicker(nullptr, QString(), QStringLiteral("http://127.0.0.1:9/photo.png"), {},
                                   100, &column.column);
    person->move(10, 10);
    product->move(130, 10);
    broken->move(250, 10);
    person->show();
    product->show();
    broken->show();
    EXPECT_EQ(person->fallbackGlyph(), MaterialIcon::personOutline);
    EXPECT_EQ(product->fallbackGlyph(), MaterialIcon::inventory2);
    // The drawn sign is the product's, not the person.
    const QImage drawn = product->grab().toImage().copy(25, 25, 50, 50);
    // Compares just the middle 50 x 50 of the 100-wide widgets, so a difference has to come from
    // the sign and not from the rim.
    EXPECT_NE(drawn, person->grab().toImage().copy(25, 25, 50, 50));
    NetworkImage *address = broken->networkImage();
    // The load fails asynchronously, so the event loop has to run until the state changes; ten
    // seconds is the upper limit, not a fixed delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return address->state() == NetworkImage::State::Failed; }, 10000));
    EXPECT_EQ(broken->networkImage()->findChild<QWidget *>(QStringLiteral("imageBroken")), nullptr);
    saveShot(&column.column, QStringLiteral("photo_picker_signs_fr"));
}

TEST_F(PhotoPickerTest, APickGoesToTheFormAndEveryFailureIsSilent)
{
    QFile big(path("big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 5 MiB is 5 x 1024 x 1024 = 5242880 bytes, so this file is one byte past it.
    big.write(QByteArray(5242881, 'x'));
    big.close();
    QFile gif(path("anim.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write("GIF89a");
    gif.close();
    const QString good = writeImage(path("good.png"), Qt::blue);

    // One run through the sheet: `row` is the object name of the button to click, `file` the
    // dialog's answer, and `asked` the sources the dialog must have seen by the end.
    struct Case
    {
        const char *what;
        const char *row; // nullptr: the sheet is dismissed by a tap outside
        std::optional<QString> file;
        bool picked;
        std::vector<platform::ImageSource> asked;
    };
    // The dismissed case keeps a good file as its answer, so a dialog opened by mistake would show
    // up both in `asked` and in the picked list.
    const Case cases[] = {
        {"gallery, a good picture", "sourceGallery", good, true, {platform::ImageSource::Gallery}},
        {"camera", "sourceCamera", good, true, {platform::ImageSource::Camera}},
        {"a .gif", "sourceGallery", path("anim.gif"), false, {platform::ImageSource::Gallery}},
        {"over 5 MiB", "sourceGallery", path("big.png"), false, {platform::ImageSource::Gallery}},
        {"picker cancelled", "sourceGallery", std::nullopt, false, {platform::ImageSource::Gallery}},
        {"sheet dismissed", nullptr, good, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LanguageColumn column(QStringLiteral("fr"), 600);
        kit::Overlay::instance().setHost(&column.column);
        ASSERT_TRUE(column.show());
        // The fixture's dialog is shared by the passes of this loop, so the sources of the
        // previous case must be dropped.
        dialog->sources.clear();
        dialog->answer = c.file;
        QStringList picked;
        auto *picker = new PhotoPicker(
            nullptr, QString(), QString(), [&picked](const QString &file) { picked << file; }, 96,
            &column.column);
        picker->show();
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(48, 48));
        ASSERT_EQ(kit::Overlay::instance().openCount(), 1) << "the source sheet";
        // The rows are dereferenced just below, so a missing camera row has to end the test here
        // rather than crash it.
        ASSERT_NE(sourceRow(&column.column, "sourceCamera"), nullptr);
        EXPECT_EQ(sourceRow(&column.column, "sourceCamera")->accessibleName(), "Camera");
        EXPECT_EQ(sourceRow(&column.column, "sourceGallery")->accessibleName(), "Gallery");
        if (c.row) {
            QTest::mouseClick(sourceRow(&column.column, c.row), Qt::LeftButton);
        } else {
            // The row's sheet, then the layer that holds it.
            QWidget *layer = sourceRow(&column.column, "sourceCamera")->parentWidget()->parentWidget();
            // A point near the layer's corner, away from the sheet, counts as the tap outside.
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(10, 10));
        }
        // Nothing waits between the click and these checks. The fake dialog answers without
        // suspending, so the whole pick has to finish within the click; a fake that suspended
        // would need a wait here.
        EXPECT_EQ(dialog->sources, c.asked);
        EXPECT_EQ(picked.size(), c.picked ? 1 : 0);
        if (c.picked)
            EXPECT_TRUE(QFile::exists(picked.first()));
        EXPECT_EQ(kit::Overlay::instance().openCount(), 0);
        EXPECT_EQ(kit::Overlay::instance().currentMessageBar(), nullptr) << "no message";
        EXPECT_EQ(kit::Overlay::instance().waitingMessageBars(), 0);
        // The host is a local of this pass, so it is detached before `column` goes out of scope.
        kit::Overlay::instance().setHost(nullptr);
        flushDeletes();
    }
}

TEST_F(PhotoPickerTest, TheSourceSheetInBothLanguages)
{
    for (const char *language : {"ar", "fr"}) {
        LanguageColumn column(QString::fromLatin1(language), 600);
        kit::Overlay::instance().setHost(&column.column);
        ASSERT_TRUE(column.show());
        auto *picker = new PhotoPicker(nullptr, QString(), QString(), {}, 96, &column.column);
        picker->move(192, 40);
        picker->show();
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(48, 48));
        ASSERT_EQ(kit::Overlay::instance().openCount(), 1);
        // The language is part of the name, so the second pass does not overwrite the first
        // picture.
        saveShot(&column.column, QStringLiteral("photo_source_sheet_") + QString::fromLatin1(language));
        // Closed while the host is still set; the next pass then starts with no open sheet and its
        // count of one holds.
        kit::Overlay::instance().closeTop();
        kit::Overlay::instance().setHost(nullptr);
        flushDeletes();
    }
}

} // namespace
