// The ink product: the properties its package gets, the Internet check for the .NET
// Framework, what selecting and deselecting it do to its companions and to an installed ink,
// and the start of the ink program after the installation.
#include "common/preferences.h"
#include "common/uilevel.h"
#include "platform/journal.h"
#include "platform/program.h"
#include "platform/windowspath.h"
#include "products/dotnet451.h"
#include "products/drivercdwrapper.h"
#include "products/inkwrapper.h"
#include "products/vstoruntime.h"
#include "tests/products/kindstestkit.h"
#include "tests/products/testproduct.h"
#include "tests/support/logcapture.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace KindsTest;
using Platform::WindowsPath;

namespace {

// Relative path of the package below the source folder. identity expects it from getPackagePath,
// and the installed case and the full run place the package at this path.
const QString PackagePath = QStringLiteral("Drillo\\Drillo.msi");
// Product code that the full run checks with isProductInstalled, to show that the deselected ink
// is still installed afterwards.
const QString InkProductCode = QStringLiteral("{6F3B8D25-AC4E-4079-B1F2-8E5D3CA04B96}");
// Earlier installation folder. setEarlierFolder stores it, and it then beats Chosen as INSTALLDIR.
// postInstall also writes Drillo.exe into it.
const QString Folder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Korrand");
// Folder entered in DRIVERCD_INSTALLDIR. The ink appends its install group to it, giving
// INSTALLDIR=Chosen\Zelto Korrand, unless an earlier folder is known.
const QString Chosen = QStringLiteral("C:\\Program Files (x86)\\Quorvane");
// Exact text of the critical box that a failed Internet check must show; preInstallCheck compares
// it word for word.
const QString InternetText = QStringLiteral(
    "You require an Internet connection to install Microsoft .NET Framework 4.5.1 for Drillo. Ensure that you're "
    "connected to the Internet before you continue the installation.");

// Stores the earlier ink folder as Install Path under the Drillo Install Information key of
// preference 3, and returns whether SetString succeeded so callers can QVERIFY it.
bool setEarlierFolder(const QString &folder)
{
    return Preference::GetPreference(3)->SetString(L"SOFTWARE\\Quorvane\\Drillo\\Install Information",
                                                   L"Install Path", folder.toStdWString());
}

// Builds the osVersion fact that TestMachine reads. Only major and minor vary; build, service pack
// and product type stay fixed for every row.
QJsonObject osVersion(int major, int minor)
{
    return QJsonObject{{QStringLiteral("major"), major}, {QStringLiteral("minor"), minor},
                       {QStringLiteral("build"), 9600}, {QStringLiteral("servicePackMajor"), 0},
                       {QStringLiteral("servicePackMinor"), 0}, {QStringLiteral("productType"), 1}};
}

// The companions of the selection rules, each available, none selected.
struct Companions
{
    // Marks each companion available and registers it in the wizard under the id the selection
    // rules look up. Without this, selecting the ink would find no companions.
    explicit Companions(KindsTest::WindowContext &wizard)
        : dotNet(QStringLiteral("C:\\Source"), &wizard)
        , officeRuntime(QStringLiteral("C:\\Source"), &wizard)
        , drivers(QStringLiteral("C:\\Source"), &wizard)
    {
        // The casts give the initializer list a single element type, so all three products can be
        // walked as CBaseProduct.
        for (CBaseProduct *product : {static_cast<CBaseProduct *>(&dotNet), static_cast<CBaseProduct *>(&officeRuntime),
                                      static_cast<CBaseProduct *>(&drivers)})
            product->setAvailableProduct(true);
        wizard.setProduct(QStringLiteral("dotnet451"), &dotNet);
        wizard.setProduct(QStringLiteral("VSTORuntime"), &officeRuntime);
        wizard.setProduct(QStringLiteral("Drivers"), &drivers);
    }

    // Fields are public, so tests can read each companion's install state after selecting or
    // deselecting the ink.
    CDotNet451 dotNet;
    CVSTORuntime officeRuntime;
    CDriverCDWrapper drivers;
};

} // namespace

