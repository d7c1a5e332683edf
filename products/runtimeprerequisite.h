// A runtime that the suite's products need, installed by its vendor's executable installer.
// The runtime is found through a version its setup writes to the registry, and it is never
// installed over an equal or newer runtime. The kinds give the registry value, the version
// they require and their installer's arguments.
#pragma once

#include "products/baseproduct.h"

class RuntimePrerequisite : public CBaseProduct
{
    Q_OBJECT

public:
    ~RuntimePrerequisite() override;

    // The family found by upgrade code and the registry's runtime version, listed with the
    // product code "PRODUCTCODE" unless the family holds that version already.
    InstalledVersionMap getInstalledVersions() override;
    void applyDefaultSelection() override;
    // An installed runtime of the required version or newer, in ascending order; each
    // installed version is logged on the way.
    bool isRequiredVersionInstalled();

public slots:
    // Selecting has no effect while a newer or the required runtime is installed.
    void setInstallProduct(bool bInstall) override;

protected:
    // versionKey: the HKEY_LOCAL_MACHINE key (32-bit view) whose "Version" is the
    // installed runtime; logName: how the log lines name the runtime.
    RuntimePrerequisite(const QString &sourceFolder, IProductContext *wizard, const QString &versionKey,
                        const zeltolib::utils::CVersion &requiredVersion, const QString &logName);

    zeltolib::utils::CVersion requiredVersion() const;
    // The package on disk, from the program's folder unless it was found beside the
    // packages; empty, after installFailed with exit code 2, when the file is missing.
    QString locatePackageForLaunch();
    // Logs "Launching:" with the path and the arguments it is given, and runs it on the
    // worker. The line names the arguments actually passed: unattended, the .NET installer
    // runs quietly, and a line naming its passive switches would tell the administrator
    // reading the log that it showed a window it never showed.
    void launch(const QString &path, const QString &arguments);

private:
    QString m_versionKey;
    zeltolib::utils::CVersion m_requiredVersion;
    QString m_logName;
};
