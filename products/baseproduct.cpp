/*
 * Implements the product base: detection finds the package (an embedded payload entry, the source
 * folder, the program's folder, or a download address), reads its properties and builds the
 * installed-version map from the seeded entries and the upgrade code, then sets the available,
 * enabled and install flags. Install and uninstall build their property lists through
 * InstallRequest and hand the package to the worker, whose CInstallObject runs on another thread
 * and is reached only through queued signals. Its results come back as the installSuccess,
 * installFail and isRebootRequired slots, which turn them into installSucceeded, installFailed,
 * installerBusy or rebootRequired for the pages. A dry run replaces each launch with a timer that
 * reports success.
 */
#include "products/baseproduct.h"
#include "common/logtext.h"

#include "common/svgpixmaprenderer.h"
#include "common/uilevel.h"
#include "install/installobject.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "products/installedfamily.h"
#include "products/installedproducts.h"
#include "products/installrequest.h"
#include "products/languagetransform.h"
#include "products/downloadcache.h"
#include "products/msioverrides.h"
#include "products/packagedetection.h"
#include "products/productpaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

using Platform::WindowsPath;
using ProductPaths::isFile;
using ProductPaths::parentFolder;
using ProductPaths::programFolder;
using zeltolib::utils::CVersion;

namespace {

// Left untranslated here so that emitInstallFailed can send both the English text and its
// translation; %1 takes the exit code.
const char *const FailureText =
    QT_TRANSLATE_NOOP("CBaseProduct", "The installation didn't succeed (exit code %1). Start the installation again.");

} // namespace

// The wizard's productOwner becomes the Qt parent, so a product without a wizard has none; the
// source folder is put into Windows form at once, as setSourceFolder also does.
CBaseProduct::CBaseProduct(const QString &sourceFolder, IProductContext *wizard)
    : QObject(wizard ? wizard->productOwner() : nullptr)
    , m_sourceFolder(ProductPaths::windowsForm(sourceFolder))
    , m_wizard(wizard)
    , m_worker(this)
{
    // Every link to the worker's object is queued because the object runs on the worker thread:
    // startInstall and startUninstall make it run there, and its results run these slots back on
    // the product's thread.
    CInstallObject *worker = m_worker.installObject();
    connect(this, &CBaseProduct::startInstall, worker, &CInstallObject::install, Qt::QueuedConnection);
    connect(this, &CBaseProduct::startUninstall, worker, &CInstallObject::uninstall, Qt::QueuedConnection);
    connect(worker, &CInstallObject::doneInstall, this, &CBaseProduct::doneInstall, Qt::QueuedConnection);
    connect(worker, &CInstallObject::installSuccess, this, &CBaseProduct::installSuccess, Qt::QueuedConnection);
    connect(worker, &CInstallObject::installFail, this, &CBaseProduct::installFail, Qt::QueuedConnection);
    // The worker's reboot request goes through isRebootRequired, which decides whether to pass it
    // on.
    connect(worker, &CInstallObject::rebootRequired, this, &CBaseProduct::isRebootRequired, Qt::QueuedConnection);
}

// The worker member, destroyed first, stops and joins a thread that still runs a package
// before it releases the worker; the thread, a Qt child, goes after that.
CBaseProduct::~CBaseProduct() = default;

// --- Virtual operations -------------------------------------------------------------------

CVersion CBaseProduct::adjustInstalledVersion(const CVersion &version)
{
    // The base keeps each version as found; an override can map a registry version before it
    // becomes a key of the installed-version map.
    return version;
}

bool CBaseProduct::isMainProduct()
{
    return false;
}

