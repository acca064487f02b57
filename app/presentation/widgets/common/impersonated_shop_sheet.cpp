/*
 * Asks which shop is being impersonated and turns the answer into a ReportEvidence.
 * pickImpersonatedShop shows the sheet and waits; the user either picks a row or types a shop
 * code, and the confirm button closes the sheet with what evidence() makes of it. A row and a code
 * exclude each other: choosing a row clears the field, and typing a code drops the chosen row. The
 * choice is kept as a shop id in m_chosen, and refresh redraws the row marks after it changes.
 */
#include "presentation/widgets/common/impersonated_shop_sheet.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/plain_tool_tip.h"

#include "kit/overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

constexpr char16_t kRadioOn = 0xE837;
constexpr char16_t kRadioOff = 0xE836;

} // namespace

// Completes with the evidence, or with nothing when the sheet closes with an answer of any other
// type.
QCoro::Task<std::optional<ReportEvidence>> pickImpersonatedShop(QList<ShopChoice> shops)
{
    auto *sheet = new ImpersonatedShopSheet(std::move(shops));
    kit::SheetOptions options;
    options.maxHeightRatio = 0.7;
    const QVariant answer = co_await kit::Overlay::instance().bottomSheet(sheet, options);
    if (answer.metaType() != QMetaType::fromType<ReportEvidence>())
        co_return std::nullopt;
    co_return answer.value<ReportEvidence>();
}

// The language is read once here, so the labels and the evidence summary stay in the same one even
// if the interface language changes while the sheet is open.
ImpersonatedShopSheet::ImpersonatedShopSheet(QList<ShopChoice> shops, QWidget *parent)
    : QWidget(parent), m_shops(std::move(shops)), m_arabic(InterfaceLanguage::isArabic())
{
    setObjectName(u"impersonatedShopSheet"_s);
    // A plain QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#impersonatedShopSheet { background: %1; border-top-left-radius: 20px;"
                  " border-top-right-radius: 20px; }"
                  " QPushButton[shopRow=\"true\"] { background: transparent; border: none; padding: 0;"
                  " min-height: 38px; }"_s.arg(AppTheme::white().name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 18, 16, 16);
    layout->setSpacing(0);
    buildHeader(layout);
    // Without shops the sheet offers the code field alone; m_rows stays empty and refresh has
    // nothing to do.
    if (!m_shops.isEmpty())
        buildShopList(layout);
    buildCodeField(layout);
    buildConfirm(layout);
    // Gives the row marks their first pixmaps, so it has to follow buildShopList.
    refresh();
}

void ImpersonatedShopSheet::buildHeader(QVBoxLayout *layout)
{
    auto *title = new QLabel(Texts::whichShopIsImpersonated.pick(m_arabic), this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    AppStyle::setText(title, TextSize::lead, TextWeight::bold, TextTone::ink);
    layout->addWidget(title);
    layout->addSpacing(6);
    auto *hint = new QLabel(Texts::impersonatedShopHint.pick(m_arabic), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    AppStyle::setText(hint, TextSize::note, TextTone::inkMuted);
    layout->addWidget(hint);
    layout->addSpacing(10);
}

// Rows are appended in the order of m_shops, so the same index names a row and its shop; choose
// and refresh rely on that.
void ImpersonatedShopSheet::buildShopList(QVBoxLayout *layout)
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < m_shops.size(); ++i) {
        QPushButton *row = buildShopRow(i, list);
        rows->addWidget(row);
        m_rows.append(row);
    }
    // Takes the spare height, so that a short list stays at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    layout->addSpacing(10);
}

