#include "presentation/screens/shop/shop_history_card.h"

#include "core/theme/app_theme.h"
#include "core/utils/code_gen.h"
#include "l10n/app_localizations.h"

#include "kit/router.h"
#include "kit/spawn.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Set explicitly: a plain label aligns by its own text, so a Latin name would keep to the left in
// Arabic and an Arabic line name to the right in French.
Qt::Alignment startAligned()
{
    return (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
           Qt::AlignVCenter;
}

QCoro::Task<> follow(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}

} // namespace

StatusBadge::StatusBadge(const OrderModel &order, QWidget *parent)
    : QLabel(text(order.status(), !AppLocalizations::current().isFrench()), parent)
{
    setObjectName(QStringLiteral("statusBadge"));
    const QColor c = colour(order.status());
    QColor tint = c;
    tint.setAlphaF(0.15f);
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 10px;"
                                 " font-size: 12px; font-weight: 600; }")
                      .arg(tint.name(QColor::HexArgb), c.name()));
}

QString StatusBadge::text(const QString &status, bool arabic)
{
    if (status == QLatin1String("completed"))
        return arabic ? QStringLiteral("مكتمل") : QStringLiteral("Terminé");
    if (status == QLatin1String("withdrawn"))
        return arabic ? QStringLiteral("متراجَع عنه") : QStringLiteral("Rétractée");
    return arabic ? QStringLiteral("ملغي") : QStringLiteral("Annulé");
}

QColor StatusBadge::colour(const QString &status)
{
    return status == QLatin1String("completed") ? AppTheme::inkFaint() : AppTheme::error();
}

HistoryCard::HistoryCard(OrderModel order, QWidget *parent) : QFrame(parent), m_order(std::move(order))
{
    setObjectName(QStringLiteral("historyCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QFrame#historyCard { background: %1; border-radius: %2px; border: 1px solid %3; }")
            .arg(AppTheme::white().name())
            .arg(AppTheme::cardRadius)
            .arg(AppTheme::outline().name()));
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    auto *name = new QLabel(
        m_order.displayCustomerName().value_or(l.pick(QStringLiteral("مجهول"), QStringLiteral("Anonyme"))));
    name->setObjectName(QStringLiteral("historyCustomer"));
    name->setAlignment(startAligned());
    name->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    top->addWidget(name, 1);
    m_badge = new StatusBadge(m_order);
    top->addWidget(m_badge);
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
        QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    middle->addWidget(total);
    column->addLayout(middle);

    const QString reason = m_order.cancelReason().value_or(QString());
    if (!reason.isEmpty()) {
        auto *why = new QLabel(l.pick(QStringLiteral("السبب"), QStringLiteral("Raison")) +
                               QStringLiteral(": ") + reason);
        why->setObjectName(QStringLiteral("historyReason"));
        why->setWordWrap(true);
        why->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(AppTheme::error().name()));
        column->addWidget(why);
    }
}

void HistoryCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    kit::spawn(follow(kit::Router::instance().toNamed(QStringLiteral("/order/details"),
                                                      QVariant::fromValue(m_order))),
               "order details");
}
