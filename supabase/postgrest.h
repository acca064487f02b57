#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace supabase {

class Client;
struct HttpResponse;

struct PostgrestResponse
{
    QJsonValue data; // array for lists, object for single(), null for no body
    int status = 0;
    std::optional<qint64> count; // with count(Exact)
};

enum class Count { None, Exact, Planned, Estimated };

struct OrderOptions
{
    bool ascending = true;
    std::optional<bool> nullsFirst; // none: the server's default
    QString referencedTable;        // order inside an embed
};

// Builds one PostgREST request. Filters and values are encoded here, so callers never write
// query strings by hand (or() and and() take PostgREST logic text; build its values with quote()).
class QueryBuilder
{
public:
    QueryBuilder(Client *client, QString table);

    QueryBuilder &select(const QString &columns = QStringLiteral("*"), Count count = Count::None,
                         bool head = false);
    QueryBuilder &insert(const QJsonValue &rows);
    QueryBuilder &upsert(const QJsonValue &rows, const QString &onConflict = {},
                         bool ignoreDuplicates = false);
    QueryBuilder &update(const QJsonObject &values);
    QueryBuilder &delete_();

    QueryBuilder &eq(const QString &column, const QVariant &value);
    QueryBuilder &neq(const QString &column, const QVariant &value);
    QueryBuilder &gt(const QString &column, const QVariant &value);
    QueryBuilder &gte(const QString &column, const QVariant &value);
    QueryBuilder &lt(const QString &column, const QVariant &value);
    QueryBuilder &lte(const QString &column, const QVariant &value);
    QueryBuilder &like(const QString &column, const QString &pattern);
    QueryBuilder &ilike(const QString &column, const QString &pattern);
    QueryBuilder &is(const QString &column, const QVariant &value); // null, true or false
    QueryBuilder &in(const QString &column, const QVariantList &values);
    // A list becomes an array literal, an object JSON, a string is taken as a range literal.
    QueryBuilder &contains(const QString &column, const QVariant &value);
    QueryBuilder &containedBy(const QString &column, const QVariant &value);
    QueryBuilder &not_(const QString &column, const QString &op, const QVariant &value);
    QueryBuilder &or_(const QString &filters, const QString &referencedTable = {});
    QueryBuilder &and_(const QString &filters, const QString &referencedTable = {});
    QueryBuilder &filter(const QString &column, const QString &op, const QString &rawValue);

    QueryBuilder &order(const QString &column, const OrderOptions &options = {});
    QueryBuilder &limit(qint64 count, const QString &referencedTable = {});
    QueryBuilder &range(qint64 from, qint64 to, const QString &referencedTable = {});
    // Exactly one row as an object; 0 or several fail with PGRST116.
    QueryBuilder &single();
    // One row as an object, null for none, PGRST116 for several.
    QueryBuilder &maybeSingle();
    // Writes: representation answers the written rows, minimal (the default) nothing.
    QueryBuilder &returning(bool representation);

    QByteArray method() const { return m_method; }
    QString queryString() const; // encoded, without '?'
    QList<QPair<QByteArray, QByteArray>> headers() const;
    QByteArray body() const { return m_body; }

    // Runs the request; the builder is copied into the call, so it may go out of scope.
    QCoro::Task<PostgrestResponse> execute() const;

    // A value for a list or logic-tree item, quoted and escaped when PostgREST needs it.
    static QString quote(const QString &value);
    // Text form of a filter value (null, true/false, shortest numbers, ISO times).
    static QString valueText(const QVariant &value);
    // Decodes a PostgREST answer or throws PostgrestException.
    static QJsonValue decodeResponse(const HttpResponse &response);

private:
    QueryBuilder &addFilter(const QString &column, const QString &op, const QString &value);
    void setParam(const QString &key, const QString &value);
    static QCoro::Task<PostgrestResponse> run(QueryBuilder builder);

    Client *m_client = nullptr;
    QString m_table;
    QByteArray m_method = "GET";
    QList<QPair<QString, QString>> m_params;
    QByteArray m_body;
    Count m_count = Count::None;
    bool m_head = false;
    bool m_single = false;
    bool m_maybeSingle = false;
    std::optional<bool> m_representation;
    QString m_resolution;
};

} // namespace supabase
