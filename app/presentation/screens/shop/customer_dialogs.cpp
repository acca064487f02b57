/*
 * Builds the two modal cards of the customer pages and works out the dates that fit the expiry
 * picker. A button closes its card through the overlay with a value, and the waiting coroutine
 * resumes with that value in a QVariant. An answer without a value becomes false or nullopt, so
 * callers need no separate case for a dismissed dialog. Both date helpers read the kit clock,
 * which keeps their idea of the current day the same.
 */
#include "presentation/screens/shop/customer_dialogs.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/localized_calendar.h"

#include "kit/clock.h"
#include "kit/overlay.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

QCoro::Task<bool> CustomerDialogs::confirm(QString title, QString text, QString confirmLabel, bool danger)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new DialogCard(title);
    card->setObjectName(QStringLiteral("confirmDialog"));
    auto *body = new QLabel(text);
    body->setObjectName(QStringLiteral("confirmText"));
    body->setWordWrap(true);
    // Plain text shows any markup characters in the caller's text literally.
    body->setTextFormat(Qt::PlainText);
    body->setFont(AppTheme::dialogContent().font());
    card->addContent(body);
    QPushButton *no = card->addTextAction(Texts::cancel(l));
    no->setObjectName(QStringLiteral("confirmNo"));
    QObject::connect(no, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, false); });
    QPushButton *yes = danger ? card->addTextAction(confirmLabel) : card->addRaisedAction(confirmLabel);
    yes->setObjectName(QStringLiteral("confirmYes"));
    if (danger)
        yes->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-weight: 700; }").arg(AppTheme::error().name()));
    QObject::connect(yes, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, true); });
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    // An invalid QVariant converts to false, so closing without a value counts as a no.
    co_return answer.toBool();
}

QDate CustomerDialogs::tomorrow()
{
    return kit::Clock::current().now().date().addDays(1);
}

QDate CustomerDialogs::initialExpiry(const std::optional<QDate> &current)
{
    // An expiry of today is already too early to keep and falls through to the default.
    if (current && *current >= tomorrow())
        return *current;
    // 2592000 seconds are 30 days of 86400: 10 March 15:00 gives 9 April.
    return kit::Clock::current().now().addSecs(2592000).date();
}

QCoro::Task<std::optional<QDate>> CustomerDialogs::pickDate(QDate first, QDate last, QDate initial)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new DialogCard(Texts::creditExpiryDate(l));
    card->setObjectName(QStringLiteral("expiryDialog"));
    auto *calendar = new LocalizedCalendar(l);
    calendar->setObjectName(QStringLiteral("expiryCalendar"));
    calendar->setDateRange(first, last);
    // std::clamp requires `first` to be no later than `last`; an `initial` before `first` opens on
    // `first`.
    calendar->setSelectedDate(std::clamp(initial, first, last));
    calendar->setMinimumSize(300, 240);
    card->addContent(calendar);
    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("expiryCancel"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { kit::Overlay::close(card); });
    QPushButton *ok = card->addRaisedAction(Texts::confirm(l));
    ok->setObjectName(QStringLiteral("expiryOk"));
    // The date is read at the click, so the last day selected is the one returned.
    QObject::connect(ok, &QPushButton::clicked, card,
                     [card, calendar] { kit::Overlay::close(card, calendar->selectedDate()); });
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    // Cancel closes with no value, which ends here as nullopt.
    if (!answer.isValid() || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}
