#pragma once

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// Where every network picture comes from: each address is downloaded once (callers asking for it
// meanwhile share the download), its bytes are kept on disk across runs and its decoded picture
// in memory. Photos live at addresses that never change content (each upload gets a new path),
// so a picture once stored is served from the disk from then on.
class NetworkImageCache : public QObject
{
    Q_OBJECT
public:
    explicit NetworkImageCache(QObject *parent = nullptr);
    ~NetworkImageCache() override;

    static NetworkImageCache &instance();

    // Who wrote the address: people (photos, receipts, chat pictures, read from rows anyone can
    // write) or the app's own settings (the update slides).
    enum class Source { People, App };

    // Once set, an address people wrote is loaded only when it names this backend's public
    // storage: another server could see who looked, and change the picture after it was judged.
    // Rows stored before the backend checked the addresses may still name one.
    void setOwnStorage(const QUrl &backend);
    // Whether `url` names a public object of the storage of `backend`.
    static bool isStorageAddressOf(const QUrl &backend, const QString &url);

    // The picture at `url`, or a null image when it cannot be had (bad address, network or
    // server failure, bytes that are not a picture, an address people wrote outside this
    // backend's storage). Failures are not remembered.
    QCoro::Task<QImage> load(QString url, Source source = Source::People);
    // The decoded picture when it is in memory (no disk, no network).
    QImage cached(const QString &url) const;

    // The folder of stored pictures: by default "network_images" in the user's cache folder.
    void setDirectory(const QString &directory);
    QString directory() const;
    // Forgets the decoded pictures (the disk keeps its copies).
    void clearMemory();

    // Downloads started since the process began; lets tests see that nothing was fetched.
    int networkRequestCount() const { return m_networkRequests; }

private:
    struct Pending;

    QCoro::Task<QImage> fetch(QString url);
    QString diskPath(const QString &url) const;
    void remember(const QString &url, const QImage &image);

    QNetworkAccessManager *m_network;
    QString m_directory;
    QUrl m_ownStorage;
    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    int m_networkRequests = 0;
};
