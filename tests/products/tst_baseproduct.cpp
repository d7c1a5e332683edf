// The product base: its defaults, a package run on the product's worker thread with the
// outcome signals in order, failure and restart handling, dry run, and the thread's end.
#include "install/installerlistenerbase.h"
#include "install/installobject.h"
#include "platform/msi.h"
#include "products/baseproduct.h"
#include "tests/products/testproduct.h"
#include "tests/support/installerfaults.h"
#include "tests/support/logcapture.h"
#include "tests/support/msifixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

QString failureText(int code)
{
    // Builds the exact installFailed text the product's english argument produces for a given exit
    // code, so a row's expectation can name the code alone; failureText(1603) and failureText(67)
    // differ only in the number.
    return QStringLiteral("installFailed: The installation didn't succeed (exit code %1). Start the installation again.")
        .arg(code);
}

const QString Succeeded = QStringLiteral("installSucceeded");
// Product code of the sample.msi fixture, as checked after a real install and looked up again once
// the chained runs end.
const QString SampleProductCode = QStringLiteral("{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}");

// Installs a fixture package on the test machine ahead of the test, so the product under test
// starts out finding an installed version.
bool installFixture(const QString &name)
{
    return MsiFixture::install(fixture(name));
}

bool isProductInstalled(const QString &productCode)
{
    return MsiFixture::isInstalled(productCode);
}

// Stands in for the installation page's relay: once armed, the next session's start waits
// on the installing thread until the main thread opens the gate, as a question waits for
// the page's answer. It gives up after a while so that a frozen main thread fails the test
// instead of hanging it.
class MainThreadGate : public InstallerListenerBase
{
public:
    int initialize() override
    {
        // Disarms as it checks, so only the first session started after arming waits; any later
        // session, or one started before arming, goes straight through.
        if (!armed.exchange(false, std::memory_order_acq_rel))
            return IDOK;
        // Tells the main thread's timer that a session is parked here, so the gate is opened only
        // after the wait has really begun.
        waiting.store(true, std::memory_order_release);
        QElapsedTimer clock;
        clock.start();
        // Polls every 5 ms for at most 10 s; if the main thread is blocked inside the launch call,
        // its timer never runs and the loop ends on the clock instead.
        while (!opened.load(std::memory_order_acquire) && clock.elapsed() < 10000)
            QThread::msleep(5);
        // The test's verdict: true only if the main thread opened the gate within the 10 s, false
        // if the loop gave up.
        openedInTime.store(opened.load(std::memory_order_acquire), std::memory_order_release);
        return IDOK;
    }

    // All four flags are atomics because the installing thread writes waiting and openedInTime
    // while the main thread writes armed and opened.
    std::atomic<bool> armed{false};
    std::atomic<bool> waiting{false};
    std::atomic<bool> opened{false};
    std::atomic<bool> openedInTime{false};
};

} // namespace

class BaseProductTest : public QObject
{
    Q_OBJECT

private slots:
    void constructionDefaults();
    void pictures();
    void installRunsThePackage_data();
    void installRunsThePackage();
    void aProductRunsTwiceOnItsThread();
    void aLaunchFromTheSuccessHandlerLeavesTheMainThreadFree_data();
    void aLaunchFromTheSuccessHandlerLeavesTheMainThreadFree();
    void destroyingARunningProductJoinsItsThread();
    void installerBusyAnswersAreBounded_data();
    void installerBusyAnswersAreBounded();
    void sizeAndDryRunTime_data();
    void sizeAndDryRunTime();
    void dryRunReportsSuccessAfterTheSizeDelay();
    void selectionSetters();
    void launchExecutablePassesArguments();
};

