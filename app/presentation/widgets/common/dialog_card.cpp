/*
 * Lays out a dialog as a column of title, content and actions, with the spacing between them set
 * once in the constructor. The add methods append to the two inner layouts, so content stacks
 * downwards and buttons follow the order of the calls.
 */
#include "presentation/widgets/common/dialog_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DialogCard::DialogCard(const QString &title, QWidget *parent)
    : QFrame(parent), m_content(new QVBoxLayout), m_actions(new QHBoxLayout), m_title(new QLabel(title, this))
{
    // A title with characters such as "<" is shown as written instead of being read as markup.
    m_title->setTextFormat(Qt::PlainText);
    setProperty("variant", "dialog");
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(0);

    m_title->setProperty("textStyle", "dialogTitle");
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addSpacing(16);

    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(16);
    layout->addLayout(m_content);
    layout->addSpacing(20);

    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);
    // The stretch comes first and pushes the buttons added after it to the end edge, which is the
    // left one in a right-to-left layout.
    m_actions->addStretch(1);
    layout->addLayout(m_actions);
}

void DialogCard::addContent(QWidget *content, Qt::Alignment alignment)
{
    m_content->addWidget(content, 0, alignment);
}

// The button comes back unconnected: the caller decides what a click does, including closing the
// dialog.
QPushButton *DialogCard::addTextAction(const QString &label)
{
    auto *button = new QPushButton(label, this);
    button->setProperty("variant", "text");
    button->setCursor(Qt::PointingHandCursor);
    m_actions->addWidget(button);
    return button;
}

QPushButton *DialogCard::addRaisedAction(const QString &label)
{
    auto *button = new QPushButton(label, this);
    // The selector in the button's own style sheet matches this name, so the two must change
    // together.
    button->setObjectName(QStringLiteral("dialogRaisedAction"));
    button->setCursor(Qt::PointingHandCursor);
    // The theme's filled button, at the height of a dialog's row of actions.
    button->setStyleSheet(
        QStringLiteral("QPushButton#dialogRaisedAction { min-height: 40px; padding: 0 20px; %1 }")
            .arg(AppStyle::font(TextSize::body, TextWeight::medium)));
    m_actions->addWidget(button);
    return button;
}
