/*
 * Runs the installer as a QWizard. It owns the products, kept in descending order of their point,
 * and the installer's fields. A field lives either in QWizard, when a page registered it, or in a
 * plain string map. startInstallWizard works on the products added so far: it hands them their
 * fields, waits out other installations, runs the pre-flight checks, and then either initialises
 * the start page without a window or queues the window's show. closeEvent, reject and accept
 * settle m_exitCode. A product's restart request leads to a RunOnce command and saved properties,
 * so that the run can resume after the restart.
 */
#include "app/corrimand.h"

#include "app/errorcontroller.h"
#include "app/installermutexwait.h"
#include "app/installingpage.h"
#include "app/internetconfiglog.h"
#include "app/pageneed.h"
#include "app/pendingrestart.h"
#include "app/pendingservicedeletion.h"
#include "app/profileupload.h"
#include "app/resumecommand.h"
#include "app/savedrestartproperties.h"
#include "app/systembusyprobe.h"
#include "app/systemrestart.h"
#include "app/tempwritetest.h"
#include "app/updatetoolprocess.h"
#include "app/urloverrides.h"
#include "app/usageinfobox.h"
#include "app/wizardsizer.h"
#include "app/wrapperfolder.h"
#include "common/logtext.h"
#include "common/makerhosts.h"
#include "common/preferences.h"
#include "common/processbitness.h"
#include "common/propertymask.h"
#include "common/svgpixmaprenderer.h"
#include "common/versionresource.h"
#include "common/uilevel.h"
#include "common/waitwithqtevents.h"
#include "download/proxyfactory.h"
#include "platform/handleguard.h"
#include "platform/hostlookup.h"
#include "platform/winbase.h"
#include "platform/wingdi.h"
#include "platform/winmembership.h"
#include "platform/winprocess.h"
#include "platform/winsync.h"
#include "platform/winsysinfo.h"
#include "products/baseproduct.h"
#include "products/systemrestoreproduct.h"
#include "ui/layoutdirection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

Qt::WindowFlags initialWindowFlags(bool resizable)
{
    // A resizable window gets minimise and maximise buttons; otherwise the dialog has a fixed size
    // and only a close button.
    if (resizable)
        return Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint;
    return Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

QString operatingSystemName()
{
    // Checked from the newest version down, so the first test that passes names the system.
    // Version 6.3 fails the 10.0 test and stops at "Windows 8.1"; anything older than 6.1 is "OS
    // unknown".
    if (IsWindowsVersionOrGreater(10, 0, 0))
        return QStringLiteral("Windows 10 or greater");
    if (IsWindowsVersionOrGreater(6, 3, 0))
        return QStringLiteral("Windows 8.1");
    if (IsWindowsVersionOrGreater(6, 2, 0))
        return QStringLiteral("Windows 8");
    if (IsWindowsVersionOrGreater(6, 1, 0))
        return QStringLiteral("Windows 7");
    return QStringLiteral("OS unknown");
}

} // namespace

// m_customWorkflow is set once here, as the opposite of customButton.
CCorrimand::CCorrimand(const QString &archivePath, const QDir &payloadFolder, const QString &language, int uiLevel,
                       bool resuming, bool resizable, bool customButton)
    : QWizard(nullptr, initialWindowFlags(resizable))
    , m_language(language)
    , m_uiLevel(uiLevel)
    , m_payloadFolder(payloadFolder)
    , m_resuming(resuming)
    , m_resizable(resizable)
    , m_customButton(customButton)
    , m_customWorkflow(!customButton)
    , m_analyticsBaseUrl(MakerHosts::analyticsBaseUrl())
{
    Q_UNUSED(archivePath)

    // First, so that it sets up COM before anything else of the program uses it.
    m_restorePointProduct = new SystemRestoreProduct(m_payloadFolder.absolutePath(), this, 0);

    m_usageReporter.setMode(m_uiLevel);

    // Created before the network manager at the end of the constructor, whose proxy factory uses
    // it.
    m_proxyHandler = QtDownloader::ProxyHandler::Create(QtDownloader::ProxyHandler::StoredOrWindowsSettings);
    m_startTicks = GetTickCount64();

    // Recorded so that the queued show in startInstallWizard can tell the run already ended and
    // open no window.
    connect(this, &QDialog::finished, this, [this] { m_finished = true; });
    // Each product returns to its default selection when the standard installation path starts.
    connect(this, &CCorrimand::startingStandardInstallPath, this, [this] {
        for (CBaseProduct *product : qAsConst(m_productList))
            product->applyDefaultSelection();
    });

    m_bitness = ProcessBitness::isWow64() ? QStringLiteral("64") : QStringLiteral("32");
    readVersionResource();
    m_osName = operatingSystemName();

    // Registers the compiled-in resources, so that paths such as those in
    // createProgressCircleLabel resolve.
    Q_INIT_RESOURCE(corrimand);
    Q_INIT_RESOURCE(corrimand_translations);

    nameButtons();
    setObjectName(QStringLiteral("QWizard::Window"));

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWizardStyle(QWizard::ModernStyle);
    setOptions(QWizard::NoBackButtonOnStartPage | QWizard::DisabledBackButtonOnLastPage);

    m_urlOverrides = UrlOverrides::read();

    qDebug().noquote() << QStringLiteral("EXE_FILE_SIZE: |%1 bytes|")
                              .arg(QFileInfo(QCoreApplication::applicationFilePath()).size());

    m_networkManager.reset(new QNetworkAccessManager);
    // The network manager takes ownership of the factory, which routes its requests through the
    // same proxy handler.
    m_networkManager->setProxyFactory(new QtDownloader::ProxyFactory(m_proxyHandler));
}

