/*
 * Folds text to a common spelling, cuts a query into words, and tests a person against those
 * words. The query and the name go through the same folding, so they meet in the same form; the
 * phone is compared as it is stored. The caller gets the list from words() once and can pass it to
 * matches() for each person.
 */
#include "core/utils/people_search.h"

#include <QRegularExpression>

#include <algorithm>

namespace PeopleSearch {

QString normalize(const QString &text)
{
    // Lower-casing comes first because the cases below list small letters only: "É" becomes "é"
    // here and "e" there.
    const QString lowered = text.toLower().trimmed();
    QString out;
    out.reserve(lowered.size());
    for (const QChar ch : lowered) {
        const char16_t c = ch.unicode();
        // Diacritics and tatweel are dropped, so a query made only of them folds to nothing,
        // yields no words and matches everyone.
        if ((c >= 0x064B && c <= 0x0652) || c == 0x0670 || c == 0x0640)
            continue;
        switch (c) {
        case u'أ':
        case u'إ':
        case u'آ':
        case u'ٱ':
            out += u'ا';
            break;
        case u'ة':
            out += u'ه';
            break;
        case u'ى':
        case u'ئ':
            out += u'ي';
            break;
        case u'ؤ':
            out += u'و';
            break;
        case u'é':
        case u'è':
        case u'ê':
        case u'ë':
            out += u'e';
            break;
        case u'à':
        case u'â':
        case u'ä':
            out += u'a';
            break;
        case u'î':
        case u'ï':
            out += u'i';
            break;
        case u'ô':
        case u'ö':
            out += u'o';
            break;
        case u'û':
        case u'ù':
        case u'ü':
            out += u'u';
            break;
        case u'ç':
            out += u'c';
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QStringList words(const QString &query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return normalize(query).split(blanks, Qt::SkipEmptyParts);
}

bool matches(const QStringList &words, const QString &name, const QString &phone)
{
    if (words.isEmpty())
        return true;
    // The blank keeps the end of the name apart from the start of the phone: no word holds a
    // blank, so none can match across the two.
    const QString haystack = normalize(name) + QLatin1Char(' ') + phone;
    return std::all_of(words.cbegin(), words.cend(), [&](const QString &w) { return haystack.contains(w); });
}

} // namespace PeopleSearch
