// The installer's wizard window, and the one object through which pages and products reach
// the shared state of a run: the product list, wizard fields and properties, the UI level,
// the run's flags and folders, the network access manager and the exit code.
#pragma once

#include "app/customerexperience.h"
#include "app/installationprofile.h"
#include "app/installchainhost.h"
#include "app/urloverrides.h"
#include "common/exitcodes.h"
#include "download/proxyhandler.h"
#include "platform/windefs.h"
#include "products/productcontext.h"

#include <QDir>
#include <QHostInfo>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWizard>

#include <functional>
#include <list>
#include <string>
#include <utility>

class CBaseProduct;
class ErrorController;
class SystemRestoreProduct;
class ZWQReqCheckPage;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QNetworkAccessManager;

class CCorrimand : public QWizard, public IProductContext, public IInstallChainHost
{
    Q_OBJECT

public:
    // archivePath is the file that carries the payload; it is not kept.
    CCorrimand(const QString &archivePath, const QDir &payloadFolder, const QString &language, int uiLevel,
               bool resuming, bool resizable, bool customButton);
    ~CCorrimand() override;

    // Products, ordered by descending point; among equal points in the order added.
    // Detects the product first and connects its restart requests to rebootRequired.
    void addProduct(CBaseProduct *product, int point);
    // The suite bundle: kept as the bundle and added as a product.
    void setBundle(CBaseProduct *bundle, int point);
    CBaseProduct *getBundle() const { return m_bundle; }
    QList<CBaseProduct *> products() const override { return m_productList; }
    QList<int> getProductPoints() const { return m_productPoints; }
    // The first product with this id (case-sensitive); null when there is none.
    CBaseProduct *findProduct(const QString &id) const;
    // Whether some main product of the suite is installed or can be upgraded.
    bool hasInstallableProducts() const;

    // Fields and properties: a name registered as a wizard field reads and writes the
    // field; any other name is a property held here as text. A page's field (one with a
    // widget) is registered with addWizardField; addRegisteredField marks a name alone (a
    // question answered, a check passed), which holds no value of its own.
    void addRegisteredField(const QString &name) override;
    void addWizardField(const QString &name);
    QSet<QString> getRegisteredFields() const { return m_registeredFields; }
    QVariant getField(const QString &name) const override;
    bool hasField(const QString &name) const override;
    void setField(const QString &name, const QVariant &value) override;
    // Sets each value, in name order, as the field's type asks (a boolean field takes
    // "1" and "true" as true). A false value for the selection field of a product that is
    // selected for installation is refused: it would keep the product from its upgrade.
    void setFields(const QMap<QString, QString> &values);
    QMap<QString, QString> getProperties() const { return m_properties; }

    // The run's flags and settings.
    bool isRestartRequired() const { return m_restartRequired; }
    bool isContinueAfterRestart() const { return m_continueAfterRestart; }
    QString getLanguage() const override { return m_language; }
    QString getDownloadBaseUrl() const override { return m_downloadBaseUrl; }
    void setDownloadBaseUrl(const QString &url) { m_downloadBaseUrl = url; }
    bool isDryRun() const override { return m_dryRun; }
    void setDryRun(bool dryRun) { m_dryRun = dryRun; }
    int getUiLevel() const override { return m_uiLevel; }
    QDir getPayloadFolder() const { return m_payloadFolder; }
    bool isResuming() const override { return m_resuming; }
    bool isLayoutRun() const override { return m_layoutRun; }
    void setLayoutRun(bool layoutRun) { m_layoutRun = layoutRun; }
    bool isKeepPayloadFiles() const { return m_keepPayloadFiles; }
    void setKeepPayloadFiles(bool keep) { m_keepPayloadFiles = keep; }
    bool isUninstallMode() const override { return m_uninstallMode; }
    void setUninstallMode(bool uninstallMode) { m_uninstallMode = uninstallMode; }
    bool isResizable() const { return m_resizable; }
    bool isWebInstall() const { return m_webInstall; }
    bool hasCustomButton() const { return m_customButton; }
    bool isCustomWorkflow() const { return m_customWorkflow; }
    void setCustomWorkflow(bool customWorkflow) { m_customWorkflow = customWorkflow; }
    QString getLogBasePath() const override { return m_logBasePath; }
    void setLogBasePath(const QString &path) { m_logBasePath = path; }
    int getExitCode() const { return m_exitCode; }
    void setExitCode(int exitCode) override { m_exitCode = exitCode; }
    std::list<std::wstring> getServiceNames() const { return m_serviceNames; }
    void setServiceNames(const std::list<std::wstring> &names) { m_serviceNames = names; }
    quint64 getStartTicks() const { return m_startTicks; }
    void setCancelEnabled(bool enabled) override;
    QString getWindowTitle() const override { return windowTitle(); }

