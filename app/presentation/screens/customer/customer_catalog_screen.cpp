/*
 * Shows the active shop's products two to a row, under the shop's card, and puts them in the cart.
 * Changes in the controller or the filter lead to rebuild, which stores the filtered and ordered
 * products in m_products and tells the list how many rows there are. The list then asks buildRow
 * for the rows it needs. Both methods count the shop card as row 0 when a shop is active, so they
 * must agree on that offset. A card's add signal ends in _addToCart, and the cart's own change
 * updates the badge.
 */
#include "presentation/screens/customer/customer_catalog_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/auth/account_language.h"
#include "presentation/controllers/customer/customer_cart.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/catalog_product_card.h"
#include "presentation/screens/customer/catalog_shop_header.h"
#include "presentation/screens/shared/stock_left_text.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/product_filter_bar.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kChatIcon = 0xE0CB;
constexpr char16_t kCartIcon = 0xE8CC;
constexpr int kBadgeSize = 18;

// Two cells of the grid; its height follows its width so that each cell is 0.6 as wide as high.
class GridRow : public QWidget
{
public:
    GridRow()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(CustomerCatalogScreen::gridSpacing);
    }
    // The cast relies on the constructor having installed a QHBoxLayout. Each cell has stretch 1,
    // so two cells share the width equally.
    void addCell(QWidget *cell) { static_cast<QHBoxLayout *>(layout())->addWidget(cell, 1); }
    // Stands in for the missing second card with the same stretch factor, so the last card of an
    // odd list does not spread over the whole row.
    void addGap() { static_cast<QHBoxLayout *>(layout())->addStretch(1); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The spacing between the two cells is taken off before halving. At an aspect of 0.6, a
        // cell 180 wide makes the row 300 high.
        const double cell = (width - CustomerCatalogScreen::gridSpacing) / 2.0;
        return int(cell / CustomerCatalogScreen::cellAspect);
    }
    // 456 is 480 less the 12 pixels that the list pads on each side.
    QSize sizeHint() const override { return {480, heightForWidth(456)}; }
};

QToolButton *barButton(const QString &name, char16_t icon)
{
    auto *button = new IconButton(icon, 24, AppTheme::ink(), name);
    // The cart badge is placed against this width of 40, so the two must change together.
    button->setFixedSize(40, 40);
    return button;
}

} // namespace

CustomerCatalogScreen::CustomerCatalogScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerCatalogScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::surface, PageParts::lists);
    m_language = AccountLanguage::code();

    // Creates m_chat, m_cart and m_badge, which refreshTitle and refreshBadge use further down.
    QWidget *actions = buildActions();
    m_header = new BackHeader(QString(), {actions}, this);

    m_body = new QStackedWidget(this);
    m_spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(36, 3.5, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    m_body->addWidget(m_spinnerPage);
    m_body->addWidget(buildContent());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_body, 1);

    m_controller->catalog.subscribe(this, [this] { rebuild(); });
    // Loading only matters while there is nothing to show: the spinner comes and goes.
    m_controller->isLoading.subscribe(this, [this] {
        // With products already on screen, a reload leaves them in place instead of rebuilding the
        // list at each change of the flag.
        if (m_controller->catalog().isEmpty())
            rebuild();
    });
    m_controller->activeShop.subscribe(this, [this] {
        refreshTitle();
        rebuild();
    });
    // Memberships affect only the shop card, so row 0 alone is built again to renew its figures
    // and the product rows stay.
    m_controller->memberships.subscribe(this, [this] {
        if (hasHeaderRow())
            m_list->reloadRow(0);
    });
    m_controller->cart.subscribe(this, [this] { refreshBadge(); });
    refreshTitle();
    refreshBadge();
    rebuild();
    // Started after the subscriptions and the first rebuild, so that what the load changes in the
    // controller reaches the screen. Without an active shop nothing is loaded.
    if (const std::optional<ShopModel> &shop = m_controller->activeShop())
        kit::spawn(m_controller->loadCatalog(shop->id()), "catalogue load");
}

