/*
 * Shows a calendar in a dialog card and turns the way the dialog closes into an optional date.
 * pick() creates the widget and awaits the overlay. Each button closes that overlay, either with
 * no value or with the selected day, and the value comes back as the awaited answer.
 */
#include "presentation/screens/shop/stock_date_picker.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/localized_calendar.h"

#include "kit/overlay.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

StockDatePicker::StockDatePicker(const QDate &first, const QDate &initial, const QDate &last,
                                 const AppLocalizations &l10n, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stockDatePicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new DialogCard(Texts::chooseTheDate(l10n));
    m_calendar = new LocalizedCalendar(l10n);
    m_calendar->setObjectName(QStringLiteral("stockCalendar"));
    m_calendar->setDateRange(first, last);
    // std::clamp needs first to be no later than last. An initial day outside the range moves to
    // the nearer bound: with a range of 5 to 20 March, 1 March becomes 5 March.
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    card->addContent(m_calendar);
    m_cancel = card->addTextAction(Texts::cancel(l10n));
    m_cancel->setObjectName(QStringLiteral("datePickerCancel"));
    m_ok = card->addRaisedAction(Texts::ok(l10n));
    m_ok->setObjectName(QStringLiteral("datePickerOk"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this); });
    connect(m_ok, &QPushButton::clicked, this,
            [this] { kit::Overlay::close(this, m_calendar->selectedDate()); });
    column->addWidget(card);
}

QCoro::Task<std::optional<QDate>> StockDatePicker::pick(QDate first, QDate initial, QDate last,
                                                        const AppLocalizations &l10n)
{
    auto *picker = new StockDatePicker(first, initial, last, l10n);
    const QVariant answer = co_await kit::Overlay::instance().dialog(picker);
    // Cancel closes without a value, so the variant holds no QDate. Without this test toDate()
    // would return an invalid date where the caller expects none.
    if (answer.typeId() != QMetaType::QDate)
        co_return std::nullopt;
    co_return answer.toDate();
}
