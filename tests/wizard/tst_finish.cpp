// The end of an installation run: the answer to Windows Installer's files-in-use requests
// through Restart Manager, and the restart of the closed applications at the end.
#include "app/uilanguage.h"
#include "common/preferences.h"
#include "common/uilevel.h"
#include "platform/fileusers.h"
#include "platform/journal.h"
#include "platform/processcreationtime.h"
#include "platform/processtable.h"
#include "platform/windowspath.h"
#include "platform/winprocess.h"
#include "platform/winsync.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/pagechecks.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"
#include "wizard/filesinusehandler.h"
#include "wizard/finishedview.h"
#include "wizard/installchain.h"
#include "wizard/installfinisher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMovie>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <vector>

#include <signal.h>

namespace {

// Copies of /bin/sleep running under chosen file names; ended when the object goes.
class HelperProcesses
{
public:
    // A temporary directory that could not be made fails the test at once, as start would have no
    // folder to copy into.
    HelperProcesses() { QVERIFY(m_dir.isValid()); }
    // Each helper still running is killed and given up to five seconds to end, so no sleep
    // outlives the test.
    ~HelperProcesses()
    {
        for (const auto &process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // The started process's id, 0 when it did not start.
    int start(const QString &fileName)
    {
        // The copy gives the process the chosen file name, which is the name the white list and
        // the logs see.
        const QString path = m_dir.filePath(fileName);
        // An existing copy of that name is reused, so a second helper of the same name runs the
        // same file; a failed copy returns 0.
        if (!QFile::exists(path) && !QFile::copy(QStringLiteral("/bin/sleep"), path))
            return 0;
        // Owner read, write and execute, so the copy can be started.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto process = std::make_unique<QProcess>();
        // sleep 60 keeps the helper alive for the length of a test unless something ends it.
        process->start(path, {QStringLiteral("60")});
        if (!process->waitForStarted(5000))
            return 0;
        // Only started processes are kept, so isRunning and the destructor know each pid that
        // start returned.
        const int pid = int(process->processId());
        m_processes.push_back(std::move(process));
        return pid;
    }

    // A pid not started by this object counts as not running.
    bool isRunning(int pid) const
    {
        for (const auto &process : m_processes) {
            if (process->processId() == pid)
                return !process->waitForFinished(200) && process->state() == QProcess::Running;
        }
        return false;
    }

private:
    QTemporaryDir m_dir;
    // Destroyed before the directory, as members go in reverse order; the destructor body has
    // killed them by then.
    std::vector<std::unique_ptr<QProcess> > m_processes;
};

QStringList journalWith(const QString &text)
{
    // Each journal entry containing the text; tests count them to tell how many shutdowns or
    // restarts happened.
    return Platform::Journal::entries().filter(text);
}

// The Restart Manager lines of the captured log, without the per-process "Found" lines of
// the request, and the affected-application lines that follow a shutdown failure.
QStringList restartManagerLines()
{
    QStringList lines;
    const QStringList all = LogCapture::lines();
    for (const QString &line : all) {
        // Kept in the order logged; each line starting "process " stands for one affected
        // application.
        if ((line.startsWith(QLatin1String("RestartManager: "))
             && !line.startsWith(QLatin1String("RestartManager: Found process")))
            || line.startsWith(QLatin1String("process ")))
            lines.append(line);
    }
    return lines;
}

// Finish moves the process into the machine's Windows folder, which goes away with the
// test's machine: the next test must not start in a folder that no longer exists.
class CurrentDirectoryGuard
{
public:
    // Remembers the current directory at construction; the destructor sets it back even when a
    // check returns early.
    CurrentDirectoryGuard()
        : m_saved(QDir::currentPath())
    {
    }
    ~CurrentDirectoryGuard() { QDir::setCurrent(m_saved); }
    // Copying is removed so that the saved directory is restored once.
    CurrentDirectoryGuard(const CurrentDirectoryGuard &) = delete;
    CurrentDirectoryGuard &operator=(const CurrentDirectoryGuard &) = delete;

    QString saved() const { return m_saved; }

private:
    QString m_saved;
};

QJsonObject restartableApplication(int pid)
{
    // A Restart Manager row of the machine facts: this pid, marked restartable.
    return QJsonObject{{QStringLiteral("pid"), pid}, {QStringLiteral("restartable"), true}};
}

// Machine facts by which Restart Manager knows the process as a restartable application.
QJsonObject restartableFacts(int pid)
{
    // The facts give restartManager.applications a single row, so Restart Manager on this machine
    // lists the pid as a restartable application.
    return QJsonObject{{QStringLiteral("restartManager"),
                        QJsonObject{{QStringLiteral("applications"), QJsonArray{restartableApplication(pid)}}}}};
}

} // namespace

// QtTest runs the private slots one after another in the order declared, all in one process unless
// a test starts its own.
class TestFinish : public QObject
{
    Q_OBJECT

private slots:
    // First: COM security is set once per process, as on Windows, so only the first
    // installation of the process gets a restore point.
    void closeButtonEndsTheRestorePoint();
    void processImageAndStart();
    void whiteListComparesFileNames_data();
    void whiteListComparesFileNames();
    void whiteListedHelpersAloneAskNothing();
    void otherProcessAsksTheUser();
    void declinedQuestionGoesBackToTheInstaller();
    void crashHandlerIsNotRegistered();
    void emptyListStartsASession();
    void unknownProcessIsLeftOut();
    void reportedProcessOnTheDriveIsFound_data();
    void reportedProcessOnTheDriveIsFound();
    void shutdownMode_data();
    void shutdownMode();
    void failingRestartManager_data();
    void failingRestartManager();
    void finishRestartsOrNot_data();
    void finishRestartsOrNot();
    void downloadsRemoved();
    void downloadsRemovedFromTheFolderTheyWentTo();
    void participationStored_data();
    void participationStored();
    void endsByItself_data();
    void endsByItself();
    void pageEndsTheRun_data();
    void pageEndsTheRun();
    void finalView();
    void immediateRestartAsksForIt();
    void finishButton_data();
    void finishButton();
    void usageDefault_data();
    void usageDefault();
    void failedRunKeepsItsView_data();
    void failedRunKeepsItsView();
    void lastPageInEachLanguage_data();
    void lastPageInEachLanguage();
};

// The process calls the answer relies on: the image path in Windows form and the start time.
void TestFinish::processImageAndStart()
{
    TestMachine machine;
    // A process known only from the machine facts, pid 9004311, whose executable name is on the
    // white list; it is opened further down.
    machine.setFacts({{QStringLiteral("processes"),
                       QJsonArray{QJsonObject{{QStringLiteral("pid"), 9004311},
                                              {QStringLiteral("exeFile"), QStringLiteral("ZeltoSystemMenu.exe")}}}}});
    HelperProcesses helpers;
    // A real helper whose name merely ends like a listed one, so it must not be listed.
    const int started = helpers.start(QStringLiteral("Xcrashreporter.exe"));
    QVERIFY(started);

    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, DWORD(started));
    QVERIFY(process);
    // size goes in as the buffer's capacity in characters and comes back as the length written,
    // without the terminating NUL.
    WCHAR image[1000] = {};
    DWORD size = 1000;
    QVERIFY(QueryFullProcessImageNameW(process, 0, image, &size));
    const QString path = QString::fromUtf16(image, int(size));
    QVERIFY2(path.endsWith(QStringLiteral("\\Xcrashreporter.exe")), qPrintable(path));
    // The Windows-form path must be the target of the pid's /proc exe link, put through
    // WindowsPath::fromLocal.
    QCOMPARE(path, Platform::WindowsPath::fromLocal(QFileInfo(QStringLiteral("/proc/%1/exe").arg(started)).symLinkTarget()));
    QVERIFY(!FilesInUseHandler::isWhiteListed(path));
    // One character short of the NUL.
    DWORD small = size;
    // Passing the returned length as the capacity leaves no room for the NUL, so the call fails:
    // it needs one character more than the path.
    QVERIFY(!QueryFullProcessImageNameW(process, 0, image, &small));
    QCOMPARE(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    FILETIME created{}, other{};
    // Only the creation time is checked; the other three times share one scratch value.
    QVERIFY(GetProcessTimes(process, &created, &other, &other, &other));
    Platform::ProcessInfo info;
    QVERIFY(Platform::ProcessTable::find(DWORD(started), &info));
    const quint64 expected = Platform::ProcessCreationTime::of(info);
    QVERIFY(expected != 0);
    // The two 32-bit halves of FILETIME, high part shifted up by 32, must equal the creation time
    // the process table gives for the same pid.
    QCOMPARE((quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime, expected);
    CloseHandle(process);

    // Opening works for a pid that only the facts hold, and its image path ends in the fact's file
    // name.
    HANDLE simulated = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 9004311);
    QVERIFY(simulated);
    size = 1000;
    QVERIFY(QueryFullProcessImageNameW(simulated, 0, image, &size));
    const QString simulatedPath = QString::fromUtf16(image, int(size));
    QVERIFY2(simulatedPath.endsWith(QStringLiteral("\\ZeltoSystemMenu.exe")), qPrintable(simulatedPath));
    QVERIFY(FilesInUseHandler::isWhiteListed(simulatedPath));
    CloseHandle(simulated);

    // Without query access neither call answers.
    HANDLE terminateOnly = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(started));
    QVERIFY(terminateOnly);
    size = 1000;
    QVERIFY(!QueryFullProcessImageNameW(terminateOnly, 0, image, &size));
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    QVERIFY(!GetProcessTimes(terminateOnly, &created, &other, &other, &other));
    CloseHandle(terminateOnly);
}

void TestFinish::whiteListComparesFileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("listed");
    // Listed names match in any letter case ("CrashReporter.EXE") and without a folder
    // ("crashreporter.exe").
    QTest::newRow("system menu") << "C:\\Program Files\\Zelto\\ZeltoSystemMenu.exe" << true;
    QTest::newRow("crash reporter, other case") << "C:\\Tools\\CrashReporter.EXE" << true;
    QTest::newRow("crash handler") << "C:\\Tools\\crashpad_handler2.exe" << true;
    // Only the whole file name counts: a name that merely ends like a listed one is not listed.
    QTest::newRow("name ends like one") << "C:\\Tools\\Xcrashreporter.exe" << false;
    QTest::newRow("bare name") << "crashreporter.exe" << true;
    QTest::newRow("other") << "C:\\Tools\\viewer.exe" << false;
}

