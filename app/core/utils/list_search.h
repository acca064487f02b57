#pragma once

#include <QString>
#include <QStringList>

// One search rule per kind of row, used by every screen that searches such rows: people (app
// clients and offline customers) and products. A query is folded and split into words; a row
// matches when every word occurs in its folded text, in any order. Only the order of the rows
// shown is left to each screen.
namespace ListSearch {

// Lower-cased and trimmed, without accents, Arabic diacritics and tatweel, with the Arabic letter
// forms folded (أ إ آ ٱ → ا, ة → ه, ى ئ → ي, ؤ → و) and œ æ written out.
QString fold(const QString &text);

} // namespace ListSearch

// A person matches on the folded name or the phone as stored. A query that reads as a phone
// number also finds that number written with other blanks or separators, with or without its
// leading 0 or its international prefix.
class PeopleSearch
{
public:
    explicit PeopleSearch(const QString &query);

    // Blank queries match everyone.
    bool isEmpty() const { return m_words.isEmpty(); }
    bool matches(const QString &name, const QString &phone) const;

private:
    QStringList m_words;
    // The query's digits when the whole query reads as a phone number, else empty.
    QString m_number;
};

// A product matches on its Arabic and French names, folded, or on its whole barcode.
class ProductSearch
{
public:
    explicit ProductSearch(const QString &query);

    bool isEmpty() const { return m_words.isEmpty(); }
    bool matches(const QString &nameAr, const QString &nameFr, const QString &barcode) const;

private:
    QStringList m_words;
    // The query without blanks, compared with the barcode whatever its case.
    QString m_code;
};
