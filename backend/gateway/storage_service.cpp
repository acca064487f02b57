/*
 * Stores, serves and deletes objects, each kept as a row in storage.objects and a file under the
 * storage folder. handle() splits the path into bucket and name and picks the operation; the row
 * is consulted or changed first, as the caller where there is one, and the file follows. An upload
 * moves its bytes into place before the commit and takes them back if that fails, while a removal
 * commits first and deletes files afterwards. Names must pass cleanObjectName() before filePath()
 * turns them into a path. Database errors travel as PgError up to handle(), which rolls back and
 * words the reply.
 */
#include "gateway/storage_service.h"

#include "gateway/multipart.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <cstdio>

namespace backend {

namespace {

// The precise status travels in the body, while the HTTP status is only ever 400 or 500: a missing
// object is sent as HTTP 400 with statusCode "404".
HttpResponse storageError(int statusCode, const QString &code, const QString &error, const QString &message)
{
    QJsonObject o{{QStringLiteral("statusCode"), QString::number(statusCode)},
                  {QStringLiteral("code"), code},
                  {QStringLiteral("error"), error},
                  {QStringLiteral("message"), message}};
    return HttpResponse::json(statusCode >= 500 ? 500 : 400, o);
}

HttpResponse accessDenied()
{
    return storageError(403, QStringLiteral("AccessDenied"), QStringLiteral("Unauthorized"),
                        QStringLiteral("new row violates row-level security policy"));
}

// The duplicate key 23505 has to be tested before the class 23 prefix, which would otherwise
// report it as a plain invalid request. Only classes 22 and 23 pass PostgreSQL's own text on;
// whatever is left gets a fixed one.
HttpResponse fromPg(const PgError &e)
{
    if (e.sqlState == QLatin1String("42501"))
        return accessDenied();
    if (e.sqlState == QLatin1String("23505"))
        return storageError(409, QStringLiteral("Duplicate"), QStringLiteral("Duplicate"),
                            QStringLiteral("The resource already exists"));
    if (e.sqlState.startsWith(QLatin1String("22")) || e.sqlState.startsWith(QLatin1String("23")))
        return storageError(400, QStringLiteral("InvalidRequest"), QStringLiteral("invalid_request"),
                            e.message);
    return storageError(500, QStringLiteral("InternalError"), QStringLiteral("internal"),
                        QStringLiteral("Internal error"));
}

HttpResponse bucketNotFound()
{
    return storageError(404, QStringLiteral("NoSuchBucket"), QStringLiteral("Bucket not found"),
                        QStringLiteral("Bucket not found"));
}

HttpResponse objectNotFound()
{
    return storageError(404, QStringLiteral("NoSuchKey"), QStringLiteral("not_found"),
                        QStringLiteral("Object not found"));
}

HttpResponse invalidKey()
{
    return storageError(400, QStringLiteral("InvalidKey"), QStringLiteral("Invalid key"),
                        QStringLiteral("Invalid object name"));
}

HttpResponse invalidRequest(const QString &message)
{
    return storageError(400, QStringLiteral("InvalidRequest"), QStringLiteral("invalid_request"), message);
}

HttpResponse notStored()
{
    return storageError(500, QStringLiteral("InternalError"), QStringLiteral("internal"),
                        QStringLiteral("Could not store the object"));
}

// "text/plain; charset=utf-8" -> "text/plain": only the media type is kept and echoed.
QByteArray mediaType(const QByteArray &contentType)
{
    return contentType.split(';').first().trimmed();
}

// Whether `bytes` are a picture of `type` by their first bytes. Pictures are what people's apps
// draw: a type that claims one must be one, or an SVG (which draws local files and can hold a
// screen for minutes) would pass as a PNG. Picture types other than these three are refused.
bool bytesAre(const QByteArray &type, const QByteArray &bytes)
{
    if (type == "image/png")
        return bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8));
    if (type == "image/jpeg" || type == "image/jpg")
        return bytes.startsWith(QByteArrayView("\xff\xd8\xff", 3));
    // A WebP file starts with RIFF, then four bytes of length, then WEBP at offset 8, so the
    // length in between is skipped.
    if (type == "image/webp")
        return bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
    // Types outside image/ are not looked into. An image type that reaches this line, such as
    // image/gif or image/svg+xml, is refused. The comparisons expect lower case, which upload()
    // provides.
    return !type.startsWith("image/");
}

