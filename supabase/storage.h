/*
 * Gives access to stored objects by bucket: Storage hands out StorageBucket values, and their
 * methods return tasks to await, except getPublicUrl, which answers at once. Both classes only
 * borrow the Client pointer, so the client has to outlive them and the requests they start.
 */
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace supabase {

class Client;

struct FileOptions
{
    QString cacheControl = QStringLiteral("3600"); // seconds
    QString contentType;                           // empty: text/plain;charset=UTF-8
    // Sent with upload only; update ignores it.
    bool upsert = false;
};

class StorageBucket
{
public:
    StorageBucket(Client *client, QString bucket) : m_client(client), m_bucket(std::move(bucket)) {}

    // Answers the object's key ("<bucket>/<path>").
    QCoro::Task<QString> upload(QString path, QByteArray data, FileOptions options = {}) const;
    QCoro::Task<QString> update(QString path, QByteArray data, FileOptions options = {}) const;
    QCoro::Task<QJsonArray> remove(QStringList paths) const;
    QCoro::Task<QByteArray> download(QString path) const;
    QString getPublicUrl(const QString &path) const;

private:
    // Common body of upload (POST) and update (PUT); answers the object's key.
    QCoro::Task<QString> send(QByteArray method, QString path, QByteArray data, FileOptions options) const;

    Client *m_client;
    QString m_bucket;
};

class Storage
{
public:
    explicit Storage(Client *client) : m_client(client) {}
    StorageBucket from(const QString &bucket) const { return StorageBucket(m_client, bucket); }

private:
    Client *m_client;
};

// Leading '/' dropped, repeated '/' collapsed.
QString cleanObjectPath(const QString &path);

} // namespace supabase
