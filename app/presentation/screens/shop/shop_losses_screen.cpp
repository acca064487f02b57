#include "presentation/screens/shop/shop_losses_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "core/utils/friendly_error.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/collapsible_section.h"
#include "presentation/screens/shop/irreversible_confirm.h"
#include "presentation/screens/shop/loss_form_dialog.h"
#include "presentation/screens/shop/money_parts.h"
#include "presentation/screens/shop/out_of_stock_screen.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/lazy_list.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kArchive = 0xE149;
constexpr char16_t kInventory = 0xE1A1;
constexpr char16_t kAdd = 0xE145;
constexpr char16_t kRestore = 0xE8B3;
constexpr char16_t kDelete = 0xE872;
constexpr char16_t kEdit = 0xE3C9;
constexpr char16_t kImage = 0xE3F4;
constexpr int kPhoto = 48;

const QString kExpiry = QStringLiteral("expiry");

QString interfaceLanguage()
{
    return AppLocalizations::current().isFrench() ? QStringLiteral("fr") : QStringLiteral("ar");
}

QLabel *emptyText(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(AppTheme::inkFaint().name()));
    return label;
}

kit::LazyList *makeList(const QString &name)
{
    auto *list = new kit::LazyList;
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setPadding(QMargins(16, 4, 16, 16));
    list->setSpacing(10);
    list->setEstimatedRowHeight(80);
    return list;
}

QLabel *small(const QString &text, const QColor &colour, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(colour.name()));
    return label;
}

} // namespace

