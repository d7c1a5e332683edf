#include "platform/msiengine/msirollback.h"
#include "platform/logescape.h"

#include "platform/machinefolder.h"
#include "platform/msiengine/msiregistrychanges.h"

namespace Platform {

MsiRollback::MsiRollback(const SecureFolder &saved, const QString &savedError)
    : m_saved(saved)
    , m_savedError(savedError)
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
    SecureFolder parent;
    const SecureFolder::Walk walk = parent.open(MachineFolder::root(), slash < 0 ? QString() : step.path.left(slash), error);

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
    case MsiUndoStep::Kind::RemoveEntry:
        if (parent.entry(name) == SecureFolder::Entry::Folder) {
            *error = QStringLiteral("a folder stands at its place");
            return false;
        }
        return parent.removeEntry(name, error);
    case MsiUndoStep::Kind::PutBack:
        if (parent.entry(name) == SecureFolder::Entry::Folder && !parent.removeFolder(name, error))
            return false;
        return m_saved.moveEntry(step.saved, parent, name, error);
    case MsiUndoStep::Kind::RemoveFolder: {
        const SecureFolder::Entry entry = parent.entry(name);
        if (entry == SecureFolder::Entry::Missing)
            return true;
        if (entry != SecureFolder::Entry::Folder) {
            *error = QStringLiteral("no folder stands at its place");
            return false;
        }
        // Only when empty: what the call made in it was taken back before this step, and
        // anything else in it is someone else's.
        return parent.removeFolder(name, error);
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

} // namespace Platform
