// The install worker on its own thread, as a product runs it: script ".exe" packages run
// as real processes, real packages through the installer stand-in, and the signals that
// reach the main thread, in order.
#include "install/installerlistenerbase.h"
#include "install/installobject.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "tests/support/installerfaults.h"
#include "tests/support/msifixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Product code of the sample.msi fixture. Faults are scripted under it and installation state is
// checked by it, so it must equal the ProductCode property stored in that package.
const QString SampleProductCode = QStringLiteral("{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}");

// Writes body as a shell script at path, creating any missing parent folders. Returns false when
// the file cannot be opened or its permissions cannot be set.
bool writeScript(const QString &path, const QByteArray &body, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The shebang lets the ".exe" start as a real process under /bin/sh, so body must be shell
    // syntax.
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    // These permissions replace the file's old ones. Without ExeOwner the script cannot be
    // started, which the "not executable" row relies on.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

bool isInstalled(const QString &productCode)
{
    return MsiFixture::isInstalled(productCode);
}

// Scripts the machine's installer faults so that an operation on the product named by key ends
// with result instead of running normally.
void scriptFault(TestMachine &machine, const QString &key, int result)
{
    machine.setFacts(InstallerFaults::fact(key, InstallerFaults::ending(result)));
}

// Counts initialize() calls and answers each with IDOK, so packages() can tell whether the worker
// handed this listener to the installation.
class CountingListener : public InstallerListenerBase
{
public:
    int initialize() override
    {
        ++initializations;
        return IDOK;
    }
    int initializations = 0;
};

// A worker on a thread of its own, driven the way a product drives it: inputs written
// while the thread stands still, the run started by a queued call, the signals received
// queued on the main thread.
class WorkerRun : public QObject
{
    Q_OBJECT

public:
    // The spy keeps installFail's arguments for the failure code. The connections record each
    // signal's name when it is delivered on this object's thread, so order shows what the main
    // thread received and in which order.
    WorkerRun()
        : failures(&worker, &CInstallObject::installFail)
    {
        connect(&worker, &CInstallObject::doneInstall, this, [this] { order << QStringLiteral("doneInstall"); });
        connect(&worker, &CInstallObject::installSuccess, this, [this] { order << QStringLiteral("installSuccess"); });
        connect(&worker, &CInstallObject::installFail, this, [this] { order << QStringLiteral("installFail"); });
        connect(&worker, &CInstallObject::rebootRequired, this, [this] { order << QStringLiteral("rebootRequired"); });
    }
    // Stops the thread even when run() was never called or timed out; quitting and waiting on a
    // thread that is not running returns at once.
    ~WorkerRun() override
    {
        m_thread.quit();
        m_thread.wait();
    }

    // Moves the worker onto the thread, starts it and queues the named slot there with the int
    // argument 5; slot must name an invokable of CInstallObject. The main event loop spins for up
    // to 30 s so the queued signals arrive, then the thread is stopped, so the test reads results
    // with the worker idle. Returns false on timeout. Inputs must be set before this call, while
    // no other thread uses the worker.
    bool run(const char *slot)
    {
        worker.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&worker, slot, Qt::QueuedConnection, Q_ARG(int, 5));
        // doneInstall is the last signal in every expected order, so its arrival ends the wait.
        const bool done = QTest::qWaitFor([this] { return order.contains(QStringLiteral("doneInstall")); }, 30000);
        m_thread.quit();
        m_thread.wait();
        return done;
    }

    CInstallObject worker;
    // Signal names in the order they arrived on the main thread.
    QStringList order;
    // One entry per installFail, whose first argument is the error code.
    QSignalSpy failures;

private:
    QThread m_thread;
};

} // namespace

class TestInstallWorker : public QObject
{
    Q_OBJECT

private slots:
    void executables_data();
    void executables();
    void executableGetsItsArguments();
    void unknownSuffix_data();
    void unknownSuffix();
    void packages_data();
    void packages();
    void uninstall_data();
    void uninstall();
};

