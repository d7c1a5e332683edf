#include "app/payloadcleanup.h"

#include "common/logtext.h"
#include "install/selfextract.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace {

bool isStrictlyInside(const QString &path, const QString &folder)
{
    return path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1;
}

// Removes path and then each parent while it is empty, stopping before stop (which is
// never removed). path must lie inside stop or be stop's direct subject of removal.
void removeEmptyFoldersUpTo(QString path, const QString &stop)
{
    while (isStrictlyInside(path, stop)) {
        if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink() || !QDir().rmdir(path))
            return;
        path = QFileInfo(path).absolutePath();
    }
}

} // namespace

void removeExtractedPayload(const QStringList &entryNames, const QString &payloadFolder, const QString &tempFolder,
                            PayloadCleanupFlags flags)
{
    const QString root = QDir::cleanPath(QDir(payloadFolder).absolutePath());
    const QString temp = QDir::cleanPath(QDir(tempFolder).absolutePath());
    // A folder named on the command line is the user's: only what the payload put there
    // goes. The default and resumed folders lie inside the temporary folder, whose emptied
    // parents of the payload folder go as well; a folder elsewhere keeps what lies above it.
    const bool underTemp = !(!flags.resume && flags.outdirGiven) && isStrictlyInside(root, temp);
    if (underTemp) {
        qDebug().noquote() << "Removing temporary files and folders from:" << LogText::escaped(temp);
        qDebug().noquote() << "Removing folders under Sub Path:"
                           << LogText::escaped(root.mid(temp.size() + 1) + QLatin1Char('/'));
    }

    std::set<QString> folders;
    for (const QString &entryName : entryNames) {
        // Where the extractor wrote the entry: a name in Windows form ("Drillo\Drillo.msi")
        // went into its folders, and a name that leaves the folder was never written.
        const QString name = CSelfExtract::relativeEntryPath(entryName);
        if (name.isEmpty()) {
            qWarning().noquote() << "Not removing a payload entry outside the payload folder:"
                                 << LogText::escaped(entryName);
            continue;
        }
        const QString file = root + QLatin1Char('/') + name;
        QFile::remove(file);
        QFile::remove(file + QStringLiteral(".st"));
        folders.insert(QFileInfo(name).path());
    }

    for (const QString &folder : folders) {
        qDebug().noquote() << "Removing Folders:" << LogText::escaped(folder);
        if (folder != QLatin1String("."))
            removeEmptyFoldersUpTo(QDir::cleanPath(root + QLatin1Char('/') + folder), root);
    }

    // The payload folder itself, and under the temporary folder its emptied parents.
    if (root != temp)
        removeEmptyFoldersUpTo(root, underTemp ? temp : QFileInfo(root).absolutePath());
}

namespace {

void removeEntries(const PayloadRun &run, const QString &folder, const QString &tempFolder, PayloadCleanupFlags flags)
{
    QStringList names;
    for (const PayloadFileEntry &entry : run.entries)
        names.append(entry.name);
    removeExtractedPayload(names, folder, tempFolder, flags);
}

} // namespace

void removeRunPayload(const PayloadRun &run, const QString &tempFolder, PayloadCleanupFlags flags)
{
    const QString given = QDir::cleanPath(QDir(run.payloadFolder).absolutePath());
    const QString used =
        run.extractionFolder.isEmpty() ? given : QDir::cleanPath(QDir(run.extractionFolder).absolutePath());
    // The packages went elsewhere because the folder the run was given could not be
    // written: that folder is someone else's and keeps what lies in it; the one the packages
    // went to is the installer's own under the temporary folder.
    if (used != given) {
        removeEntries(run, used, tempFolder, PayloadCleanupFlags{});
        return;
    }
    if (!run.layoutMode)
        removeEntries(run, given, tempFolder, flags);
}
