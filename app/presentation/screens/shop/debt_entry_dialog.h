#pragma once

#include "core/utils/decimal.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class KvTextField;
class QPushButton;

// The amount and note of a debt to add or a repayment to deduct. "Confirmer" reads the amount
// (no number counts as 0) and closes only when `accept` agrees; without `accept` it always closes.
class DebtEntryDialog : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        Decimal amount;
        QString description;
    };
    using Accept = std::function<bool(Decimal amount)>;

    // None when cancelled or dismissed.
    static QCoro::Task<std::optional<Entry>> open(bool deduct, Accept accept = {});
    // The trimmed text as a number, 0 when it is none.
    static Decimal readAmount(const QString &text);

    KvTextField *amountField() const { return m_amount; }
    KvTextField *noteField() const { return m_note; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    DebtEntryDialog(bool deduct, Accept accept);
    void confirm();

    Accept m_accept;
    KvTextField *m_amount;
    KvTextField *m_note;
    QPushButton *m_confirm;
};
