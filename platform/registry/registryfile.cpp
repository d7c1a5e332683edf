#include "platform/registry/registryfile.h"

#include "platform/registry/registrydefaults.h"
#include "platform/machinefolder.h"
#include "platform/securefile.h"
#include "platform/statefolder.h"
#include "platform/systemerror.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// File times advance in clock ticks (up to 10 ms); a stamp taken this soon after the
// file's modification time may miss a rewrite in the same tick.
constexpr std::int64_t kRacyWindowNs = 50 * 1000 * 1000;
constexpr int kLockTimeoutMs = 30 * 1000;

bool isRacy(const FileStamp &stamp)
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    return now - stamp.latestNs() < kRacyWindowNs;
}

QString rootNameOf(RegistryFile::Hive hive)
{
    return hive == RegistryFile::Hive::Machine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                               : QStringLiteral("HKEY_CURRENT_USER");
}

QString kindOf(mode_t mode)
{
    return S_ISDIR(mode)    ? QStringLiteral("a folder")
           : S_ISFIFO(mode) ? QStringLiteral("a pipe")
           : S_ISSOCK(mode) ? QStringLiteral("a socket")
                            : QStringLiteral("a device");
}

// Reads the hive `name` of the walked folder. It is opened without blocking and then
// checked, so that a FIFO or device at its place is refused at once (`irregular` set).
bool readHive(const SecureFolder &folder, const QString &name, const QString &shown, QByteArray *contents,
              bool *irregular, QString *error)
{
    *irregular = false;
    const int fd = ::openat(folder.descriptor(), QFile::encodeName(name).constData(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QStringLiteral("\"%1\" cannot be read: %2.").arg(shown, SecureFile::errorText(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *irregular = true;
        *error = QStringLiteral("\"%1\" is %2, not a regular file.").arg(shown, kindOf(info.st_mode));
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("\"%1\" cannot be read: %2.").arg(shown, file.errorString());
        return false;
    }
    *contents = file.readAll();
    return true;
}

} // namespace

RegistryFile::RegistryFile(const QString &filePath, Hive hive)
    : m_path(filePath)
    , m_fileName(QFileInfo(filePath).fileName())
    , m_hiveKind(hive)
    , m_hive(rootNameOf(hive))
{
}

bool RegistryFile::openFolder(SecureFolder *folder, QString *error) const
{
    if (m_heldFolder) {
        *folder = m_heldFolder->duplicate();
        if (!folder->isOpen() && error)
            *error = QStringLiteral("the hives' folder cannot be held once more");
        return folder->isOpen();
    }
    const QString relative = QDir(MachineFolder::root()).relativeFilePath(QFileInfo(m_path).absolutePath());
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative)) {
        if (error)
            *error = QStringLiteral("%1 is not in the machine folder").arg(m_path);
        return false;
    }
    // The hives' folder is the machine's own: a link standing there is never followed.
    return StateFolder::open(relative, folder, error);
}

LONG RegistryFile::refresh()
{
    // Deferred changes hold the lock: nobody else has changed the file, and the tree holds
    // more than the file.
    if (m_deferring)
        return m_damaged ? ERROR_BADDB : ERROR_SUCCESS;
    if (m_folder.isOpen())
        return refreshIn(m_folder);
    if (m_heldFolder)
        return refreshIn(*m_heldFolder);
    SecureFolder folder;
    if (!openFolder(&folder, nullptr)) {
        qCritical("Cannot lock the registry hive %s: %s", qPrintable(m_path), qPrintable(lockFailure(QString())));
        forgetContents();
        return ERROR_ACCESS_DENIED;
    }
    return refreshIn(folder);
}

LONG RegistryFile::refreshIn(const SecureFolder &folder)
{
    FileStamp stamp = FileStamp::at(folder.descriptor(), m_fileName);
    if (stamp.exists && stamp == m_stamp && !m_stampRacy)
        return m_damaged ? ERROR_BADDB : ERROR_SUCCESS;
    if (stamp.exists)
        return load(folder, stamp);
    if (m_heldFolder)
        return useDefaults();
    if (m_lock)
        return createDefaults(folder);

    // Another process may be creating it at this moment.
    m_folder = SecureFolder();
    if (!openFolder(&m_folder, nullptr) || !lock()) {
        unlock();
        return ERROR_ACCESS_DENIED;
    }
    stamp = FileStamp::at(m_folder.descriptor(), m_fileName);
    const LONG result = stamp.exists ? load(m_folder, stamp) : createDefaults(m_folder);
    unlock();
    return result;
}

