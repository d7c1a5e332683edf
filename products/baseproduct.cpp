#include "products/baseproduct.h"
#include "common/logtext.h"

#include "install/installobject.h"
#include "install/msidbhandler.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "platform/winlocale.h"
#include "products/downloadcache.h"
#include "products/installedproducts.h"
#include "products/msioverrides.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QThread>
#include <QTimer>

#include <algorithm>

using Platform::WindowsPath;
using zeltolib::utils::CVersion;

namespace {

// True until the first install or uninstall request of the run has been built: that one
// goes without MSIFASTINSTALL, every later one asks for the fast install.
bool firstLaunch = true;

const char *const FailureText =
    QT_TRANSLATE_NOOP("CBaseProduct", "The installation didn't succeed (exit code %1). Start the installation again.");

bool hasDrivePrefix(const QString &path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

// Windows paths stay as they are; a local path becomes absolute in Windows form (inside
// the machine's drive "C:\...", elsewhere with its separators turned).
QString windowsForm(const QString &path)
{
    if (path.isEmpty() || hasDrivePrefix(path) || path.startsWith(QStringLiteral("\\\\")))
        return path;
    return WindowsPath::fromLocal(QFileInfo(WindowsPath::toSlashes(path)).absoluteFilePath());
}

QString programFolder()
{
    return windowsForm(QCoreApplication::applicationDirPath());
}

QString parentFolder(const QString &windowsPath)
{
    const int separator = std::max(windowsPath.lastIndexOf(QLatin1Char('\\')), windowsPath.lastIndexOf(QLatin1Char('/')));
    return separator < 0 ? QString() : windowsPath.left(separator);
}

QString fileName(const QString &windowsPath)
{
    const int separator = std::max(windowsPath.lastIndexOf(QLatin1Char('\\')), windowsPath.lastIndexOf(QLatin1Char('/')));
    return windowsPath.mid(separator + 1);
}

bool isFile(const QString &windowsPath)
{
    return !windowsPath.isEmpty() && QFileInfo(WindowsPath::toLocal(windowsPath)).isFile();
}

// The user's language transforms, most specific first: the locale, the primary language
// with the default sublanguage, the primary language alone.
QStringList transformCandidates()
{
    const LCID lcid = GetUserDefaultLCID();
    const QString suffix = QStringLiteral(".mst");
    return {QString::number(lcid) + suffix, QString::number((lcid & 0xFF) | 0x400) + suffix,
            QString::number(lcid & 0xFF) + suffix};
}

} // namespace

CBaseProduct::CBaseProduct(const QString &sourceFolder, IProductContext *wizard)
    : QObject(wizard ? wizard->productOwner() : nullptr)
    , m_sourceFolder(windowsForm(sourceFolder))
    , m_thread(new QThread(this))
    , m_worker(new CInstallObject)
    , m_wizard(wizard)
{
    connect(this, &CBaseProduct::startInstall, m_worker.get(), &CInstallObject::install, Qt::QueuedConnection);
    connect(this, &CBaseProduct::startUninstall, m_worker.get(), &CInstallObject::uninstall, Qt::QueuedConnection);
    connect(m_worker.get(), &CInstallObject::doneInstall, this, &CBaseProduct::doneInstall, Qt::QueuedConnection);
    connect(m_worker.get(), &CInstallObject::installSuccess, this, &CBaseProduct::installSuccess, Qt::QueuedConnection);
    connect(m_worker.get(), &CInstallObject::installFail, this, &CBaseProduct::installFail, Qt::QueuedConnection);
    connect(m_worker.get(), &CInstallObject::rebootRequired, this, &CBaseProduct::isRebootRequired, Qt::QueuedConnection);
}

CBaseProduct::~CBaseProduct()
{
    // A package may still run when the wizard goes away: its thread must end first, and the
    // worker may only go once nothing runs on that thread.
    if (m_thread->isRunning())
        stopWorkerThread();
    m_worker.reset();
}

// --- Virtual operations -------------------------------------------------------------------

CVersion CBaseProduct::adjustInstalledVersion(const CVersion &version)
{
    return version;
}

bool CBaseProduct::isMainProduct()
{
    return false;
}

void CBaseProduct::detect()
{
    findPayloadEntry();

    if (m_payloadEntry.name.isEmpty() || m_payloadEntry.isVirtual) {
        m_embedded = false;
        m_local = m_wizard && m_wizard->isResuming();

        QString foundIn;
        if (isFile(WindowsPath::join(m_sourceFolder, m_packagePath))) {
            m_local = true;
            foundIn = m_sourceFolder;
        } else {
            const QString beside = programFolder();
            if (isFile(WindowsPath::join(beside, m_packagePath)))
                foundIn = beside;
            else if (m_payloadEntry.isVirtual && m_downloadUrl.isEmpty()
                     && !m_payloadEntry.properties.value(QStringLiteral("ProductVersion")).isEmpty())
                buildDownloadUrl();
        }

        if (!foundIn.isEmpty()) {
            m_found = true;
            m_sourceFolder = foundIn;
            if (!m_payloadEntry.isVirtual)
                readPackageProperties();
        }
    } else {
        m_embedded = true;
        m_found = true;
        m_local = true;
    }

    // Detection may run again: the map then describes the machine as it is now.
    m_installedVersions.clear();
    const InstalledVersionMap installed = getInstalledVersionsByUpgradeCode(getUpgradeCode());
    for (auto it = installed.cbegin(); it != installed.cend(); ++it)
        m_installedVersions.insert(it.key(), it.value());

    if (!m_downloadUrl.isEmpty())
        qDebug().noquote() << m_displayName + QStringLiteral(" Product url: ") + m_downloadUrl;

    setAvailableProduct(m_found || !m_downloadUrl.isEmpty());
    setEnableProduct(!(isNewerVersionInstalled() || isOlderSameProductInstalled() || isThisPackageInstalled()));

    if (m_available) {
        if (isNewerVersionInstalled())
            return;
        if (!m_installedVersions.isEmpty())
            setInstallProduct(true);
    }
}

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
    return QPixmap(QStringLiteral(":/res/watermark_top.png"));
}

