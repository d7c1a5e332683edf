#include "platform/msiengine/msiexecutelock.h"

#include "platform/winsync.h"

namespace Platform {

MsiExecuteLock::MsiExecuteLock()
{
    m_mutex.reset(CreateMutexW(nullptr, FALSE, u"Global\\_MSIExecute"));
    if (m_mutex)
        m_held = WaitForSingleObject(m_mutex.get(), waitMs) == WAIT_OBJECT_0;
}

MsiExecuteLock::~MsiExecuteLock()
{
    if (m_held)
        ReleaseMutex(m_mutex.get());
    // The handle closes after the release, when the guard goes.
}

} // namespace Platform
