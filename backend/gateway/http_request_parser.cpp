/*
 * Turns the bytes of one connection into HTTP/1.x requests, however they are split on arrival.
 * append() adds bytes to m_buffer, and next() runs a state machine over them until a request is
 * whole, more bytes are needed, or the input is refused. m_pos marks what has been consumed and
 * m_scanned how far a line end has been looked for. After Ready the caller takes the request with
 * takeRequest(); bytes behind it stay buffered for the following next(). A failure is final: the
 * state stays Failed and m_error holds the answer to send.
 */
#include "gateway/http_request_parser.h"

#include <QUrl>

#include <algorithm>
#include <limits>

namespace backend {

namespace {

// Longest chunk-size line (size and extensions) taken from a chunked body.
constexpr qsizetype kMaxChunkLine = 1024;
// Room for the method and the version around the target on the request line.
constexpr qsizetype kRequestLineSlack = 64;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray &s)
{
    // Without this an empty method or field name would pass, as the loop finds nothing wrong in
    // it.
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Checked before toLongLong(), which alone would also take a sign or surrounding spaces.
bool isDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The comma-separated elements of every field with this name, trimmed, lower-cased.
QList<QByteArray> listValues(const HttpRequest &r, const QByteArray &name)
{
    // parseHeader() stores names in lower case, so `name` must be lower case too. Empty elements
    // are dropped: a field that is present may still yield an empty list.
    QList<QByteArray> out;
    for (const auto &h : r.headers)
        if (h.first == name)
            for (const QByteArray &part : h.second.split(','))
                if (const QByteArray item = part.trimmed().toLower(); !item.isEmpty())
                    out.append(item);
    return out;
}

} // namespace

void HttpRequestParser::append(const char *data, qsizetype size)
{
    m_buffer.append(data, size);
}

// Returns Failed so that callers can refuse and return in one statement. The code follows the
// status: 413 gives PGRST413.
HttpRequestParser::Status HttpRequestParser::fail(int status, const QString &message, const QString &details)
{
    m_state = State::Failed;
    m_error = HttpResponse::restError(status, QStringLiteral("PGRST%1").arg(status), message, details);
    m_keepAlive = false;
    return Status::Failed;
}

// Takes one line without its ending, which may be CRLF or a bare LF. With "Host: a\r\n" at m_pos
// 0, the LF is at 8, the CR before it cuts the length to 7, and m_pos becomes 9. When no LF has
// come, `line` and m_pos are untouched and m_scanned remembers the searched part, so a line
// arriving in small pieces is not searched from its start each time.
bool HttpRequestParser::takeLine(QByteArray *line)
{
    const qsizetype end = m_buffer.indexOf('\n', std::max(m_pos, m_scanned));
    if (end < 0) {
        m_scanned = m_buffer.size();
        return false;
    }
    qsizetype len = end - m_pos;
    if (len > 0 && m_buffer.at(end - 1) == '\r')
        --len;
    *line = m_buffer.mid(m_pos, len);
    m_pos = end + 1;
    m_scanned = m_pos;
    return true;
}

// Drops consumed bytes when nothing is left behind them, or once they pass 64 KiB, so the buffer
// is not cut after every small step. Offsets into m_buffer do not survive this call.
void HttpRequestParser::compact()
{
    if (m_pos >= m_buffer.size()) {
        m_buffer.clear();
        m_pos = m_scanned = 0;
    } else if (m_pos > 64 * 1024) {
        m_buffer.remove(0, m_pos);
        m_scanned -= m_pos;
        m_pos = 0;
    }
}

HttpRequest HttpRequestParser::takeRequest()
{
    HttpRequest out = std::move(m_request);
    // A moved-from request has no defined content, so a fresh one takes its place.
    m_request = HttpRequest();
    return out;
}

// Inside the loop, NeedMore from parseRequestLine(), parseHeader() or startBody() means the step
// went well and parsing goes on; only a NeedMore returned from here asks the caller for bytes.
HttpRequestParser::Status HttpRequestParser::next()
{
    QByteArray line;
    for (;;) {
        switch (m_state) {
        case State::Failed:
            return Status::Failed;
        case State::RequestLine:
            if (!takeLine(&line)) {
                // Bounds a line whose end never comes, which would otherwise grow the buffer
                // without limit. A line that arrives whole is measured in parseRequestLine().
                if (pending() > m_limits.maxTargetBytes + kRequestLineSlack)
                    return fail(414, QStringLiteral("URI too long"),
                                QStringLiteral("The request target is longer than %1 bytes")
                                    .arg(m_limits.maxTargetBytes));
                compact();
                return Status::NeedMore;
            }
            if (line.isEmpty())
                continue; // stray line ends between requests are allowed
            if (parseRequestLine(line) == Status::Failed)
                return Status::Failed;
            break;
        case State::Headers:
        // Trailers go through the same checks as headers, and the counts run on from the headers,
        // so both share one allowance.
        case State::Trailers:
            if (!takeLine(&line)) {
                if (m_headerBytes + pending() > m_limits.maxHeaderBytes)
                    return fail(
                        431, QStringLiteral("Request header fields too large"),
                        QStringLiteral("The headers are longer than %1 bytes").arg(m_limits.maxHeaderBytes));
                return Status::NeedMore;
            }
            if (line.isEmpty()) {
                // NeedMore here means that startBody() has set a body state; a request without a
                // body is Ready at once.
                const Status s = m_state == State::Headers ? startBody() : finish();
                if (s != Status::NeedMore)
                    return s;
                break;
            }
            if (parseHeader(line) == Status::Failed)
                return Status::Failed;
            break;
        case State::Body:
        case State::ChunkData: {
            // Takes no more than the body or chunk still lacks: with 10 bytes remaining and 15
            // pending, 10 are taken and 5 stay for what follows.
            const qsizetype n = qsizetype(std::min<qint64>(pending(), m_remaining));
            if (n == 0)
                return Status::NeedMore;
            m_request.body.append(m_buffer.constData() + m_pos, n);
            m_pos += n;
            // Keeps m_scanned from falling behind m_pos, which compact() subtracts from it.
            m_scanned = m_pos;
            m_remaining -= n;
            compact();
            if (m_remaining > 0)
                return Status::NeedMore;
            if (m_state == State::Body)
                return finish();
            m_state = State::ChunkEnd;
            break;
        }
        case State::ChunkSize: {
            if (!takeLine(&line)) {
                if (pending() > kMaxChunkLine)
                    return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed chunk size"));
                return Status::NeedMore;
            }
            // Chunk extensions are ignored: "1a;name=x" is a chunk of 26 bytes.
            const QByteArray size = line.split(';').first().trimmed();
            bool ok = false;
            // Fifteen hex digits stay below 2^60, so neither the number nor its sum with the body
            // so far can overflow.
            const qint64 n = size.size() <= 15 ? size.toLongLong(&ok, 16) : -1;
            // The line's length is tested again because a long line that arrives whole never meets
            // the pending() test above.
            if (!ok || n < 0 || line.size() > kMaxChunkLine)
                return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed chunk size"));
            // Refused before the chunk is read, as a declared length is.
            if (m_request.body.size() + n > m_limits.maxBodyBytes)
                return fail(413, QStringLiteral("Request body too large"),
                            QStringLiteral("The body is larger than %1 bytes").arg(m_limits.maxBodyBytes));
            if (n == 0) {
                m_state = State::Trailers;
            } else {
                m_remaining = n;
                m_state = State::ChunkData;
            }
            break;
        }
        case State::ChunkEnd:
            // A lone CR may still be followed by its LF, so it is waited on. Anything else is
            // decided now, and a missing line end below is then an error, not a reason to wait.
            if (pending() < 1 || (m_buffer.at(m_pos) == '\r' && pending() < 2))
                return Status::NeedMore;
            if (!takeLine(&line) || !line.isEmpty())
                return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed chunk"));
            m_state = State::ChunkSize;
            break;
        }
    }
}

HttpRequestParser::Status HttpRequestParser::parseRequestLine(const QByteArray &line)
{
    // Splitting at each space makes a doubled space yield a fourth, empty part, which is refused.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty())
        return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed request line"));
    if (parts[1].size() > m_limits.maxTargetBytes)
        return fail(
            414, QStringLiteral("URI too long"),
            QStringLiteral("The request target is longer than %1 bytes").arg(m_limits.maxTargetBytes));
    const QByteArray &version = parts[2];
    if (version == "HTTP/1.1") {
        m_http10 = false;
    } else if (version == "HTTP/1.0") {
        m_http10 = true;
    } else if (version.startsWith("HTTP/")) {
        return fail(505, QStringLiteral("HTTP version not supported"));
    } else {
        return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed request line"));
    }
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be refused
    // as control characters. finish() judges them as UTF-8 instead.
    for (char c : parts[1])
        if (uchar(c) <= 0x20 || c == 0x7f)
            return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed request target"));
    m_request = HttpRequest();
    m_request.method = parts[0];
    m_target = parts[1];
    // Reset here and not at the end of the headers, so that trailers are counted too.
    m_headerBytes = 0;
    m_headerCount = 0;
    m_state = State::Headers;
    return Status::NeedMore;
}

HttpRequestParser::Status HttpRequestParser::parseHeader(const QByteArray &line)
{
    // The 2 stands for the line end, counted as CRLF even when only LF was sent: "Host: a" adds 9.
    m_headerBytes += line.size() + 2;
    if (++m_headerCount > m_limits.maxHeaderCount)
        return fail(431, QStringLiteral("Request header fields too large"),
                    QStringLiteral("More than %1 header fields").arg(m_limits.maxHeaderCount));
    if (m_headerBytes > m_limits.maxHeaderBytes)
        return fail(431, QStringLiteral("Request header fields too large"),
                    QStringLiteral("The headers are longer than %1 bytes").arg(m_limits.maxHeaderBytes));
    const qsizetype colon = line.indexOf(':');
    // A name must be a token right before the colon; folded lines are obsolete and refused.
    if (colon <= 0 || !isToken(line.left(colon)))
        return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed header field"));
    const QByteArray value = line.mid(colon + 1).trimmed();
    // takeLine() strips only the CR next to the LF; one left inside a value could pass for a line
    // end with another reader.
    if (value.contains('\0') || value.contains('\r'))
        return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed header field"));
    // Trailer fields are checked and then dropped, so they cannot alter headers on which the
    // framing was already decided.
    if (m_state == State::Headers)
        m_request.headers.append({line.left(colon).toLower(), value});
    return Status::NeedMore;
}

// Runs at the empty line after the headers and settles how the body is delimited: chunked, by
// length, or none, in which case the request is finished here.
HttpRequestParser::Status HttpRequestParser::startBody()
{
    // Which host is meant must be said once (RFC 9112 3.2); HTTP/1.0 clients may leave it out.
    int hosts = 0;
    for (const auto &h : m_request.headers)
        hosts += h.first == "host" ? 1 : 0;
    if (hosts > 1 || (hosts == 0 && !m_http10))
        return fail(400, QStringLiteral("Bad request"), QStringLiteral("A request needs exactly one Host header"));
    // Stays set only while a body is awaited: finish() clears it, at once for a request without
    // one.
    m_continueDue = !m_http10 && listValues(m_request, "expect").contains("100-continue");

    const QList<QByteArray> connection = listValues(m_request, "connection");
    // HTTP/1.1 connections persist unless "close" is given; HTTP/1.0 ones end unless "keep-alive"
    // is.
    m_keepAlive = m_http10 ? connection.contains("keep-alive") : !connection.contains("close");

    const QList<QByteArray> codings = listValues(m_request, "transfer-encoding");
    const QList<QByteArray> lengths = listValues(m_request, "content-length");
    bool hasTransferEncoding = false, hasLength = false;
    // Presence is read from the fields themselves, since an empty Content-Length gives no list
    // elements and would otherwise pass as a request without a body.
    for (const auto &h : m_request.headers) {
        hasTransferEncoding = hasTransferEncoding || h.first == "transfer-encoding";
        hasLength = hasLength || h.first == "content-length";
    }
    // Two framings disagree about where the body ends: a request smuggled past one reader.
    if (hasTransferEncoding && hasLength)
        return fail(400, QStringLiteral("Bad request"),
                    QStringLiteral("Content-Length and Transfer-Encoding together"));
    if (hasTransferEncoding) {
        // The body's end is known only if chunked comes last: "chunked, gzip" gets 400, while
        // "gzip, chunked" is well formed but gets 501.
        if (m_http10 || codings.isEmpty() || codings.last() != "chunked")
            return fail(400, QStringLiteral("Bad request"), QStringLiteral("Malformed Transfer-Encoding"));
        if (codings.size() != 1)
            return fail(501, QStringLiteral("Transfer coding not supported"));
        m_state = State::ChunkSize;
        return Status::NeedMore;
    }
    if (hasLength) {
        // Repeated lengths are allowed only when they all agree.
        if (lengths.isEmpty())
            return fail(400, QStringLiteral("Bad request"), QStringLiteral("Conflicting Content-Length"));
        // Compared as text: "5, 5" passes, "5, 05" does not.
        for (const QByteArray &l : lengths)
            if (!isDigits(l) || l != lengths.first())
                return fail(400, QStringLiteral("Bad request"), QStringLiteral("Conflicting Content-Length"));
        const QByteArray &l = lengths.first();
        // More than 15 digits count as the largest value and so exceed the limit; a failed
        // conversion would give 0, which reads as no body.
        const qint64 length = l.size() <= 15 ? l.toLongLong() : std::numeric_limits<qint64>::max();
        // Refused on the declared length, before any of the body is read.
        if (length > m_limits.maxBodyBytes)
            return fail(413, QStringLiteral("Request body too large"),
                        QStringLiteral("The body is larger than %1 bytes").arg(m_limits.maxBodyBytes));
        if (length > 0) {
            m_remaining = length;
            m_state = State::Body;
            return Status::NeedMore;
        }
    }
    return finish();
}

// Lets go of the buffer and the partial request and makes next() return Failed from now on. Unlike
// fail(), it leaves m_error and m_keepAlive as they were.
void HttpRequestParser::abandon()
{
    m_continueDue = false;
    m_buffer = QByteArray();
    m_pos = m_scanned = 0;
    m_request = HttpRequest();
    m_state = State::Failed;
}

HttpRequestParser::Status HttpRequestParser::finish()
{
    m_continueDue = false;
    QByteArray target = m_target;
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    // Split before decoding, so that an encoded "%3F" in the path does not start the query.
    const qsizetype q = target.indexOf('?');
    bool utf8 = true;
    m_request.path = HttpRequest::decodePart(q < 0 ? target : target.left(q), &utf8);
    if (q >= 0)
        m_request.query = HttpRequest::parseQuery(target.mid(q + 1), &utf8);
    if (!utf8) // a value read otherwise than it was sent would be matched against the wrong text
        return fail(400, QStringLiteral("Bad request"),
                    QStringLiteral("The request target is not UTF-8 once percent-decoded"));
    m_target.clear();
    // Ready for the next request on the same connection, whose first bytes may already be in the
    // buffer.
    m_state = State::RequestLine;
    compact();
    return Status::Ready;
}

} // namespace backend
