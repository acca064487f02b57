#include "korvani/picture.h"

#include <QIODevice>
#include <QImageReader>

#include <cstring>

namespace picture {
namespace {

QImage readFrom(QImageReader &reader)
{
    reader.setAutoTransform(true);
    return displayable(reader.read());
}

// The bytes of a decode that a caller may call off: once `stop` is set every read fails, so the
// decoder (a JPEG of many thousand scans reads on and on) ends at its next read. Not a QBuffer:
// Qt's JPEG reader takes a QBuffer's bytes all at once and would never read again.
class StoppableBytes : public QIODevice
{
public:
    StoppableBytes(const QByteArray &bytes, const std::atomic<bool> *stop) : m_bytes(bytes), m_stop(stop) {}

    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (stopped())
            return -1;
        const qint64 at = pos();
        const qint64 count = qBound<qint64>(0, m_bytes.size() - at, maxSize);
        if (count > 0)
            std::memcpy(data, m_bytes.constData() + at, size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    const std::atomic<bool> *m_stop;
};

bool startsWith(const QByteArray &bytes, qsizetype at, const char *magic, qsizetype size)
{
    return bytes.size() >= at + size && std::memcmp(bytes.constData() + at, magic, size_t(size)) == 0;
}

} // namespace

Format formatOf(const QByteArray &bytes)
{
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n", 8))
        return Format::Png;
    if (startsWith(bytes, 0, "\xff\xd8\xff", 3))
        return Format::Jpeg;
    if (startsWith(bytes, 0, "RIFF", 4) && startsWith(bytes, 8, "WEBP", 4))
        return Format::WebP;
    return Format::None;
}

QByteArray formatName(Format format)
{
    switch (format) {
    case Format::Png:
        return QByteArrayLiteral("png");
    case Format::Jpeg:
        return QByteArrayLiteral("jpeg");
    case Format::WebP:
        return QByteArrayLiteral("webp");
    case Format::None:
        break;
    }
    return {};
}

QImage read(const QString &path, const QByteArray &format)
{
    QImageReader reader(path, format);
    // A named format is trusted: asking every image plug-in whether it reads the file loads them all.
    reader.setAutoDetectImageFormat(format.isEmpty());
    return readFrom(reader);
}

QImage decode(const QByteArray &bytes, const Budget &budget)
{
    const Format format = formatOf(bytes);
    if (format == Format::None)
        return QImage();
    StoppableBytes buffer(bytes, budget.stop);
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The format the bytes begin with, and no other: Qt would otherwise ask its plug-ins in turn
    // and draw an SVG (which may name local files) or play a GIF.
    QImageReader reader(&buffer, formatName(format));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Qt's own ceiling (128 MB by default) stays too: it also bounds what a header understates.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > budget.maxPixels)
        return QImage();
    QSize target = size;
    if (!budget.fitInside.isEmpty() &&
        (size.width() > budget.fitInside.width() || size.height() > budget.fitInside.height())) {
        QSize bound = budget.fitInside;
        // The bound is for the picture as shown, after its camera's turn.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            bound.transpose();
        target = size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    // JPEG scales while it decodes (a fraction of the work and memory); the others are decoded in
    // full (within the pixel budget) and scaled smoothly here.
    if (format == Format::Jpeg && target != size)
        reader.setScaledSize(target);
    QImage image = readFrom(reader);
    if (buffer.stopped() || image.isNull())
        return QImage();
    if (format != Format::Jpeg && !budget.fitInside.isEmpty() &&
        (image.width() > budget.fitInside.width() || image.height() > budget.fitInside.height()))
        image = scaled(image, budget.fitInside, Qt::KeepAspectRatio);
    return image;
}

QImage displayable(const QImage &image)
{
    if (image.isNull())
        return image;
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == format ? image : image.convertToFormat(format);
}

QImage scaled(const QImage &image, const QSize &size, Qt::AspectRatioMode mode)
{
    const QImage source = displayable(image);
    if (source.isNull() || size.isEmpty())
        return QImage();
    const QSize target = source.size().scaled(size, mode).expandedTo(QSize(1, 1));
    if (target == source.size())
        return source;
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace picture
