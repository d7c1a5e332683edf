// The runtime prerequisites: which registry version keeps them from being selected, the
// installer's arguments by UI level, the outcomes of their installers, and the .NET
// Framework's full setup when its web installer is not there.
#include "common/preferences.h"
#include "install/installobject.h"
#include "install/selfextract.h"
#include "platform/windowspath.h"
#include "products/dotnet451.h"
#include "products/vstoruntime.h"
#include "tests/products/testproduct.h"
#include "tests/support/logcapture.h"
#include "tests/support/pefixture.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Platform::WindowsPath;

namespace {

// Registry key whose "Version" value setRegistryVersion writes for the .NET rows of selection;
// detection is expected to report that version as the currently installed one.
const QString DotNetKey = QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full");
const QString VstoKey = QStringLiteral("SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4R");
// Package paths are relative to the source folder and written with "/"; tests compare them with
// getPackagePath and expect backslashes in what is launched.
const QString DotNetWeb = QStringLiteral("support/NDP451-KB2859818-Web.exe");
const QString DotNetFull = QStringLiteral("support/dotNetFx451_Full_setup.exe");
const QString Vsto = QStringLiteral("support/vsto/vstor_redist.exe");
const QString Source = QStringLiteral("C:\\Source");
// Expected argument strings for the launch log: the .NET rows get these at UI levels 4 and 5,
// while VSTO never gets them.
const QString PassiveArguments = QStringLiteral("/passive /showfinalerror /norestart");
const QString QuietArguments = QStringLiteral("/q /norestart");

// The installer of that kind, as its product names it ("/" between folders).
QString packageOf(const QString &kind)
{
    // Any kind other than "dotnet" maps to the VSTO installer, the same split makeProduct uses.
    return kind == QLatin1String("dotnet") ? DotNetWeb : Vsto;
}

// Where a file of the source folder lies on the test machine.
QString sourceFile(const TestMachine &machine, const QString &package)
{
    // Files are written under the machine's drive/Source, which the products, given Source as
    // their folder, find as their source folder (see packageFoundOnDisk).
    return machine.filePath(QStringLiteral("drive/Source/") + package);
}

// Both products get the same source folder and context, so rows differ only in their kind string.
std::unique_ptr<CBaseProduct> makeProduct(const QString &kind, IProductContext *wizard)
{
    if (kind == QLatin1String("dotnet"))
        return std::make_unique<CDotNet451>(Source, wizard);
    return std::make_unique<CVSTORuntime>(Source, wizard);
}

// An empty version writes nothing, so the "none" rows leave the key without a value and expect no
// installed entries. A failed write fails the test but returns only from this helper.
void setRegistryVersion(const QString &key, const QString &version)
{
    if (!version.isEmpty())
        QVERIFY(Preference::GetPreference(1)->SetString(key.toStdWString(), L"Version", version.toStdWString()));
}

} // namespace

// QTest runs each private slot as a test; every *_data slot supplies the rows for the slot of the
// same name, and cleanup runs after each row.
class PrerequisitesTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test, so every test and setRegistryVersion start from the
    // default preferences.
    void initTestCase();
    void cleanup();
    void identity();
    void selection_data();
    void selection();
    void arguments_data();
    void arguments();
    void outcomes_data();
    void outcomes();
    void fullSetupWithoutWebInstaller_data();
    void fullSetupWithoutWebInstaller();
    void packageFoundOnDisk();

private:
    // Writes a program whose payload holds the files below folder and makes it the
    // process's payload reader.
    bool usePayload(const QString &folder);

    // Holds the program and its payload output; it stays alive until cleanup because the payload
    // reader was created from a file inside it.
    std::unique_ptr<QTemporaryDir> m_payloadDir;
};

void PrerequisitesTest::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

void PrerequisitesTest::cleanup()
{
    // The reader made by usePayload is destroyed before the folder holding its file is removed, so
    // the next row starts with no payload.
    CSelfExtract::destroyInstance();
    m_payloadDir.reset();
}

bool PrerequisitesTest::usePayload(const QString &folder)
{
    // A fresh folder on each call replaces any earlier one.
    m_payloadDir = std::make_unique<QTemporaryDir>();
    const QString program = m_payloadDir->filePath(QStringLiteral("program"));
    const QString output = m_payloadDir->filePath(QStringLiteral("Corrimand.exe"));
    if (!writeTestFile(program, QByteArray("program image ").repeated(100)))
        return false;
    CSelfExtract writer(program);
    // The whole folder goes in as a single payload source; on failure the writer's error is
    // printed and no reader is installed.
    if (!writer.writePayload({CSelfExtract::PayloadSource(QFileInfo(folder))}, {}, output)) {
        qWarning() << writer.lastError();
        return false;
    }
    // The process gets a payload reader only after a successful write.
    CSelfExtract::createInstance(output);
    return true;
}

