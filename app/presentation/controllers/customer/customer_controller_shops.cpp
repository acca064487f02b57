// The customer's shops and memberships: joining, leaving, credit books and their status channels.
#include "presentation/controllers/customer/customer_controller.h"

#include "data/refusal.h"
#include "data/repositories/accounts_repository.h"
#include "data/repositories/memberships_repository.h"

#include "presentation/controllers/common/role_controller_support.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/errors.h"

#include <algorithm>

// Keeps the customer's shop list and credit books in step with the server. loadMyShops replaces
// myShops and then renews the status channels, whose events call loadMyShops again. Joining,
// leaving and the credit actions write through MembershipsRepository first and reload the affected
// lists afterwards. Failures are reported in different ways: joinByCode sets error,
// requestCreditBook returns false, and leaving, closing a book or answering an offer return a
// Failure, with nullopt for none. The lookups and counts at the end send no request, so they are
// as current as the last reload.
QCoro::Task<> CustomerController::loadMyShops()
{
    // Tells after a wait whether the controller still exists; members may be used only if it does.
    const kit::Guard self(this);
    isLoading = true;
    try {
        MembershipsRepository members(client());
        QList<ShopModel> shops = co_await members.activeShops(_customerId());
        if (!self)
            co_return;
        myShops = std::move(shops);
        // Has to follow the assignment above, because it walks the new myShops.
        _subscribeToShopStatuses();
    } catch (...) {
        if (self)
            isLoading = false;
        // The flag is reset first, then the exception goes on, so that callers decide whether a
        // failed reload matters.
        throw;
    }
    isLoading = false;
}

// Compares the open channels with myShops by topic. With channels for A and B and a new list of B
// and C, B's channel is kept, one for C is opened and A's is closed.
void CustomerController::_subscribeToShopStatuses()
{
    // The whole set is replaced in one step: overlapping reloads never leave two for a shop. A
    // shop's live channel is carried over, so no change is lost to a fresh join.
    QList<QPointer<supabase::RealtimeChannel>> previous = std::exchange(m_shopStatusChannels, {});
    for (const ShopModel &shop : myShops()) {
        const LiveTable feed = AccountsRepository::shopStatusFeed(shop.id());
        // A channel that is no longer live does not match even if its topic does. It stays among
        // the previous ones to be closed, and a new one is opened for the shop.
        const auto kept = std::find_if(previous.begin(), previous.end(), [&](const auto &channel) {
            return roles::isLive(channel, feed.topic);
        });
        if (kept != previous.end()) {
            m_shopStatusChannels.append(*kept);
            // Taken out of the old set, or the last step would close the channel just kept.
            previous.erase(kept);
            continue;
        }
        m_shopStatusChannels.append(
            openChannel(feed, [](CustomerController *c) { return c->loadMyShops(); }));
    }
    // Whatever is left belongs to shops no longer listed or was not live.
    roles::closeChannels(std::move(previous), "closing a shop status channel");
}

// Exceptions pass through to the caller. An empty result is what joinByCode reports as an invalid
// code.
QCoro::Task<std::optional<QJsonObject>> CustomerController::getShopPreview(QString code)
{
    co_return co_await MembershipsRepository(client()).shopPreview(code);
}

// Resolves the code to a shop, checks the membership, joins and reloads, each step only if the one
// before allowed it.
QCoro::Task<> CustomerController::joinByCode(QString code, bool fromQr)
{
    const kit::Guard self(this);
    error = std::nullopt;
    isLoading = true;
    try {
        const std::optional<QJsonObject> preview = co_await MembershipsRepository(client()).shopPreview(code);
        if (!self)
            co_return;
        if (!preview) {
            error = Failure::refused(Refusal::InvalidCode);
        } else {
            // The membership check and the join work with the shop's id, which the customer's code
            // alone does not give.
            const QString shopId = preview->value(QStringLiteral("id")).toString();
            MembershipsRepository members(client());
            const bool member = co_await members.isActiveMember(shopId, _customerId());
            if (!self)
                co_return;
            // Tested before joining, so that a member gets a clear refusal and no second join is
            // sent.
            if (member) {
                error = Failure::refused(Refusal::AlreadyJoined);
            } else {
                co_await MembershipsRepository(client()).join(shopId, code, fromQr);
                if (!self)
                    co_return;
                co_await loadMyShops();
            }
        }
    } catch (const std::exception &e) {
        qCDebug(lcCustomer, "[joinByCode] ERROR: %s", e.what());
        if (self)
            error = Failure::of(e);
    }
    if (self)
        isLoading = false;
}

// Returns nullopt once the shop has been left, and a Failure otherwise. On failure the local shops
// and cart stay untouched.
QCoro::Task<std::optional<Failure>> CustomerController::leaveShop(QString shopId)
{
    const kit::Guard self(this);
    error = std::nullopt;
    bool left = false;
    try {
        left = co_await MembershipsRepository(client()).leave(shopId);
    } catch (const std::exception &e) {
        co_return Failure::of(e);
    }
    if (!self)
        co_return std::nullopt;
    // The request went through but the answer was no, so there is no exception to build the
    // Failure from and a default one stands in.
    if (!left)
        co_return Failure();
    // The shop is taken out locally at once, so it disappears even if the reload below fails.
    QList<ShopModel> shops = myShops();
    shops.removeIf([&](const ShopModel &shop) { return shop.id() == shopId; });
    myShops = std::move(shops);
    if (activeShop() && activeShop()->id() == shopId)
        activeShop = std::nullopt;
    // An empty cartShopId never equals a shop id, so a cart that belongs to another shop, or to
    // none, is kept.
    if (cartShopId == shopId) {
        // Only the lines in memory: the shop's stored cart comes back if the customer rejoins.
        cartShopId = std::nullopt;
        cart = QList<CartItem>();
        cartNote = QString();
    }
    co_await reloadQuietly(loadMyShops(), "reloading the shops after leaving one");
    co_return std::nullopt;
}

