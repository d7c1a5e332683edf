/*
 * Queues the missing packages of the selected products on one HTTP manager, each file followed by
 * its sum file, and turns the manager's signals into this object's progress, failure and
 * completion signals. queueProducts opens one folder per target directory and records every
 * transfer under the manager's id in m_downloads and m_downloadProducts. The slots receive only
 * that id, so downloadStarted, downloadDone and discardDownloads work through those records.
 * downloadProgress adds the sizes of finished files to the running one, and the total given to
 * setTotal is the base of the remaining-time text. The first failed transfer stops the queue
 * through stopQueue, and its m_bStopped flag keeps queueDone from emitting allDone.
 */
#include "wizard/packagedownloads.h"

#include "common/logtext.h"
#include "common/md5sumfile.h"
#include "common/tickcount.h"
#include "download/downloadfiles.h"
#include "download/proxydialog.h"
#include "download/proxyhandler.h"
#include "download/qhttpmanager.h"
#include "install/payloadfolder.h"
#include "platform/securefolder.h"
#include "platform/temporaryfolder.h"
#include "platform/windowspath.h"
#include "platform/winsysinfo.h"
#include "products/baseproduct.h"
#include "wizard/installchain.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QNetworkProxy>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <QWidget>

#include <cmath>

// The manager has no Qt parent. The unique_ptr owns it and destroys it together with this object.
PackageDownloads::PackageDownloads(QWidget *dialogParent, QObject *parent)
    : QObject(parent)
    , m_dialogParent(dialogParent)
    , m_downloadQueue(std::make_unique<QtDownloader::QHttpManager>(QtDownloader::ProxyHandler::Create(5), nullptr))
{
    using QtDownloader::QHttpManager;
    // Started stamps each transfer's start, Done logs the transfer and catches the first failure,
    // AllDone ends the queue, and DataReadProgress feeds the bar.
    connect(m_downloadQueue.get(), &QHttpManager::Started, this, &PackageDownloads::downloadStarted);
    connect(m_downloadQueue.get(), &QHttpManager::Done, this, &PackageDownloads::downloadDone);
    connect(m_downloadQueue.get(), &QHttpManager::AllDone, this, &PackageDownloads::queueDone);
    connect(m_downloadQueue.get(), &QHttpManager::DataReadProgress, this, &PackageDownloads::downloadProgress);
    // Both credential requests lead to prompts only while setCredentialPromptsAllowed has not
    // turned them off.
    connect(m_downloadQueue.get(), &QHttpManager::ProxyAuthenticationRequired, this,
            &PackageDownloads::proxyAuthenticationRequired);
    connect(m_downloadQueue.get(), &QHttpManager::AuthenticationRequired, this,
            &PackageDownloads::authenticationRequired);
}

PackageDownloads::~PackageDownloads() = default;

