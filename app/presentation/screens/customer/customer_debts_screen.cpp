/*
 * Shows the customer's debts in three tabs: outstanding, settled, and repayments awaiting a shop.
 * The constructor builds the fixed frame once, subscribes to four of the controller's lists and
 * starts three loads; from then on a list change, a new date range or a change of busy state
 * queues a redraw through scheduleRebuild(). The redraw empties the tab columns and fills them
 * again from the controller's current lists, so the cards hold no lasting state. Answers and
 * withdrawals run as coroutines that keep their id in m_busy, which the next redraw turns into
 * disabled buttons.
 */
#include "presentation/screens/customer/customer_debts_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "data/models/ledger_balance.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/customer/membership_book.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/customer/customer_shop_log_screen.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The form's route takes its argument as a QVariant, so the request is packed before navigating.
void openForm(const PaymentRequest &request)
{
    const QVariant argument = request.toVariant();
    kit::navigate(kit::Router::instance().toNamed(Routes::customerPayment, argument), "payment form");
}

// Each kind except Order counts as a repayment, so a kind added to PaymentKind would appear among
// the repayments unless this test changes.
bool pendingRepayment(const PaymentProofModel &proof)
{
    return proof.kind() != PaymentKind::Order && proof.proofStatus() == ProofStatus::Pending;
}

// The kind is set to Debt whatever the proof says, so every proof that pendingRepayment() lets
// through opens the form as a debt correction.
PaymentRequest proofArguments(const PaymentProofModel &proof)
{
    PaymentRequest request = PaymentRequest::correction(proof);
    request.kind = PaymentKind::Debt;
    request.shopName = proof.shopName().value_or(QString());
    return request;
}

// Used for the empty state of all three tabs under one object name, so a lookup has to start from
// the tab's own content.
QLabel *centred(const QString &value)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("debtsEmpty"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        AppStyle::text(TextSize::label, AppTheme::inkFaint()) + QStringLiteral(" padding: 32px;"));
    return label;
}

} // namespace

// The order of the steps matters: buildPages() connects to m_tabs, so the tabs must exist first,
// and rebuild() writes into the totals and columns that buildPages() creates.
CustomerDebtsScreen::CustomerDebtsScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerDebtsScreen"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::white, PageParts::scrolled);
    const AppLocalizations &l = AppLocalizations::current();

    QWidget *bar = buildBar(l);
    buildTabs(l);
    // One filter for the three tabs.
    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) {
        // Stored before the redraw is queued, because rebuild() reads the range from this member.
        m_range = range;
        scheduleRebuild();
    });
    buildPages();

    m_nav = new CustomerBottomNav(session);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(m_tabs);
    column->addWidget(m_filter);
    column->addWidget(m_pages, 1);
    column->addWidget(m_nav);

    const auto changed = [this] { scheduleRebuild(); };
    m_controller->debts.subscribe(this, changed);
    m_controller->myShops.subscribe(this, changed);
    m_controller->debtRequests.subscribe(this, changed);
    m_controller->myPayments.subscribe(this, changed);
    // Draws at once from whatever the controller already holds, without waiting for the loads
    // below.
    rebuild();

    // The loads are started here but not awaited; their results reach the screen through the
    // subscriptions above, which is why those come first.
    kit::spawn(m_controller->loadAllDebts(), "customer debts");
    kit::spawn(m_controller->loadMyPayments(), "customer payments");
    kit::spawn(m_controller->loadMyShops(), "customer shops");
}

QWidget *CustomerDebtsScreen::buildBar(const AppLocalizations &l)
{
    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 12, 0);
    auto *title = new QLabel(Texts::debts(l));
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("screenTitle"));
    AppStyle::setText(title, TextSize::title, TextWeight::bold, TextTone::ink);
    // The stretch gives the title the free width and pushes the help mark to the far end.
    barRow->addWidget(title, 1);
    barRow->addWidget(new HelpMark(QStringLiteral("customer_debts"), 20));
    return bar;
}