// Each test builds its own TestMachine and WindowContext, so no test sees the registry, fields or
// products of another.
class InkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identity();
    void installProperties_data();
    void installProperties();
    void earlierInkFolderBecomesInstallDir();
    void preInstallCheck_data();
    void preInstallCheck();
    void selection();
    void deselectingNeverMarksForRemoval_data();
    void deselectingNeverMarksForRemoval();
    void deselectedInstalledInkSurvivesARun();
    void postInstall_data();
    void postInstall();
};

// Runs once before every test function, so each TestMachine starts from the default preferences.
void InkTest::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

// The ink reports fixed identity values. The install directory property is DRIVERCD_INSTALLDIR
// rather than INSTALLDIR, and exactly one non-null 32-pixel icon is returned.
void InkTest::identity()
{
    TestMachine machine;
    WindowContext wizard;
    CInkWrapper ink(QStringLiteral("C:\\Source"), &wizard);
    QCOMPARE(ink.getId(), QStringLiteral("Ink"));
    QCOMPARE(ink.getDisplayName(), QStringLiteral("Drillo"));
    QCOMPARE(ink.getDefaultFolder(), QStringLiteral("Quorvane\\Zelto Korrand"));
    QCOMPARE(ink.getInstallDirProperty(), QStringLiteral("DRIVERCD_INSTALLDIR"));
    QCOMPARE(ink.getInstallGroup(), QStringLiteral("Zelto Korrand"));
    QCOMPARE(ink.getPackagePath(), PackagePath);
    QCOMPARE(ink.getFieldName(), QStringLiteral("INSTALL_INK"));
    QVERIFY(ink.isMainProduct());
    QCOMPARE(ink.getIcons(32).size(), 1);
    QVERIFY(!ink.getIcons(32).first().isNull());
}

// Each row pairs the wizard fields set before construction with the exact property strings
// expected, in order.
void InkTest::installProperties_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("fresh") << QStringList() << QStringList{"LOSU_INK=", "CUSTOMER_LOGGING=0"};
    // An empty folder value yields no INSTALLDIR entry at all, so the output equals the fresh row.
    QTest::newRow("empty folder value") << QStringList{"DRIVERCD_INSTALLDIR="}
                                        << QStringList{"LOSU_INK=", "CUSTOMER_LOGGING=0"};
    // The output order comes from the product, not from the field order: INSTALLDIR, LOSU_INK and
    // CUSTOMER_LOGGING come first, then INSTALL_ZKDV back to OVERRIDE_CU. CUSTOMER_LOGGING=true
    // becomes 1, and DISABLE_SYS_DRIVERS does not appear.
    QTest::newRow("every value, in the order of the list")
        << QStringList{"DRIVERCD_INSTALLDIR=" + Chosen, "LOSU_INK=1", "CUSTOMER_LOGGING=true", "OVERRIDE_CU=1",
                       "ACC=a", "INVALIDATE_HKCU_INTERVAL=3", "INK_PPT_MODE=2", "INK_SHADOW=0", "INK_OPACITY=80",
                       "PRODUCT_NOTIFICATION=1", "ZRV_TIME_FRAME=9", "INSTALL_ZRV=0", "INSTALL_ZKDV=1",
                       "DISABLE_SYS_DRIVERS=1"}
        << QStringList{"INSTALLDIR=" + Chosen + "\\Zelto Korrand", "LOSU_INK=1", "CUSTOMER_LOGGING=1", "INSTALL_ZKDV=1",
                       "INSTALL_ZRV=0", "ZRV_TIME_FRAME=9", "PRODUCT_NOTIFICATION=1", "INK_OPACITY=80",
                       "INK_SHADOW=0", "INK_PPT_MODE=2", "INVALIDATE_HKCU_INTERVAL=3", "ACC=a", "OVERRIDE_CU=1"};
    // A LOSU_INK of 0 is passed on as an empty value, the same as when the field is absent.
    QTest::newRow("LOSU_INK=0") << QStringList{"LOSU_INK=0"} << QStringList{"LOSU_INK=", "CUSTOMER_LOGGING=0"};
    // DRINK_PREVINSTALLDIR wins over the chosen folder and is used as it stands, without appending
    // the install group.
    QTest::newRow("earlier folder") << QStringList{"DRIVERCD_INSTALLDIR=" + Chosen, "DRINK_PREVINSTALLDIR=" + Folder}
                                    << QStringList{"INSTALLDIR=" + Folder, "LOSU_INK=", "CUSTOMER_LOGGING=0"};
}

