#include "routes/app_pages.h"

#include "core/navigation/route_names.h"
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
    // Asked of the registry on each call and not kept, because the tables outlive a sign-in while
    // the controller and its session can change.
    AuthController *auth = kit::Registry::instance().find<AuthController>();
    return auth ? auth->session() : nullptr;
}

// `Screen` built from `args`, given the session first when it takes one; inside the navigator it
// goes in (each of its widgets is then styled once, in place). A screen that needs the session and
// is opened without one shows nothing and closes itself.
template<typename Screen, typename... Args> QWidget *build(Args &&...args)
{
    // The choice is made at compile time from the constructor's signature, so adding or removing a
    // leading `Session &` in a screen needs no change in the table. A screen that offers both
    // forms gets the session. Extra values stay between the session and the parent, as with the
    // false or true the two stock form routes pass ahead of their argument.
    if constexpr (std::is_constructible_v<Screen, Session &, Args..., QWidget *>) {
        Session *session = routeSession();
        // Dereferencing below needs a session, so this test must stay ahead of it.
        if (!session)
            return new MissingArgumentView(kit::screenParent());
        return new Screen(*session, std::forward<Args>(args)..., kit::screenParent());
    } else {
        // Also taken when the arguments fit neither form, in which case the mismatch shows up here
        // as a compile error.
        return new Screen(std::forward<Args>(args)..., kit::screenParent());
    }
}

// A screen built from the route's argument when it takes one, else without.
template<typename Screen> AppRoute::Builder screen()
{
    // The builder has one signature for the whole table, so a screen whose constructors take no
    // QVariant has its route argument dropped here without notice. Either constructor form, with
    // or without the session, is enough for the argument to be passed on.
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
    // value() gives a default-made Model when the variant holds something it cannot convert, so
    // this builder relies on the check page() puts in front of it. That check exists only for
    // routes whose argument kind is Model; a route using this builder must therefore be declared
    // with of() or required().
    return [](const QVariant &argument) -> QWidget * { return build<Screen>(argument.value<Model>()); };
}

