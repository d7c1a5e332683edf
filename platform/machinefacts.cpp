/*
 * Provides the machine facts as one JSON object: the built-in defaults with the top-level keys of
 * machine.json laid over them. all() builds that object and keeps it in a process-wide cache
 * guarded by one mutex. It rebuilds the object only when the file's path or stamp differs from the
 * cached ones. value(), isAdministrator() and userName() each go through all(), so each call sees
 * the file as it is now.
 */
#include "platform/machinefacts.h"

#include "platform/filestamp.h"
#include "platform/machinefolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

namespace Platform {

namespace {

// machine.json is read on many calls; keep the last parse while the file is unchanged.
struct FactsCache
{
    QMutex mutex;
    QString path;
    FileStamp stamp;
    QJsonObject merged;
};

FactsCache &cache()
{
    // Built on first use; C++ makes that initialisation thread-safe, and the mutex inside guards
    // every later read and write.
    static FactsCache instance;
    return instance;
}

} // namespace

QJsonObject MachineFacts::defaults()
{
    QJsonObject os;
    os.insert(QStringLiteral("major"), 10);
    os.insert(QStringLiteral("minor"), 0);
    os.insert(QStringLiteral("build"), 19045);
    os.insert(QStringLiteral("servicePackMajor"), 0);
    os.insert(QStringLiteral("servicePackMinor"), 0);
    os.insert(QStringLiteral("productType"), 1); // workstation
    os.insert(QStringLiteral("caption"), QStringLiteral("Microsoft Windows 10 Pro"));

    QJsonObject facts;
    facts.insert(QStringLiteral("osVersion"), os);
    facts.insert(QStringLiteral("is64Bit"), true);
    facts.insert(QStringLiteral("tabletPc"), false);
    facts.insert(QStringLiteral("administrator"), true);
    facts.insert(QStringLiteral("sse2"), true);
    facts.insert(QStringLiteral("screenDpi"), 96);
    facts.insert(QStringLiteral("userLocale"), QStringLiteral("en_US"));
    facts.insert(QStringLiteral("lcid"), 1033);
    facts.insert(QStringLiteral("userName"), QStringLiteral("Teacher"));
    facts.insert(QStringLiteral("computerName"), QStringLiteral("CLASSROOM-PC"));
    facts.insert(QStringLiteral("windowsUpdateBusy"), false);
    facts.insert(QStringLiteral("environment"), QJsonObject());
    facts.insert(QStringLiteral("processes"), QJsonArray());
    return facts;
}

QJsonObject MachineFacts::all()
{
    const QString path = MachineFolder::filePath(QStringLiteral("machine.json"));
    const FileStamp stamp = FileStamp::of(path);

    FactsCache &c = cache();
    QMutexLocker locker(&c.mutex);
    if (c.path == path && c.stamp == stamp)
        return c.merged;

    QJsonObject merged = defaults();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qCritical("Machine facts file %s is damaged (%s at offset %d); using the defaults.",
                      qPrintable(path), qPrintable(error.errorString()), error.offset);
        } else {
            const QJsonObject overrides = document.object();
            // Keys replace defaults whole: an "osVersion" object in the file takes the place of
            // the entire default osVersion, so keys it leaves out are gone rather than defaulted.
            for (auto it = overrides.begin(); it != overrides.end(); ++it)
                merged.insert(it.key(), it.value());
        }
    }
    // Stored even when the file is missing or damaged, so the same stamp returns the defaults from
    // the cache without parsing again or logging the damage a second time.
    c.path = path;
    c.stamp = stamp;
    c.merged = merged;
    return merged;
}

QJsonValue MachineFacts::value(const QString &key)
{
    return all().value(key);
}

bool MachineFacts::isAdministrator()
{
    // A missing or non-boolean value counts as an administrator.
    return value(QStringLiteral("administrator")).toBool(true);
}

QString MachineFacts::userName()
{
    const QString name = value(QStringLiteral("userName")).toString();
    return name.isEmpty() ? QStringLiteral("Teacher") : name;
}

} // namespace Platform