    // Objects of the run.
    ErrorController *getErrorController() const { return m_errorController; }
    ZWQReqCheckPage *getReqCheckDialog() const { return m_reqCheckDialog; }
    void setReqCheckDialog(ZWQReqCheckPage *dialog) { m_reqCheckDialog = dialog; }
    SystemRestoreProduct *getRestorePointProduct() const override { return m_restorePointProduct; }
    // Deletes the restore-point product: no restore point is taken in this run.
    void dropRestorePoint();
    QSharedPointer<QNetworkAccessManager> getNetworkManager() const { return m_networkManager; }
    QtDownloader::ProxyHandlerPtr getProxyHandler() const { return m_proxyHandler; }
    CustomerExperience *getUsageReporter() { return &m_usageReporter; }

    // The installation profile: events recorded during the run, and its upload when the user
    // takes part in usage statistics. Every upload ends with exactly one profileUploadFinished,
    // whatever happens, and at the latest after the upload's time limit.
    AnalyticsEventMap analyticsEvents() const { return m_analyticsEvents; }
    void addAnalyticsEvent(const QString &key, const QString &text, qint64 number);
    void initiateProfileFilterCall();
    QByteArray generateProfileForSubmit();
    // The analytics service ("https://host[:port]"); the maker's by default.
    void setAnalyticsBaseUrl(const QUrl &url) { m_analyticsBaseUrl = url; }
    // How long an upload may take in all before it is aborted (60 s by default).
    void setProfileUploadTimeLimit(int milliseconds) { m_profileUploadTimeLimitMs = milliseconds; }

    // The program and the system it runs on.
    QString osName() const { return m_osName; }
    QString getBitness() const { return m_bitness; }
    QString getFileVersion() const { return m_fileVersion; }
    QString getProductVersion() const { return m_productVersion; }
    // The installer's own temporary folder ("<temp>/ZeltoCorrimand/Wrapper_<version>").
    QDir tempFolder();

    // source in English runs; otherwise translation when there is one, else alternative.
    QString translateWithFallback(const QString &source, const QString &translation,
                                  const QString &alternative) const;

    // The window size: fixed at 590 x 450, or grown with the language and the screen's
    // resolution and kept within the screen.
    void setResizable(bool resizable);

    // Utilities of the pages.
    static int getScreenDpi();
    static QPixmap renderSvgPixmap(const QString &path, int height);
    static void applyLayoutDirection(QWidget *widget);
    // A label without parent playing the progress circle of size 16 or 32; any other
    // size picks one by the screen's resolution.
    static QLabel *createProgressCircleLabel(int size);
    static QString getBuildYear();
    // folder when a file can be written there; else the created tempFolder. The answer is
    // the folder the payload is extracted into.
    QString testTempWrite(const QString &folder);
    // Where the payload was extracted in this run; empty before any extraction started.
    QString getExtractionFolder() const { return m_extractionFolder; }
    // Called when the run must end at once, before the process exits: takes away what the
    // run made so far (set by the program's entry point).
    void setEarlyExitCleanup(std::function<void()> cleanup) { m_earlyExitCleanup = std::move(cleanup); }
    void prepareForEarlyExit() override;
    static void killCrashHandlers();
    // The product-update tool when it started this program; the caller closes the handle.
    static HANDLE findUpdateToolParent();
    // Ends the product-update tool when it started this program, so that it cannot hold up
    // a restart; true when it was ended.
    static bool killUpdateTool();
    // Restarts the computer now; a failure is logged and the run goes on.
    static void restartComputer();

    // Asks the user to confirm Cancel; tells them when Cancel is not possible now.
    bool confirmCancel();

    // Pre-flight checks.
    // Each selected product's own conditions, last product first; false at the first refusal.
    bool runProductPreChecks(bool quiet);
    // Whether this process's token is a member of the built-in Administrators group.
    static bool isUserAdministrator();

    // The network.
    // Whether the download server's host name resolves within 3 seconds; after a slower
    // answer, the result of the previous check (the late answer counts for the next one).
    bool isInternetAvailable() override;
    // Writes the user's proxy configuration to the log.
    static void logInternetConfig();

