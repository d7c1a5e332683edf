/*
 * Supplies the machine's facts as one JSON object: built-in defaults with the top-level keys of
 * machine.json laid over them. all() parses the file again only when its path or FileStamp
 * changes, keeping the last result in a process-wide cache under a mutex. A Hold pins one snapshot
 * for the current thread, so every read during it agrees even if the file is rewritten meanwhile.
 * The other accessors all read through all().
 */
#include "platform/machinefacts.h"

#include "platform/machine/filestamp.h"
#include "platform/machinefolder.h"
#include "platform/securefile.h"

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
    // Guards the three fields below; all() holds it from the comparison through to the update.
    QMutex mutex;
    // The machine folder's file the merge came from, so a different folder forces a new parse.
    QString path;
    // Version of the file when it was merged.
    FileStamp stamp;
    // Defaults with the file's overrides applied.
    QJsonObject merged;
};

FactsCache &cache()
{
    // One cache for the whole process, made on first use.
    static FactsCache instance;
    return instance;
}

// The facts this thread holds (MachineFacts::Hold), and how many holds are alive.
struct HeldFacts
{
    // Count of live Hold objects on this thread; nested holds raise it.
    int holds = 0;
    // Snapshot taken by the outermost Hold; empty while no hold is alive.
    QJsonObject facts;
};

HeldFacts &held()
{
    // thread_local: each thread has its own holds, so a hold in one thread never freezes the facts
    // another thread sees.
    thread_local HeldFacts instance;
    return instance;
}

} // namespace

// Rebuilt on each call; all() starts every merge from it, so a machine.json holding only some keys
// still yields a full set.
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
    facts.insert(QStringLiteral("uiLanguage"), 1033);
    facts.insert(QStringLiteral("userName"), QStringLiteral("Teacher"));
    facts.insert(QStringLiteral("computerName"), QStringLiteral("CLASSROOM-PC"));
    facts.insert(QStringLiteral("windowsUpdateBusy"), false);
    facts.insert(QStringLiteral("environment"), QJsonObject());
    // Both start empty; a file can supply them under the same keys.
    facts.insert(QStringLiteral("processes"), QJsonArray());

    // WMI: Win32_Service and Win32_QuickFixEngineering instances (keys are the classes'
    // property names). Ordinary services of a Windows 10 PC, and the hotfixes of one
    // kept up to date.
    const auto service = [](const char *name, const char *displayName, const char *startMode,
                            const char *state) {
        // Started follows State: true only for "Running", so in the list below EventLog, Spooler,
        // Winmgmt and wuauserv are started.
        QJsonObject row;
        row.insert(QStringLiteral("Name"), QLatin1String(name));
        row.insert(QStringLiteral("DisplayName"), QLatin1String(displayName));
        row.insert(QStringLiteral("StartMode"), QLatin1String(startMode));
        row.insert(QStringLiteral("State"), QLatin1String(state));
        row.insert(QStringLiteral("Status"), QStringLiteral("OK"));
        row.insert(QStringLiteral("Started"), qstrcmp(state, "Running") == 0);
        return row;
    };
    // A file holding "services" replaces this whole list, not single rows.
    facts.insert(QStringLiteral("services"),
                 QJsonArray{service("BITS", "Background Intelligent Transfer Service", "Manual",
                                    "Stopped"),
                            service("EventLog", "Windows Event Log", "Auto", "Running"),
                            service("msiserver", "Windows Installer", "Manual", "Stopped"),
                            service("Spooler", "Print Spooler", "Auto", "Running"),
                            service("TrustedInstaller", "Windows Modules Installer", "Manual",
                                    "Stopped"),
                            service("VSS", "Volume Shadow Copy", "Manual", "Stopped"),
                            service("Winmgmt", "Windows Management Instrumentation", "Auto",
                                    "Running"),
                            service("wuauserv", "Windows Update", "Manual", "Running")});
    const auto hotfix = [](const char *id, const char *description, const char *installedOn) {
        QJsonObject row;
        row.insert(QStringLiteral("HotFixID"), QLatin1String(id));
        // A fixed prefix followed by the id without its first two characters: "KB5015684" gives a
        // caption ending in "5015684".
        row.insert(QStringLiteral("Caption"),
                   QStringLiteral("https://support.microsoft.com/help/")
                       + QLatin1String(id).mid(2));
        row.insert(QStringLiteral("Description"), QLatin1String(description));
        row.insert(QStringLiteral("InstalledOn"), QLatin1String(installedOn));
        row.insert(QStringLiteral("InstalledBy"), QStringLiteral("NT AUTHORITY\\SYSTEM"));
        row.insert(QStringLiteral("CSName"), QStringLiteral("CLASSROOM-PC"));
        return row;
    };
    facts.insert(QStringLiteral("hotfixes"),
                 QJsonArray{hotfix("KB5015684", "Update", "7/26/2022"),
                            hotfix("KB5031539", "Update", "10/10/2023"),
                            hotfix("KB5032189", "Security Update", "11/14/2023"),
                            hotfix("KB5032907", "Security Update", "11/14/2023")});
    return facts;
}

