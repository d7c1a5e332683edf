// The error report of a failed installation: gathers a few facts about the program and the
// system and the run's logs, lets the user look at them and decide, packs them into
// "errorReport.zip" and uploads it to the maker's report server in two steps (a GET that
// names the upload address, then a POST of the archive).
//
// Nothing of the report leaves the program unmasked: the values of secret-named properties
// and fields are replaced in the message and in every file. The server is reached over
// HTTPS only; its own self-signed certificates are accepted by exact match, nothing else.
#pragma once

#include "app/errorcontents.h"
#include "app/secretmask.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include <optional>

class CCorrimand;
class QAuthenticator;
class QEventLoop;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QProgressDialog;
class QTimer;

class ErrorController : public QObject
{
    Q_OBJECT

public:
    // Waits of the upload, in milliseconds.
    struct Timeouts
    {
        int stepOne = 15000;        // the GET that names the upload address
        int post = 60000;           // the POST of the archive
        int pauseAfterPost = 1000;  // lets the server's answer settle before the dialog closes
    };

    ErrorController(const QString &productAbbreviation, const QString &title, const QString &reportFolder,
                    CCorrimand *wizard, QObject *parent = nullptr);
    ~ErrorController() override;

    // The failure to report, in English.
    void setMessage(const QString &message) { m_message = message; }
    // Builds the report afresh: "info.xml" and the contents (facts and files).
    void gatherReport();
    // Asks the user; on "Send Report" uploads. Never shows anything at UI level none.
    void showReportDialog();
    // "--debug-error-report": a report with a fixed message, gathered and shown at start.
    void showDebugReport();
    // Uploads the report; true when the server took the archive (a POST completed without
    // error).
    bool uploadReport();

    // "https://<report server>" without a trailing slash; tests point it at a local server.
    void setBaseAddress(const QString &baseAddress) { m_baseAddress = baseAddress; }
    QString baseAddress() const { return m_baseAddress; }
    // The report server's self-signed certificates; by default the two the program carries.
    void setServerCertificates(const QList<QSslCertificate> &certificates);
    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }

    QString reportInfo() const { return m_reportInfo; }
    QString cbsLogPath() const { return m_cbsLogPath; }
    bool isArchiveReady() const { return m_archiveReady; }
    ErrorContents *contents() { return &m_contents; }

    // The certificates the program carries for the report server.
    static QList<QSslCertificate> builtInServerCertificates();

signals:
    void filePrepared();

public slots:
    // Writes the archive and emits filePrepared.
    void prepareUploadFile();
    void onProxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);

private:
    QWidget *parentWidget() const;
    QString sessionLogPath() const;
    // Waits for the reply, the time-out or Cancel; a reply that did not finish is aborted.
    bool waitForReply(QNetworkReply *reply, int timeoutMs, QEventLoop &loop);
    bool isCancelled() const;
    // The SSL errors the upload's replies ignore: the server certificates' self-signed error.
    QList<QSslError> acceptedSslErrors() const;
    bool postArchive(QNetworkAccessManager &manager, const QUrl &target, const QList<QSslError> &acceptedErrors,
                     QEventLoop &loop);

    QString m_productAbbreviation;
    QString m_title;
    QString m_message;
    QString m_reportInfo;
    QString m_cbsLogPath;
    QString m_reportFolder;
    QString m_archivePath;
    ErrorContents m_contents;
    QProgressDialog *m_progress = nullptr;
    bool m_archiveReady = false;
    QTimer *m_timer;
    CCorrimand *m_wizard;

    QString m_baseAddress;
    // Set by setServerCertificates; otherwise the program's own, read when a report is sent.
    std::optional<QList<QSslCertificate>> m_serverCertificates;
    Timeouts m_timeouts;
    SecretMask m_mask;
};
