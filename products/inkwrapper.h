// The digital-ink product. It shares its install folder with the driver product, needs the
// .NET Framework and the Office tools runtime and selects them with itself, is removed
// before a new build is installed while the .NET Framework is upgraded, and starts the ink
// program after an interactive installation on Windows 8 and later.
#pragma once

#include "products/msiproduct.h"

class CInkWrapper : public CMSIProduct
{
    Q_OBJECT

public:
    CInkWrapper(const QString &sourceFolder, IProductContext *wizard);
    ~CInkWrapper() override;

    bool isMainProduct() override;
    // The folder and the wizard's choices for a fresh install or an upgrade; nothing for an
    // installed product that cannot be upgraded.
    PropertyList getInstallProperties() override;
    // When the .NET Framework is to be fetched, the Internet must be reachable.
    bool preInstallCheck(bool quiet) override;
    // The folder of an earlier installation (see SharedInstallFolder::location).
    QString getInstallLocation(CBaseProduct *parent = nullptr) override;
    void applyDefaultSelection() override;
    QList<QPixmap> getIcons(int size) override;

public slots:
    // Selecting brings the .NET Framework, the Office tools runtime and the drivers; while
    // the .NET Framework is going to be installed, a selection also marks the installed ink
    // for removal first. Deselecting deselects the Office tools runtime only and never marks
    // anything for removal.
    void setInstallProduct(bool bInstall) override;
    // Starts the ink program after a successful interactive installation.
    void postInstall() override;

private:
    // Marks the installed ink for removal when the .NET Framework is going to be installed.
    void markForRemovalWhenDotNetUpgrades(CBaseProduct *dotNet);
};
