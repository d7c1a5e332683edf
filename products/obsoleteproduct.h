// Removes, after the installation, the products and handwriting language packs that the
// suite replaces. They are found by upgrade code and removed silently, one after another.
// The work runs on a thread of its own (QtPort::QThreadWithLoop); a failed removal is logged
// and the next one is tried.
#pragma once

#include "products/msiproduct.h"

#include <QStringList>

#include <string>
#include <vector>

class ObsoleteProduct : public CMSIProduct
{
    Q_OBJECT

public:
    ObsoleteProduct(const QString &sourceFolder, IProductContext *wizard);
    ~ObsoleteProduct() override;

    // Removes the obsolete products and, unless a product that still uses them is
    // installed, the obsolete language packs. Returns ERROR_SUCCESS_REBOOT_REQUIRED (3010)
    // when a removal needs a restart to finish, else ERROR_SUCCESS: failed removals are
    // only logged. A dry run finds and logs them and removes nothing.
    static int uninstallObsoleteProducts(bool dryRun = false);
    // The installed product codes of each upgrade code, in the order of the list.
    static std::vector<std::wstring> findInstalledByUpgradeCodes(const QStringList &upgradeCodes);
    // Removes each product; true when one of the removals needs a restart. A dry run only
    // logs each removal it would make.
    static bool uninstallProductCodes(const std::vector<std::wstring> &productCodes, bool dryRun = false);
};
