/*
 * Runs a private nginx for a test. The constructor makes a temporary prefix with www, logs and
 * temp folders. start() writes a configuration for a freshly probed loopback port, launches nginx
 * in the foreground, and polls until a TCP connection succeeds. stop() terminates the process and
 * clears the port. isRunning needs both a running process and a nonzero port, so a process that
 * started but never accepted a connection does not count.
 */
#include "tests/support/nginxserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A port the OS hands out now; nginx binds it a moment later, so start() retries when
// another process took it in between.
quint16 freePort()
{
    // Port 0 lets the OS choose. The probe closes when it leaves scope, which frees the port for
    // nginx. The result is 0 when listening fails, and start() skips that attempt.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

constexpr int StartAttempts = 5;
constexpr int StartTimeoutMs = 5000;

} // namespace

QString NginxServer::executablePath()
{
    return QStringLiteral("/usr/sbin/nginx");
}

bool NginxServer::isAvailable()
{
    const QFileInfo info(executablePath());
    return info.isFile() && info.isExecutable();
}

NginxServer::NginxServer()
    : m_prefix(QDir::tempPath() + QStringLiteral("/corrimand-nginx-XXXXXX"))
{
    // If the temporary folder could not be made, no folders are created and start() reports the
    // folder's error.
    if (m_prefix.isValid()) {
        QDir prefix(m_prefix.path());
        for (const QString &folder : {QStringLiteral("www"), QStringLiteral("logs"), QStringLiteral("temp")})
            prefix.mkpath(folder);
    }
}

NginxServer::~NginxServer()
{
    stop();
}

QString NginxServer::rootPath() const
{
    return m_prefix.path() + QStringLiteral("/www");
}

bool NginxServer::writeFile(const QString &relativePath, const QByteArray &contents)
{
    const QString path = rootPath() + QLatin1Char('/') + relativePath;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

bool NginxServer::start()
{
    // Calling start again while running keeps the current port.
    if (isRunning())
        return true;
    if (!isAvailable()) {
        m_error = QStringLiteral("%1 is not installed").arg(executablePath());
        return false;
    }
    if (!m_prefix.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder: %1").arg(m_prefix.errorString());
        return false;
    }
    // Each failed startOnPort leaves its reason in m_error, so after five failures the last reason
    // is the one reported.
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        const quint16 port = freePort();
        if (port != 0 && startOnPort(port))
            return true;
    }
    return false;
}

bool NginxServer::startOnPort(quint16 port)
{
    const QString config = writeConfiguration(port);
    if (config.isEmpty())
        return false;
    const QString prefix = m_prefix.path() + QLatin1Char('/');
    // Merging both channels means one readAll after an exit shows everything nginx printed.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -p takes the prefix with its trailing slash, -c the written configuration, and -e the error
    // log inside the prefix that errorLog() reads.
    m_process.start(executablePath(), {QStringLiteral("-p"), prefix, QStringLiteral("-c"), config,
                                       QStringLiteral("-e"), prefix + QStringLiteral("logs/error.log")});
    if (!m_process.waitForStarted(StartTimeoutMs)) {
        m_error = QStringLiteral("nginx did not start: %1").arg(m_process.errorString());
        return false;
    }

    // Ready when it accepts a connection; a bind failure ends the process instead.
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        // An early exit, such as failing to bind a port taken in between, returns false so that
        // start() probes another port.
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("nginx ended: %1 %2")
                          .arg(QString::fromLocal8Bit(m_process.readAll()), QString::fromLocal8Bit(errorLog()));
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        // Each round waits up to 200 ms for a connection and then up to 50 ms on the process, so
        // an exit is noticed within about a quarter second.
        if (probe.waitForConnected(200)) {
            probe.disconnectFromHost();
            m_port = port;
            return true;
        }
        m_process.waitForFinished(50);
    }
    m_error = QStringLiteral("nginx does not accept connections on port %1").arg(port);
    // The process never answered, so stop() ends it and clears m_port before the failure is
    // returned.
    stop();
    return false;
}

QString NginxServer::writeConfiguration(quint16 port)
{
    const QString prefix = m_prefix.path();
    const QString temp = prefix + QStringLiteral("/temp");
    // Runs as a single foreground process that QProcess itself owns. The pid, logs and every
    // temporary path point into the prefix. %1 is the prefix, %2 its temp folder and %3 the port.
    const QString text = QStringLiteral(
        "daemon off;\n"
        "master_process off;\n"
        "worker_processes 1;\n"
        "pid %1/logs/nginx.pid;\n"
        "error_log %1/logs/error.log warn;\n"
        "events { worker_connections 64; }\n"
        "http {\n"
        "    access_log %1/logs/access.log;\n"
        "    client_body_temp_path %2/body;\n"
        "    proxy_temp_path %2/proxy;\n"
        "    fastcgi_temp_path %2/fastcgi;\n"
        "    uwsgi_temp_path %2/uwsgi;\n"
        "    scgi_temp_path %2/scgi;\n"
        "    default_type application/octet-stream;\n"
        "    sendfile on;\n"
        "    server {\n"
        "        listen 127.0.0.1:%3;\n"
        "        server_name localhost;\n"
        "        root %1/www;\n"
        "    }\n"
        "}\n").arg(prefix, temp, QString::number(port));
    const QString path = prefix + QStringLiteral("/nginx.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(path);
        return QString();
    }
    return path;
}

void NginxServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // terminate asks the process to end; kill follows only if it has not exited within five
        // seconds.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The port is cleared even when nothing was running, so isRunning is false and port() is 0
    // after any stop.
    m_port = 0;
}

bool NginxServer::isRunning() const
{
    return m_process.state() == QProcess::Running && m_port != 0;
}

QUrl NginxServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(path);
    return url;
}

QByteArray NginxServer::errorLog() const
{
    // Empty when the log cannot be opened, for example when nginx ended before writing it.
    QFile file(m_prefix.path() + QStringLiteral("/logs/error.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
