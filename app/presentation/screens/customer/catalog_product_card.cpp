/*
 * Shows one catalogue product as a photo with badges over a name, a price and either an add button
 * or a status text. The constructor creates the lasting widgets and connects them, then refresh
 * fills them from the product; language and direction changes run refresh again. The photo area
 * has no layout, so placeBadges sets the positions inside it, after each refresh and whenever the
 * event filter sees the area resized. A click on the button emits the product with the unit and
 * price that the last refresh stored.
 */
#include "presentation/screens/customer/catalog_product_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/expiry_badge.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"

#include "kit/clock.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kImageIcon = 0xE3F4;
constexpr int kBadgeMargin = 6;

// The badge starts hidden and outside any layout: refresh decides whether it shows, and
// placeBadges gives it its size and corner.
QLabel *badge(const QColor &fill, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 1px 6px; %3")
            .arg(fill.name(), AppTheme::white().name(), AppStyle::font(TextSize::caption, TextWeight::bold)));
    label->hide();
    return label;
}

} // namespace

CatalogProductCard::CatalogProductCard(const ProductModel &product, const QString &language, QWidget *parent)
    : QFrame(parent), m_product(product), m_language(language)
{
    setObjectName(QStringLiteral("catalogCard"));
    AppStyle::setBox(this, BoxFill::white, 14);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_photoArea = new QWidget;
    // The area gets its size from the column, so the card watches it for resizes. The children
    // created next already send events through this filter, but placeBadges runs for Resize alone.
    m_photoArea->installEventFilter(this);
    m_photo = new NetworkImage(m_photoArea);
    // Created after the photo, so it lies on top of it and would cover a loaded picture if it were
    // not hidden.
    m_placeholder = new QLabel(m_photoArea);
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setPixmap(MaterialIcon::pixmap(kImageIcon, 40, AppTheme::inkFaint()));
    m_placeholder->setStyleSheet(
        QStringLiteral("background: %1; border-top-left-radius: 14px; border-top-right-radius: 14px;")
            .arg(AppTheme::outline().name()));
    m_photo->setCornerRadius(0);
    // Any state but Loaded brings the placeholder back, so a failed or repeated load does not
    // leave an empty area.
    connect(m_photo, &NetworkImage::stateChanged, this, [this](NetworkImage::State state) {
        m_placeholder->setVisible(state != NetworkImage::State::Loaded);
    });
    m_discount = badge(AppTheme::error(), m_photoArea);
    m_discount->setObjectName(QStringLiteral("cardDiscount"));
    m_outOfStock = badge(AppTheme::ink(), m_photoArea);
    m_outOfStock->setObjectName(QStringLiteral("cardOutOfStock"));
    // Stretch 5 here against 6 for the lower part: of 330 pixels the photo gets 150 and the texts
    // 180, as long as their minimum sizes allow it.
    column->addWidget(m_photoArea, 5);

    auto *lower = new QWidget;
    auto *info = new QVBoxLayout(lower);
    info->setContentsMargins(10, 8, 10, 10);
    info->setSpacing(4);
    m_name = new ClampedLabel(QString(), 2);
    m_name->setObjectName(QStringLiteral("cardName"));
    AppStyle::setText(m_name, TextSize::body, TextWeight::medium, TextTone::ink);
    info->addWidget(m_name);
    // Pushes price and button to the bottom, so they line up across cards of equal height whether
    // the name is short or long.
    info->addStretch(1);
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(6);
    m_price = new QLabel;
    m_price->setTextFormat(Qt::PlainText);
    m_price->setObjectName(QStringLiteral("cardPrice"));
    AppStyle::setText(m_price, TextSize::body, TextWeight::bold, TextTone::success);
    priceRow->addWidget(m_price);
    m_oldPrice = new QLabel;
    m_oldPrice->setTextFormat(Qt::PlainText);
    m_oldPrice->setObjectName(QStringLiteral("cardOldPrice"));
    m_oldPrice->setStyleSheet(AppStyle::text(TextSize::small, AppTheme::inkFaint()) + QStringLiteral(" text-decoration: line-through;"));
    priceRow->addWidget(m_oldPrice);
    priceRow->addStretch(1);
    info->addLayout(priceRow);
    m_add = new QPushButton;
    m_add->setObjectName(QStringLiteral("cardAdd"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                       " min-height: 36px; max-height: 36px; %3 padding: 0 6px; }")
            .arg(AppTheme::accent().name(), AppTheme::ink().name(),
                 AppStyle::font(TextSize::note, TextWeight::medium)));
    // Sends the stored number behind the price label, not its formatted text. Both members must be
    // set by refresh first, which the constructor sees to.
    connect(m_add, &QPushButton::clicked, this,
            [this] { emit addRequested(m_product, m_unit, m_unitPrice); });
    info->addWidget(m_add);
    m_status = new QLabel;
    m_status->setTextFormat(Qt::PlainText);
    m_status->setObjectName(QStringLiteral("cardStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    // As high as the button whose place it takes, so a card keeps its layout when the product
    // cannot be bought.
    m_status->setMinimumHeight(36);
    AppStyle::setText(m_status, TextSize::note, TextTone::inkFaint);
    info->addWidget(m_status);
    column->addWidget(lower, 6);

    refresh();
}

// Both conditions are needed: a product marked available with stock 0 cannot be bought, nor can
// one with stock 5 that is not available.
bool CatalogProductCard::isPurchasable() const
{
    return m_product.isAvailable() && m_product.stock() > 0;
}

qreal CatalogProductCard::opacity() const
{
    // A card that can be bought carries a shadow effect instead, so the cast gives null and the
    // card counts as fully opaque.
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void CatalogProductCard::refresh()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_unit = m_product.unitType();
    m_unitPrice = m_product.effectivePrice();

    const bool purchasable = isPurchasable();
    // A widget holds one graphics effect at a time, and setting a new one deletes the old. Shadow
    // and fade therefore exclude each other, and repeated refreshes do not pile up effects.
    if (purchasable) {
        // A soft shadow under the cards that can be bought; the others fade to half.
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(AppTheme::catalogCardShadow());
        setGraphicsEffect(shadow);
    } else {
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.5);
        setGraphicsEffect(fade);
    }

    const QString photo = m_product.photoUrl().value_or(QString());
    m_photo->setUrl(photo);
    // Set here as well as in the stateChanged handler, so the placeholder is right even if setUrl
    // brings no change of state.
    m_placeholder->setVisible(m_photo->state() != NetworkImage::State::Loaded);

    // An active discount of 0 counts as none. The same flag shows the badge and the struck-through
    // price, so the two appear together.
    const bool discounted = m_product.discountActive() && m_product.discountValue() > 0;
    m_discount->setText(Texts::discountPrefix(l) + Fmt::whole(m_product.discountValue()));
    m_discount->setVisible(discounted);
    const QString outText = Texts::outOfStock(l);
    m_outOfStock->setText(outText);
    m_outOfStock->setVisible(m_product.stock() <= 0);
    // The expiry date goes in through the badge's constructor, so each refresh makes a new badge.
    // The old one must go first or it would stay on the photo.
    delete m_expiry;
    m_expiry = new ExpiryBadge(m_product.expiryDate(), 9, m_photoArea);
    m_expiry->setObjectName(QStringLiteral("cardExpiry"));
    // A child added to a parent that is already visible stays hidden until it is shown, as happens
    // on a later refresh.
    m_expiry->show();

    m_name->setText(m_product.localName(m_language));
    QString price = Fmt::wholeMoney(m_unitPrice);
    // One run: "30 UM / كغ" keeps its order in Arabic.
    if (m_product.isByWeight())
        price = Bidi::ltr(price + QStringLiteral(" / ") + Texts::kilogram(l));
    m_price->setText(price);
    m_oldPrice->setText(Fmt::whole(m_product.price()));
    m_oldPrice->setVisible(discounted);

    m_add->setText(Texts::addToCart(l));
    m_add->setVisible(purchasable);
    // Stock decides the wording: stock 5 on a product that is not available reads as unavailable,
    // while stock 0 reads as out of stock whether it is available or not.
    m_status->setText(m_product.stock() > 0 ? Texts::unavailable(l) : outText);
    m_status->setVisible(!purchasable);
    // Comes after the texts are set, because the badges are sized by their text and new text alone
    // does not resize the photo area.
    placeBadges();
}

// Lays out the photo area by hand. The call from the constructor works with a provisional size,
// which the first resize then corrects.
void CatalogProductCard::placeBadges()
{
    const QRect area = m_photoArea->rect();
    m_photo->setGeometry(area);
    m_placeholder->setGeometry(area);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto place = [&](QWidget *widget, bool start, bool top) {
        widget->adjustSize();
        const QSize size = widget->sizeHint();
        // The start side is left in a left-to-right layout and right in the other. In an area 160
        // wide, a badge of 40 on the right gets x = 160 - 40 - 6 = 114.
        const bool left = start != rtl;
        const int x = left ? kBadgeMargin : area.width() - size.width() - kBadgeMargin;
        const int y = top ? kBadgeMargin : area.height() - size.height() - kBadgeMargin;
        widget->setGeometry(QRect(QPoint(x, y), size));
        // Keeps the badge above the photo and the placeholder, which fill the whole area.
        widget->raise();
    };
    place(m_discount, true, true);
    place(m_outOfStock, false, true);
    if (m_expiry)
        place(m_expiry, true, false);
}

bool CatalogProductCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_photoArea && event->type() == QEvent::Resize)
        placeBadges();
    // The resize is only observed: the base filter lets the event through, so the photo area still
    // handles it.
    return QFrame::eventFilter(watched, event);
}

void CatalogProductCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A direction change needs a refresh too, since the badges swap sides with it. Other changes,
    // such as style changes, leave the card as it is.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::LayoutDirectionChange)
        refresh();
}
