// Holds a store's recursive lock for the lifetime of the object.
#pragma once

namespace Preference {

class ILockable;

class ScopedLock
{
public:
    // Acquires the lock of the store with the given parameter.
    ScopedLock(ILockable &store, int parameter);
    // Releases the lock when the acquisition succeeded.
    ~ScopedLock();
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

    bool IsAcquired() const;

private:
    ILockable &store;
    bool acquired;
};

} // namespace Preference
