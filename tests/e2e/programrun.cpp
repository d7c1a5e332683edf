/*
 * Builds one simulated machine under a private temporary root, starts the program against it and
 * reads back what its runs leave. The constructor makes the machine, temp, runtime and home
 * folders, copies in the demo machine.json and writes a user registry rule that sends the download
 * host to a closed address. isValid reports whether all three steps held. start launches each
 * process with an environment aimed at those folders and keeps ownership of it, and the destructor
 * kills any still running. The remaining methods parse session logs, hive export text, the product
 * database and the journal once runs end.
 */
#include "tests/e2e/programrun.h"

#include "platform/regkeyguard.h"
#include "platform/registrysettings.h"
#include "platform/winreg.h"
#include "tests/support/closeddownloadhost.h"
#include "tests/support/programprocess.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

namespace {

// The machine's own rule for the maker's download server. Rules apply in the registry's order
// of names (upper-cased, so "~" comes after letters, digits and "_"), each to what the one
// before left: a rule that a test adds to point downloads at its own server comes first and
// takes the address out of this one's reach.
const QString ClosedDownloadsRule = QStringLiteral("Software\\Quorvane\\Corrimand\\Overrides\\~closed download host");

} // namespace

ProgramRun::ProgramRun(const QString &display)
    : m_display(display)
{
    // If the temporary root could not be made, every folder path stays empty and isValid reports
    // false.
    if (!m_root.isValid())
        return;
    m_machine = m_root.filePath(QStringLiteral("machine"));
    m_temp = m_root.filePath(QStringLiteral("tmp"));
    m_runtime = m_root.filePath(QStringLiteral("runtime"));
    m_home = m_root.filePath(QStringLiteral("home"));
    // Each folder is usable by its owner alone. The results of mkpath and setPermissions are not
    // checked here.
    for (const QString &folder : {m_machine, m_temp, m_runtime, m_home}) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A failed copy is not reported here; isValid catches it by checking that machine.json is a
    // file.
    QFile::copy(QStringLiteral(CORRIMAND_DEMO_DIR "/machine.json"), path(QStringLiteral("machine.json")));
    QFile::setPermissions(path(QStringLiteral("machine.json")), QFile::ReadOwner | QFile::WriteOwner);
    // No run reaches the real download server: its name leads to a loopback port where
    // nothing listens, unless a test points it at a server of its own.
    const QString closed = ClosedDownloadHost::closedAddress();
    // The chain stops at the first failure: an empty closed address skips both writes, and a
    // failed "Key" write skips the "Value" write. Either case leaves m_downloadsClosed false.
    m_downloadsClosed = !closed.isEmpty()
        && setUserRegistryString(ClosedDownloadsRule, QStringLiteral("Key"), ClosedDownloadHost::pattern())
        && setUserRegistryString(ClosedDownloadsRule, QStringLiteral("Value"), closed);
}

