// Questions about the installed members of a product's family (the installed-version map)
// against the product's own package: its product code and version. Pure functions: they
// look at nothing but their arguments.
#pragma once

#include "common/versionrange.h"
#include "products/installedversionmap.h"

#include <QString>

namespace InstalledFamily {

// A member with a version above the package's is installed (an upper-bound search, not an
// exact match).
bool isNewerVersionInstalled(const InstalledVersionMap &installed, const zeltolib::utils::CVersion &packageVersion);
// A member with the package's product code and a version below the package's is installed.
bool isOlderSameProductInstalled(const InstalledVersionMap &installed, const QString &productCode,
                                 const zeltolib::utils::CVersion &packageVersion);
// Members are installed, none of them with the package's product code.
bool isUpgradable(const InstalledVersionMap &installed, const QString &productCode);
// The member at the package's version has the package's product code; a missing member
// counts as an empty product code.
bool isThisPackageInstalled(const InstalledVersionMap &installed, const QString &productCode,
                            const zeltolib::utils::CVersion &packageVersion);
// A member's version lies within the range, both ends included.
bool hasVersionInRange(const InstalledVersionMap &installed, const zeltolib::utils::CVersionRange &range);
// The product code that one uninstall removes: that of the lowest installed version;
// empty when nothing is installed.
QString lowestVersionProductCode(const InstalledVersionMap &installed);

} // namespace InstalledFamily
