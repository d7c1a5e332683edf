// The real program on the demo payload, each run on a fresh machine and temporary folder.
#include "platform/winreg.h"
#include "products/productlinecodes.h"
#include "tests/support/demoruns.h"
#include "tests/support/installedproductseed.h"
#include "tests/support/installerfaults.h"
#include "tests/support/installerlockholder.h"
#include "tests/support/programprocess.h"
#include "tests/support/readinessseed.h"
#include "tests/support/registrytext.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/reqchecktestkit.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList Selection{"INSTALL_BOARD=1", "INSTALL_INK=1", "INSTALL_PLUMET=1", "ZHQ_CONTENT=1", "FULL_GALLERY=1",
                            "INSTALL_TSCC=1"};
const QString BundleName = QStringLiteral("Zelto Plumet software and supporting components");
// The products' display names in the order of the wizard's list, after the bundle; the
// packages are registered under the same names.
const QStringList ProductNames{"Zelto Korrand", "Drillo", "Zelto Plumet", "Zelto Fendolin", "Zelto Bruvo"};
const QString CodecName = QStringLiteral("TechSmith Screen Capture Codec");
const QString CodecPackageName = QStringLiteral("Screen Capture Codec");
const QString DotNetName = QStringLiteral("Microsoft .NET Framework 4.5.1");
const QString VstoName = QStringLiteral("Microsoft Visual Studio 2010 Tools for Office");
const QString InstallerBusyLine = QStringLiteral("ERROR 1618: MSI Engine is already running");
// What each check that finds the computer not ready logs when it refuses the run.
const QStringList RefusalLines{"A reboot is pending", "User is not an administrator; installer cannot proceed.",
                               "Windows Update is busy; installer cannot proceed.",
                               "ZeltoHelperService is marked for delete"};

QString demoFolder()
{
    return QStringLiteral(CORRIMAND_DEMO_DIR);
}

// The files below folder, relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

// The RunOnce command of the machine's current user; empty when there is none.
QString runOnceCommand()
{
    return registryText(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"),
                        QStringLiteral("ZeltoInstaller"));
}

// A command line split at blanks outside double quotes, the quotes taken away (the test's
// paths hold no quote or backslash).
QStringList splitCommand(const QString &command)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    bool any = false;
    for (const QChar c : command) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any)
                parts << part;
            part.clear();
            any = false;
        } else {
            part += c;
            any = true;
        }
    }
    if (any)
        parts << part;
    return parts;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// Spoils the compressed data of the suite's version file in the payload of `program`. The
// entry's record is its name (UTF-16, big-endian), its size (8 bytes), the compressed flag
// (1), the stored size (8), the property count (4, none here) and then the data: a 4-byte
// length and the zlib stream, whose inside is overwritten.
bool damageVersionFileEntry(const QString &program)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    QByteArray name;
    for (const QChar c : QStringLiteral("EducationBundle.txt"))
        name += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xff));
    const int nameEnd = bytes.lastIndexOf(name) + name.size();
    if (nameEnd < name.size() || bytes.at(nameEnd + 8) != 1 || bytes.mid(nameEnd + 17, 4) != QByteArray(4, '\0'))
        return false;
    const int data = nameEnd + 21;
    bytes.replace(data + 6, 8, "garbage!");
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// The program on a full disk: no file it writes may grow beyond `room` bytes, and a write
// beyond that fails (EFBIG) instead of ending the process.
class FullDiskProcess : public QProcess
{
public:
    // `ignoreSignal`: the program starts with the size-limit signal ignored, as a shell may
    // start it; otherwise it starts with the signal's default action (ending the process)
    // and must ignore it itself.
    explicit FullDiskProcess(rlim_t room, bool ignoreSignal = true)
        : m_room(room)
        , m_ignoreSignal(ignoreSignal)
    {
    }

protected:
    void setupChildProcess() override
    {
        std::signal(SIGXFSZ, m_ignoreSignal ? SIG_IGN : SIG_DFL);
        const rlimit limit{m_room, m_room};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlim_t m_room;
    bool m_ignoreSignal;
};

// Log names carry the start time to the second, and a run started in the same second as
// another continues that one's log: waits until the clock has left the second in which the
// log was named, so that a run started now gets a log of its own. False when there is no log.
bool laterSecondThan(const QString &logPath)
{
    const QString name = QFileInfo(logPath).fileName();
    if (name.isEmpty())
        return false;
    return QTest::qWaitFor(
        [&name] { return !name.contains(QDateTime::currentDateTime().toString(QStringLiteral("_MMddhhmmss"))); }, 5000);
}

} // namespace

class TestRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unattendedInstallsTheSelection();
    void failingProductStopsTheChain();
    void payloadFolderKept_data();
    void payloadFolderKept();
    void secondStartWhileInstalling();
    void secondStartBesideAnUnansweringFirst();
    void runsAtOnceNeverFailForARace();
    void killedResumedRunKeepsTheSelection_data();
    void killedResumedRunKeepsTheSelection();
    void resumedRunKeepsWhatWasDeselected();
    void windows7ServiceDoesNotHoldUpAnUnattendedRun_data();
    void windows7ServiceDoesNotHoldUpAnUnattendedRun();
    void computerNotReadyRefusesTheRun_data();
    void computerNotReadyRefusesTheRun();
    void waitsForAnotherInstallation();
    void failedRuntimeIsLoggedAndIgnored();
    void productCheckRefusalSaysWhy_data();
    void productCheckRefusalSaysWhy();
    void installerQuestionIsLogged();
    void resumeFromLayoutKeepsTheLayout();
    void refusedResumedRunRemovesThePackages();
    void missingVersionFileLeavesNoFolder_data();
    void missingVersionFileLeavesNoFolder();
    void fullDiskEndsWithExtractionFailure_data();
    void fullDiskEndsWithExtractionFailure();
    void sizeLimitIsAnOrdinaryWriteError();
    void programsOfARunEndWithTheRuns();
    void signalEndsTheLogWithALine_data();
    void signalEndsTheLogWithALine();

