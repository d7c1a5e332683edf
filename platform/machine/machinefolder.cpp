#include "platform/machinefolder.h"

#include "platform/lockfile.h"
#include "platform/machinefacts.h"
#include "platform/securefile.h"
#include "platform/securefolder.h"

#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>

namespace Platform {

namespace {

const QString kFacts = QStringLiteral("machine.json");

QString configuredRoot()
{
    const QString path = qEnvironmentVariable("CORRIMAND_MACHINE");
    return path.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share/corrimand/machine") : path;
}

} // namespace

QString MachineFolder::root()
{
    // Every path the stand-ins make goes through here: the folder named is resolved and
    // given its defaults once, not looked at again for each path.
    static QMutex mutex;
    static QHash<QString, QString> resolved; // as configured -> absolute path with defaults
    const QString configured = configuredRoot();
    QMutexLocker locker(&mutex);
    const auto known = resolved.constFind(configured);
    if (known != resolved.constEnd())
        return *known;
    const QString path = QDir::cleanPath(QDir(configured).absolutePath());
    if (ensureDefaults(path))
        resolved.insert(configured, path);
    return path;
}

QString MachineFolder::filePath(const QString &relativePath)
{
    return root() + QLatin1Char('/') + relativePath;
}

bool MachineFolder::open(SecureFolder *folder, QString *error)
{
    return folder->open(root(), QString(), error) == SecureFolder::Walk::Opened;
}

bool MachineFolder::replaceFile(const SecureFolder &folder, const QString &name, const QByteArray &contents,
                                QString *error)
{
    const QString replacement = name + QStringLiteral(".new");
    // Made only under the file's lock, under this one name: one still there was left by a
    // process killed while it wrote.
    if (!folder.removeEntry(replacement, error))
        return false;
    return SecureFile::replaceContents(folder, name, replacement, contents, error);
}

bool MachineFolder::ensureDefaults(const QString &root)
{
    // The machine folder itself is where the user points: made by its path (a host path).
    QDir().mkpath(root); // file-call(QDir::mkpath): the machine folder itself, made where $CORRIMAND_MACHINE or the default points, a host path
    SecureFolder folder;
    QString error;
    if (folder.open(root, QString(), &error) != SecureFolder::Walk::Opened) {
        qWarning("Cannot open the machine folder: %s", qPrintable(error));
        return false;
    }
    // Two processes may start on a new machine folder at once.
    LockFile lock(folder, kFacts + QStringLiteral(".lock"));
    if (!lock.lock()) {
        qWarning("Cannot lock %s: %s", qPrintable(lock.path()), qPrintable(lock.errorString()));
        return false;
    }
    // Facts that can be read are kept, also through a link; nothing at all, or a link
    // leading nowhere, gives way to the defaults.
    struct stat info {};
    if (::fstatat(folder.descriptor(), QFile::encodeName(kFacts).constData(), &info, 0) == 0)
        return true;
    for (const char *name : {"registry", "drive", "installer"}) {
        if (folder.entry(QLatin1String(name)) == SecureFolder::Entry::Missing)
            folder.makeFolder(QLatin1String(name), nullptr);
    }
    if (!replaceFile(folder, kFacts, QJsonDocument(MachineFacts::defaults()).toJson(), &error)) {
        qWarning("Cannot write the machine facts: %s", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace Platform
