// The stand-in's Restart Manager: sessions, registered resources, the list of affected
// applications from machine.json and from processes this test starts, closing and
// restarting them, scripted failures and the list's buffer rules.
#include "platform/journal.h"
#include "platform/processcreationtime.h"
#include "platform/processtable.h"
#include "platform/restartmanager.h"
#include "platform/restartmanagersession.h"
#include "platform/winsysinfo.h"
#include "tests/support/testmachine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

// Ids above any real process id.
const DWORD Viewer = 9004200;
const DWORD Reporter = 9004300;
const DWORD Spooler = 9004400;
const DWORD Guard = 9004500;
const DWORD NotRunning = 9004600;

const QString ViewerDll = QStringLiteral("C:\\Program Files (x86)\\Zelto\\Viewer\\viewer.dll");
const QString ViewerExe = QStringLiteral("C:\\Program Files (x86)\\Zelto\\Viewer\\viewer.exe");
const QString SharedDll = QStringLiteral("C:\\Program Files (x86)\\Common Files\\Zelto\\shared.dll");
const QString ChildExe = QStringLiteral("C:\\Program Files (x86)\\Zelto\\Tools\\Lesson Tool.exe");

// Builds one row of the machine's process table. Every row gets the same parent pid, and the pid
// goes in as a double because JSON stores every number as a double.
QJsonObject processRow(DWORD pid, const QString &exeFile)
{
    return QJsonObject{{QStringLiteral("pid"), double(pid)},
                       {QStringLiteral("parentPid"), 9000600},
                       {QStringLiteral("exeFile"), exeFile}};
}

// Four simulated processes and what Restart Manager knows of them; a fifth row describes
// a process that does not run.
void seedApplications(TestMachine &machine, const QJsonObject &faults = QJsonObject())
{
    // Only these four rows exist in the process table. NotRunning has an application entry below
    // but no row here, and the tests expect it never to be listed, whether it is reached through
    // ViewerDll or registered by pid.
    const QJsonArray processes{processRow(Viewer, QStringLiteral("viewer.exe")),
                               processRow(Reporter, QStringLiteral("crashreporter.exe")),
                               processRow(Spooler, QStringLiteral("spoolsv.exe")),
                               processRow(Guard, QStringLiteral("csrss.exe"))};
    // Viewer has a name and three files. Reporter has no name, another application type, is not
    // restartable and shares SharedDll with Viewer. Spooler is reached only through its service
    // name, and Guard is critical and holds kernel.dll.
    const QJsonArray applications{
        QJsonObject{{QStringLiteral("pid"), double(Viewer)},
                    {QStringLiteral("appName"), QStringLiteral("Lesson Viewer")},
                    {QStringLiteral("files"), QJsonArray{ViewerDll, ViewerExe, SharedDll}}},
        QJsonObject{{QStringLiteral("pid"), double(Reporter)},
                    {QStringLiteral("appType"), RmOtherWindow},
                    {QStringLiteral("restartable"), false},
                    {QStringLiteral("files"), QJsonArray{SharedDll}}},
        QJsonObject{{QStringLiteral("pid"), double(Spooler)},
                    {QStringLiteral("appName"), QStringLiteral("Print Spooler")},
                    {QStringLiteral("service"), QStringLiteral("Spooler")}},
        QJsonObject{{QStringLiteral("pid"), double(Guard)},
                    {QStringLiteral("appType"), RmCritical},
                    {QStringLiteral("files"), QJsonArray{QStringLiteral("C:\\Windows\\System32\\kernel.dll")}}},
        QJsonObject{{QStringLiteral("pid"), double(NotRunning)},
                    {QStringLiteral("files"), QJsonArray{ViewerDll}}}};
    QJsonObject restartManager{{QStringLiteral("applications"), applications}};
    // The faults key is added only when faults are given, so a plain seeding carries none.
    // faults() seeds once with a fault and then once without, to switch it off again.
    if (!faults.isEmpty())
        restartManager.insert(QStringLiteral("faults"), faults);
    machine.setFacts({{QStringLiteral("processes"), processes},
                      {QStringLiteral("restartManager"), restartManager}});
}

// A copy of /bin/sleep at a Windows path of the machine's drive, started by this test.
// With ignoreTerm the process ignores SIGTERM (a shell sets it, then becomes the copy).
class SleepingChild
{
public:
    // Copies /bin/sleep to the simulated path and starts it with an argument of 60. The process
    // then sleeps long enough to outlast any test that uses it.
    SleepingChild(const TestMachine &machine, const QString &windowsPath, bool ignoreTerm = false)
    {
        // mid(3) drops the drive prefix and the backslashes become slashes. For example, ChildExe
        // becomes "Program Files (x86)/Zelto/Tools/Lesson Tool.exe", which is placed under the
        // machine's drive/ directory.
        QString local = windowsPath.mid(3);
        local.replace(QLatin1Char('\\'), QLatin1Char('/'));
        m_path = machine.filePath(QStringLiteral("drive/") + local);
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        // The copy is a real binary, so the running process's executable lies at the simulated
        // path and can be matched by the Windows name.
        QFile::copy(QStringLiteral("/bin/sleep"), m_path);
        // The owner execute bit is needed to start the copy; read and write are kept for the
        // owner.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (ignoreTerm) {
            // "$0" is bound to m_path. The shell sets SIGTERM to ignored and then execs the copy,
            // and a signal ignored before exec stays ignored in the new image. The pid therefore
            // stays the same while the program changes from sh to the copy.
            m_process.start(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec \"$0\" 60"), m_path});
        } else {
            m_process.start(m_path, {QStringLiteral("60")});
        }
        m_process.waitForStarted();
    }
    // The child is killed only if it is still running, so tests that already ended it are left as
    // they are. Waiting reaps the process.
    ~SleepingChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Whether the process has become the copy (a shell first has to exec it).
    bool runsCopy() const
    {
        // /proc/<pid>/exe names the running image. Until the shell has exec'd, it names /bin/sh.
        // The canonical path is compared because the link target is already resolved.
        return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(id())) == QFileInfo(m_path).canonicalFilePath();
    }
    // Signal 0 only checks that the pid exists. A finished child that has not been reaped still
    // passes that check, so QProcess's own state must also say Running.
    bool isRunning() const { return ::kill(pid_t(id()), 0) == 0 && m_process.state() == QProcess::Running; }
    QProcess &process() { return m_process; }
    DWORD id() const { return DWORD(m_process.processId()); }

