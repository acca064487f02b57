/*
 * Builds the cards of an order's page from an OrderModel: progress, product lines with the total,
 * payment, and the reason of a cancellation. Each card is created without a parent, so the caller
 * must place it in a layout or otherwise own it, and cancellation() may give none at all. No state
 * is kept between calls and the cards are filled once, so a proof that arrives later needs a new
 * payment card. Texts go through label(), which fixes their format, colour and side, and row()
 * sets icons and texts next to each other.
 */
#include "presentation/screens/shared/order_details_sections.h"

#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "data/models/banks.h"
#include "l10n/app_localizations.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/screens/shared/order_details_card.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/order_status_stepper.h"
#include "presentation/widgets/common/zoomable_picture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Code points in the Unicode private use area, so they only draw as pictures through the icon font
// behind MaterialIcon.
constexpr char16_t kImage = 0xE3F4;
constexpr char16_t kNote = 0xE26C;
constexpr char16_t kStore = 0xE8D1;
constexpr char16_t kPhone = 0xE325;
constexpr char16_t kWallet = 0xE850;
constexpr char16_t kCash = 0xEF63;

// A null item stands for a stretch: {a, nullptr, b} pushes a and b to opposite edges, as the total
// line does. The items become children of the returned box, which has no parent itself until it is
// added somewhere.
QWidget *row(const QList<QWidget *> &items, int spacing = 8)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items) {
        if (item)
            layout->addWidget(item);
        else
            layout->addStretch(1);
    }
    return box;
}

// Lets a text break over several lines and take the width left beside an icon. It returns the same
// label, so the call can be nested inside row().
QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Strict at both ends: with a total of 1000, a credit of 400 is partial, while 0 (nothing owed)
// and 1000 (nothing paid) are not.
bool OrderDetailsSections::isPartial(const OrderModel &order)
{
    return order.creditAmount() > 0 && order.creditAmount() < order.total();
}

QString OrderDetailsSections::paymentMode(const OrderModel &order, const AppLocalizations &l10n)
{
    // Tested before isCredit(), since a partly paid order that also counts as credit would
    // otherwise be announced as wholly unpaid.
    if (isPartial(order))
        return Texts::partialPayment(l10n);
    if (order.isCredit())
        return Texts::onCreditUnpaid(l10n);
    return Texts::cashPaidInFull(l10n);
}

QString OrderDetailsSections::bankLine(const QString &bank, const QString &phone, const QString &separator)
{
    // The separator becomes part of the pattern itself, so it must not contain a %1 or %2 of its
    // own. The phone is forced left to right to keep its digits in order on an Arabic page, while
    // the bank's name keeps its own direction.
    return Bidi::compose(QStringLiteral("%1") + separator + QStringLiteral("%2"),
                         {Bidi::isolate(Banks::label(bank)), Bidi::ltr(phone)});
}

QLabel *OrderDetailsSections::label(const QString &text, int pixelSize, int weight, const QColor &color)
{
    auto *label = new QLabel(text);
    // Product names, notes and reasons arrive as data. Qt's default format would guess, and render
    // a text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    // A font carries no colour, so the colour goes separately through the style sheet.
    // QColor::name() gives #rrggbb, which drops any transparency in the colour passed.
    label->setFont(TextStyle{pixelSize, weight, color}.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    // Plain labels take their side from their text: keep the interface's start side instead, so an
    // Arabic product name lines up with the rest of a French page.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                        (InterfaceLanguage::direction() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    return label;
}

QLabel *OrderDetailsSections::icon(char16_t glyph, int size, const QColor &color)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(MaterialIcon::pixmap(glyph, size, color));
    // Fixed, so a layout can't stretch the icon and the text beside it starts at a known distance.
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

OrderDetailsCard *OrderDetailsSections::status(const OrderModel &order)
{
    auto *card = new OrderDetailsCard;
    QLabel *when = label(Fmt::day(order.createdAt()), 13, 400, AppTheme::inkMuted());
    // Replaces the start side set by label() with the end side: right in French, left in Arabic.
    // AlignAbsolute stops Qt from mirroring the side a second time in a right-to-left layout.
    when->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                       (InterfaceLanguage::direction() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight));
    card->column()->addWidget(when);
    card->column()->addWidget(new OrderStatusStepper(order, false));
    return card;
}