PackageDownloads::QueueResult PackageDownloads::queueProducts(const QList<CBaseProduct *> &products)
{
    // Each download folder is walked once, without following a link, and held: the
    // transfers write, rename and remove through it, never again through its path.
    QHash<QString, std::shared_ptr<const Platform::SecureFolder>> folders;
    bool queued = false;
    for (CBaseProduct *product : products) {
        qDebug().noquote() << "Product:" << product->getDisplayName();
        qDebug().noquote() << "Locally present:" << (product->isPackageAvailable() ? "true" : "false");
        const QString address = product->getDownloadUrl();
        // Products that are not selected, whose package is already present, or that have no
        // download address are skipped, and none of them sets queued.
        if (!InstallChain::isSelectedForInstallation(product) || product->isPackageAvailable() || address.isEmpty())
            continue;

        qDebug().noquote() << "Product queued to be downloaded:" << product->getDisplayName();
        const QString packagePath = product->getPackageFilePath();
        // The package path is a Windows path. Its local form gives both the folder to open and the
        // file name inside it.
        const QFileInfo target(Platform::WindowsPath::toLocal(packagePath));
        // The installation takes the package from the payload folder.
        product->setLocal(true);
        // This is a reference into the map, so products sharing a folder reuse the one opened for
        // the first of them, and assigning folder fills the map entry.
        std::shared_ptr<const Platform::SecureFolder> &folder = folders[target.absolutePath()];
        if (!folder) {
            PayloadFolder walked;
            QString error;
            // A folder is kept only when the walk reports Opened. A duplicate is kept because
            // walked is destroyed at the end of this block.
            if (walked.open(target.absolutePath(), Platform::TemporaryFolder::path(), true, &error)
                == PayloadFolder::Walk::Opened)
                folder = std::make_shared<const Platform::SecureFolder>(walked.folder().duplicate());
            // A failed walk, or a duplicate that is not open, ends the whole call. The entry is
            // cleared so no empty pointer stays in the map, and stopping the queue cancels
            // transfers already queued for earlier products, so no allDone follows.
            if (!folder || !folder->isOpen()) {
                folder.reset();
                qWarning().noquote() << LogText::escaped(error);
                stopQueue();
                // The texts belong to the installation page's catalogue.
                m_folderError = QCoreApplication::translate("CInstallerPage", "Unable to open %1 for writing.")
                                    .arg(Platform::WindowsPath::fromLocal(target.absoluteFilePath()));
                return QueueResult::FolderFailed;
            }
        }
        // Set only once the folder is open. Every product that reaches here adds at least two
        // transfers: its package and that package's sum file.
        queued = true;

        const QString transform = product->getLanguageTransform();
        if (packagePath.endsWith(QLatin1String(".msi")) && !transform.isEmpty()) {
            const QString transformAddress = address.left(address.lastIndexOf(QLatin1Char('/'))) + QLatin1Char('/')
                                             + transform;
            queueWithSum(transformAddress, QtDownloader::DownloadTarget(folder, transform), product);
        }
        queueWithSum(address, QtDownloader::DownloadTarget(folder, target.fileName()), product);
    }
    // Nothing means no product needed a download, and the caller has no queue to wait for.
    return queued ? QueueResult::Queued : QueueResult::Nothing;
}

void PackageDownloads::queueWithSum(const QString &address, const QtDownloader::DownloadTarget &target,
                                    CBaseProduct *product)
{
    queueOne(address, target, product);
    // The sum file shares the target's folder object and product, so it is timed, counted and
    // discarded with the file it checks.
    queueOne(Md5SumFile::sumFilePath(address),
             QtDownloader::DownloadTarget(target.sharedFolder(), Md5SumFile::sumFilePath(target.fileName())), product);
}

// Records each transfer three ways: in queue order for downloadedFiles and downloadedTargets, and
// by the manager's id for the slots, which receive only that id.
void PackageDownloads::queueOne(const QString &address, const QtDownloader::DownloadTarget &target,
                                CBaseProduct *product)
{
    m_downloadedFiles.append(target.path());
    m_downloadedTargets.append(target);
    // TolerantMode accepts addresses from product data that are not strictly encoded.
    const QtDownloader::DownloadID id = m_downloadQueue->Download(QUrl(address, QUrl::TolerantMode), target, 0);
    // startTick stays 0 until downloadStarted stamps it.
    m_downloads.insert(id, DownloadRecord{address, target, 0});
    m_downloadProducts.insert(id, product->getDisplayName());
}

void PackageDownloads::discardDownloads(const QStringList &failedFiles)
{
    // The product's downloads go together: a package kept beside a removed transform (or
    // the other way round) would again count as present, and the next run would download
    // only part of what it needs.
    QSet<QString> products;
    for (const QString &file : failedFiles) {
        // Both sides are compared in absolute form, so relative and absolute spellings of the same
        // file match.
        const QString failed = QFileInfo(file).absoluteFilePath();
        for (auto record = m_downloads.cbegin(); record != m_downloads.cend(); ++record) {
            if (QFileInfo(record->target.path()).absoluteFilePath() != failed)
                continue;
            // Products are keyed by display name, so products sharing a display name are discarded
            // together.
            const QString product = m_downloadProducts.value(record.key());
            products.insert(product);
            qWarning().noquote() << QStringLiteral("The downloaded file %1 failed verification; it is removed with the "
                                                   "other files downloaded for %2, so that the next run downloads "
                                                   "them again.")
                                        .arg(LogText::escaped(QDir::toNativeSeparators(failed)), product);
            // One matching record is enough to name the file's product.
            break;
        }
    }
    // The second pass removes every record of a marked product, failed or not. Files without a
    // record here, such as those that came with the payload, are never touched.
    for (auto record = m_downloads.cbegin(); record != m_downloads.cend(); ++record) {
        if (!products.contains(m_downloadProducts.value(record.key())))
            continue;
        QtDownloader::DownloadFiles::remove(record->target);
        qDebug().noquote() << "Removed the download" << LogText::escaped(QDir::toNativeSeparators(record->target.path()));
    }
}

