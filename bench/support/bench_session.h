#pragma once

#include "backend_fixture.h"

#include <QString>

#include <functional>
#include <memory>

namespace supabase {
class Client;
}
class Session;

namespace bench {

// A fresh database on the test backend (every benchmark starts from an empty one).
testsupport::Backend &freshBackend();

// Makes the customer a client of the shop, as joining with the shop's code does.
void joinShop(testsupport::Backend &backend, const QString &shopId, const QString &customerId);

// A client signed in as `user` that serves the app's services, and the user's session over it (as
// the account controller owns one in the app); on destruction the session goes, then the client.
class BenchSession
{
public:
    BenchSession(testsupport::Backend &backend, const testsupport::TestUser &user);
    ~BenchSession();
    BenchSession(const BenchSession &) = delete;
    BenchSession &operator=(const BenchSession &) = delete;

    supabase::Client &client() const;
    // The user's session, made on first use.
    Session &session() const;
    // Adds one to `count` for every finished request whose path passes `match` (every request when
    // `match` is empty).
    void countReplies(int &count, const std::function<bool(const QString &path)> &match = {}) const;

private:
    std::unique_ptr<supabase::Client> m_client;
    QString m_userId;
    mutable std::unique_ptr<Session> m_session;
};

// The session of the user the current BenchSession signed in, as the route table builds screens
// with it; made on first use.
Session &session();

// A reply filter for countReplies: the path ends with `tail` ("/rest/v1/orders").
std::function<bool(const QString &path)> pathEndsWith(const char *tail);

} // namespace bench
