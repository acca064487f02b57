/*
 * Builds two styled widgets for the money screens, a banner around a caller's value label and a
 * menu entry made of a button.
 */
#include "presentation/screens/shop/money_parts.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

namespace MoneyParts {

QFrame *banner(const QString &title, QLabel *value, const QColor &valueColour, const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    // The id selector limits the background to the frame itself, so name must be usable as a style
    // sheet id.
    frame->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(name, AppTheme::surface().name()));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    auto *heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    AppStyle::setText(heading, TextSize::body, TextTone::ink);
    value->setStyleSheet(
        AppStyle::text(TextSize::heading, TextWeight::bold, valueColour));
    row->addWidget(heading, 1);
    // Adding the label to the row makes it a child of the frame, which then deletes it.
    row->addWidget(value);
    return frame;
}

QAction *colouredEntry(QMenu *menu, const QString &text, const QColor &colour, const QString &name)
{
    auto *action = new QWidgetAction(menu);
    action->setObjectName(name);
    auto *label = new QPushButton(text);
    label->setObjectName(name + QStringLiteral("Label"));
    label->setCursor(Qt::PointingHandCursor);
    // The alignment follows the menu's direction at the time of the call; a later change of
    // direction does not reach it.
    label->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                        " padding: 6px 20px; text-align: %2; }")
                             .arg(colour.name(), menu->layoutDirection() == Qt::RightToLeft
                                                     ? QStringLiteral("right")
                                                     : QStringLiteral("left")));
    action->setDefaultWidget(label);
    menu->addAction(action);
    // A click on a button inside a QWidgetAction neither closes the menu nor triggers the action
    // by itself, so both are done here; callers can connect to the returned action.
    QObject::connect(label, &QPushButton::clicked, menu, [menu, action] {
        menu->close();
        action->trigger();
    });
    return action;
}

} // namespace MoneyParts
