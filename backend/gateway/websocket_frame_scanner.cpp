#include "gateway/websocket_frame_scanner.h"

#include <algorithm>
#include <limits>

namespace backend {

qsizetype WebSocketFrameScanner::scan(const char *data, qsizetype size, bool untilBoundary)
{
    if (m_unmasked)
        return 0;
    // Where the frame being read began in this call; 0 when it began in an earlier one.
    qsizetype frameStart = 0;
    qsizetype i = 0;
    while (i < size) {
        switch (m_stage) {
        case Stage::First:
            if (untilBoundary)
                return i;
            frameStart = i++; // FIN, reserved bits and opcode are Qt's to judge
            m_stage = Stage::Second;
            break;
        case Stage::Second: {
            const quint8 b = quint8(data[i++]);
            m_masked = (b & 0x80) != 0;
            if (m_requireMask && !m_masked) {
                m_unmasked = true;
                return frameStart;
            }
            const quint8 length = b & 0x7f;
            m_length = length < 126 ? length : 0;
            m_lengthBytes = length == 126 ? 2 : length == 127 ? 8 : 0;
            m_stage = Stage::Length;
            break;
        }
        case Stage::Length:
            if (m_lengthBytes > 0) {
                m_length = (m_length << 8) | quint8(data[i++]);
                --m_lengthBytes;
            }
            break;
        case Stage::Skip: {
            const quint64 n = std::min<quint64>(m_skip, quint64(size - i));
            i += qsizetype(n);
            m_skip -= n;
            break;
        }
        }
        if (m_stage == Stage::Length && m_lengthBytes == 0) {
            // A length past 2^63 is Qt's to refuse; saturate rather than wrap.
            const quint64 key = m_masked ? 4 : 0;
            m_skip = m_length > std::numeric_limits<quint64>::max() - key ? m_length : m_length + key;
            m_stage = Stage::Skip;
        }
        if (m_stage == Stage::Skip && m_skip == 0)
            m_stage = Stage::First;
    }
    return size;
}

} // namespace backend