private:
    int run(const QStringList &arguments, const QString &program = QString()) { return m_runs->run(arguments, program); }
    // Starts the demo program with the demo's selection at /qn in a process of the test's own.
    void startUnattended(QProcess &program);
    QString logText(const QString &temp = QString()) const;
    QStringList logLinesWith(const QString &text) const;
    QStringList registeredNames() const;
    QStringList installerStarts() const;
    QString exitCodeLine() const;

    std::unique_ptr<DemoRuns> m_runs;
};

void TestRun::init()
{
    m_runs.reset(); // the old machine gives back the environment first
    m_runs.reset(new DemoRuns(demoFolder()));
    QVERIFY(m_runs->isValid());
}

void TestRun::windows7ServiceDoesNotHoldUpAnUnattendedRun_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("answering") << "answering";
    QTest::newRow("slow") << "slow";
    QTest::newRow("absent") << "absent";
}

// On Windows 7 the requirement dialog asks the maker's web service at once, but an unattended
// run never checks requirements: it ends with its own code whatever the service does, after
// the question has been answered or has failed.
void TestRun::windows7ServiceDoesNotHoldUpAnUnattendedRun()
{
    QFETCH(QString, service);

    ReqCheckKit::setWindowsVersion(m_runs->machine(), 6, 1);
    std::unique_ptr<ReqCheckKit::WebService> web;
    if (service == QLatin1String("absent")) {
        ReqCheckKit::makeServiceUnreachable();
    } else {
        web = std::make_unique<ReqCheckKit::WebService>();
        const TestHttpResponse answer = TestHttpResponse::withStatus(200, "KB4100001");
        web->answer(answer, service == QLatin1String("slow") ? TestHttpResponse(answer).limitRate(5) : answer);
    }
    QElapsedTimer clock;
    clock.start();

    QCOMPARE(run({QStringLiteral("/qn"), QStringLiteral("INSTALL_BOARD=1")}), 0);
    QVERIFY(clock.elapsed() < 60000);
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("Exit code: 0")));
    QVERIFY(registeredNames().contains(QStringLiteral("Zelto Korrand")));
    QVERIFY(!log.contains(QStringLiteral("Inside ReqCheckPage")));
    QCOMPARE(log.contains(QStringLiteral("services.quorvane.example says 3033929 is superceded by KB4100001")),
             web != nullptr);
    if (web) {
        QCOMPARE(web->service.requestCount(ReqCheckKit::Path2670838), 1);
        QCOMPARE(web->service.requestCount(ReqCheckKit::Path3033929), 1);
    }
}

void TestRun::computerNotReadyRefusesTheRun_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("pending restart") << "pending restart" << RefusalLines.at(0);
    QTest::newRow("not administrator") << "not administrator" << RefusalLines.at(1);
    QTest::newRow("Windows Update busy") << "Windows Update busy" << RefusalLines.at(2);
    QTest::newRow("service disabled and marked for deletion") << "marked service" << RefusalLines.at(3);
}

// An unattended run on a computer that is not ready says why in its log and ends with 1602
// before it touches the machine: no restore point, nothing installed.
void TestRun::computerNotReadyRefusesTheRun()
{
    QFETCH(QString, machine);
    QFETCH(QString, refusal);

    if (machine == QLatin1String("pending restart"))
        QVERIFY(ReadinessSeed::pendingRestart());
    else if (machine == QLatin1String("not administrator"))
        m_runs->machine().setFacts({{QStringLiteral("administrator"), false}});
    else if (machine == QLatin1String("Windows Update busy"))
        m_runs->machine().setFacts({{QStringLiteral("windowsUpdateBusy"), true}});
    else
        QVERIFY(ReadinessSeed::markedService(m_runs->machine(), QStringLiteral("ZeltoHelperService")));
    QElapsedTimer clock;
    clock.start();

    QCOMPARE(run(QStringList{"/qn"} + Selection), ProgramProcess::exitStatusOf(1602));
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    const QString log = logText();
    QVERIFY2(exitCodeLine().endsWith(QStringLiteral("Exit code: 1602")), qPrintable(log.right(3000)));
    for (const QString &line : RefusalLines)
        QCOMPARE(logLinesWith(line).size(), line == refusal ? 1 : 0);
    QCOMPARE(logLinesWith(QStringLiteral("Start install of product: ")), QStringList());
    QCOMPARE(registeredNames(), QStringList());
    const QString journal = QString::fromUtf8(m_runs->machine().readFile(QStringLiteral("journal.log")));
    QVERIFY2(!journal.contains(QStringLiteral("System restore point begun")), qPrintable(journal));
}

