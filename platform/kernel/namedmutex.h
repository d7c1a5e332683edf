// A named mutex shared across processes. Its existence is a shared lock on
// "<name>.exists" held by every open handle; its ownership an exclusive lock on
// "<name>.owner". Both lock files live in the machine folder's "mutex" folder, and
// the kernel drops a process's locks when it dies, so nothing stays locked after a crash.
#pragma once

#include "platform/kernel/handletable.h"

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
    int m_ownerFd = -1;
    int m_ownedCount = 0;
};

} // namespace Platform
