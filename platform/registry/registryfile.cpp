#include "platform/registry/registryfile.h"

#include "platform/registry/registrydefaults.h"
#include "platform/machinefolder.h"
#include "platform/securefile.h"
#include "platform/statefolder.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>

#include <cerrno>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>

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

} // namespace

RegistryFile::RegistryFile(const QString &filePath, Hive hive)
    : m_path(filePath)
    , m_hiveKind(hive)
    , m_hive(rootNameOf(hive))
{
}

LONG RegistryFile::refresh()
{
    // Before the file is looked at: a link at the folder would lead the reader outside.
    makeFolder();
    FileStamp stamp = FileStamp::of(m_path);
    if (stamp.exists && stamp == m_stamp && !m_stampRacy)
        return m_damaged ? ERROR_BADDB : ERROR_SUCCESS;
    if (stamp.exists)
        return load(stamp);
    if (m_locked)
        return createDefaults();

    // Another process may be creating it at this moment.
    LockFile lockFile(m_path + QStringLiteral(".lock"));
    if (!lock(lockFile))
        return ERROR_ACCESS_DENIED;
    m_locked = true;
    stamp = FileStamp::of(m_path);
    const LONG result = stamp.exists ? load(stamp) : createDefaults();
    m_locked = false;
    return result;
}

bool RegistryFile::makeFolder() const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString relative = QDir(MachineFolder::root()).relativeFilePath(folder);
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        return QDir().mkpath(folder);
    // The hives' folder is the machine's own: a link standing there is never written through.
    // What fails here fails the lock or the write next, which says why.
    SecureFolder opened;
    return StateFolder::open(relative, &opened, nullptr);
}

bool RegistryFile::lock(LockFile &lockFile)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    makeFolder();
    // Writers hold the lock for milliseconds: poll in short steps, up to a limit.
    QDeadlineTimer deadline(kLockTimeoutMs);
    while (!lockFile.tryLock()) {
        if (lockFile.error() != LockFile::Error::Held || deadline.hasExpired()) {
            qCritical("Cannot lock the registry hive %s: %s", qPrintable(m_path),
                      qPrintable(lockFailure(lockFile, folder)));
            return false;
        }
        QThread::msleep(2);
    }
    // Every replacement of the hive happens under this lock: a new-contents file still
    // here was left by a process killed while it wrote.
    SecureFile::removeStaleReplacements(m_path);
    return true;
}

QString RegistryFile::lockFailure(const LockFile &lockFile, const QString &folder) const
{
    const QString lockPath = lockFile.path();
    if (lockFile.error() == LockFile::Error::Held) {
        return QStringLiteral("another process has held its lock file %1 for more than %2 seconds")
            .arg(lockPath)
            .arg(kLockTimeoutMs / 1000);
    }
    QString why;
    const QFileInfo info(folder);
    if (!info.exists())
        why = QStringLiteral("its folder %1 does not exist and cannot be made").arg(folder);
    else if (!info.isDir())
        why = QStringLiteral("%1 is not a folder").arg(folder);
    else if (QFileInfo::exists(lockPath) && !QFileInfo(lockPath).isFile())
        why = QStringLiteral("something that is not a file stands at its place");
    else
        why = QStringLiteral("it cannot be opened in %1 (%2)").arg(folder, lockFile.errorString());
    return QStringLiteral("the lock file %1 cannot be created: %2").arg(lockPath, why);
}