ProgramRun::~ProgramRun()
{
    // Processes still running get up to five seconds after kill() before the vector destroys their
    // QProcess objects.
    for (auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

bool ProgramRun::isValid() const
{
    return m_root.isValid() && QFileInfo(path(QStringLiteral("machine.json"))).isFile() && m_downloadsClosed;
}

QString ProgramRun::demoProgram()
{
    return QStringLiteral(CORRIMAND_DEMO_DIR "/Corrimand");
}

QString ProgramRun::path(const QString &relative) const
{
    // The relative path is joined as given, with no normalisation.
    return m_machine + QLatin1Char('/') + relative;
}

void ProgramRun::setFacts(const QJsonObject &facts)
{
    MachineFiles::mergeFacts(m_machine, facts);
}

bool ProgramRun::writeFile(const QString &relativeToMachine, const QByteArray &contents)
{
    return MachineFiles::write(m_machine, relativeToMachine, contents);
}

QByteArray ProgramRun::readFile(const QString &relativeToMachine) const
{
    return MachineFiles::read(m_machine, relativeToMachine);
}

QString ProgramRun::copyProgram(const QString &folderName)
{
    // The folder sits under the temporary root, beside the machine folder, not inside it.
    const QString folder = m_root.filePath(folderName);
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/Corrimand");
    // QFile::copy does not overwrite, so a second call with the same folder name returns an empty
    // string.
    if (!QFile::copy(demoProgram(), program))
        return QString();
    return program;
}

QString ProgramRun::folder(const QString &folderName) const
{
    const QString path = m_root.filePath(folderName);
    // mkpath also succeeds when the folder already exists, so repeated calls return the same path.
    // The result is empty only when the folder cannot be made.
    return QDir().mkpath(path) ? path : QString();
}

QProcess *ProgramRun::start(const QStringList &arguments, const QString &program, const QStringList &prefix,
                            const QMap<QString, QString> &environment)
{
    // Session logs are named to the second: a run never starts in the second of an
    // earlier run's log.
    if (!logs().isEmpty())
        QThread::msleep(1100);

    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these keeps the values from the shell running the tests away from the program.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("CORRIMAND_TEST_CA_FILE"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("CORRIMAND_MACHINE"), m_machine);
    env.insert(QStringLiteral("TMPDIR"), m_temp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    // Nothing of the run lands in the home of the person running the tests.
    env.insert(QStringLiteral("HOME"), m_home);
    // With these unset, XDG-aware code falls back to folders under HOME, so config, cache and data
    // also stay in m_home.
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // The caller's entries go in last, so they override anything set above, DISPLAY and HOME
    // included.
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(m_temp);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The file is numbered by how many processes were started before this one: the first is
    // console-0.txt. Because channels are merged, it holds both stdout and stderr.
    process->setStandardOutputFile(m_root.filePath(QStringLiteral("console-%1.txt").arg(m_processes.size())));
    const QString executable = program.isEmpty() ? demoProgram() : program;
    // With prefix {"a", "b"}, the command runs "a" with arguments "b", the executable and then the
    // given arguments.
    if (prefix.isEmpty())
        process->start(executable, arguments);
    else
        process->start(prefix.first(), prefix.mid(1) + QStringList{executable} + arguments);
    // The result of waitForStarted is ignored, so a process that never started is still stored and
    // returned.
    process->waitForStarted(10000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

int ProgramRun::waitForExit(QProcess *process, int timeoutMs)
{
    // A process that already ended goes straight to the status check. One that is still running at
    // the timeout is killed, and -1 is returned.
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(timeoutMs)) {
        process->kill();
        process->waitForFinished(5000);
        return -1;
    }
    // A crash gives -1, which cannot be told apart from a normal exit with code -1.
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QStringList ProgramRun::logs() const
{
    const QDir folder(m_temp);
    // Sorting by name gives run order only because start keeps each log's second distinct.
    QStringList names = folder.entryList({QStringLiteral("ZeltoCorrimand_*.log")}, QDir::Files, QDir::Name);
    // The name ends with MMddhhmmss, so the order of names is the order of the runs.
    QStringList paths;
    for (const QString &name : names)
        paths << folder.filePath(name);
    return paths;
}

QString ProgramRun::logText(int index) const
{
    const QStringList all = logs();
    if (all.isEmpty())
        return QString();
    // A negative index picks the newest log. An out-of-range index makes value() return an empty
    // path.
    return ProgramProcess::fileText(index < 0 ? all.last() : all.value(index));
}

int ProgramRun::loggedExitCode(const QString &log)
{
    static const QRegularExpression line(QStringLiteral("Exit code: (-?\\d+)"));
    int code = -1;
    // Each match overwrites code, so the last line wins: "Exit code: 3" followed by "Exit code:
    // -2" gives -2.
    auto matches = line.globalMatch(log);
    while (matches.hasNext())
        code = matches.next().captured(1).toInt();
    return code;
}

QStringList ProgramRun::sections(const QString &log, QString *problem)
{
    static const QRegularExpression marker(QStringLiteral("SECTION_(START|END): ([^\\r\\n]*)"));
    QStringList started;
    QStringList open;
    auto matches = marker.globalMatch(log);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.captured(1) == QLatin1String("START")) {
            const QString name = match.captured(2).trimmed();
            // started records every START in order, duplicates included. open is a stack of
            // sections that have not ended.
            started << name;
            open << name;
            continue;
        }
        // "install |Name||12|ms|": the name is the text before "||" without the bars.
        QString name = match.captured(2).section(QStringLiteral("||"), 0, 0);
        name.remove(QLatin1Char('|'));
        name = name.trimmed();
        // After a step that asks for an immediate restart the chain has moved past its list
        // and names the step it ends so.
        if (name == QLatin1String("install <out of range>") && !open.isEmpty()
            && open.last().startsWith(QLatin1String("install ")))
            name = open.last();
        // An end that does not close the innermost section records only the first problem.
        // removeAll drops every open section of that name: with "a", "b", "c" open, ending "b"
        // leaves "a", "c". With nothing open, %2 becomes empty.
        if (open.isEmpty() || open.last() != name) {
            if (problem && problem->isEmpty())
                *problem = QStringLiteral("section \"%1\" ends while \"%2\" is open").arg(name, open.value(open.size() - 1));
            open.removeAll(name);
            continue;
        }
        open.removeLast();
    }
    // A problem string that is already filled, including one filled by the caller, suppresses both
    // reports.
    if (problem && problem->isEmpty() && !open.isEmpty())
        *problem = QStringLiteral("section \"%1\" never ends").arg(open.last());
    return started;
}

QStringList ProgramRun::linesWith(const QString &log, const QString &text)
{
    QStringList found;
    // Splitting on "\n" alone leaves "\r" on CRLF lines, and trimmed() removes it.
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.contains(text))
            found << line.trimmed();
    }
    return found;
}

QMap<QString, QJsonObject> ProgramRun::registeredProducts() const
{
    QMap<QString, QJsonObject> products;
    const QDir folder(path(QStringLiteral("installer/products")));
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Invalid JSON yields an empty object, listed under the name "". When two files share a
        // product name, the one read later replaces the earlier.
        const QJsonObject product = QJsonDocument::fromJson(file.readAll()).object();
        products.insert(product.value(QStringLiteral("name")).toString(), product);
    }
    return products;
}

