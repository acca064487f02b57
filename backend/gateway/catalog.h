#pragma once
// What the REST layer may name: tables, columns, keys and functions of the exposed schema, read
// from pg_catalog. Every identifier in a request is checked against this before it reaches SQL.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace backend {

class PgConnection;

struct Column
{
    QString name;
    QString type; // format_type() text, safe to splice into a cast
};

struct ForeignKey
{
    QString name;
    QString table;
    QStringList columns;
    QString refTable;
    QStringList refColumns;
};

struct Table
{
    QString name;
    QList<Column> columns;
    QStringList primaryKey;
    QList<QStringList> uniques; // primary key included
    const Column *column(const QString &name) const;
    bool isUnique(const QStringList &cols) const;
};

struct FunctionArg
{
    QString name;
    QString type;
    bool hasDefault = false;
};

struct Function
{
    QString name;
    QList<FunctionArg> args;
    QString returnType;
    bool returnsSet = false;
    bool returnsVoid = false;
    bool returnsRow = false;     // composite result: an object, or rows of a set
    QList<Column> resultColumns; // for composite results
    bool isVolatile = true;
};

class Catalog
{
public:
    void load(PgConnection &db, const QString &schema = QStringLiteral("public"));
    QString schema() const { return m_schema; }
    const Table *table(const QString &name) const;
    QList<const Function *> functions(const QString &name) const;
    const QList<ForeignKey> &foreignKeys() const { return m_fks; }

private:
    QString m_schema;
    QHash<QString, Table> m_tables;
    QHash<QString, QList<Function>> m_functions;
    QList<ForeignKey> m_fks;
};

} // namespace backend
