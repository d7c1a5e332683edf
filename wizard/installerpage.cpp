/*
 * Runs the installation as a chain of steps on the main thread, each started by a signal or queued
 * call from the one before. initializePage optionally runs the requirement check, startInstall
 * extracts the payload, finishedExtracting starts the usage harvester and the downloads, and
 * verification follows before onVerifyFilesFinished hands over to InstallChain. m_iStep records
 * the current step for step() and isNotInstalling(). Every failure path emits fatalError, sets an
 * exit code and calls installFinished(false). installFinished marks the page complete and may end
 * the run itself at quiet UI levels, while m_bWizardClosed stops any step arriving after the
 * wizard has closed.
 */
#include "wizard/installerpage.h"

#include "app/corrimand.h"
#include "app/errorcontroller.h"
#include "app/customerexperience.h"
#include "common/exitcodes.h"
#include "common/qtport.h"
#include "common/tickcount.h"
#include "common/uilevel.h"
#include "app/pendingservicedeletion.h"
#include "download/qhttpmanager.h"
#include "install/installuihandler.h"
#include "install/selfextract.h"
#include "platform/winbase.h"
#include "platform/windowsname.h"
#include "platform/windowspath.h"
#include "platform/winpower.h"
#include "platform/winsysinfo.h"
#include "products/baseproduct.h"
#include "products/hwrwrapper.h"
#include "products/systemrestoreproduct.h"
#include "ui/wrappedbutton.h"
#include "wizard/filesinusehandler.h"
#include "wizard/finishedview.h"
#include "wizard/installchain.h"
#include "wizard/installfinisher.h"
#include "wizard/installprogresspresenter.h"
#include "wizard/msiactiontimings.h"
#include "wizard/packagedownloads.h"
#include "wizard/pagetitle.h"
#include "wizard/zwqreqcheckpage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QCoreApplication>
#include <QProgressBar>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QMetaType>
#include <QTimer>

namespace {

// Makes the path absolute and cleaned before converting it, so two QDir values naming the same
// folder give the same Windows string in useExtractionFolder.
QString windowsFolder(const QDir &folder)
{
    return Platform::WindowsPath::fromLocal(QDir::cleanPath(folder.absolutePath()));
}

} // namespace

