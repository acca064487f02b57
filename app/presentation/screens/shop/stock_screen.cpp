/*
 * Shows the shop's stock as a filtered list that follows the controller. A change in the products,
 * the loading flag or the filter bar leads to rebuild(), which picks the spinner or the list page,
 * filters the products into m_shown and gives the list its row count. The list gets its tiles from
 * buildRow(), which indexes into m_shown. A tile's signals lead to the edit route or to
 * confirmDelete(). The screen never removes a row itself: rows change when the controller's
 * products do.
 */
#include "presentation/screens/shop/stock_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/auth/account_language.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/out_of_stock_screen.h"
#include "presentation/screens/shop/shop_back_button.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/screens/shop/stock_product_tile.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/product_filter_bar.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/pull_to_refresh.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/lazy_list.h"
#include "kit/navigate.h"
#include "kit/overlay.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kRemoveShoppingCart = 0xE928;
constexpr char16_t kAdd = 0xE145;
constexpr int kAddSize = 56;

} // namespace

ShopStockScreen::ShopStockScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_controller(session.shop()), m_nameLanguage(AccountLanguage::code())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("ShopStockScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::surface, PageParts::lists);
    const AppLocalizations &l = AppLocalizations::current();

    m_header = buildHeader(l);

    m_body = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3.5, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    // The order of insertion fixes the page numbers: 0 is the spinner and 1 the list. rebuild()
    // and isShowingSpinner() rely on them.
    m_body->addWidget(spinnerPage);

    m_body->addWidget(buildListPage(l));

    // The button is a child of the stack without being one of its pages, so it floats over
    // whichever page is current.
    m_add = new QPushButton(m_body);
    m_add->setObjectName(QStringLiteral("stockAdd"));
    m_add->setFixedSize(kAddSize, kAddSize);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setIcon(MaterialIcon::icon(kAdd, 28, AppTheme::ink(), AppTheme::inkFaint()));
    m_add->setIconSize(QSize(28, 28));
    m_add->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; }")
                             .arg(AppTheme::accent().name()));
    connect(m_add, &QPushButton::clicked, this,
            [] { kit::navigate(kit::Router::instance().toNamed(Routes::shopStockAdd), "add product"); });

    // No layout manages the add button, so its position is recomputed from the body's resize
    // events, which arrive through this filter.
    m_body->installEventFilter(this);
    m_nav = new ShopBottomNav(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_body, 1);
    column->addWidget(m_nav);

    m_controller->products.subscribe(this, [this] {
        refreshBadge();
        rebuild();
    });
    // The badge depends on the products alone, so a change of the loading flag only needs the list
    // redrawn.
    m_controller->loadingProducts.subscribe(this, [this] { rebuild(); });
    m_controller->want(ShopList::Products);
    // These two calls draw what the controller already holds, without waiting for its next change.
    refreshBadge();
    rebuild();
}

// The back header with the help mark and the out-of-stock button and its badge.
BackHeader *ShopStockScreen::buildHeader(const AppLocalizations &l)
{
    m_outButton = new IconButton(kRemoveShoppingCart, 24, AppTheme::ink(), QStringLiteral("stockOutButton"));
    m_outButton->setToolTip(Texts::outOfStockProducts(l));
    m_outButton->setFixedSize(40, 40);
    connect(m_outButton, &QToolButton::clicked, this,
            [this] { kit::spawn(openOutOfStock(), "out of stock"); });
    // The badge is a child of the button and sits in no layout; refreshBadge() sizes and places it
    // by hand.
    m_badge = new QLabel(m_outButton);
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setObjectName(QStringLiteral("stockOutBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; %3 padding: 0 4px;")
                               .arg(AppTheme::error().name(), AppTheme::white().name(),
                                    AppStyle::font(TextSize::tiny, TextWeight::bold)));
    // Mouse events skip the badge and reach the button beneath, so the covered corner stays part
    // of the click target.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    actionRow->addWidget(new HelpMark(QStringLiteral("shop_stock"), 20));
    actionRow->addWidget(m_outButton);
    return ShopBackButton::header(Texts::stock(l), {actions});
}

