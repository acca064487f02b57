/*
 * Turns a parsed request and the schema catalog into the text of one PostgreSQL statement that
 * reads or writes a table. Columns, embeds, filters and order are rendered level by level: an
 * embed becomes a correlated subquery that calls the same methods again for its children, so the
 * SQL nests as the request does. Request values are collected in m_params through bind() and stand
 * in the text as $n, while column names are looked up in the catalog and quoted. The parameter
 * list and the alias counter only grow here, so the text belongs together with the m_params of the
 * same builder. Input that does not fit the catalog or the grammar ends the build with a
 * SchemaError or ParseError.
 */
#include "gateway/rest_builder.h"

namespace backend::rest {

namespace {

QByteArray q(const QString &name)
{
    return quoteIdent(name);
}

bool isDigits(const QString &s)
{
    // Without this an empty key would pass as a number and fieldExpr() would write an arrow with
    // nothing after it.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// Builds a PostgreSQL array literal with every element quoted.
QString arrayLiteral(const QStringList &items)
{
    // Quoting each element keeps commas, braces, empty strings and the word NULL as plain text:
    // a,b and NULL give {"a,b","NULL"}. An empty list gives {}, which = ANY matches with no row.
    QString out = QStringLiteral("{");
    for (int i = 0; i < items.size(); ++i) {
        QString e = items[i];
        // Backslashes are doubled before quotes are escaped. The other way round, the backslash
        // put before a quote would itself be doubled and the quote would end the element early.
        e.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("\""), QLatin1String("\\\""));
        if (i)
            out.append(QLatin1Char(','));
        out.append(QLatin1Char('"') + e + QLatin1Char('"'));
    }
    return out + QLatin1Char('}');
}

QString parseErrorText(const Filter &f)
{
    return QStringLiteral("failed to parse filter (%1.%2)").arg(f.op, f.value);
}

} // namespace

// The parent's side of the join. Entry i here pairs with entry i of targetColumns(). If
// orders.customer_id refers to customers.id and orders is the parent, this is customer_id and the
// target's side is id; with customers as the parent the two swap.
QStringList StatementBuilder::Relationship::parentColumns() const
{
    return parentHoldsKey ? fk->columns : fk->refColumns;
}

QStringList StatementBuilder::Relationship::targetColumns() const
{
    return parentHoldsKey ? fk->refColumns : fk->columns;
}

// Numbers start at 1, as PostgreSQL counts them, because the size is taken after the append. The
// returned text can be used several times in a statement, but must not be moved to one with
// another parameter list.
QByteArray StatementBuilder::bind(const QString &value)
{
    m_params.append(PgParam(value));
    return '$' + QByteArray::number(m_params.size());
}

// The reference points into m_catalog, so it is valid only as long as the catalog's tables are.
const Table &StatementBuilder::requireTable(const QString &name) const
{
    const Table *t = m_catalog.table(name);
    if (!t)
        throw SchemaError(404, QStringLiteral("PGRST205"),
                          QStringLiteral("Could not find the table '%1.%2' in the schema cache")
                              .arg(m_catalog.schema(), name));
    return *t;
}

// Every column a request names in a select, filter, order or conflict target passes here before it
// reaches the SQL; writtenColumns() does its own lookup, with another error code.
const Column &StatementBuilder::requireColumn(const Table &table, const QString &name) const
{
    const Column *c = table.column(name);
    if (!c)
        throw SchemaError(400, QStringLiteral("42703"),
                          QStringLiteral("column %1.%2 does not exist").arg(table.name, name));
    return *c;
}

// Renders a column with its JSON path and cast. `data->items->0->>name` on t0 gives
// t0."data"->$1::text->0->>$2::text, with items and name as parameters.
QByteArray StatementBuilder::fieldExpr(const Table &table, const QByteArray &alias, const Field &f)
{
    requireColumn(table, f.column);
    QByteArray expr = alias + '.' + q(f.column);
    for (const JsonStep &step : f.path) {
        expr += step.asText ? "->>" : "->";
        // A key of digits is written as a bare integer, which PostgreSQL takes as an array index;
        // any other key is bound, and its ::text selects the operator that looks up an object's
        // key.
        expr += isDigits(step.key) ? step.key.toLatin1() : bind(step.key) + "::text";
    }
    if (!f.cast.isEmpty()) {
        // Never the request's text: the name PostgreSQL resolved it to.
        const QByteArray type = m_types.value(f.cast);
        if (type.isEmpty())
            throw ParseError(QStringLiteral("failed to parse cast (%1)").arg(f.cast));
        // The parentheses are needed because :: binds tighter than the arrows: without them the
        // cast would apply to the last key and not to the value found.
        expr = '(' + expr + ")::" + type;
    }
    return expr;
}

// Renders the columns of one level, and through embedExpr() those of the levels below. When
// innerConds is given, it receives a condition for each !inner embed, which the caller must add to
// the WHERE of this same level; with nullptr such embeds drop no rows.
QByteArray StatementBuilder::selectList(const Table &table, const QByteArray &alias,
                                        const QList<SelectItem> &items, const ReadPlan &plan,
                                        const QString &path, QList<QByteArray> *innerConds)
{
    if (items.isEmpty())
        return alias + ".*";
    QList<QByteArray> parts;
    for (const SelectItem &item : items) {
        switch (item.kind) {
        case SelectItem::Kind::Star:
            parts.append(alias + ".*");
            break;
        case SelectItem::Kind::Field:
            parts.append(fieldExpr(table, alias, item.field) + " AS " + q(item.field.key()));
            break;
        case SelectItem::Kind::Embed: {
            const QByteArray expr = embedExpr(table, alias, item, plan, path);
            parts.append(expr + " AS " + q(item.embedKey()));
            // A to-many embed is never NULL, as it falls back to '[]', so its length is tested; a
            // to-one embed is NULL when no row matches. The kind is told by the opening text
            // embedExpr() writes, so the two must change together. The condition repeats the
            // subquery with the same aliases and parameters.
            if (item.inner && innerConds)
                innerConds->append(expr.startsWith("(SELECT coalesce(json_agg")
                                       ? "json_array_length(" + expr + ") > 0"
                                       : expr + " IS NOT NULL");
            break;
        }
        }
    }
    return parts.join(", ");
}

// Settles which foreign key an embed follows and in which direction. Exactly one candidate must
// remain: none is a 400, several a 300 that lists the hints to choose from.
StatementBuilder::Relationship StatementBuilder::relationship(const Table &parent,
                                                              const SelectItem &item) const
{
    // Find the foreign key that links the two tables, honouring a !hint.
    QList<Relationship> found;
    const Table *target = m_catalog.table(item.relation);
    if (target) {
        for (const ForeignKey &fk : m_catalog.foreignKeys()) {
            // A hint is either the constraint's name or the column of a single-column key. A key
            // of several columns can be picked only by its name.
            const bool hintOk = item.hint.isEmpty() || item.hint == fk.name ||
                                (fk.columns.size() == 1 && fk.columns.first() == item.hint);
            if (!hintOk)
                continue;
            // The parent holds the key, so a row has at most one target: an order's customer.
            if (fk.table == parent.name && fk.refTable == target->name)
                found.append({&fk, true, true, target});
            // The target holds the key, so a row may have many targets, unless the key's columns
            // are unique there, which makes the embed a single object. A key from a table to
            // itself fits both directions; without a hint only the one found just above is kept,
            // so that it does not count as ambiguous.
            if (fk.table == target->name && fk.refTable == parent.name &&
                !(fk.table == fk.refTable && found.size() && found.last().fk == &fk && item.hint.isEmpty()))
                found.append({&fk, false, target->isUnique(fk.columns), target});
        }
    } else if (item.hint.isEmpty()) {
        // Embedding through a foreign key column of the parent: `customer_id(name)`.
        for (const ForeignKey &fk : m_catalog.foreignKeys())
            if (fk.table == parent.name && fk.columns == QStringList{item.relation})
                if (const Table *t = m_catalog.table(fk.refTable))
                    found.append({&fk, true, true, t});
    }
    if (found.isEmpty())
        throw SchemaError(
            400, QStringLiteral("PGRST200"),
            QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                .arg(parent.name, item.relation),
            QStringLiteral("Searched for a foreign key relationship between '%1' and '%2' in the "
                           "schema '%3', but no matches were found.")
                .arg(parent.name, item.relation, m_catalog.schema()));
    if (found.size() > 1) {
        QStringList options, details;
        for (const Relationship &r : found) {
            // Each option can be sent back as it stands: relation!constraint is the form the hint
            // check above accepts.
            options.append(QStringLiteral("'%1!%2'").arg(item.relation, r.fk->name));
            details.append(QStringLiteral("%1 using %2(%3) and %4(%5)")
                               .arg(r.toOne ? QStringLiteral("many-to-one") : QStringLiteral("one-to-many"),
                                    r.fk->table, r.fk->columns.join(QLatin1Char(',')), r.fk->refTable,
                                    r.fk->refColumns.join(QLatin1Char(','))));
        }
        throw SchemaError(300, QStringLiteral("PGRST201"),
                          QStringLiteral("Could not embed because more than one relationship was found for "
                                         "'%1' and '%2'")
                              .arg(parent.name, item.relation),
                          details.join(QLatin1String("; ")),
                          QStringLiteral("Try changing '%1' to one of the following: %2. Find the desired "
                                         "relationship in the 'details' key.")
                              .arg(item.relation, options.join(QLatin1String(", "))));
    }
    return found.first();
}

// Builds the subquery for one embed, tied to the parent row through parentAlias. Each call takes a
// new alias and binds its values anew, so rendering the same item twice gives two independent
// subqueries.
QByteArray StatementBuilder::embedExpr(const Table &parent, const QByteArray &parentAlias,
                                       const SelectItem &item, const ReadPlan &plan, const QString &path)
{
    const Relationship rel = relationship(parent, item);
    const QByteArray alias = "e" + QByteArray::number(++m_aliasCounter);
    // Modifiers are stored under the dotted path of embed keys: an address inside a customer is
    // looked up as customer.address. A path without an entry gets default Modifiers.
    const QString childPath = path.isEmpty() ? item.embedKey() : path + QLatin1Char('.') + item.embedKey();

    QList<QByteArray> join;
    const QStringList mine = rel.targetColumns();
    const QStringList theirs = rel.parentColumns();
    for (int i = 0; i < mine.size(); ++i)
        join.append(alias + '.' + q(mine[i]) + " = " + parentAlias + '.' + q(theirs[i]));
    // Conditions of !inner embeds one level down go into this subquery's WHERE, so a missing
    // grandchild removes the child and not directly the parent.
    QList<QByteArray> innerConds;
    const QByteArray list = selectList(*rel.target, alias, item.children, plan, childPath, &innerConds);
    const Modifiers m = plan.levels.value(childPath);
    const QByteArray where =
        whereClause(*rel.target, alias, m, item.children, plan, childPath, join + innerConds);
    const QByteArray from = q(m_catalog.schema()) + '.' + q(rel.target->name) + ' ' + alias;
    // The counter has already moved past the nested embeds, so an outer e1 holding e2 is named
    // _s2, as its child is. That does not clash: a derived table's name is not visible inside its
    // own query.
    const QByteArray sub = "_s" + QByteArray::number(m_aliasCounter);
    // The level's filters apply here through the WHERE, but its order and paging are used only for
    // to-many embeds.
    if (rel.toOne)
        return "(SELECT row_to_json(" + sub + ") FROM (SELECT " + list + " FROM " + from + where +
               " LIMIT 1) " + sub + ")";
    // Order and paging stand inside the derived table, so they work per parent row and before
    // json_agg: a limit of 3 gives each parent up to three children.
    return "(SELECT coalesce(json_agg(" + sub + "), '[]') FROM (SELECT " + list + " FROM " + from + where +
           orderClause(*rel.target, alias, m.order) + pagingClause(m) + ") " + sub + ")";
}

// Turns one filter into a boolean expression. Operators come from the fixed tables below and
// values are bound; an operator in none of the branches is a ParseError.
QByteArray StatementBuilder::filterExpr(const Table &table, const QByteArray &alias, const Filter &f,
                                        const QList<SelectItem> &items, const ReadPlan &plan,
                                        const QString &path)
{
    // `embed=is.null` / `embed=not.is.null` test whether an embedded row exists.
    if (f.field.path.isEmpty() && f.op == QLatin1String("is") && !table.column(f.field.column)) {
        // Only reached when no column has that name, so a column wins over an embed with the same
        // key. If no embed matches either, fieldExpr() below reports the missing column.
        for (const SelectItem &item : items) {
            if (item.kind != SelectItem::Kind::Embed || item.embedKey() != f.field.column)
                continue;
            if (f.value != QLatin1String("null"))
                throw ParseError(parseErrorText(f));
            const QByteArray expr = embedExpr(table, alias, item, plan, path);
            QByteArray present = expr.startsWith("(SELECT coalesce(json_agg")
                                     ? "json_array_length(" + expr + ") > 0"
                                     : expr + " IS NOT NULL";
            // The test is for presence, so the senses are swapped: is.null yields NOT (present)
            // and not.is.null yields present.
            return f.negate ? present : "NOT (" + present + ")";
        }
    }
    const QByteArray e = fieldExpr(table, alias, f.field);
    // The element type of the array the `in` operator compares with. An unknown cast cannot reach
    // this point, because fieldExpr() has already thrown for it.
    QByteArray type;
    if (!f.field.cast.isEmpty())
        type = m_types.value(f.field.cast);
    else if (!f.field.path.isEmpty())
        type = f.field.path.last().asText ? "text" : "jsonb";
    else
        type = requireColumn(table, f.field.column).type.toUtf8();

    static const QHash<QString, QByteArray> simple = {{QStringLiteral("eq"), "="},
                                                      {QStringLiteral("neq"), "<>"},
                                                      {QStringLiteral("gt"), ">"},
                                                      {QStringLiteral("gte"), ">="},
                                                      {QStringLiteral("lt"), "<"},
                                                      {QStringLiteral("lte"), "<="},
                                                      {QStringLiteral("cs"), "@>"},
                                                      {QStringLiteral("cd"), "<@"},
                                                      {QStringLiteral("ov"), "&&"},
                                                      {QStringLiteral("sl"), "<<"},
                                                      {QStringLiteral("sr"), ">>"},
                                                      {QStringLiteral("nxl"), "&<"},
                                                      {QStringLiteral("nxr"), "&>"},
                                                      {QStringLiteral("adj"), "-|-"},
                                                      {QStringLiteral("isdistinct"), "IS DISTINCT FROM"}};
    // Regular expressions (match, imatch) are refused by the parser: their cost has no bound.
    static const QHash<QString, QByteArray> textual = {{QStringLiteral("like"), "LIKE"},
                                                       {QStringLiteral("ilike"), "ILIKE"}};
    static const QHash<QString, QByteArray> fts = {{QStringLiteral("fts"), "to_tsquery"},
                                                   {QStringLiteral("plfts"), "plainto_tsquery"},
                                                   {QStringLiteral("phfts"), "phraseto_tsquery"},
                                                   {QStringLiteral("wfts"), "websearch_to_tsquery"}};
    QByteArray sql;
    // A modifier such as eq(any) skips this branch and, as no later one takes these operators,
    // ends in the ParseError at the bottom.
    if (simple.contains(f.op) && f.modifier.isEmpty()) {
        sql = e + ' ' + simple.value(f.op) + ' ' + bind(f.value);
    } else if (textual.contains(f.op)) {
        // The star stands for % so that patterns need no escaping in a URL: jo*n becomes jo%n. Any
        // % or _ in the value keeps its LIKE meaning.
        const auto toPattern = [](QString v) { return v.replace(QLatin1Char('*'), QLatin1Char('%')); };
        if (f.modifier.isEmpty()) {
            sql = e + "::text " + textual.value(f.op) + ' ' + bind(toPattern(f.value));
        } else if (f.modifier == QLatin1String("all") || f.modifier == QLatin1String("any")) {
            // like(any).{a*,"b*"} is stripped of its braces, split at commas and freed of the
            // quotes, then bound as one array {"a%","b%"} for LIKE ANY($n::text[]).
            if (!f.value.startsWith(QLatin1Char('{')) || !f.value.endsWith(QLatin1Char('}')))
                throw ParseError(parseErrorText(f));
            QStringList items;
            for (const QString &v : f.value.mid(1, f.value.size() - 2).split(QLatin1Char(',')))
                items.append(
                    toPattern(v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')) && v.size() > 1
                                  ? v.mid(1, v.size() - 2)
                                  : v));
            sql = e + "::text " + textual.value(f.op) + ' ' + f.modifier.toUpper().toLatin1() + '(' +
                  bind(arrayLiteral(items)) + "::text[])";
        } else {
            throw ParseError(parseErrorText(f));
        }
    } else if (f.op == QLatin1String("is")) {
        // IS takes keywords and not parameters, so the value only chooses one of these words. It
        // is lowercased first, so is.NULL works too.
        static const QHash<QString, QByteArray> words = {{QStringLiteral("null"), "NULL"},
                                                         {QStringLiteral("not_null"), "NOT NULL"},
                                                         {QStringLiteral("true"), "TRUE"},
                                                         {QStringLiteral("false"), "FALSE"},
                                                         {QStringLiteral("unknown"), "UNKNOWN"}};
        const QString w = f.value.toLower();
        if (!words.contains(w))
            throw ParseError(parseErrorText(f));
        sql = e + " IS " + words.value(w);
    } else if (f.op == QLatin1String("in")) {
        // The whole list takes one parameter, whatever its length: in.(1,2) on an integer column
        // gives = ANY($n::integer[]) with {"1","2"}.
        sql = e + " = ANY(" + bind(arrayLiteral(f.list)) + "::" + type + "[])";
    } else if (fts.contains(f.op)) {
        // fts(english).cat passes english as the text search configuration; without a modifier the
        // database's default one applies. C++ does not fix which bind() runs first, which is
        // harmless as each puts its own number in its place.
        sql = e + " @@ " + fts.value(f.op) + '(' +
              (f.modifier.isEmpty() ? QByteArray() : bind(f.modifier) + "::regconfig, ") + bind(f.value) +
              ')';
    } else {
        throw ParseError(parseErrorText(f));
    }
    // A comparison with NULL stays NULL under NOT, so a row whose column is NULL matches neither
    // eq nor not.eq.
    return f.negate ? "NOT (" + sql + ")" : sql;
}

// Renders an and/or group, recursing into groups inside it. `or=(a.eq.1,b.eq.2)` gives (t0."a" =
// $1) OR (t0."b" = $2). The group needs at least one item, and an item without a filter must hold
// a group.
QByteArray StatementBuilder::logicExpr(const Table &table, const QByteArray &alias, const Logic &l,
                                       const QList<SelectItem> &items, const ReadPlan &plan,
                                       const QString &path)
{
    QList<QByteArray> parts;
    for (const Condition &c : l.items)
        parts.append('(' +
                     (c.filter ? filterExpr(table, alias, *c.filter, items, plan, path)
                               : logicExpr(table, alias, *c.logic, items, plan, path)) +
                     ')');
    const QByteArray joined = parts.join(l.isOr ? " OR " : " AND ");
    return l.negate ? "NOT (" + joined + ")" : joined;
}

// Joins `extra` (join and !inner conditions) with the level's filters and groups, all by AND. The
// parentheses around each group keep an OR inside it from reaching over its neighbours. The result
// starts with a space, or is empty when there is nothing to test, so callers append it as it is.
QByteArray StatementBuilder::whereClause(const Table &table, const QByteArray &alias, const Modifiers &m,
                                         const QList<SelectItem> &items, const ReadPlan &plan,
                                         const QString &path, const QList<QByteArray> &extra)
{
    QList<QByteArray> conds = extra;
    for (const Filter &f : m.filters)
        conds.append('(' + filterExpr(table, alias, f, items, plan, path) + ')');
    for (const Logic &l : m.logic)
        conds.append('(' + logicExpr(table, alias, l, items, plan, path) + ')');
    return conds.isEmpty() ? QByteArray() : " WHERE " + conds.join(" AND ");
}

QByteArray StatementBuilder::orderClause(const Table &table, const QByteArray &alias,
                                         const QList<OrderTerm> &order)
{
    if (order.isEmpty())
        return {};
    QList<QByteArray> parts;
    for (const OrderTerm &t : order) {
        QByteArray p = fieldExpr(table, alias, t.field) + (t.desc ? " DESC" : " ASC");
        // Any other value leaves the choice to PostgreSQL, which puts nulls last when ascending
        // and first when descending.
        if (t.nulls == 1)
            p += " NULLS FIRST";
        else if (t.nulls == 2)
            p += " NULLS LAST";
        parts.append(p);
    }
    return " ORDER BY " + parts.join(", ");
}

QByteArray StatementBuilder::pagingClause(const Modifiers &m)
{
    QByteArray out;
    // A negative limit means none was set, while 0 is kept and returns no rows. An offset of 0
    // changes nothing and is left out.
    if (m.limit >= 0)
        out += " LIMIT " + QByteArray::number(m.limit);
    if (m.offset > 0)
        out += " OFFSET " + QByteArray::number(m.offset);
    return out;
}

// Packs the rows into one result row: the JSON array as text, the number of rows in it and, for
// `single`, the row itself. No rows give '[]', 0 and NULL.
QByteArray StatementBuilder::wrapRows(const QByteArray &inner, bool single)
{
    QByteArray out = "SELECT coalesce(json_agg(_r), '[]')::text, count(*)";
    // The third column is NULL unless there is exactly one row. min() is there only because the
    // query aggregates: over one row it returns that row.
    if (single)
        out += ", CASE WHEN count(*) = 1 THEN min(row_to_json(_r)::text) END";
    return out + " FROM (" + inner + ") _r";
}

// Builds the whole read. `source` goes into the text as SQL, so the caller must have quoted it,
// and it must offer the columns of `table`. The empty path holds the root level's modifiers.
QByteArray StatementBuilder::selectRows(const Table &table, const QByteArray &source, const ReadPlan &plan,
                                        bool single)
{
    QList<QByteArray> innerConds;
    const QByteArray list = selectList(table, "t0", plan.select, plan, QString(), &innerConds);
    const Modifiers m = plan.levels.value(QString());
    const QByteArray where = whereClause(table, "t0", m, plan.select, plan, QString(), innerConds);
    return wrapRows("SELECT " + list + " FROM " + source + " t0" + where + orderClause(table, "t0", m.order) +
                        pagingClause(m),
                    single);
}

// Counts all rows that match, without order or paging, whereas the count in wrapRows() covers only
// the page returned.
QByteArray StatementBuilder::countRows(const Table &table, const QByteArray &source, const ReadPlan &plan)
{
    QList<QByteArray> innerConds;
    // Building the list registers the !inner conditions the count must honour too.
    selectList(table, "t0", plan.select, plan, QString(), &innerConds);
    const QByteArray where =
        whereClause(table, "t0", plan.levels.value(QString()), plan.select, plan, QString(), innerConds);
    return "SELECT count(*) FROM " + source + " t0" + where;
}

// Reads the rows a write returned from the CTE _w, under the alias t0 that selectList() is given
// for reads too. An !inner embed hides no written row here. PostgreSQL runs both parts on one
// snapshot, so embeds see tables as they were before the write.
QByteArray StatementBuilder::returningSelect(const Table &table, const ReadPlan &plan, bool single)
{
    const QByteArray list = selectList(table, "t0", plan.select, plan, QString(), nullptr);
    return wrapRows("SELECT " + list + " FROM _w t0", single);
}

// Keeps the order of `columns`; insert() relies on it, using the same list for the target columns
// and the values.
QList<QByteArray> StatementBuilder::writtenColumns(const Table &table, const QStringList &columns) const
{
    QList<QByteArray> cols;
    for (const QString &c : columns) {
        if (!table.column(c))
            throw SchemaError(400, QStringLiteral("PGRST204"),
                              QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                                  .arg(c, table.name));
        cols.append(q(c));
    }
    return cols;
}

// Chooses what RETURNING must hand to _w: the fields selected and the key columns its embeds join
// on. Selecting name and an embedded customer on orders returns name and customer_id. Paths and
// casts are applied later, by returningSelect().
QByteArray StatementBuilder::returnedColumns(const Table &table, const ReadPlan &plan) const
{
    QStringList names;
    for (const SelectItem &item : plan.select) {
        if (item.kind == SelectItem::Kind::Star)
            return "t0.*";
        const QStringList needed = item.kind == SelectItem::Kind::Field
                                       ? QStringList{requireColumn(table, item.field.column).name}
                                       : relationship(table, item).parentColumns();
        // A column listed twice in _w would make every later reference to it ambiguous.
        for (const QString &n : needed)
            if (!names.contains(n))
                names.append(n);
    }
    if (names.isEmpty())
        return "t0.*";
    QList<QByteArray> out;
    for (const QString &n : std::as_const(names))
        out.append("t0." + q(n));
    return out.join(", ");
}

// The body travels as one JSON parameter, however many rows it holds. Columns outside `columns`
// get their defaults, but a listed one missing from an element becomes NULL: with a and b listed,
// {"a":1} inserts (1, NULL).
QByteArray StatementBuilder::insert(const Table &table, const QStringList &columns,
                                    const QByteArray &jsonArray, const QString &resolution,
                                    const QStringList &onConflict, bool representation, const ReadPlan &plan,
                                    bool single)
{
    const QList<QByteArray> cols = writtenColumns(table, columns);
    const QByteArray target = q(m_catalog.schema()) + '.' + q(table.name);
    // Without columns each element of the body is a row of defaults (`{}` one, `[]` none).
    QByteArray sql = "INSERT INTO " + target + " AS t0 " +
                     (cols.isEmpty() ? QByteArray() : '(' + cols.join(", ") + ") ") + "SELECT " +
                     cols.join(", ") + " FROM json_populate_recordset(NULL::" + target + ", " +
                     bind(QString::fromUtf8(jsonArray)) + "::json)";
    // A non-empty resolution makes this an upsert, matched on the on_conflict columns or else the
    // primary key. Any value but ignore-duplicates merges.
    if (!resolution.isEmpty()) {
        const QStringList keys = onConflict.isEmpty() ? table.primaryKey : onConflict;
        if (keys.isEmpty())
            throw SchemaError(400, QStringLiteral("PGRST100"),
                              QStringLiteral("upsert needs on_conflict columns or a primary key"));
        QList<QByteArray> keyCols;
        for (const QString &k : keys)
            keyCols.append(q(requireColumn(table, k).name));
        sql += " ON CONFLICT (" + keyCols.join(", ") + ")";
        // Without columns there is nothing to set, so a conflict can only be skipped. RETURNING
        // leaves skipped rows out, so a representation does not show them.
        if (resolution == QLatin1String("ignore-duplicates") || cols.isEmpty()) {
            sql += " DO NOTHING";
        } else {
            QList<QByteArray> sets;
            // EXCLUDED is the row that was to be inserted, so only the columns sent are
            // overwritten. PostgreSQL refuses the whole statement when two rows of one body hit
            // the same key.
            for (const QByteArray &c : cols)
                sets.append(c + " = EXCLUDED." + c);
            sql += " DO UPDATE SET " + sets.join(", ");
        }
    }
    if (!representation)
        return sql;
    return "WITH _w AS (" + sql + " RETURNING " + returnedColumns(table, plan) + ") " +
           returningSelect(table, plan, single);
}

// Sets the listed columns of every matching row to the values of one JSON object, read as the
// single row _b. `columns` must not be empty, as SET needs an entry. The t0 prefix in the filters
// is essential, since _b has the same column names.
QByteArray StatementBuilder::update(const Table &table, const QStringList &columns,
                                    const QByteArray &jsonObject, bool representation, const ReadPlan &plan,
                                    bool single)
{
    QList<QByteArray> sets;
    for (const QByteArray &c : writtenColumns(table, columns))
        sets.append(c + " = _b." + c);
    const QByteArray target = q(m_catalog.schema()) + '.' + q(table.name);
    const QByteArray body = bind(QString::fromUtf8(jsonObject));
    // Only the root level's filters and groups count here, not its order or paging; with none of
    // them the statement covers the whole table. No select items are passed, so a filter on an
    // embed's key is looked up as a column.
    const QByteArray where = whereClause(table, "t0", plan.levels.value(QString()), {}, plan, QString(), {});
    QByteArray sql = "UPDATE " + target + " t0 SET " + sets.join(", ") +
                     " FROM json_populate_record(NULL::" + target + ", " + body + "::json) _b" + where;
    if (!representation)
        return sql;
    return "WITH _w AS (" + sql + " RETURNING " + returnedColumns(table, plan) + ") " +
           returningSelect(table, plan, single);
}

// Filters as update() does, with the same effect when there are none. With a representation, _w
// holds the rows as they were when deleted, so their embeds can still be joined.
QByteArray StatementBuilder::remove(const Table &table, bool representation, const ReadPlan &plan,
                                    bool single)
{
    const QByteArray target = q(m_catalog.schema()) + '.' + q(table.name);
    const QByteArray where = whereClause(table, "t0", plan.levels.value(QString()), {}, plan, QString(), {});
    QByteArray sql = "DELETE FROM " + target + " t0" + where;
    if (!representation)
        return sql;
    return "WITH _w AS (" + sql + " RETURNING " + returnedColumns(table, plan) + ") " +
           returningSelect(table, plan, single);
}

} // namespace backend::rest