// Each row writes a script under a name, with a body and an execute bit. It gives the expected
// signal order and the installFail code: the exit status, -1 for a crash, -2 when the process
// cannot be started, 0 when no failure is expected.
void TestInstallWorker::executables_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("failure");

    const QStringList success{"installSuccess", "doneInstall"};
    const QStringList restart{"rebootRequired", "installSuccess", "doneInstall"};
    const QStringList failed{"installFail", "doneInstall"};

    QTest::newRow("exits 0") << "setup.exe" << QByteArray("exit 0") << true << success << 0;
    // Exit statuses 3010 and 1641 both put rebootRequired ahead of installSuccess.
    QTest::newRow("exits 3010") << "setup.exe" << QByteArray("exit 3010") << true << restart << 0;
    QTest::newRow("exits 1641") << "setup.exe" << QByteArray("exit 1641") << true << restart << 0;
    // A process exit status keeps 8 bits: 1603 arrives as 67, still a failure.
    QTest::newRow("exits 1603") << "setup.exe" << QByteArray("exit 1603") << true << failed << (1603 & 0xFF);
    QTest::newRow("exits 1") << "setup.exe" << QByteArray("exit 1") << true << failed << 1;
    QTest::newRow("crashes") << "setup.exe" << QByteArray("kill -SEGV $$") << true << failed << -1;
    QTest::newRow("not executable") << "setup.exe" << QByteArray("exit 0") << false << failed << -2;
    // The ".exe" suffix is matched regardless of case.
    QTest::newRow("suffix in upper case") << "SETUP.EXE" << QByteArray("exit 0") << true << success << 0;
}

void TestInstallWorker::executables()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, body);
    QFETCH(bool, executable);
    QFETCH(QStringList, order);
    QFETCH(int, failure);

    // The machine maps Windows paths onto its drive, so it must exist before toLocal is called and
    // live until the run ends.
    TestMachine machine;
    // The product hands over Windows paths; the file lies on the machine's drive.
    const QString windowsPath = QStringLiteral("C:\\Packages\\Prerequisites\\") + fileName;
    QVERIFY(writeScript(Platform::WindowsPath::toLocal(windowsPath), body, executable));

    WorkerRun run;
    run.worker.setPackagePath(windowsPath);
    QVERIFY(run.run("install"));
    QCOMPARE(run.order, order);
    // The spy is checked in both branches, so a success row also fails if installFail was emitted.
    if (order.contains(QStringLiteral("installFail"))) {
        QCOMPARE(run.failures.count(), 1);
        QCOMPARE(run.failures.at(0).at(0).toInt(), failure);
    } else {
        QCOMPARE(run.failures.count(), 0);
    }
}

// The script writes each argument it receives on its own line, which shows how the worker splits
// the argument string: at spaces, with a double-quoted part kept whole and its quotes removed.
// Here that gives three arguments, the TARGET one with its spaces intact.
void TestInstallWorker::executableGetsItsArguments()
{
    TestMachine machine;
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("arguments.txt"));
    const QString script = dir.filePath(QStringLiteral("prerequisite.exe"));
    QVERIFY(writeScript(script, "printf '%s\\n' \"$@\" > \"" + QFile::encodeName(output) + "\"", true));

    WorkerRun run;
    // A local path here, not a Windows one; the worker starts it as given.
    run.worker.setPackagePath(script);
    run.worker.setArguments(QStringLiteral("/q /norestart \"TARGET=C:\\Program Files (x86)\\Maker\""));
    QVERIFY(run.run("install"));
    QCOMPARE(run.order, QStringList({"installSuccess", "doneInstall"}));

    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("/q\n/norestart\nTARGET=C:\\Program Files (x86)\\Maker\n"));
}

// The suffix column is the text the worker logs after "Unknown suffix ". It is lower-cased, and
// empty when the last path component has no dot, as the "Packages.msi" folder shows.
void TestInstallWorker::unknownSuffix_data()
{
    QTest::addColumn<QString>("packagePath");
    QTest::addColumn<QString>("suffix");
    QTest::newRow(".zip") << "C:\\Packages\\codec.zip" << "zip";
    QTest::newRow("no suffix") << "C:\\Packages\\codec" << "";
    QTest::newRow("dot in a folder only") << "C:\\Packages.msi\\codec" << "";
    QTest::newRow(".msix") << "C:\\Packages\\codec.MSIX" << "msix";
}

void TestInstallWorker::unknownSuffix()
{
    QFETCH(QString, packagePath);
    QFETCH(QString, suffix);

    TestMachine machine;
    WorkerRun run;
    run.worker.setPackagePath(packagePath);
    // Declares the debug line the worker is expected to print for this path.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Unknown suffix ") + suffix));
    QVERIFY(run.run("install"));
    QCOMPARE(run.order, QStringList({"installFail", "doneInstall"}));
    // An unknown suffix fails with ERROR_CALL_NOT_IMPLEMENTED.
    QCOMPARE(run.failures.at(0).at(0).toInt(), int(ERROR_CALL_NOT_IMPLEMENTED));
}

