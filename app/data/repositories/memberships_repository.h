#pragma once

#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "data/models/shop_preview_model.h"
#include "data/repositories/live_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace supabase {
class Client;
struct PostgresChangePayload;
} // namespace supabase

// What a live change of the shop's memberships says of one client.
struct MembershipChange
{
    QString customerId;
    // Still an active client: false when the membership ended or its row is gone.
    bool active = false;
};

// Who belongs to which shop: joining by code, leaving, being removed, and asking a shop to open or
// close a credit book.
class MembershipsRepository
{
public:
    explicit MembershipsRepository(supabase::Client &client);

    // Shops where the customer's membership is active, with their owners' names and phones.
    QCoro::Task<QList<ShopModel>> activeShops(QString customerId);
    // The customer's active memberships, each with its shop's name (no balance).
    QCoro::Task<QList<ShopCustomerModel>> activeMemberships(QString customerId);
    // The preview of the shop with this join code; none when no shop has it.
    QCoro::Task<std::optional<ShopPreviewModel>> shopPreview(QString code);
    QCoro::Task<bool> isActiveMember(QString shopId, QString customerId);
    QCoro::Task<> join(QString shopId, QString code, bool fromQr);
    // Whether the procedure answered true.
    QCoro::Task<bool> leave(QString shopId);
    // The shop ends a membership.
    QCoro::Task<> removeCustomer(QString customerId);
    QCoro::Task<> requestCreditBook(QString shopId);
    QCoro::Task<> closeCreditBook(QString shopId);
    QCoro::Task<> respondCreditOffer(QString requestId, bool approve);

    // The shop's active members, newest joined first, each with its customer's name, phone, photo
    // and last sight, its order count and its credit book's balance and repaid total.
    // Read a page of this many members at a time.
    static constexpr int clientPageSize = 1000;
    QCoro::Task<QList<ShopCustomerModel>> shopClients(QString shopId);
    // How many active clients of the signed-in shop joined in each span [from, to).
    QCoro::Task<QList<int>> shopJoinedCounts(QList<std::pair<QDateTime, QDateTime>> spans);
    // The same for the customers `customerIds` only (those no longer active clients are left out).
    QCoro::Task<QList<ShopCustomerModel>> shopClientsAmong(QString shopId, QStringList customerIds);

    // The last sight of each active member's customer (none when never seen), by customer id: the
    // presence alone, without the figures.
    QCoro::Task<QHash<QString, std::optional<QDateTime>>> shopClientsLastSeen(QString shopId);
    // The same for the signed-in shop's active clients seen at `since` or later, and those alone.
    QCoro::Task<QHash<QString, std::optional<QDateTime>>> shopClientsSeenSince(QDateTime since);

    static LiveTable shopClientsFeed(const QString &shopId);
    static LiveTable myMembershipsFeed(const QString &customerId);
    // A change delivered on shopClientsFeed; none when the row does not name its customer.
    static std::optional<MembershipChange>
    decodeShopClientChange(const supabase::PostgresChangePayload &change);

private:
    QCoro::Task<QList<ShopCustomerModel>> clientsWithFigures(QString shopId,
                                                             std::optional<QStringList> among);
    supabase::Client *m_client;
};