// Longest file name the disk takes for one segment.
constexpr qsizetype kMaxSegmentBytes = 255;
// Lies inside the storage folder so that moving a file into place is a plain rename, which does
// not work across file systems.
constexpr char kStagingFolder[] = ".staging";

// The new bytes wait in the staging folder, are moved into place while their row is still
// uncommitted (the old bytes set aside), and the move is undone if the row does not commit: a
// full disk or a missing folder leaves neither the row nor the bytes. What a killed process
// leaves in the staging folder is removed at the next start.
class StagedFile
{
public:
    // The result of mkpath() is not needed here: if the folder is missing, write() cannot open its
    // file and returns false.
    explicit StagedFile(const QString &storageDir)
    {
        m_dir = QDir(storageDir).filePath(QLatin1String(kStagingFolder));
        QDir().mkpath(m_dir);
        m_path = newPath();
    }
    // Runs after the commit on a good upload, and only then are the replaced bytes deleted. If the
    // file was never placed, the staged copy goes instead.
    ~StagedFile()
    {
        if (!m_placed)
            QFile::remove(m_path);
        if (!m_aside.isEmpty())
            QFile::remove(m_aside);
    }
    // A short write, as on a full disk, or a failed flush counts as failure, so place() is reached
    // only with the complete bytes.
    bool write(const QByteArray &bytes)
    {
        QFile file(m_path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }
    // The new bytes take the target's place; the old ones, if any, wait until commit() or undo().
    bool place(const QString &target)
    {
        m_target = target;
        // Names may hold slashes, so a/b/c.png needs the folders a and b under its bucket before
        // the rename.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        if (QFileInfo::exists(target)) {
            const QString aside = newPath();
            if (!renamed(target, aside))
                return false;
            m_aside = aside;
        }
        // If this second rename fails, the target is already empty because the old file was set
        // aside; undo() brings it back. m_placed is false then, so undo() does not try to delete a
        // new file.
        m_placed = renamed(m_path, target);
        if (!m_placed)
            undo();
        return m_placed;
    }
    // The row did not commit: the old bytes return.
    void undo()
    {
        // The new file has to leave the target before the old one returns. Called from place()
        // there is no new file yet; called after a failed commit there is.
        if (m_placed) {
            QFile::remove(m_target);
            m_placed = false;
        }
        // Clearing m_aside keeps the destructor from deleting a path that has been moved back.
        if (!m_aside.isEmpty() && renamed(m_aside, m_target))
            m_aside.clear();
    }

private:
    // A random name for each file lets uploads running side by side share the folder.
    QString newPath() const { return QDir(m_dir).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)); }
    static bool renamed(const QString &from, const QString &to)
    {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    }

    QString m_dir, m_path, m_target, m_aside;
    bool m_placed = false;
};

