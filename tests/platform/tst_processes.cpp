// The stand-in's processes: snapshots, OpenProcess and TerminateProcess over machine.json's
// simulated rows, this program and the real processes it started.
#include "platform/journal.h"
#include "platform/program.h"
#include "platform/tlhelp32.h"
#include "platform/winlibrary.h"
#include "platform/winprocess.h"
#include "platform/winshell.h"
#include "platform/windowspath.h"
#include "platform/winsync.h"
#include "tests/support/recordinginstaller.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// One process entry copied out of PROCESSENTRY32W, so tests can compare plain values after the
// snapshot handle is closed.
struct Listed
{
    DWORD processId;
    DWORD parentProcessId;
    QString exeFile;
};

// Walks a full process snapshot with Process32FirstW and Process32NextW and keeps the entries in
// the order the snapshot yields them. Tests rely on that order: the first simulated row is
// expected at index 0. If the snapshot fails, it returns an empty list instead of failing, so the
// caller only sees a wrong count.
QList<Listed> listProcesses()
{
    QList<Listed> result;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return result;
    PROCESSENTRY32W entry{};
    // dwSize must be set before the first call. snapshotBufferRules shows that a size one byte
    // short makes Process32FirstW fail with ERROR_BAD_LENGTH.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        result.append(Listed{entry.th32ProcessID, entry.th32ParentProcessID, QString::fromUtf16(entry.szExeFile)});
    // The snapshot handle is closed only after the last call returns FALSE. At that point the last
    // error is ERROR_NO_MORE_FILES.
    CloseHandle(snapshot);
    return result;
}

// Linear search by id. It returns a pointer into the given list, so that list must outlive the
// pointer and stay unchanged. It returns null when no entry has the id; with duplicate ids, the
// first one wins.
const Listed *findListed(const QList<Listed> &list, DWORD processId)
{
    for (const Listed &process : list) {
        if (process.processId == processId)
            return &process;
    }
    return nullptr;
}

// Builds one row in the shape of machine.json's "processes" array. The test rows use pid and
// parentPid to form parent links between simulated processes.
QJsonObject row(int pid, int parentPid, const QString &exeFile)
{
    return QJsonObject{{QStringLiteral("pid"), pid}, {QStringLiteral("parentPid"), parentPid},
                       {QStringLiteral("exeFile"), exeFile}};
}

// Reads machine.json from the machine folder and returns each row's pid, in file order, to show
// which rows survive a termination. Unparsable JSON yields an empty list, and a row without a pid
// yields 0, because toArray and toInt fall back to defaults instead of reporting errors.
QList<int> rowIds(const TestMachine &machine)
{
    QList<int> ids;
    const QJsonArray rows = QJsonDocument::fromJson(machine.readFile(QStringLiteral("machine.json")))
                                .object()
                                .value(QStringLiteral("processes"))
                                .toArray();
    for (const QJsonValue &value : rows)
        ids.append(value.toObject().value(QStringLiteral("pid")).toInt());
    return ids;
}

// A copy of /bin/sleep under the given file name, running for a minute.
class SleepingProcess
{
public:
    explicit SleepingProcess(const QString &exeFile)
    {
        // The copy lives in this object's temporary folder, so the file name the snapshot reports
        // as exeFile can be any name, including ones with blanks or an .exe suffix.
        const QString path = m_folder.filePath(exeFile);
        QFile::copy(QStringLiteral("/bin/sleep"), path);
        // Neither the copy nor the permission change is checked. A failure only shows as the
        // process not running, which every caller asserts right after construction.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process.start(path, {QStringLiteral("60")});
        // Waiting here ensures processId() is a real id before id() is passed to OpenProcess or
        // searched in a snapshot.
        m_process.waitForStarted();
    }
    // Kills and reaps the child if it is still running, so no sleeping copy outlives the test. A
    // child that has already ended, for example through TerminateProcess, is left as it is.
    ~SleepingProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess &process() { return m_process; }
    // QProcess reports 0 when nothing is running, so a failed start gives id 0, which OpenProcess
    // rejects.
    DWORD id() const { return DWORD(m_process.processId()); }

private:
    // Declared before m_process so that it is built first and the constructor can copy into it. It
    // is destroyed last, after the process object is gone.
    QTemporaryDir m_folder;
    QProcess m_process;
};