// An abort ends without allDone, and downloadDone reports no failure for the cancelled items
// because m_bStopped is set.
void PackageDownloads::abort()
{
    stopQueue();
}

void PackageDownloads::stopQueue()
{
    // The flag is set before Abort, so any Done or AllDone emitted from within Abort already sees
    // it.
    m_bStopped = true;
    m_downloadQueue->Abort();
}

void PackageDownloads::queueDone()
{
    // A stopped queue also ends with AllDone. Only an unstopped one means that every item
    // succeeded.
    if (!m_bStopped)
        emit allDone();
}

void PackageDownloads::downloadStarted(QtDownloader::DownloadID id)
{
    // Two clocks are kept. The per-record tickCount stamp times each file for the stats, while the
    // first GetTickCount64 stamp is the origin of the remaining-time estimate for the whole queue.
    auto record = m_downloads.find(id);
    if (record != m_downloads.end())
        record->startTick = tickCount();
    // Zero means nothing has started yet, so only the first transfer sets it.
    if (m_iFirstDownloadTick == 0)
        m_iFirstDownloadTick = GetTickCount64();
}

QString PackageDownloads::progressText(qint64 current, qint64 total, qint64 elapsedMs)
{
    // Without elapsed time or bytes there is no rate to divide by yet.
    if (elapsedMs <= 0 || current <= 0)
        return QString();
    // Example: 5242880 bytes after 10000 ms gives 524288 bytes/s. With a total of 52428800 that
    // leaves 90 seconds, and the text reads "Downloaded 5.0 of 50 MB, 90 seconds remaining."
    const double seconds = elapsedMs / 1000.0;
    const double rate = current / seconds;
    // More bytes than announced leave nothing to wait for, never a negative time.
    const double remaining = std::max(0.0, double(total - current) / rate);

    // MB here are units of 1048576 bytes. Below 10 one decimal is shown and from 10 none, while
    // the total is rounded up to a whole number.
    const double doneMB = current / 1048576.0;
    const QString done = QString::number(doneMB, 'f', doneMB < 10 ? 1 : 0);
    const QString totalMB = QString::number(qint64(std::ceil(total / 1048576.0)));
    // Beyond two minutes the time is given in whole minutes, rounded up: 121 seconds gives 3
    // minutes.
    if (remaining > 120)
        return QCoreApplication::translate("CInstallerPage", "Downloaded %1 of %2 MB, %3 minutes remaining.")
            .arg(done, totalMB, QString::number(qint64(std::ceil(remaining / 60))));
    return QCoreApplication::translate("CInstallerPage", "Downloaded %1 of %2 MB, %3 seconds remaining.")
        .arg(done, totalMB, QString::number(qint64(std::ceil(remaining))));
}

void PackageDownloads::downloadProgress(QtDownloader::DownloadID id, qint64 done, qint64 total, int transferRate,
                                        int averageTransferRate)
{
    Q_UNUSED(id)
    Q_UNUSED(total)
    Q_UNUSED(transferRate)
    Q_UNUSED(averageTransferRate)
    const qint64 current = done + m_iDownloadDone;
    // Before any start, elapsed is 0, so progressText returns empty text.
    const qint64 elapsed = m_iFirstDownloadTick ? qint64(GetTickCount64() - m_iFirstDownloadTick) : 0;
    emit progress(int(current / BytesPerUnit), progressText(current, m_iDownloadTotal, elapsed));
}

