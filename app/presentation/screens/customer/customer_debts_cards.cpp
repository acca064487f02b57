/*
 * Builds the three cards of the customer's debts screen: a shop's debt row, a shop's request to
 * add a debt, and a repayment still waiting for the shop. Each constructor lays out its whole card
 * once from the values it is given; nothing here updates a card afterwards, so a changed state
 * needs a new card. The cards carry out no action themselves: a tap leaves through the callbacks
 * handed to ShopDebtCard or through the signals of the other two. Shared helpers give them the
 * same frame, text and amount styling.
 */
#include "presentation/screens/customer/customer_debts_cards.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/screens/customer/icon_text_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kPaymentIcon = 0xE8A1;
constexpr char16_t kEditIcon = 0xE3C9;
constexpr char16_t kCloseIcon = 0xE5CD;

// The label is created without a parent; the layout it is added to hands it to the card. Plain
// text format keeps markup in a shop name or description from being rendered.
QLabel *text(const QString &value, TextSize size, TextWeight weight, const QColor &color)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A wrapped label aligns by its own text's direction: a Latin shop name would sit on the left
    // in an Arabic card.
    const bool rtl = AppLocalizations::current().localeName() == u"ar";
    // AlignAbsolute stops Qt from swapping left and right for right-to-left content. The side is
    // already chosen from the locale, and without the flag a second swap could undo it.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    label->setStyleSheet(AppStyle::text(size, weight, color) + QStringLiteral(" background: transparent;"));
    return label;
}

// `exact`: an amount the customer is asked to accept, to the cent; otherwise a balance, whole.
QLabel *amount(Decimal value, const QColor &color, bool exact = false)
{
    QLabel *label = text(exact ? Fmt::exactMoney(value) : Fmt::wholeMoney(value), TextSize::lead,
                         TextWeight::bold, color);
    label->setObjectName(QStringLiteral("cardAmount"));
    // text() turned wrapping on; an amount has to stay on one line.
    label->setWordWrap(false);
    // Set explicitly so that the amount does not inherit a right-to-left direction from its card.
    label->setLayoutDirection(Qt::LeftToRight);
    return label;
}

void styleCard(QFrame *card, const QString &name)
{
    card->setObjectName(name);
    // The #name selector keeps the fill and border on the card itself. A bare QFrame rule would
    // also draw them around the labels inside, because QLabel derives from QFrame.
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 14px; border: 1px solid %3; }")
            .arg(name, AppTheme::white().name(), AppTheme::outline().name()));
}

} // namespace

