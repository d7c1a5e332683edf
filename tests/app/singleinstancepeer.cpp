// A second process for tst_singleinstance.
//   singleinstancepeer hold <id>          becomes the instance of <id>, prints "ready" and
//                                         then every message it receives, one per line
//   singleinstancepeer send <id> <text>   exits 0 when <text> was delivered, 1 when not,
//                                         2 when no instance of <id> runs
#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 3;

    SingleInstance instance(arguments.at(2));
    if (arguments.at(1) == QLatin1String("send") && arguments.size() == 4) {
        if (!instance.isRunning())
            return 2;
        return instance.sendMessage(arguments.at(3), 5000) ? 0 : 1;
    }
    if (arguments.at(1) != QLatin1String("hold"))
        return 3;
    if (instance.isRunning())
        return 2;

    QObject::connect(&instance, &SingleInstance::messageReceived, [](const QString &message) {
        std::printf("%s\n", message.toUtf8().constData());
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    // Never outlive a test that lost track of this process.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
