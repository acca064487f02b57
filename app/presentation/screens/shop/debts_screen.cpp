/*
 * Shows a shop's debts in three tabs: customers who owe, customers who have settled, and pending
 * repayments. Changes in the controller's lists and in the chosen dates lead to rebuild, which
 * copies the lists, derives the entries, sums the totals and sets the row counts; the lists then
 * get their rows from buildCustomerRow and buildRepayment. With a date range, _loadLedgers fetches
 * the period's sums and calls rebuild again when they arrive. The entries index into the copies in
 * m_clients and m_offline, so rebuild replaces entries and copies together.
 */
#include "presentation/screens/shop/debts_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/order_details_sections.h"
#include "presentation/screens/shop/repayment_card.h"
#include "presentation/screens/shop/shop_back_button.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/underline_tab.h"
#include "presentation/widgets/common/user_avatar.h"
#include "routes/route_arguments.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QLabel *label(const QString &text, TextSize size, TextWeight weight, const QColor &color,
              const QString &name = {})
{
    auto *result = new QLabel(text);
    result->setObjectName(name);
    result->setTextFormat(Qt::PlainText);
    result->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
            .arg(color.name())
            .arg(AppStyle::px(size))
            .arg(static_cast<int>(weight)));
    return result;
}

// A customer card; a tap opens the customer's page.
class DebtCard : public TapSurface
{
public:
    // Route and argument are copied into the handler because the row can be a temporary, as in
    // buildCustomerRow, and is gone by the time of a tap.
    DebtCard(const DebtRow &row, bool settledTab)
        : TapSurface([route = row.route, argument = row.argument] {
              kit::navigate(kit::Router::instance().toNamed(route, argument), "open debtor");
          })
    {
        setObjectName(QStringLiteral("debtCard"));
        AppStyle::setBox(this, BoxFill::white, 16);
        const AppLocalizations &l = AppLocalizations::current();
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(10);
        line->addWidget(new UserAvatar(row.photoUrl, 44, MaterialIcon::personOutline));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            label(row.name, TextSize::label, TextWeight::bold, AppTheme::ink(), QStringLiteral("debtName")));
        // The line under the name is "settled" on the settled tab, otherwise the credit terms if
        // credit is enabled, otherwise nothing. An expired credit turns it to the error colour.
        if (settledTab) {
            texts->addWidget(label(Texts::settled(l), TextSize::small, TextWeight::regular,
                                   AppTheme::inkMuted(), QStringLiteral("debtCredit")));
        } else if (row.creditEnabled) {
            const QString expiry = row.creditExpiry ? Fmt::day(*row.creditExpiry) : Texts::noExpiry(l);
            auto *credit = label(
                Texts::creditLimit(l) + QStringLiteral(": ") + Fmt::whole(row.creditLimit) +
                    QStringLiteral(" · ") + Texts::creditExpiryDate(l) + QStringLiteral(": ") + expiry,
                TextSize::small, TextWeight::regular,
                row.creditExpired ? AppTheme::error() : AppTheme::inkFaint(), QStringLiteral("debtCredit"));
            credit->setWordWrap(true);
            texts->addWidget(credit);
        }
        line->addLayout(texts, 1);
        // The settled tab shows what was repaid, since a settled balance is 0 or less.
        const Decimal amount = settledTab ? row.repaid : row.balance;
        line->addWidget(label(Fmt::wholeMoney(amount), TextSize::lead, TextWeight::heavy,
                              settledTab ? AppTheme::success() : AppTheme::error(),
                              QStringLiteral("debtAmount")));
    }
};

kit::LazyList *makeList(const QString &name, int gap)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *list = new kit::LazyList;
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setPadding(QMargins(16, 8, 16, 16));
    list->setSpacing(gap);
    list->setEstimatedRowHeight(72);
    auto *empty = label(Texts::noDebts(l), TextSize::label, TextWeight::regular, AppTheme::inkFaint(),
                        name + QStringLiteral("Empty"));
    empty->setAlignment(Qt::AlignCenter);
    list->setEmptyView(empty);
    return list;
}

} // namespace

