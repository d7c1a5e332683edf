// Files and folders an engine call lays or removes on drive C:. Each folder is walked once
// per call from the machine folder, one name at a time without following a link, and held
// open (MsiHeldFolders): every change is made relative to the held folder. A link (or a
// file) standing at a folder on the way is never followed: the item is left and a warning
// names it and why. Each change is written to the call's undo journal before it is made;
// what a change replaces or removes is set aside in the journal by rename, so that the
// call, or the next one after a kill, can take it back.
#pragma once

#include "platform/msiengine/msiheldfolders.h"
#include "platform/securefolder.h"
#include "platform/windowspath.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Platform {

class MsiUndoJournal;

class MsiFileChanges
{
public:
    using Warn = std::function<void(const QString &text)>;
    // Occupied: finish() only; something came to a place that was empty, and nothing moved.
    enum class Outcome { Done, Left, Failed, Occupied };
    struct Laying;

    MsiFileChanges(MsiUndoJournal *journal, Warn warn);

    // Makes the folder and those above it that are missing; appends the ones made
    // (Windows paths, outermost first) to `made`. Left, with the reason in `error`, when
    // a link stands at a folder on the way: nothing is made past it.
    // When `files` are given (all going into that folder) and the folder itself is made, the
    // steps of the files, whose places cannot hold anything yet, are written to the journal
    // with the folder's own in one write, and each of them is `noted`.
    Outcome makeFolder(const QString &windowsFolder, QStringList *made, QString *error,
                       QList<Laying> *files = nullptr);
    // What stands at a file's place; Missing also when the way to it is not plain folders.
    SecureFolder::Entry entryAt(const QString &windowsPath);
    // Writes the file, replacing what stands there (its folder must exist). A program
    // (".exe") gets the execute bits, as an extracted one does.
    Outcome write(const QString &windowsPath, const QByteArray &data, QString *error);
    // Laying staged files in a batch: each is looked at first (prepare), the steps of all
    // of them are written to the journal at once (noteBatch), then each staged regular file
    // (in the held staging folder, on the machine folder's file system) is moved over its
    // place by rename (finish), as write() does with its data.
    struct Laying
    {
        QString windowsPath;
        QString fileName; // its name in its folder, when known apart (shared, not made again)
        int planned = -1; // its index among the plan's files, when it is one of them
        QString stagedName;
        int stagedMode = -1;
        std::optional<SecureFolder::Identity> staged; // the staged file itself, when known
        MsiHeldFolders::Folder *folder = nullptr; // when set (and open), prepare() takes it as the file's
        QString name;     // at its place, as it stands on the drive
        QString relative; // below the machine folder
        SecureFolder::Details existing;
        QString saved; // where what stands at the place is set aside; empty: nothing stands there
        bool noted = false;    // its step is in the journal already (with its new folder's)
        QString notedRelative; // as it was noted
    };
    // Done when the file can go to its place; Left (with a warning) or Failed as lay() says.
    // A name the folder did not hold when the call listed it is not looked at again unless
    // `look`: the move to it then fails (Occupied) if anything came there since.
    Outcome prepare(Laying *laying, QString *error, bool look = false);
    // Skips the files `noted` already.
    bool noteBatch(const QList<Laying> &batch, QString *error);
    // Lays a prepared and noted file; on failure the staged file stays as it is.
    Outcome finish(const Laying &laying, const SecureFolder &staging, QString *error);
    // Removes what stands at the file's place: a file, or a link or FIFO itself. A folder
    // there, or anything below a link, is left with a warning. A missing file is no error.
    Outcome remove(const QString &windowsPath, QString *error);
    // Removes the folder when nothing is in it. A link at its place is removed itself when
    // the folder is the product's own; at a standard folder (a redirected Desktop) it stays.
    Outcome removeFolderIfEmpty(const QString &windowsFolder, QString *error);

    // Whether every folder this call holds is still the one its path leads to; otherwise
    // the first that is not (its Windows path) in `moved`.
    bool foldersInPlace(QString *moved) const;
    // The folders this call holds, for taking its changes back through them.
    MsiHeldFolders *heldFolders() { return &m_held; }

    // The local path of a Windows path on drive C:; empty for any other path.
    // `names`, when given, keeps the folders' names between calls (see WindowsPathNames).
    static QString localPath(const QString &windowsPath, WindowsPathNames *names = nullptr);

    // After a file came to its place: a replaced file keeps its mode, a program gets the
    // execute bits. Touches only the folder it is given (any thread may call it).
    static bool settleMode(const SecureFolder &folder, const QString &name, int existingMode, int laidMode,
                           const QString &windowsPath, QString *error);
    // Why a file could not be laid when its place was taken again after it was looked at.
    static QString appearedWhileLaying(const QString &windowsPath);

private:
    // A file's place: its held folder and its name there.
    struct Place
    {
        MsiHeldFolders::Folder *folder = nullptr;
        QString name;
        QString relative; // below the machine folder
        bool seen = false; // the name was in the folder, or asked for before
    };

    static bool isStandardFolder(const QString &windowsFolder);
    SecureFolder::Walk placeOf(const QString &windowsPath, Place *place, QString *stoppedAt, QString *error);
    // The same for the file `name` (a plain name) known to be in `folder`.
    SecureFolder::Walk placeIn(MsiHeldFolders::Folder *folder, const QString &name, Place *place);
    Outcome place(const QString &windowsPath, const SecureFolder &source, const QString &sourceName, int sourceMode,
                  QString *error);
    // Moves the file over its place and gives it its mode (the step is in the journal).
    Outcome settle(const QString &windowsPath, const Place &at, const SecureFolder::Details &existing,
                   const QString &saved, const SecureFolder &source, const QString &sourceName, int sourceMode,
                   QString *error);
    bool setAside(const SecureFolder &folder, const QString &name, const QString &relative, QString *error);
    static QString walkReason(SecureFolder::Walk walk, const QString &stoppedAt, const QString &error);

    MsiUndoJournal *m_journal;
    Warn m_warn;
    MsiHeldFolders m_held;
};

} // namespace Platform
