/*
 * Keeps chips and separators in one horizontal layout inside a scroll area, and styles them
 * through object names and a "selected" property. New items go in front of a trailing stretch,
 * which holds the row to its start edge. The row does not track a choice: the owner keeps the
 * returned buttons and marks them with setSelected(). optionChip() makes a separate kind of chip
 * that works through the button's checked state instead.
 */
#include "presentation/widgets/common/chip_row.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace {

QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

QString chipStyle()
{
    // The placeholders are surface, ink, outline, accent and the font rule, in that order. The
    // radius of 16 is half the chip's outer height, 30 + 2 borders of 1, which makes the ends
    // round.
    return QStringLiteral(
               "QScrollArea#chipRow, QWidget#chipRowBody { background: transparent; border: none; }\n"
               "QPushButton#choiceChip { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 16px; min-height: 30px; max-height: 30px; padding: 0 12px; %5 }\n"
               "QPushButton#choiceChip[selected=\"true\"] { background: %4; border-color: %4;"
               " font-weight: 700; }\n"
               "QFrame#chipSeparator { background: %3; border: none; min-width: 1px; max-width: 1px;"
               " min-height: 22px; max-height: 22px; }\n")
        .arg(css(AppTheme::surface()), css(AppTheme::ink()), css(AppTheme::outline()),
             css(AppTheme::accent()), AppStyle::font(TextSize::note, TextWeight::regular));
}

} // namespace

ChipRow::ChipRow(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("chipRow"));
    setFrameShape(QFrame::NoFrame);
    // The body fills the viewport when the chips fit and grows past it when they do not, which is
    // what makes the row scroll.
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(chipStyle());
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("chipRowBody"));
    m_layout = new QHBoxLayout(body);
    m_layout->setContentsMargins(12, 4, 12, 4);
    m_layout->setSpacing(8);
    m_layout->addStretch();
    setWidget(body);
}

QPushButton *ChipRow::addChip(const QString &text)
{
    auto *chip = new QPushButton(text, widget());
    chip->setObjectName(QStringLiteral("choiceChip"));
    chip->setCursor(Qt::PointingHandCursor);
    // A chip can be reached with Tab, but a click does not take the focus from another widget.
    chip->setFocusPolicy(Qt::TabFocus);
    chip->setProperty("selected", false);
    // Never narrower than its label (a bold, selected label is wider).
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With two items in the row count() is 3, so the new chip goes in at 2, just before the
    // stretch.
    m_layout->insertWidget(m_layout->count() - 1, chip);
    return chip;
}

void ChipRow::addSeparator()
{
    auto *line = new QFrame(widget());
    line->setObjectName(QStringLiteral("chipSeparator"));
    m_layout->insertWidget(m_layout->count() - 1, line, 0, Qt::AlignVCenter);
}

// The chip has no parent until its owner lays it out.
QPushButton *ChipRow::optionChip(const QString &text, OptionSize size)
{
    auto *chip = new QPushButton(text);
    chip->setProperty("variant", QStringLiteral("option"));
    if (size == OptionSize::compact)
        chip->setProperty("optionSize", QStringLiteral("compact"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

void ChipRow::setSelected(QPushButton *chip, bool selected)
{
    // Skips the costly polishing when nothing changes. A button without the property counts as not
    // selected.
    if (isSelected(chip) == selected)
        return;
    chip->setProperty("selected", selected);
    // A dynamic property is read by the style sheet only when the chip is polished again.
    chip->style()->unpolish(chip);
    chip->style()->polish(chip);
    chip->update();
}

bool ChipRow::isSelected(const QPushButton *chip)
{
    return chip->property("selected").toBool();
}

void ChipRow::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    // With nothing to scroll the event is passed on, so a scrolling page around the row can still
    // move.
    if (bar->maximum() <= 0 || steps == 0) {
        event->ignore();
        return;
    }
    // One notch of a usual wheel is 120, so turning it down moves the row by 60 px; the bar keeps
    // the value within its range.
    bar->setValue(bar->value() - steps / 2);
    event->accept();
}
