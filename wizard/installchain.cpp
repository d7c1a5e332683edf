/*
 * Runs the product installation as a chain of asynchronous steps. InstallPlan::make builds the
 * steps: a restore point, then removals, then installations. startNextInstall starts one step, and
 * installSucceeded is the callback that logs its end and calls startNextInstall again until no
 * installation step is left. removeObsoleteProducts then ends the chain with finished. m_iCurrent
 * walks the product list downward during removals and upward during installations, so rewind must
 * set it to the last index before the first start. A product removed to be installed again is
 * noted in ReinstallRecord before removal, and the note is cleared once it is installed.
 * selectProductsToPutBack re-selects products whose notes a run left behind.
 */
#include "wizard/installchain.h"

#include "app/installchainhost.h"
#include "common/exitcodes.h"
#include "app/systembusyprobe.h"
#include "common/qtport.h"
#include "common/tickcount.h"
#include "install/installobject.h"
#include "platform/windefs.h"
#include "products/baseproduct.h"
#include "products/obsoleteproduct.h"
#include "products/putback.h"
#include "products/reinstallrecord.h"
#include "products/systemrestoreproduct.h"
#include "wizard/installprogresspresenter.h"
#include "wizard/msiactiontimings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <QWidget>

namespace {

// Texts of the chain are the installation page's.
QString pageText(const char *source)
{
    // Translating in the CInstallerPage context lets the chain's texts share the installation
    // page's translations.
    return QCoreApplication::translate("CInstallerPage", source);
}

// QT_TRANSLATE_NOOP only marks the texts for extraction; pageText translates them where they are
// shown.
const char WindowsUpdateBusyText[] = QT_TRANSLATE_NOOP(
    "CInstallerPage", "The Installation Wizard has detected that Windows Update is busy and may affect the "
                      "installation. Restart the Installation Wizard after Windows Update is complete.");
const char RestorePointText[] = QT_TRANSLATE_NOOP("CInstallerPage", "Creating System Restore Point");
const char UninstallingText[] = QT_TRANSLATE_NOOP("CInstallerPage", "Uninstalling %1");
const char InstallingText[] = QT_TRANSLATE_NOOP("CInstallerPage", "Installing %1");
const char RemovingOutdatedText[] = QT_TRANSLATE_NOOP("CInstallerPage", "Removing outdated products...");
const char CleaningUpText[] = QT_TRANSLATE_NOOP("CInstallerPage", "Cleaning up...");
const char NotRecordedText[] = QT_TRANSLATE_NOOP(
    "CInstallerPage", "%1 was not removed: the installer cannot note on this computer that it removes %1 to install it "
                      "again. Make sure that the disk has free space, then start the installation again.");

// Shown as the name when an index falls outside the product list.
const QString OutOfRange = QStringLiteral("<out of range>");

} // namespace

// The page owns the chain, and the Windows Installer wait follows the host's UI level.
InstallChain::InstallChain(IInstallChainHost *host, InstallerListenerBase *listener,
                             InstallProgressPresenter *presenter, MsiActionTimings *timings, QWidget *page)
    : QObject(page)
    , m_host(host)
    , m_listener(listener)
    , m_presenter(presenter)
    , m_timings(timings)
    , m_installerWait(page, host->getUiLevel())
{
}

void InstallChain::setProducts(const QList<CBaseProduct *> &products)
{
    m_products = products;
}

void InstallChain::rewind()
{
    // Removals go from the last product to the first, so the walk starts at the end; an empty list
    // gives -1. The plan is rebuilt on the next start.
    m_iCurrent = m_products.size() - 1;
    m_bPlanned = false;
}

CBaseProduct *InstallChain::currentProduct() const
{
    // Null outside the list: -1 once removals have passed the first product, or the list's size
    // after an immediate restart request.
    return m_iCurrent >= 0 && m_iCurrent < m_products.size() ? m_products.at(m_iCurrent) : nullptr;
}

QString InstallChain::displayNameAt(int index) const
{
    return index >= 0 && index < m_products.size() ? m_products.at(index)->getDisplayName() : OutOfRange;
}

bool InstallChain::isSelectedForInstallation(CBaseProduct *product)
{
    return InstallPlan::isSelected(InstallPlan::factsOf(product));
}

