// Pictures other people stored, through the real picture path (a network image, the cache, the
// decoder): what is not a PNG, JPEG or WebP by its bytes is never drawn, a picture past the pixel
// budget is never decoded whole, and a decode that runs on is given up; the screen's event loop
// answers throughout.
#include "core/services/network_image_cache.h"
#include "presentation/widgets/common/network_image.h"
#include "scripted_server.h"
#include "test_environment.h"
#include "wait.h"
#include "widget_test_support.h"

#include "kit/clock.h"

#include "korvani/picture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

namespace hostilepictures {
namespace {

using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::ScriptedServer;

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type) + data;
    // CRC-32 of the chunk's type and data, as PNG readers check it.
    quint32 c = 0xffffffffu;
    for (const char byte : body) {
        c ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return bigEndian(quint32(data.size())) + body + bigEndian(c ^ 0xffffffffu);
}

// A 1-bit grey PNG of `width` x `height`, black: huge dimensions in a small file.
QByteArray blackPng(int width, int height)
{
    QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
    header.append(char(1)).append(char(0)).append(3, '\0');
    const QByteArray row(1 + (width + 7) / 8, '\0');
    QByteArray rows;
    rows.reserve(row.size() * height);
    for (int y = 0; y < height; ++y)
        rows += row;
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out += chunk("IHDR", header);
    out += chunk("IDAT", qCompress(rows, 1).mid(4)); // qCompress puts the length before the zlib stream
    out += chunk("IEND", {});
    return out;
}

// A grey progressive JPEG of `side` x `side` followed by `scans` scans that carry no data: each
// still makes the decoder walk every block of the picture, so the file costs far more to decode
// than its size says.
QByteArray slowProgressiveJpeg(int side, int scans)
{
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image) || !bytes.endsWith("\xff\xd9"))
        return {};
    // Component 1, tables 0, spectral band 1-63, no approximation.
    const QByteArray empty("\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00", 10);
    QByteArray extra;
    extra.reserve(empty.size() * scans);
    for (int i = 0; i < scans; ++i)
        extra += empty;
    bytes.insert(bytes.size() - 2, extra);
    return bytes;
}

// Ticks of the event loop: the longest time it took to answer while it ran.
class Responsiveness
{
public:
    Responsiveness()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_last.restart());
            ++m_ticks;
        });
        m_last.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return m_longest; }
    int ticks() const { return m_ticks; }

    // The longest gap of the loop left alone for as many ticks: what a busy machine costs anyway,
    // so the bound below speaks of the picture, not of the machine.
    static qint64 idleGapMs(int ticks)
    {
        Responsiveness idle;
        testsupport::waitFor([&] { return idle.ticks() >= ticks; });
        return idle.longestGapMs();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_last;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

bool settled(const NetworkImage *image)
{
    return image->state() == NetworkImage::State::Loaded || image->state() == NetworkImage::State::Failed;
}

class HostilePicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme();
        ASSERT_TRUE(cacheDir.isValid());
        ASSERT_TRUE(files.isValid());
        NetworkImageCache::instance().setDirectory(cacheDir.path());
        NetworkImageCache::instance().clearMemory();
        server.handler = [this](const RecordedRequest &request) {
            const QByteArray name = request.path().mid(1);
            if (!served.contains(name))
                return ScriptedResponse::text(404, "missing", "Not Found");
            ScriptedResponse response;
            // Whatever it is, the server says it is a PNG, as the storage said before it checked.
            response.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("image/png"))};
            response.body = served.value(name);
            return response;
        };
    }
    void TearDown() override
    {
        // A decode given up ends at its next read; none is left for the next test.
        EXPECT_TRUE(testsupport::waitFor([] { return NetworkImageCache::decodesRunning() == 0; }));
        environment.restore();
        flushDeletes();
    }
    QString at(const char *name) const { return server.url().toString() + QLatin1Char('/') + QLatin1String(name); }

    testsupport::TestEnvironment environment; // first: restored after every other member is gone
    kit::ManualClock clock;
    kit::ScopedClock scopedClock{&clock};
    QTemporaryDir cacheDir;
    QTemporaryDir files;
    ScriptedServer server;
    QHash<QByteArray, QByteArray> served;
};

