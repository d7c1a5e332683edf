#include "platform/lockfile.h"

#include "platform/securefile.h"
#include "platform/securefolder.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

LockFile::LockFile(const QString &path)
    : m_path(path)
    , m_folderFd(AT_FDCWD) // file-call(AT_FDCWD): a lock file directly in a folder its caller names by path (a base folder such as the machine folder); a link at its name is never followed
    , m_name(QFile::encodeName(path))
{
}

LockFile::LockFile(const SecureFolder &folder, const QString &name)
    : m_path(folder.path() + QLatin1Char('/') + name)
    , m_folderFd(folder.isOpen() ? ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0) : -1)
    , m_name(QFile::encodeName(name))
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        m_name.clear();
}

LockFile::~LockFile()
{
    unlock();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool LockFile::lock()
{
    return take(true);
}

bool LockFile::tryLock()
{
    return take(false);
}

bool LockFile::take(bool wait)
{
    if (m_fd >= 0)
        return true;
    if ((m_folderFd < 0 && m_folderFd != AT_FDCWD) || m_name.isEmpty()) {
        m_error = Error::Unusable;
        m_errorString = QStringLiteral("its folder is not open");
        return false;
    }
    for (;;) {
        // A link planted at the lock's name is never followed.
        const int fd = ::openat(m_folderFd, m_name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            const int number = errno;
            m_error = Error::Unusable;
            m_errorString = SecureFile::errorText(number);
            return false;
        }
        if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
            const int number = errno;
            ::close(fd);
            if (number == EINTR && wait)
                continue;
            m_error = number == EWOULDBLOCK ? Error::Held : Error::Unusable;
            m_errorString = number == EWOULDBLOCK ? QStringLiteral("the lock is held") : SecureFile::errorText(number);
            return false;
        }
        // The holder before us may have removed the file as it let go: then the lock
        // guards a file that no longer has the name, and the name is tried again.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::fstatat(m_folderFd, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            m_error = Error::None;
            m_errorString.clear();
            return true;
        }
        ::close(fd);
    }
}

void LockFile::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so nobody can take a lock on the name being removed.
    ::unlinkat(m_folderFd, m_name.constData(), 0);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace Platform
