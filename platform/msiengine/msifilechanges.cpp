#include "platform/msiengine/msifilechanges.h"

#include "platform/machinefolder.h"
#include "platform/msiengine/msiundojournal.h"
#include "platform/program.h"
#include "platform/windowspath.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace Platform {

namespace {

QString machineRoot()
{
    return MachineFolder::root();
}

// The path below the machine folder of a local path on the drive, or empty.
QString relativeToMachine(const QString &local)
{
    const QString prefix = machineRoot() + QStringLiteral("/drive/");
    if (!local.startsWith(prefix))
        return QString();
    const QString relative = QDir::cleanPath(local.mid(machineRoot().size() + 1));
    if (relative != QLatin1String("drive") && !relative.startsWith(QLatin1String("drive/")))
        return QString();
    return relative;
}

QString windowsOf(const QString &relative)
{
    return WindowsPath::fromLocal(machineRoot() + QLatin1Char('/') + relative);
}

MsiUndoStep step(MsiUndoStep::Kind kind, const QString &path, const QString &saved = QString())
{
    MsiUndoStep undo;
    undo.kind = kind;
    undo.path = path;
    undo.saved = saved;
    return undo;
}

} // namespace

MsiFileChanges::MsiFileChanges(MsiUndoJournal *journal, Warn warn)
    : m_journal(journal)
    , m_warn(std::move(warn))
{
}

QString MsiFileChanges::localPath(const QString &windowsPath, WindowsPathNames *names)
{
    const bool onDriveC = windowsPath.size() >= 3 && windowsPath.at(0).toUpper() == QLatin1Char('C')
                          && windowsPath.at(1) == QLatin1Char(':') && windowsPath.at(2) == QLatin1Char('\\');
    if (!onDriveC)
        return QString();
    const QString local = WindowsPath::toLocal(windowsPath, names);
    return relativeToMachine(local).isEmpty() ? QString() : local;
}

QString MsiFileChanges::walkReason(SecureFolder::Walk walk, const SecureFolder &folder, const QString &error) const
{
    switch (walk) {
    case SecureFolder::Walk::Link:
        return QStringLiteral("\"%1\" is a link; it is not followed").arg(windowsOf(folder.stoppedAt()));
    case SecureFolder::Walk::NotFolder:
        return QStringLiteral("\"%1\" is not a folder").arg(windowsOf(folder.stoppedAt()));
    case SecureFolder::Walk::Missing:
        return QStringLiteral("the folder \"%1\" does not exist").arg(windowsOf(folder.stoppedAt()));
    default:
        return error;
    }
}

SecureFolder::Walk MsiFileChanges::openParent(const QString &windowsPath, SecureFolder *parent, QString *name,
                                              QString *relative, QString *error) const
{
    const QString local = localPath(windowsPath, &m_names);
    *relative = local.isEmpty() ? QString() : relativeToMachine(local);
    const int slash = relative->lastIndexOf(QLatin1Char('/'));
    if (relative->isEmpty() || slash < 0) {
        *error = QStringLiteral("\"%1\" is not on drive C:").arg(windowsPath);
        return SecureFolder::Walk::Failed;
    }
    *name = relative->mid(slash + 1);
    return parent->open(machineRoot(), relative->left(slash), error);
}

void MsiFileChanges::removeLeftovers(const SecureFolder &folder)
{
    // Hidden new-contents files of a replacement whose process was killed: stale, since
    // every engine call holds the installer's mutex.
    if (m_cleaned.contains(folder.path()))
        return;
    m_cleaned.insert(folder.path());
    const QStringList names = folder.entries();
    for (const QString &name : names) {
        if (SecureFolder::isReplacementLeftover(name) && folder.entry(name) != SecureFolder::Entry::Folder)
            folder.removeEntry(name, nullptr);
    }
}

bool MsiFileChanges::setAside(const SecureFolder &folder, const QString &name, const QString &relative, QString *error)
{
    const QString saved = m_journal->newSavedName();
    return m_journal->note(step(MsiUndoStep::Kind::PutBack, relative, saved), error)
           && folder.moveEntry(name, m_journal->savedFolder(), saved, error);
}