// Checks the state of a product straight after construction, before any detect or run.
void BaseProductTest::constructionDefaults()
{
    TestMachine machine;
    TestProductContext wizard;
    CBaseProduct product(QStringLiteral("C:\\Source"), &wizard);

    QCOMPARE(product.parent(), &wizard);
    QCOMPARE(product.getSourceFolder(), QStringLiteral("C:\\Source"));
    QVERIFY(product.hasInstallFolderCaption());
    QVERIFY(!product.isAllDoneSuccess());
    QVERIFY(!product.isPackageEmbedded());
    QVERIFY(!product.isPackageAvailable());
    QVERIFY(!product.isLocal());
    QVERIFY(!product.isCached());
    QVERIFY(!product.isInstallProduct());
    QVERIFY(!product.isUninstallProduct());
    QVERIFY(!product.isNotListed());
    QVERIFY(!product.isEnabled());
    QVERIFY(!product.isAvailable());
    QVERIFY(!product.isFailureIgnored());
    QVERIFY(!product.isLaunched());
    QVERIFY(!product.isCacheBeforeInstall());
    QVERIFY(!product.isContinueAfterRestart());
    QVERIFY(!product.isFirstInstallNeutral());
    QVERIFY(!product.isMainProduct());
    QVERIFY(product.preInstallCheck(false));
    QVERIFY(product.getInstalledVersions().isEmpty());
    QVERIFY(product.getUpgradeCode().isEmpty());
    QVERIFY(!product.isInstalled()); // no product code: Windows Installer is not asked
    QCOMPARE(product.getPageTitle(QStringLiteral("Title")), QStringLiteral("Title"));
    // Before the first run the install object still lives on the constructing thread; it is handed
    // to the worker thread only when a real run starts.
    QCOMPARE(product.getInstallObject()->thread(), QThread::currentThread());
}

void BaseProductTest::pictures()
{
    TestMachine machine;
    TestProductContext wizard;
    CBaseProduct product(QString(), &wizard);

    const QImage logo = product.getLogoPixmap().toImage();
    QCOMPARE(logo.size(), QSize(60, 60));
    // The logo is a transparent 60 by 60 picture, so its centre pixel is fully clear.
    QCOMPARE(logo.pixelColor(30, 30), QColor(0, 0, 0, 0));
    QVERIFY(product.getBannerPixmap().isNull());
    QVERIFY(product.getWatermarkPixmap().isNull());
    QVERIFY(!product.getWatermarkTopPixmap().isNull());
    QVERIFY(!product.getWatermarkMiddlePixmap().isNull());

    // The maker's logo scales with the screen's logical DPI against 96: at 96 DPI it is 67 by 19,
    // at 144 DPI the factor 1.5 gives int(100.5) by int(28.5), that is 100 by 28.
    const qreal factor = QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96.0;
    const QImage makerLogo = product.getMakerLogoPixmap().toImage();
    QCOMPARE(makerLogo.size(), QSize(int(67 * factor), int(19 * factor)));
    // The background stays white; the picture itself is drawn over it.
    QCOMPARE(makerLogo.pixel(makerLogo.width() - 1, 0), 0xFFFFFFFFu);
    bool drawn = false;
    // Scans the middle row for any pixel that is not opaque white, which shows the picture was
    // drawn and not left as an empty background.
    for (int x = 0; x < makerLogo.width() && !drawn; ++x)
        drawn = makerLogo.pixel(x, makerLogo.height() / 2) != 0xFFFFFFFFu;
    QVERIFY2(drawn, "the maker's logo was not rendered");
}

