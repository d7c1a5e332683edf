// Start-up: the time from starting "Corrimand /qn" to the first line of its session log
// on disk, next to the time "true" takes from start to exit; and, on a private X server,
// the time from starting "Corrimand" at full UI to its first window (the intro page) being
// mapped, next to a minimal Qt program that maps one window (bench/README.md).
//
//   bench-startup [--quick] [--runs N]
#include "bench/common/benchrun.h"
#include "bench/startup/firstwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// True when a session log in `folder` holds a whole line.
bool logHasLine(const QString &folder)
{
    const QStringList logs = QDir(folder).entryList({QStringLiteral("ZeltoCorrimand_*.log")}, QDir::Files);
    for (const QString &name : logs) {
        QFile log(QDir(folder).filePath(name));
        if (log.open(QIODevice::ReadOnly) && log.read(4096).contains('\n'))
            return true;
    }
    return false;
}

// Starts the program and waits, with inotify on the temporary folder, until its log
// holds a line; then lets the run end (or ends it after a while). Returns the seconds to
// the first line and the run's peak memory; ok when the line came.
Bench::Sample timeToFirstLine(const QString &program, const QString &temp)
{
    Bench::Sample result;
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, QFile::encodeName(temp).constData(), IN_CREATE | IN_MODIFY) < 0)
        Bench::fail(QStringLiteral("cannot watch %1").arg(temp));

    QElapsedTimer timer;
    const pid_t pid = pid_t(Bench::startProcess(program, {QStringLiteral("/qn")}, timer));
    if (pid < 0)
        Bench::fail(QStringLiteral("cannot start %1").arg(program));

    bool seen = false;
    while (!seen && timer.elapsed() < 30000) {
        pollfd waiting{watch, POLLIN, 0};
        poll(&waiting, 1, 100);
        char events[4096];
        while (read(watch, events, sizeof(events)) > 0) {
        }
        seen = logHasLine(temp);
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    ::close(watch);

    // The run itself goes on; it gets a while to end by itself.
    int status = 0;
    rusage usage{};
    for (int waited = 0; waited < 300; ++waited) {
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (waited == 299) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
        }
        usleep(100000);
    }
    result.peakKiB = usage.ru_maxrss;
    result.exitStatus = seen ? 0 : -1;
    result.ok = seen;
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Bench::Options options;
    options.runs = 10;
    if (!Bench::parseOptions(application.arguments(), &options))
        return 2;

    const QString program = Bench::siblingProgram(QStringLiteral("Corrimand"));
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("bench-startup-XXXXXX")));
    if (!work.isValid())
        Bench::fail(QStringLiteral("no temporary folder"));
    const QString temp = work.filePath(QStringLiteral("temp"));
    const QString machine = work.filePath(QStringLiteral("machine"));
    QDir().mkpath(machine);
    Bench::setProgramFolders(temp, machine);

    Bench::Result result = Bench::alternate(options.runs, true, [&] {
        Bench::removeTree(temp);
        QDir().mkpath(temp);
        return timeToFirstLine(program, temp);
    }, [] { return Bench::runProcess(QStringLiteral("true"), {}, Bench::ChildOutput::Discard); });
    if (result.failed)
        Bench::fail(result.projectFailed ? QStringLiteral("no session log line within 30 s") : QStringLiteral("true failed"));
    result.task = QStringLiteral("startup-qn");
    Bench::printHeader();
    Bench::printResult(result);
    std::printf("startup-qn: first log line %.1f ms after the start, %.1f ms over true (goal: at most 20 ms)\n",
                result.projectSeconds * 1000, (result.projectSeconds - result.baselineSeconds) * 1000);

    // The first window, at full UI, on a display of our own.
    FirstWindowTimer display;
    QString displayError;
    if (!display.start(&displayError)) {
        // The quick mode runs where no X server may be installed.
        std::printf("first-window: skipped (%s)\n", qPrintable(displayError));
        return 0;
    }
    const QString minimal = Bench::siblingProgram(QStringLiteral("bench-minimal-window"));
    Bench::Result window = Bench::alternate(options.runs, !options.quick, [&] {
        Bench::removeTree(temp);
        QDir().mkpath(temp);
        return display.timeToWindow(program, {});
    }, [&] { return display.timeToWindow(minimal, {}); });
    if (window.failed)
        Bench::fail(window.projectFailed ? QStringLiteral("no wizard window within 30 s") : QStringLiteral("no window of the minimal program"));
    window.task = QStringLiteral("first-window");
    Bench::printResult(window);
    std::printf("first-window: mapped %.1f ms after the start, %.2f times the minimal Qt window (%.1f ms; goal: at most 1.5 times)\n",
                window.projectSeconds * 1000, window.projectSeconds / window.baselineSeconds, window.baselineSeconds * 1000);
    return 0;
}
