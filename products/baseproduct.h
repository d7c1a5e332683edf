// The base of every installable thing of the wizard: a product's identity, its package and
// folders, the user's selection, the installed members of its family, and one worker
// thread on which the package runs. Product kinds derive from it and override its virtual
// operations; pages read and set products through them and listen to the signals.
//
// Paths are Windows-form text ("C:\...\Zelto Plumet\Zelto Plumet.msi"), as the program
// shows, logs and passes them to packages; files are reached through
// Platform::WindowsPath::toLocal.
#pragma once

#include "common/versions.h"
#include "install/selfextract.h"
#include "products/installedversionmap.h"
#include "products/packagecache.h"
#include "products/productcontext.h"
#include "products/productworker.h"
#include "products/propertylist.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

class CInstallObject;
class QWidget;

class CBaseProduct : public QObject
{
    Q_OBJECT

public:
    // The wizard becomes the Qt parent; the product reads the run's state through it.
    CBaseProduct(const QString &sourceFolder, IProductContext *wizard);
    // Stops and joins the worker thread if a package is still running, then releases the
    // worker.
    ~CBaseProduct() override;

    // Applied to each installed version found by upgrade code before it is kept.
    virtual zeltolib::utils::CVersion adjustInstalledVersion(const zeltolib::utils::CVersion &version);
    virtual bool isMainProduct();
    // Finds the package, reads its properties and the installed versions, and sets the
    // available, enabled and install flags.
    virtual void detect();
    virtual PropertyList getInstallProperties();
    virtual PropertyList getUninstallProperties();
    virtual PropertyList getBundleProperties();
    // Checks the product's conditions; quiet suppresses message boxes, not the refusal.
    virtual bool preInstallCheck(bool quiet);
    virtual QPixmap getBannerPixmap();
    virtual QPixmap getWatermarkPixmap();
    virtual QPixmap getLogoPixmap();
    virtual QString getProductAbbreviation();
    virtual QPixmap getWatermarkTopPixmap();
    virtual QPixmap getWatermarkMiddlePixmap();
    virtual QPixmap getMakerLogoPixmap();
    virtual InstalledVersionMap getInstalledVersions();
    virtual QString getUpgradeCode();
    virtual QString getProductCode();
    virtual zeltolib::utils::CVersion getProductVersion();
    virtual bool isInstalled();
    virtual bool isNewerVersionInstalled();
    virtual bool isOlderSameProductInstalled();
    virtual bool isUpgradable();
    virtual bool isThisPackageInstalled();
    virtual bool hasInstalledEntries();
    virtual bool isKeptOnUninstallExisting();
    virtual int getDryRunInstallTime();
    virtual QString getProgressName();
    virtual bool isFailureIgnored();
    virtual QString getPageTitle(const QString &text);
    virtual bool isEnabled();
    virtual bool isAvailable();
    virtual void install();
    virtual void uninstall();
    // Where the product is installed. With a parent (the suite bundle), a product that the
    // suite may install takes the parent's install-folder property instead.
    virtual QString getInstallLocation(CBaseProduct *parent = nullptr);
    virtual void applyDefaultSelection();
    virtual QList<QPixmap> getIcons(int size);
    virtual QStringList getSubProductIds();

    // Identity, folders and selection.
    QString getId() const;
    QString getUsageId() const;
    QString getFieldName() const;
    QString getDisplayName() const;
    QString getTitle() const;
    QString getWelcomeText() const;
    QString getDefaultFolder() const;
    QString getInstallDirProperty() const;
    // The suite bundle makes its products share its install-folder property.
    void setInstallDirProperty(const QString &property);
    QString getInstallGroup() const;
    QString getPackagePath() const;
    void setPackagePath(const QString &path);
    QString getSourceFolder() const;
    // The installation page moves the packages when the payload folder cannot be written.
    void setSourceFolder(const QString &folder);
    QString getDownloadUrl() const;
    QString getCachedPackagePath() const;
    CSelfExtract::FileEntry getPayloadEntry() const;
    QList<CSelfExtract::FileEntry> getCompanionEntries() const;

