/*
 * Fills one screen from two independent reads: the period's figures and the pages of the expense
 * list. fetch() starts both, and each calls rebuild() when its own answer lands, so rebuild() must
 * cope with figures that are still missing or a list that is still empty. The list draws its cards
 * from m_pages through buildCard(), and the card's buttons start coroutines that edit, archive or
 * delete that expense. Code after a co_await checks a guard before it touches the screen, because
 * the screen may be gone by then.
 */
#include "presentation/screens/shop/shop_expenses_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/collapsible_section.h"
#include "presentation/screens/shop/expense_form_dialog.h"
#include "presentation/screens/shop/money_parts.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/picture_zoom_view.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kUnarchive = 0xE169;
constexpr char16_t kReceipt = 0xE8B0;
constexpr char16_t kMoreVert = 0xE5D4;

} // namespace

// The session must have a shop, since its pointer is dereferenced for the base class. The add
// action captures this while the base is still being built, so it must not run before construction
// ends.
ShopExpensesScreen::ShopExpensesScreen(Session &session, QWidget *parent)
    : MoneyRecordsScreen(*session.shop(),
                         {QStringLiteral("ShopExpensesScreen"), QStringLiteral("expenses"),
                          QStringLiteral("shop_expenses"), Texts::expenses(AppLocalizations::current()),
                          Texts::archivedExpenses(AppLocalizations::current()), kUnarchive,
                          [this] { kit::spawn(edit(), "expense add"); }},
                         parent),
      m_session(&session)
{
    const AppLocalizations &l = AppLocalizations::current();
    addButton()->setToolTip(Texts::addExpense(l));
    column()->addWidget(dateFilter());
    m_total = new QLabel;
    m_total->setTextFormat(Qt::PlainText);
    m_total->setObjectName(QStringLiteral("expensesTotal"));
    column()->addLayout(
        bannerBlock(Texts::expensesTotal(l), m_total, AppTheme::warning(), QStringLiteral("expensesBanner")));

    m_list = makeList(QStringLiteral("expensesList"), 72);
    m_list->setRowBuilder([this](int row) { return buildCard(row); });
    readMoreAtEnd(m_list, &m_pages);
    m_pull = new PullToRefresh(m_list, [this]() -> QCoro::Task<> { return load(); });
    // The order given to listStack() matters: rebuild() selects index 0 for the list and index 1
    // for the empty label.
    m_empty = makeEmptyLabel(QStringLiteral("expensesEmpty"));
    m_listStack = listStack(m_pull, m_empty);
    column()->addWidget(m_listStack, 1);

    // Loading comes last because a finished read ends in rebuild(), which uses the total label,
    // the stack and the list without checking that they exist.
    setShowArchived(false);
    kit::spawn(load(), "expenses load");
}

ShopExpensesScreen::~ShopExpensesScreen() = default;

// With sums false only the list is read and m_sums keeps its value. A QCoro task starts running as
// soon as it is made, so both reads are already under way when awaitAll() waits for them.
QCoro::Task<> ShopExpensesScreen::fetch(bool sums, bool keep)
{
    std::vector<QCoro::Task<>> reads;
    if (sums)
        reads.push_back(readSums());
    reads.push_back(readFirstPage(keep));
    co_await roles::awaitAll(std::move(reads));
}

QCoro::Task<> ShopExpensesScreen::readSums()
{
    const kit::Guard self(this);
    // The ticket is taken before the wait so that answers arriving out of order are told apart. If
    // the period changes twice, the first read holds an older ticket than the second, and its late
    // answer is dropped instead of replacing the newer figures.
    const quint64 ticket = m_sumsLoad.start();
    // A new period's figures are unknown until read: the old ones would be wrong.
    if (m_sums && !isLoading())
        m_sums.reset();
    // If this read throws, the lines below are skipped and m_sums stays as it was left above.
    ExpenseSums sums = co_await m_controller->loadExpenseSums(m_range);
    if (self && m_sumsLoad.isLatest(ticket)) {
        m_sums = std::move(sums);
        rebuild();
    }
}