void PackageDownloads::downloadDone(QtDownloader::DownloadID id, const QtDownloader::Error &error)
{
    // The time is taken first, so the interval covers only the transfer and not this slot's own
    // logging.
    const quint32 now = tickCount();
    const auto record = m_downloads.constFind(id);
    if (record == m_downloads.constEnd()) {
        qDebug() << "CInstallerPage::downloadDone stats not available";
    } else {
        // Unsigned subtraction keeps the interval correct across a wrap of the 32-bit tick, as
        // long as the transfer lasted less than one full cycle.
        const quint32 ms = now - record->startTick;
        const Platform::SecureFolder *folder = record->target.folder();
        // The size is read back from the file on disk, and a negative size, or no folder, counts
        // as 0.
        const qint64 size = folder ? qMax<qint64>(0, folder->details(record->target.fileName()).size) : 0;
        // A zero interval gives a rate of 0 instead of dividing by zero.
        const double rate = ms == 0 ? 0.0 : size / 1024.0 / (ms / 1000.0);
        qDebug().noquote() << QStringLiteral("CInstallerPage::downloadDone stats |%1|%2|ms|%3|bytes|%4|kB/s|")
                                  .arg(LogText::address(record->url), QString::number(ms), QString::number(size),
                                       QString::number(rate, 'g', QLocale::FloatingPointShortest));
        // Added whatever the outcome, so the bytes of a failed or cancelled item also move the
        // progress base.
        m_iDownloadDone += size;
        // Sum files stay out of the analytics event and the Downloads log line.
        if (!record->url.contains(QLatin1String("md5sum.txt"))) {
            const QString name = QUrl(record->url, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
            emit analyticsEvent(QStringLiteral("Downloads"), name, qint64(ms));
            qDebug().noquote() << "Downloads:" << QStringLiteral("|%1||%2|ms|").arg(name, QString::number(ms));
        }
    }

    // Items cancelled by a stop are no failures of their own.
    if (!error.IsError() || m_bDownloadFailed || m_bStopped)
        return;
    // Set once. Later failures, and the cancellations that stopQueue causes, return above.
    m_bDownloadFailed = true;
    const int status = error.HttpStatus();
    const QString product = m_downloadProducts.value(id);
    // Every item still queued ends as cancelled; only this first failure is reported.
    stopQueue();
    qWarning().noquote() << QStringLiteral("Failed to download %1 and therefore installation will abort. Status code "
                                           "error: %2")
                                .arg(product, QString::number(status));
    if (record != m_downloads.constEnd())
        qWarning().noquote() << QStringLiteral("Full path/filename that failed to download: %1")
                                    .arg(LogText::address(record->url));
    // The status alone does not tell a full disk from a broken connection.
    const QString reason = error.Text();
    if (!reason.isEmpty())
        qWarning().noquote() << QStringLiteral("Reason: %1").arg(LogText::escaped(reason));
    // The message names the product by display name, and the HTTP status goes along for the
    // caller.
    emit failed(QCoreApplication::translate("CInstallerPage",
                                            "Could not download the file:\n%1\nMake sure the computer has an "
                                            "active Internet connection.")
                    .arg(product),
                status);
}

void PackageDownloads::setCredentialPromptsAllowed(bool allowed)
{
    m_credentialPromptsAllowed = allowed;
}

void PackageDownloads::proxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator)
{
    // Returning leaves the authenticator untouched, so the request goes on without credentials.
    if (!m_credentialPromptsAllowed) {
        qWarning().noquote() << QStringLiteral("Proxy %1 asks for credentials; none can be asked for without a user interface")
                                    .arg(proxy.hostName());
        return;
    }
    // The manager's proxy handler goes to the prompt together with the proxy that asked.
    QtDownloader::ProxyDialog::AskProxyCredentials(m_dialogParent, m_downloadQueue->proxyHandler(), proxy,
                                                   authenticator);
}

void PackageDownloads::authenticationRequired(const QString &hostName, quint16 port, QAuthenticator *authenticator)
{
    if (!m_credentialPromptsAllowed) {
        qWarning().noquote() << QStringLiteral("%1:%2 asks for credentials; none can be asked for without a user interface")
                                    .arg(hostName)
                                    .arg(port);
        return;
    }
    // A server prompt gets only the host and port, with no proxy handler.
    QtDownloader::ProxyDialog::AskCredentials(m_dialogParent, hostName, port, authenticator);
}
