#include "core/theme/start_alignment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// The alignment the screen asked for, and the absolute one this filter put in its place.
constexpr const char *startAlignLogical = "_kvLogicalAlignment";
constexpr const char *startAlignResolved = "_kvResolvedAlignment";

Qt::Alignment startAlignResolve(Qt::Alignment logical, Qt::LayoutDirection direction)
{
    const Qt::Alignment horizontal = logical & Qt::AlignHorizontal_Mask;
    const bool trailing = horizontal == Qt::AlignRight;
    const bool rtl = direction == Qt::RightToLeft;
    const Qt::Alignment side = (trailing != rtl) ? Qt::AlignRight : Qt::AlignLeft;
    return (logical & ~Qt::AlignHorizontal_Mask) | side | Qt::AlignAbsolute;
}

// Only a leading (also no horizontal flag) or trailing alignment depends on the text's script.
bool startAlignIsLogical(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignAbsolute)
        return false;
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    return horizontal == 0 || horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight;
}

template<typename Widget> void startAlignFix(Widget *widget)
{
    const Qt::Alignment current = widget->alignment();
    Qt::Alignment logical;
    if (startAlignIsLogical(current)) {
        logical = current;
    } else {
        // Absolute: ours to turn again only when it is still the one this filter set.
        const QVariant resolved = widget->property(startAlignResolved);
        if (!resolved.isValid() || Qt::Alignment(resolved.toInt()) != current)
            return;
        logical = Qt::Alignment(widget->property(startAlignLogical).toInt());
    }
    const Qt::Alignment wanted = startAlignResolve(logical, widget->layoutDirection());
    if (wanted == current)
        return; // the common case on a paint: nothing to do
    widget->setProperty(startAlignLogical, int(logical));
    widget->setProperty(startAlignResolved, int(wanted));
    widget->setAlignment(wanted);
}

} // namespace

void StartAlignment::install()
{
    static QPointer<StartAlignment> filter;
    QCoreApplication *app = QCoreApplication::instance();
    if (filter || !app)
        return;
    filter = new StartAlignment(app);
    app->installEventFilter(filter);
}

void StartAlignment::apply(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        startAlignFix(label);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        startAlignFix(edit);
}

bool StartAlignment::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::LayoutDirectionChange:
    case QEvent::Paint:
        // A paint also catches an alignment set after the widget was first shown.
        if (watched->isWidgetType())
            apply(static_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    return false;
}
