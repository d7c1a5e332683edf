// Kernel-object handles of the stand-in (mutexes, and later processes and other
// objects): one table, so that CloseHandle works on every kind and a stale or foreign
// handle is refused instead of dereferenced.
#pragma once

#include "platform/windefs.h"

#include <memory>

namespace Platform {

class KernelObject
{
public:
    virtual ~KernelObject() = default;
    // Called once when the last handle is closed, before the object is dropped.
    virtual void close() {}
};

class HandleTable
{
public:
    static HANDLE add(std::shared_ptr<KernelObject> object);
    static std::shared_ptr<KernelObject> find(HANDLE handle);
    template <typename T>
    static std::shared_ptr<T> findAs(HANDLE handle)
    {
        return std::dynamic_pointer_cast<T>(find(handle));
    }
    // False for an unknown handle or one closed already.
    static bool remove(HANDLE handle);
};

} // namespace Platform