ShopDebtsScreen::ShopDebtsScreen(Session &session, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(session.shop())
{
    // The lists are held live, but a change made while the live link is down never reaches them:
    // opening then reads them again (and, once they all load, opens channels left closed). A link
    // that comes back reads them again itself.
    m_controller->reloadFailed();
    if (!m_controller->isLive()) {
        kit::spawn(m_controller->loadClients(), "debts: clients");
        kit::spawn(m_controller->loadOfflineCustomers(), "debts: local customers");
        kit::spawn(m_controller->loadPendingPayments(), "debts: pending proofs");
    }
    setObjectName(QStringLiteral("ShopDebtsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::white, PageParts::lists);
    const AppLocalizations &l = AppLocalizations::current();
    BackHeader *header =
        ShopBackButton::header(Texts::debts(l), {new HelpMark(QStringLiteral("shop_debts"), 20)});

    QWidget *tabBar = buildTabBar(l);
    buildPages(l);
    m_nav = new ShopBottomNav(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(tabBar);
    column->addWidget(
        new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); }));
    column->addWidget(m_pages, 1);
    column->addWidget(m_nav);

    // The tab bar and the pages have to exist by now, as rebuild writes into the totals and lists
    // whenever one of these changes.
    m_controller->clients.subscribe(this, [this] { rebuild(); });
    m_controller->offlineCustomers.subscribe(this, [this] { rebuild(); });
    m_controller->pendingPayments.subscribe(this, [this] { rebuild(); });
    m_controller->want(ShopList::Clients);
    m_controller->want(ShopList::Proofs);
    m_controller->debtEntriesVersion.subscribe(this, [this] {
        // Without a range the figures come from the customer lists, so only a period view has sums
        // to read again. The sums on show are kept meanwhile, unlike in setRange, so the lists do
        // not go blank.
        if (m_range)
            kit::spawn(_loadLedgers(), "debts period sums");
    });
    selectTab(0);
    rebuild();

    // value() gives a default DebtsArgs when the argument holds another type or nothing, and a tab
    // other than the two below leaves tab 0 selected.
    const DebtsArgs::Tab tab = argument.value<DebtsArgs>().tab;
    if (tab == DebtsArgs::Tab::Settled)
        selectTab(1);
    if (tab == DebtsArgs::Tab::Pending)
        selectTab(2);
}

QWidget *ShopDebtsScreen::buildTabBar(const AppLocalizations &l)
{
    auto *tabBar = new QWidget;
    tabBar->setFixedHeight(underlineTabHeight);
    auto *tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    const QStringList tabTexts{Texts::debtsOutstanding(l), Texts::debtsSettled(l), Texts::repayments(l)};
    for (int i = 0; i < 3; ++i) {
        QPushButton *button =
            underlineTab(tabTexts[i], QStringLiteral("debtsTab%1").arg(i), AppStyle::px(TextSize::body));
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        tabRow->addWidget(button, 1);
        m_tabButtons[i] = button;
    }
    return tabBar;
}

// A page per tab: the two customer lists under their totals, then the repayments.
void ShopDebtsScreen::buildPages(const AppLocalizations &l)
{
    m_pages = new QStackedWidget;
    const QStringList totalTexts{Texts::debtsTotal(l), Texts::totalRepaid(l)};
    // Tabs 0 and 1 share a layout, total above list; the third page is the bare list. Pages must
    // be added in tab order, since selectTab uses the tab number as the page index.
    for (int tab = 0; tab < 2; ++tab) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *banner = new QHBoxLayout;
        banner->setContentsMargins(16, 10, 16, 4);
        banner->addWidget(label(totalTexts[tab], TextSize::body, TextWeight::medium, AppTheme::inkMuted()),
                          1);
        m_totals[tab] = label(QString(), TextSize::heading, TextWeight::heavy,
                              tab == 0 ? AppTheme::error() : AppTheme::success(),
                              QStringLiteral("debtsTotal%1").arg(tab));
        banner->addWidget(m_totals[tab]);
        column->addLayout(banner);
        m_lists[tab] = makeList(QStringLiteral("debtsList%1").arg(tab), 10);
        m_lists[tab]->setRowBuilder([this, tab](int row) { return buildCustomerRow(tab, row); });
        column->addWidget(m_lists[tab], 1);
        m_pages->addWidget(page);
    }
    m_lists[2] = makeList(QStringLiteral("debtsList2"), 12);
    m_lists[2]->setEstimatedRowHeight(280);
    m_lists[2]->setRowBuilder([this](int row) { return buildRepayment(row); });
    m_pages->addWidget(m_lists[2]);
}

ShopDebtsScreen::~ShopDebtsScreen() = default;

void ShopDebtsScreen::selectTab(int index)
{
    m_tab = index;
    m_pages->setCurrentIndex(index);
    // All three are set each time: a click on a checkable button that is already on turns it off,
    // and this turns it back on. setChecked does not emit clicked, so selectTab is not called
    // again from here.
    for (int i = 0; i < 3; ++i)
        m_tabButtons[i]->setChecked(i == index);
}

