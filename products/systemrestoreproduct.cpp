/*
 * Creates a System Restore point instead of running a package. The base product's start signals
 * are rerouted to a SystemRestoreInstall on a private thread, which begins the point through
 * m_client and reports back by queued signals. installSuccess records the begin and its type, and
 * postInstall ends that point after the installation. Whether the begin succeeds or fails, the
 * product reports success, so the run always goes on.
 */
#include "products/systemrestoreproduct.h"

#include "products/systemrestoreinstall.h"

#include <QThread>

using zeltolib::utils::CVersion;

SystemRestoreProduct::SystemRestoreProduct(const QString &sourceFolder, IProductContext *wizard, int restoreMode)
    : CBaseProduct(sourceFolder, wizard)
    , m_restoreThread(new QThread)
    , m_worker(new SystemRestoreInstall(&m_client, wizard))
    , m_restoreMode(restoreMode)
{
    setId(QStringLiteral("SystemRestorePoint"));
    setDisplayName(tr("Creating System Restore Point"));
    // A failure of this product never stops the run.
    setFailureIgnored(true);
    setInstallFolderCaption(true);
    setNotListed(true);
    setInstallProduct(true);

    // The result is ignored: a client that is not ready refuses every begin, the worker then emits
    // installFail, and the run goes on without a restore point.
    m_client.initialize();

    // The base connects these signals to its package worker; this product runs no package.
    disconnect(this, &CBaseProduct::startInstall, nullptr, nullptr);
    disconnect(this, &CBaseProduct::startUninstall, nullptr, nullptr);
    // Queued, so the slot runs on the worker's thread once the worker has moved there.
    connect(this, &CBaseProduct::startInstall, m_worker.get(), &SystemRestoreInstall::install, Qt::QueuedConnection);
    connect(this, &CBaseProduct::startUninstall, m_worker.get(), &SystemRestoreInstall::uninstall,
            Qt::QueuedConnection);
    // Replies are queued back to this object's thread, so m_restoreBegun and m_restoreType are
    // written only there.
    connect(m_worker.get(), &SystemRestoreInstall::doneInstall, this, &SystemRestoreProduct::doneInstall,
            Qt::QueuedConnection);
    connect(m_worker.get(), &SystemRestoreInstall::installSuccess, this,
            qOverload<unsigned int>(&SystemRestoreProduct::installSuccess), Qt::QueuedConnection);
    connect(m_worker.get(), &SystemRestoreInstall::installFail, this, &SystemRestoreProduct::installFail,
            Qt::QueuedConnection);
}

SystemRestoreProduct::~SystemRestoreProduct()
{
    // A restore point being begun cannot be interrupted: the thread ends after that call.
    if (m_restoreThread->isRunning()) {
        m_restoreThread->quit();
        m_restoreThread->wait();
    }
    // The worker is deleted once its thread has stopped. The client is released last because the
    // worker holds a pointer to it.
    m_worker.reset();
    m_restoreThread.reset();
    m_client.release();
}

void SystemRestoreProduct::detect()
{
}

// The product has no package, so it has no codes, no version and no installed state. It is never
// installed or upgradable, yet always enabled and available.
QString SystemRestoreProduct::getUpgradeCode()
{
    return QString();
}

QString SystemRestoreProduct::getProductCode()
{
    return QString();
}

CVersion SystemRestoreProduct::getProductVersion()
{
    return CVersion(0, 0, 0, 0);
}

bool SystemRestoreProduct::isInstalled()
{
    return false;
}

bool SystemRestoreProduct::isNewerVersionInstalled()
{
    return false;
}

bool SystemRestoreProduct::isOlderSameProductInstalled()
{
    return false;
}

bool SystemRestoreProduct::isUpgradable()
{
    return false;
}

bool SystemRestoreProduct::isThisPackageInstalled()
{
    return false;
}

bool SystemRestoreProduct::hasInstalledEntries()
{
    return false;
}

bool SystemRestoreProduct::isKeptOnUninstallExisting()
{
    return false;
}

bool SystemRestoreProduct::isEnabled()
{
    return true;
}

bool SystemRestoreProduct::isAvailable()
{
    return true;
}

void SystemRestoreProduct::install()
{
    // In a dry run, or in a mode other than 0, success is reported here without starting the
    // thread.
    if (isDryRun() || m_restoreMode != 0) {
        installSuccess(APPLICATION_INSTALL);
        return;
    }
    startRestoreThread();
    emit startInstall(getWizard() ? getWizard()->getUiLevel() : 0);
}

void SystemRestoreProduct::uninstall()
{
    // Uninstall begins a point only in mode 1.
    if (isDryRun() || m_restoreMode != 1) {
        installSuccess(APPLICATION_UNINSTALL);
        return;
    }
    startRestoreThread();
    emit startUninstall(getWizard() ? getWizard()->getUiLevel() : 0);
}

void SystemRestoreProduct::postInstall()
{
    // An end is sent only after a begin was reported successful, and at most once for each begin.
    if (isDryRun() || !m_restoreBegun)
        return;
    m_restoreBegun = false;
    const CBaseProduct *bundle = getWizard() ? getWizard()->getBundle() : nullptr;
    const QString suiteName = bundle ? bundle->getDisplayName() : QString();
    // The end uses the restore type that the begin reported.
    m_client.endSystemRestorePoint(SystemRestoreInstall::tr("Installing %1").arg(suiteName), m_restoreType);
}

void SystemRestoreProduct::installSuccess(unsigned int restoreType)
{
    m_restoreBegun = true;
    m_restoreType = restoreType;
    emit installSucceeded();
}

void SystemRestoreProduct::installFail()
{
    // The installation goes on without a restore point.
    m_restoreBegun = false;
    emit installSucceeded();
}

void SystemRestoreProduct::doneInstall()
{
}

void SystemRestoreProduct::startRestoreThread()
{
    // moveToThread is called only from the worker's current thread: the first call moves it, and
    // later calls find it already there.
    if (m_worker->thread() != m_restoreThread.get())
        m_worker->moveToThread(m_restoreThread.get());
    // The thread keeps running between operations, and only the destructor ends it.
    if (!m_restoreThread->isRunning())
        m_restoreThread->start(QThread::InheritPriority);
}
