// The customer's shops and memberships: joining, leaving, credit books and their status channels.
#include "presentation/controllers/customer/customer_memberships.h"

#include "presentation/controllers/customer/customer_cart.h"
#include "presentation/controllers/customer/customer_debts.h"

#include "data/refusal.h"
#include "data/repositories/accounts_repository.h"
#include "data/repositories/credit_books_repository.h"
#include "data/repositories/memberships_repository.h"

#include "presentation/controllers/common/role_controller_support.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include "supabase/errors.h"

#include <algorithm>
#include <utility>

// Keeps the customer's active shops, the memberships with their balances, and the pending credit
// requests and offers, and carries out joining, leaving and the credit book actions. Each load of
// the shops also rebuilds the set of status channels, and a change on one of those, or on the
// membership channel, loads the shops again. Balances are not read here: the debts controller sums
// its entries and calls loadMemberships, so closing a book or answering an offer reloads the
// debts. The two controllers call each other, since loadAllDebts ends with loadCreditRequests,
// whose channel in turn starts loadAllDebts.
CustomerMemberships::CustomerMemberships(CustomerContext &context, QObject *parent)
    : CustomerArea(context, parent), m_booksRepo(context.clientOrNull()),
      m_membershipsRepo(context.clientOrNull())
{}

// The feed is bound to the customer id as it is at this call. A change reloads the shops only; the
// balances follow the debts' own loader.
void CustomerMemberships::subscribe()
{
    reopenChannel(m_membershipChannel, MembershipsRepository::myMembershipsFeed(_customerId()),
                  [this] { return loadMyShops(); });
}

QList<QPointer<supabase::RealtimeChannel>> CustomerMemberships::takeChannels()
{
    // Each field is emptied as it is read, so the channels are handed over once. The list can hold
    // null pointers, for instance for a channel not opened yet, and the caller has to accept them.
    QList<QPointer<supabase::RealtimeChannel>> channels = std::exchange(m_shopStatusChannels, {});
    channels.append(std::exchange(m_creditRequestsChannel, nullptr));
    channels.append(std::exchange(m_membershipChannel, nullptr));
    return channels;
}

QCoro::Task<> CustomerMemberships::loadMyShops()
{
    const kit::Guard self(this);
    isLoading = true;
    try {
        MembershipsRepository members(client());
        QList<ShopModel> shops = co_await members.activeShops(_customerId());
        if (!self)
            co_return;
        myShops = std::move(shops);
        // Called after `myShops` is assigned, because the channel set is built from that list.
        // Being inside the try, a throw from it lowers the loading flag too.
        _subscribeToShopStatuses();
    } catch (...) {
        // The exception may arrive after the controller is gone, hence the test. It is rethrown so
        // that each caller decides whether a failed load matters.
        if (self)
            isLoading = false;
        throw;
    }
    isLoading = false;
}

void CustomerMemberships::_subscribeToShopStatuses()
{
    // The whole set is replaced in one step: overlapping reloads never leave two for a shop. A
    // shop's live channel is carried over, so no change is lost to a fresh join.
    QList<QPointer<supabase::RealtimeChannel>> previous = std::exchange(m_shopStatusChannels, {});
    // With channels open for shops A and B and a new list of B and C, B's channel is moved over, C
    // gets a new one, and A's stays in `previous` to be closed at the end.
    for (const ShopModel &shop : myShops()) {
        const LiveTable feed = AccountsRepository::shopStatusFeed(shop.id());
        const auto kept = std::find_if(previous.begin(), previous.end(), [&](const auto &channel) {
            return roles::isLive(channel, feed.topic);
        });
        if (kept != previous.end()) {
            // Copied before the erase, which invalidates the iterator. Taking it out of `previous`
            // is what spares it from the closing below.
            m_shopStatusChannels.append(*kept);
            previous.erase(kept);
            continue;
        }
        m_shopStatusChannels.append(openChannel(feed, [this] { return loadMyShops(); }));
    }
    roles::closeChannels(clientOrNull(), std::move(previous), "closing a shop status channel");
}

