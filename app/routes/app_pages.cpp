#include "routes/app_pages.h"

#include "data/backend/supabase_service.h"
#include "data/models/offline_customer_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_request.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/auth/ban_screen.h"
#include "presentation/screens/auth/change_pin_screen.h"
#include "presentation/screens/auth/choose_role_screen.h"
#include "presentation/screens/auth/email_verify_screen.h"
#include "presentation/screens/auth/forgot_pin_screen.h"
#include "presentation/screens/auth/lock_screen.h"
#include "presentation/screens/auth/login_pin_screen.h"
#include "presentation/screens/auth/phone_screen.h"
#include "presentation/screens/auth/pin_setup_screen.h"
#include "presentation/screens/auth/register_profile_screen.h"
#include "presentation/screens/customer/cart_screen.h"
#include "presentation/screens/customer/customer_catalog_screen.h"
#include "presentation/screens/customer/customer_chat_screen.h"
#include "presentation/screens/customer/customer_debts_screen.h"
#include "presentation/screens/customer/customer_home_screen.h"
#include "presentation/screens/customer/customer_messages_screen.h"
#include "presentation/screens/customer/customer_orders_screen.h"
#include "presentation/screens/customer/customer_payments_screen.h"
#include "presentation/screens/customer/customer_profile_screen.h"
#include "presentation/screens/customer/customer_shops_screen.h"
#include "presentation/screens/customer/customer_stats_screen.h"
#include "presentation/screens/customer/join_preview_screen.h"
#include "presentation/screens/customer/join_shop_screen.h"
#include "presentation/screens/customer/payment_form_screen.h"
#include "presentation/screens/customer/scan_qr_screen.h"
#include "presentation/screens/shared/legal_info_screen.h"
#include "presentation/screens/shared/notifications_screen.h"
#include "presentation/screens/shared/order_details_screen.h"
#include "presentation/screens/shop/client_detail_screen.h"
#include "presentation/screens/shop/clients_screen.h"
#include "presentation/screens/shop/debts_screen.h"
#include "presentation/screens/shop/offline_detail_screen.h"
#include "presentation/screens/shop/product_form_screen.h"
#include "presentation/screens/shop/shop_chat_screen.h"
#include "presentation/screens/shop/shop_dashboard_screen.h"
#include "presentation/screens/shop/shop_expenses_screen.h"
#include "presentation/screens/shop/shop_losses_screen.h"
#include "presentation/screens/shop/shop_messages_screen.h"
#include "presentation/screens/shop/shop_orders_screen.h"
#include "presentation/screens/shop/shop_payments_screen.h"
#include "presentation/screens/shop/shop_pos_screen.h"
#include "presentation/screens/shop/shop_profile_screen.h"
#include "presentation/screens/shop/shop_sell_screen.h"
#include "presentation/screens/shop/shop_stats_screen.h"
#include "presentation/screens/shop/shop_top_customers_screen.h"
#include "presentation/screens/shop/shop_top_products_screen.h"
#include "presentation/screens/shop/stock_screen.h"
#include "presentation/widgets/common/terms_consent_sheet.h"
#include "routes/email_verified_guard.h"
#include "routes/missing_argument_view.h"
#include "routes/route_arguments.h"
#include "routes/route_samples.h"

#include "kit/registry.h"
#include "kit/screen_parent.h"

#include <QHash>

#include <type_traits>
#include <utility>

