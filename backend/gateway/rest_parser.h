#pragma once
// Parses PostgREST query strings (select trees, filters, logic trees, order) into plain values.
// Nothing here touches SQL; names are checked against the catalog when the statement is built.
// Filters whose cost has no bound (the regular expressions of match and imatch) are refused here.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace backend::rest {

// Embeds in `select` and groups in `or`/`and` trees nest at most this deep. PostgREST sets no
// limit; without one a crafted query would exhaust a worker's stack.
constexpr int kMaxNesting = 100;
// Embeds in one request, in all, and levels of embedding.
constexpr int kMaxEmbeds = 40;
constexpr int kMaxEmbedDepth = 8;
// Rows one insert or upsert writes.
constexpr int kMaxRowsPerWrite = 1000;

// A malformed query string: answered as 400 PGRST100.
struct ParseError : std::runtime_error
{
    ParseError(const QString &message, const QString &details = {})
        : std::runtime_error(message.toStdString()), message(message), details(details)
    {}
    QString message, details;
};

struct JsonStep
{
    QString key;
    bool asText = false; // ->> instead of ->
};

struct Field
{
    QString column;
    QList<JsonStep> path;
    QString cast;
    QString alias;
    QString key() const; // the JSON key in the result
};

struct SelectItem
{
    enum class Kind { Star, Field, Embed } kind = Kind::Field;
    Field field;
    // Embeds
    QString relation;
    QString hint;
    QString alias;
    bool inner = false;
    QList<SelectItem> children;
    QString embedKey() const { return alias.isEmpty() ? relation : alias; }
};

struct Filter
{
    Field field;
    bool negate = false;
    QString op;
    QString modifier; // like(all) -> "all", fts(french) -> "french"
    QString value;    // raw value
    QStringList list; // in.(...) items
};

struct Logic;
struct Condition
{
    std::shared_ptr<Filter> filter;
    std::shared_ptr<Logic> logic;
};
struct Logic
{
    bool isOr = false;
    bool negate = false;
    QList<Condition> items;
};

struct OrderTerm
{
    Field field;
    bool desc = false;
    int nulls = 0; // 0 default, 1 first, 2 last
};

// Each of these reads its text once, front to back.
QList<SelectItem> parseSelect(const QString &text);
// `value` is the right side of `column=...`: [not.]op[(modifier)].value
Filter parseFilter(const Field &field, const QString &value);
// `value` is "(a.eq.1,or(b.gt.2,...))". As in PostgREST's grammar, a value inside the tree ends
// at the next ',' or ')' unless it is quoted ("..."), an array ({...}) or an in-list ((...)).
Logic parseLogic(bool isOr, bool negate, const QString &value);
QList<OrderTerm> parseOrder(const QString &text);
Field parseField(const QString &text);
// Splits `"a","b",c` (the columns and on_conflict parameters).
QStringList parseColumnList(const QString &text);

} // namespace backend::rest