// Fields are set before the ink is built. propertyText renders the properties as NAME=value
// strings for comparison.
void InkTest::installProperties()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    TestMachine machine;
    WindowContext wizard;
    setFields(wizard, fields);
    CInkWrapper ink(QStringLiteral("C:\\Source"), &wizard);
    QCOMPARE(propertyText(ink.getInstallProperties()), expected);
}

// The registry folder, written before the ink exists, becomes the install location. It is copied
// into the DRINK_PREVINSTALLDIR field and heads the install properties, although
// DRIVERCD_INSTALLDIR holds Chosen.
void InkTest::earlierInkFolderBecomesInstallDir()
{
    TestMachine machine;
    QVERIFY(setEarlierFolder(Folder));
    WindowContext wizard;
    wizard.setField(QStringLiteral("DRIVERCD_INSTALLDIR"), Chosen);
    CInkWrapper ink(QStringLiteral("C:\\Source"), &wizard);
    QCOMPARE(ink.getInstallLocation(), Folder);
    QCOMPARE(wizard.getField(QStringLiteral("DRINK_PREVINSTALLDIR")).toString(), Folder);
    QCOMPARE(propertyText(ink.getInstallProperties()).first(), "INSTALLDIR=" + Folder);

    // Installed and not upgradable: nothing at all.
    TestMachine installedMachine;
    // The package is copied to Drillo/Drillo.msi under a temporary source and also installed, so
    // that detect finds this exact package already on the machine.
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixturePackage(QStringLiteral("drillo.msi")),
                                    source.filePath(QStringLiteral("Drillo/Drillo.msi"))));
    QVERIFY(MsiFixture::install(fixturePackage(QStringLiteral("drillo.msi"))));
    CInkWrapper installed(source.path(), &wizard);
    installed.detect();
    QVERIFY(installed.isInstalled());
    QVERIFY(installed.getInstallProperties().isEmpty());
}

// The Internet check only runs when DOTNET_CHECK is unset and the .NET Framework is going to be
// installed. Any failure makes the check fail, but the box appears only at UI level 5 and when not
// quiet.
void InkTest::preInstallCheck_data()
{
    QTest::addColumn<bool>("checked"); // DOTNET_CHECK already set
    QTest::addColumn<bool>("dotNetGoing");
    QTest::addColumn<bool>("internet");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<bool>("box");
    QTest::addColumn<int>("internetChecks");

    // Level 5 is the full interface and 2 the silent one. A preset DOTNET_CHECK skips the check
    // even with no Internet, so it passes with zero checks.
    QTest::newRow("already checked") << true << true << false << false << 5 << true << false << 0;
    QTest::newRow(".NET not going") << false << false << false << false << 5 << true << false << 0;
    QTest::newRow("internet") << false << true << true << false << 5 << true << false << 1;
    QTest::newRow("no internet") << false << true << false << false << 5 << false << true << 1;
    QTest::newRow("no internet, quiet") << false << true << false << true << 5 << false << false << 1;
    QTest::newRow("no internet, UI none") << false << true << false << false << 2 << false << false << 1;
}

void InkTest::preInstallCheck()
{
    QFETCH(bool, checked);
    QFETCH(bool, dotNetGoing);
    QFETCH(bool, internet);
    QFETCH(bool, quiet);
    QFETCH(int, uiLevel);
    QFETCH(bool, passes);
    QFETCH(bool, box);
    QFETCH(int, internetChecks);
    TestMachine machine;
    WindowContext wizard;
    wizard.setUiLevel(uiLevel);
    wizard.setInternetAvailable(internet);
    if (checked)
        wizard.addRegisteredField(QStringLiteral("DOTNET_CHECK"));
    CDotNet451 dotNet(QStringLiteral("C:\\Source"), &wizard);
    dotNet.setAvailableProduct(true);
    dotNet.setInstallProduct(dotNetGoing);
    wizard.setProduct(QStringLiteral("dotnet451"), &dotNet);
    CInkWrapper ink(QStringLiteral("C:\\Source"), &wizard);

    ModalResponder responder;
    QList<ShownBox> shown;
    // The responder answers Ok to exactly one box when a box is expected. Any other box lands in
    // unexpected(), which must stay empty.
    answerBoxes(responder, box ? QList<int>{QDialogButtonBox::Ok} : QList<int>(), wizard.window(), shown);
    QCOMPARE(ink.preInstallCheck(quiet), passes);
    QCOMPARE(summaries(shown), box ? QStringList{"critical|" + InternetText} : QStringList());
    QVERIFY(responder.unexpected().isEmpty());
    QCOMPARE(wizard.internetChecks(), internetChecks);
    // DOTNET_CHECK is registered only after a passing check with the .NET Framework going, or was
    // already present. A failed check leaves it unset, so a later call checks again.
    QCOMPARE(wizard.hasField(QStringLiteral("DOTNET_CHECK")), checked || (dotNetGoing && internet));
}