CCorrimand::~CCorrimand()
{
    // Owned here. If no bundle was ever set, the pointer is null and the delete does nothing.
    delete m_errorController;
}

void CCorrimand::readVersionResource()
{
    // Without a readable resource both stay empty.
    const zeltolib::utils::VersionResource versions = zeltolib::utils::GetVersionResource(std::wstring());
    if (versions.product.IsEmpty())
        return;
    m_productVersion = QString::fromStdWString(versions.product.ToString());
    m_fileVersion = QString::fromStdWString(versions.file.ToString());
}

void CCorrimand::nameButtons()
{
    button(QWizard::NextButton)->setObjectName(QStringLiteral("QWizard::Button::Next"));
    button(QWizard::BackButton)->setObjectName(QStringLiteral("QWizard::Button::Back"));
    button(QWizard::CancelButton)->setObjectName(QStringLiteral("QWizard::Button::Cancel"));
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("QWizard::Button::Finish"));
    button(QWizard::CommitButton)->setObjectName(QStringLiteral("QWizard::Button::Commit"));
}

// Products

void CCorrimand::addProduct(CBaseProduct *product, int point)
{
    // Detection runs before the product is placed, so its installed state is known to anyone who
    // reads the list.
    product->detect();

    // The product goes before the first entry with a lower point, which keeps the list in
    // descending order; equal points keep their adding order. With points [5, 3], a product at 4
    // lands at index 1, giving [5, 4, 3], and another at 3 goes to the end.
    int index = m_productPoints.size();
    for (int i = 0; i < m_productPoints.size(); ++i) {
        if (m_productPoints.at(i) < point) {
            index = i;
            break;
        }
    }
    qDebug() << "Adding product at point" << index;
    m_productList.insert(index, product);
    // m_productPoints stays parallel to m_productList, index for index.
    m_productPoints.insert(index, point);

    connect(product, &CBaseProduct::rebootRequired, this, &CCorrimand::rebootRequired);
}

void CCorrimand::setBundle(CBaseProduct *bundle, int point)
{
    m_bundle = bundle;
    addProduct(bundle, point);
    // A second setBundle replaces the error controller built for the first bundle.
    delete m_errorController;
    m_errorController = new ErrorController(bundle->getProductAbbreviation(), bundle->getTitle(),
                                            bundle->getSourceFolder(), this, nullptr);
}

CBaseProduct *CCorrimand::findProduct(const QString &id) const
{
    // The first product with that id is returned; nullptr when none has it.
    for (CBaseProduct *product : m_productList) {
        if (product->getId() == id)
            return product;
    }
    return nullptr;
}

bool CCorrimand::hasInstallableProducts() const
{
    // Counts main products only. The result is true when at least one is installed with this very
    // package, or has installed entries and is upgradable or has an older copy of itself
    // installed. A main product without installed entries counts for neither.
    int present = 0;
    int upgradable = 0;
    for (CBaseProduct *product : m_productList) {
        if (!product->isMainProduct())
            continue;
        if (product->isInstalled() && product->isThisPackageInstalled())
            ++present;
        else if (product->hasInstalledEntries()
                 && (product->isUpgradable() || product->isOlderSameProductInstalled()))
            ++upgradable;
    }
    return present > 0 || upgradable > 0;
}

