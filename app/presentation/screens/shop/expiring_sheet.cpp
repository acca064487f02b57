/*
 * Shows a fixed list of products in a bottom sheet, laid out once in the constructor and not
 * refreshed while it is open. open() creates the sheet and waits until the overlay is done with
 * it. The constructor stacks the title, a note when the list is empty, and a scrolling area with
 * the rows. A tap on a row closes the sheet through the overlay and then asks the router for the
 * stock screen.
 */
#include "presentation/screens/shop/expiring_sheet.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/tap_surface.h"

#include "kit/navigate.h"
#include "kit/overlay.h"
#include "kit/router.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr char16_t kHourglass = 0xE88B;

} // namespace

ExpiringSheet::ExpiringSheet(const QList<ProductModel> &products, QWidget *parent) : QWidget(parent)
{
    const AppLocalizations &l = AppLocalizations::current();
    setObjectName(QStringLiteral("expiringSheet"));
    // A QWidget subclass does not paint a style sheet's background by itself, so without this
    // attribute the sheet's colour and round corners would be missing.
    setAttribute(Qt::WA_StyledBackground);
    // The child selectors go from the scroll area through its viewport to the widget holding the
    // rows, so that it has the sheet's colour too.
    setStyleSheet(QStringLiteral("#expiringSheet, #expiringSheet QScrollArea > QWidget > QWidget"
                                 " { background: %1; } #expiringSheet { border-top-left-radius: 20px;"
                                 " border-top-right-radius: 20px; }")
                      .arg(AppTheme::white().name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(0);
    auto *title = new QLabel(Texts::expiringSoon(l));
    title->setTextFormat(Qt::PlainText);
    AppStyle::setText(title, TextSize::subtitle, TextWeight::bold, TextTone::ink);
    column->addWidget(title);
    column->addSpacing(10);
    if (products.isEmpty())
        column->addWidget(buildEmptyNote(l));
    // Added for an empty list as well, but hidden by buildRows, and a hidden widget takes no room
    // in a layout. Otherwise the stretch gives the rows the height left under the title.
    column->addWidget(buildRows(products, l), 1);
}

// The list is taken by value, so the coroutine has its own copy and does not depend on the
// caller's.
QCoro::Task<> ExpiringSheet::open(QList<ProductModel> products)
{
    kit::SheetOptions options;
    options.maxHeightRatio = 0.6;
    co_await kit::Overlay::instance().bottomSheet(new ExpiringSheet(products), options);
}

QWidget *ExpiringSheet::buildEmptyNote(const AppLocalizations &l)
{
    auto *empty = new QLabel(Texts::noProductsExpiringSoon(l));
    empty->setTextFormat(Qt::PlainText);
    empty->setObjectName(QStringLiteral("expiringEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    // setStyleSheet replaces the whole sheet, so the padding is joined to the text style and set
    // in one call.
    empty->setStyleSheet(AppStyle::text(TextSize::body, AppTheme::inkFaint()) +
                         QStringLiteral(" padding: 24px;"));
    return empty;
}

QWidget *ExpiringSheet::buildRows(const QList<ProductModel> &products, const AppLocalizations &l)
{
    auto *rows = new QWidget;
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    for (int i = 0; i < products.size(); ++i) {
        // A divider goes before each row but the first: three rows get two, and one row gets none.
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setProperty("variant", QStringLiteral("divider"));
            rowsColumn->addWidget(divider);
        }
        rowsColumn->addWidget(buildRow(products.at(i), l));
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the rows follow the width of the viewport. Without it their widget would keep its own
    // size when the sheet is wider or narrower.
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    scroll->setHidden(products.isEmpty());
    return scroll;
}

QWidget *ExpiringSheet::buildRow(const ProductModel &product, const AppLocalizations &l)
{
    // Closes first, so that the sheet does not stay over the screen being opened. Each row leads
    // to the same route, and the tapped product is not passed along.
    auto *row = new TapSurface([this] {
        kit::Overlay::close(this);
        kit::navigate(kit::Router::instance().toNamed(Routes::shopStock), "stock from expiring");
    });
    row->setObjectName(QStringLiteral("expiringRow"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 10, 0, 10);
    rowLayout->setSpacing(12);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(kHourglass, 22, AppTheme::warning()));
    rowLayout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new QLabel(product.localName(l.localeName()));
    // A product's name is data, and a label left to detect the format could take markup in it for
    // rich text. This shows it as written.
    name->setTextFormat(Qt::PlainText);
    AppStyle::setText(name, TextSize::label, TextTone::ink);
    texts->addWidget(name);
    // Converted to local time before the day is taken, as the two can differ: 22:00 UTC is already
    // 01:00 of the next day at UTC+3. A product without an expiry passes on a null date.
    const QDate expiry = product.expiryDate() ? product.expiryDate()->toLocalTime().date() : QDate();
    auto *subtitle = new QLabel(Texts::expiresOn(l) + u' ' + Fmt::day(expiry));
    subtitle->setTextFormat(Qt::PlainText);
    AppStyle::setText(subtitle, TextSize::small, TextTone::inkFaint);
    texts->addWidget(subtitle);
    // The stretch gives the texts the spare width, which keeps the stock figure at the row's far
    // edge.
    rowLayout->addLayout(texts, 1);
    auto *stock = new QLabel(Fmt::compact(product.stock()));
    stock->setTextFormat(Qt::PlainText);
    AppStyle::setText(stock, TextSize::label, TextWeight::bold, TextTone::ink);
    rowLayout->addWidget(stock);
    return row;
}
