/*
 * Presents stock losses in two tabs that share one period filter, one archive switch and one set
 * of figures. The first tab lists paged loss records; the second puts products past their date,
 * worked out from the controller's product list, ahead of the paged expiry losses. fetch() starts
 * the figures and both first pages together, and each answer calls rebuild(), which refreshes both
 * tabs. A change in the products takes a shorter path through rebuildExpired() alone. Adding,
 * archiving and deleting go through dialogs and helpers of the base screen.
 */
#include "presentation/screens/shop/shop_losses_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "data/models/pending_expiry.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/collapsible_section.h"
#include "presentation/screens/shop/loss_form_dialog.h"
#include "presentation/screens/shop/money_parts.h"
#include "presentation/screens/shop/product_photo_box.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/clock.h"
#include "kit/guard.h"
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
constexpr char16_t kRestore = 0xE8B3;
constexpr char16_t kDelete = 0xE872;
constexpr char16_t kEdit = 0xE3C9;

const QString kExpiry = QStringLiteral("expiry");

QString interfaceLanguage()
{
    return AppLocalizations::current().localeName();
}

// The loss at cost price: 3 units that cost 2.50 each give 7.50.
Decimal lossValue(const LossModel &loss)
{
    return loss.quantity() * loss.costPrice();
}

QLabel *small(const QString &text, const QColor &colour, const QString &name)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setStyleSheet(AppStyle::text(TextSize::small, colour));
    return label;
}

} // namespace

// The session must have a shop, as its pointer is dereferenced here. The add action captures this
// before the derived members exist, so it must not run until construction has finished.
ShopLossesScreen::ShopLossesScreen(Session &session, QWidget *parent)
    : MoneyRecordsScreen(*session.shop(),
                         {QStringLiteral("ShopLossesScreen"), QStringLiteral("losses"),
                          QStringLiteral("shop_losses"), Texts::stockLosses(AppLocalizations::current()),
                          Texts::stockLosses(AppLocalizations::current()), kInventory,
                          [this] { kit::spawn(add(), "loss add"); }},
                         parent)
{
    const AppLocalizations &l = AppLocalizations::current();
    column()->addWidget(buildTabs(l));
    column()->addWidget(dateFilter());

    m_views = new QStackedWidget;
    // The tab index is used directly as the page index, so pages must be added in the order of the
    // tabs. buildTabs() has to run before this line because it creates m_tabs. Both sides start at
    // index 0, so no first signal is needed.
    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);
    m_views->addWidget(buildLossesPage(l));
    m_views->addWidget(buildExpiredPage(l));
    column()->addWidget(m_views, 1);

    // Subscribed only after both pages are built, since rebuildExpired() writes to their widgets.
    // Clearing m_pendingFor forces the expired products to be worked out again even though the
    // period is the same.
    m_controller->products.subscribe(this, [this] {
        m_pendingFor.reset();
        rebuildExpired();
    });
    // The expired tab lists the products past their date.
    m_controller->want(ShopList::Products);
    setShowArchived(false);
    kit::spawn(load(), "losses load");
}

QTabBar *ShopLossesScreen::buildTabs(const AppLocalizations &l)
{
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("lossesTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(Texts::stockLossesShort(l));
    m_tabs->addTab(Texts::expired(l));
    // The font text in %1 has to end with its own semicolon, because the colour follows it
    // directly. Unselected tabs carry a transparent border of the same 2px as the selected one, so
    // the text does not move when the selection changes.
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px; %1 color: %2;"
                                         " border-bottom: 2px solid transparent; background: transparent; }"
                                         " QTabBar::tab:selected { color: %3; font-weight: 700;"
                                         " border-bottom: 2px solid %4; }")
                              .arg(AppStyle::font(TextSize::body), AppTheme::inkMuted().name(),
                                   AppTheme::ink().name(), AppTheme::accentStrong().name()));
    return m_tabs;
}

QWidget *ShopLossesScreen::buildLossesPage(const AppLocalizations &l)
{
    auto *lossesPage = new QWidget;
    auto *lossesColumn = new QVBoxLayout(lossesPage);
    lossesColumn->setContentsMargins(0, 0, 0, 0);
    lossesColumn->setSpacing(8);
    m_lossesTotal = new QLabel;
    m_lossesTotal->setTextFormat(Qt::PlainText);
    m_lossesTotal->setObjectName(QStringLiteral("lossesTotal"));
    lossesColumn->addLayout(bannerBlock(Texts::stockLossesTotal(l), m_lossesTotal, AppTheme::error(),
                                        QStringLiteral("lossesBanner")));
    m_lossesList = makeList(QStringLiteral("lossesList"), 80);
    m_lossesList->setRowBuilder([this](int row) -> QWidget * {
        // A row outside the loaded losses gets a blank widget instead of reading past the rows.
        if (row < 0 || row >= m_lossPages.rows().size())
            return new QWidget;
        return lossRow(m_lossPages.rows().at(row));
    });
    readMoreAtEnd(m_lossesList, &m_lossPages);
    // Pulling here reloads the whole screen, and fetch() reads the expiry pages too, so the second
    // tab is refreshed with it.
    m_pull = new PullToRefresh(m_lossesList, [this]() -> QCoro::Task<> { return load(); });
    m_lossesEmpty = makeEmptyLabel(QStringLiteral("lossesEmpty"));
    m_lossesStack = listStack(m_pull, m_lossesEmpty);
    lossesColumn->addWidget(m_lossesStack, 1);
    return lossesPage;
}