// Another installation holds Windows Installer for 7 seconds from the run's first look: an
// unattended run logs each probe that finds it busy (one every 3 seconds), waits, and
// installs as usual once it is free.
void TestRun::waitsForAnotherInstallation()
{
    QProcess holder;
    QVERIFY(InstallerLockHolder::start(holder, 60000));

    QProcess *program = m_runs->start(QStringList{"/qn"} + Selection);
    // Counted from the first probe, so that a slow start-up cannot shorten the wait.
    const auto probing = [this] {
        for (const QString &line : logLinesWith(QStringLiteral("isMSILocked()"))) {
            if (line.endsWith(QStringLiteral(" isMSILocked()")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(probing(), 30000);
    QTest::qWait(7000);
    QCOMPARE(program->state(), QProcess::Running);
    QCOMPARE(registeredNames(), QStringList());
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 0);

    QVERIFY(program->waitForFinished(120000));
    QCOMPARE(program->exitCode(), 0);
    QVERIFY2(exitCodeLine().endsWith(QStringLiteral("Exit code: 0")), qPrintable(logText().right(3000)));
    const QStringList busy = logLinesWith(InstallerBusyLine);
    QVERIFY2(busy.size() >= 2, qPrintable(busy.join(QLatin1Char('\n'))));
    // The installations started only after the wait.
    const QString log = logText();
    QVERIFY(log.lastIndexOf(InstallerBusyLine) < log.indexOf(QStringLiteral("Start install of product: ")));
    QCOMPARE(registeredNames().size(), 6);
}

void TestRun::startUnattended(QProcess &program)
{
    program.setProcessEnvironment(ProgramProcess::environment(m_runs->temp().path(), m_runs->machine().root()));
    program.setWorkingDirectory(m_runs->temp().path());
    program.start(demoFolder() + QStringLiteral("/Corrimand"), QStringList{"/qn"} + Selection);
}

QString TestRun::logText(const QString &temp) const
{
    return m_runs->logText(temp);
}

QStringList TestRun::logLinesWith(const QString &text) const
{
    QStringList found;
    for (const QString &line : logText().split(QStringLiteral("\r\n"))) {
        if (line.contains(text))
            found << line;
    }
    return found;
}

// The session log's last "Exit code:" line.
QString TestRun::exitCodeLine() const
{
    const QStringList lines = logLinesWith(QStringLiteral("Exit code:"));
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// Names of the products registered on the machine, sorted.
QStringList TestRun::registeredNames() const
{
    QStringList names;
    const QDir products(m_runs->machine().filePath(QStringLiteral("installer/products")));
    for (const QString &file : products.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile product(products.filePath(file));
        product.open(QIODevice::ReadOnly);
        names << QJsonDocument::fromJson(product.readAll()).object().value(QStringLiteral("name")).toString();
    }
    names.sort();
    return names;
}

// How the demo's runtime installers were started, one line each: file name, then each
// argument in brackets.
QStringList TestRun::installerStarts() const
{
    const QString text = QString::fromUtf8(m_runs->machine().readFile(QStringLiteral("drive/demo-installers.log")));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestRun::unattendedInstallsTheSelection()
{
    QCOMPARE(run(QStringList{"/qn"} + Selection), 0);
    const QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("Exit code: 0")), qPrintable(log.right(3000)));

    QStringList expected = ProductNames + QStringList{CodecPackageName};
    expected.sort();
    QCOMPARE(registeredNames(), expected);

    // The restore point first, then the products in the order of the list.
    QStringList installs;
    for (const QString &line : logLinesWith(QStringLiteral("Start install of product: ")))
        installs << line.section(QStringLiteral("Start install of product: "), 1);
    QCOMPARE(installs, (QStringList{VstoName, BundleName, DotNetName} + ProductNames + QStringList{CodecName}));
    const int restorePoint = log.indexOf(QStringLiteral("Creating system restore point"));
    QVERIFY(restorePoint >= 0);
    QVERIFY(restorePoint < log.indexOf(QStringLiteral("Start install of product: ")));
    const QString journal = QString::fromUtf8(m_runs->machine().readFile(QStringLiteral("journal.log")));
    QVERIFY(journal.contains(QStringLiteral("System restore point begun")));
    QVERIFY(journal.contains(QStringLiteral("System restore point ended")));

    // The lesson-authoring product brought the .NET Framework, which the machine lacks: its
    // full setup from the payload ran quietly.
    QString payload = m_runs->temp().path() + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1");
    payload.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList launches = logLinesWith(QStringLiteral("Launching: ")).filter(QStringLiteral("dotNetFx451"));
    QCOMPARE(launches.size(), 1);
    QVERIFY2(launches.first().endsWith(QStringLiteral("Launching: ") + payload
                                       + QStringLiteral("\\support\\dotNetFx451_Full_setup.exe /q /norestart")),
             qPrintable(launches.first()));
    const QStringList starts = installerStarts();
    QVERIFY2(starts.contains(QStringLiteral("dotNetFx451_Full_setup.exe [/q] [/norestart]")), qPrintable(starts.join('|')));

    // The Office tools runtime, which the machine lacks too and the ink product selects, runs
    // quietly with its log beside the session log.
    const QString sessionLog = QDir::cleanPath(ProgramProcess::sessionLogs(m_runs->temp().path()).value(0));
    const QString vstoStart = QStringLiteral("vstor_redist.exe [/q] [/norestart] [/log] [%1_VSTO.log]")
                                  .arg(sessionLog.chopped(int(qstrlen(".log"))));
    QVERIFY2(starts.contains(vstoStart), qPrintable(starts.join('|')));

    // The suite's version file is read, never run as a package.
    QCOMPARE(logLinesWith(QStringLiteral("Nothing to install - Product: ") + BundleName).size(), 1);
    QCOMPARE(logLinesWith(QStringLiteral("Install successful - Product: ") + BundleName), QStringList());
    QCOMPARE(logLinesWith(QStringLiteral("Unknown suffix")), QStringList());
    QCOMPARE(logLinesWith(QStringLiteral("EducationBundle.txt")).filter(QStringLiteral("Failed to load MSI information")),
             QStringList());

    // The payload folder is gone with its parent; the temporary folder keeps the log.
    QVERIFY(!QFileInfo::exists(m_runs->temp().filePath(QStringLiteral("ZeltoCorrimand"))));
    QVERIFY(log.contains(QStringLiteral("Removing folders under Sub Path: ZeltoCorrimand/Wrapper_1_0_0_1/")));
    QVERIFY(log.contains(QStringLiteral("========Wrapper Session END========")));
}

void TestRun::failingProductStopsTheChain()
{
    m_runs->machine().setFacts(InstallerFaults::fact(QStringLiteral("Zelto Plumet.msi"), InstallerFaults::ending(1603)));

    QCOMPARE(run(QStringList{"/qn"} + Selection), ProgramProcess::exitStatusOf(1603));
    QVERIFY(logText().contains(QStringLiteral("Exit code: 1603")));
    QCOMPARE(registeredNames(), (QStringList{"Drillo", "Zelto Korrand"}));
}

void TestRun::payloadFolderKept_data()
{
    QTest::addColumn<bool>("layout");
    QTest::newRow("layout folder beside the program") << true;
    QTest::newRow("--outdir with a foreign file") << false;
}

void TestRun::payloadFolderKept()
{
    QFETCH(bool, layout);
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    QString program;
    QStringList arguments = QStringList{"/qn"} + Selection;
    QString folder;
    if (layout) {
        // The unpacked packages in "Windows" beside a copy of the program.
        program = programFolder.filePath(QStringLiteral("Corrimand"));
        QVERIFY(QFile::copy(demoFolder() + QStringLiteral("/Corrimand"), program));
        folder = programFolder.filePath(QStringLiteral("Windows"));
        QVERIFY(copyTree(demoFolder() + QStringLiteral("/packages"), folder));
    } else {
        folder = programFolder.filePath(QStringLiteral("Out"));
        arguments << QStringLiteral("--outdir") << folder;
    }
    const QString foreign = folder + QStringLiteral("/notes.txt");
    QVERIFY(writeTestFile(foreign, "mine"));

    QCOMPARE(run(arguments, program), 0);
    QVERIFY(logText().contains(QStringLiteral("Exit code: 0")));
    QCOMPARE(registeredNames().size(), 6);
    QVERIFY(QFileInfo(foreign).isFile());
    // The layout's packages stay where they are; a named folder loses what was extracted.
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/Drillo/Drillo.msi")), layout);
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/Education Bundle/EducationBundle.txt")), layout);
    // Nothing was extracted into the default folder.
    QVERIFY(!QFileInfo::exists(m_runs->temp().filePath(QStringLiteral("ZeltoCorrimand"))));
}

void TestRun::secondStartWhileInstalling()
{
    // The first run takes its time over the driver package.
    m_runs->machine().setFacts(
        InstallerFaults::fact(QStringLiteral("Zelto Korrand.msi"), InstallerFaults::ending(0, {}, 8000)));
    QProcess *first = m_runs->start(QStringList{"/qn"} + Selection);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Start install of product: Zelto Korrand")), 30000);
    QVERIFY(laterSecondThan(ProgramProcess::sessionLogs(m_runs->temp().path()).value(0)));

    // The second start has its own temporary folder for its log, but shares the machine
    // and the single-instance id's socket folder through the same temporary folder.
    QProcess *second = m_runs->start(QStringList{"/qn"} + Selection);
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitCode(), ProgramProcess::exitStatusOf(1618));
    QVERIFY(first->waitForFinished(120000));
    QCOMPARE(first->exitCode(), 0);

    int anotherInstance = 0;
    int firstSuccess = 0;
    for (const QString &path : ProgramProcess::sessionLogs(m_runs->temp().path())) {
        const QString text = ProgramProcess::fileText(path);
        QVERIFY(!text.isEmpty());
        if (text.contains(QStringLiteral("Another instance is running, quitting."))) {
            ++anotherInstance;
            QVERIFY(text.contains(QStringLiteral("Exit code: 1618")));
        } else if (text.contains(QStringLiteral("Exit code: 0"))) {
            ++firstSuccess;
        }
    }
    QCOMPARE(anotherInstance, 1);
    QCOMPARE(firstSuccess, 1);
    QCOMPARE(registeredNames().size(), 6);
}

// The first run stops answering between two installations (held while a runtime's
// installer runs, then stopped): a second start on the same machine and temporary folder
// gets no answer, says so and goes on in a payload folder of its own. The first, let go
// again, still finds every package it extracted and ends as it should.
void TestRun::secondStartBesideAnUnansweringFirst()
{
    // The runtime installers note their start in this file: a FIFO holds the first one
    // until the test reads it.
    const QString record = m_runs->machine().filePath(QStringLiteral("drive/demo-installers.log"));
    QVERIFY(QDir().mkpath(QFileInfo(record).absolutePath()));
    QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);

    QProcess *first = m_runs->start(QStringList{"/qn"} + Selection);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Launching: ")), 60000);
    const qint64 firstPid = first->processId();
    QCOMPARE(::kill(pid_t(firstPid), SIGSTOP), 0);
    const QString firstLog = ProgramProcess::sessionLogs(m_runs->temp().path()).value(0);
    // The installer goes on; the reader stays open for every later start.
    const int reader = ::open(QFile::encodeName(record).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QVERIFY(laterSecondThan(firstLog));

    QProcess *second = m_runs->start(QStringList{"/qn"} + Selection);
    const bool secondEnded = second->waitForFinished(120000);
    ::kill(pid_t(firstPid), SIGCONT);
    QVERIFY(secondEnded);
    QVERIFY(first->waitForFinished(120000));
    char drain[4096];
    while (::read(reader, drain, sizeof drain) > 0) {
    }
    ::close(reader);

    const QString firstText = ProgramProcess::fileText(firstLog);
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QVERIFY2(firstText.contains(QStringLiteral("Exit code: 0")), qPrintable(firstText.right(3000)));
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(!firstText.contains(QStringLiteral("Failed to find file")));

    QString secondText;
    for (const QString &path : ProgramProcess::sessionLogs(m_runs->temp().path())) {
        if (path != firstLog)
            secondText = ProgramProcess::fileText(path);
    }
    QVERIFY2(secondText.contains(QStringLiteral("Another instance is running but did not answer within 5 seconds; "
                                                "this run goes on with a payload folder of its own.")),
             qPrintable(secondText.left(3000)));
    QVERIFY2(secondText.contains(QStringLiteral("Using the private payload folder")), qPrintable(secondText.left(3000)));
    QVERIFY2(secondText.contains(QStringLiteral("Exit code: 0")), qPrintable(secondText.right(3000)));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(registeredNames().size(), 6);
    // Each run took away what it extracted.
    QVERIFY(!QFileInfo::exists(m_runs->temp().filePath(QStringLiteral("ZeltoCorrimand"))));
    QCOMPARE(QDir(m_runs->temp().path()).entryList({QStringLiteral("ZeltoCorrimand_*")}, QDir::Dirs | QDir::Hidden),
             QStringList());
}

// Three runs at once on one machine (the demo's, with its earlier installation), each with
// its temporary folder: they take turns at Windows Installer and share the package cache,
// and each ends as a whole run does (0), as a run that found the installer busy (1618), or
// as one that found a file in use by a program another run started (3010), never as a failed
// product. Repeated a few times within a time budget.
void TestRun::runsAtOnceNeverFailForARace()
{
    QElapsedTimer budget;
    budget.start();
    int rounds = 0;
    while (rounds < 4 && (rounds == 0 || budget.elapsed() < 60000)) {
        ++rounds;
        m_runs.reset();
        m_runs.reset(new DemoRuns(demoFolder()));
        QVERIFY(m_runs->isValid());
        QVERIFY(m_runs->layEarlierInstallation());

        std::vector<std::unique_ptr<QTemporaryDir>> temps;
        QList<QProcess *> runs;
        for (int i = 0; i < 3; ++i) {
            temps.push_back(std::make_unique<QTemporaryDir>());
            QVERIFY(temps.back()->isValid());
            runs << m_runs->start(QStringList{"/qn"} + Selection, QString(), temps.back()->path());
        }
        for (int i = 0; i < runs.size(); ++i) {
            QVERIFY(runs.at(i)->waitForFinished(180000));
            const QString log = logText(temps.at(size_t(i))->path());
            // The warnings say why a run ended as it did; the end of the log says where.
            QStringList warnings;
            for (const QString &line : log.split(QLatin1Char('\n'))) {
                if (line.contains(QLatin1String("[W]")))
                    warnings << line;
            }
            const QString context = QStringLiteral("round %1, run %2: warnings:\n%3\nend of the log:\n%4")
                                        .arg(rounds)
                                        .arg(i + 1)
                                        .arg(warnings.join(QLatin1Char('\n')).right(6000), log.right(3000));
            QVERIFY2(runs.at(i)->exitStatus() == QProcess::NormalExit, qPrintable(context));
            const int code = runs.at(i)->exitCode();
            // A suite program another run started may still be running from a file this run
            // replaces: the file is in use, and the run ends asking for a restart, as on Windows.
            const bool fileInUse = code == ProgramProcess::exitStatusOf(3010)
                                   && log.contains(QLatin1String("Installer question: files in use by"));
            QVERIFY2(code == 0 || code == ProgramProcess::exitStatusOf(1618) || fileInUse, qPrintable(context));
            const int fullCode = code == 0 ? 0 : fileInUse ? 3010 : 1618;
            QVERIFY2(log.contains(QStringLiteral("Exit code: %1").arg(fullCode)), qPrintable(context));
            QVERIFY2(!log.contains(QStringLiteral("installFailed - begin")), qPrintable(context));
        }
        const QStringList names = registeredNames();
        for (const QString &name : ProductNames)
            QVERIFY2(names.contains(name), qPrintable(names.join(QLatin1Char('|'))));
    }
    qDebug() << rounds << "rounds of three runs at once";
}

void TestRun::killedResumedRunKeepsTheSelection_data()
{
    QTest::addColumn<QString>("killedAfter");
    QTest::newRow("as it starts") << "UI level:";
    QTest::newRow("while it installs") << "Start install of product: Zelto Korrand";
}

// The run after a restart is killed; the RunOnce command, started again, still resumes with
// the administrator's selection (the German handwriting pack among it), and the saved
// properties go only when a resumed run has ended.
void TestRun::killedResumedRunKeepsTheSelection()
{
    QFETCH(QString, killedAfter);
    m_runs->machine().writeFile(QStringLiteral("drive/demo-restart.txt"), "dotNetFx451_Full_setup.exe\n");
    QCOMPARE(run(QStringList{"/qn"} + Selection + QStringList{"de=1"}), ProgramProcess::exitStatusOf(3010));
    const QStringList command = splitCommand(runOnceCommand());
    QVERIFY2(command.contains(QStringLiteral("--resume")), qPrintable(command.join(QLatin1Char('|'))));
    const QString hive = QStringLiteral("registry/HKCU.reg");
    QVERIFY(m_runs->machine().readFile(hive).contains("RunOnceArguments"));

    QVERIFY(QFile::remove(ProgramProcess::sessionLogs(m_runs->temp().path()).value(0)));
    QProcess *resumed = m_runs->start(command.mid(1), command.first());
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(killedAfter), 60000);
    resumed->kill();
    QVERIFY(resumed->waitForFinished(10000));
    QCOMPARE(resumed->exitStatus(), QProcess::CrashExit);
    QVERIFY(!registeredNames().contains(QStringLiteral("German Handwriting")));
    QVERIFY(m_runs->machine().readFile(hive).contains("RunOnceArguments"));

    QVERIFY(QFile::remove(ProgramProcess::sessionLogs(m_runs->temp().path()).value(0)));
    QCOMPARE(run(command.mid(1), command.first()), 0);
    const QString log = logText();
    QVERIFY2(exitCodeLine().endsWith(QStringLiteral("Exit code: 0")), qPrintable(log.right(3000)));
    QVERIFY2(log.contains(QStringLiteral("FIELD: \"de\"")), qPrintable(log.left(5000)));
    QVERIFY2(registeredNames().contains(QStringLiteral("German Handwriting")), qPrintable(registeredNames().join('|')));
    QVERIFY(!m_runs->machine().readFile(hive).contains("RunOnceArguments"));
}

// The administrator deselects Zelto Plumet and the codec; the drivers' run stops for the
// restart that the .NET Framework asks for. The run after the restart installs what is left
// of the selection (the German handwriting pack) and nothing that was deselected, and the
// saved properties name each property once.
void TestRun::resumedRunKeepsWhatWasDeselected()
{
    m_runs->machine().writeFile(QStringLiteral("drive/demo-restart.txt"), "dotNetFx451_Full_setup.exe\n");
    const QStringList selection{"INSTALL_BOARD=1", "INSTALL_INK=1", "INSTALL_PLUMET=0", "INSTALL_TSCC=0", "de=1"};
    QCOMPARE(run(QStringList{"/qn"} + selection), ProgramProcess::exitStatusOf(3010));
    const QStringList saved = logLinesWith(QStringLiteral("RunOnce: "));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().count(QStringLiteral("\"INSTALL_PLUMET\"")), 1);
    QVERIFY2(saved.first().contains(QStringLiteral("\"INSTALL_PLUMET\", \"false\"")), qPrintable(saved.first()));
    const QStringList command = splitCommand(runOnceCommand());
    QVERIFY2(command.contains(QStringLiteral("--resume")), qPrintable(command.join(QLatin1Char('|'))));

    QVERIFY(QFile::remove(ProgramProcess::sessionLogs(m_runs->temp().path()).value(0)));
    QCOMPARE(run(command.mid(1), command.first()), 0);
    const QString log = logText();
    QVERIFY2(exitCodeLine().endsWith(QStringLiteral("Exit code: 0")), qPrintable(log.right(3000)));
    const QStringList installed = registeredNames();
    QVERIFY2(installed.contains(QStringLiteral("German Handwriting")), qPrintable(installed.join('|')));
    for (const QString &deselected : {QStringLiteral("Zelto Plumet"), CodecPackageName, QStringLiteral("Zelto Fendolin"),
                                      QStringLiteral("Zelto Bruvo")})
        QVERIFY2(!installed.contains(deselected), qPrintable(installed.join('|')));
    for (const QString &skipped : {QStringLiteral("Zelto Plumet"), CodecName}) {
        QVERIFY2(log.contains(QStringLiteral("Skipping product: ") + skipped + QStringLiteral("\r\n")), qPrintable(skipped));
        QVERIFY2(!log.contains(QStringLiteral("Start install of product: ") + skipped + QStringLiteral("\r\n")),
                 qPrintable(skipped));
    }
}

