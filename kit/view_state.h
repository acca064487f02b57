#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

class QWidget;

namespace kit {

// What a user has put into a screen that building it again would lose: the text typed in its
// editable fields and the tab chosen in its tab bars. Each value is keyed by its widget's place in
// the tree (class, object name and rank among like siblings), which a screen built by the same code
// from the same data gives again.
class ViewState
{
public:
    static ViewState capture(const QWidget *screen);
    // Puts each value back into the widget at the same place, when there is one of the same kind;
    // a field that already holds the same text is left alone.
    void apply(QWidget *screen) const;

    bool isEmpty() const { return m_values.isEmpty(); }
    int size() const { return int(m_values.size()); }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace kit