void CBaseProduct::detect()
{
    // The companion entries are always replaced, the payload entry only when the payload table
    // lists the package; otherwise the entry keeps its earlier value.
    findPayloadEntry();

    // A package that is not embedded (no entry, or a virtual entry only described in the table)
    // has to be found on disk or downloaded; a resumed run counts as local before any file is
    // seen.
    if (m_payloadEntry.name.isEmpty() || m_payloadEntry.isVirtual) {
        m_embedded = false;
        m_local = m_wizard && m_wizard->isResuming();

        QString foundIn;
        // The source folder is tried before the program's folder, and only a file in the source
        // folder makes the package local by itself.
        if (isFile(ProductPaths::resolve(m_sourceFolder, m_packagePath))) {
            m_local = true;
            foundIn = m_sourceFolder;
        } else {
            const QString beside = programFolder();
            // When neither folder has the file, a virtual entry with no address yet and a known
            // ProductVersion gets a download address built from the wizard's base address, the
            // package path and that version.
            if (isFile(ProductPaths::resolve(beside, m_packagePath)))
                foundIn = beside;
            else if (m_payloadEntry.isVirtual && m_downloadUrl.isEmpty()
                     && !m_payloadEntry.properties.value(QStringLiteral("ProductVersion")).isEmpty())
                m_downloadUrl = PackageDetection::downloadUrl(m_wizard ? m_wizard->getDownloadBaseUrl() : QString(),
                                                              m_packagePath, getProductVersion());
        }

        // A file that was found moves the source folder to where it lies; an entry that is not
        // virtual then takes its properties from that file, which replaces the whole entry.
        if (!foundIn.isEmpty()) {
            m_found = true;
            m_sourceFolder = foundIn;
            if (!m_payloadEntry.isVirtual)
                readPackageProperties();
        }
    } else {
        // An embedded payload entry counts as found and local without any look at the disk.
        m_embedded = true;
        m_found = true;
        m_local = true;
    }

    // Detection may run again: the map then describes the machine as it is now. A kind's
    // seeded entries come first, so that the family's own upgrade code wins a shared version.
    m_installedVersions = m_seededVersions;
    // With an empty upgrade code the lookup returns nothing (unless a dry-run override answers),
    // so the map is then the seeded entries alone.
    const InstalledVersionMap installed = getInstalledVersionsByUpgradeCode(getUpgradeCode());
    for (auto it = installed.cbegin(); it != installed.cend(); ++it)
        m_installedVersions.insert(it.key(), it.value());

    if (!m_downloadUrl.isEmpty())
        qDebug().noquote() << m_displayName + QStringLiteral(" Product url: ") + LogText::address(m_downloadUrl);

    // Available when a file was found or there is an address to download from; an unavailable
    // product still gets its enabled flag set below.
    setAvailableProduct(m_found || !m_downloadUrl.isEmpty());
    // Enabled only when none of the three installed states holds: no newer member, no older member
    // with this product code, and not this very package.
    setEnableProduct(!(isNewerVersionInstalled() || isOlderSameProductInstalled() || isThisPackageInstalled()));

    // Only an available product is preselected, and not when a newer member is installed. Example:
    // 2.0 installed and the package 3.0, no newer member, the map is not empty, so the product is
    // selected as an upgrade.
    if (m_available) {
        if (isNewerVersionInstalled())
            return;
        if (!m_installedVersions.isEmpty())
            setInstallProduct(true);
    }
}

// The base adds no MSI properties of its own for install, uninstall or bundle; kinds return theirs
// here, and InstallRequest merges them with the common ones.
PropertyList CBaseProduct::getInstallProperties()
{
    return {};
}

PropertyList CBaseProduct::getUninstallProperties()
{
    return {};
}

PropertyList CBaseProduct::getBundleProperties()
{
    return {};
}

bool CBaseProduct::preInstallCheck(bool quiet)
{
    // The base has no conditions, so it never refuses, quiet or not.
    Q_UNUSED(quiet)
    return true;
}

QPixmap CBaseProduct::getBannerPixmap()
{
    return QPixmap();
}

QPixmap CBaseProduct::getWatermarkPixmap()
{
    return QPixmap();
}

QPixmap CBaseProduct::getLogoPixmap()
{
    // Filled with a fully transparent colour: a kind without a logo still gives a 60 by 60 image
    // rather than a null pixmap.
    QPixmap logo(60, 60);
    logo.fill(QColor(0, 0, 0, 0));
    return logo;
}

QString CBaseProduct::getProductAbbreviation()
{
    return QString();
}

QPixmap CBaseProduct::getWatermarkTopPixmap()
{
    // Loaded from the Qt resources; a resource that cannot be loaded gives a null pixmap.
    return QPixmap(QStringLiteral(":/res/watermark_top.png"));
}

QPixmap CBaseProduct::getWatermarkMiddlePixmap()
{
    return QPixmap(QStringLiteral(":/res/watermark_middle.png"));
}

QPixmap CBaseProduct::getMakerLogoPixmap()
{
    // The logo is 67 by 19 logical pixels scaled by the primary screen's DPI against 96: at 144
    // DPI the factor is 1.5 and the size is 100 by 28, since int truncates 100.5 and 28.5. Without
    // a screen the factor stays 1.
    qreal factor = 1.0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        factor = screen->logicalDotsPerInchX() / 96.0;
    const QSize size(int(67 * factor), int(19 * factor));
    return SvgPixmapRenderer::renderInto(QStringLiteral(":core/zelto_logo.svg"), size, Qt::white);
}