// The .NET Framework's installer fails with 67, a failure that does not stop the run: one
// warning names the product, the ignored failure and its code, and the step is not called a
// success.
void TestRun::failedRuntimeIsLoggedAndIgnored()
{
    m_runs->machine().writeFile(QStringLiteral("drive/demo-exit.txt"), "dotNetFx451_Full_setup.exe 67\n");

    QCOMPARE(run(QStringList{"/qn"} + Selection), 0);
    const QString log = logText();
    QVERIFY2(exitCodeLine().endsWith(QStringLiteral("Exit code: 0")), qPrintable(log.right(3000)));
    const QStringList failure =
        logLinesWith(QStringLiteral("exit code")).filter(QRegularExpression(QStringLiteral("exit code:? 67\\b")));
    QCOMPARE(failure.size(), 1);
    QCOMPARE(logLinesWith(QStringLiteral("failure is ignored")), failure);
    QVERIFY2(failure.first().contains(QStringLiteral("[W]")), qPrintable(failure.first()));
    QVERIFY2(failure.first().endsWith(QStringLiteral("Install failed, the failure is ignored - Product: ") + DotNetName
                                      + QStringLiteral(" - exit code: 67")),
             qPrintable(failure.first()));
    QCOMPARE(logLinesWith(QStringLiteral("Install successful - Product: ") + DotNetName), QStringList());
    QCOMPARE(logLinesWith(QStringLiteral("Install successful - Product: ") + VstoName).size(), 1);
    // The run went on with the other products.
    QCOMPARE(registeredNames().size(), 6);
}

