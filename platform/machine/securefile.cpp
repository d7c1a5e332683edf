#include "platform/securefile.h"

#include "platform/plainname.h"
#include "platform/securefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace SecureFile {

namespace {

// One open file descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&other) noexcept
        : m_fd(other.release())
    {
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// The system cuts a name at its first NUL ("..\0x" would open "..", "a.txt\0.exe" would
// write "a.txt"), and the file-name encoding drops what it cannot carry, such as an
// unpaired surrogate ("..\xDC2F" would open ".."). Such a path names no file that can be
// made as named.
bool refuseUnencodable(const QString &path, QString *error)
{
    if (!path.contains(QChar(0)) && QFile::decodeName(QFile::encodeName(path)) == path)
        return true;
    return setError(error, QStringLiteral("The path \"%1\" holds characters that no file name can carry.")
                               .arg(nativePath(path).replace(QChar(0), QLatin1String("\\0"))));
}

// True for a regular file; anything else is named in the error.
bool refuseIrregular(const struct stat &info, const QString &path, QString *error)
{
    if (S_ISREG(info.st_mode))
        return true;
    const QString kind = S_ISDIR(info.st_mode)    ? QStringLiteral("a folder")
                         : S_ISFIFO(info.st_mode) ? QStringLiteral("a pipe")
                         : S_ISSOCK(info.st_mode) ? QStringLiteral("a socket")
                                                  : QStringLiteral("a device");
    return setError(error, QStringLiteral("\"%1\" is %2, not a regular file.").arg(nativePath(path), kind));
}

// The components of a relative path; "." and empty ones drop out. ".." would leave the
// base folder and is refused by the callers' own checks, again here.
bool splitRelative(const QString &relativePath, QStringList &parts, QString *error)
{
    if (!refuseUnencodable(relativePath, error))
        return false;
    const QStringList all = QDir::fromNativeSeparators(relativePath).split(QLatin1Char('/'));
    for (const QString &part : all) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return setError(error, QStringLiteral("The path \"%1\" leaves its folder.").arg(nativePath(relativePath)));
        parts.append(part);
    }
    return true;
}

Descriptor openBase(const QString &baseFolder, QString *error)
{
    const QString base = baseFolder.isEmpty() ? QStringLiteral(".") : baseFolder;
    if (!refuseUnencodable(base, error))
        return Descriptor();
    Descriptor fd(::open(encoded(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); // file-call(open): the base folder of a walk as its caller names it; everything below is reached without following links
    if (!fd.isValid())
        setError(error, QStringLiteral("Cannot open the folder \"%1\": %2.").arg(nativePath(base), errorText(errno)));
    return fd;
}

// Opens the folder `name` in `parent`, making it when missing. A link at its place is
// removed and a folder made instead.
Descriptor openChildFolder(int parent, const QString &name, const QString &shownPath, FolderAccess access,
                           QString *error)
{
    const QByteArray entry = encoded(name);
    const mode_t mode = access == FolderAccess::Private ? 0700 : 0777;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Descriptor fd(::openat(parent, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.isValid()) {
            if (access == FolderAccess::Private) {
                struct stat info {};
                if (::fstat(fd.get(), &info) != 0) {
                    setError(error, QStringLiteral("Cannot examine the folder \"%1\": %2.").arg(shownPath, errorText(errno)));
                    return Descriptor();
                }
                if (info.st_uid != ::geteuid()) {
                    setError(error, QStringLiteral("The folder \"%1\" belongs to another user (uid %2).")
                                        .arg(shownPath)
                                        .arg(info.st_uid));
                    return Descriptor();
                }
                if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
                    setError(error, QStringLiteral("Cannot make the folder \"%1\" private: %2.").arg(shownPath, errorText(errno)));
                    return Descriptor();
                }
            }
            return fd;
        }
        const int openError = errno;
        if (openError == ENOENT) {
            if (::mkdirat(parent, entry.constData(), mode) != 0 && errno != EEXIST) {
                setError(error, QStringLiteral("Cannot create the folder \"%1\": %2.").arg(shownPath, errorText(errno)));
                return Descriptor();
            }
            continue;
        }
        struct stat info {};
        if ((openError == ELOOP || openError == ENOTDIR)
            && ::fstatat(parent, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            if (::unlinkat(parent, entry.constData(), 0) != 0) {
                setError(error, QStringLiteral("A link stands at the folder \"%1\" and cannot be removed: %2.")
                                    .arg(shownPath, errorText(errno)));
                return Descriptor();
            }
            continue;
        }
        if (openError == ENOTDIR)
            setError(error, QStringLiteral("\"%1\" is not a folder.").arg(shownPath));
        else
            setError(error, QStringLiteral("Cannot open the folder \"%1\": %2.").arg(shownPath, errorText(openError)));
        return Descriptor();
    }
    setError(error, QStringLiteral("The folder \"%1\" keeps changing while it is made.").arg(shownPath));
    return Descriptor();
}

// Walks `parts` below the open base folder; the result is the last folder's descriptor.
// A base that could not be opened has its reason in `error` already, which stays.
Descriptor walkFolders(Descriptor base, const QString &baseFolder, const QStringList &parts, FolderAccess access,
                       QString *error)
{
    if (!base.isValid())
        return Descriptor();
    Descriptor current = std::move(base);
    QString shown = baseFolder;
    for (const QString &part : parts) {
        shown = shown.isEmpty() || shown.endsWith(QLatin1Char('/')) ? shown + part : shown + QLatin1Char('/') + part;
        Descriptor next = openChildFolder(current.get(), part, nativePath(shown), access, error);
        if (!next.isValid())
            return Descriptor();
        current = std::move(next);
    }
    return current;
}

// A file of ours: a plain file of this user with no second name that someone else could
// read it by.
bool isOwnPlainFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

int openFlags(WriteMode mode)
{
    int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    flags |= mode == WriteMode::Keep ? O_RDWR : O_WRONLY;
    if (mode == WriteMode::Append || mode == WriteMode::AppendOwn)
        flags |= O_APPEND;
    // O_EXCL only for a new file: a file of ours left by an earlier run is continued or truncated.
    if (mode == WriteMode::New)
        flags |= O_EXCL;
    return flags;
}

// Whatever stood at the name is looked at first: anything but a file of ours is removed
// (never written through), and a new file takes its place.
Descriptor openFileInCarefully(int folder, const QByteArray &entry, const QString &shownPath, WriteMode mode,
                               bool privateFile, QString *error);

Descriptor openFileIn(int folder, const QString &name, const QString &shownPath, WriteMode mode, bool privateFile,
                      QString *error)
{
    const QByteArray entry = encoded(name);
    // The common case in one open and one look at what was opened: nothing is written or
    // truncated before that look, and a link is never followed. Anything else at the name
    // (a link, a folder, a file of someone else's or with a second name, a device) takes
    // the careful way.
    Descriptor fd(::openat(folder, entry.constData(), openFlags(mode), privateFile ? 0600 : 0666));
    struct stat info {};
    if (fd.isValid() && ::fstat(fd.get(), &info) == 0 && isOwnPlainFile(info)) {
        // A plain file ignores the non-blocking flag the open needed for a FIFO.
        if (mode == WriteMode::Truncate && info.st_size != 0 && ::ftruncate(fd.get(), 0) != 0) {
            setError(error, QStringLiteral("Cannot empty \"%1\": %2.").arg(shownPath, errorText(errno)));
            return Descriptor();
        }
        return fd;
    }
    fd = Descriptor();
    return openFileInCarefully(folder, entry, shownPath, mode, privateFile, error);
}

Descriptor openFileInCarefully(int folder, const QByteArray &entry, const QString &shownPath, WriteMode mode,
                               bool privateFile, QString *error)
{
    struct stat info {};
    // A new file is made exclusively below, so nothing standing at the name is touched.
    if (mode != WriteMode::New && ::fstatat(folder, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && !isOwnPlainFile(info)) {
        if (S_ISDIR(info.st_mode)) {
            setError(error, QStringLiteral("\"%1\" is a folder, not a file.").arg(shownPath));
            return Descriptor();
        }
        if (mode == WriteMode::AppendOwn) {
            setError(error, QStringLiteral("\"%1\" is %2; it is left as it is.")
                                .arg(shownPath, S_ISLNK(info.st_mode) ? QStringLiteral("a link")
                                                                      : QStringLiteral("not a file of this user alone")));
            return Descriptor();
        }
        // Never written through: the entry goes and a new file of ours takes its place.
        if (::unlinkat(folder, entry.constData(), 0) != 0) {
            setError(error, QStringLiteral("\"%1\" is %2 and cannot be removed: %3.")
                                .arg(shownPath,
                                     S_ISLNK(info.st_mode) ? QStringLiteral("a link") : QStringLiteral("not a file of this user"),
                                     errorText(errno)));
            return Descriptor();
        }
    }

    Descriptor fd(::openat(folder, entry.constData(), openFlags(mode), privateFile ? 0600 : 0666));
    if (!fd.isValid()) {
        const int openError = errno;
        if (openError == ELOOP)
            setError(error, QStringLiteral("A link appeared at \"%1\"; nothing was written.").arg(shownPath));
        else
            setError(error, QStringLiteral("Cannot open \"%1\" for writing: %2.").arg(shownPath, errorText(openError)));
        return Descriptor();
    }
    // Whatever was put there between the look and the open must be a file of ours too.
    if (::fstat(fd.get(), &info) != 0 || !isOwnPlainFile(info)) {
        setError(error, QStringLiteral("\"%1\" was replaced while it was opened; nothing was written.").arg(shownPath));
        return Descriptor();
    }
    const int statusFlags = ::fcntl(fd.get(), F_GETFL);
    if (statusFlags == -1 || ::fcntl(fd.get(), F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        setError(error, QStringLiteral("Cannot prepare \"%1\" for writing: %2.").arg(shownPath, errorText(errno)));
        return Descriptor();
    }
    // An empty file is left alone: truncating it changes nothing, yet makes some file
    // systems (ext4) write the file out on close, which slows down writing many files.
    if (mode == WriteMode::Truncate && info.st_size != 0 && ::ftruncate(fd.get(), 0) != 0) {
        setError(error, QStringLiteral("Cannot empty \"%1\": %2.").arg(shownPath, errorText(errno)));
        return Descriptor();
    }
    return fd;
}

// Hands the descriptor of a file opened for writing to `file`.
bool attachToFile(QFile &file, Descriptor fd, WriteMode mode, const QString &fullPath, QString *error)
{
    QIODevice::OpenMode openMode = mode == WriteMode::Keep ? QIODevice::ReadWrite : QIODevice::WriteOnly;
    if (mode == WriteMode::Append || mode == WriteMode::AppendOwn)
        openMode |= QIODevice::Append;
    file.close();
    file.setFileName(QString());
    if (!file.open(fd.get(), openMode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return setError(error, QStringLiteral("Cannot open \"%1\" for writing: %2.").arg(nativePath(fullPath), file.errorString()));
    fd.release();
    return true;
}

// Hands a descriptor opened for reading (without blocking) to `file` once it proves to be a
// regular file: a FIFO, device, socket or folder put in its place is refused at once.
bool attachForReading(QFile &file, Descriptor fd, const QString &path, QString *error)
{
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(nativePath(path), errorText(errno)));
    if (!refuseIrregular(info, path, error))
        return false;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    file.close();
    file.setFileName(QString());
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(nativePath(path), file.errorString()));
    fd.release();
    return true;
}

QString joined(const QString &folder, const QString &relativePath)
{
    if (folder.isEmpty())
        return relativePath;
    return folder.endsWith(QLatin1Char('/')) ? folder + relativePath : folder + QLatin1Char('/') + relativePath;
}

} // namespace

bool makeFolders(const QString &baseFolder, const QString &relativePath, FolderAccess access, QString *error)
{
    QStringList parts;
    if (!splitRelative(relativePath, parts, error))
        return false;
    return walkFolders(openBase(baseFolder, error), baseFolder, parts, access, error).isValid();
}

bool makeUniqueFolder(const QString &baseFolder, const QString &prefix, QString *path, QString *error)
{
    if (prefix.isEmpty() || prefix.contains(QLatin1Char('/')) || !refuseUnencodable(prefix, error))
        return setError(error, QStringLiteral("\"%1\" is not a folder name.").arg(prefix));
    if (!refuseUnencodable(baseFolder, error))
        return false;
    QByteArray pattern = encoded(joined(baseFolder, prefix)) + "XXXXXX";
    // mkdtemp makes the folder with mode 0700, under a name that no other process took.
    if (!::mkdtemp(pattern.data())) // file-call(mkdtemp): a new folder of a unique name, mode 0700, in a base folder its caller names; used from then on by its walk
        return setError(error, QStringLiteral("Cannot create a folder in \"%1\": %2.")
                                   .arg(nativePath(baseFolder), errorText(errno)));
    if (path)
        *path = QFile::decodeName(pattern);
    return true;
}

bool openForWriting(QFile &file, const QString &baseFolder, const QString &relativePath, WriteMode mode,
                    QString *error, bool privateFile)
{
    QStringList parts;
    if (!splitRelative(relativePath, parts, error))
        return false;
    if (parts.isEmpty())
        return setError(error, QStringLiteral("No file name is given in \"%1\".").arg(nativePath(relativePath)));
    const QString fileName = parts.takeLast();
    const QString fullPath = joined(baseFolder, QDir::fromNativeSeparators(relativePath));

    Descriptor folder = walkFolders(openBase(baseFolder, error), baseFolder, parts, FolderAccess::Shared, error);
    if (!folder.isValid())
        return false;
    Descriptor fd = openFileIn(folder.get(), fileName, nativePath(fullPath), mode, privateFile, error);
    if (!fd.isValid())
        return false;
    return attachToFile(file, std::move(fd), mode, fullPath, error);
}

Folder::~Folder()
{
    close();
}

bool Folder::open(const QString &baseFolder, const QString &relativePath, QString *error)
{
    close();
    QStringList parts;
    if (!splitRelative(relativePath, parts, error))
        return false;
    Descriptor folder = walkFolders(openBase(baseFolder, error), baseFolder, parts, FolderAccess::Shared, error);
    if (!folder.isValid())
        return false;
    m_fd = folder.release();
    m_path = parts.isEmpty() ? baseFolder : joined(baseFolder, parts.join(QLatin1Char('/')));
    return true;
}

void Folder::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool Folder::openForWriting(QFile &file, const QString &fileName, WriteMode mode, QString *error,
                            bool privateFile) const
{
    const QString fullPath = joined(m_path, fileName);
    if (!isOpen())
        return setError(error, QStringLiteral("Cannot open \"%1\" for writing: its folder is not open.").arg(nativePath(fullPath)));
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')))
        return setError(error, QStringLiteral("\"%1\" is not a file name.").arg(nativePath(fullPath)));
    Descriptor fd = openFileIn(m_fd, fileName, nativePath(fullPath), mode, privateFile, error);
    if (!fd.isValid())
        return false;
    return attachToFile(file, std::move(fd), mode, fullPath, error);
}

bool Folder::rename(const QString &from, const QString &to, QString *error) const
{
    const QString shown = nativePath(joined(m_path, to));
    if (!isOpen())
        return setError(error, QStringLiteral("Cannot replace \"%1\": its folder is not open.").arg(shown));
    for (const QString &name : {from, to}) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
            return setError(error, QStringLiteral("\"%1\" is not a file name.").arg(nativePath(joined(m_path, name))));
    }
    if (::renameat(m_fd, encoded(from).constData(), m_fd, encoded(to).constData()) != 0)
        return setError(error, QStringLiteral("Cannot replace \"%1\": %2.").arg(shown, errorText(errno)));
    return true;
}

bool Folder::remove(const QString &fileName) const
{
    if (!isOpen() || fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".")
        || fileName == QLatin1String(".."))
        return false;
    return ::unlinkat(m_fd, encoded(fileName).constData(), 0) == 0;
}

bool openForWriting(QFile &file, const QString &path, WriteMode mode, QString *error, bool privateFile)
{
    const QFileInfo info(path);
    return openForWriting(file, info.absolutePath(), info.fileName(), mode, error, privateFile);
}

bool openForWriting(QFile &file, const SecureFolder &folder, const QString &name, WriteMode mode, QString *error,
                    bool privateFile)
{
    const QString fullPath = joined(folder.path(), name);
    if (!folder.isOpen())
        return setError(error, QStringLiteral("Cannot open \"%1\" for writing: its folder is not open.").arg(nativePath(fullPath)));
    if (!isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a file name.").arg(nativePath(fullPath)));
    Descriptor fd = openFileIn(folder.descriptor(), name, nativePath(fullPath), mode, privateFile, error);
    if (!fd.isValid())
        return false;
    return attachToFile(file, std::move(fd), mode, fullPath, error);
}

bool openForReading(QFile &file, const SecureFolder &folder, const QString &name, QString *error)
{
    const QString fullPath = joined(folder.path(), name);
    if (!folder.isOpen())
        return setError(error, QStringLiteral("\"%1\" cannot be read: its folder is not open.").arg(nativePath(fullPath)));
    if (!isPlainName(name))
        return setError(error, QStringLiteral("\"%1\" is not a file name.").arg(nativePath(fullPath)));
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor fd(::openat(folder.descriptor(), encoded(name).constData(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.isValid())
        return setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(nativePath(fullPath), errorText(errno)));
    return attachForReading(file, std::move(fd), fullPath, error);
}

bool replaceContents(const SecureFolder &folder, const QString &name, const QString &replacementName,
                     const QByteArray &contents, QString *error)
{
    const QString shown = nativePath(joined(folder.path(), name));
    if (!folder.isOpen())
        return setError(error, QStringLiteral("Cannot write \"%1\": its folder is not open.").arg(shown));
    for (const QString &entryName : {name, replacementName}) {
        if (!isPlainName(entryName))
            return setError(error, QStringLiteral("\"%1\" is not a file name.").arg(entryName));
    }
    const int folderFd = folder.descriptor();
    const QByteArray target = encoded(name);
    const QByteArray temporaryName = encoded(replacementName);

    mode_t mode = 0666;
    struct stat existing {};
    if (::fstatat(folderFd, target.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 0777;

    // Made new: whatever stands at the replacement's name (a link among them) is not written through.
    Descriptor fd(::openat(folderFd, temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.isValid()) {
        const int openError = errno;
        setError(error, QStringLiteral("Cannot write \"%1\": %2.").arg(shown, errorText(openError)));
        errno = openError;
        return false;
    }
    // An existing file keeps its mode; a new one gets the user's umask from openat.
    if (S_ISREG(existing.st_mode))
        ::fchmod(fd.get(), mode);

    const char *data = contents.constData();
    qint64 left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int writeError = written < 0 ? errno : ENOSPC;
            ::unlinkat(folderFd, temporaryName.constData(), 0);
            setError(error, QStringLiteral("Cannot write \"%1\": %2.").arg(shown, errorText(writeError)));
            errno = writeError; // for callers that tell a full disk from other failures
            return false;
        }
        data += written;
        left -= written;
    }
    if (::fsync(fd.get()) != 0 || ::renameat(folderFd, temporaryName.constData(), folderFd, target.constData()) != 0) {
        const int commitError = errno;
        ::unlinkat(folderFd, temporaryName.constData(), 0);
        setError(error, QStringLiteral("Cannot write \"%1\": %2.").arg(shown, errorText(commitError)));
        errno = commitError;
        return false;
    }
    return true;
}

bool isRegularFile(const QString &path, QString *error)
{
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(nativePath(path), errorText(errno)));
    return refuseIrregular(info, path, error);
}

bool openForReading(QFile &file, const QString &path, QString *error)
{
    if (!refuseUnencodable(path, error))
        return false;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor fd(::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)); // file-call(open): read-only: a file its caller names, refused unless it is a regular file
    if (!fd.isValid())
        return setError(error, QStringLiteral("\"%1\" cannot be read: %2.").arg(nativePath(path), errorText(errno)));
    return attachForReading(file, std::move(fd), path, error);
}

bool isOwnEntryOrMissing(const QString &path)
{
    struct stat info {};
    if (::lstat(encoded(path).constData(), &info) != 0)
        return true;
    return !S_ISLNK(info.st_mode) && info.st_uid == ::geteuid();
}

QString errorText(int errorNumber)
{
    return qt_error_string(errorNumber);
}

} // namespace SecureFile
} // namespace Platform
