// A lock file: one holder at a time across threads and processes, for the stand-ins' shared
// files and the single instance. The lock is the kernel's lock on the open file, so a
// holder that dies leaves no stale lock, and nothing is written or synced: a lock guards
// data, it holds none. The file goes when its holder lets go.
#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

class SecureFolder;

class LockFile
{
public:
    enum class Error { None, Held, Unusable };

    explicit LockFile(const QString &path);
    // The lock file `name` in a folder already walked: made, checked and removed relative to
    // it, so that a link put at the folder's path meanwhile leads nowhere.
    LockFile(const SecureFolder &folder, const QString &name);
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;
    // Lets go of a lock still held.
    ~LockFile();

    // Waits as long as another holder keeps the lock.
    bool lock();
    // Takes the lock only when nobody holds it: Error::Held when somebody does.
    bool tryLock();
    void unlock();
    // Why the last lock() or tryLock() failed; the reason of Error::Unusable is in errorString().
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    QString path() const { return m_path; }

private:
    bool take(bool wait);

    QString m_path;
    // The folder the name is relative to (its own descriptor), or AT_FDCWD for a path.
    int m_folderFd;
    QByteArray m_name;
    int m_fd = -1;
    Error m_error = Error::None;
    QString m_errorString;
};

} // namespace Platform
