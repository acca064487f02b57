/*
 * Lays out one order as a tappable card, from the shop name down to the details link, and turns
 * taps and button presses into signals that the owner of the card acts on. The whole card is built
 * in the constructor from its own copy of the order, so a changed order needs a new card. Two
 * things change afterwards: tick() rewrites the remaining time, and setActionsEnabled() switches
 * the status buttons on or off. Optional parts (receipt notice, countdown, actions) depend on the
 * order's status, and their pointers or lists stay null or empty when the part is absent.
 */
#include "presentation/screens/customer/customer_orders_screen_order_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi.h"
#include "core/utils/code_gen.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/screens/shared/order_card_parts.h"
#include "presentation/screens/shared/order_details_barcode.h"
#include "presentation/widgets/common/clamped_label.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/order_status_stepper.h"

#include "kit/clock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kCheck = 0xE5CA;
constexpr char16_t kPrint = 0xE8AD;

} // namespace

// Both values are moved into members, so the body must read m_order and m_lineLanguage; the
// parameters are already emptied. Widgets are created without a parent because the layouts, rooted
// in `this`, adopt them.
CustomerOrderCard::CustomerOrderCard(OrderModel order, QString lineLanguage, bool busy, QWidget *parent)
    : TapSurface(parent), m_order(std::move(order)), m_lineLanguage(std::move(lineLanguage))
{
    connect(this, &TapSurface::tapped, this, &CustomerOrderCard::openRequested);
    OrderCardParts::styleCard(this, QStringLiteral("customerOrderCard"));
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    // An order without a shop name still gets its title widget, with empty text.
    column->addWidget(
        OrderCardParts::title(m_order.shopName().value_or(QString()), QStringLiteral("orderShop")));
    column->addWidget(new OrderStatusStepper(m_order, true));
    if (m_order.isPending() && m_order.awaitingProof()) {
        // Not at the shop yet: the order reaches it with its receipt.
        m_awaitingProof = new QLabel(Texts::awaitingPaymentReceipt(l));
        m_awaitingProof->setTextFormat(Qt::PlainText);
        m_awaitingProof->setObjectName(QStringLiteral("orderAwaitingProof"));
        m_awaitingProof->setWordWrap(true);
        AppStyle::setText(m_awaitingProof, TextSize::note, TextWeight::medium, TextTone::warning);
        column->addWidget(m_awaitingProof);
    }

    const QList<OrderItemModel> &items = m_order.orderItems();
    // The same labels are kept twice: as plain widgets for linesRow() and, in m_lines, with their
    // real type for lineLabels().
    QList<QWidget *> lines;
    // The explicit qsizetype is needed because 3 is an int and size() is not, so std::min could
    // not deduce one type. Five items give three labels, two give two, and an empty order gives
    // none.
    for (int i = 0; i < std::min<qsizetype>(3, items.size()); ++i) {
        const OrderItemModel &item = items.at(i);
        // One line each, cut with an ellipsis; the line reads in the interface's order, the bullet
        // first, even when the name is in the other script.
        const QString text =
            Bidi::compose(QStringLiteral("• %1 × %2"),
                          {Bidi::isolate(item.localName(m_lineLanguage)), Fmt::qty(item.quantity())});
        auto *line = new ClampedLabel(text, 1);
        OrderCardParts::styleLine(line);
        lines.append(line);
        m_lines.append(line);
    }
    // The row receives the full item list next to the labels, which cover at most the first three
    // items.
    column->addLayout(OrderCardParts::linesRow(
        items, 52, lines,
        OrderCardParts::amount(m_order.total(), QStringLiteral("orderTotal"), 15, AppTheme::success())));

    // Nothing else in the class gives m_countdown a label, so for other statuses, or without a
    // deadline, tick() returns at once.
    if (m_order.orderStatus() == OrderStatus::Preparing && m_order.prepDeadline())
        column->addLayout(OrderCardParts::countdownRow(m_countdown));

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    // The barcode carries the reference derived from the order id, not the id itself.
    codeRow->addWidget(new OrderDetailsBarcode(CodeGen::refFromId(m_order.id())));
    codeRow->addStretch(1);
    // Left out of m_actions on purpose of use: setActionsEnabled() does not reach it, so a receipt
    // can be printed while another action of the order is running.
    m_print = new QPushButton;
    m_print->setObjectName(QStringLiteral("orderPrint"));
    m_print->setToolTip(Texts::printReceipt(l));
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

    // Null means the status offers no action, and then no empty row takes up space in the column.
    if (QWidget *actions = _buildActions())
        column->addWidget(actions);

    column->addLayout(OrderCardParts::detailsLink(l));

    // Has to follow _buildActions(), which fills the list this call loops over. The tick() after
    // it gives the countdown its first text, without waiting for the owner's next call.
    setActionsEnabled(!busy);
    tick();
}

