// Closes the kernel handle it holds (process, token, mutex, snapshot) when it goes out of
// scope, on every path out. INVALID_HANDLE_VALUE, the failure value of a snapshot, is held
// as no handle, so one test of the guard covers both failure values.
//
//     Platform::HandleGuard mutex(OpenMutexW(SYNCHRONIZE, FALSE, name));
//     if (mutex)
//         WaitForSingleObject(mutex.get(), timeout);
#pragma once

#include "platform/tlhelp32.h"
#include "platform/winsync.h"

#include <utility>

namespace Platform {

class HandleGuard
{
public:
    HandleGuard() = default;
    explicit HandleGuard(HANDLE handle) : m_handle(valid(handle)) {}
    ~HandleGuard() { reset(); }

    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;
    HandleGuard(HandleGuard &&other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    HandleGuard &operator=(HandleGuard &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }

    // Where an opening call writes the new handle; a handle held before is closed first.
    HANDLE *receive()
    {
        reset();
        return &m_handle;
    }
    HANDLE get() const { return valid(m_handle); }
    explicit operator bool() const { return valid(m_handle) != nullptr; }
    // Hands the handle over to the caller, who closes it.
    HANDLE release() { return valid(std::exchange(m_handle, nullptr)); }

    void reset(HANDLE handle = nullptr)
    {
        if (const HANDLE old = valid(std::exchange(m_handle, valid(handle))))
            CloseHandle(old);
    }

private:
    // A call that failed may still have written INVALID_HANDLE_VALUE through receive().
    static HANDLE valid(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

    HANDLE m_handle = nullptr;
};

} // namespace Platform