OrderDetailsCard *OrderDetailsSections::lines(const OrderModel &order, const QString &documentLanguage,
                                              const AppLocalizations &l10n)
{
    auto *card = new OrderDetailsCard;
    card->setObjectName(QStringLiteral("orderDetailsCard"));
    for (const OrderItemModel &item : order.orderItems()) {
        QWidget *photo;
        // A missing address and an empty one both lead to the placeholder box.
        if (item.photoUrl() && !item.photoUrl()->isEmpty()) {
            auto *image = new NetworkImage;
            image->setUrl(*item.photoUrl());
            image->setCornerRadius(8);
            photo = image;
        } else {
            auto *box = new QLabel;
            box->setTextFormat(Qt::PlainText);
            box->setAlignment(Qt::AlignCenter);
            box->setPixmap(MaterialIcon::pixmap(kImage, 22, AppTheme::inkFaint()));
            box->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::fieldFill().name()));
            photo = box;
        }
        // Both kinds of picture get the same size, so the names line up whether or not a product
        // has a photo.
        photo->setFixedSize(44, 44);
        auto *names = new QWidget;
        auto *namesColumn = new QVBoxLayout(names);
        namesColumn->setContentsMargins(0, 0, 0, 0);
        namesColumn->setSpacing(0);
        // The product's name follows documentLanguage, while the quantity's unit below it follows
        // the l10n passed in; the two may differ on one page.
        namesColumn->addWidget(wrapped(label(item.localName(documentLanguage), 14, 600, AppTheme::ink())));
        namesColumn->addWidget(
            label(Bidi::compose(QStringLiteral("%1 × %2"), {formatQty(item.unitType(), l10n, item.quantity()),
                                                            Fmt::wholeMoney(item.unitPrice())}),
                  12, 400, AppTheme::inkFaint()));
        // The names take all the width left over, which holds the subtotal at the far edge of the
        // row.
        names->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        card->column()->addWidget(
            row({photo, names, label(Fmt::wholeMoney(item.subtotal()), 14, 700, AppTheme::ink())}, 10));
    }
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setProperty("variant", QStringLiteral("divider"));
    card->column()->addWidget(divider);
    // The null item is the stretch between the caption and the amount.
    card->column()->addWidget(row({label(Texts::totalSum(l10n), 16, 700, AppTheme::success()), nullptr,
                                   label(Fmt::wholeMoney(order.total()), 16, 700, AppTheme::success())}));
    // Absent and empty notes are treated alike. A manual order's note is not shown here even when
    // it has one.
    const QString note = order.note().value_or(QString());
    if (!order.isManual() && !note.isEmpty())
        card->column()->addWidget(row(
            {icon(kNote, 18, AppTheme::inkFaint()), wrapped(label(note, 13, 400, AppTheme::inkMuted()))}));
    return card;
}

OrderDetailsCard *OrderDetailsSections::payment(const OrderModel &order,
                                                const std::optional<PaymentProofModel> &proof,
                                                const AppLocalizations &l10n, QWidget *)
{
    auto *card = new OrderDetailsCard;
    card->column()->addWidget(label(Texts::paymentDetails(l10n), 15, 700, AppTheme::ink()));
    const QString orderMode = order.isManual() ? Texts::inShopOutsideApp(l10n) : Texts::viaApp(l10n);
    card->column()->addWidget(row({icon(order.isManual() ? kStore : kPhone, 18, AppTheme::inkMuted()),
                                   wrapped(label(Texts::orderMode(l10n) + QStringLiteral(": ") + orderMode,
                                                 13, 400, AppTheme::ink()))}));
    // The icon depends on isCredit() alone, while the text from paymentMode() also tells a partial
    // payment apart.
    card->column()->addWidget(
        row({icon(order.isCredit() ? kWallet : kCash, 18, AppTheme::inkMuted()),
             wrapped(label(Texts::paymentMethod(l10n) + QStringLiteral(": ") + paymentMode(order, l10n), 13,
                           400, AppTheme::ink()))}));
    if (isPartial(order)) {
        auto *split = new QWidget;
        auto *splitColumn = new QVBoxLayout(split);
        // 26 is the icon's 18 plus the row's spacing of 8, so the two amounts sit under the texts
        // above rather than under their icons. Both sides get the margin, which makes it hold in
        // either reading direction. Changing the icon size or row()'s default spacing means
        // changing this too.
        splitColumn->setContentsMargins(26, 0, 26, 0);
        splitColumn->setSpacing(2);
        splitColumn->addWidget(
            label(Texts::paid(l10n) + QStringLiteral(": ") + Fmt::wholeMoney(order.paidAmount()), 13, 600,
                  AppTheme::success()));
        splitColumn->addWidget(
            label(Texts::remaining(l10n) + QStringLiteral(": ") + Fmt::wholeMoney(order.creditAmount()), 13,
                  600, AppTheme::error()));
        card->column()->addWidget(split);
    }
    // Without a proof the card ends with the payment lines, so it can be shown before any proof
    // has been read.
    if (proof) {
        QLabel *bank = label(bankLine(proof->bank(), proof->bankPhone(), QStringLiteral(" — ")), 13, 600,
                             AppTheme::ink());
        // The names given here and to the receipt let the two widgets be found inside the card.
        bank->setObjectName(QStringLiteral("proofBank"));
        card->column()->addWidget(bank);
        // The receipt: 150 high across the card, cropped; a tap opens it zoomable.
        auto *receipt = new ZoomablePicture;
        receipt->setObjectName(QStringLiteral("proofImage"));
        receipt->setUrl(proof->imageUrl());
        receipt->setFit(NetworkImage::Fit::Cover);
        receipt->setCornerRadius(8);
        receipt->setFixedHeight(150);
        card->column()->addWidget(receipt);
    }
    return card;
}

OrderDetailsCard *OrderDetailsSections::cancellation(const OrderModel &order, const AppLocalizations &l10n)
{
    const QString reason = order.cancelReason().value_or(QString());
    // Two conditions must both hold: the order is cancelled or withdrawn, and a reason is present.
    // Otherwise the result is null, which the caller must check before adding it to a layout. A
    // cancellation note without a reason is therefore not shown either.
    if (!(order.isCancelled() || order.isWithdrawn()) || reason.isEmpty())
        return nullptr;
    auto *card = new OrderDetailsCard;
    card->setObjectName(QStringLiteral("orderDetailsCard"));
    card->column()->addWidget(label(Texts::reason(l10n), 14, 700, AppTheme::error()));
    card->column()->addWidget(wrapped(label(reason, 14, 400, AppTheme::ink())));
    // The note is optional and only ever follows a reason.
    const QString note = order.cancelNote().value_or(QString());
    if (!note.isEmpty())
        card->column()->addWidget(wrapped(label(note, 12, 400, AppTheme::inkFaint())));
    return card;
}
