#include "app/tempwritetest.h"

#include "common/logtext.h"
#include "install/payloadfolder.h"
#include "platform/securefile.h"
#include "platform/temporaryfolder.h"

#include <QDebug>
#include <QDir>
#include <QTemporaryFile>

bool TempWriteTest::makeFallback(const QString &folder)
{
    // In the temporary folder, which other users may share, the folder is made private
    // to this user and never reached through a link someone planted there.
    const QString temp = Platform::TemporaryFolder::path();
    if (temp.isEmpty()) {
        // Without a temporary folder the fallback's name would start at the root.
        qWarning() << "There is no temporary folder for the installer's files.";
        return false;
    }
    if (folder.startsWith(temp + QLatin1Char('/'))) {
        QString error;
        if (Platform::SecureFile::makeFolders(temp, QDir(temp).relativeFilePath(folder),
                                              Platform::SecureFile::FolderAccess::Private, &error))
            return true;
        qWarning().noquote() << LogText::escaped(error);
        return false;
    }
    // Elsewhere the folder's existing part is the caller's; what is missing is made without
    // following a link.
    QString error;
    if (PayloadFolder().open(folder, QString(), true, &error) == PayloadFolder::Walk::Opened)
        return true;
    qWarning().noquote() << LogText::escaped(error);
    return false;
}

QString TempWriteTest::writableFolder(const QString &folder, const QString &fallbackFolder)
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
    const bool created = makeFallback(fallback);
    qDebug().noquote() << "Temp dir" << LogText::escaped(fallback) << (created ? "succeeded" : "failed");
    return created ? fallback : folder;
}