QCoro::Task<> CustomerMemberships::loadMemberships(QString customerId, QHash<QString, LedgerBalance> balances)
{
    const kit::Guard self(this);
    // Only active memberships become rows, so a balance held for any other shop is dropped and
    // does not count in totalDebtAllShops.
    const QList<ShopCustomerModel> active = co_await m_membershipsRepo()->activeMemberships(customerId);
    if (!self)
        co_return;
    QList<ShopCustomerModel> rows;
    for (const ShopCustomerModel &membership : active)
        rows.append(membership.withBalance(balances.value(membership.shopId()).balance()));
    memberships = std::move(rows);
}

QCoro::Task<> CustomerMemberships::loadCreditRequests()
{
    const kit::Guard self(this);
    const QString uid = _customerId();
    // One read supplies all three lists, so they describe the same moment.
    PendingCreditRequests pending = co_await m_booksRepo()->myPendingCreditRequests(uid);
    if (!self)
        co_return;
    pendingOpenCreditShopIds = std::move(pending.opening);
    pendingCloseCreditShopIds = std::move(pending.closing);
    creditOffers = std::move(pending.offers);
    reopenChannel(m_creditRequestsChannel, CreditBooksRepository::myCreditRequestsFeed(uid), [this] {
        // A decided request may have changed the credit book too.
        kit::spawn(m_context.debts->loadAllDebts(), "reloading the debts after a credit request changed");
        return loadCreditRequests();
    });
}

QCoro::Task<std::optional<ShopPreviewModel>> CustomerMemberships::getShopPreview(QString code)
{
    co_return co_await m_membershipsRepo()->shopPreview(code);
}