    QObject *productOwner() override { return this; }
    bool takeFirstLaunch() override { return std::exchange(m_firstLaunch, false); }

    void accept() override;
    void reject() override;
    bool validateCurrentPage() override;
    int nextId() const override;

signals:
    void lookupFinished();
    void profileUploadFinished();
    void startingStandardInstallPath();
    void startingCustomInstallPath();

public slots:
    void onViewCustomerExperience(const QString &href);
    // A package asks for a restart. When the installation must go on after it, the run's
    // fields and properties are saved and a RunOnce entry starts the installer again with
    // "--resume" at the next logon; each such request writes both afresh.
    void rebootRequired(bool continueAfterRestart) override;
    // Rewrites a download address with the URL override rules before it is queued; connect
    // it directly, so that the queue sees the change.
    void overrideUrl(QUrl &url);
    // Starts the run once the wizard is assembled: hands the selection to the products, waits
    // while Windows Installer is busy, checks that the computer is ready, then shows the
    // wizard (or, unattended, starts its first page without a window). A refusing check ends
    // the run through reject.
    void startInstallWizard();
    void lookupResult(const QHostInfo &host);

protected:
    // Escape never cancels the wizard.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // The close button ends the run. Closing an installation that still runs, once the user
    // has confirmed it, ends it as Cancel does (1602); closing after an installation that
    // needs a restart keeps the restart's code (3010). A failure code already set stays.
    void closeEvent(QCloseEvent *event) override;

private:
    void readVersionResource();
    void nameButtons();
    // Every registered field, then every property, as name and value in turn.
    QStringList restartPropertyList() const;
    void registerResume();
    // Tells the usage reporter whether the run is clean and what kind of installer runs.
    void describeRunToUsageReporter();
    InstallationIdentity installationIdentity() const;
    // At UI level none the REBOOT property decides; otherwise the user does.
    bool confirmRestartNow();
    // Step helpers of startInstallWizard.
    void handFieldsToProducts();
    void takeInstalledLocations();
    // The pre-flight checks that refuse the run but let the later ones run; true when all passed.
    bool checkComputerReady(bool quiet);
    // Shows the critical box (unless quiet) and refuses the run through reject.
    void refuseRun(QWidget *parent, const QString &objectName, const QString &text, bool quiet);

    bool m_restartRequired = false;
    bool m_continueAfterRestart = false;
    // No install or uninstall request of the run has been built yet.
    bool m_firstLaunch = true;
    CBaseProduct *m_bundle = nullptr;
    QList<CBaseProduct *> m_productList;
    QList<int> m_productPoints;
    QString m_language;
    QString m_downloadBaseUrl;
    bool m_dryRun = false;
    int m_uiLevel;
    QMap<QString, QString> m_properties;
    QSet<QString> m_registeredFields;
    QSet<QString> m_wizardFields; // the registered names that are fields of a page
    QString m_extractionFolder;
    std::function<void()> m_earlyExitCleanup;
    QDir m_payloadFolder;
    bool m_resuming;
    bool m_keepPayloadFiles = false;
    bool m_layoutRun = false;
    CustomerExperience m_usageReporter;
    ErrorController *m_errorController = nullptr;
    bool m_uninstallMode = false;
    bool m_resizable;
    bool m_webInstall = false;
    SystemRestoreProduct *m_restorePointProduct = nullptr;
    QString m_logBasePath;
    int m_exitCode = ExitCode::Success;
    ZWQReqCheckPage *m_reqCheckDialog = nullptr;
    quint64 m_startTicks = 0;
    bool m_customButton;
    QSharedPointer<QNetworkAccessManager> m_networkManager;
    QString m_osName;
    QString m_bitness;
    QString m_fileVersion;
    QString m_productVersion;
    AnalyticsEventMap m_analyticsEvents;
    QtDownloader::ProxyHandlerPtr m_proxyHandler;
    bool m_customWorkflow;
    QDir m_tempFolder;
    std::list<std::wstring> m_serviceNames;
    bool m_internetAvailable = false;
    QList<UrlOverrides::Rule> m_urlOverrides;
    // The wizard has closed (accept, reject or done): it is never shown again.
    bool m_finished = false;
    QUrl m_analyticsBaseUrl;
    int m_profileUploadTimeLimitMs = 60000;
};