bool InstallChain::needsRemoval(CBaseProduct *product)
{
    return InstallPlan::needsRemoval(InstallPlan::factsOf(product));
}

void InstallChain::startNextInstall()
{
    qDebug() << "In startNextInstall()";
    // Checked before every step: updates installed meanwhile could break the installation.
    if (SystemBusyProbe::isWindowsUpdateBusy()) {
        stop(pageText(WindowsUpdateBusyText), ExitCode::InstallerBusy);
        return;
    }
    enterInstallStep();

    // The plan is built on the first call after rewind and then followed step by step through
    // m_iNextStep.
    if (!m_bPlanned) {
        m_plan = InstallPlan::make(m_products, m_host->getRestorePointProduct() != nullptr);
        m_bPlanned = true;
        m_iNextStep = 0;
    }
    if (m_plan.at(m_iNextStep).kind == InstallStep::RestorePoint) {
        ++m_iNextStep;
        startRestorePoint();
        return;
    }
    // After an immediate restart request no further product runs in this session: the
    // installation goes on after the restart.
    if (m_bImmediateReboot) {
        m_bUninstallsDone = true;
        m_iCurrent = m_products.size();
        m_iNextStep = m_plan.size() - 1;
    }
    // Example with three products and removals planned for 2 and 0. The first call removes product
    // 2. After that succeeds, m_iCurrent is 1, so the next call logs product 1 as skipped and
    // removes product 0. After that, m_iCurrent is -1, and endUninstallPhase turns the walk upward
    // from 0.
    if (!m_bUninstallsDone) {
        const InstallStep &removal = m_plan.at(m_iNextStep);
        if (removal.kind == InstallStep::Removal) {
            skipRemovalsDownTo(removal.index);
            ++m_iNextStep;
            uninstallProduct(removal.product);
            return;
        }
        endUninstallPhase();
    }
    const InstallStep &installation = m_plan.at(m_iNextStep);
    if (installation.kind == InstallStep::Installation) {
        skipInstallationsUpTo(installation.index);
        ++m_iNextStep;
        installProduct(installation.product);
        return;
    }
    // With no installation step left, the rest of the products are logged as skipped before the
    // end of the chain.
    skipInstallationsUpTo(m_products.size());
    removeObsoleteProducts();
}

void InstallChain::enterInstallStep()
{
    m_host->setCancelEnabled(false);
    m_presenter->clearActionText();
    // installStepEntered is emitted only on the first step; nothing here clears the flag again.
    if (!m_bInstallStepEntered) {
        m_bInstallStepEntered = true;
        emit installStepEntered();
    }
}

void InstallChain::startRestorePoint()
{
    qDebug() << "Creating system restore point";
    m_sCurrentAction = pageText(RestorePointText);
    m_presenter->showStatus(m_sCurrentAction);
    m_presenter->hideActionText();
    // Lets installSucceeded count the next success as the restore point's.
    m_bRestorePointStarted = true;
    qDebug() << "SECTION_START: CreateSystemRestorePoint";
    m_iStepStart = tickCount();
    m_host->getRestorePointProduct()->install();
}

void InstallChain::skipRemovalsDownTo(int index)
{
    // Logs each product above index as skipped and leaves m_iCurrent at index, so the success that
    // follows is credited to that product.
    for (; m_iCurrent > index; --m_iCurrent)
        qDebug().noquote() << "Skipping uninstall of product:" << m_products.at(m_iCurrent)->getDisplayName();
}

void InstallChain::endUninstallPhase()
{
    skipRemovalsDownTo(-1);
    qDebug() << "Uninstalls are complete";
    m_bUninstallsDone = true;
    // Installations walk upward from the first product.
    m_iCurrent = 0;
}

void InstallChain::skipInstallationsUpTo(int index)
{
    for (; m_iCurrent < index; ++m_iCurrent)
        qDebug().noquote() << "Skipping product:" << m_products.at(m_iCurrent)->getDisplayName();
}