ShopLossesScreen::ShopLossesScreen(QWidget *parent) : QWidget(parent), m_controller(ShopController::to())
{
    setObjectName(QStringLiteral("ShopLossesScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ShopLossesScreen, #ShopLossesScreen QAbstractScrollArea,"
                                 " #ShopLossesScreen QAbstractScrollArea > QWidget { background: %1; }")
                      .arg(AppTheme::white().name()));
    const AppLocalizations &l = AppLocalizations::current();
    m_archiveToggle =
        MoneyParts::iconButton(kArchive, QStringLiteral("lossesArchiveToggle"), AppTheme::ink());
    connect(m_archiveToggle, &QToolButton::clicked, this, [this] { setShowArchived(!m_archived); });
    m_addButton = MoneyParts::iconButton(kAdd, QStringLiteral("lossesAdd"), AppTheme::ink());
    connect(m_addButton, &QToolButton::clicked, this, [this] { kit::spawn(add(), "loss add"); });
    m_header =
        new BackHeader(l.pick(QStringLiteral("خسائر المخزون"), QStringLiteral("Pertes de stock")),
                       {new HelpMark(QStringLiteral("shop_losses"), 20), m_archiveToggle, m_addButton});

    m_body = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3.5, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    m_body->addWidget(spinnerPage);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("lossesTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(l.pick(QStringLiteral("خسائر المخزون"), QStringLiteral("Pertes stock")));
    m_tabs->addTab(l.pick(QStringLiteral("منتهية الصلاحية"), QStringLiteral("Expirés")));
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 10px; font-size: 14px; color: %1;"
                       " border-bottom: 2px solid transparent; background: transparent; }"
                       " QTabBar::tab:selected { color: %2; font-weight: 700;"
                       " border-bottom: 2px solid %3; }")
            .arg(AppTheme::inkMuted().name(), AppTheme::ink().name(), AppTheme::accentStrong().name()));
    column->addWidget(m_tabs);
    // One filter for the screen's life: after a reload it still shows the range in force.
    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); });
    column->addWidget(m_filter);

    m_views = new QStackedWidget;
    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);

    auto *lossesPage = new QWidget;
    auto *lossesColumn = new QVBoxLayout(lossesPage);
    lossesColumn->setContentsMargins(0, 0, 0, 0);
    lossesColumn->setSpacing(8);
    auto *lossesTop = new QVBoxLayout;
    lossesTop->setContentsMargins(16, 0, 16, 0);
    lossesTop->setSpacing(8);
    m_lossesTotal = new QLabel;
    m_lossesTotal->setObjectName(QStringLiteral("lossesTotal"));
    lossesTop->addWidget(MoneyParts::banner(
        l.pick(QStringLiteral("إجمالي خسائر المخزون"), QStringLiteral("Total pertes stock")), m_lossesTotal,
        AppTheme::error(), QStringLiteral("lossesBanner")));
    m_breakdownBox = new QVBoxLayout;
    m_breakdownBox->setContentsMargins(0, 0, 0, 0);
    lossesTop->addLayout(m_breakdownBox);
    lossesColumn->addLayout(lossesTop);
    m_lossesStack = new QStackedWidget;
    m_lossesList = makeList(QStringLiteral("lossesList"));
    m_lossesList->setRowBuilder([this](int row) { return lossRow(m_shownLosses.at(row)); });
    m_pull = new PullToRefresh(m_lossesList, [this]() -> QCoro::Task<> { return load(); });
    m_lossesStack->addWidget(m_pull);
    m_lossesEmpty = emptyText(QStringLiteral("lossesEmpty"));
    m_lossesStack->addWidget(m_lossesEmpty);
    lossesColumn->addWidget(m_lossesStack, 1);
    m_views->addWidget(lossesPage);

    auto *expiredPage = new QWidget;
    auto *expiredColumn = new QVBoxLayout(expiredPage);
    expiredColumn->setContentsMargins(0, 0, 0, 0);
    expiredColumn->setSpacing(8);
    m_expiredTotal = new QLabel;
    m_expiredTotal->setObjectName(QStringLiteral("expiredTotal"));
    auto *expiredTop = new QVBoxLayout;
    expiredTop->setContentsMargins(16, 0, 16, 0);
    expiredTop->addWidget(MoneyParts::banner(
        l.pick(QStringLiteral("خسائر منتهية الصلاحية"), QStringLiteral("Pertes produits expirés")),
        m_expiredTotal, AppTheme::error(), QStringLiteral("expiredBanner")));
    expiredColumn->addLayout(expiredTop);
    m_expiredStack = new QStackedWidget;
    m_expiredList = makeList(QStringLiteral("expiredList"));
    m_expiredList->setRowBuilder([this](int row) {
        if (row < m_pending.size())
            return pendingExpiredCard(m_pending.at(row));
        return lossRow(m_shownExpiry.at(row - m_pending.size()));
    });
    m_expiredStack->addWidget(m_expiredList);
    m_expiredEmpty = emptyText(QStringLiteral("expiredEmpty"));
    m_expiredEmpty->setText(
        l.pick(QStringLiteral("لا توجد منتجات منتهية الصلاحية"), QStringLiteral("Aucun produit expiré")));
    m_expiredStack->addWidget(m_expiredEmpty);
    expiredColumn->addWidget(m_expiredStack, 1);
    m_views->addWidget(expiredPage);
    column->addWidget(m_views, 1);
    m_body->addWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body, 1);

    m_controller->products.subscribe(this, [this] { rebuildExpired(); });
    setShowArchived(false);
    kit::spawn(load(), "losses load");
}

ShopLossesScreen::~ShopLossesScreen() = default;

QList<LossModel> ShopLossesScreen::inPeriod(const QList<LossModel> &losses,
                                            const std::optional<DateRange> &range, bool expiry)
{
    QList<LossModel> kept;
    for (const LossModel &loss : losses) {
        if ((loss.reason() == kExpiry) == expiry && dateInRange(loss.lossDate(), range))
            kept.append(loss);
    }
    return kept;
}

QList<ProductModel> ShopLossesScreen::pendingExpired(const QList<ProductModel> &products,
                                                     const std::optional<DateRange> &range)
{
    QList<ProductModel> kept;
    for (const ProductModel &product : products) {
        if (!product.isExpired() || product.stock() <= 0)
            continue;
        if (range && !dateInRange(*product.expiryDate(), range))
            continue;
        kept.append(product);
    }
    return kept;
}

