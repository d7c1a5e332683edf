/*
 * Acts as the suite's umbrella entry for the "Plumet", "Ink" and "Drivers" sub-products, and
 * installs nothing of its own. detect() reads the suite version from an XML version file,
 * extracting it from the payload when it is embedded. When that file is missing or cannot be
 * extracted, the process ends at once with an exit code. Installation state, upgradability and the
 * proposed suite folder come from the "Plumet" sub-product. Choosing a folder also pushes the
 * install-directory property to the sub-products. After a successful run with no restart pending,
 * postInstall() may start the system menu program.
 */
#include "products/educationbundle.h"

#include "common/boundedxml.h"
#include "common/exitcodes.h"
#include "common/logtext.h"
#include "common/svgpixmaprenderer.h"
#include "common/uilevel.h"
#include "common/versionrange.h"
#include "install/obsoleteupgradecodes.h"
#include "install/selfextract.h"
#include "platform/windowsname.h"
#include "platform/windowspath.h"
#include "platform/winshell.h"
#include "platform/winsysinfo.h"
#include "products/msiproduct.h"
#include "products/productchecks.h"
#include "products/productlinecodes.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdlib>

using Platform::WindowsPath;
using zeltolib::utils::CVersion;

namespace {

// The version is read from this attribute of the root element; DefaultVersion stands in when the
// attribute is absent or the file does not parse.
const QString VersionAttribute = QStringLiteral("Version");
const QString DefaultVersion = QStringLiteral("1.0.0.0");
const QString LogoResource = QStringLiteral(":zelto_mellary.svg");

} // namespace

EducationBundle::EducationBundle(const QString &sourceFolder, IProductContext *wizard)
    : CBaseProduct(sourceFolder, wizard)
{
    setId(QStringLiteral("Mellary"));
    setUsageId(QStringLiteral("15"));
    setDisplayName(tr("Zelto Plumet software and supporting components"));
    setTitle(tr("Zelto Mellary 17.1"));
    setPackagePath(QStringLiteral("Education Bundle\\EducationBundle.txt"));
    setDefaultFolder(QStringLiteral("Quorvane"));
    setInstallDirProperty(QStringLiteral("EDBUNDLE_INSTALLDIR"));
    setFailureIgnored(true);
    setNotListed(true);
}

EducationBundle::~EducationBundle() = default;

void EducationBundle::detect()
{
    // Base detection runs first, so the package and payload state that findVersionFile tests is
    // known.
    CBaseProduct::detect();

    const QString versionFile = findVersionFile();
    // endRunForDamagedInstaller never returns, so the lines below run only when a version file was
    // found.
    if (versionFile.isEmpty())
        endRunForDamagedInstaller();

    m_version = readVersionFile(WindowsPath::toLocal(versionFile));
    // Selects itself whenever it is available.
    if (isAvailable())
        setInstallProduct(true);
    // Detection may run again; the code is listed once.
    if (!s_obsoleteProductCodes.contains(ProductLineCodes::OlderResponseSoftware))
        s_obsoleteProductCodes.append(ProductLineCodes::OlderResponseSoftware);
}

QString EducationBundle::findVersionFile()
{
    QString path;
    // A package outside the payload is read in place. An embedded one is first extracted into the
    // source folder.
    if (isPackageAvailable() && !isPackageEmbedded()) {
        path = getPackageFilePath();
    } else if (isPackageAvailable()) {
        const QString entryName = getPayloadEntry().name;
        CSelfExtract *payload = CSelfExtract::instance();
        const QDir destination(WindowsPath::toLocal(getSourceFolder()));
        // A failed extraction with a write error ends the run. A failure without one leaves the
        // path empty, which leads to the damaged-installer exit in detect().
        if (payload && payload->extractFileByName(entryName, destination, true))
            path = WindowsPath::join(getSourceFolder(), entryName);
        else if (payload && !payload->lastWriteError().isEmpty())
            endRunForUnwritableSourceFolder(payload->lastWriteError());
    }
    // The path must name an existing file; otherwise the empty result is returned.
    if (path.isEmpty() || !QFileInfo(WindowsPath::toLocal(path)).isFile())
        return QString();
    return path;
}

CVersion EducationBundle::readVersionFile(const QString &localPath)
{
    // A file that cannot be opened keeps the default version with no warning; only a parse failure
    // is logged.
    QString text = DefaultVersion;
    QFile file(localPath);
    QDomDocument document;
    QString parseError;
    if (file.open(QIODevice::ReadOnly)) { // file-call(QFile::open): read-only: the suite's version file, parsed within bounds
        // The file comes from the payload or a download: one too large or too deeply nested
        // to parse safely counts as one that does not parse.
        if (BoundedXml::setContent(&document, &file, &parseError)) {
            const QDomElement root = document.documentElement();
            text = root.hasAttribute(VersionAttribute) ? root.attribute(VersionAttribute) : DefaultVersion;
        } else {
            qWarning().noquote() << QStringLiteral("Version file \"%1\" cannot be read, taking version %2: %3")
                                        .arg(localPath, DefaultVersion, parseError);
        }
    }
    CVersion version;
    // The text, default or read, is parsed into the returned version.
    version.SetFromString(text.toStdWString());
    return version;
}