void InstallChain::uninstallProduct(CBaseProduct *product)
{
    if (!waitForWindowsInstaller())
        return;
    const QString name = product->getDisplayName();
    // A product removed to be installed again is noted first: whatever ends the run before
    // its installation, the next run puts it back.
    if (isSelectedForInstallation(product)) {
        // If the note cannot be written, the product is not removed and the run stops, because
        // otherwise a failure before its reinstallation would lose it.
        if (!ReinstallRecord::add(PutBack::recordKeyOf(product), name)) {
            qWarning().noquote() << "Cannot record that" << name
                                 << "is removed to be installed again; it is not removed.";
            stop(pageText(NotRecordedText).arg(name), ExitCode::ProductFailed);
            return;
        }
        qDebug().noquote() << "Recorded" << name << "as removed to be installed again";
    }
    qDebug().noquote() << "Start uninstall of product:" << name;
    product->getInstallObject()->setListener(m_listener);
    m_sCurrentAction = pageText(UninstallingText).arg(product->getProgressName());
    m_presenter->showStatus(m_sCurrentAction);
    m_iStepStart = tickCount();
    qDebug().noquote() << "SECTION_START: uninstall" << name;
    // m_stepProduct is what installerBusy retries.
    m_stepProduct = product;
    product->uninstall();
}

void InstallChain::installProduct(CBaseProduct *product)
{
    if (!waitForWindowsInstaller())
        return;
    const QString name = product->getDisplayName();
    qDebug().noquote() << "Start install of product:" << name;
    // Connects the chain's postInstall and allDone signals to every product that this chain starts
    // installing.
    connect(this, &InstallChain::postInstall, product, &CBaseProduct::postInstall);
    connect(this, &InstallChain::allDone, product, &CBaseProduct::allDone);
    product->getInstallObject()->setListener(m_listener);
    m_sCurrentAction = pageText(InstallingText).arg(product->getProgressName());
    m_presenter->showStatus(m_sCurrentAction);
    m_iStepStart = tickCount();
    qDebug().noquote() << "SECTION_START: install" << name;
    m_stepProduct = product;
    product->install();
    qDebug() << "startNextInstall - end";
}

bool InstallChain::waitForWindowsInstaller()
{
    QString message;
    if (m_installerWait.waitUntilFree(message))
        return true;
    // The message comes from waitUntilFree.
    stop(message, ExitCode::InstallerBusy);
    return false;
}

void InstallChain::installerBusy()
{
    CBaseProduct *product = m_stepProduct;
    if (!product)
        return;
    // The other installation may not hold the installer's mutex (yet): wait as long as one
    // probe of it would, then as before any step.
    qDebug().noquote() << "Windows Installer is busy; starting again in" << SystemBusyProbe::InstallerProbeMs
                       << "ms:" << product->getDisplayName();
    // The timer has the chain as context. The retry is dropped if another step has started
    // meanwhile, or if the installer stays busy, in which case waitForWindowsInstaller has already
    // stopped the run.
    QTimer::singleShot(SystemBusyProbe::InstallerProbeMs, this, [this, product] {
        if (product != m_stepProduct || !waitForWindowsInstaller())
            return;
        product->launchAgain();
    });
}

void InstallChain::stop(const QString &message, int exitCode)
{
    m_host->setExitCode(exitCode);
    emit stopped(message);
}

