// The lesson-authoring application, the suite's main product. Before anything is installed
// it reports older and conflicting software, needs an SSE2 processor and, when the .NET
// Framework is to be fetched, the Internet. Selecting it selects the screen-capture codec
// and the .NET Framework with it; nested enable and disable requests balance out.
#pragma once

#include "products/msiproduct.h"

class ProductChecks;

class CPlumetWrapper : public CMSIProduct
{
    Q_OBJECT

public:
    CPlumetWrapper(const QString &sourceFolder, IProductContext *wizard);
    ~CPlumetWrapper() override;

    bool isMainProduct() override;
    // The folder and the wizard's choices for a fresh install or an upgrade; nothing for an
    // installed product that cannot be upgraded.
    PropertyList getInstallProperties() override;
    PropertyList getUninstallProperties() override;
    bool preInstallCheck(bool quiet) override;
    // The installed program file, as its setup recorded it; the parent is not used.
    QString getInstallLocation(CBaseProduct *parent = nullptr) override;
    void applyDefaultSelection() override;
    QList<QPixmap> getIcons(int size) override;

public slots:
    void setInstallProduct(bool bInstall) override;
    // Each disable request needs an enable request before the product is enabled again.
    void setEnableProduct(bool bEnable) override;

private:
    bool isResponseSoftwareUpdateAccepted(const ProductChecks &checks);
    bool checkProcessor(const ProductChecks &checks);

    // Enable requests minus disable requests, never above 0.
    qint32 m_enableCount = 0;
};

// Whether the team content of that id (a gallery content package) is installed: its
// manifest and the update file beside it exist.
bool getContentStatus(const QString &id);