// The object as sent: a raw body with its headers, or a form as browsers and the JavaScript
// client send a file (the file part with its type, the cache time in seconds as a field).
// Returns an error text when the form is not usable.
QString readUpload(const HttpRequest &request, QByteArray *body, QByteArray *contentType,
                   QByteArray *cacheControl)
{
    *body = request.body;
    *contentType = request.header("content-type");
    *cacheControl = request.header("cache-control");
    // The values taken from the raw request above stay in force unless this is a form, where the
    // file part supplies body and type and only a cacheControl field replaces the cache header.
    if (mediaType(*contentType).toLower() == "multipart/form-data") {
        QList<MultipartPart> parts;
        if (!parseMultipart(request.body, multipartBoundary(*contentType), &parts))
            return QStringLiteral("Malformed multipart body");
        const MultipartPart *file = nullptr;
        for (const MultipartPart &p : parts) {
            if (p.name == "cacheControl" && !p.hasFilename) {
                // The value is stored and later sent as a Cache-Control header by download(), so
                // control characters are refused. The cast to uchar matters where char is signed:
                // bytes from 0x80 up would be negative and fail the test.
                for (char ch : p.body)
                    if (uchar(ch) < 0x20 || ch == 0x7f)
                        return QStringLiteral("Invalid cacheControl");
                // A field of "3600" becomes "max-age=3600"; a blank one leaves the request's own
                // header value.
                if (!p.body.trimmed().isEmpty())
                    *cacheControl = "max-age=" + p.body.trimmed();
            } else if (!file && (p.hasFilename || p.name.isEmpty())) {
                // The first part with a file name or without a field name wins, and later ones are
                // ignored. The pointer stays good because parts is not changed after parsing.
                file = &p;
            }
        }
        if (!file)
            return QStringLiteral("No file in the form");
        *body = file->body;
        *contentType = file->contentType;
    }
    *contentType = mediaType(*contentType);
    // A raw upload without the header and a file part without a type both end up here, so the
    // stored type is not empty.
    if (contentType->isEmpty())
        *contentType = "application/octet-stream";
    if (cacheControl->isEmpty())
        *cacheControl = "no-cache";
    return {};
}

} // namespace

// Returns the name with empty segments dropped, or an empty string when it is unusable:
// "/a//b.txt" gives "a/b.txt" and "a/../b" gives nothing. Callers also compare the result with the
// input to learn whether a name was already in its final form.
QString StorageService::cleanObjectName(const QString &raw)
{
    QStringList segments;
    for (const QString &s : raw.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The segment limit counts UTF-8 bytes, as the disk does: 200 characters of two bytes each
        // are too long. The limit on the whole name below counts QString units.
        if (s == QLatin1String(".") || s == QLatin1String("..") || s.toUtf8().size() > kMaxSegmentBytes)
            return {};
        for (QChar c : s)
            if (c.unicode() < 0x20 || c == QLatin1Char('\\') || c.unicode() == 0x7f)
                return {};
        segments.append(s);
    }
    if (segments.isEmpty())
        return {};
    const QString out = segments.join(QLatin1Char('/'));
    return out.size() > 1024 ? QString() : out;
}

// Must run before uploads are accepted, since it would also delete files still being staged. The
// test for an empty path matters because QDir takes that as the current directory.
void StorageService::removeLeftovers(const QString &storageDir)
{
    if (!storageDir.isEmpty())
        QDir(QDir(storageDir).filePath(QLatin1String(kStagingFolder))).removeRecursively();
}

// Works through the queue 200 rows at a time and stops at the first shorter batch: 450 entries
// take rounds of 200, 200 and 50. The returned number counts queue entries taken, including names
// that were skipped or had no file.
int StorageService::removeQueued()
{
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    int removed = 0;
    for (;;) {
        const PgResult r = c.exec("SELECT bucket_id, name FROM private.take_storage_removals(200)");
        for (int i = 0; i < r.rows(); ++i) {
            const QString bucket = r.text(i, 0);
            const QString name = r.text(i, 1);
            // Only a name that stays inside its bucket's folder is a path on this disk.
            if (cleanObjectName(bucket) == bucket && !bucket.contains(QLatin1Char('/')) &&
                cleanObjectName(name) == name)
                QFile::remove(filePath(bucket, name));
        }
        removed += r.rows();
        if (r.rows() < 200)
            return removed;
    }
}

// Joins without checking, so bucket and name must have been cleaned by the caller.
QString StorageService::filePath(const QString &bucket, const QString &name) const
{
    return QDir(m_config.storageDir).filePath(bucket + QLatin1Char('/') + name);
}

