// A folder reached from a base folder one name at a time without following a link at any
// of them, and kept open: every change made through it (removing, renaming, making an
// entry) is made relative to the folder that was walked, so a folder swapped for a link
// meanwhile leads nowhere outside. A link met on the way is never followed; the walk stops
// there and says so, and the caller decides what to leave.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Platform {

class SecureFolder
{
public:
    enum class Walk {
        Opened,    // the whole path was walked
        Missing,   // a folder on the way does not exist
        Link,      // a link stands at a folder on the way
        NotFolder, // something else than a folder stands there (a file, a FIFO)
        Failed     // the system refused (the reason is in the error)
    };
    enum class Entry { Missing, File, Folder, Link, Other };
    // What makes a folder or file itself, whatever path leads to it.
    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity &other) const { return device == other.device && inode == other.inode; }
        bool operator!=(const Identity &other) const { return !(*this == other); }
    };
    // What an entry is, with the size and permission bits of a plain file (-1 otherwise).
    struct Details
    {
        Entry entry = Entry::Missing;
        qint64 size = -1;
        int mode = -1;
        Identity identity; // of whatever stands there (a link's own)
        bool ownedByUser = false; // the entry (a link itself) belongs to this process's user
    };
    enum class Move { Moved, Occupied, Failed };

    // Called before a missing folder is made, with its path relative to the base folder;
    // false (with the reason) stops the walk, as Failed.
    using BeforeMake = std::function<bool(const QString &relativePath, QString *error)>;

    SecureFolder() = default;
    ~SecureFolder();
    SecureFolder(SecureFolder &&other) noexcept;
    SecureFolder &operator=(SecureFolder &&other) noexcept;
    SecureFolder(const SecureFolder &) = delete;
    SecureFolder &operator=(const SecureFolder &) = delete;

    // Walks `relativePath` below `baseFolder` (taken as the caller names it), making
    // nothing. When the walk stops early, stoppedAt() names the component's relative path.
    Walk open(const QString &baseFolder, const QString &relativePath, QString *error);
    // The same, making the folders that are missing (a link is still never followed nor
    // removed). `beforeMake` is asked first for each.
    Walk make(const QString &baseFolder, const QString &relativePath, const BeforeMake &beforeMake, QString *error);
    // The same two, from a folder already walked and held: nothing is looked up by path.
    Walk openIn(const SecureFolder &base, const QString &relativePath, QString *error);
    Walk makeIn(const SecureFolder &base, const QString &relativePath, const BeforeMake &beforeMake, QString *error);
    // makeIn() of one name that cannot be there yet (its folder was just made): made
    // without looking first.
    Walk makeNewIn(const SecureFolder &base, const QString &name, const BeforeMake &beforeMake, QString *error);

    bool isOpen() const { return m_fd >= 0; }
    // A second holder of the same open folder (a descriptor of its own), for another
    // thread; not open when the system refuses one.
    SecureFolder duplicate() const;
    // The open folder's descriptor, for calls relative to it; owned by this object.
    int descriptor() const { return m_fd; }
    QString path() const { return m_path; }
    QString stoppedAt() const { return m_stoppedAt; }

    // What stands at `name` in this folder; a link is a link, never what it points to.
    Entry entry(const QString &name) const;
    Details details(const QString &name) const;
    // The open folder's identity, and that of the entry at `name` (a link's own); nullopt
    // when it cannot be asked or nothing is there.
    std::optional<Identity> identity() const;
    std::optional<Identity> identityOf(const QString &name) const;
    // Bytes this process may still write on the folder's file system; -1 when unknown.
    qint64 freeBytes() const;
    // "/proc/self/fd/N": a path that names this open folder, whatever stands at its own path
    // later, for a library that only takes paths. Valid while this object holds the folder.
    QString descriptorPath() const;
    // Removes everything in this folder, folders below it included, one entry at a time
    // through their opened folders: a link inside is removed itself, never followed.
    bool removeContents(QString *error) const;
    // Removes the entry at `name` (a file, a link itself, a FIFO; never a folder).
    bool removeEntry(const QString &name, QString *error) const;
    // Removes the folder at `name` when it is empty.
    bool removeFolder(const QString &name, QString *error) const;
    bool makeFolder(const QString &name, QString *error) const;
    // Moves the entry at `name` (whatever it is) to `targetName` in `target`, replacing a
    // file or link there; both folders must be on one file system.
    bool moveEntry(const QString &name, const SecureFolder &target, const QString &targetName, QString *error) const;
    // The same to a place that must be empty: Occupied, with nothing moved, when anything
    // stands at `targetName` by the time of the move.
    Move moveToEmptyPlace(const QString &name, const SecureFolder &target, const QString &targetName,
                          QString *error) const;
    // Sets the mode of the plain file at `name` (never through a link).
    bool setMode(const QString &name, unsigned mode, QString *error) const;
    // The permission bits of the plain file at `name`; -1 for anything else.
    int mode(const QString &name) const;
    // The names in this folder.
    QStringList entries() const;
    // Writes `contents` to a new file at `name` (which must not exist yet), with `mode`
    // (0: the user's umask decides).
    bool writeNewFile(const QString &name, const QByteArray &contents, unsigned mode, QString *error) const;
    // Opens a new file at `name` (which must not exist yet) for writing into `file`, for
    // contents too large to hold in memory; `file` is opened on the descriptor.
    bool openNewFile(QFile &file, const QString &name, QString *error) const;
    // The contents of the plain file at `name` (never through a link), or false.
    bool readFile(const QString &name, QByteArray *contents, QString *error) const;

private:
    Walk walk(int baseDescriptor, const QString &baseFolder, const QString &relativePath, const BeforeMake *beforeMake,
              QString *error);
    Walk walkFrom(int baseDescriptor, const QString &baseFolder, const QString &relativePath,
                  const BeforeMake *beforeMake, QString *error);
    QString shown(const QString &name) const;

    int m_fd = -1;
    QString m_path;
    QString m_stoppedAt;
};

} // namespace Platform
