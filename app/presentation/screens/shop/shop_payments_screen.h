#pragma once

#include "data/models/payment_proof_model.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

class BusyIds;
class QPushButton;
class Session;
class ShopBottomNav;
class ShopController;
namespace kit {
class LazyList;
}

// "/shop/payments": the customers' repayment proofs (never those that paid an order), filtered by
// status, newest first, with the decisions and the report of a pending one. Read a page at a time
// as the list nears its end.
class ShopPaymentsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShopPaymentsScreen(Session &session, const QVariant &argument = {}, QWidget *parent = nullptr);

    // "pending" (at start), "confirmed", "rejected" or "all".
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    const QList<PaymentProofModel> &shown() const { return m_shown; }
    // The first page of the current filter has answered.
    bool isLoaded() const { return m_loaded; }
    kit::LazyList *list() const { return m_list; }
    QPushButton *chip(const QString &filter) const;

    static const QStringList &filters();

private:
    void rebuild();
    void load();
    QWidget *buildRow(int row);

    QPointer<Session> m_session;
    QPointer<ShopController> m_controller;
    QString m_filter = QStringLiteral("pending");
    QList<PaymentProofModel> m_shown;
    bool m_loaded = false;
    std::shared_ptr<BusyIds> m_busy;
    QList<QPushButton *> m_chips;
    kit::LazyList *m_list;
    ShopBottomNav *m_nav;
};
