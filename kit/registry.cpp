/*
 * Keeps one live object per type and ties it to the route that was in scope when it was
 * registered. putEntry() stamps each entry with m_scope and starts a controller; the removing
 * methods take entries out of the map first and only then run onClose() and schedule the deletion.
 * hideScope() parks a route's entries in m_hidden, from where closeScope() ends them or
 * restoreScope() returns them.
 */
#include "kit/registry.h"

#include "kit/log.h"

#include <vector>

namespace kit {

Registry::Registry() = default;

Registry::~Registry()
{
    // At process exit nothing may run any more: drop without closing.
    for (auto &[type, entry] : m_entries)
        delete entry.object.data();
    for (auto &hidden : m_hidden)
        delete hidden.entry.object.data();
}

Registry &Registry::instance()
{
    static Registry registry;
    return registry;
}

QObject *Registry::putEntry(std::type_index type, QObject *object, bool permanent)
{
    if (QObject *existing = findEntry(type)) {
        // Putting the registered object again must not delete it.
        if (object != existing)
            delete object;
        return existing;
    }
    if (!object)
        return nullptr;
    // Assigned rather than inserted, because an entry whose object was destroyed elsewhere still
    // sits in the map under this type.
    m_entries[type] = Entry{object, permanent, m_scope};
    // Started after it is findable, so its start-up can look itself (and others) up.
    if (auto *controller = qobject_cast<Controller *>(object))
        controller->onInit();
    return object;
}

QObject *Registry::findEntry(std::type_index type) const
{
    auto it = m_entries.find(type);
    return it == m_entries.end() ? nullptr : it->second.object.data();
}

bool Registry::removeEntry(std::type_index type, bool force)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        return false;
    if (it->second.permanent && !force)
        return false;
    QPointer<QObject> object = it->second.object;
    // Erased before closing, so onClose() no longer finds the object and may change the map
    // freely.
    m_entries.erase(it);
    close(object);
    return true;
}

void Registry::close(QObject *object)
{
    if (!object)
        return;
    if (auto *controller = qobject_cast<Controller *>(object))
        controller->onClose();
    // Deleted later: the removal may run inside one of its own calls.
    object->deleteLater();
}

void Registry::closeScope(quint64 routeId)
{
    if (routeId == 0)
        return;
    // Collected first, since an onClose() that touches the registry would invalidate the
    // iterators; a QPointer, in case closing one object destroys another.
    std::vector<QPointer<QObject>> closing;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->second.permanent && it->second.scope == routeId) {
            closing.push_back(it->second.object);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // When route 4 replaces route 3, closeScope(3) finds route 3's objects here, while those of
    // the same types in m_entries carry scope 4 and stay.
    for (auto it = m_hidden.begin(); it != m_hidden.end();) {
        if (it->entry.scope == routeId) {
            closing.push_back(it->entry.object);
            it = m_hidden.erase(it);
        } else {
            ++it;
        }
    }
    for (auto &object : closing)
        close(object);
}

void Registry::hideScope(quint64 routeId)
{
    if (routeId == 0)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Permanent entries stay in sight, so the new route shares them.
        if (!it->second.permanent && it->second.scope == routeId) {
            m_hidden.push_back({it->first, it->second});
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void Registry::restoreScope(quint64 routeId)
{
    std::vector<QPointer<QObject>> closing;
    for (auto it = m_hidden.begin(); it != m_hidden.end();) {
        if (it->entry.scope != routeId) {
            ++it;
            continue;
        }
        // Registered again meanwhile (a permanent entry of the failed binding): that one stays.
        if (findEntry(it->type))
            closing.push_back(it->entry.object);
        else
            m_entries.insert_or_assign(it->type, it->entry);
        it = m_hidden.erase(it);
    }
    for (auto &object : closing)
        close(object);
}

void Registry::clear()
{
    std::vector<QPointer<QObject>> closing;
    for (auto &[type, entry] : m_entries)
        closing.push_back(entry.object);
    for (auto &hidden : m_hidden)
        closing.push_back(hidden.entry.object);
    m_entries.clear();
    m_hidden.clear();
    for (auto &object : closing)
        close(object);
}

// Hidden entries and those whose object is gone are not counted.
int Registry::size() const
{
    int n = 0;
    for (const auto &[type, entry] : m_entries)
        n += entry.object ? 1 : 0;
    return n;
}

} // namespace kit
