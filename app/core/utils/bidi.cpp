#include "core/utils/bidi.h"

#include "l10n/interface_language.h"

#include <QList>

namespace {

QString bidiWrapped(char16_t opening, const QString &run)
{
    if (run.isEmpty())
        return run;
    QString wrapped;
    wrapped.reserve(run.size() + 2);
    wrapped += QChar(opening);
    wrapped += run;
    wrapped += QChar(Bidi::pdi);
    return wrapped;
}

bool bidiIsFormatMark(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= Bidi::lri && code <= Bidi::pdi) || code == Bidi::lrm || code == Bidi::rlm ||
           (code >= 0x202A && code <= 0x202E); // the older embeddings and overrides
}

// A letter of the pattern itself, outside its placeholders.
bool bidiPatternHasLetter(const QString &pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            ++i;
            continue;
        }
        const QChar::Direction direction = c.direction();
        if (direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL)
            return true;
    }
    return false;
}

} // namespace

namespace Bidi {

QString ltr(const QString &run)
{
    return bidiWrapped(lri, run);
}

QString isolate(const QString &run)
{
    return bidiWrapped(fsi, run);
}

QString compose(const QString &pattern, std::initializer_list<QString> parts)
{
    const QList<QString> values(parts);
    QString text;
    text.reserve(pattern.size() + 16);
    if (!bidiPatternHasLetter(pattern))
        text += QChar(InterfaceLanguage::direction() == Qt::RightToLeft ? rlm : lrm);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size()) {
            const int index = pattern.at(i + 1).digitValue();
            if (index >= 1 && index <= values.size()) {
                text += values.at(index - 1);
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

QString strip(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (!bidiIsFormatMark(c))
            plain += c;
    }
    return plain;
}

} // namespace Bidi