QCoro::Task<> ShopExpensesScreen::readFirstPage(bool keep)
{
    QPointer<ShopController> controller = m_controller;
    // The loader gets its own copies of the period and the archive side, so a filter changed on
    // screen while it is in use cannot alter what it asks for.
    const std::optional<DateRange> range = m_range;
    const bool archived = m_archived;
    const kit::Guard self(this);
    const bool landed = co_await m_pages.readFirst(
        this,
        [controller, range, archived](std::optional<PageCursor> after) {
            return controller->loadExpenses(range, archived, after);
        },
        keep);
    // Shown as it lands: the list must never hold more rows than the page.
    if (landed && self)
        rebuild();
}

void ShopExpensesScreen::rebuild()
{
    const AppLocalizations &l = AppLocalizations::current();
    // Unknown figures give a blank label, not a zero, which would look like a real total.
    m_total->setText(m_sums ? Fmt::money(m_sums->total) : QString());

    // The section stays null when there are no figures or no categories, and setBreakdown() is
    // still called so that the breakdown follows the current figures.
    CollapsibleSection *section = nullptr;
    if (m_sums && !m_sums->categories.isEmpty()) {
        section = new CollapsibleSection(Texts::byCategory(l));
        section->setObjectName(QStringLiteral("expensesBreakdown"));
        for (const auto &[key, sum] : m_sums->categories)
            section->addRow(ExpenseFormDialog::categoryLabel(key), Fmt::money(sum));
    }
    setBreakdown(section);

    const QList<ExpenseModel> &items = m_pages.rows();
    m_empty->setText(m_archived ? Texts::noArchivedExpenses(l) : Texts::noExpenses(l));
    // An empty list shows the label only once the first page is no longer being read. Zero rows
    // during the read select 0, zero rows afterwards select 1, and five rows select 0 in both
    // cases.
    m_listStack->setCurrentIndex(items.isEmpty() && !m_pages.readingFirst() ? 1 : 0);
    m_list->setRowCount(int(items.size()));
}

QWidget *ShopExpensesScreen::buildCard(int row)
{
    // A row beyond the loaded expenses gets a blank widget, so the list receives a valid pointer
    // whatever index it asks for.
    if (row < 0 || row >= m_pages.rows().size())
        return new QWidget;
    // Copied, not referenced: the button handlers below keep the expense, while a reload may
    // replace the rows it came from.
    const ExpenseModel expense = m_pages.rows().at(row);
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("expenseCard"));
    AppStyle::setBox(card, BoxFill::surface, 12);
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 6, 10);
    line->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ClampedLabel(expense.name(), 1);
    name->setObjectName(QStringLiteral("expenseCardName"));
    AppStyle::setText(name, TextSize::body, TextWeight::bold, TextTone::ink);
    texts->addWidget(name);
    QString detail;
    // A missing category and an empty one are treated alike, and neither leaves a stray separator.
    // With category "Rent" and no description the line reads "Rent · " and the day; with neither
    // it is the day alone.
    if (!expense.category().value_or(QString()).isEmpty())
        detail = ExpenseFormDialog::categoryLabel(expense.category()) + QStringLiteral(" · ");
    detail += Fmt::storedDay(expense.expenseDate());
    const QString description = expense.description().value_or(QString());
    if (!description.isEmpty())
        detail += QStringLiteral(" · ") + description;
    auto *sub = new ClampedLabel(detail, 2);
    sub->setObjectName(QStringLiteral("expenseCardDetail"));
    AppStyle::setText(sub, TextSize::small, TextTone::inkMuted);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    auto *amount = new QLabel(Fmt::wholeMoney(expense.amount()));
    amount->setTextFormat(Qt::PlainText);
    amount->setObjectName(QStringLiteral("expenseCardAmount"));
    AppStyle::setText(amount, TextSize::label, TextWeight::bold, TextTone::warning);
    line->addWidget(amount);
    const QString receipt = expense.receiptUrl().value_or(QString());
    if (!receipt.isEmpty()) {
        QToolButton *view =
            new IconButton(kReceipt, 22, AppTheme::inkMuted(), QStringLiteral("expenseCardReceipt"));
        view->setToolTip(Texts::receipt(l));
        // Using the screen as context ends the connection with it, so the captured this is not
        // used after the screen is destroyed.
        connect(view, &QToolButton::clicked, this,
                [this, receipt] { kit::spawn(viewReceipt(receipt), "receipt"); });
        line->addWidget(view);
    }
    QToolButton *more =
        new IconButton(kMoreVert, 22, AppTheme::inkMuted(), QStringLiteral("expenseCardMenu"));
    more->setPopupMode(QToolButton::InstantPopup);
    // The button is made the menu's parent because QToolButton::setMenu() does not take ownership;
    // this way the menu goes when the card does.
    auto *menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("expenseCardMenuPopup"));
    QAction *modify = menu->addAction(Texts::edit(l));
    modify->setObjectName(QStringLiteral("expenseEdit"));
    // The label follows the same isArchived() flag that archive() inverts, so the entry's wording
    // and its effect agree.
    QAction *archiveEntry =
        MoneyParts::colouredEntry(menu, expense.isArchived() ? Texts::restore(l) : Texts::archive(l),
                                  AppTheme::warning(), QStringLiteral("expenseArchive"));
    QAction *remove = MoneyParts::colouredEntry(menu, Texts::cancelAndDelete(l), AppTheme::error(),
                                                QStringLiteral("expenseUndo"));
    connect(modify, &QAction::triggered, this,
            [this, expense] { kit::spawn(edit(expense), "expense edit"); });
    connect(archiveEntry, &QAction::triggered, this,
            [this, expense] { kit::spawn(archive(expense), "expense archive"); });
    connect(remove, &QAction::triggered, this,
            [this, expense] { kit::spawn(undo(expense), "expense undo"); });
    more->setMenu(menu);
    line->addWidget(more);
    return card;
}

