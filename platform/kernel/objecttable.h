// The objects behind one kind of handle value, process-wide: a stale or foreign handle
// finds nothing instead of being dereferenced. Values count up by a fixed step and are not
// handed out again soon after they were closed; 0 is never a handle.
#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <memory>

namespace Platform {

template <typename Key, typename Object>
class ObjectTable
{
public:
    ObjectTable(Key first, Key step)
        : m_last(first)
        , m_step(step)
    {
    }

    Key add(std::shared_ptr<Object> object)
    {
        QMutexLocker locker(&m_mutex);
        do {
            m_last += m_step;
        } while (m_last == 0 || m_objects.count(m_last));
        m_objects.emplace(m_last, std::move(object));
        return m_last;
    }

    std::shared_ptr<Object> find(Key key) const
    {
        QMutexLocker locker(&m_mutex);
        const auto it = m_objects.find(key);
        return it == m_objects.end() ? nullptr : it->second;
    }

    // Takes the object out of the table; null for an unknown key. The caller drops it
    // outside the table's lock, so that a destruction that closes other handles can.
    std::shared_ptr<Object> take(Key key)
    {
        QMutexLocker locker(&m_mutex);
        const auto it = m_objects.find(key);
        if (it == m_objects.end())
            return nullptr;
        std::shared_ptr<Object> object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }

private:
    mutable QMutex m_mutex;
    std::map<Key, std::shared_ptr<Object>> m_objects;
    Key m_last;
    const Key m_step;
};

} // namespace Platform
