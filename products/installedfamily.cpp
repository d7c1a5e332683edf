/*
 * Each function answers one question from a map of installed versions to product codes. The map is
 * ordered by version, which upperBound and first depend on.
 */
#include "products/installedfamily.h"

#include <algorithm>

using zeltolib::utils::CVersion;
using zeltolib::utils::CVersionRange;

namespace InstalledFamily {

bool isNewerVersionInstalled(const InstalledVersionMap &installed, const CVersion &packageVersion)
{
    // upperBound finds the first key strictly greater than the package version. With 2.0 and 3.0
    // installed and package 2.0 it finds 3.0, so the result is true; an equal version alone is not
    // newer.
    return installed.upperBound(packageVersion) != installed.cend();
}

bool isOlderSameProductInstalled(const InstalledVersionMap &installed, const QString &productCode,
                                 const CVersion &packageVersion)
{
    for (auto it = installed.cbegin(); it != installed.cend(); ++it) {
        if (it.value() == productCode && it.key() < packageVersion)
            return true;
    }
    return false;
}

bool isUpgradable(const InstalledVersionMap &installed, const QString &productCode)
{
    if (installed.isEmpty())
        return false;
    // An empty map gives false. Otherwise one entry with this product code gives false, while
    // entries with only other codes give true.
    return std::none_of(installed.cbegin(), installed.cend(),
                        [&productCode](const QString &code) { return code == productCode; });
}

bool isThisPackageInstalled(const InstalledVersionMap &installed, const QString &productCode,
                            const CVersion &packageVersion)
{
    // Only the member at exactly the package version is checked; the same product code at another
    // version does not count.
    return installed.value(packageVersion) == productCode;
}

bool hasVersionInRange(const InstalledVersionMap &installed, const CVersionRange &range)
{
    return std::any_of(installed.keyBegin(), installed.keyEnd(),
                       [&range](const CVersion &version) { return range.Contains(version); });
}

QString lowestVersionProductCode(const InstalledVersionMap &installed)
{
    // first() is the value at the smallest key, so it belongs to the lowest version.
    return installed.isEmpty() ? QString() : installed.first();
}

} // namespace InstalledFamily