// Called without an expense by the add button, and with one by a card's edit entry.
QCoro::Task<> ShopExpensesScreen::edit(std::optional<ExpenseModel> existing)
{
    // The session ended under the screen: there is no shop left to write to.
    if (!m_session)
        co_return;
    co_await reloadWhenSaved(ExpenseFormDialog::open(*m_session, std::move(existing)));
}

// Toggles the state: an archived expense gives archiving = false and is restored. This is a plain
// function that passes on archiveRecord()'s task, so the closure takes the id and direction by
// value; the expense parameter is gone once it returns.
QCoro::Task<> ShopExpensesScreen::archive(ExpenseModel expense)
{
    const bool archiving = !expense.isArchived();
    return archiveRecord(archiving, [controller = m_controller, id = expense.id(), archiving] {
        return controller->archiveExpense(id, archiving);
    });
}

// The id is captured by value for the same reason as in archive(), and the expense's name is
// placed in the warning before the task is made.
QCoro::Task<> ShopExpensesScreen::undo(ExpenseModel expense)
{
    const AppLocalizations &l = AppLocalizations::current();
    const QString text = Texts::cancelExpenseWarning(l).arg(expense.name());
    return undoRecord(
        Texts::cancelExpenseConfirm(l), text,
        [controller = m_controller, id = expense.id()] { return controller->undoExpense(id); },
        Texts::deletedPermanently(l));
}

QCoro::Task<> ShopExpensesScreen::viewReceipt(QString url)
{
    // Fitted inside the column on a clear ground; it closes like any dialog.
    kit::DialogOptions options;
    options.horizontalInset = 8;
    options.verticalInset = 8;
    auto *viewer = new PictureZoomView(url);
    viewer->setObjectName(QStringLiteral("receiptViewer"));
    // The 16 is the inset of 8 on both sides: a host of 400 by 800 gives a viewer of 384 by 784.
    // With no host the viewer keeps its own size.
    if (QWidget *host = kit::Overlay::instance().host())
        viewer->setFixedSize(host->width() - 16, host->height() - 16);
    co_await kit::Overlay::instance().dialog(viewer, options);
}
