#include "presentation/screens/shop/shop_payment_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shared/busy_ids.h"
#include "presentation/screens/shared/order_details_sections.h"
#include "presentation/screens/shared/report_sheet.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/user_avatar.h"
#include "presentation/widgets/common/zoomable_picture.h"

#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kBank = 0xE84F;
constexpr char16_t kReportFlagIcon = 0xE153;

QLabel *text(const QString &value, TextSize size, TextWeight weight, const QColor &color)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(AppStyle::text(size, weight, color));
    return label;
}

} // namespace

QColor ShopPaymentCard::statusColor(ProofStatus status)
{
    if (status == ProofStatus::Confirmed)
        return AppTheme::success();
    if (status == ProofStatus::Rejected)
        return AppTheme::error();
    return AppTheme::warning();
}

QString ShopPaymentCard::statusLabel(ProofStatus status)
{
    const AppLocalizations &l = AppLocalizations::current();
    if (status == ProofStatus::Confirmed)
        return Texts::confirmed(l);
    if (status == ProofStatus::Rejected)
        return Texts::refused(l);
    return Texts::paymentPending(l);
}

ShopPaymentCard::ShopPaymentCard(PaymentProofModel proof, std::shared_ptr<BusyIds> busy, Session &session,
                                 QWidget *parent)
    : QFrame(parent), m_proof(std::move(proof)), m_busy(std::move(busy)), m_session(&session),
      m_controller(session.shop())
{
    const AppLocalizations &l = AppLocalizations::current();
    setObjectName(QStringLiteral("paymentCard"));
    setStyleSheet(
        QStringLiteral("QFrame#paymentCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(AppTheme::white().name(), AppTheme::outline().name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    column->addLayout(buildHead(l));
    column->addLayout(buildBank());

    // The receipt across the card; a tap opens it in a pan-and-zoom dialog.
    m_photo = new ZoomablePicture;
    m_photo->setObjectName(QStringLiteral("paymentPhoto"));
    m_photo->setFixedHeight(180);
    m_photo->setCornerRadius(10);
    m_photo->setUrl(m_proof.imageUrl());
    column->addWidget(m_photo);

    if (m_proof.isRejected() && m_proof.rejectReason() && !m_proof.rejectReason()->isEmpty()) {
        m_reason = text(Texts::refusalReasonOptional(l) + QStringLiteral(": ") + *m_proof.rejectReason(),
                        TextSize::small, TextWeight::regular, AppTheme::error());
        m_reason->setObjectName(QStringLiteral("paymentReason"));
        m_reason->setWordWrap(true);
        column->addWidget(m_reason);
    }

    if (m_proof.isPending())
        buildPendingActions(column, l);
}

// The customer, the amount and the status pill.
QHBoxLayout *ShopPaymentCard::buildHead(const AppLocalizations &l)
{
    const QColor status = statusColor(m_proof.proofStatus());
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(
        new UserAvatar(m_proof.customerPhotoUrl().value_or(QString()), 40, MaterialIcon::personOutline));
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    QLabel *name =
        text(m_proof.customerName().value_or(QString()), TextSize::label, TextWeight::bold, AppTheme::ink());
    name->setObjectName(QStringLiteral("paymentCustomer"));
    who->addWidget(name);
    who->addWidget(text(Texts::debtRepayment(l), TextSize::small, TextWeight::regular, AppTheme::inkFaint()));
    head->addLayout(who, 1);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(4);
    // The amount a confirmation deducts, to the cent.
    QLabel *amount =
        text(Fmt::exactMoney(m_proof.amount()), TextSize::lead, TextWeight::heavy, AppTheme::accentText());
    amount->setObjectName(QStringLiteral("paymentAmount"));
    figures->addWidget(amount, 0, Qt::AlignRight);
    QLabel *pill = text(statusLabel(m_proof.proofStatus()), TextSize::caption, TextWeight::medium,
                        AppTheme::textOnTint(status, 0.15));
    pill->setObjectName(QStringLiteral("paymentStatus"));
    QColor tint = status;
    tint.setAlphaF(0.15f);
    pill->setStyleSheet(pill->styleSheet() +
                        QStringLiteral(" background: %1; border-radius: 8px; padding: 2px 8px;")
                            .arg(tint.name(QColor::HexArgb)));
    figures->addWidget(pill, 0, Qt::AlignRight);
    head->addLayout(figures);
    return head;
}

QHBoxLayout *ShopPaymentCard::buildBank()
{
    auto *bank = new QHBoxLayout;
    bank->setSpacing(6);
    auto *bankIcon = new QLabel;
    bankIcon->setTextFormat(Qt::PlainText);
    bankIcon->setPixmap(MaterialIcon::pixmap(kBank, 18, AppTheme::inkMuted()));
    bank->addWidget(bankIcon);
    QLabel *bankLine =
        text(OrderDetailsSections::bankLine(m_proof.bank(), m_proof.bankPhone(), QStringLiteral(" — ")),
             TextSize::note, TextWeight::medium, AppTheme::ink());
    bankLine->setObjectName(QStringLiteral("paymentBank"));
    bank->addWidget(bankLine, 1);
    return bank;
}

// The report link, then refuse and confirm side by side.
void ShopPaymentCard::buildPendingActions(QVBoxLayout *column, const AppLocalizations &l)
{
    m_flag = new QPushButton(Texts::report(l));
    m_flag->setObjectName(QStringLiteral("paymentReport"));
    m_flag->setIcon(MaterialIcon::icon(kReportFlagIcon, 18, AppTheme::error(), AppTheme::outline()));
    m_flag->setCursor(Qt::PointingHandCursor);
    m_flag->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                         " %2 padding: 2px; min-height: 0; }")
                              .arg(AppTheme::error().name(), AppStyle::font(TextSize::note)));
    connect(m_flag, &QPushButton::clicked, this, [this] { kit::spawn(_report(), "payment report"); });
    column->addWidget(m_flag, 0, Qt::AlignLeading);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_reject = new QPushButton(Texts::refusePayment(l));
    m_reject->setObjectName(QStringLiteral("paymentReject"));
    m_reject->setCursor(Qt::PointingHandCursor);
    m_reject->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %1;"
                       " border-radius: 10px; padding: 8px 6px; %3 }"
                       "QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(AppTheme::error().name(), AppTheme::outline().name(), AppStyle::font(TextSize::note)));
    m_confirm = new QPushButton(Texts::confirmPayment(l));
    m_confirm->setObjectName(QStringLiteral("paymentConfirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                            " border-radius: 10px; padding: 8px 6px; %4 }"
                                            "QPushButton:disabled { background: %3; }")
                                 .arg(AppTheme::accentButton().name(), AppTheme::white().name(),
                                      AppTheme::outline().name(),
                                      AppStyle::font(TextSize::note, TextWeight::bold)));
    connect(m_reject, &QPushButton::clicked, this,
            [this] { kit::spawn(_rejectDialog(), "payment refusal"); });
    connect(m_confirm, &QPushButton::clicked, this,
            [this] { kit::spawn(_confirm(), "payment confirmation"); });
    actions->addWidget(m_reject, 1);
    actions->addWidget(m_confirm, 1);
    column->addLayout(actions);
    m_busy->follow(this, m_proof.id(), [this](bool busy) { setBusy(busy); });
}