// The screens that exist, by route name: one line for each.
const QHash<QString, AppRoute::Builder> &screens()
{
    // Filled on the first call and constant afterwards. Only builders are stored, so no screen is
    // created here. A route name without an entry is not an error: its route simply has no
    // builder.
    static const QHash<QString, AppRoute::Builder> table{
        {Routes::authUsername, screen<PhoneScreen>()},
        {Routes::authRegisterPin, screen<PinSetupScreen>()},
        {Routes::authRegisterRole, screen<ChooseRoleScreen>()},
        {Routes::authRegisterProfile, screen<RegisterProfileScreen>()},
        {Routes::authEmail, screen<EmailVerifyScreen>()},
        {Routes::authLoginPin, screen<LoginPinScreen>()},
        {Routes::authForgotReset, screen<ForgotPinScreen>()},
        {Routes::authChangePin, screen<ChangePinScreen>()},
        {Routes::authLock, screen<LockScreen>()},
        {Routes::authBanned, screen<BanScreen>()},
        {Routes::legal,
         // Open signed out too: the screen then has no session.
         [](const QVariant &) -> QWidget * {
             // This constructor takes a pointer, so a null session can be handed over. Going
             // through build() with a `Session &` would put the self-closing view in its place
             // while signed out.
             return new LegalInfoScreen(routeSession(), kit::screenParent());
         }},
        {Routes::shopExpenses, screen<ShopExpensesScreen>()},
        {Routes::shopLosses, screen<ShopLossesScreen>()},
        {Routes::shopStats, screen<ShopStatsScreen>()},
        {Routes::shopTopCustomers, screen<ShopTopCustomersScreen>()},
        {Routes::shopTopProducts, screen<ShopTopProductsScreen>()},
        {Routes::notifications, screen<NotificationsScreen>()},
        {Routes::orderDetails, screen<OrderDetailsScreen>()},
        {Routes::shopOrders, screen<ShopOrdersScreen>()},
        {Routes::shopDashboard, screen<ShopDashboardScreen>()},
        {Routes::shopPos, screen<ShopPosScreen>()},
        {Routes::customerCatalog, screen<CustomerCatalogScreen>()},
        {Routes::customerJoin, screen<JoinShopScreen>()},
        {Routes::customerScan, screen<ScanQrScreen>()},
        {Routes::customerJoinPreview, screen<JoinPreviewScreen>()},
        {Routes::shopStock, screen<ShopStockScreen>()},
        {Routes::shopStockAdd,
         [](const QVariant &a) -> QWidget * { return build<ShopAddProductScreen>(false, a); }},
        {Routes::shopStockEdit,
         [](const QVariant &a) -> QWidget * { return build<ShopAddProductScreen>(true, a); }},
        {Routes::shopSell, screen<ShopSellScreen>()},
        {Routes::customerCart, screen<CustomerCartScreen>()},
        {Routes::customerPayment, modelScreen<PaymentScreen, PaymentRequest>()},
        {Routes::customerHome, screen<CustomerHomeScreen>()},
        {Routes::customerOrders, screen<CustomerOrdersScreen>()},
        {Routes::customerPayments, screen<CustomerPaymentsScreen>()},
        {Routes::shopClients, screen<ShopClientsScreen>()},
        {Routes::shopClientsDetail, screen<ShopClientDetailScreen>()},
        {Routes::shopClientsOfflineDetail, screen<ShopOfflineDetailScreen>()},
        {Routes::shopDebts, screen<ShopDebtsScreen>()},
        {Routes::shopMessages, screen<ShopMessagesScreen>()},
        {Routes::shopMessagesChat, screen<ShopChatScreen>()},
        {Routes::shopPayments, screen<ShopPaymentsScreen>()},
        {Routes::shopProfile, screen<ShopProfileScreen>()},
        {Routes::customerShops, screen<CustomerShopsScreen>()},
        {Routes::customerDebts, screen<CustomerDebtsScreen>()},
        {Routes::customerMessages, screen<CustomerMessagesScreen>()},
        {Routes::customerMessagesChat, screen<CustomerChatScreen>()},
        {Routes::customerProfile, screen<CustomerProfileScreen>()},
        {Routes::customerStats, screen<CustomerStatsScreen>()},
    };
    return table;
}

// The one shared, changeable table: setStandIns() replaces it and pages() reads it. It is a
// function static so that it exists whenever the first caller needs it.
QHash<QString, AppRoute::Builder> &standIns()
{
    static QHash<QString, AppRoute::Builder> table;
    return table;
}

// Binding of the route where signing in starts. It puts in the registry the controller that
// routeSession() and EmailVerifiedGuard look for; until one is there, both act as if nobody were
// signed in. A new controller is made on each run of the binding.
void registerAuthController()
{
    kit::Registry::instance().put(
        new AuthController(SupabaseService::instance().clientOrNull(), &TermsConsentSheet::ask));
}

// The role's controller is the session's; a route opened while signed out binds none.
void registerShopController()
{
    // Bindings run before the screen is built, so the session has been asked for its shop
    // controller by the time the screen's constructor runs. The returned value is not needed here.
    if (Session *session = routeSession())
        session->shop();
}

void registerCustomerController()
{
    if (Session *session = routeSession())
        session->customer();
}

// Attached to the two home routes, shopDashboard and customerHome. The other routes in the table
// have no middleware, so opening one of them directly does not check the e-mail.
QList<std::shared_ptr<kit::RouteMiddleware>> emailGuard()
{
    return {std::make_shared<EmailVerifiedGuard>()};
}

// The argument is captured by value, as the sample runs long after buildRoutes() has returned. The
// session is ignored, because the value is the same for each user.
AppRoute::Sample fixedSample(QVariant argument)
{
    return [argument](Session *) { return RouteSamples::fixed(argument); };
}