InstalledVersionMap CBaseProduct::getInstalledVersions()
{
    // The map that detect built; it is empty before the first detect.
    return m_installedVersions;
}

QString CBaseProduct::getUpgradeCode()
{
    // These read the payload entry's properties, so they are empty until findPayloadEntry,
    // readPackageProperties or setPayloadEntry has filled them.
    return m_payloadEntry.properties.value(QStringLiteral("UpgradeCode"));
}

QString CBaseProduct::getProductCode()
{
    return m_payloadEntry.properties.value(QStringLiteral("ProductCode"));
}

CVersion CBaseProduct::getProductVersion()
{
    return CVersion(m_payloadEntry.properties.value(QStringLiteral("ProductVersion")).toStdWString());
}

bool CBaseProduct::isInstalled()
{
    const QString productCode = getProductCode();
    // An empty product code is never looked up and counts as not installed.
    return !productCode.isEmpty() && InstalledProducts::isInstalled(productCode);
}

bool CBaseProduct::isNewerVersionInstalled()
{
    // The kinds' own installed-version maps (a runtime found in the registry) count here.
    return InstalledFamily::isNewerVersionInstalled(getInstalledVersions(), getProductVersion());
}

bool CBaseProduct::isOlderSameProductInstalled()
{
    // Each family check works on getInstalledVersions, so a kind that overrides that map changes
    // all of them at once.
    const QString productCode = getProductCode();
    return InstalledFamily::isOlderSameProductInstalled(getInstalledVersions(), productCode, getProductVersion());
}

bool CBaseProduct::isUpgradable()
{
    return InstalledFamily::isUpgradable(getInstalledVersions(), getProductCode());
}

bool CBaseProduct::isThisPackageInstalled()
{
    const CVersion version = getProductVersion();
    return InstalledFamily::isThisPackageInstalled(getInstalledVersions(), getProductCode(), version);
}

bool CBaseProduct::hasInstalledEntries()
{
    return !getInstalledVersions().isEmpty();
}

bool CBaseProduct::isKeptOnUninstallExisting()
{
    return false;
}

int CBaseProduct::getDryRunInstallTime()
{
    // One millisecond of simulated run per 50 kB: a package of 100000 kB waits 2000 ms, which
    // startDryRunTimer then runs on a coarse timer.
    return getSizeKB() / 50;
}

QString CBaseProduct::getProgressName()
{
    return m_displayName;
}

bool CBaseProduct::isFailureIgnored()
{
    return m_failureIgnored;
}

QString CBaseProduct::getPageTitle(const QString &text)
{
    return text;
}

bool CBaseProduct::isEnabled()
{
    return m_enabled;
}

bool CBaseProduct::isAvailable()
{
    return m_available;
}

void CBaseProduct::install()
{
    // When detection left no properties, they are read from the package file, which also resets
    // the rest of the payload entry.
    if (m_payloadEntry.properties.isEmpty())
        readPackageProperties();
    // Cleared on each attempt, so that only this install decides whether the source is forgotten
    // on success.
    m_sourceGoes = false;
    // Only a local package with caching turned on is copied; when nothing is cached,
    // getPackageFilePath keeps pointing into the source folder.
    if (m_local && m_cacheBeforeInstall) {
        // Without a copy in the cache the package is used where it was found: from the
        // payload folder that the run removes at its end unless it is the layout.
        cachePackage();
        m_sourceGoes = !m_cache.isCopied() && m_embedded && !(m_wizard && m_wizard->isLayoutRun());
    }
    // A package that is not local is looked for in the program's folder.
    if (!m_local)
        m_sourceFolder = programFolder();

    const QString packageFile = getPackageFilePath();
    // A missing file takes the same failure path as a package's exit code, with
    // ERROR_FILE_NOT_FOUND, so failure ignoring and the failure text apply to it too.
    if (!isFile(packageFile)) {
        qDebug().noquote() << "Failed to find file:" << LogText::escaped(packageFile);
        installFail(ERROR_FILE_NOT_FOUND);
        return;
    }

    PropertyList own = getInstallProperties();
    // Taking the first-launch flag uses it up for the run, so only one request is ever built with
    // it.
    const bool firstLaunch = takeFirstLaunch();
    const int uiLevel = m_wizard ? m_wizard->getUiLevel() : 0;
    // The transform is looked up beside the package file actually used and is passed only when
    // that file exists.
    const QString transform = getLanguageTransform(parentFolder(packageFile));
    const PropertyList properties = InstallRequest::installProperties(
        std::move(own), firstLaunch, programFolder(), uiLevel, isFile(transform) ? transform : QString());

    launchInstall(packageFile, properties);
}

