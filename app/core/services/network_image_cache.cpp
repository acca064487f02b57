#include "core/services/network_image_cache.h"

#include <kit/clock.h>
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
#include <QThreadPool>
#include <QUrl>

#include <atomic>

namespace {

constexpr qsizetype memoryBudgetBytes = 64 * 1024 * 1024;
constexpr std::chrono::seconds transferTimeout{30};
// Uploaded photos are at most 5 MiB; anything far bigger is not one of ours.
constexpr qint64 maxDownloadBytes = 16 * 1024 * 1024;
// Two decodes at a time: the screen's thread keeps a core of its own on a two-core desk.
constexpr int decodeThreads = 2;

std::atomic<int> g_decodesRunning{0};

// Process-wide and never destroyed: a decode given up may still be ending its last read when the
// program exits, and nothing should wait for it then.
QThreadPool &decodePool()
{
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(decodeThreads);
        return created;
    }();
    return *pool;
}

std::function<NetworkImageCache *()> &accountCache()
{
    static std::function<NetworkImageCache *()> current;
    return current;
}

QString cacheRoot()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("network_images"));
}

QString accountsRoot()
{
    return QDir(cacheRoot()).filePath(QStringLiteral("accounts"));
}

QString hashed(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

struct NetworkImageCache::Pending
{
    kit::Completer<QImage> done;
};

struct NetworkImageCache::Decoding
{
    std::atomic<bool> stop{false};
    kit::Completer<QImage> done;
};

NetworkImageCache::NetworkImageCache(QObject *parent, QString directory)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_directory(std::move(directory))
{
    m_memory.setMaxCost(memoryBudgetBytes);
}

NetworkImageCache::~NetworkImageCache()
{
    // Whoever still waits gets nothing rather than a coroutine left suspended.
    const auto decodings = std::exchange(m_decodings, {});
    for (const auto &decoding : decodings) {
        decoding->stop = true;
        decoding->done.complete(QImage());
    }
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

NetworkImageCache *NetworkImageCache::forAccount(const QString &userId, QObject *parent)
{
    auto *cache = new NetworkImageCache(parent, accountDirectory(userId));
    cache->setOwnStorage(instance().m_ownStorage);
    return cache;
}

QString NetworkImageCache::accountDirectory(const QString &userId)
{
    // Named by a digest: the folder names no account to whoever lists the cache.
    return QDir(accountsRoot()).filePath(hashed(userId).left(32));
}

void NetworkImageCache::removeOtherAccounts(const QString &userId)
{
    const QString kept = QDir(accountDirectory(userId)).dirName();
    QDir root(accountsRoot());
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name != kept)
            QDir(root.filePath(name)).removeRecursively();
    }
}

void NetworkImageCache::removeUnownedFiles()
{
    QDir root(cacheRoot());
    for (const QString &name : root.entryList(QDir::Files | QDir::Hidden))
        root.remove(name);
}

NetworkImageCache &NetworkImageCache::of(Source source)
{
    if (source == Source::People && accountCache()) {
        if (NetworkImageCache *account = accountCache()())
            return *account;
    }
    return instance();
}

void NetworkImageCache::setAccountCache(std::function<NetworkImageCache *()> current)
{
    accountCache() = std::move(current);
}

void NetworkImageCache::setDirectory(const QString &directory)
{
    m_directory = directory;
}

QString NetworkImageCache::directory() const
{
    if (!m_directory.isEmpty())
        return m_directory;
    return QDir(cacheRoot()).filePath(QStringLiteral("app"));
}

void NetworkImageCache::clearMemory()
{
    m_memory.clear();
    m_refused.clear();
}

void NetworkImageCache::removeAll()
{
    m_removed = true;
    clearMemory();
    QDir(directory()).removeRecursively();
}

QString NetworkImageCache::diskPath(const QString &url) const
{
    return QDir(directory()).filePath(hashed(url));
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

int NetworkImageCache::decodesRunning()
{
    return g_decodesRunning.load();
}

QCoro::Task<QImage> NetworkImageCache::decode(QByteArray bytes)
{
    auto decoding = std::make_shared<Decoding>();
    m_decodings.append(decoding);
    const QPointer<NetworkImageCache> self(this);
    ++g_decodesRunning;
    // The answers go through the application object, which outlives every cache: a cache is only
    // looked at on its own thread.
    QObject *const answers = QCoreApplication::instance();
    decodePool().start([self, decoding, answers, bytes = std::move(bytes)] {
        // The bound counts from the start of the work, not from the queue.
        QMetaObject::invokeMethod(answers, [self, decoding] {
            if (!self)
                return;
            kit::Clock::current().singleShot(decodeBound, self, [decoding] {
                decoding->stop = true;
                decoding->done.complete(QImage());
            });
        }, Qt::QueuedConnection);
        picture::Budget budget;
        budget.maxPixels = maxPixels;
        budget.fitInside = largestShown;
        budget.stop = &decoding->stop;
        QImage image = picture::decode(bytes, budget);
        QMetaObject::invokeMethod(answers, [decoding, image = std::move(image)] {
            --g_decodesRunning;
            decoding->done.complete(image);
        }, Qt::QueuedConnection);
    });
    const kit::Guard guard(this);
    QImage image = co_await decoding->done.task();
    if (guard)
        m_decodings.removeOne(decoding);
    co_return image;
}

QCoro::Task<QImage> NetworkImageCache::load(QString url, Source source)
{
    if (url.isEmpty() || m_removed)
        co_return QImage();
    if (source == Source::People && !m_ownStorage.isEmpty() && !isStorageAddressOf(m_ownStorage, url))
        co_return QImage();
    if (const QImage *image = m_memory.object(url))
        co_return *image;
    if (m_refused.contains(url))
        co_return QImage();
    std::shared_ptr<Pending> pending = m_pending.value(url);
    if (!pending) {
        pending = std::make_shared<Pending>();
        m_pending.insert(url, pending);
        const kit::Guard self(this);
        const Fetched fetched = co_await fetch(url);
        if (!self) // the waiters were answered when the cache went
            co_return fetched.image;
        if (m_pending.value(url) == pending)
            m_pending.remove(url);
        if (!m_removed && !fetched.image.isNull())
            remember(url, fetched.image);
        if (!m_removed && fetched.refused)
            m_refused.insert(url);
        const QImage image = m_removed ? QImage() : fetched.image;
        pending->done.complete(image);
        co_return image;
    }
    co_return co_await pending->done.task();
}

QCoro::Task<NetworkImageCache::Fetched> NetworkImageCache::fetch(QString url)
{
    const kit::Guard self(this);
    const QString path = diskPath(url);
    if (QFile stored(path); stored.open(QIODevice::ReadOnly)) {
        const QImage image = co_await decode(stored.readAll());
        if (!self)
            co_return Fetched{};
        if (!image.isNull())
            co_return Fetched{image};
        // A copy that no longer passes (written before the budgets, or damaged) is not kept.
        QFile::remove(path);
    }

    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https"))
        co_return Fetched{};
    QNetworkRequest request(address);
    request.setTransferTimeout(int(std::chrono::milliseconds(transferTimeout).count()));
    ++m_networkRequests;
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
        co_return Fetched{};
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        co_return Fetched{};
    const QByteArray bytes = reply->readAll();
    const QImage image = co_await decode(bytes);
    if (!self)
        co_return Fetched{};
    if (image.isNull())
        co_return Fetched{QImage(), true};
    // The disk copy is a convenience: a folder that cannot be written only costs a download.
    if (!m_removed && QDir().mkpath(directory())) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
    }
    co_return Fetched{image};
}
