// Debts with the memberships' balances, the shops' debt requests, credit requests and offers, and
// the customer's payment proofs.
#include "presentation/controllers/customer/customer_controller.h"

#include "core/services/storage_service.h"
#include "data/refusal.h"

#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/postgrest.h"

#include <QHash>
#include <QJsonArray>

namespace {

const supabase::OrderOptions newestFirst{.ascending = false, .nullsFirst = false};

// The hint after the exclamation mark tells PostgREST which reference leads to the shop. Rows read
// with this pass through withShopName before their model is built.
const QString kShopNameEmbed = QStringLiteral("*, shops!shop_id(shop_name)");

// An update or delete of a pending proof that changed nothing: the shop decided it meanwhile.
void requireChangedRows(const supabase::PostgrestResponse &response)
{
    // Works only for requests sent with returning(true); without it a successful change would also
    // come back with no rows and be taken for a refusal. An id that matches none of the customer's
    // proofs ends here too.
    if (response.data.toArray().isEmpty())
        throw supabase::PostgrestException(refusalCode(Refusal::AlreadyResolved), kRefusalState);
}

} // namespace

// The debts are read before the memberships because each membership's balance is summed from them.
// They are also published first, so if the membership read throws, the new debts stand beside the
// old memberships. The channel is reopened and the two request lists are loaded only after both
// reads.
QCoro::Task<> CustomerController::loadAllDebts()
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    const supabase::PostgrestResponse debtRows = co_await client()
                                                     .from(QStringLiteral("debts"))
                                                     .select(kShopNameEmbed)
                                                     .eq(QStringLiteral("customer_id"), uid)
                                                     .order(QStringLiteral("created_at"), newestFirst)
                                                     .execute();
    if (!self)
        co_return;
    QList<DebtModel> entries;
    QHash<QString, double> balances;
    for (const QJsonValue &row : debtRows.data.toArray()) {
        DebtModel entry = DebtModel::fromMap(withShopName(row.toObject()));
        // Amounts are added as they stand, starting from zero for a shop not met before: 500 and
        // then -200 leave a balance of 300.
        balances[entry.shopId()] += entry.amount();
        entries.append(std::move(entry));
    }
    debts = std::move(entries);

    // Only active memberships are read. A shop the customer has left can still appear in the
    // debts, but gets no balance here.
    const supabase::PostgrestResponse membershipRows =
        co_await client()
            .from(QStringLiteral("shop_customers"))
            .select(
                QStringLiteral("id, shop_id, customer_id, joined_via, joined_at, is_active, credit_enabled, "
                               "credit_limit, credit_expiry, shops!shop_id(shop_name)"))
            .eq(QStringLiteral("customer_id"), uid)
            .eq(QStringLiteral("is_active"), true)
            .execute();
    if (!self)
        co_return;
    QList<ShopCustomerModel> rows;
    for (const QJsonValue &row : membershipRows.data.toArray()) {
        const ShopCustomerModel membership = ShopCustomerModel::fromMap(withShopName(row.toObject()));
        // A shop without any debt rows gets a balance of 0.
        rows.append(membership.withBalance(balances.value(membership.shopId(), 0.0)));
    }
    memberships = std::move(rows);

    // The topic carries the customer's id and the filter limits events to their rows. Any change
    // reruns the whole load, so the balances are summed afresh and never adjusted in place.
    reopenChannel(m_debtsChannel, QStringLiteral("customer-debts-") + uid, QStringLiteral("debts"),
                  QStringLiteral("*"), QStringLiteral("customer_id"), uid,
                  [](CustomerController *c) { return c->loadAllDebts(); });
    // The two lists load in turn, with the controller tested again in between. If the first
    // throws, the credit requests are not reloaded.
    co_await loadDebtRequests();
    if (!self)
        co_return;
    co_await loadCreditRequests();
}

// Only pending requests are read, so an answered one leaves the list at the next reload.
QCoro::Task<> CustomerController::loadDebtRequests()
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(QStringLiteral("debt_requests"))
                                                     .select(kShopNameEmbed)
                                                     .eq(QStringLiteral("customer_id"), uid)
                                                     .eq(QStringLiteral("status"), QStringLiteral("pending"))
                                                     .order(QStringLiteral("created_at"), newestFirst)
                                                     .execute();
    if (!self)
        co_return;
    QList<DebtRequestModel> requests;
    for (const QJsonValue &row : response.data.toArray())
        requests.append(DebtRequestModel::fromMap(withShopName(row.toObject())));
    // Replaced in one go after every row was converted; a row that throws leaves the old list in
    // place.
    debtRequests = std::move(requests);
    reopenChannel(m_debtRequestsChannel, QStringLiteral("customer-debtreq-") + uid,
                  QStringLiteral("debt_requests"), QStringLiteral("*"), QStringLiteral("customer_id"), uid,
                  [](CustomerController *c) { return c->loadDebtRequests(); });
}