// Entries are filled by position: name, role, argument, binding, middlewares, sample, builder.
// Several of these accept `{}`, so a value in the wrong place may be hard to spot; keep all seven
// written out. The last is left empty in each entry and set by the loop at the end.
QList<AppRoute> buildRoutes()
{
    using A = RouteArgument;
    using R = RouteRole;

    // The argument's maker decides two things. of() and required() both refuse a missing or wrong
    // value when the page opens, while optional() lets it through to the screen. required() and
    // optional() can also be read from notification data, which of() cannot.
    QList<AppRoute> routes{
        {Routes::authUsername, R::SignedOut, A::none(), registerAuthController, {}, {}, {}},
        {Routes::authRegisterPin, R::SignedOut, A::none(), {}, {}, {}, {}},
        {Routes::authRegisterRole, R::SignedOut, A::none(), {}, {}, {}, {}},
        {Routes::authRegisterProfile,
         R::SignedOut,
         A::optional<RegisterProfileArgs>(),
         {},
         {},
         fixedSample(QVariant::fromValue(RegisterProfileArgs{UserRole::Shop})),
         {}},
        {Routes::authEmail,
         R::SignedIn,
         A::optional<EmailVerifyArgs>(),
         {},
         {},
         fixedSample(QVariant::fromValue(EmailVerifyArgs{QStringLiteral("onboarding"), std::nullopt})),
         {}},
        {Routes::authLoginPin, R::SignedOut, A::none(), {}, {}, {}, {}},
        {Routes::authForgotReset, R::SignedOut, A::none(), {}, {}, {}, {}},
        {Routes::authChangePin, R::SignedIn, A::none(), {}, {}, {}, {}},
        {Routes::authLock, R::SignedIn, A::none(), {}, {}, {}, {}},
        {Routes::authBanned, R::SignedIn, A::none(), {}, {}, {}, {}},
        {Routes::shopDashboard, R::Shop, A::none(), registerShopController, emailGuard(), {}, {}},
        {Routes::shopStock, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopStockAdd, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopStockEdit, R::Shop, A::of<ProductModel>(), {}, {}, RouteSamples::product, {}},
        {Routes::shopOrders, R::Shop, A::optional<OrdersArgs>(), {}, {}, {}, {}},
        {Routes::shopClients, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopClientsDetail,
         R::Shop,
         A::of<ShopCustomerModel>(),
         {},
         {},
         RouteSamples::shopCustomer,
         {}},
        {Routes::shopClientsOfflineDetail,
         R::Shop,
         A::of<OfflineCustomerModel>(),
         {},
         {},
         RouteSamples::offlineCustomer,
         {}},
        {Routes::shopMessages, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopMessagesChat, R::Shop, A::required<ShopChatArgs>(), {}, {}, RouteSamples::shopChat, {}},
        {Routes::shopPayments, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopStats, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopProfile, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopPos, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopSell, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopExpenses, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopLosses, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopDebts, R::Shop, A::optional<DebtsArgs>(), {}, {}, {}, {}},
        {Routes::shopTopCustomers, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::shopTopProducts, R::Shop, A::none(), {}, {}, {}, {}},
        {Routes::customerHome, R::Customer, A::none(), registerCustomerController, emailGuard(), {}, {}},
        {Routes::customerShops, R::Customer, A::none(), registerCustomerController, {}, {}, {}},
        {Routes::customerCatalog, R::Customer, A::none(), {}, {}, RouteSamples::activeShop, {}},
        {Routes::customerCart, R::Customer, A::none(), {}, {}, RouteSamples::cart, {}},
        {Routes::customerOrders, R::Customer, A::optional<OrdersArgs>(), {}, {}, {}, {}},
        {Routes::customerDebts, R::Customer, A::none(), {}, {}, {}, {}},
        {Routes::customerStats, R::Customer, A::none(), {}, {}, {}, {}},
        {Routes::customerMessages, R::Customer, A::none(), {}, {}, {}, {}},
        {Routes::customerMessagesChat,
         R::Customer,
         A::required<CustomerChatArgs>(),
         {},
         {},
         RouteSamples::customerChat,
         {}},
        {Routes::customerProfile, R::Customer, A::none(), {}, {}, {}, {}},
        {Routes::customerJoin, R::Customer, A::none(), {}, {}, {}, {}},
        {Routes::customerJoinPreview,
         R::Customer,
         A::required<JoinPreviewArgs>(),
         {},
         {},
         RouteSamples::joinPreview,
         {}},
        {Routes::customerScan, R::Customer, A::none(), {}, {}, {}, {}},
        {Routes::customerPayment, R::Customer, A::of<PaymentRequest>(), {}, {}, RouteSamples::payment, {}},
        {Routes::customerPayments, R::Customer, A::none(), {}, {}, {}, {}},
        {Routes::notifications, R::SignedIn, A::none(), {}, {}, {}, {}},
        {Routes::legal, R::Any, A::none(), {}, {}, {}, {}},
        {Routes::orderDetails, R::SignedIn, A::of<OrderModel>(), {}, {}, RouteSamples::order, {}},
    };
    // value() returns an empty function for a name absent from screens(), and that is what marks a
    // route as having no screen yet. The loop needs a reference, since a copy would lose the
    // builder.
    for (AppRoute &route : routes)
        route.builder = screens().value(route.name);
    return routes;
}

} // namespace

