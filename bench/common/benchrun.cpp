/*
 * Runs benchmark child processes and measures them. spawn starts a program found through PATH,
 * with its output captured in a temporary file or discarded. runProcess waits for it with wait4,
 * which gives the wall time, processor time and peak memory of that one child. alternate runs
 * project and baseline in turns, after an optional warm-up round, and keeps the medians of the
 * timed runs; measureThroughput and compare drive it, and printLine or printResult print the line.
 * setProgramFolders changes this process's environment, which every later spawn passes on to its
 * children.
 */
#include "bench/common/benchrun.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment handed to posix_spawnp, so children see the variables set with qputenv.
extern char **environ;

namespace Bench {

bool parseOptions(const QStringList &arguments, Options *options, bool offersKeep)
{
    // Starts at 1 to skip the program name. Options are read in order: "--runs 3 --quick" ends
    // with one run, while "--quick --runs 3" keeps quick mode with three runs.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--quick")) {
            options->quick = true;
            options->runs = 1;
        } else if (argument == QLatin1String("--runs") && i + 1 < arguments.size()) {
            // A number below 1 or text that is not a number ("0", "abc") gives one run. "--runs"
            // as the last argument falls through to the usage message.
            options->runs = std::max(1, arguments.at(++i).toInt());
        } else if (offersKeep && argument == QLatin1String("--keep")) {
            options->keep = true;
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--runs N]%s\n", qPrintable(arguments.value(0)),
                         offersKeep ? " [--keep]" : "");
            return false;
        }
    }
    return true;
}

void fail(const QString &text)
{
    // Does not return: std::exit ends the process with 1.
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    std::exit(1);
}

namespace {

// Starts program (looked up in PATH) with arguments: its standard output into captureFd, or
// both outputs to /dev/null when that is -1. The clock starts right before the process.
// The process id, or -1 when it did not start.
pid_t spawn(const QString &program, const QStringList &arguments, int captureFd, QElapsedTimer &clock)
{
    // The encoded bytes stay in storage for as long as argv points into them, which covers the
    // posix_spawnp call.
    QByteArrayList storage;
    storage.append(QFile::encodeName(program));
    for (const QString &argument : arguments)
        storage.append(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureFd >= 0) {
        // The child's stdout shares the file offset with the parent's descriptor, while standard
        // error stays the benchmark's own.
        posix_spawn_file_actions_adddup2(&actions, captureFd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Started just before the spawn, so the wall time includes process creation.
    clock.start();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // Destroyed whether or not the spawn succeeded. posix_spawnp returns an error number instead
    // of setting errno, hence the comparison with 0.
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

} // namespace

qint64 startProcess(const QString &program, const QStringList &arguments, QElapsedTimer &clock)
{
    return spawn(program, arguments, -1, clock);
}

Sample runProcess(const QString &program, const QStringList &arguments, ChildOutput output)
{
    Sample sample;
    QTemporaryFile out;
    // If the temporary file for the output cannot be opened, nothing runs and the sample stays not
    // ok.
    if (output == ChildOutput::Capture && !out.open())
        return sample;
    QElapsedTimer clock;
    const pid_t pid = spawn(program, arguments, output == ChildOutput::Capture ? out.handle() : -1, clock);
    if (pid < 0)
        return sample;
    int status = 0;
    struct rusage usage = {};
    pid_t waited;
    // Retried while a signal interrupts the wait. Any other failure leaves waited unequal to pid.
    while ((waited = wait4(pid, &status, 0, &usage)) == -1 && errno == EINTR) {
    }
    if (waited != pid)
        return sample;
    sample.seconds = clock.nsecsElapsed() / 1e9;
    // User plus system time. Example: user 1 s 200000 µs and system 0 s 300000 µs give 1 + 0.5 =
    // 1.5 seconds.
    sample.processorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                              + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    sample.peakKiB = usage.ru_maxrss;
    // A child ended by a signal gets -1. Only exit code 0 makes the sample ok.
    sample.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    sample.ok = sample.exitStatus == 0;
    if (output == ChildOutput::Capture) {
        // The child wrote through the shared file offset, which now points at the end, so reading
        // starts again from 0.
        out.seek(0);
        sample.output = out.readAll();
    }
    return sample;
}

QByteArray readChildReport(Sample &sample)
{
    if (!sample.ok)
        return QByteArray();
    // Example: the output 1.25, a space and a digest splits into two fields; seconds becomes 1.25,
    // replacing the wall time, and the digest is returned. A third word, or two spaces in a row,
    // gives more than two fields and fails the run with the output quoted.
    const QList<QByteArray> fields = sample.output.trimmed().split(' ');
    if (fields.size() != 2) {
        sample.ok = false;
        sample.output = "no report line: " + sample.output;
        return QByteArray();
    }
    sample.seconds = fields.at(0).toDouble();
    return fields.at(1);
}

QString writeRandomFile(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    // One 1 MiB block is refilled for each write, so memory stays at one block whatever the size.
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 written = 0; written < size;) {
        // The same seed gives the same bytes. Example: 2.5 MiB is written as 1 MiB, 1 MiB and 0.5
        // MiB, the last write taking only the block's first half. The digest covers exactly the
        // bytes written.
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 length = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), length) != length)
            return QString();
        md5.addData(block.constData(), int(length));
        written += length;
    }
    // Also empty when the flush fails, so a failed write never yields a digest.
    return file.flush() ? QString::fromLatin1(md5.result().toHex()) : QString();
}