private:
    QString m_path;
    QProcess m_process;
};

// Splits a 64-bit creation time into FILETIME's low and high halves. For example,
// 0x0000000100000002 gives low 2 and high 1.
RM_UNIQUE_PROCESS uniqueProcess(DWORD pid, quint64 creationTime)
{
    return RM_UNIQUE_PROCESS{pid, FILETIME{DWORD(creationTime & 0xFFFFFFFFu), DWORD(creationTime >> 32)}};
}

// Joins the two halves back into one 64-bit value, the reverse of uniqueProcess.
quint64 creationTimeOf(const RM_PROCESS_INFO &info)
{
    return (quint64(info.Process.ProcessStartTime.dwHighDateTime) << 32) | info.Process.ProcessStartTime.dwLowDateTime;
}

// Holds the outcome of one RmGetList call. The applications list is filled only when the call
// succeeds.
struct Listed
{
    DWORD result = ERROR_SUCCESS;
    // The number of entries the session wants reported; tests compare it with the expected count.
    UINT needed = 0;
    DWORD rebootReasons = 0;
    QList<RM_PROCESS_INFO> applications;

    // Returns a pointer into applications, which stays valid only as long as this Listed does.
    // Returns nullptr when the pid is absent. Most callers dereference the result directly, so
    // they rely on the pid being listed.
    const RM_PROCESS_INFO *find(DWORD pid) const
    {
        for (const RM_PROCESS_INFO &info : applications) {
            if (info.Process.dwProcessId == pid)
                return &info;
        }
        return nullptr;
    }
    // Pids in list order; the tests compare this order exactly.
    QList<DWORD> ids() const
    {
        QList<DWORD> result;
        for (const RM_PROCESS_INFO &info : applications)
            result.append(info.Process.dwProcessId);
        return result;
    }
};

// Asks for the list with a 16-entry buffer, room for every list these tests build. On return,
// count holds the number of entries actually filled.
Listed listOf(DWORD session)
{
    Listed listed;
    std::vector<RM_PROCESS_INFO> buffer(16);
    UINT count = UINT(buffer.size());
    listed.result = RmGetList(session, &listed.needed, &count, buffer.data(), &listed.rebootReasons);
    // On failure, count is not read and applications stays empty.
    if (listed.result == ERROR_SUCCESS) {
        for (UINT i = 0; i < count; ++i)
            listed.applications.append(buffer[i]);
    }
    return listed;
}

DWORD registerFiles(DWORD session, const QStringList &files)
{
    // All strings are built first and only then are their pointers taken. If pointers were taken
    // while texts was still growing, a reallocation could move the short strings and leave earlier
    // c_str pointers dangling.
    std::vector<std::u16string> texts;
    std::vector<LPCWSTR> names;
    for (const QString &file : files)
        texts.push_back(file.toStdU16String());
    for (const std::u16string &text : texts)
        names.push_back(text.c_str());
    // Registers files only, no processes and no services. An empty list passes a count of 0.
    return RmRegisterResources(session, UINT(names.size()), names.data(), 0, nullptr, 0, nullptr);
}

DWORD registerService(DWORD session, const QString &service)
{
    // The name outlives the call because it lives until the end of this function.
    const std::u16string name = service.toStdU16String();
    LPCWSTR names[] = {name.c_str()};
    return RmRegisterResources(session, 0, nullptr, 0, nullptr, 1, names);
}

DWORD registerProcess(DWORD session, DWORD pid, quint64 creationTime)
{
    RM_UNIQUE_PROCESS process = uniqueProcess(pid, creationTime);
    // Registers one process, named by its pid and creation time together.
    return RmRegisterResources(session, 0, nullptr, 1, &process, 0, nullptr);
}

// The current time as a FILETIME value.
qint64 nowInFileTimeUnits()
{
    // FILETIME counts 100 ns ticks from its own epoch. The constant is the number of milliseconds
    // between that epoch and the Unix epoch, and multiplying by 10000 turns milliseconds into
    // ticks.
    return (QDateTime::currentMSecsSinceEpoch() + 11644473600000LL) * 10000;
}

QString appName(const RM_PROCESS_INFO &info)
{
    // strAppName is a fixed WCHAR array, and its text is read up to the terminator.
    return QString::fromUtf16(info.strAppName);
}

QStringList journalLines(const QString &prefix)
{
    // Keeps, in journal order, every entry that starts with the prefix.
    QStringList lines;
    const QStringList entries = Platform::Journal::entries();
    for (const QString &line : entries) {
        if (line.startsWith(prefix))
            lines.append(line);
    }
    return lines;
}

QList<UINT> &reportedProgress()
{
    // A function-local static, because the progress callback is a plain function pointer with no
    // context argument. Each test clears it before the call it checks.
    static QList<UINT> progress;
    return progress;
}

void recordProgress(UINT percent)
{
    // The progress callback handed to RmShutdown and RmRestart.
    reportedProgress().append(percent);
}

QList<DWORD> simulatedProcessIds(const TestMachine &machine)
{
    QList<DWORD> ids;
    // Reads machine.json back from the machine's files. This shows whether a shutdown removed a
    // simulated process row.
    const QJsonArray rows = QJsonDocument::fromJson(machine.readFile(QStringLiteral("machine.json")))
                                .object()
                                .value(QStringLiteral("processes"))
                                .toArray();
    for (const QJsonValue &row : rows)
        ids.append(DWORD(row.toObject().value(QStringLiteral("pid")).toDouble()));
    return ids;
}

} // namespace

class TestRestartManager : public QObject
{
    Q_OBJECT

private slots:
    void sessionsStartAndEnd();
    void sessionArguments();
    void sessionLimit();
    void sessionHolderEndsItsSession();
    void registerArguments();
    void listFromMachineFacts_data();
    void listFromMachineFacts();
    void listDescribesApplications();
    void listFromStartedProcess_data();
    void listFromStartedProcess();
    void listBufferRules();
    void listRebootReasons();
    void longNamesAreCut();
    void shutdownEndsOnlyTheStartedChild();
    void shutdownRefusals_data();
    void shutdownRefusals();
    void shutdownOfProcessIgnoringTheRequest();
    void otherProcessIsListedButNeverSignalled();
    void restartAfterShutdown();
    void restartNeedsShutdown();
    void faults_data();
    void faults();
};

