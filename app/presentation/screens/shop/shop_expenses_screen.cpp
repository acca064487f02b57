#include "presentation/screens/shop/shop_expenses_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "core/utils/friendly_error.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/collapsible_section.h"
#include "presentation/screens/shop/expense_form_dialog.h"
#include "presentation/screens/shop/irreversible_confirm.h"
#include "presentation/screens/shop/money_parts.h"
#include "presentation/screens/shop/out_of_stock_screen.h"
#include "presentation/screens/shop/receipt_viewer.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/lazy_list.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kArchive = 0xE149;
constexpr char16_t kUnarchive = 0xE169;
constexpr char16_t kAdd = 0xE145;
constexpr char16_t kReceipt = 0xE8B0;
constexpr char16_t kMoreVert = 0xE5D4;

} // namespace

ShopExpensesScreen::ShopExpensesScreen(QWidget *parent) : QWidget(parent), m_controller(ShopController::to())
{
    setObjectName(QStringLiteral("ShopExpensesScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ShopExpensesScreen, #ShopExpensesScreen QAbstractScrollArea,"
                                 " #ShopExpensesScreen QAbstractScrollArea > QWidget { background: %1; }")
                      .arg(AppTheme::white().name()));
    const AppLocalizations &l = AppLocalizations::current();
    m_archiveToggle =
        MoneyParts::iconButton(kArchive, QStringLiteral("expensesArchiveToggle"), AppTheme::ink());
    connect(m_archiveToggle, &QToolButton::clicked, this, [this] { setShowArchived(!m_archived); });
    m_addButton = MoneyParts::iconButton(kAdd, QStringLiteral("expensesAdd"), AppTheme::ink());
    m_addButton->setToolTip(l.pick(QStringLiteral("إضافة مصروف"), QStringLiteral("Ajouter une charge")));
    connect(m_addButton, &QToolButton::clicked, this, [this] { kit::spawn(edit(), "expense add"); });
    m_header =
        new BackHeader({}, {new HelpMark(QStringLiteral("shop_expenses"), 20), m_archiveToggle, m_addButton});

    m_body = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3.5, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    m_body->addWidget(spinnerPage);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // One filter for the screen's life: after a reload it still shows the range in force.
    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); });
    column->addWidget(m_filter);

    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("expensesTotal"));
    QFrame *banner =
        MoneyParts::banner(l.pick(QStringLiteral("إجمالي المصاريف"), QStringLiteral("Total des dépenses")),
                           m_total, AppTheme::warning(), QStringLiteral("expensesBanner"));
    auto *padded = new QVBoxLayout;
    padded->setContentsMargins(16, 0, 16, 0);
    padded->setSpacing(8);
    padded->addWidget(banner);
    m_breakdownBox = new QVBoxLayout;
    m_breakdownBox->setContentsMargins(0, 0, 0, 0);
    padded->addLayout(m_breakdownBox);
    column->addLayout(padded);

    m_listStack = new QStackedWidget;
    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("expensesList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(16, 4, 16, 16));
    m_list->setSpacing(10);
    m_list->setEstimatedRowHeight(72);
    m_list->setRowBuilder([this](int row) { return buildCard(row); });
    m_pull = new PullToRefresh(m_list, [this]() -> QCoro::Task<> { return load(); });
    m_listStack->addWidget(m_pull);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("expensesEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(AppTheme::inkFaint().name()));
    m_listStack->addWidget(m_empty);
    column->addWidget(m_listStack, 1);
    m_body->addWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body, 1);

    setShowArchived(false);
    kit::spawn(load(), "expenses load");
}

ShopExpensesScreen::~ShopExpensesScreen() = default;

QList<ExpenseModel> ShopExpensesScreen::dateFiltered(const QList<ExpenseModel> &expenses,
                                                     const std::optional<DateRange> &range)
{
    QList<ExpenseModel> kept;
    for (const ExpenseModel &expense : expenses) {
        if (dateInRange(expense.expenseDate(), range))
            kept.append(expense);
    }
    return kept;
}

