/*
 * Keeps every kernel object in one process-wide table keyed by the handle's value, which is
 * created on first use.
 */
#include "platform/kernel/handletable.h"

#include "platform/kernel/objecttable.h"

#include <cstdint>

namespace Platform {

namespace {

// Handles are multiples of 4 as on Windows.
ObjectTable<std::uintptr_t, KernelObject> &table()
{
    static ObjectTable<std::uintptr_t, KernelObject> instance(0x1000, 4);
    return instance;
}

std::uintptr_t keyOf(HANDLE handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

} // namespace

HANDLE HandleTable::add(std::shared_ptr<KernelObject> object)
{
    return reinterpret_cast<HANDLE>(table().add(std::move(object)));
}

std::shared_ptr<KernelObject> HandleTable::find(HANDLE handle)
{
    return table().find(keyOf(handle));
}

bool HandleTable::remove(HANDLE handle)
{
    // take removes the entry before close runs, so a second remove of the same handle finds
    // nothing and returns false.
    const std::shared_ptr<KernelObject> object = table().take(keyOf(handle));
    if (!object)
        return false;
    object->close();
    return true;
}

} // namespace Platform
