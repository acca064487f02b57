#pragma once

#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

class AppLocalizations;
class CustomerController;
class Session;
class QLabel;
class QPushButton;
class RatingStars;

// The active shop's card at the top of the catalogue: identity, rating, open state, the report
// button, the customer's figures there and the credit-book actions. Built again with the body.
// It is built lazily, when its row comes into view: it is given the screen's session rather than
// looking one up then.
class CatalogShopHeader : public QFrame
{
    Q_OBJECT
public:
    // `controller`: the screen's, which it serves even once the session made another.
    CatalogShopHeader(const ShopModel &shop, CustomerController &controller, Session &session,
                      QWidget *parent = nullptr);

    // Whole days from `now` to `expiry`, the remainder dropped.
    static qint64 daysLeft(const QDateTime &now, const QDateTime &expiry);

    RatingStars *rating() const { return m_rating; }
    QLabel *openLabel() const { return m_open; }
    QPushButton *reportButton() const { return m_report; }
    QLabel *debtValue() const { return m_debt; }
    // Null without credit (or without an expiry for the last one).
    QLabel *limitValue() const { return m_limit; }
    QLabel *expiryValue() const { return m_expiry; }
    // Null unless credit is on and something is owed.
    QPushButton *payButton() const { return m_pay; }
    // "Fermer le carnet" with credit, else the request button.
    QPushButton *creditButton() const { return m_credit; }

private:
    QCoro::Task<> _closeCreditBook();
    QCoro::Task<> _requestCreditBook();
    QCoro::Task<> _report();

    // Photo, name, rating, open state and the report button.
    void buildIdentity(const AppLocalizations &l);
    // The customer's figures at the shop and the credit book's.
    void buildFigures(const std::optional<ShopCustomerModel> &membership, const QDateTime &now,
                      const AppLocalizations &l);
    // Paying the debt, and closing or asking for the credit book.
    void buildActions(const AppLocalizations &l);
    QLabel *addRow(const QString &name, const QString &label, const QString &value, const QColor &color);
    void refreshRequestButton();

    ShopModel m_shop;
    QPointer<Session> m_session;
    QPointer<CustomerController> m_controller;
    bool m_creditEnabled = false;
    Decimal m_balance;
    bool m_busy = false;
    class QVBoxLayout *m_column;
    RatingStars *m_rating;
    QLabel *m_open;
    QPushButton *m_report;
    QLabel *m_accepted = nullptr;
    QLabel *m_debt = nullptr;
    QLabel *m_limit = nullptr;
    QLabel *m_expiry = nullptr;
    QPushButton *m_pay = nullptr;
    QPushButton *m_credit = nullptr;
};
