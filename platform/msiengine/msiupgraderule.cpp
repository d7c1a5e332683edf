/*
 * Decides whether an installed product falls under one Upgrade-table row by comparing its upgrade
 * code, its version against the optional bounds, and its language against the optional list.
 */
#include "platform/msiengine/msiupgraderule.h"

#include "platform/msiengine/msiproductversion.h"

namespace Platform {

bool MsiUpgradeRule::matches(const MsiProductRecord &product) const
{
    if (product.upgradeCode.compare(upgradeCode, Qt::CaseInsensitive) != 0)
        return false;

    const MsiProductVersion version(product.version);
    if (!versionMin.isEmpty()) {
        const int order = version.compare(MsiProductVersion(versionMin));
        // Equality passes only with the inclusive bit: with versionMin "1.0", product 1.0 is
        // rejected unless VersionMinInclusive is set.
        if (order < 0 || (order == 0 && !(attributes & VersionMinInclusive)))
            return false;
    }
    if (!versionMax.isEmpty()) {
        const int order = version.compare(MsiProductVersion(versionMax));
        if (order > 0 || (order == 0 && !(attributes & VersionMaxInclusive)))
            return false;
    }
    if (!languages.isEmpty()) {
        const bool listed = languages.contains(product.language);
        // Without LanguagesExclusive an unlisted language fails. With it, a listed language fails.
        if (listed == bool(attributes & LanguagesExclusive))
            return false;
    }
    return true;
}

} // namespace Platform
