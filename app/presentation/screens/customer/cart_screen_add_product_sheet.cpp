/*
 * Lets the user search a catalogue and pick products row by row. The constructor keeps its own
 * list, builds the search field and the scroll area once and fills the rows. After that a change
 * of the search text runs refill, which throws the rows away, filters the full catalogue again
 * through shown and builds new ones. A click emits productChosen with that row's product and
 * changes nothing here, so the cart is left to the connected code. Product names follow the
 * profile language, the other texts the current localization.
 */
#include "presentation/screens/customer/cart_screen_add_product_sheet.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "core/utils/input_sanitizer.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/lists/product_query.h"
#include "presentation/screens/customer/cart_screen.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr char16_t kSearch = 0xE8B6;
constexpr char16_t kAddCircle = 0xE147;
constexpr char16_t kImage = 0xE3F4;
constexpr int kPhoto = 44;

// A product without a photo and one with an empty address take the same path and get the plain
// box. Otherwise the lambda runs twice, because the loading view and the error view must be two
// separate widgets.
QWidget *photoOf(const ProductModel &product)
{
    const auto placeholder = [] {
        auto *box = new QLabel;
        box->setTextFormat(Qt::PlainText);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(MaterialIcon::pixmap(kImage, 20, AppTheme::inkFaint()));
        box->setFixedSize(kPhoto, kPhoto);
        box->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::outline().name()));
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    };
    const QString url = product.photoUrl().value_or(QString());
    if (url.isEmpty())
        return placeholder();
    auto *image = new NetworkImage;
    image->setFixedSize(kPhoto, kPhoto);
    image->setCornerRadius(8);
    image->setPlaceholder(placeholder());
    image->setErrorView(placeholder());
    image->setUrl(url);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    return image;
}

} // namespace

CartAddProductSheet::CartAddProductSheet(QList<ProductModel> catalog, QString profileLanguage,
                                         QWidget *parent)
    : QFrame(parent), m_catalog(std::move(catalog)), m_language(std::move(profileLanguage))
{
    setObjectName(QStringLiteral("cartAddSheet"));
    setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the white box to the sheet itself: QLabel and
    // QScrollArea are QFrames too and would match a bare QFrame rule. The one value given for %2
    // fills both corner radii.
    setStyleSheet(
        QStringLiteral("QFrame#cartAddSheet { background: %1; border-top-left-radius: %2px;"
                       " border-top-right-radius: %2px; }\n"
                       "QFrame#cartAddSheet QPushButton { background: transparent; border-radius: 0;"
                       " text-align: left; padding: 0; }\n"
                       "QFrame#cartAddSheet QPushButton:hover { background: %3; }")
            .arg(AppTheme::white().name())
            .arg(AppTheme::dialogRadius)
            .arg(AppTheme::surface().name()));
    const AppLocalizations &l = AppLocalizations::current();
    auto *title = new QLabel(Texts::addProduct(l));
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("cartAddTitle"));
    AppStyle::setText(title, TextSize::subtitle, TextWeight::bold, TextTone::ink);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("cartAddSearch"));
    SanitizingFormatter::install(m_search);
    m_search->setPlaceholderText(Texts::searchProduct(l));
    m_search->addAction(MaterialIcon::icon(kSearch, 20, AppTheme::inkMuted(), AppTheme::inkFaint()),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(44);
    connect(m_search, &QLineEdit::textChanged, this, [this] { refill(); });

    auto *rowsHost = new QWidget;
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cartAddList"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the width of the viewport, so the list can do without a horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rowsHost);
    scroll->setMinimumHeight(220);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(m_search);
    column->addWidget(scroll, 1);
    // Comes last because refill reads m_search and writes into m_rows, which must both exist by
    // then.
    refill();
}

// Works from its arguments alone, so the same filter can run without a sheet. Unavailable products
// are dropped whatever the search text is.
QList<ProductModel> CartAddProductSheet::shown(const QList<ProductModel> &catalog, const QString &search,
                                               const QString &profileLanguage)
{
    ProductQuery query;
    query.text = search;
    query.availableOnly = true;
    return query.apply(catalog, profileLanguage);
}

void CartAddProductSheet::refill()
{
    // Deleting a layout item does not delete its widget, so both go. The stretch at the end has no
    // widget, and deleting its null pointer does nothing. An empty layout gives null and ends the
    // loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_products = shown(m_catalog, m_search->text(), m_language);
    const AppLocalizations &l = AppLocalizations::current();
    if (m_products.isEmpty()) {
        auto *none = new QLabel(Texts::noProducts(l));
        none->setTextFormat(Qt::PlainText);
        none->setObjectName(QStringLiteral("cartAddNone"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(80);
        AppStyle::setText(none, TextSize::body, TextTone::inkFaint);
        m_rows->addWidget(none);
    }
    for (const ProductModel &product : std::as_const(m_products)) {
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("cartAddRow"));
        row->setProperty("productId", product.id());
        row->setCursor(Qt::PointingHandCursor);
        // A push button takes its size hint from its text and icon, not from the layout inside it,
        // so the height is set by hand: 44 for the photo plus margins of 8 above and 8 below make
        // 60.
        row->setMinimumHeight(60);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 8, 4, 8);
        line->setSpacing(12);
        line->addWidget(photoOf(product));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(product.localName(m_language));
        name->setTextFormat(Qt::PlainText);
        AppStyle::setText(name, TextSize::body, TextWeight::bold, TextTone::ink);
        auto *price = new QLabel(Fmt::wholeMoney(product.effectivePrice()));
        price->setTextFormat(Qt::PlainText);
        AppStyle::setText(price, TextSize::small, TextTone::inkMuted);
        // AlignAbsolute turns off Qt's own mirroring. Without it AlignRight would flip back to the
        // left in a right-to-left layout.
        for (QLabel *label : {name, price}) {
            // A Latin name or price keeps to the start side of an Arabic sheet.
            label->setAlignment((QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignAbsolute | Qt::AlignVCenter);
            // Lets a press on the text reach the button underneath, as the photo and the add icon
            // do, so the whole row acts as one target.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        line->addLayout(texts, 1);
        auto *add = new QLabel;
        add->setTextFormat(Qt::PlainText);
        add->setPixmap(MaterialIcon::pixmap(kAddCircle, 26, AppTheme::success()));
        add->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(add);
        // The lambda holds its own copy of the product, so the row does not depend on m_products,
        // which the next refill replaces.
        connect(row, &QPushButton::clicked, this, [this, product] { emit productChosen(product); });
        m_rows->addWidget(row);
    }
    // Takes the spare height, so a short result stays at the top instead of spreading over the
    // list.
    m_rows->addStretch(1);
}
