/*
 * Decides from the wizard's workflow and products whether each optional wizard page applies. Every
 * page rule first requires the custom workflow, and with no wizard every page rule is false.
 */
#include "wizard/pageneedrules.h"

#include "app/corrimand.h"
#include "platform/winsysinfo.h"
#include "platform/winuser.h"
#include "products/baseproduct.h"

PageNeedRules::PageNeedRules(const CCorrimand *wizard)
    : m_wizard(wizard)
{
}

bool PageNeedRules::isCustomWorkflow() const
{
    return m_wizard && m_wizard->isCustomWorkflow();
}

bool PageNeedRules::isProductGoing(const QString &id) const
{
    CBaseProduct *product = m_wizard ? m_wizard->findProduct(id) : nullptr;
    // Example: a selected product that is installed and cannot be upgraded is not going. When it
    // is not installed, or can be upgraded, it goes once selected.
    return product && product->isGoingToBeInstalled() && !(product->isInstalled() && !product->isUpgradable());
}

bool PageNeedRules::isWindows8TabletPc()
{
    // SM_TABLETPC is nonzero on a Tablet PC, and version 6.2 is the lower bound the header names
    // Windows 8.
    return IsWindowsVersionOrGreater(6, 2, 0) && GetSystemMetrics(SM_TABLETPC) != 0;
}

bool PageNeedRules::isInstallDirPageNeeded(int groupCount, int shownGroupCount) const
{
    // The row counts only gate the rule, and the answer then rests on the product list.
    if (!isCustomWorkflow() || groupCount <= 0 || shownGroupCount <= 0)
        return false;
    const QList<CBaseProduct *> products = m_wizard->products();
    for (CBaseProduct *product : products) {
        // Unavailable, unlisted, and installed but not upgradable products need no install
        // location.
        if (product->isAvailable() && !product->isNotListed()
            && (!product->isInstalled() || product->isUpgradable()))
            return true;
    }
    return false;
}

bool PageNeedRules::isProductSelectionPageNeeded() const
{
    return isCustomWorkflow();
}

bool PageNeedRules::isStartupOptionsPageNeeded() const
{
    if (!isCustomWorkflow())
        return false;
    return isProductGoing(QStringLiteral("Drivers")) || isProductGoing(QStringLiteral("Plumet"))
        || (isProductGoing(QStringLiteral("Ink")) && !isWindows8TabletPc());
}

bool PageNeedRules::isHWRPageNeeded() const
{
    if (!isCustomWorkflow())
        return false;
    // Only the product with id HWR is checked, and whether it is selected does not matter.
    CBaseProduct *languagePack = m_wizard->findProduct(QStringLiteral("HWR"));
    return languagePack && languagePack->isAvailable();
}

bool PageNeedRules::isInstallConfirmPageNeeded() const
{
    return isCustomWorkflow();
}
