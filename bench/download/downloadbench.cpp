/*
 * Benchmarks one large download from a local nginx server, either as the measuring parent or as
 * the child that runs the download queue. The parent fills nginx's root with a random file, then
 * gives measureThroughput two lambdas. The project lambda reruns this program with "--child" so
 * each download runs in a process of its own; the baseline lambda runs curl. Each lambda checks
 * the file it produced before its sample counts.
 */
#include "bench/download/downloadbench.h"

#include "bench/common/benchrun.h"
#include "download/hashtype.h"
#include "download/qhttpmanager.h"

#include "tests/support/nginxserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace DownloadBench {

namespace {

// 256 MiB per download, or 8 MiB under --quick.
constexpr qint64 FullSize = 256ll * 1024 * 1024;
constexpr qint64 QuickSize = 8ll * 1024 * 1024;

// Clears the target and the ".part" and ".st" files beside it, so nothing from an earlier run
// stays there.
void removeDownload(const QString &target)
{
    for (const char *suffix : {"", ".part", ".st"})
        QFile::remove(target + QLatin1String(suffix));
}

// The project's side, in a child process: one download through the queue. Prints the
// seconds from the call to the end of the queue, and the digest the download reported.
int runChild(const QUrl &url, const QString &target, int hashType)
{
    // The queue's debug log would dominate the measurement of a fast local transfer.
    Bench::quietLog();
    removeDownload(target);
    QtDownloader::QHttpManager queue(nullptr, nullptr);
    QtDownloader::Error result;
    // Only one download is queued, so the last Done holds its error; AllDone ends exec() below.
    QObject::connect(&queue, &QtDownloader::QHttpManager::Done, qApp,
                     [&result](QtDownloader::DownloadID, const QtDownloader::Error &error) { result = error; });
    QObject::connect(&queue, &QtDownloader::QHttpManager::AllDone, qApp, &QCoreApplication::quit);
    QElapsedTimer clock;
    // The clock starts after the queue is built, so process start and setup are left out, as in
    // curl's own figure.
    clock.start();
    queue.Download(url, target, hashType);
    QCoreApplication::exec();
    // Nanoseconds to seconds, e.g. 2,500,000,000 gives 2.5.
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (result.IsError()) {
        std::printf("download failed: %s\n", qPrintable(result.Text()));
        return 1;
    }
    // One line: the seconds, then the digest in hex, or "-" when none was reported. The parent
    // reads this report.
    std::printf("%.6f %s\n", seconds, result.Data().isEmpty() ? "-" : result.Data().toHex().constData());
    return 0;
}

} // namespace

int run(int argc, char *argv[], bool withDigest)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Exactly five arguments (program, "--child", URL, target, hash type); anything else is
    // treated as the parent's options.
    if (arguments.value(1) == QLatin1String("--child") && arguments.size() == 5)
        return runChild(QUrl(arguments.at(2)), arguments.at(3), arguments.at(4).toInt());

    Bench::Options options;
    if (!Bench::parseOptions(arguments, &options))
        return 2;
    if (!NginxServer::isAvailable()) {
        std::fprintf(stderr, "nginx is not installed (%s)\n", qPrintable(NginxServer::executablePath()));
        return Bench::SkipExitCode;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        std::fprintf(stderr, "curl is not installed\n");
        return Bench::SkipExitCode;
    }
    const qint64 size = options.quick ? QuickSize : FullSize;
    NginxServer nginx;
    QDir(nginx.rootPath()).mkpath(QStringLiteral("."));
    const QString expected = Bench::writeRandomFile(nginx.rootPath() + QStringLiteral("/big.bin"), size);
    // writeRandomFile returns the file's digest; an empty one means the file could not be written.
    if (expected.isEmpty() || !nginx.start()) {
        std::fprintf(stderr, "cannot prepare nginx: %s\n", qPrintable(nginx.errorString()));
        return 1;
    }
    const QString url = nginx.url(QStringLiteral("/big.bin")).toString();
    QTemporaryDir work;
    const QString ourTarget = work.filePath(QStringLiteral("queue.bin"));
    const QString theirTarget = work.filePath(QStringLiteral("curl.bin"));

    const auto project = [&]() {
        Bench::Sample sample = Bench::runProcess(Bench::selfPath(),
            {QStringLiteral("--child"), url, ourTarget,
             QString::number(withDigest ? QtDownloader::HashMd5 : QtDownloader::HashNone)});
        const QByteArray digest = Bench::readChildReport(sample);
        if (sample.ok) {
            // The reported digest is checked only when one was asked for, but the saved file's MD5
            // is always compared.
            const bool digestOk = !withDigest || digest == expected.toLatin1();
            if (!digestOk || Bench::md5OfFile(ourTarget) != expected) {
                sample.ok = false;
                sample.output = "wrong digest or content: " + sample.output;
            }
        }
        return sample;
    };
    const auto baseline = [&]() {
        QFile::remove(theirTarget);
        Bench::Sample sample;
        if (withDigest) {
            // What a user would type to keep the file and see its digest in one go.
            sample = Bench::runProcess(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("curl -sS \"$1\" | tee \"$2\" | md5sum"), QStringLiteral("sh"),
                 url, theirTarget});
            // md5sum prints the digest followed by the input's name, so only the start of its
            // output is compared.
            if (sample.ok && !sample.output.startsWith(expected.toLatin1())) {
                sample.ok = false;
                sample.output = "wrong digest: " + sample.output;
            }
        } else {
            // curl's own figure, like the project's, leaves out the start of the process.
            sample = Bench::runProcess(QStringLiteral("curl"),
                {QStringLiteral("-sS"), QStringLiteral("-o"), theirTarget, QStringLiteral("-w"),
                 QStringLiteral("%{time_total}"), url});
            // curl's -w "%{time_total}" output replaces the sample's own seconds.
            if (sample.ok)
                sample.seconds = sample.output.trimmed().toDouble();
        }
        // Both baseline forms must leave a file of the full size; a shorter one fails the sample.
        if (sample.ok && QFileInfo(theirTarget).size() != size) {
            sample.ok = false;
            sample.output = "short file";
        }
        return sample;
    };

    return Bench::measureThroughput(options, withDigest ? QStringLiteral("download+md5") : QStringLiteral("download"), size, project, baseline);
}

} // namespace DownloadBench