void TestFinish::whiteListComparesFileNames()
{
    QFETCH(QString, path);
    QFETCH(bool, listed);
    QCOMPARE(FilesInUseHandler::isWhiteListed(path), listed);
}

void TestFinish::whiteListedHelpersAloneAskNothing()
{
    TestMachine machine;
    HelperProcesses helpers;
    const int menu = helpers.start(QStringLiteral("ZeltoSystemMenu.exe"));
    const int reporter = helpers.start(QStringLiteral("crashreporter.exe"));
    QVERIFY(menu && reporter);
    QWidget parent;
    ModalResponder responder;
    FilesInUseHandler handler(&parent, UiLevel::Full);
    // Both helpers are listed, so no dialog appears and Ignore comes back at once.
    const auto result = handler.answer({{menu, L"Zelto System Menu"}, {reporter, L"Crash Reporter"}}, QString());
    QCOMPARE(result, QMessageBox::StandardButtons(QMessageBox::Ignore));
    // The responder expects nothing here; an answered count of 0 shows that no modal window
    // appeared.
    QCOMPARE(responder.answeredCount(), 0);
    // A session is still opened for the request, and the journal gets two shutdown entries.
    QCOMPARE(handler.sessionHandles().size(), size_t(1));
    QCOMPARE(journalWith(QStringLiteral("Restart Manager shutdown:")).size(), 2);
}

void TestFinish::otherProcessAsksTheUser()
{
    TestMachine machine;
    HelperProcesses helpers;
    const int reporter = helpers.start(QStringLiteral("crashreporter.exe"));
    const int lookalike = helpers.start(QStringLiteral("Xcrashreporter.exe"));
    QVERIFY(reporter && lookalike);
    QWidget parent;
    // 1000 by 801 shows the truncation: 0.85 of 1000 is 850 and 0.95 of 801 is 760.95, shown as
    // 760.
    parent.resize(1000, 801);
    ModalResponder responder;
    QSize shownSize;
    responder.expect(QStringLiteral("FilesInUseDialog"),
                     {ModalResponder::inspect([&shownSize](QWidget *dialog) {
                          shownSize = dialog->size();
                          dialog->findChild<QAbstractButton *>(QStringLiteral("FilesInUseDialog::Button::OK"))->click();
                      })});
    FilesInUseHandler handler(&parent, UiLevel::Full);
    // One listed helper and one that is not: the unlisted one is enough to ask the user.
    const auto result = handler.answer({{reporter, L"Crash Reporter"}, {lookalike, L"Look-alike"}}, QString());
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(shownSize, QSize(850, 760)); // 0.85 and 0.95 of the page, truncated
    // The handler passes the user's OK on as Ignore, and the look-alike has been closed.
    QCOMPARE(result, QMessageBox::StandardButtons(QMessageBox::Ignore));
    QVERIFY(!helpers.isRunning(lookalike));
}

void TestFinish::declinedQuestionGoesBackToTheInstaller()
{
    TestMachine machine;
    HelperProcesses helpers;
    const int viewer = helpers.start(QStringLiteral("viewer.exe"));
    QVERIFY(viewer);
    QWidget parent;
    ModalResponder responder;
    responder.expect(QStringLiteral("FilesInUseDialog"),
                     {ModalResponder::inspect([](QWidget *dialog) {
                         dialog->findChild<QAbstractButton *>(QStringLiteral("FilesInUseDialog::Button::Cancel"))->click();
                     })});
    LogCapture log;
    // Reduced level still asks when a process is not listed.
    FilesInUseHandler handler(&parent, UiLevel::Reduced);
    const auto result = handler.answer({{viewer, L"Viewer"}}, QString());
    QCOMPARE(responder.answeredCount(), 1);
    // Cancel goes back unchanged: no session is opened and the viewer keeps running.
    QCOMPARE(result, QMessageBox::StandardButtons(QMessageBox::Cancel));
    QVERIFY(handler.sessionHandles().empty());
    QVERIFY(helpers.isRunning(viewer));
    // The log names the processes asked about and says the user answered.
    QCOMPARE(LogCapture::lines().filter(QStringLiteral("Installer question:")),
             QStringList{QStringLiteral("Installer question: files in use by \"Viewer\" - answered by the user: Cancel")});
}

