#include "platform/kernel/namedmutex.h"

#include "platform/machinefolder.h"
#include "platform/statefolder.h"
#include "platform/winsync.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The abstract socket address that stands for the ownership of `name` on this machine: the
// machine folder's device and inode, which stay with the folder whatever is renamed inside
// it, and a digest of the name, which keeps the address within the kernel's length limit.
QByteArray ownerAddress(const QString &name)
{
    SecureFolder machine;
    QString ignored;
    if (!MachineFolder::open(&machine, &ignored))
        return QByteArray();
    const std::optional<SecureFolder::Identity> identity = machine.identity();
    if (!identity)
        return QByteArray();
    return QByteArray(1, '\0') + "corrimand-mutex/" + QByteArray::number(identity->device, 16) + ':'
           + QByteArray::number(identity->inode, 16) + '/'
           + QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
}

// A datagram socket with `address` as the one to bind or reach; -1 when none can be made.
int socketFor(const QByteArray &address, sockaddr_un *where, socklen_t *length)
{
    *where = sockaddr_un{};
    where->sun_family = AF_UNIX;
    if (address.isEmpty() || size_t(address.size()) > sizeof(where->sun_path))
        return -1;
    std::copy(address.cbegin(), address.cend(), where->sun_path);
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()));
    return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

// The owning socket, bound to `address`; -1 while another handle, of any process, owns it.
int bindOwner(const QByteArray &address)
{
    sockaddr_un where;
    socklen_t length = 0;
    int fd = socketFor(address, &where, &length);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&where), length) != 0)
        closeFd(fd);
    return fd;
}

// Whether some handle owns the mutex now: a socket is bound at its address.
bool isOwned(const QByteArray &address)
{
    sockaddr_un where;
    socklen_t length = 0;
    int fd = socketFor(address, &where, &length);
    if (fd < 0)
        return false;
    const bool bound = ::connect(fd, reinterpret_cast<const sockaddr *>(&where), length) == 0;
    closeFd(fd);
    return bound;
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
    mutex->m_ownerAddress = ownerAddress(name);
    if (mutex->m_ownerAddress.isEmpty()) {
        qWarning("The named mutex \"%s\" cannot be opened: the machine folder %s cannot be opened",
                 qPrintable(name), qPrintable(MachineFolder::root()));
        errno = EACCES;
        return nullptr;
    }
    // An owned mutex exists, even when its lock file is not where it was (its folder moved).
    const bool owned = isOwned(mutex->m_ownerAddress);
    mutex->m_existsFd = openLockFile(folder, fileName + QStringLiteral(".exists"),
                                     mode == OpenMode::CreateOrOpen || owned);
    if (mutex->m_existsFd < 0) {
        // A mutex that is not there is what OpenMutex asks about; any other failure is the
        // machine folder's, and the caller's error code alone would not tell it.
        if (mode == OpenMode::CreateOrOpen || errno != ENOENT)
            reportLockFileFailure(name, base + QStringLiteral(".exists"), errno);
        return nullptr;
    }

    // Nobody else holds it open when an exclusive lock succeeds.
    const bool nobodyElse = ::flock(mutex->m_existsFd, LOCK_EX | LOCK_NB) == 0 && !owned;
    if (nobodyElse && mode == OpenMode::OpenExisting) {
        closeFd(mutex->m_existsFd);
        return nullptr;
    }
    if (::flock(mutex->m_existsFd, LOCK_SH) != 0)
        return nullptr;
    if (alreadyExisted)
        *alreadyExisted = !nobodyElse;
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
            if (m_existsFd < 0)
                return false;
            if (m_ownedCount > 0) {
                ++m_ownedCount;
                return true;
            }
            m_ownerSocket = bindOwner(m_ownerAddress);
            if (m_ownerSocket >= 0) {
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
        closeFd(m_ownerSocket);
    return true;
}

void NamedMutex::close()
{
    QMutexLocker locker(&m_guard);
    m_ownedCount = 0;
    closeFd(m_ownerSocket); // closing frees the address
    closeFd(m_existsFd);    // and drops the lock
}

} // namespace Platform
