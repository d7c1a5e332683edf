/*
 * Runs commands with both outputs discarded and measures each run's wall time, peak memory and
 * exit status with wait4. compare alternates project and baseline, always after one warm-up round,
 * calls prepare before every run and keeps the medians. printHeader and printResult print the
 * result table.
 */
#include "bench/common/benchrunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace Bench {

// The first element of command is the program, found through PATH. The encoded arguments stay in
// encoded for as long as argv points into them.
Measurement run(const QStringList &command)
{
    Measurement result;
    QVector<QByteArray> encoded;
    for (const QString &argument : command)
        encoded.append(QFile::encodeName(argument));
    QVector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.append(argument.data());
    argv.append(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    QElapsedTimer timer;
    // Started just before the spawn, so the time includes process creation.
    timer.start();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv.first(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns the measurement as first built, with no time taken.
    if (spawned != 0)
        return result;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) == -1 && errno == EINTR) {
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    result.peakKiB = usage.ru_maxrss;
    // A child ended by a signal gets -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    // Sorts its own copy. Example: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. An empty list
    // gives 0.
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

TaskResult compare(const QString &task, const QStringList &project, const QStringList &baseline, int runs,
                   const std::function<void(bool project)> &prepare)
{
    TaskResult result;
    result.task = task;
    QVector<double> projectTimes;
    QVector<double> baselineTimes;
    // Round 0 is always run: it must exit with 0, but its times are not kept. Example: runs 5
    // gives 12 runs, 10 of them timed.
    for (int round = 0; round <= runs; ++round) {
        for (const bool isProject : {true, false}) {
            // prepare finishes before run starts its timer, so its work is not measured.
            prepare(isProject);
            const Measurement measured = run(isProject ? project : baseline);
            // Any exit status other than 0 ends the comparison at once, with the failing command
            // line and its status in the message.
            if (measured.exitStatus != 0) {
                result.failed = true;
                result.failure = QStringLiteral("%1 exited with %2").arg((isProject ? project : baseline).join(QLatin1Char(' '))).arg(measured.exitStatus);
                return result;
            }
            if (round == 0)
                continue; // the warm-up
            if (isProject) {
                projectTimes.append(measured.seconds);
                result.projectPeakKiB = qMax(result.projectPeakKiB, measured.peakKiB);
            } else {
                baselineTimes.append(measured.seconds);
            }
        }
    }
    result.project = median(projectTimes);
    result.baseline = median(baselineTimes);
    return result;
}

void printHeader()
{
    std::printf("%-22s %10s %10s %7s %10s\n", "task", "project", "baseline", "ratio", "peak-RSS");
    std::fflush(stdout);
}

void printResult(const TaskResult &result)
{
    if (result.failed) {
        std::printf("%-22s FAILED: %s\n", qPrintable(result.task), qPrintable(result.failure));
    } else {
        // Example: a project time of 2 s and a baseline time of 3 s give a ratio of 1.50. A zero
        // project time prints 0.
        const double ratio = result.project > 0 ? result.baseline / result.project : 0;
        std::printf("%-22s %9.3fs %9.3fs %7.2f %7.1fMiB\n", qPrintable(result.task), result.project, result.baseline,
                    ratio, double(result.projectPeakKiB) / 1024.0);
    }
    std::fflush(stdout);
}

void removeTree(const QString &path)
{
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder is removed as a link and its target is left
    // alone. A dangling link does not exist, hence the isSymLink test.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

} // namespace Bench
