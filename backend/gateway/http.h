#pragma once
// Plain request/response values the services work with, independent of the HTTP server.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace backend {

struct HttpRequest
{
    QByteArray method;                            // "GET", "POST", ...
    QString path;                                 // decoded, without the query
    QList<QPair<QString, QString>> query;         // decoded in order, '+' read as a space
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray body;
    QString peer; // the client's address as the connection saw it (x-forwarded-for for procedures)

    QByteArray header(const QByteArray &lowerName) const;
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const;
    // Splits a raw (still percent-encoded) query string. `ok`, when given, turns false when a
    // part does not decode to UTF-8 (such a part is kept with replacement characters).
    static QList<QPair<QString, QString>> parseQuery(const QByteArray &raw, bool *ok = nullptr);
    // Decodes one percent-encoded part; `ok` as above.
    static QString decodePart(const QByteArray &raw, bool *ok = nullptr);
};

// A body sent from a file opened when the answer was made, a slice at a time as the client
// takes it, never held whole. The descriptor keeps what was opened, should the file be replaced.
class HttpBodyFile
{
public:
    // Null when the file cannot be opened.
    static std::shared_ptr<HttpBodyFile> open(const QString &path);
    ~HttpBodyFile();
    HttpBodyFile(const HttpBodyFile &) = delete;
    HttpBodyFile &operator=(const HttpBodyFile &) = delete;

    qint64 size() const { return m_size; }
    // Up to `max` bytes from `offset` (any thread); fewer than asked only when the file ended
    // early or could not be read.
    QByteArray read(qint64 offset, qint64 max) const;

private:
    HttpBodyFile(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    int m_fd;
    qint64 m_size;
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::shared_ptr<HttpBodyFile> file; // the body instead of `body`, sent as it is read

    void setHeader(const QByteArray &name, const QByteArray &value);
    // The whole answer as sent: status line, headers, Content-Length and the body (none for
    // HEAD; a file's is left for the connection to send). `close` announces that the connection
    // ends after it.
    QByteArray toWire(bool headRequest = false, bool close = false) const;
    // Whether what toWire() leaves out of a file's body is still to be sent.
    bool streamsFile(bool headRequest) const;
    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse json(int status, const QJsonObject &body);
    // The PostgREST error body: code, details, hint and message, nulls where absent.
    static HttpResponse restError(int status, const QString &code, const QString &message,
                                  const QString &details = {}, const QString &hint = {});
    // Seconds a client is asked to wait before trying a 503 again.
    static constexpr char kRetryAfter[] = "1";
};

} // namespace backend