QString md5OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Reads the file through the device. The result is empty when reading fails.
    return md5.addData(&file) ? QString::fromLatin1(md5.result().toHex()) : QString();
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    // Sorts its own copy, since the vector is taken by value. Example: 3, 1, 2 gives 2, and 4, 1,
    // 3, 2 sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

Result alternate(int runs, bool warmUp, const std::function<Sample()> &project,
                 const std::function<Sample()> &baseline)
{
    Result result;
    QVector<double> projectTimes;
    QVector<double> baselineTimes;
    // The warm-up of each brings the data into the page cache and the programs into memory.
    for (int round = warmUp ? 0 : 1; round <= runs; ++round) {
        // Within each round the project always runs before the baseline.
        for (const bool isProject : {true, false}) {
            const Sample sample = isProject ? project() : baseline();
            // The first failing run ends the alternation. Its side, round and sample are kept for
            // the message.
            if (!sample.ok) {
                result.failed = true;
                result.projectFailed = isProject;
                result.failedRound = round;
                result.failedSample = sample;
                return result;
            }
            if (round == 0)
                continue;
            if (isProject) {
                projectTimes.append(sample.seconds);
                // Peak memory is taken only from the project's timed runs.
                result.projectPeakKiB = std::max(result.projectPeakKiB, sample.peakKiB);
            } else {
                baselineTimes.append(sample.seconds);
            }
        }
    }
    result.projectSeconds = median(projectTimes);
    result.baselineSeconds = median(baselineTimes);
    return result;
}

int measureThroughput(const Options &options, const QString &task, qint64 bytes,
                      const std::function<Sample()> &project, const std::function<Sample()> &baseline)
{
    // Quick mode skips the warm-up.
    const Result result = alternate(options.runs, !options.quick, project, baseline);
    if (result.failed) {
        std::fprintf(stderr, "the %s's run %d failed: %s\n", result.projectFailed ? "project" : "baseline",
                     result.failedRound, qPrintable(QString::fromLocal8Bit(result.failedSample.output)));
        return 1;
    }
    printLine(task, bytes, result);
    return 0;
}

Result compare(const QString &task, const QStringList &project, const QStringList &baseline, int runs,
               const std::function<void(bool project)> &prepare)
{
    // Each side becomes a closure that runs prepare outside the timing and then runs the command
    // with its output discarded. The command list is copied. prepare is held by reference, which
    // stays valid because alternate runs inside this call.
    const auto side = [&prepare](bool isProject, const QStringList &command) {
        return [&prepare, isProject, command]() {
            prepare(isProject);
            return runProcess(command.first(), command.mid(1), ChildOutput::Discard);
        };
    };
    Result result = alternate(runs, true, side(true, project), side(false, baseline));
    result.task = task;
    if (result.failed) {
        // Example: a baseline that exits with 2 is reported as its command line joined by spaces,
        // followed by "exited with 2". A command that did not start shows -1.
        result.failure = QStringLiteral("%1 exited with %2")
                             .arg((result.projectFailed ? project : baseline).join(QLatin1Char(' ')))
                             .arg(result.failedSample.exitStatus);
    }
    return result;
}

void printLine(const QString &task, qint64 bytes, const Result &result)
{
    // Example: 100 MiB handled in a project median of 0.5 s and a baseline median of 1 s prints
    // 200.0 and 100.0 MiB/s with a ratio of 2.00. A zero time prints 0 instead of dividing.
    const double mib = bytes / 1048576.0;
    const double ours = result.projectSeconds > 0 ? mib / result.projectSeconds : 0;
    const double theirs = result.baselineSeconds > 0 ? mib / result.baselineSeconds : 0;
    std::printf("%-14s %9.1f MiB/s %9.1f MiB/s %6.2f %7.1f MiB\n", qPrintable(task), ours, theirs,
                theirs > 0 ? ours / theirs : 0, result.projectPeakKiB / 1024.0);
    std::fflush(stdout);
}

void printHeader()
{
    std::printf("%-22s %10s %10s %7s %10s\n", "task", "project", "baseline", "ratio", "peak-RSS");
    std::fflush(stdout);
}

void printResult(const Result &result)
{
    if (result.failed) {
        std::printf("%-22s FAILED: %s\n", qPrintable(result.task), qPrintable(result.failure));
    } else {
        // Example: a project time of 2 s and a baseline time of 3 s give 1.50. A project median of
        // 0 prints 0.
        const double ratio = result.projectSeconds > 0 ? result.baselineSeconds / result.projectSeconds : 0;
        std::printf("%-22s %9.3fs %9.3fs %7.2f %7.1fMiB\n", qPrintable(result.task), result.projectSeconds,
                    result.baselineSeconds, ratio, double(result.projectPeakKiB) / 1024.0);
    }
    std::fflush(stdout);
}

QString selfPath()
{
    return QCoreApplication::applicationFilePath();
}

QString siblingProgram(const QString &name)
{
    // fail does not return, so a missing or non-executable program ends the benchmark here.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (!QFileInfo(path).isExecutable())
        fail(QStringLiteral("%1 is not built").arg(path));
    return path;
}

void quietLog()
{
    // Only warning and critical messages keep their text; this pattern gives all other kinds none.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}"));
}

void setProgramFolders(const QString &temp, const QString &machine)
{
    // Set in this process's environment, so every child spawned afterwards inherits them. The
    // offscreen platform lets the program run without a display.
    qputenv("TMPDIR", temp.toLocal8Bit());
    qputenv("CORRIMAND_MACHINE", machine.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void removeTree(const QString &path)
{
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder is removed as a link and its target is left
    // alone. A dangling link does not exist, hence the separate isSymLink check.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

} // namespace Bench
