/*
 * Sends object requests for a storage bucket and turns error replies into StorageException. The
 * upload and update methods share send and differ in the HTTP method, while remove and download
 * build their own requests. Each request follows the same path: clean the object path, build the
 * request through the client, await sendRequest, and check response.ok() before the body is used
 * as a result. Building a public URL involves no request at all.
 */
#include "storage.h"

#include "client.h"
#include "errors.h"
#include "http.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace supabase {

namespace {

// Encodes segment by segment so that '/' stays a separator: "a b/c#d" becomes "a%20b/c%23d".
// Encoding the whole path at once would turn its slashes into %2F.
QString encodePath(const QString &path)
{
    QStringList segments;
    for (const QString &segment : path.split(QLatin1Char('/')))
        segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

// Prefers what the JSON body says over the HTTP status line. A body that is not a JSON object, or
// is an empty one, is used as plain text, and the reason phrase stands in when there is no text
// either.
[[noreturn]] void throwStorageError(const HttpResponse &response)
{
    const QJsonObject body = QJsonDocument::fromJson(response.body).object();
    if (!body.isEmpty()) {
        QString message;
        // The order is the priority, and empty strings are passed over: an empty "message" with
        // "error" set to "Duplicate" gives "Duplicate".
        for (const char *key : {"msg", "message", "error_description", "error"})
            if (message.isEmpty() && body.value(QLatin1String(key)).isString())
                message = body.value(QLatin1String(key)).toString();
        // The body's code may be a string or a number; the HTTP status is used only when it is
        // neither.
        const QJsonValue statusCode = body.value(QStringLiteral("statusCode"));
        throw StorageException(message.isEmpty() ? response.reasonPhrase : message,
                               statusCode.isString()   ? statusCode.toString()
                               : statusCode.isDouble() ? jsonText(statusCode)
                                                       : QString::number(response.status),
                               body.value(QStringLiteral("error")).toString());
    }
    const QString text = QString::fromUtf8(response.body).trimmed();
    throw StorageException(text.isEmpty() ? response.reasonPhrase : text, QString::number(response.status));
}

} // namespace

QString cleanObjectPath(const QString &path)
{
    QString out = path;
    // One pass can leave new pairs behind, so it repeats: "a////b" becomes "a//b", then "a/b". A
    // trailing '/' is kept.
    while (out.contains(QLatin1String("//")))
        out.replace(QLatin1String("//"), QLatin1String("/"));
    while (out.startsWith(QLatin1Char('/')))
        out.remove(0, 1);
    return out;
}

QCoro::Task<QString> StorageBucket::upload(QString path, QByteArray data, FileOptions options) const
{
    return send("POST", std::move(path), std::move(data), std::move(options));
}

QCoro::Task<QString> StorageBucket::update(QString path, QByteArray data, FileOptions options) const
{
    return send("PUT", std::move(path), std::move(data), std::move(options));
}

QCoro::Task<QString> StorageBucket::send(QByteArray method, QString path, QByteArray data,
                                         FileOptions options) const
{
    // Storage::from returns buckets by value, so this object may be gone when the coroutine
    // resumes. After the co_await only locals and parameters are read, hence the copy of the
    // bucket name.
    Client *client = m_client;
    const QString bucket = m_bucket;
    path = cleanObjectPath(path);
    QNetworkRequest request =
        client->makeRequest(client->serviceUrl(QStringLiteral("storage/v1/object/") + encodePath(bucket) +
                                               QLatin1Char('/') + encodePath(path)),
                            Service::Storage);
    request.setRawHeader("cache-control", "max-age=" + options.cacheControl.toUtf8());
    request.setRawHeader("content-type", options.contentType.isEmpty()
                                             ? QByteArrayLiteral("text/plain;charset=UTF-8")
                                             : options.contentType.toUtf8());
    // Only an upload carries the upsert choice; for update, options.upsert has no effect.
    if (method == "POST")
        request.setRawHeader("x-upsert", options.upsert ? "true" : "false");
    const HttpResponse response =
        co_await sendRequest(client->network(), request, method, data, client->options().timeout);
    if (!response.ok())
        throwStorageError(response);
    const QJsonObject body = QJsonDocument::fromJson(response.body).object();
    const QString key = body.value(QStringLiteral("Key")).toString();
    // Without a "Key" in the reply, the key is built from the cleaned path: bucket "shops" and
    // "/a//b.png" give "shops/a/b.png".
    co_return key.isEmpty() ? bucket + QLatin1Char('/') + path : key;
}

QCoro::Task<QJsonArray> StorageBucket::remove(QStringList paths) const
{
    Client *client = m_client;
    QNetworkRequest request = client->makeRequest(
        client->serviceUrl(QStringLiteral("storage/v1/object/") + encodePath(m_bucket)), Service::Storage);
    request.setRawHeader("Content-Type", "application/json");
    QJsonArray prefixes;
    // The paths travel in the JSON body, so they are cleaned but not percent-encoded; only the
    // bucket is part of the URL.
    for (const QString &path : paths)
        prefixes.append(cleanObjectPath(path));
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("prefixes"), prefixes}}).toJson(QJsonDocument::Compact);
    const HttpResponse response =
        co_await sendRequest(client->network(), request, "DELETE", body, client->options().timeout);
    if (!response.ok())
        throwStorageError(response);
    // A successful reply that is not a JSON array comes back as an empty array.
    co_return QJsonDocument::fromJson(response.body).array();
}

QCoro::Task<QByteArray> StorageBucket::download(QString path) const
{
    Client *client = m_client;
    QNetworkRequest request =
        client->makeRequest(client->serviceUrl(QStringLiteral("storage/v1/object/") + encodePath(m_bucket) +
                                               QLatin1Char('/') + encodePath(cleanObjectPath(path))),
                            Service::Storage);
    const HttpResponse response =
        co_await sendRequest(client->network(), request, "GET", {}, client->options().timeout);
    if (!response.ok())
        throwStorageError(response);
    co_return response.body;
}

QString StorageBucket::getPublicUrl(const QString &path) const
{
    // FullyEncoded keeps the percent escapes in the text. Whether the object exists is not
    // checked.
    return m_client
        ->serviceUrl(QStringLiteral("storage/v1/object/public/") + encodePath(m_bucket) + QLatin1Char('/') +
                     encodePath(cleanObjectPath(path)))
        .toString(QUrl::FullyEncoded);
}

} // namespace supabase
