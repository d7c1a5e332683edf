#include "tests/support/screenshots.h"

#include <QCoreApplication>
#include <QDir>

QString screenshotPath(const QString &fileName)
{
    // The test programs are built into <build>/bin.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}
