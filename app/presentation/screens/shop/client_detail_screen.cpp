/*
 * Builds the page for one client of the shop, reads the client's dealings and runs the book
 * actions its parts ask for. Signals from the parts start coroutines; the writes, except the
 * removal, go through runBookWrite, which writes, updates local state, reloads when asked and
 * reports. loadLog feeds the parts: the debts give m_balance, and four reads together give the
 * journal. m_busy keeps a second action out while one runs. m_balance is empty while no figure is
 * known, so actions that weigh it call knownBalance first. After a wait, the coroutines ask their
 * guard before touching the screen again.
 */
#include "presentation/screens/shop/client_detail_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "data/models/ledger_balance.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/client_book_actions.h"
#include "presentation/screens/shop/client_close_banner.h"
#include "presentation/screens/shop/client_credit_panel.h"
#include "presentation/screens/shop/client_history.h"
#include "presentation/screens/shop/client_profile_section.h"
#include "presentation/screens/shop/client_top_bar.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/screens/shop/customer_log.h"
#include "presentation/screens/shop/debt_entry_dialog.h"
#include "presentation/widgets/common/pull_to_refresh.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Book = CustomerBookParts;

} // namespace

// The order matters: connectParts and showBalance use the part pointers, so the parts are built
// first, and loadLog comes last because it touches the history, profile, panel and banner. An
// argument that does not hold a ShopCustomerModel gives a default-constructed client, as
// QVariant::value does.
ShopClientDetailScreen::ShopClientDetailScreen(Session &session, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(session.shop()), m_client(argument.value<ShopCustomerModel>()),
      m_creditEnabled(m_client.creditEnabled())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("ShopClientDetailScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#ShopClientDetailScreen { background: %1; }").arg(AppTheme::surface().name()));
    // The page's scroll and its content on the same ground: the white cards stand out on it.
    AppStyle::setPage(this, PageFill::surface, PageParts::scrolled);
    m_topBar = new ClientTopBar(session, m_client);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_topBar);
    // The stretch of 1 gives the page all the height the top bar leaves.
    column->addWidget(buildPage(session), 1);

    connectParts();
    showBalance();
    kit::spawn(loadLog(), "client history");
}

ShopClientDetailScreen::~ShopClientDetailScreen() = default;

// One scroll for the whole page: the controls at their full height, then the history at its full
// height (its rows built only where the page shows them); a pull at the top reloads the history.
QWidget *ShopClientDetailScreen::buildPage(Session &session)
{
    m_page = new QScrollArea;
    m_page->setObjectName(QStringLiteral("clientPage"));
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setWidgetResizable(true);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("clientPageContent"));
    content->setAutoFillBackground(false);
    auto *contentColumn = new QVBoxLayout(content);
    // No side margins here: the history sits directly in this column and insets its own content by
    // 16, while the controls get the same 16 from `top`.
    contentColumn->setContentsMargins(0, 8, 0, 16);
    contentColumn->setSpacing(8);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(16, 0, 16, 0);
    top->setSpacing(8);
    m_profile = new ClientProfileSection(session, m_client);
    top->addWidget(m_profile);
    m_banner = new ClientCloseBanner;
    top->addWidget(m_banner);
    m_actions = new ClientBookActions;
    top->addWidget(m_actions);
    m_panel = new ClientCreditPanel(*m_controller, m_client);
    top->addWidget(m_panel);
    contentColumn->addLayout(top);
    contentColumn->addSpacing(4);
    m_history = new ClientHistory;
    contentColumn->addWidget(m_history);
    // Takes the spare height when the content is shorter than the viewport, so the sections stay
    // together at the top.
    contentColumn->addStretch(1);
    // The scroll area takes ownership of the content. Qt wants the content's layout in place
    // before this call, otherwise the widget would not be visible.
    m_page->setWidget(content);
    // The pull callback holds a guard instead of a bare `this`, so a pull that outlives the screen
    // does nothing.
    const kit::Guard self(this);
    auto *pull = new PullToRefresh(m_page, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->loadLog();
    });
    pull->setIndicatorColor(AppTheme::accent());
    m_history->followScroll(m_page);
    // The wrapper around m_page is returned, so this is what the caller puts in its layout, not
    // m_page itself.
    return pull;
}

