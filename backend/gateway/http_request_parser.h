#pragma once
// Reads HTTP/1.1 requests from a byte stream as they arrive, with limits on every part, so a
// client can never make the gateway hold more than one bounded request.
#include "gateway/http.h"

#include <QByteArray>

namespace backend {

struct HttpLimits
{
    qsizetype maxTargetBytes = 64 * 1024;
    qsizetype maxHeaderBytes = 64 * 1024; // all header lines together (and trailers)
    int maxHeaderCount = 100;
    qint64 maxBodyBytes = 6 * 1024 * 1024;
};

class HttpRequestParser
{
public:
    enum class Status { NeedMore, Ready, Failed };

    explicit HttpRequestParser(HttpLimits limits) : m_limits(limits) {}

    void append(const char *data, qsizetype size);
    // Parses what has arrived. Ready: takeRequest() holds one whole request and the parser is
    // set for the next one. Failed: error() says what to answer; the connection cannot go on.
    Status next();
    HttpRequest takeRequest();
    // Whether the client asked to keep the connection (HTTP/1.1 default, HTTP/1.0 on request).
    bool keepAlive() const { return m_keepAlive; }
    const HttpResponse &error() const { return m_error; }

    // Bytes of an unfinished request have arrived (its head or body is still incomplete).
    bool inProgress() const { return m_state != State::RequestLine || m_pos < m_buffer.size(); }
    bool readingBody() const
    {
        return m_state == State::Body || m_state == State::ChunkSize || m_state == State::ChunkData ||
               m_state == State::ChunkEnd;
    }
    bool isEmpty() const { return m_pos >= m_buffer.size(); }
    // Bytes held for the request being read (its body so far and what follows it).
    qint64 heldBytes() const { return m_request.body.size() + pending(); }
    // Gives up the request being read and frees what it holds; nothing more is parsed.
    void abandon();
    // The client waits for "100 Continue" before it sends the body of the request being read.
    bool continueDue() const { return m_continueDue && readingBody(); }
    void continueSent() { m_continueDue = false; }

private:
    enum class State { RequestLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Failed };

    // The next line without its line end, or false when it has not fully arrived.
    bool takeLine(QByteArray *line);
    Status fail(int status, const QString &message, const QString &details = {});
    Status parseRequestLine(const QByteArray &line);
    Status parseHeader(const QByteArray &line);
    Status startBody();
    Status finish();
    qsizetype pending() const { return m_buffer.size() - m_pos; }
    void compact();

    HttpLimits m_limits;
    State m_state = State::RequestLine;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_scanned = 0; // where the search for the next line end resumes
    HttpRequest m_request;
    QByteArray m_target;
    bool m_http10 = false;
    bool m_keepAlive = true;
    qsizetype m_headerBytes = 0;
    int m_headerCount = 0;
    qint64 m_remaining = 0; // of the body or the current chunk
    bool m_continueDue = false;
    HttpResponse m_error;
};

} // namespace backend
