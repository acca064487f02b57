/*
 * Asks for an amount and a note and hands them back to the awaiting caller. open shows the dialog
 * on the overlay and waits; the confirm button reads the fields, asks the optional accept callback
 * and closes with a two-value list, which open turns into an Entry. Cancel closes with no value,
 * which open reports as no entry.
 */
#include "presentation/screens/shop/debt_entry_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/text_input_formatter.h"

#include "kit/overlay.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

// deduct only picks the title: the entry carries no direction, so the caller must remember whether
// it adds or deducts.
DebtEntryDialog::DebtEntryDialog(bool deduct, Accept accept) : m_accept(std::move(accept))
{
    setObjectName(QStringLiteral("debtEntryDialog"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new DialogCard(deduct ? Texts::deductDebt(l) : Texts::addDebt(l));
    KvTextField::Options amount = DecimalField::options(Texts::amountUm(l));
    amount.textDirection = Qt::LeftToRight;
    m_amount = new KvTextField(QString(), amount);
    m_amount->setObjectName(QStringLiteral("debtAmount"));
    card->addContent(m_amount);
    KvTextField::Options note;
    note.hint = Texts::noteOptional(l);
    m_note = new KvTextField(QString(), note);
    m_note->setObjectName(QStringLiteral("debtNote"));
    card->addContent(m_note);
    QPushButton *cancel = card->addTextAction(Texts::cancel(l));
    cancel->setObjectName(QStringLiteral("debtCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { kit::Overlay::close(this); });
    m_confirm = card->addRaisedAction(Texts::confirm(l));
    m_confirm->setObjectName(QStringLiteral("debtConfirm"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    column->addWidget(card);
}

Decimal DebtEntryDialog::readAmount(const QString &text)
{
    return DecimalField::value(text).value_or(Decimal());
}

void DebtEntryDialog::confirm()
{
    // An unreadable amount says so under the field, and is judged below as no amount.
    m_amount->validate();
    const Decimal amount = readAmount(m_amount->text());
    // A refusal returns before the close, so the dialog stays up with both texts kept. With "abc"
    // typed, accept gets 0 and decides whether that will do.
    if (m_accept && !m_accept(amount))
        return;
    kit::Overlay::close(this, QVariantList{QVariant::fromValue(amount), m_note->text()});
}

QCoro::Task<std::optional<DebtEntryDialog::Entry>> DebtEntryDialog::open(bool deduct, Accept accept)
{
    const QVariant answer =
        co_await kit::Overlay::instance().dialog(new DebtEntryDialog(deduct, std::move(accept)));
    // Only confirm closes with a list, so another type means there is no entry. Amount and note
    // are then read in the order confirm put them.
    if (answer.typeId() != QMetaType::QVariantList)
        co_return std::nullopt;
    const QVariantList values = answer.toList();
    co_return Entry{values.value(0).value<Decimal>(), values.value(1).toString()};
}
