/*
 * Answers a property of an installed product from its stored record. The product is looked up by
 * code, "State" is answered only in the installation-context form, and every other name is mapped
 * through a fixed table to a field of the record.
 */
#include "platform/msiengine/msiproductinfo.h"

#include "platform/msi.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/msiengine/msiproductversion.h"

#include <functional>
#include <map>

namespace Platform {

UINT MsiProductInfo::value(const QString &productCode, const QString &property, bool withState, QString *value)
{
    using Getter = std::function<QString(const MsiProductRecord &)>;
    // Built once, on the first call. The names match case-sensitively; ProductName and
    // InstalledProductName give the same field, and the Version fields are computed from the
    // version string through MsiProductVersion.
    static const std::map<QString, Getter> getters = {
        {QStringLiteral("ProductName"), [](const MsiProductRecord &p) { return p.name; }},
        {QStringLiteral("InstalledProductName"), [](const MsiProductRecord &p) { return p.name; }},
        {QStringLiteral("VersionString"), [](const MsiProductRecord &p) { return p.version; }},
        {QStringLiteral("Version"),
         [](const MsiProductRecord &p) { return QString::number(MsiProductVersion(p.version).packed()); }},
        {QStringLiteral("VersionMajor"),
         [](const MsiProductRecord &p) { return QString::number(MsiProductVersion(p.version).majorVersion()); }},
        {QStringLiteral("VersionMinor"),
         [](const MsiProductRecord &p) { return QString::number(MsiProductVersion(p.version).minorVersion()); }},
        {QStringLiteral("Publisher"), [](const MsiProductRecord &p) { return p.publisher; }},
        {QStringLiteral("InstallLocation"), [](const MsiProductRecord &p) { return p.installLocation; }},
        {QStringLiteral("InstallSource"), [](const MsiProductRecord &p) { return p.installSource; }},
        {QStringLiteral("InstallDate"), [](const MsiProductRecord &p) { return p.installDate; }},
        {QStringLiteral("PackageName"), [](const MsiProductRecord &p) { return p.packageName; }},
        {QStringLiteral("Language"), [](const MsiProductRecord &p) { return QString::number(p.language); }},
    };

    // The product is looked up first, so an unknown product is reported before an unknown
    // property.
    const std::optional<MsiProductRecord> product = MsiProductRegistry::find(productCode);
    if (!product)
        return ERROR_UNKNOWN_PRODUCT;
    // "State" is not in the table, so without withState it gives ERROR_UNKNOWN_PROPERTY.
    if (withState && property == QLatin1String("State")) {
        *value = QString::number(product->state);
        return ERROR_SUCCESS;
    }
    const auto getter = getters.find(property);
    if (getter == getters.end())
        return ERROR_UNKNOWN_PROPERTY;
    *value = getter->second(*product);
    return ERROR_SUCCESS;
}

} // namespace Platform