void EducationBundle::endRunForDamagedInstaller()
{
    // The message box is skipped when the UI level is None, but the log line and exit still
    // happen.
    if (!isUiLevelNone()) {
        QMessageBox::critical(nullptr, getTitle(),
                              tr("The contents in this update file aren't correct. Please download the update file again."),
                              QMessageBox::Ok);
    }
    qCritical() << "*** This Corrimand file is corrupt. Please download this file again. Exiting ***";
    endRunAtOnce(ExitCode::Failure);
}

void EducationBundle::endRunAtOnce(int exitCode)
{
    // What the run made so far in the temporary folder goes with it.
    if (getWizard())
        getWizard()->prepareForEarlyExit();
    // The process ends here, past the entry point's own last line: the administrator still
    // finds the run's code where every other run leaves it.
    ExitCode::log(exitCode);
    // std::exit does not unwind the stack, so destructors of local objects in every caller never
    // run; anything needing cleanup must be handled before this line.
    std::exit(exitCode);
}

void EducationBundle::install()
{
    qDebug().noquote() << QStringLiteral("Nothing to run for %1: its version file \"%2\" is read, not installed.")
                              .arg(getDisplayName(), LogText::escaped(getPackageFilePath()));
    // The run records that there was nothing to execute, so the package step neither fails nor
    // launches anything.
    reportNothingToRun();
}

void EducationBundle::endRunForUnwritableSourceFolder(const QString &reason)
{
    // The file is in the payload and intact: downloading the installer again cannot help.
    if (!isUiLevelNone()) {
        QMessageBox::critical(nullptr, getTitle(),
                              tr("The installer cannot write its files to %1. Make sure that the disk has free "
                                 "space and that the folder can be written to, then start the installation again.")
                                  .arg(getSourceFolder()),
                              QMessageBox::Ok);
    }
    // The reason is a sentence of its own, usually with its full stop: the line adds one.
    const QString sentence = reason.endsWith(QLatin1Char('.')) ? reason.chopped(1) : reason;
    // The chopped reason is placed before ". Exiting", so a reason such as "Disk full." appears as
    // ": Disk full. Exiting ***" with a single full stop.
    qCritical().noquote() << QStringLiteral("*** The suite's version file cannot be extracted to %1: %2. Exiting ***")
                                 .arg(LogText::escaped(getSourceFolder()), LogText::escaped(sentence));
    // This exit code differs from the Failure code used for a damaged installer.
    endRunAtOnce(ExitCode::ExtractionFailed);
}

PropertyList EducationBundle::getBundleProperties()
{
    static const char *const selections[] = {"INSTALL_PLUMET", "INSTALL_BOARD", "INSTALL_INK",
                                             "ZHQ_CONTENT",    "FULL_GALLERY",  "LAUNCH_SYSTEM_MENU"};
    PropertyList properties;
    // Each of the six selections is passed with "0" as the extra argument.
    for (const char *name : selections)
        appendWizardFlag(properties, QLatin1String(name), QStringLiteral("0"));
    return properties;
}

bool EducationBundle::preInstallCheck(bool quiet)
{
    ProductChecks checks(this, staticMetaObject.className(), wizardWindow(), !quiet && !isUiLevelNone());
    // An unsupported system refuses the run before the older-suite question is asked.
    if (!isOperatingSystemSupported()) {
        checks.refuse(QT_TR_NOOP("This software does not support your operating system. Click OK to exit the wizard."));
        qCritical() << "*** This software does not support your operating system. Exiting ***";
        return false;
    }
    // Asked once per run: the other products' checks share the answer.
    return checks.confirmOlderSuiteRemoval(
        QT_TR_NOOP("Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto "
                   "Orvinta software and any features that were installed by it will be removed from your computer. "
                   "Do you want to continue this installation?"));
}

bool EducationBundle::isOperatingSystemSupported()
{
    return IsWindowsVersionOrGreater(6, 1, 0);
}

QPixmap EducationBundle::getWatermarkPixmap()
{
    return QPixmap(QStringLiteral(":/res/ed_bundle_install_watermark.png"));
}

QPixmap EducationBundle::getLogoPixmap()
{
    // The logo is drawn into a square of side 64 at the top of a 64-by-72 image, both scaled. At
    // 144 DPI the scale is 1.5, so the image is 96 by 108 with the logo in its top 96-by-96
    // square.
    const qreal scale = screenScale();
    const int side = int(64 * scale);
    return SvgPixmapRenderer::renderInto(LogoResource, QSize(side, int(72 * scale)), Qt::white, QRectF(0, 0, side, side));
}

