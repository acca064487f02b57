#pragma once

#include "data/models/debt_request_model.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// A shop's sums on the debts screen for the chosen period.
struct ShopDebt
{
    QString shopId;
    QString shopName;
    // Sum of the period's entries: positive is owed to the shop.
    Decimal balance;
    // Sum of the period's repayments, as a positive number.
    Decimal repaid;
};

// A shop's row: name, amount (repaid when settled, else owed) and, when outstanding, the pay or
// the edit button. A tap elsewhere opens the shop's history.
class ShopDebtCard : public TapSurface
{
    Q_OBJECT
public:
    ShopDebtCard(ShopDebt debt, bool settled, std::function<void()> onPay, std::function<void()> onEdit,
                 std::function<void()> onTap, QWidget *parent = nullptr);

    const ShopDebt &debt() const { return m_debt; }
    QLabel *amountLabel() const { return m_amount; }
    // "Payer" or "Modifier"; null on a settled card.
    QPushButton *actionButton() const { return m_action; }

private:
    ShopDebt m_debt;
    std::function<void()> m_onTap;
    QLabel *m_amount;
    QPushButton *m_action = nullptr;
};

// A shop's pending request to put an amount on the customer's credit book.
class DebtRequestCard : public QFrame
{
    Q_OBJECT
public:
    DebtRequestCard(const DebtRequestModel &request, bool busy, QWidget *parent = nullptr);

    const QString &requestId() const { return m_id; }
    QPushButton *refuseButton() const { return m_refuse; }
    QPushButton *approveButton() const { return m_approve; }

signals:
    void answered(bool approve);

private:
    QString m_id;
    QPushButton *m_refuse;
    QPushButton *m_approve;
};

// The customer's repayment proof still waiting for the shop.
class RepaymentRequestCard : public QFrame
{
    Q_OBJECT
public:
    RepaymentRequestCard(const QString &shopName, Decimal amount, const QString &date, bool busy,
                         QWidget *parent = nullptr);

    QPushButton *editButton() const { return m_edit; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void editRequested();
    void cancelRequested();

private:
    QPushButton *m_edit;
    QPushButton *m_cancel;
};
