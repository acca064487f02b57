/*
 * Reads the tables, keys and functions of one schema from pg_catalog into memory and answers
 * lookups by name from there. load runs three queries in a needed order: columns, which create the
 * table entries, then constraints, which are attached to them, then functions. Lists arrive from
 * PostgreSQL as JSON text and go through jsonList. The lookups return pointers into the catalog's
 * own containers, so a later load makes them invalid.
 */
#include "gateway/catalog.h"

#include "gateway/pg.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace backend {

namespace {

// Text that holds no array, such as null, gives an empty list; load counts on this for functions
// without argument modes.
QStringList jsonList(const QByteArray &text)
{
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text).array())
        out.append(v.toString());
    return out;
}

} // namespace

const Column *Table::column(const QString &n) const
{
    for (const Column &c : columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

// True when some key lies wholly within cols, in whatever order: the key (a, b) is covered by (b,
// a, c) but not by (a) alone.
bool Table::isUnique(const QStringList &cols) const
{
    for (const QStringList &u : uniques) {
        // An empty key would otherwise count as covered by any columns.
        bool covered = !u.isEmpty();
        for (const QString &c : u)
            covered = covered && cols.contains(c);
        if (covered)
            return true;
    }
    return false;
}

const Table *Catalog::table(const QString &name) const
{
    auto it = m_tables.constFind(name);
    return it == m_tables.constEnd() ? nullptr : &*it;
}

// Returns every overload of the name, in no promised order as the query sets none, and an empty
// list for an unknown name.
QList<const Function *> Catalog::functions(const QString &name) const
{
    QList<const Function *> out;
    auto it = m_functions.constFind(name);
    if (it != m_functions.constEnd())
        for (const Function &f : *it)
            out.append(&f);
    return out;
}

void Catalog::load(PgConnection &db, const QString &schema)
{
    m_schema = schema;
    m_tables.clear();
    m_functions.clear();
    m_fks.clear();

    // Positive attnum leaves out the system columns, and dropped columns must be filtered because
    // pg_attribute still lists them. Views and foreign tables count as tables here.
    const PgResult cols = db.exec(R"(
        SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod)
          FROM pg_class c
          JOIN pg_namespace n ON n.oid = c.relnamespace
          JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
         WHERE n.nspname = $1 AND c.relkind IN ('r', 'v', 'm', 'p', 'f')
         ORDER BY c.relname, a.attnum)",
                                  {schema});
    for (int i = 0; i < cols.rows(); ++i) {
        // The first column of a relation creates its entry; the rows come by attnum, so columns
        // keep the table's order.
        Table &t = m_tables[cols.text(i, 0)];
        t.name = cols.text(i, 0);
        t.columns.append({cols.text(i, 1), cols.text(i, 2)});
    }

    // WITH ORDINALITY keeps the key columns in their declared order, so the two column lists of a
    // foreign key match by position. Foreign keys that point into another schema are left out.
    // Only constraints are read: a unique index made without one does not count as a key.
    const PgResult cons = db.exec(R"(
        SELECT con.conname, con.contype, cl.relname,
               array_to_json(ARRAY(SELECT a.attname FROM unnest(con.conkey) WITH ORDINALITY k(num, ord)
                                     JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.num
                                    ORDER BY k.ord))::text,
               coalesce(fcl.relname, ''),
               coalesce(array_to_json(ARRAY(SELECT a.attname FROM unnest(con.confkey) WITH ORDINALITY k(num, ord)
                                     JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.num
                                    ORDER BY k.ord))::text, '[]')
          FROM pg_constraint con
          JOIN pg_class cl ON cl.oid = con.conrelid
          JOIN pg_namespace n ON n.oid = cl.relnamespace
          LEFT JOIN pg_class fcl ON fcl.oid = con.confrelid
          LEFT JOIN pg_namespace fn ON fn.oid = fcl.relnamespace
         WHERE n.nspname = $1 AND con.contype IN ('p', 'u', 'f')
           AND (con.contype <> 'f' OR fn.nspname = $1)
         ORDER BY con.conname)",
                                  {schema});
    for (int i = 0; i < cons.rows(); ++i) {
        const QByteArray type = cons.value(i, 1);
        const QString table = cons.text(i, 2);
        const QStringList columns = jsonList(cons.value(i, 3));
        if (type == "f") {
            m_fks.append({cons.text(i, 0), table, columns, cons.text(i, 4), jsonList(cons.value(i, 5))});
            continue;
        }
        auto it = m_tables.find(table);
        if (it == m_tables.end())
            continue;
        if (type == "p")
            it->primaryKey = columns;
        // Reached by the primary key as well, so isUnique needs to look at one list only.
        it->uniques.append(columns);
    }

    // PostgreSQL leaves proallargtypes and proargmodes null when all arguments are plain inputs,
    // hence the fallback to proargtypes and the modes read as null. The prokind filter leaves out
    // procedures, aggregates and window functions.
    const PgResult fns = db.exec(R"(
        SELECT p.proname,
               coalesce(array_to_json(p.proargnames), '[]')::text,
               array_to_json(ARRAY(SELECT format_type(t, NULL)
                                     FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) t))::text,
               coalesce(array_to_json(p.proargmodes::text[]), 'null')::text,
               p.pronargs, p.pronargdefaults, format_type(p.prorettype, NULL), p.proretset,
               p.provolatile = 'v', t.typtype = 'c' OR p.prorettype = 'record'::regtype,
               coalesce(array_to_json(ARRAY(SELECT json_build_array(a.attname, format_type(a.atttypid, a.atttypmod))
                                              FROM pg_attribute a
                                             WHERE a.attrelid = t.typrelid AND a.attnum > 0 AND NOT a.attisdropped
                                             ORDER BY a.attnum)), '[]')::text
          FROM pg_proc p
          JOIN pg_namespace n ON n.oid = p.pronamespace
          JOIN pg_type t ON t.oid = p.prorettype
         WHERE n.nspname = $1 AND p.prokind = 'f')",
                                 {schema});
    for (int i = 0; i < fns.rows(); ++i) {
        Function f;
        f.name = fns.text(i, 0);
        const QStringList names = jsonList(fns.value(i, 1));
        const QStringList types = jsonList(fns.value(i, 2));
        const QStringList modes = jsonList(fns.value(i, 3));
        const int nDefaults = fns.text(i, 5).toInt();
        f.returnType = fns.text(i, 6);
        // Booleans arrive as the text t or f.
        f.returnsSet = fns.value(i, 7) == "t";
        f.isVolatile = fns.value(i, 8) == "t";
        f.returnsRow = fns.value(i, 9) == "t";
        f.returnsVoid = f.returnType == QLatin1String("void");
        for (const QJsonValue &pair : QJsonDocument::fromJson(fns.value(i, 10)).array())
            f.resultColumns.append({pair[0].toString(), pair[1].toString()});
        QList<int> inputs;
        // The types set the number of arguments; a missing mode means input and a missing name
        // stays empty.
        for (int a = 0; a < types.size(); ++a) {
            const QString mode = a < modes.size() ? modes[a] : QStringLiteral("i");
            const QString name = a < names.size() ? names[a] : QString();
            // TABLE columns and OUT arguments are results that the caller does not pass, so they
            // stay out of args.
            if (mode == QLatin1String("t") || mode == QLatin1String("o")) {
                f.resultColumns.append({name, types[a]});
                continue;
            }
            inputs.append(int(f.args.size()));
            f.args.append({name, types[a], false});
        }
        // PostgreSQL allows defaults only on the last inputs, so they are marked from the end:
        // with 3 inputs and 2 defaults, the third and then the second.
        for (int k = 0; k < nDefaults && k < inputs.size(); ++k)
            f.args[inputs[inputs.size() - 1 - k]].hasDefault = true;
        // Result columns found among the arguments make it a row, even where the return type alone
        // did not say so.
        if (!f.resultColumns.isEmpty())
            f.returnsRow = true;
        m_functions[f.name].append(f);
    }
}

} // namespace backend
