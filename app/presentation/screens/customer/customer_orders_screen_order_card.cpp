#include "presentation/screens/customer/customer_orders_screen_order_card.h"

#include "core/theme/app_theme.h"
#include "core/utils/code_gen.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "presentation/screens/customer/customer_orders_screen.h"
#include "presentation/screens/shared/order_details_barcode.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/network_image.h"
#include "presentation/widgets/common/order_status_stepper.h"

#include "kit/clock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kTimer = 0xE425;
constexpr char16_t kImage = 0xE3F4;
constexpr char16_t kCheck = 0xE5CA;
constexpr char16_t kPrint = 0xE8AD;
constexpr char16_t kForward = 0xE5E1;

Qt::Alignment startAligned()
{
    return (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
           Qt::AlignVCenter;
}

QLabel *iconLabel(char16_t glyph, int size, const QColor &colour)
{
    auto *label = new QLabel;
    label->setFixedSize(size, size);
    label->setPixmap(MaterialIcon::pixmap(glyph, size, colour));
    return label;
}

} // namespace

CustomerOrderCard::CustomerOrderCard(OrderModel order, QString lineLanguage, bool busy, QWidget *parent)
    : QFrame(parent), m_order(std::move(order)), m_lineLanguage(std::move(lineLanguage))
{
    setObjectName(QStringLiteral("customerOrderCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral(
            "QFrame#customerOrderCard { background: %1; border-radius: %2px; border: 1px solid %3; }")
            .arg(AppTheme::white().name())
            .arg(AppTheme::cardRadius)
            .arg(AppTheme::outline().name()));
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *shop = new QLabel(m_order.shopName().value_or(QString()));
    shop->setObjectName(QStringLiteral("orderShop"));
    shop->setAlignment(startAligned());
    shop->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    column->addWidget(shop);
    column->addWidget(new OrderStatusStepper(m_order, true));

    auto *linesRow = new QHBoxLayout;
    linesRow->setSpacing(10);
    const QList<OrderItemModel> &items = m_order.orderItems();
    const QString photo = items.isEmpty() ? QString() : items.first().photoUrl().value_or(QString());
    if (photo.isEmpty()) {
        auto *thumb = new QLabel;
        thumb->setObjectName(QStringLiteral("orderPhotoPlaceholder"));
        thumb->setFixedSize(52, 52);
        thumb->setAlignment(Qt::AlignCenter);
        thumb->setPixmap(MaterialIcon::pixmap(kImage, 24, AppTheme::inkFaint()));
        thumb->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::fieldFill().name()));
        linesRow->addWidget(thumb, 0, Qt::AlignTop);
    } else {
        auto *thumb = new NetworkImage;
        thumb->setObjectName(QStringLiteral("orderPhoto"));
        thumb->setFixedSize(52, 52);
        thumb->setCornerRadius(8);
        thumb->setUrl(photo);
        linesRow->addWidget(thumb, 0, Qt::AlignTop);
    }
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    for (int i = 0; i < std::min<qsizetype>(3, items.size()); ++i) {
        const OrderItemModel &item = items.at(i);
        const QString text = QStringLiteral("• ") + item.localName(m_lineLanguage) + QStringLiteral(" × ") +
                             Fmt::qty(item.quantity());
        // One line each, cut with an ellipsis. The invisible mark sets the line's direction to the
        // interface's, so the bullet leads even when the name is in the other script.
        const QChar mark(QGuiApplication::isRightToLeft() ? 0x200F : 0x200E);
        auto *line = new ClampedLabel(mark + text, 1);
        line->setObjectName(QStringLiteral("orderLine"));
        line->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(AppTheme::inkMuted().name()));
        line->setMinimumWidth(10);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lines->addWidget(line);
        m_lines.append(line);
    }
    lines->addStretch(1);
    linesRow->addLayout(lines, 1);
    auto *total = new QLabel(QString::number(std::llround(m_order.total())) + QStringLiteral(" UM"));
    total->setObjectName(QStringLiteral("orderTotal"));
    total->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(AppTheme::success().name()));
    linesRow->addWidget(total, 0, Qt::AlignTop);
    column->addLayout(linesRow);

    if (m_order.status() == QLatin1String("preparing") && m_order.prepDeadline()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(iconLabel(kTimer, 18, AppTheme::warning()));
        m_countdown = new QLabel;
        m_countdown->setObjectName(QStringLiteral("orderCountdown"));
        m_countdown->setAlignment(startAligned());
        m_countdown->setStyleSheet(
            QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(AppTheme::warning().name()));
        row->addWidget(m_countdown, 1);
        column->addLayout(row);
    }

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    codeRow->addWidget(new OrderDetailsBarcode(CodeGen::refFromId(m_order.id())));
    codeRow->addStretch(1);
    m_print = new QPushButton;
    m_print->setObjectName(QStringLiteral("orderPrint"));
    m_print->setToolTip(l.pick(QStringLiteral("طباعة الإيصال"), QStringLiteral("Imprimer le reçu")));
    m_print->setFixedSize(40, 40);
    m_print->setIconSize(QSize(24, 24));
    m_print->setIcon(MaterialIcon::icon(kPrint, 24, AppTheme::ink(), AppTheme::inkFaint()));
    m_print->setCursor(Qt::PointingHandCursor);
    m_print->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; min-height: 0;"
                       " padding: 0; }"));
    connect(m_print, &QPushButton::clicked, this, &CustomerOrderCard::printRequested);
    codeRow->addWidget(m_print, 0, Qt::AlignVCenter);
    column->addLayout(codeRow);

    if (QWidget *actions = _buildActions())
        column->addWidget(actions);

    auto *details = new QHBoxLayout;
    details->addStretch(1);
    auto *detailsText =
        new QLabel(l.pick(QStringLiteral("تفاصيل الطلب"), QStringLiteral("Détails de la commande")));
    detailsText->setObjectName(QStringLiteral("orderDetailsLink"));
    detailsText->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1;").arg(AppTheme::inkFaint().name()));
    details->addWidget(detailsText);
    auto *arrow = new QLabel;
    arrow->setPixmap(MaterialIcon::pixmap(kForward, 12, AppTheme::inkFaint(), 2.0, l.localeName() == u"ar"));
    details->addWidget(arrow);
    column->addLayout(details);

    setActionsEnabled(!busy);
    tick();
}

