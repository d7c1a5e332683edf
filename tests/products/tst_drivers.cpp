// The driver product: the properties its package gets, its pre-install checks, the removal
// of builds that cannot be upgraded in place, the folder of an earlier installation, and the
// programs it starts once everything is installed.
#include "common/preferences.h"
#include "platform/journal.h"
#include "platform/program.h"
#include "platform/regkeyguard.h"
#include "platform/windowspath.h"
#include "products/drivercdwrapper.h"
#include "products/productlinecodes.h"
#include "tests/products/kindstestkit.h"
#include "tests/products/testproduct.h"
#include "tests/support/installedproductseed.h"
#include "tests/support/logcapture.h"
#include "tests/support/msifixture.h"
#include "tests/support/testmachine.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace KindsTest;
using Platform::WindowsPath;
using Answers = QList<int>;

namespace {

// Relative path of the driver package inside a source folder, written with forward slashes. Tests
// that call detect() copy the drivers fixture to this path under a temporary folder; identity()
// shows getPackagePath() reporting the same path with backslashes.
const QString PackagePath = QStringLiteral("Zelto Korrand/Zelto Korrand.msi");
// Upgrade code handed to seedInstalledLine for every product line that seed() creates, so all
// seeded lines of one test share it.
const QString DriversUpgradeCode = QStringLiteral("{5E2A7C14-9B3D-4F68-A0E1-7D4C2B9F3A85}");
// Folder of an earlier installation. It is the value setEarlierFolder writes, the root under which
// writeInstalledPrograms creates the programs, and the prefix of every program path the journal is
// expected to show.
const QString Folder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Korrand");
// Parent folder given as DRIVERCD_INSTALLDIR. When no earlier folder is known, the expected
// INSTALLDIR is this folder plus the product's own folder name, giving Chosen + "\Zelto Korrand".
const QString Chosen = QStringLiteral("C:\\Program Files (x86)\\Quorvane");

// Question text expected for installed display software. summaries() reports each box as
// kind|text, so this text must match the product's translation exactly.
const QString DisplayText = QStringLiteral(
    "Setup has detected a previous version of Tavlo software on your computer. By installing Zelto Korrand you will be "
    "removing the older version, do you want to continue?");
// Warning text expected when an older suite is installed. The suite1 and suite2 rows both expect
// this same text.
const QString SuiteText = QStringLiteral(
    "Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software "
    "and any features that were installed by it will be removed from your computer. Do you want to continue this "
    "installation?");
const QString MeetingText = QStringLiteral(
    "There is conflicting software on your system. Uninstall Zelto collaboration meeting software before installing "
    "Zelto Plumet.");
// Critical text for the other conflicting product. Its rows fail the check whether or not a box is
// shown.
const QString TrelvastText =
    QStringLiteral("There is conflicting software on your system. Uninstall Trelvast software before installing Zelto "
                   "Plumet.");

// "<which>:<version>" seeds one installed product of that line.
bool seed(const QString &line, int index)
{
    // Seeds one installed product of the given line under DriversUpgradeCode. The product-code
    // pattern keeps a %1 for seedInstalledLine to fill; callers give each line of one test its own
    // index, as preInstallCheck does with 1, 2, and so on.
    return seedInstalledLine(line, index, QStringLiteral("drivers"), DriversUpgradeCode,
                             QStringLiteral("{0000BBBB-1111-4222-8333-%1}"));
}

// Writes the earlier installation folder where the wrapper later finds it. After this call
// earlierFolderAndParent sees getInstallLocation() return the folder. Returns false when the write
// fails, so callers wrap it in QVERIFY.
bool setEarlierFolder(const QString &folder)
{
    return Preference::GetPreference(3)->SetString(L"Software\\Quorvane\\Tavlo Drivers\\Install Information",
                                                   L"Drivers Directory", folder.toStdWString());
}

// The programs of an earlier installation at Folder.
bool writeInstalledPrograms()
{
    // Creates the five programs that allDone and postInstall may start, relative to Folder. Both
    // the x64 and the x86 driver installer are written, so either machine fact finds its program.
    // The loop stops at the first write that fails.
    for (const char *name : {"Drivers\\x64\\DriverInstaller64.exe", "Drivers\\x86\\DriverInstaller.exe", "TavloService.exe",
                             "TSCC.exe", "ZeltoNotification.exe"}) {
        if (!TestMachine::writeProgram(Folder + QLatin1Char('\\') + QLatin1String(name)))
            return false;
    }
    return true;
}

// Registers the video codec value that followUpPrograms treats as already installed. When it is
// present, no TSCC.exe launch is expected.
bool registerCodec()
{
    Platform::RegKeyGuard key;
    // Creates the Drivers32 key if it is absent and opens it with write access only. Any failure
    // makes the helper return false.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.receive(), nullptr)
        != ERROR_SUCCESS)
        return false;
    // UTF-16 text written as REG_SZ.
    const QString driver = QStringLiteral("tsccvid.dll");
    // The byte count includes the terminating null at two bytes per unit. For example,
    // "tsccvid.dll" has 11 characters, so (11 + 1) * 2 = 24 bytes.
    return RegSetValueExW(key.get(), u"vidc.tscc", 0, REG_SZ, reinterpret_cast<const BYTE *>(driver.utf16()),
                          DWORD((driver.size() + 1) * 2))
        == ERROR_SUCCESS;
}

