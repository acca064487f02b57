/*
 * Ties one signed-in user's services, controllers and caches to a single lifetime. The constructor
 * builds the services and the presence, badge, sale and picture objects at once, while the role
 * controllers and the notifications are made on first request and started unless m_ended is set.
 * Most operations copy the shared services pointer into their coroutine and pass the call on, with
 * m_userId where the service needs it, so a running call can outlast the session. end() closes the
 * controllers and deletes the presence service; the destructor and signedOut() both go through it.
 */
#include "presentation/controllers/session/session.h"

#include "core/services/nav_badge_service.h"
#include "core/services/network_image_cache.h"
#include "data/backend/supabase_service.h"
#include "data/repositories/chat_repository.h"
#include "data/services/auth_service.h"
#include "data/services/data_export_service.h"
#include "data/services/feedback_service.h"
#include "data/services/presence_service.h"
#include "data/services/social_service.h"
#include "data/services/storage_service.h"
#include "presentation/controllers/customer/customer_cart.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/shop/pos_sale.h"
#include "presentation/controllers/shop/shop_controller.h"

#include "kit/registry.h"

#include "supabase/client.h"
#include "supabase/errors.h"

#include <QDir>

#include <initializer_list>

namespace {

// Starts a controller the session just made (and holds), unless the session already ended.
void start(kit::Controller *made, bool ended)
{
    if (!ended)
        made->onInit();
}

} // namespace

// Held through a shared_ptr, so a coroutine still waiting on one service keeps the whole set alive
// after the session is deleted. The services are built from one another and therefore have to live
// together.
struct Session::Services
{
    explicit Services(supabase::Client &client)
        : supabase(&client), auth(supabase), storage(supabase), social(supabase, auth),
          feedback(supabase, storage), exporter(supabase)
    {}

    // Members are initialised in this order, whatever the constructor lists. The first is needed
    // to build all the others, auth has to precede social, and storage has to precede feedback.
    SupabaseService supabase;
    AuthService auth;
    StorageService storage;
    SocialService social;
    FeedbackService feedback;
    DataExportService exporter;
};

// Initialisation follows the declaration order in the header: m_userId takes the moved string
// first, so later members read m_userId and not the moved-from parameter, and m_services exists
// before the presence service is built from its auth.
Session::Session(supabase::Client &client, QString userId, QObject *parent)
    : QObject(parent), m_userId(std::move(userId)), m_client(&client),
      m_services(std::make_shared<Services>(client)),
      m_presence(new PresenceService(m_services->auth, nullptr, this)),
      m_badges(new NavBadgeService(m_userId, this)), m_sale(new PosSale(this)),
      m_pictures(NetworkImageCache::forAccount(m_userId, this))
{
    // One account is signed in on a desk at a time: a folder of another was left by a run that
    // ended without signing out.
    NetworkImageCache::removeOtherAccounts(m_userId);
}

// Ends the session while its members still exist; the QObject base deletes the children later,
// after m_services has been released.
Session::~Session()
{
    end();
}

void Session::end()
{
    if (m_ended)
        return;
    // Set before the loop, so an end() reached again from a controller's onClose() returns at once
    // and no controller is closed twice.
    m_ended = true;
    // Closed, not deleted: the end may come from inside one of their own calls. They go with the
    // session, when whoever ends it lets it go.
    for (kit::Controller *made :
         std::initializer_list<kit::Controller *>{m_notifications, m_customer, m_shop}) {
        if (made)
            made->onClose();
    }
    // The stamps stop before the service they write through goes.
    delete m_presence.data();
}

void Session::signedOut()
{
    end();
    m_pictures->removeAll();
}

bool Session::speaksFor(const supabase::Client *client, const QString &userId)
{
    // The empty id is ruled out first, so a missing user cannot match a client whose own id comes
    // back empty.
    return !userId.isEmpty() && AuthService::userIdOf(client) == userId;
}

supabase::Client &Session::client() const
{
    return *m_client;
}

AuthService &Session::auth() const
{
    return m_services->auth;
}

StorageService &Session::storage() const
{
    return m_services->storage;
}

SocialService &Session::social() const
{
    return m_services->social;
}

FeedbackService &Session::feedback() const
{
    return m_services->feedback;
}

DataExportService &Session::dataExport() const
{
    return m_services->exporter;
}

// Valid only before end(), which deletes the object and leaves m_presence null.
PresenceService &Session::presence() const
{
    return *m_presence;
}

Session &Session::of(const QPointer<Session> &session)
{
    if (!session)
        throw supabase::AuthException(QStringLiteral("Auth session missing!"), 401,
                                      QStringLiteral("session_missing"));
    return *session;
}

ShopController *Session::shop()
{
    if (!m_shop) {
        // The member is assigned before start() runs, so a call to shop() from within onInit()
        // would find this controller instead of making a second. One first made after end() gets
        // no onClose() either, because end() runs its loop once. The customer and notification
        // getters follow the same order.
        m_shop = new ShopController(m_client.data(), m_userId, m_badges, this);
        start(m_shop, m_ended);
    }
    return m_shop;
}

CustomerController *Session::customer()
{
    if (!m_customer) {
        m_customer = new CustomerController(m_client.data(), m_userId, this);
        start(m_customer, m_ended);
    }
    return m_customer;
}

