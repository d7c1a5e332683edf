// The Windows Installer properties of a product's install and uninstall requests: the
// product kind's own list followed by the properties every request carries.
#pragma once

#include "products/propertylist.h"

#include <QString>

namespace InstallRequest {

// own, then MSIFASTINSTALL=1 unless this is the run's first request, SETUPEXEDIR,
// REBOOT=ReallySuppress, EFFECTIVE_UILEVEL (the UI level without its flag bits) and
// TRANSFORMS when transform is not empty. A name already in own keeps its own value on
// the way to the worker.
PropertyList installProperties(PropertyList own, bool firstLaunch, const QString &setupExeDir, int uiLevel,
                               const QString &transform);
// own, then UPGRADINGPRODUCTCODE and MSIFASTINSTALL=1 unless this is the run's first
// request.
PropertyList uninstallProperties(PropertyList own, const QString &upgradingProductCode, bool firstLaunch);

} // namespace InstallRequest