// The list is constant and lives until the program ends, so references and pointers into it, such
// as those route() returns, stay valid.
const QList<AppRoute> &AppPages::routes()
{
    static const QList<AppRoute> table = buildRoutes();
    return table;
}

// A linear search that stops at the first match: if a name were entered twice, the later entry
// could not be reached from here.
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
    // Starts with the plain builder; routes of kind None or Optional keep it, and whatever
    // argument they are opened with reaches it unchecked.
    kit::RoutePage page{route.name, builder, route.binding, route.middlewares};
    if (route.argument.kind == RouteArgument::Kind::Model) {
        // The argument rule and the builder are copied into the function, so the page does not
        // depend on `route` staying alive.
        page.builder = [argument = route.argument, builder](const QVariant &given) -> QWidget * {
            // The type must match exactly, with no conversion. Opening customerPayment with a
            // string, or with no argument, gives the self-closing view; without this test
            // PaymentScreen would be built from a default PaymentRequest.
            if (!argument.accepts(given))
                return new MissingArgumentView(kit::screenParent());
            // The builder can still be empty when page() is called directly for a route without a
            // screen; calling it would throw, so a blank widget is returned.
            return builder ? builder(given) : new QWidget;
        };
    }
    return page;
}

void AppPages::setStandIns(QHash<QString, AppRoute::Builder> table)
{
    standIns() = std::move(table);
}

// The checks go from role to kind to content, so data is not read for a route the role cannot
// open. For a shop user, customerCart is refused at the first step, shopOrders reads OrdersArgs
// from the data, and shopStockEdit is refused because a ProductModel has no reader.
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
            // Every role other than Shop counts as a customer here, so a role added to UserRole
            // would be let into the customer routes unless this line changes.
            return role != UserRole::Shop;
        case RouteRole::SignedOut:
            return false;
        }
        // Reached only by a value outside the enumerators. The switch has no default, which lets
        // the compiler warn when a new RouteRole is not handled.
        return false;
    }();
    if (!forRole)
        return std::nullopt;
    // An optional that holds an invalid QVariant, meaning "open it without an argument"; it must
    // not be confused with nullopt, which means "do not open".
    if (route.argument.kind == RouteArgument::Kind::None)
        return QVariant();
    if (!route.argument.fromData)
        return std::nullopt;
    // Optional arguments are held to this too: data that cannot be read gives nullopt, and the
    // route does not fall back on the screen's defaults.
    return route.argument.fromData(data);
}
