#include "presentation/screens/customer/customer_orders_screen_history_card.h"

#include "core/theme/app_theme.h"
#include "core/utils/code_gen.h"
#include "l10n/app_localizations.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

Qt::Alignment startAligned()
{
    return (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
           Qt::AlignVCenter;
}

const QColor kLightGreen = QColor::fromRgba(0xFF8BC34A);
const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);

} // namespace

CustomerHistoryCard::Badge CustomerHistoryCard::_statusBadge(const QString &status, bool isCredit,
                                                             bool arabic)
{
    auto pick = [arabic](const char *ar, const char *fr) {
        return arabic ? QString::fromUtf8(ar) : QString::fromUtf8(fr);
    };
    if (status == QLatin1String("pending"))
        return {pick("في الانتظار", "En attente"), AppTheme::warning()};
    if (status == QLatin1String("accepted"))
        return isCredit ? Badge{pick("مقبول بالدين", "Accepté à crédit"), kLightGreen}
                        : Badge{pick("مقبول", "Accepté"), kLightGreen};
    if (status == QLatin1String("preparing"))
        return {pick("جاري التحضير", "En préparation"), kLightGreen};
    if (status == QLatin1String("ready"))
        return {pick("جاهز", "Prêt"), AppTheme::success()};
    if (status == QLatin1String("completed"))
        return {pick("مكتمل", "Terminé"), kGrey};
    if (status == QLatin1String("withdrawn"))
        return {pick("متراجَع عنه", "Rétractée"), AppTheme::error()};
    return {pick("ملغي", "Annulé"), AppTheme::error()};
}

CustomerHistoryCard::CustomerHistoryCard(OrderModel order, QWidget *parent)
    : QFrame(parent), m_order(std::move(order))
{
    setObjectName(QStringLiteral("customerHistoryCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#customerHistoryCard { background: %1; border-radius: %2px;"
                                 " border: 1px solid %3; }")
                      .arg(AppTheme::white().name())
                      .arg(AppTheme::cardRadius)
                      .arg(AppTheme::outline().name()));
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();
    const bool arabic = l.localeName() == u"ar";

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    auto *shop = new QLabel(m_order.shopName().value_or(QString()));
    shop->setObjectName(QStringLiteral("historyShop"));
    shop->setAlignment(startAligned());
    shop->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    top->addWidget(shop, 1);
    const Badge badge = _statusBadge(m_order.status(), m_order.isCredit(), arabic);
    QColor tint = badge.colour;
    tint.setAlphaF(0.15f);
    m_badge = new QLabel(badge.text);
    m_badge->setObjectName(QStringLiteral("historyStatus"));
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 10px;"
                                          " font-size: 12px; font-weight: 600;")
                               .arg(tint.name(QColor::HexArgb), badge.colour.name()));
    top->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto *middle = new QHBoxLayout;
    auto *ref = new QLabel(QStringLiteral("#") + CodeGen::refFromId(m_order.id()));
    ref->setObjectName(QStringLiteral("historyRef"));
    ref->setAlignment(startAligned());
    ref->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(AppTheme::inkMuted().name()));
    middle->addWidget(ref, 1);
    auto *total = new QLabel(QString::number(std::llround(m_order.total())) + QStringLiteral(" UM"));
    total->setObjectName(QStringLiteral("historyTotal"));
    total->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    middle->addWidget(total);
    column->addLayout(middle);

    const QString reason = m_order.cancelReason().value_or(QString());
    if (!reason.isEmpty()) {
        m_reason = new QLabel(l.pick(QStringLiteral("السبب"), QStringLiteral("Raison")) +
                              QStringLiteral(": ") + reason);
        m_reason->setObjectName(QStringLiteral("historyReason"));
        m_reason->setWordWrap(true);
        m_reason->setAlignment(startAligned());
        m_reason->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(AppTheme::error().name()));
        column->addWidget(m_reason);
    }
}

void CustomerHistoryCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested();
}
