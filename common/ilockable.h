// Root interface of every preference store: a lock that one thread may take again
// while it already holds it.
#pragma once

namespace Preference {

class ILockable
{
public:
    ILockable() = default;
    virtual ~ILockable();
    ILockable(const ILockable &) = delete;
    ILockable &operator=(const ILockable &) = delete;

    // Takes the underlying lock; what the parameter means is up to the store.
    virtual bool Lock(int parameter) = 0;
    virtual void Unlock() = 0;
    // The parameter AcquireLock is given when the caller has none of its own.
    virtual int DefaultLockParameter() const = 0;

    virtual bool IsLocked() const;
    virtual int GetLockCount() const;
    // Locks on the first call and only counts nested calls; returns false when Lock fails.
    virtual bool AcquireLock(int parameter);
    // Unlocks when the outermost acquisition is released.
    virtual void ReleaseLock();

private:
    // Depth of nested acquisitions by this object; not thread-safe, one thread per store.
    int lockCount = 0;
};

} // namespace Preference
