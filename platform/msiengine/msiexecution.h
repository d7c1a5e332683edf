// The changes an engine call makes to drive C: and the registry as its actions run:
// removing the items of the products it replaces or removes, laying the package's files
// from its cabinets, its shortcut records and its registry values. Every change is written
// to the call's undo journal first, so that a call that fails, is cancelled or is killed
// before it commits is taken back and leaves the machine as it was. A file that stands
// where the package lays one is replaced only when a record of the products this call
// reinstalls or replaces names it: a file no record names is the user's, one that another
// installed product's record names is that product's; both are kept, with a warning.
#pragma once

#include "platform/msiengine/msibackgroundmoves.h"
#include "platform/msiengine/msifilechanges.h"
#include "platform/msiengine/msiinstallplan.h"
#include "platform/msiengine/msiproductrecord.h"
#include "platform/msiengine/msiregistrychanges.h"
#include "platform/windowsname.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace Platform {

class MsiPackage;

class MsiExecution
{
public:
    // Reports ticks of progress; false when the call was cancelled meanwhile.
    using Progress = std::function<bool(int ticks)>;

    // `package` and `plan` may be null: a removal lays nothing. Warnings go to `warn`.
    MsiExecution(const MsiPackage *package, const MsiInstallPlan *plan, MsiUndoJournal *journal,
                 const MsiFileChanges::Warn &warn);

    // The products whose items go; `keep` holds the records of products that stay
    // installed, whose files, values and folders are left in place.
    void setRemovals(const QList<MsiProductRecord> &removed, const QList<MsiProductRecord> &keep);
    // The record of the product this call reinstalls: its files may be replaced.
    void setReinstalled(const MsiProductRecord &installed);

    // Hands each file the call replaces or removes (Windows paths; a file may or may not
    // stand there) to `file`, one at a time.
    void forEachFileReplacedOrRemoved(const std::function<void(const QString &windowsPath)> &file) const;
    // Bytes of the files the call lays; its progress ticks in InstallFiles.
    qint64 bytesToLay() const;

    // Each returns ERROR_SUCCESS, or ERROR_INSTALL_FAILURE (the reason in `error`) or
    // ERROR_INSTALL_USEREXIT (cancelled through the progress answer).
    UINT removeFiles(QString *error);
    UINT removeRegistryValues(QString *error);
    UINT removeFolders(QString *error);
    UINT installFiles(const Progress &progress, QString *error);
    UINT createShortcuts(QString *error);
    UINT writeRegistryValues(QString *error);

    // Whether every folder the call worked in is still the one its path leads to; when one
    // was moved away or replaced meanwhile, false with the reason in `error`.
    bool foldersInPlace(QString *error) const;
    // The folders the call worked in, held: its rollback goes through them.
    MsiHeldFolders *heldFolders() { return m_files.heldFolders(); }

    // What the call laid, for the product record.
    MsiLaidItems laid() const;

    // The text of a shortcut record.
    static QByteArray shortcutRecord(const MsiPlannedShortcut &shortcut);

private:
    // The other products' recorded items, and those of the products this call replaces,
    // keyed as Windows compares names: looked up once per file, not searched.
    void index();
    bool isKept(const QString &windowsPath) const;
    bool isKept(const MsiRegistryItem &item) const;
    // Whether the file or shortcut may go to its place; false when it is left there (and
    // `shared` when another product's record names what stands there).
    bool mayReplace(const QString &windowsPath, SecureFolder::Entry entry, bool *shared);
    // Makes the folder of a file or shortcut and lays it; false only on a failure (1310).
    // Makes the folder of a file; the folders made are added to what the call laid.
    // `files` (all going into that folder) are noted with it when it is made (see makeFolder).
    MsiFileChanges::Outcome makeFolderOf(const QString &windowsPath, QString *error,
                                         QList<MsiFileChanges::Laying> *files = nullptr);
    // Waits for the oldest `batches` (-1: all) on the mover's thread and takes their
    // results: false, with the reason in `error`, when a file could not be laid.
    bool collectMoves(const SecureFolder &staging, QString *error, int batches = -1);
    bool collectOldestMoves(const SecureFolder &staging, QString *error);
    // How laying one file went: a file laid is added to what the call laid; Occupied is
    // decided on again (layOnSomethingNew); false, with the reason in `error`, on a failure.
    bool takeLaid(MsiFileChanges::Laying *laying, MsiFileChanges::Outcome laid, QString reason,
                  const SecureFolder &staging, QString *error);
    // A batch's file whose empty place was taken meanwhile: false when it stays unlaid
    // (what stands there is kept), true when `laid` says how laying it went.
    bool layOnSomethingNew(MsiFileChanges::Laying *laying, const SecureFolder &staging, MsiFileChanges::Outcome *laid,
                           QString *error);
    void addLaidFolder(const QString &windowsFolder);
    void addLaidFile(const MsiFileChanges::Laying &laying);
    bool layItem(const QString &windowsPath, const std::function<MsiFileChanges::Outcome(QString *)> &write,
                 QStringList *laidList, QString *error);
    // Lays decoded files of one folder: their steps go to the journal in one write before
    // any of them is moved. False on a failure (the reason in `error`) or when the progress
    // answer cancels the call (`cancelled`).
    bool layBatch(QList<MsiFileChanges::Laying> &batch, const QList<qint64> &sizes, const SecureFolder &staging,
                  const Progress &progress, bool *cancelled, QString *error);

    const MsiPackage *m_package;
    const MsiInstallPlan *m_plan;
    QList<MsiProductRecord> m_removed;
    QList<MsiProductRecord> m_keep;
    QList<MsiProductRecord> m_reinstalled;
    MsiFileChanges::Warn m_warn;
    MsiFileChanges m_files;
    MsiRegistryChanges m_registry;
    MsiLaidItems m_laid;
    QVector<int> m_laidPlanned; // files of the plan laid, by index: a path is made only for the record
    // Keyed as Windows compares names, sharing the records' own paths.
    QHash<WindowsNameKey, int> m_keptFiles; // a file or shortcut of a product that stays -> its index in m_keep
    QSet<WindowsNameKey> m_keptPaths;       // every file, shortcut and folder of the products that stay
    QSet<WindowsNameKey> m_replaceable;     // files and shortcuts of the products reinstalled or removed
    QSet<WindowsNameKey> m_laidFolders;     // m_laid.folders
    // Last, so that it is done before anything it works for goes.
    MsiBackgroundMoves m_moves;
    QList<QList<MsiFileChanges::Laying>> m_moving; // what m_moves is laying, by batch in its order
};

} // namespace Platform
