/*
 * Removes installed products of obsolete upgrade codes. uninstallObsoleteProducts finds the
 * product codes of each list with findInstalledByUpgradeCodes and hands them to
 * uninstallProductCodes. It merges whether any removal needs a restart into its return code. Each
 * step opens its own MSIInstaller, and nothing is shared between calls.
 */
#include "products/obsoleteproduct.h"

#include "install/msiinstaller.h"
#include "install/obsoleteupgradecodes.h"
#include "platform/windefs.h"

#include <QDebug>

namespace {

// Windows Installer's "restart initiated": the removal is done as well.
constexpr unsigned ErrorSuccessRebootInitiated = 1641;

QString text(const std::wstring &value)
{
    return QString::fromStdWString(value);
}

} // namespace

ObsoleteProduct::ObsoleteProduct(const QString &sourceFolder, IProductContext *wizard)
    : CMSIProduct(sourceFolder, wizard)
{
}

ObsoleteProduct::~ObsoleteProduct() = default;

int ObsoleteProduct::uninstallObsoleteProducts(bool dryRun)
{
    qDebug() << "Check for and uninstall obsolete product and language packs.";

    bool restartRequired = false;
    // Products of these user codes still depend on the obsolete language packs, so whether they
    // are present decides if the packs may go.
    const std::vector<std::wstring> users = findInstalledByUpgradeCodes(s_obsoleteLanguagePackUserCodes);
    if (users.empty()) {
        const std::vector<std::wstring> products = findInstalledByUpgradeCodes(s_obsoleteProductCodes);
        // Obsolete products are removed in both branches; the language packs only in this one, and
        // after the products.
        if (!products.empty())
            restartRequired |= uninstallProductCodes(products, dryRun);
        const std::vector<std::wstring> languagePacks = findInstalledByUpgradeCodes(s_obsoleteLanguagePackCodes);
        if (!languagePacks.empty())
            restartRequired |= uninstallProductCodes(languagePacks, dryRun);
        qDebug() << "Finished uninstalling obsolete products";
    } else {
        qDebug() << "found products that use obsolete language packs. We will keep them for now";
        const std::vector<std::wstring> products = findInstalledByUpgradeCodes(s_obsoleteProductCodes);
        if (!products.empty())
            restartRequired |= uninstallProductCodes(products, dryRun);
    }
    // A restart from either list makes the whole call answer ERROR_SUCCESS_REBOOT_REQUIRED;
    // failures alone still answer ERROR_SUCCESS.
    return restartRequired ? int(ERROR_SUCCESS_REBOOT_REQUIRED) : int(ERROR_SUCCESS);
}

std::vector<std::wstring> ObsoleteProduct::findInstalledByUpgradeCodes(const QStringList &upgradeCodes)
{
    std::vector<std::wstring> found;
    // One installer serves every upgrade code; an empty list gives an empty result.
    MSIInstaller installer;
    for (const QString &upgradeCode : upgradeCodes) {
        qDebug().noquote() << "Checking Upgrade Code:" << upgradeCode;
        const std::vector<std::wstring> related = installer.GetRelatedProducts(upgradeCode.toStdWString());
        for (const std::wstring &productCode : related) {
            qDebug().noquote() << "Found installed Product Code:" << text(productCode) << "from Upgrade Code:"
                               << upgradeCode;
            found.push_back(productCode);
        }
    }
    return found;
}

// The result is an OR over all products, so one restart answer among many failures still gives
// true.
bool ObsoleteProduct::uninstallProductCodes(const std::vector<std::wstring> &productCodes, bool dryRun)
{
    if (dryRun) {
        for (const std::wstring &productCode : productCodes)
            qDebug().noquote() << "Dry-run true, not uninstalling Product Code:" << text(productCode);
        // A dry run never asks for a restart.
        return false;
    }
    bool restartRequired = false;
    // No listener: the session answers every message itself, so no question reaches the user.
    MSIInstaller installer;
    for (const std::wstring &productCode : productCodes) {
        // Each product is removed with no extra properties.
        const unsigned result = installer.Uninstall(productCode, MsiPropertyMap());
        if (result == unsigned(ERROR_SUCCESS)) {
            qDebug().noquote() << "Installed Product Code:" << text(productCode) << "successfully uninstalled.";
        } else if (result == unsigned(ERROR_SUCCESS_REBOOT_REQUIRED) || result == ErrorSuccessRebootInitiated) {
            // Removed; the last of its files go at the next restart.
            restartRequired = true;
            qDebug().noquote() << "Installed Product Code:" << text(productCode)
                               << "successfully uninstalled; a restart is required to finish. Return code:"
                               << result;
        } else {
            // Any other result is only logged; the loop goes on, and the failure leaves the return
            // value unchanged.
            qDebug().noquote() << "Could not uninstall Product Code:" << text(productCode) << "Return ErrorCode:"
                               << result;
        }
    }
    return restartRequired;
}
