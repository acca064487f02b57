// Checkout on credit or in cash, the payment form's draft order and its credit part, editing and
// cancelling a pending order, delivery, and the reads of current and finished orders.
#include "presentation/controllers/customer/customer_controller.h"

#include "data/models/order_item_model.h"
#include "data/refusal.h"

#include "kit/router.h"
#include "kit/spawn.h"

#include "supabase/client.h"
#include "supabase/errors.h"
#include "supabase/postgrest.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Turns the cart into orders on the server and keeps the customer's order lists current. A credit
// checkout runs whole in placeOrder, while a cash checkout first opens the payment form, and
// placeCashOrderForPayment creates the order behind it. That order is remembered in m_draft with
// the fingerprint of its cart, so a repeated submit finds it again, recordPurchaseDebt can note
// its credit part and cancelOrder can forget it. Editing runs from startEditOrder, which fills the
// cart from an order, to editOrder, which needs the editingOrderId set there. Coroutines hold a
// weak pointer to the controller and test it after a wait before touching members again.
const supabase::OrderOptions newestFirst{.ascending = false, .nullsFirst = false};
// The embedded shops, order_items and products come back nested in each order row, so one request
// fills a whole order. loadOrderHistory has a fallback that asks for the same columns without the
// products part.
const QString kOrderColumns = QStringLiteral("*, shops(shop_name), order_items(%1, products(photo_url))")
                                  .arg(OrderItemModel::columns());

// An empty note travels as JSON null and not as an empty string: "" becomes null, "ring twice"
// stays as it is.
QJsonValue noteValue(const QString &note)
{
    return note.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(note);
}

// The router answers when the opened route closes; nobody here waits for that.
QCoro::Task<> leave(QCoro::Task<QVariant> route)
{
    // The route's QVariant answer is dropped here, which gives kit::spawn a task without a result.
    co_await std::move(route);
}

// Returns without waiting for the route to close, so placeOrder and editOrder go on to reset
// isLoading while the new page is open.
void replaceRoute(const QString &name, const QVariant &argument = {})
{
    kit::spawn(leave(kit::Router::instance().offNamed(name, argument)), "changing the customer's route");
}

// Used where the customer is still on the way to an order: opening the payment form for a draft,
// or the cart for an edit.
void pushRoute(const QString &name, const QVariant &argument = {})
{
    kit::spawn(leave(kit::Router::instance().toNamed(name, argument)), "opening a customer route");
}

} // namespace

// Builds the argument map for the payment form. The amount is the order's total in the order cases
// but the balance owed in PayDebtFirst, so the caller has to pass the right one. Keys that don't
// apply to a case are left out, not set to empty values.
QVariantMap CustomerController::paymentArguments(PaymentCase kind, double amount, const QString &orderId,
                                                 const std::optional<PaymentProofModel> &proof) const
{
    // Without an active shop the id and name are empty strings.
    const QString shopId = activeShop() ? activeShop()->id() : QString();
    QVariantMap args{
        {QStringLiteral("shopId"), shopId},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("shopName"), activeShop() ? activeShop()->shopName() : QString()},
    };
    switch (kind) {
    // No order id is passed because the order doesn't exist yet; the draft flag tells this case
    // from an edited order.
    case PaymentCase::CashDraft:
        args.insert(QStringLiteral("type"), QStringLiteral("order"));
        args.insert(QStringLiteral("draft"), true);
        args.insert(QStringLiteral("creditAvailable"), cartPartialAllowed());
        args.insert(QStringLiteral("creditRemaining"), creditRemainingFor(shopId));
        break;
    // The order was refused, so there is none to name: the payment is of type debt, and the
    // warning key carries the reason.
    case PaymentCase::PayDebtFirst:
        args.insert(QStringLiteral("type"), QStringLiteral("debt"));
        args.insert(QStringLiteral("warning"), QStringLiteral("pay_debt_first"));
        break;
    // editOrder clears the cart before it builds these arguments, so nothing here may be computed
    // from the cart lines. That is why the total comes in as a parameter.
    case PaymentCase::EditedOrder:
        args.insert(QStringLiteral("type"), QStringLiteral("order"));
        args.insert(QStringLiteral("orderId"), orderId);
        args.insert(QStringLiteral("creditAvailable"), canBuyOnDebt());
        args.insert(QStringLiteral("creditRemaining"), creditRemainingFor(shopId));
        args.insert(QStringLiteral("editing"), true);
        break;
    case PaymentCase::EditedOrderWithProof:
        args.insert(QStringLiteral("type"), QStringLiteral("order"));
        args.insert(QStringLiteral("orderId"), orderId);
        args.insert(QStringLiteral("editing"), true);
        // The pending proof's own fields go along with its id. If no proof is given, the map
        // simply lacks these keys.
        if (proof) {
            args.insert(QStringLiteral("proofId"), proof->id());
            args.insert(QStringLiteral("bank"), proof->bank());
            args.insert(QStringLiteral("bankPhone"), proof->bankPhone());
            args.insert(QStringLiteral("imageUrl"), proof->imageUrl());
        }
        break;
    }
    return args;
}

