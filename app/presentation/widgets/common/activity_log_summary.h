#pragma once

#include "presentation/widgets/common/activity_log_entry.h"

#include <QFrame>
#include <QList>

class ClampedLabel;
class QWidget;

// The three totals of an activity log.
struct ActivityLogTotals
{
    Decimal purchases;
    Decimal debtsAdded;
    Decimal repayments;
};

// A white rounded card with the totals of the entries in three equal cells: purchases, debts added
// and repayments, each as Fmt.money in its colour over its label.
class ActivityLogSummary : public QFrame
{
    Q_OBJECT
public:
    explicit ActivityLogSummary(QList<ActivityLogEntry> entries = {}, QWidget *parent = nullptr);

    void setEntries(QList<ActivityLogEntry> entries);
    const ActivityLogTotals &totals() const { return m_totals; }

    // Positive amounts add to the debts, the others' absolute values to the repayments; the
    // digits and "." of an order's value label (0 when they read as no number) to the purchases.
    static ActivityLogTotals totalsOf(const QList<ActivityLogEntry> &entries);

    // The amount and label shown in a cell (0 purchases, 1 debts added, 2 repayments).
    QString amountText(int cell) const;
    QString labelText(int cell) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    ActivityLogTotals m_totals;
    QWidget *m_amounts[3] = {};
    ClampedLabel *m_labels[3] = {};
};