// Creates a button and records it in m_actions, which is what puts it under setActionsEnabled().
// It has no parent yet, so the caller must place it in a layout or return it for placing.
QPushButton *CustomerOrderCard::actionButton(const QString &name, const QString &label, const QColor &colour,
                                             bool filled)
{
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    // %1 is the background, %2 the text, %3 the border, %4 the disabled text and border, %5 the
    // disabled background and %6 the font. A filled button is white on `colour`; an outlined one
    // swaps the two and keeps the border in `colour`.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %3; border-radius: 10px;"
                       " %6 padding: 0 8px; }"
                       "QPushButton:disabled { color: %4; border-color: %4; background: %5; }")
            .arg(filled ? colour.name() : AppTheme::white().name(),
                 filled ? AppTheme::white().name() : colour.name(), colour.name(),
                 AppTheme::inkFaint().name(), filled ? AppTheme::outline().name() : AppTheme::white().name(),
                 AppStyle::font(TextSize::note, TextWeight::medium)));
    m_actions.append(button);
    return button;
}

// Pending orders get two buttons side by side, ready ones a single button, and other statuses
// null. The buttons emit signals and change nothing in the order themselves.
QWidget *CustomerOrderCard::_buildActions()
{
    const AppLocalizations &l = AppLocalizations::current();
    if (m_order.isPending()) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        // An order waiting for its receipt offers to send it, in place of editing it.
        const bool awaiting = m_order.awaitingProof();
        QPushButton *edit = awaiting ? actionButton(QStringLiteral("orderSendProof"), Texts::sendPaymentReceipt(l),
                                                    AppTheme::accentButton(), true)
                                     : actionButton(QStringLiteral("orderEdit"), Texts::editOrder(l),
                                                    AppTheme::accentText(), false);
        QPushButton *cancel =
            actionButton(QStringLiteral("orderCancel"), Texts::cancelOrder(l), AppTheme::error(), false);
        // The same flag picks label and signal, so the button that offers to send the receipt
        // cannot end up asking for an edit.
        connect(edit, &QPushButton::clicked, this,
                awaiting ? &CustomerOrderCard::proofRequested : &CustomerOrderCard::editRequested);
        connect(cancel, &QPushButton::clicked, this, &CustomerOrderCard::cancelRequested);
        layout->addWidget(edit, 1);
        layout->addWidget(cancel, 1);
        return row;
    }
    if (m_order.isReady()) {
        QPushButton *confirm =
            actionButton(QStringLiteral("orderConfirm"), Texts::confirmReceipt(l), AppTheme::success(), true);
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

// Can be called on any card, whatever its status; the deadline check also covers the dereference
// further down.
void CustomerOrderCard::tick()
{
    if (!m_countdown || !m_order.prepDeadline())
        return;
    const AppLocalizations &l = AppLocalizations::current();
    // Whole seconds rounded down, so a deadline passed by less than a second already counts as over.
    const qint64 leftMs = kit::Clock::current().now().msecsTo(*m_order.prepDeadline());
    // Integer division truncates towards zero, so the negative side is computed apart to round
    // down. 1500 ms gives 1 and 0 gives 0, while -1 gives -1, -1000 still gives -1 and -1001 gives
    // -2. Plain division would turn -1 into 0, as if the deadline had not passed.
    const qint64 left = leftMs >= 0 ? leftMs / 1000 : -1 - (-leftMs - 1) / 1000;
    m_countdown->setText(Texts::timeLeftPrefix(l) + OrderCardParts::remaining(left, l));
}
