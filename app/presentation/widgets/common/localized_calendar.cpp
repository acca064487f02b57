/*
 * Sets up a QCalendarWidget for one interface language and takes over the drawing of its days. The
 * constructor fixes locale, direction, colours and header font, then looks up Qt's inner table
 * view by name and watches its viewport; a resize or show of that viewport leads to fitDayNames,
 * which picks the longest form of the day names that fits. If the view is not found, m_days stays
 * null and the header keeps the long names. paintCell draws a day entirely by itself, without the
 * base class.
 */
#include "presentation/widgets/common/localized_calendar.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>

#include <algorithm>

namespace {

QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Room a header cell keeps around its name.
constexpr int kNamePadding = 6;

} // namespace

LocalizedCalendar::LocalizedCalendar(const AppLocalizations &l10n, QWidget *parent) : QCalendarWidget(parent)
{
    setLocale(localeOf(l10n));
    // Reads the locale set on the line above, so it has to come after it.
    setFirstDayOfWeek(locale().firstDayOfWeek());
    setLayoutDirection(l10n.isFrench() ? Qt::LeftToRight : Qt::RightToLeft);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::LongDayNames);
    setGridVisible(false);
    setMinimumHeight(200);
    // No colour for weekends, in the header or the days.
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
        setWeekdayTextFormat(day, QTextCharFormat());
    // Day names a size below the days: whole Arabic names fit a phone's column.
    QTextCharFormat header;
    QFont names = font();
    names.setPixelSize(int(TextSize::small));
    names.setBold(true);
    header.setFont(names);
    header.setForeground(AppTheme::inkMuted());
    setHeaderTextFormat(header);
    setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: transparent; %2 }\n"
                       "QWidget#qt_calendar_navigationbar { background: %3; }\n"
                       "QAbstractItemView { selection-background-color: %4; selection-color: %1; }\n")
            .arg(css(AppTheme::ink()), AppStyle::font(TextSize::body, TextWeight::bold),
                 css(AppTheme::surface()), css(AppTheme::accent())));
    m_days = findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (m_days) {
        // The names are chosen to fit the header's font; the view would cut them by its own.
        m_days->setTextElideMode(Qt::ElideNone);
        // The viewport's own size: the view's resize comes before the viewport follows it.
        m_days->viewport()->installEventFilter(this);
    }
}

QLocale LocalizedCalendar::localeOf(const AppLocalizations &l10n)
{
    return l10n.isFrench() ? QLocale(QLocale::French, QLocale::France)
                           : QLocale(QLocale::Arabic, QLocale::Libya);
}

QStringList LocalizedCalendar::dayNames() const
{
    QStringList names;
    if (!m_days || !m_days->model())
        return names;
    const QAbstractItemModel *model = m_days->model();
    // Row 0 of the model is the header row, and with the week numbers off each column is a day.
    for (int column = 0; column < model->columnCount(); ++column)
        names << model->index(0, column).data(Qt::DisplayRole).toString();
    return names;
}

bool LocalizedCalendar::eventFilter(QObject *watched, QEvent *event)
{
    if (m_days && watched == m_days->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitDayNames();
    return QCalendarWidget::eventFilter(watched, event);
}

void LocalizedCalendar::fitDayNames()
{
    if (!m_days || m_days->width() <= 0)
        return;
    const QFontMetrics metrics(headerTextFormat().font());
    // Seven equal columns less the padding: a viewport 357 wide leaves 51 - 6 = 45 px for a name.
    const int column = m_days->viewport()->width() / 7 - kNamePadding;
    // The widest name of the week decides, so all seven days share one form. With 45 px to fill,
    // long names up to 52 wide and short ones up to 30 give the short form; if neither fits,
    // single letters are taken unmeasured.
    const auto widest = [&](QLocale::FormatType format, bool standalone) {
        int width = 0;
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
            const QString name =
                standalone ? locale().standaloneDayName(day, format) : locale().dayName(day, format);
            width = std::max(width, metrics.horizontalAdvance(name));
        }
        return width;
    };
    HorizontalHeaderFormat format = SingleLetterDayNames;
    if (widest(QLocale::LongFormat, false) <= column)
        format = LongDayNames;
    else if (widest(QLocale::ShortFormat, false) <= column)
        format = ShortDayNames;
    // This runs on every resize of the viewport, so an unchanged format is not set again.
    if (format != horizontalHeaderFormat())
        setHorizontalHeaderFormat(format);
}

void LocalizedCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, AppTheme::white());
    QFont font = painter->font();
    if (date == selectedDate()) {
        // The disc follows the shorter side and keeps clear of the edges: a cell of 48 by 36 gives
        // 36 - 4 = 32.
        const int side = std::min(rect.width(), rect.height()) - 4;
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppTheme::accent());
        painter->drawEllipse(QRect(0, 0, side, side).translated(rect.center() - QPoint(side / 2, side / 2)));
        font.setBold(true);
    }
    const bool outOfRange = date < minimumDate() || date > maximumDate();
    // The month alone is enough: the grid holds six weeks, so it cannot reach the same month of
    // another year.
    const bool otherMonth = date.month() != monthShown();
    // The range is tested first, so a day past the maximum gets the outline colour even within the
    // month shown. The picked day follows the same choice, drawn over its disc.
    painter->setPen(outOfRange ? AppTheme::outline() : otherMonth ? AppTheme::inkFaint() : AppTheme::ink());
    painter->setFont(font);
    // English digits whatever the calendar's language.
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}