void TestFinish::crashHandlerIsNotRegistered()
{
    TestMachine machine;
    HelperProcesses helpers;
    const int handlerProcess = helpers.start(QStringLiteral("crashpad_handler2.exe"));
    const int viewer = helpers.start(QStringLiteral("viewer.exe"));
    QVERIFY(handlerProcess && viewer);
    ModalResponder responder;
    // Unattended: no question even though the viewer is not white-listed; the log keeps it.
    LogCapture log;
    // Level None with no parent widget: the handler answers on its own.
    FilesInUseHandler handler(nullptr, UiLevel::None);
    const auto result = handler.answer({{handlerProcess, L"Crash Handler"}, {viewer, L"Viewer"}}, QString());
    QCOMPARE(result, QMessageBox::StandardButtons(QMessageBox::Ignore));
    // Names are listed in the order given, each quoted and joined by a comma and a space.
    QCOMPARE(LogCapture::lines().filter(QStringLiteral("Installer question:")),
             QStringList{QStringLiteral(
                 "Installer question: files in use by \"Crash Handler\", \"Viewer\" - answered automatically: Ignore")});
    QCOMPARE(responder.answeredCount(), 0);
    // The crash handler is left running while the viewer is closed.
    QVERIFY(helpers.isRunning(handlerProcess));
    QVERIFY(!helpers.isRunning(viewer));
}

void TestFinish::emptyListStartsASession()
{
    TestMachine machine;
    FilesInUseHandler handler(nullptr, UiLevel::Full);
    // An empty request still opens one Restart Manager session and answers Ignore.
    QCOMPARE(handler.answer({}, QString()), QMessageBox::StandardButtons(QMessageBox::Ignore));
    QCOMPARE(handler.sessionHandles().size(), size_t(1));
}

void TestFinish::unknownProcessIsLeftOut()
{
    TestMachine machine;
    FilesInUseHandler handler(nullptr, UiLevel::None);
    // No process of the table has this id: it is neither registered nor white-listed.
    QCOMPARE(handler.answer({{999999999, L"Gone"}}, QString()), QMessageBox::StandardButtons(QMessageBox::Ignore));
    // The session is opened even though the pid is left out, and nothing is shut down.
    QCOMPARE(handler.sessionHandles().size(), size_t(1));
    QVERIFY(journalWith(QStringLiteral("Restart Manager shutdown:")).isEmpty());
}

void TestFinish::reportedProcessOnTheDriveIsFound_data()
{
    QTest::addColumn<bool>("runsFromIt"); // else a copy of sleep elsewhere holds it open

    QTest::newRow("runs from the drive") << true;
    QTest::newRow("holds a file of the drive open") << false;
}

// A program of the drive left open by someone else, not started by this program: the
// installer names it as using a file, and the process calls find the same process (asked
// about, never ended), so that Restart Manager says it could not close it instead of the
// handler doubting it exists.
void TestFinish::reportedProcessOnTheDriveIsFound()
{
    QFETCH(bool, runsFromIt);
    TestMachine machine;
    // The program's Windows path turned into its local place on the machine's drive.
    const QString program = Platform::WindowsPath::toLocal(
        QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Korrand\\Drillo.exe"));
    QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Detached: its parent is not this process.
    qint64 pid = 0;
    // Started detached, outside QProcess ownership; in the second row sh opens the program on file
    // descriptor 3 and execs sleep, which keeps the pid and the open file.
    const bool started = runsFromIt
        ? QProcess::startDetached(program, {QStringLiteral("60")}, QString(), &pid)
        : QProcess::startDetached(QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; exec sleep 60"), program},
                                  QString(), &pid);
    QVERIFY(started && pid > 0);
    // SIGKILL is sent whenever the test leaves, including through a failed check.
    const auto end = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
    // Signal 0 sends nothing and only tells whether the pid still exists.
    const auto alive = [pid] { return ::kill(pid_t(pid), 0) == 0; };

    // What the installer reports.
    Platform::FileUser reported;
    // The lambda runs at each try, so the search repeats until the report names this pid or five
    // seconds pass; the detached process may not hold the file at the first try.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const Platform::FileUser &user : Platform::FileUsers::find({program})) {
                if (user.processId == pid)
                    reported = user;
            }
            return reported.processId == pid;
        }(),
        5000);
    // In both rows the report names the process Drillo.exe.
    QCOMPARE(reported.name, QStringLiteral("Drillo.exe"));

    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, DWORD(pid));
    QVERIFY(process);
    FILETIME created{}, other{};
    QVERIFY(GetProcessTimes(process, &created, &other, &other, &other));
    Platform::ProcessInfo info;
    QVERIFY(Platform::ProcessTable::find(DWORD(pid), &info));
    // The process table agrees with the report on the name and with GetProcessTimes on the start
    // time.
    QCOMPARE(info.exeFile, reported.name);
    QCOMPARE((quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime, Platform::ProcessCreationTime::of(info));
    // Ending the process is refused with ERROR_ACCESS_DENIED, and it stays alive.
    QVERIFY(!TerminateProcess(process, 1));
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(process);
    QVERIFY(alive());

    LogCapture log;
    FilesInUseHandler handler(nullptr, UiLevel::None);
    // The handler must find the reported pid; on failure the whole captured log is printed.
    QCOMPARE(handler.answer({{int(pid), L"Drillo.exe"}}, QString()), QMessageBox::StandardButtons(QMessageBox::Ignore));
    QVERIFY2(LogCapture::lines().filter(QStringLiteral("Failed to find PID")).isEmpty(),
             qPrintable(LogCapture::lines().join(QLatin1Char('\n'))));
    // Restart Manager's shutdown fails with error 351 and lists the process as not restartable,
    // compared as logged.
    QCOMPARE(restartManagerLines(), (QStringList{QStringLiteral("RestartManager: Error 351 shutting down apps"),
                                                 QStringLiteral("process Drillo.exe , apptype: 0 , appstatus: 16 , "
                                                                "restartable: 0")}));
    // No shutdown reaches the journal, and the process is still alive after the answer.
    QVERIFY(journalWith(QStringLiteral("Restart Manager shutdown:")).isEmpty());
    QVERIFY(alive());
}

void TestFinish::shutdownMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("closed");
    // The mode is the second argument of answer: "1" gives flags 0x1.
    QTest::newRow("forced") << "1" << "flags=0x1 " << true;
    // The helper has no restartable row: only-registered closes nothing.
    QTest::newRow("only registered") << "2" << QString() << false;
    // Any other value, another number, a non-number or none, gives flags 0x0 and closes the
    // viewer.
    QTest::newRow("default") << "7" << "flags=0x0 " << true;
    QTest::newRow("not a number") << "x" << "flags=0x0 " << true;
    QTest::newRow("missing") << QString() << "flags=0x0 " << true;
}

void TestFinish::shutdownMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, flags);
    QFETCH(bool, closed);
    TestMachine machine;
    HelperProcesses helpers;
    const int viewer = helpers.start(QStringLiteral("viewer.exe"));
    QVERIFY(viewer);
    FilesInUseHandler handler(nullptr, UiLevel::None);
    // The handler answers Ignore in every mode, whether it closes anything or not.
    QCOMPARE(handler.answer({{viewer, L"Viewer"}}, mode), QMessageBox::StandardButtons(QMessageBox::Ignore));
    const QStringList shutdowns = journalWith(QStringLiteral("Restart Manager shutdown:"));
    QCOMPARE(shutdowns.size(), closed ? 1 : 0);
    // Expected flags end in a space, so "flags=0x1 " cannot be matched by a longer value such as
    // "flags=0x10".
    if (closed)
        QVERIFY2(shutdowns.first().contains(flags), qPrintable(shutdowns.first()));
    // The viewer still runs exactly when the mode closed nothing.
    QCOMPARE(helpers.isRunning(viewer), !closed);
}