TEST_F(HostilePicturesTest, AnSvgStoredAsAPngIsNeverDrawn)
{
    // Drawn, it would show a local red picture over its whole area.
    const QString red = files.filePath(QStringLiteral("red.png"));
    {
        QImage fill(64, 64, QImage::Format_RGB32);
        fill.fill(Qt::red);
        ASSERT_TRUE(fill.save(red, "PNG"));
    }
    const QByteArray svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                                          R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64">)"
                                          R"(<rect width="64" height="64" fill="red"/>)"
                                          R"(<image xlink:href="file://%1" width="64" height="64"/></svg>)")
                               .arg(red)
                               .toUtf8();
    ASSERT_FALSE(QImage::fromData(svg).isNull()) << "the toolkit would draw it, left to guess";
    EXPECT_TRUE(picture::decode(svg).isNull());
    EXPECT_EQ(picture::formatOf(svg), picture::Format::None);

    // Downloaded, and already on the disk from before the checks (the server no longer has it).
    served.insert("shop.png", svg);
    const QString stored = at("stored.png");
    const QString storedCopy = QDir(cacheDir.path())
                                   .filePath(QString::fromLatin1(QCryptographicHash::hash(
                                       stored.toUtf8(), QCryptographicHash::Sha256).toHex()));
    {
        QFile copy(storedCopy);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(svg);
    }
    LanguageColumn column(QStringLiteral("fr"), 300);
    ASSERT_TRUE(column.show());
    for (const QString &url : {at("shop.png"), stored}) {
        SCOPED_TRACE(url.toStdString());
        auto *image = new NetworkImage(&column.column);
        image->setGeometry(0, 0, 64, 64);
        image->show();
        image->setUrl(url);
        ASSERT_TRUE(testsupport::waitFor([&] { return settled(image); }));
        EXPECT_EQ(image->state(), NetworkImage::State::Failed);
        EXPECT_TRUE(image->image().isNull());
        EXPECT_NE(image->grab().toImage().pixelColor(32, 32), QColor(Qt::red));
        delete image;
    }
    EXPECT_FALSE(QFile::exists(storedCopy)) << "a stored copy that fails the checks is not kept";
    const int requests = int(server.requests.size());
    // Refused once, refused from memory after: no second download, no second decode.
    auto *again = new NetworkImage(&column.column);
    again->setUrl(at("shop.png"));
    ASSERT_TRUE(testsupport::waitFor([&] { return settled(again); }));
    EXPECT_EQ(again->state(), NetworkImage::State::Failed);
    EXPECT_EQ(server.requests.size(), requests);
}

// A progressive JPEG of thousands of empty scans decodes for many seconds: the screen shows the
// loading view and answers within 100 ms all along; at the decode bound it shows the error view,
// and the decode itself stops.
TEST_F(HostilePicturesTest, ASlowProgressiveJpegIsGivenUpWhileTheScreenAnswers)
{
    const QByteArray jpeg = slowProgressiveJpeg(4096, 20000);
    ASSERT_FALSE(jpeg.isEmpty());
    ASSERT_LT(jpeg.size(), 400 * 1024) << "a small file";
    served.insert("slow.jpg", jpeg);

    LanguageColumn column(QStringLiteral("ar"), 300);
    ASSERT_TRUE(column.show());
    auto *image = new NetworkImage(&column.column);
    image->setGeometry(0, 0, 48, 48);
    image->show();
    const int timers = clock.activeTimerCount();
    Responsiveness loop;
    image->setUrl(at("slow.jpg"));
    // The decode has started (its bound is set) and the loop has ticked for a while meanwhile.
    ASSERT_TRUE(testsupport::waitFor([&] { return clock.activeTimerCount() > timers && loop.ticks() >= 40; }));
    EXPECT_EQ(image->state(), NetworkImage::State::Loading) << "still decoding: the file is as slow as meant";
    EXPECT_GT(NetworkImageCache::decodesRunning(), 0);

    clock.advance(NetworkImageCache::decodeBound);
    ASSERT_TRUE(testsupport::waitFor([&] { return settled(image); }));
    EXPECT_EQ(image->state(), NetworkImage::State::Failed);
    ASSERT_TRUE(testsupport::waitFor([] { return NetworkImageCache::decodesRunning() == 0; }))
        << "the decode given up stops reading";
    const qint64 idle = Responsiveness::idleGapMs(loop.ticks());
    EXPECT_LT(loop.longestGapMs(), idle + 100) << "the event loop answered throughout";
    std::cout << "[ figures  ] slow JPEG: longest event-loop gap " << loop.longestGapMs() << " ms over "
              << loop.ticks() << " ticks (idle: " << idle << " ms)\n";
}

// Pictures of huge dimensions in small files: past the pixel budget one is refused from its header;
// within it, one larger than anything shown is kept at the largest size shown. Either way the
// memory held is bounded and the event loop answers.
TEST_F(HostilePicturesTest, HugeDimensionsAreRefusedOrScaledWithinTheBudget)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        NetworkImage::State state;
        QSize size;
    } cases[] = {
        {"16000 x 16000", blackPng(16000, 16000), NetworkImage::State::Failed, {0, 0}},
        {"4000 x 3000", blackPng(4000, 3000), NetworkImage::State::Loaded, {1024, 768}},
        {"a strip 60000 x 1", blackPng(60000, 1), NetworkImage::State::Loaded, {1024, 1}},
    };
    LanguageColumn column(QStringLiteral("fr"), 300);
    ASSERT_TRUE(column.show());
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1024 * 1024) << "a small file";
        const QByteArray name = "huge" + QByteArray::number(++n) + ".png";
        served.insert(name, c.bytes);
        auto *image = new NetworkImage(&column.column);
        image->setGeometry(0, 0, 48, 48);
        image->show();
        Responsiveness loop;
        image->setUrl(at(name.constData()));
        ASSERT_TRUE(testsupport::waitFor([&] { return settled(image); }));
        EXPECT_EQ(image->state(), c.state);
        EXPECT_EQ(image->image().size(), c.size);
        EXPECT_LE(image->image().sizeInBytes(), qsizetype(1024) * 1024 * 4);
        const qint64 idle = Responsiveness::idleGapMs(std::max(loop.ticks(), 10));
        EXPECT_LT(loop.longestGapMs(), idle + 100);
        std::cout << "[ figures  ] " << c.name << ": longest event-loop gap " << loop.longestGapMs()
                  << " ms (idle: " << idle << " ms)\n";
        delete image;
    }
}

} // namespace
} // namespace hostilepictures