// Selecting the ink selects all three companions. Deselecting it deselects only the Office
// runtime, leaving the .NET Framework and drivers selected.
void InkTest::selection()
{
    TestMachine machine;
    WindowContext wizard;
    Companions companions(wizard);
    CInkWrapper ink(QStringLiteral("C:\\Source"), &wizard);
    ink.setAvailableProduct(true);
    LogCapture log;

    ink.setInstallProduct(true);
    QVERIFY(ink.isInstallProduct());
    QVERIFY(companions.dotNet.isInstallProduct());
    QVERIFY(companions.officeRuntime.isInstallProduct());
    QVERIFY(companions.drivers.isInstallProduct());
    // The .NET Framework is going to be installed: an installed ink goes first.
    QVERIFY(ink.isUninstallProduct());
    QCOMPARE(LogCapture::count(QStringLiteral("Upgrading .NET, forcing an uninstall of Ink first")), 1);

    // Selecting again while selected only renews the mark.
    ink.setInstallProduct(true);
    QVERIFY(ink.isUninstallProduct());
    QCOMPARE(LogCapture::count(QStringLiteral("Upgrading .NET, forcing an uninstall of Ink first")), 2);

    ink.setInstallProduct(false);
    QVERIFY(!ink.isInstallProduct());
    QVERIFY(!companions.officeRuntime.isInstallProduct());
    QVERIFY(companions.dotNet.isInstallProduct());
    QVERIFY(companions.drivers.isInstallProduct());
    // Deselecting the ink also clears its uninstall mark, even though the .NET Framework is still
    // going.
    QVERIFY(!ink.isUninstallProduct());

    // Without the .NET Framework in the run nothing is marked.
    WindowContext plain;
    CInkWrapper alone(QStringLiteral("C:\\Source"), &plain);
    alone.setAvailableProduct(true);
    alone.setInstallProduct(true);
    QVERIFY(alone.isInstallProduct());
    QVERIFY(!alone.isUninstallProduct());
}

void InkTest::deselectingNeverMarksForRemoval_data()
{
    QTest::addColumn<bool>("inkSelectedFirst");
    QTest::addColumn<bool>("dotNetGoing");

    QTest::newRow("ink selected, .NET going, then deselected") << true << true;
    QTest::newRow("ink not selected, .NET going, deselected") << false << true;
    QTest::newRow(".NET not going") << true << false;
}

// Selecting the ink first also selects the .NET Framework. The explicit dotNet call then sets its
// final state, and deselecting the ink must neither mark removal nor change that state.
void InkTest::deselectingNeverMarksForRemoval()
{
    QFETCH(bool, inkSelectedFirst);
    QFETCH(bool, dotNetGoing);
    TestMachine machine;
    WindowContext wizard;
    Companions companions(wizard);
    CInkWrapper ink(QStringLiteral("C:\\Source"), &wizard);
    ink.setAvailableProduct(true);
    if (inkSelectedFirst)
        ink.setInstallProduct(true);
    companions.dotNet.setInstallProduct(dotNetGoing);
    ink.setInstallProduct(false);
    QVERIFY(!ink.isUninstallProduct());
    QCOMPARE(companions.dotNet.isInstallProduct(), dotNetGoing);
}

