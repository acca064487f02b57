/*
 * Filters and optionally sorts two kinds of customer list through one template. Each public method
 * supplies only how to read a name and a phone from its record, with an empty string for a missing
 * value. A nameless customer therefore sorts first by name.
 */
#include "presentation/lists/people_query.h"

#include "core/utils/list_search.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The rows that match, in the query's order. Sorted as (name, row) pairs: each name is read once
// and each record is copied once, not at every swap.
template<typename Row, typename NameOf, typename PhoneOf>
QList<Row> select(const QList<Row> &all, const PeopleQuery &query, NameOf nameOf, PhoneOf phoneOf)
{
    const PeopleSearch search(query.text);
    // The pointers lead into `all`, which must stay unchanged until the rows are copied out below.
    // Keeping the name beside the pointer lets the sort compare without asking the record again.
    std::vector<std::pair<QString, const Row *>> kept;
    for (const Row &row : all) {
        QString name = nameOf(row);
        if (search.matches(name, phoneOf(row)))
            kept.emplace_back(std::move(name), &row);
    }
    if (query.order == PeopleQuery::Order::ByName)
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Row> shown;
    shown.reserve(qsizetype(kept.size()));
    for (const auto &entry : kept)
        shown.append(*entry.second);
    return shown;
}

} // namespace

QList<ShopCustomerModel> PeopleQuery::clients(const QList<ShopCustomerModel> &all) const
{
    return select(
        all, *this, [](const ShopCustomerModel &c) { return c.name().value_or(QString()); },
        [](const ShopCustomerModel &c) { return c.phone().value_or(QString()); });
}

QList<OfflineCustomerModel> PeopleQuery::offline(const QList<OfflineCustomerModel> &all) const
{
    return select(
        all, *this, [](const OfflineCustomerModel &c) { return c.name(); },
        [](const OfflineCustomerModel &c) { return c.phone().value_or(QString()); });
}