// The filter bar over the product list.
QWidget *ShopStockScreen::buildListPage(const AppLocalizations &l)
{
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The callback runs rebuild(), which applies m_query to the controller's products again.
    m_filter = new ProductFilterBar(m_query, [this] { rebuild(); });
    contentColumn->addWidget(m_filter);
    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("stockList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The bottom padding is 56 + 24 = 80 pixels. The add button takes 56 plus a 16-pixel margin,
    // 72 in all, so the last row can scroll clear of it with 8 pixels to spare.
    m_list->setPadding(QMargins(16, 8, 16, kAddSize + 24));
    m_list->setSpacing(10);
    m_list->setEstimatedRowHeight(96);
    m_list->setRowBuilder([this](int row) { return buildRow(row); });
    m_empty = new QLabel(Texts::noProducts(l));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setObjectName(QStringLiteral("stockEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_empty, TextSize::label, TextTone::inkFaint);
    m_list->setEmptyView(m_empty);
    // The refresh action captures a guarded pointer to the controller instead of the screen. Once
    // the controller is gone, a pull does nothing.
    QPointer<ShopController> controller = m_controller;
    m_refresh = new PullToRefresh(m_list, [controller]() -> QCoro::Task<> {
        if (controller)
            co_await controller->loadProducts();
    });
    contentColumn->addWidget(m_refresh, 1);
    return content;
}

ShopStockScreen::~ShopStockScreen() = default;

int ShopStockScreen::outOfStockCount(const QList<ProductModel> &products)
{
    int count = 0;
    for (const ProductModel &product : products) {
        // Negative stock counts as none left, and expired products are skipped. Unexpired stocks
        // of 0, 3 and -1 plus an expired 0 give a count of 2.
        if (product.stock() <= 0 && !product.isExpired(kit::Clock::current().now()))
            ++count;
    }
    return count;
}

bool ShopStockScreen::isShowingSpinner() const
{
    return m_body->currentIndex() == 0;
}

void ShopStockScreen::refreshBadge()
{
    // The count is taken over the controller's whole list, not m_shown, so searching or filtering
    // does not change the badge.
    m_badgeCount = outOfStockCount(m_controller->products());
    m_badge->setText(QString::number(m_badgeCount));
    m_badge->setVisible(m_badgeCount > 0);
    // This must follow setText(), because the width read next has to be that of the new number.
    m_badge->adjustSize();
    // A narrow number still gets 16 pixels, which with the 8-pixel radius makes a circle. A wider
    // one grows leftwards from the button's right edge: at 24 pixels in the 40-pixel button it
    // starts at x = 16.
    const int side = std::max(16, m_badge->width());
    m_badge->setGeometry(m_outButton->width() - side, 0, side, 16);
}

void ShopStockScreen::rebuild()
{
    // The spinner appears only when there is nothing to show yet; a reload over existing products
    // keeps the list in view. This early return leaves m_shown and the row count untouched.
    if (m_controller->loadingProducts() && m_controller->products().isEmpty()) {
        m_body->setCurrentIndex(0);
        m_add->raise();
        return;
    }
    m_body->setCurrentIndex(1);
    // Raised after the page is chosen, so that the button stays on top of the page just shown.
    m_add->raise();
    // m_shown must be replaced before the row count is set, because buildRow() reads it by index
    // and at() requires that index to be in range.
    m_shown = m_query.apply(m_controller->products(), m_nameLanguage);
    m_list->setRowCount(int(m_shown.size()));
}

QWidget *ShopStockScreen::buildRow(int row)
{
    auto *tile = new StockProductTile(m_shown.at(row), m_nameLanguage);
    connect(tile, &StockProductTile::editRequested, this, [](const ProductModel &product) {
        kit::navigate(kit::Router::instance().toNamed(Routes::shopStockEdit, QVariant::fromValue(product)),
                      "edit product");
    });
    connect(tile, &StockProductTile::deleteRequested, this,
            [this](const ProductModel &product) { kit::spawn(confirmDelete(product), "delete product"); });
    return tile;
}

bool ShopStockScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only observes the resize; the event is still passed on, so the stack lays out its
    // pages as usual.
    if (watched == m_body && event->type() == QEvent::Resize)
        placeAddButton();
    return QWidget::eventFilter(watched, event);
}

void ShopStockScreen::placeAddButton()
{
    // The button keeps 16 pixels from the bottom and from the trailing edge. In a body 400 pixels
    // wide, x is 400 - 56 - 16 = 328, or 16 when the layout runs right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? 16 : m_body->width() - kAddSize - 16;
    m_add->move(x, m_body->height() - kAddSize - 16);
    m_add->raise();
}

QCoro::Task<> ShopStockScreen::openOutOfStock()
{
    // The page builder captures this local pointer and not the screen, so running it again does
    // not depend on this widget.
    QPointer<ShopController> controller = m_controller;
    if (!controller)
        co_return;
    // Built again on a language switch, which happens only while the shop is signed in.
    co_await kit::Router::instance().push([controller] { return new OutOfStockScreen(*controller); });
}

QCoro::Task<> ShopStockScreen::confirmDelete(ProductModel product)
{
    // Taken before the first co_await, so that after each suspension the code can tell whether the
    // screen still exists.
    const kit::Guard self(this);
    const AppLocalizations &l = AppLocalizations::current();
    auto *card = new DialogCard(Texts::deleteProduct(l));
    auto *question = new QLabel(Texts::deleteProductConfirm(l));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    AppStyle::setText(question, TextSize::body, TextTone::inkMuted);
    card->addContent(question);
    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("deleteCancel"));
    connect(cancel, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, false); });
    QPushButton *confirm = card->addRaisedAction(Texts::deleteAction(l));
    confirm->setObjectName(QStringLiteral("deleteConfirm"));
    // The rule is appended to the button's existing style. Its id selector is more specific than a
    // plain QPushButton rule, so the error colours win.
    confirm->setStyleSheet(confirm->styleSheet() +
                           QStringLiteral("QPushButton#deleteConfirm { background: %1; color: %2; }")
                               .arg(AppTheme::error().name(), AppTheme::white().name()));
    connect(confirm, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, true); });
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    // A dialog closed without a value reads as false, so only an explicit confirmation goes on.
    // self is tested first because m_controller is a member and must not be read once the screen
    // is destroyed.
    if (!self || !answer.toBool() || !m_controller)
        co_return;
    try {
        co_await m_controller->deleteProduct(product.id());
    } catch (const std::exception &error) {
        // A failed delete is said, never hidden: the product stays in the list.
        if (self)
            AppSnackbar::error(friendlyError(error));
    }
}