void TestRun::productCheckRefusalSaysWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("reason");

    const QString processor = QStringLiteral("Zelto Plumet software requires a Pentium 4 or equivalent processor.");
    QTest::newRow("no SSE2 at /qn") << QStringList{"/qn"} << "no SSE2" << processor;
    QTest::newRow("Trelvast at /qn")
        << QStringList{"/qn"} << "Trelvast"
        << "There is conflicting software on your system. Uninstall Trelvast software before installing Zelto Plumet.";
    QTest::newRow("meeting software at /qn")
        << QStringList{"/qn"} << "meeting software"
        << "There is conflicting software on your system. Uninstall Zelto collaboration meeting software before "
           "installing Zelto Plumet.";
    // CPU_ERROR keeps the box away, so that the run at a level with a window ends by itself.
    QTest::newRow("no SSE2 at /qb") << QStringList{"/qb", "CPU_ERROR=1"} << "no SSE2" << processor;
    QTest::newRow("no SSE2 at /qr") << QStringList{"/qr", "CPU_ERROR=1"} << "no SSE2" << processor;
}

// A product's own check refuses the run: it ends with 1602 before anything is installed, and
// the log says why, at every UI level that starts installing at once.
void TestRun::productCheckRefusalSaysWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, machine);
    QFETCH(QString, reason);

    if (machine == QLatin1String("no SSE2"))
        m_runs->machine().setFacts({{QStringLiteral("sse2"), false}});
    else if (machine == QLatin1String("Trelvast"))
        QVERIFY(InstalledProductSeed::add(QStringLiteral("{1B2C3D4E-0000-4000-8000-00000000A001}"),
                                          ProductLineCodes::TrelvastSoftware, QStringLiteral("2.0.0.0")));
    else
        QVERIFY(InstalledProductSeed::add(QStringLiteral("{1B2C3D4E-0000-4000-8000-00000000A002}"),
                                          ProductLineCodes::ConflictingMeetingSoftware, QStringLiteral("1.1.0.0")));

    QCOMPARE(run(arguments + Selection), ProgramProcess::exitStatusOf(1602));
    const QString log = logText();
    QVERIFY2(exitCodeLine().endsWith(QStringLiteral("Exit code: 1602")), qPrintable(log.right(3000)));
    QCOMPARE(logLinesWith(QStringLiteral("The installation was refused: ") + reason).size(), 1);
    QCOMPARE(logLinesWith(QStringLiteral("Start install of product: ")), QStringList());
    const QString journal = QString::fromUtf8(m_runs->machine().readFile(QStringLiteral("journal.log")));
    QVERIFY2(!journal.contains(QStringLiteral("System restore point begun")), qPrintable(journal));
    for (const QString &name : ProductNames)
        QVERIFY(!registeredNames().contains(name));
}

