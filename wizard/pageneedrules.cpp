#include "wizard/pageneedrules.h"

#include "app/corrimand.h"
#include "platform/winsysinfo.h"
#include "platform/winuser.h"
#include "products/baseproduct.h"

namespace {

bool isWindowsAtLeast(DWORD major, DWORD minor)
{
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = major;
    version.dwMinorVersion = minor;
    version.wServicePackMajor = 0;
    ULONGLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, conditions)
        != FALSE;
}

} // namespace

CPageNeedRules::CPageNeedRules(const CCorrimand *wizard)
    : m_wizard(wizard)
{
}

bool CPageNeedRules::isCustomWorkflow() const
{
    return m_wizard && m_wizard->isCustomWorkflow();
}

bool CPageNeedRules::isSelected(CBaseProduct *product)
{
    return product->isAvailable() && product->isInstallProduct();
}

bool CPageNeedRules::isProductGoing(const QString &id) const
{
    CBaseProduct *product = m_wizard ? m_wizard->findProduct(id) : nullptr;
    return product && isSelected(product) && !(product->isInstalled() && !product->isUpgradable());
}

bool CPageNeedRules::isWindows8TabletPc()
{
    return isWindowsAtLeast(6, 2) && GetSystemMetrics(SM_TABLETPC) != 0;
}

bool CPageNeedRules::isInstallDirPageNeeded(int groupCount, int shownGroupCount) const
{
    if (!isCustomWorkflow() || groupCount <= 0 || shownGroupCount <= 0)
        return false;
    const QList<CBaseProduct *> products = m_wizard->products();
    for (CBaseProduct *product : products) {
        if (product->isAvailable() && !product->isNotListed()
            && (!product->isInstalled() || product->isUpgradable()))
            return true;
    }
    return false;
}

bool CPageNeedRules::isProductSelectionPageNeeded() const
{
    return isCustomWorkflow();
}

bool CPageNeedRules::isStartupOptionsPageNeeded() const
{
    if (!isCustomWorkflow())
        return false;
    return isProductGoing(QStringLiteral("Drivers")) || isProductGoing(QStringLiteral("Plumet"))
        || (isProductGoing(QStringLiteral("Ink")) && !isWindows8TabletPc());
}

bool CPageNeedRules::isHWRPageNeeded() const
{
    if (!isCustomWorkflow())
        return false;
    CBaseProduct *languagePack = m_wizard->findProduct(QStringLiteral("HWR"));
    return languagePack && languagePack->isAvailable();
}

bool CPageNeedRules::isInstallConfirmPageNeeded() const
{
    return isCustomWorkflow();
}