namespace {

// The session signed-in screens are built with: the account controller's; none while signed out.
Session *routeSession()
{
    AuthController *auth = kit::Registry::instance().find<AuthController>();
    return auth ? auth->session() : nullptr;
}

// `Screen` built from `args`, given the session first when it takes one; inside the navigator it
// goes in (each of its widgets is then styled once, in place). A screen that needs the session and
// is opened without one shows nothing and closes itself.
template<typename Screen, typename... Args> QWidget *build(Args &&...args)
{
    if constexpr (std::is_constructible_v<Screen, Session &, Args..., QWidget *>) {
        Session *session = routeSession();
        if (!session)
            return new MissingArgumentView(kit::screenParent());
        return new Screen(*session, std::forward<Args>(args)..., kit::screenParent());
    } else {
        return new Screen(std::forward<Args>(args)..., kit::screenParent());
    }
}

// A screen built from the route's argument when it takes one, else without.
template<typename Screen> AppRoute::Builder screen()
{
    return [](const QVariant &argument) -> QWidget * {
        if constexpr (std::is_constructible_v<Screen, const QVariant &, QWidget *> ||
                      std::is_constructible_v<Screen, Session &, const QVariant &, QWidget *>)
            return build<Screen>(argument);
        else
            return build<Screen>();
    };
}

// A screen built from the model record its route carries (checked before it is built).
template<typename Screen, typename Model> AppRoute::Builder modelScreen()
{
    return [](const QVariant &argument) -> QWidget * { return build<Screen>(argument.value<Model>()); };
}

// The screens that exist, by route name: one line for each.
const QHash<QString, AppRoute::Builder> &screens()
{
    static const QHash<QString, AppRoute::Builder> table{
        {QStringLiteral("/auth/username"), screen<PhoneScreen>()},
        {QStringLiteral("/auth/register/pin"), screen<PinSetupScreen>()},
        {QStringLiteral("/auth/register/role"), screen<ChooseRoleScreen>()},
        {QStringLiteral("/auth/register/profile"), screen<RegisterProfileScreen>()},
        {QStringLiteral("/auth/email"), screen<EmailVerifyScreen>()},
        {QStringLiteral("/auth/login/pin"), screen<LoginPinScreen>()},
        {QStringLiteral("/auth/forgot/reset"), screen<ForgotPinScreen>()},
        {QStringLiteral("/auth/change-pin"), screen<ChangePinScreen>()},
        {QStringLiteral("/auth/lock"), screen<LockScreen>()},
        {QStringLiteral("/auth/banned"), screen<BanScreen>()},
        {QStringLiteral("/legal"),
         // Open signed out too: the screen then has no session.
         [](const QVariant &) -> QWidget * {
             return new LegalInfoScreen(routeSession(), kit::screenParent());
         }},
        {QStringLiteral("/shop/expenses"), screen<ShopExpensesScreen>()},
        {QStringLiteral("/shop/losses"), screen<ShopLossesScreen>()},
        {QStringLiteral("/shop/stats"), screen<ShopStatsScreen>()},
        {QStringLiteral("/shop/top-customers"), screen<ShopTopCustomersScreen>()},
        {QStringLiteral("/shop/top-products"), screen<ShopTopProductsScreen>()},
        {QStringLiteral("/notifications"), screen<NotificationsScreen>()},
        {QStringLiteral("/order/details"), screen<OrderDetailsScreen>()},
        {QStringLiteral("/shop/orders"), screen<ShopOrdersScreen>()},
        {QStringLiteral("/shop/dashboard"), screen<ShopDashboardScreen>()},
        {QStringLiteral("/shop/pos"), screen<ShopPosScreen>()},
        {QStringLiteral("/customer/catalog"), screen<CustomerCatalogScreen>()},
        {QStringLiteral("/customer/join"), screen<JoinShopScreen>()},
        {QStringLiteral("/customer/scan"), screen<ScanQrScreen>()},
        {QStringLiteral("/customer/join/preview"), screen<JoinPreviewScreen>()},
        {QStringLiteral("/shop/stock"), screen<ShopStockScreen>()},
        {QStringLiteral("/shop/stock/add"),
         [](const QVariant &a) -> QWidget * { return build<ShopAddProductScreen>(false, a); }},
        {QStringLiteral("/shop/stock/edit"),
         [](const QVariant &a) -> QWidget * { return build<ShopAddProductScreen>(true, a); }},
        {QStringLiteral("/shop/sell"), screen<ShopSellScreen>()},
        {QStringLiteral("/customer/cart"), screen<CustomerCartScreen>()},
        {QStringLiteral("/customer/payment"), modelScreen<PaymentScreen, PaymentRequest>()},
        {QStringLiteral("/customer/home"), screen<CustomerHomeScreen>()},
        {QStringLiteral("/customer/orders"), screen<CustomerOrdersScreen>()},
        {QStringLiteral("/customer/payments"), screen<CustomerPaymentsScreen>()},
        {QStringLiteral("/shop/clients"), screen<ShopClientsScreen>()},
        {QStringLiteral("/shop/clients/detail"), screen<ShopClientDetailScreen>()},
        {QStringLiteral("/shop/clients/offline-detail"), screen<ShopOfflineDetailScreen>()},
        {QStringLiteral("/shop/debts"), screen<ShopDebtsScreen>()},
        {QStringLiteral("/shop/messages"), screen<ShopMessagesScreen>()},
        {QStringLiteral("/shop/messages/chat"), screen<ShopChatScreen>()},
        {QStringLiteral("/shop/payments"), screen<ShopPaymentsScreen>()},
        {QStringLiteral("/shop/profile"), screen<ShopProfileScreen>()},
        {QStringLiteral("/customer/shops"), screen<CustomerShopsScreen>()},
        {QStringLiteral("/customer/debts"), screen<CustomerDebtsScreen>()},
        {QStringLiteral("/customer/messages"), screen<CustomerMessagesScreen>()},
        {QStringLiteral("/customer/messages/chat"), screen<CustomerChatScreen>()},
        {QStringLiteral("/customer/profile"), screen<CustomerProfileScreen>()},
        {QStringLiteral("/customer/stats"), screen<CustomerStatsScreen>()},
    };
    return table;
}

QHash<QString, AppRoute::Builder> &standIns()
{
    static QHash<QString, AppRoute::Builder> table;
    return table;
}

void registerAuthController()
{
    kit::Registry::instance().put(
        new AuthController(SupabaseService::instance().clientOrNull(), &TermsConsentSheet::ask));
}

// The role's controller is the session's; a route opened while signed out binds none.
void registerShopController()
{
    if (Session *session = routeSession())
        session->shop();
}

void registerCustomerController()
{
    if (Session *session = routeSession())
        session->customer();
}

QList<std::shared_ptr<kit::RouteMiddleware>> emailGuard()
{
    return {std::make_shared<EmailVerifiedGuard>()};
}

AppRoute::Sample fixedSample(QVariant argument)
{
    return [argument](Session *) { return RouteSamples::fixed(argument); };
}

QList<AppRoute> buildRoutes()
{
    using A = RouteArgument;
    using R = RouteRole;

    QList<AppRoute> routes{
        {QStringLiteral("/auth/username"), R::SignedOut, A::none(), registerAuthController, {}, {}, {}},
        {QStringLiteral("/auth/register/pin"), R::SignedOut, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/auth/register/role"), R::SignedOut, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/auth/register/profile"),
         R::SignedOut,
         A::optional<RegisterProfileArgs>(),
         {},
         {},
         fixedSample(QVariant::fromValue(RegisterProfileArgs{UserRole::Shop})),
         {}},
        {QStringLiteral("/auth/email"),
         R::SignedIn,
         A::optional<EmailVerifyArgs>(),
         {},
         {},
         fixedSample(QVariant::fromValue(EmailVerifyArgs{QStringLiteral("onboarding"), std::nullopt})),
         {}},
        {QStringLiteral("/auth/login/pin"), R::SignedOut, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/auth/forgot/reset"), R::SignedOut, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/auth/change-pin"), R::SignedIn, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/auth/lock"), R::SignedIn, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/auth/banned"), R::SignedIn, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/dashboard"), R::Shop, A::none(), registerShopController, emailGuard(), {}, {}},
        {QStringLiteral("/shop/stock"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/stock/add"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/stock/edit"),
         R::Shop,
         A::of<ProductModel>(),
         {},
         {},
         RouteSamples::product,
         {}},
        {QStringLiteral("/shop/orders"), R::Shop, A::optional<OrdersArgs>(), {}, {}, {}, {}},
        {QStringLiteral("/shop/clients"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/clients/detail"),
         R::Shop,
         A::of<ShopCustomerModel>(),
         {},
         {},
         RouteSamples::shopCustomer,
         {}},
        {QStringLiteral("/shop/clients/offline-detail"),
         R::Shop,
         A::of<OfflineCustomerModel>(),
         {},
         {},
         RouteSamples::offlineCustomer,
         {}},
        {QStringLiteral("/shop/messages"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/messages/chat"),
         R::Shop,
         A::required<ShopChatArgs>(),
         {},
         {},
         RouteSamples::shopChat,
         {}},
        {QStringLiteral("/shop/payments"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/stats"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/profile"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/pos"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/sell"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/expenses"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/losses"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/debts"), R::Shop, A::optional<DebtsArgs>(), {}, {}, {}, {}},
        {QStringLiteral("/shop/top-customers"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/shop/top-products"), R::Shop, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/customer/home"),
         R::Customer,
         A::none(),
         registerCustomerController,
         emailGuard(),
         {},
         {}},
        {QStringLiteral("/customer/shops"), R::Customer, A::none(), registerCustomerController, {}, {}, {}},
        {QStringLiteral("/customer/catalog"), R::Customer, A::none(), {}, {}, RouteSamples::activeShop, {}},
        {QStringLiteral("/customer/cart"), R::Customer, A::none(), {}, {}, RouteSamples::cart, {}},
        {QStringLiteral("/customer/orders"), R::Customer, A::optional<OrdersArgs>(), {}, {}, {}, {}},
        {QStringLiteral("/customer/debts"), R::Customer, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/customer/stats"), R::Customer, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/customer/messages"), R::Customer, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/customer/messages/chat"),
         R::Customer,
         A::required<CustomerChatArgs>(),
         {},
         {},
         RouteSamples::customerChat,
         {}},
        {QStringLiteral("/customer/profile"), R::Customer, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/customer/join"), R::Customer, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/customer/join/preview"),
         R::Customer,
         A::required<JoinPreviewArgs>(),
         {},
         {},
         RouteSamples::joinPreview,
         {}},
        {QStringLiteral("/customer/scan"), R::Customer, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/customer/payment"),
         R::Customer,
         A::of<PaymentRequest>(),
         {},
         {},
         RouteSamples::payment,
         {}},
        {QStringLiteral("/customer/payments"), R::Customer, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/notifications"), R::SignedIn, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/legal"), R::Any, A::none(), {}, {}, {}, {}},
        {QStringLiteral("/order/details"), R::SignedIn, A::of<OrderModel>(), {}, {}, RouteSamples::order, {}},
    };
    for (AppRoute &route : routes)
        route.builder = screens().value(route.name);
    return routes;
}

} // namespace

