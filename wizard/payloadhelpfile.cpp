/*
 * Checks a help file name taken from package data, extracts the file from the self-extracting
 * payload into a product folder, and answers its file URL once it exists there.
 */
#include "wizard/payloadhelpfile.h"

#include "install/selfextract.h"
#include "platform/windowspath.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

using Platform::WindowsPath;

bool PayloadHelpFile::isSafeName(const QString &name)
{
    const QString slashed = WindowsPath::toSlashes(name);
    // Example: "..\x.chm" becomes "../x.chm" and fails on its ".." part, "C:x.chm" fails on the
    // colon, and "docs\x.chm" passes.
    if (slashed.isEmpty() || slashed.startsWith(QLatin1Char('/')) || slashed.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = slashed.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

QUrl PayloadHelpFile::extract(const QString &name, const QString &windowsFolder)
{
    if (!isSafeName(name)) {
        qWarning().noquote() << "Refusing help file name outside the product folder:" << name;
        return QUrl();
    }
    const QString localFolder = WindowsPath::toLocal(windowsFolder);
    // An empty local form of the Windows folder leaves nowhere to extract to.
    if (localFolder.isEmpty()) {
        qWarning().noquote() << "No local folder for the help file" << name << "in" << windowsFolder;
        return QUrl();
    }

    // Without a payload nothing is extracted, but a file already in the folder still answers.
    if (CSelfExtract *payload = CSelfExtract::instance())
        payload->extractFileByName(name, QDir(localFolder), true);

    // A file extracted by an earlier link stays usable: the payload hands each entry out
    // once only.
    const QString filePath = QDir(localFolder).filePath(WindowsPath::toSlashes(name));
    if (!QFileInfo(filePath).isFile()) {
        qWarning().noquote() << "Help file not found in the payload:" << name;
        return QUrl();
    }
    return QUrl::fromLocalFile(filePath);
}
