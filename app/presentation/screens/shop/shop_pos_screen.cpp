/*
 * Draws the shop's hub: a header, a grid of tappable cards that each open a route, and the bottom
 * bar. The cards are created without labels; retranslate gives them their texts at the end of
 * construction and again at each language change. They sit in a plain widget without a layout, so
 * placeCards sets their geometry by hand whenever the screen is resized. HubCard paints its whole
 * face itself, from the shadow to the label.
 */
#include "presentation/screens/shop/shop_pos_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/screens/shop/shop_back_button.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/tap_surface.h"

#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr char16_t kPointOfSale = 0xF17E;
constexpr char16_t kLongReceipt = 0xEF6E;
constexpr char16_t kInventory = 0xE1A1;
constexpr int kPadding = 16;

// Navigation starts when the returned function is called, not here. The route is captured by
// value, so the function can outlive the argument.
std::function<void()> pushes(const QString &route)
{
    return [route] { kit::navigate(kit::Router::instance().toNamed(route), "shop hub"); };
}

} // namespace

HubCard::HubCard(HubItem item, QWidget *parent) : TapSurface(parent), m_item(std::move(item))
{
    connect(this, &TapSurface::tapped, this, [this] {
        // Calling an empty std::function throws, so an entry without an action ignores the tap.
        if (m_item.onTap)
            m_item.onTap();
    });
}

void HubCard::setLabel(const QString &label)
{
    m_item.label = label;
    // The label is painted, not a child widget, so a new text needs a repaint to show.
    update();
}

void HubCard::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margins leave room for the shadow: its lowest layer is 3 pixels down, still 2 pixels
    // inside the 5 kept free at the bottom.
    const QRectF card = QRectF(rect()).adjusted(3, 2, -3, -5);
    for (int i = 1; i <= 3; ++i) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, i), 18, 18);
        painter.fillPath(shadow, AppTheme::tileShadow());
    }
    QPainterPath path;
    path.addRoundedRect(card, 18, 18);
    // Filled after the shadow layers, so that they show just below the card's lower edge.
    painter.fillPath(path, AppTheme::white());

    const qreal disc = 64;
    QFont font(AppTheme::fontFamily());
    font.setPixelSize(AppStyle::px(TextSize::label));
    font.setBold(true);
    const int labelHeight = QFontMetrics(font).height();
    // Disc, 10-pixel gap and label are centred as one block: with a label 20 pixels high the block
    // is 94, and the disc starts 47 above the card's centre.
    const qreal top = card.center().y() - (disc + 10 + labelHeight) / 2;
    const QRectF circle(card.center().x() - disc / 2, top, disc, disc);
    QColor tint = m_item.color;
    tint.setAlphaF(0.14f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(circle);
    MaterialIcon::paint(painter, m_item.icon, circle, 32, m_item.color);

    painter.setFont(font);
    painter.setPen(AppTheme::ink());
    painter.drawText(QRectF(card.left() + 8, circle.bottom() + 10, card.width() - 16, labelHeight),
                     Qt::AlignCenter, m_item.label);
}

ShopPosScreen::ShopPosScreen(Session &session, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShopPosScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(this, BoxFill::surface, 0);
    const AppLocalizations &l = AppLocalizations::current();

    m_header = ShopBackButton::header(Texts::myShop(l), {new HelpMark(QStringLiteral("shop_hub"), 20)});
    m_grid = new QWidget;
    // The order must match the labels in retranslate, which are assigned by index.
    const QList<HubItem> items{
        {kPointOfSale, {}, AppTheme::success(), pushes(Routes::shopSell)},
        {kLongReceipt, {}, AppTheme::warning(), pushes(Routes::shopExpenses)},
        {kInventory, {}, AppTheme::error(), pushes(Routes::shopLosses)},
    };
    for (const HubItem &item : items) {
        auto *card = new HubCard(item, m_grid);
        // The count is read before the append, so the names run from hubCard0 to hubCard2.
        card->setObjectName(QStringLiteral("hubCard%1").arg(m_cards.size()));
        m_cards.append(card);
    }
    m_nav = new ShopBottomNav(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_grid, 1);
    column->addWidget(m_nav);
    retranslate();
    kit::Locale::instance().languageRx().subscribe(this, [this] { retranslate(); });
}

void ShopPosScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::current();
    m_header->setTitle(Texts::myShop(l));
    const QStringList labels{QStringLiteral("POS"), Texts::expenses(l), Texts::stockLosses(l)};
    // Both bounds are tested, so a card without a label, or a label without a card, is passed
    // over.
    for (int i = 0; i < m_cards.size() && i < labels.size(); ++i)
        m_cards[i]->setLabel(labels.at(i));
}

void ShopPosScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

// Two per row from the start edge, each as wide as 1.05 times its height.
void ShopPosScreen::placeCards()
{
    // The column has no side margins, so the screen's width is also the grid's, and the layout
    // need not have resized the grid yet.
    const int available = width() - 2 * kPadding;
    const int cellWidth = (available - gap) / 2;
    // At a width of 360, 328 are available, a cell is 157 wide and 149 high, the second column
    // starts at 187 and the second row at 179.
    const int cellHeight = int(cellWidth / cardAspect);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int column = i % 2;
        const int row = i / 2;
        int x = kPadding + column * (cellWidth + gap);
        // Mirrors the column about the screen's middle: at a width of 360 the first card moves
        // from 16 to 187.
        if (rtl)
            x = width() - x - cellWidth;
        m_cards[i]->setGeometry(x, kPadding + row * (cellHeight + gap), cellWidth, cellHeight);
    }
}