HttpResponse StorageService::handle(const HttpRequest &request, const QString &path, const Caller *caller)
{
    // object/public/<bucket>/<name> | object/<bucket>/<name> | object/<bucket> (DELETE)
    if (!path.startsWith(QLatin1String("object/")))
        return storageError(404, QStringLiteral("NotFound"), QStringLiteral("not_found"),
                            QStringLiteral("Not found"));
    // Both "object/" and "public/" are 7 characters long. From object/public/pics/a/b.png the
    // bucket is pics and the name a/b.png, as only the first slash after the bucket splits.
    QString rest = path.mid(7);
    const bool isPublic = rest.startsWith(QLatin1String("public/"));
    if (isPublic)
        rest = rest.mid(7);
    const int slash = rest.indexOf(QLatin1Char('/'));
    const QString bucket = slash < 0 ? rest : rest.left(slash);
    const QString rawName = slash < 0 ? QString() : rest.mid(slash + 1);
    // A bucket that cleaning would alter is refused rather than corrected, so the id looked up is
    // the one that was asked for.
    if (cleanObjectName(bucket) != bucket || bucket.contains(QLatin1Char('/')))
        return invalidKey();
    try {
        // Decided before the caller is looked at, so public objects open without a token. The null
        // caller tells download() to check the bucket's public flag instead.
        if (isPublic) {
            if (request.method != "GET" && request.method != "HEAD")
                return storageError(405, QStringLiteral("InvalidRequest"), QStringLiteral("invalid_request"),
                                    QStringLiteral("Method not allowed"));
            return download(bucket, cleanObjectName(rawName), nullptr);
        }
        if (!caller)
            return storageError(400, QStringLiteral("InvalidJWT"), QStringLiteral("Unauthorized"),
                                QStringLiteral("Invalid JWT"));
        // Must come before the name check, since a removal names its objects in the body and would
        // fail there with an empty name.
        if (request.method == "DELETE" && rawName.isEmpty())
            return remove(request, bucket, *caller);
        const QString name = cleanObjectName(rawName);
        if (name.isEmpty())
            return invalidKey();
        if (request.method == "POST")
            return upload(request, bucket, name, *caller, false);
        if (request.method == "PUT")
            return upload(request, bucket, name, *caller, true);
        if (request.method == "GET")
            return download(bucket, name, caller);
        return storageError(405, QStringLiteral("InvalidRequest"), QStringLiteral("invalid_request"),
                            QStringLiteral("Method not allowed"));
    } catch (const PgError &e) {
        // Also catches what is thrown outside the methods' own try blocks, such as the bucket
        // lookup in upload().
        m_db.rollback();
        return fromPg(e);
    }
}

