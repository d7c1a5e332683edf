// Opens the session log for version 9.8.7.6 at the start time given as
// "yyyy-MM-ddThh:mm:ss", then, by the second argument:
// - none: writes "before fatal", then a fatal message;
// - "burst": writes "line 0" to "line 299" at once, prints "written" on its standard
//   output and waits to be killed;
// - "stream": writes "line N" every millisecond, printing N after each, until killed;
// - "full <bytes>": no file may grow beyond <bytes> (a full disk); writes "line 0" to
//   "line 199", then "Exit code: 1612", and closes the log.
#include "app/sessionlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The abort is expected: leave no core file behind.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || arguments.size() > 4)
        return 3;
    SessionLog log(QStringLiteral("9.8.7.6"), QDateTime::fromString(arguments.at(1), Qt::ISODate));
    if (!log.open())
        return 2;
    const QString mode = arguments.value(2);
    if (mode == QLatin1String("burst")) {
        for (int line = 0; line < 300; ++line)
            qDebug("line %d", line);
        std::printf("written\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    if (mode == QLatin1String("full")) {
        // A write beyond the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit full = {rlim_t(arguments.value(3).toULongLong()), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &full);
        for (int line = 0; line < 200; ++line)
            qDebug("line %d of a log on a full disk", line);
        qWarning("Exit code: 1612");
        log.close();
        return 0;
    }
    if (mode == QLatin1String("stream")) {
        for (int line = 0;; ++line) {
            qDebug("line %d", line);
            std::printf("%d\n", line);
            std::fflush(stdout);
            QThread::msleep(1);
        }
    }
    qDebug("before fatal");
    qFatal("fatal end");
    qDebug("after fatal");
    return 0;
}