void CBaseProduct::uninstall()
{
    // An uninstall never forgets an install source.
    m_sourceGoes = false;
    PropertyList own = getUninstallProperties();
    const QString productCode = getProductCode();
    // The first-launch flag is taken even when nothing is installed and nothing runs.
    const PropertyList properties = InstallRequest::uninstallProperties(std::move(own), productCode, takeFirstLaunch());

    // With nothing installed the step reports success at once, from inside this call, and no
    // package runs.
    if (m_installedVersions.isEmpty()) {
        qDebug() << "Why are we calling uninstall when we have nothing installed to remove?";
        emit installSucceeded();
        return;
    }
    // One uninstall removes one installed member: the lowest version.
    launchUninstall(InstalledFamily::lowestVersionProductCode(m_installedVersions), properties);
}

QString CBaseProduct::getInstallLocation(CBaseProduct *parent)
{
    // The parent is not used here: the location is the one recorded for the package's product
    // code.
    Q_UNUSED(parent)
    return InstalledProducts::installLocation(getProductCode());
}

void CBaseProduct::applyDefaultSelection()
{
    // Selected when an upgrade, an older member with this product code or this package itself is
    // installed; otherwise deselected, which outside uninstall mode also drops the removal mark.
    setInstallProduct(isUpgradable() || isOlderSameProductInstalled() || isThisPackageInstalled());
}

QList<QPixmap> CBaseProduct::getIcons(int size)
{
    Q_UNUSED(size)
    return {};
}

QStringList CBaseProduct::getSubProductIds()
{
    return {};
}

// --- Slots --------------------------------------------------------------------------------

void CBaseProduct::setInstallProduct(bool bInstall)
{
    // Deselecting outside uninstall mode also drops the removal mark, while selecting leaves it;
    // the signal goes out even when the value did not change.
    m_install = bInstall;
    if (!bInstall && !(m_wizard && m_wizard->isUninstallMode()))
        m_uninstallExisting = false;
    emit toggleInstallProduct(bInstall);
}

void CBaseProduct::setEnableProduct(bool bEnable)
{
    // Each of these setters stores the value and then signals, whether or not it changed.
    m_enabled = bEnable;
    emit toggleEnableProduct(bEnable);
}

void CBaseProduct::setAvailableProduct(bool bAvailable)
{
    m_available = bAvailable;
    emit toggleAvailableProduct(bAvailable);
}

void CBaseProduct::allDone(bool success)
{
    // Only stored; isAllDoneSuccess reads it back.
    m_allDoneSuccess = success;
}

void CBaseProduct::postInstall()
{
}

void CBaseProduct::installSuccess()
{
    // std::exchange reads and clears the flag in one step, so a later success (another launch or a
    // dry-run timer) does not clear the record again.
    if (std::exchange(m_sourceGoes, false))
        forgetInstallSource();
    m_lastStepResult = StepResult::Succeeded;
    // A real success clears the code of any earlier ignored failure.
    m_ignoredFailureCode = 0;
    // With continue-after-restart, a true FORCEIMMEDIATEREBOOT asks for the reboot here, before
    // installSucceeded; isRebootRequired then drops the worker's own request, so it is not asked
    // twice.
    if (m_continueAfterRestart && isWizardValueTrue(QStringLiteral("FORCEIMMEDIATEREBOOT"))) {
        qDebug() << "FORCEIMMEDIATEREBOOT is passed in as true, thus triggering an immediate reboot";
        emit rebootRequired(true);
    }
    emit installSucceeded();
}

void CBaseProduct::forgetInstallSource()
{
    // Read straight from the entry rather than through the virtual getProductCode, so a kind's
    // override does not change which record is cleared.
    const QString productCode = m_payloadEntry.properties.value(QStringLiteral("ProductCode"));
    if (productCode.isEmpty())
        return;
    // Clears the product's registered source list; a failure is only logged, and the install still
    // counts as succeeded.
    const UINT result = MsiSourceListClearAllW(reinterpret_cast<LPCWSTR>(productCode.utf16()), nullptr, 0);
    if (result == ERROR_SUCCESS)
        qDebug().noquote() << QStringLiteral("%1 was installed from a folder that goes at the end of the run; its "
                                             "record names no source").arg(m_displayName);
    else
        qWarning().noquote() << QStringLiteral("The source of %1 cannot be cleared from its record (error %2); it "
                                               "names a folder that goes at the end of the run")
                                    .arg(m_displayName)
                                    .arg(result);
}