// A package asks a question that nobody sees at /qn: its text and the answer given are in the
// log, before the failure that the answer brings.
void TestRun::installerQuestionIsLogged()
{
    const QJsonObject question{{"type", "error"},
                               {"text", "Error writing to file C:\\Program Files\\Zelto\\lab.dll."},
                               {"buttons", "retryCancel"},
                               {"icon", "error"}};
    const QJsonObject script{{"operations", QJsonArray{"install"}}, {"questions", QJsonArray{question}}};
    m_runs->machine().setFacts(InstallerFaults::fact(QStringLiteral("Zelto Plumet.msi"), script));

    QCOMPARE(run(QStringList{"/qn"} + Selection), ProgramProcess::exitStatusOf(1603));
    const QStringList asked = logLinesWith(QStringLiteral("Installer question: "));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().endsWith(QStringLiteral(
                 "Installer question: \"Error writing to file C:\\Program Files\\Zelto\\lab.dll.\" - buttons: Retry, "
                 "Cancel - answered automatically: Cancel")),
             qPrintable(asked.first()));
    const QString log = logText();
    QVERIFY(log.indexOf(QStringLiteral("Installer question: ")) < log.indexOf(QStringLiteral("installFailed - begin")));
}

// A run from a layout folder needs a restart half-way: the run after the restart, started by
// the RunOnce command, still installs from the layout and leaves every file of it in place.
// Both runs name the product that asked for the restart and warn of no missing field.
void TestRun::resumeFromLayoutKeepsTheLayout()
{
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    const QString program = programFolder.filePath(QStringLiteral("Corrimand"));
    QVERIFY(QFile::copy(demoFolder() + QStringLiteral("/Corrimand"), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(demoFolder() + QStringLiteral("/Corrimand"))));
    const QString layout = programFolder.filePath(QStringLiteral("Windows"));
    QVERIFY(copyTree(demoFolder() + QStringLiteral("/packages"), layout));
    const QString notes = layout + QStringLiteral("/notes.txt");
    QVERIFY(writeTestFile(notes, "the administrator's"));
    const QStringList before = filesBelow(layout);
    QVERIFY(before.size() > 20);
    m_runs->machine().writeFile(QStringLiteral("drive/demo-restart.txt"), "dotNetFx451_Full_setup.exe\n");

    QCOMPARE(run(QStringList{"/qn"} + Selection, program), ProgramProcess::exitStatusOf(3010));
    QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("IMMEDIATE Reboot Requested by product: ") + DotNetName), qPrintable(log.right(3000)));
    QCOMPARE(logLinesWith(QStringLiteral("Install successful - Product: ") + DotNetName).size(), 1);
    QCOMPARE(logLinesWith(QStringLiteral("SECTION_END: install |") + DotNetName + QLatin1Char('|')).size(), 1);
    QCOMPARE(logLinesWith(QStringLiteral("<out of range>")), QStringList());
    QCOMPARE(logLinesWith(QStringLiteral("No such field")), QStringList());
    QCOMPARE(filesBelow(layout), before);

    const QStringList command = splitCommand(runOnceCommand());
    QVERIFY2(command.size() > 4, qPrintable(command.join(QLatin1Char('|'))));
    QCOMPARE(command.first(), QDir::toNativeSeparators(program));
    QVERIFY(command.contains(QStringLiteral("--resume")));
    QCOMPARE(command.value(command.indexOf(QStringLiteral("--outdir")) + 1), layout);

    // The run after the restart, in a temporary folder of its own for its log.
    const QString oldLog = ProgramProcess::sessionLogs(m_runs->temp().path()).value(0);
    QVERIFY(QFile::remove(oldLog));
    QCOMPARE(run(command.mid(1), program), 0);
    log = logText();
    QVERIFY2(exitCodeLine().endsWith(QStringLiteral("Exit code: 0")), qPrintable(log.right(3000)));
    QCOMPARE(logLinesWith(QStringLiteral("No such field")), QStringList());
    QVERIFY(!log.contains(QStringLiteral("Removing folders under Sub Path")));
    QCOMPARE(filesBelow(layout), before);
    QVERIFY(QFileInfo(notes).isFile());
    QCOMPARE(registeredNames().size(), 6);
}