// Joins shop id, note and compact JSON of the items with line breaks, so two carts compare as two
// strings. Shop "s1", note "ring" and no items would give "s1", "ring" and "[]" on three lines. A
// changed note alone already makes a different fingerprint, and with it a different order.
QString CustomerController::_cartFingerprint() const
{
    return cartShopId.value_or(QString()) + QLatin1Char('\n') + cartNote() + QLatin1Char('\n') +
           QString::fromUtf8(QJsonDocument(_cartItemsJson()).toJson(QJsonDocument::Compact));
}

// Zero both without a draft and for a draft on which recordPurchaseDebt has not yet recorded
// anything.
double CustomerController::draftCreditPart() const
{
    return m_draft ? m_draft->creditPart : 0.0;
}

// Only the kind "debt" reaches the server from here; any other kind just opens the payment form.
// On the credit path the cart is cleared only after an order id has come back, so a refused
// customer still has the lines.
QCoro::Task<> CustomerController::placeOrder(QString paymentKind)
{
    // Returns without touching error or isLoading, so an earlier message stays.
    if (!activeShop() || cart().isEmpty())
        co_return;
    if (paymentKind != QLatin1String("debt")) {
        // Nothing exists yet: the payment form places the order when it is submitted.
        error = QString();
        pushRoute(QStringLiteral("/customer/payment"), paymentArguments(PaymentCase::CashDraft, cartTotal()));
        co_return;
    }
    // Becomes null when the controller is destroyed while a request is pending. The coroutine then
    // resumes with a dead object behind it, so it has to return before using a member.
    QPointer<CustomerController> self(this);
    // A copy, because the active shop may change while the coroutine is suspended and the later
    // steps must still mean the shop that was ordered from.
    const ShopModel shop = *activeShop();
    error = QString();
    isLoading = true;
    // Taken before the request: the notification needs the total as it was at checkout.
    const double total = cartTotal();
    // C++ forbids co_await inside a catch handler. The flag carries the decision out, so that the
    // balance can be awaited after the block.
    bool refusedOnCredit = false;
    try {
        QJsonObject args{{QStringLiteral("p_shop_id"), shop.id()},
                         {QStringLiteral("p_items"), _cartItemsJson()},
                         {QStringLiteral("p_note"), noteValue(cartNote())},
                         {QStringLiteral("p_payment_kind"), paymentKind}};
        // The payment kind is part of the key's input, so a credit and a cash attempt at the same
        // cart do not count as the same draft.
        RequestKey::addTo(args, m_orderKey.forDraft(QJsonArray{_cartFingerprint(), paymentKind}));
        const QJsonValue orderId = co_await client().rpc(QStringLiteral("place_order"), args);
        // A reply without an id is thrown, so that it ends in the same handler as a server
        // refusal, with the cart kept.
        if (!orderId.isString())
            throw supabase::PostgrestException(QStringLiteral("place_order answered no order id"), QString());
        notifyShop(
            notification_catalogue::newCreditOrder(shop.id(), orderId.toString(), customerName(), total));
        if (!self)
            co_return;
        clearCart();
        // The order exists from here on: a failing reload does not undo the checkout.
        co_await reloadQuietly(loadMyOrders(), "reloading the orders after a checkout");
        if (!self)
            co_return;
        co_await reloadQuietly(loadAllDebts(), "reloading the debts after a checkout");
        if (!self)
            co_return;
        co_await reloadQuietly(loadMyShops(), "reloading the shops after a checkout");
        if (!self)
            co_return;
        // Comes last, once the three reloads have finished or failed.
        replaceRoute(QStringLiteral("/customer/shops"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const Refusal refusal = refusalOf(e);
        // Only these three refusals lead to the balance check below. Any other failure ends with
        // the message in error.
        refusedOnCredit = refusal == Refusal::CreditLimit || refusal == Refusal::CreditExpired ||
                          refusal == Refusal::CreditNotAllowed;
        error = refusalCodeOrMessage(e);
    }
    if (refusedOnCredit) {
        // A refusal while money is owed sends the customer to repay first.
        try {
            const double balance = co_await getDebtBalance(shop.id());
            if (!self)
                co_return;
            // With 120 owed, the form opens for a debt payment of 120. With 0 owed there is
            // nothing to repay, so the customer stays where they are and sees the refusal.
            if (balance > 0)
                replaceRoute(QStringLiteral("/customer/payment"),
                             paymentArguments(PaymentCase::PayDebtFirst, balance));
        } catch (const std::exception &e) {
            // Only logged: error still holds the refusal, which matters more to the customer than
            // the failed balance read.
            qCWarning(lcCustomer, "the balance after a credit refusal could not be read: %s", e.what());
        }
        if (!self)
            co_return;
    }
    isLoading = false;
}

// Returns the id of a pending cash order for the present cart, reusing the draft where it can, or
// nullopt with the failure in error. An empty cart or no active shop also gives nullopt, but
// leaves error alone. Unlike placeOrder it does not clear the cart, so a retry produces the same
// fingerprint and finds the draft.
QCoro::Task<std::optional<QString>> CustomerController::placeCashOrderForPayment()
{
    if (!activeShop() || cart().isEmpty())
        co_return std::nullopt;
    QPointer<CustomerController> self(this);
    const QString shopId = activeShop()->id();
    // The draft lookup, the request key and the new draft all use this one value, so they refer to
    // the same cart.
    const QString fingerprint = _cartFingerprint();
    error = QString();
    try {
        // Any change to the cart since the draft was made skips this block and places a new order.
        if (m_draft && m_draft->fingerprint == fingerprint) {
            // The form's retry, or a second checkout of the same cart: the draft if still pending.
            const QString draftId = m_draft->orderId;
            const supabase::PostgrestResponse response = co_await client()
                                                             .from(QStringLiteral("orders"))
                                                             .select(QStringLiteral("status"))
                                                             .eq(QStringLiteral("id"), draftId)
                                                             .eq(QStringLiteral("customer_id"), _customerId())
                                                             .maybeSingle()
                                                             .execute();
            if (!self)
                co_return std::nullopt;
            // If no row comes back, the status reads as an empty string, which is treated like an
            // order no longer pending.
            if (response.data.toObject().value(QStringLiteral("status")).toString() ==
                QLatin1String("pending"))
                co_return draftId;
            // Forgotten before the new order is requested, so a failure below does not leave the
            // outdated draft behind.
            m_draft.reset();
        }
        QJsonObject args{{QStringLiteral("p_shop_id"), shopId},
                         {QStringLiteral("p_items"), _cartItemsJson()},
                         {QStringLiteral("p_note"), noteValue(cartNote())},
                         {QStringLiteral("p_payment_kind"), QStringLiteral("cash")}};
        RequestKey::addTo(args, m_orderKey.forDraft(QJsonArray{fingerprint, QStringLiteral("cash")}));
        const QJsonValue orderId = co_await client().rpc(QStringLiteral("place_order"), args);
        if (!orderId.isString())
            throw supabase::PostgrestException(QStringLiteral("place_order answered no order id"), QString());
        if (!self)
            co_return std::nullopt;
        // The draft now stands for the order; once it is paid or cancelled, the same cart is a new one.
        m_orderKey.done();
        // The credit part starts at zero until recordPurchaseDebt reports one for this order.
        m_draft = Draft{orderId.toString(), fingerprint, 0.0};
        co_await reloadQuietly(loadMyOrders(), "reloading the orders after a cash order");
        // The order exists by now, so its id is returned even if the reload failed. No member is
        // used after that wait, which is why no further test of self is needed.
        co_return orderId.toString();
    } catch (const std::exception &e) {
        if (self)
            error = refusalCodeOrMessage(e);
    }
    co_return std::nullopt;
}

// Records part of an order's price as debt. True means the server accepted it, whatever happens to
// the reload or to the controller afterwards; false means error holds the reason.
QCoro::Task<bool> CustomerController::recordPurchaseDebt(QString orderId, double amount)
{
    QPointer<CustomerController> self(this);
    try {
        co_await client().rpc(
            QStringLiteral("record_purchase_debt"),
            {{QStringLiteral("p_order_id"), orderId}, {QStringLiteral("p_amount"), amount}});
        if (!self)
            co_return true;
        // The amount may belong to an order other than the draft. With a draft for order A,
        // recording 40 on A sets its credit part to 40, while recording 40 on B leaves it
        // unchanged.
        if (m_draft && m_draft->orderId == orderId)
            m_draft->creditPart = amount;
        co_await reloadQuietly(loadAllDebts(), "reloading the debts after a credit part");
        co_return true;
    } catch (const std::exception &e) {
        if (self)
            error = refusalCodeOrMessage(e);
    }
    co_return false;
}

// Loads an existing order into the cart and opens the cart page; nothing is changed on the server
// until editOrder runs. The order is taken by value because the caller's object may be gone after
// the first wait.
QCoro::Task<> CustomerController::startEditOrder(OrderModel order)
{
    QPointer<CustomerController> self(this);
    for (const ShopModel &shop : myShops()) {
        if (shop.id() == order.shopId()) {
            activeShop = std::optional<ShopModel>(shop);
            break;
        }
    }
    cartShopId = order.shopId();
    co_await loadCatalog(order.shopId());
    if (!self)
        co_return;
    QList<CartItem> lines;
    for (const OrderItemModel &item : order.orderItems()) {
        // Items without a product id, and those whose product liveProduct does not find, are
        // skipped. The cart can therefore start with fewer lines than the order had.
        if (!item.productId())
            continue;
        const std::optional<ProductModel> product = liveProduct(*item.productId());
        if (!product)
            continue;
        // The order's own price, not today's.
        lines.append(CartItem(*product, item.quantity(), item.unitType(), item.unitPrice()));
    }
    // Assigned in one step, so the cart is never seen half filled.
    cart = std::move(lines);
    cartNote = order.note().value_or(QString());
    // Marks the cart as an edit: editOrder does nothing while this is empty.
    editingOrderId = std::optional<QString>(order.id());
    _saveCart();
    pushRoute(QStringLiteral("/customer/cart"));
}

// Sends the cart as the new content of the order being edited, then leads to the payment form. If
// the server refuses, cart and editingOrderId both stay, so the customer can correct the lines and
// submit again.
QCoro::Task<> CustomerController::editOrder()
{
    if (!editingOrderId() || !activeShop() || cart().isEmpty())
        co_return;
    QPointer<CustomerController> self(this);
    const QString orderId = *editingOrderId();
    error = QString();
    isLoading = true;
    // Must be read here: the cart is already empty when the payment arguments are built.
    const double total = cartTotal();
    try {
        co_await client().rpc(QStringLiteral("edit_order"),
                              {{QStringLiteral("p_order_id"), orderId},
                               {QStringLiteral("p_items"), _cartItemsJson()},
                               {QStringLiteral("p_note"), noteValue(cartNote())}});
        if (!self)
            co_return;
        // The edit stands from here on: failing reloads still lead to the payment form.
        co_await reloadQuietly(loadMyPayments(), "reloading the proofs after an edit");
        if (!self)
            co_return;
        std::optional<PaymentProofModel> proof;
        for (const PaymentProofModel &p : myPayments()) {
            // Only a proof still pending for this very order counts, and the first one found is
            // used. A proof with another status leads to the plain EditedOrder case.
            if (p.orderId() == orderId && p.status() == QLatin1String("pending")) {
                proof = p;
                break;
            }
        }
        // Edit mode ends only after the server has taken the edit.
        editingOrderId = std::optional<QString>();
        clearCart();
        co_await reloadQuietly(loadMyOrders(), "reloading the orders after an edit");
        if (!self)
            co_return;
        replaceRoute(QStringLiteral("/customer/payment"),
                     proof ? paymentArguments(PaymentCase::EditedOrderWithProof, total, orderId, proof)
                           : paymentArguments(PaymentCase::EditedOrder, total, orderId));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        error = refusalCodeOrMessage(e);
    }
    isLoading = false;
}

// Drops only the local edit state and the cart; the order on the server stays as it was.
void CustomerController::cancelEdit()
{
    editingOrderId = std::optional<QString>();
    clearCart();
}

// Failures are not caught here but reach the caller. When the status filter matches no row, the
// update changes nothing and still succeeds, so the reload at the end is what shows the order's
// real status.
QCoro::Task<> CustomerController::cancelOrder(QString orderId)
{
    QPointer<CustomerController> self(this);
    // The status filter leaves an order the shop has already taken up as it is.
    co_await client()
        .from(QStringLiteral("orders"))
        .update({{QStringLiteral("status"), QStringLiteral("cancelled")}})
        .eq(QStringLiteral("id"), orderId)
        .eq(QStringLiteral("customer_id"), _customerId())
        .eq(QStringLiteral("status"), QStringLiteral("pending"))
        .execute();
    if (!self)
        co_return;
    // Without this, the next cash checkout of the same cart would first ask for the status of the
    // cancelled order.
    if (m_draft && m_draft->orderId == orderId)
        m_draft.reset();
    co_await loadMyOrders();
}

// The server's reply names the shop to notify. True means the delivery was confirmed, even if the
// reload failed.
QCoro::Task<bool> CustomerController::confirmDelivery(QString orderId)
{
    QPointer<CustomerController> self(this);
    try {
        const QJsonValue shopId = co_await client().rpc(QStringLiteral("confirm_delivery"),
                                                        {{QStringLiteral("p_order_id"), orderId}});
        if (!self)
            co_return true;
        co_await reloadQuietly(loadMyOrders(), "reloading the orders after a delivery");
        // A reply that is not a string costs only the notification, not the result.
        if (shopId.isString())
            notifyShop(notification_catalogue::orderCompleted(shopId.toString(), orderId));
        co_return true;
    } catch (const std::exception &e) {
        if (self)
            error = QString::fromUtf8(e.what());
    }
    co_return false;
}

// Reads the customer's unarchived orders, newest first, and replaces the list as a whole.
// Exceptions go to the caller; on failure the old list stays.
QCoro::Task<> CustomerController::loadMyOrders()
{
    QPointer<CustomerController> self(this);
    // Read once, so that the query and the channel opened below are for the same customer.
    const QString uid = _customerId();
    const supabase::PostgrestResponse response = co_await client()
                                                     .from(QStringLiteral("orders"))
                                                     .select(kOrderColumns)
                                                     .eq(QStringLiteral("customer_id"), uid)
                                                     .eq(QStringLiteral("is_archived"), false)
                                                     .order(QStringLiteral("created_at"), newestFirst)
                                                     .execute();
    if (!self)
        co_return;
    QList<OrderModel> orders;
    for (const QJsonValue &row : response.data.toArray())
        orders.append(OrderModel::fromMap(withShopName(row.toObject())));
    myOrders = std::move(orders);
    // New orders come from this controller's own operations, which reload: updates only.
    reopenChannel(m_ordersChannel, QStringLiteral("customer-orders-") + uid, QStringLiteral("orders"),
                  QStringLiteral("UPDATE"), QStringLiteral("customer_id"), uid,
                  [](CustomerController *c) { return c->loadMyOrders(); });
}

// Reads finished orders by last change. Unlike loadMyOrders it does not filter on is_archived, so
// archived orders appear too.
QCoro::Task<> CustomerController::loadOrderHistory()
{
    QPointer<CustomerController> self(this);
    // Uses the controller through this, so it may be called only while self is still set.
    const auto read = [this](const QString &columns) {
        return client()
            .from(QStringLiteral("orders"))
            .select(columns)
            .eq(QStringLiteral("customer_id"), _customerId())
            .in(QStringLiteral("status"),
                {QStringLiteral("completed"), QStringLiteral("cancelled"), QStringLiteral("withdrawn")})
            .order(QStringLiteral("updated_at"), newestFirst)
            .execute();
    };
    try {
        supabase::PostgrestResponse response;
        // Set in the handler and acted on after it, since co_await is not allowed inside a catch.
        // Any failure of the first read leads to the second, not just one caused by the photos.
        bool withPhotos = true;
        try {
            response = co_await read(kOrderColumns);
        } catch (const std::exception &e) {
            qCDebug(lcCustomer, "the order history is read again without photos: %s", e.what());
            withPhotos = false;
        }
        if (!self)
            co_return;
        if (!withPhotos) {
            response = co_await read(
                QStringLiteral("*, shops(shop_name), order_items(%1)").arg(OrderItemModel::columns()));
            if (!self)
                co_return;
        }
        QList<OrderModel> orders;
        for (const QJsonValue &row : response.data.toArray())
            orders.append(OrderModel::fromMap(withShopName(row.toObject())));
        // Reached only after a successful read. If both attempts fail, the previous history stays
        // and error tells why.
        orderHistory = std::move(orders);
    } catch (const std::exception &e) {
        if (self)
            error = QString::fromUtf8(e.what());
    }
}
