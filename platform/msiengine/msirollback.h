// Takes the changes of an undo journal back, last first: entries the call made removed,
// entries it set aside moved back, folders removed or made again, registry keys put back
// as they were. Every path is walked from the machine folder without following a link.
// A step that fails is tried once more; then it is named with its reason and the rest
// goes on.
#pragma once

#include "platform/msiengine/msiundostep.h"
#include "platform/securefolder.h"

#include <QList>
#include <QStringList>

namespace Platform {

class MsiRollback
{
public:
    // `saved` is the journal's folder of entries set aside; when it could not be opened,
    // `savedError` says why, and nothing set aside can be put back.
    explicit MsiRollback(const SecureFolder &saved, const QString &savedError = QString());

    // What could not be taken back, each with its reason; empty when all was.
    QStringList run(const QList<MsiUndoStep> &steps) const;

private:
    bool undo(const MsiUndoStep &step, QString *error) const;
    bool undoOnDrive(const MsiUndoStep &step, QString *error) const;

    const SecureFolder &m_saved;
    const QString m_savedError;
};

} // namespace Platform
