// Pictures in every format Qt reads, through each place that decodes or scales one: the decoder
// itself, a downloaded picture (the stock list's and product form's), a file shown in the photo
// picker and a picked file as it is stored. Each shows the colours of its two halves.
#include "core/services/network_image_cache.h"
#include "data/services/storage_service.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/widgets/common/network_image.h"
#include "scripted_server.h"
#include "task_wait.h"
#include "test_environment.h"
#include "widget_test_support.h"

#include "data/backend/supabase_service.h"
#include "korvani/picture.h"
#include "korvani/platform.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

namespace picturetest {
namespace {

using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::ScriptedServer;

constexpr int kWidth = 1040; // past the stored side, so storing scales it too
// Together with the width this gives 4:3. Half the width is 520 pixels, a multiple of 8, so even
// at one bit per pixel the halves meet on a byte boundary.
constexpr int kHeight = 780;

// The checksum PNG requires after each chunk: the reflected CRC-32, started with all bits set and
// inverted at the end. A decoder that checks it would reject a chunk whose value is wrong.
quint32 crc32(const QByteArray &bytes)
{
    // Built once, on the first call. Entry n holds the result of eight shift steps on n, which
    // lets the loop below take a whole byte at a time.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// PNG stores its integers with the highest byte first, whatever the host's order: 1040 becomes 00
// 00 04 10.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the data alone, while the checksum covers the type and the data. For the empty
// IEND chunk the length is therefore 0 and the checksum is taken over the four letters.
QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

// Channel samples of a pixel (grey; grey, alpha; palette index; RGB; RGBA), by its half.
using Samples = QList<quint16>;

// A PNG written by hand: Qt's own writer never makes 2- or 4-bit palettes or 16-bit grey.
QByteArray png(int depth, int colourType, const Samples &left, const Samples &right,
               const QList<QRgb> &palette = {}, const QByteArray &transparency = {})
{
    QByteArray header = bigEndian(kWidth) + bigEndian(kHeight);
    // The three zero bytes select the standard compression, the standard filter method and no
    // interlacing, which is the row layout written below.
    header.append(char(depth)).append(char(colourType)).append(3, '\0');
    QByteArray rows;
    for (int y = 0; y < kHeight; ++y) {
        rows.append('\0'); // no filter
        // The bit buffer starts afresh on each row, because a PNG row begins on a byte boundary.
        quint32 bits = 0;
        int pending = 0;
        for (int x = 0; x < kWidth; ++x) {
            for (const quint16 sample : (x < kWidth / 2 ? left : right)) {
                // Sixteen-bit samples go out high byte first and bypass the bit buffer.
                if (depth == 16) {
                    rows.append(char(sample >> 8)).append(char(sample & 0xff));
                    continue;
                }
                // Earlier samples end up in the higher bits: at depth 4, two samples of 9 give
                // 0x99. Nothing is masked, so a sample must fit its depth or it would spill into
                // its neighbour. At depth 8 the byte is full after one sample.
                bits = (bits << depth) | sample;
                pending += depth;
                if (pending == 8) {
                    rows.append(char(bits));
                    bits = 0;
                    pending = 0;
                }
            }
        }
        // Pads a part-filled last byte on the right. At the present width the 1-, 2- and 4-bit
        // rows take exactly 130, 260 and 520 bytes, so this matters only if the width changes.
        if (pending > 0)
            rows.append(char(bits << (8 - pending)));
    }
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out += chunk("IHDR", header);
    // PNG wants the palette before the transparency and both before the pixel data, so the order
    // of these blocks must stay.
    if (!palette.isEmpty()) {
        QByteArray entries;
        for (const QRgb colour : palette)
            entries.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
        out += chunk("PLTE", entries);
    }
    // For a palette picture this holds one alpha byte per entry, starting at entry 0; entries past
    // its end count as opaque.
    if (!transparency.isEmpty())
        out += chunk("tRNS", transparency);
    out += chunk("IDAT", qCompress(rows, 9).mid(4)); // qCompress puts the length before the zlib stream
    out += chunk("IEND", {});
    return out;
}

// A palette of 2^depth grey-blue entries with the two colours used at `a` and `b`.
QList<QRgb> paletteOf(int depth, int a, QRgb colourA, int b, QRgb colourB)
{
    QList<QRgb> entries;
    // The filler differs from the two test colours, so a decoder that looks up a wrong index gives
    // a visible mismatch: entry 5 is (5, 5, 250). Both `a` and `b` must be below 2^depth, as they
    // index the list directly.
    for (int i = 0; i < (1 << depth); ++i)
        entries.append(qRgb(i % 256, i % 256, 255 - i % 256));
    entries[a] = colourA;
    entries[b] = colourB;
    return entries;
}

// A CMYK JPEG (32 x 16, the left half #d03020, the right #2040c0), as ImageMagick wrote it.
QByteArray cmykJpeg()
{
    return QByteArray::fromHex(
        "ffd8ffee000e41646f626500640000000002ffdb00430002010101010102010101020202020204030202020205040403"
        "04060506060605060606070908060709070606080b08090a0a0a0a0a06080b0c0b0a0c090a0a0affdb00430102020202"
        "0202050303050a0706070a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a"
        "0a0a0a0a0a0a0a0a0a0a0a0affc00014080010002004011100021101031101041100ffc4001700010101010000000000"
        "0000000000000000070609ffc40014100100000000000000000000000000000000ffc400170101010101000000000000"
        "000000000000000a0809ffc40014110100000000000000000000000000000000ffda000e040100021103110400003f00"
        "d835638deea0002b89e350e27e0091a8713c6a0002b89e350e27e00fffd9");
}

// One picture with the colours expected from it. `bytes` is the whole encoded file, and
// `tolerance` is the largest difference allowed in each colour channel.
struct Case
{
    const char *name;
    QByteArray bytes;
    const char *extension;
    QColor left;
    std::optional<QColor> right; // none: transparent
    int tolerance;
};

const QRgb kSky = qRgb(0x87, 0xce, 0xeb);
const QRgb kCrimson = qRgb(0xdc, 0x14, 0x3c);

QList<Case> cases()
{
    const QColor sky(kSky), crimson(kCrimson);
    const auto grey = [](int v) { return QColor(v, v, v); };
    const QColor warm(200, 40, 30), cold(20, 60, 190);
    // The 16-bit values are the 8-bit ones times 257, which repeats the byte: 200 x 257 = 51400 =
    // 0xc8c8, so reducing to 8 bits gives 200 again. In the palette case with alpha, the bytes ff
    // ff 00 leave index 1 opaque and make index 2 clear. The lossy JPEG gets a wider tolerance
    // than the PNGs.
    return {
        {"palette 1-bit", png(1, 3, {0}, {1}, paletteOf(1, 0, kSky, 1, kCrimson)), "png", sky, crimson, 3},
        {"palette 2-bit", png(2, 3, {2}, {3}, paletteOf(2, 2, kSky, 3, kCrimson)), "png", sky, crimson, 3},
        {"palette 4-bit", png(4, 3, {9}, {14}, paletteOf(4, 9, kSky, 14, kCrimson)), "png", sky, crimson, 3},
        {"palette 8-bit", png(8, 3, {200}, {37}, paletteOf(8, 200, kSky, 37, kCrimson)), "png", sky, crimson,
         3},
        {"palette 4-bit, alpha",
         png(4, 3, {1}, {2}, paletteOf(4, 1, kSky, 2, kCrimson), QByteArray("\xff\xff\x00", 3)), "png", sky,
         std::nullopt, 3},
        {"grey 1-bit", png(1, 0, {0}, {1}), "png", grey(0), grey(255), 3},
        {"grey 8-bit", png(8, 0, {0x40}, {0xc0}), "png", grey(0x40), grey(0xc0), 3},
        {"grey 16-bit", png(16, 0, {0x4040}, {0xc0c0}), "png", grey(0x40), grey(0xc0), 3},
        {"grey 8-bit, alpha", png(8, 4, {0x80, 255}, {0x80, 0}), "png", grey(0x80), std::nullopt, 3},
        {"RGB 8-bit", png(8, 2, {200, 40, 30}, {20, 60, 190}), "png", warm, cold, 3},
        {"RGB 16-bit", png(16, 2, {200 * 257, 40 * 257, 30 * 257}, {20 * 257, 60 * 257, 190 * 257}), "png",
         warm, cold, 3},
        {"RGBA 8-bit", png(8, 6, {200, 40, 30, 255}, {20, 60, 190, 0}), "png", warm, std::nullopt, 3},
        {"RGBA 16-bit", png(16, 6, {200 * 257, 40 * 257, 30 * 257, 65535}, {0, 0, 0, 0}), "png", warm,
         std::nullopt, 3},
        {"CMYK JPEG", cmykJpeg(), "jpg", QColor(0xd0, 0x30, 0x20), QColor(0x20, 0x40, 0xc0), 14},
    };
}

// With a wanted red of 200 and a tolerance of 3, values from 197 to 203 pass. Alpha has no
// tolerance: a pixel that is even slightly transparent fails.
bool near(const QColor &seen, const QColor &wanted, int tolerance)
{
    return std::abs(seen.red() - wanted.red()) <= tolerance &&
           std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance && seen.alpha() == 255;
}

// The two halves of `image` at its quarter and three-quarter widths, mid height.
void expectHalves(const QImage &image, const Case &c, const char *where, bool checkTransparent = true)
{
    // An ASSERT in a helper leaves just the helper, so a null picture is reported without reading
    // its pixels and the calling test goes on.
    ASSERT_FALSE(image.isNull()) << c.name << ", " << where;
    // For 1040 x 780 the points are (260, 390) and (780, 390), far from the seam where scaling
    // mixes the two colours.
    const int y = image.height() / 2;
    const QColor left = image.pixelColor(image.width() / 4, y);
    const QColor right = image.pixelColor(image.width() * 3 / 4, y);
    EXPECT_TRUE(near(left, c.left, c.tolerance))
        << c.name << ", " << where << ": left " << left.name(QColor::HexArgb).toStdString();
    if (c.right)
        EXPECT_TRUE(near(right, *c.right, c.tolerance))
            << c.name << ", " << where << ": right " << right.name(QColor::HexArgb).toStdString();
    else if (checkTransparent)
        EXPECT_EQ(right.alpha(), 0) << c.name << ", " << where;
}

// Answers a pick with the file the test set last, whatever the source and options.
class FileAnswer : public platform::FileDialog
{
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource, platform::ImagePickOptions) override
    {
        co_return std::optional<QString>(answer);
    }
    QString answer;
};

class PictureFormatsTest : public ::testing::Test
{
protected:
    // The cache gets an empty directory and an empty memory, so a picture left by another test
    // cannot stand in for a download. The dialog and the server's answers are in place before a
    // widget asks for either.
    void SetUp() override
    {
        applyTheme();
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(cacheDir.isValid());
        NetworkImageCache::instance().setDirectory(cacheDir.path());
        NetworkImageCache::instance().clearMemory();
        platform::install<platform::FileDialog>(dialog);
        // Looks the body up by the last part of the path, so a request for /p3.png gets the bytes
        // stored under p3.png. An unknown name gets an empty body.
        server.handler = [this](const RecordedRequest &request) {
            const QString name = QString::fromUtf8(request.path()).section(QLatin1Char('/'), -1);
            ScriptedResponse response;
            response.body = served.value(name);
            return response;
        };
    }
    // The cache singleton outlives the fixture, so it lets go of the directory here, before
    // `cacheDir` is destroyed and removes it.
    void TearDown() override
    {
        NetworkImageCache::instance().setDirectory({});
        environment.restore();
        flushDeletes();
    }
    // The index keeps the files of different cases apart. The local QFile closes when the function
    // returns, so the bytes are written out before the caller opens the path.
    QString write(const Case &c, int index) const
    {
        const QString path =
            files.filePath(QStringLiteral("picture_%1.%2").arg(index).arg(QLatin1String(c.extension)));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(c.bytes);
        return path;
    }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    QTemporaryDir files;
    QTemporaryDir cacheDir;
    ScriptedServer server;
    // File name to encoded bytes; the server's handler reads it at the time of a request.
    QHash<QString, QByteArray> served;
    std::shared_ptr<FileAnswer> dialog = std::make_shared<FileAnswer>();
};

TEST_F(PictureFormatsTest, EveryFormatShowsItsColoursWhereverItIsDecodedOrScaled)
{
    const QList<Case> all = cases();
    LanguageColumn column(QStringLiteral("ar"), 400);
    ASSERT_TRUE(column.show());
    for (int i = 0; i < all.size(); ++i) {
        const Case &c = all.at(i);
        const QString file = write(c, i);
        // The same bytes are read once from disk and once from memory, so a fault tied to one of
        // the two ways in shows up under its own label.
        expectHalves(picture::read(file), c, "decoded");
        expectHalves(picture::decode(c.bytes), c, "decoded from bytes");
        // Keeping the aspect ratio, 1040 x 780 shrinks to 120 x 90, while the 32 x 16 JPEG grows
        // to 120 x 60, so scaling is tried in both directions.
        expectHalves(picture::scaled(picture::read(file), QSize(120, 120), Qt::KeepAspectRatio), c, "scaled");

        // Downloaded, as the stock list and the product form show a product's photo.
        const QString name = QStringLiteral("p%1.%2").arg(i).arg(QLatin1String(c.extension));
        // Must come before `setUrl`, or the request could find no entry and receive an empty body.
        served.insert(name, c.bytes);
        auto *network = new NetworkImage(&column.column);
        // The whole picture has to be visible, since the area worked out below assumes that
        // nothing is cropped.
        network->setFit(NetworkImage::Fit::Contain);
        network->setGeometry(0, 0, 120, 60);
        network->show();
        network->setUrl(server.url().toString() + QLatin1Char('/') + name);
        ASSERT_TRUE(
            testsupport::waitFor([&] { return network->state() == NetworkImage::State::Loaded; }, 5000))
            << c.name;
        {
            // The picture drawn (2:1 or 4:3 into 2:1): its halves sit either side of the middle.
            const QImage shown = network->grab().toImage();
            // Repeats the fitting to find where the picture lies inside the grab. In a 120 x 60
            // grab, 1040 x 780 becomes 80 x 60 with 20 pixels free on each side, and the 2:1 JPEG
            // fills it. Starting from the grab's own size keeps this right if the grab is larger
            // than the widget's logical size.
            const QSize drawn = QSize(c.extension == QByteArrayView("jpg") ? 32 : kWidth,
                                      c.extension == QByteArrayView("jpg") ? 16 : kHeight)
                                    .scaled(shown.size(), Qt::KeepAspectRatio);
            const QRect area(
                QPoint((shown.width() - drawn.width()) / 2, (shown.height() - drawn.height()) / 2), drawn);
            // For a picture with a clear half only the opaque half is judged here, because the
            // grab is of the widget and not of the bare picture.
            expectHalves(shown.copy(area), c, "downloaded", false);
        }
        delete network;

        // A picked file in the photo picker's circle.
        auto *picker = new PhotoPicker(nullptr, file, QString(), {}, 96, &column.column);
        picker->move(200, 0);
        picker->show();
        const QImage circle = picker->grab().toImage();
        // The band covers x from 24 to 71 and y from 40 to 55, so the sampled points fall at x =
        // 36 and x = 60, on either side of the centre at 48.
        if (c.right) {
            // Cover: the middle band of the circle holds both halves.
            expectHalves(circle.copy(24, 40, 48, 16), c, "photo picker");
        } else {
            // Takes just the left part of the band, x from 24 to 47, and stretches it to the same
            // size, so the point sampled for the left colour comes from inside the opaque half.
            expectHalves(circle.copy(24, 40, 24, 16).scaled(48, 16), c, "photo picker", false);
        }
        delete picker;

        // Picked and stored: scaled down to the stored side when larger, written again.
        dialog->answer = file;
        StorageService storage(SupabaseService::instance());
        const std::optional<QString> stored = testsupport::await(storage.pickImage(false));
        // The path is dereferenced next, so a pick that stored nothing ends the test here, and the
        // remaining formats are not run.
        ASSERT_TRUE(stored) << c.name;
        // The transparency check stays on, so a half that was clear in the picked file must still
        // be fully clear in the stored one.
        expectHalves(picture::read(*stored), c, "stored");
    }
}

} // namespace
} // namespace picturetest