// The run after a restart finds the machine no longer fit (no SSE2) and is refused before it
// extracts anything: the packages the run before the restart left in the payload folder go,
// and with them the emptied folders under the temporary folder.
void TestRun::refusedResumedRunRemovesThePackages()
{
    const QString payload = m_runs->temp().filePath(QStringLiteral("ZeltoCorrimand/Wrapper_1_0_0_1"));
    QVERIFY(copyTree(demoFolder() + QStringLiteral("/packages"), payload));
    QVERIFY(filesBelow(payload).size() > 20);
    m_runs->machine().setFacts({{QStringLiteral("sse2"), false}});

    QCOMPARE(run(QStringList{"--resume", "--outdir", payload, "/qn"} + Selection), ProgramProcess::exitStatusOf(1602));
    const QString log = logText();
    QVERIFY2(exitCodeLine().endsWith(QStringLiteral("Exit code: 1602")), qPrintable(log.right(3000)));
    QVERIFY(log.contains(QStringLiteral("Removing folders under Sub Path: ZeltoCorrimand/Wrapper_1_0_0_1/")));
    QVERIFY2(!QFileInfo::exists(m_runs->temp().filePath(QStringLiteral("ZeltoCorrimand"))),
             qPrintable(filesBelow(m_runs->temp().path()).join(QLatin1Char('|'))));
}

void TestRun::missingVersionFileLeavesNoFolder_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("no version file") << false;
    // The payload carries the version file, but its compressed data cannot be restored.
    QTest::newRow("damaged version file entry") << true;
}

// A program whose payload lacks the suite's version file, or carries a damaged one, ends
// with 1 while its products are detected; the folder it made in the temporary folder goes
// with it.
void TestRun::missingVersionFileLeavesNoFolder()
{
    QFETCH(bool, damaged);
    const QString packages = m_runs->temp().filePath(QStringLiteral("packages"));
    QVERIFY(writeTestFile(packages + QStringLiteral("/support/readme.txt"), "no version file here"));
    if (damaged) {
        QVERIFY(writeTestFile(packages + QStringLiteral("/Education Bundle/EducationBundle.txt"),
                              "<EducationBundle Version=\"17.1.9.0\"/>" + QByteArray(200, ' ')));
    }
    const QString program = m_runs->temp().filePath(QStringLiteral("Broken"));
    QProcess writer;
    writer.start(ProgramProcess::builtProgram(QStringLiteral("corrimand-payload")),
                 {ProgramProcess::builtProgram(QStringLiteral("Corrimand")), packages, program});
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitCode(), 0);
    if (damaged)
        QVERIFY(damageVersionFileEntry(program));

    QCOMPARE(run({QStringLiteral("/qn")}, program), 1);
    QVERIFY(logText().contains(QStringLiteral("This Corrimand file is corrupt")));
    QVERIFY(logText().contains(QStringLiteral("Exit code: 1")));
    QVERIFY2(!QFileInfo::exists(m_runs->temp().filePath(QStringLiteral("ZeltoCorrimand"))),
             qPrintable(filesBelow(m_runs->temp().path()).join(QLatin1Char('|'))));
}

