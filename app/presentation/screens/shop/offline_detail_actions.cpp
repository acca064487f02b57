// The offline customer screen's actions: the book, its entries, the conversion and the removal.
#include "presentation/screens/shop/offline_detail_screen.h"

#include "core/services/code_scanner.h"
#include "core/utils/app_snackbar.h"
#include "data/models/customer_code.h"
#include "data/models/row_changes.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/screens/shop/customer_dialogs.h"
#include "presentation/screens/shop/debt_entry_dialog.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/guard.h"
#include "kit/router.h"

namespace {

using Book = CustomerBookParts;

} // namespace

Decimal ShopOfflineDetailScreen::typedLimit() const
{
    return Book::typedLimit(m_limit);
}

// The limit field's own check comes first, and its message wins; only a limit the field accepts
// goes on to be checked together with the expiry. An empty string means the book may be saved,
// which is how _saveBook reads it.
QString ShopOfflineDetailScreen::_validate() const
{
    if (!m_limit->validate())
        return m_limit->errorText();
    return Book::validateBook(typedLimit(), m_expiry);
}

// Saves the limit and expiry in the form along with the open or closed state. A save on an open
// book and the opening of a closed one both come here with `open` true; _closeBook passes false.
QCoro::Task<> ShopOfflineDetailScreen::_saveBook(bool open)
{
    if (m_saving)
        co_return;
    // A close skips the form's checks, so an unacceptable limit or expiry cannot keep a book open.
    if (open) {
        const QString message = _validate();
        if (!message.isEmpty()) {
            AppSnackbar::error(message);
            co_return;
        }
    }
    // The writes below use these copies, not members, because the screen may be destroyed while a
    // request runs. The guard tells afterwards whether `this` can still be touched.
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    const QString id = m_id;
    const bool previous = m_creditEnabled;
    const OfflineBookChanges changes{
        .creditEnabled = open, .creditLimit = typedLimit(), .creditExpiry = m_expiry};
    co_await Book::busyWrite(
        this,
        [this](bool saving) {
            m_saving = saving;
            refreshBook();
        },
        [this, self, controller, id, open, previous, changes]() -> QCoro::Task<> {
            co_await controller->updateOfflineCustomer(id, changes);
            // Logged only when the state flips, and after the update so that a failed update
            // leaves no event. New limit on an open book: previous and open are both true, nothing
            // is logged; closing it goes from true to false and logs "credit_disabled".
            if (open != previous && controller)
                co_await controller->addOfflineLog(id, open ? QStringLiteral("credit_enabled")
                                                            : QStringLiteral("credit_disabled"));
            if (!self)
                co_return;
            // Set only once the writes above went through, so a failure leaves the screen showing
            // the state it had.
            m_creditEnabled = open;
            refreshBook();
            // Success is said only when the history was read again too; _loadLedger reports its
            // own failure and returns false. The second look at the guard covers a screen closed
            // during that read.
            if (co_await _loadLedger() && self)
                AppSnackbar::success(Book::successText());
        });
}