void TestFinish::failingRestartManager_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("sessions");
    QTest::addColumn<QStringList>("logged");
    // A failing start leaves no session and answers Ok; a failing register leaves its one session
    // and also answers Ok.
    QTest::newRow("start") << "start" << int(QMessageBox::Ok) << 0
                           << QStringList{QStringLiteral("RestartManager: Failed to start RestartManager Session. Error 351")};
    QTest::newRow("register")
        << "register" << int(QMessageBox::Ok) << 1
        << QStringList{QStringLiteral("RestartManager: Failed to register resources; falling back to MSI handling.  Error 351")};
    // One line per application Restart Manager lists: the viewer as its row describes it,
    // the editor (no row) by its file name, a console program that cannot be restarted.
    QTest::newRow("shutdown") << "shutdown" << int(QMessageBox::Ignore) << 1
                              << QStringList{QStringLiteral("RestartManager: Error 351 shutting down apps"),
                                             QStringLiteral("process Lesson Viewer , apptype: 1 , appstatus: 1 , restartable: 1"),
                                             QStringLiteral("process editor.exe , apptype: 5 , appstatus: 1 , restartable: 0")};
}

void TestFinish::failingRestartManager()
{
    QFETCH(QString, call);
    QFETCH(int, answer);
    QFETCH(int, sessions);
    QFETCH(QStringList, logged);
    TestMachine machine;
    HelperProcesses helpers;
    const int viewer = helpers.start(QStringLiteral("viewer.exe"));
    const int editor = helpers.start(QStringLiteral("editor.exe"));
    QVERIFY(viewer && editor);
    // The viewer's row gets a name and type 1; the editor has no row, so it is logged by its file
    // name.
    QJsonObject viewerRow = restartableApplication(viewer);
    viewerRow.insert(QStringLiteral("appName"), QStringLiteral("Lesson Viewer"));
    viewerRow.insert(QStringLiteral("appType"), 1);
    // faults maps the failing call to error 351, so only that one of start, register and shutdown
    // fails.
    machine.setFacts({{QStringLiteral("restartManager"),
                       QJsonObject{{QStringLiteral("applications"), QJsonArray{viewerRow}},
                                   {QStringLiteral("faults"), QJsonObject{{call, 351}}}}}});
    FilesInUseHandler handler(nullptr, UiLevel::None);
    LogCapture log;
    QCOMPARE(handler.answer({{viewer, L"Viewer"}, {editor, L"Editor"}}, QString()),
             QMessageBox::StandardButtons(answer));
    // The sessions opened before the failure.
    QCOMPARE(int(handler.sessionHandles().size()), sessions);
    QCOMPARE(restartManagerLines(), logged);
    // In every row both helpers keep running.
    QVERIFY(helpers.isRunning(viewer));
    QVERIFY(helpers.isRunning(editor));
}

void TestFinish::finishRestartsOrNot_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<int>("restartFault");
    QTest::addColumn<int>("restarted");
    // Logged for each session, in the order opened; %1 is the session.
    QTest::addColumn<QStringList>("perSession");
    // Each row: whether to restart, a fault for the restart call (0 for none), the journal's
    // restart count and the lines each session logs.
    QTest::newRow("restart") << true << 0 << 1 << QStringList{QStringLiteral("RestartManager: Restarting apps - %1")};
    // Not restarting logs the reason given to finish, here "reason".
    QTest::newRow("stay closed") << false << 0 << 0
                                 << QStringList{QStringLiteral("RestartManager: not restarting apps %1 reason")};
    // A failed restart is logged and the session still ends.
    QTest::newRow("restart fails") << true << 352 << 0
                                   << QStringList{QStringLiteral("RestartManager: Restarting apps - %1"),
                                                  QStringLiteral("RestartManager: Error 352 restarting apps")};
}

void TestFinish::finishRestartsOrNot()
{
    QFETCH(bool, restart);
    QFETCH(int, restartFault);
    QFETCH(int, restarted);
    QFETCH(QStringList, perSession);
    TestMachine machine;
    HelperProcesses helpers;
    const int viewer = helpers.start(QStringLiteral("viewer.exe"));
    QVERIFY(viewer);
    QJsonObject restartManager{{QStringLiteral("applications"), QJsonArray{restartableApplication(viewer)}}};
    // The fault is added only when nonzero, so the other rows have no faults at all.
    if (restartFault)
        restartManager.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("restart"), restartFault}});
    machine.setFacts({{QStringLiteral("restartManager"), restartManager}});
    FilesInUseHandler handler(nullptr, UiLevel::None);
    // The first answer shuts the viewer down in one session; the second, empty, opens another.
    QCOMPARE(handler.answer({{viewer, L"Viewer"}}, QString()), QMessageBox::StandardButtons(QMessageBox::Ignore));
    QCOMPARE(handler.answer({}, QString()), QMessageBox::StandardButtons(QMessageBox::Ignore));
    const std::vector<DWORD> sessions = handler.sessionHandles();
    QCOMPARE(sessions.size(), size_t(2));
    // Each answer opens its own session with its own handle.
    QVERIFY(sessions.at(0) != sessions.at(1));
    LogCapture log;
    handler.finish(restart, QStringLiteral("reason"));
    QCOMPARE(journalWith(QStringLiteral("Restart Manager restart:")).size(), restarted);
    QStringList expected;
    // The row's templates repeat once per session in the order opened: sessions 5 and 6 with
    // "Restarting apps - %1" give that line for 5, then for 6.
    for (DWORD session : sessions) {
        for (const QString &line : qAsConst(perSession))
            expected.append(line.arg(session));
    }
    QCOMPARE(restartManagerLines(), expected);
    // Ended sessions stay listed; a second finish does nothing.
    QCOMPARE(handler.sessionHandles().size(), size_t(2));
    handler.finish(restart, QStringLiteral("reason"));
    QCOMPARE(journalWith(QStringLiteral("Restart Manager restart:")).size(), restarted);
    QCOMPARE(restartManagerLines(), expected);
}

void TestFinish::downloadsRemoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The download and its checksum file, created empty; each QFile closes when its loop turn
    // ends.
    const QStringList files{dir.filePath(QStringLiteral("a.msi")), dir.filePath(QStringLiteral("a.msi.md5"))};
    for (const QString &name : files) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A neighbour no target names, which must survive.
    const QString kept = dir.filePath(QStringLiteral("b.msi"));
    QFile other(kept);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // A file that is already gone does not stop the others.
    QList<QtDownloader::DownloadTarget> targets;
    // The missing gone.msi comes first, so the others go only if its failure does not stop the
    // removal.
    for (const QString &name : QStringList{dir.filePath(QStringLiteral("gone.msi"))} + files)
        targets.append(QtDownloader::DownloadTarget::forPath(name));
    InstallFinisher::removeDownloadedFiles(targets);
    QVERIFY(!QFile::exists(files.at(0)));
    QVERIFY(!QFile::exists(files.at(1)));
    QVERIFY(QFile::exists(kept));
}