void TestRestartManager::sessionsStartAndEnd()
{
    TestMachine machine;
    DWORD first = 0;
    DWORD second = 0;
    // Each key buffer has room for CCH_RM_SESSION_KEY characters plus the terminator.
    WCHAR firstKey[CCH_RM_SESSION_KEY + 1];
    WCHAR secondKey[CCH_RM_SESSION_KEY + 1];
    QCOMPARE(RmStartSession(&first, 0, firstKey), DWORD(ERROR_SUCCESS));
    QCOMPARE(RmStartSession(&second, 0, secondKey), DWORD(ERROR_SUCCESS));
    QVERIFY(first != second);
    const QString key = QString::fromUtf16(firstKey);
    // The key is expected to be exactly 32 lowercase hex characters, and different for each
    // session.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key).hasMatch(), qPrintable(key));
    QVERIFY(key != QString::fromUtf16(secondKey));

    // A fresh session with nothing registered lists nothing and needs no entries.
    QCOMPARE(listOf(first).result, DWORD(ERROR_SUCCESS));
    QCOMPARE(listOf(first).needed, 0u);
    QCOMPARE(RmEndSession(first), DWORD(ERROR_SUCCESS));
    // An ended session is gone for every call; the other one stays.
    QCOMPARE(RmEndSession(first), DWORD(ERROR_INVALID_HANDLE));
    QCOMPARE(listOf(first).result, DWORD(ERROR_INVALID_HANDLE));
    QCOMPARE(registerFiles(first, {ViewerDll}), DWORD(ERROR_INVALID_HANDLE));
    QCOMPARE(RmShutdown(first, 0, nullptr), DWORD(ERROR_INVALID_HANDLE));
    QCOMPARE(RmRestart(first, 0, nullptr), DWORD(ERROR_INVALID_HANDLE));
    QCOMPARE(listOf(second).result, DWORD(ERROR_SUCCESS));
    QCOMPARE(RmEndSession(second), DWORD(ERROR_SUCCESS));
}

void TestRestartManager::sessionArguments()
{
    TestMachine machine;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1];
    // A null handle pointer, a null key buffer and any nonzero flags are each rejected.
    QCOMPARE(RmStartSession(nullptr, 0, key), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmStartSession(&session, 0, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmStartSession(&session, 1, key), DWORD(ERROR_BAD_ARGUMENTS));
}

void TestRestartManager::sessionLimit()
{
    TestMachine machine;
    // Holds RM_MAX_SESSIONS sessions open at once, so the next start must hit the limit.
    std::vector<Platform::RestartManagerSession> sessions(RM_MAX_SESSIONS);
    for (Platform::RestartManagerSession &session : sessions)
        QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    Platform::RestartManagerSession oneTooMany;
    // The failed start leaves the holder closed. Ending any one session frees a slot, so the same
    // holder can then start.
    QCOMPARE(oneTooMany.start(), DWORD(ERROR_MAX_SESSIONS_REACHED));
    QVERIFY(!oneTooMany.isOpen());
    QCOMPARE(sessions.front().end(), DWORD(ERROR_SUCCESS));
    QCOMPARE(oneTooMany.start(), DWORD(ERROR_SUCCESS));
}

void TestRestartManager::sessionHolderEndsItsSession()
{
    TestMachine machine;
    DWORD handle = 0;
    {
        Platform::RestartManagerSession session;
        QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
        QVERIFY(session.isOpen());
        // The key is reported without its terminator, so its length is exactly CCH_RM_SESSION_KEY.
        QCOMPARE(session.key().size(), int(CCH_RM_SESSION_KEY));
        handle = session.handle();
        QCOMPARE(listOf(handle).result, DWORD(ERROR_SUCCESS));

        // Moving hands the session over; the moved-from holder ends nothing.
        Platform::RestartManagerSession moved(std::move(session));
        QVERIFY(!session.isOpen());
        QVERIFY(moved.isOpen());
        QCOMPARE(listOf(handle).result, DWORD(ERROR_SUCCESS));
    }
    // The moved-to holder ended the session when it left scope, so the handle is now invalid.
    QCOMPARE(listOf(handle).result, DWORD(ERROR_INVALID_HANDLE));

    DWORD released = 0;
    {
        Platform::RestartManagerSession session;
        QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
        // release() hands the handle out, and the holder then ends nothing when it leaves scope.
        // The caller must end the session with RmEndSession.
        released = session.release();
    }
    QCOMPARE(listOf(released).result, DWORD(ERROR_SUCCESS));
    QCOMPARE(RmEndSession(released), DWORD(ERROR_SUCCESS));
}

