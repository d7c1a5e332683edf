// Runs a command as a child process and measures it: wall time from the start to its end
// and its peak resident memory (from wait4, so each run is measured on its own). The
// benchmarks run the project and the baseline alternately through it and print one
// line per task.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Bench {

struct Measurement
{
    double seconds = 0;
    qint64 peakKiB = 0;
    int exitStatus = -1; // the exit code, or -1 when the child did not exit normally
};

// Runs `command` (program and arguments; the program is looked up in PATH) with its
// standard output and error sent to /dev/null.
Measurement run(const QStringList &command);

// The median of the values (the mean of the middle two for an even count).
double median(QVector<double> values);

struct TaskResult
{
    QString task;
    double project = 0;  // median seconds
    double baseline = 0; // median seconds
    qint64 projectPeakKiB = 0;
    bool failed = false;
    QString failure;
};

// One warm-up run of each, then `runs` runs of the project and the baseline in turn.
// `prepare` runs before every single run, outside the timing, told whether the project
// runs next (it removes the output of that run's previous turn). A run that exits with
// another code than 0 fails the task.
TaskResult compare(const QString &task, const QStringList &project, const QStringList &baseline, int runs,
                   const std::function<void(bool project)> &prepare);

// "task  project  baseline  ratio  peak-RSS": seconds, the baseline's time over the
// project's (a throughput ratio: 1 is as fast as the baseline), MiB.
void printHeader();
void printResult(const TaskResult &result);

// Removes a folder or file tree if it exists.
void removeTree(const QString &path);

} // namespace Bench
