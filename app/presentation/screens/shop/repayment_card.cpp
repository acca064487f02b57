/*
 * Builds one card for a repayment proof and runs the two decisions a shop can take on it. The
 * constructor lays out the name, amount, bank line, photo and buttons, and each button starts a
 * coroutine that hands the proof to the shop controller. Both coroutines follow one path: refuse
 * to start if a decision is running, lock the buttons, await the controller, report the outcome in
 * a snackbar, then unlock. The controller and the card may each disappear while this goes on, so
 * both are held through references that notice it.
 */
#include "presentation/screens/shop/repayment_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/order_details_sections.h"
#include "presentation/widgets/common/zoomable_picture.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The proof is moved into `m_proof` first; everything below reads the member, since the parameter
// is empty-handed after the move.
RepaymentCard::RepaymentCard(PaymentProofModel proof, const QString &name, ShopController *controller,
                             QWidget *parent)
    : QFrame(parent), m_proof(std::move(proof)), m_controller(controller)
{
    setObjectName(QStringLiteral("repaymentCard"));
    AppStyle::setBox(this, BoxFill::white, 16);
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    m_name = new QLabel(name);
    m_name->setObjectName(QStringLiteral("repaymentName"));
    // Without a fixed format QLabel guesses, and a name containing tags would be drawn as rich
    // text.
    m_name->setTextFormat(Qt::PlainText);
    AppStyle::setText(m_name, TextSize::label, TextWeight::bold, TextTone::ink);
    // The amount a confirmation deducts, to the cent.
    m_amount = new QLabel(Fmt::exactMoney(m_proof.amount()));
    m_amount->setTextFormat(Qt::PlainText);
    m_amount->setObjectName(QStringLiteral("repaymentAmount"));
    AppStyle::setText(m_amount, TextSize::lead, TextWeight::heavy, TextTone::accentText);
    top->addWidget(m_name, 1);
    top->addWidget(m_amount);
    column->addLayout(top);
    m_bank = new QLabel(
        OrderDetailsSections::bankLine(m_proof.bank(), m_proof.bankPhone(), QStringLiteral(" — ")));
    m_bank->setObjectName(QStringLiteral("repaymentBank"));
    m_bank->setTextFormat(Qt::PlainText);
    AppStyle::setText(m_bank, TextSize::note, TextTone::inkMuted);
    column->addWidget(m_bank);
    m_photo = new ZoomablePicture;
    m_photo->setObjectName(QStringLiteral("repaymentPhoto"));
    m_photo->setFit(NetworkImage::Fit::Cover);
    m_photo->setCornerRadius(10);
    m_photo->setFixedHeight(140);
    m_photo->setUrl(m_proof.imageUrl());
    column->addWidget(m_photo);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_reject = new QPushButton(Texts::refuse(l));
    m_reject->setObjectName(QStringLiteral("repaymentReject"));
    m_reject->setMinimumHeight(40);
    // `%2` stands for both the text and the border colour, and one `arg` call fills each place it
    // occurs.
    m_reject->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %2;"
                       " border-radius: 12px; font-weight: 600; }"
                       "QPushButton:disabled { color: %3; border-color: %3; }")
            .arg(AppTheme::white().name(), AppTheme::error().name(), AppTheme::outline().name()));
    m_confirm = new QPushButton(Texts::confirm(l));
    m_confirm->setObjectName(QStringLiteral("repaymentConfirm"));
    m_confirm->setMinimumHeight(40);
    m_confirm->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                       " border-radius: 12px; font-weight: 700; }"
                       "QPushButton:disabled { background: %3; }")
            .arg(AppTheme::accent().name(), AppTheme::ink().name(), AppTheme::outline().name()));
    // A click cannot await, so the coroutine is handed to `kit::spawn` with a label for the task.
    connect(m_reject, &QPushButton::clicked, this, [this] { kit::spawn(_reject(), "refuse repayment"); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { kit::spawn(_confirm(), "confirm repayment"); });
    buttons->addWidget(m_reject, 1);
    buttons->addWidget(m_confirm, 1);
    column->addLayout(buttons);
}

// The flag and both buttons change together: the buttons block clicks, the flag blocks a coroutine
// started in another way.
void RepaymentCard::setDeciding(bool deciding)
{
    m_deciding = deciding;
    m_confirm->setEnabled(!deciding);
    m_reject->setEnabled(!deciding);
}

QCoro::Task<> RepaymentCard::_confirm()
{
    // With the controller gone the click does nothing, and the buttons stay as they were.
    if (m_deciding || !m_controller)
        co_return;
    // Taken before the first suspension, because the card can be destroyed while the controller
    // works; `self` then tests false.
    const kit::Guard self(this);
    setDeciding(true);
    try {
        co_await m_controller->confirmPayment(m_proof);
        AppSnackbar::success(Texts::success(AppLocalizations::current()));
    } catch (...) {
        // Neither message touches a member, so the outcome is reported even if the card has gone
        // meanwhile.
        AppSnackbar::error(friendlyError(std::current_exception()));
    }
    if (self)
        setDeciding(false);
}

// Same steps as `_confirm()`, sharing its `m_deciding` flag, so a refusal cannot start while a
// confirmation is pending, nor the reverse.
QCoro::Task<> RepaymentCard::_reject()
{
    if (m_deciding || !m_controller)
        co_return;
    const kit::Guard self(this);
    setDeciding(true);
    try {
        co_await m_controller->rejectPayment(m_proof);
        AppSnackbar::info(Texts::refuse(AppLocalizations::current()));
    } catch (...) {
        AppSnackbar::error(friendlyError(std::current_exception()));
    }
    // Reached after success and failure alike, since the catch block swallows the exception; a
    // failed refusal can therefore be tried again.
    if (self)
        setDeciding(false);
}