// Each connection names `this` as its context object, so Qt drops it with the screen. A slot
// cannot wait for a coroutine, so the actions are handed to kit::spawn with a label.
void ShopClientDetailScreen::connectParts()
{
    connect(m_topBar, &ClientTopBar::chatAsked, this, &ShopClientDetailScreen::openChat);
    connect(m_banner, &ClientCloseBanner::refuseAsked, this,
            [this] { kit::spawn(rejectClose(), "refuse closing"); });
    connect(m_actions, &ClientBookActions::addDebtAsked, this,
            [this] { kit::spawn(enterDebt(false), "add debt"); });
    connect(m_actions, &ClientBookActions::deductAsked, this,
            [this] { kit::spawn(enterDebt(true), "deduct debt"); });
    connect(m_actions, &ClientBookActions::removeAsked, this,
            [this] { kit::spawn(removeClient(), "remove client"); });
    connect(m_panel, &ClientCreditPanel::approveAsked, this,
            [this] { kit::spawn(approveOpen(), "approve book"); });
    connect(m_panel, &ClientCreditPanel::refuseAsked, this,
            [this] { kit::spawn(rejectOpen(), "refuse book"); });
    connect(m_panel, &ClientCreditPanel::saveAsked, this,
            [this] { kit::spawn(writeTerms(false), "save book"); });
    connect(m_panel, &ClientCreditPanel::closeAsked, this, [this] { kit::spawn(closeBook(), "close book"); });
    connect(m_history, &ClientHistory::tryAgainAsked, this,
            [this] { kit::spawn(loadLog(), "client history"); });
}

// Keeps m_busy and the panel in step. The dialog check in enterDebt sets m_busy alone, and the
// panel follows when the write reports itself busy through here.
void ShopClientDetailScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_panel->setBusy(busy);
}

// m_client keeps the state the page was opened with, so later changes live in m_creditEnabled,
// which enterDebt reads.
void ShopClientDetailScreen::setCreditEnabled(bool enabled)
{
    m_creditEnabled = enabled;
    m_panel->setCreditEnabled(enabled);
}

// The profile is also told whether the history is loading, so loadLog changes the loading state
// before each call to this.
void ShopClientDetailScreen::showBalance()
{
    m_profile->setBalance(m_balance, m_history->isLoading());
    m_panel->setBalance(m_balance);
}

// A limit written from this page wins over the controller's list, which may still hold the earlier
// one: opened with 500 and saved here as 800, the client is checked against 800 even while the
// list says 500. The model the page was opened with is the last resort, when the controller is
// gone or no longer lists the client.
Decimal ShopClientDetailScreen::currentLimit() const
{
    if (m_limitHere)
        return *m_limitHere;
    if (m_controller) {
        for (const ShopCustomerModel &client : m_controller->clients()) {
            if (client.customerId() == m_client.customerId())
                return client.creditLimit();
        }
    }
    return m_client.creditLimit();
}

void ShopClientDetailScreen::openChat()
{
    const ShopChatArgs arguments{m_client.customerId(), m_client.name().value_or(QString())};
    kit::navigate(kit::Router::instance().toNamed(Routes::shopMessagesChat, QVariant::fromValue(arguments)),
                  "open chat");
}

// The reads run one after another. The balance is taken as soon as the debts arrive, but the
// journal is replaced only when all four reads have succeeded. If the debts come and the logs then
// fail, the page has a fresh balance, the previous entries and the failure note.
QCoro::Task<> ShopClientDetailScreen::loadLog()
{
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    const QString id = m_client.customerId();
    m_history->setLoading(true);
    showBalance();
    bool debtsRead = false;
    try {
        const QList<DebtModel> debts = co_await controller->getClientDebts(id);
        // Either may be gone when a read returns: `self` protects the members written next,
        // `controller` the call that follows. The same check is repeated after each read.
        if (!self || !controller)
            co_return;
        m_balance = LedgerBalance::of(debts).balance();
        debtsRead = true;
        const QList<BookEventModel> logs = co_await controller->getCustomerLogs(id);
        if (!self || !controller)
            co_return;
        const QList<PaymentProofModel> proofs = co_await controller->getCustomerPayments(id);
        if (!self || !controller)
            co_return;
        const QList<OrderModel> orders = co_await controller->getCustomerOrders(id);
        if (!self || !controller)
            co_return;
        m_history->setEntries(CustomerLog::entriesOf(CustomerLog::journal(
            {CustomerDealings::bookOf(debts), proofs, logs, orders}, AppLocalizations::current())));
        m_history->setFailed(false);
        // Set only after a complete read, so a failed one leaves the closing banner as it was.
        m_closeRequested = controller->hasPendingCloseRequest(id);
    } catch (...) {
        // The previous entries stay under the journal's note; the indicator must not spin forever.
        if (!self)
            co_return;
        // A balance kept from before the failed read may be one a write has since changed.
        if (!debtsRead)
            m_balance.reset();
        m_history->setFailed(true);
        // std::current_exception holds the error only inside the handler, so the message is built
        // here.
        AppSnackbar::error(friendlyError(std::current_exception()));
    }
    // Success and failure both end here. While loading, the history shows only its spinner, so
    // this call is what draws the entries set above, and it has to precede showBalance, which asks
    // for the loading state.
    m_history->setLoading(false);
    showBalance();
    m_banner->setVisible(m_closeRequested);
}

