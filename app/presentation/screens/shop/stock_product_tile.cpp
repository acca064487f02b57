/*
 * Lays out one product as a card with a photo, a column of three text rows and a menu button. The
 * constructor calls one builder per part. The photo and row builders are static and work from
 * their arguments, while buildMenu() also sets m_menu and connects its entries to the tile's
 * signals. Those signals carry the copy of the product stored at construction. The tile has no way
 * to take another product, so changed data needs a new tile.
 */
#include "presentation/screens/shop/stock_product_tile.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/column_menu.h"
#include "presentation/widgets/common/expiry_badge.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace {

constexpr char16_t kImageIcon = 0xE3F4;
constexpr char16_t kMoreVert = 0xE5D4;
constexpr char16_t kMoneyOff = 0xE25C;
constexpr int kPhoto = 60;

// Makes a small rounded label. The fill is written with its alpha so that a translucent tint
// survives in the stylesheet, while the ink is written without one and is drawn opaque.
QLabel *tag(const QString &text, const QColor &ink, const QColor &fill, const QString &name)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 1px 6px; %3")
                             .arg(fill.name(QColor::HexArgb), ink.name(),
                                  AppStyle::font(TextSize::caption, TextWeight::medium)));
    return label;
}

// The colour is taken by value, so changing its alpha leaves the caller's colour as it was.
QColor tint(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

StockProductTile::StockProductTile(const ProductModel &product, const QString &nameLanguage, QWidget *parent)
    : QFrame(parent), m_product(product)
{
    const AppLocalizations &l = AppLocalizations::current();
    setObjectName(QStringLiteral("stockTile"));
    AppStyle::setBox(this, BoxFill::white, 12, BoxBorder::outline);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 6, 10);
    row->setSpacing(10);

    row->addWidget(buildPhoto(product), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addLayout(buildNameRow(product, nameLanguage, l));
    column->addLayout(buildPriceRow(product, l));
    column->addLayout(buildStockRow(product, l));
    // Only the text column has a stretch factor, so it takes the spare width while the photo and
    // the menu button keep their own.
    row->addLayout(column, 1);

    row->addWidget(buildMenu(l), 0, Qt::AlignTop);
}

// The placeholder stays under the picture and shows whenever it is not loaded.
QWidget *StockProductTile::buildPhoto(const ProductModel &product)
{
    auto *photoBox = new QWidget;
    photoBox->setFixedSize(kPhoto, kPhoto);
    auto *placeholder = new QLabel(photoBox);
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setObjectName(QStringLiteral("tilePlaceholder"));
    // Placeholder and picture get the same fixed geometry instead of a layout, so they overlap
    // exactly. The picture is created later and is therefore stacked above.
    placeholder->setGeometry(0, 0, kPhoto, kPhoto);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setPixmap(MaterialIcon::pixmap(kImageIcon, 28, AppTheme::inkFaint()));
    placeholder->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(AppTheme::outline().name()));
    // A missing address and an empty one are treated alike: no NetworkImage is created and the
    // placeholder stays alone.
    const QString url = product.photoUrl().value_or(QString());
    if (!url.isEmpty()) {
        auto *photo = new NetworkImage(photoBox);
        photo->setObjectName(QStringLiteral("tilePhoto"));
        photo->setGeometry(0, 0, kPhoto, kPhoto);
        photo->setCornerRadius(10);
        photo->setUrl(url);
        // The placeholder is the context object of this connection, so the handler is dropped when
        // the label is destroyed.
        connect(photo, &NetworkImage::stateChanged, placeholder, [placeholder](NetworkImage::State state) {
            placeholder->setVisible(state != NetworkImage::State::Loaded);
        });
    }
    return photoBox;
}

// The name with the discount and availability tags.
QHBoxLayout *StockProductTile::buildNameRow(const ProductModel &product, const QString &nameLanguage,
                                            const AppLocalizations &l)
{
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    auto *name = new ClampedLabel(product.localName(nameLanguage), 1);
    name->setObjectName(QStringLiteral("tileName"));
    AppStyle::setText(name, TextSize::body, TextWeight::bold, TextTone::ink);
    // An explicit minimum replaces the label's own minimum size hint, so a long name can give way
    // to the tags down to 40 pixels.
    name->setMinimumWidth(40);
    first->addWidget(name, 1);
    // An active discount with a value of zero counts as no discount. buildPriceRow() tests the
    // same condition; change both together, or the tag and the struck-out price will disagree.
    const bool discounted = product.discountActive() && product.discountValue() > 0;
    if (discounted) {
        first->addWidget(tag(Texts::discount(l) + QLatin1Char(' ') + Fmt::whole(product.discountValue()),
                             AppTheme::white(), AppTheme::error(), QStringLiteral("tileDiscount")));
    }
    // Exactly one of the two tags is added, and both use the same object name, so a lookup by name
    // finds the tag in either state.
    if (product.isAvailable()) {
        first->addWidget(tag(Texts::available(l), AppTheme::success(), tint(AppTheme::success(), 0.15f),
                             QStringLiteral("tileAvailability")));
    } else {
        first->addWidget(tag(Texts::unavailable(l), AppTheme::inkFaint(), AppTheme::surface(),
                             QStringLiteral("tileAvailability")));
    }
    return first;
}

