#pragma once

#include "core/utils/decimal.h"
#include "data/models/shop_customer_model.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class KvTextField;
class QLabel;
class QPushButton;
class ShopController;

// The client's credit book panel: the customer's opening request to approve or refuse, or the
// open book's limit and expiry to save, or the book to close. It keeps what is typed and picked
// and says what the user asked for; the page writes it and tells the panel how the book stands.
class ClientCreditPanel : public QWidget
{
    Q_OBJECT
public:
    enum class State { disabled, requested, open };

    ClientCreditPanel(ShopController &controller, const ShopCustomerModel &client, QWidget *parent = nullptr);

    // Requested while the customer's opening request waits, whatever the book.
    State state() const;
    void setCreditEnabled(bool enabled);
    // Weighed against the limit for the warning; none while unknown, which warns of nothing.
    void setBalance(std::optional<Decimal> balance);
    // Busy: both buttons off, and "…" on the approval.
    void setBusy(bool busy);

    const std::optional<QDate> &expiry() const { return m_expiry; }
    void setExpiry(const std::optional<QDate> &expiry);
    // The limit field's trimmed text as a number, 0 when it is none.
    Decimal typedLimit() const;
    // The first rule the limit and expiry break (shown on the field too), or an empty text.
    QString termsRefusal() const;

    KvTextField *limitField() const { return m_limit; }
    QPushButton *expiryButton() const { return m_expiryButton; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *secondaryButton() const { return m_secondary; }
    QLabel *heading() const { return m_heading; }
    QLabel *note() const { return m_note; }

signals:
    void approveAsked();
    void refuseAsked();
    void saveAsked();
    void closeAsked();

private:
    void refresh();
    QCoro::Task<> pickExpiry();

    QPointer<ShopController> m_controller;
    QString m_customerId;
    Decimal m_savedLimit;
    bool m_creditEnabled = false;
    std::optional<Decimal> m_balance;
    bool m_busy = false;
    std::optional<QDate> m_expiry;

    QLabel *m_heading = nullptr;
    QLabel *m_note = nullptr;
    QWidget *m_fields = nullptr;
    KvTextField *m_limit = nullptr;
    QPushButton *m_expiryButton = nullptr;
    QLabel *m_warnings = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_secondary = nullptr;
};
