/*
 * Counts nested acquisitions so only the outermost AcquireLock calls Lock and only the last
 * matching ReleaseLock calls Unlock.
 */
#include "common/ilockable.h"

namespace Preference {

ILockable::~ILockable() = default;

bool ILockable::IsLocked() const
{
    return lockCount > 0;
}

int ILockable::GetLockCount() const
{
    return lockCount;
}

bool ILockable::AcquireLock(int parameter)
{
    if (lockCount < 1) {
        // A failed Lock leaves the count at zero, so a later call tries again.
        if (!Lock(parameter))
            return false;
        lockCount = 1;
    } else {
        ++lockCount;
    }
    return true;
}

void ILockable::ReleaseLock()
{
    if (lockCount == 1) {
        Unlock();
        lockCount = 0;
    } else if (lockCount > 1) {
        --lockCount;
    }
}

} // namespace Preference
