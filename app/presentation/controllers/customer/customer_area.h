#pragma once

#include "core/services/notification_catalogue.h"
#include "data/failure.h"
#include "data/repositories/live_table.h"

#include "kit/rx.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace supabase {
class Client;
class RealtimeChannel;
} // namespace supabase

class CustomerMemberships;
class CustomerCart;
class CustomerOrders;
class CustomerDebts;

// What every area of the customer side shares: the backend client, the busy flag and the last
// failure, and the areas themselves for the operations that reach across them. Owned by
// CustomerController, which outlives its areas.
class CustomerContext
{
public:
    // `client`: the backend client the areas use, null when start-up made none; `customerId`: the
    // signed-in customer they speak for.
    CustomerContext(supabase::Client *client, QString customerId);

    kit::Rx<bool> isLoading{false};
    // Why the last operation failed; none when it did not.
    kit::Rx<std::optional<Failure>> error;

    // Set once by the controller, right after it made them.
    CustomerMemberships *memberships = nullptr;
    CustomerCart *cart = nullptr;
    CustomerOrders *orders = nullptr;
    CustomerDebts *debts = nullptr;

    // The backend client taken at construction; a programming error (logic_error) without one.
    supabase::Client &client() const;
    supabase::Client *clientOrNull() const;
    const QString &customerId() const { return m_customerId; }

private:
    QPointer<supabase::Client> m_client;
    QString m_customerId;
};

// One area of the customer side: its lists, its channels and its operations. A child of
// CustomerController, so the coroutines' guards and the lifetimes follow the controller.
class CustomerArea : public QObject
{
public:
    CustomerArea(CustomerContext &context, QObject *parent);

protected:
    // The customer's id the controller was built with; throws (AuthException "session_missing")
    // before anything is sent once the client no longer speaks for that customer.
    QString _customerId() const;
    supabase::Client &client() const { return m_context.client(); }
    supabase::Client *clientOrNull() const { return m_context.clientOrNull(); }

    // Closes the kind's open channel without waiting and stores its successor in the same step:
    // overlapping reloads of one kind leave one channel. Each change runs `onChange` while this
    // area lives.
    void reopenChannel(QPointer<supabase::RealtimeChannel> &slot, const LiveTable &feed,
                       std::function<QCoro::Task<>()> onChange);
    supabase::RealtimeChannel *openChannel(const LiveTable &feed, std::function<QCoro::Task<>()> onChange);

    // After a procedure's change stood, a failing reload is only logged: the operation succeeded.
    static QCoro::Task<> reloadQuietly(QCoro::Task<> reload, const char *what);
    // Tells a shop, in the background and over the customer's `client`, of what the customer just did.
    static void notifyShop(supabase::Client *client, NotificationMessage message);
    // The signed-in customer's name for notification texts; "" when unknown.
    static QString customerName();

    CustomerContext &m_context;
    kit::Rx<bool> &isLoading;
    kit::Rx<std::optional<Failure>> &error;
};

Q_DECLARE_LOGGING_CATEGORY(lcCustomer)