// The download folder is renamed away after the downloads and a link to another folder
// takes its place, with files there under the downloads' names: the downloads go from the
// folder they went to, and the other folder keeps what it holds.
void TestFinish::downloadsRemovedFromTheFolderTheyWentTo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{QStringLiteral("a.msi"), QStringLiteral("a.msi.st"), QStringLiteral("a.msi.md5sum.txt")};
    // Both folders hold the same three names, and each file holds its folder's name, so the
    // content tells which folder a file is in.
    for (const QString &folder : {QStringLiteral("download"), QStringLiteral("elsewhere")}) {
        QVERIFY(QDir(dir.path()).mkpath(folder));
        for (const QString &name : names) {
            QFile file(dir.filePath(folder + QLatin1Char('/') + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(folder.toUtf8()) > 0);
        }
    }
    // Only two of the three files are targets: a.msi.st is named by none.
    const QList<QtDownloader::DownloadTarget> targets{
        QtDownloader::DownloadTarget::forPath(dir.filePath(QStringLiteral("download/a.msi"))),
        QtDownloader::DownloadTarget::forPath(dir.filePath(QStringLiteral("download/a.msi.md5sum.txt")))};
    // Rename, then link: the path "download" now leads to "elsewhere".
    QVERIFY(QDir().rename(dir.filePath(QStringLiteral("download")), dir.filePath(QStringLiteral("moved"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("download"))));

    InstallFinisher::removeDownloadedFiles(targets);

    // "moved" ends empty, so removal reached the folder the downloads went to and took a.msi.st
    // with them.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("moved"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    for (const QString &name : names) {
        QFile file(dir.filePath(QStringLiteral("elsewhere/") + name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        // Each file of "elsewhere" still holds "elsewhere": nothing was removed through the link.
        QCOMPARE(file.readAll(), QByteArray("elsewhere"));
    }
}

void TestFinish::participationStored_data()
{
    QTest::addColumn<bool>("participate");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestFinish::participationStored()
{
    QFETCH(bool, participate);
    TestMachine machine;
    Preference::InstallDefaultPreferences();
    // The opposite value is stored first, so the check shows the second call overwrites a value
    // already there.
    InstallFinisher::storeParticipation(!participate);
    InstallFinisher::storeParticipation(participate);
    int value = -1;
    const Preference::PreferencePtr machineStore = Preference::GetPreference(3);
    QVERIFY(machineStore);
    // GetInt gives the stored value through its third argument, -1 when none; the call must
    // succeed on the machine store.
    QVERIFY(machineStore->GetInt(L"Software\\Quorvane\\Customer Experience", L"Participate", value, -1));
    QCOMPARE(value, participate ? 1 : 0);
    // The user's own store is left alone.
    int user = -1;
    Preference::GetPreference(2)->GetInt(L"Software\\Quorvane\\Customer Experience", L"Participate", user, -1);
    QCOMPARE(user, -1);
    Preference::ReleasePreferences();
}

void TestFinish::endsByItself_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("validates");
    // Only level None validates by itself; None, Basic and Reduced end by themselves, Full never
    // does.
    QTest::newRow("none") << UiLevel::None << true << true;
    QTest::newRow("basic") << UiLevel::Basic << true << false;
    QTest::newRow("reduced") << UiLevel::Reduced << true << false;
    QTest::newRow("full") << UiLevel::Full << false << false;
    // EndDialog stops ending by itself, at None and at Basic alike.
    QTest::newRow("none with end dialog") << (UiLevel::None | UiLevel::EndDialog) << false << false;
    QTest::newRow("basic with end dialog") << (UiLevel::Basic | UiLevel::EndDialog) << false << false;
    // ProgressOnly changes neither answer at None.
    QTest::newRow("none, progress only") << (UiLevel::None | UiLevel::ProgressOnly) << true << true;
}

void TestFinish::endsByItself()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, ends);
    QFETCH(bool, validates);
    QCOMPARE(InstallFinisher::finishesByItself(uiLevel), ends);
    QCOMPARE(InstallFinisher::validatesByItself(uiLevel), validates);
}

void TestFinish::pageEndsTheRun_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("validated");
    QTest::addColumn<int>("restarts");
    QTest::addColumn<QString>("shutdownFlags");
    QTest::addColumn<int>("participate");
    QTest::addColumn<bool>("shown"); // the wizard shows its window, as it does at every level but none
    // Columns: level, wizard fields to set, whether the wizard is accepted, whether postInstall
    // comes, journaled restarts, the expected flags, the stored choice (-1 for none) and whether
    // the window is shown.
    QTest::newRow("none") << UiLevel::None << QVariantMap() << true << true << 1 << "flags=0x0 " << 0 << false;
    QTest::newRow("basic") << UiLevel::Basic << QVariantMap() << true << false << 1 << "flags=0x0 " << -1 << false;
    // The wizard's accept validates the page it shows: still no Finish's work.
    QTest::newRow("basic, window shown") << UiLevel::Basic << QVariantMap() << true << false << 1 << "flags=0x0 " << -1
                                         << true;
    QTest::newRow("reduced, window shown, usage preset")
        << UiLevel::Reduced << QVariantMap{{QStringLiteral("CUSTOMER_LOGGING"), "1"}} << true << false << 1
        << "flags=0x0 " << -1 << true;
    QTest::newRow("none with end dialog") << (UiLevel::None | UiLevel::EndDialog) << QVariantMap() << false << false
                                          << 1 << "flags=0x0 " << -1 << false;
    // MSIDISABLERMRESTART set to 1 stops the restart, and the finish line quotes its value.
    QTest::newRow("restart disabled") << UiLevel::None << QVariantMap{{QStringLiteral("MSIDISABLERMRESTART"), "1"}}
                                      << true << true << 0 << "flags=0x0 " << 0 << false;
    // MSIRMSHUTDOWN set to 1 gives flags 0x1, as mode "1" does in shutdownMode.
    QTest::newRow("forced shutdown") << UiLevel::None << QVariantMap{{QStringLiteral("MSIRMSHUTDOWN"), "1"}} << true
                                     << true << 1 << "flags=0x1 " << 0 << false;
    // At level None a preset CUSTOMER_LOGGING of 1 is stored as 1; without it, 0 is stored.
    QTest::newRow("usage preset") << UiLevel::None << QVariantMap{{QStringLiteral("CUSTOMER_LOGGING"), "1"}} << true
                                  << true << 1 << "flags=0x0 " << 1 << false;
    // A dry run writes nothing to the machine.
    QTest::newRow("dry run") << UiLevel::None
                             << QVariantMap{{QStringLiteral("CUSTOMER_LOGGING"), "1"}, {QStringLiteral("dryRun"), true}}
                             << true << true << 1 << "flags=0x0 " << -1 << false;
}

