/*
 * Makes the file and folder changes of one engine call on drive C:, working through folders held
 * open by MsiHeldFolders. Each Windows path is split into names and walked from the machine
 * folder. Each change is recorded in the undo journal before it is made, under its path below the
 * machine folder ("drive/..."). Laying staged files goes prepare, then noteBatch, then finish
 * (which calls settle). write and place do the same for a single file. What a change replaces or
 * removes is renamed into the journal's saved folder rather than deleted, and settleMode then
 * gives the laid file its mode. A link or a non-folder on the way ends in Left, with a warning
 * through m_warn.
 */
#include "platform/msiengine/msifilechanges.h"

#include "platform/machinefolder.h"
#include "platform/msiengine/msiundojournal.h"
#include "platform/plainname.h"
#include "platform/program.h"
#include "platform/windowsname.h"
#include "platform/windowspath.h"

#include <QDir>
#include <QSet>

namespace Platform {

namespace {

// The path below the machine folder of a local path on the drive, or empty.
QString relativeToMachine(const QString &local)
{
    const QString root = MachineFolder::root();
    const QString prefix = root + QStringLiteral("/drive/");
    if (!local.startsWith(prefix))
        return QString();
    // Drops the root and its "/", and cleanPath folds any "..". So "<root>/drive/../x" becomes
    // "x", which the next check rejects.
    const QString relative = QDir::cleanPath(local.mid(root.size() + 1));
    if (relative != QLatin1String("drive") && !relative.startsWith(QLatin1String("drive/")))
        return QString();
    return relative;
}

// "drive/a/b" -> "C:\a\b"
QString windowsOf(const QString &relative)
{
    // Strips the five letters of "drive": "drive/a/b" becomes "/a/b", then "\a\b", then "C:\a\b".
    // "drive" alone gives "C:\".
    QString rest = relative.mid(int(qstrlen("drive")));
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("C:") + (rest.isEmpty() ? QStringLiteral("\\") : rest);
}

MsiUndoStep step(MsiUndoStep::Kind kind, const QString &path, const QString &saved = QString())
{
    MsiUndoStep undo;
    undo.kind = kind;
    undo.path = path;
    undo.saved = saved;
    return undo;
}

// The step that takes back a file the call makes where nothing stood: only that very file,
// when it is known, is removed again.
MsiUndoStep newEntryStep(const QString &relative, const std::optional<SecureFolder::Identity> &made)
{
    // made ties the step to that one staged file, when its identity is known.
    MsiUndoStep undo = step(MsiUndoStep::Kind::RemoveEntry, relative);
    undo.made = made;
    return undo;
}

// A file's name, after the last "\" of its Windows path.
QString fileNameOf(const QString &windowsPath)
{
    // A path with no backslash is returned whole.
    return windowsPath.section(QLatin1Char('\\'), -1);
}

QString withoutTrailingSeparators(QString path)
{
    // Strips every trailing backslash: "C:\A\\" becomes "C:\A", and "C:\" becomes "C:".
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

} // namespace

// Every change goes through the journal, so it must stay valid for the whole life of this object.
MsiFileChanges::MsiFileChanges(MsiUndoJournal *journal, Warn warn)
    : m_journal(journal)
    , m_warn(std::move(warn))
{
}

QString MsiFileChanges::localPath(const QString &windowsPath, WindowsPathNames *names)
{
    // The drive letter may be either case. "C:" without a backslash, or any other drive, gives an
    // empty result.
    const bool onDriveC = windowsPath.size() >= 3 && windowsPath.at(0).toUpper() == QLatin1Char('C')
                          && windowsPath.at(1) == QLatin1Char(':') && windowsPath.at(2) == QLatin1Char('\\');
    if (!onDriveC)
        return QString();
    const QString local = WindowsPath::toLocal(windowsPath, names);
    // A path that WindowsPath::toLocal takes outside the machine's drive folder also gives an
    // empty result.
    return relativeToMachine(local).isEmpty() ? QString() : local;
}

QString MsiFileChanges::walkReason(SecureFolder::Walk walk, const QString &stoppedAt, const QString &error)
{
    switch (walk) {
    case SecureFolder::Walk::Link:
        return QStringLiteral("\"%1\" is a link; it is not followed").arg(stoppedAt);
    case SecureFolder::Walk::NotFolder:
        return QStringLiteral("\"%1\" is not a folder").arg(stoppedAt);
    case SecureFolder::Walk::Missing:
        return QStringLiteral("the folder \"%1\" does not exist").arg(stoppedAt);
    // For other walk results, the error text of the walk is kept as it is.
    default:
        return error;
    }
}

SecureFolder::Walk MsiFileChanges::placeOf(const QString &windowsPath, Place *place, QString *stoppedAt,
                                           QString *error)
{
    QStringList parts;
    // An empty list is the drive root itself, which is no file's place.
    if (!MsiHeldFolders::split(windowsPath, &parts) || parts.isEmpty()) {
        *error = QStringLiteral("\"%1\" is not on drive C:").arg(windowsPath);
        return SecureFolder::Walk::Failed;
    }
    const QString name = parts.takeLast();
    // Missing folders are not made here; the walk reports Missing instead.
    const SecureFolder::Walk walk = m_held.open(parts, false, {}, &place->folder, stoppedAt, error);
    if (walk != SecureFolder::Walk::Opened)
        return walk;
    place->name = m_held.nameIn(place->folder, name, &place->seen);
    place->relative = place->folder->relative + QLatin1Char('/') + place->name;
    return walk;
}

// Does no walk and no check: the caller vouches that the folder is open and is the file's own.
SecureFolder::Walk MsiFileChanges::placeIn(MsiHeldFolders::Folder *folder, const QString &name, Place *place)
{
    place->folder = folder;
    place->name = m_held.nameIn(folder, name, &place->seen);
    place->relative = folder->relative + QLatin1Char('/') + place->name;
    return SecureFolder::Walk::Opened;
}

bool MsiFileChanges::setAside(const SecureFolder &folder, const QString &name, const QString &relative, QString *error)
{
    // The PutBack step is in the journal before the rename, so a call killed between the two still
    // finds the step. If the note fails, nothing is moved.
    const QString saved = m_journal->newSavedName();
    return m_journal->note(step(MsiUndoStep::Kind::PutBack, relative, saved), error)
           && folder.moveEntry(name, m_journal->savedFolder(), saved, error);
}

MsiFileChanges::Outcome MsiFileChanges::makeFolder(const QString &windowsFolder, QStringList *made, QString *error,
                                                   QList<Laying> *files)
{
    QStringList parts;
    if (!MsiHeldFolders::split(windowsFolder, &parts)) {
        *error = QStringLiteral("the folder \"%1\" is not on drive C:").arg(windowsFolder);
        return Outcome::Failed;
    }
    QStringList madeNow;
    const int depth = parts.size();
    // Passed to open() for the folders it makes. Each call notes the folder's RemoveFolder step,
    // and for the deepest folder the files' steps too, in a single journal write.
    const auto noteFirst = [this, &madeNow, files, depth](const QString &path, QString *noteError) {
        QList<MsiUndoStep> steps{step(MsiUndoStep::Kind::RemoveFolder, path)};
        // The folder the files go into ("drive/" and one name per level): nothing is in it yet.
        const bool forFiles = files && path.count(QLatin1Char('/')) == depth;
        if (forFiles) {
            QSet<QString> names;
            for (Laying &laying : *files) {
                const QString name = fileNameOf(laying.windowsPath);
                const QString key = WindowsName::key(name);
                // A second file whose WindowsName key repeats an earlier one, or a name that is
                // not plain, is skipped here. It keeps an empty notedRelative and is noted later
                // by noteBatch.
                if (names.contains(key) || !Platform::isPlainName(name))
                    continue;
                names.insert(key);
                laying.notedRelative = path + QLatin1Char('/') + name;
                steps.append(newEntryStep(laying.notedRelative, laying.staged));
            }
        }
        // On failure no file is marked noted, though notedRelative may already be set; prepare()
        // then notes them as usual.
        if (!m_journal->note(steps, noteError))
            return false;
        if (forFiles) {
            // Files are marked only after the write succeeds.
            for (Laying &laying : *files)
                laying.noted = !laying.notedRelative.isEmpty();
        }
        madeNow.append(path);
        return true;
    };
    MsiHeldFolders::Folder *folder = nullptr;
    QString stoppedAt;
    const SecureFolder::Walk walk = m_held.open(parts, true, noteFirst, &folder, &stoppedAt, error);
    // Folders made before the walk stopped are reported as well. Each is given a trailing "\" and
    // appended once, compared by WindowsName.
    for (const QString &path : qAsConst(madeNow)) {
        const QString windowsPath = windowsOf(path) + QLatin1Char('\\');
        if (!WindowsName::contains(*made, windowsPath))
            made->append(windowsPath);
    }
    // Example: "C:\A\B" where C:\A is a link gives Left, and its reason names the link.
    if (walk == SecureFolder::Walk::Opened)
        return Outcome::Done;
    *error = walkReason(walk, stoppedAt, *error);
    // A file where a folder belongs is an error, as a folder where a file belongs is.
    return walk == SecureFolder::Walk::Link ? Outcome::Left : Outcome::Failed;
}

SecureFolder::Entry MsiFileChanges::entryAt(const QString &windowsPath)
{
    Place at;
    QString stoppedAt;
    QString error;
    // Any walk that does not open, for any reason, reads as Missing; its error is dropped.
    if (placeOf(windowsPath, &at, &stoppedAt, &error) != SecureFolder::Walk::Opened)
        return SecureFolder::Entry::Missing;
    return at.folder->folder.entry(at.name);
}

MsiFileChanges::Outcome MsiFileChanges::place(const QString &windowsPath, const SecureFolder &source,
                                              const QString &sourceName, int sourceMode, QString *error)
{
    Laying laying;
    laying.windowsPath = windowsPath;
    // look is true because a lone file has no listing of its folder to go by.
    const Outcome prepared = prepare(&laying, error, true);
    if (prepared != Outcome::Done)
        return prepared;
    if (!noteBatch({laying}, error))
        return Outcome::Failed;
    Place at{laying.folder, laying.name, laying.relative};
    // Occupied means something came into an empty place since prepare looked. The staged source is
    // left where it was, and it is reported as a failure.
    const Outcome settled = settle(windowsPath, at, laying.existing, laying.saved, source, sourceName, sourceMode, error);
    if (settled != Outcome::Occupied)
        return settled;
    *error = appearedWhileLaying(windowsPath);
    return Outcome::Failed;
}

MsiFileChanges::Outcome MsiFileChanges::prepare(Laying *laying, QString *error, bool look)
{
    Place at;
    QString stoppedAt;
    // The folder the caller already found for it (that of the file before it), while open.
    const SecureFolder::Walk walk = laying->folder && laying->folder->folder.isOpen()
                                        ? placeIn(laying->folder,
                                                  laying->fileName.isEmpty() ? fileNameOf(laying->windowsPath)
                                                                             : laying->fileName,
                                                  &at)
                                        : placeOf(laying->windowsPath, &at, &stoppedAt, error);
    // When placeIn is taken it always returns Opened, so stoppedAt is only used after a real walk.
    if (walk == SecureFolder::Walk::Link) {
        m_warn(QStringLiteral("The file \"%1\" was not laid: %2.").arg(laying->windowsPath, walkReason(walk, stoppedAt, *error)));
        return Outcome::Left;
    }
    if (walk != SecureFolder::Walk::Opened) {
        *error = walkReason(walk, stoppedAt, *error);
        return Outcome::Failed;
    }
    laying->folder = at.folder;
    laying->name = at.name;
    laying->relative = at.relative;
    // A name the listing of the folder did not hold is empty unless someone laid a file
    // there since; the move to it refuses to replace one, so that look is spared.
    laying->existing = at.seen || look ? at.folder->folder.details(at.name) : SecureFolder::Details();
    // Noted with its new folder only if it is what was noted: else it is noted as usual.
    if (laying->noted && (laying->relative != laying->notedRelative || laying->existing.entry != SecureFolder::Entry::Missing))
        laying->noted = false;
    // A folder at the place is never replaced or set aside.
    if (laying->existing.entry == SecureFolder::Entry::Folder) {
        *error = QStringLiteral("\"%1\" is a folder, not a file.").arg(laying->windowsPath);
        return Outcome::Failed;
    }
    // A non-empty saved name makes noteBatch write a PutBack step and makes settle set the old
    // entry aside first.
    laying->saved = laying->existing.entry == SecureFolder::Entry::Missing ? QString() : m_journal->newSavedName();
    return Outcome::Done;
}

bool MsiFileChanges::noteBatch(const QList<Laying> &batch, QString *error)
{
    QList<MsiUndoStep> steps;
    steps.reserve(batch.size());
    for (const Laying &laying : batch) {
        if (laying.noted)
            continue;
        // An empty place gets a RemoveEntry step, tied to the staged file when known. An occupied
        // place gets a PutBack from its saved name.
        steps.append(laying.saved.isEmpty() ? newEntryStep(laying.relative, laying.staged)
                                            : step(MsiUndoStep::Kind::PutBack, laying.relative, laying.saved));
    }
    // The whole batch goes in a single journal write.
    return m_journal->note(steps, error);
}

MsiFileChanges::Outcome MsiFileChanges::finish(const Laying &laying, const SecureFolder &staging, QString *error)
{
    const Place at{laying.folder, laying.name, laying.relative};
    return settle(laying.windowsPath, at, laying.existing, laying.saved, staging, laying.stagedName, laying.stagedMode,
                  error);
}

MsiFileChanges::Outcome MsiFileChanges::settle(const QString &windowsPath, const Place &at,
                                               const SecureFolder::Details &existing, const QString &saved,
                                               const SecureFolder &source, const QString &sourceName, int sourceMode,
                                               QString *error)
{
    const SecureFolder &folder = at.folder->folder;
    // With a saved name, the old entry is moved aside before the new one comes in. If the second
    // move fails, the old entry waits in the saved folder under its noted PutBack step.
    if (saved.isEmpty()) {
        // Nothing stood there: whatever came since is someone's, and is not replaced.
        switch (source.moveToEmptyPlace(sourceName, folder, at.name, error)) {
        case SecureFolder::Move::Moved:
            break;
        case SecureFolder::Move::Occupied:
            return Outcome::Occupied;
        case SecureFolder::Move::Failed:
            return Outcome::Failed;
        }
    } else if (!folder.moveEntry(at.name, m_journal->savedFolder(), saved, error)
               || !source.moveEntry(sourceName, folder, at.name, error)) {
        return Outcome::Failed;
    }
    return settleMode(folder, at.name, existing.mode, sourceMode, windowsPath, error) ? Outcome::Done : Outcome::Failed;
}

QString MsiFileChanges::appearedWhileLaying(const QString &windowsPath)
{
    return QStringLiteral("\"%1\" appeared while it was being laid.").arg(windowsPath);
}

bool MsiFileChanges::settleMode(const SecureFolder &folder, const QString &name, int existingMode, int laidMode,
                                const QString &windowsPath, QString *error)
{
    // A negative laidMode means the caller does not know it, so it is read from the laid file.
    if (laidMode < 0)
        laidMode = folder.mode(name);
    // Example: a replaced file of mode 0644 and a laid "setup.exe" of 0600 give 0644 | 0111 =
    // 0755, which differs from 0600 and is set.
    int mode = existingMode >= 0 ? existingMode : laidMode;
    if (Program::isProgramName(name) && mode >= 0)
        mode |= 0111;
    // A mode that is unknown on both sides (-1) or already right is left alone.
    if (mode >= 0 && mode != laidMode && !folder.setMode(name, unsigned(mode), error)) {
        *error = QStringLiteral("\"%1\" cannot be made a program: %2").arg(windowsPath, *error);
        return false;
    }
    return true;
}

MsiFileChanges::Outcome MsiFileChanges::write(const QString &windowsPath, const QByteArray &data, QString *error)
{
    Place at;
    QString stoppedAt;
    // Only when the walk fails: place() walks again to return the same Left warning or Failed
    // reason that laying gives.
    if (placeOf(windowsPath, &at, &stoppedAt, error) != SecureFolder::Walk::Opened)
        return place(windowsPath, SecureFolder(), QString(), -1, error); // says why, as laying does
    // Written beside and renamed over: a program running from the old file keeps reading it.
    // The copy is in the journal before it exists, so that a call killed meanwhile has it
    // removed by the next; nothing else of that name is ever removed.
    const QString temporary = MsiUndoJournal::copyNameBeside(at.name);
    const SecureFolder &folder = at.folder->folder;
    if (!m_journal->note(step(MsiUndoStep::Kind::RemoveEntry, at.folder->relative + QLatin1Char('/') + temporary), error))
        return Outcome::Failed;
    // The copy starts with the old file's mode, or 0 when none can be read. place() is passed -1,
    // so settleMode reads the copy's mode back.
    const int oldMode = folder.mode(at.name);
    if (!folder.writeNewFile(temporary, data, oldMode >= 0 ? unsigned(oldMode) : 0u, error))
        return Outcome::Failed;
    const Outcome outcome = place(windowsPath, folder, temporary, -1, error);
    if (outcome != Outcome::Done)
        folder.removeEntry(temporary, nullptr);
    return outcome;
}

MsiFileChanges::Outcome MsiFileChanges::remove(const QString &windowsPath, QString *error)
{
    QStringList parts;
    if (!MsiHeldFolders::split(windowsPath, &parts) || parts.isEmpty())
        return Outcome::Done; // never on this drive
    Place at;
    QString stoppedAt;
    const SecureFolder::Walk walk = placeOf(windowsPath, &at, &stoppedAt, error);
    if (walk == SecureFolder::Walk::Missing)
        return Outcome::Done; // nothing there
    // Other walk failures fail the call and keep the walk's error.
    if (walk == SecureFolder::Walk::Link || walk == SecureFolder::Walk::NotFolder) {
        m_warn(QStringLiteral("The file \"%1\" was left: %2.").arg(windowsPath, walkReason(walk, stoppedAt, *error)));
        return Outcome::Left;
    }
    if (walk != SecureFolder::Walk::Opened)
        return Outcome::Failed;
    const SecureFolder &folder = at.folder->folder;
    switch (folder.entry(at.name)) {
    case SecureFolder::Entry::Missing:
        return Outcome::Done;
    case SecureFolder::Entry::Folder:
        m_warn(QStringLiteral("The file \"%1\" was left: a folder stands at its place.").arg(windowsPath));
        return Outcome::Left;
    // The rename in setAside moves the link itself, not what it points to.
    case SecureFolder::Entry::Link:
        m_warn(QStringLiteral("A link stood at the place of the file \"%1\"; the link was removed, not what it points to.")
                   .arg(windowsPath));
        break;
    // A regular file or any other kind of entry is set aside as well.
    default:
        break;
    }
    // Removal is a rename into the journal's saved folder, so it can be taken back.
    return setAside(folder, at.name, at.relative, error) ? Outcome::Done : Outcome::Failed;
}

bool MsiFileChanges::isStandardFolder(const QString &windowsFolder)
{
    // Both sides go through WindowsName::key without trailing separators, so "C:\Users\" compares
    // equal to "C:\Users".
    const QString path = WindowsName::key(withoutTrailingSeparators(windowsFolder));
    for (const SpecialFolder folder :
         {SpecialFolder::Windows, SpecialFolder::System, SpecialFolder::ProgramFiles, SpecialFolder::ProgramFilesX64,
          SpecialFolder::ProgramFilesX86, SpecialFolder::CommonFiles, SpecialFolder::CommonFilesX64,
          SpecialFolder::ProgramData, SpecialFolder::AppData, SpecialFolder::LocalAppData, SpecialFolder::Temp,
          SpecialFolder::Desktop, SpecialFolder::UserProfile}) {
        const QString standard = WindowsName::key(specialFolderName(folder));
        // The folder itself, or one above it ("C:\Users", "...\AppData").
        if (standard == path || standard.startsWith(path + QLatin1Char('\\')))
            return true;
    }
    return false;
}

MsiFileChanges::Outcome MsiFileChanges::removeFolderIfEmpty(const QString &windowsFolder, QString *error)
{
    const QString path = withoutTrailingSeparators(windowsFolder);
    QStringList parts;
    if (!MsiHeldFolders::split(path, &parts) || parts.isEmpty())
        return Outcome::Done; // never on this drive, or the drive itself
    const QString requested = parts.takeLast();
    MsiHeldFolders::Folder *parent = nullptr;
    QString stoppedAt;
    // Missing parents are not made; a missing one means there is nothing to remove.
    const SecureFolder::Walk walk = m_held.open(parts, false, {}, &parent, &stoppedAt, error);
    if (walk == SecureFolder::Walk::Link || walk == SecureFolder::Walk::NotFolder) {
        m_warn(QStringLiteral("The folder \"%1\" was left: %2.").arg(windowsFolder, walkReason(walk, stoppedAt, *error)));
        return Outcome::Left;
    }
    if (walk != SecureFolder::Walk::Opened)
        return Outcome::Done; // gone already
    // The name as it stands in the parent, so a name given in another case still finds the folder.
    const QString name = m_held.nameIn(parent, requested);
    const QString relative = parent->relative + QLatin1Char('/') + name;
    switch (parent->folder.entry(name)) {
    case SecureFolder::Entry::Link:
        // A standard folder (a Desktop redirected to a share) is the user's, whoever made it.
        if (isStandardFolder(path)) {
            m_warn(QStringLiteral("The folder \"%1\" was left: it is a link, and a standard folder of the machine.")
                       .arg(windowsFolder));
            return Outcome::Left;
        }
        // The product's own folder name: the link goes, what it points to stays.
        if (!setAside(parent->folder, name, relative, error))
            return Outcome::Failed;
        m_warn(QStringLiteral("A link stood at the folder \"%1\"; the link was removed, not what it points to.")
                   .arg(windowsFolder));
        return Outcome::Done;
    case SecureFolder::Entry::Folder:
        break;
    // A file, or nothing, at the place is left without a warning.
    default:
        return Outcome::Done;
    }
    // Only an empty folder can be removed: one that holds anything (a file the user added)
    // stays, and the journal's step to make it again then finds it in place.
    if (!m_journal->note(step(MsiUndoStep::Kind::MakeFolder, relative), error))
        return Outcome::Failed;
    // Fails (its error ignored) while anything is inside, and the call is still Done. Once the
    // folder is removed, its held handle is forgotten, so later walks do not use a folder that is
    // gone.
    if (parent->folder.removeFolder(name, nullptr)) {
        // The folder's own name is put back, so forget() gets its full path.
        parts.append(requested);
        m_held.forget(parts);
    }
    return Outcome::Done;
}

bool MsiFileChanges::foldersInPlace(QString *moved) const
{
    // Asks the held folders whether each one still lies where its path leads.
    return m_held.inPlace(moved);
}

} // namespace Platform