const QList<AppRoute> &AppPages::routes()
{
    static const QList<AppRoute> table = buildRoutes();
    return table;
}

const AppRoute *AppPages::route(const QString &name)
{
    for (const AppRoute &route : routes()) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

QList<kit::RoutePage> AppPages::pages()
{
    QList<kit::RoutePage> pages;
    for (const AppRoute &route : routes()) {
        if (route.builder)
            pages.append(page(route));
        else if (const AppRoute::Builder standIn = standIns().value(route.name))
            pages.append(page(route, standIn));
    }
    return pages;
}

kit::RoutePage AppPages::page(const AppRoute &route, AppRoute::Builder builder)
{
    if (!builder)
        builder = route.builder;
    kit::RoutePage page{route.name, builder, route.binding, route.middlewares};
    if (route.argument.kind == RouteArgument::Kind::Model) {
        page.builder = [argument = route.argument, builder](const QVariant &given) -> QWidget * {
            if (!argument.accepts(given))
                return new MissingArgumentView(kit::screenParent());
            return builder ? builder(given) : new QWidget;
        };
    }
    return page;
}

void AppPages::setStandIns(QHash<QString, AppRoute::Builder> table)
{
    standIns() = std::move(table);
}

std::optional<QVariant> AppPages::argumentFromData(const AppRoute &route, UserRole role,
                                                   const QJsonObject &data)
{
    const bool forRole = [&] {
        switch (route.role) {
        case RouteRole::Any:
        case RouteRole::SignedIn:
            return true;
        case RouteRole::Shop:
            return role == UserRole::Shop;
        case RouteRole::Customer:
            return role != UserRole::Shop;
        case RouteRole::SignedOut:
            return false;
        }
        return false;
    }();
    if (!forRole)
        return std::nullopt;
    if (route.argument.kind == RouteArgument::Kind::None)
        return QVariant();
    if (!route.argument.fromData)
        return std::nullopt;
    return route.argument.fromData(data);
}
