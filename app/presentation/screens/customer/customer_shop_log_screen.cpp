/*
 * Shows a customer's history at one shop as a single list, newest first, merged from debts, order
 * payments, orders and credit-book events. _load() fetches the raw log, buildEntries() turns it
 * into entries kept in m_entries, and showEntries() passes those within the chosen dates to the
 * summary and the list. Changing the dates only repeats that last step, without another fetch. A
 * failed read keeps the earlier entries and shows a note from which the customer can try again.
 */
#include "presentation/screens/customer/customer_shop_log_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/code_gen.h"
#include "core/utils/debt_entry_label.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/order_details_sections.h"
#include "presentation/widgets/common/activity_log_list.h"
#include "presentation/widgets/common/activity_log_summary.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString orderTitle(const OrderModel &order, const AppLocalizations &l)
{
    const QString word = Texts::logOrder(l);
    return word + u' ' + CodeGen::shownRef(order.id());
}

// The total goes into valueLabel and `amount` is left alone, so an order is listed with its price
// without being counted as a change to the debt.
ActivityLogEntry orderEntry(const OrderModel &order, const AppLocalizations &l)
{
    ActivityLogEntry e;
    e.at = order.createdAt();
    e.valueLabel = Fmt::wholeMoney(order.total());
    const QString reason = order.cancelReason().value_or(QString());
    const QString note = order.cancelNote().value_or(QString());
    if (order.isCancelled()) {
        e.title = Texts::statusCancelled(l) + QStringLiteral(" – ") + orderTitle(order, l);
        QStringList parts;
        // Empty parts are dropped first, so a lone reason or note gets no stray separator; with
        // both empty the description stays unset.
        for (const QString &part : {reason, note}) {
            if (!part.isEmpty())
                parts << part;
        }
        if (!parts.isEmpty())
            e.description = parts.join(QStringLiteral(" · "));
        e.kind = ActivityKind::orderCancelled;
    } else if (order.isWithdrawn()) {
        e.title = Texts::statusWithdrawn(l) + QStringLiteral(" – ") + orderTitle(order, l);
        if (!reason.isEmpty())
            e.description = reason;
        // A withdrawn order shares the kind of a cancelled one; only the title tells them apart.
        e.kind = ActivityKind::orderCancelled;
    } else {
        e.title = orderTitle(order, l);
        QString payment;
        // Partial means strictly between nothing and the total: with a total of 1000, a credit of
        // 400 is partial. A credit of 0 or of the full 1000 fails this test and is left to
        // isCredit().
        if (order.creditAmount() > 0 && order.creditAmount() < order.total())
            payment = Texts::partialPayment(l);
        else if (order.isCredit())
            payment = Texts::onCreditUnpaid(l);
        else
            payment = Texts::cashPaidInFull(l);
        const QString channel = order.isManual() ? Texts::inShopOutsideApp(l) : Texts::viaApp(l);
        e.description = payment + QStringLiteral(" · ") + channel;
        e.kind = ActivityKind::order;
    }
    return e;
}

} // namespace