void CCorrimand::setCancelEnabled(bool enabled)
{
    if (QAbstractButton *cancel = button(QWizard::CancelButton))
        cancel->setEnabled(enabled);
}

void CCorrimand::dropRestorePoint()
{
    // Cleared so that closeEvent no longer finishes a restore point through it.
    delete m_restorePointProduct;
    m_restorePointProduct = nullptr;
}

// Fields and properties

void CCorrimand::addRegisteredField(const QString &name)
{
    // Registered names count for hasField and are carried into the resumed run by
    // restartPropertyList.
    m_registeredFields.insert(name);
}

void CCorrimand::addWizardField(const QString &name)
{
    // A wizard field is also registered; getField and setField send these names to QWizard.
    m_registeredFields.insert(name);
    m_wizardFields.insert(name);
}

QVariant CCorrimand::getField(const QString &name) const
{
    // Only a page's field is QWizard's: asking QWizard for a name alone warns of no such field.
    if (m_wizardFields.contains(name))
        return QWizard::field(name);
    // Any other name comes from the string map. A name found in neither gives an invalid QVariant.
    const auto property = m_properties.constFind(name);
    if (property != m_properties.constEnd())
        return QVariant(property.value());
    return QVariant();
}

bool CCorrimand::hasField(const QString &name) const
{
    return m_registeredFields.contains(name) || m_properties.contains(name);
}

void CCorrimand::setField(const QString &name, const QVariant &value)
{
    // Anything that is not a page's field is stored as text, so a bool true becomes "true".
    if (m_wizardFields.contains(name))
        QWizard::setField(name, value);
    else
        m_properties.insert(name, value.toString());
}

void CCorrimand::setFields(const QMap<QString, QString> &values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QString &name = it.key();
        const QString &value = it.value();

        // A string converts to false when it is empty, "0" or "false" in any case. Such a value
        // for the field of a product that is going to be installed is skipped, so the product
        // stays selected.
        if (!QVariant(value).toBool()) {
            const bool deselectsSelectedProduct =
                std::any_of(m_productList.cbegin(), m_productList.cend(), [&name](CBaseProduct *product) {
                    return product->getFieldName() == name && product->isGoingToBeInstalled();
                });
            if (deselectsSelectedProduct) {
                qDebug().noquote() << "Refusing to setField on" << LogText::escaped(name)
                                   << "because it would force the product to not be upgraded.";
                continue;
            }
        }

        QVariant newValue;
        // The type of the field's current value decides the conversion. For a Bool field only "1"
        // or "true" exactly turn it on; "TRUE" or "yes" turn it off.
        if (getField(name).type() == QVariant::Bool) {
            const bool on = value == QLatin1String("1") || value == QLatin1String("true");
            qDebug().noquote() << "SETFIELD (as Boolean):" << LogText::escaped(name) << ":" << on;
            newValue = on;
        } else {
            qDebug().noquote() << "SETFIELD (as string):" << LogText::escaped(name) << ":"
                               << LogText::escaped(maskedPropertyValue(name, value));
            newValue = value;
        }
        setField(name, newValue);
    }
}

QDir CCorrimand::tempFolder()
{
    // A path of "." is taken as not yet set. The first call fills it from the product version, and
    // later calls return the same folder.
    if (m_tempFolder.path() == QLatin1String(".")) {
        m_tempFolder.setPath(WrapperFolder::path(WrapperFolder::versionTag(m_productVersion)));
    }
    return m_tempFolder;
}

QString CCorrimand::translateWithFallback(const QString &source, const QString &translation,
                                          const QString &alternative) const
{
    // With an English language the source is used as is. Otherwise a translation equal to its
    // source counts as missing: source "Next" translated as "Weiter" gives "Weiter", while an
    // untranslated "Next" gives the alternative.
    if (m_language.startsWith(QLatin1String("en")))
        return source;
    return translation != source ? translation : alternative;
}

// Window size

void CCorrimand::setResizable(bool resizable)
{
    m_resizable = resizable;
    if (!resizable) {
        // A fixed window only changes its size; no minimum size is set.
        resize(WizardSizer::fixedSize());
        return;
    }
    const QScreen *screen = this->screen();
    // Without a screen, the fixed size is used as the available area.
    const QSize available = screen ? screen->availableGeometry().size() : WizardSizer::fixedSize();
    const CWizardGeometry geometry = WizardSizer::resizableGeometry(m_language, getScreenDpi(), available);
    setMinimumSize(geometry.minimumSize);
    resize(geometry.size);
}

