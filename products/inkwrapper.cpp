/*
 * The ink product finds its folder through the shared install-folder helper using its own lookup
 * key, passes the wizard's choices on to its package, and selects the products it depends on.
 * Selection and removal are linked: while the .NET Framework is going to be installed, selecting
 * the ink marks the installed ink for removal. postInstall starts the program only after a fully
 * successful, interactive run with no restart pending.
 */
#include "products/inkwrapper.h"

#include "platform/winsysinfo.h"
#include "products/productchecks.h"
#include "products/producticon.h"
#include "products/sharedinstallfolder.h"

#include <QDebug>

namespace {

// The key and value that SharedInstallFolder::location uses to find the folder of an earlier
// installation.
const QString LocationKey = QStringLiteral("SOFTWARE\\Quorvane\\Drillo\\Install Information");
const QString LocationValue = QStringLiteral("Install Path");

// Wizard values handed to the package when the wizard has them, in this order.
const char *const PassThroughNames[] = {
    "INSTALL_ZKDV", "INSTALL_ZRV", "ZRV_TIME_FRAME",           "PRODUCT_NOTIFICATION", "INK_OPACITY",
    "INK_SHADOW",   "INK_PPT_MODE", "INVALIDATE_HKCU_INTERVAL", "ACC",                  "OVERRIDE_CU",
};

} // namespace

CInkWrapper::CInkWrapper(const QString &sourceFolder, IProductContext *wizard)
    : CMSIProduct(sourceFolder, wizard)
{
    setId(QStringLiteral("Ink"));
    setDisplayName(tr("Drillo"));
    setDefaultFolder(QStringLiteral("Quorvane\\Zelto Korrand"));
    setInstallDirProperty(QStringLiteral("DRIVERCD_INSTALLDIR"));
    setInstallGroup(QStringLiteral("Zelto Korrand"));
    setPackagePath(QStringLiteral("Drillo\\Drillo.msi"));
    setFieldName(QStringLiteral("INSTALL_INK"));
}

CInkWrapper::~CInkWrapper() = default;

bool CInkWrapper::isMainProduct()
{
    return true;
}

PropertyList CInkWrapper::getInstallProperties()
{
    PropertyList properties;
    if (isInstalled() && !isUpgradable())
        return properties;
    SharedInstallFolder::appendInstallDir(properties, this);
    appendWizardFlag(properties, QStringLiteral("LOSU_INK"));
    appendWizardFlag(properties, QStringLiteral("CUSTOMER_LOGGING"), QStringLiteral("0"));
    for (const char *name : PassThroughNames)
        appendWizardProperty(properties, QLatin1String(name));
    return properties;
}

bool CInkWrapper::preInstallCheck(bool quiet)
{
    // Messages are shown only when the caller is not quiet and the UI level is not none. The class
    // name serves as the translation context for the text, which QT_TR_NOOP only marks.
    ProductChecks checks(this, staticMetaObject.className(), wizardWindow(), !quiet && !isUiLevelNone());
    return checks.checkDotNetInternet(
        QT_TR_NOOP("You require an Internet connection to install Microsoft .NET Framework 4.5.1 for Drillo. Ensure "
                   "that you're connected to the Internet before you continue the installation."));
}

QString CInkWrapper::getInstallLocation(CBaseProduct *parent)
{
    return SharedInstallFolder::location(this, parent, LocationKey, LocationValue);
}

void CInkWrapper::applyDefaultSelection()
{
    setInstallProduct(!isNewerVersionInstalled());
}

QList<QPixmap> CInkWrapper::getIcons(int size)
{
    return {ProductIcon::render(QStringLiteral(":res/drillo.svg"), size)};
}

void CInkWrapper::setInstallProduct(bool bInstall)
{
    if (isNewerVersionInstalled())
        return;
    CBaseProduct *dotNet = findProduct(QStringLiteral("dotnet451"));
    CBaseProduct *officeRuntime = findProduct(QStringLiteral("VSTORuntime"));

    // Selecting an ink that is already selected does not repeat the dependency selection; it only
    // checks the .NET mark again. That way, a .NET selection made after the ink still leads to the
    // removal mark.
    if (isGoingToBeInstalled() && bInstall) {
        markForRemovalWhenDotNetUpgrades(dotNet);
        return;
    }

    CMSIProduct::setInstallProduct(bInstall);
    // The .NET Framework is selected before the mark is checked, so on a first selection the mark
    // follows from this same call.
    if (dotNet && bInstall) {
        dotNet->setInstallProduct(true);
        // A deselected ink is never marked: the mark would remove an installed ink for good.
        markForRemovalWhenDotNetUpgrades(dotNet);
    }
    // The Office tools runtime follows the ink in both directions, while .NET and the drivers are
    // only ever selected here.
    if (officeRuntime)
        officeRuntime->setInstallProduct(bInstall);
    if (bInstall) {
        CBaseProduct *drivers = findProduct(QStringLiteral("Drivers"));
        // Drivers are selected only when they are available and not yet selected; an unavailable
        // driver product is left as it is.
        if (drivers && drivers->isAvailable() && !drivers->isGoingToBeInstalled())
            drivers->setInstallProduct(true);
    }
}

void CInkWrapper::markForRemovalWhenDotNetUpgrades(CBaseProduct *dotNet)
{
    // Without a .NET product, or when it is not going to be installed, the mark stays as it is.
    // This method sets the mark but never clears it.
    if (!dotNet || !dotNet->isGoingToBeInstalled())
        return;
    qDebug() << "Upgrading .NET, forcing an uninstall of Ink first";
    setUninstallProduct(true);
}

void CInkWrapper::postInstall()
{
    IProductContext *wizard = getWizard();
    if (!isAllDoneSuccess() || (wizard && wizard->isRestartRequired()))
        return;
    const QString folder = getInstallLocation();
    // The program starts only on Windows 8 and later (6.2), and only when the shared folder is
    // known.
    if (folder.isEmpty() || !IsWindowsVersionOrGreater(6, 2, 0))
        return;
    if (isUiLevelNone())
        return;
    const QString startOption = QStringLiteral("LOSU_INK");
    // LOSU_INK blocks the start only when the wizard has that field and it is false. A wizard
    // without the field still starts the program.
    if (wizard && wizard->hasField(startOption) && !isWizardValueTrue(startOption))
        return;
    // The executable in the shared folder is started without elevation, with the argument -a.
    launchNonElevatedViaExplorer(isDryRun(), folder + QStringLiteral("\\Drillo.exe"), QStringLiteral("-a"));
}