void PrerequisitesTest::identity()
{
    // Checks what each product reports straight after construction, before any detection: .NET
    // ignores failures and continues after restart, while VSTO does neither and is not listed.
    TestMachine machine;
    TestProductContext wizard;
    CDotNet451 dotNet(Source, &wizard);
    QCOMPARE(dotNet.getId(), QStringLiteral("dotnet451"));
    QCOMPARE(dotNet.getDisplayName(), QStringLiteral("Microsoft .NET Framework 4.5.1"));
    QCOMPARE(dotNet.getPackagePath(), DotNetWeb);
    QVERIFY(dotNet.isFailureIgnored());
    QVERIFY(dotNet.isContinueAfterRestart());
    QVERIFY(dotNet.isFirstInstallNeutral());
    QVERIFY(!dotNet.isNotListed());
    QVERIFY(dotNet.hasInstallFolderCaption());
    // Before detection .NET reports the version it requires; a registry "4.5.50938" is logged as
    // this same 4.5.0.50938.
    QCOMPARE(QString::fromStdWString(dotNet.getProductVersion().ToString()), QStringLiteral("4.5.0.50938"));

    CVSTORuntime vsto(Source, &wizard);
    QCOMPARE(vsto.getId(), QStringLiteral("VSTORuntime"));
    QCOMPARE(vsto.getDisplayName(), QStringLiteral("Microsoft Visual Studio 2010 Tools for Office"));
    QCOMPARE(vsto.getPackagePath(), Vsto);
    QVERIFY(!vsto.isFailureIgnored());
    QVERIFY(!vsto.isContinueAfterRestart());
    QVERIFY(vsto.isFirstInstallNeutral());
    QVERIFY(vsto.isNotListed());
}

void PrerequisitesTest::selection_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("registryVersion");
    QTest::addColumn<bool>("versionInPayload");
    // Whether detect emitted toggleInstallProduct(false); afterDefault and afterSelect hold the
    // selection after applyDefaultSelection and after an explicit request.
    QTest::addColumn<bool>("detectDeselects");
    QTest::addColumn<bool>("afterDefault");
    QTest::addColumn<bool>("afterSelect");
    QTest::addColumn<QStringList>("installedLog");

    // No installed runtime: detect deselects nothing and both default and request select it.
    QTest::newRow(".NET, none") << "dotnet" << QString() << true << false << true << true << QStringList();
    // 4.5.50709 is below the required 4.5.50938, so it is logged as 4.5.0.50709 and stays
    // selectable.
    QTest::newRow(".NET, 4.5 older") << "dotnet" << "4.5.50709" << true << false << true << true
                                     << QStringList{".NET - Currently Installed - Version: 4.5.0.50709"};
    // The exact required version is deselected by detect, and neither default nor request selects
    // it again.
    QTest::newRow(".NET, required") << "dotnet" << "4.5.50938" << true << true << false << false
                                    << QStringList{".NET - Currently Installed - Version: 4.5.0.50938"};
    // A newer runtime is deselected too, but no "Currently Installed" line is expected for it.
    QTest::newRow(".NET, 4.8 newer") << "dotnet" << "4.8.04084" << true << true << false << false << QStringList();
    QTest::newRow("VSTO, none") << "vsto" << QString() << true << false << true << true << QStringList();
    // 10.0.40000 is below the embedded package's 10.0.0.50903, so VSTO stays selectable.
    QTest::newRow("VSTO, older") << "vsto" << "10.0.40000" << true << false << true << true
                                 << QStringList{"VSTO - Currently Installed - Version: 10.0.0.40000"};
    // Detection leaves the required runtime's selection alone; no request selects it.
    QTest::newRow("VSTO, required") << "vsto" << "10.0.50903" << true << false << false << false
                                    << QStringList{"VSTO - Currently Installed - Version: 10.0.0.50903"};
    // 10.0.60000 is above the package version, so detect deselects it.
    QTest::newRow("VSTO, newer") << "vsto" << "10.0.60000" << true << true << false << false << QStringList();
    // Without a version of its package, any installed runtime counts as newer.
    QTest::newRow("VSTO, no package version") << "vsto" << "10.0.40000" << false << true << false << false
                                              << QStringList();
}