MsiFileChanges::Outcome MsiFileChanges::makeFolder(const QString &windowsFolder, QStringList *made, QString *error)
{
    const QString local = localPath(windowsFolder, &m_names);
    const QString relative = local.isEmpty() ? QString() : relativeToMachine(local);
    if (relative.isEmpty()) {
        *error = QStringLiteral("the folder \"%1\" is not on drive C:").arg(windowsFolder);
        return Outcome::Failed;
    }
    QStringList madeNow;
    SecureFolder folder;
    const SecureFolder::Walk walk = folder.make(
        machineRoot(), relative,
        [this, &madeNow](const QString &path, QString *noteError) {
            if (!m_journal->note(step(MsiUndoStep::Kind::RemoveFolder, path), noteError))
                return false;
            madeNow.append(path);
            return true;
        },
        error);
    for (const QString &path : qAsConst(madeNow)) {
        const QString windowsPath = windowsOf(path) + QLatin1Char('\\');
        if (!made->contains(windowsPath, Qt::CaseInsensitive))
            made->append(windowsPath);
    }
    if (walk == SecureFolder::Walk::Opened)
        return Outcome::Done;
    *error = walkReason(walk, folder, *error);
    // A file where a folder belongs is an error, as a folder where a file belongs is.
    return walk == SecureFolder::Walk::Link ? Outcome::Left : Outcome::Failed;
}

SecureFolder::Entry MsiFileChanges::entryAt(const QString &windowsPath) const
{
    SecureFolder parent;
    QString name;
    QString relative;
    QString error;
    if (openParent(windowsPath, &parent, &name, &relative, &error) != SecureFolder::Walk::Opened)
        return SecureFolder::Entry::Missing;
    return parent.entry(name);
}