// Each row names the package file, how it is made, a scripted Windows Installer ending, the
// product's failure and restart settings, an optional FORCEIMMEDIATEREBOOT field, and the outcome
// signals expected in order.
void BaseProductTest::installRunsThePackage_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QByteArray>("script"); // the body of a script package; none for others
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("installerResult"); // a scripted Windows Installer result, 0 for none
    QTest::addColumn<bool>("failureIgnored");
    QTest::addColumn<bool>("continueAfterRestart");
    QTest::addColumn<QString>("forceImmediateReboot"); // empty: no such value
    QTest::addColumn<QStringList>("expected");

    const QString exe = QStringLiteral("setup.exe");
    const QString msi = QStringLiteral("sample.msi");
    const QString reboot = QStringLiteral("rebootRequired(false)");
    const QString rebootAndGoOn = QStringLiteral("rebootRequired(true)");

    QTest::newRow("exe exits 0") << exe << QByteArray("exit 0") << true << 0 << false << false << QString()
                                 << QStringList{Succeeded};
    // A reboot need is reported before success, with false because the continue-after-restart
    // setting is off.
    QTest::newRow("exe exits 3010") << exe << QByteArray("exit 3010") << true << 0 << false << false << QString()
                                    << QStringList{reboot, Succeeded};
    QTest::newRow("exe exits 1641") << exe << QByteArray("exit 1641") << true << 0 << false << false << QString()
                                    << QStringList{reboot, Succeeded};
    // A process status keeps 8 bits here: 1603 arrives as 67.
    QTest::newRow("exe exits 1603") << exe << QByteArray("exit 1603") << true << 0 << false << false << QString()
                                    << QStringList{failureText(67)};
    // A script that kills itself with a signal is expected to surface as exit code -1.
    QTest::newRow("exe crashes") << exe << QByteArray("kill -SEGV $$") << true << 0 << false << false << QString()
                                 << QStringList{failureText(-1)};
    // The same script written without the executable bit cannot be started, and the rows expect
    // code -2.
    QTest::newRow("exe cannot start") << exe << QByteArray("exit 0") << false << 0 << false << false << QString()
                                      << QStringList{failureText(-2)};
    QTest::newRow("msi installs") << msi << QByteArray() << false << 0 << false << false << QString()
                                  << QStringList{Succeeded};
    QTest::newRow("msi fails") << msi << QByteArray() << false << 1603 << false << false << QString()
                               << QStringList{failureText(1603)};
    QTest::newRow("msi needs a restart") << msi << QByteArray() << false << 3010 << false << false << QString()
                                         << QStringList{reboot, Succeeded};
    // Nothing is written for this row, since the script is empty and the name is not the sample
    // package; the expected code is 2.
    QTest::newRow("missing file") << QStringLiteral("missing.msi") << QByteArray() << false << 0 << false << false
                                  << QString() << QStringList{failureText(2)};
    // A file whose suffix is neither exe nor msi is not run at all; the expected code is 120.
    QTest::newRow("unknown suffix") << QStringLiteral("setup.txt") << QByteArray("text") << false << 0 << false
                                    << false << QString() << QStringList{failureText(120)};
    // With failures ignored, a failing package ends in plain success, and even a forced reboot
    // field with the continue flag on brings no reboot signal.
    QTest::newRow("failure ignored") << exe << QByteArray("exit 1603") << true << 0 << true << false
                                     << QStringLiteral("1") << QStringList{Succeeded};
    QTest::newRow("failure ignored, forced reboot with continue flag")
        << exe << QByteArray("exit 1603") << true << 0 << true << true << QStringLiteral("1")
        << QStringList{Succeeded};
    QTest::newRow("failure ignored, missing file") << QStringLiteral("missing.msi") << QByteArray() << false << 0
                                                   << true << false << QString() << QStringList{Succeeded};
    QTest::newRow("continue after restart, 3010") << exe << QByteArray("exit 3010") << true << 0 << false << true
                                                  << QString() << QStringList{rebootAndGoOn, Succeeded};
    // Setting the field without the continue flag suppresses the reboot signal even though the
    // package asked for a restart.
    QTest::newRow("forced reboot without continue flag, 3010")
        << exe << QByteArray("exit 3010") << true << 0 << false << false << QStringLiteral("1")
        << QStringList{Succeeded};
    // With the continue flag, a forced reboot field of "true" raises rebootRequired(true) even
    // after a clean exit, so the value "true" is taken like "1".
    QTest::newRow("forced reboot with continue flag, exit 0")
        << exe << QByteArray("exit 0") << true << 0 << false << true << QStringLiteral("true")
        << QStringList{rebootAndGoOn, Succeeded};
    QTest::newRow("forced reboot with continue flag, 3010")
        << exe << QByteArray("exit 3010") << true << 0 << false << true << QStringLiteral("1")
        << QStringList{rebootAndGoOn, Succeeded};
    // A field of "0" does not force a reboot, yet 3010 still raises rebootRequired(true) because
    // of the package's own exit code.
    QTest::newRow("forced reboot off with continue flag, 3010")
        << exe << QByteArray("exit 3010") << true << 0 << false << true << QStringLiteral("0")
        << QStringList{rebootAndGoOn, Succeeded};
    // A real failure wins over the forced reboot: only installFailed arrives.
    QTest::newRow("forced reboot with continue flag, failure")
        << exe << QByteArray("exit 1603") << true << 0 << false << true << QStringLiteral("1")
        << QStringList{failureText(67)};
}

