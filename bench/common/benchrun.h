// What the benchmarks share: test data made in blocks, one timed run of a child process
// with its peak memory, the alternation of project and baseline, and the result line
//     task  project  baseline  ratio  peak-RSS
// with both figures as throughput (MiB/s, the median of the runs).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace Bench {

// The exit code by which CTest counts a quick run as skipped (nginx missing).
constexpr int SkipExitCode = 77;

struct Options
{
    bool quick = false; // small data, one run each: only proves that the benchmark still works
    int runs = 5;       // timed runs of each side, after one warm-up of each
};
// Reads "--quick" and "--runs N"; false (with a message on stderr) on anything else.
bool parseOptions(const QStringList &arguments, Options *options);

// One run of one side.
struct Sample
{
    bool ok = false;
    double seconds = 0;     // the time the side reports for its own work, else the wall time
    qint64 peakKiB = 0;     // peak resident memory of the child (and the children it waited for)
    QByteArray output;      // what the child wrote to its standard output
};

// Runs program with arguments, standard output into a file, and waits for it. The wall
// time counts from the start to the exit of the process.
Sample runProcess(const QString &program, const QStringList &arguments);

// Writes size pseudo-random bytes to path in blocks (never whole in memory); returns the
// MD5 digest in lower-case hexadecimal, empty on failure.
QString writeRandomFile(const QString &path, qint64 size, quint32 seed = 7);
// The MD5 digest of a file in lower-case hexadecimal; empty when it cannot be read.
QString md5OfFile(const QString &path);

// After one warm-up of each, runs project and baseline in turns; each returns a sample.
// False when any run failed (the message says which).
struct Result
{
    double projectSeconds = 0; // medians
    double baselineSeconds = 0;
    qint64 projectPeakKiB = 0; // the highest of the project's runs
};
bool alternate(const Options &options, const std::function<Sample()> &project,
               const std::function<Sample()> &baseline, Result *result, QString *error);

// Prints the result line for bytes handled per run.
void printLine(const QString &task, qint64 bytes, const Result &result);

// This program's own path, to run itself as the project's child.
QString selfPath();

} // namespace Bench