// Expected journal line for a program started through the shell without elevation. With empty
// arguments, as for the notification program, the line has two spaces between the quoted path and
// "(started)".
QString shellLine(const QString &program, const QString &arguments)
{
    return QStringLiteral("Shell started non-elevated: \"%1\" %2 (started)").arg(program, arguments);
}

} // namespace

// Each slot builds its own TestMachine, and where needed its own wizard, before it constructs the
// wrapper. The wrapper reads the wizard's fields, so those fields are set first.
class DriversTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identity();
    void installProperties_data();
    void installProperties();
    void installedAndNotUpgradableSendsOnlyUnsignedDrivers();
    void earlierFolderAndParent();
    void preInstallCheck_data();
    void preInstallCheck();
    void olderBuildsAreMarkedForRemoval_data();
    void olderBuildsAreMarkedForRemoval();
    void followUpPrograms_data();
    void followUpPrograms();
    void missingDriverInstallerIsLoggedAndTried();
    void dryRunLogsAndStartsNothing();
};

void DriversTest::initTestCase()
{
    // Installed once before every slot. setEarlierFolder and the wrapper both read preferences.
    Preference::InstallDefaultPreferences();
}

// Fixed identity values. No detect() runs, so the source folder need not exist.
void DriversTest::identity()
{
    TestMachine machine;
    WindowContext wizard;
    CDriverCDWrapper drivers(QStringLiteral("C:\\Source"), &wizard);
    QCOMPARE(drivers.getId(), QStringLiteral("Drivers"));
    QCOMPARE(drivers.getDisplayName(), QStringLiteral("Zelto Korrand"));
    QCOMPARE(drivers.getInstallDirProperty(), QStringLiteral("DRIVERCD_INSTALLDIR"));
    QCOMPARE(drivers.getInstallGroup(), QStringLiteral("Zelto Korrand"));
    QCOMPARE(drivers.getDefaultFolder(), QStringLiteral("Quorvane\\Zelto Korrand"));
    // Backslash form of PackagePath, which the tests use with forward slashes when they copy the
    // package.
    QCOMPARE(drivers.getPackagePath(), QStringLiteral("Zelto Korrand\\Zelto Korrand.msi"));
    QCOMPARE(drivers.getFieldName(), QStringLiteral("INSTALL_BOARD"));
    QVERIFY(drivers.isMainProduct());
    // Exactly one icon, scaled to the requested height of 32.
    const QList<QPixmap> icons = drivers.getIcons(32);
    QCOMPARE(icons.size(), 1);
    QCOMPARE(icons.first().height(), 32);
}

