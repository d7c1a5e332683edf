/*
 * Creates or opens the named mutex and waits up to the given time to own it. The destructor
 * releases it only when that wait succeeded. A creation failure switches failure() to
 * ERROR_INSTALL_FAILURE.
 */
#include "platform/msiengine/msiexecutelock.h"

#include "platform/winsync.h"

#include <QtGlobal>

namespace Platform {

MsiExecuteLock::MsiExecuteLock(DWORD wait)
{
    // No initial ownership is asked for; ownership comes only from the wait below.
    m_mutex.reset(CreateMutexW(nullptr, FALSE, u"Global\\_MSIExecute"));
    if (m_mutex) {
        m_held = WaitForSingleObject(m_mutex.get(), wait) == WAIT_OBJECT_0;
        return;
    }
    const DWORD error = GetLastError();
    qWarning("Windows Installer stand-in: the execution mutex \"Global\\_MSIExecute\" cannot be created (error %u); "
             "the installation cannot start",
             unsigned(error));
    m_failure = ERROR_INSTALL_FAILURE;
}

MsiExecuteLock::~MsiExecuteLock()
{
    if (m_held)
        ReleaseMutex(m_mutex.get());
    // The handle closes after the release, when the guard goes.
}

} // namespace Platform