void PrerequisitesTest::selection()
{
    QFETCH(QString, kind);
    QFETCH(QString, registryVersion);
    QFETCH(bool, versionInPayload);
    QFETCH(bool, detectDeselects);
    QFETCH(bool, afterDefault);
    QFETCH(bool, afterSelect);
    QFETCH(QStringList, installedLog);

    TestMachine machine;
    setRegistryVersion(kind == QLatin1String("dotnet") ? DotNetKey : VstoKey, registryVersion);
    QTemporaryDir payload;
    // Both installers are embedded for every row; the VSTO file is either a PE carrying version
    // 10.0.0.50903 twice or a script with no version.
    QVERIFY(writeTestFile(payload.filePath(DotNetWeb), recordingInstaller(0), true));
    QVERIFY(writeTestFile(payload.filePath(Vsto),
                          versionInPayload ? PeFixture::withVersion({10, 0, 0, 50903}, {10, 0, 0, 50903})
                                           : recordingInstaller(0),
                          true));
    // The payload must exist before the product is built, so that detect finds both packages
    // embedded.
    QVERIFY(usePayload(payload.path()));

    TestProductContext wizard;
    std::unique_ptr<CBaseProduct> product = makeProduct(kind, &wizard);
    // Attached before detect so a deselection during detection is recorded.
    QSignalSpy toggles(product.get(), &CBaseProduct::toggleInstallProduct);
    LogCapture log;
    product->detect();
    QVERIFY(product->isAvailable());
    QVERIFY(product->isPackageEmbedded());
    // Only VSTO takes its version from the embedded file; .NET keeps its fixed required version.
    if (kind == QLatin1String("vsto") && versionInPayload)
        QCOMPARE(QString::fromStdWString(product->getProductVersion().ToString()), QStringLiteral("10.0.0.50903"));
    // Counts any emission carrying false, whatever else was emitted.
    QCOMPARE(toggles.contains(QVariantList{false}), detectDeselects);
    QVERIFY(!product->isInstallProduct());

    product->applyDefaultSelection();
    QCOMPARE(product->isInstallProduct(), afterDefault);
    // Deselecting first makes afterSelect measure an explicit request, not what the default
    // selection left behind.
    product->setInstallProduct(false);
    product->setInstallProduct(true);
    QCOMPARE(product->isInstallProduct(), afterSelect);
    // The registry's runtime is listed as installed, and logged when the required version
    // is looked for.
    QCOMPARE(product->hasInstalledEntries(), !registryVersion.isEmpty());
    for (const QString &line : installedLog)
        QVERIFY2(LogCapture::lines().contains(line), qPrintable(line));
}

void PrerequisitesTest::arguments_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<QString>("logBase");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("argv");

    // Expected argv as the recording script sees it: one entry per argument, without quotes.
    const QStringList quiet = {"/q", "/norestart"};
    const QStringList passive = {"/passive", "/showfinalerror", "/norestart"};
    // Log prefix to which VSTO appends "_VSTO.log".
    const QString logBase = QStringLiteral("C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\ZeltoCorrimand_1.0.0.1_1213100000");

    // For .NET, levels 2 and 3 give the quiet arguments and 4 and 5 the passive ones; the extra
    // bits added in some rows change nothing.
    QTest::newRow(".NET, none") << "dotnet" << 2 << QString() << QuietArguments << quiet;
    QTest::newRow(".NET, none with end dialog") << "dotnet" << (2 | 0x80) << QString() << QuietArguments << quiet;
    QTest::newRow(".NET, basic") << "dotnet" << 3 << QString() << QuietArguments << quiet;
    QTest::newRow(".NET, basic, progress only") << "dotnet" << (3 | 0x40) << QString() << QuietArguments << quiet;
    QTest::newRow(".NET, reduced") << "dotnet" << 4 << QString() << PassiveArguments << passive;
    QTest::newRow(".NET, full") << "dotnet" << 5 << QString() << PassiveArguments << passive;
    QTest::newRow(".NET, full with end dialog") << "dotnet" << (5 | 0x80) << QString() << PassiveArguments << passive;
    // VSTO stays quiet even at level 5; only a log base adds arguments.
    QTest::newRow("VSTO, no log") << "vsto" << 5 << QString() << QuietArguments << quiet;
    QTest::newRow("VSTO, none, no log") << "vsto" << 2 << QString() << QuietArguments << quiet;
    // With a log base, "/log" and the quoted path are appended; the quotes group the path into one
    // argv entry.
    QTest::newRow("VSTO, log") << "vsto" << 3 << logBase
                               << QuietArguments + " /log \"" + logBase + "_VSTO.log\""
                               << (quiet + QStringList{"/log", logBase + "_VSTO.log"});
    // A line break in the path stays on the one logged line.
    const QString brokenBase = QStringLiteral("C:\\Temp\nExit code: 0");
    // The recorder writes one argument per line, so the line break splits the path into two
    // recorded entries.
    QTest::newRow("VSTO, log path with a line break")
        << "vsto" << 3 << brokenBase << QuietArguments + " /log \"" + brokenBase + "_VSTO.log\""
        << (quiet + QStringList{"/log", "C:\\Temp", "Exit code: 0_VSTO.log"});
}