// Utilities

int CCorrimand::getScreenDpi()
{
    HDC screen = GetDC(nullptr);
    // Gives 0 when the screen's device context cannot be had; createProgressCircleLabel then picks
    // the 16-pixel circle.
    if (!screen)
        return 0;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

QPixmap CCorrimand::renderSvgPixmap(const QString &path, int height)
{
    return SvgPixmapRenderer::render(path, height, getScreenDpi());
}

void CCorrimand::applyLayoutDirection(QWidget *widget)
{
    LayoutDirection::apply(widget);
}

QLabel *CCorrimand::createProgressCircleLabel(int size)
{
    // A size other than 16 or 32 is chosen from the DPI by integer division. 96 or 192 DPI gives 0
    // or 1, and so 16; 384 DPI gives 2, and so 32.
    if (size != 16 && size != 32)
        size = getScreenDpi() / 192 < 2 ? 16 : 32;
    auto *label = new QLabel;
    // The movie is parented to the label and is deleted with it. The label has no parent, so the
    // caller owns it.
    auto *movie = new QMovie(QStringLiteral(":core/progresscircle%1.gif").arg(size), QByteArray(), label);
    label->setMovie(movie);
    movie->start();
    return label;
}

QString CCorrimand::getBuildYear()
{
    const QString buildDate = QStringLiteral(__DATE__);
    // __DATE__ has the form "Mmm dd yyyy", so its last four characters are the year. The fixed
    // year is used only for a shorter string.
    return buildDate.size() < 4 ? QStringLiteral("2017") : buildDate.right(4);
}

QString CCorrimand::testTempWrite(const QString &folder)
{
    // The folder found is also kept in m_extractionFolder.
    m_extractionFolder = TempWriteTest::writableFolder(folder, tempFolder().absolutePath());
    return m_extractionFolder;
}

void CCorrimand::prepareForEarlyExit()
{
    // Does nothing when no cleanup was set.
    if (m_earlyExitCleanup)
        m_earlyExitCleanup();
}

void CCorrimand::killCrashHandlers()
{
    UpdateToolProcess::killCrashHandlers();
}

HANDLE CCorrimand::findUpdateToolParent()
{
    return UpdateToolProcess::findParent();
}

void CCorrimand::onViewCustomerExperience(const QString &href)
{
    UsageInfoBox::exec(this, href);
}

// Navigation and the end of the run

int CCorrimand::nextId() const
{
    // Asking nextId while the first page is current makes the custom button visible, even though
    // the method is const.
    const int current = currentId();
    if (current == 0 && m_customButton) {
        if (QAbstractButton *custom = button(QWizard::CustomButton1))
            custom->setVisible(true);
    }
    const QList<int> ids = pageIds();
    // pageIds is ascending, so the nearest later page whose need allows it is returned. -1 means
    // the current page is the last one; reject, closeEvent and validateCurrentPage read that as
    // the installing or final page.
    for (int id : ids) {
        if (id <= current)
            continue;
        // A page without need rules is always shown.
        const auto *pageNeed = dynamic_cast<const IPageNeed *>(page(id));
        if (!pageNeed || pageNeed->isPageNeeded())
            return id;
    }
    return -1;
}

bool CCorrimand::validateCurrentPage()
{
    const bool valid = QWizard::validateCurrentPage();
    // Accepting a page that has no next page disables Cancel, so the last step can no longer be
    // cancelled.
    if (valid && nextId() == -1)
        button(QWizard::CancelButton)->setEnabled(false);
    return valid;
}

void CCorrimand::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Escape. Ignoring both its press and its release keeps the window
    // open.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCorrimand::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

bool CCorrimand::confirmCancel()
{
    // While Cancel is disabled, the user is told so and the answer is always no.
    if (!button(QWizard::CancelButton)->isEnabled()) {
        QMessageBox::warning(this, windowTitle(), tr("You're not able to cancel the installation at this time."),
                             QMessageBox::Ok);
        return false;
    }
    return QMessageBox::question(this, windowTitle(), tr("Are you sure you want to cancel the installation?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void CCorrimand::closeEvent(QCloseEvent *event)
{
    // QDialog's own handler would reject, and so turn every close into a cancelled run.
    const bool installationRuns = nextId() == -1 && currentPage() && !currentPage()->isComplete();
    if (installationRuns) {
        // A declined question leaves the window and the installation running.
        if (!confirmCancel()) {
            event->ignore();
            return;
        }
        // The installation is abandoned half-way: the same end as Cancel, which stops the
        // extraction, the downloads or the verification before the window goes, so that
        // nothing of the run goes on after it. A failure code already set stays.
        if (m_exitCode == ExitCode::Success)
            m_exitCode = ExitCode::Cancelled;
        QWizard::reject();
        event->accept();
        return;
    }
    // A failure code already set stays: it tells more than the close does.
    if (m_exitCode == ExitCode::Success && m_restartRequired)
        m_exitCode = ExitCode::RestartRequired; // as Finish would have ended the run
    // The run ends here without Finish: the restore point it began is ended as Finish would.
    if (m_restorePointProduct)
        m_restorePointProduct->postInstall();
    event->accept();
}

void CCorrimand::reject()
{
    // A question is asked only on the last page, and only while its installing page reports that
    // it is installing. Anywhere else, Cancel ends the run at once.
    if (nextId() == -1) {
        const auto *installing = dynamic_cast<const IInstallingPage *>(currentPage());
        if (installing && !installing->isNotInstalling() && !confirmCancel())
            return;
    }
    // Set without condition, so any earlier code is replaced by Cancelled; the close path keeps an
    // earlier failure.
    m_exitCode = ExitCode::Cancelled;
    QWizard::reject();
}

void CCorrimand::accept()
{
    if (m_restartRequired) {
        // A failure stays a failure: a restart that an earlier product asked for does not
        // turn a failed run into a successful one.
        if (m_exitCode == 0)
            m_exitCode = ExitCode::RestartRequired;
        // In a dry run the question is still asked and the answer logged, but the update tool is
        // left alone and no restart starts.
        if (confirmRestartNow()) {
            // In a dry run the update tool stays too: nothing restarts that would end it.
            if (!m_dryRun && killUpdateTool())
                qDebug() << "ZRV killed successfully before reboot";
            qDebug() << "Rebooting the system";
            if (!m_dryRun)
                restartComputer();
        }
    }
    QWizard::accept();
}

bool CCorrimand::confirmRestartNow()
{
    // Unattended, no question is asked: the computer restarts unless REBOOT is exactly
    // "ReallySuppress", as "/norestart" or "REBOOT=r" set it. REBOOT=Suppress still restarts here.
    if (UiLevel::base(m_uiLevel) == UiLevel::None)
        return getField(QStringLiteral("REBOOT")).toString() != QLatin1String("ReallySuppress");

    const QString question = m_continueAfterRestart
        ? tr("The system needs to be restarted in order to continue with the installation. Do you want to restart "
             "now?")
        : tr("Your changes will take effect after you restart your computer. Do you want to restart now?");
    return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool CCorrimand::killUpdateTool()
{
    // The guard closes the process handle when the method returns.
    const Platform::HandleGuard tool(findUpdateToolParent());
    if (!tool) {
        qDebug() << "ZRV is not the parent application or is not running";
        return false;
    }
    qDebug() << "ZRV is the parent application, now attempting to kill it before reboot";
    // Ends the tool with exit code 1; the result tells whether TerminateProcess succeeded.
    return TerminateProcess(tool.get(), 1) != FALSE;
}

void CCorrimand::restartComputer()
{
    SystemRestart::initiate();
}

void CCorrimand::rebootRequired(bool continueAfterRestart)
{
    m_restartRequired = true;
    // Sticky: once one product asked to continue, later requests without it do not clear the flag.
    m_continueAfterRestart = m_continueAfterRestart || continueAfterRestart;
    if (!continueAfterRestart)
        return;
    // Runs again for each product that asks to continue, so the resume command is written once per
    // such request.
    registerResume();
}

QStringList CCorrimand::restartPropertyList() const
{
    // A flat list of name and value pairs, registered fields first, for example ["INSTALLDIR",
    // "C:\X", "REBOOT", "ReallySuppress"].
    QStringList list;
    for (const QString &name : m_registeredFields)
        list << name << getField(name).toString();
    // A registered field has a property of the same name when it was set before its page
    // registered it: the field's value is the one that counts, and the resumed run takes the
    // last of two equal names.
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        if (!m_registeredFields.contains(it.key()))
            list << it.key() << it.value();
    }
    return list;
}

void CCorrimand::registerResume()
{
    const QString command =
        ResumeCommand::build(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()), m_language,
                             m_uiLevel, m_payloadFolder.absolutePath());
    const QStringList properties = restartPropertyList();

    // The resumed run gets the values back (secrets sealed for this user); the log masks secrets.
    QStringList loggedProperties;
    // Walks the list two at a time and masks each value according to its name.
    for (int i = 0; i + 1 < properties.size(); i += 2)
        loggedProperties << properties.at(i) << maskedPropertyValue(properties.at(i), properties.at(i + 1));
    qDebug().noquote() << "RunOnce:" << LogText::escaped(command) << LogText::quotedList(loggedProperties);

    // A dry run logs the command and stops before anything is saved or written.
    if (m_dryRun)
        return;
    if (command.isEmpty()) {
        qWarning() << "The installation will not resume by itself after the restart.";
        return;
    }
    // A failed save is only warned about; the RunOnce entry is still written.
    if (!SavedRestartProperties().save(properties))
        qWarning() << "Could not save the properties for the resumed installation.";
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    if (!store
        || !store->SetString(L"Software/Microsoft/Windows/CurrentVersion/RunOnce", L"ZeltoInstaller",
                             command.toStdWString()))
        qWarning() << "Could not write the RunOnce entry; the installation will not resume by itself.";
}

// Start of the run and its pre-flight checks

void CCorrimand::startInstallWizard()
{
    // quiet means the base UI level is None, the unattended run.
    const bool quiet = UiLevel::base(m_uiLevel) == UiLevel::None;

    logInternetConfig();
    setResizable(m_resizable);
    if (m_bundle)
        setWindowTitle(m_bundle->getTitle());
    // Fields reach the products before describeRunToUsageReporter reads their packages and before
    // any pre-check asks whether they are going to be installed.
    handFieldsToProducts();
    if (m_bundle) {
        setPixmap(QWizard::BannerPixmap, m_bundle->getBannerPixmap());
        setPixmap(QWizard::LogoPixmap, m_bundle->getLogoPixmap());
    }
    describeRunToUsageReporter();

    // Another installation runs: unattended, wait for as long as it takes; otherwise the
    // user retries or gives up, which ends the run as the installation page's wait does.
    QString message;
    const InstallerMutexWait installerWait(this, m_uiLevel, QStringLiteral("CCorrimand::MessageBox::InstallerBusy"));
    if (!installerWait.waitUntilFree(message)) {
        // Set before the wizard closes, so that whoever hears it finish reads this code.
        m_exitCode = ExitCode::InstallerBusy;
        // Calls QWizard::reject directly, because this class's reject would replace InstallerBusy
        // with Cancelled.
        QWizard::reject();
        return;
    }

    // Below full UI no page of the wizard asks the products, so their own conditions are
    // checked here: unattended quietly (the refusal is logged), with a window loudly.
    const int baseLevel = UiLevel::base(m_uiLevel);
    const bool startsInstalling =
        baseLevel == UiLevel::None || baseLevel == UiLevel::Basic || baseLevel == UiLevel::Reduced;
    if (startsInstalling && !runProductPreChecks(quiet)) {
        // This reject records Cancelled as the exit code.
        reject();
        return;
    }

    takeInstalledLocations();
    // The computer checks run after the pre-checks and after the installed locations have been
    // taken into fields.
    const bool ready = checkComputerReady(quiet);
    applyLayoutDirection(this);

    if (ready && quiet) {
        // Unattended: the start page (the installation page) runs without a window.
        if (QWizardPage *start = page(startId()))
            start->initializePage();
    }

    // With a window, the bundle is checked here, after the computer checks. It may reject a run
    // that they already rejected.
    if (!quiet && m_bundle && !m_bundle->preInstallCheck(false))
        reject();

    // Queued only now: the bundle's boxes run event loops of their own, in which an earlier
    // queued show would put the window up behind a question that may still end the run.
    if (ready && !quiet) {
        // A zero-delay timer runs the show once control is back in the event loop. m_finished
        // stops it if the run ended in between.
        QTimer::singleShot(0, this, [this] {
            if (!m_finished)
                show();
        });
    }
}

void CCorrimand::handFieldsToProducts()
{
    for (CBaseProduct *product : qAsConst(m_productList)) {
        const QString fieldName = product->getFieldName();
        if (fieldName.isEmpty())
            continue;
        // A handwriting language pack chosen before the run keeps its selection.
        if (product->getId() == QLatin1String("HWR") && product->isGoingToBeInstalled())
            continue;
        // A field that does not exist gives an invalid QVariant, and so deselects the product.
        product->setInstallProduct(getField(fieldName).toBool());
    }
}

void CCorrimand::takeInstalledLocations()
{
    // Runs from last to first. When two products name the same property, the one earlier in the
    // list, with the higher point, is written last and wins.
    for (int i = m_productList.size() - 1; i >= 0; --i) {
        CBaseProduct *product = m_productList.at(i);
        const QString location = product->getInstallLocation(nullptr);
        const QString property = product->getInstallDirProperty();
        // A product without an install-folder property has no field to receive it.
        if (!location.isEmpty() && !property.isEmpty())
            setField(property, location);
    }
}

bool CCorrimand::checkComputerReady(bool quiet)
{
    // Every check runs even after one fails, so each reason is logged. Each failure calls
    // refuseRun, so a refused run with a window can show several boxes.
    bool ready = true;

    // A dry run skips the pending-restart and service-deletion checks, but not the administrator
    // or Windows Update checks.
    if (!m_dryRun && PendingRestart::isPending()) {
        qDebug() << "A reboot is pending";
        refuseRun(this, QStringLiteral("CCorrimand::MessageBox::PendingRestart"),
                  tr("The installation wizard has detected pending system changes that require your system to "
                     "restart. Restart your system, and then run this installation."),
                  quiet);
        ready = false;
    }

    if (!isUserAdministrator()) {
        qCritical() << "User is not an administrator; installer cannot proceed.";
        refuseRun(nullptr, QStringLiteral("CCorrimand::MessageBox::NotAdministrator"),
                  tr("This installer requires Administrator rights. Log on as an Administrator and run this "
                     "installer again."),
                  quiet);
        ready = false;
    }

    if (SystemBusyProbe::isWindowsUpdateBusy()) {
        // Unattended and in a dry run no box says why the run ends with 1602; like the
        // other refusals here, the reason goes to the log, which is all that is left then.
        qCritical() << "Windows Update is busy; installer cannot proceed.";
        refuseRun(this, QStringLiteral("CCorrimand::MessageBox::WindowsUpdateBusy"),
                  tr("The Installation Wizard has detected that Windows Update is busy and may affect the "
                     "installation. Restart the Installation Wizard after Windows Update is complete."),
                  quiet || m_dryRun);
        ready = false;
    }

    if (!m_dryRun && !PendingServiceDeletion::findMarkedServices(m_serviceNames).isEmpty()) {
        refuseRun(this, QStringLiteral("CCorrimand::MessageBox::ServicesMarkedForDeletion"),
                  tr("The computer must be restarted before the installation wizard can continue. Please restart "
                     "the computer and then run the installation again."),
                  quiet);
        ready = false;
    }

    return ready;
}

void CCorrimand::refuseRun(QWidget *parent, const QString &objectName, const QString &text, bool quiet)
{
    if (!quiet) {
        // The box is modal and blocks until OK. Its object name tells it apart from the other
        // refusals.
        QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, parent);
        box.setObjectName(objectName);
        box.exec();
    }
    // The run is rejected whether or not a box was shown, so the exit code becomes Cancelled.
    reject();
}

bool CCorrimand::runProductPreChecks(bool quiet)
{
    // Runs from last to first and stops at the first product that refuses. Products that are not
    // going to be installed are not asked.
    for (int i = m_productList.size() - 1; i >= 0; --i) {
        CBaseProduct *product = m_productList.at(i);
        // With a window the bundle's own check follows separately; it asks only once.
        if (!quiet && product == m_bundle)
            continue;
        if (product->isGoingToBeInstalled() && !product->preInstallCheck(quiet))
            return false;
    }
    return true;
}

bool CCorrimand::isUserAdministrator()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    // Builds the SID of the built-in Administrators group. If that fails, the user is treated as
    // no administrator.
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    // With no token given, the caller's own token is checked, so a process that runs without
    // elevation is not counted as an administrator.
    const bool isMember = CheckTokenMembership(nullptr, administrators, &member) && member;
    FreeSid(administrators);
    return isMember;
}

// The network

void CCorrimand::overrideUrl(QUrl &url)
{
    UrlOverrides::apply(m_urlOverrides, url);
}

bool CCorrimand::isInternetAvailable()
{
    // Only the host of the download base URL is looked up. Reachability here means a successful
    // name lookup; nothing is downloaded.
    const QString host = QUrl(m_downloadBaseUrl).host();
    QtPort::WaitWithQtEvents wait(this, SIGNAL(lookupFinished()));
    Platform::lookupHost(host, this, SLOT(lookupResult(QHostInfo)));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    wait.Wait(3000);
    qDebug() << "CCorrimand::isInternetAvailable()" << m_internetAvailable;
    QApplication::restoreOverrideCursor();
    // m_internetAvailable changes only in lookupResult. If no answer arrived during the wait, the
    // value from an earlier lookup, or its initial value, is returned.
    return m_internetAvailable;
}

void CCorrimand::lookupResult(const QHostInfo &host)
{
    if (host.error() != QHostInfo::NoError)
        qDebug().noquote() << "DNS Lookup of" << host.hostName() << "failed with error" << host.errorString();
    // Set before lookupFinished is emitted, so the waiting isInternetAvailable reads the new
    // value.
    m_internetAvailable = host.error() == QHostInfo::NoError;
    emit lookupFinished();
}

void CCorrimand::logInternetConfig()
{
    InternetConfigLog::write();
}

void CCorrimand::describeRunToUsageReporter()
{
    bool clean = true;
    int mainProducts = 0;
    int toDownload = 0;
    int besideProgram = 0;
    int embedded = 0;
    for (CBaseProduct *product : qAsConst(m_productList)) {
        // clean turns false at a product with installed entries that is not first-install neutral,
        // but any later product without installed entries sets it back to true. For (entries, not
        // neutral) followed by (no entries), the result is true.
        clean = (clean && product->isFirstInstallNeutral()) || !product->hasInstalledEntries();
        if (!product->isMainProduct())
            continue;
        ++mainProducts;
        // Only main products are classified. An embedded package that is not available falls into
        // none of the three groups.
        const bool isEmbedded = product->isPackageEmbedded();
        const bool available = product->isPackageAvailable();
        if (!isEmbedded && !available)
            ++toDownload;
        else if (!isEmbedded && available)
            ++besideProgram;
        else if (isEmbedded && available)
            ++embedded;
    }
    std::wstring type = L"Web Wrapper";
    // All main products to download gives "Web Wrapper", all beside the program "DVD Wrapper", all
    // embedded "Wrapper"; any mixture keeps "Web Wrapper". With no main product both counts are 0,
    // so the type is "Web Wrapper" and m_webInstall is true.
    if (toDownload == mainProducts)
        type = L"Web Wrapper";
    else if (besideProgram == mainProducts)
        type = L"DVD Wrapper";
    else if (embedded == mainProducts)
        type = L"Wrapper";
    m_usageReporter.setType(type);
    m_usageReporter.setClean(clean);
    m_webInstall = toDownload == mainProducts;
}

// Installation profile

void CCorrimand::addAnalyticsEvent(const QString &key, const QString &text, qint64 number)
{
    InstallationProfile::addEvent(m_analyticsEvents, key, text, number);
}

InstallationIdentity CCorrimand::installationIdentity() const
{
    return InstallationIdentity{m_osName, windowTitle(), m_productVersion};
}

void CCorrimand::initiateProfileFilterCall()
{
    qDebug() << "Inside Corrimand - initiateProfileFilterCall";
    // The profile is passed as a function, so it is built only when the upload calls it, with the
    // events added up to then. The upload is parented to this wizard.
    auto *upload = new ProfileUpload(
        this, m_networkManager.data(), m_analyticsBaseUrl, [this] { return generateProfileForSubmit(); },
        m_profileUploadTimeLimitMs);
    connect(upload, &ProfileUpload::finished, this, &CCorrimand::profileUploadFinished);
    // The filter request carries only the installation identity: the OS name, the window title and
    // the product version.
    const QByteArray filterData = InstallationProfile::filterRequest(installationIdentity());
    qDebug().noquote() << "profileFilterData =" << QString::fromUtf8(filterData);
    upload->start(filterData);
}

QByteArray CCorrimand::generateProfileForSubmit()
{
    qDebug() << "Inside Corrimand -  generateProfileForSubmit";
    const QByteArray profile =
        InstallationProfile::profile(installationIdentity(), m_analyticsEvents, QDateTime::currentDateTime());
    qDebug().noquote() << "profileData = " + QString::fromUtf8(profile);
    return profile;
}