LONG RegistryFile::load(const FileStamp &stamp)
{
    QString fileError;
    if (!SecureFile::isRegularFile(m_path, &fileError)) {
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
    QFile file;
    if (!SecureFile::openForReading(file, m_path, &fileError)) {
        qCritical("Cannot read the registry hive %s: %s", qPrintable(m_path), qPrintable(fileError));
        forgetContents();
        return ERROR_ACCESS_DENIED;
    }
    const QByteArray contents = file.readAll();
    if (m_haveContents && contents == m_contents) {
        m_stamp = stamp;
        m_stampRacy = isRacy(stamp);
        return m_damaged ? ERROR_BADDB : ERROR_SUCCESS;
    }

    RegistryHive fresh(m_hive.rootName());
    RegistryHive::ParseError error;
    if (!fresh.read(contents, &error)) {
        // The last good tree stays in memory so that handles survive a repair.
        remember(contents, stamp);
        m_damaged = true;
        reportDamage(contents, error);
        return ERROR_BADDB;
    }
    fresh.root().adoptIdentities(m_hive.root());
    m_hive = std::move(fresh);
    remember(contents, stamp);
    m_damaged = false;
    return ERROR_SUCCESS;
}

LONG RegistryFile::createDefaults()
{
    RegistryHive fresh(m_hive.rootName());
    if (m_hiveKind == Hive::Machine)
        RegistryDefaults::fillMachine(fresh);
    else
        RegistryDefaults::fillUser(fresh);
    fresh.root().adoptIdentities(m_hive.root());
    m_hive = std::move(fresh);
    return save();
}

LONG RegistryFile::save()
{
    makeFolder();
    const QByteArray contents = m_hive.toText();
    QString error;
    if (!SecureFile::replaceContents(m_path, contents, &error)) {
        const int reason = errno;
        qCritical("Cannot write the registry hive %s: %s", qPrintable(m_path), qPrintable(error));
        forgetContents();
        // A full disk (or a size limit, or a quota) is said as such, as Windows says it.
        return reason == ENOSPC || reason == EFBIG || reason == EDQUOT ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
    }
    remember(contents, FileStamp::of(m_path));
    m_damaged = false;
    return ERROR_SUCCESS;
}

void RegistryFile::remember(const QByteArray &contents, const FileStamp &stamp)
{
    m_contents = contents;
    m_haveContents = true;
    m_stamp = stamp;
    m_stampRacy = isRacy(stamp);
}

// The tree may hold changes that are not in the file: the next call reads the file again.
void RegistryFile::forgetContents()
{
    m_contents.clear();
    m_haveContents = false;
    m_stamp = FileStamp();
}

QString RegistryFile::existingCopyOf(const QByteArray &contents) const
{
    const QFileInfo hive(m_path);
    const QFileInfoList copies = hive.absoluteDir().entryInfoList(
        {hive.fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &copy : copies) {
        if (copy.isSymLink() || copy.size() != contents.size())
            continue;
        QFile file(copy.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly) && file.read(contents.size() + 1) == contents)
            return copy.absoluteFilePath();
    }
    return QString();
}

void RegistryFile::reportDamage(const QByteArray &contents, const RegistryHive::ParseError &error)
{
    const QString base = m_path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    // Every process that meets the damage reports it; one copy per distinct content is enough.
    QString copyPath = existingCopyOf(contents);
    for (int attempt = 1; attempt <= 100 && copyPath.isEmpty(); ++attempt) {
        const QString candidate = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        QFile copy;
        // Made exclusively: a copy another process keeps under the same name is never overwritten.
        if (SecureFile::openForWriting(copy, candidate, SecureFile::WriteMode::New, nullptr)) {
            if (copy.write(contents) == contents.size() && copy.flush())
                copyPath = candidate;
            else
                QFile::remove(candidate); // opened by descriptor: the file has no name of its own
        }
    }
    const QString kept = copyPath.isEmpty() ? QStringLiteral("No copy could be kept.")
                                            : QStringLiteral("A copy was kept as %1.").arg(copyPath);
    qCritical("The registry hive %s is damaged at line %d: %s. %s The hive is unusable until "
              "the file is repaired or removed.",
              qPrintable(m_path), error.line, qPrintable(error.message), qPrintable(kept));
}

RegistryFile::Transaction::Transaction(RegistryFile &file)
    : m_file(file)
    , m_lock(file.filePath() + QStringLiteral(".lock"))
    , m_status(ERROR_ACCESS_DENIED)
{
    if (!m_file.lock(m_lock))
        return;
    m_file.m_locked = true;
    m_status = m_file.refresh();
}

RegistryFile::Transaction::~Transaction()
{
    m_file.m_locked = false;
}

LONG RegistryFile::Transaction::commit()
{
    if (m_status != ERROR_SUCCESS)
        return m_status;
    return m_file.save();
}

} // namespace Platform
