#include "app/tempwritetest.h"

#include "common/logtext.h"
#include "install/payloadfolder.h"
#include "platform/securefile.h"
#include "platform/temporaryfolder.h"

#include <QDebug>
#include <QDir>
#include <QRandomGenerator>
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

bool TempWriteTest::tryWrite(const QString &folder, QString *written)
{
    const QString temp = Platform::TemporaryFolder::path();
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (temp.isEmpty() || !absolute.startsWith(temp + QLatin1Char('/'))) {
        // A folder of the caller's choice outside the temporary folder.
        QTemporaryFile file(folder + QStringLiteral("/.testwrite")); // file-call(QTemporaryFile): a folder the user names outside the temporary folder, a host path
        if (!file.open())
            return false;
        *written = file.fileName();
        file.close();
        file.remove(); // file-call(QFile::remove): the probe just made in a folder the user names outside the temporary folder
        return true;
    }
    // In the temporary folder, which other users may share, the file is made and removed in
    // the folder reached by the walk, never through a link planted on the way.
    PayloadFolder walked;
    QString error;
    if (walked.open(absolute, temp, false, &error) != PayloadFolder::Walk::Opened)
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".testwrite") + QString::number(QRandomGenerator::global()->generate(), 16);
        if (walked.folder().writeNewFile(name, QByteArray(), 0600, &error)) {
            *written = absolute + QLatin1Char('/') + name;
            walked.folder().removeEntry(name, &error);
            return true;
        }
        if (walked.folder().entry(name) == Platform::SecureFolder::Entry::Missing)
            return false;
    }
    return false;
}

QString TempWriteTest::writableFolder(const QString &folder, const QString &fallbackFolder)
{
    QString written;
    if (tryWrite(folder, &written)) {
        qDebug().noquote() << "Test write to temp file succeeded:" << LogText::escaped(written);
        return folder;
    }
    // The file has no name of its own until it could be created.
    qDebug().noquote() << "Test write to temp file failed:" << LogText::escaped(folder + QStringLiteral("/.testwrite"));

    const QString fallback = QDir(fallbackFolder).absolutePath();
    const bool created = makeFallback(fallback);
    qDebug().noquote() << "Temp dir" << LogText::escaped(fallback) << (created ? "succeeded" : "failed");
    return created ? fallback : folder;
}