QList<QPair<QString, double>> ShopLossesScreen::sumsBy(const QList<LossModel> &losses, bool byReason)
{
    QList<QPair<QString, double>> sums;
    for (const LossModel &loss : losses) {
        const QString key = byReason ? loss.reason() : loss.productName();
        const double value = loss.quantity() * loss.costPrice();
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto &s) { return s.first == key; });
        if (it == sums.end())
            sums.append({key, value});
        else
            it->second += value;
    }
    std::stable_sort(sums.begin(), sums.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    return sums;
}

void ShopLossesScreen::setShowArchived(bool archived)
{
    const AppLocalizations &l = AppLocalizations::current();
    m_archived = archived;
    m_archiveToggle->setIcon(
        MaterialIcon::icon(archived ? kInventory : kArchive, 22, AppTheme::ink(), AppTheme::inkFaint()));
    m_archiveToggle->setToolTip(
        archived ? l.pick(QStringLiteral("النشطة"), QStringLiteral("Actives"))
                 : l.pick(QStringLiteral("السجلات (المؤرشفة)"), QStringLiteral("Archives")));
    rebuild();
}

void ShopLossesScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    rebuild();
}

void ShopLossesScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_body->setCurrentIndex(loading ? 0 : 1);
}

QCoro::Task<> ShopLossesScreen::load()
{
    QPointer<ShopLossesScreen> self(this);
    setLoading(true);
    try {
        QList<LossModel> loaded = co_await m_controller->loadLosses();
        if (!self)
            co_return;
        m_losses = std::move(loaded);
    } catch (const std::exception &) {
        // The losses loaded before stay; nothing is said.
    }
    if (!self)
        co_return;
    rebuild();
    setLoading(false);
}

void ShopLossesScreen::rebuild()
{
    const AppLocalizations &l = AppLocalizations::current();
    const QList<LossModel> period = inPeriod(m_losses, m_range, false);
    m_shownLosses.clear();
    double total = 0;
    for (const LossModel &loss : period) {
        total += loss.quantity() * loss.costPrice();
        if (loss.isArchived() == m_archived)
            m_shownLosses.append(loss);
    }
    m_lossesTotal->setText(Fmt::money(total));

    const bool wasOpen = m_breakdown && m_breakdown->isOpen();
    delete m_breakdown;
    m_breakdown = nullptr;
    if (!period.isEmpty()) {
        m_breakdown = new CollapsibleSection(
            l.pick(QStringLiteral("تحليل الخسائر"), QStringLiteral("Analyse des pertes")));
        m_breakdown->setObjectName(QStringLiteral("lossesBreakdown"));
        m_breakdown->addHeading(l.pick(QStringLiteral("حسب السبب"), QStringLiteral("Par raison")));
        for (const auto &[reason, sum] : sumsBy(period, true))
            m_breakdown->addRow(LossFormDialog::reasonLabel(reason), Fmt::money(sum),
                                QStringLiteral("lossReasonLine"));
        m_breakdown->addHeading(
            l.pick(QStringLiteral("أكثر المنتجات خسارة"), QStringLiteral("Top produits")));
        const auto products = sumsBy(period, false);
        for (qsizetype i = 0; i < std::min<qsizetype>(5, products.size()); ++i)
            m_breakdown->addRow(products[i].first, Fmt::money(products[i].second),
                                QStringLiteral("lossProductLine"));
        m_breakdown->setOpen(wasOpen);
        m_breakdownBox->addWidget(m_breakdown);
    }
    m_lossesEmpty->setText(
        m_archived ? l.pick(QStringLiteral("لا خسائر مؤرشفة"), QStringLiteral("Aucune perte archivée"))
                   : l.pick(QStringLiteral("لا توجد خسائر"), QStringLiteral("Aucune perte")));
    m_lossesStack->setCurrentIndex(m_shownLosses.isEmpty() ? 1 : 0);
    m_lossesList->setRowCount(int(m_shownLosses.size()));
    m_lossesList->reload();
    rebuildExpired();
}