// Runs from preview to membership check to join, and each step needs the one before: the preview
// turns the code into a shop id, and the check keeps join from being called for a shop the
// customer already belongs to. Failures end in `error` and are not thrown.
QCoro::Task<> CustomerMemberships::joinByCode(QString code, bool fromQr)
{
    const kit::Guard self(this);
    error = std::nullopt;
    isLoading = true;
    try {
        const std::optional<ShopPreviewModel> preview = co_await m_membershipsRepo()->shopPreview(code);
        if (!self)
            co_return;
        if (!preview) {
            error = Failure::refused(Refusal::InvalidCode);
        } else {
            const QString shopId = preview->id();
            MembershipsRepository members(client());
            const bool member = co_await members.isActiveMember(shopId, _customerId());
            if (!self)
                co_return;
            if (member) {
                error = Failure::refused(Refusal::AlreadyJoined);
            } else {
                co_await m_membershipsRepo()->join(shopId, code, fromQr);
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
    // loadMyShops has already lowered the flag after a successful join; this covers an unknown
    // code, an existing membership and a failure before that reload.
    if (self)
        isLoading = false;
}

QCoro::Task<std::optional<Failure>> CustomerMemberships::leaveShop(QString shopId)
{
    const kit::Guard self(this);
    error = std::nullopt;
    bool left = false;
    try {
        left = co_await m_membershipsRepo()->leave(shopId);
    } catch (const std::exception &e) {
        // A thrown failure keeps its cause, while a plain false from the backend becomes a default
        // Failure below.
        co_return Failure::of(e);
    }
    if (!self)
        co_return std::nullopt;
    if (!left)
        co_return Failure();
    // The shop is taken out locally first, so it is gone from the list even when the reload fails.
    // The reload then also closes its status channel, as the shop no longer appears among those
    // read.
    QList<ShopModel> shops = myShops();
    shops.removeIf([&](const ShopModel &shop) { return shop.id() == shopId; });
    myShops = std::move(shops);
    m_context.cart->forgetShop(shopId);
    co_await reloadQuietly(loadMyShops(), "reloading the shops after leaving one");
    co_return std::nullopt;
}

QCoro::Task<bool> CustomerMemberships::requestCreditBook(QString shopId)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = clientOrNull();
    const kit::Guard self(this);
    try {
        co_await m_membershipsRepo()->requestCreditBook(shopId);
    } catch (const std::exception &e) {
        // The backend's refusal of a second request is an answer: the request is still waiting.
        if (refusalOf(e) != Refusal::AlreadyResolved)
            throw;
        // Returns before the notice, so the shop is not told twice of the same request.
        co_return false;
    }
    notifyShop(sender, notification_catalogue::creditOpenRequest(shopId, customerName()));
    // Still true when the controller is gone, because the request has been filed by then.
    if (!self)
        co_return true;
    co_await reloadQuietly(loadCreditRequests(), "reloading the credit requests");
    co_return true;
}

// The failure is returned to the caller, and `error` is left untouched. Once the book is closed,
// failing reloads do not change the result.
QCoro::Task<std::optional<Failure>> CustomerMemberships::closeCreditBook(QString shopId)
{
    const kit::Guard self(this);
    try {
        co_await m_membershipsRepo()->closeCreditBook(shopId);
    } catch (const std::exception &e) {
        co_return Failure::of(e);
    }
    if (!self)
        co_return std::nullopt;
    // Both started before either is awaited: they run side by side.
    QCoro::Task<> shopsReload = reloadQuietly(loadMyShops(), "reloading the shops after closing a book");
    QCoro::Task<> debtsReload =
        reloadQuietly(m_context.debts->loadAllDebts(), "reloading the debts after closing a book");
    // No member is touched after these waits, so the guard is not tested again.
    co_await std::move(shopsReload);
    co_await std::move(debtsReload);
    co_return std::nullopt;
}

QCoro::Task<std::optional<Failure>> CustomerMemberships::respondCreditOffer(QString requestId, bool approve)
{
    const kit::Guard self(this);
    try {
        co_await m_membershipsRepo()->respondCreditOffer(requestId, approve);
    } catch (const std::exception &e) {
        co_return Failure::of(e);
    }
    if (!self)
        co_return std::nullopt;
    // loadAllDebts reads the credit requests too, but as its last step. This separate read lets
    // `creditOffers` catch up without waiting for that chain.
    QCoro::Task<> requestsReload = reloadQuietly(loadCreditRequests(), "reloading the credit requests");
    QCoro::Task<> shopsReload = reloadQuietly(loadMyShops(), "reloading the shops after an offer");
    QCoro::Task<> debtsReload =
        reloadQuietly(m_context.debts->loadAllDebts(), "reloading the debts after an offer");
    co_await std::move(requestsReload);
    co_await std::move(shopsReload);
    co_await std::move(debtsReload);
    co_return std::nullopt;
}

// Searches only what loadMemberships stored last, so none can also mean that the memberships have
// not been loaded yet.
std::optional<ShopCustomerModel> CustomerMemberships::creditForShop(const QString &shopId) const
{
    for (const ShopCustomerModel &membership : memberships()) {
        if (membership.shopId() == shopId)
            return membership;
    }
    return std::nullopt;
}

Decimal CustomerMemberships::creditRemainingFor(const QString &shopId) const
{
    const std::optional<ShopCustomerModel> membership = creditForShop(shopId);
    // Without a known membership the remaining credit is zero, and the payment form is then given
    // no credit to offer.
    return membership ? membership->creditRemaining() : Decimal();
}

int CustomerMemberships::storesFollowedCount() const
{
    return int(myShops().size());
}

Decimal CustomerMemberships::totalDebtAllShops() const
{
    Decimal total;
    for (const ShopCustomerModel &membership : memberships()) {
        // A membership without a balance counts as zero. Only positive balances are added, so a
        // surplus at one shop does not lower what is owed at another: 30 and -10 total 30, not 20.
        const Decimal balance = membership.debtBalance().value_or(Decimal());
        if (balance > Decimal())
            total += balance;
    }
    return total;
}
