/*
 * Builds a dialog body with two linked calendars and hands the chosen days back through the
 * overlay. pick creates the widget, waits for the overlay's dialog and turns the answer into a
 * DateRange. Save closes the dialog with a list of two dates and Cancel closes it without a value.
 * pick tells the two apart by the length of that list, so the save handler and pick must agree on
 * its shape.
 */
#include "presentation/widgets/common/date_range_picker.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/localized_calendar.h"

#include <kit/overlay.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the "#rrggbb" form that style sheets read, so white becomes "#ffffff"; any alpha is
// dropped.
QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The style sheet of the picker finds its captions by this name.
    label->setObjectName(QStringLiteral("rangeCaption"));
    return label;
}

} // namespace

DateRangePicker::DateRangePicker(const QDate &first, const QDate &last,
                                 const std::optional<DateRange> &initial, const AppLocalizations &l10n,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dateRangePicker"));
    setAttribute(Qt::WA_StyledBackground);
    // The direction follows the language passed in, not the parent's: left to right for French,
    // right to left otherwise.
    setLayoutDirection(l10n.isFrench() ? Qt::LeftToRight : Qt::RightToLeft);
    // The two single arg calls use up %1 and %2, so the call with four strings fills %3 to %6 in
    // order: two colours, then two fonts.
    setStyleSheet(
        QStringLiteral(
            "QWidget#dateRangePicker { background: %1; border-radius: %2px; }\n"
            "QLabel#rangeTitle { %5 color: %3; }\n"
            "QLabel#rangeCaption { %6 color: %4; }\n")
            .arg(css(AppTheme::white()))
            .arg(AppTheme::dialogRadius)
            .arg(css(AppTheme::ink()), css(AppTheme::inkMuted()),
                 AppStyle::font(TextSize::heading, TextWeight::bold),
                 AppStyle::font(TextSize::note, TextWeight::medium)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(6);
    auto *title = new QLabel(Texts::selectRange(l10n), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("rangeTitle"));
    layout->addWidget(title);

    m_start = new LocalizedCalendar(l10n, this);
    m_start->setObjectName(QStringLiteral("rangeStart"));
    m_end = new LocalizedCalendar(l10n, this);
    m_end->setObjectName(QStringLiteral("rangeEnd"));
    m_start->setDateRange(first, last);
    m_end->setDateRange(first, last);
    // An earlier range may reach outside the days on offer, so both ends are clamped, the end
    // against the new start. With a first day of 1 January, a range from 20 December to 5 January
    // opens as 1 to 5 January. Without an earlier range both calendars open on the last day.
    const QDate start = initial ? std::clamp(initial->start.date(), first, last) : last;
    const QDate end = initial ? std::clamp(initial->end.date(), start, last) : last;
    m_start->setSelectedDate(start);
    // The minimum goes in before the end is selected, so the end calendar is already limited to
    // days from the start onwards.
    m_end->setMinimumDate(start);
    m_end->setSelectedDate(end);
    // The last day is never before the first: moving the first past it moves it along.
    connect(m_start, &QCalendarWidget::selectionChanged, this,
            [this] { m_end->setMinimumDate(m_start->selectedDate()); });

    layout->addWidget(caption(Texts::startDate(l10n), this));
    layout->addWidget(m_start);
    layout->addWidget(caption(Texts::endDate(l10n), this));
    layout->addWidget(m_end);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(Texts::cancel(l10n), this);
    m_cancel->setObjectName(QStringLiteral("rangeCancel"));
    m_cancel->setProperty("variant", "text");
    m_save = new QPushButton(Texts::save(l10n), this);
    m_save->setObjectName(QStringLiteral("rangeSave"));
    m_save->setProperty("variant", "text");
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        kit::Overlay::close(this, QVariantList{m_start->selectedDate(), m_end->selectedDate()});
    });
}

// The width is at least 400 and grows if the layout needs more; the height is the layout's own.
QSize DateRangePicker::sizeHint() const
{
    // As wide as the column allows up to a comfortable size, whatever the language's day names.
    return {std::max(preferredWidth, QWidget::sizeHint().width()), QWidget::sizeHint().height()};
}

QCoro::Task<std::optional<DateRange>>
DateRangePicker::pick(QDate first, QDate last, std::optional<DateRange> initial, const AppLocalizations &l10n)
{
    auto *picker = new DateRangePicker(first, last, initial, l10n);
    kit::DialogOptions options;
    options.horizontalInset = 16;
    const QVariant answer = co_await kit::Overlay::instance().dialog(picker, options);
    const QVariantList days = answer.toList();
    // An answer without a value converts to an empty list and ends here as no range.
    if (days.size() != 2)
        co_return std::nullopt;
    // Both ends are the start of their day: 3 to 5 May comes back as 3 May 00:00 to 5 May 00:00,
    // so a caller that wants the whole last day has to extend the end.
    co_return DateRange{QDateTime(days[0].toDate(), QTime(0, 0)), QDateTime(days[1].toDate(), QTime(0, 0))};
}