// Only the outermost hold of a thread takes the snapshot; a nested one just counts, and so sees
// the same facts as the hold around it.
MachineFacts::Hold::Hold()
{
    HeldFacts &facts = held();
    if (facts.holds == 0)
        facts.facts = all();
    ++facts.holds;
}

MachineFacts::Hold::~Hold()
{
    HeldFacts &facts = held();
    // The last hold of the thread to end drops the snapshot, so the next all() goes back to the
    // cache or the file.
    if (--facts.holds == 0)
        facts.facts = QJsonObject();
}

QJsonObject MachineFacts::all()
{
    // Inside a hold the thread's snapshot wins, even over a file rewritten since.
    if (held().holds > 0)
        return held().facts;
    const QString path = MachineFolder::filePath(QStringLiteral("machine.json"));
    // Taken before the lock and before the file is opened; a missing file gives a stamp with
    // exists false, which keeps matching the cached one as long as the file stays missing.
    const FileStamp stamp = FileStamp::of(path);

    FactsCache &c = cache();
    QMutexLocker locker(&c.mutex);
    // Same folder and same file version: the previous merge is returned without reading, so
    // repeated calls on an untouched file parse it once.
    if (c.path == path && c.stamp == stamp)
        return c.merged;

    QJsonObject merged = defaults();
    QFile file;
    QString openError;
    // A FIFO, device or folder at the file's place is refused at once, like a damaged file;
    // a missing file is no error.
    if (stamp.exists && !SecureFile::openForReading(file, path, &openError)) {
        qCritical("Machine facts file %s cannot be read (%s); using the defaults.", qPrintable(path),
                  qPrintable(openError));
    } else if (file.isOpen()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        // On a parse error, as on a non-object below, the merge stays at the defaults.
        if (error.error != QJsonParseError::NoError) {
            qCritical("Machine facts file %s is damaged (%s at offset %d); using the defaults.",
                      qPrintable(path), qPrintable(error.errorString()), error.offset);
        } else if (!document.isObject()) {
            // Valid JSON, but not the object of facts the file must hold.
            qCritical("Machine facts file %s is damaged (it holds %s, not an object of facts); using the defaults.",
                      qPrintable(path), document.isArray() ? "an array" : "a single value");
        } else {
            const QJsonObject overrides = document.object();
            // Overrides replace whole top-level keys: a file holding {"osVersion":{"build":1}}
            // replaces the entire osVersion object, dropping major, minor and the rest.
            for (auto it = overrides.begin(); it != overrides.end(); ++it)
                merged.insert(it.key(), it.value());
        }
    }
    // Cached even when it fell back to the defaults, so a damaged file is reported once per
    // version, not on every call.
    c.path = path;
    c.stamp = stamp;
    c.merged = merged;
    return merged;
}

QJsonValue MachineFacts::value(const QString &key)
{
    return all().value(key);
}

quint32 MachineFacts::faultCode(const QString &faults, const char *step)
{
    const QJsonValue fault = value(faults).toObject().value(QLatin1String(step));
    qint64 code = 0;
    // A JSON number is truncated toward zero; a string is parsed with base 0, so "0x10" gives 16
    // and "010" gives 8; an absent step or a value of another type gives 0.
    if (fault.isDouble()) {
        code = qint64(fault.toDouble());
    } else if (fault.isString()) {
        bool ok = false;
        code = fault.toString().trimmed().toLongLong(&ok, 0);
        if (!ok)
            return 0;
    }
    // Only the low 32 bits are kept: -1 becomes 0xFFFFFFFF.
    return quint32(code & 0xFFFFFFFF);
}

HRESULT MachineFacts::faultResult(const QString &faults, const char *step)
{
    const auto result = static_cast<HRESULT>(faultCode(faults, step));
    // Only a code with the high bit set, as FAILED tests, is passed on; 0 or a positive code such
    // as 1 gives S_OK.
    return FAILED(result) ? result : S_OK;
}

bool MachineFacts::isAdministrator()
{
    // A missing or non-boolean value counts as an administrator.
    return value(QStringLiteral("administrator")).toBool(true);
}

QString MachineFacts::userName()
{
    // toString() gives an empty string for an absent or non-string value, so both fall back to the
    // default name.
    const QString name = value(QStringLiteral("userName")).toString();
    return name.isEmpty() ? QStringLiteral("Teacher") : name;
}

} // namespace Platform
