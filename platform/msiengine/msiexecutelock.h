// Holds "Global\_MSIExecute", the named mutex that marks a running installation, for the
// duration of one engine call. The mutex exists only while some installation holds it
// open, as on Windows.
#pragma once

#include "platform/handleguard.h"
#include "platform/msi.h"
#include "platform/windefs.h"

namespace Platform {

class MsiExecuteLock
{
public:
    // How long a call waits for another installation to finish before it gives up with
    // ERROR_INSTALL_ALREADY_RUNNING; a brief probe of the mutex by a program does not
    // make an installation fail.
    static constexpr DWORD waitMs = 500;

    explicit MsiExecuteLock(DWORD waitMs = MsiExecuteLock::waitMs);
    ~MsiExecuteLock();
    MsiExecuteLock(const MsiExecuteLock &) = delete;
    MsiExecuteLock &operator=(const MsiExecuteLock &) = delete;

    bool isHeld() const { return m_held; }
    // What the engine call returns when the lock is not held: ERROR_INSTALL_ALREADY_RUNNING
    // when another installation holds it, ERROR_INSTALL_FAILURE when the mutex itself cannot
    // be made (the machine folder's "mutex" folder cannot be written): no other
    // installation is running then, and saying so would send the user waiting for nothing.
    UINT failure() const { return m_failure; }

private:
    HandleGuard m_mutex;
    bool m_held = false;
    UINT m_failure = ERROR_INSTALL_ALREADY_RUNNING;
};

} // namespace Platform