// Builds the tab whose single list joins two sources: m_pending, held in full, and m_expiryPages,
// which grows as the user scrolls. Just the second is given to readMoreAtEnd().
QWidget *ShopLossesScreen::buildExpiredPage(const AppLocalizations &l)
{
    auto *expiredPage = new QWidget;
    auto *expiredColumn = new QVBoxLayout(expiredPage);
    expiredColumn->setContentsMargins(0, 0, 0, 0);
    expiredColumn->setSpacing(8);
    m_expiredTotal = new QLabel;
    m_expiredTotal->setTextFormat(Qt::PlainText);
    m_expiredTotal->setObjectName(QStringLiteral("expiredTotal"));
    auto *expiredTop = new QVBoxLayout;
    expiredTop->setContentsMargins(16, 0, 16, 0);
    expiredTop->addWidget(MoneyParts::banner(Texts::expiredProductLosses(l), m_expiredTotal,
                                             AppTheme::error(), QStringLiteral("expiredBanner")));
    expiredColumn->addLayout(expiredTop);
    m_expiredList = makeList(QStringLiteral("expiredList"), 80);
    m_expiredList->setRowBuilder([this](int row) {
        // Pending products take the first rows. A change to this order or to the offset below must
        // be matched by the row count in rebuildExpired().
        if (row < m_pending.size())
            return pendingExpiredCard(m_pending.at(row));
        // Turns the list row into an index among the recorded losses: with 3 pending products, row
        // 3 is record 0 and row 4 is record 1.
        const qsizetype at = row - m_pending.size();
        if (at < 0 || at >= m_expiryPages.rows().size())
            return new QWidget;
        return lossRow(m_expiryPages.rows().at(at));
    });
    readMoreAtEnd(m_expiredList, &m_expiryPages);
    m_expiredEmpty = makeEmptyLabel(QStringLiteral("expiredEmpty"));
    // Set once here, since this wording does not depend on the archive switch; the losses tab's
    // label does and is set in rebuild().
    m_expiredEmpty->setText(Texts::noExpiredProducts(l));
    m_expiredStack = listStack(m_expiredList, m_expiredEmpty);
    expiredColumn->addWidget(m_expiredStack, 1);
    return expiredPage;
}

ShopLossesScreen::~ShopLossesScreen() = default;

// With sums false the figures are left alone and just the two lists are read. QCoro tasks begin
// when made, so the reads overlap and may land in any order.
QCoro::Task<> ShopLossesScreen::fetch(bool sums, bool keep)
{
    std::vector<QCoro::Task<>> reads;
    if (sums)
        reads.push_back(readSums());
    // The flag and the page set belong together: false fills the losses tab and true the expired
    // tab. Swapping one without the other would put records under the wrong tab.
    reads.push_back(readFirstPage(&m_lossPages, false, keep));
    reads.push_back(readFirstPage(&m_expiryPages, true, keep));
    co_await roles::awaitAll(std::move(reads));
}

QCoro::Task<> ShopLossesScreen::readSums()
{
    const kit::Guard self(this);
    // Marks this read as the newest. When a read for an earlier period answers after one for a
    // later period, its ticket is no longer the latest and its figures are dropped.
    const quint64 ticket = m_sumsLoad.start();
    // A new period's figures are unknown until read: the old ones would be wrong.
    if (m_sums && !isLoading())
        m_sums.reset();
    LossSums sums = co_await m_controller->loadLossSums(m_range);
    if (self && m_sumsLoad.isLatest(ticket)) {
        m_sums = std::move(sums);
        rebuild();
    }
}

// Serves both lists; pages points at a member of this screen, so the guard is checked before
// anything is drawn after the wait.
QCoro::Task<> ShopLossesScreen::readFirstPage(RecordPages<LossModel> *pages, bool expiry, bool keep)
{
    QPointer<ShopController> controller = m_controller;
    // Copied for the loader, so that later changes to the filter or the archive switch do not
    // alter the query it was made for.
    const std::optional<DateRange> range = m_range;
    const bool archived = m_archived;
    const kit::Guard self(this);
    const bool landed = co_await pages->readFirst(
        this,
        [controller, range, expiry, archived](std::optional<PageCursor> after) {
            return controller->loadLosses(range, expiry, archived, after);
        },
        keep);
    // Shown as it lands: a list must never hold more rows than its pages.
    if (landed && self)
        rebuild();
}

