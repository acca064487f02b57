/*
 * Wraps runs of text in invisible direction marks and takes such marks out again. ltr(), isolate()
 * and stored() all end in bidiWrapped(). amounts() finds the number before each unit through
 * bidiAmountStart() and wraps the span with ltr(). stored() runs amounts() first, so that the
 * unit's Latin letters sit inside isolates when it counts letters to choose a direction for the
 * whole text. Nothing is kept between calls; compose() and stored() also read the interface
 * language's direction.
 */
#include "core/utils/bidi.h"

#include "l10n/interface_language.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace {

QString bidiWrapped(char16_t opening, const QString &run)
{
    // Without this an empty run would come back as two invisible characters and no longer test as
    // empty.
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
    // lri, rli, fsi and pdi are consecutive code points, so one range covers the four.
    return (code >= Bidi::lri && code <= Bidi::pdi) || code == Bidi::lrm || code == Bidi::rlm ||
           (code >= 0x202A && code <= 0x202E); // the older embeddings and overrides
}

// A letter of the pattern itself, outside its placeholders.
bool bidiPatternHasLetter(const QString &pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A placeholder's digit is skipped with its percent sign; any other percent sign is looked
        // at like ordinary text.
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

bool bidiIsSign(QChar c)
{
    return c == u'+' || c == u'-' || c == QChar(0x2212);
}

bool bidiIsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Where the amount that ends just before `unit` (the index of " UM") starts; -1 when no number
// stands there.
qsizetype bidiAmountStart(const QString &text, qsizetype unit)
{
    // The scan runs backwards from the unit. For "+1,250.5 UM" the unit is at 8, the digits and
    // separators lead back to 1, and the sign moves the start to 0.
    qsizetype start = unit;
    // A compact amount's suffix: "1.2K UM".
    if (start >= 2 && QStringView(u"KMBT").contains(text.at(start - 1)) && text.at(start - 2).isDigit())
        --start;
    const auto numeric = [](QChar c) { return c.isDigit() || c == u',' || c == u'.'; };
    while (start > 0 && numeric(text.at(start - 1)))
        --start;
    // Separators lead no number ("de ,5 UM" keeps its comma outside).
    while (start < unit && !text.at(start).isDigit())
        ++start;
    // start equals unit when nothing numeric precedes the unit, and the character there is the
    // unit's own space.
    if (start >= unit || !text.at(start).isDigit())
        return -1;
    // A sign belongs to the amount when no word runs into it ("+250 UM", not "A-250 UM").
    if (start > 0 && bidiIsSign(text.at(start - 1)) && (start == 1 || !bidiIsWordChar(text.at(start - 2))))
        --start;
    return start;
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
    // The pattern is read once and inserted values are not scanned again, so a "%2" inside a name
    // stays as typed. A percent sign whose number has no matching part is copied as it stands.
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

QString amounts(const QString &text)
{
    const QStringView unit = amountUnit;
    QString out;
    // End of the part of text already written to out. In "Total 560 UM" the span runs from 6 to
    // 12: "Total " is copied plain, the span isolated, and copied becomes 12.
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(unit); at >= 0; at = text.indexOf(unit, at + unit.size())) {
        const qsizetype end = at + unit.size();
        // "UM" as a word of its own: not "UMX", not "UM2".
        if (end < text.size() && bidiIsWordChar(text.at(end)))
            continue;
        const qsizetype start = bidiAmountStart(text, at);
        // Also drops a unit with no number before it: -1 is below copied, which starts at 0.
        if (start < copied)
            continue;
        const bool isolated =
            start > 0 && text.at(start - 1) == QChar(lri) && end < text.size() && text.at(end) == QChar(pdi);
        // copied stays put here, so the isolated amount goes out unchanged with the next plain
        // stretch.
        if (isolated)
            continue;
        out += QStringView(text).mid(copied, start - copied);
        out += ltr(text.mid(start, end - start));
        copied = end;
    }
    // An accepted amount ends past 0, so 0 means that nothing was wrapped.
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString stored(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString shown = amounts(text);
    // Letters inside isolates (the amounts' unit, any run kept isolated) do not count.
    int leftToRight = 0, rightToLeft = 0, depth = 0;
    std::optional<bool> first;
    for (const QChar c : shown) {
        const char16_t code = c.unicode();
        if (code >= lri && code <= fsi) {
            ++depth;
            continue;
        }
        if (code == pdi) {
            // A closing mark with no opener must not take the depth below zero, or a later
            // isolate's letters would be counted.
            depth = std::max(0, depth - 1);
            continue;
        }
        if (depth > 0)
            continue;
        const QChar::Direction direction = c.direction();
        if (direction == QChar::DirL) {
            ++leftToRight;
            // value_or() keeps a direction that is already set, so only the first counted letter
            // decides it.
            first = first.value_or(false);
        } else if (direction == QChar::DirR || direction == QChar::DirAL) {
            ++rightToLeft;
            first = first.value_or(true);
        }
    }
    // The majority wins, a tie goes to the first counted letter, and a text with none, such as
    // "560 UM", follows the interface language.
    const bool rightToLeftText = rightToLeft != leftToRight
                                     ? rightToLeft > leftToRight
                                     : first.value_or(InterfaceLanguage::direction() == Qt::RightToLeft);
    return bidiWrapped(rightToLeftText ? rli : lri, shown);
}

} // namespace Bidi
