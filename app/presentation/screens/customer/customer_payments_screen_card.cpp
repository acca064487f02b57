/*
 * Draws one payment proof as a card: shop and status on top, kind and amount below, then a refusal
 * reason or an edit button where they apply. Everything is set up in the constructor from a copy
 * of the proof, and the card has no way to update itself, so a new decision needs a new card.
 * Whether the proof may still change is decided by the caller; pressing the button just emits
 * modifyRequested().
 */
#include "presentation/screens/customer/customer_payments_screen_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/screens/shared/order_card_parts.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kEdit = 0xE3C9;

} // namespace

// Any status other than confirmed or rejected reads as pending. _statusColor() follows the same
// rule, so the pill's text and colour agree.
QString CustomerPaymentCard::_statusLabel(ProofStatus status, bool arabic)
{
    if (status == ProofStatus::Confirmed)
        return Texts::confirmed.pick(arabic);
    if (status == ProofStatus::Rejected)
        return Texts::refused.pick(arabic);
    return Texts::paymentPending.pick(arabic);
}

// Keep these cases in step with _statusLabel(), as the constructor feeds both into one pill.
QColor CustomerPaymentCard::_statusColor(ProofStatus status)
{
    if (status == ProofStatus::Confirmed)
        return AppTheme::success();
    if (status == ProofStatus::Rejected)
        return AppTheme::error();
    return AppTheme::warning();
}

CustomerPaymentCard::CustomerPaymentCard(PaymentProofModel proof, bool modifiable, QWidget *parent)
    : QFrame(parent), m_proof(std::move(proof))
{
    OrderCardParts::styleCard(this, QStringLiteral("customerPaymentCard"));
    const AppLocalizations &l = AppLocalizations::current();
    // Every locale name other than exactly "ar" selects the non-Arabic text in _statusLabel().
    const bool arabic = l.localeName() == u"ar";

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    // The stretch lets the title take the free width and keeps the pill at the end of the row.
    top->addWidget(
        OrderCardParts::title(m_proof.shopName().value_or(QString()), QStringLiteral("paymentShop")), 1);
    m_badge = OrderCardParts::pill(_statusLabel(m_proof.proofStatus(), arabic),
                                   _statusColor(m_proof.proofStatus()), QStringLiteral("paymentStatus"));
    top->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto *middle = new QHBoxLayout;
    auto *kind = new QLabel(m_proof.isOrder() ? Texts::orderPayment(l) : Texts::debtRepayment(l));
    kind->setTextFormat(Qt::PlainText);
    kind->setObjectName(QStringLiteral("paymentKind"));
    kind->setAlignment(OrderCardParts::startAligned());
    AppStyle::setText(kind, TextSize::note, TextTone::inkMuted);
    middle->addWidget(kind, 1);
    middle->addWidget(
        OrderCardParts::amount(m_proof.amount(), QStringLiteral("paymentAmount"), 15, AppTheme::ink()));
    column->addLayout(middle);

    // A rejected proof without a reason shows its status alone, and reasonLabel() then returns
    // null.
    if (m_proof.isRejected() && m_proof.rejectReason()) {
        m_reason =
            new QLabel(Texts::refusalReasonOptional(l) + QStringLiteral(": ") + *m_proof.rejectReason());
        // The reason is free text, and a QLabel left to itself would render anything resembling
        // HTML as rich text.
        m_reason->setTextFormat(Qt::PlainText);
        m_reason->setObjectName(QStringLiteral("paymentReason"));
        m_reason->setWordWrap(true);
        m_reason->setAlignment(OrderCardParts::startAligned());
        AppStyle::setText(m_reason, TextSize::note, TextTone::error);
        column->addWidget(m_reason);
    }

    // Both conditions count: a decided proof gets no button even if the caller passes true.
    // Without the button, modifyButton() is null.
    if (m_proof.isPending() && modifiable) {
        m_modify = new QPushButton(Texts::edit(l));
        m_modify->setObjectName(QStringLiteral("paymentModify"));
        m_modify->setCursor(Qt::PointingHandCursor);
        m_modify->setIcon(MaterialIcon::icon(kEdit, 18, AppTheme::accentStrong(), AppTheme::inkFaint()));
        // The placeholders are out of order in the text: %1 is the text colour, %2 the font and %3
        // the border colour.
        m_modify->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %3;"
                           " border-radius: 10px; %2 padding: 4px 12px; min-height: 0; }")
                .arg(AppTheme::accentText().name(), AppStyle::font(TextSize::note, TextWeight::medium),
                     AppTheme::accentStrong().name()));
        connect(m_modify, &QPushButton::clicked, this, &CustomerPaymentCard::modifyRequested);
        auto *row = new QHBoxLayout;
        // The leading stretch pushes the button to the end of the row, which is the left side in a
        // right-to-left layout.
        row->addStretch(1);
        row->addWidget(m_modify);
        column->addLayout(row);
    }
}