void BaseProductTest::installRunsThePackage()
{
    QFETCH(QString, package);
    QFETCH(QByteArray, script);
    QFETCH(bool, executable);
    QFETCH(int, installerResult);
    QFETCH(bool, failureIgnored);
    QFETCH(bool, continueAfterRestart);
    QFETCH(QString, forceImmediateReboot);
    QFETCH(QStringList, expected);

    TestMachine machine;
    // Only a nonzero result scripts the machine; a 0 leaves the sample package to install
    // normally.
    if (installerResult)
        machine.setFacts(InstallerFaults::fact(package, InstallerFaults::ending(installerResult)));
    QTemporaryDir source;
    QVERIFY(source.isValid());
    const QString packageFile = source.filePath(package);
    // The sample package is copied from the fixtures; any other non-empty script becomes a shell
    // script named after the package, so a row's executable flag decides whether it can start.
    if (package == QLatin1String("sample.msi"))
        QVERIFY(MsiFixture::copyPackage(fixture(package), packageFile));
    else if (!script.isEmpty())
        QVERIFY(writeTestFile(packageFile, "#!/bin/sh\n" + script + "\n", executable));

    TestProductContext wizard;
    // An empty value leaves the field unset, so the product sees no forced reboot at all.
    if (!forceImmediateReboot.isEmpty())
        wizard.setField(QStringLiteral("FORCEIMMEDIATEREBOOT"), forceImmediateReboot);
    TestProduct product(source.path(), &wizard, package);
    product.setFailureIgnored(failureIgnored);
    product.setContinueAfterRestart(continueAfterRestart);
    product.setLocal(true);
    ProductSignals outcome(&product);

    product.install();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.finished(), 30000);
    // The worker thread ends with the run; late signals would show up here.
    QTRY_VERIFY(product.getInstallObject()->thread()->isFinished() || !product.isLaunched());
    // Gives any queued signal that came late a chance to arrive, so the exact list comparison also
    // catches extra or repeated signals.
    QTest::qWait(50);
    QCOMPARE(outcome.events, expected);

    const bool fileExists = QFileInfo::exists(packageFile);
    // A missing package is never launched, so isLaunched follows whether the file was there: false
    // for the missing.msi rows, true for the others.
    QCOMPARE(product.isLaunched(), fileExists);
    // Only the clean sample.msi row leaves a real installation to check.
    if (package == QLatin1String("sample.msi") && installerResult == 0) {
        QVERIFY(product.isInstalled());
        QCOMPARE(product.getProductCode(), QStringLiteral("{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}"));
    }
}

// Two runs of one product must each succeed and each end its own worker thread; the events are
// cleared so each run's list is checked alone.
void BaseProductTest::aProductRunsTwiceOnItsThread()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(writeTestFile(source.filePath(QStringLiteral("setup.exe")), "#!/bin/sh\nexit 0\n", true));
    TestProductContext wizard;
    TestProduct product(source.path(), &wizard, QStringLiteral("setup.exe"));
    product.setLocal(true);
    ProductSignals outcome(&product);

    for (int run = 1; run <= 2; ++run) {
        outcome.events.clear();
        product.install();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.finished(), 30000);
        QTRY_VERIFY(product.getInstallObject()->thread()->isFinished());
        QCOMPARE(outcome.events, QStringList{Succeeded});
        // After a run the install object stays on the finished worker thread and is not moved back
        // to the main thread.
        QVERIFY(product.getInstallObject()->thread() != QThread::currentThread());
    }
}

void BaseProductTest::aLaunchFromTheSuccessHandlerLeavesTheMainThreadFree_data()
{
    QTest::addColumn<bool>("firstIsUninstall");
    QTest::addColumn<bool>("secondIsUninstall");

    // The install chain removes an older version and then installs the same product.
    QTest::newRow("uninstall, then install") << true << false;
    QTest::newRow("install, then uninstall") << false << true;
    QTest::newRow("install, then install") << false << false;
}