void DriversTest::installProperties_data()
{
    // Each entry is "NAME=value"; setFields applies them to the wizard.
    QTest::addColumn<QStringList>("fields");
    // Ordered property lines as propertyText renders them. Order matters because QCOMPARE checks
    // the whole list.
    QTest::addColumn<QStringList>("expected");

    // With nothing chosen, no INSTALLDIR is sent. The five properties that are always sent keep
    // their defaults: POSTPONE_LAUNCH 1, CUSTOMER_LOGGING 0, and the rest empty.
    QTest::newRow("fresh, nothing chosen")
        << QStringList()
        << QStringList{"LAUNCH_SYSTEM_MENU=", "START_SNMP_SERVICE=", "POSTPONE_LAUNCH=1", "CUSTOMER_LOGGING=0",
                       "INSTALL_UNSIGNED_DRIVERS="};
    // An empty DRIVERCD_INSTALLDIR counts as nothing chosen, so there is still no INSTALLDIR.
    QTest::newRow("empty folder value")
        << QStringList{"DRIVERCD_INSTALLDIR="}
        << QStringList{"LAUNCH_SYSTEM_MENU=", "START_SNMP_SERVICE=", "POSTPONE_LAUNCH=1", "CUSTOMER_LOGGING=0",
                       "INSTALL_UNSIGNED_DRIVERS="};
    // Every optional field is passed on, but in the wrapper's own order rather than the input
    // order. START_SNMP_SERVICE "true" is sent as "1", UNRELATED is dropped, and INSTALLDIR gets
    // the product folder appended.
    QTest::newRow("every value, in the order of the list")
        << QStringList{"DRIVERCD_INSTALLDIR=" + Chosen, "LAUNCH_SYSTEM_MENU=1", "START_SNMP_SERVICE=true",
                       "CUSTOMER_LOGGING=1", "REGISTER_PNP_DRIVERS_X64=1", "REGISTER_PNP_DRIVERS_X86=0",
                       "DISABLE_SYS_DRIVERS=1", "CR_ENABLED=1", "ACC=x", "ENABLE_ZTPCS=0",
                       "INVALIDATE_HKCU_INTERVAL=7", "PRODUCT_NOTIFICATION=0", "ZRV_TIME_FRAME=30", "INSTALL_ZRV=1",
                       "INSTALL_DOCCAM_DRIVERS=1", "ZTWDK_SERVICE_START=2", "INSTALL_UNSIGNED_DRIVERS=1",
                       "UNRELATED=1"}
        << QStringList{"INSTALLDIR=" + Chosen + "\\Zelto Korrand", "LAUNCH_SYSTEM_MENU=1", "START_SNMP_SERVICE=1",
                       "POSTPONE_LAUNCH=1", "CUSTOMER_LOGGING=1", "ZTWDK_SERVICE_START=2", "INSTALL_DOCCAM_DRIVERS=1",
                       "INSTALL_ZRV=1", "ZRV_TIME_FRAME=30", "PRODUCT_NOTIFICATION=0", "INVALIDATE_HKCU_INTERVAL=7",
                       "ENABLE_ZTPCS=0", "ACC=x", "CR_ENABLED=1", "DISABLE_SYS_DRIVERS=1",
                       "REGISTER_PNP_DRIVERS_X86=0", "REGISTER_PNP_DRIVERS_X64=1", "INSTALL_UNSIGNED_DRIVERS=1"};
    // A known earlier folder replaces the chosen one and is used as it stands, without the product
    // folder appended.
    QTest::newRow("earlier folder wins")
        << QStringList{"DRIVERCD_INSTALLDIR=" + Chosen, "DRINK_PREVINSTALLDIR=" + Folder}
        << QStringList{"INSTALLDIR=" + Folder, "LAUNCH_SYSTEM_MENU=", "START_SNMP_SERVICE=", "POSTPONE_LAUNCH=1",
                       "CUSTOMER_LOGGING=0", "INSTALL_UNSIGNED_DRIVERS="};
    // An empty earlier folder is ignored, so the chosen folder plus the product folder is used.
    QTest::newRow("empty earlier folder")
        << QStringList{"DRIVERCD_INSTALLDIR=" + Chosen, "DRINK_PREVINSTALLDIR="}
        << QStringList{"INSTALLDIR=" + Chosen + "\\Zelto Korrand", "LAUNCH_SYSTEM_MENU=", "START_SNMP_SERVICE=",
                       "POSTPONE_LAUNCH=1", "CUSTOMER_LOGGING=0", "INSTALL_UNSIGNED_DRIVERS="};
}