// Ids above any real process id.
const int Tool = 9004100;
// Handler's rows name Tool as their parent, forming a parent–child pair among the simulated rows.
const int Handler = 9004200;

} // namespace

// Each test builds a TestMachine before any platform call. The exact journal comparisons further
// down assume no lines from earlier tests remain.
class TestProcesses : public QObject
{
    Q_OBJECT

private slots:
    void snapshotListsRowsThisProgramAndItsChildren();
    void rowCanNameThisProgramsParent();
    void snapshotBufferRules();
    void openUnlistedProcessFails();
    void terminateSimulatedProcess();
    void terminateNeedsAccessAndALiveProcess();
    void terminateLeavesDamagedFactsAlone();
    void terminateNeverWritesThroughAFactsLink();
    void terminateStartedProcess();
    void terminateEndedChildFails();
    void wow64AndProcessIds();
    void whatCanRunHere_data();
    void whatCanRunHere();
    void kernelLibraryAnswersWow64();
    void splitCommandLine_data();
    void splitCommandLine();
    void detachedStartKeepsTheNativeText_data();
    void detachedStartKeepsTheNativeText();
    void shellExecute_data();
    void shellExecute();
};

// Sets three rows, one without a pid, and starts one real child. It expects four entries: the two
// rows with ids, this program, and the child. Real processes other than this program and the
// children it started stay hidden.
void TestProcesses::snapshotListsRowsThisProgramAndItsChildren()
{
    TestMachine machine;
    machine.setFacts({{QStringLiteral("processes"),
                       QJsonArray{row(Tool, 9000600, QStringLiteral("ZeltoWexlo.exe")),
                                  row(Handler, Tool, QStringLiteral("crashpad_handler2.exe")),
                                  QJsonObject{{QStringLiteral("exeFile"), QStringLiteral("no-id.exe")}}}}});
    SleepingProcess child(QStringLiteral("Helper Tool.exe"));
    QCOMPARE(child.process().state(), QProcess::Running);

    // Must be registered before listProcesses so the warning is consumed. QTest also fails the
    // test if the warning never arrives, which proves the id-less row was seen and skipped rather
    // than lost.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("row skipped")));
    const QList<Listed> listed = listProcesses();
    QCOMPARE(listed.size(), 4);
    QCOMPARE(listed.at(0).processId, DWORD(Tool));
    QCOMPARE(listed.at(0).exeFile, QStringLiteral("ZeltoWexlo.exe"));
    QCOMPARE(listed.at(1).parentProcessId, DWORD(Tool));

    const Listed *self = findListed(listed, GetCurrentProcessId());
    QVERIFY(self);
    // This program's own entry carries its real parent id and the executable's base name without
    // any suffix.
    QCOMPARE(self->parentProcessId, DWORD(::getppid()));
    QCOMPARE(self->exeFile, QStringLiteral("tst_processes"));

    const Listed *started = findListed(listed, child.id());
    QVERIFY(started);
    QCOMPARE(started->exeFile, QStringLiteral("Helper Tool.exe"));
    // A child started here reports this program as its parent, which ties started processes to the
    // program in the snapshot.
    QCOMPARE(started->parentProcessId, GetCurrentProcessId());

    // This program's real parent is not a process it started.
    QVERIFY(!findListed(listed, DWORD(::getppid())));
}

// A row marked startedThisProgram replaces the real getppid() as this program's parent in the
// snapshot.
void TestProcesses::rowCanNameThisProgramsParent()
{
    TestMachine machine;
    QJsonObject tool = row(Tool, 9000600, QStringLiteral("ZeltoWexlo.exe"));
    tool.insert(QStringLiteral("startedThisProgram"), true);
    machine.setFacts({{QStringLiteral("processes"), QJsonArray{tool}}});

    const QList<Listed> listed = listProcesses();
    const Listed *self = findListed(listed, GetCurrentProcessId());
    QVERIFY(self);
    QCOMPARE(self->parentProcessId, DWORD(Tool));
}

