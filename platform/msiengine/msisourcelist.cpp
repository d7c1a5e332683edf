// The source list calls of msi.h: a product's sources are the InstallSource of its record.
#include "platform/msi.h"

#include "platform/msiengine/msiexecutelock.h"
#include "platform/msiengine/msiguid.h"
#include "platform/msiengine/msiproductchanges.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/msiengine/msirecovery.h"
#include "platform/msiengine/msiundojournal.h"

using namespace Platform;

UINT MsiSourceListClearAllW(LPCWSTR productCode, LPCWSTR userName, DWORD reserved)
{
    const QString code = toQString(productCode);
    if (!MsiGuid::isValid(code) || userName || reserved != 0)
        return ERROR_INVALID_PARAMETER;
    // The record is read, changed and written whole: no installation may change it meanwhile.
    const MsiExecuteLock lock;
    if (!lock.isHeld())
        return lock.failure();
    MsiRecovery::recoverLocked();
    std::optional<MsiProductRecord> record = MsiProductRegistry::find(code);
    if (!record)
        return ERROR_UNKNOWN_PRODUCT;
    if (record->installSource.isEmpty())
        return ERROR_SUCCESS;
    record->installSource.clear();
    // The product file and the Uninstall entry change together, as in any engine call: a
    // kill between the two is taken back by the next call.
    MsiUndoJournal journal;
    QString error;
    if (!journal.begin(&error)) {
        MsiRecovery::notice(QStringLiteral("The install source of %1 cannot be cleared: %2").arg(code, error));
        return ERROR_INSTALL_FAILURE;
    }
    MsiProductChanges changes(&journal, &MsiRecovery::notice);
    changes.save(*record);
    const UINT result = changes.apply();
    if (result == ERROR_SUCCESS)
        journal.finish();
    else
        journal.rollback();
    return result;
}