void DriversTest::installProperties()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    TestMachine machine;
    WindowContext wizard;
    setFields(wizard, fields);
    // The wrapper is built after the fields are set.
    CDriverCDWrapper drivers(QStringLiteral("C:\\Source"), &wizard);
    QCOMPARE(propertyText(drivers.getInstallProperties()), expected);
}

void DriversTest::installedAndNotUpgradableSendsOnlyUnsignedDrivers()
{
    TestMachine machine;
    QTemporaryDir source;
    // The package is copied into the source folder so that detect() can read its codes and
    // version.
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("drivers.msi")), source.filePath(PackagePath)));
    WindowContext wizard;
    wizard.setField(QStringLiteral("DRIVERCD_INSTALLDIR"), Chosen);
    wizard.setField(QStringLiteral("INSTALL_UNSIGNED_DRIVERS"), QStringLiteral("1"));

    // Upgradable: an older build of another product code is installed.
    QVERIFY(seed(QStringLiteral("drivers:16.0.0.0"), 1));
    // A seeded older build of another product code makes the package an upgrade, so the full
    // property list is sent, starting with INSTALLDIR.
    CDriverCDWrapper upgrading(source.path(), &wizard);
    upgrading.detect();
    QVERIFY(upgrading.isUpgradable());
    QCOMPARE(propertyText(upgrading.getInstallProperties()).first(), "INSTALLDIR=" + Chosen + "\\Zelto Korrand");

    TestMachine freshMachine;
    // The package itself is then installed, so detect() finds this very product code.
    QVERIFY(MsiFixture::install(fixture(QStringLiteral("drivers.msi"))));
    CDriverCDWrapper installed(source.path(), &wizard);
    installed.detect();
    QVERIFY(installed.isInstalled());
    // Same product already present: installed but not upgradable.
    QVERIFY(!installed.isUpgradable());
    // In that state only INSTALL_UNSIGNED_DRIVERS is sent, even though the wizard still holds a
    // chosen folder.
    QCOMPARE(propertyText(installed.getInstallProperties()), QStringList{"INSTALL_UNSIGNED_DRIVERS=1"});
}

void DriversTest::earlierFolderAndParent()
{
    TestMachine machine;
    WindowContext wizard;
    CDriverCDWrapper drivers(QStringLiteral("C:\\Source"), &wizard);
    // A bundle product with its own folder property, given below as the parent.
    TestProduct bundle(QStringLiteral("C:\\Source"), &wizard, QStringLiteral("bundle.msi"));
    bundle.setInstallDirProperty(QStringLiteral("EDBUNDLE_INSTALLDIR"));

    // Nothing earlier: empty, and no wizard value.
    QCOMPARE(drivers.getInstallLocation(), QString());
    QVERIFY(!wizard.hasField(QStringLiteral("DRINK_PREVINSTALLDIR")));

    // Once the earlier folder is written, getInstallLocation() returns it and also records it in
    // the wizard as DRINK_PREVINSTALLDIR. getInstallProperties() then sends that field as
    // INSTALLDIR unchanged.
    QVERIFY(setEarlierFolder(Folder));
    QCOMPARE(drivers.getInstallLocation(), Folder);
    QCOMPARE(wizard.getField(QStringLiteral("DRINK_PREVINSTALLDIR")).toString(), Folder);
    QCOMPARE(drivers.getInstallProperties().first(), qMakePair(QStringLiteral("INSTALLDIR"), Folder));

    // A product the suite may install takes the suite's folder property.
    QCOMPARE(drivers.getInstallLocation(&bundle), QString());
    // The call has a lasting effect: getInstallDirProperty() now reports the parent's property
    // instead of DRIVERCD_INSTALLDIR.
    QCOMPARE(drivers.getInstallDirProperty(), QStringLiteral("EDBUNDLE_INSTALLDIR"));
}

