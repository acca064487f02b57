/*
 * Sends one request and waits for its whole answer, separating servers that replied, whatever the
 * status, from connections that failed. Callers get an HttpResponse for the former and judge its
 * status themselves; the latter throw NetworkException.
 */
#include "http.h"

#include "errors.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace supabase {

QByteArray HttpResponse::mimeType() const
{
    // For example, "Application/JSON; charset=utf-8" gives "application/json"; a missing header
    // gives an empty result.
    QByteArray type = header("content-type");
    const int semi = type.indexOf(';');
    if (semi >= 0)
        type.truncate(semi);
    return type.trimmed().toLower();
}

QByteArray encodeQueryComponent(const QString &text)
{
    // For example, "a b&c" becomes "a%20b%26c", so the text cannot break up the query around it.
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("*"));
}

QCoro::Task<HttpResponse> sendRequest(QNetworkAccessManager *network, QNetworkRequest request,
                                      QByteArray method, QByteArray body, std::chrono::milliseconds timeout)
{
    // This limits the time without progress, not the total: a slow transfer that keeps moving is
    // not cut off. Zero sets no limit.
    request.setTransferTimeout(int(timeout.count()));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *raw = nullptr;
    if (method == "GET")
        raw = network->get(request);
    else if (method == "HEAD")
        raw = network->head(request);
    else
        raw = network->sendCustomRequest(request, method, body);
    // The reply is released on return and on throw alike. deleteLater() is used because the
    // coroutine may resume inside the reply's own finished signal, where deleting it directly
    // would be unsafe.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        raw, [](QNetworkReply *r) { r->deleteLater(); });

    co_await qCoro(reply.get()).waitForFinished();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    // Codes below 200 are transport failures (also a connection dropped mid-body); from 200 on
    // they only mirror an HTTP status, which is an answer like any other.
    const bool transportFailure = error != QNetworkReply::NoError && int(error) < 200;
    // A 404 sets error 203 and goes on as an answer, while a refused connection sets error 1 and
    // throws. A reply without a status also throws, even if no error is set.
    if (transportFailure || !statusAttr.isValid()) {
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            throw NetworkException(QStringLiteral("request timed out"));
        // errorString() names the host but never carries headers, so it is safe to show.
        throw NetworkException(reply->errorString());
    }
    HttpResponse response;
    response.status = statusAttr.toInt();
    response.reasonPhrase =
        QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    // Names are lower-cased to match the lookup in header(); if a name repeats, the last value
    // wins.
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.insert(pair.first.toLower(), pair.second);
    response.body = reply->readAll();
    co_return response;
}

} // namespace supabase