QPushButton *CustomerOrderCard::actionButton(const QString &name, const QString &label, const QColor &colour,
                                             bool filled)
{
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %3; border-radius: 10px;"
                       " font-size: 13px; font-weight: 600; padding: 0 8px; }"
                       "QPushButton:disabled { color: %4; border-color: %4; background: %5; }")
            .arg(filled ? colour.name() : AppTheme::white().name(),
                 filled ? AppTheme::white().name() : colour.name(), colour.name(),
                 AppTheme::inkFaint().name(),
                 filled ? AppTheme::outline().name() : AppTheme::white().name()));
    m_actions.append(button);
    return button;
}

QWidget *CustomerOrderCard::_buildActions()
{
    const AppLocalizations &l = AppLocalizations::current();
    if (m_order.status() == QLatin1String("pending")) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        QPushButton *edit =
            actionButton(QStringLiteral("orderEdit"),
                         l.pick(QStringLiteral("تعديل الطلب"), QStringLiteral("Modifier la commande")),
                         AppTheme::accentStrong(), false);
        QPushButton *cancel =
            actionButton(QStringLiteral("orderCancel"),
                         l.pick(QStringLiteral("إلغاء الطلب"), QStringLiteral("Annuler la commande")),
                         AppTheme::error(), false);
        connect(edit, &QPushButton::clicked, this, &CustomerOrderCard::editRequested);
        connect(cancel, &QPushButton::clicked, this, &CustomerOrderCard::cancelRequested);
        layout->addWidget(edit, 1);
        layout->addWidget(cancel, 1);
        return row;
    }
    if (m_order.status() == QLatin1String("ready")) {
        QPushButton *confirm =
            actionButton(QStringLiteral("orderConfirm"),
                         l.pick(QStringLiteral("تأكيد التسليم"), QStringLiteral("Confirmer la réception")),
                         AppTheme::success(), true);
        confirm->setIcon(MaterialIcon::icon(kCheck, 18, AppTheme::white(), AppTheme::inkFaint()));
        connect(confirm, &QPushButton::clicked, this, &CustomerOrderCard::confirmRequested);
        return confirm;
    }
    return nullptr;
}

void CustomerOrderCard::setActionsEnabled(bool enabled)
{
    for (QPushButton *button : m_actions)
        button->setEnabled(enabled);
}

void CustomerOrderCard::tick()
{
    if (!m_countdown || !m_order.prepDeadline())
        return;
    const AppLocalizations &l = AppLocalizations::current();
    // Whole seconds rounded down, so a deadline passed by less than a second already counts as over.
    const qint64 leftMs = kit::Clock::current().now().msecsTo(*m_order.prepDeadline());
    const qint64 left = leftMs >= 0 ? leftMs / 1000 : -1 - (-leftMs - 1) / 1000;
    m_countdown->setText(l.pick(QStringLiteral("الوقت المتبقي: "), QStringLiteral("Temps restant : ")) +
                         CustomerOrdersScreen::_fmtRemaining(left));
}

void CustomerOrderCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested();
}