void ShopLossesScreen::rebuildExpired()
{
    if (!m_controller)
        return;
    m_pending = pendingExpired(m_controller->products(), m_range);
    const QList<LossModel> expiry = inPeriod(m_losses, m_range, true);
    double total = 0;
    for (const ProductModel &product : m_pending)
        total += product.stock() * product.capitalCost();
    m_shownExpiry.clear();
    for (const LossModel &loss : expiry) {
        total += loss.quantity() * loss.costPrice();
        if (loss.isArchived() == m_archived)
            m_shownExpiry.append(loss);
    }
    m_expiredTotal->setText(Fmt::money(total));
    const int rows = int(m_pending.size() + m_shownExpiry.size());
    m_expiredStack->setCurrentIndex(rows == 0 ? 1 : 0);
    m_expiredList->setRowCount(rows);
    m_expiredList->reload();
}

QWidget *ShopLossesScreen::lossRow(const LossModel &loss)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("lossRow"));
    card->setStyleSheet(
        QStringLiteral("#lossRow { background: %1; border-radius: 12px; }").arg(AppTheme::surface().name()));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 6, 10);
    line->setSpacing(6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ClampedLabel(loss.productName(), 1);
    name->setObjectName(QStringLiteral("lossRowName"));
    name->setStyleSheet(
        QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    texts->addWidget(name);
    texts->addWidget(small(trimNum(loss.quantity()) + QStringLiteral(" · ") +
                               LossFormDialog::reasonLabel(loss.reason()) + QStringLiteral(" · ") +
                               OutOfStockScreen::dayText(loss.lossDate()),
                           AppTheme::inkMuted(), QStringLiteral("lossRowDetail")));
    line->addLayout(texts, 1);
    auto *value = new QLabel(QStringLiteral("-") + MoneyParts::wholeUm(loss.quantity() * loss.costPrice()));
    value->setObjectName(QStringLiteral("lossRowValue"));
    value->setStyleSheet(
        QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(AppTheme::error().name()));
    line->addWidget(value);
    QToolButton *archive = MoneyParts::iconButton(loss.isArchived() ? kRestore : kArchive,
                                                  QStringLiteral("lossRowArchive"), AppTheme::warning());
    archive->setToolTip(loss.isArchived() ? l.pick(QStringLiteral("استرجاع"), QStringLiteral("Restaurer"))
                                          : l.pick(QStringLiteral("أرشفة"), QStringLiteral("Archiver")));
    connect(archive, &QToolButton::clicked, this,
            [this, loss] { kit::spawn(archiveLoss(loss), "loss archive"); });
    line->addWidget(archive);
    QToolButton *cancel = MoneyParts::iconButton(kDelete, QStringLiteral("lossRowUndo"), AppTheme::error());
    cancel->setToolTip(l.pick(QStringLiteral("تراجع (حذف نهائي)"), QStringLiteral("Annuler (supprimer)")));
    connect(cancel, &QToolButton::clicked, this, [this, loss] { kit::spawn(undoLoss(loss), "loss undo"); });
    line->addWidget(cancel);
    return card;
}

QWidget *ShopLossesScreen::pendingExpiredCard(const ProductModel &product)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("pendingExpiredCard"));
    card->setStyleSheet(QStringLiteral("#pendingExpiredCard { background: %1; border-radius: 12px; }")
                            .arg(AppTheme::surface().name()));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    auto *photoBox = new QWidget;
    photoBox->setFixedSize(kPhoto, kPhoto);
    auto *placeholder = new QLabel(photoBox);
    placeholder->setObjectName(QStringLiteral("pendingPlaceholder"));
    placeholder->setGeometry(0, 0, kPhoto, kPhoto);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setPixmap(MaterialIcon::pixmap(kImage, 22, AppTheme::inkFaint()));
    placeholder->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::outline().name()));
    const QString url = product.photoUrl().value_or(QString());
    if (!url.isEmpty()) {
        auto *photo = new NetworkImage(photoBox);
        photo->setGeometry(0, 0, kPhoto, kPhoto);
        photo->setCornerRadius(8);
        photo->setUrl(url);
        connect(photo, &NetworkImage::stateChanged, placeholder, [placeholder](NetworkImage::State state) {
            placeholder->setVisible(state != NetworkImage::State::Loaded);
        });
    }
    line->addWidget(photoBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *name = new ClampedLabel(product.localName(interfaceLanguage()), 1);
    name->setObjectName(QStringLiteral("pendingName"));
    name->setStyleSheet(
        QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    texts->addWidget(name);
    texts->addWidget(small(l.pick(QStringLiteral("انتهت بتاريخ"), QStringLiteral("Expiré le")) +
                               QStringLiteral(": ") + OutOfStockScreen::dayText(product.expiryDate()),
                           AppTheme::error(), QStringLiteral("pendingExpiry")));
    texts->addWidget(small(l.pick(QStringLiteral("المخزون"), QStringLiteral("Stock")) + QStringLiteral(": ") +
                               formatQty(product.unitType(), l, product.stock()) + QStringLiteral(" · ") +
                               l.pick(QStringLiteral("قيمة الخسارة"), QStringLiteral("Valeur")) +
                               QStringLiteral(": ") + Fmt::money(product.stock() * product.capitalCost()),
                           AppTheme::inkMuted(), QStringLiteral("pendingStock")));
    auto *edit =
        new QPushButton(l.pick(QStringLiteral("تعديل المنتج"), QStringLiteral("Modifier le produit")));
    edit->setObjectName(QStringLiteral("pendingEdit"));
    edit->setCursor(Qt::PointingHandCursor);
    edit->setIcon(MaterialIcon::icon(kEdit, 16, AppTheme::ink(), AppTheme::inkFaint()));
    edit->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: 1px solid %1;"
                       " border-radius: 8px; padding: 5px 12px; font-size: 13px; color: %2; }")
            .arg(AppTheme::outline().name(), AppTheme::ink().name()));
    connect(edit, &QPushButton::clicked, this, [product] {
        kit::spawn(
            [](ProductModel p) -> QCoro::Task<> {
                co_await kit::Router::instance().toNamed(QStringLiteral("/shop/stock/edit"),
                                                         QVariant::fromValue(p));
            }(product),
            "edit expired product");
    });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(edit);
    buttonRow->addStretch(1);
    texts->addLayout(buttonRow);
    line->addLayout(texts, 1);
    return card;
}

