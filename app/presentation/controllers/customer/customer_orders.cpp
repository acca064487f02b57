// Checkout on credit or in cash, the payment form's draft order and its credit part, editing and
// cancelling a pending order, delivery, and the reads of current and finished orders.
#include "presentation/controllers/customer/customer_orders.h"

#include "presentation/controllers/customer/customer_cart.h"
#include "presentation/controllers/customer/customer_debts.h"
#include "presentation/controllers/customer/customer_memberships.h"

#include "presentation/controllers/common/role_controller_support.h"

#include "core/navigation/route_names.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/decimal.h"
#include "data/refusal.h"
#include "data/repositories/orders_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_customer.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include "supabase/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

void replaceRoute(const QString &name, const QVariant &argument = {})
{
    kit::navigate(kit::Router::instance().offNamed(name, argument), "changing the customer's route");
}

void pushRoute(const QString &name, const QVariant &argument = {})
{
    kit::navigate(kit::Router::instance().toNamed(name, argument), "opening a customer route");
}

} // namespace

CustomerOrders::CustomerOrders(CustomerContext &context, QObject *parent)
    : CustomerArea(context, parent), m_ordersRepo(context.clientOrNull())
{}

bool CustomerOrders::waitsForReceipt(const QString &orderId) const
{
    const QList<OrderModel> &orders = myOrders();
    const auto order =
        std::find_if(orders.begin(), orders.end(), [&](const OrderModel &o) { return o.id() == orderId; });
    return order != orders.end() && order->isPending() && order->awaitingProof();
}

PaymentRequest CustomerOrders::paymentArguments(PaymentCase kind, Decimal amount, const QString &orderId,
                                                const std::optional<PaymentProofModel> &proof) const
{
    const QString shopId = m_context.cart->activeShop() ? m_context.cart->activeShop()->id() : QString();
    const QString shopName =
        m_context.cart->activeShop() ? m_context.cart->activeShop()->shopName() : QString();
    PaymentRequest request;
    switch (kind) {
    case PaymentCase::CashDraft:
        request.draft = true;
        request.creditAvailable = m_context.cart->cartPartialAllowed();
        request.creditRemaining = m_context.memberships->creditRemainingFor(shopId);
        break;
    case PaymentCase::PayDebtFirst:
        request = PaymentRequest::debtRepayment(shopId, shopName, amount);
        request.payDebtFirst = true;
        break;
    case PaymentCase::EditedOrder:
        request.orderId = orderId;
        request.creditAvailable = m_context.cart->canBuyOnDebt();
        request.creditRemaining = m_context.memberships->creditRemainingFor(shopId);
        request.editing = true;
        break;
    case PaymentCase::EditedOrderWithProof:
        if (proof)
            request = PaymentRequest::correction(*proof);
        request.kind = PaymentKind::Order;
        request.orderId = orderId;
        request.editing = true;
        break;
    }
    request.shopId = shopId;
    request.shopName = shopName;
    request.amount = amount;
    return request;
}

Decimal CustomerOrders::draftCreditPart() const
{
    return m_draft ? m_draft->creditPart : Decimal();
}

void CustomerOrders::forgetDraft()
{
    m_draft.reset();
    m_orderKey.done();
}

QCoro::Task<> CustomerOrders::placeOrder(SalePayment paymentKind)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = clientOrNull();
    if (!m_context.cart->activeShop() || m_context.cart->cart().isEmpty())
        co_return;
    if (paymentKind != SalePayment::Debt) {
        // Nothing exists yet: the payment form places the order when it is submitted.
        error = std::nullopt;
        pushRoute(Routes::customerPayment,
                  paymentArguments(PaymentCase::CashDraft, m_context.cart->cartTotal()).toVariant());
        co_return;
    }
    const kit::Guard self(this);
    const ShopModel shop = *m_context.cart->activeShop();
    error = std::nullopt;
    isLoading = true;
    const Decimal total = m_context.cart->cartTotal();
    bool refusedOnCredit = false;
    try {
        const QUuid key =
            m_orderKey.forDraft(QJsonArray{m_context.cart->cartFingerprint(), salePaymentName(paymentKind)});
        const QString orderId = co_await m_ordersRepo()->place(shop.id(), m_context.cart->orderLines(),
                                                               m_context.cart->cartNote(), paymentKind, key);
        notifyShop(sender, notification_catalogue::newCreditOrder(shop.id(), orderId, customerName(), total));
        if (!self)
            co_return;
        m_context.cart->clearCart();
        // The order exists from here on: a failing reload does not undo the checkout.
        co_await reloadQuietly(loadMyOrders(), "reloading the orders after a checkout");
        if (!self)
            co_return;
        co_await reloadQuietly(m_context.debts->loadAllDebts(), "reloading the debts after a checkout");
        if (!self)
            co_return;
        co_await reloadQuietly(m_context.memberships->loadMyShops(), "reloading the shops after a checkout");
        if (!self)
            co_return;
        replaceRoute(Routes::customerShops);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const Refusal refusal = refusalOf(e);
        refusedOnCredit = refusal == Refusal::CreditLimit || refusal == Refusal::CreditExpired ||
                          refusal == Refusal::CreditNotAllowed;
        error = Failure::of(e);
    }
    if (refusedOnCredit) {
        // A refusal while money is owed sends the customer to repay first.
        try {
            const Decimal balance = co_await m_context.debts->getDebtBalance(shop.id());
            if (!self)
                co_return;
            if (balance > Decimal())
                replaceRoute(Routes::customerPayment,
                             paymentArguments(PaymentCase::PayDebtFirst, balance).toVariant());
        } catch (const std::exception &e) {
            // The refusal in `error` is what the customer is told; only the way to repay is lost.
            qCWarning(lcCustomer, "the balance after a credit refusal could not be read: %s", e.what());
        }
        if (!self)
            co_return;
    }
    isLoading = false;
}