MsiFileChanges::Outcome MsiFileChanges::place(const QString &windowsPath, const SecureFolder &source,
                                              const QString &sourceName, QString *error)
{
    SecureFolder parent;
    QString name;
    QString relative;
    const SecureFolder::Walk walk = openParent(windowsPath, &parent, &name, &relative, error);
    if (walk == SecureFolder::Walk::Link) {
        m_warn(QStringLiteral("The file \"%1\" was not laid: %2.").arg(windowsPath, walkReason(walk, parent, *error)));
        return Outcome::Left;
    }
    if (walk != SecureFolder::Walk::Opened) {
        *error = walkReason(walk, parent, *error);
        return Outcome::Failed;
    }
    removeLeftovers(parent);

    const SecureFolder::Entry existing = parent.entry(name);
    if (existing == SecureFolder::Entry::Folder) {
        *error = QStringLiteral("\"%1\" is a folder, not a file.").arg(windowsPath);
        return Outcome::Failed;
    }
    const int oldMode = parent.mode(name);
    if (existing == SecureFolder::Entry::Missing) {
        if (!m_journal->note(step(MsiUndoStep::Kind::RemoveEntry, relative), error))
            return Outcome::Failed;
    } else if (!setAside(parent, name, relative, error)) {
        return Outcome::Failed;
    }
    if (!source.moveEntry(sourceName, parent, name, error))
        return Outcome::Failed;
    // A replaced file keeps its mode; a program gets the execute bits.
    int mode = oldMode >= 0 ? oldMode : parent.mode(name);
    if (Program::isProgramName(name) && mode >= 0)
        mode |= 0111;
    if (mode >= 0 && mode != parent.mode(name) && !parent.setMode(name, unsigned(mode), error)) {
        *error = QStringLiteral("\"%1\" cannot be made a program: %2").arg(windowsPath, *error);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

MsiFileChanges::Outcome MsiFileChanges::write(const QString &windowsPath, const QByteArray &data, QString *error)
{
    SecureFolder parent;
    QString name;
    QString relative;
    const SecureFolder::Walk walk = openParent(windowsPath, &parent, &name, &relative, error);
    if (walk != SecureFolder::Walk::Opened)
        return place(windowsPath, parent, QString(), error); // says why, as laying does
    removeLeftovers(parent); // before this call's own new file is beside the place
    // Written beside and renamed over: a program running from the old file keeps reading it.
    const QString temporary = QLatin1Char('.') + name + QStringLiteral(".new-")
                              + QString::number(QRandomGenerator::global()->generate(), 16);
    const int oldMode = parent.mode(name);
    if (!parent.writeNewFile(temporary, data, oldMode >= 0 ? unsigned(oldMode) : 0u, error))
        return Outcome::Failed;
    const Outcome outcome = place(windowsPath, parent, temporary, error);
    if (outcome != Outcome::Done)
        parent.removeEntry(temporary, nullptr);
    return outcome;
}

MsiFileChanges::Outcome MsiFileChanges::lay(const QString &windowsPath, const QString &stagedLocalFile,
                                            QString *error)
{
    const QFileInfo staged(stagedLocalFile);
    SecureFolder stagingFolder;
    if (stagingFolder.open(staged.absolutePath(), QString(), error) != SecureFolder::Walk::Opened)
        return Outcome::Failed;
    if (stagingFolder.entry(staged.fileName()) != SecureFolder::Entry::File) {
        *error = QStringLiteral("the staged file \"%1\" is not a regular file").arg(stagedLocalFile);
        return Outcome::Failed;
    }
    return place(windowsPath, stagingFolder, staged.fileName(), error);
}

MsiFileChanges::Outcome MsiFileChanges::remove(const QString &windowsPath, QString *error)
{
    SecureFolder parent;
    QString name;
    QString relative;
    const SecureFolder::Walk walk = openParent(windowsPath, &parent, &name, &relative, error);
    if (walk == SecureFolder::Walk::Missing || (walk == SecureFolder::Walk::Failed && relative.isEmpty()))
        return Outcome::Done; // nothing there, or never on this drive
    if (walk == SecureFolder::Walk::Link || walk == SecureFolder::Walk::NotFolder) {
        m_warn(QStringLiteral("The file \"%1\" was left: %2.").arg(windowsPath, walkReason(walk, parent, *error)));
        return Outcome::Left;
    }
    if (walk != SecureFolder::Walk::Opened)
        return Outcome::Failed;
    removeLeftovers(parent);
    switch (parent.entry(name)) {
    case SecureFolder::Entry::Missing:
        return Outcome::Done;
    case SecureFolder::Entry::Folder:
        m_warn(QStringLiteral("The file \"%1\" was left: a folder stands at its place.").arg(windowsPath));
        return Outcome::Left;
    case SecureFolder::Entry::Link:
        m_warn(QStringLiteral("A link stood at the place of the file \"%1\"; the link was removed, not what it points to.")
                   .arg(windowsPath));
        break;
    default:
        break;
    }
    return setAside(parent, name, relative, error) ? Outcome::Done : Outcome::Failed;
}

bool MsiFileChanges::isStandardFolder(const QString &windowsFolder)
{
    QString path = windowsFolder;
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    for (const SpecialFolder folder :
         {SpecialFolder::Windows, SpecialFolder::System, SpecialFolder::ProgramFiles, SpecialFolder::ProgramFilesX64,
          SpecialFolder::ProgramFilesX86, SpecialFolder::CommonFiles, SpecialFolder::CommonFilesX64,
          SpecialFolder::ProgramData, SpecialFolder::AppData, SpecialFolder::LocalAppData, SpecialFolder::Temp,
          SpecialFolder::Desktop, SpecialFolder::UserProfile}) {
        const QString standard = specialFolderName(folder);
        // The folder itself, or one above it ("C:\Users", "...\AppData").
        if (standard.compare(path, Qt::CaseInsensitive) == 0
            || standard.startsWith(path + QLatin1Char('\\'), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

MsiFileChanges::Outcome MsiFileChanges::removeFolderIfEmpty(const QString &windowsFolder, QString *error)
{
    QString path = windowsFolder;
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    SecureFolder parent;
    QString name;
    QString relative;
    const SecureFolder::Walk walk = openParent(path, &parent, &name, &relative, error);
    if (walk == SecureFolder::Walk::Link || walk == SecureFolder::Walk::NotFolder) {
        m_warn(QStringLiteral("The folder \"%1\" was left: %2.").arg(windowsFolder, walkReason(walk, parent, *error)));
        return Outcome::Left;
    }
    if (walk != SecureFolder::Walk::Opened)
        return Outcome::Done; // gone already, or never on this drive
    switch (parent.entry(name)) {
    case SecureFolder::Entry::Link:
        // A standard folder (a Desktop redirected to a share) is the user's, whoever made it.
        if (isStandardFolder(path)) {
            m_warn(QStringLiteral("The folder \"%1\" was left: it is a link, and a standard folder of the machine.")
                       .arg(windowsFolder));
            return Outcome::Left;
        }
        // The product's own folder name: the link goes, what it points to stays.
        if (!setAside(parent, name, relative, error))
            return Outcome::Failed;
        m_warn(QStringLiteral("A link stood at the folder \"%1\"; the link was removed, not what it points to.")
                   .arg(windowsFolder));
        return Outcome::Done;
    case SecureFolder::Entry::Folder:
        break;
    default:
        return Outcome::Done;
    }
    SecureFolder folder;
    if (folder.open(parent.path(), name, error) != SecureFolder::Walk::Opened)
        return Outcome::Done;
    removeLeftovers(folder);
    if (!folder.entries().isEmpty())
        return Outcome::Done; // a file the user added keeps it
    if (!m_journal->note(step(MsiUndoStep::Kind::MakeFolder, relative), error))
        return Outcome::Failed;
    parent.removeFolder(name, nullptr);
    return Outcome::Done;
}

} // namespace Platform