QPixmap CBaseProduct::getWatermarkMiddlePixmap()
{
    return QPixmap(QStringLiteral(":/res/watermark_middle.png"));
}

QPixmap CBaseProduct::getMakerLogoPixmap()
{
    qreal factor = 1.0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        factor = screen->logicalDotsPerInchX() / 96.0;
    QImage image(int(67 * factor), int(19 * factor), QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    QSvgRenderer renderer(QStringLiteral(":core/zelto_logo.svg"));
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

InstalledVersionMap CBaseProduct::getInstalledVersions()
{
    return m_installedVersions;
}

QString CBaseProduct::getUpgradeCode()
{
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
    return !productCode.isEmpty() && InstalledProducts::isInstalled(productCode);
}

bool CBaseProduct::isNewerVersionInstalled()
{
    const InstalledVersionMap &installed = m_installedVersions;
    return installed.upperBound(getProductVersion()) != installed.cend();
}

bool CBaseProduct::isOlderSameProductInstalled()
{
    const QString productCode = getProductCode();
    const CVersion version = getProductVersion();
    for (auto it = m_installedVersions.cbegin(); it != m_installedVersions.cend(); ++it) {
        if (it.value() == productCode && it.key() < version)
            return true;
    }
    return false;
}

bool CBaseProduct::isUpgradable()
{
    if (m_installedVersions.isEmpty())
        return false;
    const QString productCode = getProductCode();
    return std::none_of(m_installedVersions.cbegin(), m_installedVersions.cend(),
                        [&productCode](const QString &code) { return code == productCode; });
}

bool CBaseProduct::isThisPackageInstalled()
{
    // A missing entry counts as an empty product code.
    return m_installedVersions.value(getProductVersion()) == getProductCode();
}

bool CBaseProduct::hasInstalledEntries()
{
    return !m_installedVersions.isEmpty();
}

bool CBaseProduct::isKeptOnUninstallExisting()
{
    return false;
}

int CBaseProduct::getDryRunInstallTime()
{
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
    if (m_payloadEntry.properties.isEmpty())
        readPackageProperties();
    if (m_local && m_cacheBeforeInstall)
        cachePackage();
    if (!m_local)
        m_sourceFolder = programFolder();

    const QString packageFile = getPackageFilePath();
    if (!isFile(packageFile)) {
        qDebug().noquote() << "Failed to find file:" << LogText::escaped(packageFile);
        installFail(ERROR_FILE_NOT_FOUND);
        return;
    }

    PropertyList properties = getInstallProperties();
    if (!firstLaunch)
        properties.append(qMakePair(QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")));
    firstLaunch = false;
    properties.append(qMakePair(QStringLiteral("SETUPEXEDIR"), programFolder()));
    properties.append(qMakePair(QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")));
    const int uiLevel = m_wizard ? m_wizard->getUiLevel() : 0;
    properties.append(qMakePair(QStringLiteral("EFFECTIVE_UILEVEL"), QString::number(uiLevel & 0xF)));
    const QString transform = getLanguageTransform(parentFolder(packageFile));
    if (isFile(transform))
        properties.append(qMakePair(QStringLiteral("TRANSFORMS"), transform));

    launchInstall(packageFile, properties);
}

void CBaseProduct::uninstall()
{
    PropertyList properties = getUninstallProperties();
    properties.append(qMakePair(QStringLiteral("UPGRADINGPRODUCTCODE"), getProductCode()));
    if (!firstLaunch)
        properties.append(qMakePair(QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")));
    firstLaunch = false;

    if (m_installedVersions.isEmpty()) {
        qDebug() << "Why are we calling uninstall when we have nothing installed to remove?";
        emit installSucceeded();
        return;
    }
    // One uninstall removes one installed member: the lowest version.
    launchUninstall(m_installedVersions.first(), properties);
}

QString CBaseProduct::getInstallLocation(CBaseProduct *parent)
{
    Q_UNUSED(parent)
    return InstalledProducts::installLocation(getProductCode());
}

void CBaseProduct::applyDefaultSelection()
{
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
    m_install = bInstall;
    if (!bInstall && !(m_wizard && m_wizard->isUninstallMode()))
        m_uninstallExisting = false;
    emit toggleInstallProduct(bInstall);
}

void CBaseProduct::setEnableProduct(bool bEnable)
{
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
    m_allDoneSuccess = success;
}

void CBaseProduct::postInstall()
{
}

void CBaseProduct::installSuccess()
{
    if (m_continueAfterRestart && hasTrueWizardValue(QStringLiteral("FORCEIMMEDIATEREBOOT"))) {
        qDebug() << "FORCEIMMEDIATEREBOOT is passed in as true, thus triggering an immediate reboot";
        emit rebootRequired(true);
    }
    emit installSucceeded();
}

void CBaseProduct::installFail(int code)
{
    if (isFailureIgnored()) {
        emit installSucceeded();
        return;
    }
    const QString english = QString::fromLatin1(FailureText).arg(code);
    const QString translated = QCoreApplication::translate("CBaseProduct", FailureText).arg(code);
    emit installFailed(translated, english);
}

void CBaseProduct::isRebootRequired()
{
    if (hasTrueWizardValue(QStringLiteral("FORCEIMMEDIATEREBOOT")))
        return;
    emit rebootRequired(m_continueAfterRestart);
}

void CBaseProduct::doneInstall()
{
    // A launch from a handler of this run's outcome came first and has already started the
    // thread again: the newer run is under way, and its own doneInstall ends the thread.
    if (++m_runsDone < m_runsStarted)
        return;
    stopWorkerThread();
}

// --- Launches -----------------------------------------------------------------------------

void CBaseProduct::launchInstall(const QString &packagePath, const PropertyList &properties)
{
    m_launched = true;
    qDebug().noquote() << QStringLiteral("launchInstall, function1, Installing: ") + LogText::escaped(packagePath)
                              + QLatin1Char(' ') + LogText::escaped(PropertyLists::logText(properties));
    if (isDryRun()) {
        startDryRunTimer();
        return;
    }
    qDebug().noquote() << QStringLiteral("CommandLine: %1").arg(LogText::escaped(PropertyLists::commandLineText(properties)));

    startWorker(packagePath, QString(), PropertyLists::toMsiPropertyMap(properties), QString());
    emit startInstall(m_wizard ? m_wizard->getUiLevel() : 0);
}

void CBaseProduct::launchUninstall(const QString &productCode, const PropertyList &properties)
{
    m_launched = true;
    qDebug().noquote() << QStringLiteral("launchUninstall, function1, Uninstalling: ") + LogText::escaped(productCode)
                              + QLatin1Char(' ') + LogText::escaped(PropertyLists::logText(properties));
    if (isDryRun()) {
        startDryRunTimer();
        return;
    }

    startWorker(QString(), productCode, PropertyLists::toMsiPropertyMap(properties), QString());
    emit startUninstall(m_wizard ? m_wizard->getUiLevel() : 0);
}

void CBaseProduct::launchExecutable(const QString &path, const QString &arguments)
{
    m_launched = true;
    qDebug().noquote() << QStringLiteral("launchInstall, function2, Installing: ") + LogText::escaped(path) + QLatin1Char(' ')
                              + LogText::escaped(arguments);
    if (isDryRun()) {
        startDryRunTimer();
        return;
    }

    startWorker(path, QString(), MsiPropertyMap(), arguments);
    emit startInstall(m_wizard ? m_wizard->getUiLevel() : 0);
}

void CBaseProduct::startDryRunTimer()
{
    const int delay = getDryRunInstallTime();
    QTimer::singleShot(delay, delay >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, this,
                       [this] { installSuccess(); });
}

void CBaseProduct::startWorker(const QString &packagePath, const QString &productCode,
                               const MsiPropertyMap &properties, const QString &arguments)
{
    // A launch from a handler of the earlier run's outcome comes before that run's
    // doneInstall, while its thread still runs: start() would then do nothing. The worker
    // has sent its last signal, so joining the thread here is short, and the inputs are
    // written only while no thread runs the worker.
    stopWorkerThread();
    m_worker->setPackagePath(packagePath);
    m_worker->setProductCode(productCode);
    m_worker->setProperties(properties);
    m_worker->setArguments(arguments);
    ++m_runsStarted;
    // From here on the worker belongs to the product's thread until doneInstall ends it.
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

void CBaseProduct::stopWorkerThread()
{
    m_thread->quit();
    m_thread->wait();
}

// --- Detection ----------------------------------------------------------------------------

void CBaseProduct::findPayloadEntry()
{
    m_companionEntries.clear();
    if (m_packagePath.isEmpty())
        return;
    CSelfExtract *reader = CSelfExtract::instance();
    QList<CSelfExtract::FileEntry> entries;
    if (!reader || !reader->readFileList(entries))
        return;

    const QString key = WindowsPath::toSlashes(m_packagePath.toLower());
    const QString folderKey = QFileInfo(key).path();
    for (const CSelfExtract::FileEntry &entry : qAsConst(entries)) {
        const QString nameKey = WindowsPath::toSlashes(entry.name.toLower());
        if (nameKey.isEmpty())
            continue;
        if (nameKey.endsWith(key)) {
            qDebug().noquote() << "Found match to" << key << "with" << nameKey;
            m_payloadEntry = entry;
            continue;
        }
        if (!folderKey.isEmpty() && nameKey.contains(folderKey))
            m_companionEntries.append(entry);
    }
}

void CBaseProduct::readPackageProperties()
{
    m_payloadEntry = CSelfExtract::FileEntry();
    const QString packageFile = getPackageFilePath();

    CMSIDBHandler database;
    if (database.open(packageFile.toStdWString(), true) == UINT(ERROR_SUCCESS)) {
        MSIView view(L"SELECT * FROM Property");
        if (database.runSQL(view.statement(), view) == UINT(ERROR_SUCCESS)) {
            for (const MSIRecord &row : view.records()) {
                m_payloadEntry.properties.insert(QString::fromStdWString(row.getColumn(0).toString()),
                                                 QString::fromStdWString(row.getColumn(1).toString()));
            }
        }
        database.close();
        return;
    }

    const QString lowerName = packageFile.toLower();
    const bool isPackage = lowerName.endsWith(QStringLiteral(".msi")) || lowerName.endsWith(QStringLiteral(".msp"));
    if (isPackage)
        qDebug().noquote() << "Failed to load MSI information for" << LogText::escaped(packageFile);
    const CVersion fileVersion = zeltolib::utils::GetFileVersion(packageFile.toStdWString());
    if (!fileVersion.IsEmpty())
        m_payloadEntry.properties.insert(QStringLiteral("ProductVersion"), QString::fromStdWString(fileVersion.ToString()));
    else if (isPackage)
        qDebug().noquote() << "Failed to load MSI information for" << LogText::escaped(packageFile);
}

InstalledVersionMap CBaseProduct::getInstalledVersionsByUpgradeCode(const QString &upgradeCode)
{
    qDebug().noquote() << "Product Name:" << m_displayName << "- Upgrade Code:" << upgradeCode
                       << "- To Install - Product Code:" << getProductCode()
                       << "- To Install - Version:" << QString::fromStdWString(getProductVersion().ToString());

    InstalledVersionMap result;
    if (isDryRun() && MsiOverrides::findInstalled(upgradeCode, result))
        return result;
    if (upgradeCode.isEmpty())
        return result;

    QList<QPair<CVersion, QString>> found = InstalledProducts::relatedProducts(upgradeCode);
    std::stable_sort(found.begin(), found.end(),
                     [](const QPair<CVersion, QString> &a, const QPair<CVersion, QString> &b) { return a.first < b.first; });
    for (const QPair<CVersion, QString> &installed : qAsConst(found))
        result.insert(adjustInstalledVersion(installed.first), installed.second);
    return result;
}

bool CBaseProduct::isInstalledVersionInRange(const QString &upgradeCode, const zeltolib::utils::CVersionRange &range)
{
    const InstalledVersionMap installed = getInstalledVersionsByUpgradeCode(upgradeCode);
    return std::any_of(installed.keyBegin(), installed.keyEnd(),
                       [&range](const CVersion &version) { return range.Contains(version); });
}

void CBaseProduct::buildDownloadUrl()
{
    QString path = m_packagePath.toLower();
    path.replace(QLatin1Char(' '), QLatin1Char('_'));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int lastSlash = path.lastIndexOf(QLatin1Char('/'));
    if (lastSlash >= 0) {
        const QString version = QString::fromStdWString(getProductVersion().ToString());
        path.replace(lastSlash, 1, QStringLiteral("/%1/").arg(version));
    }
    m_downloadUrl = (m_wizard ? m_wizard->getDownloadBaseUrl() : QString()) + path;
}

// --- Requests -----------------------------------------------------------------------------

QString CBaseProduct::getLanguageTransform(const QString &folder) const
{
    for (const QString &candidate : transformCandidates()) {
        const QString path = WindowsPath::join(folder, candidate);
        if (isFile(path) || isCompanionName(candidate))
            return path;
    }
    return QString();
}

QString CBaseProduct::getLanguageTransform() const
{
    for (const QString &candidate : transformCandidates()) {
        if (isCompanionName(candidate))
            return candidate;
    }
    return QString();
}

bool CBaseProduct::isCompanionName(const QString &fileName) const
{
    // The whole last part of the name must match, so that "7.mst" does not pick
    // "1047.mst", another language's transform.
    for (const CSelfExtract::FileEntry &entry : m_companionEntries) {
        const QString name = WindowsPath::toSlashes(entry.name);
        if (name == fileName || name.endsWith(QLatin1Char('/') + fileName))
            return true;
    }
    return false;
}

bool CBaseProduct::cachePackage()
{
    if (m_cached)
        return true;
    const QString packageFile = getPackageFilePath();
    const QString upgradeCode = getUpgradeCode();
    if (!isFile(packageFile) || upgradeCode.isEmpty())
        return false;
    const QString cacheFolder = DownloadCache::cacheFolder(upgradeCode);
    if (cacheFolder.isEmpty()) {
        qWarning().noquote() << "Not caching" << packageFile << "- the upgrade code is not a GUID:" << upgradeCode;
        return false;
    }

    const QString transform = getLanguageTransform(parentFolder(packageFile));

    const QString localCache = WindowsPath::toLocal(cacheFolder);
    QDir cache(localCache);
    if (cache.exists()) {
        const QFileInfoList files = cache.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files) {
            if (QFile::remove(file.absoluteFilePath()))
                qDebug().noquote() << "Removed cached file " + WindowsPath::join(cacheFolder, file.fileName());
        }
    }
    if (!QDir().mkpath(localCache))
        return false;

    m_cached = true;
    copyIntoCache(transform, cacheFolder);
    m_cachedPackagePath = copyIntoCache(packageFile, cacheFolder);
    return true;
}

QString CBaseProduct::copyIntoCache(const QString &path, const QString &cacheFolder) const
{
    if (!m_cached || !isFile(path))
        return path;
    const QString target = WindowsPath::join(cacheFolder, fileName(path));
    const QString localSource = QFileInfo(WindowsPath::toLocal(path)).absoluteFilePath();
    const QString localTarget = WindowsPath::toLocal(target);
    if (localTarget == localSource)
        return path;
    QFile::remove(localTarget);
    return QFile::copy(localSource, localTarget) ? target : path;
}

QString CBaseProduct::getDownloadFolder()
{
    return DownloadCache::downloadFolder();
}

// --- Plain members ------------------------------------------------------------------------

int CBaseProduct::getSizeKB() const
{
    if (m_payloadEntry.size > 0)
        return int(m_payloadEntry.size / 1000);
    if (m_payloadEntry.isVirtual && m_payloadEntry.virtualSize > 0)
        return int(m_payloadEntry.virtualSize / 1000);
    return 0;
}

QString CBaseProduct::getPackageFilePath() const
{
    if (m_cached)
        return m_cachedPackagePath;
    return WindowsPath::join(m_sourceFolder, m_packagePath);
}

bool CBaseProduct::isDryRun() const
{
    return m_wizard && m_wizard->isDryRun();
}

bool CBaseProduct::hasTrueWizardValue(const QString &name) const
{
    return m_wizard && m_wizard->hasField(name) && m_wizard->getField(name).toBool();
}

CInstallObject *CBaseProduct::getInstallObject() const { return m_worker.get(); }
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
QString CBaseProduct::getCachedPackagePath() const { return m_cachedPackagePath; }
CSelfExtract::FileEntry CBaseProduct::getPayloadEntry() const { return m_payloadEntry; }
QList<CSelfExtract::FileEntry> CBaseProduct::getCompanionEntries() const { return m_companionEntries; }

bool CBaseProduct::isAllDoneSuccess() const { return m_allDoneSuccess; }
bool CBaseProduct::isPackageEmbedded() const { return m_embedded; }
bool CBaseProduct::isPackageAvailable() const { return m_found; }
bool CBaseProduct::isLocal() const { return m_local; }
void CBaseProduct::setLocal(bool local) { m_local = local; }
bool CBaseProduct::isCached() const { return m_cached; }
bool CBaseProduct::isInstallProduct() const { return m_install; }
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
void CBaseProduct::setSourceFolder(const QString &folder) { m_sourceFolder = windowsForm(folder); }
void CBaseProduct::setDownloadUrl(const QString &url) { m_downloadUrl = url; }
void CBaseProduct::setInstallFolderCaption(bool caption) { m_installFolderCaption = caption; }
void CBaseProduct::setNotListed(bool notListed) { m_notListed = notListed; }
void CBaseProduct::setFailureIgnored(bool ignored) { m_failureIgnored = ignored; }
void CBaseProduct::setCacheBeforeInstall(bool cache) { m_cacheBeforeInstall = cache; }
void CBaseProduct::setContinueAfterRestart(bool continueAfterRestart) { m_continueAfterRestart = continueAfterRestart; }
void CBaseProduct::setFirstInstallNeutral(bool neutral) { m_firstInstallNeutral = neutral; }
void CBaseProduct::setPayloadEntry(const CSelfExtract::FileEntry &entry) { m_payloadEntry = entry; }
QMap<QString, QString> &CBaseProduct::packageProperties() { return m_payloadEntry.properties; }
