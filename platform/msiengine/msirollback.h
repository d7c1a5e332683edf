// Takes the changes of an undo journal back, last first: entries the call made removed,
// entries it set aside moved back, folders removed or made again, registry keys put back
// as they were. Within the call that made them, a step's folder is the one the call held
// (MsiHeldFolders), and a step in one of the machine's state folders the call held
// (MsiStateFolders) the folder it walked, wherever they stand now, never what took their
// place; any other path is walked from the machine folder without following a link.
// A step that fails is logged and tried once more; then it is named with its reason and
// the rest goes on. What was set aside and cannot be reached is never taken for put back.
#pragma once

#include "platform/msiengine/msiundostep.h"
#include "platform/securefolder.h"

#include <QList>
#include <QStringList>

namespace Platform {

class MsiHeldFolders;
class MsiStateFolders;

class MsiRollback
{
public:
    // `saved` is the journal's folder of entries set aside; when it could not be opened,
    // `savedError` says why, and nothing set aside can be put back. `held`, when given, are
    // the folders of the call whose changes these are, `state` its state folders.
    explicit MsiRollback(const SecureFolder &saved, const QString &savedError = QString(),
                         MsiHeldFolders *held = nullptr, const MsiStateFolders *state = nullptr);

    // What could not be taken back, each with its reason; empty when all was.
    QStringList run(const QList<MsiUndoStep> &steps) const;

private:
    bool undo(const MsiUndoStep &step, QString *error) const;
    bool undoOnDrive(const MsiUndoStep &step, QString *error) const;
    // The folder a step's entry stands in: `own` when walked here, else a held one.
    SecureFolder::Walk parentOf(const QString &path, SecureFolder *own, const SecureFolder **parent,
                                QString *error) const;
    // A folder the call made and holds, when another one stands at its place now.
    bool replacedMadeFolder(const QString &path, const SecureFolder &parent, const QString &name) const;

    const SecureFolder &m_saved;
    const QString m_savedError;
    MsiHeldFolders *m_held;
    const MsiStateFolders *m_state;
};

} // namespace Platform
