/*
 * Builds the property lists for install and uninstall requests by appending the shared properties
 * after the caller's own list, which is moved in and returned.
 */
#include "products/installrequest.h"

#include <utility>

namespace InstallRequest {

namespace {

// The first request of the run goes without MSIFASTINSTALL, every later one asks for the
// fast install.
void appendFastInstall(PropertyList &properties, bool firstLaunch)
{
    if (!firstLaunch)
        properties.append(qMakePair(QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")));
}

} // namespace

PropertyList installProperties(PropertyList own, bool firstLaunch, const QString &setupExeDir, int uiLevel,
                               const QString &transform)
{
    PropertyList properties = std::move(own);
    appendFastInstall(properties, firstLaunch);
    properties.append(qMakePair(QStringLiteral("SETUPEXEDIR"), setupExeDir));
    properties.append(qMakePair(QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")));
    // Only the low four bits are kept: a uiLevel of 0x43 becomes "3".
    properties.append(qMakePair(QStringLiteral("EFFECTIVE_UILEVEL"), QString::number(uiLevel & 0xF)));
    // An empty transform adds no TRANSFORMS entry at all, not an empty value.
    if (!transform.isEmpty())
        properties.append(qMakePair(QStringLiteral("TRANSFORMS"), transform));
    return properties;
}

PropertyList uninstallProperties(PropertyList own, const QString &upgradingProductCode, bool firstLaunch)
{
    PropertyList properties = std::move(own);
    properties.append(qMakePair(QStringLiteral("UPGRADINGPRODUCTCODE"), upgradingProductCode));
    appendFastInstall(properties, firstLaunch);
    return properties;
}

} // namespace InstallRequest
