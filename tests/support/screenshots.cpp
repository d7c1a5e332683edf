/*
 * Saves widget pictures as PNG files under <build>/screenshots, a folder reached from the test
 * program's folder and made on each path lookup.
 */
#include "tests/support/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

QString screenshotPath(const QString &fileName)
{
    // The test programs are built into <build>/bin.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

bool saveScreenshot(QWidget *widget, const QString &name)
{
    return widget->grab().save(screenshotPath(name + QStringLiteral(".png")));
}