// Splits the customer's pending requests by kind into three results: shops asked to open credit,
// shops asked to close it, and offers kept by shop. A pending "open" for shop A and an "offer" for
// shop B put A in the first list and B in the offers.
QCoro::Task<> CustomerController::loadCreditRequests()
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    const supabase::PostgrestResponse response =
        co_await client()
            .from(QStringLiteral("credit_requests"))
            .select(QStringLiteral("id, shop_id, kind, offer_limit, offer_expiry"))
            .eq(QStringLiteral("customer_id"), uid)
            .eq(QStringLiteral("status"), QStringLiteral("pending"))
            .execute();
    if (!self)
        co_return;
    QStringList opening;
    QStringList closing;
    QMap<QString, QJsonObject> offers;
    for (const QJsonValue &value : response.data.toArray()) {
        const QJsonObject row = value.toObject();
        const QString shopId = row.value(QStringLiteral("shop_id")).toString();
        const QString kind = row.value(QStringLiteral("kind")).toString();
        // A missing or null kind reads as an empty string and counts as a request to open. A kind
        // other than these three is left out.
        if (kind.isEmpty() || kind == QLatin1String("open"))
            opening.append(shopId);
        else if (kind == QLatin1String("close"))
            closing.append(shopId);
        else if (kind == QLatin1String("offer"))
            offers.insert(shopId, row); // the row read last wins
    }
    // All three are replaced together, so a request that is no longer pending disappears from
    // whichever it was in.
    pendingOpenCreditShopIds = std::move(opening);
    pendingCloseCreditShopIds = std::move(closing);
    creditOffers = std::move(offers);
    reopenChannel(m_creditRequestsChannel, QStringLiteral("customer-creditreq-") + uid,
                  QStringLiteral("credit_requests"), QStringLiteral("*"), QStringLiteral("customer_id"), uid,
                  [](CustomerController *c) {
                      // A decided request may have changed the credit book too.
                      kit::spawn(c->loadAllDebts(), "reloading the debts after a credit request changed");
                      // This reload is handed back to the channel, while the debts reload started
                      // above runs on its own and is not waited for.
                      return c->loadCreditRequests();
                  });
}

// The procedure's success decides everything: if it throws, the shop is not notified and nothing
// is reloaded. After that come the notification and two quiet reloads, each preceded by a test
// that the controller still exists.
QCoro::Task<> CustomerController::respondDebtRequest(DebtRequestModel request, bool approve)
{
    QPointer<CustomerController> self(this);
    const QJsonValue answer = co_await client().rpc(
        QStringLiteral("respond_debt_request"),
        {{QStringLiteral("p_request_id"), request.id()}, {QStringLiteral("p_approve"), approve}});
    // The procedure may answer with the shop's id; for any other answer the id from the request is
    // used.
    const QString shopId = answer.isString() ? answer.toString() : request.shopId();
    const QString name = customerName();
    notifyShop(approve ? notification_catalogue::debtApproved(shopId, name, request.amount())
                       : notification_catalogue::debtRejected(shopId, name, request.amount()));
    if (!self)
        co_return;
    // The answer stands once the procedure succeeded; the lists catch up on the next reload.
    co_await reloadQuietly(loadDebtRequests(), "reloading the debt requests after an answer");
    if (!self)
        co_return;
    // Runs after a rejection as well as an approval, and brings the debts and membership balances
    // up to date.
    co_await reloadQuietly(loadAllDebts(), "reloading the debts after an answer");
}

// Sums on a fresh read instead of using the loaded debts, so it also works before loadAllDebts has
// run and for a shop without an active membership. It changes none of the controller's lists.
QCoro::Task<double> CustomerController::getDebtBalance(QString shopId)
{
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(QStringLiteral("debts"))
                                                     .select(QStringLiteral("amount"))
                                                     .eq(QStringLiteral("shop_id"), shopId)
                                                     .eq(QStringLiteral("customer_id"), _customerId())
                                                     .execute();
    double balance = 0.0;
    // An amount that is missing or not a number adds 0.
    for (const QJsonValue &row : response.data.toArray())
        balance += row.toObject().value(QStringLiteral("amount")).toDouble();
    co_return balance;
}

// Proofs of every status are read, unlike the two request lists, so decided ones stay visible.
QCoro::Task<> CustomerController::loadMyPayments()
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(QStringLiteral("payment_proofs"))
                                                     .select(kShopNameEmbed)
                                                     .eq(QStringLiteral("customer_id"), uid)
                                                     .order(QStringLiteral("created_at"), newestFirst)
                                                     .execute();
    if (!self)
        co_return;
    QList<PaymentProofModel> proofs;
    for (const QJsonValue &row : response.data.toArray())
        proofs.append(PaymentProofModel::fromMap(withShopName(row.toObject())));
    myPayments = std::move(proofs);
    // Reopened only after a successful read; when the shop decides a proof, the row's change
    // triggers this same load.
    reopenChannel(m_paymentsChannel, QStringLiteral("customer-payments-") + uid,
                  QStringLiteral("payment_proofs"), QStringLiteral("*"), QStringLiteral("customer_id"), uid,
                  [](CustomerController *c) { return c->loadMyPayments(); });
}

