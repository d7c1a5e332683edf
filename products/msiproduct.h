// A product delivered as a Windows Installer package: it adds the install folder and the
// Restart Manager properties to the install request, copies a local package into the
// download cache before installing, and keeps a product with an installed family member
// from being enabled again.
#pragma once

#include "products/baseproduct.h"

class CMSIProduct : public CBaseProduct
{
    Q_OBJECT

public:
    CMSIProduct(const QString &sourceFolder, IProductContext *wizard);
    ~CMSIProduct() override;

    PropertyList getInstallProperties() override;

    // Starts a program as the logged-on user's shell would, without the installer's
    // elevated rights. In dry run everything up to the start itself is done.
    static bool launchNonElevatedViaExplorer(bool dryRun, const QString &program, const QString &arguments);

public slots:
    void setEnableProduct(bool bEnable) override;

protected:
    // Appends (name, the wizard's value as text) when the wizard has a value of that name.
    void appendWizardProperty(PropertyList &list, const QString &name);
};
