/*
 * Saves user input from one widget tree and writes it into another built alike. Both directions
 * share walkStateTree(), so a key made while capturing is found again while applying only if
 * class, object name, rank and ancestors all match. typedValue() and putBack() must cover the same
 * widget kinds, and an invalid QVariant from typedValue() means there is nothing to keep.
 */
#include "kit/view_state.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace kit {
namespace {

using Visit = std::function<void(QWidget *widget, const QString &key)>;

// Depth first, children in creation order; a key names each level by class, object name and rank
// among the siblings that share both.
void walkStateTree(QWidget *parent, const QString &prefix, const Visit &visit)
{
    QHash<QString, int> ranks;
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Child windows such as dialogs are skipped with everything below them, and take no rank.
        if (!widget || widget->isWindow())
            continue;
        const QString kind =
            QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
        // Two unnamed line edits directly under the screen get "/QLineEdit#@0" and
        // "/QLineEdit#@1"; adding a like sibling before them shifts their ranks.
        const QString key = prefix + u'/' + kind + u'@' + QString::number(ranks[kind]++);
        visit(widget, key);
        walkStateTree(widget, key, visit);
    }
}

// The editor inside a spin box or combo box follows its owner, which has a value of its own.
bool ownedEditor(const QWidget *widget)
{
    // inherits() goes by class name, so this needs neither header, and subclasses count too.
    const QWidget *owner = widget->parentWidget();
    return owner && (owner->inherits("QAbstractSpinBox") || owner->inherits("QComboBox"));
}

QVariant typedValue(const QWidget *widget)
{
    if (ownedEditor(widget))
        return {};
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->isReadOnly() || line->text().isEmpty() ? QVariant() : QVariant(line->text());
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget)) {
        const QString text = plain->toPlainText();
        return plain->isReadOnly() || text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget)) {
        const QString text = rich->toPlainText();
        return rich->isReadOnly() || text.isEmpty() ? QVariant() : QVariant(text);
    }
    // Tab 0 is not kept, nor is the -1 of an empty bar.
    if (const auto *tabs = qobject_cast<const QTabBar *>(widget))
        return tabs->currentIndex() > 0 ? QVariant(tabs->currentIndex()) : QVariant();
    return {};
}

void putBack(QWidget *widget, const QVariant &value)
{
    if (ownedEditor(widget))
        return;
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // setText() drops the undo history and moves the cursor, so equal text is not set again.
        if (!line->isReadOnly() && line->text() != value.toString())
            line->setText(value.toString());
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        if (!plain->isReadOnly() && plain->toPlainText() != value.toString())
            plain->setPlainText(value.toString());
    } else if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        if (!rich->isReadOnly() && rich->toPlainText() != value.toString())
            rich->setPlainText(value.toString());
    } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        // With 3 tabs a saved index of 3 is dropped, and the bar keeps its own choice.
        if (value.toInt() < tabs->count())
            tabs->setCurrentIndex(value.toInt());
    }
}

} // namespace

ViewState ViewState::capture(const QWidget *screen)
{
    ViewState state;
    if (!screen)
        return state;
    // The cast only lets both directions share one walk; this visitor just reads.
    walkStateTree(const_cast<QWidget *>(screen), {}, [&state](QWidget *widget, const QString &key) {
        const QVariant value = typedValue(widget);
        if (value.isValid())
            state.m_values.insert(key, value);
    });
    return state;
}

void ViewState::apply(QWidget *screen) const
{
    if (!screen || m_values.isEmpty())
        return;
    walkStateTree(screen, {}, [this](QWidget *widget, const QString &key) {
        const auto found = m_values.constFind(key);
        if (found != m_values.cend())
            putBack(widget, *found);
    });
}

} // namespace kit
