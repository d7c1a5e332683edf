#include "platform/msiengine/msirecovery.h"
#include "platform/logescape.h"

#include "platform/msiengine/msiexecutelock.h"
#include "platform/msiengine/msiexternalui.h"
#include "platform/msiengine/msimessagesender.h"
#include "platform/msiengine/msiregistrychanges.h"
#include "platform/msiengine/msistagingfolder.h"
#include "platform/statefolder.h"
#include "platform/msiengine/msiundojournal.h"

#include <QStringList>

namespace Platform {

void MsiRecovery::notice(const QString &text)
{
    qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(text)));
    MsiMessageSender(MsiExternalUi::recordHandler()).message(INSTALLMESSAGE_INFO, text);
}

void MsiRecovery::recoverLocked()
{
    int changes = 0;
    QStringList failures;
    if (!MsiUndoJournal::recoverInterrupted(&changes, &failures))
        return;
    // The interrupted call's decoded cabinet entries, if it was killed while laying files,
    // and a hive's replacement and lock file, if it was killed while it wrote one.
    MsiStagingFolder::removeLeftOver();
    MsiRegistryChanges::clearHiveLeftovers();
    QString text = QStringLiteral("An installation that was interrupted has been rolled back (%1 changes taken back).")
                       .arg(changes);
    if (!failures.isEmpty()) {
        text += QStringLiteral(" Rollback could not take back every change; the machine may not be as it was before: %1.")
                    .arg(failures.join(QStringLiteral("; ")));
    }
    notice(text);
}

void MsiRecovery::recoverIfIdle()
{
    SecureFolder folder;
    if (!StateFolder::openExisting(MsiUndoJournal::folderPath(), &folder))
        return;
    // A query does not wait: a running installation holds the mutex, and its journal is its own.
    MsiExecuteLock lock(0);
    if (lock.isHeld())
        recoverLocked();
}

} // namespace Platform
