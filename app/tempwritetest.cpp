#include "app/tempwritetest.h"

#include "common/logtext.h"

#include <QDebug>
#include <QDir>
#include <QTemporaryFile>

QString CTempWriteTest::writableFolder(const QString &folder, const QString &fallbackFolder)
{
    QTemporaryFile file(folder + QStringLiteral("/.testwrite"));
    if (file.open()) {
        const QString name = file.fileName();
        file.close();
        file.remove();
        qDebug().noquote() << "Test write to temp file succeeded:" << LogText::escaped(name);
        return folder;
    }
    // The file has no name of its own until it could be created.
    qDebug().noquote() << "Test write to temp file failed:" << LogText::escaped(file.fileTemplate());

    const QString fallback = QDir(fallbackFolder).absolutePath();
    const bool created = QDir().mkpath(fallback);
    qDebug().noquote() << "Temp dir" << LogText::escaped(fallback) << (created ? "succeeded" : "failed");
    return created ? fallback : folder;
}
