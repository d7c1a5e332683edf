// Downloads a 256 MiB file from nginx on loopback through the download queue and
// prints its throughput next to curl's for the same file, and the peak memory of this
// process (VmHWM), which must stay a few MiB above where it started.
#include "download/hashtype.h"
#include "download/qhttpmanager.h"

#include "tests/support/nginxserver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr qint64 FileSize = 256ll * 1024 * 1024;

// A line of /proc/self/status ("VmHWM", "VmRSS") in KiB.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Writes the test file in blocks (never whole in memory); returns its MD5.
QByteArray writeTestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QByteArray();
    QCryptographicHash md5(QCryptographicHash::Md5);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qint64 written = 0; written < FileSize; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return QByteArray();
        md5.addData(block);
    }
    return md5.result();
}

double mibPerSecond(qint64 bytes, qint64 milliseconds)
{
    return milliseconds > 0 ? (bytes / 1048576.0) / (milliseconds / 1000.0) : 0.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The queue's debug log would flood the output.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}"));

    if (!NginxServer::isAvailable()) {
        out << "nginx is not installed (" << NginxServer::executablePath() << ")\n";
        return 1;
    }
    NginxServer nginx;
    QDir(nginx.rootPath()).mkpath(QStringLiteral("."));
    const QByteArray expectedMd5 = writeTestFile(nginx.rootPath() + QStringLiteral("/big.bin"));
    if (expectedMd5.isEmpty() || !nginx.start()) {
        out << "cannot prepare nginx: " << nginx.errorString() << '\n';
        return 1;
    }
    const QUrl url = nginx.url(QStringLiteral("/big.bin"));
    QTemporaryDir work;

    // curl first: it also brings the file into the page cache for both runs.
    const QString curlTarget = work.filePath(QStringLiteral("curl.bin"));
    QProcess curl;
    QElapsedTimer curlClock;
    curlClock.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), curlTarget,
                                        url.toString()});
    const bool curlOk = curl.waitForFinished(300000) && curl.exitCode() == 0;
    const qint64 curlMs = curlClock.elapsed();

    const qint64 rssBefore = statusKiB("VmRSS");
    const qint64 peakBefore = statusKiB("VmHWM");
    const QString target = work.filePath(QStringLiteral("queue.bin"));
    QtDownloader::QHttpManager queue(nullptr, nullptr);
    QtDownloader::Error result;
    QObject::connect(&queue, &QtDownloader::QHttpManager::Done, &app,
                     [&result](QtDownloader::DownloadID, const QtDownloader::Error &error) {
                         result = error;
                     });
    QObject::connect(&queue, &QtDownloader::QHttpManager::AllDone, &app, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    // No digest while timing: curl computes none either. The file is checked afterwards.
    queue.Download(url, target, QtDownloader::HashNone);
    app.exec();
    const qint64 queueMs = clock.elapsed();
    const qint64 peakAfter = statusKiB("VmHWM");

    QFile downloaded(target);
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (downloaded.open(QIODevice::ReadOnly)) {
        QByteArray block;
        while (!(block = downloaded.read(1024 * 1024)).isEmpty())
            md5.addData(block);
    }
    const bool queueOk = !result.IsError() && QFileInfo(target).size() == FileSize
        && md5.result() == expectedMd5;
    out << "file: " << FileSize / 1048576 << " MiB from nginx on " << url.authority() << '\n';
    out << QString::asprintf("Corrimand queue: %8.1f MiB/s  (%lld ms)%s\n",
                             mibPerSecond(FileSize, queueMs), queueMs,
                             queueOk ? "" : "  FAILED");
    out << QString::asprintf("curl:            %8.1f MiB/s  (%lld ms)%s\n",
                             mibPerSecond(FileSize, curlMs), curlMs, curlOk ? "" : "  FAILED");
    out << QString::asprintf("memory: VmRSS before %lld KiB, VmHWM before %lld KiB, VmHWM after "
                             "%lld KiB (peak grew by %lld KiB)\n",
                             rssBefore, peakBefore, peakAfter, peakAfter - peakBefore);
    out << "md5 " << (queueOk ? "matches" : "differs") << '\n';
    return queueOk && curlOk ? 0 : 1;
}
