/*
 * Wraps the main lesson-authoring MSI product. The constructor fixes its identity, folder and
 * wizard field. getInstallProperties turns wizard fields into package properties. preInstallCheck
 * runs a chain of ProductChecks in which the first failure stops the rest. setInstallProduct
 * carries a selection over to the codec and the .NET Framework, and setEnableProduct counts nested
 * enable and disable requests in m_enableCount. The free function getContentStatus reads a content
 * package's manifest location from the machine registry and looks for its files on disk.
 */
#include "products/plumetwrapper.h"

#include "common/makerhosts.h"
#include "common/preferences.h"
#include "common/versionrange.h"
#include "platform/cpuid.h"
#include "platform/windowspath.h"
#include "products/installedfamily.h"
#include "products/productchecks.h"
#include "products/producticon.h"
#include "products/productlinecodes.h"
#include "products/productpaths.h"
#include "products/sharedinstallfolder.h"

#include <QDebug>

using Platform::WindowsPath;
using zeltolib::utils::CVersion;
using zeltolib::utils::CVersionRange;

namespace {

// HKEY_LOCAL_MACHINE.
constexpr int MachineScope = 3;

// Wizard values handed to the package when the wizard has them, in this order.
const char *const PassThroughNames[] = {
    "INSTALL_ZRV",   "ZRV_TIME_FRAME", "PRODUCT_NOTIFICATION",     "DESKTOP_ICONS", "PRINT_CAPTURE",
    "INSTALL_DOCCAM_DRIVERS", "COPY_TUTORIAL", "POSTPONE_LAUNCH",  "ACC",           "NETWORK_CONTENT",
    "MY_CONTENT",    "ENABLE_ZP_FIREWALL", "INVALIDATE_HKCU_INTERVAL", "CR_ENABLED", "QUENZA_OVERRIDE",
    "BYPASS_NGEN",   "RECORDER",
};
// Wizard values handed to the package only when their text is not empty.
const char *const ContentNames[] = {"CONTENT_SOURCE_PATH", "TEAM_CONTENT_PATH", "CONTENT_TARGET_PATH", "GI"};

// Passed to MakerHosts::educationPage to build the "Learn more" link in the response-software
// question.
const QString QuenzaFaqPath = QStringLiteral("/products/zelto-mellary/quenza-2/quenza-2-faqs");

bool isAbsoluteDrivePath(const QString &path)
{
    // Only drive C, in either letter case, followed by either slash: "c:/x" passes, while "D:\x"
    // and the drive-relative "C:x" fail.
    return path.size() >= 3 && path.at(0).toUpper() == QLatin1Char('C') && path.at(1) == QLatin1Char(':')
        && (path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/'));
}

} // namespace

CPlumetWrapper::CPlumetWrapper(const QString &sourceFolder, IProductContext *wizard)
    : CMSIProduct(sourceFolder, wizard)
{
    setId(QStringLiteral("Plumet"));
    setDisplayName(tr("Zelto Plumet"));
    setInstallDirProperty(QStringLiteral("PLUMET_INSTALLDIR"));
    setDefaultFolder(QStringLiteral("Quorvane\\Zelto Plumet"));
    setInstallGroup(QStringLiteral("Halvenne"));
    setPackagePath(QStringLiteral("Zelto Plumet\\Zelto Plumet.msi"));
    setFieldName(QStringLiteral("INSTALL_PLUMET"));
}

CPlumetWrapper::~CPlumetWrapper() = default;

bool CPlumetWrapper::isMainProduct()
{
    return true;
}

PropertyList CPlumetWrapper::getInstallProperties()
{
    PropertyList properties;
    // An installed product that the package cannot upgrade gets an empty list, with none of the
    // wizard's choices.
    if (isInstalled() && !isUpgradable())
        return properties;
    IProductContext *wizard = getWizard();
    // An invalid QVariant converts to empty text, so a missing field, an empty field and a missing
    // wizard all give the same empty string here.
    auto fieldText = [wizard](const QString &name) { return wizard ? wizard->getField(name).toString() : QString(); };

    qDebug() << "passing all properties to Plumet";
    // Without a chosen folder the package keeps its own default, as for every package.
    const QString folder = SharedInstallFolder::chosenFolder(this);
    if (!folder.isEmpty())
        properties.append(qMakePair(QStringLiteral("INSTALLDIR"), folder));
    properties.append(qMakePair(QStringLiteral("DISALLOW_DOWNLOAD"), QString()));
    appendWizardFlag(properties, QStringLiteral("LAUNCH_SYSTEM_MENU"));
    appendWizardFlag(properties, QStringLiteral("CUSTOMER_LOGGING"), QStringLiteral("0"));
    // Appended in the array's order, after the flags and before TSCC and the content paths.
    for (const char *name : PassThroughNames)
        appendWizardProperty(properties, QLatin1String(name));
    // The codec is a product of its own.
    properties.append(qMakePair(QStringLiteral("TSCC"), QStringLiteral("0")));
    // Unlike the pass-through names, these are left out entirely when their text is empty.
    for (const char *name : ContentNames) {
        const QString text = fieldText(QLatin1String(name));
        if (!text.isEmpty())
            properties.append(qMakePair(QLatin1String(name), text));
    }
    return properties;
}

PropertyList CPlumetWrapper::getUninstallProperties()
{
    // The same single property is returned whatever the product's state.
    return {qMakePair(QStringLiteral("DETECTMAJORUPGRADE"), QStringLiteral("1"))};
}

bool CPlumetWrapper::preInstallCheck(bool quiet)
{
    // With boxes off, the checks still run: questions pass unasked, while refusals still return
    // false and are logged.
    const bool showBoxes = !quiet && !isUiLevelNone();
    // The class name is the translation context in which lupdate records this class's QT_TR_NOOP
    // texts, so ProductChecks::translated finds them.
    ProductChecks checks(this, staticMetaObject.className(), wizardWindow(), showBoxes);

    // The older display software question is asked only when the Drivers product is also going to
    // be installed.
    CBaseProduct *drivers = findProduct(QStringLiteral("Drivers"));
    if (drivers && drivers->isGoingToBeInstalled()
        && !checks.confirmOlderDisplaySoftwareRemoval(
            QT_TR_NOOP("Setup has detected a previous version of Tavlo software on your computer. By installing Zelto "
                       "Plumet you will be removing the older version, do you want to continue?")))
        return false;
    // Each check returns early on false, so the order decides which questions a user sees before a
    // refusal ends the checks.
    if (!checks.confirmOlderSuiteRemoval(
            QT_TR_NOOP("Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto "
                       "Orvinta software and any features that were installed by it will be removed from your "
                       "computer. Do you want to continue this installation?")))
        return false;
    if (!isResponseSoftwareUpdateAccepted(checks))
        return false;
    if (!checks.isFreeOfConflictingSoftware(
            QT_TR_NOOP("There is conflicting software on your system. Uninstall Zelto collaboration meeting software "
                       "before installing Zelto Plumet."),
            QT_TR_NOOP("There is conflicting software on your system. Uninstall Trelvast software before installing "
                       "Zelto Plumet.")))
        return false;
    // The processor is checked before the .NET test, so a machine without SSE2 is refused without
    // any Internet lookup.
    if (!checkProcessor(checks))
        return false;
    return checks.checkDotNetInternet(
        QT_TR_NOOP("You require an Internet connection to install Microsoft .NET Framework 4.5.1 for Zelto Plumet "
                   "software. Ensure that you're connected to the Internet before you continue the installation."));
}

bool CPlumetWrapper::isResponseSoftwareUpdateAccepted(const ProductChecks &checks)
{
    // Without boxes the question cannot be asked, so the update is taken as accepted.
    if (!checks.showsBoxes())
        return true;
    const CVersionRange replacedBuilds(CVersion(1, 0, 0, 0), CVersion(15, 1, 740, 0));
    if (!isInstalledVersionInRange(ProductLineCodes::OlderResponseSoftware, replacedBuilds))
        return true;
    // A warning box whose default is No; the text is already translated by tr() and carries
    // rich-text breaks and the FAQ link.
    return checks.ask(
        tr("This installation will update Quenza software to the new Quenza 2 assessment tool.<br><br>Please read "
           "about the features of Quenza 2 to make sure the upgrade won't disrupt teachers' work. You might also need "
           "to back up existing assessment data. <a href='%1'>Learn more</a>.<br><br>Do you want to continue with the "
           "installation?")
            .arg(MakerHosts::educationPage(QuenzaFaqPath)),
        true);
}

bool CPlumetWrapper::checkProcessor(const ProductChecks &checks)
{
    int cpuInfo[4] = {};
    // Leaf 1 of CPUID; cpuInfo[3] holds EDX, where the SSE2 feature bit is tested.
    Platform::cpuid(cpuInfo, 1);
    if (cpuInfo[3] & CPUID_EDX_SSE2)
        return true;

    // The content needs this product: nothing of it can be installed here.
    for (const QString &id : {QStringLiteral("ZHQ"), QStringLiteral("ZXW")}) {
        CBaseProduct *content = findProduct(id);
        // Content products that are already installed keep their state; only pending ones are
        // unselected.
        if (content && !content->isInstalled())
            content->setInstallProduct(false);
    }
    // This goes through the override below, which also unselects the TSCC codec.
    setInstallProduct(false);
    // CPU_ERROR keeps the box away; the reason is logged all the same.
    checks.refuse(QT_TR_NOOP("Zelto Plumet software requires a Pentium 4 or equivalent processor."),
                  !(getWizard() && getWizard()->hasField(QStringLiteral("CPU_ERROR"))));
    // False even when CPU_ERROR suppresses the box, so the install still stops.
    return false;
}

QString CPlumetWrapper::getInstallLocation(CBaseProduct *parent)
{
    Q_UNUSED(parent)
    std::wstring path;
    // Empty when the store is unavailable or the value is missing, since the default passed is an
    // empty string.
    if (const Preference::PreferencePtr store = Preference::GetPreference(MachineScope))
        store->GetString(L"Software\\Quorvane\\Plumet Software\\Install Information", L"PlumetExePath", path,
                         std::wstring());
    return QString::fromStdWString(path);
}

void CPlumetWrapper::applyDefaultSelection()
{
    // While a newer version is installed, setInstallProduct returns at once, so this changes
    // nothing then.
    setInstallProduct(!isNewerVersionInstalled());
}

QList<QPixmap> CPlumetWrapper::getIcons(int size)
{
    // Three icons, all at the same height: the application, the lab and the assessment tool.
    return {ProductIcon::render(QStringLiteral(":res/plumet_app.svg"), size),
            ProductIcon::render(QStringLiteral(":res/lab.svg"), size),
            ProductIcon::render(QStringLiteral(":res/quenza2.svg"), size)};
}

void CPlumetWrapper::setInstallProduct(bool bInstall)
{
    // Requests are ignored entirely, so neither the codec nor the .NET Framework is touched
    // either.
    if (isNewerVersionInstalled())
        return;
    CMSIProduct::setInstallProduct(bInstall);

    if (bInstall && isUpgradable()) {
        // Builds of this range cannot be upgraded in place: they are removed first.
        const CVersionRange removedFirst(CVersion(10, 7, 0, 0), CVersion(10, 8, -1, -1));
        if (InstalledFamily::hasVersionInRange(getInstalledVersions(), removedFirst))
            setUninstallProduct(true);
    }
    // The codec follows the selection both ways, while the .NET Framework is only ever selected
    // here and never unselected.
    if (CBaseProduct *codec = findProduct(QStringLiteral("TSCC")))
        codec->setInstallProduct(bInstall);
    if (bInstall) {
        if (CBaseProduct *dotNet = findProduct(QStringLiteral("dotnet451")))
            dotNet->setInstallProduct(true);
    }
}

void CPlumetWrapper::setEnableProduct(bool bEnable)
{
    if (bEnable) {
        // Two disables give -2; one enable gives -1 and the product stays disabled; a second gives
        // 0. An enable at 0 stays 0, so extra enables build up no credit.
        m_enableCount = qMin(m_enableCount + 1, 0);
        qDebug() << "setEnableProduct(true):" << m_enableCount;
        // Even when the count is balanced, the product is not enabled while a newer version, an
        // older version of the same product or this very package is installed.
        if (m_enableCount >= 0 && !isNewerVersionInstalled() && !isOlderSameProductInstalled()
            && !isThisPackageInstalled())
            CMSIProduct::setEnableProduct(true);
    } else {
        --m_enableCount;
        qDebug() << "setEnableProduct(false):" << m_enableCount;
        // The first disable from 0 already reaches -1, so it disables the product.
        if (m_enableCount < 0)
            CMSIProduct::setEnableProduct(false);
    }
    // A disabled product stays selected: its package still gets installed.
    if (getWizard())
        getWizard()->setField(QStringLiteral("INSTALL_PLUMET"), QStringLiteral("1"));
}

// Reads the ImsManifestXml value under the content id's TeamContent key in the machine registry.
bool getContentStatus(const QString &id)
{
    qDebug() << "Inside the getContentStatus function.";
    const QString key = QStringLiteral("SOFTWARE\\Quorvane\\Gallery\\TeamContent\\") + id;
    std::wstring value;
    const Preference::PreferencePtr store = Preference::GetPreference(MachineScope);
    // A missing store or value gives false and is logged.
    if (!store || !store->GetString(key.toStdWString(), L"ImsManifestXml", value, std::wstring())) {
        qDebug().noquote() << "Could not read or find the key: " + key;
        return false;
    }

    // Only an absolute path on the machine's drive names a file that can be looked at.
    const QString manifest = WindowsPath::toBackslashes(QString::fromStdWString(value));
    if (isAbsoluteDrivePath(manifest) && ProductPaths::isFile(manifest)) {
        qDebug().noquote() << "The ImsManifest XML file: " + manifest + " Found.";
        const QString updateInfo = ProductPaths::parentFolder(manifest) + QStringLiteral("\\Uninstall\\updateinfo.xml");
        if (ProductPaths::isFile(updateInfo)) {
            qDebug().noquote() << "The updateinfo XML file: " + updateInfo + " found.";
            return true;
        }
    }
    // Reached when the manifest path is not an absolute C: path, the manifest is missing, or the
    // update file is missing.
    qDebug().noquote() << "The ImsManifest.xml and/or updateinfo.xml file were not found so content for " + id
                              + " not installed.";
    return false;
}
