// What the install chain needs of the wizard that runs it: the UI level, the restore-point
// product, the run's exit code and restart request, the Cancel button and the title under
// which the chain's own steps are recorded. The wizard implements it.
#pragma once

#include <QString>

class SystemRestoreProduct;

class IInstallChainHost
{
public:
    virtual ~IInstallChainHost() = default;

    // The Windows Installer UI level with its flag bits.
    virtual int getUiLevel() const = 0;
    // The product that creates the system restore point; null when none is made.
    virtual SystemRestoreProduct *getRestorePointProduct() const = 0;
    virtual void setExitCode(int exitCode) = 0;
    // Something of the run needs a restart; continueAfterRestart: the installation goes on
    // after it.
    virtual void rebootRequired(bool continueAfterRestart) = 0;
    // The wizard's Cancel button; once the installation runs it is off.
    virtual void setCancelEnabled(bool enabled) = 0;
    // Every step is logged, nothing is removed, installed or written.
    virtual bool isDryRun() const = 0;
    // The run removes products (UNINSTALL_EXISTING is "1").
    virtual bool isUninstallMode() const = 0;
    // The wizard's window title.
    virtual QString getWindowTitle() const = 0;
};
