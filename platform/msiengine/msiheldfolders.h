// The folders of drive C: one engine call works in, each walked once and then held open for
// the rest of the call: a folder is reached from the nearest folder already held, one name
// at a time without following a link, and every later change in it is made relative to the
// held folder, never again through its path. Only so many are open at once: one closed to
// make room is reached again from its open parent and must be the very folder walked, so its
// listing is kept. Names are matched as Windows matches them, from one listing of each folder
// per call. Before the call commits, each held folder is checked to be still the one its path
// leads to, so that a folder moved away meanwhile is noticed.
#pragma once

#include "platform/securefolder.h"
#include "platform/windowsname.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Platform {

class MsiHeldFolders
{
public:
    struct Folder
    {
        SecureFolder folder;
        QString key;      // in the call's map of held folders
        QString relative; // below the machine folder: "drive/Program Files (x86)/App"
        QString windows;  // "C:\Program Files (x86)\App"
        QString parentKey;
        QString name; // its name in the parent folder, as it stands on the drive
        SecureFolder::Identity identity;
        bool listed = false;
        bool made = false; // by this call
        int pins = 0; // moves queued on another thread use its descriptor: it stays open
        QSet<WindowsNameKey> names; // the names on the drive, found as Windows finds a name
    };
    // Called before a missing folder is made, with its path below the machine folder.
    using BeforeMake = SecureFolder::BeforeMake;

    MsiHeldFolders() = default;
    MsiHeldFolders(const MsiHeldFolders &) = delete;
    MsiHeldFolders &operator=(const MsiHeldFolders &) = delete;

    // The parts of a Windows path on drive C: ("." and ".." resolved by name, as Windows
    // does); false for any other path.
    static bool split(const QString &windowsPath, QStringList *parts);

    // The held folder of the parts (of split()), walked on first use; with `make`, the
    // folders that are missing are made, `beforeMake` asked first for each. When the walk
    // stops, `stoppedAt` is the Windows path where it did. The folder stays open until the
    // next call of open() for another folder.
    SecureFolder::Walk open(const QStringList &parts, bool make, const BeforeMake &beforeMake, Folder **folder,
                            QString *stoppedAt, QString *error);
    // The name on the drive of the entry `name` of the folder: an entry whose name Windows
    // takes for the same, or `name` itself (kept, as the caller is about to make it).
    // `seen`: whether the name was in the folder when it was listed, or asked for since.
    QString nameIn(Folder *folder, const QString &name, bool *seen = nullptr);
    // The name on the drive of the entry of the folder that Windows takes for `name`; empty
    // when the folder holds none. Asks, and keeps, nothing more than the folder's listing.
    QString existingName(Folder *folder, const QString &name);
    // The call removed the folder of the parts: it is no longer held.
    void forget(const QStringList &parts);
    // The machine folder's path, as this call found it (empty before the first open()).
    QString machineRoot() const { return m_machineRoot; }

    // Whether each held folder is still the one its path leads to; the first that is not
    // (its Windows path) in `moved`.
    bool inPlace(QString *moved) const;

    // For taking the call's changes back, the folder at a path below the machine folder as
    // the call's journal names it ("drive/Program Files (x86)/App"): one the call holds is
    // the very folder it walked, wherever that stands now, never what took its place; only
    // below the last held folder is a name walked. A held folder that cannot be reached
    // again is Failed, not Missing: it was moved, not removed.
    SecureFolder::Walk reach(const QString &relative, Folder **folder, QString *error);
    // The folder at such a path when the call holds it, else nullptr.
    const Folder *heldAt(const QString &relative) const;
    // Whether such a path is on the drive, with the parts of its Windows path.
    static bool partsOf(const QString &relative, QStringList *parts);

private:
    SecureFolder::Walk openRoot(QString *error);
    // Reads the folder's names once.
    void list(Folder *folder);
    SecureFolder::Walk reopen(Folder *folder, const SecureFolder &parent, QString *stoppedAt, QString *error);
    void closeAllBut(const QSet<QString> &chain);
    static QString shownPath(const Folder &folder);
    static QString keyOf(const QStringList &parts, int count);

    QString m_machineRoot;
    std::unique_ptr<SecureFolder> m_root;
    SecureFolder::Identity m_rootIdentity;
    QHash<QString, std::shared_ptr<Folder>> m_folders; // key: WindowsName::key of "a\b\c"; "" is C:\ itself
    std::vector<Folder *> m_open; // the folders of m_folders whose descriptor is open
};

} // namespace Platform
