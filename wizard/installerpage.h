// The last page of the wizard, the one that performs the installation. Once initialized it
// runs by itself on the main thread: the requirement check (full UI only), the extraction of
// the payload, the download of missing packages (PackageDownloads), the checksum
// verification (FileVerifier), then the install chain (restore point, removals,
// installations, obsolete products), and it shows where the installation is and how it ended. At UI level none the
// wizard initializes it without ever showing a window.
//
// The page connects the pieces: the payload reader's signals, the relay of Windows
// Installer messages (InstallUIHandler), the install chain, the progress presenter, the
// answers to the installer's questions and the timing of the installer's actions.
#pragma once

#include "app/installingpage.h"
#include "wizard/fileverifier.h"
#include "wizard/installerquestions.h"
#include "wizard/productpage.h"

#include <QDir>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <memory>

class CBaseProduct;
class FilesInUseHandler;
class InstallChain;
class InstallProgressPresenter;
class MsiActionTimings;
class PackageDownloads;
class CSelfExtract;
class InstallUIHandler;
class InstallerListenerBase;
class QGridLayout;

class CInstallerPage : public CProductPage, public IInstallingPage
{
    Q_OBJECT

public:
    // Adds rows to the final view: (grid, next free row, column, column span).
    using FinishCallback = std::function<void(QGridLayout *, int &, int, int)>;

    // archivePath is not used; payloadFolder receives the extracted packages.
    CInstallerPage(CCorrimand *wizard, const QString &archivePath, const QDir &payloadFolder, int uiLevel);
    // Stops and joins an extraction that still runs.
    ~CInstallerPage() override;

    void setFinishCallback(const FinishCallback &callback);

    // Starts the installation.
    void initializePage() override;
    // Finish is enabled once the installation has ended.
    bool isComplete() const override;
    // Finish: stores the usage-statistics choice, ends the restore point and reaches the
    // installed products. Always true.
    bool validatePage() override;
    // False while the install chain runs (`step()` 5, installing).
    bool isNotInstalling() const override;

    // The display primitive of every step: status text, and with a caption the caption and
    // a fresh bar of that maximum; without one both are hidden.
    void setPhase(const QString &caption, const QString &status, int maximum);

    // 0 constructed; 1 checking requirements or extracting; 3 downloading; 4 verifying;
    // 5 installing; 6 finished successfully.
    int step() const { return m_iStep; }
    QDir payloadFolder() const { return m_payloadDir; }
    int totalUnits() const { return m_iTotalUnits; }
    qint64 downloadTotal() const { return m_iDownloadTotal; }
    InstallChain *installChain() const { return m_chain; }
    PackageDownloads *downloads() const { return m_downloads; }
    FilesInUseHandler *filesInUseHandler() const { return m_filesInUse; }

signals:
    // The one answer to the installer's open question.
    void dialogresult(QMessageBox::StandardButtons button);
    // Reach the products that the chain installed.
    void postInstall();
    void allDone(bool bSuccess);
    // Every stop on failure; shown by onFatalError before the code that emitted it goes on.
    void fatalError(const QString &message);
    void startRequirementsCheck();
    void startVerifyFiles();
    void verifyFilesFinished();
    // An event of the installation profile (group, name, milliseconds).
    void analyticsEvent(const QString &key, const QString &text, qint64 number);

public slots:
    // The failure view: "Installation failed", a full bar, the message, the failure picture.
    void onFatalError(const QString &message);
    // Keeps the computer awake and extracts the payload.
    void startInstall();
    void finishedExtracting();
    void installSucceeded();
    // A product failed: exit code 1603 and the failure view.
    void installFailed(const QString &sErrMsg, const QString &sErrMsg_originalEnglish);
    void installFinished(bool bSuccess);
    // The extraction failed: as a failed product, with exit code 1612.
    void extractFailed(const QString &sErrMsg, const QString &sErrMsg_originalEnglish);
    void extractFileStarted(const QString &file, qint64 size);
    void onStartRequirementsCheck();
    void onStartVerifyFiles();
    void onVerifyFilesFinished();
    void onFinishedRequirementsCheck();
    // Messages of the running Windows Installer session.
    void actionData(const QString &text);
    void actionStart(const QString &text);
    void messageInfo(const QString &text);
    void showdialog(const QString &text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);
    void rebootRequired(bool bImmediateReboot);
    // Windows Installer's files-in-use request (process id, application name): answered
    // with exactly one dialogresult.
    void filesInUse(std::vector<std::pair<int, std::wstring> > files);

private slots:
    void onChainStopped(const QString &message);
    void onInstallStepEntered();
    void onExtractionCancelled();
    // The wizard closes: an extraction still running is stopped and joined first.
    void onWizardFinished();
    void AllDownloadsDone();
    void onDownloadProgress(int barValue, const QString &text);
    void onDownloadFailed(const QString &message, int httpStatus);

private:
    // message followed by the names of the products that the run removed to install them
    // again and that are not installed now; translated or in English.
    QString withPutBackNote(const QString &message, bool translated = true) const;
    void logProductsNotPutBack() const;
    void addUpWork();
    void connectProducts();
    void useExtractionFolder(const QString &folder);
    void stopExtraction();
    void setFailureExitCode(int exitCode);
    // Logs the helper services that wait for deletion; true when one does.
    bool findServicesMarkedForDeletion() const;
    bool isUnattended() const;
    // Loads the usage harvester of the payload and sends it the session description from
    // the usage reporter's thread.
    void startUsageHarvester();
    // The download step, or straight to the verification when nothing is missing.
    void startDownloads();
    // Every failure sets its exit code before installFinished, which may end the run at
    // once (unattended): the wizard's accept must see the failure, not a clean run.
    void failWithExitCode(const QString &message, int exitCode);
    void failInstallation(const QString &sErrMsg, const QString &sErrMsg_originalEnglish, int exitCode);
    // The restart advice when a service waits for deletion, else the error report.
    void showFailureDialogs(bool servicesBlock, const QString &sErrMsg_originalEnglish);
    // At the quiet levels without the end dialog the run ends by itself once it is over.
    void endByItselfWhereDue();
    // Ends the system restore point that the chain began, once.
    void endRestorePoint();
    void showFinishedView(bool immediateReboot);

    int m_iStep = 0;
    std::unique_ptr<InstallProgressPresenter> m_presenter;
    qint64 m_iDownloadTotal = 0;
    bool m_bFinished = false;
    QList<CBaseProduct *> m_products;
    quint32 m_iExtractStart = 0;
    QDir m_payloadDir;
    QPointer<CSelfExtract> m_pSelfExtract;
    // Lives for the whole run: a worker may still hold it as listener after the page.
    InstallUIHandler *m_pUIHandler;
    int m_iTotalUnits = 0;
    int m_iUILevel;
    FinishCallback m_finishCallback;
    InstallerQuestions m_questions;
    MsiActionTimings *m_timings;
    InstallChain *m_chain;
    PackageDownloads *m_downloads;
    FileVerifier m_verifier;
    FilesInUseHandler *m_filesInUse;
    quint32 m_iVerifyStart = 0;
    // The wizard has closed: nothing starts any more.
    bool m_bWizardClosed = false;
    // Between the start of the requirement step and its one answer.
    bool m_bCheckingRequirements = false;
    // A failure's dialogs are still to be answered: the run does not end by itself yet.
    bool m_bEndHeld = false;
    // The page ends the run by itself: the wizard's accept is no press of Finish.
    bool m_bEndingByItself = false;
};