NotificationController *Session::notifications()
{
    if (!m_notifications) {
        m_notifications = new NotificationController(m_client.data(), m_userId, this);
        start(m_notifications, m_ended);
    }
    return m_notifications;
}

QCoro::Task<QList<QDateTime>> Session::orderTimes(bool shop, QDateTime from, QDateTime to)
{
    // This copy lives in the coroutine frame and keeps the services alive across the wait even
    // when the session is deleted meanwhile. Nothing of the session is read after the co_await, a
    // rule the other operations of this shape keep too.
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->auth.orderTimes(shop, m_userId, from, to);
}

QCoro::Task<std::optional<QString>> Session::openBanRecord()
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->auth.openBanRecord(m_userId);
}

QCoro::Task<bool> Session::hasBanAppeal(QString banRecordId)
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->auth.hasBanAppeal(m_userId, banRecordId);
}

QCoro::Task<> Session::sendBanAppeal(UserRole userType, QString message, std::optional<QString> banRecordId)
{
    const std::shared_ptr<Services> services = m_services;
    co_await services->auth.sendBanAppeal(m_userId, userType, message, banRecordId);
}

QCoro::Task<bool> Session::verifyPin(QString pin)
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->auth.verifyPin(pin);
}

QCoro::Task<std::optional<Refusal>> Session::requestAccountDeletion(QString pin)
{
    const std::shared_ptr<Services> services = m_services;
    // The session may be deleted during the wait, so what is needed afterwards is copied first:
    // the id by value, and a QPointer that turns null when the session goes.
    const QString userId = m_userId;
    const QPointer<Session> self(this);
    std::optional<Refusal> refusal = co_await services->auth.requestAccountDeletion(pin);
    // A refusal, or an exception from the call above, leaves the stored data untouched.
    if (refusal)
        co_return refusal;
    // Scheduled: what this desk keeps of the account goes now, whatever follows.
    if (self)
        self->m_pictures->removeAll();
    else
        QDir(NetworkImageCache::accountDirectory(userId)).removeRecursively();
    CustomerCart::removeStored(userId);
    NavBadgeService::removeStored(userId);
    co_return std::nullopt;
}

QCoro::Task<> Session::updateProfile(ProfileChanges values)
{
    const std::shared_ptr<Services> services = m_services;
    co_await services->auth.updateProfile(m_userId, std::move(values));
}

QCoro::Task<std::optional<QString>> Session::pickImage(QPointer<Session> session, bool fromCamera)
{
    if (session) {
        const std::shared_ptr<Services> services = session->m_services;
        co_return co_await services->storage.pickImage(fromCamera);
    }
    // Over no client: it only picks, and its files outlive the sign-up that uploads them.
    static SupabaseService noBackend(nullptr);
    // Both statics are built once, on the first pick without a session, and last until the program
    // exits; the service is declared first because the picker is built from it.
    static StorageService signedOutPicker(noBackend);
    co_return co_await signedOutPicker.pickImage(fromCamera);
}

QCoro::Task<QString> Session::uploadProfilePhoto(QString file)
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->storage.uploadProfilePhoto(file, m_userId);
}

QCoro::Task<QString> Session::uploadShopPhoto(QString file)
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->storage.uploadShopPhoto(file, m_userId);
}

QCoro::Task<QString> Session::uploadExpenseReceipt(QString file, QString shopId)
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->storage.uploadExpenseReceipt(file, shopId);
}

QCoro::Task<QString> Session::uploadMessageImage(QString customerId, QString file, QString shopId)
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->storage.uploadMessageImage(customerId, file, shopId);
}

QCoro::Task<QString> Session::uploadProductPhoto(QString file, QString productId, QString shopId)
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->storage.uploadProductPhoto(file, productId, shopId);
}

QCoro::Task<ExportedFile> Session::exportData()
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->exporter.exportAndShare();
}

QCoro::Task<int> Session::feedbackCountLastDay()
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->feedback.countLastDay(m_userId);
}

QCoro::Task<> Session::submitFeedback(QString message, UserRole userType, std::optional<QString> image)
{
    const std::shared_ptr<Services> services = m_services;
    co_await services->feedback.submit(message, m_userId, userType, image);
}

QCoro::Task<RatingSummary> Session::rating(QString type, QString id)
{
    const std::shared_ptr<Services> services = m_services;
    co_return co_await services->social.getRating(type, id);
}

QCoro::Task<> Session::rate(QString type, QString id, int stars)
{
    const std::shared_ptr<Services> services = m_services;
    co_await services->social.rate(type, id, stars);
}

QCoro::Task<> Session::report(AbuseReport report)
{
    const std::shared_ptr<Services> services = m_services;
    co_await services->social.report(std::move(report));
}

void Session::followChat(ConversationFeed &feed, ConversationFeed::Side side)
{
    feed.follow(ChatRepository(*m_client), side);
}

QCoro::Task<> Session::reportChat(ChatReport report)
{
    // The temporary repository stays in the coroutine frame until the whole co_await expression
    // finishes, so it survives the wait. No shared services are held here, and the client must be
    // alive when the call starts.
    co_await ChatRepository(*m_client).report(std::move(report));
}
