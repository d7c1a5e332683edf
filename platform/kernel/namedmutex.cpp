#include "platform/kernel/namedmutex.h"

#include "platform/machinefolder.h"
#include "platform/statefolder.h"
#include "platform/winsync.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

const QString kFolder = QStringLiteral("mutex");

// The lock files' name for a mutex name.
QString fileNameOf(const QString &name)
{
    // Percent-encoding keeps "Global\_MSIExecute" a single, reversible file name.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArray("_-.")));
}

int openLockFile(const SecureFolder &folder, const QString &fileName, bool create)
{
    // A link planted at a lock file's name would make us create a file wherever it points.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    return ::openat(folder.descriptor(), QFile::encodeName(fileName).constData(), flags, 0644);
}

void reportLockFileFailure(const QString &name, const QString &path, int error)
{
    qWarning("The named mutex \"%s\" cannot be opened: its lock file %s cannot be created or opened: %s",
             qPrintable(name), qPrintable(path), qPrintable(qt_error_string(error)));
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

QString NamedMutex::lockFileBase(const QString &name)
{
    return MachineFolder::filePath(kFolder + QLatin1Char('/') + fileNameOf(name));
}

std::shared_ptr<NamedMutex> NamedMutex::open(const QString &name, OpenMode mode, bool *alreadyExisted)
{
    const QString base = lockFileBase(name);
    const QString fileName = fileNameOf(name);
    // The machine's own folder, walked without following a link; the lock files are made in
    // the folder walked, whatever stands at its path afterwards.
    SecureFolder folder;
    QString walkError;
    if (!StateFolder::open(kFolder, &folder, &walkError)) {
        struct stat info {};
        const bool notFolder = ::lstat(QFile::encodeName(MachineFolder::filePath(kFolder)).constData(), &info) == 0
                               && !S_ISDIR(info.st_mode);
        qWarning("The named mutex \"%s\" cannot be opened: its lock file %s cannot be created or opened: %s",
                 qPrintable(name), qPrintable(base + QStringLiteral(".exists")),
                 qPrintable(notFolder ? qt_error_string(ENOTDIR) : walkError));
        errno = notFolder ? ENOTDIR : EACCES;
        return nullptr;
    }

    std::shared_ptr<NamedMutex> mutex(new NamedMutex);
    mutex->m_existsFd = openLockFile(folder, fileName + QStringLiteral(".exists"), mode == OpenMode::CreateOrOpen);
    if (mutex->m_existsFd < 0) {
        // A mutex that is not there is what OpenMutex asks about; any other failure is the
        // machine folder's, and the caller's error code alone would not tell it.
        if (mode == OpenMode::CreateOrOpen || errno != ENOENT)
            reportLockFileFailure(name, base + QStringLiteral(".exists"), errno);
        return nullptr;
    }

    // Nobody else holds it open when an exclusive lock succeeds.
    const bool nobodyElse = ::flock(mutex->m_existsFd, LOCK_EX | LOCK_NB) == 0;
    if (nobodyElse && mode == OpenMode::OpenExisting) {
        closeFd(mutex->m_existsFd);
        return nullptr;
    }
    if (::flock(mutex->m_existsFd, LOCK_SH) != 0)
        return nullptr;
    if (alreadyExisted)
        *alreadyExisted = !nobodyElse;

    mutex->m_ownerFd = openLockFile(folder, fileName + QStringLiteral(".owner"), true);
    if (mutex->m_ownerFd < 0) {
        reportLockFileFailure(name, base + QStringLiteral(".owner"), errno);
        return nullptr;
    }
    return mutex;
}

NamedMutex::~NamedMutex()
{
    close();
}

bool NamedMutex::acquire(DWORD timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs == INFINITE ? QDeadlineTimer::Forever : QDeadlineTimer(qint64(timeoutMs)));
    for (;;) {
        {
            QMutexLocker locker(&m_guard);
            if (m_ownerFd < 0)
                return false;
            if (m_ownedCount > 0) {
                ++m_ownedCount;
                return true;
            }
            if (::flock(m_ownerFd, LOCK_EX | LOCK_NB) == 0) {
                m_ownedCount = 1;
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(qBound<qint64>(1, deadline.remainingTime(), 10));
    }
}

bool NamedMutex::release()
{
    QMutexLocker locker(&m_guard);
    if (m_ownedCount <= 0)
        return false;
    if (--m_ownedCount == 0)
        ::flock(m_ownerFd, LOCK_UN);
    return true;
}

void NamedMutex::close()
{
    QMutexLocker locker(&m_guard);
    m_ownedCount = 0;
    closeFd(m_ownerFd); // closing drops the locks
    closeFd(m_existsFd);
}

} // namespace Platform
