/*
 * Takes the lock in the constructor and remembers whether AcquireLock succeeded, so the destructor
 * releases only a lock it holds.
 */
#include "common/scopedlock.h"

#include "common/ilockable.h"

namespace Preference {

ScopedLock::ScopedLock(ILockable &lockedStore, int parameter)
    : store(lockedStore)
    , acquired(lockedStore.AcquireLock(parameter))
{
}

ScopedLock::~ScopedLock()
{
    if (acquired)
        store.ReleaseLock();
}

bool ScopedLock::IsAcquired() const
{
    return acquired;
}

} // namespace Preference
