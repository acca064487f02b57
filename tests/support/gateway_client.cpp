/*
 * Sends one request to the fixture's gateway and blocks in a local event loop until the reply
 * finishes or 20 seconds pass, then copies the outcome into a plain Reply; other events of the
 * calling thread still run meanwhile.
 */
#include "gateway_client.h"

#include "backend_fixture.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

Reply call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body,
           const QString &token, const QList<QPair<QByteArray, QByteArray>> &headers, bool withKey)
{
    auto &backend = testsupport::Backend::instance();
    static QNetworkAccessManager *nam = new QNetworkAccessManager;
    // StrictMode keeps Qt from repairing the address, so the caller passes a path and query that
    // are already percent-encoded.
    QNetworkRequest req(QUrl(backend.url().toString() + pathAndQuery, QUrl::StrictMode));
    if (withKey)
        req.setRawHeader("apikey", backend.publishableKey().toUtf8());
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!body.isEmpty() && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // Set last, so a caller's header replaces the key, token or JSON default of the same name.
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    QNetworkReply *r = nam->sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out;
    // Without an HTTP answer the attribute is invalid and the status becomes 0.
    out.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = r->readAll();
    out.headers = r->rawHeaderPairs();
    r->deleteLater();
    return out;
}

QByteArray compact(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact);
}
