/*
 * Shows a filtered copy of the controller's products and opens the restock dialog from a row. Both
 * a change of the product list and a change of the period lead to rebuild(), which filters again
 * and gives the lazy list its new row count. Rows are then built on demand by index into that
 * filtered copy. Labels follow the current language; product names and the dialog's date texts
 * follow the account's language, read once at construction.
 */
#include "presentation/screens/shop/out_of_stock_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/auth/account_language.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/out_of_stock_restock_dialog.h"
#include "presentation/screens/shop/product_photo_box.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/date_range_filter.h"
#include "presentation/widgets/common/help_mark.h"

#include "kit/clock.h"
#include "kit/lazy_list.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Any code but "fr" gets Arabic, including an empty one. The result is a shared instance, so the
// dialog can hold it by reference.
const AppLocalizations &localizationsOf(const QString &language)
{
    if (language == QLatin1String("fr"))
        return AppLocalizationsFr::instance();
    return AppLocalizationsAr::instance();
}

QLabel *line(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    AppStyle::setText(label, TextSize::small, TextTone::inkMuted);
    return label;
}

} // namespace

OutOfStockScreen::OutOfStockScreen(ShopController &controller, QWidget *parent)
    : QWidget(parent), m_controller(&controller), m_profileLanguage(AccountLanguage::code())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("OutOfStockScreen"));
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::white, PageParts::lists);
    const AppLocalizations &l = AppLocalizations::current();
    auto *header =
        new BackHeader(Texts::outOfStockProducts(l), {new HelpMark(QStringLiteral("shop_stock_out"), 20)});
    m_filter = new DateRangeFilter([this](const std::optional<DateRange> &range) { setRange(range); });
    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("outOfStockList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(16, 4, 16, 16));
    m_list->setEstimatedRowHeight(110);
    // The builder indexes m_listed, so the row count must always match that list.
    m_list->setRowBuilder([this](int row) { return buildRow(row); });
    auto *empty = new QLabel(Texts::noOutOfStockProducts(l));
    empty->setTextFormat(Qt::PlainText);
    empty->setObjectName(QStringLiteral("outOfStockEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    AppStyle::setText(empty, TextSize::label, TextTone::inkFaint);
    m_list->setEmptyView(empty);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_filter);
    column->addWidget(m_list, 1);

    // Subscribed before the products are asked for, so that a change the request brings about
    // reaches rebuild(). The direct call below shows what the controller already holds.
    m_controller->products.subscribe(this, [this] { rebuild(); });
    m_controller->want(ShopList::Products);
    rebuild();
}

OutOfStockScreen::~OutOfStockScreen() = default;

// Static and free of screen state: the result depends on the arguments and the clock alone. A
// product must have no stock left, not be expired now and, when a period is given, have run out
// within it.
QList<ProductModel> OutOfStockScreen::outOfStock(const QList<ProductModel> &products,
                                                 const std::optional<DateRange> &range)
{
    QList<ProductModel> listed;
    for (const ProductModel &product : products) {
        // Negative stock counts as run out, like zero.
        if (product.stock() > 0 || product.isExpired(kit::Clock::current().now()))
            continue;
        // With a period set, a product without a run-out date is dropped, since it cannot be
        // placed in time; without a period it is listed.
        if (range && (!product.outOfStockAt() || !dateInRange(*product.outOfStockAt(), range)))
            continue;
        listed.append(product);
    }
    return listed;
}

// An empty range lifts the filter and lists every product that ran out and has not expired.
void OutOfStockScreen::setRange(const std::optional<DateRange> &range)
{
    m_range = range;
    rebuild();
}

void OutOfStockScreen::rebuild()
{
    // The list is replaced before the count is set, because rows built for the new count read from
    // it: with 3 products listed, rows 0 to 2 must exist.
    m_listed = outOfStock(m_controller->products(), m_range);
    m_list->setRowCount(int(m_listed.size()));
}

QWidget *OutOfStockScreen::buildRow(int row)
{
    const ProductModel &product = m_listed.at(row);
    const AppLocalizations &l = AppLocalizations::current();
    auto *entry = new QFrame;
    entry->setObjectName(QStringLiteral("outOfStockEntry"));
    // The name selector keeps the line on the entry itself; a bare rule would also reach the
    // labels inside it.
    entry->setStyleSheet(
        QStringLiteral("#outOfStockEntry { border-bottom: 1px solid %1; }").arg(AppTheme::outline().name()));
    auto *rowLayout = new QHBoxLayout(entry);
    rowLayout->setContentsMargins(0, 10, 0, 10);
    rowLayout->setSpacing(10);

    rowLayout->addWidget(productPhotoBox(product.photoUrl().value_or(QString())), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *name = new ClampedLabel(product.localName(m_profileLanguage), 1);
    name->setObjectName(QStringLiteral("outOfStockName"));
    AppStyle::setText(name, TextSize::body, TextWeight::bold, TextTone::ink);
    column->addWidget(name);
    column->addWidget(
        line(Texts::outOfStockSince(l) + QStringLiteral(": ") + Fmt::storedDay(product.outOfStockAt()),
             QStringLiteral("outOfStockSince")));
    // A missing created stock is shown as zero, the same fallback the dialog uses for its prefill.
    column->addWidget(line(Texts::quantityAtCreation(l) + QStringLiteral(": ") +
                               Fmt::whole(product.createdStock().value_or(Decimal())),
                           QStringLiteral("outOfStockCreated")));
    auto *restock = new QPushButton(Texts::restock(l));
    restock->setObjectName(QStringLiteral("outOfStockRestock"));
    restock->setCursor(Qt::PointingHandCursor);
    restock->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                       " padding: 6px 14px; %3 }")
            .arg(AppTheme::accent().name(), AppTheme::ink().name(),
                 AppStyle::font(TextSize::note, TextWeight::medium)));
    // The lambda holds its own copy of the product: m_listed may be rebuilt before the click,
    // which would leave a reference or a row number pointing at something else.
    connect(restock, &QPushButton::clicked, this,
            [this, product] { kit::spawn(restore(product), "restock"); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(restock);
    column->addLayout(buttonRow);
    rowLayout->addLayout(column, 1);
    return entry;
}

// The product is taken by value to last through the await. The dialog's answer is not used: rows
// change only through rebuild(), when the products or the period change.
QCoro::Task<> OutOfStockScreen::restore(ProductModel product)
{
    if (m_controller)
        co_await OutOfStockRestockDialog::open(*m_controller, product, localizationsOf(m_profileLanguage));
}