    bool isAllDoneSuccess() const;
    bool isPackageEmbedded() const;
    bool isPackageAvailable() const;
    bool isLocal() const;
    void setLocal(bool local);
    bool isCached() const;
    bool isInstallProduct() const;
    // Available and selected: the product takes part in the installation.
    bool isGoingToBeInstalled();
    bool isUninstallProduct() const;
    void setUninstallProduct(bool bUninstall);
    bool hasInstallFolderCaption() const;
    bool isNotListed() const;
    bool isLaunched() const;
    bool isCacheBeforeInstall() const;
    bool isContinueAfterRestart() const;
    bool isFirstInstallNeutral() const;

    // The package size in kB (1000 bytes) as the payload table gives it.
    int getSizeKB() const;
    // The cached copy when there is one, else the package inside the source folder.
    QString getPackageFilePath() const;
    // The first language transform for the user's language found in folder or among the
    // companion entries, joined to folder; empty when there is none.
    QString getLanguageTransform(const QString &folder) const;
    // The same among the companion entries only: the transform's file name alone.
    QString getLanguageTransform() const;
    bool isDryRun() const;

    // Detection steps and installed-version queries.
    void findPayloadEntry();
    void readPackageProperties();
    InstalledVersionMap getInstalledVersionsByUpgradeCode(const QString &upgradeCode);
    bool isInstalledVersionInRange(const QString &upgradeCode, const zeltolib::utils::CVersionRange &range);

    // Copies a local package (and its language transform) into the product's cache folder.
    // A dry run copies and removes nothing: it logs what it would cache.
    bool cachePackage();

    // How the product's last step that reported success really ended.
    enum class StepResult {
        Succeeded,      // the package ran and succeeded
        FailureIgnored, // the package failed, and the product's failures do not stop the run
        NothingRun,     // the product had no package to run
    };
    StepResult getLastStepResult() const { return m_lastStepResult; }
    // The exit code of the failure that was ignored; 0 otherwise.
    int getIgnoredFailureCode() const { return m_ignoredFailureCode; }

    // "<common application data>\Downloaded Installations", computed once per process.
    static QString getDownloadFolder();

    // Runs the last launched package again, in the same way: after installerBusy, once the
    // other installation is over.
    void launchAgain();
    // How often a launch is started again after Windows Installer answered 1618; the answer
    // after the last of them is the step's failure.
    static constexpr int InstallerBusyRetries = 3;

    // The worker, so that the installation page can give it its listener.
    CInstallObject *getInstallObject() const;
    IProductContext *getWizard() const;

public slots:
    virtual void setInstallProduct(bool bInstall);
    virtual void setEnableProduct(bool bEnable);
    virtual void setAvailableProduct(bool bAvailable);
    virtual void allDone(bool success);
    virtual void postInstall();

signals:
    void toggleInstallProduct(bool bInstall);
    void toggleEnableProduct(bool bEnabled);
    void toggleAvailableProduct(bool bAvailable);
    void installSucceeded();
    void installFailed(const QString &sErrMsg, const QString &sErrMsg_originalEnglish);
    void rebootRequired(bool continueAfterRestart);
    void startInstall(int uiLevel);
    void startUninstall(int uiLevel);
    // Another installation took Windows Installer between the wait for it and the start of
    // the package (ERROR_INSTALL_ALREADY_RUNNING): nothing was changed, and the step can run
    // again once the installer is free (launchAgain). Sent at most InstallerBusyRetries times
    // per launch.
    void installerBusy();

protected slots:
    virtual void installSuccess();
    void installFail(int code);

protected:
    void launchInstall(const QString &packagePath, const PropertyList &properties);
    void launchUninstall(const QString &productCode, const PropertyList &properties);
    void launchExecutable(const QString &path, const QString &arguments);
    // installFailed with the failure text of that exit code, whether or not failures are
    // ignored.
    void emitInstallFailed(int code);
    // Reports, from the event loop, a step in which nothing had to run.
    void reportNothingToRun();

