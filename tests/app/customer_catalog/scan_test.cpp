/*
 * Feeds the camera code detector a painted QR code instead of a camera picture: the image is
 * copied into a BGRA video frame, turned back into an image and handed to onPicture. Two signal
 * spies then count what that one call emitted, without waiting. The static decode is checked
 * apart, on a picture with no code in it.
 */
#include "presentation/screens/customer/code_detector.h"

#include "core/utils/barcodes.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A camera-like frame: the picture in 32-bit BGRA, as Qt Multimedia hands them over.
QVideoFrame frameOf(const QImage &picture)
{
    // On a little-endian machine ARGB32 lies in memory as B, G, R, A, the byte order of the frame,
    // so the rows can be copied as they are.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Copied row by row because the frame may pad its lines: bytesPerLine can be more than width *
    // 4.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y),
                    size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

QImage qrPicture(const QString &text)
{
    QImage image(400, 400, QImage::Format_RGB32);
    // White also makes the quiet margin a reader needs: 40 + 320 + 40 pixels fill the 400.
    image.fill(Qt::white);
    QPainter painter(&image);
    Barcodes::paintQr(painter, QRectF(40, 40, 320, 320), text, Qt::black);
    return image;
}

TEST(CameraCodeDetector, DecodesAQrCodeFedAsAVideoFrame)
{
    CameraCodeDetector detector;
    QSignalSpy detected(&detector, &CodeDetector::detected);
    QSignalSpy frames(&detector, &CodeDetector::frameReady);
    detector.onPicture(frameOf(qrPicture(QStringLiteral("KV-ABCD-1234"))).toImage());
    ASSERT_EQ(frames.size(), 1);
    ASSERT_EQ(detected.size(), 1);
    const auto codes = detected.first().first().value<QList<DetectedCode>>();
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.first().text.value_or(QString()), QStringLiteral("KV-ABCD-1234"));

    // A blank picture holds nothing to report.
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(CameraCodeDetector::decode(blank).isEmpty());
}

} // namespace