// m_chain's initializer reads m_pUIHandler, m_presenter and m_timings, which are declared before
// m_chain in the class, so they are already built; reordering those members would hand the chain
// unbuilt objects.
CInstallerPage::CInstallerPage(CCorrimand *wizard, const QString &archivePath, const QDir &payloadFolder, int uiLevel)
    : CProductPage(wizard)
    , m_presenter(std::make_unique<InstallProgressPresenter>(this))
    , m_products(wizard->products())
    , m_payloadDir(payloadFolder)
    , m_pSelfExtract(CSelfExtract::instance())
    , m_pUIHandler(new InstallUIHandler)
    , m_iUILevel(uiLevel)
    , m_questions(wizard, uiLevel)
    , m_timings(new MsiActionTimings(wizard->getLanguage(), this))
    , m_chain(new InstallChain(wizard, m_pUIHandler, m_presenter.get(), m_timings, this))
    , m_downloads(new PackageDownloads(wizard, this))
    , m_filesInUse(new FilesInUseHandler(this, uiLevel, this))
{
    Q_UNUSED(archivePath)
    // The chain hands the handler to every installation it runs: it goes with the chain,
    // after the chain has stopped them.
    m_pUIHandler->setParent(m_chain);
    // The chain works on the same product list the page counted in addUpWork and connected in
    // connectProducts.
    m_chain->setProducts(m_products);

    const QString title = tr("Installing the Software");
    const QString subTitle = tr("The Wizard is installing the program features you selected.");
    setTitle(bundlePageTitle(wizard, title));
    setSubTitle(bundlePageTitle(wizard, subTitle));

    connect(this, &CInstallerPage::fatalError, this, &CInstallerPage::onFatalError);
    // Marks this page as the wizard's last, so it offers Finish rather than Next.
    setFinalPage(true);

    // Queued connections look argument types up by name, so signals that spell the 64-bit type as
    // __int64 need this alias registered.
    qRegisterMetaType<qint64>("__int64");
    InstallUIHandler::registerMetaTypes();

    // The payload reader may be absent; startInstall then queues finishedExtracting itself instead
    // of waiting for these signals.
    if (m_pSelfExtract) {
        connect(m_pSelfExtract, &CSelfExtract::extractFailed, this, &CInstallerPage::extractFailed);
        connect(m_pSelfExtract, &CSelfExtract::extractSucceeded, this, &CInstallerPage::finishedExtracting);
        // Explicitly queued, so the log line is written from the page's event loop and never
        // inside the extractor's own call.
        connect(m_pSelfExtract, &CSelfExtract::extractFileStarted, this, &CInstallerPage::extractFileStarted,
                Qt::QueuedConnection);
        connect(m_pSelfExtract, &CSelfExtract::extractCancelled, this, &CInstallerPage::onExtractionCancelled);
    }

    // The handler's messages are queued, so the slots always run on the page's thread whatever
    // thread emits them; each answer goes back to the handler the same way through dialogresult.
    connect(m_pUIHandler, QOverload<const QString &>::of(&InstallUIHandler::actionData), this,
            &CInstallerPage::actionData, Qt::QueuedConnection);
    connect(m_pUIHandler, QOverload<const QString &>::of(&InstallUIHandler::actionStart), this,
            &CInstallerPage::actionStart, Qt::QueuedConnection);
    connect(m_pUIHandler, &InstallUIHandler::messageInfo, this, &CInstallerPage::messageInfo, Qt::QueuedConnection);
    connect(m_pUIHandler, &InstallUIHandler::showdialog, this, &CInstallerPage::showdialog, Qt::QueuedConnection);
    connect(m_pUIHandler, &InstallUIHandler::rmFilesInUse, this, &CInstallerPage::filesInUse, Qt::QueuedConnection);
    connect(this, &CInstallerPage::dialogresult, m_pUIHandler, &InstallUIHandler::dialogresult, Qt::QueuedConnection);

    connect(m_chain, &InstallChain::installStepEntered, this, &CInstallerPage::onInstallStepEntered);
    connect(m_chain, &InstallChain::stopped, this, &CInstallerPage::onChainStopped);
    // A clean end of the chain is the only path that calls installFinished(true).
    connect(m_chain, &InstallChain::finished, this, [this] { installFinished(true); });
    connect(m_chain, &InstallChain::analyticsEvent, this, &CInstallerPage::analyticsEvent);
    connect(m_timings, &MsiActionTimings::analyticsEvent, this, &CInstallerPage::analyticsEvent);
    // The page relays postInstall from validatePage and allDone from installFinished to the chain.
    connect(this, &CInstallerPage::postInstall, m_chain, &InstallChain::postInstall);
    connect(this, &CInstallerPage::allDone, m_chain, &InstallChain::allDone);

    // A direct connection, so emitting startRequirementsCheck in initializePage runs the check
    // before initializePage returns.
    connect(this, &CInstallerPage::startRequirementsCheck, this, &CInstallerPage::onStartRequirementsCheck);
    connect(m_downloads, &PackageDownloads::progress, this, &CInstallerPage::onDownloadProgress);
    connect(m_downloads, &PackageDownloads::failed, this, &CInstallerPage::onDownloadFailed);
    connect(m_downloads, &PackageDownloads::allDone, this, &CInstallerPage::AllDownloadsDone);
    connect(m_downloads, &PackageDownloads::analyticsEvent, this, &CInstallerPage::analyticsEvent);
    // Direct, so that the rewritten address is the one queued.
    connect(m_downloads->queue(), &QtDownloader::QHttpManager::overrideUrl, wizard, &CCorrimand::overrideUrl,
            Qt::DirectConnection);
    // The verification starts from the event loop, outside the slot that asked for it.
    connect(this, &CInstallerPage::startVerifyFiles, this, &CInstallerPage::onStartVerifyFiles, Qt::QueuedConnection);
    connect(this, &CInstallerPage::verifyFilesFinished, this, &CInstallerPage::onVerifyFilesFinished);
    // Closing the wizard in any way sets m_bWizardClosed, which the later steps check before
    // starting anything.
    connect(wizard, &QDialog::finished, this, &CInstallerPage::onWizardFinished);
    connect(this, &CInstallerPage::analyticsEvent, wizard, &CCorrimand::addAnalyticsEvent);
}

CInstallerPage::~CInstallerPage()
{
    // Joins a running extraction, so the extractor cannot signal a page that is being destroyed.
    stopExtraction();
}

void CInstallerPage::setFinishCallback(const FinishCallback &callback)
{
    m_finishCallback = callback;
}

bool CInstallerPage::isComplete() const
{
    // installFinished sets this flag and then emits completeChanged, so Finish becomes available
    // only after success or failure.
    return m_bFinished;
}

bool CInstallerPage::isNotInstalling() const
{
    // Only step 5, set in onInstallStepEntered, counts as installing; step 6 is left only by
    // success.
    return m_iStep != 5;
}

bool CInstallerPage::isUnattended() const
{
    // Only the base UI level is compared, so any level whose base is None counts as unattended.
    return UiLevel::base(m_iUILevel) == UiLevel::None;
}

void CInstallerPage::setPhase(const QString &caption, const QString &status, int maximum)
{
    m_presenter->setPhase(caption, status, maximum);
}

// --- Start ---------------------------------------------------------------------------------