// A failure is only logged and returned as false; error is not set. After success the reloaded
// requests include the state following this one.
QCoro::Task<bool> CustomerController::requestCreditBook(QString shopId)
{
    const kit::Guard self(this);
    try {
        co_await MembershipsRepository(client()).requestCreditBook(shopId);
    } catch (const std::exception &e) {
        qCDebug(lcCustomer, "asking for a credit book failed: %s", e.what());
        co_return false;
    }
    notifyShop(notification_catalogue::creditOpenRequest(shopId, customerName()));
    if (!self)
        co_return true;
    co_await reloadQuietly(loadCreditRequests(), "reloading the credit requests");
    co_return true;
}

// Closing a book can change both the memberships and the debts, so both are reloaded once the
// server has agreed.
QCoro::Task<std::optional<Failure>> CustomerController::closeCreditBook(QString shopId)
{
    const kit::Guard self(this);
    try {
        co_await MembershipsRepository(client()).closeCreditBook(shopId);
    } catch (const std::exception &e) {
        co_return Failure::of(e);
    }
    if (!self)
        co_return std::nullopt;
    // Both started before either is awaited: they run side by side.
    QCoro::Task<> shopsReload = reloadQuietly(loadMyShops(), "reloading the shops after closing a book");
    QCoro::Task<> debtsReload = reloadQuietly(loadAllDebts(), "reloading the debts after closing a book");
    co_await std::move(shopsReload);
    co_await std::move(debtsReload);
    co_return std::nullopt;
}

// Accepting and declining take the same path: the answer is sent, then requests, shops and debts
// are all read again.
QCoro::Task<std::optional<Failure>> CustomerController::respondCreditOffer(QString requestId, bool approve)
{
    const kit::Guard self(this);
    try {
        co_await MembershipsRepository(client()).respondCreditOffer(requestId, approve);
    } catch (const std::exception &e) {
        co_return Failure::of(e);
    }
    if (!self)
        co_return std::nullopt;
    // QCoro tasks start running when they are created, so the three reloads overlap and the wait
    // is about as long as the slowest. No member is used after the awaits, hence no further test
    // of self.
    QCoro::Task<> requestsReload = reloadQuietly(loadCreditRequests(), "reloading the credit requests");
    QCoro::Task<> shopsReload = reloadQuietly(loadMyShops(), "reloading the shops after an offer");
    QCoro::Task<> debtsReload = reloadQuietly(loadAllDebts(), "reloading the debts after an offer");
    co_await std::move(requestsReload);
    co_await std::move(shopsReload);
    co_await std::move(debtsReload);
    co_return std::nullopt;
}

// Returns a copy of the first membership for the shop, or nullopt if the customer has none there.
std::optional<ShopCustomerModel> CustomerController::creditForShop(const QString &shopId) const
{
    for (const ShopCustomerModel &membership : memberships()) {
        if (membership.shopId() == shopId)
            return membership;
    }
    return std::nullopt;
}

// Zero stands both for no membership and for a credit that is used up; callers who must tell them
// apart need creditForShop.
Decimal CustomerController::creditRemainingFor(const QString &shopId) const
{
    const std::optional<ShopCustomerModel> membership = creditForShop(shopId);
    return membership ? membership->creditRemaining() : Decimal();
}

// Pending and cancelled orders do not count: one pending, one ready and one completed order give
// 2. Since loadMyOrders leaves out archived orders, those are missing here too.
int CustomerController::acceptedOrdersForShop(const QString &shopId) const
{
    static const QList<OrderStatus> counted = {OrderStatus::Accepted, OrderStatus::Preparing,
                                               OrderStatus::Ready, OrderStatus::Completed};
    int count = 0;
    for (const OrderModel &order : myOrders()) {
        if (order.shopId() == shopId && counted.contains(order.orderStatus()))
            ++count;
    }
    return count;
}

int CustomerController::storesFollowedCount() const
{
    return int(myShops().size());
}

// Counts every status, but only the unarchived orders that loadMyOrders keeps.
int CustomerController::totalOrdersCount() const
{
    return int(myOrders().size());
}

int CustomerController::pendingOrdersCount() const
{
    int count = 0;
    for (const OrderModel &order : myOrders()) {
        if (order.isPending())
            ++count;
    }
    return count;
}

// Adds up what is owed and does not let a credit at one shop reduce the debt at another: balances
// of 50, -20 and none give 50, not 30.
Decimal CustomerController::totalDebtAllShops() const
{
    Decimal total;
    for (const ShopCustomerModel &membership : memberships()) {
        // A membership without a balance counts as zero and so adds nothing.
        const Decimal balance = membership.debtBalance().value_or(Decimal());
        if (balance > Decimal())
            total += balance;
    }
    return total;
}