QList<QPair<QString, double>> ShopExpensesScreen::categoryTotals(const QList<ExpenseModel> &expenses)
{
    QList<QPair<QString, double>> totals;
    for (const ExpenseModel &expense : expenses) {
        const QString key =
            expense.category().value_or(QString()).isEmpty() ? QStringLiteral("other") : *expense.category();
        auto it = std::find_if(totals.begin(), totals.end(), [&](const auto &t) { return t.first == key; });
        if (it == totals.end())
            totals.append({key, expense.amount()});
        else
            it->second += expense.amount();
    }
    std::stable_sort(totals.begin(), totals.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    return totals;
}

void ShopExpensesScreen::setShowArchived(bool archived)
{
    const AppLocalizations &l = AppLocalizations::current();
    m_archived = archived;
    m_header->setTitle(archived
                           ? l.pick(QStringLiteral("المصاريف المؤرشفة"), QStringLiteral("Dépenses archivées"))
                           : l.pick(QStringLiteral("المصاريف"), QStringLiteral("Dépenses")));
    m_archiveToggle->setIcon(
        MaterialIcon::icon(archived ? kUnarchive : kArchive, 22, AppTheme::ink(), AppTheme::inkFaint()));
    m_archiveToggle->setToolTip(
        archived ? l.pick(QStringLiteral("النشطة"), QStringLiteral("Actives"))
                 : l.pick(QStringLiteral("السجلات (المؤرشفة)"), QStringLiteral("Archives")));
    rebuild();
}

void ShopExpensesScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    rebuild();
}

void ShopExpensesScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_body->setCurrentIndex(loading ? 0 : 1);
}

QCoro::Task<> ShopExpensesScreen::load()
{
    QPointer<ShopExpensesScreen> self(this);
    setLoading(true);
    try {
        QList<ExpenseModel> loaded = co_await m_controller->loadExpenses();
        if (!self)
            co_return;
        m_expenses = std::move(loaded);
    } catch (const std::exception &) {
        // The list loaded before stays; nothing is said.
    }
    if (!self)
        co_return;
    rebuild();
    setLoading(false);
}

void ShopExpensesScreen::rebuild()
{
    const AppLocalizations &l = AppLocalizations::current();
    const QList<ExpenseModel> inRange = dateFiltered(m_expenses, m_range);
    m_items.clear();
    double total = 0;
    for (const ExpenseModel &expense : inRange) {
        total += expense.amount();
        if (expense.isArchived() == m_archived)
            m_items.append(expense);
    }
    m_total->setText(Fmt::money(total));

    const bool wasOpen = m_breakdown && m_breakdown->isOpen();
    delete m_breakdown;
    m_breakdown = nullptr;
    if (!inRange.isEmpty()) {
        m_breakdown =
            new CollapsibleSection(l.pick(QStringLiteral("حسب الفئة"), QStringLiteral("Par catégorie")));
        m_breakdown->setObjectName(QStringLiteral("expensesBreakdown"));
        for (const auto &[key, sum] : categoryTotals(inRange))
            m_breakdown->addRow(ExpenseFormDialog::categoryLabel(key),
                                Fmt::compact(sum) + QStringLiteral(" UM"));
        m_breakdown->setOpen(wasOpen);
        m_breakdownBox->addWidget(m_breakdown);
    }

    m_empty->setText(
        m_archived ? l.pick(QStringLiteral("لا مصاريف مؤرشفة"), QStringLiteral("Aucune dépense archivée"))
                   : l.pick(QStringLiteral("لا توجد مصاريف"), QStringLiteral("Aucune charge")));
    m_listStack->setCurrentIndex(m_items.isEmpty() ? 1 : 0);
    m_list->setRowCount(int(m_items.size()));
    m_list->reload();
}

