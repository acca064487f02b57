// The client detail screen's actions: the credit panel, the closing banner, debts and removal.
#include "presentation/screens/shop/client_detail_screen.h"

#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/report_sheet.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/screens/shop/customer_dialogs.h"
#include "presentation/screens/shop/debt_entry_dialog.h"
#include "presentation/widgets/common/decimal_field.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/router.h"

namespace {

using Book = CustomerBookParts;

} // namespace

// The limit field is checked first and its error returned at once, so validateBook weighs the
// typed limit and the expiry only when the field itself has passed. An empty string means nothing
// was refused, which is how _writeSettings reads it.
QString ShopClientDetailScreen::_validateCreditInputs() const
{
    if (!m_limit->validate())
        return m_limit->errorText();
    return Book::validateBook(typedLimit(), m_expiry);
}

// The expiry changes only when a date comes back: a dialog that yields none leaves m_expiry as it
// was, and a screen destroyed while the dialog was open is not touched.
QCoro::Task<> ShopClientDetailScreen::_pickExpiry()
{
    const kit::Guard self(this);
    const QDate first = CustomerDialogs::tomorrow();
    // 315360000 seconds are 3650 days of 86400 seconds, so the last date falls a few leap days
    // short of ten calendar years.
    const QDate last = kit::Clock::current().now().addSecs(315360000).date();
    const std::optional<QDate> picked =
        co_await CustomerDialogs::pickDate(first, last, CustomerDialogs::initialExpiry(m_expiry));
    if (self && picked)
        setExpiry(picked);
}

// The shared path of the credit and debt writes: busyWrite gets a callback for the busy state and
// the job itself, which writes, applies, reloads and reports, in that order. An exception from
// `write` leaves the job before `applied`, so the screen's own state changes only after a write
// that went through.
QCoro::Task<> ShopClientDetailScreen::_runBookWrite(std::function<QCoro::Task<>()> write,
                                                    std::function<void()> applied, QString success,
                                                    bool reloadLog)
{
    const kit::Guard self(this);
    co_await Book::busyWrite(
        this,
        [this](bool busy) {
            m_busy = busy;
            refreshPanel();
        },
        [this, self, write, applied, success, reloadLog]() -> QCoro::Task<> {
            co_await write();
            // The screen may have been destroyed while the write was suspended, and the `applied`
            // callbacks use `this`, so the guard is asked before they run.
            if (!self)
                co_return;
            // Callers with nothing to update pass {}, and calling an empty std::function would
            // throw.
            if (applied)
                applied();
            if (reloadLog)
                co_await _loadLog();
            if (self)
                AppSnackbar::success(success);
        });
}

QCoro::Task<> ShopClientDetailScreen::_writeSettings(bool approve)
{
    if (m_busy)
        co_return;
    const QString message = _validateCreditInputs();
    if (!message.isEmpty()) {
        AppSnackbar::error(message);
        co_return;
    }
    // Read once, before the write: the figure sent is also the one kept in m_limitHere, even if
    // the field is edited while the write runs.
    const Decimal limit = typedLimit();
    co_await _runBookWrite(
        [controller = m_controller, id = m_client.customerId(), limit, expiry = m_expiry, approve] {
            return approve ? controller->approveCreditRequest(id, limit, expiry)
                           : controller->updateCreditSettings(id, limit, expiry);
        },
        [this, limit, approve] {
            if (approve)
                m_creditEnabled = true;
            m_limitHere = limit;
        },
        Book::successText());
}

QCoro::Task<> ShopClientDetailScreen::_approveOpen()
{
    return _writeSettings(true);
}

QCoro::Task<> ShopClientDetailScreen::_rejectOpen()
{
    if (m_busy)
        co_return;
    co_await _runBookWrite([controller = m_controller,
                            id = m_client.customerId()] { return controller->rejectCreditRequest(id); },
                           {}, Book::successText());
}

QCoro::Task<> ShopClientDetailScreen::_saveSettings()
{
    return _writeSettings(false);
}

