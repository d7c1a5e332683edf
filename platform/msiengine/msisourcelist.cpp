// The source list calls of msi.h: a product's sources are the InstallSource of its record.
#include "platform/msi.h"

#include "platform/msiengine/msiexecutelock.h"
#include "platform/msiengine/msiguid.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/msiengine/msiuninstallentry.h"

#include <QDebug>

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
    std::optional<MsiProductRecord> record = MsiProductRegistry::find(code);
    if (!record)
        return ERROR_UNKNOWN_PRODUCT;
    if (record->installSource.isEmpty())
        return ERROR_SUCCESS;
    record->installSource.clear();
    QString error;
    if (!MsiProductRegistry::save(*record, &error)) {
        qWarning().noquote() << "The installer's record of" << code << "cannot be written:" << error;
        return ERROR_INSTALL_FAILURE;
    }
    if (const LONG written = MsiUninstallEntry::write(*record); written != ERROR_SUCCESS) {
        qWarning().noquote() << "The Uninstall entry of" << code << "cannot be written: error" << written;
        return ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
}
