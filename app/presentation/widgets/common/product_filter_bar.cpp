/*
 * Connects a search field and a row of chips to a ProductQuery that the screen also holds. A tap
 * or an edit first writes to the query, then calls the callback, so the callback can read the new
 * filter straight from it. The chips keep no selection of their own: redraw() derives it from the
 * query. Their labels are set apart from that, by retranslate(), at construction and on a language
 * change.
 */
#include "presentation/widgets/common/product_filter_bar.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/input_sanitizer.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/material_icon.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// HexRgb leaves the alpha out, so a translucent colour becomes opaque in the style sheet.
QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// The icon font's search glyph as an icon for the field's leading edge.
QIcon searchIcon()
{
    return QIcon(MaterialIcon::pixmap(0xE8B6, 20, AppTheme::inkFaint())); // search
}

} // namespace

// The query is held by reference and must outlive the bar. The callback may be empty; it is tested
// before each call.
ProductFilterBar::ProductFilterBar(ProductQuery &query, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_query(query), m_onChanged(std::move(onChanged)), m_search(new QLineEdit(this)),
      m_row(new ChipRow(this))
{
    setObjectName(QStringLiteral("productFilterBar"));
    setAttribute(Qt::WA_StyledBackground);
    // The arg() calls fill the lowest free numbers in turn: %1 and %2, then %3, then %4 and %5, so
    // their order matters. Under focus the border grows from 1 to 2 pixels and the padding shrinks
    // by 1, so the text does not move (1 + 6 = 2 + 5).
    setStyleSheet(
        QStringLiteral("QWidget#productFilterBar { background: %1; }\n"
                       "QLineEdit#productSearch { background: %1; border: 1px solid %2;"
                       " border-radius: %3px; padding: 6px 8px; %5 }\n"
                       "QLineEdit#productSearch:focus { border: 2px solid %4; padding: 5px 7px; }\n")
            .arg(css(AppTheme::white()), css(AppTheme::outline()))
            .arg(AppTheme::fieldRadius)
            .arg(css(AppTheme::accent()), AppStyle::font(TextSize::body)));

    // The chip row reaches the panel's edges; the field keeps a margin.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 4);
    layout->setSpacing(6);

    m_search->setObjectName(QStringLiteral("productSearch"));
    m_search->addAction(searchIcon(), QLineEdit::LeadingPosition);
    SanitizingFormatter::install(m_search);
    // Connected after the sanitizer, so the text read here is already clean.
    connect(m_search, &QLineEdit::textEdited, this, [this] {
        // textEdited comes only from the user's edits, so setting the field's text from code
        // leaves the query alone and does not call back.
        m_query.text = m_search->text();
        if (m_onChanged)
            m_onChanged();
    });
    auto *field = new QHBoxLayout;
    field->setContentsMargins(12, 0, 12, 0);
    field->addWidget(m_search);
    layout->addLayout(field);

    m_row->setFixedHeight(44);
    for (int i = 0; i < chipCount; ++i) {
        // The separators split the chips into unit, credit and price order; this relies on the
        // order of the Chip enum.
        if (i == onCredit || i == priceUp)
            m_row->addSeparator();
        // Created without a text; retranslate() below fills the labels in once all chips exist.
        m_chips[i] = m_row->addChip({});
        connect(m_chips[i], &QPushButton::clicked, this, [this, i] { tap(Chip(i)); });
    }
    layout->addWidget(m_row);

    retranslate();
    redraw();
}

// The unit chips act as a choice of one: tapping the selected one again changes nothing in the
// query but still calls back. The credit and price chips are switches, and a second tap takes
// their filter or order away.
void ProductFilterBar::tap(Chip chip)
{
    switch (chip) {
    case allUnits:
        m_query.unitType.reset();
        break;
    case byPiece:
        m_query.unitType = ProductModel::unitByPiece;
        break;
    case byWeight:
        m_query.unitType = ProductModel::unitByWeight;
        break;
    case onCredit:
        // An unset creditOk equals neither true nor false, so this has three states: unset, then
        // true on the first tap, unset again on the second. Tapping the other credit chip goes
        // directly from true to false.
        if (m_query.creditOk == true)
            m_query.creditOk.reset();
        else
            m_query.creditOk = true;
        break;
    case notOnCredit:
        if (m_query.creditOk == false)
            m_query.creditOk.reset();
        else
            m_query.creditOk = false;
        break;
    case priceUp:
        // Sorting by name is the state with neither price chip selected; tapping the selected one
        // returns to it, and tapping the other reverses the order.
        m_query.sort = m_query.sort == ProductQuery::sortPriceAsc ? ProductQuery::sortByName
                                                                  : ProductQuery::sortPriceAsc;
        break;
    case priceDown:
        m_query.sort = m_query.sort == ProductQuery::sortPriceDesc ? ProductQuery::sortByName
                                                                   : ProductQuery::sortPriceDesc;
        break;
    // The size of the enum, not a chip: it leaves before the redraw and the callback.
    case chipCount:
        return;
    }
    redraw();
    if (m_onChanged)
        m_onChanged();
}

void ProductFilterBar::redraw()
{
    // Indexed by Chip, so the entries must stay in the enum's order; the labels in retranslate()
    // follow the same order.
    const bool selected[chipCount] = {
        !m_query.unitType.has_value(),
        m_query.unitType == ProductModel::unitByPiece,
        m_query.unitType == ProductModel::unitByWeight,
        m_query.creditOk == true,
        m_query.creditOk == false,
        m_query.sort == ProductQuery::sortPriceAsc,
        m_query.sort == ProductQuery::sortPriceDesc,
    };
    for (int i = 0; i < chipCount; ++i)
        ChipRow::setSelected(m_chips[i], selected[i]);
}

void ProductFilterBar::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_search->setPlaceholderText(Texts::searchProductEllipsis(l10n));
    const QString texts[chipCount] = {
        Texts::allPeople(l10n),
        unitTypeLabel(ProductModel::unitByPiece, l10n),
        unitTypeLabel(ProductModel::unitByWeight, l10n),
        Texts::onCredit(l10n),
        Texts::withoutCredit(l10n),
        Texts::priceAscending(l10n),
        Texts::priceDescending(l10n),
    };
    for (int i = 0; i < chipCount; ++i)
        m_chips[i]->setText(texts[i]);
}

void ProductFilterBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
