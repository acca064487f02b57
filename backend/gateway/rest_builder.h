#pragma once
// Turns parsed PostgREST requests into one SQL statement with bound parameters. Identifiers come
// only from the catalog; every value travels as a parameter.
#include "gateway/catalog.h"
#include "gateway/pg.h"
#include "gateway/rest_parser.h"

#include <QHash>
#include <QJsonObject>

namespace backend::rest {

// A request the catalog cannot satisfy: unknown table, column or relationship.
struct SchemaError : std::runtime_error
{
    SchemaError(int status, QString code, QString message, QString details = {}, QString hint = {})
        : std::runtime_error(message.toStdString()), status(status), code(std::move(code)),
          message(std::move(message)), details(std::move(details)), hint(std::move(hint))
    {}
    int status;
    QString code, message, details, hint;
};

// Filters, logic, order and paging for one level of the select tree ("" = top level).
struct Modifiers
{
    QList<Filter> filters;
    QList<Logic> logic;
    QList<OrderTerm> order;
    qint64 limit = -1;
    qint64 offset = 0;
};

struct ReadPlan
{
    QList<SelectItem> select;
    QHash<QString, Modifiers> levels; // key: embed path joined with '.'
};

class StatementBuilder
{
public:
    // `types` holds the casts the request names, each resolved by PostgreSQL to a quoted name.
    StatementBuilder(const Catalog &catalog, const QHash<QString, QByteArray> &types)
        : m_catalog(catalog), m_types(types)
    {}

    const QList<PgParam> &params() const { return m_params; }

    // Rows as `SELECT <json array text>, <row count>[, <single object text>] FROM ...`.
    // `source` is a FROM item (a table, or a function call) read under alias t0.
    QByteArray selectRows(const Table &table, const QByteArray &source, const ReadPlan &plan, bool single);
    QByteArray countRows(const Table &table, const QByteArray &source, const ReadPlan &plan);

    // Writes; with `representation` they answer like selectRows, else they return nothing.
    QByteArray insert(const Table &table, const QStringList &columns, const QByteArray &jsonArray,
                      const QString &resolution, const QStringList &onConflict, bool representation,
                      const ReadPlan &plan, bool single);
    QByteArray update(const Table &table, const QStringList &columns, const QByteArray &jsonObject,
                      bool representation, const ReadPlan &plan, bool single);
    QByteArray remove(const Table &table, bool representation, const ReadPlan &plan, bool single);

    QByteArray bind(const QString &value);

    const Table &requireTable(const QString &name) const;
    const Column &requireColumn(const Table &table, const QString &name) const;

private:
    struct Relationship
    {
        const ForeignKey *fk = nullptr;
        bool parentHoldsKey = true;
        bool toOne = true;
        const Table *target = nullptr;
        // Column pairs (parent, embedded) the join compares.
        QStringList parentColumns() const;
        QStringList targetColumns() const;
    };
    Relationship relationship(const Table &parent, const SelectItem &item) const;
    // The columns named in a write: each must be one of the table's (PGRST204).
    QList<QByteArray> writtenColumns(const Table &table, const QStringList &columns) const;
    // What a write returns for its answer: only the columns the select reads (RETURNING needs
    // the right to read each column it names), all of them for `*` or no select.
    QByteArray returnedColumns(const Table &table, const ReadPlan &plan) const;
    QByteArray fieldExpr(const Table &table, const QByteArray &alias, const Field &f);
    QByteArray selectList(const Table &table, const QByteArray &alias, const QList<SelectItem> &items,
                          const ReadPlan &plan, const QString &path, QList<QByteArray> *innerConds);
    QByteArray embedExpr(const Table &parent, const QByteArray &parentAlias, const SelectItem &item,
                         const ReadPlan &plan, const QString &path);
    QByteArray whereClause(const Table &table, const QByteArray &alias, const Modifiers &m,
                           const QList<SelectItem> &items, const ReadPlan &plan, const QString &path,
                           const QList<QByteArray> &extra);
    QByteArray filterExpr(const Table &table, const QByteArray &alias, const Filter &f,
                          const QList<SelectItem> &items, const ReadPlan &plan, const QString &path);
    QByteArray logicExpr(const Table &table, const QByteArray &alias, const Logic &l,
                         const QList<SelectItem> &items, const ReadPlan &plan, const QString &path);
    QByteArray orderClause(const Table &table, const QByteArray &alias, const QList<OrderTerm> &order);
    QByteArray pagingClause(const Modifiers &m);
    QByteArray wrapRows(const QByteArray &inner, bool single);
    QByteArray returningSelect(const Table &table, const ReadPlan &plan, bool single);

    const Catalog &m_catalog;
    const QHash<QString, QByteArray> &m_types;
    QList<PgParam> m_params;
    int m_aliasCounter = 0;
};

} // namespace backend::rest
