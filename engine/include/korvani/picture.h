// The one way pictures are decoded and scaled, in the app and in the plug-ins: whatever Qt reads
// (palettes of 1 to 8 bits, grey, 16 bits a channel, alpha, CMYK JPEG) comes out in one 32-bit
// form, so that smooth scaling never dithers a 1-bit palette into noise.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <Qt>

#include <atomic>

#if defined(_WIN32)
#if defined(KORVANI_PICTURE_BUILD)
#define KORVANI_PICTURE_API __declspec(dllexport)
#else
#define KORVANI_PICTURE_API __declspec(dllimport)
#endif
#else
#define KORVANI_PICTURE_API __attribute__((visibility("default")))
#endif

namespace picture {

// The formats pictures that people send are read in; anything else (SVG, GIF, BMP, ...) is not a
// picture of theirs.
enum class Format { None, Png, Jpeg, WebP };

// The format `bytes` are in, told by their first bytes alone (never by a name or a declared type).
KORVANI_PICTURE_API Format formatOf(const QByteArray &bytes);
// Qt's name of `format` ("png", "jpeg", "webp"); empty for None.
KORVANI_PICTURE_API QByteArray formatName(Format format);

// What a decode may cost.
struct Budget
{
    // A picture of more pixels is refused from its header, before any pixel is decoded.
    qint64 maxPixels = 4096LL * 4096;
    // A larger picture is decoded scaled down to fit inside (its proportions kept); empty: full size.
    QSize fitInside;
    // Polled as the bytes are read: once it is true the decode stops and answers a null image.
    const std::atomic<bool> *stop = nullptr;
};

// The file at `path` (its format guessed from the content unless given), turned as its camera
// said. Null when Qt cannot read it. For the user's own files only.
KORVANI_PICTURE_API QImage read(const QString &path, const QByteArray &format = {});
// Bytes from anywhere (a download, a disk cache entry, a picked file): decoded only as PNG, JPEG or
// WebP told by formatOf(), within `budget`, turned as their camera said. Null otherwise.
KORVANI_PICTURE_API QImage decode(const QByteArray &bytes, const Budget &budget = {});
// `image` as RGB32, or ARGB32_Premultiplied when it has an alpha channel.
KORVANI_PICTURE_API QImage displayable(const QImage &image);
// `image` smoothly scaled to `size` by `mode`, in the form of displayable().
KORVANI_PICTURE_API QImage scaled(const QImage &image, const QSize &size,
                                  Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

} // namespace picture