QPushButton *ImpersonatedShopSheet::buildShopRow(int index, QWidget *list)
{
    auto *row = new QPushButton(list);
    row->setProperty("shopRow", true);
    row->setCursor(Qt::PointingHandCursor);
    row->setToolTip(plainToolTip(m_shops.at(index).name));
    // The mark at the start edge and the name after it, in either direction.
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(10);
    auto *mark = new QLabel(row);
    mark->setTextFormat(Qt::PlainText);
    mark->setObjectName(u"shopRowMark"_s);
    mark->setFixedSize(22, 22);
    // The labels cover the button; letting the mouse through keeps its click and pointing hand
    // working over them.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(mark);
    // Names wider than 380 px end in an ellipsis; the tool tip above still holds the full name.
    auto *name = new QLabel(row->fontMetrics().elidedText(m_shops.at(index).name, Qt::ElideRight, 380), row);
    name->setTextFormat(Qt::PlainText);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    AppStyle::setText(name, TextSize::body, TextTone::ink);
    line->addWidget(name, 1);
    connect(row, &QPushButton::clicked, this, [this, index] { choose(index); });
    return row;
}

void ImpersonatedShopSheet::buildCodeField(QVBoxLayout *layout)
{
    KvTextField::Options field;
    // Codes read left to right even when the sheet is in Arabic.
    field.textDirection = Qt::LeftToRight;
    // Blank text is ignored on purpose: choose empties the field right after storing a shop, and
    // reacting to that would undo the new choice.
    field.onChanged = [this](const QString &text) {
        if (!text.trimmed().isEmpty() && m_chosen) {
            m_chosen.reset();
            refresh();
        }
    };
    m_code = new KvTextField(Texts::impersonatedShopCodeField.pick(m_arabic), field, this);
    m_code->setObjectName(u"impersonatedShopCode"_s);
    layout->addWidget(m_code);
    layout->addSpacing(14);
}

void ImpersonatedShopSheet::buildConfirm(QVBoxLayout *layout)
{
    m_confirm = new AppButton(
        Texts::confirm.pick(m_arabic),
        [this] {
            // With no row chosen and no code typed there is no evidence, and the press leaves the
            // sheet open.
            if (const std::optional<ReportEvidence> result = evidence())
                kit::Overlay::close(this, QVariant::fromValue(*result));
        },
        this);
    m_confirm->setObjectName(u"impersonatedShopConfirm"_s);
    layout->addWidget(m_confirm);
}

// Toggles: a tap on the chosen row clears the choice and leaves the field alone, a tap on another
// row moves the choice there. The id is stored before the field is emptied.
void ImpersonatedShopSheet::choose(int index)
{
    const QString id = m_shops.at(index).id;
    if (m_chosen == id) {
        m_chosen.reset();
    } else {
        m_chosen = id;
        m_code->setText(QString());
    }
    refresh();
}

void ImpersonatedShopSheet::refresh()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        QPushButton *row = m_rows.at(i);
        // With nothing chosen the empty optional equals no id, so every mark is drawn off.
        const bool on = m_chosen == m_shops.at(i).id;
        const QColor colour = on ? AppTheme::accentStrong() : AppTheme::inkFaint();
        row->findChild<QLabel *>(u"shopRowMark"_s)
            ->setPixmap(MaterialIcon::pixmap(on ? kRadioOn : kRadioOff, 22, colour));
    }
}

// A chosen shop wins over a typed code. The shop's id and name are filled in for the first, only
// the code for the second, and the summary is a lead text followed by the name or code.
std::optional<ReportEvidence> ImpersonatedShopSheet::evidence() const
{
    if (m_chosen) {
        for (const ShopChoice &shop : m_shops) {
            if (shop.id != *m_chosen)
                continue;
            const QString lead = Texts::impersonatedShopLead.pick(m_arabic);
            ReportEvidence evidence;
            evidence.summary = lead + shop.name;
            evidence.impersonatedShopId = shop.id;
            evidence.impersonatedShopName = shop.name;
            return evidence;
        }
    }
    // Spaces around the code are dropped and letters raised, so " ab12 " becomes "AB12"; spaces
    // alone count as no code.
    const QString code = m_code->text().trimmed().toUpper();
    if (code.isEmpty())
        return std::nullopt;
    const QString lead = Texts::impersonatedShopCodeLead.pick(m_arabic);
    ReportEvidence evidence;
    evidence.summary = lead + code;
    evidence.impersonatedShopCode = code;
    return evidence;
}
