/*
 * Wraps the interactive-display driver package as the main MSI product. For a fresh install or an
 * upgrade, getInstallProperties() hands the package its folder and the wizard's choices.
 * preInstallCheck() asks the user about older and conflicting software, and setInstallProduct()
 * marks old builds for removal before an upgrade. Once the run succeeds, allDone() starts the
 * separate driver installer, the display service and the codec installer from the installed
 * folder. postInstall() then starts the notification program, non-elevated through Explorer.
 */
#include "products/drivercdwrapper.h"

#include "common/processbitness.h"
#include "common/versionrange.h"
#include "platform/vfw.h"
#include "platform/winshell.h"
#include "platform/program.h"
#include "products/productchecks.h"
#include "products/installedfamily.h"
#include "products/producticon.h"
#include "products/productpaths.h"
#include "products/sharedinstallfolder.h"

#include <QDebug>

using zeltolib::utils::CVersion;
using zeltolib::utils::CVersionRange;

namespace {

// The registry key and value under which an earlier installation recorded its folder;
// getInstallLocation hands both to SharedInstallFolder::location.
const QString LocationKey = QStringLiteral("Software\\Quorvane\\Tavlo Drivers\\Install Information");
const QString LocationValue = QStringLiteral("Drivers Directory");

// Wizard values handed to the package when the wizard has them, in this order.
const char *const PassThroughNames[] = {
    "ZTWDK_SERVICE_START", "INSTALL_DOCCAM_DRIVERS",   "INSTALL_ZRV", "ZRV_TIME_FRAME",
    "PRODUCT_NOTIFICATION", "INVALIDATE_HKCU_INTERVAL", "ENABLE_ZTPCS", "ACC",
    "CR_ENABLED",          "DISABLE_SYS_DRIVERS",      "REGISTER_PNP_DRIVERS_X86", "REGISTER_PNP_DRIVERS_X64",
};

} // namespace

CDriverCDWrapper::CDriverCDWrapper(const QString &sourceFolder, IProductContext *wizard)
    : CMSIProduct(sourceFolder, wizard)
{
    setId(QStringLiteral("Drivers"));
    setDisplayName(tr("Zelto Korrand"));
    setInstallDirProperty(QStringLiteral("DRIVERCD_INSTALLDIR"));
    setInstallGroup(QStringLiteral("Zelto Korrand"));
    setDefaultFolder(QStringLiteral("Quorvane\\Zelto Korrand"));
    setPackagePath(QStringLiteral("Zelto Korrand\\Zelto Korrand.msi"));
    setFieldName(QStringLiteral("INSTALL_BOARD"));
}

CDriverCDWrapper::~CDriverCDWrapper() = default;

bool CDriverCDWrapper::isMainProduct()
{
    return true;
}

PropertyList CDriverCDWrapper::getInstallProperties()
{
    PropertyList properties;
    IProductContext *wizard = getWizard();
    // When the same version is already installed, this block is skipped and the list holds only
    // INSTALL_UNSIGNED_DRIVERS.
    if (!isInstalled() || isUpgradable()) {
        SharedInstallFolder::appendInstallDir(properties, this);
        appendWizardFlag(properties, QStringLiteral("LAUNCH_SYSTEM_MENU"));
        appendWizardFlag(properties, QStringLiteral("START_SNMP_SERVICE"));
        // Added unconditionally, unlike the wizard-driven entries around it.
        properties.append(qMakePair(QStringLiteral("POSTPONE_LAUNCH"), QStringLiteral("1")));
        appendWizardFlag(properties, QStringLiteral("CUSTOMER_LOGGING"), QStringLiteral("0"));
        for (const char *name : PassThroughNames)
            appendWizardProperty(properties, QLatin1String(name));
    }
    const QString unsignedDrivers = QStringLiteral("INSTALL_UNSIGNED_DRIVERS");
    // Without a wizard the property is still sent, with an empty value.
    properties.append(qMakePair(unsignedDrivers, wizard ? wizard->getField(unsignedDrivers).toString() : QString()));
    return properties;
}

bool CDriverCDWrapper::preInstallCheck(bool quiet)
{
    // Questions are shown only when the call is not quiet and the UI level is not None.
    ProductChecks checks(this, staticMetaObject.className(), wizardWindow(), !quiet && !isUiLevelNone());
    CBaseProduct *lessonAuthoring = findProduct(QStringLiteral("Plumet"));
    // The older-display-software question is asked only when the "Plumet" product exists and is
    // not selected. The checks run in order and stop at the first refusal.
    if (lessonAuthoring && !lessonAuthoring->isGoingToBeInstalled()
        && !checks.confirmOlderDisplaySoftwareRemoval(
            QT_TR_NOOP("Setup has detected a previous version of Tavlo software on your computer. By installing Zelto "
                       "Korrand you will be removing the older version, do you want to continue?")))
        return false;
    if (!checks.confirmOlderSuiteRemoval(
            QT_TR_NOOP("Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto "
                       "Orvinta software and any features that were installed by it will be removed from your "
                       "computer. Do you want to continue this installation?")))
        return false;
    return checks.isFreeOfConflictingSoftware(
        QT_TR_NOOP("There is conflicting software on your system. Uninstall Zelto collaboration meeting software before "
                   "installing Zelto Plumet."),
        QT_TR_NOOP("There is conflicting software on your system. Uninstall Trelvast software before installing Zelto "
                   "Plumet."));
}

