/*
 * Makes the .NET Framework 4.5.1 runtime a prerequisite that is skipped when the required or a
 * newer version is already installed. The constructor picks the web installer as the package.
 * detect() switches to the full offline setup when neither the payload nor the program folder
 * holds that web installer. install() launches whichever package detect() left in place, with
 * silent or progress-only switches chosen from the wizard's UI level.
 */
#include "products/dotnet451.h"

#include "common/uilevel.h"
#include "platform/windowspath.h"
#include "products/productpaths.h"

using Platform::WindowsPath;
using zeltolib::utils::CVersion;

namespace {

const QString WebInstaller = QStringLiteral("support/NDP451-KB2859818-Web.exe");
const QString FullSetup = QStringLiteral("support\\dotNetFx451_Full_setup.exe");

// Only the base of the UI level counts, so any extra bits in uiLevel do not change the choice
// between the two command lines.
bool isUnattended(int uiLevel)
{
    const int base = UiLevel::base(uiLevel);
    return base == UiLevel::None || base == UiLevel::Basic;
}

} // namespace

CDotNet451::CDotNet451(const QString &sourceFolder, IProductContext *wizard)
    : RuntimePrerequisite(sourceFolder, wizard, QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full"),
                          CVersion(L"4.5.50938"), QStringLiteral(".NET"))
{
    setId(QStringLiteral("dotnet451"));
    setDisplayName(QStringLiteral("Microsoft .NET Framework 4.5.1"));
    setPackagePath(WebInstaller);
    setFailureIgnored(true);
    setContinueAfterRestart(true);
    setFirstInstallNeutral(true);
}

CDotNet451::~CDotNet451() = default;

void CDotNet451::detect()
{
    // Runs first so that getPayloadEntry() reflects the payload before its name is tested.
    findPayloadEntry();
    // The web installer path is written with a forward slash and is converted before being joined
    // to the program folder.
    const QString besideProgram =
        WindowsPath::join(ProductPaths::programFolder(), WindowsPath::toBackslashes(WebInstaller));
    // An empty entry name means the payload lacks the web installer.
    if (getPayloadEntry().name.isEmpty() && !ProductPaths::isFile(besideProgram)) {
        setPackagePath(FullSetup);
        if (getWizard())
            getWizard()->addRegisteredField(QStringLiteral("DOTNET_CHECK"));
    }

    CBaseProduct::detect();

    // After the base detection, any installed version that is equal or newer deselects the
    // product.
    if (isNewerVersionInstalled() || isRequiredVersionInstalled())
        setInstallProduct(false);
}

CVersion CDotNet451::getProductVersion()
{
    return requiredVersion();
}

void CDotNet451::install()
{
    const QString path = locatePackageForLaunch();
    if (path.isEmpty())
        return;
    // Without a wizard the level is taken as 0.
    const int uiLevel = getWizard() ? getWizard()->getUiLevel() : 0;
    // Both command lines pass /norestart, so a reboot the setup needs is left to the suite.
    launch(path, isUnattended(uiLevel) ? QStringLiteral("/q /norestart") : QStringLiteral("/passive /showfinalerror /norestart"));
}