void CustomerDebtsScreen::buildTabs(const AppLocalizations &l)
{
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("debtsTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    // The order of these calls fixes the tab numbers used across the class: 0 outstanding, 1
    // settled, 2 repayment requests. The pages, m_columns, m_totals and the reload actions are all
    // indexed by them, so a tab cannot be moved on its own.
    m_tabs->addTab(Texts::debtsOutstanding(l));
    m_tabs->addTab(Texts::debtsSettled(l));
    m_tabs->addTab(Texts::repaymentRequests(l));
    // The arguments go in by marker number, not by place in the text: %4, the font, appears first
    // in the sheet but is passed last.
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px 14px; %4 color: %1;"
                                         " background: transparent; border: none; }"
                                         "QTabBar::tab:selected { color: %2; font-weight: 700;"
                                         " border-bottom: 3px solid %3; }")
                              .arg(AppTheme::inkFaint().name(), AppTheme::ink().name(),
                                   AppTheme::accentStrong().name(), AppStyle::font(TextSize::body)));
}

void CustomerDebtsScreen::buildPages()
{
    m_pages = new QStackedWidget;
    QPointer<CustomerController> controller = m_controller;
    // Each tab reloads what it draws from. Outstanding needs the payments as well as the debts,
    // because a pending repayment decides between the pay and the edit button. The controller is
    // held weakly and tested before each load, since it may be destroyed while the previous one is
    // awaited.
    const PullToRefresh::Action reloads[3] = {[controller]() -> QCoro::Task<> {
                                                  if (controller)
                                                      co_await controller->loadAllDebts();
                                                  if (controller)
                                                      co_await controller->loadMyPayments();
                                              },
                                              [controller]() -> QCoro::Task<> {
                                                  if (controller)
                                                      co_await controller->loadAllDebts();
                                              },
                                              [controller]() -> QCoro::Task<> {
                                                  if (controller)
                                                      co_await controller->loadMyPayments();
                                              }};
    for (int tab = 0; tab < 3; ++tab) {
        auto *page = new QWidget;
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->setContentsMargins(0, 0, 0, 0);
        pageColumn->setSpacing(4);
        // The requests tab has no total line, so m_totals has two slots and totalLabel() accepts
        // only 0 and 1.
        if (tab < 2) {
            m_totals[tab] = new QLabel;
            m_totals[tab]->setTextFormat(Qt::PlainText);
            m_totals[tab]->setObjectName(QStringLiteral("debtsTotal"));
            m_totals[tab]->setContentsMargins(16, 6, 16, 2);
            pageColumn->addWidget(m_totals[tab]);
        }
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("debtsTabContent%1").arg(tab));
        m_columns[tab] = new QVBoxLayout(content);
        m_columns[tab]->setContentsMargins(16, 8, 16, 16);
        m_columns[tab]->setSpacing(12);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        pageColumn->addWidget(new PullToRefresh(scroll, reloads[tab]), 1);
        m_pages->addWidget(page);
    }
    // Tab 0 was selected before this connection, but nothing is missed: the stack shows the first
    // page added to it by default.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
}

// Works because buildPages() creates each column directly on its content widget. Valid for tabs 0
// to 2.
QWidget *CustomerDebtsScreen::tabContent(int tab) const
{
    return m_columns[tab]->parentWidget();
}

// Keeps two sums per shop: `books` takes every entry and gives the balance, `sums` takes only
// those in the range and gives the repaid amount. `rows` and `sums` grow together, and `index`
// maps a shop id to their common position. With a debt of 100 in January, a repayment of 30 in
// February and February chosen, the shop gets one row with balance 70 and repaid 30.
QList<ShopDebt> CustomerDebtsScreen::_shopRows(const QList<DebtModel> &debts, const QList<ShopModel> &shops,
                                               const std::optional<DateRange> &range)
{
    QList<ShopDebt> rows;
    QList<LedgerBalance> sums;
    QHash<QString, qsizetype> index;
    // What is owed is the whole book's; the period only chooses the shops and the repaid shown.
    QHash<QString, LedgerBalance> books;
    for (const DebtModel &debt : debts) {
        // Has to come before the range test, or entries outside the period would drop out of the
        // balance.
        books[debt.shopId()].add(debt.amount());
        if (!dateInRange(debt.createdAt(), range))
            continue;
        auto found = index.constFind(debt.shopId());
        if (found == index.constEnd()) {
            // rows.size() is read before the append, so it is the position the new row is about to
            // take.
            found = index.insert(debt.shopId(), rows.size());
            rows.append(ShopDebt{debt.shopId(), QString(), Decimal(), Decimal()});
            sums.append(LedgerBalance());
        }
        // Taken after the append, which may move the list's storage and would leave an earlier
        // reference dangling.
        ShopDebt &row = rows[*found];
        sums[*found].add(debt.amount());
        row.repaid = sums.at(*found).repaid();
        // The last entry in the range that has a name decides it; an entry without one leaves the
        // earlier name alone.
        if (!debt.shopName().value_or(QString()).isEmpty())
            row.shopName = *debt.shopName();
    }
    // Waits for the end of the loop, because a shop's book is complete only once every entry has
    // been read.
    for (ShopDebt &row : rows)
        row.balance = books.value(row.shopId).balance();
    // Joined shops only fill in names that are still empty; a shop with no entry in the range gets
    // no row.
    for (const ShopModel &shop : shops) {
        const auto found = index.constFind(shop.id());
        if (found != index.constEnd() && rows[*found].shopName.isEmpty())
            rows[*found].shopName = shop.shopName();
    }
    return rows;
}

