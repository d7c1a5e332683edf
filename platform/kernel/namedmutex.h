// A named mutex shared across processes. Its existence is a shared lock on
// "<name>.exists", a lock file in the machine folder's "mutex" folder, held by every open
// handle. Its ownership is a socket bound to an abstract address of the kernel, named after
// the machine folder's identity and the mutex's name: unlike a file, nothing can rename,
// move or replace it, so a "mutex" folder moved aside while one call owns the mutex gives
// no other call of this machine a second one. The kernel drops a process's locks and
// sockets when it dies, so nothing stays held after a crash.
#pragma once

#include "platform/kernel/handletable.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

namespace Platform {

class NamedMutex : public KernelObject
{
public:
    enum class OpenMode { CreateOrOpen, OpenExisting };

    ~NamedMutex() override;

    // Null when it cannot be opened; alreadyExisted tells whether another handle had it open.
    static std::shared_ptr<NamedMutex> open(const QString &name, OpenMode mode, bool *alreadyExisted);

    // Waits up to timeoutMs (INFINITE: without limit); true once this handle owns it.
    // Ownership is counted: a handle that owns the mutex may take it again.
    bool acquire(DWORD timeoutMs);
    bool release();
    void close() override;

    static QString lockFileBase(const QString &name);

private:
    NamedMutex() = default;

    QMutex m_guard;
    int m_existsFd = -1;
    QByteArray m_ownerAddress;
    int m_ownerSocket = -1; // bound while this handle owns the mutex
    int m_ownedCount = 0;
};

} // namespace Platform
