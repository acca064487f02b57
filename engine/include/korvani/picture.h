// The one way pictures are decoded and scaled, in the app and in the plug-ins: whatever Qt reads
// (palettes of 1 to 8 bits, grey, 16 bits a channel, alpha, CMYK JPEG) comes out in one 32-bit
// form, so that smooth scaling never dithers a 1-bit palette into noise.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <Qt>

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

// The file at `path` (its format guessed from the content unless given), turned as its camera
// said. Null when Qt cannot read it.
KORVANI_PICTURE_API QImage read(const QString &path, const QByteArray &format = {});
// The same from bytes (a download, a disk cache entry).
KORVANI_PICTURE_API QImage decode(const QByteArray &bytes);
// `image` as RGB32, or ARGB32_Premultiplied when it has an alpha channel.
KORVANI_PICTURE_API QImage displayable(const QImage &image);
// `image` smoothly scaled to `size` by `mode`, in the form of displayable().
KORVANI_PICTURE_API QImage scaled(const QImage &image, const QSize &size,
                                  Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

} // namespace picture
