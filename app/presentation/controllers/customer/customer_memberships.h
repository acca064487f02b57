#pragma once

#include "data/repositories/credit_books_repository.h"
#include "data/repositories/memberships_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/customer/customer_area.h"

#include "core/utils/decimal.h"
#include "data/models/credit_offer_model.h"
#include "data/models/ledger_balance.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "data/models/shop_preview_model.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

// The customer's shops and memberships: joining, leaving, credit books, their requests and
// offers, and one status channel per shop.
class CustomerMemberships : public CustomerArea
{
public:
    CustomerMemberships(CustomerContext &context, QObject *parent);

    // Shops where the customer's membership is active, with their owners' names and phones.
    kit::Rx<QList<ShopModel>> myShops;
    // Active memberships, each with the sum of its shop's entries of the debts as balance.
    kit::Rx<QList<ShopCustomerModel>> memberships;
    kit::Rx<QStringList> pendingOpenCreditShopIds;
    kit::Rx<QStringList> pendingCloseCreditShopIds;
    // Shop id -> that shop's pending offer row.
    kit::Rx<QMap<QString, CreditOfferModel>> creditOffers;

    QCoro::Task<> loadMyShops();
    // Reads the customer's active memberships and shows each with its shop's balance (none: 0).
    QCoro::Task<> loadMemberships(QString customerId, QHash<QString, LedgerBalance> balances);
    QCoro::Task<> loadCreditRequests();
    // None when no shop has the code.
    QCoro::Task<std::optional<ShopPreviewModel>> getShopPreview(QString code);
    // The outcome lands in `error` ("" on success).
    QCoro::Task<> joinByCode(QString code, bool fromQr);
    // None on success, else the failure.
    QCoro::Task<std::optional<Failure>> leaveShop(QString shopId);
    // True once filed; false when the shop already has the customer's request (or the book is
    // open). Throws any other failure.
    QCoro::Task<bool> requestCreditBook(QString shopId);
    QCoro::Task<std::optional<Failure>> closeCreditBook(QString shopId);
    QCoro::Task<std::optional<Failure>> respondCreditOffer(QString requestId, bool approve);
    std::optional<ShopCustomerModel> creditForShop(const QString &shopId) const;
    Decimal creditRemainingFor(const QString &shopId) const;
    int storesFollowedCount() const;
    Decimal totalDebtAllShops() const;

    // Opens the channel of the customer's own memberships.
    void subscribe();
    // Leaves every channel of the area to be closed by the caller.
    QList<QPointer<supabase::RealtimeChannel>> takeChannels();

    QPointer<supabase::RealtimeChannel> m_membershipChannel;
    QPointer<supabase::RealtimeChannel> m_creditRequestsChannel;
    QList<QPointer<supabase::RealtimeChannel>> m_shopStatusChannels;

private:
    void _subscribeToShopStatuses();

    // Built once over the controller's client.
    OwnedRepository<CreditBooksRepository> m_booksRepo;
    OwnedRepository<MembershipsRepository> m_membershipsRepo;
};