QCoro::Task<> ShopLossesScreen::add()
{
    QPointer<ShopLossesScreen> self(this);
    const bool recorded = co_await LossFormDialog::open();
    if (!self || !recorded)
        co_return;
    AppSnackbar::success(
        AppLocalizations::current().pick(QStringLiteral("تم بنجاح"), QStringLiteral("Succès")));
    co_await load();
}

QCoro::Task<> ShopLossesScreen::archiveLoss(LossModel loss)
{
    QPointer<ShopLossesScreen> self(this);
    const bool archiving = !loss.isArchived();
    try {
        co_await m_controller->archiveLoss(loss.id(), archiving);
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

QCoro::Task<> ShopLossesScreen::undoLoss(LossModel loss)
{
    QPointer<ShopLossesScreen> self(this);
    const AppLocalizations &l = AppLocalizations::current();
    const QString quantity = trimNum(loss.quantity());
    const QString text = l.pick(
        QStringLiteral("سيُحذف \"") + loss.productName() +
            QStringLiteral("\" نهائياً من القائمة ومن جميع التقارير، وستُعاد الكمية (") + quantity +
            QStringLiteral(") إلى المخزون. لا يمكن التراجع عن هذا الإجراء."),
        QStringLiteral("« ") + loss.productName() +
            QStringLiteral(
                " » sera supprimée définitivement de la liste et de tous les rapports, et la quantité (") +
            quantity + QStringLiteral(") sera rendue au stock. Action irréversible."));
    const bool confirmed = co_await confirmIrreversible(
        l.pick(QStringLiteral("تراجع عن الخسارة؟"), QStringLiteral("Annuler la perte ?")), text);
    if (!self || !confirmed)
        co_return;
    try {
        co_await m_controller->undoLoss(loss.id());
        if (!self)
            co_return;
        co_await load();
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(friendlyError(error));
        co_return;
    }
    if (self)
        AppSnackbar::success(
            l.pick(QStringLiteral("حُذفت وأُعيد المخزون"), QStringLiteral("Supprimée, stock restauré")));
}
