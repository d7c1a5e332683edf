#include "platform/machinefolder.h"

#include "platform/lockfile.h"
#include "platform/machinefacts.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace Platform {

QString MachineFolder::root()
{
    QString path = qEnvironmentVariable("CORRIMAND_MACHINE");
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/.local/share/corrimand/machine");
    path = QDir::cleanPath(QDir(path).absolutePath());
    ensureDefaults(path);
    return path;
}

QString MachineFolder::filePath(const QString &relativePath)
{
    return root() + QLatin1Char('/') + relativePath;
}

void MachineFolder::ensureDefaults(const QString &root)
{
    // Cheap test first: this runs on every file access of the stand-ins.
    if (QFile::exists(root + QStringLiteral("/machine.json")))
        return;

    QDir().mkpath(root);
    // Two processes may start on a new machine folder at once.
    LockFile lock(root + QStringLiteral("/.defaults.lock"));
    if (!lock.lock())
        return;
    const QString factsPath = root + QStringLiteral("/machine.json");
    if (QFile::exists(factsPath))
        return;
    for (const char *folder : {"registry", "drive", "installer"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));

    QSaveFile facts(factsPath);
    if (facts.open(QIODevice::WriteOnly)) {
        facts.write(QJsonDocument(MachineFacts::defaults()).toJson());
        if (!facts.commit())
            qWarning("Cannot write %s: %s", qPrintable(factsPath), qPrintable(facts.errorString()));
    }
}

} // namespace Platform