// A settled card returns before the buttons, so onPay and onEdit are ignored there. Otherwise
// onEdit wins when both are given. With a balance of 40 and 10 repaid, the card shows 40 in the
// error colour when outstanding and 10 in the success colour when settled.
ShopDebtCard::ShopDebtCard(ShopDebt debt, bool settled, std::function<void()> onPay,
                           std::function<void()> onEdit, std::function<void()> onTap, QWidget *parent)
    : TapSurface(parent), m_debt(std::move(debt)), m_onTap(std::move(onTap))
{
    // Tested at tap time because calling an empty std::function throws.
    connect(this, &TapSurface::tapped, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    styleCard(this, QStringLiteral("shopDebtCard"));
    // Shop cards share one object name, so the id is what tells one from another.
    setProperty("shopId", m_debt.shopId);
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(text(m_debt.shopName, TextSize::label, TextWeight::bold, AppTheme::ink()));
    if (settled)
        names->addWidget(text(Texts::settled(l), TextSize::note, TextWeight::regular, AppTheme::inkFaint()));
    row->addLayout(names, 1);
    m_amount =
        amount(settled ? m_debt.repaid : m_debt.balance, settled ? AppTheme::success() : AppTheme::error());
    row->addWidget(m_amount, 0, Qt::AlignVCenter);
    column->addLayout(row);
    if (settled)
        return;
    if (onEdit) {
        auto *button = new IconTextButton(QStringLiteral("debtEditButton"), kEditIcon, AppTheme::ink());
        button->setText(Texts::edit(l));
        button->setProperty("variant", QStringLiteral("outlined"));
        // The lambda keeps its own copy of the callback, since the parameter is gone once the
        // constructor returns.
        connect(button, &QPushButton::clicked, this, [onEdit] { onEdit(); });
        m_action = button;
    } else if (onPay) {
        auto *button = new IconTextButton(QStringLiteral("debtPayButton"), kPaymentIcon, AppTheme::ink());
        button->setText(Texts::pay(l));
        connect(button, &QPushButton::clicked, this, [onPay] { onPay(); });
        m_action = button;
    }
    // Still null when neither callback was given; the card then has no button row.
    if (m_action)
        column->addWidget(m_action);
}

// Both buttons report through answered(): false for refuse, true for approve. The card does not
// lock itself after a click, so its owner must build a new one with `busy` set when the call
// starts, and again when it ends.
DebtRequestCard::DebtRequestCard(const DebtRequestModel &request, bool busy, QWidget *parent)
    : QFrame(parent), m_id(request.id())
{
    styleCard(this, QStringLiteral("debtRequestCard"));
    setProperty("requestId", m_id);
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->addWidget(
        text(request.shopName().value_or(QString()), TextSize::label, TextWeight::bold, AppTheme::ink()), 1);
    row->addWidget(amount(request.amount(), AppTheme::error(), true), 0, Qt::AlignVCenter);
    column->addLayout(row);
    // A missing and an empty description both count as empty here, which also makes the
    // dereference below valid.
    if (!request.description().value_or(QString()).isEmpty())
        column->addWidget(
            text(*request.description(), TextSize::note, TextWeight::regular, AppTheme::inkMuted()));
    QLabel *expiry = text(Texts::creditExpiryDate(l) + QStringLiteral(": ") + Fmt::day(request.expiresAt()),
                          TextSize::note, TextWeight::regular, AppTheme::inkFaint());
    expiry->setObjectName(QStringLiteral("requestExpiry"));
    column->addWidget(expiry);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_refuse = new QPushButton(Texts::refuse(l));
    m_refuse->setObjectName(QStringLiteral("requestRefuseButton"));
    m_refuse->setProperty("variant", QStringLiteral("outlined"));
    m_approve = new QPushButton(Texts::approve(l));
    m_approve->setObjectName(QStringLiteral("requestApproveButton"));
    // One flag locks both buttons, so the opposite answer cannot be clicked while the first is
    // being sent. Equal stretch gives them equal widths.
    for (QPushButton *button : {m_refuse, m_approve}) {
        button->setEnabled(!busy);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    connect(m_refuse, &QPushButton::clicked, this, [this] { emit answered(false); });
    connect(m_approve, &QPushButton::clicked, this, [this] { emit answered(true); });
    column->addLayout(buttons);
}

// The date arrives already formatted, and the signals carry no proof id, so the owner has to bind
// the proof in its own connections.
RepaymentRequestCard::RepaymentRequestCard(const QString &shopName, Decimal value, const QString &date,
                                           bool busy, QWidget *parent)
    : QFrame(parent)
{
    styleCard(this, QStringLiteral("repaymentRequestCard"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(text(shopName, TextSize::label, TextWeight::bold, AppTheme::ink()));
    names->addWidget(text(date, TextSize::note, TextWeight::regular, AppTheme::inkFaint()));
    row->addLayout(names, 1);
    row->addWidget(amount(value, AppTheme::success()), 0, Qt::AlignVCenter);
    column->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *edit = new IconTextButton(QStringLiteral("repaymentEditButton"), kEditIcon, AppTheme::ink());
    edit->setText(Texts::editRequest(l));
    edit->setProperty("variant", QStringLiteral("outlined"));
    auto *cancel = new IconTextButton(QStringLiteral("repaymentCancelButton"), kCloseIcon, AppTheme::error());
    cancel->setText(Texts::cancelRequest(l));
    cancel->setProperty("variant", QStringLiteral("outlined"));
    AppStyle::setTextTone(cancel, TextTone::error);
    // Only the cancel button follows `busy`; the edit button stays enabled.
    cancel->setEnabled(!busy);
    m_edit = edit;
    m_cancel = cancel;
    buttons->addWidget(edit, 1);
    buttons->addWidget(cancel, 1);
    connect(edit, &QPushButton::clicked, this, &RepaymentRequestCard::editRequested);
    connect(cancel, &QPushButton::clicked, this, &RepaymentRequestCard::cancelRequested);
    column->addLayout(buttons);
}
