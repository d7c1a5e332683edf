// What the benchmarks share: test data made in blocks, one timed run of a child process
// with its peak memory (from wait4, so each run is measured on its own), the alternation
// of project and baseline after a warm-up, and the result line
//     task  project  baseline  ratio  peak-RSS
// with both figures as throughput (MiB/s) or as seconds, the medians of the runs.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Bench {

// The exit code by which CTest counts a quick run as skipped (nginx missing).
constexpr int SkipExitCode = 77;

struct Options
{
    bool quick = false; // small data, one run each: only proves that the benchmark still works
    int runs = 5;       // timed runs of each side, after one warm-up of each
    bool keep = false;  // the data stays in place after the run
};
// Reads "--quick", "--runs N" and, where the benchmark offers it, "--keep" into options
// (which hold the benchmark's defaults); false (with a message on stderr) on anything else.
bool parseOptions(const QStringList &arguments, Options *options, bool offersKeep = false);

// Prints "<benchmark>: text" on stderr and ends the benchmark with 1.
[[noreturn]] void fail(const QString &text);

// One run of one side.
struct Sample
{
    bool ok = false;
    int exitStatus = -1;    // the exit code, or -1 when the child did not start or exit normally
    double seconds = 0;     // the time the side reports for its own work, else the wall time
    qint64 peakKiB = 0;     // peak resident memory of the child (and the children it waited for)
    double processorSeconds = 0; // user and system time of the child (and the children it waited for)
    QByteArray output;      // what the child wrote to its standard output, when captured
};

enum class ChildOutput {
    Capture, // standard output into Sample::output, standard error left to the benchmark's
    Discard, // both to /dev/null
};

// Runs program (looked up in PATH) with arguments and waits for it. The wall time counts
// from the start to the exit of the process; ok when it exits with 0.
Sample runProcess(const QString &program, const QStringList &arguments,
                  ChildOutput output = ChildOutput::Capture);

// The report line "seconds digest" a project's child prints: takes the seconds into the
// sample and returns the digest field. A run without such a line is not ok.
QByteArray readChildReport(Sample &sample);

// Starts program (looked up in PATH) with arguments, its outputs discarded, and returns
// without waiting: the process id, or -1 when it did not start. clock starts right before
// the process does.
qint64 startProcess(const QString &program, const QStringList &arguments, QElapsedTimer &clock);

// Writes size pseudo-random bytes to path in blocks (never whole in memory); returns the
// MD5 digest in lower-case hexadecimal, empty on failure.
QString writeRandomFile(const QString &path, qint64 size, quint32 seed = 7);
// The MD5 digest of a file in lower-case hexadecimal; empty when it cannot be read.
QString md5OfFile(const QString &path);

// The median of the values (the mean of the middle two for an even count).
double median(QVector<double> values);

struct Result
{
    QString task;
    double projectSeconds = 0; // medians
    double baselineSeconds = 0;
    qint64 projectPeakKiB = 0; // the highest of the project's timed runs

    bool failed = false;       // a run failed; the alternation stopped there
    bool projectFailed = false; // which side it was
    int failedRound = 0;       // 0 is the warm-up
    Sample failedSample;
    QString failure;           // set by the callers that describe it
};

// One warm-up round (unless warmUp is false), then `runs` timed rounds, each running the
// project and then the baseline; each returns a sample. Stops at the first run that is not ok.
Result alternate(int runs, bool warmUp, const std::function<Sample()> &project,
                 const std::function<Sample()> &baseline);
// Alternates the sides as the options say (no warm-up in the quick mode) and prints the
// result line for bytes handled per run, or on stderr which run failed. Returns the exit
// code: 0, or 1 when a run failed.
int measureThroughput(const Options &options, const QString &task, qint64 bytes,
                      const std::function<Sample()> &project, const std::function<Sample()> &baseline);

// Alternates two commands (program and arguments, output discarded) after a warm-up.
// `prepare` runs before every single run, outside the timing, told whether the project
// runs next (it removes the output of that run's previous turn). A run that exits with
// another code than 0 fails the task.
Result compare(const QString &task, const QStringList &project, const QStringList &baseline, int runs,
               const std::function<void(bool project)> &prepare);

// Prints the result line for bytes handled per run, as throughputs.
void printLine(const QString &task, qint64 bytes, const Result &result);
// The header and the result line in seconds; the ratio is the baseline's time over the
// project's (a throughput ratio: 1 is as fast as the baseline). A failed task prints
// its failure.
void printHeader();
void printResult(const Result &result);

// This program's own path, to run itself as the project's child.
QString selfPath();
// The path of a program built beside this one; fails the benchmark when it is not there.
QString siblingProgram(const QString &name);
// Keeps the child's debug log out of its measurement: only warnings and worse are printed.
void quietLog();
// The program's session logs go to temp and its machine folder is machine, both inside the
// benchmark's work folder; it runs without a display.
void setProgramFolders(const QString &temp, const QString &machine);

// Removes a folder or file tree if it exists.
void removeTree(const QString &path);

} // namespace Bench
