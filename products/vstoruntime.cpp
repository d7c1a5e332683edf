/*
 * Describes the runtime as a prerequisite found through a registry key, a version and a tag handed
 * to the base, and launches its redistributable unattended with an optional log file named after
 * the session's log base.
 */
#include "products/vstoruntime.h"

using zeltolib::utils::CVersion;

CVSTORuntime::CVSTORuntime(const QString &sourceFolder, IProductContext *wizard)
    : RuntimePrerequisite(sourceFolder, wizard, QStringLiteral("SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4R"),
                          CVersion(L"10.0.50903"), QStringLiteral("VSTO"))
{
    setId(QStringLiteral("VSTORuntime"));
    setDisplayName(QStringLiteral("Microsoft Visual Studio 2010 Tools for Office"));
    setPackagePath(QStringLiteral("support/vsto/vstor_redist.exe"));
    setFirstInstallNeutral(true);
    setNotListed(true);
}

CVSTORuntime::~CVSTORuntime() = default;

void CVSTORuntime::detect()
{
    CBaseProduct::detect();
    if (isNewerVersionInstalled())
        setInstallProduct(false);
}

void CVSTORuntime::install()
{
    // An empty path means no package was located, and install returns without launching anything.
    const QString path = locatePackageForLaunch();
    if (path.isEmpty())
        return;
    QString arguments = QStringLiteral("/q /norestart");
    const QString logBase = getWizard() ? getWizard()->getLogBasePath() : QString();
    if (!logBase.isEmpty())
        arguments += QStringLiteral(" /log \"") + logBase + QStringLiteral("_VSTO.log\"");
    launch(path, arguments);
}
