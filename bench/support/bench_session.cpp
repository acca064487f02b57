/*
 * Signs a test user in on the test backend and puts the resulting client behind the app's services
 * for as long as a BenchSession lives. The constructor signs in, hands the client to
 * SupabaseService and records itself as the current one, which is how the free session() finds it.
 * The Session is built over that client when first asked for, and the destructor undoes these
 * steps.
 */
#include "bench_session.h"

#include "data/backend/supabase_service.h"
#include "presentation/controllers/session/session.h"

#include "kit/registry.h"

#include "supabase/auth.h"
#include "supabase/client.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <stdexcept>

namespace bench {

namespace {

// The one signed in now: a bench signs in once at a time.
const BenchSession *current = nullptr;

} // namespace

testsupport::Backend &freshBackend()
{
    testsupport::Backend &backend = testsupport::Backend::instance();
    backend.resetDatabase();
    return backend;
}

void joinShop(testsupport::Backend &backend, const QString &shopId, const QString &customerId)
{
    backend.sql(QStringLiteral("insert into public.shop_customers (shop_id, customer_id, joined_via) "
                               "values ($1, $2, 'code')"),
                {shopId, customerId});
}

BenchSession::BenchSession(testsupport::Backend &backend, const testsupport::TestUser &user)
    : m_userId(user.id)
{
    supabase::ClientOptions options =
        SupabaseService::clientOptions(std::make_shared<supabase::MemoryLocalStorage>());
    // A run is far shorter than a token's life; a refresh would only add a request to the counts.
    options.auth.autoRefreshToken = false;
    m_client = std::make_unique<supabase::Client>(backend.url(), backend.publishableKey(), options);
    QCoro::waitFor(m_client->initialize());
    QCoro::waitFor(m_client->auth().setSession(user.refreshToken));
    SupabaseService::instance().setClient(m_client.get());
    // Set last, so that a constructor that throws does not leave `current` pointing at an
    // unfinished object.
    current = this;
}

Session &session()
{
    // Fails with a clear message when no BenchSession is alive, instead of following a null
    // pointer.
    if (!current)
        throw std::logic_error("a bench session needs a signed-in client");
    return current->session();
}

Session &BenchSession::session() const
{
    if (!m_session)
        m_session = std::make_unique<Session>(*m_client, m_userId);
    return *m_session;
}

// The order matters: SupabaseService was given a bare pointer, so it is cleared before the client
// is deleted, and the session built on the client goes first of all.
BenchSession::~BenchSession()
{
    if (current == this)
        current = nullptr;
    m_session.reset();
    kit::Registry::instance().clear();
    SupabaseService::instance().setClient(nullptr);
    m_client.reset();
}

supabase::Client &BenchSession::client() const
{
    return *m_client;
}

// Holds `count` by reference for as long as the network manager lives, so a caller can set its
// variable to 0 to start a new count. Replies are counted as they finish, not when sent.
void BenchSession::countReplies(int &count, const std::function<bool(const QString &path)> &match) const
{
    QObject::connect(m_client->network(), &QNetworkAccessManager::finished, m_client->network(),
                     [&count, match](QNetworkReply *reply) {
                         if (!match || match(reply->url().path()))
                             ++count;
                     });
}

// Only the path is compared, so a query string does not matter: "/rest/v1/orders" matches a
// filtered read of orders but not "/rest/v1/orders_archive".
std::function<bool(const QString &path)> pathEndsWith(const char *tail)
{
    const QString end = QString::fromLatin1(tail);
    return [end](const QString &path) { return path.endsWith(end); };
}

} // namespace bench