void CBaseProduct::installFail(int code)
{
    // A race with another installation, not a failure of the package: a few more starts.
    // An answer that never changes (the package itself keeps answering 1618) fails the step.
    if (code == int(ERROR_INSTALL_ALREADY_RUNNING)) {
        // Retries are counted per launch, since each launch resets them: with 3 retries, the first
        // three 1618 answers emit installerBusy and return, and the fourth falls through as an
        // ordinary failure.
        if (m_busyRetries < InstallerBusyRetries) {
            ++m_busyRetries;
            qDebug().noquote() << QStringLiteral("%1: another installation started first (1618); the step runs again "
                                                 "once Windows Installer is free (%2 of %3).")
                                      .arg(m_displayName)
                                      .arg(m_busyRetries)
                                      .arg(InstallerBusyRetries);
            emit installerBusy();
            return;
        }
        qWarning().noquote() << QStringLiteral("%1: Windows Installer answered 1618 (another installation is in "
                                               "progress) at each of %2 starts; the step fails.")
                                    .arg(m_displayName)
                                    .arg(InstallerBusyRetries + 1);
    }
    // An ignored failure, a 1618 that outlasted its retries included, still reports
    // installSucceeded, with the result and code kept for the log.
    if (isFailureIgnored()) {
        // The run goes on, but the log must not read as if the package had succeeded: the
        // install chain's line for the step says it failed, with the code.
        m_lastStepResult = StepResult::FailureIgnored;
        m_ignoredFailureCode = code;
        emit installSucceeded();
        return;
    }
    emitInstallFailed(code);
}

void CBaseProduct::reportNothingToRun()
{
    // Queued through the event loop, so installSucceeded never arrives inside the caller's own
    // call; the result fields are set at delivery, just before the signal.
    QTimer::singleShot(0, this, [this] {
        m_lastStepResult = StepResult::NothingRun;
        m_ignoredFailureCode = 0;
        emit installSucceeded();
    });
}

void CBaseProduct::emitInstallFailed(int code)
{
    // The English text keeps the untranslated source and the other the user's translation, both
    // with the exit code in place of %1.
    const QString english = QString::fromLatin1(FailureText).arg(code);
    const QString translated = QCoreApplication::translate("CBaseProduct", FailureText).arg(code);
    emit installFailed(translated, english);
}

void CBaseProduct::isRebootRequired()
{
    // A true FORCEIMMEDIATEREBOOT is handled in installSuccess, so the worker's request is dropped
    // here.
    if (isWizardValueTrue(QStringLiteral("FORCEIMMEDIATEREBOOT")))
        return;
    emit rebootRequired(m_continueAfterRestart);
}

void CBaseProduct::doneInstall()
{
    // Reached on the product's thread through the queued doneInstall signal of the worker's
    // object.
    m_worker.runDone();
}

// --- Launches -----------------------------------------------------------------------------

void CBaseProduct::launchInstall(const QString &packagePath, const PropertyList &properties)
{
    // Marks the product launched and resets the 1618 retry count for this new launch, in a dry run
    // too.
    m_launched = true;
    m_busyRetries = 0;
    qDebug().noquote() << QStringLiteral("launchInstall, function1, Installing: ") + LogText::escaped(packagePath)
                              + QLatin1Char(' ') + LogText::escaped(PropertyLists::logText(properties));
    // A dry run logs the request but starts no worker; its timer later calls installSuccess, so a
    // dry-run step never fails.
    if (isDryRun()) {
        startDryRunTimer();
        return;
    }
    qDebug().noquote() << QStringLiteral("CommandLine: %1").arg(LogText::escaped(PropertyLists::commandLineText(properties)));

    // Remembered so that launchAgain repeats an install rather than a removal.
    m_lastLaunchRemoval = false;
    // The worker gets the package and properties first; the queued startInstall then makes its
    // object run install on the worker thread with the UI level.
    m_worker.start(packagePath, QString(), PropertyLists::toMsiPropertyMap(properties), QString());
    emit startInstall(m_wizard ? m_wizard->getUiLevel() : 0);
}