// Lists change together in one reload, and a card may be the sender of the tap that changed
// them: redraw once, after the current event.
void CustomerDebtsScreen::scheduleRebuild()
{
    // Dropping the call loses nothing: the queued redraw reads the lists when it runs, so it also
    // sees changes made in the meantime.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // With the screen as context, Qt discards the queued call if the screen is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the redraw, so that a change raised during it can queue another one.
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

// takeAt() passes ownership of the layout item, which is deleted here, but not of its widget. The
// widget is hidden immediately and deleted later, because handlers of its signals may still be
// running. The rows are computed once and shared by the first two tabs.
void CustomerDebtsScreen::rebuild()
{
    for (QVBoxLayout *column : m_columns) {
        while (QLayoutItem *item = column->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
    const QList<ShopDebt> rows = _shopRows(m_controller->debts(), m_controller->myShops(), m_range);
    fillOutstanding(rows);
    fillSettled(rows);
    fillRequests();
    // Added after the cards to hold a short list at the top. The next rebuild removes it as an
    // item without a widget.
    for (QVBoxLayout *column : m_columns)
        column->addStretch(1);
}

// The total covers just the shops listed below it: accepted balances of 40 and 25 give 65. Pending
// debt requests are shown above them whatever the chosen period, and their amounts stay out of the
// total.
void CustomerDebtsScreen::fillOutstanding(const QList<ShopDebt> &rows)
{
    const AppLocalizations &l = AppLocalizations::current();
    QList<ShopDebt> owing;
    Decimal total;
    for (const ShopDebt &row : rows) {
        if (MembershipBook::owesAny(row.balance)) {
            owing.append(row);
            total += row.balance;
        }
    }
    m_totals[0]->setText(Texts::debtsTotal(l) + QStringLiteral(": ") + Fmt::money(total));
    AppStyle::setText(m_totals[0], TextSize::label, TextWeight::bold, TextTone::error);
    QVBoxLayout *column = m_columns[0];
    const QList<DebtRequestModel> requests = m_controller->debtRequests();
    if (!requests.isEmpty()) {
        auto *heading = new QLabel(Texts::pendingDebtRequests(l));
        heading->setTextFormat(Qt::PlainText);
        heading->setObjectName(QStringLiteral("debtRequestsHeading"));
        AppStyle::setText(heading, TextSize::label, TextWeight::bold, TextTone::ink);
        column->addWidget(heading);
        for (const DebtRequestModel &request : requests) {
            auto *card = new DebtRequestCard(request, m_busy.contains(request.id()));
            // The request is captured by value, since the local list ends with this function and
            // the card is replaced by the next rebuild.
            connect(card, &DebtRequestCard::answered, this, [this, request](bool approve) {
                kit::spawn(_respond(request, approve), "debt request");
            });
            column->addWidget(card);
        }
    }
    // Looks at debts alone, so the message can appear beneath pending requests.
    if (owing.isEmpty())
        column->addWidget(centred(Texts::noDebts(l)));
    for (const ShopDebt &row : owing)
        column->addWidget(shopCard(row, false));
}

// Uses the same owesAny() test as the outstanding tab, negated, so a shop never appears on both. A
// shop that owes nothing and repaid 30 in the period is listed here; one that owes nothing and
// repaid nothing in it appears on neither tab.
void CustomerDebtsScreen::fillSettled(const QList<ShopDebt> &rows)
{
    const AppLocalizations &l = AppLocalizations::current();
    Decimal total;
    QVBoxLayout *column = m_columns[1];
    int shown = 0;
    for (const ShopDebt &row : rows) {
        if (!MembershipBook::owesAny(row.balance) && row.repaid > 0) {
            total += row.repaid;
            column->addWidget(shopCard(row, true));
            ++shown;
        }
    }
    m_totals[1]->setText(Texts::totalRepaid(l) + QStringLiteral(": ") + Fmt::money(total));
    AppStyle::setText(m_totals[1], TextSize::label, TextWeight::bold, TextTone::success);
    if (shown == 0)
        column->addWidget(centred(Texts::noDebts(l)));
}

// Unlike the debt requests, these follow the chosen period, by the proof's creation date.
void CustomerDebtsScreen::fillRequests()
{
    const AppLocalizations &l = AppLocalizations::current();
    QVBoxLayout *column = m_columns[2];
    int shown = 0;
    for (const PaymentProofModel &proof : m_controller->myPayments()) {
        if (!pendingRepayment(proof) || !dateInRange(proof.createdAt(), m_range))
            continue;
        auto *card = new RepaymentRequestCard(proof.shopName().value_or(QString()), proof.amount(),
                                              Fmt::day(proof.createdAt()), m_busy.contains(proof.id()));
        card->setProperty("proofId", proof.id());
        // The proof is captured by value because the handler runs long after this loop.
        connect(card, &RepaymentRequestCard::editRequested, this,
                [proof] { openForm(proofArguments(proof)); });
        const QString id = proof.id();
        connect(card, &RepaymentRequestCard::cancelRequested, this,
                [this, id] { kit::spawn(_cancelProof(id), "withdraw repayment"); });
        column->addWidget(card);
        ++shown;
    }
    if (shown == 0)
        column->addWidget(centred(Texts::noRepaymentRequests(l)));
}

// The first pending repayment for the shop replaces the pay button with an edit button, so the
// customer corrects that proof instead of starting a second. The period is not applied here, so a
// proof hidden from the requests tab can still cause this. A settled card gets two empty
// callbacks.
QWidget *CustomerDebtsScreen::shopCard(const ShopDebt &row, bool settled)
{
    std::function<void()> onPay, onEdit;
    if (!settled) {
        std::optional<PaymentProofModel> pending;
        for (const PaymentProofModel &proof : m_controller->myPayments()) {
            if (pendingRepayment(proof) && proof.shopId() == row.shopId) {
                pending = proof;
                break;
            }
        }
        if (pending) {
            const PaymentProofModel proof = *pending;
            onEdit = [proof] { openForm(proofArguments(proof)); };
        } else {
            // The form is offered the balance of the whole book, not just the part from the chosen
            // period.
            onPay = [row] {
                openForm(PaymentRequest::debtRepayment(row.shopId, row.shopName, row.balance));
            };
        }
    }
    const QString id = row.shopId, name = row.shopName;
    return new ShopDebtCard(row, settled, onPay, onEdit, [this, id, name] { openLog(id, name); });
}

// Does nothing once the session is gone, as m_session is then null.
void CustomerDebtsScreen::openLog(const QString &shopId, const QString &shopName)
{
    if (Session *session = m_session)
        CustomerShopLogScreen::open(*session, shopId, shopName);
}

// The request is taken by value so that it lives in the coroutine's frame after the caller has
// returned. A second answer for an id already in m_busy ends here without a call.
QCoro::Task<> CustomerDebtsScreen::_respond(DebtRequestModel request, bool approve)
{
    if (!m_controller || m_busy.contains(request.id()))
        co_return;
    // Created before the first co_await, since the screen may be destroyed during it. Until the
    // guard is tested again below, the code uses locals and no member.
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    const QString id = request.id();
    m_busy.insert(id);
    scheduleRebuild();
    // A standard exception is shown and goes no further, so the code after the block also runs on
    // failure and the buttons do not stay disabled.
    try {
        co_await controller->respondDebtRequest(request, approve);
        AppSnackbar::success(Texts::success(AppLocalizations::current()));
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
    }
    if (self) {
        m_busy.remove(id);
        scheduleRebuild();
    }
}

// Follows the same steps as _respond() and shares m_busy with it, here with proof ids.
QCoro::Task<> CustomerDebtsScreen::_cancelProof(QString proofId)
{
    if (!m_controller || m_busy.contains(proofId))
        co_return;
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    m_busy.insert(proofId);
    scheduleRebuild();
    // A proof the shop has already decided is not deleted: the controller answers
    // "already_resolved", which must not read as a success.
    try {
        co_await controller->cancelPaymentProof(proofId);
        AppSnackbar::success(Texts::success(AppLocalizations::current()));
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
    }
    // Freeing the id makes the cancel button usable again if the proof is still pending after a
    // failed call.
    if (self) {
        m_busy.remove(proofId);
        scheduleRebuild();
    }
}