void ShopPaymentCard::setBusy(bool busy)
{
    if (m_confirm)
        m_confirm->setEnabled(!busy);
    if (m_reject)
        m_reject->setEnabled(!busy);
}

QCoro::Task<> ShopPaymentCard::_confirm()
{
    const QString id = m_proof.id();
    if (m_busy->contains(id) || !m_controller)
        co_return;
    const std::shared_ptr<BusyIds> busy = m_busy;
    busy->begin(id);
    QPointer<ShopController> controller = m_controller;
    const AppLocalizations &l = AppLocalizations::current();
    const QString done = Texts::paymentConfirmed(l);
    try {
        co_await controller->confirmPayment(m_proof);
        AppSnackbar::success(done);
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
    }
    busy->end(id);
}

QCoro::Task<> ShopPaymentCard::_rejectDialog()
{
    const QString id = m_proof.id();
    if (m_busy->contains(id) || !m_controller)
        co_return;
    const AppLocalizations &l = AppLocalizations::current();
    const QString title = Texts::refusePayment(l);
    auto *card = new DialogCard(title);
    card->setObjectName(QStringLiteral("paymentRejectDialog"));
    KvTextField::Options options;
    options.hint = Texts::refusalReasonOptional(l);
    auto *field = new KvTextField(QString(), options);
    field->setObjectName(QStringLiteral("paymentRejectReason"));
    card->addContent(field);
    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("paymentRejectCancel"));
    QPushButton *refuse = card->addRaisedAction(title);
    refuse->setObjectName(QStringLiteral("paymentRejectSend"));
    refuse->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                              .arg(AppTheme::error().name(), AppTheme::white().name()));
    connect(cancel, &QPushButton::clicked, card, [card] { kit::Overlay::close(card); });
    connect(refuse, &QPushButton::clicked, card, [card, field] { kit::Overlay::close(card, field->text()); });
    QPointer<ShopController> controller = m_controller;
    const PaymentProofModel proof = m_proof;
    const std::shared_ptr<BusyIds> busy = m_busy;
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    if (!answer.isValid() || !controller || !busy->begin(id))
        co_return;
    const QString reason = answer.toString();
    try {
        co_await controller->rejectPayment(proof,
                                           reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
        AppSnackbar::success(Texts::paymentRefused(l));
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
    }
    busy->end(id);
}

QCoro::Task<> ShopPaymentCard::_report()
{
    const AppLocalizations &l = AppLocalizations::current();
    const QList<ReportReason> reasons{
        {QStringLiteral("repay_nopay"), Texts::reasonRepaymentWithoutPayment(l)},
        {QStringLiteral("fake_bank"), Texts::reasonForgedBankDetails(l)},
        {QStringLiteral("other"), Texts::other(l)}};
    ReportSheet::Options options;
    options.paymentId = m_proof.id();
    co_await ReportSheet::show(Session::of(m_session), reasons, QStringLiteral("report_repayment"),
                               m_proof.customerId(), options);
}