void ShopDebtsScreen::setRange(const std::optional<DateRange> &range)
{
    // Set before _loadLedgers is spawned, which reads m_range and returns at once when there is
    // none.
    m_range = range;
    if (m_range) {
        // Until the period's sums answer, its views show nothing rather than other figures.
        m_clientSums.clear();
        m_offlineSums.clear();
        m_ledgersLoaded = false;
        m_ledgersSettled = false;
        kit::spawn(_loadLedgers(), "debts period sums");
    } else {
        // A read still under way would otherwise pass the isLatest test and write its sums after
        // the range is gone.
        m_ledgerReads.invalidate();
        m_ledgersLoaded = true;
        m_ledgersSettled = true;
    }
    rebuild();
}

QCoro::Task<> ShopDebtsScreen::_loadLedgers()
{
    if (!m_range || !m_controller)
        co_return;
    // The screen can be closed and the range changed during the await, hence the guard and the
    // local copies of range and controller.
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    const DateRange range = *m_range;
    // Picking range A and then B starts two reads; if A answers last, its number is no longer the
    // latest and its sums are dropped.
    const quint64 read = m_ledgerReads.start();
    // A failure leaves both empty: the period views show nothing rather than half the shop.
    try {
        CreditBooksRepository::PeriodSums sums =
            co_await controller->fetchDebtPeriodSums(range.start, range.end);
        // self is tested first: with the screen gone, m_ledgerReads is gone too and must not be
        // read.
        if (!self || !m_ledgerReads.isLatest(read))
            co_return;
        m_clientSums = std::move(sums.clients);
        m_offlineSums = std::move(sums.offline);
        m_ledgersLoaded = true;
    } catch (...) {
        // An overtaken read leaves the flag to the newer one. Only the wait ends here;
        // m_ledgersLoaded is left as it was.
        if (self && m_ledgerReads.isLatest(read))
            m_ledgersSettled = true;
        co_return;
    }
    // No await lies between the check above and this point, so the screen still exists. rebuild
    // stays outside the try, so an error in it is not taken for a failed read.
    m_ledgersSettled = true;
    rebuild();
}

QList<DebtEntry> ShopDebtsScreen::entries() const
{
    if (!m_range)
        return DebtRows::allEntries(m_clients, m_offline);
    return DebtRows::periodEntries(m_clients, m_offline, m_clientSums, m_offlineSums);
}

// Builds the full row of each entry passed in, whereas buildCustomerRow makes one at a time. One
// clock reading serves them all, so credit expiry is judged at the same moment.
QList<DebtRow> ShopDebtsScreen::rowsOf(const QList<DebtEntry> &entries) const
{
    const QDateTime now = kit::Clock::current().now();
    QList<DebtRow> rows;
    rows.reserve(entries.size());
    for (const DebtEntry &entry : entries)
        rows.append(DebtRows::row(entry, m_clients, m_offline, now));
    return rows;
}

void ShopDebtsScreen::rebuild()
{
    if (!m_controller)
        return;
    // Copied first: entries() reads these members, and the indexes it gives are right only for
    // these very lists.
    m_clients = m_controller->clients();
    m_offline = m_controller->offlineCustomers();
    const QList<DebtEntry> all = entries();
    m_outstanding = DebtRows::outstanding(all);
    m_settled = DebtRows::settledRows(all);
    m_repayments = DebtRows::repayments(m_controller->pendingPayments(), m_range);
    // The totals cover the whole lists, not just the rows built: balances of 300 and 200 give 500.
    Decimal owed;
    for (const DebtEntry &entry : m_outstanding)
        owed += entry.balance;
    Decimal repaid;
    for (const DebtEntry &entry : m_settled)
        repaid += entry.repaid;
    m_totals[0]->setText(Fmt::money(owed));
    m_totals[1]->setText(Fmt::money(repaid));
    // The counts come after the entry lists are replaced, since the row builders read those lists.
    m_lists[0]->setRowCount(int(m_outstanding.size()));
    m_lists[1]->setRowCount(int(m_settled.size()));
    // Setting the count builds the rows again.
    m_lists[2]->setRowCount(int(m_repayments.size()));
}

QWidget *ShopDebtsScreen::buildCustomerRow(int tab, int row)
{
    const QList<DebtEntry> &entries = tab == 0 ? m_outstanding : m_settled;
    // A row number outside the current list gives an empty widget, not an at() out of range.
    if (row < 0 || row >= entries.size())
        return new QWidget;
    return new DebtCard(DebtRows::row(entries.at(row), m_clients, m_offline, kit::Clock::current().now()),
                        tab == 1);
}

QWidget *ShopDebtsScreen::buildRepayment(int row)
{
    if (row < 0 || row >= m_repayments.size())
        return new QWidget;
    const PaymentProofModel &proof = m_repayments.at(row);
    // The name is looked up among the app clients only; a proof from a customer who is not listed
    // gets an empty name.
    return new RepaymentCard(proof, DebtRows::clientName(m_clients, proof.customerId()), m_controller);
}
