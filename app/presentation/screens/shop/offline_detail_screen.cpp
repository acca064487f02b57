/*
 * Shows one offline customer of the shop on a single scrolling page: a card with name and balance,
 * the credit book's controls, and a history of debts, book events and orders. The record passed in
 * only seeds the page; afterwards name, phone and balance are looked up by id in the controller's
 * list, whose changes call refreshCustomer. _loadLedger reads the history into m_ledger, and
 * refreshLedger filters that into m_shown, from which buildLine makes the rows. Widgets are built
 * first, then filled by the refresh methods, which can be run again whenever state changes. The
 * buttons start coroutines that check a guard after suspending, as the screen may be gone by then.
 */
#include "presentation/screens/shop/offline_detail_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/screens/shop/customer_log.h"
#include "presentation/screens/shop/offline_ledger_tile.h"
#include "presentation/screens/shop/small_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Book = CustomerBookParts;

constexpr char16_t kQrScanner = 0xF206;
// The height of the spinner's page.
constexpr int kHistoryNoteHeight = 120;

} // namespace

ShopOfflineDetailScreen::ShopOfflineDetailScreen(Session &session, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(session.shop())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("ShopOfflineDetailScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#ShopOfflineDetailScreen { background: %1; }").arg(AppTheme::surface().name()));
    // The page's scroll and its content on the same ground: the white cards stand out on it.
    AppStyle::setPage(this, PageFill::surface, PageParts::scrolled);
    // Seeds the id, the book's state, the expiry, the name and the limit field. The book's state
    // and expiry are then held by the screen itself: refreshCustomer does not touch them, so a
    // change in the list does not overwrite a date picked but not yet saved.
    const auto customer = argument.value<OfflineCustomerModel>();
    m_id = customer.id();
    m_creditEnabled = customer.creditEnabled();
    if (customer.creditExpiry())
        m_expiry = customer.creditExpiry()->date();

    m_header = new BackHeader(QString(), {new HelpMark(QStringLiteral("shop_offline_detail"), 20)});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(buildPage(customer), 1);
    // Must come before refreshCustomer, which falls back on this label's text while the list does
    // not hold the customer.
    m_name->setText(customer.name());
    // The header follows the list's entry: its balance once read, and again as it changes.
    m_controller->offlineCustomers.subscribe(this, [this] { refreshCustomer(); });

    // These write into widgets made by buildPage, so they cannot move above it. The load comes
    // last for the same reason: it refreshes the history before its first request.
    refreshCustomer();
    refreshBook();
    refreshLedger();
    _startLedgerLoad();
}

ShopOfflineDetailScreen::~ShopOfflineDetailScreen() = default;

// Starts a read nobody waits for, from the constructor and from the failure note's retry. The
// result can be dropped because _loadLedger shows its own errors.
void ShopOfflineDetailScreen::_startLedgerLoad()
{
    // The screen goes in as a parameter, not a capture: a coroutine keeps its parameters in its
    // frame, while captures would die with this temporary lambda. The QPointer turns null if the
    // screen is destroyed.
    kit::spawn(
        [](QPointer<ShopOfflineDetailScreen> self) -> QCoro::Task<> {
            if (self)
                co_await self->_loadLedger();
        }(this),
        "offline history");
}

// One scroll for the whole page: the controls at their full height, then the history at its full
// height, its lines built only where the page shows them.
QWidget *ShopOfflineDetailScreen::buildPage(const OfflineCustomerModel &customer)
{
    m_page = new QScrollArea;
    m_page->setObjectName(QStringLiteral("offlinePage"));
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setWidgetResizable(true);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("offlinePageContent"));
    content->setAutoFillBackground(false);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(6);
    contentColumn->addWidget(buildBookControls(customer));
    m_history = buildHistory();
    contentColumn->addWidget(m_history);
    // Takes up the spare height when the history is short, so the controls stay at the top.
    contentColumn->addStretch(1);
    m_page->setWidget(content);
    // Needs both the list from buildHistory and the finished page. The list follows the page's
    // scroll, which lets it build only the rows in view although it does not scroll by itself.
    m_list->followScroll(m_page);
    return m_page;
}