QCoro::Task<std::optional<QString>> CustomerOrders::placeCashOrderForPayment()
{
    if (!m_context.cart->activeShop() || m_context.cart->cart().isEmpty())
        co_return std::nullopt;
    const kit::Guard self(this);
    const QString shopId = m_context.cart->activeShop()->id();
    const QString fingerprint = m_context.cart->cartFingerprint();
    error = std::nullopt;
    try {
        if (m_draft && m_draft->fingerprint == fingerprint) {
            // The form's retry, or a second checkout of the same cart: the draft if still pending.
            const QString draftId = m_draft->orderId;
            const bool pending = co_await m_ordersRepo()->isPending(_customerId(), draftId);
            if (!self)
                co_return std::nullopt;
            if (pending)
                co_return draftId;
            m_draft.reset();
        }
        const QUuid key = m_orderKey.forDraft(QJsonArray{fingerprint, salePaymentName(SalePayment::Cash)});
        const QString orderId = co_await m_ordersRepo()->place(
            shopId, m_context.cart->orderLines(), m_context.cart->cartNote(), SalePayment::Cash, key);
        if (!self)
            co_return std::nullopt;
        // The draft now stands for the order; once it is paid or cancelled, the same cart is a new one.
        m_orderKey.done();
        m_draft = Draft{orderId, fingerprint, Decimal()};
        co_await reloadQuietly(loadMyOrders(), "reloading the orders after a cash order");
        co_return orderId;
    } catch (const std::exception &e) {
        if (self)
            error = Failure::of(e);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CustomerOrders::recordPurchaseDebt(QString orderId, Decimal amount)
{
    const kit::Guard self(this);
    try {
        co_await m_ordersRepo()->recordPurchaseDebt(orderId, amount);
        if (!self)
            co_return true;
        if (m_draft && m_draft->orderId == orderId)
            m_draft->creditPart = amount;
        co_await reloadQuietly(m_context.debts->loadAllDebts(), "reloading the debts after a credit part");
        co_return true;
    } catch (const std::exception &e) {
        if (self)
            error = Failure::of(e);
    }
    co_return false;
}

QCoro::Task<> CustomerOrders::startEditOrder(OrderModel order)
{
    const kit::Guard self(this);
    for (const ShopModel &shop : m_context.memberships->myShops()) {
        if (shop.id() == order.shopId()) {
            m_context.cart->activeShop = std::optional<ShopModel>(shop);
            break;
        }
    }
    m_context.cart->cartShopId = order.shopId();
    co_await m_context.cart->loadCatalog(order.shopId());
    if (!self)
        co_return;
    QList<CartItem> lines;
    for (const OrderItemModel &item : order.orderItems()) {
        if (!item.productId())
            continue;
        const std::optional<ProductModel> product = m_context.cart->liveProduct(*item.productId());
        if (!product)
            continue;
        // The order's own price, not today's, kept for the quantity the order holds at it.
        CartItem line(*product, item.quantity(), item.unitType(), item.unitPrice());
        line.setKeptQuantity(item.quantity());
        // An edit that added to a kept line wrote the addition as a line of its own, at that
        // day's price. The cart holds one line per product and unit: the order's lines of it
        // become one, at the lowest of their prices for what the order holds at that price.
        const auto same = std::find_if(lines.begin(), lines.end(),
                                       [&line](const CartItem &other) { return other.isSameLine(line); });
        if (same == lines.end()) {
            lines.append(line);
            continue;
        }
        const Decimal total = same->quantity() + item.quantity();
        if (line.unitPrice() < same->unitPrice()) {
            line.setQuantity(total);
            *same = line;
        } else {
            if (line.unitPrice() == same->unitPrice())
                same->setKeptQuantity(same->keptQuantity().value_or(Decimal()) + item.quantity());
            same->setQuantity(total);
        }
    }
    m_context.cart->cart = std::move(lines);
    m_context.cart->cartNote = order.note().value_or(QString());
    editingOrderId = std::optional<QString>(order.id());
    m_context.cart->saveCart();
    pushRoute(Routes::customerCart);
}

QCoro::Task<> CustomerOrders::editOrder()
{
    if (!editingOrderId() || !m_context.cart->activeShop() || m_context.cart->cart().isEmpty())
        co_return;
    const kit::Guard self(this);
    const QString orderId = *editingOrderId();
    error = std::nullopt;
    isLoading = true;
    const Decimal total = m_context.cart->cartTotal();
    std::optional<OrderModel> before;
    for (const OrderModel &order : myOrders()) {
        if (order.id() == orderId) {
            before = order;
            break;
        }
    }
    try {
        co_await m_ordersRepo()->edit(orderId, m_context.cart->orderLines(), m_context.cart->cartNote());
        if (!self)
            co_return;
        // The edit stands from here on: failing reloads still lead on.
        co_await reloadQuietly(m_context.debts->loadMyPayments(), "reloading the proofs after an edit");
        if (!self)
            co_return;
        std::optional<PaymentProofModel> proof;
        for (const PaymentProofModel &p : m_context.debts->myPayments()) {
            if (p.orderId() == orderId && p.isPending()) {
                proof = p;
                break;
            }
        }
        editingOrderId = std::optional<QString>();
        m_context.cart->clearCart();
        co_await reloadQuietly(loadMyOrders(), "reloading the orders after an edit");
        if (!self)
            co_return;
        const EditedPart part = co_await _editedPart(orderId, before, total);
        if (!self)
            co_return;
        const Decimal cash = part.total - part.onCredit;
        if (cash <= Decimal()) {
            // All of it stays on credit: nothing is asked for.
            replaceRoute(Routes::customerShops);
            AppSnackbar::success(Texts::orderEditedOnCredit(AppLocalizations::current()));
        } else if (proof && !waitsForReceipt(orderId)) {
            // The receipt the shop saw still covers the new cash part, and it stays as sent.
            replaceRoute(Routes::customerShops);
            AppSnackbar::success(Texts::orderEditedReceiptCovers(AppLocalizations::current()));
        } else if (proof) {
            replaceRoute(
                Routes::customerPayment,
                paymentArguments(PaymentCase::EditedOrderWithProof, cash, orderId, proof).toVariant());
        } else {
            PaymentRequest request = paymentArguments(PaymentCase::EditedOrder, cash, orderId);
            request.creditHeld = part.onCredit;
            replaceRoute(Routes::customerPayment, request.toVariant());
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        error = Failure::of(e);
    }
    isLoading = false;
}

QCoro::Task<CustomerOrders::EditedPart>
CustomerOrders::_editedPart(QString orderId, std::optional<OrderModel> before, Decimal total)
{
    // Nothing of this area is touched after the read.
    const QString customerId = _customerId();
    try {
        const std::optional<OrderModel> edited =
            co_await m_ordersRepo()->find(OrdersRepository::Side::Customer, customerId, orderId);
        if (edited) {
            co_return EditedPart{edited->total(), edited->creditAmount()};
        }
    } catch (const std::exception &e) {
        // The edit stood; unread, the backend's rule below gives the same figures.
        qCWarning(lcCustomer, "the edited order could not be read back: %s", e.what());
    }
    // Unread, the backend's rule decides: a credit order's credit follows its total, a part stays
    // and is capped at the total.
    if (!before || !(before->creditAmount() > Decimal()))
        co_return EditedPart{total, Decimal()};
    const Decimal held = before->creditAmount();
    if (held == before->total())
        co_return EditedPart{total, total};
    co_return EditedPart{total, std::min(held, total)};
}

void CustomerOrders::cancelEdit()
{
    editingOrderId = std::optional<QString>();
    m_context.cart->clearCart();
}

QCoro::Task<> CustomerOrders::cancelOrder(QString orderId)
{
    const kit::Guard self(this);
    co_await m_ordersRepo()->cancelPending(_customerId(), orderId);
    if (!self)
        co_return;
    if (m_draft && m_draft->orderId == orderId)
        m_draft.reset();
    m_receiptsGiven.remove(orderId);
    co_await loadMyOrders();
}

PaymentRequest CustomerOrders::proofRequestFor(const OrderModel &order)
{
    PaymentRequest request;
    request.shopId = order.shopId();
    request.shopName = order.shopName();
    request.orderId = order.id();
    // Its credit part was recorded when it was placed: the receipt pays the rest.
    request.amount = order.cashPart();
    return request;
}

std::optional<CustomerOrders::ReceiptGiven> CustomerOrders::receiptGiven(const QString &orderId) const
{
    const auto at = m_receiptsGiven.constFind(orderId);
    if (at == m_receiptsGiven.constEnd())
        return std::nullopt;
    return *at;
}

void CustomerOrders::keepReceiptGiven(const QString &orderId, ReceiptGiven given)
{
    if (!orderId.isEmpty())
        m_receiptsGiven.insert(orderId, std::move(given));
}

void CustomerOrders::forgetReceiptGiven(const QString &orderId)
{
    m_receiptsGiven.remove(orderId);
}

void CustomerOrders::sendProofFor(const OrderModel &order)
{
    pushRoute(Routes::customerPayment, proofRequestFor(order).toVariant());
}

QCoro::Task<bool> CustomerOrders::confirmDelivery(QString orderId)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = clientOrNull();
    const kit::Guard self(this);
    try {
        const std::optional<QString> shopId = co_await m_ordersRepo()->confirmDelivery(orderId);
        if (!self)
            co_return true;
        co_await reloadQuietly(loadMyOrders(), "reloading the orders after a delivery");
        if (shopId)
            notifyShop(sender, notification_catalogue::orderCompleted(*shopId, orderId));
        co_return true;
    } catch (const std::exception &e) {
        if (self)
            error = Failure::of(e);
    }
    co_return false;
}

QCoro::Task<> CustomerOrders::loadMyOrders()
{
    const kit::Guard self(this);
    const QString uid = _customerId();
    QList<OrderModel> orders = co_await m_ordersRepo()->list(OrdersRepository::Side::Customer, uid, false);
    if (!self)
        co_return;
    myOrders = std::move(orders);
    // An order that ended (delivered, cancelled, returned) belongs to the history at once; a
    // history not read yet stays unread rather than partial.
    if (m_historyRead) {
        QList<OrderModel> history = withFinishedCurrent(orderHistory());
        if (history.size() != orderHistory().size())
            orderHistory = std::move(history);
    }
    reopenChannel(m_ordersChannel, OrdersRepository::customerLive(uid), [this] { return loadMyOrders(); });
}

QList<OrderModel> CustomerOrders::withFinishedCurrent(QList<OrderModel> read) const
{
    QSet<QString> held;
    for (const OrderModel &order : read)
        held.insert(order.id());
    // A finished status is final: an order in both lists is the same in each.
    QList<OrderModel> ended;
    for (const OrderModel &order : myOrders()) {
        if (order.isHistory() && !held.contains(order.id()))
            ended.append(order);
    }
    if (ended.isEmpty())
        return read;
    return ended + read;
}

QCoro::Task<> CustomerOrders::loadOrderHistory()
{
    const kit::Guard self(this);
    const kit::LatestLoad::Ticket ticket = m_historyLoad.start();
    QList<OrderModel> orders;
    try {
        orders = co_await m_ordersRepo()->list(OrdersRepository::Side::Customer, _customerId(), true);
    } catch (...) {
        // A newer read answers for the list: an older one's failure says nothing of it.
        if (self && !self->m_historyLoad.isLatest(ticket))
            co_return;
        throw;
    }
    if (!self || !self->m_historyLoad.isLatest(ticket))
        co_return;
    // Current orders read after this read started may have ended since.
    self->m_historyRead = true;
    self->orderHistory = self->withFinishedCurrent(std::move(orders));
}

QCoro::Task<std::optional<OrderModel>> CustomerOrders::findOrderById(QString orderId)
{
    return roles::findOrder(clientOrNull(), m_context.customerId(), std::move(orderId),
                            {myOrders(), orderHistory()}, OrdersRepository::Side::Customer);
}

int CustomerOrders::acceptedOrdersForShop(const QString &shopId) const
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

int CustomerOrders::totalOrdersCount() const
{
    return int(myOrders().size());
}

int CustomerOrders::pendingOrdersCount() const
{
    int count = 0;
    for (const OrderModel &order : myOrders()) {
        if (order.isPending())
            ++count;
    }
    return count;
}