// loadLog handles its own errors and leaves m_balance empty when the debts could not be read, so
// callers stop on an empty result without a message of their own. If the debts arrived and a later
// read failed, the balance is still returned.
QCoro::Task<std::optional<Decimal>> ShopClientDetailScreen::knownBalance()
{
    if (m_balance)
        co_return m_balance;
    const kit::Guard self(this);
    co_await loadLog();
    if (!self)
        co_return std::nullopt;
    co_return m_balance;
}

// The callbacks and texts are taken by value, so the coroutine's frame owns them across its waits.
// An exception from `write` skips `applied`, the reload and the success message alike.
QCoro::Task<> ShopClientDetailScreen::runBookWrite(std::function<QCoro::Task<>()> write,
                                                   std::function<void()> applied, QString success,
                                                   bool reloadLog, QString owesText)
{
    const kit::Guard self(this);
    co_await Book::busyWrite(
        this, [this](bool busy) { setBusy(busy); },
        [this, self, write, applied, success, reloadLog]() -> QCoro::Task<> {
            co_await write();
            if (!self)
                co_return;
            if (applied)
                applied();
            if (reloadLog)
                co_await loadLog();
            // The reload is another wait, so the guard is asked a second time before success is
            // reported.
            if (self)
                AppSnackbar::success(success);
        },
        owesText);
}

// Approving and saving differ only in the controller call and in switching credit on afterwards.
// The limit and expiry are read from the panel before the write starts, so edits made meanwhile
// change neither what is sent nor what m_limitHere keeps.
QCoro::Task<> ShopClientDetailScreen::writeTerms(bool approve)
{
    if (m_busy)
        co_return;
    const QString message = m_panel->termsRefusal();
    if (!message.isEmpty()) {
        AppSnackbar::error(message);
        co_return;
    }
    const Decimal limit = m_panel->typedLimit();
    co_await runBookWrite(
        [controller = m_controller, id = m_client.customerId(), limit, expiry = m_panel->expiry(), approve] {
            return approve ? controller->approveCreditRequest(id, limit, expiry)
                           : controller->updateCreditSettings(id, limit, expiry);
        },
        [this, limit, approve] {
            if (approve)
                setCreditEnabled(true);
            m_limitHere = limit;
        },
        Book::successText());
}

QCoro::Task<> ShopClientDetailScreen::approveOpen()
{
    return writeTerms(true);
}

QCoro::Task<> ShopClientDetailScreen::rejectOpen()
{
    if (m_busy)
        co_return;
    co_await runBookWrite([controller = m_controller,
                           id = m_client.customerId()] { return controller->rejectCreditRequest(id); },
                          {}, Book::successText());
}