// The next step starts from the handler of installSucceeded, before the earlier run's
// thread has ended: the second run must neither hold up the main thread nor be stopped.
void BaseProductTest::aLaunchFromTheSuccessHandlerLeavesTheMainThreadFree()
{
    QFETCH(bool, firstIsUninstall);
    QFETCH(bool, secondIsUninstall);

    TestMachine machine;
    // The sample is installed first, so detect finds an installed version and either an uninstall
    // or an install of it has something to act on.
    QVERIFY(installFixture(QStringLiteral("sample.msi")));
    QTemporaryDir source;
    QVERIFY(source.isValid());
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    source.filePath(QStringLiteral("sample.msi"))));
    TestProductContext wizard;
    MainThreadGate gate; // outlives the product, whose thread may still be using it
    TestProduct product(source.path(), &wizard, QStringLiteral("sample.msi"));
    product.detect();
    QVERIFY(!product.getInstalledVersions().isEmpty());
    // The gate is set as the listener so it sees each session start on the installing thread.
    product.getInstallObject()->setListener(&gate);
    ProductSignals outcome(&product);

    connect(&product, &CBaseProduct::installSucceeded, &product, [&] {
        // ProductSignals connected before this handler, so on the first success events already
        // holds one entry; the second success finds two and starts nothing more.
        if (outcome.events.size() != 1)
            return;
        // Armed before the second launch so that the second run's session is the one that waits.
        gate.armed.store(true, std::memory_order_release);
        if (secondIsUninstall)
            product.uninstall();
        else
            product.install();
    });
    // Opens the gate only while the main thread is free to handle its events.
    QTimer opener;
    // The 10 ms timer runs only when the main thread returns to its event loop; if the launch
    // inside the success handler blocked, the gate would time out and openedInTime would stay
    // false.
    connect(&opener, &QTimer::timeout, &opener, [&gate] {
        if (gate.waiting.load(std::memory_order_acquire))
            gate.opened.store(true, std::memory_order_release);
    });
    opener.start(10);

    if (firstIsUninstall)
        product.uninstall();
    else
        product.install();
    // Waits for two outcomes, then checks the verdict the gate recorded during the second run.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.events.size() >= 2, 30000);
    QVERIFY2(gate.openedInTime.load(std::memory_order_acquire), "the main thread was held up while the second run ran");
    QTRY_VERIFY(product.getInstallObject()->thread()->isFinished());
    QTest::qWait(50);
    QCOMPARE(outcome.events, (QStringList{Succeeded, Succeeded}));
    QVERIFY(product.getInstallObject()->thread()->isFinished());
    // The machine ends with the sample installed unless the second run was the uninstall.
    QCOMPARE(isProductInstalled(SampleProductCode), !secondIsUninstall);
}

void BaseProductTest::destroyingARunningProductJoinsItsThread()
{
    TestMachine machine;
    QTemporaryDir source;
    const QString started = source.filePath(QStringLiteral("started"));
    const QString marker = source.filePath(QStringLiteral("finished"));
    // The script marks its start, sleeps one second, then marks its end, so the end marker can
    // exist only if the package ran to completion.
    QVERIFY(writeTestFile(source.filePath(QStringLiteral("setup.exe")),
                          "#!/bin/sh\ntouch '" + started.toUtf8() + "'\nsleep 1\ntouch '" + marker.toUtf8() + "'\n",
                          true));
    TestProductContext wizard;
    auto *product = new TestProduct(source.path(), &wizard, QStringLiteral("setup.exe"));
    product->setLocal(true);
    product->install();
    // Waiting for the start marker makes sure the deletion below happens while the package is
    // still running.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 10000);

    delete product; // must wait for the package, not abort the program
    // The end marker can exist right after delete only if the destructor waited the full second
    // for the package.
    QVERIFY(QFileInfo::exists(marker));
}

void BaseProductTest::installerBusyAnswersAreBounded_data()
{
    QTest::addColumn<bool>("failureIgnored");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("the step fails with 1618") << false << QStringList{failureText(1618)};
    QTest::newRow("an ignored failure goes on") << true << QStringList{Succeeded};
}

