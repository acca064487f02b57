/*
 * Lays out a title label, an optional help mark and a stretch in one row without margins.
 */
#include "presentation/widgets/common/section_title.h"

#include "presentation/widgets/common/help_mark.h"

#include <QHBoxLayout>
#include <QLabel>

SectionTitle::SectionTitle(const QString &text, const QString &helpTopic, TextSize size, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText);
    AppStyle::setText(m_label, size, TextWeight::bold, TextTone::ink);
    layout->addWidget(m_label);
    if (!helpTopic.isEmpty())
        layout->addWidget(new HelpMark(helpTopic, 20, this));
    // Takes the spare width, so the help mark stays beside the title in a wide row.
    layout->addStretch(1);
}
