// A Windows Installer product known by its identity alone: id, display name, package and
// selection field. Product kinds with behaviour of their own derive from CMSIProduct
// instead; this one installs its package as CMSIProduct does.
#pragma once

#include "products/msiproduct.h"

class CPlainMsiProduct : public CMSIProduct
{
    Q_OBJECT

public:
    struct Identity
    {
        QString id;
        QString displayName;
        QString packagePath; // Windows form, below the source folder
        QString fieldName;   // the wizard field that selects the product
    };

    CPlainMsiProduct(const QString &sourceFolder, IProductContext *wizard, const Identity &identity);
    ~CPlainMsiProduct() override;
};
