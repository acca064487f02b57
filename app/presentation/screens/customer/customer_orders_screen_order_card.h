#pragma once

#include "data/models/order_model.h"
#include "presentation/widgets/common/tap_surface.h"

#include <QList>
#include <QString>

class ClampedLabel;
class QLabel;
class QPushButton;

// The card of an order under way on the customer's orders screen: shop, progress, first three
// lines and total, the preparation countdown, the reference barcode with a print button, and
// the actions its status allows. The screen runs the actions; a tap elsewhere opens the details.
class CustomerOrderCard : public TapSurface
{
    Q_OBJECT
public:
    // `busy`: an action of this order is running, so its buttons start disabled.
    CustomerOrderCard(OrderModel order, QString lineLanguage, bool busy, QWidget *parent = nullptr);

    const OrderModel &order() const { return m_order; }
    // Redraws the countdown for the current time.
    void tick();
    void setActionsEnabled(bool enabled);

    QList<ClampedLabel *> lineLabels() const { return m_lines; }
    QLabel *countdownLabel() const { return m_countdown; }
    // The buttons of the status, by object name.
    QList<QPushButton *> actions() const { return m_actions; }
    QPushButton *printButton() const { return m_print; }
    // "Waiting for its receipt", shown only on such an order.
    QLabel *awaitingProofLabel() const { return m_awaitingProof; }

signals:
    void openRequested();
    void editRequested();
    // Send the receipt of a cash order still waiting for it.
    void proofRequested();
    void cancelRequested();
    void confirmRequested();
    void printRequested();

private:
    QWidget *_buildActions();
    QPushButton *actionButton(const QString &name, const QString &label, const QColor &colour, bool filled);

    OrderModel m_order;
    QString m_lineLanguage;
    QList<ClampedLabel *> m_lines;
    QLabel *m_countdown = nullptr;
    QPushButton *m_print = nullptr;
    QLabel *m_awaitingProof = nullptr;
    QList<QPushButton *> m_actions;
};
