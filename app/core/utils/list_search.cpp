#include "core/utils/list_search.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr char16_t kTatweel = 0x0640;
// A number typed as a phone has at least this many digits; fewer are searched as words only.
constexpr qsizetype kPhoneDigits = 4;
// Without its leading zeros a number must keep this many digits to stand for a whole phone.
constexpr qsizetype kSignificantDigits = 6;

bool isHangul(char16_t c)
{
    return c >= 0xAC00 && c <= 0xD7A3;
}

// The letter without its accents or hamza: a canonical decomposition begins with the base letter
// and the marks follow it (أ is ا and a hamza above, é is e and an acute accent).
QChar baseLetter(QChar ch)
{
    while (ch.decompositionTag() == QChar::Canonical && !isHangul(ch.unicode())) {
        const QString parts = ch.decomposition();
        if (parts.isEmpty() || parts.at(0) == ch)
            break;
        ch = parts.at(0);
    }
    return ch;
}

QStringList wordsOf(const QString &folded)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return folded.split(blanks, Qt::SkipEmptyParts);
}

// The digits of the text in ASCII, whatever script they were typed in.
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar ch : text) {
        const int value = ch.digitValue();
        if (value >= 0 && ch.isDigit())
            digits += QChar(char16_t(u'0' + value));
    }
    return digits;
}

// The digits of a query made only of digits, blanks and the separators of a written phone
// number, when there are enough of them; else empty.
QString numberOf(const QString &query)
{
    static const QString separators = QStringLiteral("+-./()");
    for (const QChar ch : query) {
        if (!ch.isDigit() && !ch.isSpace() && !separators.contains(ch))
            return {};
    }
    const QString digits = digitsOf(query);
    return digits.size() >= kPhoneDigits ? digits : QString();
}

QStringView significant(const QString &digits)
{
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    return QStringView(digits).mid(zeros);
}

// The typed number is the stored one or part of it, once both are reduced to their digits. A
// leading 0 (or 00) stands for a country prefix the other side may write instead, so the two
// also agree when one, without its leading zeros, ends the other.
bool samePhone(const QString &typedDigits, const QString &stored)
{
    const QString storedDigits = digitsOf(stored);
    if (storedDigits.contains(typedDigits))
        return true;
    const QStringView typed = significant(typedDigits);
    const QStringView kept = significant(storedDigits);
    if (typed.size() < kSignificantDigits)
        return false;
    return kept.contains(typed) || (kept.size() >= kSignificantDigits && typed.endsWith(kept));
}

} // namespace

namespace ListSearch {

QString fold(const QString &text)
{
    const QString lowered = text.toLower().trimmed();
    QString out;
    out.reserve(lowered.size());
    for (const QChar original : lowered) {
        if (original.unicode() < 0x80) {
            out += original;
            continue;
        }
        const QChar ch = baseLetter(original);
        // Harakat, the superscript alef and the accents left apart from their letter.
        if (ch.category() == QChar::Mark_NonSpacing || ch.unicode() == kTatweel)
            continue;
        switch (ch.unicode()) {
        case u'ٱ':
            out += u'ا';
            break;
        case u'ة':
            out += u'ه';
            break;
        case u'ى':
            out += u'ي';
            break;
        case u'œ':
            out += QStringLiteral("oe");
            break;
        case u'æ':
            out += QStringLiteral("ae");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace ListSearch

PeopleSearch::PeopleSearch(const QString &query)
    : m_words(wordsOf(ListSearch::fold(query))), m_number(numberOf(query))
{}

bool PeopleSearch::matches(const QString &name, const QString &phone) const
{
    if (m_words.isEmpty())
        return true;
    if (!m_number.isEmpty() && samePhone(m_number, phone))
        return true;
    const QString haystack = ListSearch::fold(name) + QLatin1Char(' ') + phone;
    return std::all_of(m_words.cbegin(), m_words.cend(), [&](const QString &word) {
        if (haystack.contains(word))
            return true;
        // A number among name words: the phone as the user would write it.
        const QString digits = numberOf(word);
        return !digits.isEmpty() && samePhone(digits, phone);
    });
}

ProductSearch::ProductSearch(const QString &query) : m_words(wordsOf(ListSearch::fold(query)))
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    m_code = QString(query).remove(blanks);
}

bool ProductSearch::matches(const QString &nameAr, const QString &nameFr, const QString &barcode) const
{
    if (m_words.isEmpty())
        return true;
    if (!barcode.isEmpty() && barcode.compare(m_code, Qt::CaseInsensitive) == 0)
        return true;
    // Apart, so that no word is found across the end of one name and the start of the other.
    const QString haystack = ListSearch::fold(nameAr) + QLatin1Char('\n') + ListSearch::fold(nameFr);
    return std::all_of(m_words.cbegin(), m_words.cend(),
                       [&](const QString &word) { return haystack.contains(word); });
}
