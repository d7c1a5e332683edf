/*
 * Builds an error report and uploads it to the report server. gatherReport resets the contents,
 * writes the masked facts as XML into m_reportInfo and lists the CBS log, the session log and
 * further logs. showReportDialog lets the user look and decide. uploadReport shows a progress
 * dialog and reuses one QEventLoop for every wait: first for prepareUploadFile, which writes the
 * masked zip and emits filePrepared, then for postArchive's GET and POST. m_timer, the dialog's
 * Cancel and the awaited signal each quit that loop, and m_progress points at the dialog only
 * while uploadReport runs.
 */
#include "app/errorcontroller.h"

#include "app/corrimand.h"
#include "app/errorhandler.h"
#include "app/reportfiles.h"
#include "app/sessionlog.h"
#include "common/httpsaddress.h"
#include "common/logtext.h"
#include "common/uilevel.h"
#include "common/makerhosts.h"
#include "download/proxydialog.h"
#include "download/proxyhandler.h"
#include "platform/securefile.h"
#include "platform/securefolder.h"
#include "platform/systemproxy.h"
#include "platform/winbase.h"
#include "platform/windowspath.h"

#include <QAuthenticator>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QTimer>
#include <QXmlStreamWriter>
#include <QtGui/private/qzipwriter_p.h>

#include <memory>
#include <vector>

using Platform::WindowsPath;

namespace {

// Both requests carry the product abbreviation and the wizard's product version in these headers.
const char ProductHeader[] = "X-ZELTO-Product";
const char ProductVersionHeader[] = "X-ZELTO-ProductVersion";

QString windowsFolder()
{
    std::vector<WCHAR> buffer(MAX_PATH + 1);
    // A result of 0 is a failure, and a result at least the buffer's size is the room the path
    // would need; both fall back to C:\Windows.
    const UINT length = GetWindowsDirectoryW(buffer.data(), UINT(buffer.size()));
    if (length == 0 || length >= buffer.size())
        return QStringLiteral("C:\\Windows");
    return QString::fromUtf16(buffer.data(), int(length));
}

// Replies are deleted as soon as they are read: no signal of theirs is running then.
using ReplyPtr = std::unique_ptr<QNetworkReply>;

} // namespace

ErrorController::ErrorController(const QString &productAbbreviation, const QString &title,
                                 const QString &reportFolder, CCorrimand *wizard, QObject *parent)
    : QObject(parent)
    , m_productAbbreviation(productAbbreviation)
    , m_title(title)
    , m_reportFolder(reportFolder)
    , m_timer(new QTimer(this))
    , m_wizard(wizard)
    , m_baseAddress(MakerHosts::reportServerBase())
{
    // Single-shot: each wait restarts it, and its timeout quits the upload's event loop once.
    m_timer->setSingleShot(true);
    m_contents.setWindowTitle(title);
}

ErrorController::~ErrorController() = default;

QList<QSslCertificate> ErrorController::builtInServerCertificates()
{
    QList<QSslCertificate> certificates;
    // A resource that cannot be opened or parsed adds nothing, so the list may hold fewer than two
    // certificates or none.
    for (const QString &name : {QStringLiteral(":/res/errorreportserver1.pem"), QStringLiteral(":/res/errorreportserver2.pem")}) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a compiled-in resource
            certificates += QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    }
    return certificates;
}

void ErrorController::setServerCertificates(const QList<QSslCertificate> &certificates)
{
    m_serverCertificates = certificates;
}

QList<QSslError> ErrorController::acceptedSslErrors() const
{
    // Read only when a report is sent: most runs never send one.
    const QList<QSslCertificate> certificates =
        m_serverCertificates ? *m_serverCertificates : builtInServerCertificates();
    // Exactly "this certificate is self-signed" for exactly these certificates: any other
    // error, or the same error for another certificate, still fails the connection.
    QList<QSslError> accepted;
    for (const QSslCertificate &certificate : certificates) {
        if (!certificate.isNull())
            accepted.append(QSslError(QSslError::SelfSignedCertificate, certificate));
    }
    return accepted;
}

QWidget *ErrorController::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

QString ErrorController::sessionLogPath() const
{
    const QString base = getLogFilePath();
    // An empty base means there is no session log; otherwise the base path gets ".log", so
    // "...\run" becomes "...\run.log".
    return base.isEmpty() ? QString() : base + QLatin1String(".log");
}