// Builds what stands above the history, from the customer card down to the period filter and the
// failure note. Actions that wait for a dialog or the backend are coroutines, so the button
// handlers only spawn them.
QWidget *ShopOfflineDetailScreen::buildBookControls(const OfflineCustomerModel &customer)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *top = new QWidget;
    // Fixed height keeps the controls at their size hint, so spare room goes to the stretch below
    // instead of pulling them apart.
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 8, 16, 0);
    topColumn->setSpacing(8);
    topColumn->addWidget(buildCustomerCard());

    const Book::BookActions actions = Book::bookActions(QStringLiteral("offline"));
    m_addDebt = actions.addDebt;
    m_deduct = actions.deduct;
    m_remove = actions.remove;
    connect(m_addDebt, &QToolButton::clicked, this,
            [this] { kit::spawn(_openEntry(false), "offline debt"); });
    connect(m_deduct, &QToolButton::clicked, this,
            [this] { kit::spawn(_openEntry(true), "offline repayment"); });
    connect(m_remove, &QToolButton::clicked, this,
            [this] { kit::spawn(_remove(), "remove offline customer"); });
    topColumn->addLayout(actions.row);

    auto *convertRow = new QHBoxLayout;
    m_convert = Book::outlined(Texts::convertToAppCustomer(l), QStringLiteral("offlineConvert"),
                               AppTheme::accentText(), true);
    m_convert->setIcon(MaterialIcon::icon(kQrScanner, 20, AppTheme::accentStrong(), AppTheme::inkFaint()));
    connect(m_convert, &QPushButton::clicked, this,
            [this] { kit::spawn(_convertToApp(), "convert offline customer"); });
    convertRow->addWidget(m_convert, 1);
    convertRow->addWidget(new HelpMark(QStringLiteral("shop_convert_offline"), 20));
    topColumn->addLayout(convertRow);
    topColumn->addWidget(buildCreditControl());
    // Has to follow buildCreditControl, which creates the field. A limit of 0 leaves the field
    // empty instead of showing a zero; a limit of 500 is filled in as a whole number.
    if (customer.creditLimit() > 0)
        m_limit->setText(Fmt::whole(customer.creditLimit()));
    topColumn->addWidget(Book::historyTitle());
    // A new period filters the lines already read through setRange; no request is made.
    topColumn->addWidget(
        new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); }));
    // The note is shown or hidden by refreshLedger, and its retry runs the same load as the
    // opening of the screen.
    m_failure = new ReadFailureNote(Texts::customerLogUnavailable(l));
    connect(m_failure, &ReadFailureNote::tryAgainAsked, this, [this] { _startLedgerLoad(); });
    topColumn->addWidget(m_failure);
    return top;
}

// Makes the three pages that refreshLedger selects by index, so the order they are added in
// matters: 0 the spinner, 1 the list with its own empty view, 2 a blank page for when nothing
// could be read.
QStackedWidget *ShopOfflineDetailScreen::buildHistory()
{
    QStackedWidget *history = Book::fittedStack();
    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("offlineLedger"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(16, 4, 16, 16));
    m_list->setSpacing(8);
    m_list->setEstimatedRowHeight(70);
    // Called for a row when the list needs it; buildLine reads m_shown at that moment, so the row
    // count must always match that list.
    m_list->setRowBuilder([this](int row) { return buildLine(row); });
    m_list->setEmptyView(Book::emptyHistory(QStringLiteral("offlineLedgerEmpty")));
    QWidget *spinner = Book::spinnerPage();
    spinner->setMinimumHeight(kHistoryNoteHeight);
    history->addWidget(spinner);
    history->addWidget(m_list);
    history->addWidget(new QWidget);
    return history;
}

QWidget *ShopOfflineDetailScreen::buildCustomerCard()
{
    auto *avatar = new QLabel;
    avatar->setTextFormat(Qt::PlainText);
    avatar->setFixedSize(52, 52);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(
        MaterialIcon::icon(MaterialIcon::personOutline, 28, AppTheme::inkMuted(), AppTheme::inkMuted())
            .pixmap(28, 28));
    // A radius of 26 is half the 52 pixel side, which makes the square label a circle.
    avatar->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 26px;").arg(AppTheme::fieldFill().name()));
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    // The labels start empty; refreshCustomer fills them and hides those with nothing to show.
    m_name = Book::text(QString(), 16, 700, AppTheme::ink(), QStringLiteral("offlineName"));
    m_phone = Book::text(QString(), 13, 400, AppTheme::inkMuted(), QStringLiteral("offlinePhone"));
    m_joined = Book::text(QString(), 12, 400, AppTheme::inkMuted(), QStringLiteral("offlineJoined"));
    m_orders = Book::text(QString(), 12, 400, AppTheme::inkMuted(), QStringLiteral("offlineOrders"));
    for (QLabel *label : {m_name, m_phone, m_joined, m_orders})
        who->addWidget(label);
    const Book::CustomerCard card = Book::customerCard(QStringLiteral("offlineCard"), avatar, who, false,
                                                       QStringLiteral("offlineBalance"));
    m_balanceLabel = card.balance;
    return card.frame;
}