QString EducationBundle::getProductAbbreviation()
{
    return QStringLiteral("ZWQ");
}

QPixmap EducationBundle::getWatermarkTopPixmap()
{
    // Unlike getLogoPixmap, the logo fills a plain square with no extra height below it.
    const int side = int(64 * screenScale());
    return SvgPixmapRenderer::renderInto(LogoResource, QSize(side, side), Qt::white);
}

CVersion EducationBundle::getProductVersion()
{
    return m_version;
}

bool EducationBundle::isInstalled()
{
    // Without a "Plumet" sub-product, the bundle counts as not installed.
    CBaseProduct *plumet = findProduct(QStringLiteral("Plumet"));
    return plumet && plumet->isInstalled();
}

bool EducationBundle::isUpgradable()
{
    CBaseProduct *plumet = findProduct(QStringLiteral("Plumet"));
    return plumet && plumet->isUpgradable();
}

QString EducationBundle::getProgressName()
{
    return tr("Zelto Mellary");
}

QString EducationBundle::getInstallLocation(CBaseProduct *parent)
{
    Q_UNUSED(parent)
    QString location;
    CBaseProduct *plumet = findProduct(QStringLiteral("Plumet"));
    CBaseProduct *drivers = findProduct(QStringLiteral("Drivers"));
    CBaseProduct *ink = findProduct(QStringLiteral("Ink"));

    // An installed Plumet proposes the suite folder it was installed into: the folder of its
    // program file, or the one above when that is Plumet's own subfolder of the suite folder
    // (where a single run lays it). Proposing Plumet's own folder would send every product
    // that takes the suite folder, the language packs among them, into Plumet's files.
    if (plumet && (plumet->isInstalled() || plumet->isOlderSameProductInstalled())) {
        // An older installed version of the same product also proposes its folder.
        const QString folder = suiteFolderOf(WindowsPath::toBackslashes(plumet->getInstallLocation()),
                                             plumet->getInstallGroup());
        // A folder that no longer exists on disk is not proposed, and an empty location is
        // returned.
        if (!folder.isEmpty() && QFileInfo(WindowsPath::toLocal(folder)).isDir())
            location = folder;
    }

    // A non-empty INSTALLDIR from the wizard replaces the bundle's own property before it is
    // passed to the sub-products.
    if (getWizard() && !getWizard()->getField(QStringLiteral("INSTALLDIR")).toString().isEmpty())
        setInstallDirProperty(QStringLiteral("INSTALLDIR"));
    if (plumet)
        plumet->setInstallDirProperty(getInstallDirProperty());
    // They take over the bundle's property unless they keep an installation they cannot upgrade.
    if (drivers)
        drivers->getInstallLocation(this);
    if (ink)
        ink->getInstallLocation(this);
    return location;
}

QString EducationBundle::suiteFolderOf(const QString &program, const QString &group)
{
    // With "C:\Apps\Grp\prog.exe" and the group "Grp", the folder is "C:\Apps\Grp" and the result
    // is "C:\Apps". With "D:\Grp\prog.exe", the parent is "D:", which becomes "D:\". A path with
    // no backslash past its first character gives an empty result.
    const int separator = program.lastIndexOf(QLatin1Char('\\'));
    const QString folder = separator > 0 ? program.left(separator) : QString();
    if (group.isEmpty())
        return folder;
    const int parentEnd = folder.lastIndexOf(QLatin1Char('\\'));
    // The group name is compared by WindowsName::same, not by plain string equality.
    if (parentEnd <= 0 || !Platform::WindowsName::same(folder.mid(parentEnd + 1), group))
        return folder;
    const QString parent = folder.left(parentEnd);
    // A drive's root keeps its backslash ("C:\\").
    return parent.endsWith(QLatin1Char(':')) ? parent + QLatin1Char('\\') : parent;
}

QStringList EducationBundle::getSubProductIds()
{
    return {QStringLiteral("Plumet"), QStringLiteral("Ink"), QStringLiteral("Drivers")};
}

void EducationBundle::postInstall()
{
    // The system menu is started only after a successful run with no restart pending, in an
    // interactive run where LAUNCH_SYSTEM_MENU is true.
    if (!isAllDoneSuccess())
        return;
    if (getWizard() && getWizard()->isRestartRequired())
        return;

    WCHAR commonFiles[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, commonFiles)))
        return;
    if (isUiLevelNone() || !isWizardValueTrue(QStringLiteral("LAUNCH_SYSTEM_MENU")))
        return;

    const QString program =
        WindowsPath::join(Platform::toQString(commonFiles), QStringLiteral("Quorvane\\SystemMenu\\ZeltoSystemMenu.exe"));
    CMSIProduct::launchNonElevatedViaExplorer(isDryRun(), program, QString());
}

qreal EducationBundle::screenScale() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // A 96-DPI screen gives a scale of 1.0, and so does the absence of a primary screen.
    return screen ? screen->logicalDotsPerInchX() / 96.0 : 1.0;
}