void ErrorController::gatherReport()
{
    // Set on every gather, so the path follows the Windows folder, for example
    // C:\Windows\Logs\CBS\CBS.log.
    m_cbsLogPath = WindowsPath::join(windowsFolder(), QStringLiteral("Logs\\CBS\\CBS.log"));
    m_mask = SecretMask::fromWizard(m_wizard);

    // A report is built whole each time: nothing of an earlier one stays.
    m_contents.clear();
    m_contents.setSecretMask(m_mask);
    m_reportInfo.clear();

    // The message is masked before it goes into both info.xml and the visible table, so the user
    // sees what is sent.
    const QString message = m_mask.applyToText(m_message);
    struct Fact
    {
        const char *key;
        QString label;
        QString value;
    };
    // Without a wizard the version, Windows and CPU values are empty but still written, so
    // info.xml always holds all six pairs.
    const QList<Fact> facts = {
        {"Product:", tr("Product"), m_productAbbreviation},
        {"Product Version:", tr("Product Version"), m_wizard ? m_wizard->getProductVersion() : QString()},
        {"File Version:", tr("File Version"), m_wizard ? m_wizard->getFileVersion() : QString()},
        {"Windows Version:", tr("Windows Version"), m_wizard ? m_wizard->osName() : QString()},
        {"CPU:", tr("CPU"), m_wizard ? m_wizard->getBitness() : QString()},
        {"Message:", tr("Message"), message},
    };

    QXmlStreamWriter writer(&m_reportInfo);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("pairs"));
    for (const Fact &fact : facts) {
        writer.writeStartElement(QStringLiteral("pair"));
        // info.xml uses the fixed English key, while the table shows the translated label.
        writer.writeAttribute(QStringLiteral("k"), QLatin1String(fact.key));
        writer.writeCharacters(fact.value);
        writer.writeEndElement();
        m_contents.addPair(fact.label, fact.value);
    }
    writer.writeEndElement();
    writer.writeEndDocument();

    const QString cbsLog = WindowsPath::toLocal(m_cbsLogPath);
    m_contents.addFile(cbsLog, ReportFiles::skipForFile(cbsLog));
    const QString sessionLog = sessionLogPath();
    // Without a session log path, neither it nor the further logs are listed.
    if (!sessionLog.isEmpty()) {
        m_contents.addFile(sessionLog, ReportFiles::skipForFile(sessionLog));
        for (const QString &path : ReportFiles::furtherLogs(sessionLog))
            m_contents.addFile(path, ReportFiles::skipForFile(path));
    }
}

void ErrorController::showReportDialog()
{
    if (m_wizard && UiLevel::base(m_wizard->getUiLevel()) == UiLevel::None) {
        qDebug() << "No error report dialog at UI level none";
        return;
    }
    ErrorHandler handler(parentWidget());
    handler.setWindowTitle(m_title);
    handler.setContents(&m_contents);
    // Only Send Report accepts; Don't Send or closing the dialog returns without uploading.
    if (handler.exec() != QDialog::Accepted)
        return;
    m_archivePath = WindowsPath::join(m_reportFolder, QStringLiteral("errorReport.zip"));
    uploadReport();
}

void ErrorController::showDebugReport()
{
    setMessage(QStringLiteral("hallo!"));
    gatherReport();
    showReportDialog();
}

