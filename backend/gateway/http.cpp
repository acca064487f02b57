#include "gateway/http.h"

#include <QJsonDocument>
#include <QUrl>

namespace backend {

QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &h : headers)
        if (h.first == lowerName)
            return h.second;
    return {};
}

QString HttpRequest::queryValue(const QString &key) const
{
    for (const auto &q : query)
        if (q.first == key)
            return q.second;
    return {};
}

bool HttpRequest::hasQuery(const QString &key) const
{
    for (const auto &q : query)
        if (q.first == key)
            return true;
    return false;
}

QList<QPair<QString, QString>> HttpRequest::parseQuery(const QByteArray &raw)
{
    QList<QPair<QString, QString>> out;
    for (QByteArray part : raw.split('&')) {
        if (part.isEmpty())
            continue;
        part.replace('+', ' ');
        const qsizetype eq = part.indexOf('=');
        const QByteArray k = eq < 0 ? part : part.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v)});
    }
    return out;
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    headers.append(qMakePair(name, value));
}

HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

HttpResponse HttpResponse::json(int status, const QJsonObject &body)
{
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpResponse HttpResponse::restError(int status, const QString &code, const QString &message,
                                     const QString &details, const QString &hint)
{
    QJsonObject o;
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("details"), details.isEmpty() ? QJsonValue() : QJsonValue(details));
    o.insert(QStringLiteral("hint"), hint.isEmpty() ? QJsonValue() : QJsonValue(hint));
    o.insert(QStringLiteral("message"), message);
    HttpResponse r = json(status, o);
    r.headers.append(qMakePair(QByteArray("Proxy-Status"), "PostgREST; error=" + code.toUtf8()));
    return r;
}

} // namespace backend