QWidget *CustomerCatalogScreen::buildActions()
{
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    actionRow->addWidget(new HelpMark(QStringLiteral("customer_catalog"), 20));
    m_chat = barButton(QStringLiteral("catalogChat"), kChatIcon);
    connect(m_chat, &QToolButton::clicked, this, [this] {
        // Looked up at each press, so the chat opens with the shop that is active then and not the
        // one the screen started with.
        const std::optional<ShopModel> &shop = m_controller->activeShop();
        if (!shop)
            return;
        kit::navigate(kit::Router::instance().toNamed(
                          Routes::customerMessagesChat,
                          QVariant::fromValue(CustomerChatArgs{shop->id(), shop->shopName()})),
                      "catalogue chat");
    });
    actionRow->addWidget(m_chat);
    m_cart = barButton(QStringLiteral("catalogCart"), kCartIcon);
    connect(m_cart, &QToolButton::clicked, this,
            [] { kit::navigate(kit::Router::instance().toNamed(Routes::customerCart), "catalogue cart"); });
    // A child of the cart button and in no layout, so it lies over the icon and has to be placed
    // by hand.
    m_badge = new QLabel(m_cart);
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setObjectName(QStringLiteral("catalogCartBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumSize(kBadgeSize, kBadgeSize);
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; %3 padding: 0 4px;")
                               .arg(AppTheme::success().name(), AppTheme::white().name(),
                                    AppStyle::font(TextSize::tiny, TextWeight::bold)));
    m_badge->move(40 - kBadgeSize, 0);
    actionRow->addWidget(m_cart);
    return actions;
}

QWidget *CustomerCatalogScreen::buildContent()
{
    m_content = new QWidget;
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // Each change in the filter bar runs rebuild, which applies m_query to the whole catalogue
    // again.
    m_filter = new ProductFilterBar(m_query, [this] { rebuild(); });
    contentColumn->addWidget(m_filter);
    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("catalogList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(12, 8, 12, 16));
    m_list->setSpacing(gridSpacing);
    // Only an estimate for rows not built yet; a grid row's real height follows from its width.
    m_list->setEstimatedRowHeight(370);
    m_list->setRowBuilder([this](int row) { return buildRow(row); });
    contentColumn->addWidget(m_list, 1);
    return m_content;
}

CustomerCatalogScreen::~CustomerCatalogScreen() = default;

bool CustomerCatalogScreen::hasHeaderRow() const
{
    return m_controller && m_controller->activeShop().has_value();
}

bool CustomerCatalogScreen::isShowingSpinner() const
{
    return m_body->currentWidget() == m_spinnerPage;
}

void CustomerCatalogScreen::rebuild()
{
    if (!m_controller)
        return;
    // The spinner needs both conditions. A finished load that found nothing goes on to the content
    // page and its "no products" row.
    if (m_controller->isLoading() && m_controller->catalog().isEmpty()) {
        m_body->setCurrentWidget(m_spinnerPage);
        return;
    }
    m_body->setCurrentWidget(m_content);
    QList<ProductModel> shown = m_query.apply(m_controller->catalog(), m_language);
    // Available products come first and each group keeps the order the query gave: with A and C
    // unavailable, A, B, C, D becomes B, D, A, C.
    std::stable_partition(shown.begin(), shown.end(), [](const ProductModel &p) { return p.isAvailable(); });
    m_products = std::move(shown);
    // An empty result still takes one row, for the message. Otherwise the division rounds up: 5
    // products give (5 + 1) / 2 = 3 rows, or 4 with the shop card.
    const int gridRows = m_products.isEmpty() ? 1 : int((m_products.size() + 1) / 2);
    m_list->setRowCount((hasHeaderRow() ? 1 : 0) + gridRows);
}

QWidget *CustomerCatalogScreen::buildRow(int row)
{
    if (hasHeaderRow()) {
        if (row == 0)
            return new CatalogShopHeader(*m_controller->activeShop(), *m_controller, *m_session);
        // From here on, row counts from the first grid row, whether or not there is a shop card.
        --row;
    }
    if (m_products.isEmpty()) {
        const AppLocalizations &l = AppLocalizations::of(this);
        auto *empty = new QLabel(Texts::noProducts(l));
        empty->setTextFormat(Qt::PlainText);
        empty->setObjectName(QStringLiteral("catalogEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(160);
        AppStyle::setText(empty, TextSize::label, TextTone::inkFaint);
        return empty;
    }
    auto *cells = new GridRow;
    // Grid row 2 covers products 4 and 5. With 5 products, index 5 is past the end and becomes a
    // gap.
    for (int index = row * 2; index < row * 2 + 2; ++index) {
        if (index >= m_products.size()) {
            cells->addGap();
            continue;
        }
        auto *card = new CatalogProductCard(m_products.at(index), m_language);
        connect(card, &CatalogProductCard::addRequested, this, &CustomerCatalogScreen::_addToCart);
        cells->addCell(card);
    }
    return cells;
}

void CustomerCatalogScreen::_addToCart(const ProductModel &product, const QString &unit, Decimal unitPrice)
{
    if (!m_controller)
        return;
    const AppLocalizations &l = AppLocalizations::of(this);
    // A second press adds one to the line: what was chosen before is kept.
    if (const std::optional<ProductModel> full = m_controller->cartArea().addOne(product, unit, unitPrice)) {
        // addOne hands back a product when it could not add one more. The message is then made
        // from that product and its remaining stock.
        AppSnackbar::error(StockLeftText::of(*full, m_language, l));
        return;
    }
    AppSnackbar::success(Texts::addedToCart(l));
}

// Null without an active shop, and also while the list has no widget for row 0.
CatalogShopHeader *CustomerCatalogScreen::shopHeader() const
{
    return hasHeaderRow() ? qobject_cast<CatalogShopHeader *>(m_list->rowWidget(0)) : nullptr;
}

QList<CatalogProductCard *> CustomerCatalogScreen::builtCards() const
{
    QList<CatalogProductCard *> cards;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // Rows are built as needed, so those without a widget are skipped. The shop card's row
        // holds no product cards and adds nothing.
        if (QWidget *widget = m_list->rowWidget(row))
            cards += widget->findChildren<CatalogProductCard *>();
    }
    return cards;
}

// Searches built cards only: a product of the catalogue whose row has no widget yet gives null.
CatalogProductCard *CustomerCatalogScreen::cardOf(const QString &productId) const
{
    for (CatalogProductCard *card : builtCards()) {
        if (card->product().id() == productId)
            return card;
    }
    return nullptr;
}

void CustomerCatalogScreen::refreshTitle()
{
    const std::optional<ShopModel> &shop = m_controller->activeShop();
    m_chat->setToolTip(Texts::startConversation(AppLocalizations::of(this)));
    // Without an active shop the title falls back to the general word for the catalogue.
    m_header->setTitle(shop ? shop->shopName() : Texts::catalogue(AppLocalizations::of(this)));
}

void CustomerCatalogScreen::refreshBadge()
{
    // Counts the cart's lines and not the pieces in them, so adding a second piece to a line
    // leaves the number as it is.
    const qsizetype lines = m_controller->cart().size();
    m_badge->setText(QString::number(lines));
    // The size must be settled before the move, which uses the new width to keep the right edges
    // aligned: in the 40-pixel button, a badge 18 wide starts at 22 and one 26 wide at 14.
    m_badge->adjustSize();
    m_badge->move(m_cart->width() - m_badge->width(), 0);
    m_badge->setVisible(lines > 0);
}

void CustomerCatalogScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        refreshTitle();
        // Rows take their texts when they are built, so they are built again to show the new
        // language.
        m_list->reload();
    }
}
