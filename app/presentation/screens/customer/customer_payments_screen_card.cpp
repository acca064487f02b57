#include "presentation/screens/customer/customer_payments_screen_card.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "presentation/widgets/common/material_icon.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kEdit = 0xE3C9;

Qt::Alignment startAligned()
{
    return (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
           Qt::AlignVCenter;
}

} // namespace

QString CustomerPaymentCard::_statusLabel(const QString &status, bool arabic)
{
    if (status == QLatin1String("confirmed"))
        return arabic ? QStringLiteral("مؤكد") : QStringLiteral("Confirmé");
    if (status == QLatin1String("rejected"))
        return arabic ? QStringLiteral("مرفوض") : QStringLiteral("Refusé");
    return arabic ? QStringLiteral("قيد الانتظار") : QStringLiteral("En attente");
}

QColor CustomerPaymentCard::_statusColor(const QString &status)
{
    if (status == QLatin1String("confirmed"))
        return QColor::fromRgba(0xFF43A047);
    if (status == QLatin1String("rejected"))
        return QColor::fromRgba(0xFFE53935);
    return QColor::fromRgba(0xFFFB8C00);
}

CustomerPaymentCard::CustomerPaymentCard(PaymentProofModel proof, QWidget *parent)
    : QFrame(parent), m_proof(std::move(proof))
{
    setObjectName(QStringLiteral("customerPaymentCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#customerPaymentCard { background: %1; border-radius: %2px;"
                                 " border: 1px solid %3; }")
                      .arg(AppTheme::white().name())
                      .arg(AppTheme::cardRadius)
                      .arg(AppTheme::outline().name()));
    const AppLocalizations &l = AppLocalizations::current();
    const bool arabic = l.localeName() == u"ar";

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    auto *shop = new QLabel(m_proof.shopName().value_or(QString()));
    shop->setObjectName(QStringLiteral("paymentShop"));
    shop->setAlignment(startAligned());
    shop->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    top->addWidget(shop, 1);
    const QColor colour = _statusColor(m_proof.status());
    QColor tint = colour;
    tint.setAlphaF(0.15f);
    m_badge = new QLabel(_statusLabel(m_proof.status(), arabic));
    m_badge->setObjectName(QStringLiteral("paymentStatus"));
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 10px;"
                                          " font-size: 12px; font-weight: 600;")
                               .arg(tint.name(QColor::HexArgb), colour.name()));
    top->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto *middle = new QHBoxLayout;
    auto *kind = new QLabel(m_proof.type() == QLatin1String("order")
                                ? l.pick(QStringLiteral("دفع طلب"), QStringLiteral("Paiement commande"))
                                : l.pick(QStringLiteral("سداد دين"), QStringLiteral("Remboursement dette")));
    kind->setObjectName(QStringLiteral("paymentKind"));
    kind->setAlignment(startAligned());
    kind->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(AppTheme::inkMuted().name()));
    middle->addWidget(kind, 1);
    auto *amount = new QLabel(QString::number(std::llround(m_proof.amount())) + QStringLiteral(" UM"));
    amount->setObjectName(QStringLiteral("paymentAmount"));
    amount->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    middle->addWidget(amount);
    column->addLayout(middle);

    if (m_proof.status() == QLatin1String("rejected") && m_proof.rejectReason()) {
        m_reason = new QLabel(
            l.pick(QStringLiteral("سبب الرفض (اختياري)"), QStringLiteral("Raison du refus (optionnel)")) +
            QStringLiteral(": ") + *m_proof.rejectReason());
        m_reason->setObjectName(QStringLiteral("paymentReason"));
        m_reason->setWordWrap(true);
        m_reason->setAlignment(startAligned());
        m_reason->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(AppTheme::error().name()));
        column->addWidget(m_reason);
    }

    if (m_proof.status() == QLatin1String("pending")) {
        m_modify = new QPushButton(l.pick(QStringLiteral("تعديل"), QStringLiteral("Modifier")));
        m_modify->setObjectName(QStringLiteral("paymentModify"));
        m_modify->setCursor(Qt::PointingHandCursor);
        m_modify->setIcon(MaterialIcon::icon(kEdit, 18, AppTheme::accentStrong(), AppTheme::inkFaint()));
        m_modify->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %1;"
                           " border-radius: 10px; font-size: 13px; font-weight: 600;"
                           " padding: 4px 12px; min-height: 0; }")
                .arg(AppTheme::accentStrong().name()));
        connect(m_modify, &QPushButton::clicked, this, &CustomerPaymentCard::modifyRequested);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(m_modify);
        column->addLayout(row);
    }
}
