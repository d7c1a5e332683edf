/*
 * Maps the opaque HINTERNET values handed to callers to handle objects, and each entry records the
 * value of the handle it was opened on. add() issues fresh values and find() looks them up.
 * close() removes a handle with all its descendants, then calls close() on each removed object.
 * One mutex guards the map and the counter.
 */
#include "platform/internet/internethandles.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Platform {

namespace {

struct Entry
{
    std::shared_ptr<InternetHandle> handle;
    // Zero for a session. Otherwise it is the key of the parent's entry, which close() uses to
    // find descendants.
    std::uintptr_t parent = 0;
};

struct Table
{
    QMutex mutex;
    std::map<std::uintptr_t, Entry> entries;
    std::uintptr_t next = 0xCC0000;
};

Table &table()
{
    static Table instance;
    return instance;
}

} // namespace

HINTERNET InternetHandles::add(std::shared_ptr<InternetHandle> handle, HINTERNET parent)
{
    Table &t = table();
    QMutexLocker locker(&t.mutex);
    // Multiples of 4, never reused within a process.
    t.next += 4;
    t.entries.emplace(t.next, Entry{std::move(handle), reinterpret_cast<std::uintptr_t>(parent)});
    // The map key is itself the value returned to the caller.
    return reinterpret_cast<HINTERNET>(t.next);
}

std::shared_ptr<InternetHandle> InternetHandles::find(HINTERNET handle)
{
    Table &t = table();
    QMutexLocker locker(&t.mutex);
    const auto found = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    // A closed or unknown value yields null, so callers never reach a removed object.
    return found == t.entries.end() ? nullptr : found->second.handle;
}

bool InternetHandles::close(HINTERNET handle)
{
    // Holds the removed objects so they stay alive until close() has been called on each one after
    // the lock is released.
    std::vector<std::shared_ptr<InternetHandle>> closed;
    {
        Table &t = table();
        QMutexLocker locker(&t.mutex);
        const auto top = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
        if (top == t.entries.end())
            return false;
        std::set<std::uintptr_t> removed{top->first};
        closed.push_back(top->second.handle);
        t.entries.erase(top);
        // Handles below the closed ones, level by level.
        bool more = true;
        // Full passes repeat until one removes nothing, so a grandchild met before its parent is
        // removed on a later pass.
        while (more) {
            more = false;
            for (auto it = t.entries.begin(); it != t.entries.end();) {
                if (removed.count(it->second.parent)) {
                    removed.insert(it->first);
                    closed.push_back(it->second.handle);
                    it = t.entries.erase(it);
                    more = true;
                } else {
                    ++it;
                }
            }
        }
    }
    // Outside the lock: closing may wait for a call blocked on the network to notice.
    for (const auto &object : closed)
        object->close();
    return true;
}

} // namespace Platform
