#include "platform/msiengine/msirollback.h"
#include "platform/logescape.h"

#include "platform/machinefolder.h"
#include "platform/msiengine/msiheldfolders.h"
#include "platform/msiengine/msiregistrychanges.h"
#include "platform/msiengine/msistatefolders.h"

namespace Platform {

MsiRollback::MsiRollback(const SecureFolder &saved, const QString &savedError, MsiHeldFolders *held,
                         const MsiStateFolders *state)
    : m_saved(saved)
    , m_savedError(savedError)
    , m_held(held)
    , m_state(state)
{
}

QStringList MsiRollback::run(const QList<MsiUndoStep> &steps) const
{
    QStringList failures;
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        QString error;
        if (undo(*step, &error))
            continue;
        // A second try: a disk that was full a moment ago may have room now.
        qWarning("Windows Installer stand-in: rollback cannot %s: %s; trying once more",
                 qPrintable(LogEscape::escaped(step->describe())), qPrintable(LogEscape::escaped(error)));
        QString again;
        if (undo(*step, &again))
            continue;
        const QString failure = QStringLiteral("cannot %1: %2").arg(step->describe(), again.isEmpty() ? error : again);
        qWarning("Windows Installer stand-in: rollback %s", qPrintable(LogEscape::escaped(failure)));
        failures.append(failure);
    }
    return failures;
}

bool MsiRollback::undo(const MsiUndoStep &step, QString *error) const
{
    if (step.kind == MsiUndoStep::Kind::RestoreKey)
        return MsiRegistryChanges::restore(step.key, error);
    return undoOnDrive(step, error);
}

bool MsiRollback::undoOnDrive(const MsiUndoStep &step, QString *error) const
{
    const int slash = step.path.lastIndexOf(QLatin1Char('/'));
    const QString name = step.path.mid(slash + 1);
    SecureFolder own;
    const SecureFolder *reached = &own;
    const SecureFolder::Walk walk = parentOf(slash < 0 ? QString() : step.path.left(slash), &own, &reached, error);
    const SecureFolder &parent = *reached;

    switch (step.kind) {
    case MsiUndoStep::Kind::RemoveEntry:
    case MsiUndoStep::Kind::RemoveFolder:
        if (walk == SecureFolder::Walk::Missing)
            return true; // its folder is gone, and it with it
        break;
    case MsiUndoStep::Kind::PutBack:
        if (!m_saved.isOpen()) {
            // What was set aside is out of reach, not gone: the journal keeps it.
            *error = QStringLiteral("the folder of what was set aside cannot be opened: %1")
                         .arg(m_savedError.isEmpty() ? QStringLiteral("it is not there") : m_savedError);
            return false;
        }
        if (m_saved.entry(step.saved) == SecureFolder::Entry::Missing)
            return true; // killed before it was set aside: it never left its place
        break;
    default:
        break;
    }
    if (walk != SecureFolder::Walk::Opened)
        return false; // a link on the way is never followed; the error names it

    switch (step.kind) {
    case MsiUndoStep::Kind::RemoveEntry: {
        const SecureFolder::Details there = parent.details(name);
        if (there.entry == SecureFolder::Entry::Missing)
            return true;
        // Not the entry the call made: someone's own, which came after the step was noted.
        if (step.made && there.identity != *step.made)
            return true;
        if (there.entry == SecureFolder::Entry::Folder) {
            *error = QStringLiteral("a folder stands at its place");
            return false;
        }
        return parent.removeEntry(name, error);
    }
    case MsiUndoStep::Kind::PutBack:
        if (parent.entry(name) == SecureFolder::Entry::Folder && !parent.removeFolder(name, error))
            return false;
        return m_saved.moveEntry(step.saved, parent, name, error);
    case MsiUndoStep::Kind::RemoveFolder: {
        const SecureFolder::Entry entry = parent.entry(name);
        if (entry == SecureFolder::Entry::Missing)
            return true;
        if (entry == SecureFolder::Entry::Link) {
            *error = QStringLiteral("what stands at its place is a link; it is not followed");
            return false;
        }
        if (entry != SecureFolder::Entry::Folder) {
            *error = QStringLiteral("no folder stands at its place");
            return false;
        }
        if (replacedMadeFolder(step.path, parent, name)) {
            *error = QStringLiteral("the folder made was moved away; another one stands at its place");
            return false;
        }
        // Only when empty: what the call made in it was taken back before this step, and
        // anything else in it is someone else's.
        if (!parent.removeFolder(name, error))
            return false;
        // Gone: a folder made again at its place later in the rollback is a new one.
        QStringList parts;
        if (m_held && MsiHeldFolders::partsOf(step.path, &parts))
            m_held->forget(parts);
        return true;
    }
    case MsiUndoStep::Kind::MakeFolder:
        if (parent.entry(name) == SecureFolder::Entry::Folder)
            return true;
        return parent.makeFolder(name, error);
    case MsiUndoStep::Kind::RestoreKey:
        break;
    }
    return false;
}

SecureFolder::Walk MsiRollback::parentOf(const QString &path, SecureFolder *own, const SecureFolder **parent,
                                         QString *error) const
{
    *parent = own;
    if (const SecureFolder *state = m_state ? m_state->heldAt(path) : nullptr) {
        *parent = state;
        return SecureFolder::Walk::Opened;
    }
    QStringList parts;
    if (!m_held || !MsiHeldFolders::partsOf(path, &parts))
        return own->open(MachineFolder::root(), path, error);
    MsiHeldFolders::Folder *folder = nullptr;
    const SecureFolder::Walk walk = m_held->reach(path, &folder, error);
    if (walk == SecureFolder::Walk::Opened)
        *parent = &folder->folder;
    return walk;
}

bool MsiRollback::replacedMadeFolder(const QString &path, const SecureFolder &parent, const QString &name) const
{
    const MsiHeldFolders::Folder *made = m_held ? m_held->heldAt(path) : nullptr;
    return made && parent.identityOf(name) != made->identity;
}

} // namespace Platform
