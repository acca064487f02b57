/*
 * Shows one of three states of a client's credit book and reports the user's choice by signals,
 * without saving anything itself. The state is never stored: state() works it out from the
 * controller's pending requests and m_creditEnabled. The setters, typing in the limit field and
 * changes to the controller's credit requests all end in refresh(), which redraws texts,
 * visibility and warnings from the members. A new piece of state therefore needs only its member
 * and a line in refresh().
 */
#include "presentation/screens/shop/client_credit_panel.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/screens/shop/customer_dialogs.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ClientCreditPanel::ClientCreditPanel(ShopController &controller, const ShopCustomerModel &client,
                                     QWidget *parent)
    : QWidget(parent), m_controller(&controller), m_customerId(client.customerId()),
      m_savedLimit(client.creditLimit()), m_creditEnabled(client.creditEnabled())
{
    using Book = CustomerBookParts;
    // Only the day is kept; the time of the stored expiry is dropped.
    if (client.creditExpiry())
        m_expiry = client.creditExpiry()->date();
    const AppLocalizations &l = AppLocalizations::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame *panel = nullptr;
    QVBoxLayout *column = Book::bookPanel(QStringLiteral("creditPanel"), &panel);
    outer->addWidget(panel);
    m_heading = Book::text(QString(), TextSize::body, TextWeight::bold, AppTheme::inkFaint(),
                           QStringLiteral("creditHeading"));
    column->addWidget(m_heading);
    m_note = Book::text(Texts::waitingForCustomerBookRequest(l), TextSize::small, TextWeight::regular,
                        AppTheme::inkMuted(), QStringLiteral("creditNote"));
    column->addWidget(m_note);

    const Book::BookFields fields =
        Book::bookFields(QStringLiteral("creditLimit"), QStringLiteral("creditExpiry"),
                         [this](const QString &) { refresh(); });
    m_limit = fields.limit;
    m_expiryButton = fields.expiry;
    // A limit of 0 leaves the field empty rather than showing a zero.
    if (client.creditLimit() > 0)
        m_limit->setText(Fmt::whole(client.creditLimit()));
    connect(m_expiryButton, &QPushButton::clicked, this, [this] { kit::spawn(pickExpiry(), "pick expiry"); });
    m_fields = new QWidget;
    fields.row->setContentsMargins(0, 0, 0, 0);
    m_fields->setLayout(fields.row);
    column->addWidget(m_fields);

    m_warnings = Book::text(QString(), TextSize::small, TextWeight::bold, AppTheme::error(),
                            QStringLiteral("creditWarnings"));
    column->addWidget(m_warnings);

    m_buttons = new QWidget;
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_primary = Book::outlined(QString(), QStringLiteral("creditPrimary"), AppTheme::accentText(), false);
    m_secondary = Book::outlined(QString(), QStringLiteral("creditSecondary"), AppTheme::error(), false);
    buttons->addWidget(m_primary, 1);
    buttons->addWidget(m_secondary, 1);
    // Both buttons serve two states, so the state is read at the click, not when connecting. A
    // request that arrives or goes away meanwhile changes what the same button asks for.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (state() == State::requested)
            emit approveAsked();
        else
            emit saveAsked();
    });
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        if (state() == State::requested)
            emit refuseAsked();
        else
            emit closeAsked();
    });
    column->addWidget(m_buttons);

    controller.creditRequests.subscribe(this, [this] { refresh(); });
    // Must stay last: refresh() writes to the labels, fields and buttons without checking that
    // they exist.
    refresh();
}

ClientCreditPanel::State ClientCreditPanel::state() const
{
    // A pending request wins over an enabled book. If the controller has been destroyed, the
    // pointer is null and m_creditEnabled alone decides.
    if (m_controller && m_controller->hasPendingCreditRequest(m_customerId))
        return State::requested;
    return m_creditEnabled ? State::open : State::disabled;
}

void ClientCreditPanel::setCreditEnabled(bool enabled)
{
    m_creditEnabled = enabled;
    refresh();
}

void ClientCreditPanel::setBalance(std::optional<Decimal> balance)
{
    m_balance = balance;
    refresh();
}

void ClientCreditPanel::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void ClientCreditPanel::setExpiry(const std::optional<QDate> &expiry)
{
    m_expiry = expiry;
    refresh();
}

Decimal ClientCreditPanel::typedLimit() const
{
    return CustomerBookParts::typedLimit(m_limit);
}

QString ClientCreditPanel::termsRefusal() const
{
    // The field's own check comes first, since the typed limit means little while its text is
    // refused; only then are limit and date checked together.
    if (!m_limit->validate())
        return m_limit->errorText();
    return CustomerBookParts::validateBook(typedLimit(), m_expiry);
}

QCoro::Task<> ClientCreditPanel::pickExpiry()
{
    // The panel may be destroyed while the date dialog is open, so it is tested again before the
    // result is stored.
    const kit::Guard self(this);
    const QDate first = CustomerDialogs::tomorrow();
    // 315360000 seconds are 3650 days, which sets the last day that can be picked.
    const QDate last = kit::Clock::current().now().addSecs(315360000).date();
    const std::optional<QDate> picked =
        co_await CustomerDialogs::pickDate(first, last, CustomerDialogs::initialExpiry(m_expiry));
    // Closing the dialog without a date keeps the expiry already chosen.
    if (self && picked)
        setExpiry(picked);
}

void ClientCreditPanel::refresh()
{
    using Book = CustomerBookParts;
    const AppLocalizations &l = AppLocalizations::current();
    const State shown = state();
    if (shown == State::requested)
        m_heading->setText(Texts::customerAsksToOpenBook(l));
    else
        m_heading->setText(Book::bookStateText(shown == State::open));
    m_heading->setStyleSheet(
        Book::headingStyle(shown == State::disabled ? AppTheme::inkFaint() : AppTheme::accentText()));
    m_note->setVisible(shown == State::disabled);
    m_fields->setVisible(shown != State::disabled);
    m_buttons->setVisible(shown != State::disabled);
    m_expiryButton->setText(Book::expiryText(m_expiry));

    QStringList warnings;
    // Tests m_creditEnabled as well as the state, so a pending request on a book not yet open
    // shows no warnings.
    if (m_creditEnabled && shown != State::disabled) {
        // Compared by the first moment of the day, so the expiry day itself counts as overdue: a
        // book expiring on 10 May warns at 08:00 that morning.
        if (m_expiry && m_expiry->startOfDay() < kit::Clock::current().now())
            warnings.append(Texts::debtOverdue(l));
        // The warning follows the limit as it is typed, before any save. Text that is no number
        // falls back to the limit the client had when the panel was made.
        const std::optional<Decimal> typed = DecimalField::value(m_limit->text());
        const Decimal limit = typed ? *typed : m_savedLimit;
        // A limit of 0 never warns. Reaching the limit is enough: a balance of 500 against a limit
        // of 500 warns.
        if (limit > 0 && m_balance && *m_balance >= limit)
            warnings.append(Texts::ceilingExceeded(l));
    }
    m_warnings->setText(warnings.join(QStringLiteral("   ")));
    m_warnings->setVisible(!warnings.isEmpty());

    // These labels must follow the same split as the click handlers in the constructor, or a
    // button would ask for something other than it says.
    if (shown == State::requested) {
        m_primary->setText(m_busy ? QStringLiteral("…") : Texts::approve(l));
        m_secondary->setText(Texts::refuse(l));
    } else {
        m_primary->setText(Texts::save(l));
        m_secondary->setText(Texts::closeBook(l));
    }
    m_primary->setEnabled(!m_busy);
    m_secondary->setEnabled(!m_busy);
}