void TestRestartManager::registerArguments()
{
    TestMachine machine;
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    // An array whose only entry is null: a nonzero count with a null array, or with a null name
    // inside the array, is rejected for files, processes and services alike.
    LPCWSTR noName[] = {nullptr};
    QCOMPARE(RmRegisterResources(session.handle(), 1, nullptr, 0, nullptr, 0, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmRegisterResources(session.handle(), 0, nullptr, 1, nullptr, 0, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmRegisterResources(session.handle(), 0, nullptr, 0, nullptr, 1, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmRegisterResources(session.handle(), 1, noName, 0, nullptr, 0, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmRegisterResources(session.handle(), 0, nullptr, 0, nullptr, 1, noName), DWORD(ERROR_BAD_ARGUMENTS));
    // Nothing at all is a valid registration.
    QCOMPARE(RmRegisterResources(session.handle(), 0, nullptr, 0, nullptr, 0, nullptr), DWORD(ERROR_SUCCESS));
    QCOMPARE(listOf(session.handle()).needed, 0u);
}

void TestRestartManager::listFromMachineFacts_data()
{
    // Read here so that the process rows can use the creation time the list reports for simulated
    // processes.
    const quint64 boot = Platform::ProcessCreationTime::bootTime();
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("service");
    QTest::addColumn<DWORD>("processId");
    QTest::addColumn<quint64>("creationTime");
    QTest::addColumn<QList<DWORD>>("expected");

    QTest::newRow("nothing") << QStringList() << QString() << DWORD(0) << quint64(0) << QList<DWORD>();
    QTest::newRow("file of one application")
        << QStringList{ViewerDll} << QString() << DWORD(0) << quint64(0) << QList<DWORD>{Viewer};
    // File matching ignores case and treats forward slashes as backslashes.
    QTest::newRow("file named in other case and with slashes")
        << QStringList{QStringLiteral("c:/program files (x86)/zelto/VIEWER/Viewer.DLL")} << QString() << DWORD(0)
        << quint64(0) << QList<DWORD>{Viewer};
    // Names as Windows compares them: each character upper-cased, nothing folded beyond that.
    QTest::newRow("Kelvin sign is not k")
        << QStringList{QStringLiteral("C:\\Windows\\System32\\\u212Aernel.dll")} << QString() << DWORD(0)
        << quint64(0) << QList<DWORD>();
    QTest::newRow("dotless i upper-cases to I")
        << QStringList{QStringLiteral("C:\\Program Files (x86)\\Zelto\\V\u0131ewer\\viewer.dll")} << QString()
        << DWORD(0) << quint64(0) << QList<DWORD>{Viewer};
    // Viewer and Reporter both hold SharedDll, and they are listed in process-table order.
    QTest::newRow("file shared by two, in process order")
        << QStringList{SharedDll} << QString() << DWORD(0) << quint64(0) << QList<DWORD>{Viewer, Reporter};
    // Two files held by the same process still produce one entry.
    QTest::newRow("two files of one application listed once")
        << QStringList{ViewerDll, ViewerExe} << QString() << DWORD(0) << quint64(0) << QList<DWORD>{Viewer};
    QTest::newRow("file nobody uses")
        << QStringList{QStringLiteral("C:\\Program Files (x86)\\Zelto\\unused.dll")} << QString() << DWORD(0)
        << quint64(0) << QList<DWORD>();
    // The service name in lowercase still finds Spooler, registered in the seed as "Spooler".
    QTest::newRow("service") << QStringList() << QStringLiteral("spooler") << DWORD(0) << quint64(0)
                             << QList<DWORD>{Spooler};
    QTest::newRow("process with its creation time")
        << QStringList() << QString() << Reporter << boot << QList<DWORD>{Reporter};
    // 10000000 ticks is one second, so a creation time one second off names no process.
    QTest::newRow("process with another creation time")
        << QStringList() << QString() << Reporter << boot + 10000000 << QList<DWORD>();
    // NotRunning has an application entry but no process row, so registering it by pid lists
    // nothing.
    QTest::newRow("process that does not run") << QStringList() << QString() << NotRunning << boot << QList<DWORD>();
}

void TestRestartManager::listFromMachineFacts()
{
    QFETCH(QStringList, files);
    QFETCH(QString, service);
    QFETCH(DWORD, processId);
    QFETCH(quint64, creationTime);
    QFETCH(QList<DWORD>, expected);

    TestMachine machine;
    seedApplications(machine);
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    // Called even with an empty list; registering nothing must also succeed.
    QCOMPARE(registerFiles(session.handle(), files), DWORD(ERROR_SUCCESS));
    if (!service.isEmpty())
        QCOMPARE(registerService(session.handle(), service), DWORD(ERROR_SUCCESS));
    if (processId != 0)
        QCOMPARE(registerProcess(session.handle(), processId, creationTime), DWORD(ERROR_SUCCESS));

    const Listed listed = listOf(session.handle());
    QCOMPARE(listed.result, DWORD(ERROR_SUCCESS));
    QCOMPARE(listed.ids(), expected);
    // needed equals the number of listed applications, since the 16-entry buffer always fits them.
    QCOMPARE(listed.needed, UINT(expected.size()));
    QCOMPARE(listed.rebootReasons, DWORD(RmRebootReasonNone));
}

void TestRestartManager::listDescribesApplications()
{
    TestMachine machine;
    seedApplications(machine);
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    QCOMPARE(registerFiles(session.handle(), {SharedDll}), DWORD(ERROR_SUCCESS));
    QCOMPARE(registerService(session.handle(), QStringLiteral("Spooler")), DWORD(ERROR_SUCCESS));

    const Listed listed = listOf(session.handle());
    // Viewer and Reporter are listed through SharedDll, and Spooler through its service.
    QCOMPARE(listed.ids(), (QList<DWORD>{Viewer, Reporter, Spooler}));

    const RM_PROCESS_INFO &viewer = *listed.find(Viewer);
    QCOMPARE(appName(viewer), QStringLiteral("Lesson Viewer"));
    QCOMPARE(QString::fromUtf16(viewer.strServiceShortName), QString());
    QCOMPARE(viewer.ApplicationType, RmMainWindow);
    QCOMPARE(viewer.AppStatus, DWORD(RmStatusRunning));
    // A desktop application reports terminal session 1; the service below reports session 0.
    QCOMPARE(viewer.TSSessionId, DWORD(1));
    QCOMPARE(viewer.bRestartable, TRUE);
    // Simulated processes count as started with the computer.
    QCOMPARE(creationTimeOf(viewer), Platform::ProcessCreationTime::bootTime());
    // An independent estimate of boot time: now minus uptime, with milliseconds turned into 100 ns
    // ticks. Simulated processes must lie within 5 seconds (50000000 ticks) of it.
    const qint64 boot = nowInFileTimeUnits() - qint64(GetTickCount64()) * 10000;
    QVERIFY(qAbs(boot - qint64(creationTimeOf(viewer))) < 5LL * 10000000);

    // Without an application name the process's file name is shown.
    const RM_PROCESS_INFO &reporter = *listed.find(Reporter);
    QCOMPARE(appName(reporter), QStringLiteral("crashreporter.exe"));
    // The appType from the seed is passed through unchanged.
    QCOMPARE(reporter.ApplicationType, RmOtherWindow);
    QCOMPARE(reporter.bRestartable, FALSE);

    const RM_PROCESS_INFO &spooler = *listed.find(Spooler);
    QCOMPARE(appName(spooler), QStringLiteral("Print Spooler"));
    QCOMPARE(QString::fromUtf16(spooler.strServiceShortName), QStringLiteral("Spooler"));
    // An application entry with a service reports type RmService.
    QCOMPARE(spooler.ApplicationType, RmService);
    QCOMPARE(spooler.TSSessionId, DWORD(0));
    QCOMPARE(spooler.bRestartable, TRUE);
}

void TestRestartManager::listFromStartedProcess_data()
{
    QTest::addColumn<bool>("byOpenFile");
    QTest::newRow("its executable") << false;
    QTest::newRow("a file it has open") << true;
}

void TestRestartManager::listFromStartedProcess()
{
    QFETCH(bool, byOpenFile);
    TestMachine machine;
    // The Windows name of the file, which lives under the machine's drive/ directory as
    // drive/ProgramData/Zelto/lessons.db.
    const QString openFile = QStringLiteral("C:\\ProgramData\\Zelto\\lessons.db");
    machine.writeFile(QStringLiteral("drive/ProgramData/Zelto/lessons.db"), "lessons");
    SleepingChild child(machine, ChildExe);
    // A second process from another path, which must not appear in the list.
    SleepingChild other(machine, QStringLiteral("C:\\Program Files (x86)\\Zelto\\Tools\\Other Tool.exe"));
    if (byOpenFile) {
        // Restarted with the file as its standard input.
        child.process().kill();
        child.process().waitForFinished();
        child.process().setStandardInputFile(machine.filePath(QStringLiteral("drive/ProgramData/Zelto/lessons.db")));
        // Started with the same program and arguments, so only its standard input changes.
        child.process().start(child.process().program(), child.process().arguments());
        QVERIFY(child.process().waitForStarted());
    }
    QVERIFY(child.isRunning());
    QVERIFY(other.isRunning());

    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    // Upper-casing ChildExe shows that a running process's executable matches without regard to
    // case.
    QCOMPARE(registerFiles(session.handle(), {byOpenFile ? openFile : ChildExe.toUpper()}), DWORD(ERROR_SUCCESS));
    const Listed listed = listOf(session.handle());
    QCOMPARE(listed.ids(), QList<DWORD>{child.id()});
    const RM_PROCESS_INFO &info = listed.applications.first();
    QCOMPARE(appName(info), QStringLiteral("Lesson Tool.exe"));
    // A process started by this test is listed as a console application that is not restartable.
    QCOMPARE(info.ApplicationType, RmConsole);
    QCOMPARE(info.bRestartable, FALSE);
    QCOMPARE(info.AppStatus, DWORD(RmStatusRunning));

    // The creation time is the kernel's start time, and names the process for registration.
    Platform::ProcessInfo process;
    QVERIFY(Platform::ProcessTable::find(child.id(), &process));
    QCOMPARE(creationTimeOf(info), Platform::ProcessCreationTime::of(process));
    // The child started moments ago, so its creation time must lie within 60 seconds of now.
    QVERIFY(qAbs(nowInFileTimeUnits() - qint64(creationTimeOf(info))) < 60LL * 10000000);

    Platform::RestartManagerSession byProcess;
    QCOMPARE(byProcess.start(), DWORD(ERROR_SUCCESS));
    // The creation time taken from the list is accepted to register the same process directly.
    QCOMPARE(registerProcess(byProcess.handle(), child.id(), creationTimeOf(info)), DWORD(ERROR_SUCCESS));
    QCOMPARE(listOf(byProcess.handle()).ids(), QList<DWORD>{child.id()});
}

void TestRestartManager::listBufferRules()
{
    TestMachine machine;
    seedApplications(machine);
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    QCOMPARE(registerFiles(session.handle(), {SharedDll}), DWORD(ERROR_SUCCESS));
    const DWORD handle = session.handle();

    // These start as 99 so the test can see that the call overwrites them.
    UINT needed = 99;
    UINT count = 0;
    DWORD reasons = 99;
    // A count of 0 with a null buffer is a size query. It reports ERROR_MORE_DATA with needed 2,
    // for Viewer and Reporter.
    QCOMPARE(RmGetList(handle, &needed, &count, nullptr, &reasons), DWORD(ERROR_MORE_DATA));
    QCOMPARE(needed, 2u);
    QCOMPARE(count, 0u);
    QCOMPARE(reasons, DWORD(RmRebootReasonNone));

    // Too small: nothing is filled.
    RM_PROCESS_INFO buffer[3];
    // Every byte is filled with 0xAB, so an entry that was never written reads 0xABABABAB.
    std::memset(buffer, 0xAB, sizeof(buffer));
    count = 1;
    QCOMPARE(RmGetList(handle, &needed, &count, buffer, &reasons), DWORD(ERROR_MORE_DATA));
    QCOMPARE(needed, 2u);
    QCOMPARE(count, 0u);
    QCOMPARE(buffer[0].Process.dwProcessId, DWORD(0xABABABAB));

    count = 2;
    QCOMPARE(RmGetList(handle, &needed, &count, buffer, &reasons), DWORD(ERROR_SUCCESS));
    QCOMPARE(count, 2u);
    QCOMPARE(buffer[0].Process.dwProcessId, Viewer);
    QCOMPARE(buffer[1].Process.dwProcessId, Reporter);
    QCOMPARE(buffer[2].Process.dwProcessId, DWORD(0xABABABAB));

    // A count larger than needed succeeds and is lowered to the 2 entries filled.
    count = 3;
    QCOMPARE(RmGetList(handle, &needed, &count, buffer, &reasons), DWORD(ERROR_SUCCESS));
    QCOMPARE(count, 2u);

    // A null needed, count or reasons pointer is rejected. So is a null buffer while count is
    // nonzero, which it is here (2).
    QCOMPARE(RmGetList(handle, nullptr, &count, buffer, &reasons), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmGetList(handle, &needed, nullptr, buffer, &reasons), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmGetList(handle, &needed, &count, buffer, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    QCOMPARE(RmGetList(handle, &needed, &count, nullptr, &reasons), DWORD(ERROR_BAD_ARGUMENTS));
}

void TestRestartManager::listRebootReasons()
{
    TestMachine machine;
    seedApplications(machine);
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    // The path is given in another case, and it still finds Guard's kernel.dll.
    QCOMPARE(registerFiles(session.handle(), {QStringLiteral("C:\\WINDOWS\\system32\\kernel.dll")}), DWORD(ERROR_SUCCESS));
    Listed listed = listOf(session.handle());
    QCOMPARE(listed.ids(), QList<DWORD>{Guard});
    // A critical process sets the critical-process reboot reason and is listed as not restartable.
    QCOMPARE(listed.rebootReasons, DWORD(RmRebootReasonCriticalProcess));
    QCOMPARE(listed.applications.first().bRestartable, FALSE);

    Platform::ProcessInfo self;
    // Registering this test process itself adds the DetectedSelf reason alongside the critical
    // one.
    QVERIFY(Platform::ProcessTable::find(DWORD(::getpid()), &self));
    QCOMPARE(registerProcess(session.handle(), self.processId, Platform::ProcessCreationTime::of(self)),
             DWORD(ERROR_SUCCESS));
    listed = listOf(session.handle());
    QCOMPARE(listed.ids(), (QList<DWORD>{Guard, self.processId}));
    QCOMPARE(listed.rebootReasons, DWORD(RmRebootReasonCriticalProcess | RmRebootReasonDetectedSelf));
}

void TestRestartManager::longNamesAreCut()
{
    TestMachine machine;
    // 300 and 100 characters exceed the two name limits. The name is cut to CCH_RM_MAX_APP_NAME
    // characters and the service to CCH_RM_MAX_SVC_NAME.
    const QString longName = QString(300, QLatin1Char('n'));
    const QString longService = QString(100, QLatin1Char('s'));
    machine.setFacts({{QStringLiteral("processes"), QJsonArray{processRow(Viewer, QStringLiteral("viewer.exe"))}},
                      {QStringLiteral("restartManager"),
                       QJsonObject{{QStringLiteral("applications"),
                                    QJsonArray{QJsonObject{{QStringLiteral("pid"), double(Viewer)},
                                                           {QStringLiteral("appName"), longName},
                                                           {QStringLiteral("service"), longService}}}}}}});
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    // The full long service name registers, and it matches the stored service.
    QCOMPARE(registerService(session.handle(), longService), DWORD(ERROR_SUCCESS));
    const Listed listed = listOf(session.handle());
    QCOMPARE(listed.ids(), QList<DWORD>{Viewer});
    QCOMPARE(appName(listed.applications.first()), longName.left(int(CCH_RM_MAX_APP_NAME)));
    QCOMPARE(QString::fromUtf16(listed.applications.first().strServiceShortName),
             longService.left(int(CCH_RM_MAX_SVC_NAME)));
}

void TestRestartManager::shutdownEndsOnlyTheStartedChild()
{
    TestMachine machine;
    seedApplications(machine);
    SleepingChild child(machine, ChildExe);
    // The bystander's executable is never registered, so it must survive the shutdown.
    SleepingChild bystander(machine, QStringLiteral("C:\\Program Files (x86)\\Zelto\\Tools\\Bystander.exe"));
    QVERIFY(child.isRunning());
    const DWORD childId = child.id();

    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    QCOMPARE(registerFiles(session.handle(), {ViewerDll, ChildExe}), DWORD(ERROR_SUCCESS));
    // Viewer is listed through ViewerDll and the child through its executable. NotRunning also
    // holds ViewerDll but is not listed.
    QCOMPARE(listOf(session.handle()).ids(), (QList<DWORD>{Viewer, childId}));

    reportedProgress().clear();
    QCOMPARE(RmShutdown(session.handle(), RmForceShutdown, recordProgress), DWORD(ERROR_SUCCESS));
    // With two applications closed, the test expects exactly 50 and then 100.
    QCOMPARE(reportedProgress(), (QList<UINT>{50, 100}));

    // The child was asked to end; the bystander and the simulated row are untouched.
    QVERIFY(child.process().waitForFinished(5000));
    // CrashExit means the child was ended by a signal rather than exiting on its own.
    QCOMPARE(child.process().exitStatus(), QProcess::CrashExit);
    QVERIFY(bystander.isRunning());
    // The simulated Viewer row is still in machine.json.
    QVERIFY(simulatedProcessIds(machine).contains(Viewer));

    const QStringList lines = journalLines(QStringLiteral("Restart Manager shutdown:"));
    // One journal line per closed application, in list order. flags=0x1 is RmForceShutdown as
    // logged, and the process field says whether the process was simulated or started.
    QCOMPARE(lines,
             (QStringList{QStringLiteral("Restart Manager shutdown: session=%1 flags=0x1 pid=%2 app=\"Lesson Viewer\" "
                                         "process=simulated")
                              .arg(session.handle())
                              .arg(Viewer),
                          QStringLiteral("Restart Manager shutdown: session=%1 flags=0x1 pid=%2 app=\"Lesson Tool.exe\" "
                                         "process=started")
                              .arg(session.handle())
                              .arg(childId)}));

    // Both stay listed as stopped, the ended child too.
    const Listed listed = listOf(session.handle());
    QCOMPARE(listed.ids(), (QList<DWORD>{Viewer, childId}));
    QCOMPARE(listed.find(Viewer)->AppStatus, DWORD(RmStatusStopped));
    QCOMPARE(listed.find(childId)->AppStatus, DWORD(RmStatusStopped));

    // A second shutdown finds nothing left to close.
    reportedProgress().clear();
    // Once nothing is running, a shutdown reports only 100 and adds no journal line.
    QCOMPARE(RmShutdown(session.handle(), 0, recordProgress), DWORD(ERROR_SUCCESS));
    QCOMPARE(reportedProgress(), QList<UINT>{100});
    QCOMPARE(journalLines(QStringLiteral("Restart Manager shutdown:")).size(), 2);
    // Flag 0x4 is rejected.
    QCOMPARE(RmShutdown(session.handle(), 0x4, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
}

void TestRestartManager::shutdownRefusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("registerThisProgram");
    QTest::addColumn<DWORD>("flags");
    QTest::addColumn<DWORD>("expected");

    // A critical process refuses shutdown even when forced. So does a session that holds this
    // program itself.
    QTest::newRow("critical process") << QStringLiteral("C:\\Windows\\System32\\kernel.dll") << false << DWORD(0)
                                      << DWORD(ERROR_FAIL_NOACTION_REBOOT);
    QTest::newRow("critical process, forced") << QStringLiteral("C:\\Windows\\System32\\kernel.dll") << false
                                              << DWORD(RmForceShutdown) << DWORD(ERROR_FAIL_NOACTION_REBOOT);
    QTest::newRow("this program") << QString() << true << DWORD(RmForceShutdown) << DWORD(ERROR_FAIL_NOACTION_REBOOT);
    // With RmShutdownOnlyRegistered, SharedDll brings in Reporter, which is not restartable, so
    // nothing is closed. ViewerDll alone lists only the restartable Viewer, so that shutdown
    // succeeds.
    QTest::newRow("only registered, one is not") << SharedDll << false << DWORD(RmShutdownOnlyRegistered)
                                                  << DWORD(ERROR_FAIL_NOACTION_REBOOT);
    QTest::newRow("only registered, all are") << ViewerDll << false << DWORD(RmShutdownOnlyRegistered)
                                              << DWORD(ERROR_SUCCESS);
}

void TestRestartManager::shutdownRefusals()
{
    QFETCH(QString, file);
    QFETCH(bool, registerThisProgram);
    QFETCH(DWORD, flags);
    QFETCH(DWORD, expected);

    TestMachine machine;
    seedApplications(machine);
    // The started child is never restartable: a refusal leaves it running.
    SleepingChild child(machine, ChildExe);
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    QStringList files{ChildExe};
    if (!file.isEmpty())
        files.append(file);
    // On the success row, the list is replaced by the file alone. The child, which is never
    // restartable, would otherwise make RmShutdownOnlyRegistered refuse.
    if (expected == ERROR_SUCCESS)
        files = QStringList{file};
    QCOMPARE(registerFiles(session.handle(), files), DWORD(ERROR_SUCCESS));
    if (registerThisProgram) {
        Platform::ProcessInfo self;
        QVERIFY(Platform::ProcessTable::find(DWORD(::getpid()), &self));
        QCOMPARE(registerProcess(session.handle(), self.processId, Platform::ProcessCreationTime::of(self)),
                 DWORD(ERROR_SUCCESS));
    }

    QCOMPARE(RmShutdown(session.handle(), flags, nullptr), expected);
    // The child runs on in every row: a refusal leaves it alone, and the success row never
    // registered it.
    QVERIFY(child.isRunning());
    const QStringList lines = journalLines(QStringLiteral("Restart Manager shutdown:"));
    if (expected == ERROR_SUCCESS) {
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QStringLiteral("app=\"Lesson Viewer\"")));
    } else {
        // A refusal closes nothing and journals nothing, and every listed application stays
        // running.
        QCOMPARE(lines, QStringList());
        const Listed listed = listOf(session.handle());
        for (const RM_PROCESS_INFO &info : listed.applications)
            QCOMPARE(info.AppStatus, DWORD(RmStatusRunning));
        // Nothing happened, so there is nothing to restart.
        QCOMPARE(RmRestart(session.handle(), 0, nullptr), DWORD(ERROR_REQUEST_OUT_OF_SEQUENCE));
    }
}

void TestRestartManager::shutdownOfProcessIgnoringTheRequest()
{
    TestMachine machine;
    SleepingChild child(machine, ChildExe, true);
    // The test waits until the shell has exec'd, so the copy, not sh, is what gets listed and
    // asked to end.
    QTRY_VERIFY(child.runsCopy());

    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    QCOMPARE(registerFiles(session.handle(), {ChildExe}), DWORD(ERROR_SUCCESS));

    // Without force, a process that ignores the request is not closed. The call fails, the status
    // becomes RmStatusErrorOnStop, and nothing is journaled.
    QCOMPARE(RmShutdown(session.handle(), 0, nullptr), DWORD(ERROR_FAIL_SHUTDOWN));
    QVERIFY(child.isRunning());
    Listed listed = listOf(session.handle());
    QCOMPARE(listed.ids(), QList<DWORD>{child.id()});
    QCOMPARE(listed.applications.first().AppStatus, DWORD(RmStatusErrorOnStop));
    QCOMPARE(journalLines(QStringLiteral("Restart Manager shutdown:")), QStringList());

    // Forced, it is killed after the wait.
    QCOMPARE(RmShutdown(session.handle(), RmForceShutdown, nullptr), DWORD(ERROR_SUCCESS));
    QVERIFY(child.process().waitForFinished(5000));
    listed = listOf(session.handle());
    // After the forced shutdown, the same entry changes from RmStatusErrorOnStop to
    // RmStatusStopped, and one line is journaled.
    QCOMPARE(listed.applications.first().AppStatus, DWORD(RmStatusStopped));
    QCOMPARE(journalLines(QStringLiteral("Restart Manager shutdown:")).size(), 1);
}

void TestRestartManager::restartAfterShutdown()
{
    TestMachine machine;
    seedApplications(machine);
    SleepingChild child(machine, ChildExe);
    const DWORD childId = child.id();
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    // SharedDll lists Viewer and Reporter, and ChildExe lists the child.
    QCOMPARE(registerFiles(session.handle(), {SharedDll, ChildExe}), DWORD(ERROR_SUCCESS));
    QCOMPARE(RmShutdown(session.handle(), 0, nullptr), DWORD(ERROR_SUCCESS));
    QVERIFY(child.process().waitForFinished(5000));

    // A nonzero second argument is rejected before anything restarts.
    QCOMPARE(RmRestart(session.handle(), 1, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    reportedProgress().clear();
    QCOMPARE(RmRestart(session.handle(), 0, recordProgress), DWORD(ERROR_SUCCESS));
    // The test expects a single progress report of 100.
    QCOMPARE(reportedProgress(), QList<UINT>{100});

    // Only the restartable viewer comes back; the reporter and the console child stay closed.
    QCOMPARE(journalLines(QStringLiteral("Restart Manager restart:")),
             QStringList{QStringLiteral("Restart Manager restart: session=%1 pid=%2 app=\"Lesson Viewer\" process=simulated")
                             .arg(session.handle())
                             .arg(Viewer)});
    const Listed listed = listOf(session.handle());
    QCOMPARE(listed.ids(), (QList<DWORD>{Viewer, Reporter, childId}));
    QCOMPARE(listed.find(Viewer)->AppStatus, DWORD(RmStatusRestarted));
    QCOMPARE(listed.find(Reporter)->AppStatus, DWORD(RmStatusStopped));
    QCOMPARE(listed.find(childId)->AppStatus, DWORD(RmStatusStopped));

    // Restarted once only.
    QCOMPARE(RmRestart(session.handle(), 0, nullptr), DWORD(ERROR_SUCCESS));
    QCOMPARE(journalLines(QStringLiteral("Restart Manager restart:")).size(), 1);
    // Ending the session after the restart succeeds.
    QCOMPARE(session.end(), DWORD(ERROR_SUCCESS));
}

void TestRestartManager::restartNeedsShutdown()
{
    TestMachine machine;
    seedApplications(machine);
    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    QCOMPARE(registerFiles(session.handle(), {ViewerDll}), DWORD(ERROR_SUCCESS));
    // Restart without a prior shutdown is out of sequence. The "Restart Manager" prefix covers
    // both shutdown and restart lines, so the test checks that neither was written.
    QCOMPARE(RmRestart(session.handle(), 0, nullptr), DWORD(ERROR_REQUEST_OUT_OF_SEQUENCE));
    QCOMPARE(journalLines(QStringLiteral("Restart Manager")), QStringList());
}

void TestRestartManager::faults_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<DWORD>("code");
    // Each row names the call that should fail and the code it should return.
    QTest::newRow("start") << QStringLiteral("start") << DWORD(ERROR_MAX_SESSIONS_REACHED);
    QTest::newRow("register") << QStringLiteral("register") << DWORD(ERROR_WRITE_FAULT);
    QTest::newRow("getList") << QStringLiteral("getList") << DWORD(ERROR_CANCELLED);
    QTest::newRow("shutdown") << QStringLiteral("shutdown") << DWORD(ERROR_FAIL_SHUTDOWN);
    QTest::newRow("restart") << QStringLiteral("restart") << DWORD(ERROR_FAIL_RESTART);
    QTest::newRow("end") << QStringLiteral("end") << DWORD(ERROR_SEM_TIMEOUT);
}

void TestRestartManager::faults()
{
    QFETCH(QString, call);
    QFETCH(DWORD, code);

    TestMachine machine;
    seedApplications(machine);
    SleepingChild child(machine, ChildExe);
    const DWORD childId = child.id();
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1];
    // A raw handle rather than a holder, so the "end" row can call RmEndSession directly and the
    // test can still end the session afterwards.
    QCOMPARE(RmStartSession(&session, 0, key), DWORD(ERROR_SUCCESS));
    QCOMPARE(registerFiles(session, {ViewerDll, ChildExe}), DWORD(ERROR_SUCCESS));
    // Restart needs a prior shutdown, so that row first closes the applications while no fault is
    // set.
    if (call == QLatin1String("restart"))
        QCOMPARE(RmShutdown(session, 0, nullptr), DWORD(ERROR_SUCCESS));
    // The journal is captured after setup, so only the faulted call can change it.
    const QStringList journalBefore = Platform::Journal::entries();

    // Reseeding with the fault switches it on for the next call.
    seedApplications(machine, QJsonObject{{call, double(code)}});
    DWORD result = ERROR_SUCCESS;
    if (call == QLatin1String("start")) {
        DWORD another = 0;
        // The key buffer from the first start is reused for the second start.
        result = RmStartSession(&another, 0, key);
    } else if (call == QLatin1String("register")) {
        result = registerFiles(session, {SharedDll});
    } else if (call == QLatin1String("getList")) {
        result = listOf(session).result;
    } else if (call == QLatin1String("shutdown")) {
        result = RmShutdown(session, RmForceShutdown, nullptr);
    } else if (call == QLatin1String("restart")) {
        result = RmRestart(session, 0, nullptr);
    } else {
        result = RmEndSession(session);
    }
    QCOMPARE(result, code);
    // A failed call changes nothing.
    QCOMPARE(Platform::Journal::entries(), journalBefore);
    // In the restart row the child was already closed by the earlier shutdown, so the test does
    // not check it there.
    if (call != QLatin1String("restart"))
        QVERIFY(child.isRunning());

    // With the fault cleared, the session still lists Viewer and the child and ends normally, even
    // after the "end" row.
    seedApplications(machine);
    const Listed listed = listOf(session);
    QCOMPARE(listed.result, DWORD(ERROR_SUCCESS));
    QCOMPARE(listed.ids(), (QList<DWORD>{Viewer, childId}));
    QCOMPARE(RmEndSession(session), DWORD(ERROR_SUCCESS));
}

void TestRestartManager::otherProcessIsListedButNeverSignalled()
{
    TestMachine machine;
    machine.writeFile(QStringLiteral("drive/ProgramData/Zelto/lessons.db"), "lessons");
    const QString file = machine.filePath(QStringLiteral("drive/ProgramData/Zelto/lessons.db"));
    // A process that is no child of this program: the shell that started it has ended.
    QProcess shell;
    // The shell backgrounds sleep with the file as its standard input, prints the sleep's pid and
    // exits. The sleep is then no longer a child of this test.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("sleep 60 <\"$0\" >/dev/null 2>&1 & echo $!"), file});
    QVERIFY(shell.waitForFinished(10000));
    const pid_t other = pid_t(shell.readAllStandardOutput().trimmed().toInt());
    QVERIFY(other > 0);
    const auto holdsFile = [&] {
        // True once the sleep's standard input (fd 0) resolves to the file.
        return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/0").arg(other)) == QFileInfo(file).canonicalFilePath();
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsFile(), 10000);

    Platform::RestartManagerSession session;
    QCOMPARE(session.start(), DWORD(ERROR_SUCCESS));
    QCOMPARE(registerFiles(session.handle(), {QStringLiteral("C:\\ProgramData\\Zelto\\lessons.db")}), DWORD(ERROR_SUCCESS));
    const Listed listed = listOf(session.handle());
    // The process is found through the file it holds open, not through its executable.
    const RM_PROCESS_INFO *info = listed.find(DWORD(other));
    QVERIFY(info);
    // Without an application entry, the name is the executable's file name, here "sleep".
    QCOMPARE(QString::fromUtf16(info->strAppName), QStringLiteral("sleep"));
    QVERIFY(!info->bRestartable);
    // It cannot be shut down: this program never signals a process it did not start.
    QCOMPARE(RmShutdown(session.handle(), RmForceShutdown, nullptr), DWORD(ERROR_FAIL_SHUTDOWN));
    // The check is taken before the kill, and QVERIFY comes after it, so the sleep is killed even
    // when the check fails and QVERIFY returns early.
    const bool stillRunning = ::kill(other, 0) == 0;
    ::kill(other, SIGKILL); // the test started it, the test ends it
    QVERIFY(stillRunning);
}

QTEST_GUILESS_MAIN(TestRestartManager)
#include "tst_restartmanager.moc"
