/*
 * Splits a form upload held wholly in memory into its parts. The caller first takes the boundary
 * from the content type, then passes it on with the body; an empty boundary means failure in both
 * steps. Both steps read header parameters through the same small scanner, which understands
 * quoted values. The body is walked from delimiter to delimiter, and each part's content is copied
 * out.
 */
#include "gateway/multipart.h"

namespace backend {

namespace {

// Header parameters (`; key=value` or `; key="quoted \" value"`) after the first value.
QList<QPair<QByteArray, QByteArray>> parameters(const QByteArray &header)
{
    QList<QPair<QByteArray, QByteArray>> out;
    qsizetype i = header.indexOf(';');
    while (i >= 0 && i < header.size()) {
        ++i; // past ';'
        const qsizetype eq = header.indexOf('=', i);
        if (eq < 0)
            break;
        const QByteArray key = header.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        QByteArray value;
        // In a quoted value a semicolon is plain text and a backslash keeps the next character:
        // "a;b\"c" gives a;b"c.
        if (i < header.size() && header[i] == '"') {
            for (++i; i < header.size() && header[i] != '"'; ++i) {
                if (header[i] == '\\' && i + 1 < header.size())
                    ++i;
                value.append(header[i]);
            }
            // Skips whatever follows the closing quote. With no further semicolon i becomes -1,
            // which ends the loop.
            i = header.indexOf(';', i);
        } else {
            const qsizetype semi = header.indexOf(';', i);
            value = header.mid(i, semi < 0 ? -1 : semi - i).trimmed();
            i = semi;
        }
        out.append({key, value});
    }
    return out;
}

} // namespace

QByteArray multipartBoundary(const QByteArray &contentType)
{
    // Only the media type is lowercased; the boundary is case-sensitive and is read from the
    // original header.
    const QByteArray media = contentType.split(';').first().trimmed().toLower();
    if (media != "multipart/form-data")
        return {};
    // RFC 2046 allows a boundary at most 70 characters, so a longer one counts as absent.
    for (const auto &p : parameters(contentType))
        if (p.first == "boundary" && !p.second.isEmpty() && p.second.size() <= 70)
            return p.second;
    return {};
}

bool parseMultipart(const QByteArray &body, const QByteArray &boundary, QList<MultipartPart> *parts)
{
    // Parts are appended as they are read, so after a false return the list may hold those before
    // the fault.
    parts->clear();
    if (boundary.isEmpty())
        return false;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray next = "\r\n" + delimiter;
    // The first delimiter either opens the body or follows a preamble, and then it must start a
    // line.
    qsizetype pos = body.startsWith(delimiter) ? 0 : body.indexOf(next);
    if (pos < 0)
        return false;
    // In the second case pos stands on the line break, two bytes before the delimiter; searching
    // again from there steps past both forms alike.
    pos = body.indexOf(delimiter, pos) + delimiter.size();
    for (;;) {
        // Whatever follows the closing delimiter is ignored.
        if (body.mid(pos, 2) == "--")
            return true; // the closing delimiter
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        MultipartPart part;
        qsizetype contentStart = pos;
        if (body.mid(pos, 2) == "\r\n") {
            contentStart = pos + 2; // a part without headers
        } else {
            const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
            if (headersEnd < 0)
                return false;
            for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
                const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
                const qsizetype colon = l.indexOf(':');
                if (colon <= 0)
                    return false;
                const QByteArray name = l.left(colon).trimmed().toLower();
                const QByteArray value = l.mid(colon + 1).trimmed();
                if (name == "content-type") {
                    part.contentType = value;
                } else if (name == "content-disposition") {
                    for (const auto &p : parameters(value)) {
                        if (p.first == "name") {
                            part.name = p.second;
                        } else if (p.first == "filename") {
                            part.filename = p.second;
                            // Kept apart from the name because a file part may carry an empty
                            // filename.
                            part.hasFilename = true;
                        }
                    }
                }
            }
            contentStart = headersEnd + 4;
        }
        // The line break before a delimiter belongs to the delimiter, not the content: "a\r\n--X"
        // gives "a" for boundary X.
        const qsizetype end = body.indexOf(next, contentStart);
        if (end < 0)
            return false;
        part.body = body.mid(contentStart, end - contentStart);
        parts->append(part);
        pos = end + next.size();
    }
}

} // namespace backend
