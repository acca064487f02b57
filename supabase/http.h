#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QNetworkRequest>

#include <chrono>

class QNetworkAccessManager;

namespace supabase {

// One HTTP answer: any status counts as an answer; only a failure to get one (refused, reset,
// timed out) raises NetworkException.
struct HttpResponse
{
    int status = 0;
    QString reasonPhrase;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names lower-cased

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool ok() const { return status >= 200 && status < 300; }
    // Content-Type without parameters, lower-cased ("application/json").
    QByteArray mimeType() const;
};

QCoro::Task<HttpResponse> sendRequest(QNetworkAccessManager *network, QNetworkRequest request,
                                      QByteArray method, QByteArray body, std::chrono::milliseconds timeout);

// Percent-encoding of one query key or value: unreserved characters and '*' stay, the rest
// (space included, as %20) is escaped.
QByteArray encodeQueryComponent(const QString &text);

} // namespace supabase
