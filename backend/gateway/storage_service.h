#pragma once
// /storage/v1: objects on disk under the storage folder, their rows in storage.objects written
// as the caller so the bucket's row rules decide who may write.
#include "gateway/config.h"
#include "gateway/database.h"
#include "gateway/http.h"

namespace backend {

class StorageService
{
public:
    StorageService(const GatewayConfig &config, Database &db) : m_config(config), m_db(db) {}
    // `path` is what follows /storage/v1/. A null caller serves only public reads.
    HttpResponse handle(const HttpRequest &request, const QString &path, const Caller *caller);

    // Object names that stay inside their bucket folder: no empty, "." or ".." segments, no
    // backslashes or control characters. Returns the cleaned name or an empty string.
    static QString cleanObjectName(const QString &name);
    // Uploads a killed gateway left half done; run at start, before any upload.
    static void removeLeftovers(const QString &storageDir);
    // Removes the objects the account purge queued (private.storage_removals): their rows and
    // their bytes; what another drain holds, or what is not due again yet, waits. Answers how
    // many went; a database without that queue has none.
    int removeQueued();

private:
    HttpResponse upload(const HttpRequest &request, const QString &bucket, const QString &name,
                        const Caller &caller, bool upsertDefault);
    HttpResponse download(const QString &bucket, const QString &name, const Caller *caller);
    HttpResponse remove(const HttpRequest &request, const QString &bucket, const Caller &caller);
    QString filePath(const QString &bucket, const QString &name) const;

    const GatewayConfig &m_config;
    Database &m_db;
};

} // namespace backend
