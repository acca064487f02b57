// Rows are drawn from the matches when shown, never built one by one, so a shop with thousands of
// products opens the sheet at once.
#include "presentation/screens/shop/pos_products_sheet.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/lists/product_query.h"
#include "presentation/screens/shop/pos_rows_model.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

// The language is read once, so names, search and sorting agree for the whole life of the sheet.
PosProductsSheet::PosProductsSheet(ShopController &controller, QWidget *parent)
    : PosSheet(Texts::browseProducts(AppLocalizations::current()),
               Texts::searchProduct(AppLocalizations::current()), parent),
      m_controller(&controller), m_language(AppLocalizations::current().localeName())
{
    setObjectName(QStringLiteral("posProductSheet"));
    m_model = new PosRowsModel(true);
    // The colour of rows whose product is out of stock; without it they would keep the normal text
    // colour.
    m_model->setFaintColor(AppTheme::inkFaint());
    m_list = makeList(QStringLiteral("posProductList"), m_model);
    m_empty = makeEmptyNote(QStringLiteral("posProductListEmpty"));
    m_add = new QPushButton;
    m_add->setObjectName(QStringLiteral("posAddSelection"));
    m_add->setMinimumHeight(48);
    m_add->setCursor(Qt::PointingHandCursor);
    // Each arg() call fills the lowest numbers still open: the first %1 and %2, the second %3, the
    // last %4 to %6. The calls can't be reordered without renumbering the text.
    m_add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                       " %6 }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(AppTheme::accentButton().name(), AppTheme::white().name())
            .arg(AppTheme::buttonRadius)
            .arg(AppTheme::outline().name(), AppTheme::inkFaint().name(),
                 AppStyle::font(TextSize::label, TextWeight::bold)));
    // Nothing is ticked yet, so the button starts disabled and shows (0).
    drawAddButton();
    // The model calls this after each accepted tick or untick, which keeps the button's count
    // current.
    m_model->setOnTicked([this] { drawAddButton(); });
    setBody(listOrNote(m_list, m_empty), m_add);
    fill();
    // The field's text as it is now: the cleaner may have changed it since this change was announced.
    connect(searchField(), &QLineEdit::textChanged, this, [this] { fill(); });
    // The products are read as the screen opens and kept live: an open sheet follows them.
    controller.products.subscribe(this, [this] { fill(); });
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
}

void PosProductsSheet::drawAddButton()
{
    // Counts the ticked ids, not the ticked rows in view. The model keeps ticks when fill()
    // replaces its rows, so two products ticked before a new search and one after it show (3).
    m_add->setText(Texts::addSelection(AppLocalizations::current()) + QStringLiteral(" (") +
                   QString::number(m_model->ticked().size()) + QLatin1Char(')'));
    m_add->setEnabled(!m_model->ticked().isEmpty());
}

// By name in the language shown, with the filter every list of products uses.
void PosProductsSheet::fill()
{
    ProductQuery query;
    query.text = searchField()->text();
    // A copy of the matches, so the rows can still be drawn if the controller's list changes
    // before the next fill. Without a controller the list is empty.
    m_rows = m_controller ? query.apply(m_controller->products(), m_language) : QList<ProductModel>();
    // The functions read m_rows when a row is drawn, so m_rows must be set just before and not
    // changed elsewhere. The last one lets a row be ticked only while its stock is above zero.
    m_model->setSource({int(m_rows.size()), [this](int i) { return m_rows.at(i).id(); },
                        [this](int i) {
                            const AppLocalizations &l = AppLocalizations::current();
                            const ProductModel &product = m_rows.at(i);
                            const QString price = Fmt::wholeMoney(product.effectivePrice());
                            return Bidi::isolate(product.localName(m_language)) + QLatin1Char('\n') +
                                   Bidi::compose(QStringLiteral("%1 · %2: %3"),
                                                 {price, Texts::stock(l),
                                                  formatQty(product.unitType(), l, product.stock())});
                        },
                        [this](int i) { return m_rows.at(i).stock() > 0; }});
    m_list->setVisible(!m_rows.isEmpty());
    m_empty->setVisible(m_rows.isEmpty());
    // Needs the new source in place: the row height is asked of the list itself.
    fitHeight(m_list, int(m_rows.size()));
}

void PosProductsSheet::add()
{
    // A copy, so the ids no longer depend on the model once the sheet is closing.
    const QStringList ticked = m_model->ticked();
    closeWith(ticked);
    QList<ProductModel> chosen;
    if (m_controller) {
        const QList<ProductModel> &products = m_controller->products();
        // Walking the ids rather than the products keeps the order ticked: ticking C and then A
        // gives C, A even if the list holds A, B, C.
        for (const QString &id : ticked) {
            const auto found = std::find_if(products.cbegin(), products.cend(),
                                            [&](const ProductModel &p) { return p.id() == id; });
            // A product that left the list while the sheet was open is skipped, so the result can
            // be shorter than the number of ticks.
            if (found != products.cend())
                chosen.append(*found);
        }
    }
    // Emitted even when nothing was found, so a receiver must accept an empty list.
    emit productsChosen(chosen);
}