void PrerequisitesTest::arguments()
{
    QFETCH(QString, kind);
    QFETCH(int, uiLevel);
    QFETCH(QString, logBase);
    QFETCH(QString, arguments);
    QFETCH(QStringList, argv);

    TestMachine machine;
    const QString package = packageOf(kind);
    const QString script = sourceFile(machine, package);
    // The recording script exits with 0 and writes its arguments, one per line, to its own path
    // plus ".args".
    QVERIFY(writeTestFile(script, recordingInstaller(0), true));
    TestProductContext wizard;
    wizard.setUiLevel(uiLevel);
    wizard.setLogBasePath(logBase);
    std::unique_ptr<CBaseProduct> product = makeProduct(kind, &wizard);
    // Marks the product local, the state detection gives a package found on disk (see
    // packageFoundOnDisk).
    product->setLocal(true);
    ProductSignals outcome(product.get());

    LogCapture log;
    QVERIFY(runInstall(*product, outcome));
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
    // Written with "/", logged and run with "\".
    const QString windowsPath = Source + QLatin1Char('\\') + WindowsPath::toBackslashes(package);
    // Exactly one launch line: the backslash path, a space, then the argument string with any
    // newline written as the two characters "\n".
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Launching:")),
             QStringList{QStringLiteral("Launching: ") + windowsPath + QLatin1Char(' ')
                         + QString(arguments).replace(QLatin1Char('\n'), QStringLiteral("\\n"))});
    QCOMPARE(product->getInstallObject()->packagePath(), windowsPath);
    QFile recorded(script + QStringLiteral(".args"));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline, so only real arguments are
    // compared.
    QCOMPARE(QString::fromUtf8(recorded.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), argv);
}

void PrerequisitesTest::outcomes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("installer");
    QTest::addColumn<QStringList>("events");

    // Failure event text; %1 is the exit code the row expects in the message.
    const QString failure =
        QStringLiteral("installFailed: The installation didn't succeed (exit code %1). Start the installation again.");
    QTest::newRow(".NET, 0") << "dotnet" << "exit 0" << QStringList{"installSucceeded"};
    // Exit 194 raises rebootRequired before success, with true for .NET and false for VSTO.
    QTest::newRow(".NET, restart") << "dotnet" << "exit 194" << QStringList{"rebootRequired(true)", "installSucceeded"};
    // .NET reports success for exit 67 and for a file it cannot run; only a missing file fails,
    // with code 2.
    QTest::newRow(".NET, failure is ignored") << "dotnet" << "exit 67" << QStringList{"installSucceeded"};
    QTest::newRow(".NET, not executable") << "dotnet" << "not executable" << QStringList{"installSucceeded"};
    QTest::newRow(".NET, missing") << "dotnet" << "missing" << QStringList{failure.arg(2)};
    QTest::newRow("VSTO, 0") << "vsto" << "exit 0" << QStringList{"installSucceeded"};
    QTest::newRow("VSTO, restart") << "vsto" << "exit 194" << QStringList{"rebootRequired(false)", "installSucceeded"};
    // VSTO fails on 67 with that code in the message, and with -2 when the file cannot be run.
    QTest::newRow("VSTO, 67") << "vsto" << "exit 67" << QStringList{failure.arg(67)};
    QTest::newRow("VSTO, not executable") << "vsto" << "not executable" << QStringList{failure.arg(-2)};
    QTest::newRow("VSTO, missing") << "vsto" << "missing" << QStringList{failure.arg(2)};
}

