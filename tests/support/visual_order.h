#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

namespace testsupport {

// The characters of `text` from left to right as Qt lays them out on one line of a paragraph in
// `direction` (isolates and direction marks take no place): "560 UM" in it means the amount and
// its unit read in that order on screen.
inline QString visualOrder(const QString &text, Qt::LayoutDirection direction, const QFont &font = QFont())
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(100000);
    layout.endLayout();
    QList<std::pair<qreal, QChar>> placed;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        if ((code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F)
            continue;
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty())
            continue;
        placed.append({runs.first().positions().first().x(), text.at(i)});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QString shown;
    for (const auto &[x, c] : placed)
        shown += c;
    return shown;
}

} // namespace testsupport