void CInstallerPage::initializePage()
{
    // The custom button is hidden only when the wizard has one; a missing button is not an error.
    if (QAbstractButton *customize = mainWizard()->button(QWizard::CustomButton1))
        customize->setVisible(false);
    m_presenter->buildLayout();
    connectProducts();
    m_chain->selectProductsToPutBack();
    addUpWork();
    CCorrimand::killCrashHandlers();

    // Only a base level of Full runs the requirement check; every other level goes straight to
    // extraction.
    if (UiLevel::base(mainWizard()->getUiLevel()) == UiLevel::Full)
        emit startRequirementsCheck();
    else
        startInstall();
}

void CInstallerPage::connectProducts()
{
    for (CBaseProduct *product : qAsConst(m_products)) {
        // installerBusy goes straight to the chain, while success, failure and reboot pass through
        // the page's slots, which forward them to the chain.
        connect(product, &CBaseProduct::installSucceeded, this, &CInstallerPage::installSucceeded);
        connect(product, &CBaseProduct::installFailed, this, &CInstallerPage::installFailed);
        connect(product, &CBaseProduct::installerBusy, m_chain, &InstallChain::installerBusy);
        connect(product, &CBaseProduct::rebootRequired, this, &CInstallerPage::rebootRequired);
    }
}

// Sums the work of the selected products: m_iTotalUnits in KB becomes the install bar's maximum,
// and m_iDownloadTotal in bytes covers only the products that have no package yet but do have a
// URL. For example, a 100 KB product plus a 50 KB upgrade gives 100 + 50 + 50 = 200 units, plus
// RestorePointUnits when there is a restore point.
void CInstallerPage::addUpWork()
{
    for (CBaseProduct *product : qAsConst(m_products)) {
        if (!InstallChain::isSelectedForInstallation(product))
            continue;
        m_iTotalUnits += product->getSizeKB();
        if (!product->isPackageAvailable() && !product->getDownloadUrl().isEmpty())
            m_iDownloadTotal += product->getPayloadEntry().virtualSize;
        // The removal of the installed version counts once more.
        if (product->isUninstallProduct() && (product->isUpgradable() || product->isOlderSameProductInstalled()))
            m_iTotalUnits += product->getSizeKB();
    }
    // The restore point is not in m_products, so its success and failure are connected here
    // instead of in connectProducts.
    if (SystemRestoreProduct *restorePoint = mainWizard()->getRestorePointProduct()) {
        connect(restorePoint, &CBaseProduct::installSucceeded, this, &CInstallerPage::installSucceeded);
        connect(restorePoint, &CBaseProduct::installFailed, this, &CInstallerPage::installFailed);
        m_iTotalUnits += InstallChain::RestorePointUnits;
    }
}

void CInstallerPage::onStartRequirementsCheck()
{
    CProductPage::initializePage();
    m_iStep = 1;
    // A maximum of 0 with no caption hides the caption and the bar, leaving only the status text.
    setPhase(QString(), tr("Checking requirements..."), 0);
    // Set before the checks start, so onFinishedRequirementsCheck accepts exactly one answer for
    // this step.
    m_bCheckingRequirements = true;
    if (ZWQReqCheckPage *dialog = mainWizard()->getReqCheckDialog()) {
        // UniqueConnection keeps a repeated requirement step from connecting the dialog twice and
        // starting the install twice.
        connect(dialog, &CReqCheckPage::done, this, &CInstallerPage::onFinishedRequirementsCheck,
                Qt::UniqueConnection);
        dialog->startChecks();
    } else {
        // Without a dialog, a zero-delay timer still delivers the answer from the event loop after
        // this slot returns.
        QTimer::singleShot(0, this, &CInstallerPage::onFinishedRequirementsCheck);
    }
}

void CInstallerPage::onFinishedRequirementsCheck()
{
    // Once per requirement step, and never after the wizard has closed.
    if (!m_bCheckingRequirements || m_bWizardClosed)
        return;
    m_bCheckingRequirements = false;
    ZWQReqCheckPage *dialog = mainWizard()->getReqCheckDialog();
    // A non-zero result means the checks found a problem, so the user is shown the dialog before
    // anything is installed.
    if (dialog && dialog->getResult(true) != 0) {
        dialog->setModal(true);
        // exec runs a nested event loop in which the wizard can close, hence the check right after
        // it.
        const int answer = dialog->exec();
        if (m_bWizardClosed)
            return;
        if (answer == QDialog::Rejected) {
            qDebug() << "User cancelled install after seeing dependency errors";
            m_presenter->showCancelled(tr("The installation was cancelled."));
            mainWizard()->setExitCode(ExitCode::Cancelled);
            installFinished(false);
            return;
        }
    }
    startInstall();
}

// --- Extraction ----------------------------------------------------------------------------