// The order matters: the upload yields the image address the procedure needs, the shop hears of
// the proof only once it is filed, and the list is read last so that it includes the new row.
QCoro::Task<> CustomerController::submitPaymentProof(QString bank, QString bankPhone,
                                                     std::optional<QString> orderId, QString file,
                                                     QString shopId, double amount, QString type,
                                                     QUuid requestKey)
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    // A receipt uploaded before a failed insert stays in storage.
    const QString imageUrl = co_await StorageService::instance().uploadPaymentReceipt(uid, file);
    // If the controller is gone once the upload ends, no proof is filed.
    if (!self)
        co_return;
    // The procedure files a pending proof for the caller.
    QJsonObject args{
        {QStringLiteral("p_shop_id"), shopId},
        {QStringLiteral("p_order_id"), orderId ? QJsonValue(*orderId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("p_type"), type},
        {QStringLiteral("p_bank"), bank},
        {QStringLiteral("p_bank_phone"), bankPhone},
        {QStringLiteral("p_image_url"), imageUrl},
        {QStringLiteral("p_amount"), amount},
    };
    // Has to come before the call, as the key travels among the procedure's arguments. A proof
    // without an order sends an explicit null for p_order_id, so the argument is still present.
    RequestKey::addTo(args, requestKey);
    co_await client().rpc(QStringLiteral("submit_payment_proof"), args);
    const QString name = customerName();
    // Type "order" announces a new transfer order, with an empty order id if none was given; every
    // other type announces a plain payment proof.
    notifyShop(type == QLatin1String("order") ? notification_catalogue::newTransferOrder(
                                                    shopId, orderId.value_or(QString()), name, amount)
                                              : notification_catalogue::paymentProof(shopId, name, amount));
    if (!self)
        co_return;
    co_await loadMyPayments();
}

// Changes a proof only while it is pending. Bank, phone and amount are always written, the image
// only when a new file is given.
QCoro::Task<> CustomerController::updatePendingPayment(QString bank, QString bankPhone,
                                                       std::optional<QString> file, QString proofId,
                                                       double amount)
{
    QPointer<CustomerController> self(this);
    const QString uid = _customerId();
    QJsonObject values{
        {QStringLiteral("bank"), bank},
        {QStringLiteral("bank_phone"), bankPhone},
        {QStringLiteral("amount"), amount},
    };
    // Without a file image_url stays out of the values, so the update leaves the stored image as
    // it is.
    if (file) {
        // The upload finishes before the row is touched, so a failed upload leaves the proof
        // unchanged.
        values.insert(QStringLiteral("image_url"),
                      co_await StorageService::instance().uploadPaymentReceipt(uid, *file));
        if (!self)
            co_return;
    }
    // The status filter makes the check and the change a single step on the server: a proof
    // decided a moment earlier matches no row. The customer filter restricts it to their own
    // proofs, and returning(true) brings back the changed rows for the check below.
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(QStringLiteral("payment_proofs"))
                                                     .update(values)
                                                     .eq(QStringLiteral("id"), proofId)
                                                     .eq(QStringLiteral("customer_id"), uid)
                                                     .eq(QStringLiteral("status"), QStringLiteral("pending"))
                                                     .returning(true)
                                                     .execute();
    // Comes before the test of self because it needs only the response; a refused change is
    // reported even if the controller is gone.
    requireChangedRows(response);
    if (!self)
        co_return;
    co_await loadMyPayments();
}

// Deletes under the same three conditions as updatePendingPayment, so a proof the shop has already
// decided stays and the call throws AlreadyResolved.
QCoro::Task<> CustomerController::cancelPaymentProof(QString proofId)
{
    QPointer<CustomerController> self(this);
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(QStringLiteral("payment_proofs"))
                                                     .delete_()
                                                     .eq(QStringLiteral("id"), proofId)
                                                     .eq(QStringLiteral("customer_id"), _customerId())
                                                     .eq(QStringLiteral("status"), QStringLiteral("pending"))
                                                     .returning(true)
                                                     .execute();
    // Throws before the reload, so after a refusal myPayments still shows the proof as it was last
    // read.
    requireChangedRows(response);
    if (!self)
        co_return;
    co_await loadMyPayments();
}

// Gives the shop's account numbers keyed by bank. If two rows name the same bank, the one read
// later replaces the other.
QCoro::Task<QMap<QString, QString>> CustomerController::shopBankNumbers(QString shopId)
{
    QMap<QString, QString> numbers;
    try {
        const supabase::PostgrestResponse response = co_await client()
                                                         .from(QStringLiteral("shop_bank_accounts"))
                                                         .select(QStringLiteral("bank, number"))
                                                         .eq(QStringLiteral("shop_id"), shopId)
                                                         .execute();
        for (const QJsonValue &value : response.data.toArray()) {
            const QJsonObject row = value.toObject();
            numbers.insert(row.value(QStringLiteral("bank")).toString(),
                           row.value(QStringLiteral("number")).toString());
        }
    } catch (const std::exception &e) {
        qCDebug(lcCustomer, "the shop's bank numbers could not be read: %s", e.what());
        // A failed read gives an empty map, so the caller cannot tell it from a shop without
        // accounts; only the log shows the difference.
        co_return {};
    }
    co_return numbers;
}
