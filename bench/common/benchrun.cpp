#include "bench/common/benchrun.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Bench {

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

bool parseOptions(const QStringList &arguments, Options *options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--quick")) {
            options->quick = true;
            options->runs = 1;
        } else if (argument == QLatin1String("--runs") && i + 1 < arguments.size()) {
            options->runs = std::max(1, arguments.at(++i).toInt());
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--runs N]\n", qPrintable(arguments.value(0)));
            return false;
        }
    }
    return true;
}

Sample runProcess(const QString &program, const QStringList &arguments)
{
    Sample sample;
    QTemporaryFile out;
    if (!out.open())
        return sample;
    QByteArrayList storage;
    storage.append(QFile::encodeName(program));
    for (const QString &argument : arguments)
        storage.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.handle(), STDOUT_FILENO);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return sample;
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return sample;
    sample.seconds = clock.nsecsElapsed() / 1e9;
    sample.peakKiB = usage.ru_maxrss;
    sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    out.seek(0);
    sample.output = out.readAll();
    return sample;
}

QString writeRandomFile(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 written = 0; written < size;) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 length = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), length) != length)
            return QString();
        md5.addData(block.constData(), int(length));
        written += length;
    }
    return file.flush() ? QString::fromLatin1(md5.result().toHex()) : QString();
}

QString md5OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    return md5.addData(&file) ? QString::fromLatin1(md5.result().toHex()) : QString();
}

bool alternate(const Options &options, const std::function<Sample()> &project,
               const std::function<Sample()> &baseline, Result *result, QString *error)
{
    std::vector<double> projectTimes;
    std::vector<double> baselineTimes;
    // The warm-up of each brings the data into the page cache and the programs into memory.
    for (int run = options.quick ? 1 : 0; run <= options.runs; ++run) {
        const Sample ours = project();
        if (!ours.ok) {
            *error = QStringLiteral("the project's run %1 failed: %2").arg(run).arg(QString::fromLocal8Bit(ours.output));
            return false;
        }
        const Sample theirs = baseline();
        if (!theirs.ok) {
            *error = QStringLiteral("the baseline's run %1 failed: %2").arg(run).arg(QString::fromLocal8Bit(theirs.output));
            return false;
        }
        if (run == 0)
            continue;
        projectTimes.push_back(ours.seconds);
        baselineTimes.push_back(theirs.seconds);
        result->projectPeakKiB = std::max(result->projectPeakKiB, ours.peakKiB);
    }
    result->projectSeconds = median(projectTimes);
    result->baselineSeconds = median(baselineTimes);
    return true;
}

void printLine(const QString &task, qint64 bytes, const Result &result)
{
    const double mib = bytes / 1048576.0;
    const double ours = result.projectSeconds > 0 ? mib / result.projectSeconds : 0;
    const double theirs = result.baselineSeconds > 0 ? mib / result.baselineSeconds : 0;
    std::printf("%-14s %9.1f MiB/s %9.1f MiB/s %6.2f %7.1f MiB\n", qPrintable(task), ours, theirs,
                theirs > 0 ? ours / theirs : 0, result.projectPeakKiB / 1024.0);
    std::fflush(stdout);
}

QString selfPath()
{
    return QCoreApplication::applicationFilePath();
}

} // namespace Bench