// With the ink installed directly and the .NET Framework selected, deselecting the ink must not
// mark it for removal. A whole silent run must then end with exit code 0 and the ink still
// installed.
void InkTest::deselectedInstalledInkSurvivesARun()
{
    TestMachine machine;
    QVERIFY(installFixtureDirectly(QStringLiteral("drillo.msi")));
    InstallRun run;
    QVERIFY(run.addMsi(PackagePath, QStringLiteral("drillo.msi")));
    // Places the .NET Framework web installer in the payload, so the run can carry out the
    // selected .NET installation.
    QVERIFY(run.addFile(QStringLiteral("support/NDP451-KB2859818-Web.exe"), recordingInstaller(0), true));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    auto *dotNet = new CDotNet451(run.payloadFolder(), wizard.get());
    auto *ink = new CInkWrapper(run.payloadFolder(), wizard.get());
    wizard->addProduct(dotNet, 2);
    wizard->addProduct(ink, 1);
    QVERIFY(ink->isThisPackageInstalled());

    dotNet->setInstallProduct(true);
    QVERIFY(dotNet->isGoingToBeInstalled());
    ink->setInstallProduct(false);
    QVERIFY(!ink->isUninstallProduct());

    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    page->initializePage();
    // The run proceeds asynchronously once the page is initialized. Wait up to 60 seconds for the
    // page to complete before checking the result.
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
    QCOMPARE(wizard->getExitCode(), 0);
    QVERIFY(isProductInstalled(InkProductCode));
}

// Builds 18 rows: three systems, three LOSU_INK states (absent, 0, 1) and two UI levels.
void InkTest::postInstall_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("startOption"); // null: absent
    QTest::addColumn<bool>("uiNone");
    QTest::addColumn<bool>("started");

    const QList<QPair<int, int>> systems{{6, 1}, {6, 2}, {10, 0}};
    for (const auto &system : systems)
        for (const QString &option : {QString(), QStringLiteral("0"), QStringLiteral("1")})
            for (const bool uiNone : {false, true}) {
                // Only Windows 6.2 and later count. For example, 6.1 gives false, while 6.2 and
                // 10.0 give true.
                const bool newEnough = system.first > 6 || system.second >= 2;
                // Starts only on a new enough system with full UI and LOSU_INK absent or 1. For
                // example, 6.2 with LOSU_INK absent and full UI starts, while any row with option
                // 0 never does.
                const bool started = newEnough && !uiNone && (option.isNull() || option == QLatin1String("1"));
                // Row names read like "6.2 LOSU_INK=- full", with "-" standing for an absent
                // field.
                QTest::newRow(qPrintable(QStringLiteral("%1.%2 LOSU_INK=%3 %4")
                                             .arg(system.first)
                                             .arg(system.second)
                                             .arg(option.isNull() ? QStringLiteral("-") : option,
                                                  uiNone ? QStringLiteral("none") : QStringLiteral("full"))))
                    << system.first << system.second << option << uiNone << started;
            }
}

// The earlier folder is registered and Drillo.exe written there, so a start, if any, is recorded
// in the journal with that path.
void InkTest::postInstall()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, startOption);
    QFETCH(bool, uiNone);
    QFETCH(bool, started);
    TestMachine machine;
    machine.setFacts({{QStringLiteral("osVersion"), osVersion(major, minor)}});
    QVERIFY(setEarlierFolder(Folder));
    QVERIFY(TestMachine::writeProgram(Folder + QStringLiteral("\\Drillo.exe")));
    WindowContext wizard;
    // uiNone maps to level 2 and full UI to level 5, the same levels used in preInstallCheck.
    wizard.setUiLevel(uiNone ? 2 : 5);
    if (!startOption.isNull())
        wizard.setField(QStringLiteral("LOSU_INK"), startOption);
    CInkWrapper ink(QStringLiteral("C:\\Source"), &wizard);

    // Before a successful end nothing starts, nor while a restart is pending.
    ink.postInstall();
    QCOMPARE(Platform::Journal::entries(), QStringList());
    ink.allDone(true);
    wizard.setRestartRequired(true);
    ink.postInstall();
    QCOMPARE(Platform::Journal::entries(), QStringList());

    // Only after a successful allDone with no restart pending does postInstall start the program.
    // It runs non-elevated with the -a argument, and the shell records that as a single journal
    // line.
    wizard.setRestartRequired(false);
    ink.postInstall();
    const QString line = QStringLiteral("Shell started non-elevated: \"%1\\Drillo.exe\" -a (started)").arg(Folder);
    QCOMPARE(Platform::Journal::entries(), started ? QStringList{line} : QStringList());
}

QTEST_MAIN(InkTest)
#include "tst_ink.moc"