// The page indexes used later follow the order of the addWidget() calls: in m_body 0 is the
// spinner and 1 the loaded page, in m_content 0 is the list and 1 the empty text.
CustomerShopLogScreen::CustomerShopLogScreen(Session &session, QString shopId, QString shopName,
                                             QWidget *parent)
    : QWidget(parent), m_shopId(std::move(shopId)), m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerShopLogScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#CustomerShopLogScreen { background: %1; }").arg(AppTheme::surface().name()));
    const AppLocalizations &l = AppLocalizations::current();

    auto *header = new BackHeader(shopName, {new HelpMark(QStringLiteral("customer_shop_log"), 20)});

    auto *spinnerPage = new QWidget;
    auto *spinnerBox = new QVBoxLayout(spinnerPage);
    spinnerBox->addWidget(new ProgressSpinner(36, 3, AppTheme::accent()), 0, Qt::AlignCenter);

    // One filter for the screen's life: it is hidden under the spinner, never rebuilt, so the
    // chip shown and the range applied stay the same through reloads.
    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) {
        // The range is stored before showEntries() runs, because visibleEntries() reads it from
        // m_range. It also outlives a reload, so new entries are filtered the same way.
        m_range = range;
        showEntries();
    });
    m_summary = new ActivityLogSummary;
    // The reload callbacks hold this guard and test it before calling _load(), so one that runs
    // after the screen is gone does nothing.
    const kit::Guard self(this);
    m_list = new ActivityLogList({}, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_load();
    });
    auto *listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    auto *summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(16, 0, 16, 0);
    summaryRow->addWidget(m_summary);
    listColumn->addLayout(summaryRow);
    listColumn->addWidget(m_list, 1);
    m_empty = new QLabel(Texts::noDebts(l));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setObjectName(QStringLiteral("shopLogEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_empty, TextSize::label, TextTone::inkFaint);
    m_content = new QStackedWidget;
    m_content->addWidget(listPage);
    m_content->addWidget(m_empty);

    m_failure = new ReadFailureNote(Texts::shopLogUnavailable(l));
    connect(m_failure, &ReadFailureNote::tryAgainAsked, this, [self] {
        if (self)
            kit::spawn(self->_load(), "shop log");
    });
    auto *failureRow = new QHBoxLayout;
    failureRow->setContentsMargins(16, 0, 16, 0);
    failureRow->addWidget(m_failure);

    auto *loadedPage = new QWidget;
    auto *loadedColumn = new QVBoxLayout(loadedPage);
    loadedColumn->setContentsMargins(0, 0, 0, 0);
    loadedColumn->setSpacing(8);
    loadedColumn->addWidget(m_filter);
    loadedColumn->addLayout(failureRow);
    loadedColumn->addWidget(m_content, 1);
    // Takes the room of the history while the note stands alone, which keeps its own height.
    loadedColumn->addStretch(0);

    m_body = new QStackedWidget;
    m_body->addWidget(spinnerPage);
    m_body->addWidget(loadedPage);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(header);
    column->addWidget(m_body, 1);

    // Comes last because a QCoro task starts running at once, up to its first suspension, and
    // _load() uses m_body straight away.
    kit::spawn(_load(), "shop log");
}

// Works from the given log alone and leaves the screen's members untouched. Entries are appended
// source by source and sorted at the end.
QList<ActivityLogEntry> CustomerShopLogScreen::buildEntries(const CustomerShopLog &log)
{
    const AppLocalizations &l = AppLocalizations::current();
    QList<ActivityLogEntry> entries;
    // An upper bound, since payments that are not for an order and other event types are skipped
    // below.
    entries.reserve(log.debts.size() + log.payments.size() + log.orders.size() + log.logs.size());
    for (const DebtModel &debt : log.debts) {
        const DebtEntryLabel label = debtEntryLabel(debt.description(), debt.amount());
        ActivityLogEntry e;
        e.at = debt.createdAt();
        e.title = label.label;
        e.description = label.note;
        // The sign tells the two apart: 500 is a debt added, -200 a repayment. A zero amount falls
        // on the repayment side.
        e.kind = debt.amount() > 0 ? ActivityKind::debtAdded : ActivityKind::debtPaid;
        e.amount = debt.amount();
        entries.append(std::move(e));
    }
    // A payment that counts is entered as a negative amount, the same sign as a repayment among
    // the debts: a proof of 300 gives -300.
    for (const PaymentProofModel &proof : log.payments) {
        if (!proof.isOrder())
            continue;
        ActivityLogEntry e;
        e.at = proof.createdAt();
        e.title = Texts::cashPayment(l);
        e.description =
            OrderDetailsSections::bankLine(proof.bank(), proof.bankPhone(), QStringLiteral(" • "));
        e.kind = ActivityKind::cashPayment;
        // A refused payment paid nothing: it is listed for the record but not counted.
        if (proof.isRejected())
            e.valueLabel = Fmt::wholeMoney(proof.amount());
        else
            e.amount = -proof.amount();
        entries.append(std::move(e));
    }
    for (const OrderModel &order : log.orders)
        entries.append(orderEntry(order, l));
    // Only the switching on and off of credit is shown; an event of another type is skipped before
    // it gets a time or a kind.
    for (const BookEventModel &event : log.logs) {
        const QString &type = event.type();
        ActivityLogEntry e;
        if (type == QLatin1String("credit_enabled"))
            e.title = Texts::creditPurchaseEnabled(l);
        else if (type == QLatin1String("credit_disabled"))
            e.title = Texts::creditPurchaseDisabled(l);
        else
            continue;
        // An event without a time is still listed, with an invalid date-time in place of the
        // missing one.
        e.at = event.createdAt().value_or(QDateTime());
        e.description = event.description();
        e.kind = ActivityKind::bookEvent;
        entries.append(std::move(e));
    }
    // Newest first. The sort is stable, so entries with the same time keep the order they were
    // appended in: a debt stays above an order created at the same moment.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ActivityLogEntry &a, const ActivityLogEntry &b) { return a.at > b.at; });
    return entries;
}

void CustomerShopLogScreen::open(Session &session, const QString &shopId, const QString &shopName)
{
    // A rebuild after the session ended fails, and the router keeps the screen it had.
    QPointer<Session> owner = &session;
    // The id and the name are captured by value because the router can run this again for a
    // rebuild, long after the references passed to open() have ended.
    auto make = [owner, shopId, shopName] {
        return new CustomerShopLogScreen(Session::of(owner), shopId, shopName);
    };
    kit::navigate(kit::Router::instance().push(std::move(make)), "shop log");
}

QCoro::Task<> CustomerShopLogScreen::_load()
{
    m_loading = true;
    m_body->setCurrentIndex(0);
    if (!m_controller)
        co_return;
    // Lives in the coroutine's frame, so the fetch can fill it through a reference across the
    // suspension. The controller and the shop id are copied into the fetch, which therefore does
    // not read them from the screen.
    CustomerShopLog log;
    // The entries read before stay under the note; the spinner must not spin forever.
    const std::optional<bool> done = co_await ReadFailureNote::attempt(
        this, [&log, controller = m_controller, shopId = m_shopId]() -> QCoro::Task<> {
            log = co_await controller->getShopLog(shopId);
        });
    // There are three outcomes: true for a finished read, false for a failed one, and no value,
    // where the coroutine ends without touching a member again.
    if (!done)
        co_return;
    // Entries are replaced only after a successful read. m_read is not cleared by a later failure,
    // which is how showEntries() knows there is older history to keep on screen.
    if (*done) {
        m_entries = buildEntries(log);
        m_read = true;
    }
    // Set after every finished attempt, so a successful retry also takes the note away.
    m_failed = !*done;
    m_loading = false;
    // Fills the page while the spinner still covers it, so the switch below does not reveal the
    // previous state for a moment.
    showEntries();
    m_body->setCurrentIndex(1);
}

// Keeps the order of m_entries, so the filtered list needs no sorting of its own.
QList<ActivityLogEntry> CustomerShopLogScreen::visibleEntries() const
{
    QList<ActivityLogEntry> shown;
    for (const ActivityLogEntry &e : m_entries) {
        if (dateInRange(e.at, m_range))
            shown.append(e);
    }
    return shown;
}

// The summary and the list get the same filtered entries, so the totals match the rows below them.
// The empty text also appears when there is history but none of it falls within the chosen dates.
void CustomerShopLogScreen::showEntries()
{
    const QList<ActivityLogEntry> shown = visibleEntries();
    m_summary->setEntries(shown);
    m_list->setEntries(shown);
    m_content->setCurrentIndex(shown.isEmpty() ? 1 : 0);
    // With nothing ever read, the note stands alone: "none" would read as a history without entries.
    m_failure->setVisible(m_failed);
    // A first read that fails (m_read false, m_failed true) hides the history. A reload that fails
    // after a good read (both true) leaves the older entries visible under the note.
    m_content->setVisible(m_read || !m_failed);
}
