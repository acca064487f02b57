/*
 * Builds the five customer areas over one context and shows their lists under its own names.
 * Construction only wires pointers and references. onInit then starts the loads and opens the
 * first channels, provided the client still speaks for the customer, and onClose collects the
 * areas' channels and closes them together.
 */
#include "presentation/controllers/customer/customer_controller.h"

#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/session/session.h"

#include "supabase/realtime.h"

#include <utility>

// The list references are bound once and cannot be pointed elsewhere, so each area has to remain
// the same object for the controller's whole life.
CustomerController::CustomerController(supabase::Client *backend, QString customerId, QObject *parent)
    : kit::Controller(parent), m_context(backend, std::move(customerId)),
      m_memberships(new CustomerMemberships(m_context, this)), m_cart(new CustomerCart(m_context, this)),
      m_orders(new CustomerOrders(m_context, this)), m_debts(new CustomerDebts(m_context, this)),
      m_chat(new CustomerChat(m_context, this)), myShops(m_memberships->myShops), catalog(m_cart->catalog),
      myOrders(m_orders->myOrders), orderHistory(m_orders->orderHistory), cart(m_cart->cart),
      conversations(m_chat->conversations), myPayments(m_debts->myPayments), debts(m_debts->debts),
      memberships(m_memberships->memberships), debtRequests(m_debts->debtRequests),
      pendingOpenCreditShopIds(m_memberships->pendingOpenCreditShopIds),
      pendingCloseCreditShopIds(m_memberships->pendingCloseCreditShopIds),
      creditOffers(m_memberships->creditOffers), unreadCount(m_chat->unreadCount),
      activeShop(m_cart->activeShop), cartShopId(m_cart->cartShopId), cartNote(m_cart->cartNote),
      editingOrderId(m_orders->editingOrderId), isLoading(m_context.isLoading), error(m_context.error),
      m_catalogChannel(m_cart->m_catalogChannel), m_debtsChannel(m_debts->m_debtsChannel),
      m_creditRequestsChannel(m_memberships->m_creditRequestsChannel),
      m_shopStatusChannels(m_memberships->m_shopStatusChannels)
{
    // Still null while the areas are being constructed, so an area's constructor must not reach
    // for another area through the context.
    m_context.memberships = m_memberships;
    m_context.cart = m_cart;
    m_context.orders = m_orders;
    m_context.debts = m_debts;
}

// As children the areas would otherwise be deleted by the QObject base, after the member m_context
// is already destroyed. Deleting them here also takes them off the child list, so they are not
// deleted twice.
CustomerController::~CustomerController()
{
    // The areas go before the context they share.
    delete m_chat;
    delete m_debts;
    delete m_orders;
    delete m_cart;
    delete m_memberships;
}

void CustomerController::onInit()
{
    // Started while the client no longer speaks for its user (signed out, or another user):
    // there is nothing to load, and the session's end closes it.
    supabase::Client *client = m_context.clientOrNull();
    const QString &customerId = m_context.customerId();
    if (!Session::speaksFor(client, customerId))
        return;
    // None of these loads is awaited, so no load may count on another having finished.
    roles::spawnLoad(client, customerId, loadMyShops(), "loading the customer's shops");
    roles::spawnLoad(client, customerId, loadMyOrders(), "loading the customer's orders");
    roles::spawnLoad(client, customerId, loadMyPayments(), "loading the customer's payment proofs");
    roles::spawnLoad(client, customerId, loadAllDebts(), "loading the customer's debts");
    roles::spawnLoad(client, customerId, loadConversations(), "loading the customer's conversations");
    try {
        // subscribe throws straight into this method when the session check fails; catching it
        // here lets the cart restore below still start.
        m_chat->subscribe();
        m_memberships->subscribe();
    } catch (const std::exception &e) {
        // Live updates only: the lists are read by the loads above and by a pull, which say their
        // own failures.
        qCWarning(lcCustomer, "the messages or membership channel was not opened: %s", e.what());
    }
    // While no cart shop is chosen there is no key and nothing is read; setActiveShop then does
    // the restoring.
    roles::spawnLoad(client, customerId, _loadCart(), "restoring the cart");
}

void CustomerController::onClose()
{
    QList<QPointer<supabase::RealtimeChannel>> channels = m_memberships->takeChannels();
    // Each slot is emptied as its channel is collected, so no area keeps hold of a channel being
    // closed.
    for (QPointer<supabase::RealtimeChannel> *slot :
         {&m_orders->m_ordersChannel, &m_cart->m_catalogChannel, &m_debts->m_paymentsChannel,
          &m_debts->m_debtsChannel, &m_debts->m_debtRequestsChannel, &m_chat->m_messagesChannel})
        channels.append(std::exchange(*slot, nullptr));
    roles::closeChannels(m_context.clientOrNull(), std::move(channels), "closing a customer channel");
}
