#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace supabase {

// Where the auth client keeps its session between runs (the app plugs in a secure store).
class LocalStorage
{
public:
    virtual ~LocalStorage() = default;
    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<bool> hasAccessToken() = 0;
    virtual QCoro::Task<std::optional<QString>> accessToken() = 0;
    virtual QCoro::Task<> persistSession(QString session) = 0;
    virtual QCoro::Task<> removePersistedSession() = 0;
};

// Small key-value store for the PKCE code verifier.
class AsyncStorage
{
public:
    virtual ~AsyncStorage() = default;
    virtual QCoro::Task<std::optional<QString>> getItem(QString key) = 0;
    virtual QCoro::Task<> setItem(QString key, QString value) = 0;
    virtual QCoro::Task<> removeItem(QString key) = 0;
};

// In-memory stores: the default when nothing is plugged in, and handy in tests.
class MemoryLocalStorage : public LocalStorage
{
public:
    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<bool> hasAccessToken() override { co_return value.has_value(); }
    QCoro::Task<std::optional<QString>> accessToken() override
    {
        std::optional<QString> copy = value; // co_return of the member itself would move it out
        co_return copy;
    }
    QCoro::Task<> persistSession(QString session) override
    {
        value = std::move(session);
        co_return;
    }
    QCoro::Task<> removePersistedSession() override
    {
        value.reset();
        co_return;
    }
    std::optional<QString> value;
};

class MemoryAsyncStorage : public AsyncStorage
{
public:
    QCoro::Task<std::optional<QString>> getItem(QString key) override
    {
        if (!items.contains(key))
            co_return std::nullopt;
        co_return items.value(key);
    }
    QCoro::Task<> setItem(QString key, QString value) override
    {
        items.insert(key, value);
        co_return;
    }
    QCoro::Task<> removeItem(QString key) override
    {
        items.remove(key);
        co_return;
    }
    QHash<QString, QString> items;
};

} // namespace supabase
