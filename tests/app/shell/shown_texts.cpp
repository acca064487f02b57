/*
 * Collects the words that visible widgets show and searches them for text of the language not in
 * use. The constructor parses the catalogue headers into pairs, derives from them the French
 * fragments to look for, and loads the SQL seed as one long string. strays() then hands each shown
 * text to arabicStray() or frenchStray(). Both cut out the run of words around a hit with
 * runAround() and let it pass when the seed contains that run. A source file that cannot be opened
 * throws out of the constructor.
 */
#include "shown_texts.h"

#include "presentation/widgets/common/bottom_nav_bar.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QWidget>

#include <stdexcept>

namespace shelltest {
namespace {

QString readSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Only `\n` is translated. For another escape the backslash is dropped and the next character
// kept, so `\"` gives a quote and `\\` one backslash. A lone backslash at the very end stays.
QString unescape(const QString &literal)
{
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal[i] == u'\\' && i + 1 < literal.size()) {
            const QChar next = literal[++i];
            out += next == u'n' ? QChar(u'\n') : next;
        } else {
            out += literal[i];
        }
    }
    return out;
}

// The catalogue's pairs, each as {arabic, french}.
QList<QStringList> cataloguePairs(const QString &sourceDir)
{
    // The lazy `.*?`, with the dot also matching line breaks, takes entries that span several
    // lines and ends each at its first `};`.
    static const QRegularExpression entry(QStringLiteral(R"re(inline constexpr Text (\w+)\{(.*?)\};)re"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // The `u` is captured apart because it marks where a new text begins. The `\\.` branch keeps
    // an escaped quote from ending the literal.
    static const QRegularExpression piece(QStringLiteral(R"re((u?)"((?:[^"\\]|\\.)*)")re"));
    QList<QStringList> pairs;
    const QDir l10n(sourceDir + QStringLiteral("/app/l10n"));
    for (const QString &name : l10n.entryList({QStringLiteral("texts_*.h")}, QDir::Files, QDir::Name)) {
        const QString source = readSource(l10n.filePath(name));
        for (auto it = entry.globalMatch(source); it.hasNext();) {
            QStringList texts;
            const QString body = it.next().captured(2);
            for (auto p = piece.globalMatch(body); p.hasNext();) {
                const auto m = p.next();
                // A literal without `u` continues the text before it, as adjacent literals do in
                // C++: `u"ab" "cd", u"ef"` gives the two texts `abcd` and `ef`.
                if (!m.captured(1).isEmpty() || texts.isEmpty())
                    texts.append(unescape(m.captured(2)));
                else
                    texts.last() += unescape(m.captured(2));
            }
            // Entries with another number of texts are dropped, so the constructor can index 0 and
            // 1 unchecked.
            if (texts.size() == 2)
                pairs.append(texts);
        }
    }
    return pairs;
}

bool hasLetter(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

bool isArabicLetter(QChar c)
{
    // The whole block counts, not just its letters: Arabic digits, vowel marks and the Arabic
    // comma don't break a run either.
    return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF;
}

// The run of words of the same script around position `at`.
QString runAround(const QString &text, qsizetype at, bool arabic)
{
    // Spaces, apostrophes, hyphens and full stops join words, so that a name of several words is
    // looked up whole. In `Client: Ali Ben-Salah 12`, a hit on `Ali` grows to `Ali Ben-Salah`: the
    // colon and the digit stop it, and trimming removes the outer spaces.
    auto inRun = [arabic](QChar c) {
        if (c.isSpace() || c == u'\'' || c == u'\u2019' || c == u'-' || c == u'.')
            return true;
        return arabic ? isArabicLetter(c) : (c.isLetter() && !isArabicLetter(c));
    };
    qsizetype start = at, end = at;
    while (start > 0 && inRun(text[start - 1]))
        --start;
    while (end < text.size() && inRun(text[end]))
        ++end;
    return text.mid(start, end - start).trimmed();
}

void collect(const QWidget *widget, QList<ShownText> &out)
{
    // strays() recognises notification widgets by the `#` and object name at the end of this
    // string, so the format must stay in step with it.
    const QString where =
        QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        out.append({label->text(), where});
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        out.append({button->text(), where});
    else if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        out.append({field->placeholderText(), where});
    else if (const auto *tabs = qobject_cast<const QTabBar *>(widget))
        for (int i = 0; i < tabs->count(); ++i)
            out.append({tabs->tabText(i), where});
    else if (const auto *cell = qobject_cast<const NavIcon *>(widget))
        out.append({cell->label(), where});
}

} // namespace

QList<ShownText> shownTexts(const QWidget *root)
{
    QList<ShownText> out;
    // findChildren() goes through all levels below `root` but leaves out `root` itself.
    // isVisible() is also false for a widget whose parent is hidden, so pages kept in the
    // background don't count.
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        collect(widget, out);
    }
    out.removeIf([](const ShownText &shown) { return shown.text.trimmed().isEmpty(); });
    return out;
}

LanguageCheck::LanguageCheck(const QString &sourceDir)
{
    const QList<QStringList> pairs = cataloguePairs(sourceDir);
    QSet<QString> arabicTexts;
    QString allArabic;
    for (const QStringList &pair : pairs) {
        arabicTexts.insert(pair[0]);
        // The line break keeps the end of one text and the start of the next from joining into a
        // match.
        allArabic += pair[0] + u'\n';
        m_frenchRenderings += pair[1] + u'\n';
    }
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    QSet<QString> fragments;
    for (const QStringList &pair : pairs) {
        // A text written alike in both languages (a code, a brand) tells nothing.
        if (pair[1] == pair[0] || arabicTexts.contains(pair[1]))
            continue;
        // Placeholders are filled in on screen, so only the fixed parts can be searched for:
        // `Bonjour %1, bienvenue` gives `Bonjour` and `, bienvenue`. Parts under four characters,
        // such as the `DA` of `%1 DA`, are dropped as too likely to turn up by chance.
        for (const QString &part : pair[1].split(placeholder)) {
            const QString fragment = part.trimmed();
            // Not when the Arabic renderings write it too (a Latin code word).
            if (fragment.size() >= 4 && hasLetter(fragment) && !allArabic.contains(fragment))
                fragments.insert(fragment);
        }
    }
    m_french = fragments.values();
    QDir seed(sourceDir + QStringLiteral("/backend/seed"));
    m_seed = readSource(seed.filePath(QStringLiteral("demo.sql")));
    // This folder may be missing, which adds nothing to the seed, whereas a missing `demo.sql`
    // throws.
    QDir more(seed.filePath(QStringLiteral("demo.d")));
    for (const QString &name : more.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        m_seed += readSource(more.filePath(name));
}

bool LanguageCheck::isUserData(const QString &run) const
{
    // An empty run is ruled out first, because contains() finds an empty string in everything.
    return !run.isEmpty() && m_seed.contains(run);
}

QString LanguageCheck::arabicStray(const QString &text) const
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isArabicLetter(text[i]))
            continue;
        const QString run = runAround(text, i, true);
        // The French catalogue writes a few Arabic words itself; the language chip names Arabic
        // in its own script in both languages.
        if (!isUserData(run) && !m_frenchRenderings.contains(run) && run != QStringLiteral("عربي"))
            return run;
        i += run.size();
    }
    return {};
}

QString LanguageCheck::frenchStray(const QString &text) const
{
    for (const QString &fragment : m_french) {
        // Each occurrence is tried, since the first may lie inside a longer word or a user's own
        // text while a later one does not.
        for (qsizetype at = text.indexOf(fragment); at >= 0; at = text.indexOf(fragment, at + 1)) {
            const qsizetype end = at + fragment.size();
            // Only whole words count: `Note` is no hit in `Notes`, as a letter follows it.
            const bool wordStart = at == 0 || !text[at - 1].isLetter();
            const bool wordEnd = end >= text.size() || !text[end].isLetter();
            if (!wordStart || !wordEnd)
                continue;
            // The whole run is looked up, not just the fragment, so a catalogue word passes only
            // when the seed holds it with the same neighbours.
            if (!isUserData(runAround(text, at, false)))
                return fragment;
        }
    }
    return {};
}

QStringList LanguageCheck::strays(const QList<ShownText> &shown, const QString &language) const
{
    QStringList found;
    for (const ShownText &item : shown) {
        // A notification is shown as it was sent, in its sender's language.
        if (item.where.endsWith(QLatin1String("#notificationTitle")) ||
            item.where.endsWith(QLatin1String("#notificationBody")))
            continue;
        // A language other than `fr` is checked as Arabic. Each text yields at most one entry,
        // with the first stray found in brackets.
        const QString stray =
            language == QLatin1String("fr") ? arabicStray(item.text) : frenchStray(item.text);
        if (!stray.isEmpty())
            found << item.where + QStringLiteral(": \"") + item.text + QStringLiteral("\" (") + stray + u')';
    }
    return found;
}

} // namespace shelltest