// Gives the balance from the controller's list, loading the list once if the customer is not in
// it. No value means unknown, which is not the same as a zero balance, and callers must stop on
// it; the message has been shown here if the screen is still open.
QCoro::Task<std::optional<Decimal>> ShopOfflineDetailScreen::_knownBalance()
{
    if (const std::optional<Decimal> balance = _balance())
        co_return balance;
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    try {
        co_await controller->loadOfflineCustomers();
    } catch (...) {
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    // A load that succeeds may still not hold this customer, hence the second lookup and a message
    // of its own.
    const std::optional<Decimal> balance = _balance();
    if (!balance)
        AppSnackbar::error(Texts::balanceNotRead(AppLocalizations::current()));
    co_return balance;
}

QCoro::Task<> ShopOfflineDetailScreen::_closeBook()
{
    const kit::Guard self(this);
    const std::optional<Decimal> balance = co_await _knownBalance();
    if (!self || !balance)
        co_return;
    // The refusal helpers answer with the reason to show; an empty text lets the action go on.
    if (const QString refusal = Book::closeRefusal(*balance); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    co_await _saveBook(false);
}

// Changes the form only: the picked date reaches the backend with the next _saveBook. Without a
// pick the present expiry stays.
QCoro::Task<> ShopOfflineDetailScreen::_pickExpiry()
{
    const kit::Guard self(this);
    const std::optional<QDate> picked = co_await CustomerDialogs::pickDate(
        CustomerDialogs::tomorrow(), QDate(2100, 1, 1), CustomerDialogs::initialExpiry(m_expiry));
    if (self && picked)
        setExpiry(picked);
}

// Adds a debt, or a repayment when `deduct` is set. Refusals come in two rounds: before the dialog
// for what the balance and book state rule out, after it for the amount typed.
QCoro::Task<> ShopOfflineDetailScreen::_openEntry(bool deduct)
{
    const kit::Guard self(this);
    const std::optional<Decimal> known = co_await _knownBalance();
    if (!self || !known)
        co_return;
    if (const QString refusal = Book::entryRefusal(deduct, *known, m_creditEnabled); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    const std::optional<DebtEntryDialog::Entry> entry = co_await DebtEntryDialog::open(deduct);
    // Amounts must be positive, since the sign is put on below from `deduct` alone.
    if (!self || !entry || entry->amount <= 0)
        co_return;
    // Weighed against the balance as it stands now.
    const std::optional<Decimal> balance = _balance();
    if (!balance) {
        AppSnackbar::error(Texts::balanceNotRead(AppLocalizations::current()));
        co_return;
    }
    // The saved limit counts, not a limit typed and not saved.
    const auto customer = _customer();
    // A closed book passes no limit at all, which differs from a limit of zero.
    const std::optional<Decimal> limit = customer && customer->creditEnabled()
                                             ? std::optional<Decimal>(customer->creditLimit())
                                             : std::nullopt;
    if (const QString refusal = Book::amountRefusal(deduct, entry->amount, *balance, limit);
        !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    try {
        // The ledger is signed: 50 typed as a debt is sent as 50, as a repayment as -50.
        co_await m_controller->addOfflineLedgerEntry(m_id, entry->description.trimmed(),
                                                     deduct ? -entry->amount : entry->amount);
        if (self && co_await _loadLedger() && self)
            AppSnackbar::success(Book::successText());
    } catch (...) {
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
    }
}

QCoro::Task<> ShopOfflineDetailScreen::_convertToApp()
{
    const kit::Guard self(this);
    const std::optional<QString> scanned = co_await CodeScanner::instance().scan();
    if (!self || !scanned || scanned->isEmpty())
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    // The scanned text must yield a customer id before anything is asked, so a foreign code never
    // reaches the confirmation.
    const std::optional<QString> customerId = CustomerCode::customerIdFrom(*scanned);
    if (!customerId) {
        AppSnackbar::error(Texts::notACustomerCode(l));
        co_return;
    }
    const auto customer = _customer();
    const QString name = customer ? customer->name() : QString();
    const bool yes = co_await CustomerDialogs::confirm(
        Texts::convertToAppCustomer(l), Texts::convertBookWarning(l).arg(name), Texts::confirm(l), false);
    if (!self || !yes)
        co_return;
    try {
        co_await m_controller->convertOfflineToApp(m_id, *customerId);
    } catch (...) {
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
        // A failed conversion keeps the screen open; only a successful one leaves it.
        co_return;
    }
    if (!self)
        co_return;
    AppSnackbar::success(Texts::convertedToAppCustomer(AppLocalizations::current()));
    kit::Router::instance().back();
}

QCoro::Task<> ShopOfflineDetailScreen::_remove()
{
    const kit::Guard self(this);
    const std::optional<Decimal> balance = co_await _knownBalance();
    if (!self || !balance)
        co_return;
    // The balance is judged before the question, so nobody is asked to confirm a removal that
    // would be refused.
    if (const QString refusal = Book::removeRefusal(*balance); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    const bool yes = co_await Book::confirmRemove();
    if (!self || !yes)
        co_return;
    try {
        co_await m_controller->deleteOfflineCustomer(m_id);
    } catch (...) {
        if (self)
            AppSnackbar::error(friendlyError(std::current_exception()));
        co_return;
    }
    if (self)
        kit::Router::instance().back();
}
