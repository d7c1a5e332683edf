#include "platform/msiengine/msiexecutelock.h"

#include "platform/winsync.h"

namespace Platform {

MsiExecuteLock::MsiExecuteLock()
{
    m_mutex = CreateMutexW(nullptr, FALSE, u"Global\\_MSIExecute");
    if (m_mutex)
        m_held = WaitForSingleObject(m_mutex, waitMs) == WAIT_OBJECT_0;
}

MsiExecuteLock::~MsiExecuteLock()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}

} // namespace Platform