// Rows script the installer's result for the sample product, or none with -1. Restart results
// still leave the product installed and failures leave it absent. A package that is not there
// fails with ERROR_OPEN_FAILED.
void TestInstallWorker::packages_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<int>("scriptedResult"); // -1: no script
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("installed");

    const QStringList success{"installSuccess", "doneInstall"};
    const QStringList restart{"rebootRequired", "installSuccess", "doneInstall"};
    const QStringList failed{"installFail", "doneInstall"};

    QTest::newRow("installs") << "C:\\Packages\\sample.msi" << -1 << success << 0 << true;
    QTest::newRow("suffix in upper case") << "C:\\Packages\\SAMPLE.MSI" << -1 << success << 0 << true;
    QTest::newRow("restart required") << "C:\\Packages\\sample.msi" << 3010 << restart << 0 << true;
    QTest::newRow("restart initiated") << "C:\\Packages\\sample.msi" << 1641 << restart << 0 << true;
    QTest::newRow("fails") << "C:\\Packages\\sample.msi" << 1603 << failed << 1603 << false;
    QTest::newRow("another installation runs") << "C:\\Packages\\sample.msi" << 1618 << failed << 1618 << false;
    QTest::newRow("missing package") << "C:\\Packages\\missing.msi" << -1 << failed << int(ERROR_OPEN_FAILED) << false;
}

void TestInstallWorker::packages()
{
    QFETCH(QString, windowsPath);
    QFETCH(int, scriptedResult);
    QFETCH(QStringList, order);
    QFETCH(int, failure);
    QFETCH(bool, installed);

    TestMachine machine;
    // Copies the fixture to where the Windows path lands on the machine's drive; the "missing" row
    // leaves it absent.
    if (!windowsPath.contains(QLatin1String("missing"))) {
        QString error;
        QVERIFY2(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                         Platform::WindowsPath::toLocal(windowsPath), &error),
                 qPrintable(error));
    }
    if (scriptedResult >= 0)
        scriptFault(machine, SampleProductCode, scriptedResult);

    // Declared before run, so it is destroyed only after the WorkerRun and its thread are gone.
    CountingListener listener;
    WorkerRun run;
    run.worker.setPackagePath(windowsPath);
    // A property name and value the worker passes along to the installation.
    run.worker.setProperties({{L"SAMPLEPROP", L"from the worker"}});
    run.worker.setListener(&listener);
    // The worker logs "Will emit ..." before rebootRequired and installFail, so these lines are
    // declared only for rows that expect those signals.
    if (order.contains(QStringLiteral("rebootRequired")))
        QTest::ignoreMessage(QtDebugMsg, "Will emit rebootRequired()");
    if (failure != 0)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Will emit installFailed(%1)").arg(failure)));
    QVERIFY(run.run("install"));

    QCOMPARE(run.order, order);
    if (failure != 0) {
        QCOMPARE(run.failures.count(), 1);
        QCOMPARE(run.failures.at(0).at(0).toInt(), failure);
    }
    // Checked after the thread has stopped, so the worker is no longer running.
    QCOMPARE(isInstalled(SampleProductCode), installed);
    if (failure == 0)
        QVERIFY(listener.initializations > 0); // the worker hands its listener to the session
}

// Removing a product that was never installed still reports success; a scripted failure leaves the
// product installed.
void TestInstallWorker::uninstall_data()
{
    QTest::addColumn<bool>("installedBefore");
    QTest::addColumn<int>("scriptedResult"); // -1: no script
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("installedAfter");

    QTest::newRow("installed product") << true << -1 << QStringList{"installSuccess", "doneInstall"} << false;
    QTest::newRow("product not installed") << false << -1 << QStringList{"installSuccess", "doneInstall"} << false;
    QTest::newRow("removal fails") << true << 1603 << QStringList{"installFail", "doneInstall"} << true;
}

void TestInstallWorker::uninstall()
{
    QFETCH(bool, installedBefore);
    QFETCH(int, scriptedResult);
    QFETCH(QStringList, order);
    QFETCH(bool, installedAfter);

    TestMachine machine;
    // Installs the fixture directly, with an empty command line, so the worker has a product to
    // remove.
    if (installedBefore) {
        QCOMPARE(MsiInstallProductW(Platform::toUtf16(fixture(QStringLiteral("sample.msi")).toStdWString()).c_str(), u""),
                 UINT(ERROR_SUCCESS));
    }
    if (scriptedResult >= 0)
        scriptFault(machine, SampleProductCode, scriptedResult);

    WorkerRun run;
    // Uninstall works from the product code alone; no package path is set.
    run.worker.setProductCode(SampleProductCode);
    // Only a scripted failure makes the worker log a failure line.
    if (scriptedResult > 0)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Will emit installFailed(%1)").arg(scriptedResult)));
    QVERIFY(run.run("uninstall"));
    QCOMPARE(run.order, order);
    QCOMPARE(isInstalled(SampleProductCode), installedAfter);
}

QTEST_GUILESS_MAIN(TestInstallWorker)
#include "tst_installworker.moc"
