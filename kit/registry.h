#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kit {

// Base of long-lived controllers: the registry starts them when they are registered and closes
// them when they are removed, so timers and channels have one place to start and stop.
class Controller : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void onInit() {}
    virtual void onClose() {}
};

// Controllers (and other long-lived objects) looked up by type.
//
// - Registering starts the object (Controller::onInit).
// - Registering a type that is already registered keeps the registered instance and drops the
//   new one, so bindings can run every time a route opens.
// - Permanent entries stay until removed by force.
// - Other entries belong to the route that was current (or being opened) when they were
//   registered and are closed with it; the router reports routes through setScope/closeScope.
//   Entries made while no route is open belong to no route and stay until removed.
class Registry
{
public:
    Registry();
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    static Registry &instance();

    // Takes ownership of `object`; answers the instance that is registered afterwards.
    template<typename T> T *put(T *object, bool permanent = false)
    {
        return static_cast<T *>(putEntry(typeid(T), object, permanent));
    }

    // The registered T, or registers the one made by `make` (the accessor pattern).
    template<typename T, typename Make> T *findOrPut(Make &&make, bool permanent = false)
    {
        if (T *found = find<T>())
            return found;
        return put<T>(make(), permanent);
    }

    template<typename T> T *find() const { return static_cast<T *>(findEntry(typeid(T))); }

    template<typename T> bool isRegistered() const { return findEntry(typeid(T)) != nullptr; }

    // Closes and drops T. A permanent entry is only removed with `force`. Answers whether it was.
    template<typename T> bool remove(bool force = false) { return removeEntry(typeid(T), force); }

    // Closes every entry, permanent or not (end of the process, tests).
    void clear();
    int size() const;

    // Route scoping, driven by the router.
    void setScope(quint64 routeId) { m_scope = routeId; }
    quint64 scope() const { return m_scope; }
    void closeScope(quint64 routeId);
    // A route being replaced: its entries are out of sight (neither found nor closed) while the
    // new route is built, so the new binding registers its own. closeScope closes them;
    // restoreScope (the build failed) brings them back.
    void hideScope(quint64 routeId);
    void restoreScope(quint64 routeId);

private:
    struct Entry
    {
        QPointer<QObject> object;
        bool permanent = false;
        quint64 scope = 0;
    };

    QObject *putEntry(std::type_index type, QObject *object, bool permanent);
    QObject *findEntry(std::type_index type) const;
    bool removeEntry(std::type_index type, bool force);
    static void close(QObject *object);

    struct HiddenEntry
    {
        std::type_index type;
        Entry entry;
    };

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<HiddenEntry> m_hidden;
    quint64 m_scope = 0;
};

} // namespace kit