// A whole unattended run: the applications closed for it come back at the end, and the
// wizard ends by itself where the level says so, storing the usage choice only at level none.
void TestFinish::pageEndsTheRun()
{
    QFETCH(int, uiLevel);
    QFETCH(QVariantMap, properties);
    QFETCH(bool, accepted);
    QFETCH(bool, validated);
    QFETCH(int, restarts);
    QFETCH(QString, shutdownFlags);
    QFETCH(int, participate);
    QFETCH(bool, shown);
    // Declared first, so it is destroyed last and restores the directory after the wizard and the
    // machine are gone.
    const CurrentDirectoryGuard currentDirectory;
    TestMachine machine;
    Preference::InstallDefaultPreferences();
    HelperProcesses helpers;
    const int viewer = helpers.start(QStringLiteral("viewer.exe"));
    QVERIFY(viewer);
    // The viewer is restartable, so finish may start it again.
    machine.setFacts(restartableFacts(viewer));
    InstallRun run;
    const QString tool = QStringLiteral("Tool\\tool.exe");
    // A tool that exits 0, written into the payload as an executable file.
    QVERIFY(run.addFile(tool, "#!/bin/sh\nexit 0\n", true));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(uiLevel);
    // take removes dryRun from the map, so the loop below sets only wizard fields.
    wizard->setDryRun(properties.take(QStringLiteral("dryRun")).toBool());
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        wizard->setField(it.key(), it.value());
    run.addExeProduct(wizard.get(), tool, QStringLiteral("Tool"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
    QSignalSpy acceptedSpy(wizard.get(), &QDialog::accepted);
    QSignalSpy answers(page, &CInstallerPage::dialogresult);
    QSignalSpy postInstall(page, &CInstallerPage::postInstall);
    ModalResponder responder;
    // Only level none never asks.
    if (UiLevel::base(uiLevel) != UiLevel::None) {
        responder.expect(QStringLiteral("FilesInUseDialog"),
                         {ModalResponder::inspect([](QWidget *dialog) {
                             dialog->findChild<QAbstractButton *>(QStringLiteral("FilesInUseDialog::Button::OK"))->click();
                         })});
    }

    // Kept for the expected finish line: "1" in the restart-disabled row, else empty, giving
    // "MSIDISABLERMRESTART= " with nothing after it.
    const QString disableRestart = properties.value(QStringLiteral("MSIDISABLERMRESTART")).toString();
    LogCapture log;

    // The installer's files-in-use request reaches the page before its run starts.
    page->filesInUse({{viewer, L"Viewer"}});
    // No expected dialog is left waiting; at level None none was expected.
    QCOMPARE(responder.pendingCount(), 0);
    QCOMPARE(answers.size(), 1);
    // The page answers through its dialogresult signal, whose first argument carries the buttons.
    QCOMPARE(answers.first().first().value<QMessageBox::StandardButtons>(),
             QMessageBox::StandardButtons(QMessageBox::Ignore));
    QVERIFY(!helpers.isRunning(viewer));
    const QStringList shutdowns = journalWith(QStringLiteral("Restart Manager shutdown:"));
    QCOMPARE(shutdowns.size(), 1);
    // The flags follow MSIRMSHUTDOWN.
    QVERIFY2(shutdowns.first().contains(shutdownFlags), qPrintable(shutdowns.first()));

    if (shown)
        wizard->show(); // which initializes its first page, this one
    else
        page->initializePage();
    // The run is given up to 60 seconds to finish.
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
    QCOMPARE(acceptedSpy.size(), accepted ? 1 : 0);
    QCOMPARE(postInstall.size(), validated ? 1 : 0);
    QCOMPARE(journalWith(QStringLiteral("Restart Manager restart:")).size(), restarts);
    // The session opened for the request is the one restarted, or named with the reason.
    const std::vector<DWORD> sessions = page->filesInUseHandler()->sessionHandles();
    QCOMPARE(sessions.size(), size_t(1));
    // With a restart the line names the session; without, it names the session and
    // MSIDISABLERMRESTART's value, e.g. "... MSIDISABLERMRESTART= 1" in the restart-disabled row.
    const QString finishLine = restarts
        ? QStringLiteral("RestartManager: Restarting apps - %1").arg(sessions.front())
        : QStringLiteral("RestartManager: not restarting apps %1 either because m_bImmediateReboot( false ) or "
                         "MSIDISABLERMRESTART= %2")
              .arg(sessions.front())
              .arg(disableRestart);
    QCOMPARE(restartManagerLines(), QStringList{finishLine});
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));

    // Left at -1 when nothing is stored.
    int stored = -1;
    Preference::GetPreference(3)->GetInt(L"Software\\Quorvane\\Customer Experience", L"Participate", stored, -1);
    // Stored only by Finish's work; without a choice nothing is shared.
    QCOMPARE(stored, participate);
    // The wizard goes before the preferences are released.
    wizard.reset();
    Preference::ReleasePreferences();
}