// Builds the book's panel with two alternative button rows: save and close for an open book, a
// single open button for a closed one. refreshBook shows one of them according to m_creditEnabled.
QWidget *ShopOfflineDetailScreen::buildCreditControl()
{
    const AppLocalizations &l = AppLocalizations::current();
    QFrame *panel = nullptr;
    QVBoxLayout *column = Book::bookPanel(QStringLiteral("offlineBook"), &panel);
    m_bookTitle = Book::text(QString(), 14, 700, AppTheme::inkFaint(), QStringLiteral("offlineBookTitle"));
    column->addWidget(m_bookTitle);
    const Book::BookFields fields =
        Book::bookFields(QStringLiteral("offlineLimit"), QStringLiteral("offlineExpiry"), {});
    m_limit = fields.limit;
    m_expiryButton = fields.expiry;
    connect(m_expiryButton, &QPushButton::clicked, this,
            [this] { kit::spawn(_pickExpiry(), "pick expiry"); });
    column->addLayout(fields.row);

    m_saveRow = new QWidget;
    auto *saveRow = new QHBoxLayout(m_saveRow);
    saveRow->setContentsMargins(0, 0, 0, 0);
    saveRow->setSpacing(8);
    m_save = Book::outlined(Texts::save(l), QStringLiteral("offlineSave"), AppTheme::accentText(), true);
    m_close =
        Book::outlined(Texts::closeBook(l), QStringLiteral("offlineCloseBook"), AppTheme::error(), true);
    connect(m_save, &QPushButton::clicked, this,
            [this] { kit::spawn(_saveBook(true), "save offline book"); });
    connect(m_close, &QPushButton::clicked, this, [this] { kit::spawn(_closeBook(), "close offline book"); });
    saveRow->addWidget(m_save, 1);
    saveRow->addWidget(m_close, 1);
    column->addWidget(m_saveRow);
    m_openRow = new QWidget;
    auto *openRow = new QHBoxLayout(m_openRow);
    openRow->setContentsMargins(0, 0, 0, 0);
    // No text here, because refreshBook sets it and swaps it for an ellipsis during a save.
    m_open = Book::outlined(QString(), QStringLiteral("offlineOpenBook"), AppTheme::accentText(), true);
    // Opening is a save with credit switched on, so it goes through the same checks of limit and
    // expiry as the save button.
    connect(m_open, &QPushButton::clicked, this,
            [this] { kit::spawn(_saveBook(true), "open offline book"); });
    openRow->addWidget(m_open, 1);
    column->addWidget(m_openRow);
    return panel;
}

// Searches the controller's list by id and returns a copy, which stays valid if the list is
// replaced. There is no value when the controller is gone or the list does not hold the customer.
std::optional<OfflineCustomerModel> ShopOfflineDetailScreen::_customer() const
{
    if (m_controller) {
        for (const OfflineCustomerModel &customer : m_controller->offlineCustomers()) {
            if (customer.id() == m_id)
                return customer;
        }
    }
    return std::nullopt;
}

// An unknown customer gives no value instead of zero, so a balance that was not read cannot pass
// for a settled one.
std::optional<Decimal> ShopOfflineDetailScreen::_balance() const
{
    const auto customer = _customer();
    return customer ? std::optional<Decimal>(customer->balance()) : std::nullopt;
}

// Fills the header and the card from the list's entry. Runs on list changes and after a history
// read, since the count of orders comes from that read.
void ShopOfflineDetailScreen::refreshCustomer()
{
    const AppLocalizations &l = AppLocalizations::current();
    const auto customer = _customer();
    // Until the list holds the customer, the name it was opened with.
    const QString name = customer ? customer->name() : m_name->text();
    m_header->setTitle(name);
    m_name->setText(name);
    const QString phone = customer ? customer->phone().value_or(QString()) : QString();
    m_phone->setText(Bidi::ltr(phone));
    m_phone->setVisible(!phone.isEmpty());
    m_joined->setVisible(customer.has_value());
    // The count stays hidden until a history read has succeeded; before that it would claim an
    // order count nobody has read.
    m_orders->setVisible(customer.has_value() && m_read);
    if (customer) {
        m_joined->setText(Texts::joinDate(l) + QStringLiteral(": ") + Fmt::day(customer->createdAt()));
        m_orders->setText(Texts::orders(l) + QStringLiteral(": ") + QString::number(m_completedOrders));
    }
    Book::showBalance(m_balanceLabel, _balance());
}

// Brings the panel in line with m_creditEnabled, m_expiry and m_saving; code that changes one of
// them calls this afterwards. The limit field is left alone, so typed text survives.
void ShopOfflineDetailScreen::refreshBook()
{
    const AppLocalizations &l = AppLocalizations::current();
    m_bookTitle->setText(Book::bookStateText(m_creditEnabled));
    m_bookTitle->setStyleSheet(
        Book::headingStyle(m_creditEnabled ? AppTheme::success() : AppTheme::inkFaint()));
    m_expiryButton->setText(Book::expiryText(m_expiry));
    m_saveRow->setVisible(m_creditEnabled);
    m_openRow->setVisible(!m_creditEnabled);
    // Disabling the buttons goes with the check of m_saving at the top of _saveBook: one save at a
    // time.
    m_save->setEnabled(!m_saving);
    m_close->setEnabled(!m_saving);
    m_open->setEnabled(!m_saving);
    m_open->setText(m_saving ? QStringLiteral("…") : Texts::openBook(l));
}