void CInstallerPage::startInstall()
{
    // The computer stays awake while the installation runs.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    // Rewinds the chain so a repeated start runs it from its first step.
    m_chain->rewind();
    qDebug() << "startInstall - begin";
    m_iStep = 1;
    setPhase(QString(), tr("Extracting files..."), 0);

    // testTempWrite returns the folder to extract into, which differs from the payload folder when
    // that one cannot be written.
    const QString folder = mainWizard()->testTempWrite(m_payloadDir.path());
    // Must run before the extraction starts, so the products' source folders already point where
    // the packages will land.
    useExtractionFolder(folder);
    if (m_pSelfExtract)
        m_pSelfExtract->startExtraction(QDir(folder));
    else // a program without a payload reader carries nothing to extract
        QMetaObject::invokeMethod(this, &CInstallerPage::finishedExtracting, Qt::QueuedConnection);

    qDebug() << "startInstall - end";
    // finishedExtracting subtracts this value; it is only read from the event loop, after this
    // line.
    m_iExtractStart = tickCount();
}

void CInstallerPage::useExtractionFolder(const QString &folder)
{
    const QDir extractionDir(folder);
    // The two paths are compared after cleaning, so "C:/a/b/" and "C:/a/./b" count as the same
    // folder and nothing is moved.
    if (QDir::cleanPath(extractionDir.absolutePath()) == QDir::cleanPath(m_payloadDir.absolutePath()))
        return;
    // The payload folder could not be written: the packages go to the fallback folder, and
    // every later step, the products' installations included, takes them from there.
    const QString previous = windowsFolder(m_payloadDir);
    const QString replacement = windowsFolder(extractionDir);
    for (CBaseProduct *product : qAsConst(m_products)) {
        // Only products whose source folder was the payload folder move. For example, a product in
        // "C:\Temp\Payload" becomes "D:\Fallback" when those are the two folders, while a product
        // whose source lies elsewhere keeps it.
        if (Platform::WindowsName::same(product->getSourceFolder(), previous))
            product->setSourceFolder(replacement);
    }
    m_payloadDir = extractionDir;
}

void CInstallerPage::extractFileStarted(const QString &file, qint64 size)
{
    Q_UNUSED(size)
    qDebug().noquote() << QStringLiteral("Extracting %1").arg(Platform::WindowsPath::fromLocal(file));
}

void CInstallerPage::finishedExtracting()
{
    // A queued success can arrive after the wizard has closed; then no harvester or download
    // starts.
    if (m_bWizardClosed)
        return;
    qDebug().noquote() << "Workflow:" << (mainWizard()->isCustomWorkflow() ? "Custom" : "Standard");
    qDebug() << "Finished Extracting files";
    const quint32 now = tickCount();
    qDebug().noquote() << QStringLiteral("Stop the extraction timer. Start time: %1 | End time: %2")
                              .arg(QString::number(m_iExtractStart), QString::number(now));
    // Both ticks are unsigned 32-bit values, so the subtraction still gives the right duration
    // when the counter wraps between them.
    emit analyticsEvent(mainWizard()->windowTitle(), QStringLiteral("FileExtraction"), qint64(now - m_iExtractStart));

    // A program without a payload finds or downloads its packages next to itself.
    if (m_pSelfExtract && m_pSelfExtract->getFileList().isEmpty())
        m_payloadDir = QDir(QCoreApplication::applicationDirPath());
    // A dry run loads no harvester; startDownloads still waits on the reporter, which then has
    // nothing to finish.
    if (!mainWizard()->isDryRun())
        startUsageHarvester();
    startDownloads();
}

void CInstallerPage::startUsageHarvester()
{
    CustomerExperience *reporter = mainWizard()->getUsageReporter();
    // The harvester is loaded from the payload folder, which by now may be the fallback folder or
    // the program's own folder.
    reporter->loadHarvester(m_payloadDir.filePath(QStringLiteral("support/customerExperience.dll")));
    if (CBaseProduct *bundle = mainWizard()->getBundle())
        reporter->setProduct(bundle->getUsageId().toStdWString());
    // Each selected handwriting pack's English name with a comma after it, the last one too.
    std::wstring languagePacks;
    for (CBaseProduct *product : mainWizard()->products()) {
        const auto *pack = qobject_cast<CHWRWrapper *>(product);
        if (pack && product->isGoingToBeInstalled())
            languagePacks += pack->getEnglishName().toStdWString() + L",";
        // Bundle properties are taken from every product, including those that are not being
        // installed.
        for (const auto &property : product->getBundleProperties())
            reporter->setExtraEntry(property.first.toStdWString(), property.second.toStdWString());
    }
    reporter->setExtraEntry(L"LANGUAGE_PACKS", languagePacks);
    reporter->setExtraEntry(L"WORKFLOW", mainWizard()->isCustomWorkflow() ? L"Custom" : L"Standard");
    reporter->setSendFlag(false);
    // The reporter runs as a thread; startDownloads waits for it before the first transfer.
    reporter->start(QThread::InheritPriority);
}

// --- Downloads and verification ------------------------------------------------------------