void CBaseProduct::launchUninstall(const QString &productCode, const PropertyList &properties)
{
    m_launched = true;
    m_busyRetries = 0;
    qDebug().noquote() << QStringLiteral("launchUninstall, function1, Uninstalling: ") + LogText::escaped(productCode)
                              + QLatin1Char(' ') + LogText::escaped(PropertyLists::logText(properties));
    if (isDryRun()) {
        startDryRunTimer();
        return;
    }

    // A removal gives the worker the product code in place of a package path.
    m_lastLaunchRemoval = true;
    m_worker.start(QString(), productCode, PropertyLists::toMsiPropertyMap(properties), QString());
    emit startUninstall(m_wizard ? m_wizard->getUiLevel() : 0);
}

void CBaseProduct::launchExecutable(const QString &path, const QString &arguments)
{
    m_launched = true;
    m_busyRetries = 0;
    qDebug().noquote() << QStringLiteral("launchInstall, function2, Installing: ") + LogText::escaped(path) + QLatin1Char(' ')
                              + LogText::escaped(arguments);
    if (isDryRun()) {
        startDryRunTimer();
        return;
    }

    m_lastLaunchRemoval = false;
    // An executable takes plain arguments and no MSI properties, and it runs through the install
    // direction.
    m_worker.start(path, QString(), MsiPropertyMap(), arguments);
    emit startInstall(m_wizard ? m_wizard->getUiLevel() : 0);
}

void CBaseProduct::launchAgain()
{
    qDebug().noquote() << "Starting again:" << m_displayName;
    // startAgain reuses what the last start gave the worker; only the direction is chosen here.
    // The retry count is not reset, so the limit holds across retries.
    m_worker.startAgain();
    if (m_lastLaunchRemoval)
        emit startUninstall(m_wizard ? m_wizard->getUiLevel() : 0);
    else
        emit startInstall(m_wizard ? m_wizard->getUiLevel() : 0);
}

void CBaseProduct::startDryRunTimer()
{
    const int delay = getDryRunInstallTime();
    // Delays of 2000 ms or more use a coarse timer; the timer is tied to this object, so it is
    // dropped if the product goes first.
    QTimer::singleShot(delay, delay >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, this,
                       [this] { installSuccess(); });
}

// --- Detection ----------------------------------------------------------------------------

void CBaseProduct::findPayloadEntry()
{
    // Looks the package path up in the payload table; the package entry is taken only when one was
    // found.
    const PackageDetection::PayloadEntries entries = PackageDetection::findPayloadEntries(m_packagePath);
    m_companionEntries = entries.companions;
    if (entries.found)
        m_payloadEntry = entries.package;
}

void CBaseProduct::readPackageProperties()
{
    // Starts from an empty entry, so the name, size and virtual flag are lost and only the
    // properties read from the package file remain.
    m_payloadEntry = CSelfExtract::FileEntry();
    m_payloadEntry.properties = PackageDetection::readPackageProperties(getPackageFilePath());
}

InstalledVersionMap CBaseProduct::getInstalledVersionsByUpgradeCode(const QString &upgradeCode)
{
    qDebug().noquote() << "Product Name:" << m_displayName << "- Upgrade Code:" << upgradeCode
                       << "- To Install - Product Code:" << getProductCode()
                       << "- To Install - Version:" << QString::fromStdWString(getProductVersion().ToString());

    InstalledVersionMap result;
    // In a dry run an override can answer for the upgrade code, before the empty-code check.
    if (isDryRun() && MsiOverrides::findInstalled(upgradeCode, result))
        return result;
    if (upgradeCode.isEmpty())
        return result;

    QList<QPair<CVersion, QString>> found = InstalledProducts::relatedProducts(upgradeCode);
    // The stable sort by version keeps the registry's order among equal versions; after
    // adjustInstalledVersion, a later entry with the same key replaces an earlier one.
    std::stable_sort(found.begin(), found.end(),
                     [](const QPair<CVersion, QString> &a, const QPair<CVersion, QString> &b) { return a.first < b.first; });
    for (const QPair<CVersion, QString> &installed : qAsConst(found))
        result.insert(adjustInstalledVersion(installed.first), installed.second);
    return result;
}

bool CBaseProduct::isInstalledVersionInRange(const QString &upgradeCode, const zeltolib::utils::CVersionRange &range)
{
    // Queries the installed products again for that upgrade code instead of using the map that
    // detect built.
    return InstalledFamily::hasVersionInRange(getInstalledVersionsByUpgradeCode(upgradeCode), range);
}

