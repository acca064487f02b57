#include "korvani/picture.h"

#include <QBuffer>
#include <QImageReader>

namespace picture {
namespace {

QImage readFrom(QImageReader &reader)
{
    reader.setAutoTransform(true);
    return displayable(reader.read());
}

} // namespace

QImage read(const QString &path, const QByteArray &format)
{
    QImageReader reader(path, format);
    // A named format is trusted: asking every image plug-in whether it reads the file loads them all.
    reader.setAutoDetectImageFormat(format.isEmpty());
    return readFrom(reader);
}

QImage decode(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readFrom(reader);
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
    const QSize target = source.size().scaled(size, mode);
    if (target == source.size())
        return source;
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace picture
