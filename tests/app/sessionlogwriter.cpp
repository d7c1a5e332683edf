// Opens the session log for version 9.8.7.6 at the start time given as
// "yyyy-MM-ddThh:mm:ss", writes "before fatal", then a fatal message.
#include "app/sessionlog.h"

#include <QCoreApplication>
#include <QDateTime>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The abort is expected: leave no core file behind.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (app.arguments().size() != 2)
        return 3;
    CSessionLog log(QStringLiteral("9.8.7.6"), QDateTime::fromString(app.arguments().at(1), Qt::ISODate));
    if (!log.open())
        return 2;
    qDebug("before fatal");
    qFatal("fatal end");
    qDebug("after fatal");
    return 0;
}