// --- Requests -----------------------------------------------------------------------------

QString CBaseProduct::getLanguageTransform(const QString &folder) const
{
    return LanguageTransform::find(folder, m_companionEntries);
}

QString CBaseProduct::getLanguageTransform() const
{
    return LanguageTransform::findAmongCompanions(m_companionEntries);
}

bool CBaseProduct::takeFirstLaunch()
{
    // Without a wizard there is no run to share the fast install with.
    return !m_wizard || m_wizard->takeFirstLaunch();
}

// --- Package cache ------------------------------------------------------------------------

bool CBaseProduct::cachePackage()
{
    // A package that is already cached is not copied again and counts as success.
    if (m_cache.isCached())
        return true;
    const QString packageFile = getPackageFilePath();
    const QString upgradeCode = getUpgradeCode();
    // Caching empties the product's cache folder, the installed version's package included.
    if (isDryRun()) {
        // A dry run reports failure here, so install goes on with the package where it was found.
        qDebug().noquote() << "Dry-run true, not caching" << LogText::escaped(packageFile) << "into"
                           << LogText::escaped(DownloadCache::cacheFolder(upgradeCode));
        return false;
    }
    // The language transform beside the package is cached along with it.
    return m_cache.store(packageFile, upgradeCode, getLanguageTransform(parentFolder(packageFile)));
}

QString CBaseProduct::getDownloadFolder()
{
    return DownloadCache::downloadFolder();
}

// --- Plain members ------------------------------------------------------------------------

int CBaseProduct::getSizeKB() const
{
    // Bytes are divided by 1000 with truncation: 2,499,999 bytes give 2499 kB. A real size wins
    // over a virtual one, and no size gives 0.
    if (m_payloadEntry.size > 0)
        return int(m_payloadEntry.size / 1000);
    if (m_payloadEntry.isVirtual && m_payloadEntry.virtualSize > 0)
        return int(m_payloadEntry.virtualSize / 1000);
    return 0;
}

QString CBaseProduct::getPackageFilePath() const
{
    // Once cached, every later path (the install and its language transform) comes from the cache.
    if (m_cache.isCached())
        return m_cache.cachedPackagePath();
    // A package found outside the source folder (an administrator's layout) has an
    // absolute path of its own.
    return ProductPaths::resolve(m_sourceFolder, m_packagePath);
}

bool CBaseProduct::isDryRun() const
{
    return m_wizard && m_wizard->isDryRun();
}

QWidget *CBaseProduct::wizardWindow() const
{
    // The product owner is a widget only in a widget-based wizard; otherwise the cast gives null.
    return m_wizard ? qobject_cast<QWidget *>(m_wizard->productOwner()) : nullptr;
}

bool CBaseProduct::isUiLevelNone() const
{
    return m_wizard && UiLevel::base(m_wizard->getUiLevel()) == UiLevel::None;
}

bool CBaseProduct::isWizardValueTrue(const QString &name) const
{
    return m_wizard && m_wizard->getField(name).toBool();
}

void CBaseProduct::appendWizardFlag(PropertyList &list, const QString &name, const QString &whenFalse) const
{
    // Example: with FOO true the pair is (FOO, "1"); with FOO false it is (FOO, whenFalse), an
    // empty value by default.
    list.append(qMakePair(name, isWizardValueTrue(name) ? QStringLiteral("1") : whenFalse));
}

CBaseProduct *CBaseProduct::findProduct(const QString &id) const
{
    return m_wizard ? m_wizard->findProduct(id) : nullptr;
}

CInstallObject *CBaseProduct::getInstallObject() const { return m_worker.installObject(); }
IProductContext *CBaseProduct::getWizard() const { return m_wizard; }