QString CDriverCDWrapper::getInstallLocation(CBaseProduct *parent)
{
    return SharedInstallFolder::location(this, parent, LocationKey, LocationValue);
}

void CDriverCDWrapper::applyDefaultSelection()
{
    // The default is to install unless a newer version is already present.
    setInstallProduct(!isNewerVersionInstalled());
}

QList<QPixmap> CDriverCDWrapper::getIcons(int size)
{
    return {ProductIcon::render(QStringLiteral(":res/drivers.svg"), size)};
}

void CDriverCDWrapper::setInstallProduct(bool bInstall)
{
    // A newer installed version blocks every change. Selecting a product that is already selected
    // returns early, so the removal check below runs once per selection, while deselecting always
    // passes through.
    if (isNewerVersionInstalled() || (bInstall && isGoingToBeInstalled()))
        return;
    CMSIProduct::setInstallProduct(bInstall);

    if (bInstall && isUpgradable()) {
        // Builds up to 10.8 cannot be upgraded in place: they are removed first.
        const CVersionRange removedFirst(CVersion(0, 0, 0, 0), CVersion(10, 8, -1, -1));
        // True when any installed version falls in the range, so an upgrade from an old build also
        // selects removal.
        if (InstalledFamily::hasVersionInRange(getInstalledVersions(), removedFirst)) {
            qDebug() << "Selecting Drivers for uninstall on upgrade";
            setUninstallProduct(true);
        }
    }
}

void CDriverCDWrapper::allDone(bool success)
{
    // The success flag is deliberately not kept: only this run's follow-up work needs it.
    if (!success)
        return;
    // The location is taken with no parent product.
    const QString folder = getInstallLocation();
    if (folder.isEmpty())
        return;

    if (isWizardValueTrue(QStringLiteral("DISABLE_SYS_DRIVERS")))
        startDriverInstaller(folder);

    IProductContext *wizard = getWizard();
    // The service is started only in an interactive run with no restart pending. The codec step
    // below runs in either case.
    if (!(wizard && wizard->isRestartRequired()) && !isUiLevelNone())
        launchNonElevatedViaExplorer(isDryRun(), folder + QStringLiteral("\\TavloService.exe"), QStringLiteral("-start"));

    startCodecInstaller(folder);
}

void CDriverCDWrapper::postInstall()
{
    const QString folder = getInstallLocation();
    IProductContext *wizard = getWizard();
    if (folder.isEmpty() || (wizard && wizard->isRestartRequired()) || isUiLevelNone())
        return;
    launchNonElevatedViaExplorer(isDryRun(), folder + QStringLiteral("\\ZeltoNotification.exe"), QString());
}

void CDriverCDWrapper::startDriverInstaller(const QString &folder)
{
    // A WoW64 process gets the x64 folder and DriverInstaller64.exe; any other process gets x86.
    // For example, folder "C:\D" on WoW64 gives the program
    // "C:\D\Drivers\x64\DriverInstaller64.exe" and the arguments -i "C:\D\Drivers\x64\".
    const bool wow64 = ProcessBitness::isWow64();
    const QString driverFolder = wow64 ? QStringLiteral("\\Drivers\\x64\\") : QStringLiteral("\\Drivers\\x86\\");
    const QString program =
        folder + driverFolder + (wow64 ? QStringLiteral("DriverInstaller64.exe") : QStringLiteral("DriverInstaller.exe"));
    // The driver installer reads its own command line: the folder goes with its trailing
    // backslash, exactly as written here.
    QString arguments = QStringLiteral("-i \"") + folder + driverFolder + QLatin1Char('"');
    IProductContext *wizard = getWizard();
    const QString vtpc = QStringLiteral("ENABLE_ZTPCS");
    // -novtpc is added only when the wizard has the field and it is false; an absent field adds
    // nothing.
    if (wizard && wizard->hasField(vtpc) && !isWizardValueTrue(vtpc))
        arguments += QStringLiteral(" -novtpc");

    qDebug().noquote() << "startDetached Elevated:" << program << arguments;
    // A missing program is only logged, and the start is still attempted.
    if (!ProductPaths::isFile(program))
        qDebug().noquote() << "File Not found:" << program;
    // A dry run logs the command but starts nothing.
    if (!isDryRun())
        Platform::Program::startDetachedNative(program, arguments);
}

void CDriverCDWrapper::startCodecInstaller(const QString &folder)
{
    // ICInfo succeeds when a video codec with this FOURCC is already registered, and then nothing
    // is installed.
    if (ICInfo(ICTYPE_VIDEO, mmioFOURCC('t', 's', 'c', 'c'), nullptr))
        return;
    const QString program = QStringLiteral("%1\\TSCC.exe").arg(folder);
    qDebug().noquote() << "startDetached:" << program << "/s";
    // The result of ShellExecuteW is not checked.
    if (!isDryRun())
        ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(program.utf16()), u"/s", nullptr, SW_SHOWNORMAL);
}