QWidget *ShopExpensesScreen::buildCard(int row)
{
    const ExpenseModel expense = m_items.at(row);
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("expenseCard"));
    card->setStyleSheet(QStringLiteral("#expenseCard { background: %1; border-radius: 12px; }")
                            .arg(AppTheme::surface().name()));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 6, 10);
    line->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ClampedLabel(expense.name(), 1);
    name->setObjectName(QStringLiteral("expenseCardName"));
    name->setStyleSheet(
        QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    texts->addWidget(name);
    QString detail;
    if (!expense.category().value_or(QString()).isEmpty())
        detail = ExpenseFormDialog::categoryLabel(expense.category()) + QStringLiteral(" · ");
    detail += OutOfStockScreen::dayText(expense.expenseDate());
    const QString description = expense.description().value_or(QString());
    if (!description.isEmpty())
        detail += QStringLiteral(" · ") + description;
    auto *sub = new ClampedLabel(detail, 2);
    sub->setObjectName(QStringLiteral("expenseCardDetail"));
    sub->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(AppTheme::inkMuted().name()));
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    auto *amount = new QLabel(MoneyParts::wholeUm(expense.amount()));
    amount->setObjectName(QStringLiteral("expenseCardAmount"));
    amount->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(AppTheme::warning().name()));
    line->addWidget(amount);
    const QString receipt = expense.receiptUrl().value_or(QString());
    if (!receipt.isEmpty()) {
        QToolButton *view =
            MoneyParts::iconButton(kReceipt, QStringLiteral("expenseCardReceipt"), AppTheme::inkMuted());
        view->setToolTip(l.pick(QStringLiteral("الفاتورة"), QStringLiteral("Reçu")));
        connect(view, &QToolButton::clicked, this,
                [this, receipt] { kit::spawn(viewReceipt(receipt), "receipt"); });
        line->addWidget(view);
    }
    QToolButton *more =
        MoneyParts::iconButton(kMoreVert, QStringLiteral("expenseCardMenu"), AppTheme::inkMuted());
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("expenseCardMenuPopup"));
    QAction *modify = menu->addAction(l.pick(QStringLiteral("تعديل"), QStringLiteral("Modifier")));
    modify->setObjectName(QStringLiteral("expenseEdit"));
    QAction *archiveEntry = MoneyParts::colouredEntry(
        menu,
        expense.isArchived() ? l.pick(QStringLiteral("استرجاع"), QStringLiteral("Restaurer"))
                             : l.pick(QStringLiteral("أرشفة"), QStringLiteral("Archiver")),
        AppTheme::warning(), QStringLiteral("expenseArchive"));
    QAction *remove = MoneyParts::colouredEntry(
        menu, l.pick(QStringLiteral("تراجع (حذف نهائي)"), QStringLiteral("Annuler (supprimer)")),
        AppTheme::error(), QStringLiteral("expenseUndo"));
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

QCoro::Task<> ShopExpensesScreen::edit(std::optional<ExpenseModel> existing)
{
    QPointer<ShopExpensesScreen> self(this);
    const bool saved = co_await ExpenseFormDialog::open(std::move(existing));
    if (!self || !saved)
        co_return;
    AppSnackbar::success(
        AppLocalizations::current().pick(QStringLiteral("تم بنجاح"), QStringLiteral("Succès")));
    co_await load();
}

QCoro::Task<> ShopExpensesScreen::archive(ExpenseModel expense)
{
    QPointer<ShopExpensesScreen> self(this);
    const bool archiving = !expense.isArchived();
    try {
        co_await m_controller->archiveExpense(expense.id(), archiving);
    } catch (const std::exception &error) {
        // Said, so the unchanged list is not taken for a done archive.
        if (self)
            AppSnackbar::error(friendlyError(error));
        co_return;
    }
    if (!self)
        co_return;
    co_await load();
    if (!self)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    AppSnackbar::success(archiving ? l.pick(QStringLiteral("أُخفي من القائمة (يبقى في التقارير)"),
                                            QStringLiteral("Masqué (conservé dans les rapports)"))
                                   : l.pick(QStringLiteral("أُعيد إلى القائمة"), QStringLiteral("Restauré")));
}

QCoro::Task<> ShopExpensesScreen::undo(ExpenseModel expense)
{
    QPointer<ShopExpensesScreen> self(this);
    const AppLocalizations &l = AppLocalizations::current();
    const QString text =
        l.pick(QStringLiteral("سيُحذف \"") + expense.name() +
                   QStringLiteral(
                       "\" نهائياً من القائمة ومن جميع التقارير والإحصائيات. لا يمكن التراجع عن هذا الإجراء."),
               QStringLiteral("« ") + expense.name() +
                   QStringLiteral(" » sera supprimée définitivement de la liste et de tous les rapports et "
                                  "statistiques. Action irréversible."));
    const bool confirmed = co_await confirmIrreversible(
        l.pick(QStringLiteral("تراجع عن المصروف؟"), QStringLiteral("Annuler la dépense ?")), text);
    if (!self || !confirmed)
        co_return;
    try {
        co_await m_controller->undoExpense(expense.id());
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(friendlyError(error));
        co_return;
    }
    if (!self)
        co_return;
    co_await load();
    if (self)
        AppSnackbar::success(
            l.pick(QStringLiteral("حُذف نهائياً"), QStringLiteral("Supprimée définitivement")));
}

QCoro::Task<> ShopExpensesScreen::viewReceipt(QString url)
{
    co_await ReceiptViewer::show(url);
}
