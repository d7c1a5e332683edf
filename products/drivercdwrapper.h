// The interactive-display drivers. After the package it finishes what the package leaves to
// the installer: the separate driver installer of the system's processor width, the display
// service, the screen-capture codec when it is missing, and the notification program. Before
// installing it reports the maker's older and conflicting software; it keeps the folder of an
// earlier installation, which it shares with the ink product.
#pragma once

#include "products/msiproduct.h"

class CDriverCDWrapper : public CMSIProduct
{
    Q_OBJECT

public:
    CDriverCDWrapper(const QString &sourceFolder, IProductContext *wizard);
    ~CDriverCDWrapper() override;

    bool isMainProduct() override;
    // The folder and the wizard's choices for a fresh install or an upgrade; in every case
    // the list ends with INSTALL_UNSIGNED_DRIVERS.
    PropertyList getInstallProperties() override;
    bool preInstallCheck(bool quiet) override;
    // The folder of an earlier installation (see SharedInstallFolder::location).
    QString getInstallLocation(CBaseProduct *parent = nullptr) override;
    void applyDefaultSelection() override;
    QList<QPixmap> getIcons(int size) override;

public slots:
    // Selecting an upgrade over a build up to 10.8 marks the installed drivers for removal
    // first.
    void setInstallProduct(bool bInstall) override;
    // After a successful installation: the driver installer (DISABLE_SYS_DRIVERS), the display
    // service and the codec. The success flag is not kept.
    void allDone(bool success) override;
    // The notification program, in an interactive run without a pending restart.
    void postInstall() override;

private:
    void startDriverInstaller(const QString &folder);
    void startCodecInstaller(const QString &folder);
};