void CInstallerPage::startDownloads()
{
    m_downloads->setTotal(m_iDownloadTotal);
    // Credential prompts are allowed only when a window can show them, so an unattended run never
    // blocks on a prompt.
    m_downloads->setCredentialPromptsAllowed(UiLevel::base(m_iUILevel) != UiLevel::None);
    // Besides FolderFailed and Queued, any other result means nothing had to be downloaded and the
    // run goes straight to verification.
    const PackageDownloads::QueueResult result = m_downloads->queueProducts(m_products);
    // The session description is complete before the first transfer starts.
    mainWizard()->getUsageReporter()->wait();
    if (result == PackageDownloads::QueueResult::FolderFailed) {
        failWithExitCode(m_downloads->folderError(), ExitCode::ProductFailed);
        return;
    }
    // The downloaded files are set as required before either branch, so verification demands their
    // sum files even when no transfer was queued now.
    m_verifier.setRequiredSumFiles(m_downloads->downloadedFiles());
    if (result == PackageDownloads::QueueResult::Queued) {
        m_iStep = 3;
        // The byte total is divided by BytesPerUnit so the bar's maximum fits in an int;
        // onDownloadProgress sets values on the same scale.
        setPhase(tr("Downloading software..."), QString(), int(m_iDownloadTotal / PackageDownloads::BytesPerUnit));
        return;
    }
    m_iStep = 4;
    setPhase(QString(), tr("Verifying files..."), 0);
    emit startVerifyFiles();
}

void CInstallerPage::onDownloadProgress(int barValue, const QString &text)
{
    m_presenter->progressBar()->setValue(barValue);
    // No estimate yet: the previous text stays.
    if (!text.isEmpty())
        m_presenter->setStatus(text);
}

void CInstallerPage::onDownloadFailed(const QString &message, int httpStatus)
{
    // A transfer that got a good answer and then broke off leaves useful partial files.
    mainWizard()->setKeepPayloadFiles(httpStatus >= 200 && httpStatus <= 399);
    failWithExitCode(message, ExitCode::ProductFailed);
}

void CInstallerPage::AllDownloadsDone()
{
    // The bar is filled even when the run has already ended or the wizard has closed.
    m_presenter->progressBar()->setValue(m_presenter->progressBar()->maximum());
    if (m_bFinished || m_bWizardClosed)
        return;
    m_iStep = 4;
    setPhase(QString(), tr("Verifying files..."), 0);
    emit startVerifyFiles();
}

void CInstallerPage::onStartVerifyFiles()
{
    // Verification is reached both from startDownloads and from AllDownloadsDone; a run that
    // already ended or closed ignores the queued start.
    if (m_bFinished || m_bWizardClosed)
        return;
    qDebug() << "In onStartVerifyFiles()";
    m_iVerifyStart = tickCount();
    // The count is only logged; the decision rests on verifyFiles and checkRequiredSumFiles.
    const int iMD5Count = m_verifier.countSumFiles(m_payloadDir, 0);
    qDebug().noquote() << "iMD5Count = " << iMD5Count;
    // Every downloaded package must come with its sum file; every tree entry is still checked
    // so that the log names every bad file.
    const bool verified = m_verifier.verifyFiles(m_payloadDir);
    const bool required = m_verifier.checkRequiredSumFiles();
    // The checks can take long, so the closed flag is read again; a wizard closed meanwhile gets
    // no outcome and no failure.
    if (m_bWizardClosed)
        return;
    if (required && verified) {
        qDebug() << "Checksum validation successful.";
        emit verifyFilesFinished();
        return;
    }
    qWarning() << "Checksum validation failure.";
    // A bad download must not stay to be taken as present by the next run.
    m_downloads->discardDownloads(m_verifier.failedFiles());
    failWithExitCode(tr("Cannot continue the installation. The Installation Wizard has encountered a problem with an "
                        "extracted or downloaded file. Try rerunning the Installation Wizard. If the problem persists, "
                        "download a new copy of the software and try again."),
                     ExitCode::ProductFailed);
}

void CInstallerPage::onVerifyFilesFinished()
{
    qDebug() << "In onVerifyFilesFinished()";
    // Unsigned arithmetic, as in finishedExtracting, keeps the duration right across a counter
    // wrap.
    const quint32 elapsed = tickCount() - m_iVerifyStart;
    qDebug().noquote() << QStringLiteral("File verification took %1 ms").arg(elapsed);
    emit analyticsEvent(mainWizard()->windowTitle(), QStringLiteral("FileVerification"), qint64(elapsed));
    // The chain emits installStepEntered when it begins, which moves the page to step 5.
    m_chain->startNextInstall();
}

void CInstallerPage::failWithExitCode(const QString &message, int exitCode)
{
    // The auto connection to onFatalError runs within this emit, so the failure view is shown
    // before the exit code and the end follow.
    emit fatalError(message);
    setFailureExitCode(exitCode);
    installFinished(false);
}