void InstallChain::installSucceeded()
{
    const quint32 now = tickCount();
    // Unsigned subtraction survives tick wrap-around: a start of 0xFFFFFF00 and a now of 0x100
    // give 0x200, which is 512 ms.
    const quint32 elapsed = now - m_iStepStart;

    // The first success after startRestorePoint belongs to the restore point, and this branch runs
    // only once.
    if (m_bRestorePointStarted && !m_bRestorePointLogged) {
        m_bRestorePointLogged = true;
        m_presenter->advance(RestorePointUnits);
        qDebug().noquote() << "SECTION_END:" << QStringLiteral("|CreateSystemRestorePoint||%1|ms|").arg(elapsed);
        if (elapsed != 0)
            emit analyticsEvent(m_host->getWindowTitle(), QStringLiteral("CreateSystemRestorePoint"), elapsed);
        m_timings->clearActionStarts();
        startNextInstall();
        return;
    }

    const bool installPhase = m_bUninstallsDone;
    CBaseProduct *product = currentProduct();
    // After an immediate restart request the index stands past the list; the success that
    // follows is still that product's.
    const int index = product || m_iImmediateRebootIndex < 0 ? m_iCurrent : m_iImmediateRebootIndex;
    m_iImmediateRebootIndex = -1;
    CBaseProduct *finished = index >= 0 && index < m_products.size() ? m_products.at(index) : nullptr;
    const QString name = displayNameAt(index);
    if (finished)
        m_presenter->advance(finished->getSizeKB());
    logStepResult(finished, name);
    // The note is cleared only after a successful installation. An ignored failure or a step that
    // ran nothing keeps it, so a later run still puts the product back.
    if (installPhase && finished && finished->getLastStepResult() == CBaseProduct::StepResult::Succeeded
        && ReinstallRecord::contains(PutBack::recordKeyOf(finished))) {
        if (ReinstallRecord::remove(PutBack::recordKeyOf(finished)))
            qDebug().noquote() << name << "is installed again";
        else
            qWarning().noquote() << name << "is installed again, but its note as removed cannot be cleared";
    }
    qDebug().noquote() << (installPhase ? "SECTION_END: install" : "SECTION_END: uninstall")
                       << QStringLiteral("|%1||%2|ms|").arg(name, QString::number(elapsed));
    if (finished && elapsed != 0) {
        emit analyticsEvent(name,
                            installPhase ? QStringLiteral("Install Step Complete")
                                         : QStringLiteral("Uninstall Step Complete"),
                            elapsed);
    }
    // Outside the list (after an immediate restart request) the index stays at the end.
    if (product)
        m_iCurrent += installPhase ? 1 : -1;
    m_timings->clearActionStarts();
    startNextInstall();
}

void InstallChain::logStepResult(CBaseProduct *product, const QString &name)
{
    // A null product is logged as a success.
    const CBaseProduct::StepResult result = product ? product->getLastStepResult() : CBaseProduct::StepResult::Succeeded;
    switch (result) {
    case CBaseProduct::StepResult::FailureIgnored:
        qWarning().noquote() << "Install failed, the failure is ignored - Product:" << name
                             << "- exit code:" << product->getIgnoredFailureCode();
        break;
    case CBaseProduct::StepResult::NothingRun:
        qDebug().noquote() << "Nothing to install - Product:" << name;
        break;
    case CBaseProduct::StepResult::Succeeded:
        qDebug().noquote() << "Install successful - Product:" << name;
        break;
    }
}

void InstallChain::rebootRequired(bool bImmediateReboot)
{
    const QString name = displayNameAt(m_iCurrent);
    // A delayed restart is only logged.
    if (!bImmediateReboot) {
        qDebug().noquote() << "Delayed Reboot Requested by product:" << name;
        return;
    }
    qDebug().noquote() << "IMMEDIATE Reboot Requested by product:" << name;
    // The index of the product that asked is kept for installSucceeded, and the walk is pushed
    // past the list so startNextInstall goes straight to the end.
    if (m_iCurrent >= 0 && m_iCurrent < m_products.size())
        m_iImmediateRebootIndex = m_iCurrent;
    m_bImmediateReboot = true;
    m_iCurrent = m_products.size();
}

void InstallChain::selectProductsToPutBack()
{
    const QStringList recorded = ReinstallRecord::ids();
    // In uninstall mode, notes are settled instead of products being re-selected.
    if (m_host->isUninstallMode()) {
        endNotesOfRemovedProducts(recorded);
        return;
    }
    for (const QString &id : recorded) {
        CBaseProduct *product = productNotedAs(id);
        const QString name = product ? product->getDisplayName() : ReinstallRecord::displayName(id);
        if (!product) {
            qWarning().noquote() << "An earlier run removed" << name
                                 << "to install it again; this installer does not carry it";
            continue;
        }
        // A noted product that is installed again needs no putting back, so its note ends.
        if (product->hasInstalledEntries()) {
            qDebug().noquote() << name << "was removed by an earlier run to be installed again and is installed";
            ReinstallRecord::remove(id);
            continue;
        }
        // A product whose package this run cannot install keeps its note for a later run.
        if (!product->isAvailable()) {
            qWarning().noquote() << "An earlier run removed" << name
                                 << "to install it again; its package is not available to this run";
            continue;
        }
        qDebug().noquote() << "An earlier run removed" << name
                           << "to install it again and did not put it back: it is installed again in this run";
        // Selecting the product lets this run reinstall it, and the note is cleared on its
        // success.
        if (!product->isInstallProduct())
            product->setInstallProduct(true);
    }
}

