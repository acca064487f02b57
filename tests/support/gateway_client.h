#pragma once
// A small blocking HTTP client for tests that call the fixture's gateway.
#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

struct Reply
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray &name) const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// method: GET, POST, PATCH, DELETE, PUT, HEAD. `token` empty = key only.
Reply call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
           const QString &token = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {},
           bool withKey = true);

// Compact JSON for comparisons.
QByteArray compact(const QByteArray &json);