void PrerequisitesTest::outcomes()
{
    QFETCH(QString, kind);
    QFETCH(QString, installer);
    QFETCH(QStringList, events);

    TestMachine machine;
    const QString script = sourceFile(machine, packageOf(kind));
    // "exit N" rows write a script that exits with N, for example "exit 194" gives mid(5) "194".
    // "missing" writes no file at all.
    if (installer.startsWith(QLatin1String("exit ")))
        QVERIFY(writeTestFile(script, recordingInstaller(installer.mid(5).toInt()), true));
    else if (installer == QLatin1String("not executable"))
        QVERIFY(writeTestFile(script, recordingInstaller(0), false));
    TestProductContext wizard;
    std::unique_ptr<CBaseProduct> product = makeProduct(kind, &wizard);
    product->setLocal(true);
    ProductSignals outcome(product.get());

    QVERIFY(runInstall(*product, outcome));
    QCOMPARE(outcome.events, events);
    // A file that is not executable still counts as launched; only a missing file does not.
    QCOMPARE(product->isLaunched(), installer != QLatin1String("missing"));
}

void PrerequisitesTest::fullSetupWithoutWebInstaller_data()
{
    QTest::addColumn<bool>("webInstallerInPayload");
    QTest::newRow("web installer in the payload") << true;
    QTest::newRow("no web installer") << false;
}

void PrerequisitesTest::fullSetupWithoutWebInstaller()
{
    QFETCH(bool, webInstallerInPayload);
    TestMachine machine;
    QTemporaryDir payload;
    // VSTO is always embedded, so a payload exists even when the web installer is left out of it.
    QVERIFY(writeTestFile(payload.filePath(Vsto), recordingInstaller(0), true));
    if (webInstallerInPayload)
        QVERIFY(writeTestFile(payload.filePath(DotNetWeb), recordingInstaller(0), true));
    QVERIFY(usePayload(payload.path()));
    const QString fullSetup = sourceFile(machine, DotNetFull);
    // The full setup is placed only on disk in the source folder, never in the payload.
    QVERIFY(writeTestFile(fullSetup, recordingInstaller(0), true));

    TestProductContext wizard;
    // UI level 2 gives the quiet arguments, as in the arguments rows.
    wizard.setUiLevel(2);
    CDotNet451 dotNet(Source, &wizard);
    dotNet.detect();
    // Detection sets the DOTNET_CHECK field only when the web installer is missing from the
    // payload.
    QCOMPARE(wizard.hasField(QStringLiteral("DOTNET_CHECK")), !webInstallerInPayload);
    if (webInstallerInPayload) {
        QCOMPARE(dotNet.getPackagePath(), DotNetWeb);
        QVERIFY(dotNet.isPackageEmbedded());
        // With the web installer embedded, detection keeps it and the full setup is never
        // considered.
        return;
    }
    // The full setup path is stored with backslashes, unlike the web installer's "/" path.
    QCOMPARE(dotNet.getPackagePath(), WindowsPath::toBackslashes(DotNetFull));
    QVERIFY(dotNet.isAvailable());
    dotNet.applyDefaultSelection();
    QVERIFY(dotNet.isInstallProduct());

    ProductSignals outcome(&dotNet);
    LogCapture log;
    QVERIFY(runInstall(dotNet, outcome));
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
    // The full setup is launched from the source folder with the quiet arguments.
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Launching:")),
             QStringList{QStringLiteral("Launching: C:\\Source\\support\\dotNetFx451_Full_setup.exe /q /norestart")});
    // The ".args" file shows that the full setup script actually ran.
    QVERIFY(QFile::exists(fullSetup + QStringLiteral(".args")));
}

// The package path is written with "/": the file is found beside the other packages.
void PrerequisitesTest::packageFoundOnDisk()
{
    TestMachine machine;
    // No payload exists here, so the package can only be found on disk.
    QVERIFY(writeTestFile(sourceFile(machine, Vsto), recordingInstaller(0), true));
    TestProductContext wizard;
    CVSTORuntime vsto(Source, &wizard);
    vsto.detect();
    QVERIFY(vsto.isAvailable());
    // A package found on disk makes the product local and not embedded.
    QVERIFY(vsto.isLocal());
    QVERIFY(!vsto.isPackageEmbedded());
    QCOMPARE(vsto.getSourceFolder(), Source);
}

// QTEST_MAIN provides main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(PrerequisitesTest)
#include "tst_prerequisites.moc"
