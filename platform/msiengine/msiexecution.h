// The changes an engine call makes to drive C: and the registry as its actions run:
// removing the items of the products it replaces or removes, laying the package's files
// from its cabinets, its shortcut records and its registry values. Every change is noted,
// so that a call that fails or is cancelled before it commits takes all of them back
// (rollback) and leaves the machine as it was.
#pragma once

#include "platform/msiengine/msifilechanges.h"
#include "platform/msiengine/msiinstallplan.h"
#include "platform/msiengine/msiproductrecord.h"
#include "platform/msiengine/msiregistrychanges.h"

#include <functional>

namespace Platform {

class MsiPackage;

class MsiExecution
{
public:
    // Reports ticks of progress; false when the call was cancelled meanwhile.
    using Progress = std::function<bool(int ticks)>;

    // `package` and `plan` may be null: a removal lays nothing.
    MsiExecution(const MsiPackage *package, const MsiInstallPlan *plan);

    // The products whose items go; `keep` holds the records of products that stay
    // installed, whose files, values and folders are left in place.
    void setRemovals(const QList<MsiProductRecord> &removed, const QList<MsiProductRecord> &keep);

    // The files the call replaces or removes that exist now (local paths).
    QStringList filesReplacedOrRemoved() const;
    // Bytes of the files the call lays; its progress ticks in InstallFiles.
    qint64 bytesToLay() const;

    // Each returns ERROR_SUCCESS, or ERROR_INSTALL_FAILURE (the reason in `error`) or
    // ERROR_INSTALL_USEREXIT (cancelled through the progress answer).
    UINT removeFiles(QString *error);
    UINT removeRegistryValues(QString *error);
    UINT removeFolders();
    UINT installFiles(const Progress &progress, QString *error);
    UINT createShortcuts(QString *error);
    UINT writeRegistryValues(QString *error);

    // What the call laid, for the product record.
    const MsiLaidItems &laid() const { return m_laid; }
    void rollback();

    // The text of a shortcut record.
    static QByteArray shortcutRecord(const MsiPlannedShortcut &shortcut);

private:
    bool isKept(const QString &windowsPath) const;
    bool isKept(const MsiRegistryItem &item) const;

    const MsiPackage *m_package;
    const MsiInstallPlan *m_plan;
    QList<MsiProductRecord> m_removed;
    QList<MsiProductRecord> m_keep;
    MsiFileChanges m_files;
    MsiRegistryChanges m_registry;
    MsiLaidItems m_laid;
};

} // namespace Platform