    // For the product kinds.
    void setId(const QString &id);
    void setUsageId(const QString &usageId);
    void setFieldName(const QString &name);
    void setDisplayName(const QString &name);
    void setTitle(const QString &title);
    void setWelcomeText(const QString &text);
    void setDefaultFolder(const QString &folder);
    void setInstallGroup(const QString &group);
    void setDownloadUrl(const QString &url);
    void setInstallFolderCaption(bool caption);
    void setNotListed(bool notListed);
    void setFailureIgnored(bool ignored);
    void setCacheBeforeInstall(bool cache);
    void setContinueAfterRestart(bool continueAfterRestart);
    void setFirstInstallNeutral(bool neutral);
    void setPayloadEntry(const CSelfExtract::FileEntry &entry);
    // Installed members found elsewhere than under the package's upgrade code (a kind's
    // earlier product codes): detection starts the installed-version map from them, then
    // adds the upgrade code's members, which replace an entry of the same version.
    void seedInstalledVersions(const InstalledVersionMap &versions);
    // The entry's package properties ("ProductCode", "ProductVersion", "UpgradeCode", ...).
    QMap<QString, QString> &packageProperties();

    // The wizard's window (the parent of the products' message boxes); null without one.
    QWidget *wizardWindow() const;
    // The run shows no user interface at all (UI level none).
    bool isUiLevelNone() const;
    // The wizard's value of that name converts to true.
    bool isWizardValueTrue(const QString &name) const;
    // Appends (name, "1") when the wizard's value of that name is true, else (name, whenFalse).
    void appendWizardFlag(PropertyList &list, const QString &name, const QString &whenFalse = QString()) const;
    // The wizard's first product with this id; null when there is none.
    CBaseProduct *findProduct(const QString &id) const;

private slots:
    void isRebootRequired();
    void doneInstall();

private:
    // Whether this is the run's first install or uninstall request; asking ends it.
    bool takeFirstLaunch();
    void startDryRunTimer();
    // The product's record names no source: the folder it was installed from goes.
    void forgetInstallSource();

    CSelfExtract::FileEntry m_payloadEntry;
    QList<CSelfExtract::FileEntry> m_companionEntries;
    QString m_id;
    QString m_usageId;
    QString m_packagePath;
    QString m_sourceFolder;
    QString m_displayName;
    QString m_title;
    QString m_welcomeText;
    QString m_installDirProperty;
    QString m_defaultFolder;
    QString m_installGroup;
    QString m_downloadUrl;
    // The package's copy in the download folder, with the cached flag.
    PackageCache m_cache;
    bool m_allDoneSuccess = false;
    bool m_embedded = false;
    bool m_found = false;
    bool m_local = false;
    bool m_install = false;
    bool m_uninstallExisting = false;
    bool m_installFolderCaption = true;
    bool m_notListed = false;
    bool m_enabled = false;
    bool m_available = false;
    bool m_failureIgnored = false;
    bool m_launched = false;
    // The last launch was a removal (startUninstall).
    bool m_lastLaunchRemoval = false;
    // How often the last launch was started again after a 1618.
    int m_busyRetries = 0;
    bool m_cacheBeforeInstall = false;
    // The installation runs from a package that is neither in the cache nor lasts beyond the
    // run: the product's record must not name its folder as the source.
    bool m_sourceGoes = false;
    bool m_continueAfterRestart = false;
    bool m_firstInstallNeutral = false;
    InstalledVersionMap m_installedVersions;
    InstalledVersionMap m_seededVersions;
    StepResult m_lastStepResult = StepResult::Succeeded;
    int m_ignoredFailureCode = 0;
    QString m_fieldName;
    IProductContext *m_wizard = nullptr;
    // The worker thread and its CInstallObject; declared last, so that a package still
    // running is stopped before any other member goes.
    ProductWorker m_worker;
};
