// App clients' credit books, and the end of a membership. A procedure that succeeded is done: the
// reload after it cannot fail the operation and the customer is told regardless.
#include "presentation/controllers/shop/shop_clients.h"

#include "data/repositories/credit_books_repository.h"

#include "core/services/notification_catalogue.h"
#include "core/utils/bidi.h"
#include "core/utils/fmt.h"
#include "data/refusal.h"
#include "data/repositories/memberships_repository.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/errors.h"

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

void sendCreditNotice(supabase::Client *client, NotificationMessage message)
{
    kit::spawn(NotificationController::send(client, std::move(message)), "credit book notification");
}

} // namespace

std::optional<QString> ShopClients::pendingCreditRequestId(const QString &customerId) const
{
    for (const CreditRequestModel &request : creditRequests()) {
        if (request.customerId() == customerId && !request.isClosing())
            return request.id();
    }
    return std::nullopt;
}

bool ShopClients::hasPendingCreditRequest(const QString &customerId) const
{
    return pendingCreditRequestId(customerId).has_value();
}

std::optional<CreditRequestModel> ShopClients::pendingCloseRequest(const QString &customerId) const
{
    for (const CreditRequestModel &request : creditRequests()) {
        if (request.customerId() == customerId && request.isClosing())
            return request;
    }
    return std::nullopt;
}

bool ShopClients::hasPendingCloseRequest(const QString &customerId) const
{
    return pendingCloseRequest(customerId).has_value();
}

void ShopClients::dropCreditRequests(const QString &customerId, bool closing)
{
    creditRequests.update([&](QList<CreditRequestModel> &list) {
        list.removeIf([&](const CreditRequestModel &request) {
            return request.customerId() == customerId && request.isClosing() == closing;
        });
    });
}

QCoro::Task<> ShopClients::approveCreditRequest(QString customerId, Decimal limit,
                                                std::optional<QDate> expiry)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    const std::optional<QString> requestId = pendingCreditRequestId(customerId);
    if (!requestId)
        throw std::runtime_error("no_request");
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_booksRepo()->approveCreditRequest(*requestId, limit, expiry);
    if (!self)
        co_return;
    self->dropCreditRequests(customerId, false);
    sendCreditNotice(sender, notification_catalogue::creditOpened(customerId, shopId, self->shopName()));
    co_await roles::awaitAllSettled(roles::taskList(self->refreshClients({customerId})));
}

QCoro::Task<> ShopClients::rejectCreditRequest(QString customerId)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    const std::optional<QString> requestId = pendingCreditRequestId(customerId);
    if (!requestId)
        throw std::runtime_error("no_request");
    m_shop.shopId();
    const kit::Guard self(this);
    co_await m_booksRepo()->rejectCreditRequest(*requestId);
    const QString name = self ? self->shopName() : QString();
    if (self)
        self->dropCreditRequests(customerId, false);
    sendCreditNotice(sender, notification_catalogue::creditRejected(customerId, name));
}

QCoro::Task<> ShopClients::resolveCloseRequest(QString customerId, bool approve)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_booksRepo()->resolveCloseRequest(shopId, customerId, approve, kit::Clock::current().now());
    const QString name = self ? self->shopName() : QString();
    if (self)
        self->dropCreditRequests(customerId, true);
    // Told even when no row matched: the shop's answer is what the customer waits for.
    if (!approve)
        sendCreditNotice(sender, notification_catalogue::closeLedgerRejected(customerId, shopId, name));
}

QCoro::Task<> ShopClients::disableCredit(QString customerId)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_booksRepo()->disableCredit(customerId);
    sendCreditNotice(sender, notification_catalogue::creditDisabled(customerId, shopId));
    if (self)
        co_await roles::awaitAllSettled(roles::taskList(self->refreshClients({customerId})));
}

QCoro::Task<> ShopClients::updateCreditSettings(QString customerId, Decimal limit,
                                                std::optional<QDate> expiry)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    // What changed is told against the book as it stands: held, or read for this client alone.
    const std::optional<ShopCustomerModel> previous = co_await findClient(customerId);
    if (!self)
        co_return;
    co_await m_booksRepo()->setCreditTerms(shopId, customerId, limit, expiry);
    if (!previous || !previous->creditEnabled())
        co_await logCustomerEvent(customerId, u"credit_enabled"_s);
    if (!previous || previous->creditLimit() != limit) {
        // Stored as plain text.
        co_await logCustomerEvent(customerId, u"credit_limit_changed"_s, Bidi::strip(Fmt::wholeMoney(limit)));
    }
    const QString newExpiry = expiry ? expiry->toString(Qt::ISODate) : QString();
    const QString oldExpiry =
        previous && previous->creditExpiry() ? ShopController::rpcDate(*previous->creditExpiry()) : QString();
    if (newExpiry != oldExpiry)
        co_await logCustomerEvent(customerId, u"credit_expiry_changed"_s, expiry ? newExpiry : u"-"_s);
    if (self)
        co_await self->refreshClients({customerId});
}

QCoro::Task<> ShopClients::logCustomerEvent(QString customerId, QString type,
                                            std::optional<QString> description)
{
    const QString shopId = m_shop.shopId();
    co_await m_booksRepo()->logCustomerEvent(shopId, customerId, type, description);
}

QCoro::Task<> ShopClients::addDebt(QString customerId, Decimal amount, std::optional<QString> description)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_booksRepo()->requestDebt(shopId, customerId, amount, description);
    sendCreditNotice(
        sender, notification_catalogue::debtRequest(customerId, self ? self->shopName() : QString(), amount));
}

QCoro::Task<> ShopClients::recordManualPayment(QString customerId, Decimal amount,
                                               std::optional<QString> description, QUuid requestKey)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    m_shop.shopId();
    const kit::Guard self(this);
    const Decimal deducted = co_await m_booksRepo()->settleDebt(customerId, amount, description, requestKey);
    if (deducted > 0)
        sendCreditNotice(sender, notification_catalogue::debtDeducted(customerId, deducted));
    if (self)
        co_await self->reloadBalances({customerId});
}

QCoro::Task<QList<DebtModel>> ShopClients::getClientDebts(QString customerId)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_booksRepo()->customerDebts(shopId, customerId);
}

QCoro::Task<QList<PaymentProofModel>> ShopClients::getCustomerPayments(QString customerId)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_booksRepo()->customerPayments(shopId, customerId);
}

QCoro::Task<QList<BookEventModel>> ShopClients::getCustomerLogs(QString customerId)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_booksRepo()->customerLogs(shopId, customerId);
}

QCoro::Task<QList<OrderModel>> ShopClients::getCustomerOrders(QString customerId)
{
    const QString shopId = m_shop.shopId();
    co_return co_await m_booksRepo()->customerOrders(shopId, customerId);
}

// Ending an app client's membership.
QCoro::Task<std::optional<Failure>> ShopClients::removeClient(QString customerId)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    m_shop.shopId();
    const kit::Guard self(this);
    try {
        co_await m_membershipsRepo()->removeCustomer(customerId);
    } catch (const supabase::PostgrestException &refusal) {
        co_return Failure::of(refusal);
    }
    if (!self)
        co_return std::nullopt;
    // No longer an active client: nothing to read back.
    self->dropClient(customerId);
    co_await roles::awaitAllSettled(roles::taskList(self->m_shop.ordersArea().loadOrders()));
    const QString name = self ? self->shopName() : QString();
    kit::spawn(
        NotificationController::send(sender, notification_catalogue::removedFromShop(customerId, name)),
        "removal notification");
    co_return std::nullopt;
}