bool RegistryFile::lock()
{
    auto lockFile = std::make_unique<LockFile>(m_folder, m_fileName + QStringLiteral(".lock"));
    // Writers hold the lock for milliseconds: poll in short steps, up to a limit.
    QDeadlineTimer deadline(kLockTimeoutMs);
    while (!lockFile->tryLock()) {
        if (lockFile->error() != LockFile::Error::Held || deadline.hasExpired()) {
            const QString why = lockFile->error() == LockFile::Error::Held
                ? QStringLiteral("another process has held its lock file %1 for more than %2 seconds")
                      .arg(lockFile->path())
                      .arg(kLockTimeoutMs / 1000)
                : lockFailure(lockFile->errorString());
            qCritical("Cannot lock the registry hive %s: %s", qPrintable(m_path), qPrintable(why));
            return false;
        }
        QThread::msleep(2);
    }
    // Every replacement of the hive is made under this lock, under one name: one still
    // there was left by a process killed while it wrote.
    m_folder.removeEntry(replacementName(), nullptr);
    m_lock = std::move(lockFile);
    return true;
}

void RegistryFile::unlock()
{
    m_lock.reset();
    m_folder = SecureFolder();
}

QString RegistryFile::lockFailure(const QString &lockError) const
{
    const QString lockPath = m_path + QStringLiteral(".lock");
    const QString folder = QFileInfo(m_path).absolutePath();
    QString why;
    const QFileInfo info(folder);
    if (!info.exists())
        why = QStringLiteral("its folder %1 does not exist and cannot be made").arg(folder);
    else if (!info.isDir())
        why = QStringLiteral("%1 is not a folder").arg(folder);
    else if (QFileInfo::exists(lockPath) && !QFileInfo(lockPath).isFile())
        why = QStringLiteral("something that is not a file stands at its place");
    else
        why = QStringLiteral("it cannot be opened in %1 (%2)")
                  .arg(folder, lockError.isEmpty() ? QStringLiteral("the folder cannot be walked") : lockError);
    return QStringLiteral("the lock file %1 cannot be created: %2").arg(lockPath, why);
}

LONG RegistryFile::load(const SecureFolder &folder, const FileStamp &stamp)
{
    QString fileError;
    bool irregular = false;
    QByteArray contents;
    if (!readHive(folder, m_fileName, QDir::toNativeSeparators(m_path), &contents, &irregular, &fileError)) {
        if (!irregular) {
            qCritical("Cannot read the registry hive %s: %s", qPrintable(m_path), qPrintable(fileError));
            forgetContents();
            return ERROR_ACCESS_DENIED;
        }
        // A FIFO would block the reader for ever, a device never end: such a hive is
        // unusable as a damaged one is, and reported once, until it is replaced or removed.
        qCritical("The registry hive %s cannot be used: %s The hive is unusable until it is replaced by a "
                  "registry file or removed.",
                  qPrintable(m_path), qPrintable(fileError));
        forgetContents();
        m_stamp = stamp;
        m_stampRacy = false;
        m_damaged = true;
        return ERROR_BADDB;
    }
    if (m_haveContents && digestOf(contents) == m_digest) {
        m_stamp = stamp;
        m_stampRacy = isRacy(stamp);
        return m_damaged ? ERROR_BADDB : ERROR_SUCCESS;
    }

    RegistryHive fresh(m_hive.rootName());
    RegistryHive::ParseError error;
    if (!fresh.read(contents, &error)) {
        // The last good tree stays in memory so that handles survive a repair.
        remember(digestOf(contents), stamp);
        m_damaged = true;
        reportDamage(folder, contents, error);
        return ERROR_BADDB;
    }
    fresh.root().adoptIdentities(m_hive.root());
    m_hive = std::move(fresh);
    remember(digestOf(contents), stamp);
    m_damaged = false;
    return ERROR_SUCCESS;
}

void RegistryFile::fillDefaults()
{
    RegistryHive fresh(m_hive.rootName());
    if (m_hiveKind == Hive::Machine)
        RegistryDefaults::fillMachine(fresh);
    else
        RegistryDefaults::fillUser(fresh);
    fresh.root().adoptIdentities(m_hive.root());
    m_hive = std::move(fresh);
}

LONG RegistryFile::createDefaults(const SecureFolder &folder)
{
    fillDefaults();
    return save(folder, m_hive.toText());
}

LONG RegistryFile::useDefaults()
{
    // Already the tree of the missing file, perhaps with changes deferred in it.
    if (m_haveContents && !m_stamp.exists)
        return ERROR_SUCCESS;
    fillDefaults();
    // What the file "holds": a deferred write that ends with the defaults writes nothing.
    remember(digestOf(m_hive.toText()), FileStamp());
    m_damaged = false;
    return ERROR_SUCCESS;
}

void RegistryFile::clearLeftovers()
{
    if (m_deferring || m_lock)
        return;
    if (openFolder(&m_folder, nullptr))
        lock(); // removes the replacement
    unlock();   // removes the lock file, which nobody holds
}