void DriversTest::preInstallCheck_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<int>("plumet"); // 0 none, 1 not going, 2 going
    // Quiet checks show no box. They still fail for the critical conflicts.
    QTest::addColumn<bool>("quiet");
    // Names of wizard fields set to "1" before the check, such as CLASS_WARNING for a question
    // already answered.
    QTest::addColumn<QStringList>("fields");
    // Button codes handed to the boxes in the order they appear.
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("passes");
    // Fields that must exist after the check. Fields that are not listed are not checked for
    // absence.
    QTest::addColumn<QStringList>("registered");

    const QStringList none;
    const Answers noAnswers;
    const Answers yes{QDialogButtonBox::Yes};
    const Answers no{QDialogButtonBox::No};
    const Answers ok{QDialogButtonBox::Ok};
    // Prefixes match the kind|text form in which summaries() reports each box.
    const QString question = QStringLiteral("question|");
    const QString warning = QStringLiteral("warning|");
    const QString critical = QStringLiteral("critical|");

    QTest::newRow("nothing installed") << none << 1 << false << none << noAnswers << none << true << none;
    // Display software is only questioned when the product in the plumet column is registered but
    // not selected. Answering No fails the check and Yes passes it.
    QTest::newRow("display software, Plumet not going, no")
        << QStringList{"display:3.0.0.0"} << 1 << false << none << no << QStringList{question + DisplayText} << false
        << none;
    QTest::newRow("display software, Plumet not going, yes")
        << QStringList{"display:3.0.0.0"} << 1 << false << none << yes << QStringList{question + DisplayText} << true
        << none;
    // No question when the plumet product will be installed, or when it is not registered at all.
    QTest::newRow("display software, Plumet going")
        << QStringList{"display:3.0.0.0"} << 2 << false << none << noAnswers << none << true << none;
    QTest::newRow("display software, no Plumet")
        << QStringList{"display:3.0.0.0"} << 0 << false << none << noAnswers << none << true << none;
    QTest::newRow("display software, quiet")
        << QStringList{"display:3.0.0.0"} << 1 << true << none << noAnswers << none << true << none;
    // Answering Yes to the suite warning passes the check and records CLASS_WARNING in the wizard.
    QTest::newRow("older suite, yes")
        << QStringList{"suite2:9.0.0.0"} << 1 << false << none << yes << QStringList{warning + SuiteText} << true
        << QStringList{"CLASS_WARNING"};
    QTest::newRow("older suite, no")
        << QStringList{"suite1:9.0.0.0"} << 1 << false << none << no << QStringList{warning + SuiteText} << false
        << none;
    // With CLASS_WARNING already set, the suite warning is not shown again and the check passes.
    QTest::newRow("older suite, already asked")
        << QStringList{"suite1:9.0.0.0"} << 1 << false << QStringList{"CLASS_WARNING"} << noAnswers << none << true
        << none;
    // The critical box offers only OK, and the check fails regardless of the answer.
    QTest::newRow("meeting 1.1.188.0")
        << QStringList{"meeting:1.1.188.0"} << 1 << false << none << ok << QStringList{critical + MeetingText} << false
        << none;
    // In quiet mode the same conflict fails without any box.
    QTest::newRow("meeting 1.1.188.0, quiet")
        << QStringList{"meeting:1.1.188.0"} << 1 << true << none << noAnswers << none << false << none;
    QTest::newRow("meeting 1.1.189.0") << QStringList{"meeting:1.1.189.0"} << 1 << false << none << noAnswers << none
                                       << true << none;
    QTest::newRow("Trelvast") << QStringList{"trelvast:2.0.0.0"} << 1 << false << none << ok
                              << QStringList{critical + TrelvastText} << false << none;
    QTest::newRow("Trelvast, quiet") << QStringList{"trelvast:2.0.0.0"} << 1 << true << none << noAnswers << none
                                     << false << none;
}

