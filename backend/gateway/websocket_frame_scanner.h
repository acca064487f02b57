#pragma once
// Follows a WebSocket byte stream frame by frame, reading only the headers (RFC 6455 5.2), so
// that a relay can see where frames begin and end and whether a client masked each of them.
#include <QtGlobal>

namespace backend {

class WebSocketFrameScanner
{
public:
    // `requireMask`: every frame must be masked, as a client's must; an unmasked one stops the scan.
    explicit WebSocketFrameScanner(bool requireMask) : m_requireMask(requireMask) {}

    // Takes the next `size` bytes of the stream and returns how many of them may pass on: all of
    // them, or those before an unmasked frame begins (once one is seen, nothing more). With
    // `untilBoundary` it stops where the current frame ends, at once when between two frames.
    qsizetype scan(const char *data, qsizetype size, bool untilBoundary = false);
    bool sawUnmasked() const { return m_unmasked; }
    // Whether the stream stands between two frames.
    bool atBoundary() const { return m_stage == Stage::First; }

private:
    enum class Stage { First, Second, Length, Skip };

    bool m_requireMask;
    bool m_unmasked = false;
    Stage m_stage = Stage::First;
    int m_lengthBytes = 0;
    quint64 m_length = 0;
    quint64 m_skip = 0; // mask key and payload bytes still to pass
    bool m_masked = false;
};

} // namespace backend
