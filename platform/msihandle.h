// An MSIHANDLE that is closed when its holder is reset, reassigned or destroyed, so that
// no early return leaks a database, view or record.
#pragma once

#include "platform/msiquery.h"

#include <utility>

namespace Platform {

class MsiHandle
{
public:
    MsiHandle() = default;
    // Adopts a handle the caller owns.
    explicit MsiHandle(MSIHANDLE handle)
        : m_handle(handle)
    {
    }
    MsiHandle(const MsiHandle &) = delete;
    MsiHandle &operator=(const MsiHandle &) = delete;
    MsiHandle(MsiHandle &&other) noexcept
        : m_handle(std::exchange(other.m_handle, 0))
    {
    }
    MsiHandle &operator=(MsiHandle &&other) noexcept
    {
        reset(std::exchange(other.m_handle, 0));
        return *this;
    }
    ~MsiHandle() { reset(); }

    MSIHANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != 0; }

    void reset(MSIHANDLE handle = 0)
    {
        if (const MSIHANDLE old = std::exchange(m_handle, handle))
            MsiCloseHandle(old);
    }

    // Gives up the handle without closing it.
    MSIHANDLE release() { return std::exchange(m_handle, 0); }

    // For out parameters: closes the current handle and lets the call store a new one.
    MSIHANDLE *put()
    {
        reset();
        return &m_handle;
    }

private:
    MSIHANDLE m_handle = 0;
};

} // namespace Platform