// A successful run at full UI: the finished view, the rows of the finish callback, the
// usage check box, the downloads gone, and the page waits for the user.
void TestFinish::finalView()
{
    TestMachine machine;
    InstallRun run;
    const QString tool = QStringLiteral("Tool\\tool.exe");
    QVERIFY(run.addFile(tool, "#!/bin/sh\nexit 0\n", true));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    run.addExeProduct(wizard.get(), tool, QStringLiteral("Tool"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    int callbackRow = -1;
    // The callback gets the page's grid, the next free row by reference, a column and a span; it
    // records the row and advances it past its label.
    page->setFinishCallback([&callbackRow](QGridLayout *grid, int &row, int column, int span) {
        callbackRow = row;
        grid->addWidget(new QLabel(QStringLiteral("network note")), row++, column, 1, span);
    });
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    QSignalSpy allDone(page, &CInstallerPage::allDone);
    ModalResponder responder;

    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
    // At full UI the run does not accept the wizard: the page waits for the user.
    QCOMPARE(accepted.size(), 0);
    QCOMPARE(allDone.size(), 1);
    QCOMPARE(allDone.first().first().toBool(), true);
    QCOMPARE(page->title(), QStringLiteral("Finished"));
    // A single space, not an empty subtitle.
    QCOMPARE(page->subTitle(), QStringLiteral(" "));
    const QList<QLabel *> status = page->findChildren<QLabel *>();
    bool doneText = false;
    for (QLabel *label : status)
        doneText |= label->text() == QStringLiteral("All done! You can close this window and start using Zelto software.");
    QVERIFY(doneText);
    // The callback is handed row 4 for its label.
    QCOMPARE(callbackRow, 4);
    auto *box = page->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptUsageTracking"));
    QVERIFY(box);
    QVERIFY(box->isChecked()); // full UI, nothing stored, no restart
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    QVERIFY(grid);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    // The grid holds the box's container widget, not the box.
    grid->getItemPosition(grid->indexOf(box->parentWidget()), &row, &column, &rowSpan, &columnSpan);
    // The box comes on row 5, the row the callback left, spanning both columns.
    QCOMPARE(row, 5);
    QCOMPARE(columnSpan, 2);
    // The box is bound to the CUSTOMER_LOGGING field.
    QCOMPARE(wizard->field(QStringLiteral("CUSTOMER_LOGGING")).toBool(), true);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
}

// A product that has started a restart of the system: the page says so instead of showing
// the finished view, and the applications closed for the run are not started again.
void TestFinish::immediateRestartAsksForIt()
{
    TestMachine machine;
    HelperProcesses helpers;
    const int viewer = helpers.start(QStringLiteral("viewer.exe"));
    QVERIFY(viewer);
    machine.setFacts(restartableFacts(viewer));
    InstallRun run;
    const QString tool = QStringLiteral("Tool\\tool.exe");
    // Exit status 105 stands for 1641: installed, and the restart is under way.
    QVERIFY(run.addFile(tool, "#!/bin/sh\nexit 105\n", true));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    // The product is marked to continue after the restart.
    run.addExeProduct(wizard.get(), tool, QStringLiteral("Tool"), 1)->setContinueAfterRestart(true);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    QSignalSpy allDone(page, &CInstallerPage::allDone);
    ModalResponder responder;
    responder.expect(QStringLiteral("FilesInUseDialog"),
                     {ModalResponder::click(QStringLiteral("FilesInUseDialog::Button::OK"))});

    page->filesInUse({{viewer, L"Viewer"}});
    QCOMPARE(responder.answeredCount(), 1);
    QVERIFY(!helpers.isRunning(viewer));
    // The one session, kept for the log line below.
    const std::vector<DWORD> sessions = page->filesInUseHandler()->sessionHandles();
    QCOMPARE(sessions.size(), size_t(1));
    LogCapture log;

    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
    // The chain reports an immediate reboot from the tool's exit.
    QVERIFY(page->installChain()->isImmediateReboot());
    QCOMPARE(allDone.size(), 1);
    QCOMPARE(allDone.first().first().toBool(), true);
    QCOMPARE(accepted.size(), 0);
    auto *status = page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Status"));
    QVERIFY(status);
    QCOMPARE(status->text(),
             QStringLiteral("The system needs to be restarted in order to continue with the installation."));
    QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptUsageTracking")));
    QVERIFY(page->title() != QStringLiteral("Finished"));
    // The circle stays, where the finished view would hide it, and stops turning.
    auto *picture = page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Picture"));
    QVERIFY(picture);
    QVERIFY(!picture->isHidden());
    QVERIFY(picture->movie());
    QCOMPARE(picture->movie()->state(), QMovie::NotRunning);

    // No restart is journaled; the log names the session with m_bImmediateReboot( true ) and an
    // empty MSIDISABLERMRESTART.
    QVERIFY(journalWith(QStringLiteral("Restart Manager restart:")).isEmpty());
    QCOMPARE(restartManagerLines(),
             QStringList{QStringLiteral("RestartManager: not restarting apps %1 either because m_bImmediateReboot( true ) "
                                        "or MSIDISABLERMRESTART= ")
                             .arg(sessions.front())});
    QVERIFY(!helpers.isRunning(viewer));
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
}

void TestFinish::finishButton_data()
{
    QTest::addColumn<bool>("windowsFolderExists");
    QTest::newRow("Windows folder on the drive") << true;
    QTest::newRow("Windows folder missing") << false;
}

// Finish at full UI after a successful run, with the usage box unticked by the user: the
// choice is stored as 0, the wizard is hidden under the wait cursor while the products are
// told, and the process moves into the machine's Windows folder when it exists.
void TestFinish::finishButton()
{
    QFETCH(bool, windowsFolderExists);
    const CurrentDirectoryGuard currentDirectory;
    TestMachine machine;
    // Not the default Windows folder, so that only the environment fact can name it.
    const QString windowsFolder = QStringLiteral("C:\\WinNT");
    // WINDIR in the environment facts names the folder.
    machine.setFacts({{QStringLiteral("environment"), QJsonObject{{QStringLiteral("WINDIR"), windowsFolder}}}});
    // Writing a file creates the folder on the drive; without it the folder does not exist.
    if (windowsFolderExists)
        machine.writeFile(QStringLiteral("drive/WinNT/win.ini"), "[windows]\r\n");
    Preference::InstallDefaultPreferences();
    InstallRun run;
    const QString tool = QStringLiteral("Tool\\tool.exe");
    QVERIFY(run.addFile(tool, "#!/bin/sh\nexit 0\n", true));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    run.addExeProduct(wizard.get(), tool, QStringLiteral("Tool"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    QSignalSpy postInstall(page, &CInstallerPage::postInstall);
    bool waitCursorWhileTelling = false;
    bool hiddenWhileTelling = false;
    // Runs when the page emits postInstall, recording the cursor and the wizard's visibility at
    // that moment.
    connect(page, &CInstallerPage::postInstall, this, [&] {
        const QCursor *cursor = QApplication::overrideCursor();
        waitCursorWhileTelling = cursor && cursor->shape() == Qt::WaitCursor;
        hiddenWhileTelling = wizard->isHidden();
    });
    ModalResponder responder;

    wizard->show();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
    QAbstractButton *finish = wizard->button(QWizard::FinishButton);
    QVERIFY(finish);
    // The button is waited for up to ten seconds until visible and enabled.
    QTRY_VERIFY_WITH_TIMEOUT(finish->isVisible() && finish->isEnabled(), 10000);
    auto *box = page->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptUsageTracking"));
    QVERIFY(box);
    QVERIFY(box->isChecked()); // full UI, nothing stored: the user has to untick it
    // Unticking sets the field to false at once.
    box->click();
    QCOMPARE(wizard->field(QStringLiteral("CUSTOMER_LOGGING")).toBool(), false);
    // No override cursor before Finish, so a wait cursor seen later comes from Finish.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(wizard->isVisible());
    LogCapture log;

    finish->click();
    // Finish validates the page once and accepts the wizard.
    QCOMPARE(postInstall.size(), 1);
    QCOMPARE(accepted.size(), 1);
    QVERIFY(waitCursorWhileTelling);
    QVERIFY(hiddenWhileTelling);
    QVERIFY(wizard->isHidden());
    // The wait cursor is gone again after Finish returns.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The log and the machine store both show 0.
    QVERIFY2(LogCapture::lines().contains(QStringLiteral("CUSTOMER_LOGGING: would write: 0")), qPrintable(LogCapture::text()));
    int stored = -1;
    QVERIFY(Preference::GetPreference(3)->GetInt(L"Software\\Quorvane\\Customer Experience", L"Participate", stored, -1));
    QCOMPARE(stored, 0);

    const QStringList changes = LogCapture::linesStartingWith(QStringLiteral("Changing current directory to"));
    if (windowsFolderExists) {
        QCOMPARE(changes, QStringList{QStringLiteral("Changing current directory to C:\\WinNT")});
        // The canonical form resolves links and dots, so the compare does not depend on how the
        // folder is reached.
        QCOMPARE(QDir::currentPath(), QFileInfo(Platform::WindowsPath::toLocal(windowsFolder)).canonicalFilePath());
    } else {
        QVERIFY(changes.isEmpty());
        // Without the folder the directory stays as the guard saved it.
        QCOMPARE(QDir::currentPath(), currentDirectory.saved());
    }
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    wizard.reset();
    Preference::ReleasePreferences();
}

// The title bar's close button on the last page of a failed run at full UI ends the run
// without Finish: the restore point the run began is ended all the same, once.
// The restore point sets the process's COM security, which can be set once per process (as
// on Windows): a later wizard of the same process begins no restore point. So the run goes
// in a process of its own, whichever tests ran before it.
void TestFinish::closeButtonEndsTheRestorePoint()
{
    // Set only in the child run, which then runs the body instead of starting another process.
    static const char OwnProcess[] = "CORRIMAND_TST_FINISH_OWN_PROCESS";
    if (!qEnvironmentVariableIsSet(OwnProcess)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(OwnProcess), QStringLiteral("1"));
        // The offscreen platform lets the child run without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The test binary is started again with only this function's name, so the child runs this
        // test alone.
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
        QVERIFY(process.waitForStarted(30000));
        // Up to two minutes; a child still running then is killed.
        const bool finished = process.waitForFinished(120000);
        if (!finished)
            process.kill();
        // The last 4000 bytes of the merged output serve as the failure message.
        const QByteArray output = process.readAll().right(4000);
        QVERIFY2(finished, output.constData());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.constData());
        // A zero exit is not enough: the output must show this test passed.
        QVERIFY2(output.contains("PASS   : TestFinish::closeButtonEndsTheRestorePoint()"), output.constData());
        return;
    }

    TestMachine machine;
    InstallRun run;
    const QString tool = QStringLiteral("Tool\\tool.exe");
    // A tool exiting 1603 makes the run fail.
    QVERIFY(run.addFile(tool, "#!/bin/sh\nexit 1603\n", true));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    run.addExeProduct(wizard.get(), tool, QStringLiteral("Tool"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    QSignalSpy postInstall(page, &CInstallerPage::postInstall);
    ModalResponder responder;

    wizard->show();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
    // The run began one restore point and has not yet ended it.
    QCOMPARE(journalWith(QStringLiteral("System restore point begun")).size(), 1);
    QCOMPARE(journalWith(QStringLiteral("System restore point ended")).size(), 0);

    // close() returns true when the window accepts the close.
    QVERIFY(wizard->close());
    QVERIFY(wizard->isHidden());
    // Closing is not Finish: no postInstall.
    QCOMPARE(postInstall.size(), 0);
    QCOMPARE(journalWith(QStringLiteral("System restore point ended")).size(), 1);
    // The wizard's exit code is the tool's 1603.
    QCOMPARE(wizard->getExitCode(), 1603);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
}

void TestFinish::usageDefault_data()
{
    QTest::addColumn<bool>("restartRequired");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("checked");
    // defaultUsageChoice(restartRequired, stored, level): at Full with nothing stored the box
    // starts ticked.
    QTest::newRow("full, nothing stored") << false << -1 << UiLevel::Full << true;
    // Adding EndDialog to Full leaves it unticked.
    QTest::newRow("full with flags") << false << -1 << (UiLevel::Full | UiLevel::EndDialog) << false;
    QTest::newRow("reduced") << false << -1 << UiLevel::Reduced << false;
    // A required restart leaves it unticked even with 1 stored.
    QTest::newRow("restart required") << true << 1 << UiLevel::Full << false;
    // A stored 1 ticks it even at Basic; a stored 0 leaves it unticked at Full.
    QTest::newRow("stored yes") << false << 1 << UiLevel::Basic << true;
    QTest::newRow("stored no") << false << 0 << UiLevel::Full << false;
}

void TestFinish::usageDefault()
{
    QFETCH(bool, restartRequired);
    QFETCH(int, stored);
    QFETCH(int, uiLevel);
    QFETCH(bool, checked);
    QCOMPARE(FinishedView::defaultUsageChoice(restartRequired, stored, uiLevel), checked);
}

void TestFinish::failedRunKeepsItsView_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("accepted");
    // Full waits for the user, Basic accepts on its own, and EndDialog keeps Reduced from ending
    // by itself.
    QTest::newRow("full") << UiLevel::Full << false;
    QTest::newRow("basic") << UiLevel::Basic << true;
    QTest::newRow("reduced with end dialog") << (UiLevel::Reduced | UiLevel::EndDialog) << false;
}

// A failed product: the failure view stays, no usage check box, the run still ends by itself
// at the quiet levels, and the analytics record the end.
void TestFinish::failedRunKeepsItsView()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, accepted);
    TestMachine machine;
    InstallRun run;
    const QString tool = QStringLiteral("Tool\\tool.exe");
    QVERIFY(run.addFile(tool, "#!/bin/sh\nexit 1603\n", true));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(uiLevel);
    run.addExeProduct(wizard.get(), tool, QStringLiteral("Tool"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
    QSignalSpy acceptedSpy(wizard.get(), &QDialog::accepted);
    QSignalSpy allDone(page, &CInstallerPage::allDone);
    QSignalSpy analytics(page, &CInstallerPage::analyticsEvent);
    ModalResponder responder;

    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
    QCOMPARE(allDone.size(), 1);
    // allDone carries false for the failed run.
    QCOMPARE(allDone.first().first().toBool(), false);
    QCOMPARE(acceptedSpy.size(), accepted ? 1 : 0);
    QVERIFY(page->title() != QStringLiteral("Finished"));
    QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptUsageTracking")));
    QVERIFY(wizard->getExitCode() != 0);
    bool recorded = false;
    // Each analyticsEvent's second argument is the event's name.
    for (const QList<QVariant> &event : qAsConst(analytics))
        recorded |= event.at(1).toString() == QStringLiteral("Install Finished");
    QVERIFY(recorded);
    // The restart advice may only come at full UI and only when services block.
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
}

void TestFinish::lastPageInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("finishButton");
    // Both Hebrew rows share this Finish text.
    const QString hebrewFinish = QStringLiteral("&\u05e1\u05d9\u05d9\u05dd");
    // Each row: language, whether the tool fails, the title expected among the visible texts, and
    // the Finish button's text.
    QTest::newRow("en, finished") << "en" << false << "Finished" << "&Finish";
    QTest::newRow("en, failed") << "en" << true << "Installation failed" << "&Finish";
    QTest::newRow("de, finished") << "de" << false << "Fertig" << QStringLiteral("Ab&schlie\u00dfen");
    QTest::newRow("de, failed") << "de" << true << "Installation fehlgeschlagen" << QStringLiteral("Ab&schlie\u00dfen");
    QTest::newRow("he, finished") << "he" << false << QStringLiteral("\u05d4\u05e1\u05ea\u05d9\u05d9\u05dd")
                                  << hebrewFinish;
    QTest::newRow("he, failed") << "he" << true
                                << QStringLiteral("\u05d4\u05d4\u05ea\u05e7\u05e0\u05d4 \u05e0\u05db\u05e9\u05dc\u05d4")
                                << hebrewFinish;
}

// The last page of a run that succeeded or failed, shown in each language: its title and the
// wizard's Finish button translated, no English text left, every shortcut once, and from
// right to left every text on the right side.
void TestFinish::lastPageInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, fails);
    QFETCH(QString, title);
    QFETCH(QString, finishButton);
    std::unique_ptr<UiLanguage> translation;
    if (language != QLatin1String("en")) {
        // Installed for the object's lifetime; English needs no translation.
        translation = std::make_unique<UiLanguage>(language);
        QVERIFY(translation->isTranslationInstalled());
        // Qt's own catalogue came with it: the wizard's standard buttons are translated.
        QVERIFY(QCoreApplication::translate("QWizard", "Cancel") != QLatin1String("Cancel"));
    }
    QCoreApplication::processEvents(); // the translation's layout direction
    TestMachine machine;
    InstallRun run;
    const QString tool = QStringLiteral("Tool\\tool.exe");
    QVERIFY(run.addFile(tool, fails ? "#!/bin/sh\nexit 1603\n" : "#!/bin/sh\nexit 0\n", true));
    QVERIFY(run.writePayload());
    // The wizard is given the language as well.
    auto wizard = run.makeWizard(UiLevel::Full, language);
    run.addExeProduct(wizard.get(), tool, QStringLiteral("Tool"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    ModalResponder responder;

    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
    // Lets pending events run before the screenshot and the checks.
    QCoreApplication::processEvents();
    // Named by language and outcome, e.g. "lastpage-de-failed".
    QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("lastpage-%1-%2").arg(language, fails ? "failed" : "finished")));
    // The finished page's title, or the failure's caption.
    QStringList shown{page->title()};
    // Only visible labels count, so texts hidden on the page cannot match the title.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->isVisible())
            shown << label->text();
    }
    QVERIFY2(shown.contains(title), qPrintable(shown.join(QLatin1Char('|'))));
    QAbstractButton *finish = wizard->button(QWizard::FinishButton);
    QVERIFY(finish->isVisible());
    // Compared with its shortcut ampersand.
    QCOMPARE(finish->text(), finishButton);

    // One entry per fault found in the wizard for the language; none is allowed.
    const QStringList faults = PageChecks::languageFaults(wizard.get(), language);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
}

QTEST_MAIN(TestFinish)
#include "tst_finish.moc"
