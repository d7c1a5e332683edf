// The install chain of the installation page: the system restore point, the removal of
// the products that must go (from the last product of the list to the first), the
// installation of the selected products (from the first to the last) and the removal of
// obsolete products. The order is planned when the chain starts (InstallPlan); one step
// runs at a time: the chain starts it and returns to the event loop, and the product's
// answer (installSucceeded) starts the next step.
#pragma once

#include "app/installermutexwait.h"
#include "wizard/installplan.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CBaseProduct;
class InstallProgressPresenter;
class MsiActionTimings;
class IInstallChainHost;
class InstallerListenerBase;
class QWidget;

class InstallChain : public QObject
{
    Q_OBJECT

public:
    // The restore point's share of the progress bar.
    static constexpr int RestorePointUnits = 5000;

    // host is the wizard; listener receives the Windows Installer messages of the product
    // being worked on; questions about a busy Windows Installer are asked with page as parent.
    InstallChain(IInstallChainHost *host, InstallerListenerBase *listener, InstallProgressPresenter *presenter,
                 MsiActionTimings *timings, QWidget *page);

    void setProducts(const QList<CBaseProduct *> &products);
    // Places the chain at the last product, where the uninstall walk begins; the steps are
    // planned afresh when the chain starts.
    void rewind();

    int currentIndex() const { return m_iCurrent; }
    // The product the chain is at; null outside the list.
    CBaseProduct *currentProduct() const;
    // "Installing %1" and the like: what the chain is doing now.
    QString currentAction() const { return m_sCurrentAction; }
    bool isImmediateReboot() const { return m_bImmediateReboot; }
    bool isRestorePointStarted() const { return m_bRestorePointStarted; }

    // A product is selected when it is available and its install flag is set.
    static bool isSelectedForInstallation(CBaseProduct *product);
    // A product must go when something of its family is installed and it is marked for it.
    static bool needsRemoval(CBaseProduct *product);

    // Selects every product that an earlier run removed to install it again and did not put
    // back, whatever the selection says; forgets those that are installed again. A run that
    // removes products selects none and forgets those it leaves out. Called before the run's
    // work is added up.
    void selectProductsToPutBack();
    // The running step failed: a removal that failed left its product installed.
    void stepFailed();
    // The display names of the products that were removed to be installed again and are
    // not installed now.
    QStringList productsNotPutBack() const;

public slots:
    // Decides what comes next and starts it.
    void startNextInstall();
    // The running step succeeded: the restore point's or the current product's.
    void installSucceeded();
    // bImmediateReboot: the installation stops now and continues after a restart.
    void rebootRequired(bool bImmediateReboot);
    // Another installation took Windows Installer just before the running step's package
    // started: after a pause the step waits for it as before any step, then runs again.
    void installerBusy();

signals:
    // The chain's first step begins: the page enters its install step.
    void installStepEntered();
    // Something outside the run keeps it from going on; the chain has set the run's exit
    // code and stopped.
    void stopped(const QString &message);
    // The chain ran to its end.
    void finished();
    // Reach the products that the chain installed.
    void postInstall();
    void allDone(bool bSuccess);
    // An event of the installation profile.
    void analyticsEvent(const QString &key, const QString &text, qint64 number);

private:
    void enterInstallStep();
    // In a run that removes products: ends the notes of the products it leaves out.
    void endNotesOfRemovedProducts(const QStringList &recorded);
    // The product noted under id; null when this installer does not carry it.
    CBaseProduct *productNotedAs(const QString &id) const;
    // "Install successful", or what else the product's step really came to.
    void logStepResult(CBaseProduct *product, const QString &name);
    void startRestorePoint();
    // The walk down to the removal at index, logging the products it passes.
    void skipRemovalsDownTo(int index);
    // The walk past the first product, where the install phase begins.
    void endUninstallPhase();
    // The walk up to the installation at index, logging the products it passes.
    void skipInstallationsUpTo(int index);
    void uninstallProduct(CBaseProduct *product);
    void installProduct(CBaseProduct *product);
    bool waitForWindowsInstaller();
    void stop(const QString &message, int exitCode);
    void removeObsoleteProducts();
    QString displayNameAt(int index) const;

    IInstallChainHost *m_host;
    InstallerListenerBase *m_listener;
    InstallProgressPresenter *m_presenter;
    MsiActionTimings *m_timings;
    InstallerMutexWait m_installerWait;

    QList<CBaseProduct *> m_products;
    QList<InstallStep> m_plan;
    bool m_bPlanned = false;
    // The plan's step that comes next.
    int m_iNextStep = 0;
    int m_iCurrent = 0;
    bool m_bUninstallsDone = false;
    // The product that asked for the immediate restart; its success still names it.
    int m_iImmediateRebootIndex = -1;
    bool m_bImmediateReboot = false;
    bool m_bRestorePointStarted = false;
    // The restore point's end was counted; later successes are the products'.
    bool m_bRestorePointLogged = false;
    bool m_bInstallStepEntered = false;
    quint32 m_iStepStart = 0;
    QString m_sCurrentAction;
    // The product whose installation or removal runs now.
    CBaseProduct *m_stepProduct = nullptr;
};
