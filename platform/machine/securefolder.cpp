/*
 * Wraps one open folder descriptor so that later looks, makes, moves, reads and writes work on
 * names relative to it with the *at calls instead of by path. Each walk entry (open, openIn, make,
 * makeIn, makeNewIn) ends in walk and walkFrom. These split the relative path, step down one
 * component at a time with O_NOFOLLOW, and with a BeforeMake may make missing folders after asking
 * it. The result goes to m_fd and m_path, or the failing component to m_stoppedAt. The object owns
 * its descriptor: moves hand it over, duplicate opens a second one and the destructor closes it.
 * Failures come back as a bool or enum, with a message in the optional error string.
 */
#include "platform/securefolder.h"

#include "platform/plainname.h"
#include "platform/securefile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Platform {

namespace {

// Always returns false, so a caller can write "return setError(...)" for a failure; a null error
// pointer just drops the message.
bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// An empty folder gives the name alone, and a trailing slash is not doubled: "/" and "a" give
// "/a", "x" and "a" give "x/a".
QString joined(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

SecureFolder::~SecureFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SecureFolder::SecureFolder(SecureFolder &&other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
    , m_stoppedAt(std::move(other.m_stoppedAt))
{
    // The moved-from object must not close the descriptor it no longer owns.
    other.m_fd = -1;
}

SecureFolder SecureFolder::duplicate() const
{
    SecureFolder copy;
    // A second descriptor of the same folder, so each object can close its own; if fcntl fails,
    // the copy holds -1 and is not open. m_stoppedAt is not carried over.
    copy.m_fd = m_fd >= 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    copy.m_path = m_path;
    return copy;
}

SecureFolder &SecureFolder::operator=(SecureFolder &&other) noexcept
{
    // Without this check a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
        m_path = std::move(other.m_path);
        m_stoppedAt = std::move(other.m_stoppedAt);
    }
    return *this;
}

SecureFolder::Walk SecureFolder::open(const QString &baseFolder, const QString &relativePath, QString *error)
{
    return walk(-1, baseFolder, relativePath, nullptr, error);
}

SecureFolder::Walk SecureFolder::openIn(const SecureFolder &base, const QString &relativePath, QString *error)
{
    if (!base.isOpen()) { // never by its path instead
        setError(error, QStringLiteral("The folder \"%1\" is not open.").arg(QDir::toNativeSeparators(base.m_path)));
        return Walk::Failed;
    }
    return walk(base.m_fd, base.m_path, relativePath, nullptr, error);
}

SecureFolder::Walk SecureFolder::makeIn(const SecureFolder &base, const QString &relativePath,
                                        const BeforeMake &beforeMake, QString *error)
{
    if (!base.isOpen()) {
        setError(error, QStringLiteral("The folder \"%1\" is not open.").arg(QDir::toNativeSeparators(base.m_path)));
        return Walk::Failed;
    }
    return walk(base.m_fd, base.m_path, relativePath, &beforeMake, error);
}

SecureFolder::Walk SecureFolder::makeNewIn(const SecureFolder &base, const QString &name, const BeforeMake &beforeMake,
                                           QString *error)
{
    if (!base.isOpen()) {
        setError(error, QStringLiteral("The folder \"%1\" is not open.").arg(QDir::toNativeSeparators(base.m_path)));
        return Walk::Failed;
    }
    if (!isPlainName(name)) {
        setError(error, QStringLiteral("The path \"%1\" leaves its folder or cannot be a file name.").arg(name));
        return Walk::Failed;
    }
    // The callback sees the plain name and may refuse with its own message; a refusal or a failed
    // mkdirat records the name in m_stoppedAt.
    if (beforeMake && !beforeMake(name, error)) {
        m_stoppedAt = name;
        return Walk::Failed;
    }
    // Something that came there meanwhile is walked as any folder found is (never a link).
    if (::mkdirat(base.m_fd, encoded(name).constData(), 0777) != 0 && errno != EEXIST) {
        setError(error, QStringLiteral("Cannot create the folder \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(joined(base.m_path, name)), SecureFile::errorText(errno)));
        m_stoppedAt = name;
        return Walk::Failed;
    }
    // Opening goes through the same walk, so whatever stands at the name is classified as Link,
    // NotFolder and so on.
    return walk(base.m_fd, base.m_path, name, nullptr, error);
}

SecureFolder::Walk SecureFolder::make(const QString &baseFolder, const QString &relativePath,
                                      const BeforeMake &beforeMake, QString *error)
{
    return walk(-1, baseFolder, relativePath, &beforeMake, error);
}

SecureFolder::Walk SecureFolder::walk(int baseDescriptor, const QString &baseFolder, const QString &relativePath,
                                      const BeforeMake *beforeMake, QString *error)
{
    // A held base may be this very object: its descriptor is closed once the walk is done.
    const int previous = m_fd;
    // A copy, because m_path.clear() below would otherwise empty the very string passed in when
    // the base is this object's own path.
    const QString base = baseFolder; // may be this object's own path
    m_fd = -1;
    m_path.clear();
    m_stoppedAt.clear();
    const Walk result = walkFrom(baseDescriptor, base, relativePath, beforeMake, error);
    // Closed only now: baseDescriptor may be this same previous descriptor (openIn(*this, ...)),
    // and walkFrom still needs it.
    if (previous >= 0)
        ::close(previous);
    return result;
}

SecureFolder::Walk SecureFolder::walkFrom(int baseDescriptor, const QString &baseFolder, const QString &relativePath,
                                          const BeforeMake *beforeMake, QString *error)
{
    QStringList parts;
    // Empty and "." components drop out: "a//./b/" walks "a" then "b". Any other component that
    // isPlainName refuses fails the whole walk before anything is opened.
    for (const QString &part : QDir::fromNativeSeparators(relativePath).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (!isPlainName(part)) {
            setError(error, QStringLiteral("The path \"%1\" leaves its folder or cannot be a file name.").arg(relativePath));
            return Walk::Failed;
        }
        parts.append(part);
    }
    // The base is opened by its path only when the caller names it by path; a held base
    // stays the caller's.
    int current = baseDescriptor;
    // True once current is a descriptor this walk opened and so must close; a held base is never
    // closed here.
    bool owned = false;
    const auto release = [&current, &owned] {
        if (owned)
            ::close(current);
    };
    if (current < 0) {
        // Only the base itself is opened by path, and this open follows links; each step below
        // uses O_NOFOLLOW.
        current = ::open(encoded(baseFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); // file-call(open): the base folder of a walk as its caller names it; everything below is reached without following links
        if (current < 0) {
            setError(error, QStringLiteral("Cannot open the folder \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(baseFolder), SecureFile::errorText(errno)));
            return Walk::Failed;
        }
        owned = true;
    }
    QString walked;
    for (const QString &part : qAsConst(parts)) {
        walked = walked.isEmpty() ? part : walked + QLatin1Char('/') + part;
        const QByteArray entry = encoded(part);
        int next = ::openat(current, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Only make and makeIn pass a BeforeMake pointer; open and openIn pass nullptr, so a
        // missing component ends as Walk::Missing.
        if (next < 0 && errno == ENOENT && beforeMake) {
            // An empty callback means every missing folder is made without asking; walked is the
            // path so far, e.g. "a/b", not just the last part.
            if (*beforeMake && !(*beforeMake)(walked, error)) {
                release();
                m_stoppedAt = walked;
                return Walk::Failed;
            }
            // EEXIST means something came there meanwhile; the reopen with O_NOFOLLOW below
            // classifies it like any entry found.
            if (::mkdirat(current, entry.constData(), 0777) != 0 && errno != EEXIST) {
                setError(error, QStringLiteral("Cannot create the folder \"%1\": %2.")
                                    .arg(QDir::toNativeSeparators(joined(baseFolder, walked)), SecureFile::errorText(errno)));
                release();
                m_stoppedAt = walked;
                return Walk::Failed;
            }
            next = ::openat(current, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // errno is saved before fstatat can change it, and fstatat runs before release because
            // it needs current still open.
            const int openError = errno;
            struct stat info {};
            const bool looked = ::fstatat(current, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            release();
            m_stoppedAt = walked;
            const QString shownPath = QDir::toNativeSeparators(joined(baseFolder, walked));
            // Checked in this order: missing, then a link (O_NOFOLLOW fails on it), then a
            // non-folder, then any other open error as Failed.
            if (openError == ENOENT) {
                setError(error, QStringLiteral("\"%1\" does not exist.").arg(shownPath));
                return Walk::Missing;
            }
            if (looked && S_ISLNK(info.st_mode)) {
                setError(error, QStringLiteral("\"%1\" is a link; it is not followed.").arg(shownPath));
                return Walk::Link;
            }
            if (looked && !S_ISDIR(info.st_mode)) {
                setError(error, QStringLiteral("\"%1\" is not a folder.").arg(shownPath));
                return Walk::NotFolder;
            }
            setError(error, QStringLiteral("Cannot open the folder \"%1\": %2.").arg(shownPath, SecureFile::errorText(openError)));
            return Walk::Failed;
        }
        // The parent is closed only if this walk owned it; from then on the child is owned.
        release();
        current = next;
        owned = true;
    }
    // Not owned only when there were no components and the base was held; the duplicate keeps the
    // caller's descriptor the caller's.
    if (!owned) {
        // Nothing below the held base: this object holds a descriptor of its own.
        current = ::fcntl(current, F_DUPFD_CLOEXEC, 0);
        if (current < 0) {
            setError(error, QStringLiteral("Cannot open the folder \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(baseFolder), SecureFile::errorText(errno)));
            return Walk::Failed;
        }
    }
    m_fd = current;
    // Base "/tmp/x" with walked "a/b" gives "/tmp/x/a/b"; with no components the base path stands
    // as given.
    m_path = walked.isEmpty() ? baseFolder : joined(baseFolder, walked);
    return Walk::Opened;
}

QString SecureFolder::shown(const QString &name) const
{
    return QDir::toNativeSeparators(joined(m_path, name));
}

SecureFolder::Entry SecureFolder::entry(const QString &name) const
{
    struct stat info {};
    // A closed folder, a refused name and a failed fstatat all read as Missing.
    // AT_SYMLINK_NOFOLLOW makes a link report as Link, not as what it points to.
    if (m_fd < 0 || !isPlainName(name) || ::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Entry::Missing;
    if (S_ISLNK(info.st_mode))
        return Entry::Link;
    if (S_ISDIR(info.st_mode))
        return Entry::Folder;
    return S_ISREG(info.st_mode) ? Entry::File : Entry::Other;
}

SecureFolder::Details SecureFolder::details(const QString &name) const
{
    Details details;
    struct stat info {};
    // On any failure the default-constructed Details is returned unchanged.
    if (m_fd < 0 || !isPlainName(name) || ::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return details;
    details.identity = Identity{quint64(info.st_dev), quint64(info.st_ino)};
    details.ownedByUser = info.st_uid == ::geteuid();
    if (S_ISLNK(info.st_mode)) {
        details.entry = Entry::Link;
    } else if (S_ISDIR(info.st_mode)) {
        details.entry = Entry::Folder;
    } else if (S_ISREG(info.st_mode)) {
        details.entry = Entry::File;
        // Size and mode are filled in only for regular files; the mode keeps the setuid, setgid
        // and sticky bits, e.g. rw-r--r-- gives 0644.
        details.size = qint64(info.st_size);
        details.mode = int(info.st_mode & 07777);
    } else {
        details.entry = Entry::Other;
    }
    return details;
}

std::optional<SecureFolder::Identity> SecureFolder::identity() const
{
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return std::nullopt;
    // The device and inode pair of the open folder, to compare with identityOf for an entry or
    // with another folder.
    return Identity{quint64(info.st_dev), quint64(info.st_ino)};
}

std::optional<SecureFolder::Identity> SecureFolder::identityOf(const QString &name) const
{
    struct stat info {};
    if (m_fd < 0 || !isPlainName(name) || ::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return Identity{quint64(info.st_dev), quint64(info.st_ino)};
}

qint64 SecureFolder::freeBytes() const
{
    struct statvfs info {};
    if (m_fd < 0 || ::fstatvfs(m_fd, &info) != 0)
        return -1;
    // Blocks available to unprivileged users times the fragment size: 1000 blocks of 4096 bytes
    // give 4096000. -1 means closed or failed.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

QString SecureFolder::descriptorPath() const
{
    // A path that names the held descriptor through the process's own fd entries, e.g.
    // "/proc/self/fd/7"; empty when closed.
    return m_fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

bool SecureFolder::removeContents(QString *error) const
{
    if (m_fd < 0)
        return setError(error, QStringLiteral("\"%1\" is not an open folder.").arg(QDir::toNativeSeparators(m_path)));
    // Stays false once any entry fails, yet the loop goes on with the rest; error keeps the last
    // message.
    bool removed = true;
    const QStringList names = entries();
    for (const QString &name : names) {
        if (entry(name) != Entry::Folder) {
            // removed is ANDed last so a past failure does not skip this removal.
            removed = removeEntry(name, error) && removed;
            continue;
        }
        SecureFolder inner;
        // Opened without following a link: a folder swapped for one meanwhile is left.
        removed = inner.openIn(*this, name, error) == Walk::Opened && inner.removeContents(error)
                  && removeFolder(name, error) && removed;
    }
    return removed;
}

bool SecureFolder::removeEntry(const QString &name, QString *error) const
{
    if (m_fd < 0 || !isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
    // unlinkat without AT_REMOVEDIR removes a link itself and refuses a folder.
    if (::unlinkat(m_fd, encoded(name).constData(), 0) != 0 && errno != ENOENT)
        return setError(error, QStringLiteral("Cannot remove \"%1\": %2.").arg(shown(name), SecureFile::errorText(errno)));
    return true;
}

bool SecureFolder::removeFolder(const QString &name, QString *error) const
{
    if (m_fd < 0 || !isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
    // AT_REMOVEDIR removes only an empty folder, so removeContents must run first.
    if (::unlinkat(m_fd, encoded(name).constData(), AT_REMOVEDIR) != 0)
        return setError(error, QStringLiteral("Cannot remove the folder \"%1\": %2.").arg(shown(name), SecureFile::errorText(errno)));
    return true;
}

bool SecureFolder::makeFolder(const QString &name, QString *error) const
{
    if (m_fd < 0 || !isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
    // EEXIST counts as success, whatever kind of entry stands at the name.
    if (::mkdirat(m_fd, encoded(name).constData(), 0777) != 0 && errno != EEXIST)
        return setError(error, QStringLiteral("Cannot create the folder \"%1\": %2.").arg(shown(name), SecureFile::errorText(errno)));
    return true;
}

bool SecureFolder::moveEntry(const QString &name, const SecureFolder &target, const QString &targetName,
                             QString *error) const
{
    if (m_fd < 0 || target.m_fd < 0 || !isPlainName(name) || !isPlainName(targetName))
        return setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
    // renameat replaces what stands at the target name; moveToEmptyPlace is the variant that
    // refuses to.
    if (::renameat(m_fd, encoded(name).constData(), target.m_fd, encoded(targetName).constData()) != 0)
        return setError(error, QStringLiteral("Cannot move \"%1\" to \"%2\": %3.")
                                   .arg(shown(name), target.shown(targetName), SecureFile::errorText(errno)));
    return true;
}

SecureFolder::Move SecureFolder::moveToEmptyPlace(const QString &name, const SecureFolder &target,
                                                   const QString &targetName, QString *error) const
{
    if (m_fd < 0 || target.m_fd < 0 || !isPlainName(name) || !isPlainName(targetName)) {
        setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
        return Move::Failed;
    }
    const QByteArray from = encoded(name);
    const QByteArray to = encoded(targetName);
    if (::renameat2(m_fd, from.constData(), target.m_fd, to.constData(), RENAME_NOREPLACE) == 0)
        return Move::Moved;
    // Occupied is not a failure, so no message is set.
    if (errno == EEXIST)
        return Move::Occupied;
    // A file system without the flag: looked at first, then moved as before.
    if (errno == EINVAL || errno == ENOSYS) {
        struct stat info {};
        if (::fstatat(target.m_fd, to.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return Move::Occupied;
        return moveEntry(name, target, targetName, error) ? Move::Moved : Move::Failed;
    }
    setError(error, QStringLiteral("Cannot move \"%1\" to \"%2\": %3.")
                        .arg(shown(name), target.shown(targetName), SecureFile::errorText(errno)));
    return Move::Failed;
}

bool SecureFolder::setMode(const QString &name, unsigned mode, QString *error) const
{
    if (m_fd < 0 || !isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO; the fstat below then refuses
    // anything but a regular file.
    const int fd = ::openat(m_fd, encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return setError(error, QStringLiteral("Cannot open \"%1\": %2.").arg(shown(name), SecureFile::errorText(errno)));
    struct stat info {};
    // fchmod acts on the descriptor, so the mode lands on the file that was checked, not on
    // whatever the name points to later.
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, mode_t(mode)) == 0;
    // Saved before close, which may change errno.
    const int reason = errno;
    ::close(fd);
    if (!ok)
        return setError(error, QStringLiteral("Cannot set the mode of \"%1\": %2.").arg(shown(name), SecureFile::errorText(reason)));
    return true;
}

int SecureFolder::mode(const QString &name) const
{
    struct stat info {};
    // -1 for a closed folder, a refused name, a missing entry or anything but a regular file,
    // links included.
    if (m_fd < 0 || !isPlainName(name) || ::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return int(info.st_mode & 07777);
}

QStringList SecureFolder::entries() const
{
    QStringList names;
    if (m_fd < 0)
        return names;
    // fdopendir takes the descriptor it is given: a copy keeps ours open.
    const int copy = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A fresh open of "." rather than a dup also gives the listing its own read position; closedir
    // below closes the copy only.
    DIR *folder = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!folder) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent *item = ::readdir(folder)) {
        const QString name = QFile::decodeName(item->d_name);
        // Names come in directory order, unsorted, with "." and ".." left out.
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(folder);
    return names;
}

bool SecureFolder::openNewFile(QFile &file, const QString &name, QString *error) const
{
    if (m_fd < 0 || !isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
    // O_EXCL with O_NOFOLLOW makes the call fail when any entry, links included, already has the
    // name; the file gets 0666 less the umask.
    const int fd = ::openat(m_fd, encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return setError(error, QStringLiteral("Cannot write \"%1\": %2.").arg(shown(name), SecureFile::errorText(errno)));
    // On failure the just-made empty file is removed again, so a failed call leaves no entry
    // behind.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlinkat(m_fd, encoded(name).constData(), 0);
        return setError(error, QStringLiteral("Cannot write \"%1\": %2.").arg(shown(name), file.errorString()));
    }
    return true;
}

bool SecureFolder::writeNewFile(const QString &name, const QByteArray &contents, unsigned mode, QString *error) const
{
    if (m_fd < 0 || !isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
    const QByteArray entry = encoded(name);
    const int fd = ::openat(m_fd, entry.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            mode == 0 ? 0666 : mode_t(mode));
    if (fd < 0)
        return setError(error, QStringLiteral("Cannot write \"%1\": %2.").arg(shown(name), SecureFile::errorText(errno)));
    if (mode != 0)
        ::fchmod(fd, mode_t(mode));
    const char *data = contents.constData();
    qint64 left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is taken as a full disk; either failure removes the partly written
        // file.
        if (written <= 0) {
            const int reason = written < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlinkat(m_fd, entry.constData(), 0);
            return setError(error, QStringLiteral("Cannot write \"%1\": %2.").arg(shown(name), SecureFile::errorText(reason)));
        }
        data += written;
        left -= written;
    }
    // A failing close can report a late write error, so it also removes the file.
    if (::close(fd) != 0) {
        const int reason = errno;
        ::unlinkat(m_fd, entry.constData(), 0);
        return setError(error, QStringLiteral("Cannot write \"%1\": %2.").arg(shown(name), SecureFile::errorText(reason)));
    }
    return true;
}

bool SecureFolder::readFile(const QString &name, QByteArray *contents, QString *error) const
{
    if (m_fd < 0 || !isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a name in an open folder.").arg(shown(name)));
    // O_NONBLOCK keeps a FIFO at the name from blocking the open until the regular-file check
    // below refuses it.
    const int fd = ::openat(m_fd, encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return setError(error, QStringLiteral("Cannot read \"%1\": %2.").arg(shown(name), SecureFile::errorText(errno)));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return setError(error, QStringLiteral("\"%1\" is not a regular file.").arg(shown(name)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return setError(error, QStringLiteral("Cannot read \"%1\": %2.").arg(shown(name), file.errorString()));
    }
    *contents = file.readAll();
    return true;
}

} // namespace Platform
