#pragma once
// The parse step of /rest/v1: what the client asked, read from the HTTP request alone.
#include "gateway/http.h"
#include "gateway/rest_builder.h"

#include <QJsonDocument>
#include <QSet>

namespace backend::rest {

// A request refused before it reaches the database, answered as it stands.
struct RestRefusal : std::runtime_error
{
    explicit RestRefusal(HttpResponse answer) : std::runtime_error("refused"), response(std::move(answer)) {}
    HttpResponse response;
};

struct Prefer
{
    QString ret = QStringLiteral("minimal");
    bool count = false;
    QString resolution;
    QStringList applied;
};

struct RestRequest
{
    QByteArray method;
    bool isRead = false; // GET or HEAD
    bool isRpc = false;
    QString name;        // the table, or the function after rpc/
    bool single = false; // application/vnd.pgrst.object
    Prefer prefer;
    QJsonDocument body; // null when the request has none
    QByteArray rawBody;
};

// The query string: the select tree with filters, order and paging per embed level, the columns
// and on_conflict lists, and for rpc the values of keys that name the function's arguments.
struct RestQuery
{
    ReadPlan plan;
    QStringList columns;
    QStringList onConflict;
    QHash<QString, QString> args;
};

RestRequest parseRequest(const HttpRequest &http, const QString &path);
RestQuery parseQuery(const HttpRequest &http, const QSet<QString> &argNames);
// Refuses (400 PGRST100) a select with more than kMaxEmbeds embeds or nested past kMaxEmbedDepth.
void checkEmbeds(const QList<SelectItem> &select);
// Every cast the query names (select, filters, logic trees, order), for PostgreSQL to resolve.
QSet<QString> castsIn(const ReadPlan &plan);
// PostgREST's request.headers: the headers as one JSON object with lower-case names, and the
// client's address appended to x-forwarded-for as the hosted platform's proxy does.
QByteArray headersJson(const HttpRequest &http);

} // namespace backend::rest