void ErrorController::prepareUploadFile()
{
    const QString sessionLog = sessionLogPath();
    // The report folder may be one that others can write to (a payload folder named on the
    // command line, a layout share): a link planted at the archive's name is replaced, never
    // written through.
    const QString archivePath = WindowsPath::toLocal(m_archivePath);
    QFile archive;
    QString openError;
    if (!Platform::SecureFile::openForWriting(archive, archivePath, Platform::SecureFile::WriteMode::Truncate,
                                              &openError)) {
        qWarning().noquote() << "The error report archive cannot be written:" << LogText::escaped(openError);
        // filePrepared is still emitted so that uploadReport's waiting loop quits and then finds
        // m_archiveReady false.
        m_archiveReady = false;
        emit filePrepared();
        return;
    }
    QZipWriter zip(&archive);
    zip.addFile(QStringLiteral("info.xml"), m_reportInfo.toUtf8());

    QByteArray data;
    // The session log goes in under the fixed name "wrapper.log", not its own name.
    if (!sessionLog.isEmpty() && ReportFiles::readFrom(sessionLog, ReportFiles::skipForFile(sessionLog), &data))
        zip.addFile(QStringLiteral("wrapper.log"), m_mask.apply(data));

    const QString cbsLog = WindowsPath::toLocal(m_cbsLogPath);
    for (const ErrorContents::File &file : m_contents.files()) {
        const QString path = file.first;
        // The CBS log and the session log are added under fixed names elsewhere, so they are
        // skipped here; any file whose path ends in "cbs.log", in any letter case, is skipped too.
        if (path.toLower().endsWith(QLatin1String("cbs.log")) || path == sessionLog)
            continue;
        qDebug().noquote() << "Attemping to use log file" << path;
        // A file that cannot be read is left out of the archive; the rest of the report still
        // goes.
        if (!ReportFiles::readFrom(path, ReportFiles::skipForFile(path), &data))
            continue;
        const QString name = QFileInfo(path).fileName();
        qDebug().noquote() << "open succeeded. sending as:" << name;
        zip.addFile(name, m_mask.apply(data));
    }

    if (ReportFiles::readFrom(cbsLog, ReportFiles::skipForFile(cbsLog), &data))
        zip.addFile(QStringLiteral("cbs.log"), m_mask.apply(data));

    zip.close();
    // The writer does not notice a failed write of the device (a full disk); the file does.
    m_archiveReady = zip.status() == QZipWriter::NoError && archive.error() == QFileDevice::NoError;
    if (!m_archiveReady)
        qWarning().noquote() << "The error report archive cannot be written:" << LogText::escaped(archive.errorString());
    archive.close();
    emit filePrepared();
}

bool ErrorController::isCancelled() const
{
    // Null outside uploadReport, so no wait counts as cancelled then.
    return m_progress && m_progress->wasCanceled();
}

bool ErrorController::waitForReply(QNetworkReply *reply, int timeoutMs, QEventLoop &loop)
{
    // This connection belongs to this reply and is removed afterwards; the timer and Cancel
    // connections stay for the whole upload.
    const QMetaObject::Connection finished = connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    m_timer->start(timeoutMs);
    // The loop is not entered when the reply has finished or Cancel has come, since nothing would
    // quit it again.
    if (!reply->isFinished() && !isCancelled())
        loop.exec();
    m_timer->stop();
    disconnect(finished);
    // Cancel wins even over a finished reply, so a click during the wait stops the upload.
    if (reply->isFinished() && !isCancelled())
        return true;
    // A time-out or Cancel: the request is given up, not left running behind the report.
    reply->abort();
    return false;
}