void ShopOfflineDetailScreen::setExpiry(const std::optional<QDate> &expiry)
{
    m_expiry = expiry;
    refreshBook();
}

void ShopOfflineDetailScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    refreshLedger();
}

// Keeps the order of m_ledger and leaves it whole, so a wider period can bring lines back without
// another read.
QList<CustomerLogLine> ShopOfflineDetailScreen::_filteredLedger() const
{
    QList<CustomerLogLine> kept;
    for (const CustomerLogLine &line : m_ledger) {
        if (dateInRange(line.entry.at, m_range))
            kept.append(line);
    }
    return kept;
}

void ShopOfflineDetailScreen::refreshLedger()
{
    // While a read runs the spinner stands for the note; with nothing read, no "none" either.
    m_failure->setVisible(m_failed && !m_loading);
    // Loading always gives 0. After a failure with no earlier success it is 2, a blank page under
    // the note; after a failure that follows a good read it is 1, with the earlier lines.
    m_history->setCurrentIndex(m_loading ? 0 : (m_read || !m_failed ? 1 : 2));
    // m_shown is replaced before the row count is set, because the list may ask buildLine for rows
    // as soon as it learns the count.
    m_shown = _filteredLedger();
    m_list->setRowCount(int(m_shown.size()));
}

QWidget *ShopOfflineDetailScreen::buildLine(int row)
{
    // A row outside m_shown gets an empty widget, so the list is never handed a null pointer.
    if (row < 0 || row >= m_shown.size())
        return new QWidget;
    const CustomerLogLine line = m_shown.at(row);
    auto *tile = new OfflineLedgerTile(line);
    if (line.order) {
        // Only lines that carry an order can be tapped. The handler keeps its own copy, as the
        // next read replaces m_ledger and m_shown while the tile may still be there.
        const OrderModel order = *line.order;
        connect(tile, &OfflineLedgerTile::tapped, this,
                [this, order] { kit::spawn(openOrder(order), "open order"); });
    }
    return tile;
}

// Waits until the order's page is left, then reads the history again. The order is taken by value
// so that it lives as long as the coroutine.
QCoro::Task<> ShopOfflineDetailScreen::openOrder(OrderModel order)
{
    const kit::Guard self(this);
    co_await kit::Router::instance().toNamed(Routes::orderDetails, QVariant::fromValue(order));
    // The order may have been returned there.
    if (self)
        co_await _loadLedger();
}

// Reads debts, book events and orders one after another and puts them together as the journal.
// True means the three reads succeeded and the screen is still open; callers say their success
// only then.
QCoro::Task<bool> ShopOfflineDetailScreen::_loadLedger()
{
    const kit::Guard self(this);
    QPointer<ShopController> controller = m_controller;
    m_loading = true;
    refreshLedger();
    try {
        const QList<OfflineDebtModel> debts = co_await controller->getOfflineDebts(m_id);
        // Checked after each request: the screen or the controller may have gone during the wait,
        // and then no member may be touched.
        if (!self || !controller)
            co_return false;
        const QList<BookEventModel> logs = co_await controller->getOfflineLogs(m_id);
        if (!self || !controller)
            co_return false;
        const QList<OrderModel> orders = co_await controller->getOfflineCustomerOrders(m_id);
        if (!self || !controller)
            co_return false;
        // Counts over the full list of orders, whatever period is chosen: of five orders with
        // three completed the card shows 3, even if the filter hides them.
        int completed = 0;
        for (const OrderModel &order : orders) {
            if (order.isCompleted())
                ++completed;
        }
        // Assigned only when the three answers are in, so a failure in the second or third read
        // leaves the earlier journal and count untouched.
        m_ledger = CustomerLog::journal({CustomerDealings::bookOf(debts), {}, logs, orders},
                                        AppLocalizations::current());
        m_completedOrders = completed;
        m_read = true;
        m_failed = false;
    } catch (...) {
        // The lines already shown stay under the note; the indicator must not spin forever.
        if (!self)
            co_return false;
        AppSnackbar::error(friendlyError(std::current_exception()));
        m_failed = true;
        // Cleared before refreshLedger, which would otherwise choose the spinner again and keep
        // the failure note hidden.
        m_loading = false;
        refreshCustomer();
        refreshLedger();
        co_return false;
    }
    m_loading = false;
    refreshCustomer();
    refreshLedger();
    co_return true;
}
