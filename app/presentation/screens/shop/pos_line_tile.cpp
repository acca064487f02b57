/*
 * Builds the tile of one sale line in a single pass: the constructor reads the product line, lays
 * out photo, texts and buttons in a row, and wires the buttons to the tile's signals. It keeps
 * neither the line nor its labels, so a tile shows the quantity and sums as they were when it was
 * built, and a changed line needs a new tile.
 */
#include "presentation/screens/shop/pos_line_tile.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/pos_sale.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr char16_t kLineAddGlyph = 0xE145;
constexpr char16_t kLineRemoveGlyph = 0xE15B;
constexpr char16_t kLineDeleteGlyph = 0xE872;
constexpr char16_t kLineImageGlyph = 0xE3F4;

// Makes a new label on each call, because a widget can sit in only one place. It has no parent
// yet: the receiver takes it over. The size equals the photo's, so rows with and without a photo
// line up.
QLabel *linePhotoPlaceholder()
{
    auto *box = new QLabel;
    box->setTextFormat(Qt::PlainText);
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(MaterialIcon::pixmap(kLineImageGlyph, 22, AppTheme::inkFaint()));
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::outline().name()));
    return box;
}

} // namespace

PosLineTile::PosLineTile(const ProductLine &line, QWidget *parent) : QFrame(parent)
{
    const AppLocalizations &l = AppLocalizations::current();
    setObjectName(QStringLiteral("posLine"));
    // The #posLine selector keeps the border on the tile itself. A QLabel is a QFrame too, and a
    // rule without a selector would reach the children as well.
    setStyleSheet(QStringLiteral("#posLine { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(AppTheme::white().name(), AppTheme::outline().name())
                      .arg(AppTheme::fieldRadius));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 6, 8);
    row->setSpacing(8);

    const std::optional<QString> &photo = line.product().photoUrl();
    // A missing address and an empty one are treated alike: both show the placeholder.
    if (photo && !photo->isEmpty()) {
        auto *image = new NetworkImage;
        image->setFixedSize(40, 40);
        image->setCornerRadius(8);
        image->setErrorView(linePhotoPlaceholder());
        image->setUrl(*photo);
        row->addWidget(image);
    } else {
        row->addWidget(linePhotoPlaceholder());
    }

    // Formatted once and used twice, in the detail line and between the buttons, so the two can't
    // differ.
    const QString qty = formatQty(line.unitType(), l, line.quantity());
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(line.product().localName(l.localeName()));
    // A QLabel guesses the format by default; a product name that looks like markup must show as
    // typed.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("posLineName"));
    AppStyle::setText(name, TextSize::body, TextWeight::medium, TextTone::ink);
    // The parts fill %1 to %4 in order: unit type, unit price, quantity, subtotal. The quantity is
    // isolated so that its number and unit stay together in right-to-left text.
    auto *detail =
        new QLabel(Bidi::compose(QStringLiteral("%1 · %2 × %3 = %4"),
                                 {unitTypeLabel(line.unitType(), l), Fmt::exactMoney(line.unitPrice()),
                                  Bidi::isolate(qty), Fmt::exactMoney(line.subtotal())}));
    detail->setTextFormat(Qt::PlainText);
    detail->setObjectName(QStringLiteral("posLineDetail"));
    detail->setWordWrap(true);
    AppStyle::setText(detail, TextSize::small, TextTone::inkMuted);
    texts->addWidget(name);
    texts->addWidget(detail);
    // The texts take the spare width, which keeps the buttons at the row's end.
    row->addLayout(texts, 1);

    auto *minus = new IconButton(kLineRemoveGlyph, 22, AppTheme::ink(), QStringLiteral("posLineMinus"));
    minus->setFixedSize(36, 36);
    // Signal to signal: a click changes nothing here, not even the quantity shown.
    connect(minus, &QToolButton::clicked, this, &PosLineTile::minusClicked);
    auto *quantity = new QLabel(qty);
    quantity->setTextFormat(Qt::PlainText);
    quantity->setObjectName(QStringLiteral("posLineQty"));
    quantity->setAlignment(Qt::AlignCenter);
    // As wide as the buttons beside it, so going from 9 to 10 doesn't shift them.
    quantity->setMinimumWidth(36);
    AppStyle::setTextSize(quantity, TextSize::body, TextWeight::bold);
    auto *plus = new IconButton(kLineAddGlyph, 22, AppTheme::ink(), QStringLiteral("posLinePlus"));
    plus->setFixedSize(36, 36);
    connect(plus, &QToolButton::clicked, this, &PosLineTile::plusClicked);
    auto *remove = new IconButton(kLineDeleteGlyph, 22, AppTheme::error(), QStringLiteral("posLineDelete"));
    remove->setFixedSize(36, 36);
    remove->setToolTip(Texts::deleteAction(l));
    connect(remove, &QToolButton::clicked, this, &PosLineTile::removeClicked);
    row->addWidget(minus);
    row->addWidget(quantity);
    row->addWidget(plus);
    row->addWidget(remove);
}