void ShopLossesScreen::rebuild()
{
    const AppLocalizations &l = AppLocalizations::current();
    // Blank while the figures are unknown, so that a missing answer is not taken for a total of
    // zero.
    m_lossesTotal->setText(m_sums ? Fmt::money(m_sums->total) : QString());

    CollapsibleSection *section = nullptr;
    // The reasons decide for the whole section: without any, the top products are left out too and
    // setBreakdown() receives null.
    if (m_sums && !m_sums->reasons.isEmpty()) {
        section = new CollapsibleSection(Texts::lossAnalysis(l));
        section->setObjectName(QStringLiteral("lossesBreakdown"));
        section->addHeading(Texts::byReason(l));
        for (const auto &[reason, sum] : m_sums->reasons)
            section->addRow(LossFormDialog::reasonLabel(reason), Fmt::money(sum),
                            QStringLiteral("lossReasonLine"));
        section->addHeading(Texts::topProducts(l));
        for (const auto &[name, sum] : m_sums->products)
            section->addRow(name, Fmt::money(sum), QStringLiteral("lossProductLine"));
    }
    setBreakdown(section);
    const QList<LossModel> &shown = m_lossPages.rows();
    m_lossesEmpty->setText(m_archived ? Texts::noArchivedLosses(l) : Texts::noLosses(l));
    // Index 1 is the empty label. It is held back while the first page is being read, so that "no
    // losses" does not appear before the answer is known.
    m_lossesStack->setCurrentIndex(shown.isEmpty() && !m_lossPages.readingFirst() ? 1 : 0);
    m_lossesList->setRowCount(int(shown.size()));
    // The expired tab depends on the same figures and on its own pages, and either may be what has
    // just landed.
    rebuildExpired();
}

// Can run from rebuild() or straight from a product change, so it relies on nothing rebuild() has
// prepared. The tab's total adds two parts: 40 for pending products and 60 of recorded expiry
// losses show as 100.
void ShopLossesScreen::rebuildExpired()
{
    // The controller can be gone while the screen still exists; the tab then keeps what it last
    // showed.
    if (!m_controller)
        return;
    // Worked out again only when the products or the period changed, not for every page that lands.
    if (!m_pendingFor || *m_pendingFor != m_range) {
        // The clock is read only here, so a product whose date passes while the screen is open
        // appears after the next change of products or period. The archive switch plays no part:
        // pending products are listed on both sides.
        m_pending = pendingExpired(m_controller->products(), m_range, kit::Clock::current().now());
        // This is an optional around an optional. An empty outer value means the list is out of
        // date, while an empty inner one is a valid key meaning that no period is set.
        m_pendingFor = m_range;
    }
    // Without the period's figures the total would leave the recorded expiry losses out.
    m_expiredTotal->setText(m_sums ? Fmt::money(pendingExpiryTotal(m_pending) + m_sums->expiryTotal)
                                   : QString());
    // Must equal what the row builder can serve: 3 pending products and 20 recorded losses make 23
    // rows, the last of them record 19.
    const int rows = int(m_pending.size() + m_expiryPages.rows().size());
    m_expiredStack->setCurrentIndex(rows == 0 && !m_expiryPages.readingFirst() ? 1 : 0);
    m_expiredList->setRowCount(rows);
}

// Shared by both lists, so a recorded expiry loss offers the same actions as any other loss. The
// handlers capture the loss by value because the reference points into page rows that a reload may
// replace.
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
    AppStyle::setText(name, TextSize::body, TextWeight::bold, TextTone::ink);
    texts->addWidget(name);
    // Joins quantity, reason and day with dots, so a quantity of 3 begins the line as "3 · ".
    texts->addWidget(small(trimNum(loss.quantity()) + QStringLiteral(" · ") +
                               LossFormDialog::reasonLabel(loss.reason()) + QStringLiteral(" · ") +
                               Fmt::storedDay(loss.lossDate()),
                           AppTheme::inkMuted(), QStringLiteral("lossRowDetail")));
    line->addLayout(texts, 1);
    // The sign is plain text placed before the formatted amount, which presumes that quantity
    // times cost is not negative.
    auto *value = new QLabel(QStringLiteral("-") + Fmt::wholeMoney(lossValue(loss)));
    value->setTextFormat(Qt::PlainText);
    value->setObjectName(QStringLiteral("lossRowValue"));
    AppStyle::setText(value, TextSize::body, TextWeight::bold, TextTone::error);
    line->addWidget(value);
    // Icon and tooltip both follow isArchived(), the flag that archiveLoss() inverts, so what the
    // button shows is what it will do.
    QToolButton *archive = new IconButton(loss.isArchived() ? kRestore : kArchive, 22, AppTheme::warning(),
                                          QStringLiteral("lossRowArchive"));
    archive->setToolTip(loss.isArchived() ? Texts::restore(l) : Texts::archive(l));
    connect(archive, &QToolButton::clicked, this,
            [this, loss] { kit::spawn(archiveLoss(loss), "loss archive"); });
    line->addWidget(archive);
    QToolButton *cancel = new IconButton(kDelete, 22, AppTheme::error(), QStringLiteral("lossRowUndo"));
    cancel->setToolTip(Texts::cancelAndDelete(l));
    connect(cancel, &QToolButton::clicked, this, [this, loss] { kit::spawn(undoLoss(loss), "loss undo"); });
    line->addWidget(cancel);
    return card;
}

