/*
 * Builds the frame of a scrolling page and its text labels. The screen gets an outer column with
 * the optional header, then a scroll area; the inner column is handed back for the caller to fill,
 * so the header stays put while the rest scrolls.
 */
#include "presentation/screens/auth/auth_screen_parts.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace AuthScreenParts {

QVBoxLayout *scrollingPage(QWidget *screen, const QMargins &margins, QWidget *header)
{
    // Without this attribute a QWidget subclass may not paint its style sheet background.
    screen->setAttribute(Qt::WA_StyledBackground);
    screen->setStyleSheet(QStringLiteral("#%1, #%1 QScrollArea, #%1 #authPageContent { background: %2; }")
                              .arg(screen->objectName(), AppTheme::white().name()));
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (header)
        outer->addWidget(header);
    auto *scroll = new QScrollArea(screen);
    scroll->setObjectName(QStringLiteral("authPageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    // Created without a parent because setWidget() below hands it to the scroll area.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("authPageContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    scroll->setWidget(content);
    return column;
}

QLabel *textLabel(const char *textStyle, QWidget *parent, bool centred)
{
    auto *label = new QLabel(parent);
    // Plain text shows any markup in the text as typed.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", textStyle);
    label->setWordWrap(true);
    if (centred)
        label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace AuthScreenParts
