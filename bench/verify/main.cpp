// Benchmark: the MD5 digest of a large file as the verification of downloaded and extracted
// packages computes it (on its worker thread), against md5sum.
#include "bench/common/benchrun.h"
#include "wizard/fileverifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr qint64 FullSize = 1024ll * 1024 * 1024;
constexpr qint64 QuickSize = 16ll * 1024 * 1024;

// The project's side, in a child process: prints the seconds and the digest.
int runChild(const QString &path)
{
    Bench::quietLog();
    FileVerifier verifier;
    QElapsedTimer clock;
    clock.start();
    const QString digest = verifier.computeMd5(path);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (digest.isEmpty())
        return 1;
    std::printf("%.6f %s\n", seconds, qPrintable(digest));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QLatin1String("--child") && arguments.size() == 3)
        return runChild(arguments.at(2));

    Bench::Options options;
    if (!Bench::parseOptions(arguments, &options))
        return 2;
    const qint64 size = options.quick ? QuickSize : FullSize;
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("package.msi"));
    const QString expected = Bench::writeRandomFile(path, size);
    if (expected.isEmpty()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    const auto project = [&]() {
        Bench::Sample sample = Bench::runProcess(Bench::selfPath(), {QStringLiteral("--child"), path});
        const QByteArray digest = Bench::readChildReport(sample);
        if (sample.ok && digest != expected.toLatin1()) {
            sample.ok = false;
            sample.output = "wrong digest: " + sample.output;
        }
        return sample;
    };
    // md5sum starts in a millisecond or two: its wall time is its work.
    const auto baseline = [&]() {
        Bench::Sample sample = Bench::runProcess(QStringLiteral("md5sum"), {path});
        if (sample.ok && !sample.output.startsWith(expected.toLatin1())) {
            sample.ok = false;
            sample.output = "wrong digest: " + sample.output;
        }
        return sample;
    };

    return Bench::measureThroughput(options, QStringLiteral("verify-md5"), size, project, baseline);
}