QCoro::Task<> ShopClientDetailScreen::closeBook()
{
    if (m_busy)
        co_return;
    const kit::Guard self(this);
    const std::optional<Decimal> balance = co_await knownBalance();
    // knownBalance may have waited for a read, during which another action can have started, so
    // m_busy is asked again.
    if (!self || !balance || m_busy)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    if (const QString refusal = Book::closeRefusal(*balance); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    QPointer<ShopController> controller = m_controller;
    co_await runBookWrite(
        [controller, id = m_client.customerId()]() -> QCoro::Task<> {
            // Credit is disabled before a pending closing request is accepted: if disabling
            // throws, the request stays unanswered. The controller is checked again because it may
            // have gone during the first call.
            co_await controller->disableCredit(id);
            if (controller && controller->hasPendingCloseRequest(id))
                co_await controller->resolveCloseRequest(id, true);
        },
        [this] { setCreditEnabled(false); }, Texts::debtBookWasClosed(l), true,
        Book::refusalText(BookRules::Refusal::StillOwes, false));
}

QCoro::Task<> ShopClientDetailScreen::rejectClose()
{
    if (m_busy)
        co_return;
    // Only the request is answered, with false; m_creditEnabled is left alone and the reload
    // refreshes the banner.
    co_await runBookWrite([controller = m_controller,
                           id = m_client.customerId()] { return controller->resolveCloseRequest(id, false); },
                          {}, Book::successText());
}

// Refusals come in two stages: entryRefusal before the dialog opens, then the dialog's own check
// for each submitted amount. A repayment is recorded directly and reloads the history; a new debt
// only sends a request.
QCoro::Task<> ShopClientDetailScreen::enterDebt(bool deduct)
{
    if (m_busy)
        co_return;
    const kit::Guard self(this);
    const std::optional<Decimal> balance = co_await knownBalance();
    // m_busy is not asked here but in the dialog's check, at the moment an amount is submitted.
    if (!self || !balance)
        co_return;
    if (const QString refusal = Book::entryRefusal(deduct, *balance, m_creditEnabled); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    const std::optional<DebtEntryDialog::Entry> entry =
        co_await DebtEntryDialog::open(deduct, [self, deduct](Decimal amount) {
            if (!self || amount <= 0 || self->m_busy)
                return false;
            // A read that failed while the dialog was open leaves nothing to weigh the amount with.
            if (!self->m_balance) {
                AppSnackbar::error(Texts::balanceNotRead(AppLocalizations::current()));
                return false;
            }
            const QString refusal =
                Book::amountRefusal(deduct, amount, *self->m_balance, self->currentLimit());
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
    // An empty description is sent as none at all, yet the key below is built with an empty string
    // in its place, so its list has three parts either way.
    const std::optional<QString> description =
        entry->description.isEmpty() ? std::nullopt : std::optional<QString>(entry->description);
    const QString id = m_client.customerId();
    const Decimal amount = entry->amount;
    if (deduct) {
        // Entering the same client, amount and description again after a failure asks for the key
        // with an identical list; a changed amount, say 60 instead of 50, makes it a different
        // draft.
        const QUuid key =
            m_repaymentKey.forDraft(QStringList{id, amount.toString(), description.value_or(QString())});
        co_await runBookWrite([controller = m_controller, id, amount, description,
                               key] { return controller->recordManualPayment(id, amount, description, key); },
                              [this] { m_repaymentKey.done(); }, Book::successText());
    } else {
        // A request the customer answers: the history has nothing new yet.
        co_await runBookWrite([controller = m_controller, id, amount,
                               description] { return controller->addDebt(id, amount, description); },
                              {}, Texts::debtRequestSentToCustomer(AppLocalizations::current()), false);
    }
}

// Handles its own busy state and errors instead of using runBookWrite, because success leaves the
// page rather than reloading it, and the controller can refuse by returning a Failure as well as
// by throwing.
QCoro::Task<> ShopClientDetailScreen::removeClient()
{
    if (m_busy)
        co_return;
    const kit::Guard self(this);
    const std::optional<Decimal> balance = co_await knownBalance();
    if (!self || !balance || m_busy)
        co_return;
    if (const QString refusal = Book::removeRefusal(*balance); !refusal.isEmpty()) {
        AppSnackbar::error(refusal);
        co_return;
    }
    const bool yes = co_await Book::confirmRemove();
    // The confirmation is one more wait, so the screen and m_busy are checked once more before the
    // removal is sent.
    if (!self || !yes || m_busy)
        co_return;
    setBusy(true);
    std::optional<Failure> refusal;
    std::optional<QString> failure;
    try {
        refusal = co_await m_controller->removeClient(m_client.customerId());
    } catch (...) {
        // No connection, or the reload after the removal failed: said, and the screen stays.
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared before the outcome is reported, so the page can be used again after a failure or a
    // refusal.
    setBusy(false);
    if (failure) {
        AppSnackbar::error(*failure);
        co_return;
    }
    if (refusal) {
        // The backend's refusal of a client who owes is said as the page's own check says it.
        AppSnackbar::error(refusal->is(Refusal::HasDebt)
                               ? Book::refusalText(BookRules::Refusal::StillOwes, true)
                               : friendlyError(*refusal));
        co_return;
    }
    kit::Router::instance().back();
}