void TestRun::fullDiskEndsWithExtractionFailure_data()
{
    QTest::addColumn<int>("room"); // bytes a file may hold

    // Nothing fits, not even the suite's version file that detection extracts first.
    QTest::newRow("full from the start") << 0;
    // The version file and the first lines of the log fit; the packages do not.
    QTest::newRow("full after a few kilobytes") << 4096;
}

// A full disk cuts the session log short: the reason and the rest of the log, its exit
// code included, reach the standard error output, and the run ends as a failed
// extraction whenever the disk happened to fill.
void TestRun::fullDiskEndsWithExtractionFailure()
{
    QFETCH(int, room);

    FullDiskProcess program{rlim_t(room)};
    startUnattended(program);
    QVERIFY(program.waitForFinished(120000));

    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == ProgramProcess::exitStatusOf(1612), qPrintable(errors.right(3000)));
    const QStringList logs = ProgramProcess::sessionLogs(m_runs->temp().path());
    QCOMPARE(logs.size(), 1);
    QVERIFY(QFileInfo(logs.first()).size() <= room);
    QVERIFY2(errors.contains(QStringLiteral("The session log %1 cannot be written (File too large); the rest of the log "
                                            "follows here.")
                                 .arg(logs.first())),
             qPrintable(errors.left(3000)));
    QVERIFY2(errors.contains(QStringLiteral("] Exit code: 1612\n")), qPrintable(errors.right(3000)));
    QCOMPARE(registeredNames(), QStringList());
    // What the run made in the temporary folder went with it, whenever it ended.
    QVERIFY2(!QFileInfo::exists(m_runs->temp().filePath(QStringLiteral("ZeltoCorrimand"))),
             qPrintable(filesBelow(m_runs->temp().path()).join(QLatin1Char('|'))));
}

// Under a file-size limit the program is not ended by the limit's signal: the write fails
// with its reason, which the run reports, and the run ends with its own exit code.
void TestRun::sizeLimitIsAnOrdinaryWriteError()
{
    const int room = 4096;
    FullDiskProcess program{rlim_t(room), false};
    startUnattended(program);
    QVERIFY(program.waitForFinished(120000));

    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == ProgramProcess::exitStatusOf(1612), qPrintable(errors.right(3000)));
    QVERIFY2(errors.contains(QStringLiteral("(File too large)")), qPrintable(errors.left(3000)));
    QVERIFY2(errors.contains(QStringLiteral("] Exit code: 1612\n")), qPrintable(errors.right(3000)));
    QCOMPARE(registeredNames(), QStringList());
}

// The driver product starts the codec's installer through the shell, so it may still run when
// the run has ended (here it keeps running, as a program left open does). The runs end it
// with themselves, and the test's folders go with them.
void TestRun::programsOfARunEndWithTheRuns()
{
    const QString root = m_runs->machine().root();
    qputenv("DEMO_KEEP_RUNNING", "TSCC.exe");
    const int status = run({QStringLiteral("/qn"), QStringLiteral("INSTALL_BOARD=1")});
    qunsetenv("DEMO_KEEP_RUNNING");
    QCOMPARE(status, 0);
    const QString journal = QString::fromUtf8(m_runs->machine().readFile(QStringLiteral("journal.log")));
    QVERIFY2(journal.contains(QStringLiteral("\\TSCC.exe\" /s (started)")), qPrintable(journal.right(3000)));
    QTRY_VERIFY(!DemoRuns::processesOn(root).isEmpty());

    m_runs.reset();
    QCOMPARE(DemoRuns::processesOn(root), QList<qint64>());
    QVERIFY(!QFileInfo::exists(QFileInfo(root).path()));
}

void TestRun::signalEndsTheLogWithALine_data()
{
    QTest::addColumn<QStringList>("uiSwitch");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("runningLine"); // the signal comes once the log shows it

    const QString installing = QStringLiteral("Start install of product: Zelto Korrand");
    QTest::newRow("/qn, SIGTERM while installing") << QStringList{"/qn"} << int(SIGTERM) << "SIGTERM" << installing;
    QTest::newRow("/qn, SIGINT while installing") << QStringList{"/qn"} << int(SIGINT) << "SIGINT" << installing;
    QTest::newRow("/qb, SIGINT while installing") << QStringList{"/qb"} << int(SIGINT) << "SIGINT" << installing;
    QTest::newRow("/qr, SIGTERM while installing") << QStringList{"/qr"} << int(SIGTERM) << "SIGTERM" << installing;
    QTest::newRow("full UI, SIGTERM once the wizard starts") << QStringList() << int(SIGTERM) << "SIGTERM"
                                                             << QStringLiteral("isMSILocked() no");
}

// A run that SIGINT or SIGTERM ends still ends as a signal ends a process (whoever started
// it sees the signal), but its session log says so in its last line, and so does the
// standard error output.
void TestRun::signalEndsTheLogWithALine()
{
    QFETCH(QStringList, uiSwitch);
    QFETCH(int, signal);
    QFETCH(QString, name);
    QFETCH(QString, runningLine);

    m_runs->machine().setFacts(
        InstallerFaults::fact(QStringLiteral("Zelto Korrand.msi"), InstallerFaults::ending(0, {}, 8000)));
    QProcess *program = m_runs->start(uiSwitch + Selection);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(runningLine), 30000);
    QCOMPARE(::kill(pid_t(program->processId()), signal), 0);
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitStatus(), QProcess::CrashExit);
    QCOMPARE(program->exitCode(), signal);

    const QString ending = QStringLiteral("The run was ended by %1. Exit code: %2").arg(name).arg(128 + signal);
    const QStringList lines = logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().endsWith(QStringLiteral("] ") + ending), qPrintable(lines.mid(lines.size() - 5).join(QLatin1Char('\n'))));
    QVERIFY2(QString::fromLocal8Bit(program->readAllStandardError()).contains(ending), "the line is on stderr too");
}

QTEST_GUILESS_MAIN(TestRun)
#include "tst_run.moc"
