// The objects behind MSIHANDLE values: databases, views and records share one table, so
// that MsiCloseHandle works on every kind and a stale or foreign handle is refused instead
// of dereferenced.
#pragma once

#include "platform/msiquery.h"

#include <memory>

namespace Platform {

class MsiObject
{
public:
    virtual ~MsiObject() = default;
};

class MsiHandleTable
{
public:
    // Handles count up from 1, so a closed handle is not handed out again soon.
    static MSIHANDLE add(std::shared_ptr<MsiObject> object);
    static std::shared_ptr<MsiObject> find(MSIHANDLE handle);
    template <typename T>
    static std::shared_ptr<T> findAs(MSIHANDLE handle)
    {
        return std::dynamic_pointer_cast<T>(find(handle));
    }
    // False for 0, an unknown handle or one closed already.
    static bool remove(MSIHANDLE handle);
};

} // namespace Platform
