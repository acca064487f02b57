/*
 * Turns raw query text into decoded key/value pairs and finished answers into the bytes that go
 * out on a connection. Lookups walk small ordered lists, so repeated names are kept and the first
 * one wins. An answer carries its body in memory or as an open file; for a file, toWire() yields
 * only the head, and the sender then asks streamsFile() and pulls slices with read() until the
 * announced size is reached. The file's size is fixed when it is opened, and Content-Length rests
 * on it.
 */
#include "gateway/http.h"

#include <QFile>
#include <QStringDecoder>

#include <QJsonDocument>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backend {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    // Other codes still get a phrase, so the status line stays well formed.
    default:
        return "Status";
    }
}

} // namespace

// The comparison is exact, so a name passed with capitals finds nothing. An absent header and an
// empty one both come back empty.
QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &h : headers)
        if (h.first == lowerName)
            return h.second;
    return {};
}

QString HttpRequest::queryValue(const QString &key) const
{
    for (const auto &q : query)
        if (q.first == key)
            return q.second;
    return {};
}

// Tells "?a" from no "a" at all, which queryValue() answers alike with an empty string.
bool HttpRequest::hasQuery(const QString &key) const
{
    for (const auto &q : query)
        if (q.first == key)
            return true;
    return false;
}

QString HttpRequest::decodePart(const QByteArray &raw, bool *ok)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder converts only when its result becomes a QString, so this has to come before
    // hasError().
    QString text = utf8(bytes);
    // Only ever set to false: the caller starts it at true, and one flag can gather errors over
    // many parts.
    if (ok && utf8.hasError())
        *ok = false;
    return text;
}

QList<QPair<QString, QString>> HttpRequest::parseQuery(const QByteArray &raw, bool *ok)
{
    QList<QPair<QString, QString>> out;
    for (QByteArray part : raw.split('&')) {
        if (part.isEmpty())
            continue;
        // Done before percent-decoding, so an escaped plus survives: "1+2%2B3" becomes "1 2+3".
        // Splitting first likewise keeps "%26" and "%3D" inside a value.
        part.replace('+', ' ');
        // Only the first '=' separates: "a=b=c" gives "a" and "b=c", while a bare "a" gets an
        // empty value.
        const qsizetype eq = part.indexOf('=');
        const QByteArray k = eq < 0 ? part : part.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({decodePart(k, ok), decodePart(v, ok)});
    }
    return out;
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The name keeps the spelling it was first added with.
            h.second = value;
            return;
        }
    headers.append(qMakePair(name, value));
}

QByteArray HttpResponse::toWire(bool headRequest, bool close) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bool hasType = false;
    for (const auto &h : headers) {
        out += h.first + ": " + h.second + "\r\n";
        hasType = hasType || h.first.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    // These statuses end at the blank line; body bytes after it would be taken for the start of
    // the next answer.
    const bool noBody = status == 204 || status == 304;
    const qint64 length = file ? file->size() : body.size();
    if (!noBody) {
        if (!hasType && length > 0)
            out += "Content-Type: application/octet-stream\r\n";
        // HEAD announces the length the body would have, though none follows.
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!noBody && !headRequest && !file)
        out += body;
    return out;
}

bool HttpResponse::streamsFile(bool headRequest) const
{
    // Has to match the cases in which toWire() announces a file's length, or the client would wait
    // for bytes or get too many.
    return file && file->size() > 0 && !headRequest && status != 204 && status != 304;
}

std::shared_ptr<HttpBodyFile> HttpBodyFile::open(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st
    {
    };
    // A directory can be opened read-only too, so only regular files pass.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<HttpBodyFile>(new HttpBodyFile(fd, qint64(st.st_size)));
}

// Runs when the last answer or connection sharing the file lets go.
HttpBodyFile::~HttpBodyFile()
{
    ::close(m_fd);
}

QByteArray HttpBodyFile::read(qint64 offset, qint64 max) const
{
    // Clamped to what is left: size 100, offset 90, max 64 gives 10 bytes, and an offset past the
    // end gives none.
    QByteArray out(qsizetype(std::max<qint64>(0, std::min(max, m_size - offset))), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < out.size()) {
        // pread() leaves the descriptor's position alone, so reads from several threads do not
        // disturb each other.
        const ssize_t n = ::pread(m_fd, out.data() + got, size_t(out.size() - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    // Cuts off the tail that was never filled, which is uninitialized memory.
    out.truncate(got);
    return out;
}

HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

HttpResponse HttpResponse::json(int status, const QJsonObject &body)
{
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpResponse HttpResponse::restError(int status, const QString &code, const QString &message,
                                     const QString &details, const QString &hint)
{
    QJsonObject o;
    o.insert(QStringLiteral("code"), code);
    // An empty string counts as absent and is sent as null.
    o.insert(QStringLiteral("details"), details.isEmpty() ? QJsonValue() : QJsonValue(details));
    o.insert(QStringLiteral("hint"), hint.isEmpty() ? QJsonValue() : QJsonValue(hint));
    o.insert(QStringLiteral("message"), message);
    HttpResponse r = json(status, o);
    r.headers.append(qMakePair(QByteArray("Proxy-Status"), "PostgREST; error=" + code.toUtf8()));
    return r;
}

} // namespace backend
