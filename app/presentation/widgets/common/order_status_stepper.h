#pragma once

#include "core/theme/app_style.h"
#include "data/models/order_model.h"

#include <QList>
#include <QString>
#include <QWidget>

// An order's progress as five steps in a row (pending, accepted, preparing, ready, completed)
// with connectors between them, or a red banner for a cancelled or withdrawn order. Full size on
// the order details, compact on the order cards.
class OrderStatusStepper : public QWidget
{
    Q_OBJECT
public:
    enum class StepState { Done, Current, Upcoming };

    struct Step
    {
        QString label;
        StepState state = StepState::Upcoming;
        bool hasBefore = false;
        bool hasAfter = false;
        bool beforeActive = false;
        bool afterActive = false;
    };

    OrderStatusStepper(const OrderModel &order, bool compact, QWidget *parent = nullptr);

    static const QList<OrderStatus> &stepStatuses();
    // Position of the status among the steps, -1 when it is not one of them.
    static int currentIndex(OrderStatus status);
    static QString labelFor(OrderStatus step, bool isCredit, bool arabic);
    // The five steps as drawn; empty for a cancelled or withdrawn order.
    static QList<Step> steps(const OrderModel &order, bool arabic);
    // The banner text of a cancelled or withdrawn order, else empty.
    static QString bannerText(OrderStatus status, bool arabic);
    // The same for the backend's text of a status.
    static QString bannerText(const QString &status, bool arabic);

    const OrderModel &order() const { return m_order; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool arabic() const;
    bool isBanner() const;
    int circleDiameter() const { return m_compact ? 18 : 26; }
    int iconSize() const { return m_compact ? 11 : 16; }
    int labelSize() const { return AppStyle::px(m_compact ? TextSize::micro : TextSize::caption); }
    int bannerTextSize() const { return AppStyle::px(m_compact ? TextSize::small : TextSize::body); }
    void paintBanner(QPainter &painter);
    void paintSteps(QPainter &painter);

    OrderModel m_order;
    bool m_compact;
};
