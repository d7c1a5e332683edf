/*
 * Implements Windows mutex calls with named mutexes. openNamedMutex turns the name into a QString,
 * opens the NamedMutex and registers it in the handle table. WaitForSingleObject and ReleaseMutex
 * look up the NamedMutex behind a handle. CloseHandle removes any handle-table entry, including
 * snapshots and process objects.
 */
#include "platform/winsync.h"

#include "platform/kernel/namedmutex.h"

#include <QString>

using Platform::HandleTable;
using Platform::NamedMutex;

namespace {

// An empty name is rejected, so every mutex here is named.
HANDLE openNamedMutex(LPCWSTR name, NamedMutex::OpenMode mode, bool *alreadyExisted)
{
    const QString mutexName = Platform::toQString(name);
    if (mutexName.isEmpty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<NamedMutex> mutex = NamedMutex::open(mutexName, mode, alreadyExisted);
    if (!mutex) {
        // When opening fails, a missing mutex in OpenExisting mode is reported as not found; every
        // other failure is reported as access denied.
        SetLastError(mode == NamedMutex::OpenMode::OpenExisting ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return HandleTable::add(std::move(mutex));
}

} // namespace

// The security attributes are ignored.
HANDLE CreateMutexW(void *, BOOL initialOwner, LPCWSTR name)
{
    bool alreadyExisted = false;
    HANDLE handle = openNamedMutex(name, NamedMutex::OpenMode::CreateOrOpen, &alreadyExisted);
    if (!handle)
        return nullptr;
    // Like Windows, an existing mutex is opened but not taken.
    if (initialOwner && !alreadyExisted)
        HandleTable::findAs<NamedMutex>(handle)->acquire(0);
    // The last error is set even on success, so the caller can tell a new mutex from an existing
    // one through GetLastError.
    SetLastError(alreadyExisted ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// The access and inherit arguments are ignored.
HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name)
{
    return openNamedMutex(name, NamedMutex::OpenMode::OpenExisting, nullptr);
}

// Only mutex handles can be waited on. A successful acquire is WAIT_OBJECT_0, a failed one
// WAIT_TIMEOUT; no abandoned state is reported.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    const std::shared_ptr<NamedMutex> mutex = HandleTable::findAs<NamedMutex>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return mutex->acquire(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL ReleaseMutex(HANDLE handle)
{
    const std::shared_ptr<NamedMutex> mutex = HandleTable::findAs<NamedMutex>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A false from release is reported as ERROR_NOT_OWNER.
    if (!mutex->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    // Works for any handle in the table, whatever its type.
    if (!HandleTable::remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
