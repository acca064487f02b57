#pragma once

#include <memory>
#include <stdexcept>

namespace supabase {
class Client;
}

// A repository an area builds once over its client. Each call takes a share of it for as long as
// the call runs (`co_await m_ordersRepo()->accept(…)` keeps it through the await), so a call still
// running when its area goes finds it alive. With no client (start-up made none) using it is a
// programming error.
template<typename Repository> class OwnedRepository
{
public:
    explicit OwnedRepository(supabase::Client *client)
        : m_repository(client ? std::make_shared<Repository>(*client) : nullptr)
    {}

    std::shared_ptr<Repository> operator()() const
    {
        if (!m_repository)
            throw std::logic_error("a repository was used before start-up made the backend client");
        return m_repository;
    }

private:
    std::shared_ptr<Repository> m_repository;
};