void DriversTest::preInstallCheck()
{
    QFETCH(QStringList, installed);
    QFETCH(int, plumet);
    QFETCH(bool, quiet);
    QFETCH(QStringList, fields);
    QFETCH(Answers, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, passes);
    QFETCH(QStringList, registered);

    TestMachine machine;
    // Each seeded line gets its own index, i + 1, so several lines in one row get distinct product
    // codes.
    for (int i = 0; i < installed.size(); ++i)
        QVERIFY(seed(installed.at(i), i + 1));
    WindowContext wizard;
    for (const QString &field : fields)
        wizard.setField(field, QStringLiteral("1"));
    // Plumet column: 0 leaves this product unregistered, 1 registers it available but not
    // selected, and 2 registers it selected.
    TestProduct lessonAuthoring(QStringLiteral("C:\\Source"), &wizard, QStringLiteral("plumet.msi"));
    lessonAuthoring.setAvailableProduct(true);
    lessonAuthoring.setInstallProduct(plumet == 2);
    if (plumet != 0)
        wizard.setProduct(QStringLiteral("Plumet"), &lessonAuthoring);
    CDriverCDWrapper drivers(QStringLiteral("C:\\Source"), &wizard);

    // Every box speaks the product's own translation.
    const ContextMarker translation;
    // Boxes are answered from the queued list. A box without a queued answer is recorded as
    // unexpected.
    ModalResponder responder;
    QList<ShownBox> shown;
    // The answers are tied to the wizard's window, and each box shown is collected in shown.
    answerBoxes(responder, answers, wizard.window(), shown);

    QCOMPARE(drivers.preInstallCheck(quiet), passes);
    QCOMPARE(summaries(shown), boxes);
    // One context entry per box, each CDriverCDWrapper. When no box is shown, both lists are
    // empty.
    QCOMPARE(contexts(shown), QVector<QString>(boxes.size(), QStringLiteral("CDriverCDWrapper")).toList());
    QVERIFY(responder.unexpected().isEmpty());
    // No box opened outside the answered ones.
    QCOMPARE(firstStrayBox(shown), QString());
    for (const QString &name : registered)
        QVERIFY2(wizard.hasField(name), qPrintable(name));
}

void DriversTest::olderBuildsAreMarkedForRemoval_data()
{
    QTest::addColumn<QString>("installedVersion");
    QTest::addColumn<bool>("marked");

    // Both 10.x builds are marked and 11.0 is not. Versions between these are not covered.
    QTest::newRow("10.7.5") << "10.7.5.0" << true;
    QTest::newRow("10.8.3") << "10.8.3.0" << true;
    QTest::newRow("11.0") << "11.0.0.0" << false;
}

void DriversTest::olderBuildsAreMarkedForRemoval()
{
    QFETCH(QString, installedVersion);
    QFETCH(bool, marked);
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("drivers.msi")), source.filePath(PackagePath)));
    // The older build is seeded under the drivers line with the row's version.
    QVERIFY(seed(QStringLiteral("drivers:") + installedVersion, 1));
    WindowContext wizard;
    CDriverCDWrapper drivers(source.path(), &wizard);
    LogCapture log;
    drivers.detect();
    // Log lines from detect() are dropped here, so the count below covers only the reselection.
    LogCapture::clear();
    // removalMarkOnReselection reselects the product and reports whether it was marked for
    // removal.
    QCOMPARE(removalMarkOnReselection(drivers), marked ? QStringLiteral("marked") : QStringLiteral("not marked"));
    // The log line appears exactly once when the product is marked, and not at all otherwise.
    QCOMPARE(LogCapture::count(QStringLiteral("Selecting Drivers for uninstall on upgrade")), marked ? 1 : 0);
}