LONG RegistryFile::save(const SecureFolder &folder, const QByteArray &contents, const QByteArray &digest)
{
    QString error;
    if (!SecureFile::replaceContents(folder, m_fileName, replacementName(), contents, &error)) {
        const int reason = errno;
        qCritical("Cannot write the registry hive %s: %s", qPrintable(m_path), qPrintable(error));
        forgetContents();
        // A full disk (or a size limit, or a quota) is said as such, as Windows says it.
        return SystemError::fromErrno(reason) == DWORD(ERROR_DISK_FULL) ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
    }
    remember(digest.isEmpty() ? digestOf(contents) : digest, FileStamp::at(folder.descriptor(), m_fileName));
    m_damaged = false;
    return ERROR_SUCCESS;
}

LONG RegistryFile::writeDeferred()
{
    if (!m_deferring)
        return ERROR_SUCCESS;
    LONG result = ERROR_SUCCESS;
    if (m_deferredChanges) {
        const QByteArray contents = m_hive.toText();
        const QByteArray digest = digestOf(contents);
        // Changes that were all taken back leave the file as it is.
        if (!m_haveContents || digest != m_digest)
            result = save(m_folder, contents, digest);
    }
    m_deferring = false;
    m_deferredChanges = false;
    unlock();
    return result;
}

QByteArray RegistryFile::digestOf(const QByteArray &contents)
{
    return QCryptographicHash::hash(contents, QCryptographicHash::Sha256);
}

void RegistryFile::remember(const QByteArray &digest, const FileStamp &stamp)
{
    m_digest = digest;
    m_haveContents = true;
    m_stamp = stamp;
    m_stampRacy = isRacy(stamp);
}

// The tree may hold changes that are not in the file: the next call reads the file again.
void RegistryFile::forgetContents()
{
    m_digest.clear();
    m_haveContents = false;
    m_stamp = FileStamp();
}

QString RegistryFile::existingCopyOf(const SecureFolder &folder, const QByteArray &contents) const
{
    QStringList copies;
    const QString prefix = m_fileName + QStringLiteral(".damaged-");
    for (const QString &name : folder.entries()) {
        if (name.startsWith(prefix) && folder.entry(name) == SecureFolder::Entry::File)
            copies.append(name);
    }
    std::sort(copies.begin(), copies.end());
    for (const QString &name : qAsConst(copies)) {
        QByteArray copy;
        if (folder.readFile(name, &copy, nullptr) && copy == contents)
            return QFileInfo(m_path).absolutePath() + QLatin1Char('/') + name;
    }
    return QString();
}

void RegistryFile::reportDamage(const SecureFolder &folder, const QByteArray &contents,
                                const RegistryHive::ParseError &error)
{
    const QString base = m_fileName + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    // Every process that meets the damage reports it; one copy per distinct content is enough.
    QString copyPath = existingCopyOf(folder, contents);
    for (int attempt = 1; attempt <= 100 && copyPath.isEmpty(); ++attempt) {
        const QString candidate = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        // Made exclusively: a copy another process keeps under the same name is never
        // overwritten; a copy that breaks off is removed.
        if (folder.entry(candidate) != SecureFolder::Entry::Missing)
            continue;
        if (folder.writeNewFile(candidate, contents, 0, nullptr))
            copyPath = QFileInfo(m_path).absolutePath() + QLatin1Char('/') + candidate;
        else if (folder.entry(candidate) == SecureFolder::Entry::Missing)
            break;
    }
    const QString kept = copyPath.isEmpty() ? QStringLiteral("No copy could be kept.")
                                            : QStringLiteral("A copy was kept as %1.").arg(copyPath);
    qCritical("The registry hive %s is damaged at line %d: %s. %s The hive is unusable until "
              "the file is repaired or removed.",
              qPrintable(m_path), error.line, qPrintable(error.message), qPrintable(kept));
}

RegistryFile::Transaction::Transaction(RegistryFile &file, bool deferred)
    : m_file(file)
    , m_deferred(deferred)
    , m_status(ERROR_ACCESS_DENIED)
{
    // Deferred changes before this one hold the lock and the tree.
    if (m_file.m_deferring) {
        m_status = m_file.m_damaged ? ERROR_BADDB : ERROR_SUCCESS;
        return;
    }
    if (!m_file.openFolder(&m_file.m_folder, nullptr)) {
        qCritical("Cannot lock the registry hive %s: %s", qPrintable(m_file.m_path),
                  qPrintable(m_file.lockFailure(QString())));
        m_file.unlock();
        return;
    }
    if (!m_file.lock()) {
        m_file.unlock();
        return;
    }
    m_status = m_file.refreshIn(m_file.m_folder);
    if (m_deferred && m_status == ERROR_SUCCESS)
        m_file.m_deferring = true; // the lock and the folder stay until writeDeferred()
    else
        m_ownsLock = true;
}

RegistryFile::Transaction::~Transaction()
{
    if (m_ownsLock)
        m_file.unlock();
}

LONG RegistryFile::Transaction::commit()
{
    if (m_status != ERROR_SUCCESS)
        return m_status;
    if (m_file.m_deferring) {
        m_file.m_deferredChanges = true;
        return ERROR_SUCCESS;
    }
    return m_file.save(m_file.m_folder, m_file.m_hive.toText());
}

} // namespace Platform