// Shows a product, not a loss record, so there is nothing to archive or undo; the one action leads
// to the product's edit screen.
QWidget *ShopLossesScreen::pendingExpiredCard(const ProductModel &product)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("pendingExpiredCard"));
    AppStyle::setBox(card, BoxFill::surface, 12);
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    line->addWidget(
        productPhotoBox(product.photoUrl().value_or(QString()), QStringLiteral("pendingPlaceholder")), 0,
        Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *name = new ClampedLabel(product.localName(interfaceLanguage()), 1);
    name->setObjectName(QStringLiteral("pendingName"));
    AppStyle::setText(name, TextSize::body, TextWeight::bold, TextTone::ink);
    texts->addWidget(name);
    texts->addWidget(small(Texts::expiredOn(l) + QStringLiteral(": ") + Fmt::storedDay(product.expiryDate()),
                           AppTheme::error(), QStringLiteral("pendingExpiry")));
    texts->addWidget(small(Texts::stock(l) + QStringLiteral(": ") +
                               formatQty(product.unitType(), l, product.stock()) + QStringLiteral(" · ") +
                               Texts::value(l) + QStringLiteral(": ") +
                               Fmt::money(pendingExpiryValue(product)),
                           AppTheme::inkMuted(), QStringLiteral("pendingStock")));
    auto *edit = new QPushButton(Texts::editProduct(l));
    edit->setObjectName(QStringLiteral("pendingEdit"));
    edit->setCursor(Qt::PointingHandCursor);
    edit->setIcon(MaterialIcon::icon(kEdit, 16, AppTheme::ink(), AppTheme::inkFaint()));
    edit->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: 1px solid %1;"
                       " border-radius: 8px; padding: 5px 12px; %2 }")
            .arg(AppTheme::outline().name(), AppStyle::text(TextSize::note, AppTheme::ink())));
    // The inner coroutine captures nothing and takes the product as a parameter on purpose.
    // Parameters are copied into the coroutine's frame and survive its suspension, whereas
    // captures would stay in the temporary lambda, which is destroyed while the route is still
    // open.
    connect(edit, &QPushButton::clicked, this, [product] {
        kit::spawn(
            [](ProductModel p) -> QCoro::Task<> {
                co_await kit::Router::instance().toNamed(Routes::shopStockEdit, QVariant::fromValue(p));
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

// Does nothing once the controller is gone, as the form needs it to save the loss.
QCoro::Task<> ShopLossesScreen::add()
{
    if (!m_controller)
        co_return;
    co_await reloadWhenSaved(LossFormDialog::open(*m_controller));
}

// Archives an active loss and restores an archived one. The task comes from archiveRecord(), and
// the id and direction are captured by value because the parameter does not outlive this call.
QCoro::Task<> ShopLossesScreen::archiveLoss(LossModel loss)
{
    const bool archiving = !loss.isArchived();
    return archiveRecord(archiving, [controller = m_controller, id = loss.id(), archiving] {
        return controller->archiveLoss(id, archiving);
    });
}

QCoro::Task<> ShopLossesScreen::undoLoss(LossModel loss)
{
    const AppLocalizations &l = AppLocalizations::current();
    const QString quantity = trimNum(loss.quantity());
    // Both values go into one arg() call, which replaces the markers in a single pass; with
    // chained calls a "%2" inside a product name would be filled with the quantity.
    const QString text = Texts::cancelLossWarning(l).arg(loss.productName(), quantity);
    // The closure holds only the controller pointer and the id, so it does not depend on the loss
    // parameter, which is gone once this function returns.
    return undoRecord(
        Texts::cancelLossConfirm(l), text,
        [controller = m_controller, id = loss.id()] { return controller->undoLoss(id); },
        Texts::deletedStockRestored(l));
}