void DriversTest::followUpPrograms_data()
{
    QTest::addColumn<bool>("is64Bit");
    // A null string leaves the field unset, which differs from "0".
    QTest::addColumn<QString>("disableSysDrivers"); // null: absent
    QTest::addColumn<QString>("enableVtpc");        // null: absent
    QTest::addColumn<bool>("uiNone");
    QTest::addColumn<bool>("restartPending");
    QTest::addColumn<bool>("codecRegistered");
    QTest::addColumn<bool>("success");

    // Null, "0" and "1" for each of the two fields. The full product of all columns is 2 × 3 × 3 ×
    // 2 × 2 × 2 × 2 = 288 rows.
    const QStringList values{QString(), QStringLiteral("0"), QStringLiteral("1")};
    for (const bool is64Bit : {true, false})
        for (const QString &disable : values)
            for (const QString &vtpc : values)
                for (const bool uiNone : {false, true})
                    for (const bool restart : {false, true})
                        for (const bool codec : {false, true})
                            for (const bool success : {true, false}) {
                                // Unique row name per combination, for example "64 DSD=1 ZTPCS=0
                                // full codec" or "32 DSD=- ZTPCS=- none restart failed".
                                const QString name =
                                    QStringLiteral("%1 DSD=%2 ZTPCS=%3 %4%5%6%7")
                                        .arg(is64Bit ? "64" : "32", disable.isNull() ? "-" : disable,
                                             vtpc.isNull() ? "-" : vtpc, uiNone ? "none" : "full",
                                             restart ? " restart" : "", codec ? " codec" : "",
                                             success ? "" : " failed");
                                QTest::newRow(qPrintable(name))
                                    << is64Bit << disable << vtpc << uiNone << restart << codec << success;
                            }
}

void DriversTest::followUpPrograms()
{
    QFETCH(bool, is64Bit);
    QFETCH(QString, disableSysDrivers);
    QFETCH(QString, enableVtpc);
    QFETCH(bool, uiNone);
    QFETCH(bool, restartPending);
    QFETCH(bool, codecRegistered);
    QFETCH(bool, success);

    TestMachine machine;
    // The is64Bit fact chooses between the x64 and the x86 driver installer.
    machine.setFacts({{QStringLiteral("is64Bit"), is64Bit}});
    QVERIFY(writeInstalledPrograms());
    QVERIFY(setEarlierFolder(Folder));
    if (codecRegistered)
        QVERIFY(registerCodec());
    WindowContext wizard;
    // Level 2 stands for the rows named "none" and level 5 for "full".
    wizard.setUiLevel(uiNone ? 2 : 5);
    wizard.setRestartRequired(restartPending);
    if (!disableSysDrivers.isNull())
        wizard.setField(QStringLiteral("DISABLE_SYS_DRIVERS"), disableSysDrivers);
    if (!enableVtpc.isNull())
        wizard.setField(QStringLiteral("ENABLE_ZTPCS"), enableVtpc);
    CDriverCDWrapper drivers(QStringLiteral("C:\\Source"), &wizard);

    // allDone starts the programs that depend on the outcome, and postInstall adds the later ones.
    // The journal keeps their order: driver installer, service, codec, notification.
    drivers.allDone(success);
    // The success flag still reads false after allDone, whatever outcome was passed.
    QVERIFY(!drivers.isAllDoneSuccess());
    drivers.postInstall();

    QStringList expected;
    if (success) {
        // The driver installer runs only when DISABLE_SYS_DRIVERS is exactly "1". -novtpc is added
        // only when ENABLE_ZTPCS is exactly "0", so an unset field adds nothing. Example, 64-bit
        // with DSD=1 and ZTPCS=0: "…\Drivers\x64\DriverInstaller64.exe" -i "…\Drivers\x64\"
        // -novtpc.
        if (disableSysDrivers == QLatin1String("1")) {
            const QString driverFolder = Folder + (is64Bit ? "\\Drivers\\x64\\" : "\\Drivers\\x86\\");
            const QString program = driverFolder + (is64Bit ? "DriverInstaller64.exe" : "DriverInstaller.exe");
            QString text = QStringLiteral("-i \"%1\"").arg(driverFolder);
            if (enableVtpc == QLatin1String("0"))
                text += QStringLiteral(" -novtpc");
            expected.append(QStringLiteral("Started detached: \"%1\" %2 (started)").arg(program, text));
        }
        // The service is started with -start only when there is a UI and no restart is pending.
        if (!uiNone && !restartPending)
            expected.append(shellLine(Folder + "\\TavloService.exe", QStringLiteral("-start")));
        // TSCC.exe /s is started only when the codec value is absent.
        if (!codecRegistered)
            expected.append(QStringLiteral("ShellExecute: \"%1\\TSCC.exe\" /s (started)").arg(Folder));
    }
    // The notification program does not depend on the outcome.
    if (!uiNone && !restartPending)
        expected.append(shellLine(Folder + "\\ZeltoNotification.exe", QString()));
    // The whole journal is compared in order, so a missing, extra or reordered launch fails the
    // row.
    QCOMPARE(Platform::Journal::entries(), expected);
}