void CInstallerPage::extractFailed(const QString &sErrMsg, const QString &sErrMsg_originalEnglish)
{
    if (m_bWizardClosed)
        return;
    qWarning() << "extractFailed - begin";
    // Shares the product failure path, but with the extraction exit code.
    failInstallation(sErrMsg, sErrMsg_originalEnglish, ExitCode::ExtractionFailed);
    qWarning() << "extractFailed - end";
}

void CInstallerPage::onExtractionCancelled()
{
    // Only logged; ending the run after a cancellation is left to onWizardFinished and the
    // wizard's close.
    qWarning() << "The extraction was cancelled";
}

void CInstallerPage::onWizardFinished()
{
    // Set first, so slots already queued return at once instead of starting new work.
    m_bWizardClosed = true;
    // Stops the extraction, the downloads and the verification, the three steps that can still be
    // running.
    stopExtraction();
    m_downloads->abort();
    m_verifier.cancel();
}

void CInstallerPage::stopExtraction()
{
    if (!m_pSelfExtract || !m_pSelfExtract->isRunning())
        return;
    qDebug() << "Stopping the extraction";
    m_pSelfExtract->cancelExtraction();
    // cancelExtraction only asks the thread to stop; wait joins it so no signal comes after this
    // returns.
    m_pSelfExtract->wait();
}

// --- Install chain -------------------------------------------------------------------------

void CInstallerPage::onInstallStepEntered()
{
    m_iStep = 5;
    // The install bar's maximum is the KB total from addUpWork, including the removals and the
    // restore point.
    setPhase(tr("Installing the software..."), QString(), m_iTotalUnits);
    m_presenter->hidePercentage();
}

void CInstallerPage::installSucceeded()
{
    m_chain->installSucceeded();
}

void CInstallerPage::rebootRequired(bool bImmediateReboot)
{
    m_chain->rebootRequired(bImmediateReboot);
}

void CInstallerPage::onChainStopped(const QString &message)
{
    // The chain's message is shown with the note of products removed and not put back.
    logProductsNotPutBack();
    emit fatalError(withPutBackNote(message));
    installFinished(false);
}

void CInstallerPage::logProductsNotPutBack() const
{
    const QStringList names = m_chain->productsNotPutBack();
    if (!names.isEmpty())
        qWarning().noquote() << "Removed to be installed again and not installed now:" << names.join(QStringLiteral(", "));
}

// Appends the note only when the chain reports products that were not put back. For example, with
// names A and B the result is message, "<br>" and then the note ending in ": A, B. Start the
// installation again to put them back.".
QString CInstallerPage::withPutBackNote(const QString &message, bool translated) const
{
    const QStringList names = m_chain->productsNotPutBack();
    if (names.isEmpty())
        return message;
    // QT_TR_NOOP only marks the text; tr() translates it at run time, and the English form goes to
    // the error report.
    const char *note = QT_TR_NOOP("These products were removed to be installed again and are not installed now: %1. "
                                  "Start the installation again to put them back.");
    const QString list = names.join(QStringLiteral(", "));
    return message + QStringLiteral("<br>") + (translated ? tr(note) : QString::fromLatin1(note)).arg(list);
}

void CInstallerPage::installFailed(const QString &sErrMsg, const QString &sErrMsg_originalEnglish)
{
    failInstallation(sErrMsg, sErrMsg_originalEnglish, ExitCode::ProductFailed);
}

void CInstallerPage::failInstallation(const QString &sErrMsg, const QString &sErrMsg_originalEnglish, int exitCode)
{
    // ES_CONTINUOUS alone clears the system-required flag that startInstall set, so the computer
    // may sleep again.
    SetThreadExecutionState(ES_CONTINUOUS);
    qWarning().noquote() << "installFailed - begin:" << sErrMsg;
    qDebug().noquote() << "installFailed - begin:" << sErrMsg_originalEnglish;
    m_chain->stepFailed();
    logProductsNotPutBack();
    // The chain's current action is shown above the message only when the chain has a current
    // step, index 0 or more.
    if (m_chain->currentIndex() >= 0)
        emit fatalError(withPutBackNote(QStringLiteral("%1<br>%2").arg(m_chain->currentAction(), sErrMsg)));
    setFailureExitCode(exitCode);
    // Where a window shows the failure, the run ends only once the user has answered what
    // follows: ending it now would close the dialogs below as soon as they open.
    m_bEndHeld = !isUnattended();
    installFinished(false);
    qWarning() << "installFailed - end";

    // Evaluated before the unattended check, so the waiting services are logged in every mode.
    const bool servicesBlock = findServicesMarkedForDeletion();
    if (isUnattended())
        return;
    // The error report receives the English message and English note, whatever the wizard's
    // language.
    showFailureDialogs(servicesBlock, withPutBackNote(sErrMsg_originalEnglish, false));
    m_bEndHeld = false;
    // The hold is released only after the dialogs have been answered, so an interactive failure
    // ends the run only now.
    endByItselfWhereDue();
}

