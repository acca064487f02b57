#pragma once

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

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

    // The picture at `url`, or a null image when it cannot be had (bad address, network or
    // server failure, bytes that are not a picture). Failures are not remembered.
    QCoro::Task<QImage> load(QString url);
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
    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    int m_networkRequests = 0;
};
