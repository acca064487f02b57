// The frame scanner behind the realtime relay: where frames begin and end however the stream is
// cut, and where an unmasked client frame stops it.
#include "gateway/websocket_frame_scanner.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

QByteArray frameHeader(quint64 length, bool masked, int opcode = 0x1)
{
    QByteArray out;
    out.append(char(0x80 | opcode));
    const quint8 maskBit = masked ? 0x80 : 0;
    if (length < 126) {
        out.append(char(maskBit | quint8(length)));
    } else if (length < 65536) {
        out.append(char(maskBit | 126)).append(char(length >> 8)).append(char(length & 0xff));
    } else {
        out.append(char(maskBit | 127));
        for (int i = 7; i >= 0; --i)
            out.append(char((length >> (8 * i)) & 0xff));
    }
    if (masked)
        out.append("\x11\x22\x33\x44", 4);
    return out;
}

QByteArray wireFrame(qsizetype length, bool masked, int opcode = 0x1)
{
    return frameHeader(quint64(length), masked, opcode) + QByteArray(length, 'x');
}

// Scans `stream` cut into pieces of `piece` bytes; returns how many bytes passed.
qsizetype scanInPieces(backend::WebSocketFrameScanner &scanner, const QByteArray &stream, qsizetype piece)
{
    qsizetype passed = 0;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        passed += scanner.scan(stream.constData() + at, std::min(piece, stream.size() - at));
    return passed;
}

TEST(WebSocketFrameScannerTest, MaskedFramesOfEveryLengthPassHoweverCut)
{
    const QByteArray stream = wireFrame(0, true) + wireFrame(125, true) + wireFrame(126, true) +
                              wireFrame(70000, true) + wireFrame(3, true, 0x9) + wireFrame(65535, true, 0x2);
    for (qsizetype piece :
         {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(4096), stream.size()}) {
        SCOPED_TRACE(piece);
        backend::WebSocketFrameScanner scanner(true);
        EXPECT_EQ(scanInPieces(scanner, stream, piece), stream.size());
        EXPECT_FALSE(scanner.sawUnmasked());
        EXPECT_TRUE(scanner.atBoundary());
    }
}

TEST(WebSocketFrameScannerTest, UnmaskedClientFrameStopsTheScanWhereItBegins)
{
    const QByteArray good = wireFrame(10, true) + wireFrame(300, true);
    const QByteArray stream = good + wireFrame(5, false) + wireFrame(5, true);
    backend::WebSocketFrameScanner whole(true);
    EXPECT_EQ(whole.scan(stream.constData(), stream.size()), good.size());
    EXPECT_TRUE(whole.sawUnmasked());
    EXPECT_EQ(whole.scan(stream.constData(), stream.size()), 0) << "nothing passes after";

    // Cut a byte at a time, the bad frame's first byte has passed before its second is seen.
    backend::WebSocketFrameScanner bytewise(true);
    EXPECT_EQ(scanInPieces(bytewise, stream, 1), good.size() + 1);
    EXPECT_TRUE(bytewise.sawUnmasked());

    // Inside a long payload the mask bit of a byte is not a header's.
    backend::WebSocketFrameScanner payload(true);
    const QByteArray clean = frameHeader(4, true) + QByteArray("\x81\x05\x81\x05", 4);
    EXPECT_EQ(payload.scan(clean.constData(), clean.size()), clean.size());
    EXPECT_FALSE(payload.sawUnmasked());
}

TEST(WebSocketFrameScannerTest, ServerFramesNeedNoMaskAndStopAtAFrameEnd)
{
    backend::WebSocketFrameScanner scanner(false);
    const QByteArray first = wireFrame(200, false);
    const QByteArray stream = first + wireFrame(10, false);
    EXPECT_EQ(scanner.scan(stream.constData(), 50), 50);
    EXPECT_FALSE(scanner.atBoundary());
    EXPECT_EQ(scanner.scan(stream.constData() + 50, stream.size() - 50, true), first.size() - 50)
        << "up to the end of the frame under way";
    EXPECT_TRUE(scanner.atBoundary());
    EXPECT_EQ(scanner.scan(stream.constData() + first.size(), 10, true), 0) << "at a boundary, at once";
    EXPECT_FALSE(scanner.sawUnmasked());
}

} // namespace
