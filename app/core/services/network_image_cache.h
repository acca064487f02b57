#pragma once

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

// Where every network picture comes from: each address is downloaded once (callers asking for it
// meanwhile share the download), its bytes are kept on disk across runs and its decoded picture
// in memory. Photos live at addresses that never change content (each upload gets a new path),
// so a picture once stored is served from the disk from then on, and one refused stays refused.
//
// Pictures are decoded away from the screen's thread, as PNG, JPEG or WebP told by their bytes,
// within a pixel budget, scaled down to the largest size the app shows, and given up after a time
// bound: a hostile picture shows the error view while the screen goes on answering.
//
// Each signed-in account has its own (its session owns it, in a folder of the account's); the
// process's own one serves the app's pictures and views outside any account.
class NetworkImageCache : public QObject
{
    Q_OBJECT
public:
    // `directory` empty: the process's folder (see directory()).
    explicit NetworkImageCache(QObject *parent = nullptr, QString directory = {});
    ~NetworkImageCache() override;

    // The process's own cache.
    static NetworkImageCache &instance();
    // The cache of `userId`'s pictures, in its own folder, judging addresses as instance() does.
    static NetworkImageCache *forAccount(const QString &userId, QObject *parent);
    // The folder `userId`'s pictures are kept in.
    static QString accountDirectory(const QString &userId);
    // Removes the folders of every account but `userId` (one account is signed in at a time; a
    // folder left by a run that ended without signing out is removed by the next session).
    static void removeOtherAccounts(const QString &userId);
    // Removes the pictures stored loose in the cache folder before each account had its own.
    static void removeUnownedFiles();

    // Who wrote the address: people (photos, receipts, chat pictures, read from rows anyone can
    // write) or the app's own settings (the update slides).
    enum class Source { People, App };

    // The cache a view of `source` uses: the signed-in account's for people's pictures (as the
    // account controller tells, see setAccountCache), else instance().
    static NetworkImageCache &of(Source source);
    // Installed by whoever owns the sessions; answers the signed-in account's cache or null.
    static void setAccountCache(std::function<NetworkImageCache *()> current);

    // Once set, an address people wrote is loaded only when it names this backend's public
    // storage: another server could see who looked, and change the picture after it was judged.
    // Rows stored before the backend checked the addresses may still name one.
    void setOwnStorage(const QUrl &backend);
    // Whether `url` names a public object of the storage of `backend`.
    static bool isStorageAddressOf(const QUrl &backend, const QString &url);

    // The picture at `url`, or a null image when it cannot be had (bad address, network or
    // server failure, bytes that are not a picture or over the budget, a decode past its bound,
    // an address people wrote outside this backend's storage). Network failures are not
    // remembered; a refused picture is, until clearMemory().
    QCoro::Task<QImage> load(QString url, Source source = Source::People);
    // The decoded picture when it is in memory (no disk, no network).
    QImage cached(const QString &url) const;

    // Decoded pictures fit inside this (the window's column is 480 wide, at twice its pixels).
    static constexpr QSize largestShown{1024, 1024};
    // A picture of more pixels is refused before it is decoded.
    static constexpr qint64 maxPixels = 4096LL * 4096;
    // A decode still running after this (on the kit's clock) is given up.
    static constexpr std::chrono::milliseconds decodeBound{5000};
    // Decodes `bytes` away from this thread within the budgets above; null when refused or given up.
    QCoro::Task<QImage> decode(QByteArray bytes);
    // Decodes running (or queued) now; lets tests see a given-up decode end.
    static int decodesRunning();

    // The folder of stored pictures: by default "network_images/app" in the user's cache folder.
    void setDirectory(const QString &directory);
    QString directory() const;
    // Forgets the decoded and refused pictures (the disk keeps its copies).
    void clearMemory();
    // Forgets everything and removes the folder: the account signed out or is deleted. Nothing is
    // written to the disk after; loads answer null.
    void removeAll();

    // Downloads started since the process began; lets tests see that nothing was fetched.
    int networkRequestCount() const { return m_networkRequests; }

private:
    struct Pending;
    struct Decoding;

    struct Fetched
    {
        QImage image;
        // The bytes were had and are not a picture within the budgets.
        bool refused = false;
    };
    QCoro::Task<Fetched> fetch(QString url);
    QString diskPath(const QString &url) const;
    void remember(const QString &url, const QImage &image);

    QNetworkAccessManager *m_network;
    QString m_directory;
    QUrl m_ownStorage;
    bool m_removed = false;
    QCache<QString, QImage> m_memory;
    QSet<QString> m_refused;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    QList<std::shared_ptr<Decoding>> m_decodings;
    int m_networkRequests = 0;
};