// The balance is weighed before anything is written, so a refused closing leaves both the book and
// a pending closing request as they were.
QCoro::Task<> ShopClientDetailScreen::_closeLedger()
{
    if (m_busy)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    if (const QString refusal = Book::closeRefusal(m_balance); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    QPointer<ShopController> controller = m_controller;
    co_await _runBookWrite(
        [controller, id = m_client.customerId()]() -> QCoro::Task<> {
            // Disabling comes first: if it throws, the pending request is not answered as accepted
            // while the book is still open. The controller may go away during this wait, hence the
            // check before it is used again.
            co_await controller->disableCredit(id);
            if (controller && controller->hasPendingCloseRequest(id))
                co_await controller->resolveCloseRequest(id, true);
        },
        [this] { m_creditEnabled = false; }, Texts::debtBookWasClosed(l));
}

QCoro::Task<> ShopClientDetailScreen::_rejectClose()
{
    if (m_busy)
        co_return;
    co_await _runBookWrite(
        [controller = m_controller, id = m_client.customerId()] {
            return controller->resolveCloseRequest(id, false);
        },
        {}, Book::successText());
}

QCoro::Task<> ShopClientDetailScreen::_openDebtDialog(bool deduct)
{
    if (const QString refusal = Book::entryRefusal(deduct, m_balance, m_creditEnabled); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    const kit::Guard self(this);
    // The check runs while the dialog is open and reads the balance and the limit through `self`
    // at that moment, not as they were when it opened. Zero, negative amounts and a busy screen
    // are refused without a message; only amountRefusal brings one.
    const std::optional<DebtEntryDialog::Entry> entry =
        co_await DebtEntryDialog::open(deduct, [self, deduct](Decimal amount) {
            if (!self || amount <= 0 || self->m_busy)
                return false;
            const QString refusal =
                Book::amountRefusal(deduct, amount, self->m_balance, self->currentLimit());
            if (!refusal.isEmpty()) {
                AppSnackbar::error(refusal);
                return false;
            }
            // Taken at once, so a second tap before the dialog has gone sends nothing.
            self->m_busy = true;
            return true;
        });
    if (!self || !entry)
        co_return;
    const std::optional<QString> description =
        entry->description.isEmpty() ? std::nullopt : std::optional<QString>(entry->description);
    const QString id = m_client.customerId();
    const Decimal amount = entry->amount;
    if (deduct) {
        // The key is asked for with the client, the amount and the description, so a failed
        // repayment of 50 entered again unchanged asks with the same three parts, while one of 60
        // does not. A missing description counts as an empty string here.
        const QUuid key =
            m_repaymentKey.forDraft(QStringList{id, amount.toString(), description.value_or(QString())});
        co_await _runBookWrite(
            [controller = m_controller, id, amount, description, key] {
                // A failed write never reaches the done() call below, so the key's draft is still
                // held for the next attempt.
                return controller->recordManualPayment(id, amount, description, key);
            },
            [this] { m_repaymentKey.done(); }, Book::successText());
    } else {
        // A request the customer answers: the history has nothing new yet.
        co_await _runBookWrite([controller = m_controller, id, amount,
                                description] { return controller->addDebt(id, amount, description); },
                               {}, Texts::debtRequestSentToCustomer(AppLocalizations::current()), false);
    }
}

QCoro::Task<> ShopClientDetailScreen::_removeClient()
{
    if (m_busy)
        co_return;
    if (const QString refusal = Book::removeRefusal(m_balance); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    const kit::Guard self(this);
    const bool yes = co_await Book::confirmRemove();
    // Another write may have started while the confirmation was open, so m_busy is asked again.
    if (!self || !yes || m_busy)
        co_return;
    m_busy = true;
    refreshPanel();
    std::optional<Failure> refusal;
    std::optional<QString> failure;
    try {
        refusal = co_await m_controller->removeClient(m_client.customerId());
    } catch (...) {
        // No connection, or the reload after the removal failed: said, and the screen stays.
        failure = friendlyError(std::current_exception());
    }
    // Asked before m_busy is cleared, because the screen may have gone during the removal.
    if (!self)
        co_return;
    m_busy = false;
    refreshPanel();
    if (failure) {
        AppSnackbar::error(*failure);
        co_return;
    }
    if (refusal) {
        AppSnackbar::error(friendlyError(*refusal));
        co_return;
    }
    // Reached only when the removal neither threw nor returned a refusal; in both other cases the
    // page stays open.
    kit::Router::instance().back();
}

QCoro::Task<> ShopClientDetailScreen::openReport()
{
    const AppLocalizations &l = AppLocalizations::current();
    // Each entry pairs a fixed key, the same in every language, with a text from the current
    // localization.
    co_await ReportSheet::show({{QStringLiteral("fake_account"), Texts::reasonFakeAccount(l)},
                                {QStringLiteral("repeat_cancel"), Texts::reasonRepeatedCancellations(l)},
                                {QStringLiteral("other"), Texts::other(l)}},
                               QStringLiteral("report_customer"), m_client.customerId());
}
