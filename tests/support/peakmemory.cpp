/*
 * Measures peak resident memory: for this process through getrusage, and for one child program run
 * to its end through posix_spawn and wait4. The child's figure is -1 when spawning, waiting or a
 * normal exit fails.
 */
#include "tests/support/peakmemory.h"

#include <QFile>

#include <cerrno>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

qint64 peakResidentKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

qint64 peakResidentKiBOfRun(const QString &program, const QStringList &arguments, int *exitCode)
{
    // argv is filled only after texts stops growing, so its pointers into the byte arrays stay
    // valid until the spawn.
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, texts.front().constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    // wait4 tells the usage of this one child; RUSAGE_CHILDREN would mix in every other.
    int status = 0;
    struct rusage usage {};
    pid_t waited = 0;
    do {
        waited = wait4(pid, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid || !WIFEXITED(status))
        return -1;
    if (exitCode)
        *exitCode = WEXITSTATUS(status);
    return usage.ru_maxrss;
}