// Windows Installer answers 1618 at every start of the package; whoever hears installerBusy
// starts it again at once. The product asks a few times, then ends the step as a failure of
// that code; a second launch of the product gets as many starts again.
void BaseProductTest::installerBusyAnswersAreBounded()
{
    QFETCH(bool, failureIgnored);
    QFETCH(QStringList, expected);

    TestMachine machine;
    // Every start of the sample package is scripted to end with 1618, so each attempt reports the
    // installer as busy.
    machine.setFacts(InstallerFaults::fact(QStringLiteral("sample.msi"), InstallerFaults::ending(1618)));
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), source.filePath(QStringLiteral("sample.msi"))));
    TestProductContext wizard;
    TestProduct product(source.path(), &wizard, QStringLiteral("sample.msi"));
    product.setFailureIgnored(failureIgnored);
    product.setLocal(true);
    ProductSignals outcome(&product);
    int busy = 0;
    // Relaunches at once from each busy signal, so only the product's own limit stops the retries.
    connect(&product, &CBaseProduct::installerBusy, &product, [&product, &busy] {
        ++busy;
        product.launchAgain();
    });

    for (int launch = 1; launch <= 2; ++launch) {
        outcome.events.clear();
        // The count is reset for each launch; matching InstallerBusyRetries both times shows the
        // product restores its retry allowance on a new launch.
        busy = 0;
        product.install();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.finished(), 30000);
        QTRY_VERIFY(product.getInstallObject()->thread()->isFinished());
        QCOMPARE(outcome.events, expected);
        QCOMPARE(busy, CBaseProduct::InstallerBusyRetries);
        if (failureIgnored) {
            // An ignored failure still records its result and code, here 1618, while the outcome
            // signal is plain success.
            QCOMPARE(product.getLastStepResult(), CBaseProduct::StepResult::FailureIgnored);
            QCOMPARE(product.getIgnoredFailureCode(), 1618);
        }
    }
    QVERIFY(!product.isInstalled());
}

// Each row gives a payload entry's size fields and the expected kB and dry-run time. Sizes are in
// thousands of bytes rounded down, and the time is kB divided by 50: 120,000,000 bytes give
// 120,000 kB and 2400 ms, 1999 bytes give 1 kB and 1/50 rounds to 0 ms, and a size of -1 gives 0.
void BaseProductTest::sizeAndDryRunTime_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("isVirtual");
    QTest::addColumn<qint64>("virtualSize");
    QTest::addColumn<int>("sizeKB");
    QTest::addColumn<int>("dryRunTime");

    QTest::newRow("no entry") << qint64(-1) << false << qint64(0) << 0 << 0;
    QTest::newRow("120,000 kB") << qint64(120000000) << false << qint64(0) << 120000 << 2400;
    QTest::newRow("1999 bytes") << qint64(1999) << false << qint64(0) << 1 << 0;
    QTest::newRow("virtual of 999 bytes") << qint64(0) << true << qint64(999) << 0 << 0;
    QTest::newRow("virtual of 5 MB") << qint64(0) << true << qint64(5000000) << 5000 << 100;
    // virtualSize counts only when isVirtual is set; on a real entry of size 0 it is ignored, so
    // kB and time stay 0.
    QTest::newRow("virtual size ignored on a real entry") << qint64(0) << false << qint64(5000000) << 0 << 0;
}

void BaseProductTest::sizeAndDryRunTime()
{
    QFETCH(qint64, size);
    QFETCH(bool, isVirtual);
    QFETCH(qint64, virtualSize);
    QFETCH(int, sizeKB);
    QFETCH(int, dryRunTime);

    TestMachine machine;
    TestProductContext wizard;
    TestProduct product(QString(), &wizard, QStringLiteral("setup.exe"));
    CSelfExtract::FileEntry entry;
    entry.name = QStringLiteral("setup.exe");
    entry.size = size;
    entry.isVirtual = isVirtual;
    entry.virtualSize = virtualSize;
    product.setPayloadEntry(entry);

    QCOMPARE(product.getSizeKB(), sizeKB);
    QCOMPARE(product.getDryRunInstallTime(), dryRunTime);
}

