/*
 * Calls a named function over HTTP and turns its answer into a value or an exception. invoke()
 * encodes the body by its JSON type, waits for sendRequest() and decodes what comes back;
 * transport failures pass through as NetworkException.
 */
#include "functions.h"

#include "client.h"
#include "errors.h"
#include "http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace supabase {

namespace {

// JSON bodies decode to their value (empty to an empty text); anything else arrives as text.
QJsonValue decodeBody(const HttpResponse &response, bool &malformed)
{
    malformed = false;
    const QString text = QString::fromUtf8(response.body);
    if (response.mimeType() != "application/json")
        return text;
    if (response.body.trimmed().isEmpty())
        return QString();
    QJsonParseError error{};
    // QJsonDocument parses only an object or array at the top level, so the body is wrapped in
    // brackets to admit scalars: 5 becomes [5] and yields 5. The size check rejects a body such as
    // 1,2, which the wrapping would otherwise make valid.
    const auto doc = QJsonDocument::fromJson("[" + response.body + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) {
        malformed = true;
        return text;
    }
    return doc.array().at(0);
}

} // namespace

// The parameters are taken by value so that the coroutine keeps its own copies across the wait;
// name is still needed afterwards for the error text.
QCoro::Task<FunctionResponse> Functions::invoke(QString name, QJsonValue body,
                                                QHash<QByteArray, QByteArray> headers, QByteArray method)
{
    Client *client = m_client;
    QNetworkRequest request =
        client->makeRequest(client->serviceUrl(QStringLiteral("functions/v1/") +
                                               QString::fromLatin1(QUrl::toPercentEncoding(name))),
                            Service::Functions);
    QByteArray payload;
    if (body.isObject() || body.isArray()) {
        payload = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                  : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        request.setRawHeader("Content-Type", "application/json");
    } else if (body.isString()) {
        payload = body.toString().toUtf8();
        request.setRawHeader("Content-Type", "text/plain");
    }
    // Applied last, so a caller's header replaces the Content-Type or Authorization chosen above.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());

    const HttpResponse response =
        co_await sendRequest(client->network(), request, method, payload, client->options().timeout);
    bool malformed = false;
    const QJsonValue data = decodeBody(response, malformed);
    // The status is checked before the malformed flag, so a 500 with broken JSON still raises
    // FunctionException, with the raw text as its details.
    if (!response.ok())
        throw FunctionException(response.status, data, response.reasonPhrase);
    if (malformed)
        throw SupabaseException(QStringLiteral("invalid JSON in the response of function %1 (status %2)")
                                    .arg(name, QString::number(response.status)));
    co_return FunctionResponse{response.status, data};
}

} // namespace supabase
