// The system restore point as a step of the install chain: begun before anything is
// installed, ended when the user finishes the wizard. It answers installSucceeded whether
// or not the restore point could be taken, so the installation never stops for it.
//
// The System Restore call runs on a worker in a thread of the product's own; the thread is
// stopped and joined when the product goes away.
#pragma once

#include "products/baseproduct.h"
#include "products/restorepointclient.h"

#include <memory>

class QThread;
class SystemRestoreInstall;

class SystemRestoreProduct : public CBaseProduct
{
    Q_OBJECT

public:
    // restoreMode 0: install takes the restore point; 1: uninstall does. Sets up COM and
    // its process-wide security on the calling thread, which must be the main thread.
    SystemRestoreProduct(const QString &sourceFolder, IProductContext *wizard, int restoreMode);
    ~SystemRestoreProduct() override;

    void detect() override;
    QString getUpgradeCode() override;
    QString getProductCode() override;
    zeltolib::utils::CVersion getProductVersion() override;
    bool isInstalled() override;
    bool isNewerVersionInstalled() override;
    bool isOlderSameProductInstalled() override;
    bool isUpgradable() override;
    bool isThisPackageInstalled() override;
    bool hasInstalledEntries() override;
    bool isKeptOnUninstallExisting() override;
    bool isEnabled() override;
    bool isAvailable() override;
    void install() override;
    void uninstall() override;

public slots:
    // Ends the restore point begun by install or uninstall; nothing when none was begun.
    void postInstall() override;

protected:
    // The base's own success slot stays reachable beside the one below.
    using CBaseProduct::installSuccess;

protected slots:
    void installSuccess(unsigned int restoreType);
    void installFail();
    void doneInstall();

private:
    // Starts the worker's thread when it does not run yet.
    void startRestoreThread();

    RestorePointClient m_client;
    std::unique_ptr<QThread> m_restoreThread;
    std::unique_ptr<SystemRestoreInstall> m_worker;
    bool m_restoreBegun = false;
    unsigned int m_restoreType = 0;
    const int m_restoreMode;
};
