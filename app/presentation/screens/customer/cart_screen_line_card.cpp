/*
 * Builds the widgets for one cart line and passes the button clicks on as signals. The constructor
 * copies the line, has the photo, texts and stepper made by helpers, sets them in one row and adds
 * a second row if there is a warning. The card's own code fills in quantity and amount only during
 * construction and does not touch them on a click, so a changed line needs a new card or an update
 * from outside.
 */
#include "presentation/screens/customer/cart_screen_line_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "presentation/screens/customer/cart_screen.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/plain_tool_tip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kMinus = 0xE15B;
constexpr char16_t kPlus = 0xE145;
constexpr char16_t kClose = 0xE5CD;
constexpr char16_t kImage = 0xE3F4;
constexpr char16_t kWarning = 0xE002;

// `_CartStep`: a small square with one icon and one action.
QToolButton *cartStep(const QString &name, char16_t glyph)
{
    // The button has no parent yet; it gets one when its row joins the card's layout. A 16 pixel
    // icon in a 28 pixel square leaves 6 pixels on each side.
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setFixedSize(CartLineCard::stepSize, CartLineCard::stepSize);
    button->setIconSize(QSize(16, 16));
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(MaterialIcon::icon(glyph, 16, AppTheme::ink(), AppTheme::inkFaint()));
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(AppTheme::fieldFill().name(), AppTheme::outline().name()));
    return button;
}

// Gives the start side as a fixed left or right for the running layout direction. AlignAbsolute is
// needed because Qt would otherwise mirror AlignRight to the left in a right-to-left layout.
Qt::Alignment startAligned()
{
    return (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
           Qt::AlignVCenter;
}

} // namespace

CartLineCard::CartLineCard(const CartItem &line, const QString &profileLanguage,
                           const std::optional<QString> &warning, QWidget *parent)
    : QFrame(parent), m_line(line)
{
    setObjectName(QStringLiteral("cartLine"));
    setAttribute(Qt::WA_StyledBackground);
    // The rule names the card, since the labels inside are QFrames as well and would otherwise
    // each get the border.
    setStyleSheet(
        QStringLiteral("QFrame#cartLine { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(AppTheme::white().name(), AppTheme::outline().name()));
    const AppLocalizations &l = AppLocalizations::current();
    const ProductModel &product = line.product();

    QWidget *photo = buildPhoto(product);
    QVBoxLayout *texts = buildTexts(profileLanguage, l);
    // Must run before the row is put together: it creates the four widgets behind m_dec,
    // m_quantity, m_inc and m_remove, which have no value until then.
    buildStepper(l);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(photo);
    row->addLayout(texts, 1);
    row->addWidget(m_dec);
    row->addWidget(m_quantity);
    row->addWidget(m_inc);
    row->addWidget(m_remove);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 6, 10);
    column->setSpacing(6);
    // The column already belongs to the card, so adding the row here also makes the card the
    // parent of the row's widgets, which then owns them.
    column->addLayout(row);
    // Only the presence of a value counts. An empty string would still give a row with the icon,
    // while no value leaves m_warning null.
    if (warning)
        column->addLayout(buildWarning(*warning));

    // Signals are joined to signals directly, and the checked flag of clicked is dropped. They
    // carry no data, so the receiver has to know which card sent them or read line().
    connect(m_dec, &QToolButton::clicked, this, &CartLineCard::decRequested);
    connect(m_inc, &QToolButton::clicked, this, &CartLineCard::incRequested);
    connect(m_remove, &QToolButton::clicked, this, &CartLineCard::removeRequested);
}

QWidget *CartLineCard::buildPhoto(const ProductModel &product)
{
    // Without an address the grey placeholder stands in; a picture that fails shows it too.
    const auto placeholder = [] {
        auto *box = new QLabel;
        box->setTextFormat(Qt::PlainText);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(MaterialIcon::pixmap(kImage, 24, AppTheme::inkFaint()));
        box->setFixedSize(photoSize, photoSize);
        box->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::outline().name()));
        return box;
    };
    const QString url = product.photoUrl().value_or(QString());
    if (url.isEmpty())
        return placeholder();
    auto *image = new NetworkImage;
    image->setFixedSize(photoSize, photoSize);
    image->setCornerRadius(8);
    // Each call makes a new box, since one widget cannot serve as both the loading view and the
    // error view.
    image->setPlaceholder(placeholder());
    image->setErrorView(placeholder());
    image->setUrl(url);
    return image;
}

QVBoxLayout *CartLineCard::buildTexts(const QString &profileLanguage, const AppLocalizations &l)
{
    const ProductModel &product = m_line.product();
    auto *name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("cartLineName"));
    AppStyle::setText(name, TextSize::body, TextWeight::bold, TextTone::ink);
    const QString fullName = product.localName(profileLanguage);
    name->setToolTip(plainToolTip(fullName));
    // The name is cut here to 170 pixels, a fixed width that does not follow the card. The label
    // then holds the shortened text, and the tooltip set above keeps the full one.
    name->setText(name->fontMetrics().elidedText(fullName, Qt::ElideRight, 170));
    // An explicit minimum replaces the label's own, which is the width of its whole text, so a
    // narrow card can squeeze the name to 40 pixels rather than grow wider.
    name->setMinimumWidth(40);
    auto *unit = new QLabel(unitTypeLabel(m_line.unitType(), l));
    unit->setTextFormat(Qt::PlainText);
    AppStyle::setText(unit, TextSize::small, TextTone::inkFaint);
    auto *amount = new QLabel(Fmt::exactMoney(m_line.subtotal()));
    amount->setTextFormat(Qt::PlainText);
    amount->setObjectName(QStringLiteral("cartLineAmount"));
    AppStyle::setText(amount, TextSize::note, TextWeight::bold, TextTone::success);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    for (QLabel *label : {name, unit, amount}) {
        // A Latin name or amount keeps to the start side of an Arabic card.
        label->setAlignment(startAligned());
        texts->addWidget(label);
    }
    return texts;
}

void CartLineCard::buildStepper(const AppLocalizations &l)
{
    m_dec = cartStep(QStringLiteral("cartDec"), kMinus);
    m_inc = cartStep(QStringLiteral("cartInc"), kPlus);
    // The number is formatted by the line's unit type, the same one that buildTexts names under
    // the product.
    m_quantity = new QLabel(formatQty(m_line.unitType(), l, m_line.quantity()));
    m_quantity->setTextFormat(Qt::PlainText);
    m_quantity->setObjectName(QStringLiteral("cartQty"));
    m_quantity->setAlignment(Qt::AlignCenter);
    // Short quantities all take the same room, so the buttons beside them do not shift between one
    // line and the next.
    m_quantity->setMinimumWidth(34);
    AppStyle::setText(m_quantity, TextSize::body, TextWeight::bold, TextTone::ink);
    m_remove = new IconButton(kClose, 20, AppTheme::inkMuted(), QStringLiteral("cartRemove"));
}

QHBoxLayout *CartLineCard::buildWarning(const QString &warning)
{
    auto *warningRow = new QHBoxLayout;
    warningRow->setSpacing(6);
    // Keeps the icon beside the first line when a long warning wraps over several.
    warningRow->addWidget(MaterialIcon::label(kWarning, 16, AppTheme::warning()), 0, Qt::AlignTop);
    m_warning = new QLabel(warning);
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setObjectName(QStringLiteral("cartWarning"));
    m_warning->setWordWrap(true);
    AppStyle::setText(m_warning, TextSize::small, TextTone::warning);
    warningRow->addWidget(m_warning, 1);
    return warningRow;
}