void CInstallerPage::showFailureDialogs(bool servicesBlock, const QString &sErrMsg_originalEnglish)
{
    if (servicesBlock) {
        // The box is modal and parented to the page; exec returns only once the user presses OK.
        QMessageBox box(QMessageBox::Critical, window()->windowTitle(),
                        tr("The installation wizard could not install the software. Please restart the computer and "
                           "then run the installation again."),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("CInstallerPage::MessageBox::RestartAdvice"));
        box.exec();
    } else if (ErrorController *errorController = mainWizard()->getErrorController()) {
        errorController->setMessage(sErrMsg_originalEnglish);
        errorController->gatherReport();
        errorController->showReportDialog();
    }
}

bool CInstallerPage::findServicesMarkedForDeletion() const
{
    // True as soon as one of the wizard's service names is waiting for deletion.
    return !PendingServiceDeletion::findMarkedServices(mainWizard()->getServiceNames()).isEmpty();
}

void CInstallerPage::setFailureExitCode(int exitCode)
{
    mainWizard()->setExitCode(exitCode);
}

void CInstallerPage::onFatalError(const QString &message)
{
    m_presenter->showFailure(tr("Installation failed"), message);
}

// --- The end -------------------------------------------------------------------------------

void CInstallerPage::installFinished(bool bSuccess)
{
    // The help texts belong to the wait; the last view, success or failure, has its own title.
    stopRotation();
    // Allows sleep again, as the failure path does, because the run is over either way.
    SetThreadExecutionState(ES_CONTINUOUS);
    // The applications closed for the products come back once, after the whole installation.
    const bool immediateReboot = m_chain->isImmediateReboot();
    const QString disableRestart = mainWizard()->getField(QStringLiteral("MSIDISABLERMRESTART")).toString();
    // The closed applications are restarted only when there is no immediate reboot and
    // MSIDISABLERMRESTART is not "1". For example, a value of "1" with no reboot restarts nothing,
    // and the second argument only explains the choice in the log.
    m_filesInUse->finish(!immediateReboot && disableRestart != QLatin1String("1"),
                         QStringLiteral("either because m_bImmediateReboot( %1 ) or MSIDISABLERMRESTART= %2")
                             .arg(immediateReboot ? QStringLiteral("true") : QStringLiteral("false"), disableRestart));
    // The chain hears the outcome before the final view is built.
    emit allDone(bSuccess);
    qDebug() << "installFinished - begin";
    if (bSuccess) {
        m_iStep = 6;
        m_presenter->fillBar();
        m_presenter->hideActionText();
        m_presenter->statusLabel()->show();
        showFinishedView(immediateReboot);
    } else {
        // A failed run turns off usage tracking at shutdown; validatePage may turn it on again if
        // the user chooses.
        mainWizard()->getUsageReporter()->disableShutdownUsageTracking();
    }
    // The packages are no longer needed once installed; after a failure or before a restart
    // they stay for the next run.
    if (bSuccess && !immediateReboot)
        InstallFinisher::removeDownloadedFiles(m_downloads->downloadedTargets());
    // The flag is set before completeChanged, so the wizard's call back to isComplete already sees
    // true.
    m_bFinished = true;
    emit completeChanged();
    qDebug() << "installFinished - end";

    // m_bEndHeld is set only by an interactive failure; failInstallation then ends the run itself
    // after its dialogs.
    if (!m_bEndHeld)
        endByItselfWhereDue();
    // The whole run's time, from the wizard's own start tick, measured with the 64-bit counter.
    emit analyticsEvent(mainWizard()->windowTitle(), QStringLiteral("Install Finished"),
                        qint64(GetTickCount64() - mainWizard()->getStartTicks()));
}

void CInstallerPage::endByItselfWhereDue()
{
    // Unattended runs without the end dialog finish the wizard by themselves; Finish's own
    // work runs first at UI level none only.
    if (!InstallFinisher::finishesByItself(m_iUILevel) || m_bWizardClosed)
        return;
    // When the level validates by itself, the full Finish work runs here; m_bEndingByItself is
    // still false at this point, so validatePage does not skip it.
    if (InstallFinisher::validatesByItself(m_iUILevel))
        validatePage();
    else
        endRestorePoint(); // as Finish would: no window is there to press it
    // The wizard's accept validates the page it shows: that is not a press of Finish.
    m_bEndingByItself = true;
    mainWizard()->accept();
}

void CInstallerPage::endRestorePoint()
{
    // A restore point the chain never started has nothing to end.
    if (!m_chain->isRestorePointStarted())
        return;
    if (SystemRestoreProduct *restorePoint = mainWizard()->getRestorePointProduct())
        restorePoint->postInstall();
}

