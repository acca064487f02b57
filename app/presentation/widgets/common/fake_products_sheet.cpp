/*
 * Runs a bottom sheet with one tickable row per product and turns the ticks into report evidence.
 * Each row reports its index to toggled(), which updates the list of selected ids and has
 * refresh() bring the confirm button in line with it. Confirming builds the evidence from that
 * list and closes the sheet with it as the answer. The awaiting coroutine then unwraps the answer,
 * or gives none if the sheet ended any other way.
 */
#include "presentation/widgets/common/fake_products_sheet.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/plain_tool_tip.h"

#include "kit/overlay.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// A row ticked by a tap anywhere on it, not only on its box and name.
class ProductRow : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // The whole rectangle is the hit area, so the empty space after a short name also toggles the
    // row.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace

QCoro::Task<std::optional<ReportEvidence>> pickFakeProducts(QList<ProductModel> products, QString language)
{
    auto *sheet = new FakeProductsSheet(std::move(products), std::move(language));
    kit::SheetOptions options;
    options.maxHeightRatio = 0.7;
    const QVariant answer = co_await kit::Overlay::instance().bottomSheet(sheet, options);
    // The type is checked before unwrapping because value() on another type would give a default
    // ReportEvidence, which the caller could not tell from a confirmed one.
    if (answer.metaType() != QMetaType::fromType<ReportEvidence>())
        co_return std::nullopt;
    co_return answer.value<ReportEvidence>();
}

FakeProductsSheet::FakeProductsSheet(QList<ProductModel> products, QString language, QWidget *parent)
    : QWidget(parent), m_products(std::move(products)), m_language(std::move(language)),
      m_arabic(m_language == "ar"_L1)
{
    setObjectName(u"fakeProductsSheet"_s);
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(this, BoxFill::white, 20, BoxBorder::none, BoxCorners::top);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 18, 16, 16);
    layout->setSpacing(0);
    auto *title = new QLabel(Texts::chooseFakeProducts.pick(m_arabic), this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    AppStyle::setText(title, TextSize::lead, TextWeight::bold, TextTone::ink);
    layout->addWidget(title);
    layout->addSpacing(10);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Row i stands for product i, and the index captured below stays right because m_products is
    // not changed after construction.
    for (int i = 0; i < m_products.size(); ++i) {
        const QString name = m_products.at(i).localName(m_language);
        auto *row = new ProductRow(list);
        // One line, cut with an ellipsis.
        row->setText(row->fontMetrics().elidedText(name, Qt::ElideRight, 400));
        row->setToolTip(plainToolTip(name));
        row->setMinimumHeight(36);
        connect(row, &QCheckBox::toggled, this, [this, i](bool on) { toggled(i, on); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    // Keeps the rows together at the top when they are shorter than the scroll area.
    rows->addStretch(1);
    scroll->setWidget(list);
    // The stretch gives the list the spare height; the title and the confirm button lie outside
    // the scroll area and do not scroll away.
    layout->addWidget(scroll, 1);
    layout->addSpacing(12);

    m_confirm = new AppButton(
        QString(),
        [this] {
            // With nothing ticked there is no evidence, and the sheet stays open.
            if (const std::optional<ReportEvidence> result = evidence())
                kit::Overlay::close(this, QVariant::fromValue(*result));
        },
        this);
    m_confirm->setObjectName(u"fakeProductsConfirm"_s);
    layout->addWidget(m_confirm);
    // Gives the button its first label and disables it; it must come after m_confirm is created,
    // since refresh() uses it without a check.
    refresh();
}

void FakeProductsSheet::toggled(int index, bool on)
{
    const QString id = m_products.at(index).id();
    // Removing first keeps an id from being listed twice. It also means a product ticked again
    // moves to the end: tick A, tick B, untick A, tick A leaves B, A.
    m_selected.removeAll(id);
    if (on)
        m_selected.append(id);
    refresh();
}

void FakeProductsSheet::refresh()
{
    const QString count = QString::number(m_selected.size());
    m_confirm->setLabel(Texts::confirmCount.pick(m_arabic).arg(count));
    m_confirm->setEnabled(!m_selected.isEmpty());
}

std::optional<ReportEvidence> FakeProductsSheet::evidence() const
{
    if (m_selected.isEmpty())
        return std::nullopt;
    QStringList names;
    // Walking the products rather than the selection puts the names in list order, while
    // productIds below keeps the order of ticking.
    for (const ProductModel &product : m_products) {
        if (m_selected.contains(product.id()))
            names.append(product.localName(m_language));
    }
    const QString lead = Texts::reportedProductsLead.pick(m_arabic);
    ReportEvidence evidence;
    evidence.summary = lead + names.join(Texts::summaryListSeparator.pick(m_arabic));
    evidence.productIds = m_selected;
    return evidence;
}