void DriversTest::missingDriverInstallerIsLoggedAndTried()
{
    // No programs are written, so the driver installer file does not exist.
    TestMachine machine;
    QVERIFY(setEarlierFolder(Folder));
    // With the codec registered and UI level 2, the codec, service and notification launches are
    // all left out, so only the installer entry can appear.
    QVERIFY(registerCodec());
    WindowContext wizard;
    wizard.setUiLevel(2);
    wizard.setField(QStringLiteral("DISABLE_SYS_DRIVERS"), QStringLiteral("1"));
    CDriverCDWrapper drivers(QStringLiteral("C:\\Source"), &wizard);
    LogCapture log;
    drivers.allDone(true);
    // No is64Bit fact is set, and the expected path is the x64 one.
    const QString program = Folder + "\\Drivers\\x64\\DriverInstaller64.exe";
    // The missing file is logged once with its full path.
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("File Not found:")), QStringList{"File Not found: " + program});
    // The launch is still attempted, and it is journalled as not runnable. ENABLE_ZTPCS is unset,
    // so there is no -novtpc.
    QCOMPARE(Platform::Journal::entries(),
             QStringList{QStringLiteral("Started detached: \"%1\" -i \"%2\\Drivers\\x64\\\" (not runnable here)")
                             .arg(program, Folder)});
}

void DriversTest::dryRunLogsAndStartsNothing()
{
    TestMachine machine;
    QVERIFY(writeInstalledPrograms());
    QVERIFY(setEarlierFolder(Folder));
    WindowContext wizard;
    // In a dry run each launch is logged instead of performed.
    wizard.setDryRun(true);
    wizard.setField(QStringLiteral("DISABLE_SYS_DRIVERS"), QStringLiteral("1"));
    wizard.setField(QStringLiteral("ENABLE_ZTPCS"), QStringLiteral("0"));
    CDriverCDWrapper drivers(QStringLiteral("C:\\Source"), &wizard);
    LogCapture log;
    drivers.allDone(true);
    drivers.postInstall();
    // Nothing reaches the journal.
    QCOMPARE(Platform::Journal::entries(), QStringList());
    // The elevated driver installer is logged without quotes around the program, unlike the
    // journal form, and still carries -novtpc.
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("startDetached Elevated:")),
             QStringList{QStringLiteral("startDetached Elevated: %1\\Drivers\\x64\\DriverInstaller64.exe -i \"%1\\Drivers\\x64\\\" -novtpc")
                             .arg(Folder)});
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("startDetached:")),
             QStringList{QStringLiteral("startDetached: %1\\TSCC.exe /s").arg(Folder)});
    // Two programs are suppressed in total: the driver installer and the codec installer, which
    // runs because no codec is registered.
    QCOMPARE(LogCapture::count(QStringLiteral("Dry-run true, not launching program")), 2);
}

QTEST_MAIN(DriversTest)
#include "tst_drivers.moc"