QString CBaseProduct::getId() const { return m_id; }
QString CBaseProduct::getUsageId() const { return m_usageId; }
QString CBaseProduct::getFieldName() const { return m_fieldName; }
QString CBaseProduct::getDisplayName() const { return m_displayName; }
QString CBaseProduct::getTitle() const { return m_title; }
QString CBaseProduct::getWelcomeText() const { return m_welcomeText; }
QString CBaseProduct::getDefaultFolder() const { return m_defaultFolder; }
QString CBaseProduct::getInstallDirProperty() const { return m_installDirProperty; }
QString CBaseProduct::getInstallGroup() const { return m_installGroup; }
QString CBaseProduct::getPackagePath() const { return m_packagePath; }
void CBaseProduct::setPackagePath(const QString &path) { m_packagePath = path; }
QString CBaseProduct::getSourceFolder() const { return m_sourceFolder; }
QString CBaseProduct::getDownloadUrl() const { return m_downloadUrl; }
QString CBaseProduct::getCachedPackagePath() const { return m_cache.cachedPackagePath(); }
CSelfExtract::FileEntry CBaseProduct::getPayloadEntry() const { return m_payloadEntry; }
QList<CSelfExtract::FileEntry> CBaseProduct::getCompanionEntries() const { return m_companionEntries; }

bool CBaseProduct::isAllDoneSuccess() const { return m_allDoneSuccess; }
bool CBaseProduct::isPackageEmbedded() const { return m_embedded; }
bool CBaseProduct::isPackageAvailable() const { return m_found; }
bool CBaseProduct::isLocal() const { return m_local; }
void CBaseProduct::setLocal(bool local) { m_local = local; }
bool CBaseProduct::isCached() const { return m_cache.isCached(); }
bool CBaseProduct::isInstallProduct() const { return m_install; }
// Selection alone is not enough: an unavailable product is never installed.
bool CBaseProduct::isGoingToBeInstalled() { return isAvailable() && m_install; }
bool CBaseProduct::isUninstallProduct() const { return m_uninstallExisting; }
bool CBaseProduct::hasInstallFolderCaption() const { return m_installFolderCaption; }
bool CBaseProduct::isNotListed() const { return m_notListed; }
bool CBaseProduct::isLaunched() const { return m_launched; }
bool CBaseProduct::isCacheBeforeInstall() const { return m_cacheBeforeInstall; }
bool CBaseProduct::isContinueAfterRestart() const { return m_continueAfterRestart; }
bool CBaseProduct::isFirstInstallNeutral() const { return m_firstInstallNeutral; }

void CBaseProduct::setUninstallProduct(bool bUninstall)
{
    // In the uninstall mode a removal mark stays.
    if (bUninstall)
        m_uninstallExisting = true;
    else if (!(m_wizard && m_wizard->isUninstallMode()))
        m_uninstallExisting = false;
}

void CBaseProduct::setId(const QString &id) { m_id = id; }
void CBaseProduct::setUsageId(const QString &usageId) { m_usageId = usageId; }
void CBaseProduct::setFieldName(const QString &name) { m_fieldName = name; }
void CBaseProduct::setDisplayName(const QString &name) { m_displayName = name; }
void CBaseProduct::setTitle(const QString &title) { m_title = title; }
void CBaseProduct::setWelcomeText(const QString &text) { m_welcomeText = text; }
void CBaseProduct::setDefaultFolder(const QString &folder) { m_defaultFolder = folder; }
void CBaseProduct::setInstallDirProperty(const QString &property) { m_installDirProperty = property; }
void CBaseProduct::setInstallGroup(const QString &group) { m_installGroup = group; }
// Put into Windows form, like the constructor's argument.
void CBaseProduct::setSourceFolder(const QString &folder) { m_sourceFolder = ProductPaths::windowsForm(folder); }
void CBaseProduct::setDownloadUrl(const QString &url) { m_downloadUrl = url; }
void CBaseProduct::setInstallFolderCaption(bool caption) { m_installFolderCaption = caption; }
void CBaseProduct::setNotListed(bool notListed) { m_notListed = notListed; }
void CBaseProduct::setFailureIgnored(bool ignored) { m_failureIgnored = ignored; }
void CBaseProduct::setCacheBeforeInstall(bool cache) { m_cacheBeforeInstall = cache; }
void CBaseProduct::setContinueAfterRestart(bool continueAfterRestart) { m_continueAfterRestart = continueAfterRestart; }
void CBaseProduct::setFirstInstallNeutral(bool neutral) { m_firstInstallNeutral = neutral; }
void CBaseProduct::setPayloadEntry(const CSelfExtract::FileEntry &entry) { m_payloadEntry = entry; }
// Only stored; it takes effect at the next detect.
void CBaseProduct::seedInstalledVersions(const InstalledVersionMap &versions) { m_seededVersions = versions; }
// A live reference into the payload entry: changes through it alter what getProductCode,
// getUpgradeCode and getProductVersion return.
QMap<QString, QString> &CBaseProduct::packageProperties() { return m_payloadEntry.properties; }
