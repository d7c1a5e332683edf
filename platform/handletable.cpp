/*
 * Keeps one process-wide map from handle numbers to shared kernel objects behind a mutex: add
 * issues the next number, find shares the object, and remove erases the entry and then closes the
 * object.
 */
#include "platform/handletable.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <map>

namespace Platform {

namespace {

struct Table
{
    QMutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Raised by 4 before each use, so the first handle is 0x1004.
    std::uintptr_t next = 0x1000;
};

Table &table()
{
    static Table instance;
    return instance;
}

} // namespace

HANDLE HandleTable::add(std::shared_ptr<KernelObject> object)
{
    Table &t = table();
    QMutexLocker locker(&t.mutex);
    // Handles are multiples of 4 as on Windows, and never reused within a process.
    t.next += 4;
    t.objects.emplace(t.next, std::move(object));
    return reinterpret_cast<HANDLE>(t.next);
}

std::shared_ptr<KernelObject> HandleTable::find(HANDLE handle)
{
    Table &t = table();
    QMutexLocker locker(&t.mutex);
    const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool HandleTable::remove(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        Table &t = table();
        QMutexLocker locker(&t.mutex);
        const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end())
            return false;
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // close runs after the lock is released, so a close that calls back into the table cannot
    // deadlock on the mutex; holders of a pointer from find keep the object alive after removal.
    object->close();
    return true;
}

} // namespace Platform