// A run that removes products installs none against the administrator's choice. A noted
// product that it leaves out is one the administrator removes: that removal is the last word,
// so its note ends and no later run puts it back. A product the run keeps (chosen, or kept by
// its kind) keeps its note; one chosen is installed and loses it as any put-back does.
void InstallChain::endNotesOfRemovedProducts(const QStringList &recorded)
{
    for (const QString &id : recorded) {
        CBaseProduct *product = productNotedAs(id);
        const QString name = product ? product->getDisplayName() : ReinstallRecord::displayName(id);
        // A chosen product keeps its note until its installation clears it.
        if (product && product->isInstallProduct()) {
            qDebug().noquote() << "An earlier run removed" << name << "to install it again; this run installs it as chosen";
            continue;
        }
        // A product this installer does not carry, or one kept on uninstall, keeps its note.
        if (!product || product->isKeptOnUninstallExisting()) {
            qDebug().noquote() << "An earlier run removed" << name
                               << "to install it again; this run removes products and does not put it back";
            continue;
        }
        if (ReinstallRecord::remove(id))
            qDebug().noquote() << "An earlier run removed" << name
                               << "to install it again; this run removes it, so it is not put back by a later run";
        else
            qWarning().noquote() << "An earlier run removed" << name
                                 << "to install it again; this run removes it, but its note cannot be cleared";
    }
}

CBaseProduct *InstallChain::productNotedAs(const QString &id) const
{
    // Keys compare case-insensitively, and when several products share a key the last one wins.
    CBaseProduct *product = nullptr;
    for (CBaseProduct *candidate : m_products) {
        if (PutBack::recordKeyOf(candidate).compare(id, Qt::CaseInsensitive) == 0)
            product = candidate;
    }
    return product;
}

void InstallChain::stepFailed()
{
    // A removal that fails is undone: its product is still installed.
    if (m_bUninstallsDone || m_bImmediateReboot)
        return;
    CBaseProduct *product = currentProduct();
    // The product is still installed, so there is nothing to put back and its note ends.
    if (product && product->hasInstalledEntries() && ReinstallRecord::contains(PutBack::recordKeyOf(product)))
        ReinstallRecord::remove(PutBack::recordKeyOf(product));
}

QStringList InstallChain::productsNotPutBack() const
{
    QStringList names;
    // Lists every note still open, by the product's name or else the name stored with the note.
    for (const QString &id : ReinstallRecord::ids()) {
        const CBaseProduct *product = productNotedAs(id);
        names << (product ? product->getDisplayName() : ReinstallRecord::displayName(id));
    }
    return names;
}

void InstallChain::removeObsoleteProducts()
{
    const quint32 start = tickCount();
    m_presenter->setStatus(pageText(RemovingOutdatedText));
    qDebug() << "Removing outdated products...";

    const bool dryRun = m_host->isDryRun();
    // The removal runs on its own thread while this thread waits until it stops running.
    QtPort::QThreadWithLoop<int> removal([dryRun] { return ObsoleteProduct::uninstallObsoleteProducts(dryRun); });
    removal.start(QThread::InheritPriority);
    QtPort::WaitWithQtEvents wait([&removal] { return removal.isRunning(); });
    wait.Wait();

    // A removal that a restart must finish makes the run end as one that needs a restart.
    if (removal.result() == int(ERROR_SUCCESS_REBOOT_REQUIRED)) {
        qDebug() << "An outdated product needs a restart to finish its removal";
        m_host->rebootRequired(false);
    }

    const quint32 elapsed = tickCount() - start;
    // A zero duration sends no analytics event.
    if (elapsed != 0) {
        emit analyticsEvent(m_host->getWindowTitle(), QStringLiteral("Removing outdated products"), elapsed);
        qDebug().noquote() << QStringLiteral("Removing outdated products took %1 ms").arg(elapsed);
    }
    m_presenter->setStatus(pageText(CleaningUpText));
    qDebug() << "Nothing left to install so finished";
    emit finished();
}
