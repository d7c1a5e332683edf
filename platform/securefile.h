// The file-creation calls every writer of the program goes through. The temporary folder
// may be shared with other local users, who can plant a link at a path before the program
// writes there: a file created or appended to is never reached through a link, folders are
// made and walked without following links, and a link standing where a file or folder of
// ours belongs is removed and replaced (or the call fails with the reason).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Platform {

class SecureFolder;

namespace SecureFile {

enum class WriteMode {
    Truncate, // write-only, starting empty
    Append,   // write-only, every write at the end
    AppendOwn, // as Append, but only to a file of ours: fails when anything else stands at the name
    Keep,     // read-write, contents kept (a partial download continued)
    New       // write-only, a file made by this call: fails when anything stands at the name
};

enum class FolderAccess {
    Shared,  // made with the default mode; an existing folder is taken as it is
    Private  // made with mode 0700; an existing one must be the user's own and is made 0700
};

// Makes `relativePath` below `baseFolder`, component by component, without following a
// link at any of them. `baseFolder` must exist; it is taken as the caller names it.
bool makeFolders(const QString &baseFolder, const QString &relativePath, FolderAccess access, QString *error);

// Makes a new folder of this user's own (mode 0700) in `baseFolder`, named `prefix` followed by
// characters nobody can guess in advance; its path goes to `path`.
bool makeUniqueFolder(const QString &baseFolder, const QString &prefix, QString *path, QString *error);

// Opens `baseFolder`/`relativePath` for writing into `file`, creating it with the user's
// umask (mode 0600 when `privateFile`). The folders on the way are made as by makeFolders
// with FolderAccess::Shared. An existing entry that is not a plain file of the user's own
// with a single name (a link, a FIFO, another user's file) is removed and replaced; with
// WriteMode::New any existing entry is left as it is and the call fails, and with
// WriteMode::AppendOwn any entry but a plain file of the user's own with a single name.
// `file` is opened on the descriptor: its fileName() is empty, so callers rename or
// remove the file by its path.
bool openForWriting(QFile &file, const QString &baseFolder, const QString &relativePath, WriteMode mode,
                    QString *error, bool privateFile = false);
// The same with the file's own folder as the base folder.
bool openForWriting(QFile &file, const QString &path, WriteMode mode, QString *error, bool privateFile = false);

// A folder made and walked as makeFolders does (FolderAccess::Shared), then kept open, so
// that many files are created in it without walking its path again each time. Files are
// created in the folder that was walked, even if its path is changed afterwards.
class Folder
{
public:
    Folder() = default;
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // Makes and opens `baseFolder`/`relativePath`; an open folder is closed first.
    bool open(const QString &baseFolder, const QString &relativePath, QString *error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The folder's path as it was opened.
    QString path() const { return m_path; }

    // As openForWriting, for the file `fileName` directly in this folder.
    bool openForWriting(QFile &file, const QString &fileName, WriteMode mode, QString *error,
                        bool privateFile = false) const;
    // Renames the entry `from` of this folder over `to` in the same folder, at once: a
    // process that holds the old `to` open keeps reading the old file.
    bool rename(const QString &from, const QString &to, QString *error) const;
    // Removes the entry `fileName` of this folder (a link itself, never its target).
    bool remove(const QString &fileName) const;

private:
    int m_fd = -1;
    QString m_path;
};

// As openForWriting, for the file `name` directly in the walked `folder`: nothing is looked
// up by the folder's path, so a folder swapped for a link meanwhile leads nowhere else.
bool openForWriting(QFile &file, const SecureFolder &folder, const QString &name, WriteMode mode, QString *error,
                    bool privateFile = false);
// Opens the plain file `name` of the walked `folder` read-only into `file`; a link at the
// name is never followed, and anything but a regular file is refused with the reason.
bool openForReading(QFile &file, const SecureFolder &folder, const QString &name, QString *error);

// Replaces the file `name` of the walked `folder` by `contents` at once: written to the new
// file `replacementName` beside it, synced, then renamed over it, so readers see the old or
// the new contents and a link at `name` is replaced, never written through. The file's mode
// is kept. Only one replacement of `name` may run at a time (its caller holds what
// serialises them), so the replacement's name is fixed and one left by a killed writer is
// known by it. On a failed write errno tells why (ENOSPC, EFBIG, ...).
bool replaceContents(const SecureFolder &folder, const QString &name, const QString &replacementName,
                     const QByteArray &contents, QString *error);

// True when `path` names a regular file (a link to one counts); a FIFO, device, socket or
// folder would block or mislead a reader and is refused with the reason in `error`.
bool isRegularFile(const QString &path, QString *error);

// Opens `path` read-only into `file` when it is a regular file (a link to one counts). The
// file is opened without blocking and then checked, so a FIFO, device, socket or folder
// put in its place is refused at once, with the reason in `error`, instead of waiting for
// a writer that never comes. `file` is opened on the descriptor: its fileName() is empty.
bool openForReading(QFile &file, const QString &path, QString *error);

// True when nothing stands at `path`, or an entry of this user's own that is not a link.
bool isOwnEntryOrMissing(const QString &path);
// The reason of an errno value in words.
QString errorText(int errorNumber);

} // namespace SecureFile
} // namespace Platform
