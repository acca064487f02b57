#pragma once

#include "core/services/app_content_page.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class QJsonValue;
class QNetworkAccessManager;

// The legal and support pages: built in, with the terms, privacy and support pages replaceable
// by the versions the maker publishes at <web address>/api/content, fetched once per run.
class AppContentService
{
public:
    static AppContentService &instance();
    // An empty address means the configured web address, read at each load.
    explicit AppContentService(QString webAddress = {});
    ~AppContentService();
    AppContentService(const AppContentService &) = delete;
    AppContentService &operator=(const AppContentService &) = delete;

    // Never fails. After an answer with status 200 nothing is fetched again in this run; any
    // other outcome leaves the next call to try again.
    QCoro::Task<> load();
    // The loaded page of `key`, else the built-in one.
    AppContentPage page(const QString &key) const;
    bool isLoaded() const { return m_loaded; }
    // Forgets what was loaded (tests).
    void reset();

    // The four built-in pages by key.
    static const QHash<QString, AppContentPage> &defaults();
    // The content address of a web address: https, or plain http to a loopback host only;
    // empty for anything else.
    static QUrl contentUrl(const QString &webAddress);

    static constexpr std::chrono::milliseconds timeout{6000};

private:
    void ingest(const QString &key, const QJsonValue &value);
    QNetworkAccessManager *network();

    QString m_webAddress;
    QPointer<QNetworkAccessManager> m_network;
    QHash<QString, AppContentPage> m_pages;
    bool m_loaded = false;
};
