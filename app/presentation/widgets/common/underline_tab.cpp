/*
 * Makes a checkable push button whose look comes from one style sheet, filled with the theme's
 * colours as they are at the moment of the call.
 */
#include "presentation/widgets/common/underline_tab.h"

#include "core/theme/app_theme.h"

#include <QPushButton>
#include <QString>

QPushButton *underlineTab(const QString &text, const QString &objectName, int fontSize)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setFixedHeight(underlineTabHeight);
    button->setCursor(Qt::PointingHandCursor);
    // Each arg() call fills the lowest-numbered markers left: the first takes %1 and %2 together,
    // then the size goes to %3 and the checked text colour to %4.
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: transparent; border: none; border-bottom: 3px solid transparent;"
            " border-radius: 0; color: %1; font-size: %3px; padding: 0 4px; min-height: 0; }"
            "QPushButton:checked { color: %4; border-bottom-color: %2; font-weight: 700; }")
            .arg(AppTheme::inkFaint().name(), AppTheme::accentStrong().name())
            .arg(fontSize)
            .arg(AppTheme::accentText().name()));
    return button;
}
