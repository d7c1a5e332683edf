#include "platform/msiengine/msiexecution.h"

#include "platform/msi.h"
#include "platform/msiengine/msicabinet.h"
#include "platform/msiengine/msienginelog.h"
#include "platform/msiengine/msipackage.h"
#include "platform/msiengine/msistagingfolder.h"
#include "platform/systemerror.h"
#include "platform/windowsname.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <deque>

namespace Platform {

namespace {

QString cabinetError(const QString &cabinet, const QString &reason)
{
    return QStringLiteral("Error 1335. The cabinet file '%1' required for this installation is corrupt and "
                          "cannot be used: %2.")
        .arg(cabinet.startsWith(QLatin1Char('#')) ? cabinet.mid(1) : cabinet, reason);
}

// The message names the Windows path and Windows' reason only; the local detail behind it
// (the machine folder's paths, the system's own words) goes to the debug log.
QString writeError(const QString &windowsPath, const QString &detail)
{
    QString reason = SystemError::shownReason(detail);
    if (reason != detail)
        qCDebug(lcMsiEngine).noquote() << "Writing" << windowsPath << "failed:" << detail;
    if (reason.isEmpty())
        reason = QStringLiteral("Verify that you have access to that directory.");
    return QStringLiteral("Error 1310. Error writing to file: %1. %2").arg(windowsPath, reason);
}

QString parentFolder(const QString &windowsPath)
{
    return windowsPath.left(windowsPath.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Decoded files laid together, at most: their journal lines are one write.
const int BatchSize = 256;
// Decoded files waiting in the staging folder to be laid with others of their folder, at
// most: a cabinet that goes round this many folders or more has batches of one file.
const int MaxWaitingFiles = 32768;

// A decoded file waiting in the staging folder: as little as says which it is, for up to
// MaxWaitingFiles of them (its path and what laying it needs are made when it is laid).
struct WaitingFile
{
    int entry = -1; // its index in the cabinet's wanted list (MsiCabinet::stagedName)
    int stagedMode = -1;
    SecureFolder::Identity staged;
};

// Decoded files of one folder waiting to be laid together.
struct WaitingBatch
{
    QString folder; // as the plan names it
    QVector<WaitingFile> files;
};
// Batches on the mover's thread, at most: each keeps its folder open and its files' steps.
const int MaxQueuedBatches = 32;
const int MaxQueuedFiles = 2048;

} // namespace

MsiExecution::MsiExecution(const MsiPackage *package, const MsiInstallPlan *plan, MsiUndoJournal *journal,
                           const MsiFileChanges::Warn &warn)
    : m_package(package)
    , m_plan(plan)
    , m_warn(warn)
    , m_files(journal, warn)
    , m_registry(journal)
{
}

void MsiExecution::setReinstalled(const MsiProductRecord &installed)
{
    m_reinstalled = {installed};
    index();
}

void MsiExecution::index()
{
    m_keptFiles.clear();
    m_keptPaths.clear();
    m_replaceable.clear();
    for (int i = 0; i < m_keep.size(); ++i) {
        const MsiLaidItems &laid = m_keep.at(i).laid;
        for (const QStringList *list : {&laid.files, &laid.shortcuts}) {
            for (const QString &path : *list) {
                const WindowsNameKey key{path};
                if (!m_keptFiles.contains(key))
                    m_keptFiles.insert(key, i);
                m_keptPaths.insert(key);
            }
        }
        for (const QString &folder : laid.folders)
            m_keptPaths.insert(WindowsNameKey{folder});
    }
    for (const QList<MsiProductRecord> *products : {&m_reinstalled, &m_removed}) {
        for (const MsiProductRecord &product : *products) {
            for (const QStringList *list : {&product.laid.files, &product.laid.shortcuts}) {
                for (const QString &path : *list)
                    m_replaceable.insert(WindowsNameKey{path});
            }
        }
    }
}

bool MsiExecution::mayReplace(const QString &windowsPath, SecureFolder::Entry entry, bool *shared)
{
    *shared = false;
    // A folder at the place is no one's file: laying fails there with the reason.
    if (entry == SecureFolder::Entry::Missing || entry == SecureFolder::Entry::Folder)
        return true;
    const WindowsNameKey key{windowsPath};
    if (m_replaceable.contains(key))
        return true;
    const auto kept = m_keptFiles.constFind(key);
    if (kept != m_keptFiles.constEnd()) {
        const MsiProductRecord *owner = &m_keep.at(*kept);
        *shared = true;
        m_warn(QStringLiteral("The file \"%1\" was not replaced: the installed product %2 (%3) holds it.")
                   .arg(windowsPath, owner->name, owner->productCode));
        return false;
    }
    m_warn(QStringLiteral("The file \"%1\" was not replaced: no installed product holds it, so it is the user's own "
                          "and is kept.")
               .arg(windowsPath));
    return false;
}

bool MsiExecution::layItem(const QString &windowsPath,
                           const std::function<MsiFileChanges::Outcome(QString *)> &write, QStringList *laidList,
                           QString *error)
{
    QString reason;
    const MsiFileChanges::Outcome folder = makeFolderOf(windowsPath, &reason);
    if (folder == MsiFileChanges::Outcome::Left) {
        m_warn(QStringLiteral("The file \"%1\" was not laid: %2.").arg(windowsPath, reason));
        return true;
    }
    bool shared = false;
    if (folder == MsiFileChanges::Outcome::Done && !mayReplace(windowsPath, m_files.entryAt(windowsPath), &shared)) {
        // A file both products lay stays until the last of them goes.
        if (shared)
            laidList->append(windowsPath);
        return true;
    }
    const MsiFileChanges::Outcome laid = folder == MsiFileChanges::Outcome::Done ? write(&reason) : folder;
    if (laid == MsiFileChanges::Outcome::Failed) {
        *error = writeError(windowsPath, reason);
        return false;
    }
    if (laid == MsiFileChanges::Outcome::Done)
        laidList->append(windowsPath);
    return true;
}

void MsiExecution::addLaidFile(const MsiFileChanges::Laying &laying)
{
    if (laying.planned >= 0)
        m_laidPlanned.append(laying.planned);
    else
        m_laid.files.append(laying.windowsPath);
}

MsiLaidItems MsiExecution::laid() const
{
    MsiLaidItems laid = m_laid;
    laid.files.reserve(laid.files.size() + m_laidPlanned.size());
    for (const int index : m_laidPlanned)
        laid.files.append(m_plan->windowsPath(m_plan->files().at(index)));
    return laid;
}

void MsiExecution::addLaidFolder(const QString &windowsFolder)
{
    const WindowsNameKey key{windowsFolder};
    if (!m_laidFolders.contains(key)) {
        m_laidFolders.insert(key);
        m_laid.folders.append(windowsFolder);
    }
}

MsiFileChanges::Outcome MsiExecution::makeFolderOf(const QString &windowsPath, QString *error,
                                                   QList<MsiFileChanges::Laying> *files)
{
    QStringList made;
    const MsiFileChanges::Outcome outcome = m_files.makeFolder(parentFolder(windowsPath), &made, error, files);
    for (const QString &folder : qAsConst(made))
        addLaidFolder(folder);
    return outcome;
}

bool MsiExecution::layBatch(QList<MsiFileChanges::Laying> &batch, const QList<qint64> &sizes,
                            const SecureFolder &staging, const Progress &progress, bool *cancelled, QString *error)
{
    QList<MsiFileChanges::Laying> ready;
    QSet<QString> places;
    // The files of a batch share one folder: it is made (or found) once.
    QString folderReason;
    const MsiFileChanges::Outcome folder = makeFolderOf(batch.constFirst().windowsPath, &folderReason, &batch);
    for (MsiFileChanges::Laying &laying : batch) {
        // The plan lays one file per place; a second for the same place would be the same file.
        const QString place = WindowsName::key(laying.windowsPath);
        if (places.contains(place))
            continue;
        if (folder == MsiFileChanges::Outcome::Left) {
            m_warn(QStringLiteral("The file \"%1\" was not laid: %2.").arg(laying.windowsPath, folderReason));
            continue;
        }
        if (folder == MsiFileChanges::Outcome::Failed) {
            *error = writeError(laying.windowsPath, folderReason);
            return false;
        }
        // One look at the place says what stands there, for the decision and for the laying.
        // The files of the batch share the folder found for the first.
        QString reason;
        if (!ready.isEmpty())
            laying.folder = ready.constFirst().folder;
        const MsiFileChanges::Outcome prepared = m_files.prepare(&laying, &reason);
        if (prepared == MsiFileChanges::Outcome::Left)
            continue;
        bool shared = false;
        if (!mayReplace(laying.windowsPath, laying.existing.entry, &shared)) {
            // A file both products lay stays until the last of them goes.
            if (shared)
                addLaidFile(laying);
            continue;
        }
        if (prepared == MsiFileChanges::Outcome::Failed) {
            *error = writeError(laying.windowsPath, reason);
            return false;
        }
        places.insert(place);
        ready.append(laying);
    }
    QString reason;
    if (!ready.isEmpty() && !m_files.noteBatch(ready, &reason)) {
        *error = writeError(ready.constFirst().windowsPath, reason);
        return false;
    }
    // Files going to empty places are moved on the mover's thread while the next batch is
    // decoded; the others (something to set aside first) are laid here and now.
    QList<MsiFileChanges::Laying> moving;
    QList<MsiBackgroundMoves::Item> moves;
    for (MsiFileChanges::Laying &laying : ready) {
        if (laying.saved.isEmpty() && laying.staged) {
            moving.append(laying);
            moves.append(MsiBackgroundMoves::Item{laying.stagedName, laying.name, laying.windowsPath, laying.stagedMode});
            continue;
        }
        const MsiFileChanges::Outcome laid = m_files.finish(laying, staging, &reason);
        if (!takeLaid(&laying, laid, reason, staging, error))
            return false;
    }
    if (!moves.isEmpty()) {
        // The mover uses the held folder itself: it stays open until the batch is taken.
        MsiHeldFolders::Folder *target = moving.constFirst().folder;
        if (!m_moves.add(staging, target->folder, moves, &reason)) {
            *error = writeError(moving.constFirst().windowsPath, reason);
            return false;
        }
        ++target->pins;
        m_moving.append(moving);
        // Only so many wait at once; the mover is woken long before (at 8 batches or 128 files).
        while (m_moves.batches() > MaxQueuedBatches || m_moves.items() > MaxQueuedFiles) {
            if (!collectMoves(staging, error, 1))
                return false;
        }
    }
    for (const qint64 size : sizes) {
        if (!progress(int(size))) {
            *cancelled = true;
            return false;
        }
    }
    return true;
}

bool MsiExecution::collectMoves(const SecureFolder &staging, QString *error, int batches)
{
    for (; batches != 0 && m_moves.batches() > 0; --batches) {
        if (!collectOldestMoves(staging, error))
            return false;
    }
    return true;
}

bool MsiExecution::collectOldestMoves(const SecureFolder &staging, QString *error)
{
    const QList<MsiBackgroundMoves::Result> results = m_moves.takeOldest();
    const QList<MsiFileChanges::Laying> moving = m_moving.takeFirst();
    --moving.constFirst().folder->pins;
    for (int i = 0; i < results.size(); ++i) {
        MsiFileChanges::Laying laying = moving.at(i);
        const MsiBackgroundMoves::Result &result = results.at(i);
        const MsiFileChanges::Outcome laid = result.move == SecureFolder::Move::Moved      ? MsiFileChanges::Outcome::Done
                                             : result.move == SecureFolder::Move::Occupied ? MsiFileChanges::Outcome::Occupied
                                                                                           : MsiFileChanges::Outcome::Failed;
        if (!takeLaid(&laying, laid, result.error, staging, error))
            return false;
    }
    return true;
}

bool MsiExecution::takeLaid(MsiFileChanges::Laying *laying, MsiFileChanges::Outcome laid, QString reason,
                            const SecureFolder &staging, QString *error)
{
    if (laid == MsiFileChanges::Outcome::Occupied && !layOnSomethingNew(laying, staging, &laid, &reason))
        return true;
    if (laid != MsiFileChanges::Outcome::Done) {
        *error = writeError(laying->windowsPath, reason);
        return false;
    }
    addLaidFile(*laying);
    return true;
}

bool MsiExecution::layOnSomethingNew(MsiFileChanges::Laying *laying, const SecureFolder &staging,
                                     MsiFileChanges::Outcome *laid, QString *error)
{
    // Something came to the empty place since the folder was listed: it is decided on as
    // any file found at a place is, with a look at it this time.
    *laid = m_files.prepare(laying, error, true);
    if (*laid == MsiFileChanges::Outcome::Left)
        return false;
    bool shared = false;
    if (!mayReplace(laying->windowsPath, laying->existing.entry, &shared)) {
        if (shared)
            addLaidFile(*laying);
        return false;
    }
    if (*laid != MsiFileChanges::Outcome::Done)
        return true;
    if (!m_files.noteBatch({*laying}, error)) {
        *laid = MsiFileChanges::Outcome::Failed;
        return true;
    }
    *laid = m_files.finish(*laying, staging, error);
    if (*laid == MsiFileChanges::Outcome::Occupied) {
        *error = MsiFileChanges::appearedWhileLaying(laying->windowsPath);
        *laid = MsiFileChanges::Outcome::Failed;
    }
    return true;
}

void MsiExecution::setRemovals(const QList<MsiProductRecord> &removed, const QList<MsiProductRecord> &keep)
{
    m_removed = removed;
    m_keep = keep;
    index();
}

bool MsiExecution::isKept(const QString &windowsPath) const
{
    return m_keptPaths.contains(WindowsNameKey{windowsPath});
}

bool MsiExecution::foldersInPlace(QString *error) const
{
    QString moved;
    if (m_files.foldersInPlace(&moved))
        return true;
    *error = QStringLiteral("The folder \"%1\" was moved or replaced while the installation ran; its changes are "
                            "taken back.")
                 .arg(moved);
    return false;
}

bool MsiExecution::isKept(const MsiRegistryItem &item) const
{
    return std::any_of(m_keep.cbegin(), m_keep.cend(), [&item](const MsiProductRecord &product) {
        const auto same = [&item](const MsiRegistryItem &other) { return other.sameAs(item); };
        return std::any_of(product.laid.values.cbegin(), product.laid.values.cend(), same)
               || std::any_of(product.laid.keys.cbegin(), product.laid.keys.cend(), same);
    });
}

void MsiExecution::forEachFileReplacedOrRemoved(const std::function<void(const QString &windowsPath)> &file) const
{
    for (const MsiProductRecord &product : m_removed) {
        for (const QString &path : product.laid.files) {
            if (!isKept(path))
                file(path);
        }
    }
    if (m_plan) {
        for (const MsiPlannedFile &planned : m_plan->files())
            file(m_plan->windowsPath(planned));
    }
}

qint64 MsiExecution::bytesToLay() const
{
    return m_plan ? m_plan->totalBytes() : 0;
}

UINT MsiExecution::removeFiles(QString *error)
{
    for (const MsiProductRecord &product : m_removed) {
        for (const QStringList *list : {&product.laid.files, &product.laid.shortcuts}) {
            for (const QString &file : *list) {
                if (!isKept(file) && m_files.remove(file, error) == MsiFileChanges::Outcome::Failed)
                    return ERROR_INSTALL_FAILURE;
            }
        }
    }
    return ERROR_SUCCESS;
}

UINT MsiExecution::removeRegistryValues(QString *error)
{
    QList<MsiRegistryItem> keys;
    const auto addKey = [&keys](const MsiRegistryItem &key) {
        if (std::none_of(keys.cbegin(), keys.cend(), [&key](const MsiRegistryItem &known) { return known.sameAs(key); }))
            keys.append(key);
    };
    for (const MsiProductRecord &product : m_removed) {
        for (const MsiRegistryItem &value : product.laid.values) {
            if (!isKept(value) && !m_registry.removeValue(value, error))
                return ERROR_INSTALL_FAILURE;
            // The value's key and those above it, below the first level ("Software"),
            // go when they are left empty.
            QStringList parts = value.key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            for (; parts.size() >= 2; parts.removeLast())
                addKey(MsiRegistryItem{value.root, value.view64, parts.join(QLatin1Char('\\')), QString()});
        }
        for (const MsiRegistryItem &key : product.laid.keys)
            addKey(key);
    }
    // Innermost first; a key that still holds something stays.
    std::sort(keys.begin(), keys.end(), [](const MsiRegistryItem &left, const MsiRegistryItem &right) {
        return left.key.size() > right.key.size();
    });
    for (const MsiRegistryItem &key : qAsConst(keys)) {
        if (!m_registry.removeKeyIfEmpty(key, error))
            return ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
}

UINT MsiExecution::removeFolders(QString *error)
{
    // Innermost first; a folder that holds anything (a file the user added, another
    // product's files) stays, and so do the folders above it.
    QStringList folders;
    QSet<QString> listed;
    for (const MsiProductRecord &product : m_removed) {
        for (const QString &folder : product.laid.folders) {
            const QString key = WindowsName::key(folder);
            if (!listed.contains(key)) {
                listed.insert(key);
                folders.append(folder);
            }
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const QString &left, const QString &right) { return left.size() > right.size(); });
    for (const QString &folder : qAsConst(folders)) {
        if (!isKept(folder) && m_files.removeFolderIfEmpty(folder, error) == MsiFileChanges::Outcome::Failed)
            return ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
}

UINT MsiExecution::installFiles(const Progress &progress, QString *error)
{
    if (!m_plan || !m_package)
        return ERROR_SUCCESS;
    // The package's own folders are the product's, to be removed with it once empty.
    for (const QString &folder : m_plan->folders())
        addLaidFolder(folder);
    // Each cabinet is decoded once, its entries laid as they come out of it.
    const QVector<MsiPlannedFile> &planned = m_plan->files();
    QStringList cabinets;
    QHash<QString, QVector<int>> filesOfCabinet; // the plan's files by cabinet, as indexes
    for (int index = 0; index < planned.size(); ++index) {
        auto found = filesOfCabinet.find(planned.at(index).cabinet);
        if (found == filesOfCabinet.end()) {
            cabinets.append(planned.at(index).cabinet);
            found = filesOfCabinet.insert(planned.at(index).cabinet, {});
        }
        found->append(index);
    }
    if (cabinets.isEmpty())
        return ERROR_SUCCESS;
    MsiStagingFolder staging;
    QString reason;
    if (!staging.make(&reason)) {
        *error = writeError(m_plan->windowsPath(m_plan->files().constFirst()), reason);
        return ERROR_INSTALL_FAILURE;
    }
    // However the call leaves, the mover is done before the staging folder goes.
    const auto stopMoves = qScopeGuard([this] {
        m_moves.stop();
        for (const QList<MsiFileChanges::Laying> &moving : qAsConst(m_moving))
            --moving.constFirst().folder->pins;
        m_moving.clear();
    });
    for (const QString &cabinetName : qAsConst(cabinets)) {
        // The cabinet's entries in the order of `ofCabinet`, the plan's files they are.
        const QVector<int> ofCabinet = filesOfCabinet.take(cabinetName);
        QVector<MsiCabinet::Wanted> wanted;
        wanted.reserve(ofCabinet.size());
        for (const int index : ofCabinet)
            wanted.append({m_plan->cabinetKey(planned.at(index)), planned.at(index).size});
        const auto plannedOf = [&](int entry) { return entry < 0 ? nullptr : &planned.at(ofCabinet.at(entry)); };
        bool cancelled = false;
        // The decoded entries wait in the staging folder, by the folder they go to, and the
        // entries of one folder are laid together: a cabinet that goes round its folders
        // costs as few folder walks and journal writes as one that lists them in turn.
        // The plan names one folder with one string: a case variant only starts a batch.
        std::deque<WaitingBatch> waiting; // in the order their first entries came
        QHash<QString, WaitingBatch *> waitingFor;
        int waitingFiles = 0;
        const auto layWaiting = [&](WaitingBatch &batch) {
            if (waitingFor.value(batch.folder) == &batch)
                waitingFor.remove(batch.folder);
            waitingFiles -= batch.files.size();
            QList<MsiFileChanges::Laying> layings;
            QList<qint64> sizes;
            for (const WaitingFile &waitingFile : qAsConst(batch.files)) {
                const MsiPlannedFile &file = *plannedOf(waitingFile.entry);
                MsiFileChanges::Laying laying;
                laying.windowsPath = m_plan->windowsPath(file);
                laying.fileName = file.name;
                laying.planned = ofCabinet.at(waitingFile.entry);
                laying.stagedName = MsiCabinet::stagedName(waitingFile.entry);
                laying.stagedMode = waitingFile.stagedMode;
                laying.staged = waitingFile.staged;
                layings.append(laying);
                sizes.append(file.size);
            }
            // A laid batch stays in `waiting` until the flush: it keeps no room for files.
            batch.files = QVector<WaitingFile>();
            return layings.isEmpty() || layBatch(layings, sizes, staging.folder(), progress, &cancelled, error);
        };
        const auto flush = [&] {
            for (; !waiting.empty(); waiting.pop_front()) {
                if (!layWaiting(waiting.front()))
                    return false;
            }
            return true;
        };
        const auto lay = [&](int entry, const SecureFolder::Details &staged) {
            const MsiPlannedFile &file = *plannedOf(entry);
            const QString &folder = m_plan->fileFolders().at(file.folder);
            WaitingBatch *batch = waitingFor.value(folder);
            if (!batch) {
                waiting.push_back(WaitingBatch{folder, {}});
                batch = &waiting.back();
                waitingFor.insert(folder, batch);
            }
            batch->files.append(WaitingFile{entry, staged.mode, staged.identity});
            ++waitingFiles;
            // A full batch goes at once; when too many entries wait, all of them go.
            if (batch->files.size() >= BatchSize && !layWaiting(*batch))
                return false;
            return waitingFiles < MaxWaitingFiles || flush();
        };
        MsiCabinet cabinet(std::move(wanted), staging.folder(), lay);
        bool extracted = false;
        if (cabinetName.startsWith(QLatin1Char('#'))) {
            // Read in place from the package: its records would hold the whole stream.
            extracted = m_package->readCabinet(
                cabinetName, [&cabinet](void *input) { return cabinet.extractStream(input); }, &reason);
            if (!extracted && cabinet.failure() == MsiCabinet::Failure::None) {
                *error = cabinetError(cabinetName, reason);
                return ERROR_INSTALL_FAILURE;
            }
        } else {
            const QString local = m_package->externalCabinet(cabinetName, &reason);
            if (local.isEmpty()) {
                *error = cabinetError(cabinetName, reason);
                return ERROR_INSTALL_FAILURE;
            }
            if (!QFileInfo::exists(local) && !QFileInfo(local).isSymLink()) {
                *error = QStringLiteral("Error 1311. Source file not found (cabinet): %1. Verify that the file exists "
                                        "and that you can access it.")
                             .arg(m_package->sourceFolder() + cabinetName);
                return ERROR_INSTALL_FAILURE;
            }
            extracted = cabinet.extractFile(local);
        }
        if (extracted && flush() && collectMoves(staging.folder(), error))
            continue;
        if (cancelled)
            return ERROR_INSTALL_USEREXIT;
        if (extracted)
            return ERROR_INSTALL_FAILURE; // laying the last files failed; the reason is in `error`
        const MsiPlannedFile *file = plannedOf(cabinet.failedEntry());
        switch (cabinet.failure()) {
        case MsiCabinet::Failure::Stopped:
            break; // the reason is already in `error`
        case MsiCabinet::Failure::Unreadable:
            *error = QStringLiteral("Error 1335. The cabinet file '%1' required for this installation cannot be "
                                    "read: %2")
                         .arg(cabinetName.startsWith(QLatin1Char('#')) ? cabinetName.mid(1) : cabinetName,
                              cabinet.reason());
            break;
        case MsiCabinet::Failure::NoSpace:
        case MsiCabinet::Failure::WriteFailed:
            if (file) {
                *error = writeError(m_plan->windowsPath(*file), cabinet.reason());
                break;
            }
            Q_FALLTHROUGH();
        case MsiCabinet::Failure::Missing:
        case MsiCabinet::Failure::WrongSize:
        case MsiCabinet::Failure::Damaged:
        case MsiCabinet::Failure::None:
            *error = cabinetError(cabinetName, cabinet.reason());
            break;
        }
        return ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
}

QByteArray MsiExecution::shortcutRecord(const MsiPlannedShortcut &shortcut)
{
    return QStringLiteral("[Shortcut]\r\nTarget=%1\r\nArguments=%2\r\nWorkingDirectory=%3\r\n")
        .arg(shortcut.target, shortcut.arguments, shortcut.workingFolder)
        .toUtf8();
}

UINT MsiExecution::createShortcuts(QString *error)
{
    if (!m_plan)
        return ERROR_SUCCESS;
    for (const MsiPlannedShortcut &shortcut : m_plan->shortcuts()) {
        const QByteArray record = shortcutRecord(shortcut);
        const auto write = [this, &shortcut, &record](QString *reason) {
            return m_files.write(shortcut.windowsPath, record, reason);
        };
        if (!layItem(shortcut.windowsPath, write, &m_laid.shortcuts, error))
            return ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
}

UINT MsiExecution::writeRegistryValues(QString *error)
{
    if (!m_plan)
        return ERROR_SUCCESS;
    for (const MsiPlannedValue &value : m_plan->values()) {
        QString reason;
        if (!m_registry.write(value, &m_laid.keys, &reason)) {
            *error = QStringLiteral("Error 1406. Could not write value %1 to key %2\\%3: %4.")
                         .arg(value.item.name, value.item.root, value.item.key, reason);
            return ERROR_INSTALL_FAILURE;
        }
        if (!value.keyOnly)
            m_laid.values.append(value.item);
    }
    return ERROR_SUCCESS;
}

} // namespace Platform