QString ProgramRun::hive(const QString &name) const
{
    return QString::fromUtf8(readFile(QStringLiteral("registry/%1.reg").arg(name)));
}

QString ProgramRun::registryString(const QString &hiveName, const QString &key, const QString &value) const
{
    const QStringList lines = hive(hiveName).split(QRegularExpression(QStringLiteral("\\r?\\n")));
    const QString header = QLatin1Char('[') + key + QLatin1Char(']');
    const QString prefix = QLatin1Char('"') + value + QStringLiteral("\"=\"");
    bool inKey = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // Every header line resets inKey, so only lines under the matching key, compared
            // case-insensitively, are examined.
            inKey = line.compare(header, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inKey || !line.startsWith(prefix, Qt::CaseInsensitive) || !line.endsWith(QLatin1Char('"')))
            continue;
        // Drops the prefix and the closing quote. Each backslash then keeps the character after
        // it, so C:\\x\"y becomes C:\x"y. A lone trailing backslash is kept.
        const QString escaped = line.mid(prefix.size(), line.size() - prefix.size() - 1);
        QString text;
        for (int i = 0; i < escaped.size(); ++i) {
            if (escaped.at(i) == QLatin1Char('\\') && i + 1 < escaped.size())
                ++i;
            text += escaped.at(i);
        }
        return text;
    }
    // An empty result also covers values written in any form other than a quoted string.
    return QString();
}

QString ProgramRun::journal() const
{
    return QString::fromUtf8(readFile(QStringLiteral("journal.log")));
}

bool ProgramRun::setUserRegistryString(const QString &key, const QString &value, const QString &data)
{
    // scope lives until the return, covering both registry calls.
    const MachineVariable scope(m_machine);
    Platform::RegKeyGuard handle;
    // Forward slashes become backslashes, so "A/B" and "A\B" name the same key.
    const QString nativeKey = QString(key).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // The size counts the terminating null of utf16(): "ab" gives 3 WCHARs, or 6 bytes. The second
    // call runs only if the key was opened or created.
    return RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(nativeKey.utf16()), 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, handle.receive(), nullptr)
            == ERROR_SUCCESS
        && RegSetValueExW(handle.get(), reinterpret_cast<LPCWSTR>(value.utf16()), 0, REG_SZ,
                          reinterpret_cast<const BYTE *>(data.utf16()), DWORD((data.size() + 1) * sizeof(WCHAR)))
            == ERROR_SUCCESS;
}

QStringList ProgramRun::registryStringList(const QString &path, const QString &key) const
{
    const MachineVariable scope(m_machine);
    // scope lives through the read, which happens inside this expression.
    return Platform::RegistrySettings(path).stringList(key);
}
