/*
 * Gives the program compile-time constants for the paths its navigation runs on, so that a
 * misspelt constant fails to build instead of missing its route at run time. In the three large
 * groups the first segment of a path tells the stage or role, and the segments after it narrow it
 * to a screen. Being inline, each constant is one object for the whole program and needs no source
 * file or set-up order; the views point at literals that live until exit.
 */
#pragma once

#include <QLatin1StringView>

// The name of every route, written here only; the route table (AppPages) registers each. Whatever
// opens, compares or stores a route (screens, controllers, notifications, the start-up) uses the
// name. Here below the layers, as core's services name routes too.
namespace Routes {

// Signing in, registering and the account's locks.
inline constexpr QLatin1StringView authUsername{"/auth/username"};
// The three register paths share a parent, "/auth/register", that has no constant of its own, so
// code can't step back by cutting off the last segment.
inline constexpr QLatin1StringView authRegisterPin{"/auth/register/pin"};
inline constexpr QLatin1StringView authRegisterRole{"/auth/register/role"};
inline constexpr QLatin1StringView authRegisterProfile{"/auth/register/profile"};
inline constexpr QLatin1StringView authEmail{"/auth/email"};
inline constexpr QLatin1StringView authLoginPin{"/auth/login/pin"};
inline constexpr QLatin1StringView authForgotReset{"/auth/forgot/reset"};
inline constexpr QLatin1StringView authChangePin{"/auth/change-pin"};
inline constexpr QLatin1StringView authLock{"/auth/lock"};
inline constexpr QLatin1StringView authBanned{"/auth/banned"};

// The shop's screens.
inline constexpr QLatin1StringView shopDashboard{"/shop/dashboard"};
inline constexpr QLatin1StringView shopStock{"/shop/stock"};
// Extends shopStock: "/shop/stock" is a prefix of "/shop/stock/add", so a route must be compared
// as a whole; a startsWith test would match the list and its sub-screens alike.
inline constexpr QLatin1StringView shopStockAdd{"/shop/stock/add"};
inline constexpr QLatin1StringView shopStockEdit{"/shop/stock/edit"};
inline constexpr QLatin1StringView shopOrders{"/shop/orders"};
inline constexpr QLatin1StringView shopClients{"/shop/clients"};
inline constexpr QLatin1StringView shopClientsDetail{"/shop/clients/detail"};
inline constexpr QLatin1StringView shopClientsOfflineDetail{"/shop/clients/offline-detail"};
inline constexpr QLatin1StringView shopMessages{"/shop/messages"};
inline constexpr QLatin1StringView shopMessagesChat{"/shop/messages/chat"};
inline constexpr QLatin1StringView shopPayments{"/shop/payments"};
inline constexpr QLatin1StringView shopStats{"/shop/stats"};
inline constexpr QLatin1StringView shopProfile{"/shop/profile"};
inline constexpr QLatin1StringView shopPos{"/shop/pos"};
inline constexpr QLatin1StringView shopSell{"/shop/sell"};
inline constexpr QLatin1StringView shopExpenses{"/shop/expenses"};
inline constexpr QLatin1StringView shopLosses{"/shop/losses"};
inline constexpr QLatin1StringView shopDebts{"/shop/debts"};
inline constexpr QLatin1StringView shopTopCustomers{"/shop/top-customers"};
inline constexpr QLatin1StringView shopTopProducts{"/shop/top-products"};

// The customer's screens.
inline constexpr QLatin1StringView customerHome{"/customer/home"};
inline constexpr QLatin1StringView customerShops{"/customer/shops"};
inline constexpr QLatin1StringView customerCatalog{"/customer/catalog"};
inline constexpr QLatin1StringView customerCart{"/customer/cart"};
inline constexpr QLatin1StringView customerOrders{"/customer/orders"};
inline constexpr QLatin1StringView customerDebts{"/customer/debts"};
inline constexpr QLatin1StringView customerStats{"/customer/stats"};
inline constexpr QLatin1StringView customerMessages{"/customer/messages"};
inline constexpr QLatin1StringView customerMessagesChat{"/customer/messages/chat"};
inline constexpr QLatin1StringView customerProfile{"/customer/profile"};
inline constexpr QLatin1StringView customerJoin{"/customer/join"};
inline constexpr QLatin1StringView customerJoinPreview{"/customer/join/preview"};
inline constexpr QLatin1StringView customerScan{"/customer/scan"};
inline constexpr QLatin1StringView customerPayment{"/customer/payment"};
// Differs from customerPayment by the final "s" only, and that path is a prefix of this one. Both
// compile wherever the other is meant, so check which is used.
inline constexpr QLatin1StringView customerPayments{"/customer/payments"};

// For both roles.
inline constexpr QLatin1StringView notifications{"/notifications"};
inline constexpr QLatin1StringView legal{"/legal"};
inline constexpr QLatin1StringView orderDetails{"/order/details"};

} // namespace Routes