bool CInstallerPage::validatePage()
{
    // The run is ending by itself, and the Finish work has already been done or deliberately
    // skipped.
    if (m_bEndingByItself)
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wizard is hidden while the upload and the restore point run; the cursor is restored at
    // the end, but the window stays hidden.
    mainWizard()->hide();
    const QString usageField = QStringLiteral("CUSTOMER_LOGGING");
    const bool participate = mainWizard()->getField(usageField).toBool();
    qDebug() << "CUSTOMER_LOGGING: would write:" << (participate ? 1 : 0);
    CustomerExperience *reporter = mainWizard()->getUsageReporter();
    if (!mainWizard()->isDryRun()) {
        // Only a choice is stored: the finished view's box or the property. A run that ended
        // without asking (a failure, an immediate restart) keeps the machine's earlier answer.
        if (mainWizard()->hasField(usageField))
            InstallFinisher::storeParticipation(participate);
        else
            qDebug() << "No usage choice was made; the stored one is kept";
        if (participate) {
            reporter->enableShutdownUsageTracking();
            // No harvester run or upload happens before an immediate restart.
            if (!m_chain->isImmediateReboot()) {
                reporter->runHarvester();
                qDebug() << "Uploading install profiling data...";
                // Constructed before the upload starts, so a quick profileUploadFinished is not
                // missed; Wait keeps processing events until it arrives.
                QtPort::WaitWithQtEvents uploaded(mainWizard(), SIGNAL(profileUploadFinished()));
                mainWizard()->initiateProfileFilterCall();
                uploaded.Wait();
            }
        } else {
            reporter->disableShutdownUsageTracking();
        }
    }
    // Unloaded in every case, including dry runs and refusals.
    reporter->unloadHarvester();

    // The Windows folder of the machine, so that no package folder stays in use.
    const QString windowsFolder = Platform::environmentVariable(QStringLiteral("WINDIR"));
    const QString localWindowsFolder = Platform::WindowsPath::toLocal(windowsFolder);
    // The current folder changes only when WINDIR is set and names an existing folder; otherwise
    // it is left as it is.
    if (!windowsFolder.isEmpty() && QDir(localWindowsFolder).exists()) {
        qDebug().noquote() << "Changing current directory to" << windowsFolder;
        QDir::setCurrent(localWindowsFolder);
    }
    endRestorePoint();
    // The restore point is ended before the chain reaches the installed products.
    emit postInstall();
    QApplication::restoreOverrideCursor();
    return true;
}

// --- Messages of the running Windows Installer session -------------------------------------

// The installer sends its texts in the system's language: they are shown as they came.
void CInstallerPage::actionStart(const QString &text)
{
    m_presenter->showActionText(text);
}

void CInstallerPage::actionData(const QString &text)
{
    // Action data replaces the action's text in the same place rather than adding to it.
    m_presenter->showActionText(text);
}

void CInstallerPage::messageInfo(const QString &text)
{
    // The timing is attributed to the product the chain is installing now.
    m_timings->messageInfo(text, m_chain->currentProduct());
}

void CInstallerPage::showdialog(const QString &text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    // Each question is answered exactly once; the answer goes back to the handler through the
    // queued dialogresult.
    emit dialogresult(m_questions.answer(text, buttons, icon));
}

void CInstallerPage::filesInUse(std::vector<std::pair<int, std::wstring> > files)
{
    const QString shutdownMode = mainWizard()->getField(QStringLiteral("MSIRMSHUTDOWN")).toString();
    // The files-in-use answer depends on the MSIRMSHUTDOWN property of the run.
    emit dialogresult(m_filesInUse->answer(files, shutdownMode));
}

void CInstallerPage::showFinishedView(bool immediateReboot)
{
    // The view lives only for this call; what it leaves behind are the rows it adds to the page's
    // grid.
    FinishedView view(this, m_presenter.get(), mainWizard());
    auto *grid = qobject_cast<QGridLayout *>(layout());
    // An immediate reboot, or a layout that is not a grid, adds no rows; only the reboot case
    // shows its restart message.
    if (immediateReboot || !grid) {
        if (immediateReboot)
            view.showRestartNeeded();
        return;
    }
    int row = view.build(grid);
    // The callback receives the row by reference, so rows it adds move the next free row down for
    // the usage box.
    if (m_finishCallback)
        m_finishCallback(grid, row, 0, 2);

    const QString field = QStringLiteral("CUSTOMER_LOGGING");
    const bool exists = mainWizard()->hasField(field);
    qDebug() << "CUSTOMER_LOGGING exists:" << exists << "CUSTOMER_LOGGING value:" << mainWizard()->getField(field);
    const bool checked =
        exists ? mainWizard()->getField(field).toBool()
               : FinishedView::defaultUsageChoice(mainWizard()->isRestartRequired(),
                                                  mainWizard()->getUsageReporter()->getConsent(), m_iUILevel);
    WrappedButton *box = view.addUsageCheckBox(grid, row, checked);
    qDebug() << "Setting CUSTOMER_LOGGING to " << box->indicator()->isChecked();
    // Registering the box makes its state the CUSTOMER_LOGGING field that validatePage reads; a
    // run that never reaches this has no such field, so the stored choice is kept.
    registerField(field, box->indicator());
}
