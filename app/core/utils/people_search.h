#pragma once

#include <QString>
#include <QStringList>

// The search over people (offline customers, app clients) where a shop picks a buyer: the query
// split into words, each of which must occur in the person's folded name or phone as stored.
namespace PeopleSearch {

// Lower-cased, trimmed, without Arabic diacritics and tatweel, with Arabic letter forms and French
// accents folded.
QString normalize(const QString &text);
// The query's normalised words; none matches everyone.
QStringList words(const QString &query);
bool matches(const QStringList &words, const QString &name, const QString &phone);

} // namespace PeopleSearch