void BaseProductTest::dryRunReportsSuccessAfterTheSizeDelay()
{
    TestMachine machine;
    QTemporaryDir source;
    // A package that would fail if it ran.
    QVERIFY(writeTestFile(source.filePath(QStringLiteral("setup.exe")), "#!/bin/sh\nexit 1\n", true));
    TestProductContext wizard;
    wizard.setDryRun(true);
    TestProduct product(source.path(), &wizard, QStringLiteral("setup.exe"));
    product.setLocal(true);
    CSelfExtract::FileEntry entry;
    entry.name = QStringLiteral("setup.exe");
    entry.size = 15000000; // 15,000 kB: 300 ms
    entry.properties.insert(QStringLiteral("ProductVersion"), QStringLiteral("1.0"));
    product.setPayloadEntry(entry);
    ProductSignals outcome(&product);
    LogCapture log;

    QElapsedTimer clock;
    clock.start();
    product.install();
    // No outcome arrives from within install itself; success comes later, after the size-based
    // delay.
    QVERIFY(outcome.events.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(outcome.finished(), 10000);
    // 15,000 kB over 50 gives 300 ms; the bound of 290 leaves slack for timer granularity.
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(outcome.events, QStringList{Succeeded});
    // A dry run still counts as launched, although the install object never leaves the main
    // thread.
    QVERIFY(product.isLaunched());
    QCOMPARE(product.getInstallObject()->thread(), QThread::currentThread()); // never handed over
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("launchInstall, function1, Installing: ")).size(), 1);
    // One Installing line is logged but no CommandLine line, so no process was built for the
    // package.
    QVERIFY(LogCapture::linesStartingWith(QStringLiteral("CommandLine:")).isEmpty());
}

void BaseProductTest::selectionSetters()
{
    TestMachine machine;
    TestProductContext wizard;
    CBaseProduct product(QString(), &wizard);
    QSignalSpy installToggles(&product, &CBaseProduct::toggleInstallProduct);
    QSignalSpy enableToggles(&product, &CBaseProduct::toggleEnableProduct);
    QSignalSpy availableToggles(&product, &CBaseProduct::toggleAvailableProduct);

    // Setting the install mark leaves the uninstall mark in place, and each of the two install
    // sets emits a toggle even though the second changes nothing.
    product.setUninstallProduct(true);
    product.setInstallProduct(true);
    product.setInstallProduct(true);
    QVERIFY(product.isInstallProduct());
    QVERIFY(product.isUninstallProduct());
    QCOMPARE(installToggles.size(), 2); // every set is told, changed or not

    // Outside uninstall mode, clearing the install mark also clears the uninstall mark.
    product.setInstallProduct(false);
    QVERIFY(!product.isUninstallProduct());

    wizard.setUninstallMode(true);
    product.setUninstallProduct(true);
    product.setInstallProduct(false);
    QVERIFY(product.isUninstallProduct()); // the uninstall mode keeps the removal mark
    // In uninstall mode even an explicit clear of the removal mark has no effect; only after
    // leaving the mode does the clear take hold.
    product.setUninstallProduct(false);
    QVERIFY(product.isUninstallProduct());
    wizard.setUninstallMode(false);
    product.setUninstallProduct(false);
    QVERIFY(!product.isUninstallProduct());

    product.setEnableProduct(true);
    product.setAvailableProduct(true);
    QVERIFY(product.isEnabled());
    QVERIFY(product.isAvailable());
    QCOMPARE(enableToggles.size(), 1);
    QCOMPARE(availableToggles.size(), 1);
    // The first emission carries the new value, true.
    QCOMPARE(enableToggles.first().first().toBool(), true);

    product.allDone(true);
    QVERIFY(product.isAllDoneSuccess());
}

void BaseProductTest::launchExecutablePassesArguments()
{
    TestMachine machine;
    QTemporaryDir source;
    const QString output = source.filePath(QStringLiteral("arguments.txt"));
    // The tool writes the arguments it received into a file, so the test can read back exactly
    // what was passed.
    QVERIFY(writeTestFile(source.filePath(QStringLiteral("tool.exe")),
                          "#!/bin/sh\necho \"$@\" > '" + output.toUtf8() + "'\n", true));
    TestProductContext wizard;
    // An empty package path: the run is driven only by the executable named in the call.
    TestProduct product(source.path(), &wizard, QString());
    ProductSignals outcome(&product);
    LogCapture log;

    product.launchExecutable(source.filePath(QStringLiteral("tool.exe")), QStringLiteral("/q /norestart"));
    QTRY_VERIFY_WITH_TIMEOUT(outcome.finished(), 30000);
    QCOMPARE(outcome.events, QStringList{Succeeded});
    QFile written(output);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The argument string reaches the tool whole, as the two words separated by a space.
    QCOMPARE(written.readAll().trimmed(), QByteArray("/q /norestart"));
    // A direct launch logs under function2, whereas a package run logs under function1 as in the
    // dry-run test.
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("launchInstall, function2, Installing: ")).size(), 1);
}

QTEST_MAIN(BaseProductTest)
#include "tst_baseproduct.moc"
