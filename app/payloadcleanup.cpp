#include "app/payloadcleanup.h"

#include "common/logtext.h"
#include "install/payloadfolder.h"
#include "install/selfextract.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <map>

namespace {

bool isStrictlyInside(const QString &path, const QString &folder)
{
    return path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1;
}

void warnNotFollowed(const QString &path, const QString &reason)
{
    qWarning().noquote() << QStringLiteral("Not removing the payload's files behind \"%1\": %2")
                                .arg(LogText::escaped(QDir::toNativeSeparators(path)), LogText::escaped(reason));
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
    if (root == temp)
        return;

    // The payload folder is walked once, and everything below is reached from it.
    PayloadFolder payload;
    QString error;
    const PayloadFolder::Walk opened = payload.open(root, temp, false, &error);
    if (opened == PayloadFolder::Walk::Missing)
        return;
    if (opened != PayloadFolder::Walk::Opened) {
        warnNotFollowed(payload.stoppedAt(), error);
        return;
    }

    // The table's entries by the folder they lie in.
    std::map<QString, QStringList> folders;
    for (const QString &entryName : entryNames) {
        // Where the extractor wrote the entry: a name in Windows form ("Drillo\Drillo.msi")
        // went into its folders, and a name that leaves the folder was never written.
        const QString name = CSelfExtract::relativeEntryPath(entryName);
        if (name.isEmpty()) {
            qWarning().noquote() << "Not removing a payload entry outside the payload folder:"
                                 << LogText::escaped(entryName);
            continue;
        }
        folders[name.section(QLatin1Char('/'), 0, -2)].append(name.section(QLatin1Char('/'), -1));
    }

    // Each folder, once emptied of the entries, goes with its parents while they are empty.
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        const QString &folder = it->first;
        qDebug().noquote() << "Removing Folders:" << LogText::escaped(folder.isEmpty() ? QStringLiteral(".") : folder);
        PayloadFolder below;
        const PayloadFolder::Walk walked = below.openBelow(payload.folder(), root, folder, false, &error);
        if (walked == PayloadFolder::Walk::Missing)
            continue;
        if (walked != PayloadFolder::Walk::Opened) {
            warnNotFollowed(below.stoppedAt(), error);
            continue;
        }
        // Each entry's file, its download state and what an extraction killed while writing
        // it left; a link at such a name goes itself, never what it points to.
        for (const QString &file : it->second) {
            for (const QString &name : {file, file + QStringLiteral(".st"), PayloadFolder::partName(file)}) {
                if (!below.folder().removeEntry(name, &error))
                    qWarning().noquote() << LogText::escaped(
                        error.replace(below.folder().path(), QDir::toNativeSeparators(below.path())));
            }
        }
        below.removeWhileEmpty(0);
    }

    // The payload folder itself, and under the temporary folder its emptied parents.
    payload.removeWhileEmpty(underTemp ? 0 : payload.depth() - 1);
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