HttpResponse StorageService::upload(const HttpRequest &request, const QString &bucket, const QString &name,
                                    const Caller &caller, bool isUpdate)
{
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    // -1 stands for no size limit and [] for no restriction on types. This lookup runs before
    // beginAs(), so it is not made as the caller.
    const PgResult b =
        c.exec("SELECT coalesce(file_size_limit, -1), coalesce(array_to_json(allowed_mime_types), "
               "'[]')::text FROM storage.buckets WHERE id = $1",
               {bucket});
    if (b.rows() == 0)
        return bucketNotFound();
    QByteArray body, contentType, cacheControl;
    if (const QString error = readUpload(request, &body, &contentType, &cacheControl); !error.isEmpty())
        return invalidRequest(error);
    // For a form only the file part is measured, not the whole request. A limit of 5 lets 5 bytes
    // through and refuses 6.
    const qint64 limit = b.value(0, 0).toLongLong();
    if (limit >= 0 && body.size() > limit)
        return storageError(413, QStringLiteral("EntityTooLarge"), QStringLiteral("Payload too large"),
                            QStringLiteral("The object exceeded the maximum allowed size"));
    const QJsonArray allowed = QJsonDocument::fromJson(b.value(0, 1)).array();
    // An empty list allows any type; otherwise one entry must equal the whole type, ignoring case.
    if (!allowed.isEmpty()) {
        const QString mime = QString::fromUtf8(contentType).toLower();
        bool ok = false;
        for (const QJsonValue &v : allowed)
            ok = ok || v.toString().toLower() == mime;
        if (!ok)
            return storageError(415, QStringLiteral("InvalidMimeType"), QStringLiteral("invalid_mime_type"),
                                QStringLiteral("mime type %1 is not supported").arg(mime));
    }
    if (!bytesAre(contentType.toLower(), body))
        return storageError(415, QStringLiteral("InvalidMimeType"), QStringLiteral("invalid_mime_type"),
                            QStringLiteral("the object's bytes are not of type %1")
                                .arg(QString::fromUtf8(contentType)));
    const bool upsert = isUpdate || request.header("x-upsert") == "true";
    // download() builds its headers from this object, so the key names have to match there. The
    // eTag is the MD5 of the bytes in hex, with the quotes an ETag header needs.
    const QJsonObject metadata{
        {QStringLiteral("mimetype"), QString::fromUtf8(contentType)},
        {QStringLiteral("cacheControl"), QString::fromUtf8(cacheControl)},
        {QStringLiteral("size"), qint64(body.size())},
        {QStringLiteral("eTag"),
         QString::fromLatin1('"' + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() + '"')}};
    const QByteArray meta = QJsonDocument(metadata).toJson(QJsonDocument::Compact);

    // A token outlives its account: once the account is gone (purged) it writes nothing. The
    // storage rules refuse it too, as on a hosted project; this stand-in also asks its own auth.
    if (caller.role == QLatin1String("authenticated") &&
        c.exec("SELECT 1 FROM auth.users WHERE id::text = $1", {caller.userId}).rows() == 0)
        return accessDenied();

    // From here on statements run as the caller, and the row stays uncommitted until the file is
    // in place.
    m_db.beginAs(caller);
    try {
        QByteArray sql;
        // PUT only changes an existing row and leaves its owner; POST inserts, and with x-upsert
        // it overwrites and takes over the owner. A plain POST on a taken name raises 23505,
        // answered as Duplicate. RETURNING makes an empty result mean that nothing was written.
        if (isUpdate)
            sql = "UPDATE storage.objects SET metadata = $3::jsonb, updated_at = now() "
                  "WHERE bucket_id = $1 AND name = $2 RETURNING id::text";
        else
            sql = "INSERT INTO storage.objects (bucket_id, name, owner, metadata) "
                  "VALUES ($1, $2, auth.uid(), $3::jsonb)" +
                  QByteArray(
                      upsert ? " ON CONFLICT (bucket_id, name) DO UPDATE SET metadata = EXCLUDED.metadata, "
                               "updated_at = now(), owner = EXCLUDED.owner"
                             : "") +
                  " RETURNING id::text";
        const PgResult r = c.exec(sql, {bucket, name, meta});
        if (r.rows() == 0) {
            // An object the caller sees but may not update is refused as the platform refuses
            // it, not answered as missing.
            const PgResult seen =
                c.exec("SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2", {bucket, name});
            // The look for the row has to come before this rollback, while the transaction still
            // runs as the caller.
            m_db.rollback();
            return seen.rows() > 0 ? accessDenied() : objectNotFound();
        }
        // Created only after the row was accepted, so a refused caller puts nothing on disk. When
        // write() or place() fails, rolling back the row is all that is left to do here, as the
        // destructor clears the staged file.
        StagedFile staged(m_config.storageDir);
        if (!staged.write(body) || !staged.place(filePath(bucket, name))) {
            m_db.rollback();
            return notStored();
        }
        try {
            m_db.commit();
        } catch (...) {
            // The files must be put back before the error leaves this block: once staged is
            // destroyed, the old bytes are deleted.
            staged.undo();
            throw;
        }
        return HttpResponse::json(200,
                                  QJsonObject{{QStringLiteral("Id"), r.text(0, 0)},
                                              {QStringLiteral("Key"), bucket + QLatin1Char('/') + name}});
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

HttpResponse StorageService::download(const QString &bucket, const QString &name, const Caller *caller)
{
    // handle() passes a public name on without testing it, so a name that failed cleaning arrives
    // empty and is caught here.
    if (name.isEmpty())
        return invalidKey();
    PgConnection &c = m_db.conn();
    c.rollbackQuietly();
    PgResult r;
    if (!caller) {
        const PgResult b = c.exec("SELECT public FROM storage.buckets WHERE id = $1", {bucket});
        // A private bucket gets the same answer as a missing one, so the reply does not give away
        // that it exists.
        if (b.rows() == 0 || b.value(0, 0) != "t")
            return bucketNotFound();
        r = c.exec("SELECT metadata::text FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                   {bucket, name});
    } else {
        // Read as the caller, so an object hidden by the row rules yields no row and is answered
        // like one that is missing.
        m_db.beginAs(*caller);
        try {
            r = c.exec("SELECT metadata::text FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                       {bucket, name});
            m_db.commit();
        } catch (...) {
            m_db.rollback();
            throw;
        }
    }
    if (r.rows() == 0)
        return objectNotFound();
    // Sent as the client takes it: many large objects asked at once never sit whole in memory.
    std::shared_ptr<HttpBodyFile> file = HttpBodyFile::open(filePath(bucket, name));
    // A row whose file cannot be opened counts as not found too.
    if (!file)
        return objectNotFound();
    const QJsonObject meta = QJsonDocument::fromJson(r.value(0, 0)).object();
    HttpResponse out;
    out.file = std::move(file);
    const QByteArray type = mediaType(meta.value(QStringLiteral("mimetype")).toString().toUtf8());
    out.setHeader("Content-Type", type.isEmpty() ? QByteArray("application/octet-stream") : type);
    // Anyone may open a public object: browsers must not read it as another type than stored.
    if (!caller)
        out.setHeader("X-Content-Type-Options", "nosniff");
    // Rows without a stored cacheControl are sent as no-cache, and those without an eTag get no
    // ETag header.
    out.setHeader("Cache-Control",
                  meta.value(QStringLiteral("cacheControl")).toString(QStringLiteral("no-cache")).toUtf8());
    if (meta.contains(QStringLiteral("eTag")))
        out.setHeader("ETag", meta.value(QStringLiteral("eTag")).toString().toUtf8());
    return out;
}

HttpResponse StorageService::remove(const HttpRequest &request, const QString &bucket, const Caller &caller)
{
    // A body that is not JSON, or lacks the list, gives an empty array and ends in the "prefixes
    // is required" error.
    const QJsonArray prefixes =
        QJsonDocument::fromJson(request.body).object().value(QStringLiteral("prefixes")).toArray();
    QStringList names;
    for (const QJsonValue &v : prefixes) {
        const QString n = cleanObjectName(v.toString());
        // One unusable name refuses the whole request before anything has been deleted.
        if (n.isEmpty())
            return invalidKey();
        names.append(n);
    }
    if (names.isEmpty())
        return storageError(400, QStringLiteral("InvalidRequest"), QStringLiteral("invalid_request"),
                            QStringLiteral("prefixes is required"));
    // Builds a PostgreSQL array literal: a.png and b,c.png become {"a.png","b,c.png"}, the quotes
    // keeping the comma inside the name. Backslashes are doubled first, or those added before
    // quotes would be doubled as well.
    QString literal = QStringLiteral("{");
    for (int i = 0; i < names.size(); ++i) {
        QString e = names[i];
        e.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("\""), QLatin1String("\\\""));
        literal += (i ? QStringLiteral(",\"") : QStringLiteral("\"")) + e + QLatin1Char('"');
    }
    literal += QLatin1Char('}');
    PgConnection &c = m_db.conn();
    m_db.beginAs(caller);
    PgResult r;
    try {
        // Names are matched exactly, not as prefixes. Only rows really deleted come back, so names
        // that are missing or not allowed are simply absent from the answer and their files stay.
        r = c.exec("WITH d AS (DELETE FROM storage.objects WHERE bucket_id = $1 AND name = ANY($2::text[]) "
                   "RETURNING *) SELECT d.name, row_to_json(d)::text FROM d",
                   {bucket, literal});
        // Commits before any file is touched: a deleted file cannot be brought back if the
        // transaction fails.
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    QJsonArray out;
    for (int i = 0; i < r.rows(); ++i) {
        QFile::remove(filePath(bucket, r.text(i, 0)));
        out.append(QJsonDocument::fromJson(r.value(i, 1)).object());
    }
    return HttpResponse::json(200, QJsonDocument(out).toJson(QJsonDocument::Compact));
}

} // namespace backend
