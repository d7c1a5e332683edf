#include "platform/lockfile.h"

#include "platform/securefile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

LockFile::LockFile(const QString &path)
    : m_path(path)
{
}

LockFile::~LockFile()
{
    unlock();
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
    const QByteArray name = QFile::encodeName(m_path);
    for (;;) {
        // A link planted at the lock's name is never followed.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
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
        if (::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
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
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace Platform
