#include "core/services/network_image_cache.h"

#include <kit/completer.h>
#include <kit/guard.h>

#include "korvani/picture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <chrono>

namespace {

constexpr qsizetype memoryBudgetBytes = 64 * 1024 * 1024;
constexpr std::chrono::seconds transferTimeout{30};
// Uploaded photos are at most 5 MiB; anything far bigger is not one of ours.
constexpr qint64 maxDownloadBytes = 16 * 1024 * 1024;

} // namespace

struct NetworkImageCache::Pending
{
    kit::Completer<QImage> done;
};

NetworkImageCache::NetworkImageCache(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_memory.setMaxCost(memoryBudgetBytes);
}

NetworkImageCache::~NetworkImageCache()
{
    // Whoever still waits gets nothing rather than a coroutine left suspended.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &entry : pending)
        entry->done.complete(QImage());
}

NetworkImageCache &NetworkImageCache::instance()
{
    // A child of the application object, so it goes before the network stack does.
    static QPointer<NetworkImageCache> cache;
    if (!cache)
        cache = new NetworkImageCache(QCoreApplication::instance());
    return *cache;
}

void NetworkImageCache::setDirectory(const QString &directory)
{
    m_directory = directory;
}

QString NetworkImageCache::directory() const
{
    if (!m_directory.isEmpty())
        return m_directory;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("network_images"));
}

void NetworkImageCache::clearMemory()
{
    m_memory.clear();
}

QString NetworkImageCache::diskPath(const QString &url) const
{
    const QByteArray key = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(directory()).filePath(QString::fromLatin1(key));
}

void NetworkImageCache::setOwnStorage(const QUrl &backend)
{
    m_ownStorage = backend;
}

bool NetworkImageCache::isStorageAddressOf(const QUrl &backend, const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !backend.isValid() || !address.userInfo().isEmpty())
        return false;
    const auto portOf = [](const QUrl &u) {
        return u.port(u.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    if (address.scheme().compare(backend.scheme(), Qt::CaseInsensitive) != 0
        || address.host().compare(backend.host(), Qt::CaseInsensitive) != 0
        || portOf(address) != portOf(backend))
        return false;
    QString base = backend.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = address.path();
    return path.startsWith(base + QStringLiteral("/storage/v1/object/public/")) && !path.contains(u"/../");
}

QImage NetworkImageCache::cached(const QString &url) const
{
    const QImage *image = m_memory.object(url);
    return image ? *image : QImage();
}

void NetworkImageCache::remember(const QString &url, const QImage &image)
{
    m_memory.insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
}

QCoro::Task<QImage> NetworkImageCache::load(QString url, Source source)
{
    if (url.isEmpty())
        co_return QImage();
    if (source == Source::People && !m_ownStorage.isEmpty() && !isStorageAddressOf(m_ownStorage, url))
        co_return QImage();
    if (const QImage *image = m_memory.object(url))
        co_return *image;
    std::shared_ptr<Pending> pending = m_pending.value(url);
    if (!pending) {
        pending = std::make_shared<Pending>();
        m_pending.insert(url, pending);
        const kit::Guard self(this);
        QImage image = co_await fetch(url);
        if (!self) // the waiters were answered when the cache went
            co_return image;
        if (m_pending.value(url) == pending)
            m_pending.remove(url);
        if (!image.isNull())
            remember(url, image);
        pending->done.complete(image);
        co_return image;
    }
    co_return co_await pending->done.task();
}

QCoro::Task<QImage> NetworkImageCache::fetch(QString url)
{
    const QString path = diskPath(url);
    if (QFile stored(path); stored.open(QIODevice::ReadOnly)) {
        const QImage image = picture::decode(stored.readAll());
        if (!image.isNull())
            co_return image;
    }

    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https"))
        co_return QImage();
    QNetworkRequest request(address);
    request.setTransferTimeout(int(std::chrono::milliseconds(transferTimeout).count()));
    ++m_networkRequests;
    const kit::Guard self(this);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxDownloadBytes)
            reply->abort();
    });
    // A reply still running when the cache goes is deleted with its network manager without
    // finishing: its destruction resumes this coroutine too, or the frames awaiting it leak.
    kit::Completer<bool> ended;
    connect(reply, &QNetworkReply::finished, reply, [ended]() mutable { ended.complete(true); });
    connect(reply, &QObject::destroyed, [ended]() mutable { ended.complete(false); });
    const bool finished = co_await ended.task();
    if (!finished || !self)
        co_return QImage();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        co_return QImage();
    const QByteArray bytes = reply->readAll();
    QImage image = picture::decode(bytes);
    if (image.isNull())
        co_return QImage();
    // The disk copy is a convenience: a folder that cannot be written only costs a download.
    if (QDir().mkpath(directory())) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
    }
    co_return image;
}