// Shows the plain price, or for a discounted product the effective price in the success tone
// followed by the original price struck through. The unit follows in both cases, and the final
// stretch keeps the labels together at the start of the row.
QHBoxLayout *StockProductTile::buildPriceRow(const ProductModel &product, const AppLocalizations &l)
{
    const bool discounted = product.discountActive() && product.discountValue() > 0;
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(6);
    auto *price = new QLabel;
    price->setTextFormat(Qt::PlainText);
    price->setObjectName(QStringLiteral("tilePrice"));
    if (discounted) {
        price->setText(Fmt::wholeMoney(product.effectivePrice()));
        AppStyle::setText(price, TextSize::note, TextWeight::bold, TextTone::success);
        priceRow->addWidget(price);
        auto *old = new QLabel(Fmt::whole(product.price()));
        old->setTextFormat(Qt::PlainText);
        old->setObjectName(QStringLiteral("tileOldPrice"));
        old->setStyleSheet(AppStyle::text(TextSize::small, AppTheme::inkFaint()) +
                           QStringLiteral(" text-decoration: line-through;"));
        priceRow->addWidget(old);
    } else {
        price->setText(Fmt::wholeMoney(product.price()));
        AppStyle::setText(price, TextSize::note, TextTone::ink);
        priceRow->addWidget(price);
    }
    auto *unit = new QLabel(QStringLiteral("  — ") + unitTypeLabel(product.unitType(), l));
    unit->setTextFormat(Qt::PlainText);
    AppStyle::setText(unit, TextSize::small, TextTone::inkMuted);
    priceRow->addWidget(unit);
    priceRow->addStretch(1);
    return priceRow;
}

QHBoxLayout *StockProductTile::buildStockRow(const ProductModel &product, const AppLocalizations &l)
{
    auto *stockRow = new QHBoxLayout;
    stockRow->setSpacing(6);
    auto *stock = new QLabel(Texts::stock(l) + QStringLiteral(": ") +
                             formatQty(product.unitType(), l, product.stock()));
    stock->setTextFormat(Qt::PlainText);
    stock->setObjectName(QStringLiteral("tileStock"));
    // The threshold is inclusive: a stock of 5 already takes the warning colour and 6 does not.
    // Zero and negative stock take it too.
    const QColor stockInk = product.stock() <= lowStock ? AppTheme::warning() : AppTheme::inkFaint();
    // The chosen ink is also stored as a property, so it can be read back without parsing the
    // stylesheet.
    stock->setProperty("ink", stockInk.name());
    stock->setStyleSheet(AppStyle::text(TextSize::small, stockInk));
    stockRow->addWidget(stock);
    if (product.debtBanned()) {
        auto *ban = new QLabel;
        ban->setTextFormat(Qt::PlainText);
        ban->setObjectName(QStringLiteral("tileCreditBan"));
        ban->setPixmap(MaterialIcon::pixmap(kMoneyOff, 16, AppTheme::error()));
        ban->setToolTip(Texts::creditForbidden(l));
        stockRow->addWidget(ban);
    }
    // The date is passed on unchecked for every product, so ExpiryBadge has to handle whatever
    // expiryDate() returns.
    stockRow->addWidget(new ExpiryBadge(product.expiryDate(), AppStyle::px(TextSize::tiny)));
    stockRow->addStretch(1);
    return stockRow;
}

// The menu to edit or delete the product.
QToolButton *StockProductTile::buildMenu(const AppLocalizations &l)
{
    m_menu = new IconButton(kMoreVert, 20, AppTheme::inkMuted(), QStringLiteral("tileMenu"));
    m_menu->setFixedSize(32, 32);
    // InstantPopup opens the menu as soon as the button is pressed, so the button needs no click
    // handler of its own.
    m_menu->setPopupMode(QToolButton::InstantPopup);
    // QToolButton::setMenu() does not take ownership, so the button is made the menu's parent to
    // have it destroyed along with the button.
    auto *menu = new QMenu(m_menu);
    menu->setObjectName(QStringLiteral("tileMenuPopup"));
    ColumnMenu::keepInside(menu);
    QAction *edit = menu->addAction(Texts::editProduct(l));
    edit->setObjectName(QStringLiteral("tileEdit"));
    // The destructive entry reads in red: a plain menu entry cannot take its own colour.
    auto *remove = new QWidgetAction(menu);
    remove->setObjectName(QStringLiteral("tileDelete"));
    auto *removeLabel = new QPushButton(Texts::deleteProduct(l));
    removeLabel->setObjectName(QStringLiteral("tileDeleteLabel"));
    removeLabel->setCursor(Qt::PointingHandCursor);
    // A stylesheet's text-align names a fixed side, so the side is chosen from the layout
    // direction here. It is read once, when the menu is built.
    removeLabel->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 6px 20px;"
                       " text-align: %2; } QPushButton:hover { background: %3; }")
            .arg(AppTheme::error().name(),
                 layoutDirection() == Qt::RightToLeft ? QStringLiteral("right") : QStringLiteral("left"),
                 AppTheme::destructiveHover().name(QColor::HexArgb)));
    // The action takes ownership of the button, which therefore lives as long as the menu that
    // owns the action.
    remove->setDefaultWidget(removeLabel);
    menu->addAction(remove);
    // Clicking the embedded button neither closes the menu nor triggers the action, so both are
    // done here. The menu closes first, so that it is not still open over whatever the delete
    // handler shows.
    connect(removeLabel, &QPushButton::clicked, menu, [menu, remove] {
        menu->close();
        remove->trigger();
    });
    // Both signals pass a reference to m_product, which lives only as long as the tile. A receiver
    // that continues later must take its own copy.
    connect(edit, &QAction::triggered, this, [this] { emit editRequested(m_product); });
    connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(m_product); });
    m_menu->setMenu(menu);
    return m_menu;
}