// Zero flags ask for nothing, so the snapshot is refused with ERROR_INVALID_PARAMETER. The later
// steps check buffer size, end-of-list and closed-handle errors on one snapshot.
void TestProcesses::snapshotBufferRules()
{
    TestMachine machine;
    QCOMPARE(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    QVERIFY(snapshot != INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry) - 1;
    QVERIFY(!Process32FirstW(snapshot, &entry));
    QCOMPARE(GetLastError(), DWORD(ERROR_BAD_LENGTH));

    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        ++count;
    // After the loop, the last error explains why it stopped.
    QCOMPARE(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    QVERIFY(count >= 1); // this program at least
    // An exhausted snapshot keeps failing on further Next calls instead of wrapping around.
    QVERIFY(!Process32NextW(snapshot, &entry));
    QVERIFY(CloseHandle(snapshot));

    // Once closed, the handle is no longer recognised, so reuse fails with ERROR_INVALID_HANDLE
    // rather than reading stale entries.
    QVERIFY(!Process32FirstW(snapshot, &entry));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

void TestProcesses::openUnlistedProcessFails()
{
    TestMachine machine;
    // None of these ids is a simulated row, this program, or a child it started. Each is therefore
    // refused with ERROR_INVALID_PARAMETER, even the real parent that exists on the host.
    for (const DWORD processId : {DWORD(0), DWORD(9999999), DWORD(::getppid()), DWORD(1)}) {
        QVERIFY(!OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

// Ending a simulated process removes its row from machine.json and logs pid, exe name, exit code
// and "process=simulated". Tool stays, so ending a child row does not touch its parent row.
void TestProcesses::terminateSimulatedProcess()
{
    TestMachine machine;
    machine.setFacts({{QStringLiteral("processes"),
                       QJsonArray{row(Tool, 9000600, QStringLiteral("ZeltoWexlo.exe")),
                                  row(Handler, Tool, QStringLiteral("crashpad_handler2.exe"))}}});
    const HANDLE handler = OpenProcess(PROCESS_ALL_ACCESS, FALSE, Handler);
    QVERIFY(handler);
    // The handle maps back to the row's pid, so later journal lines and GetProcessId agree.
    QCOMPARE(GetProcessId(handler), DWORD(Handler));
    QVERIFY(TerminateProcess(handler, 7));
    QCOMPARE(rowIds(machine), QList<int>{Tool});
    QVERIFY(Platform::Journal::entries().contains(
        QStringLiteral("TerminateProcess pid=9004200 exeFile=\"crashpad_handler2.exe\" exitCode=7 process=simulated")));

    // It is gone: a second attempt fails and changes nothing.
    QVERIFY(!TerminateProcess(handler, 7));
    // The handle still exists but its process is gone, which counts as access denied, the same as
    // for an ended real child.
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    QVERIFY(CloseHandle(handler));
    // A fresh open fails because nothing in the snapshot has that id any more.
    QVERIFY(!OpenProcess(PROCESS_ALL_ACCESS, FALSE, Handler));
    QCOMPARE(rowIds(machine), QList<int>{Tool});
}

// Termination needs PROCESS_TERMINATE or wider rights on a process that still exists. This program
// itself can be opened but never ended, whether through an opened handle or the GetCurrentProcess
// pseudo-handle.
void TestProcesses::terminateNeedsAccessAndALiveProcess()
{
    TestMachine machine;
    machine.setFacts({{QStringLiteral("processes"), QJsonArray{row(Handler, Tool, QStringLiteral("crashpad_handler2.exe"))}}});
    const HANDLE queryOnly = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Handler);
    QVERIFY(queryOnly);
    QVERIFY(!TerminateProcess(queryOnly, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // The refused call must leave the row in place, so machine.json is only rewritten on success.
    QCOMPARE(rowIds(machine), QList<int>{Handler});
    CloseHandle(queryOnly);

    // This program never ends itself through the stand-in.
    const HANDLE self = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    QVERIFY(self);
    QVERIFY(!TerminateProcess(self, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(self);
    QVERIFY(!TerminateProcess(GetCurrentProcess(), 0));

    // A null handle is a different failure from a denied one.
    QVERIFY(!TerminateProcess(nullptr, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// The handle is opened while the facts are valid; the file is then damaged before termination.
// TerminateProcess rereads the file, fails with ERROR_INVALID_DATA, and does not rewrite it.
void TestProcesses::terminateLeavesDamagedFactsAlone()
{
    TestMachine machine;
    machine.setFacts({{QStringLiteral("processes"), QJsonArray{row(Handler, Tool, QStringLiteral("crashpad_handler2.exe"))}}});
    const HANDLE handler = OpenProcess(PROCESS_ALL_ACCESS, FALSE, Handler);
    QVERIFY(handler);
    const QByteArray damaged("{ \"processes\": [");
    machine.writeFile(QStringLiteral("machine.json"), damaged);
    QVERIFY(!TerminateProcess(handler, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_DATA));
    QCOMPARE(machine.readFile(QStringLiteral("machine.json")), damaged);
    CloseHandle(handler);
}

// machine.json a link to a facts file elsewhere: the facts are read there, and ending a
// simulated process writes them back in the machine folder, in place of the link; the
// file elsewhere stays as it was.
void TestProcesses::terminateNeverWritesThroughAFactsLink()
{
    TestMachine machine;
    QTemporaryDir outside;
    const QString shared = outside.filePath(QStringLiteral("facts.json"));
    const QByteArray facts =
        QJsonDocument(QJsonObject{{QStringLiteral("processes"),
                                   QJsonArray{row(Tool, 9000600, QStringLiteral("ZeltoWexlo.exe")),
                                              row(Handler, Tool, QStringLiteral("crashpad_handler2.exe"))}}})
            .toJson();
    {
        QFile file(shared);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(facts), qint64(facts.size()));
    }
    const QString factsPath = machine.filePath(QStringLiteral("machine.json"));
    QVERIFY(QFile::remove(factsPath));
    // QFile::link makes a symbolic link here, so machine.json becomes the link that the comment
    // above describes.
    QVERIFY(QFile::link(shared, factsPath));

    const HANDLE handler = OpenProcess(PROCESS_ALL_ACCESS, FALSE, Handler);
    QVERIFY(handler);
    QVERIFY(TerminateProcess(handler, 0));
    CloseHandle(handler);

    QFile file(shared);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), facts);
    // After the write, machine.json is a regular file in the machine folder, and the link has been
    // replaced.
    QVERIFY(QFileInfo(factsPath).isFile() && !QFileInfo(factsPath).isSymLink());
    QCOMPARE(rowIds(machine), QList<int>{Tool});
    // The target's folder holds only facts.json, so nothing, temporary or otherwise, was written
    // beside the link target.
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("facts.json")});
}

// A child started here is ended for real with only PROCESS_TERMINATE. QProcess reports a crash
// exit, so the requested exit code 0 shows up only in the journal, tagged "process=started".
void TestProcesses::terminateStartedProcess()
{
    TestMachine machine;
    SleepingProcess child(QStringLiteral("crashpad_handler2.exe"));
    QCOMPARE(child.process().state(), QProcess::Running);

    const DWORD childId = child.id();
    const HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, childId);
    QVERIFY(handle);
    QVERIFY(TerminateProcess(handle, 0));
    QVERIFY(child.process().waitForFinished(5000));
    QCOMPARE(child.process().exitStatus(), QProcess::CrashExit);
    QVERIFY(Platform::Journal::entries().contains(QStringLiteral("TerminateProcess pid=%1 exeFile=\"crashpad_handler2.exe\" "
                                                                 "exitCode=0 process=started")
                                                      .arg(childId)));
    CloseHandle(handle);
}

// The child is killed and reaped after its handle was opened. Terminating it then fails with
// ERROR_ACCESS_DENIED, as for a simulated process that is already gone.
void TestProcesses::terminateEndedChildFails()
{
    TestMachine machine;
    SleepingProcess child(QStringLiteral("short.exe"));
    const HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, child.id());
    QVERIFY(handle);
    child.process().kill();
    QVERIFY(child.process().waitForFinished());
    QVERIFY(!TerminateProcess(handle, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(handle);
}

// IsWow64Process on this program answers TRUE by default and FALSE once the facts set is64Bit to
// false, so the answer is read from the facts at each call. Only the current process can be asked:
// a simulated row's handle is rejected as invalid.
void TestProcesses::wow64AndProcessIds()
{
    TestMachine machine;
    BOOL wow64 = FALSE;
    QVERIFY(IsWow64Process(GetCurrentProcess(), &wow64));
    QCOMPARE(wow64, TRUE);
    machine.setFacts({{QStringLiteral("is64Bit"), false},
                      {QStringLiteral("processes"), QJsonArray{row(Tool, 1, QStringLiteral("ZeltoWexlo.exe"))}}});
    QVERIFY(IsWow64Process(GetCurrentProcess(), &wow64));
    QCOMPARE(wow64, FALSE);

    const HANDLE tool = OpenProcess(PROCESS_ALL_ACCESS, FALSE, Tool);
    QVERIFY(!IsWow64Process(tool, &wow64));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(tool);

    // The pseudo-handle resolves to the real pid, and a null handle gives 0.
    QCOMPARE(GetProcessId(GetCurrentProcess()), DWORD(::getpid()));
    QCOMPARE(GetCurrentProcessId(), DWORD(::getpid()));
    QCOMPARE(GetProcessId(nullptr), DWORD(0));
}

// Each row writes a file at C:\Temp\setup.exe, or makes a folder there when the content is empty.
// Only scripts and ELF programs with the execute bit can run; other bytes and folders cannot, even
// when marked executable.
void TestProcesses::whatCanRunHere_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a folder
    QTest::addColumn<bool>("executeBit");
    QTest::addColumn<bool>("runs");

    QFile elf(QStringLiteral("/bin/sleep"));
    QVERIFY(elf.open(QIODevice::ReadOnly));
    const QByteArray program = elf.readAll();
    const QByteArray script = QByteArrayLiteral("#!/bin/sh\nexit 7\n");
    QTest::newRow("script") << script << true << true;
    QTest::newRow("ELF program") << program << true << true;
    QTest::newRow("script without the execute bit") << script << false << false;
    QTest::newRow("ELF program without the execute bit") << program << false << false;
    QTest::newRow("other file with the execute bit") << QByteArrayLiteral("MZ\x90\x00") << true << false;
    QTest::newRow("folder") << QByteArray() << true << false;
}

void TestProcesses::whatCanRunHere()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, executeBit);
    QFETCH(bool, runs);
    TestMachine machine;
    const QString windowsPath = QStringLiteral("C:\\Temp\\setup.exe");
    const QString local = Platform::WindowsPath::toLocal(windowsPath);
    // For a folder, the path itself is created; for a file, only its parent folder.
    QVERIFY(QDir().mkpath(content.isEmpty() ? local : QFileInfo(local).path()));
    if (!content.isEmpty()) {
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        if (executeBit)
            QVERIFY(Platform::Program::allowToRun(local));
        // Confirms that allowToRun really set the bit, and that the rows without it really lack
        // it.
        QCOMPARE(QFileInfo(local).isExecutable(), executeBit);
    }

    QCOMPARE(Platform::Program::canRun(local), runs);
    // Only the script has a known exit status, 7. execute must return it, showing the program ran
    // and its status came back.
    if (runs && content == QByteArrayLiteral("#!/bin/sh\nexit 7\n"))
        QCOMPARE(Platform::Program::execute(windowsPath, QString()), 7);
    if (!runs) {
        // Anything canRun rejects makes execute return -2 and startDetached report NotRunnable, so
        // neither tries to start it.
        QCOMPARE(Platform::Program::execute(windowsPath, QString()), -2);
        QCOMPARE(Platform::Program::startDetached(windowsPath, QString(), QStringLiteral("C:\\Temp")),
                 Platform::Program::Start::NotRunnable);
    }
}

namespace {

// How long a detached start gets to write its arguments.
constexpr int DetachedStartWait = 5000;

using IsWow64Function = BOOL (*)(HANDLE, BOOL *);

} // namespace

// KERNEL32 by bare name and by full System32 path gives the same module. Each load adds one
// reference: two loads need two FreeLibrary calls, and a third call fails. IsWow64Process2 is not
// offered, and its lookup fails with ERROR_PROC_NOT_FOUND.
void TestProcesses::kernelLibraryAnswersWow64()
{
    TestMachine machine;
    const HMODULE kernel = LoadLibraryW(u"KERNEL32");
    QVERIFY(kernel);
    QCOMPARE(LoadLibraryW(u"C:\\Windows\\System32\\kernel32.dll"), kernel);
    const auto isWow64 = reinterpret_cast<IsWow64Function>(GetProcAddress(kernel, "IsWow64Process"));
    QVERIFY(isWow64);
    QVERIFY(!GetProcAddress(kernel, "IsWow64Process2"));
    QCOMPARE(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));

    BOOL wow64 = FALSE;
    QVERIFY(isWow64(GetCurrentProcess(), &wow64));
    QCOMPARE(wow64, TRUE);
    machine.setFacts({{QStringLiteral("is64Bit"), false}});
    // The fetched pointer reads facts changed after it was fetched, just like the direct call.
    QVERIFY(isWow64(GetCurrentProcess(), &wow64));
    QCOMPARE(wow64, FALSE);
    QVERIFY(FreeLibrary(kernel));
    QVERIFY(FreeLibrary(kernel));
    QVERIFY(!FreeLibrary(kernel));
}

// Rows follow Windows argument rules. 2n backslashes before a quote give n backslashes and the
// quote toggles quoting; 2n+1 give n backslashes and a literal quote. Backslashes not before a
// quote stay as they are, and "" inside quotes gives one quote. In the trailing-backslash row, \"
// inside quotes is a literal quote, so quoting runs on and -novtpc joins the second argument.
void TestProcesses::splitCommandLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("blanks and tabs") << "  a\tb   c " << QStringList{"a", "b", "c"};
    QTest::newRow("quoted blank") << "-i \"C:\\Program Files\\Q\" -x" << QStringList{"-i", "C:\\Program Files\\Q", "-x"};
    QTest::newRow("folder ending in a backslash")
        << "-i \"C:\\Q\\Drivers\\x64\\\" -novtpc" << QStringList{"-i", "C:\\Q\\Drivers\\x64\" -novtpc"};
    QTest::newRow("two backslashes before a quote") << "\"a\\\\\" b" << QStringList{"a\\", "b"};
    QTest::newRow("three backslashes before a quote") << "a\\\\\\\"b" << QStringList{"a\\\"b"};
    QTest::newRow("backslashes without a quote") << "a\\\\b\\" << QStringList{"a\\\\b\\"};
    QTest::newRow("doubled quote inside quotes") << "\"a\"\"b\" c" << QStringList{"a\"b", "c"};
    QTest::newRow("empty quoted argument") << "a \"\" b" << QStringList{"a", "", "b"};
    QTest::newRow("quote inside a word") << "ab\"c d\"e" << QStringList{"abc de"};
}

void TestProcesses::splitCommandLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QCOMPARE(Platform::Program::splitCommandLine(text), arguments);
}

// The native text goes through as one string. When the program starts, the arguments it records
// must match how splitCommandLine reads that same text, trailing-backslash quirk included. A file
// that is not executable and a missing file both give false and "not runnable here".
void TestProcesses::detachedStartKeepsTheNativeText_data()
{
    QTest::addColumn<QString>("content"); // empty: no file
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("script") << QString::fromLatin1(recordingInstaller(0)) << true << "started";
    QTest::newRow("not executable") << QString::fromLatin1(recordingInstaller(0)) << false << "not runnable here";
    QTest::newRow("missing") << QString() << false << "not runnable here";
}

void TestProcesses::detachedStartKeepsTheNativeText()
{
    QFETCH(QString, content);
    QFETCH(bool, executable);
    QFETCH(QString, outcome);
    TestMachine machine;
    const QString program = QStringLiteral("C:\\Program Files\\Q\\Drivers\\x64\\DriverInstaller64.exe");
    const QString text = QStringLiteral("-i \"C:\\Program Files\\Q\\Drivers\\x64\\\" -novtpc");
    if (!content.isEmpty())
        QVERIFY(TestMachine::writeProgram(program, content.toLatin1(), executable));

    QCOMPARE(Platform::Program::startDetachedNative(program, text), outcome == QLatin1String("started"));
    // Exactly one journal line per attempt, with the program quoted and the text unchanged,
    // whatever the outcome.
    QCOMPARE(Platform::Journal::entries(),
             QStringList{QStringLiteral("Started detached: \"%1\" %2 (%3)").arg(program, text, outcome)});
    if (outcome == QLatin1String("started"))
        QCOMPARE(recordedArguments(Platform::WindowsPath::toLocal(program), DetachedStartWait),
                 (QStringList{"-i", "C:\\Program Files\\Q\\Drivers\\x64\" -novtpc"}));
}

// A result above 32 means success, so any such value passes; smaller results are compared exactly.
// A null or "open" verb starts the program. An unknown verb fails without a journal line, and a
// missing file gives 2 and "file not found".
void TestProcesses::shellExecute_data()
{
    QTest::addColumn<QString>("content"); // empty: no file
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("result"); // 33: any success
    QTest::addColumn<QString>("outcome"); // empty: no journal line

    const QString script = QString::fromLatin1(recordingInstaller(0));
    QTest::newRow("script") << script << true << QString() << 33 << "started";
    QTest::newRow("open verb") << script << true << "open" << 33 << "started";
    QTest::newRow("other verb") << script << true << "print" << 31 << QString();
    QTest::newRow("not executable") << script << false << QString() << 31 << "not runnable here";
    QTest::newRow("missing") << QString() << false << QString() << 2 << "file not found";
}

void TestProcesses::shellExecute()
{
    QFETCH(QString, content);
    QFETCH(bool, executable);
    QFETCH(QString, verb);
    QFETCH(int, result);
    QFETCH(QString, outcome);
    TestMachine machine;
    const QString program = QStringLiteral("C:\\Program Files\\Q\\TSCC.exe");
    if (!content.isEmpty())
        QVERIFY(TestMachine::writeProgram(program, content.toLatin1(), executable));

    // An empty column becomes a null verb, the default-verb case, which is distinct from passing
    // an empty string.
    const HINSTANCE answer = ShellExecuteW(nullptr, verb.isEmpty() ? nullptr : reinterpret_cast<LPCWSTR>(verb.utf16()),
                                           reinterpret_cast<LPCWSTR>(program.utf16()), u"/s \"a b\"", nullptr,
                                           SW_SHOWNORMAL);
    // ShellExecuteW returns its status in the handle value, so it is compared as an integer.
    const auto code = reinterpret_cast<std::intptr_t>(answer);
    if (result > 32)
        QVERIFY(code > 32);
    else
        QCOMPARE(code, std::intptr_t(result));
    QCOMPARE(Platform::Journal::entries(),
             outcome.isEmpty() ? QStringList()
                               : QStringList{QStringLiteral("ShellExecute: \"%1\" /s \"a b\" (%2)").arg(program, outcome)});
    if (outcome == QLatin1String("started"))
        QCOMPARE(recordedArguments(Platform::WindowsPath::toLocal(program), DetachedStartWait), (QStringList{"/s", "a b"}));
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