bool ErrorController::uploadReport()
{
    // The path is set here too when uploadReport is called without showReportDialog.
    if (m_archivePath.isEmpty())
        m_archivePath = WindowsPath::join(m_reportFolder, QStringLiteral("errorReport.zip"));
    const QUrl step1(m_baseAddress + QLatin1String("/installerlogs/step1"));

    // The manager uses the system's proxy for the report server, whatever the process's
    // own proxy settings are.
    auto manager = std::make_unique<QNetworkAccessManager>();
    const QList<QNetworkProxy> proxies = Platform::systemProxyForUrl(step1);
    // With no proxy listed the connection goes direct; otherwise only the first proxy is used.
    manager->setProxy(proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first());

    // The range 0 to 3 counts the steps: archive written, GET answered, POST done.
    QProgressDialog progress(tr("Preparing report..."), tr("Cancel"), 0, 3, nullptr, Qt::WindowTitleHint);
    progress.setObjectName(QStringLiteral("ErrorController::ProgressDialog::Upload"));
    progress.setWindowTitle(m_title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // With auto-close and auto-reset off, reaching 3 does not hide the dialog before the pause
    // after the POST.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // m_progress points at this stack dialog only during this call; ProgressReset clears it on
    // every return, so isCancelled never reads a destroyed dialog.
    m_progress = &progress;
    struct ProgressReset
    {
        QProgressDialog *&progress;
        ~ProgressReset() { progress = nullptr; }
    } progressReset{m_progress};
    progress.setValue(0);

    QEventLoop loop;
    // These two quits serve every wait of this call, which all share this loop.
    connect(m_timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    {
        const QMetaObject::Connection prepared = connect(this, &ErrorController::filePrepared, &loop, &QEventLoop::quit);
        // Queued with zero delay so the loop is running when filePrepared is emitted; a quit
        // before exec would be lost, and the loop would wait for Cancel.
        QTimer::singleShot(0, this, &ErrorController::prepareUploadFile);
        loop.exec();
        disconnect(prepared);
    }
    progress.setValue(1);
    if (!m_archiveReady) {
        qWarning() << "The error report could not be written";
        progress.close();
        return false;
    }

    progress.setLabelText(tr("Sending report..."));
    connect(manager.get(), &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &ErrorController::onProxyAuthenticationRequired);
    // A Cancel during the writing stops here before any request; the accepted errors are built
    // only now, so the carried certificates are read only when a report is sent.
    const bool sent = !isCancelled() && postArchive(*manager, step1, acceptedSslErrors(), loop);
    progress.close();
    return sent;
}

bool ErrorController::postArchive(QNetworkAccessManager &manager, const QUrl &step1,
                                  const QList<QSslError> &acceptedErrors, QEventLoop &loop)
{
    // Read back through its folder, never through a link planted at its name since it was
    // written: that would send another file of this machine to the report server.
    const QFileInfo archivePath(WindowsPath::toLocal(m_archivePath));
    Platform::SecureFolder reportFolder;
    QByteArray archive;
    QString readError;
    if (reportFolder.open(archivePath.absolutePath(), QString(), &readError) != Platform::SecureFolder::Walk::Opened
        || !reportFolder.readFile(archivePath.fileName(), &archive, &readError)) {
        qWarning().noquote() << "The error report archive cannot be read:" << LogText::escaped(readError);
        return false;
    }

    const QByteArray productVersion = m_wizard ? m_wizard->getProductVersion().toUtf8() : QByteArray();
    QNetworkRequest request(step1);
    // Redirects are not followed: the GET's redirect is read as the upload address, and the POST
    // is not moved anywhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader(ProductHeader, m_productAbbreviation.toUtf8());
    request.setRawHeader(ProductVersionHeader, productVersion);
    ReplyPtr step1Reply(manager.get(request));
    // Only the listed self-signed errors are ignored; any other SSL error still fails the reply.
    step1Reply->ignoreSslErrors(acceptedErrors);
    const bool answered = waitForReply(step1Reply.get(), m_timeouts.stepOne, loop);
    if (m_progress)
        m_progress->setValue(2);
    qDebug().noquote() << "Installer Log GET resulted in QNetworkReply::NetworkError=" +
                              QString::number(int(step1Reply->error()));
    if (!answered || step1Reply->error() != QNetworkReply::NoError || isCancelled())
        return false;

    const QUrl redirection = step1Reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (redirection.isEmpty()) {
        qWarning() << "The report server named no upload address";
        return false;
    }
    // A relative address is relative to the first step's; the archive goes over HTTPS only.
    const QUrl target = step1.resolved(redirection);
    if (!HttpsAddress::isAbsoluteHttps(target)) {
        qWarning().noquote() << "The report server's upload address is not an HTTPS address:"
                             << target.toDisplayString(QUrl::RemoveUserInfo);
        return false;
    }

    QNetworkRequest post(target);
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    post.setRawHeader(ProductHeader, m_productAbbreviation.toUtf8());
    post.setRawHeader(ProductVersionHeader, productVersion);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    post.setHeader(QNetworkRequest::ContentLengthHeader, archive.size());
    ReplyPtr postReply(manager.post(post, archive));
    postReply->ignoreSslErrors(acceptedErrors);
    const bool completed = waitForReply(postReply.get(), m_timeouts.post, loop);
    if (m_progress)
        m_progress->setValue(3);

    // The pause runs on the same loop; only the timer or Cancel ends it, as nothing else is
    // connected to it then.
    if (completed && m_timeouts.pauseAfterPost > 0) {
        m_timer->start(m_timeouts.pauseAfterPost);
        loop.exec();
    }

    qDebug().noquote() << "Posted error report with result QNetworkReply::NetworkError=" +
                              QString::number(int(postReply->error()));
    const int status = postReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Success needs a finished POST, no network error and a 2xx status; a 302 from the POST is not
    // followed, so it counts as a failure.
    return completed && postReply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

void ErrorController::onProxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator)
{
    // A handler is made for each request for credentials and handed, with the proxy and the
    // waiting authenticator, to the dialog parented on the controller's widget.
    const QtDownloader::ProxyHandlerPtr handler =
        QtDownloader::ProxyHandler::Create(QtDownloader::ProxyHandler::StoredOrWindowsSettings);
    QtDownloader::ProxyDialog::AskProxyCredentials(parentWidget(), handler, proxy, authenticator);
}
