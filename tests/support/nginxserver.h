// A real nginx for conformance tests: serves a temporary folder on a free loopback
// port, with its configuration, logs, pid and temporary files in a temporary prefix.
// The process runs in the foreground as a single process and is stopped (and waited
// for) on destruction.
//
//     if (!NginxServer::isAvailable())
//         QSKIP("nginx is not installed");
//     NginxServer nginx;
//     nginx.writeFile("dir/a.bin", data);
//     QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
//     QUrl url = nginx.url("/dir/a.bin");
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class NginxServer
{
public:
    static QString executablePath();   // /usr/sbin/nginx
    static bool isAvailable();

    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer &) = delete;
    NginxServer &operator=(const NginxServer &) = delete;

    // The folder served at "/". Files may be added before or after start().
    QString rootPath() const;
    // Writes a file below the root, creating its folders; false on failure.
    bool writeFile(const QString &relativePath, const QByteArray &contents);

    // Starts nginx on 127.0.0.1 at a free port and waits until it accepts
    // connections (a few seconds at most). False with errorString() on failure.
    bool start();
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    QUrl url(const QString &path = QStringLiteral("/")) const;
    // nginx's error log, for failure messages.
    QByteArray errorLog() const;

private:
    bool startOnPort(quint16 port);
    QString writeConfiguration(quint16 port);

    QTemporaryDir m_prefix;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
