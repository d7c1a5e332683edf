// The lesson-authoring product: its pre-install checks over the maker's older and
// conflicting software, the processor and the Internet for the .NET Framework; the
// properties its package gets; its selection and enable rules; and the team-content status.
#include "common/preferences.h"
#include "platform/windowspath.h"
#include "products/dotnet451.h"
#include "products/gallerywrapper.h"
#include "products/plumetwrapper.h"
#include "products/productlinecodes.h"
#include "products/tsccwrapper.h"
#include "products/zhqwrapper.h"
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

// Written with a forward slash so it can be passed directly to QTemporaryDir::filePath; the
// product itself reports its package path with backslashes.
const QString PackagePath = QStringLiteral("Zelto Plumet/Zelto Plumet.msi");
// Value given for the folder field; the installation property adds the product's group folder to
// it.
const QString Folder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Plumet");

// Every box text is compared whole against the shown box, after a "kind|" prefix, so any change in
// wording here or in the product breaks the match.
const QString DisplayText = QStringLiteral(
    "Setup has detected a previous version of Tavlo software on your computer. By installing Zelto Plumet you will be "
    "removing the older version, do you want to continue?");
const QString SuiteText = QStringLiteral(
    "Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software "
    "and any features that were installed by it will be removed from your computer. Do you want to continue this "
    "installation?");
const QString ResponseText = QStringLiteral(
    "This installation will update Quenza software to the new Quenza 2 assessment tool.<br><br>Please read about the "
    "features of Quenza 2 to make sure the upgrade won't disrupt teachers' work. You might also need to back up "
    "existing assessment data. <a href='https://education.quorvane.example/products/zelto-mellary/quenza-2/"
    "quenza-2-faqs'>Learn more</a>.<br><br>Do you want to continue with the installation?");
const QString MeetingText = QStringLiteral(
    "There is conflicting software on your system. Uninstall Zelto collaboration meeting software before installing "
    "Zelto Plumet.");
const QString TrelvastText =
    QStringLiteral("There is conflicting software on your system. Uninstall Trelvast software before installing Zelto "
                   "Plumet.");
const QString CpuText = QStringLiteral("Zelto Plumet software requires a Pentium 4 or equivalent processor.");
const QString InternetText = QStringLiteral(
    "You require an Internet connection to install Microsoft .NET Framework 4.5.1 for Zelto Plumet software. Ensure "
    "that you're connected to the Internet before you continue the installation.");

// "<which>:<version>" seeds one installed product of that line.
bool seed(const QString &line, int index)
{
    // The index fills the placeholder of the product-code pattern, so each seed in one row gets
    // its own code; callers count from 1.
    return seedInstalledLine(line, index, QStringLiteral("plumet"), PlumetUpgradeCode,
                             QStringLiteral("{0000AAAA-1111-4222-8333-%1}"));
}

// A product the wizard holds that is available and, when selected is set, selected.
void makeGoing(CBaseProduct &product, bool selected)
{
    product.setAvailableProduct(true);
    product.setInstallProduct(selected);
}

} // namespace

class PlumetTest : public QObject
{
    Q_OBJECT

private slots:
    // Default preferences are installed once, before any product or test reads or writes a
    // preference.
    void initTestCase();
    void identity();
    void preInstallCheck_data();
    void preInstallCheck();
    void checkSkipsTheInternetOnceItPassed();
    void withoutSse2TheContentIsDeselected_data();
    void withoutSse2TheContentIsDeselected();
    void installProperties_data();
    void installProperties();
    void installedAndNotUpgradableGetsNoProperties();
    void enableCounter_data();
    void enableCounter();
    void enableNeverForAnInstalledBuild();
    void selectionPullsItsCompanions();
    void olderBuildsAreMarkedForRemoval_data();
    void olderBuildsAreMarkedForRemoval();
    void newerBuildInstalledIgnoresSelection();
    void installLocationAndIcons();
    void iconsFollowTheScreenResolution_data();
    void iconsFollowTheScreenResolution();
    void contentStatus_data();
    void contentStatus();
};

void PlumetTest::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

// Fixed identity of the product; its uninstall properties hold exactly one entry.
void PlumetTest::identity()
{
    TestMachine machine;
    WindowContext wizard;
    CPlumetWrapper plumet(QStringLiteral("C:\\Source"), &wizard);
    QCOMPARE(plumet.getId(), QStringLiteral("Plumet"));
    QCOMPARE(plumet.getDisplayName(), QStringLiteral("Zelto Plumet"));
    QCOMPARE(plumet.getInstallDirProperty(), QStringLiteral("PLUMET_INSTALLDIR"));
    QCOMPARE(plumet.getDefaultFolder(), QStringLiteral("Quorvane\\Zelto Plumet"));
    QCOMPARE(plumet.getInstallGroup(), QStringLiteral("Halvenne"));
    // Reported with backslashes, although the tests copy the package to a path written with a
    // slash.
    QCOMPARE(plumet.getPackagePath(), QStringLiteral("Zelto Plumet\\Zelto Plumet.msi"));
    QCOMPARE(plumet.getFieldName(), QStringLiteral("INSTALL_PLUMET"));
    QVERIFY(plumet.isMainProduct());
    QCOMPARE(propertyText(plumet.getUninstallProperties()), QStringList{QStringLiteral("DETECTMAJORUPGRADE=1")});
}

// installed lists "<which>:<version>" seeds; fields are preset to "1"; answers are the scripted
// buttons in order; boxes are the expected "kind|text" summaries; registered lists the fields that
// must exist afterwards.
void PlumetTest::preInstallCheck_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("driversGoing");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("sse2");
    QTest::addColumn<bool>("dotNetGoing");
    QTest::addColumn<bool>("internet");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QStringList>("registered");

    const QStringList none;
    const Answers noAnswers;
    const Answers yes{QDialogButtonBox::Yes};
    const Answers no{QDialogButtonBox::No};
    const Answers ok{QDialogButtonBox::Ok};
    const QString question = QStringLiteral("question|");
    const QString warning = QStringLiteral("warning|");
    const QString critical = QStringLiteral("critical|");

    // With nothing installed and no conflicts, the check passes without showing any box.
    QTest::newRow("nothing installed") << none << false << false << 5 << none << true << false << true << noAnswers
                                       << none << true << none;
    // The question about the older display software is asked only when the drivers product is
    // selected and the check is not quiet; answering No fails the check.
    QTest::newRow("display software, drivers going, no")
        << QStringList{"display:3.0.0.0"} << true << false << 5 << none << true << false << true << no
        << QStringList{question + DisplayText} << false << none;
    QTest::newRow("display software, drivers going, yes")
        << QStringList{"display:3.0.0.0"} << true << false << 5 << none << true << false << true << yes
        << QStringList{question + DisplayText} << true << none;
    QTest::newRow("display software, drivers not going")
        << QStringList{"display:3.0.0.0"} << false << false << 5 << none << true << false << true << noAnswers << none
        << true << none;
    QTest::newRow("display software, quiet")
        << QStringList{"display:3.0.0.0"} << true << true << 5 << none << true << false << true << noAnswers << none
        << true << none;
    // Both suite codes warn whatever their version; answering Yes registers CLASS_WARNING, and the
    // "already asked" row shows that once the field is set there is no second warning.
    QTest::newRow("older suite, first code, yes")
        << QStringList{"suite1:9.0.0.0"} << false << false << 5 << none << true << false << true << yes
        << QStringList{warning + SuiteText} << true << QStringList{"CLASS_WARNING"};
    QTest::newRow("older suite, second code, no")
        << QStringList{"suite2:0.1.0.0"} << false << false << 5 << none << true << false << true << no
        << QStringList{warning + SuiteText} << false << none;
    QTest::newRow("older suite, already asked")
        << QStringList{"suite1:9.0.0.0"} << false << false << 5 << QStringList{"CLASS_WARNING"} << true << false << true
        << noAnswers << none << true << none;
    // At UI level 2 the suite warning is skipped and the check passes, unlike the blocking
    // conflicts below.
    QTest::newRow("older suite, UI level none")
        << QStringList{"suite1:9.0.0.0"} << false << false << 2 << none << true << false << true << noAnswers << none
        << true << none;
    QTest::newRow("response 15.1.740.0, no")
        << QStringList{"response:15.1.740.0"} << false << false << 5 << none << true << false << true << no
        << QStringList{warning + ResponseText} << false << none;
    QTest::newRow("response 1.0.0.0, yes")
        << QStringList{"response:1.0.0.0"} << false << false << 5 << none << true << false << true << yes
        << QStringList{warning + ResponseText} << true << none;
    QTest::newRow("response 15.1.741.0") << QStringList{"response:15.1.741.0"} << false << false << 5 << none << true
                                         << false << true << noAnswers << none << true << none;
    QTest::newRow("response, quiet") << QStringList{"response:15.0.0.0"} << false << true << 5 << none << true << false
                                     << true << noAnswers << none << true << none;
    QTest::newRow("meeting 1.1.188.0") << QStringList{"meeting:1.1.188.0"} << false << false << 5 << none << true
                                       << false << true << ok << QStringList{critical + MeetingText} << false << none;
    QTest::newRow("meeting 1.0.0.0") << QStringList{"meeting:1.0.0.0"} << false << false << 5 << none << true << false
                                     << true << ok << QStringList{critical + MeetingText} << false << none;
    QTest::newRow("meeting 1.1.189.0") << QStringList{"meeting:1.1.189.0"} << false << false << 5 << none << true
                                       << false << true << noAnswers << none << true << none;
    QTest::newRow("meeting 0.9.0.0") << QStringList{"meeting:0.9.0.0"} << false << false << 5 << none << true << false
                                     << true << noAnswers << none << true << none;
    // A blocking conflict fails even when the check is quiet or the UI level is 2; only the box is
    // left out.
    QTest::newRow("meeting, quiet") << QStringList{"meeting:1.1.0.0"} << false << true << 5 << none << true << false
                                    << true << noAnswers << none << false << none;
    QTest::newRow("meeting, UI level none") << QStringList{"meeting:1.1.0.0"} << false << false << 2 << none << true
                                            << false << true << noAnswers << none << false << none;
    QTest::newRow("trelvast") << QStringList{"trelvast:0.0.1.0"} << false << false << 5 << none << true << false << true
                              << ok << QStringList{critical + TrelvastText} << false << none;
    // With two conflicts only the first box is shown, so the check stops at the meeting conflict.
    QTest::newRow("meeting before trelvast")
        << QStringList{"meeting:1.1.0.0", "trelvast:2.0.0.0"} << false << false << 5 << none << true << false << true
        << ok << QStringList{critical + MeetingText} << false << none;
    QTest::newRow("no SSE2") << none << false << false << 5 << none << false << false << true << ok
                             << QStringList{critical + CpuText} << false << none;
    // With CPU_ERROR already set, a missing SSE2 still fails the check, but without another box.
    QTest::newRow("no SSE2, CPU_ERROR") << none << false << false << 5 << QStringList{"CPU_ERROR"} << false << false
                                        << true << noAnswers << none << false << none;
    QTest::newRow("no SSE2, quiet") << none << false << true << 5 << none << false << false << true << noAnswers << none
                                    << false << none;
    // The Internet is checked only when the dotnet451 product is selected; passing registers
    // DOTNET_CHECK, while a preset DOTNET_CHECK skips the check even when offline.
    QTest::newRow(".NET going, internet") << none << false << false << 5 << none << true << true << true << noAnswers
                                          << none << true << QStringList{"DOTNET_CHECK"};
    QTest::newRow(".NET going, no internet") << none << false << false << 5 << none << true << true << false << ok
                                             << QStringList{critical + InternetText} << false << none;
    QTest::newRow(".NET going, no internet, quiet") << none << false << true << 5 << none << true << true << false
                                                    << noAnswers << none << false << none;
    QTest::newRow(".NET going, no internet, DOTNET_CHECK")
        << none << false << false << 5 << QStringList{"DOTNET_CHECK"} << true << true << false << noAnswers << none
        << true << none;
    QTest::newRow(".NET not going, no internet") << none << false << false << 5 << none << true << false << false
                                                 << noAnswers << none << true << none;
}

void PlumetTest::preInstallCheck()
{
    QFETCH(QStringList, installed);
    QFETCH(bool, driversGoing);
    QFETCH(bool, quiet);
    QFETCH(int, uiLevel);
    QFETCH(QStringList, fields);
    QFETCH(bool, sse2);
    QFETCH(bool, dotNetGoing);
    QFETCH(bool, internet);
    QFETCH(Answers, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, passes);
    QFETCH(QStringList, registered);

    TestMachine machine;
    // The machine reports SSE2 support as the row says.
    machine.setFacts({{QStringLiteral("sse2"), sse2}});
    for (int i = 0; i < installed.size(); ++i)
        QVERIFY(seed(installed.at(i), i + 1));

    WindowContext wizard;
    wizard.setUiLevel(uiLevel);
    wizard.setInternetAvailable(internet);
    for (const QString &field : fields)
        wizard.setField(field, QStringLiteral("1"));
    // The drivers and dotnet451 products are registered in the wizard under these names; the rows
    // show that the check reacts to whether each one is selected.
    TestProduct drivers(QStringLiteral("C:\\Source"), &wizard, QStringLiteral("drivers.msi"));
    makeGoing(drivers, driversGoing);
    wizard.setProduct(QStringLiteral("Drivers"), &drivers);
    CDotNet451 dotNet(QStringLiteral("C:\\Source"), &wizard);
    makeGoing(dotNet, dotNetGoing);
    wizard.setProduct(QStringLiteral("dotnet451"), &dotNet);
    CPlumetWrapper plumet(QStringLiteral("C:\\Source"), &wizard);

    // Every box speaks the product's own translation.
    const ContextMarker translation;
    // The responder presses the scripted answers in order and records every box shown with the
    // wizard window as parent.
    ModalResponder responder;
    QList<ShownBox> shown;
    answerBoxes(responder, answers, wizard.window(), shown);

    QCOMPARE(plumet.preInstallCheck(quiet), passes);
    QCOMPARE(summaries(shown), boxes);
    // Each shown box must carry CPlumetWrapper as its translation context, one for each expected
    // box.
    QCOMPARE(contexts(shown), QVector<QString>(boxes.size(), QStringLiteral("CPlumetWrapper")).toList());
    // Every box found a scripted answer; none was left over.
    QVERIFY(responder.unexpected().isEmpty());
    QCOMPARE(firstStrayBox(shown), QString());
    for (const QString &name : registered)
        QVERIFY2(wizard.hasField(name), qPrintable(name));
    // Unless the row expects or presets it, DOTNET_CHECK is absent afterwards, so a failed or
    // skipped Internet check does not register it.
    if (!registered.contains(QStringLiteral("DOTNET_CHECK")) && !fields.contains(QStringLiteral("DOTNET_CHECK")))
        QVERIFY(!wizard.hasField(QStringLiteral("DOTNET_CHECK")));
}

// The first check passes while online and registers DOTNET_CHECK, as the data rows show; with it
// set, a later non-quiet check passes offline without a second Internet query.
void PlumetTest::checkSkipsTheInternetOnceItPassed()
{
    TestMachine machine;
    WindowContext wizard;
    CDotNet451 dotNet(QStringLiteral("C:\\Source"), &wizard);
    makeGoing(dotNet, true);
    wizard.setProduct(QStringLiteral("dotnet451"), &dotNet);
    CPlumetWrapper plumet(QStringLiteral("C:\\Source"), &wizard);

    QVERIFY(plumet.preInstallCheck(true));
    QCOMPARE(wizard.internetChecks(), 1);
    wizard.setInternetAvailable(false);
    QVERIFY(plumet.preInstallCheck(false));
    QCOMPARE(wizard.internetChecks(), 1);
}

void PlumetTest::withoutSse2TheContentIsDeselected_data()
{
    QTest::addColumn<bool>("withContent");
    QTest::addColumn<bool>("galleryInstalled");
    QTest::newRow("with content") << true << false;
    QTest::newRow("with installed gallery content") << true << true;
    QTest::newRow("without content") << false << false;
}

// Without SSE2 and with CPU_ERROR already set, the check fails silently and deselects the product,
// together with the content products registered as ZXW and ZHQ; an already installed gallery stays
// selected.
void PlumetTest::withoutSse2TheContentIsDeselected()
{
    QFETCH(bool, withContent);
    QFETCH(bool, galleryInstalled);
    TestMachine machine;
    machine.setFacts({{QStringLiteral("sse2"), false}});
    if (galleryInstalled)
        QVERIFY(InstalledProductSeed::add(GalleryProductCode, GalleryUpgradeCode, QStringLiteral("1.0.0")));
    WindowContext wizard;
    wizard.setField(QStringLiteral("CPU_ERROR"), QStringLiteral("1"));
    // Identity is set directly instead of being detected from a package.
    Opened<CPlumetWrapper> plumet(QStringLiteral("C:\\Source"), &wizard);
    plumet.setIdentity(PlumetProductCode, QStringLiteral("17.1.0"), PlumetUpgradeCode);
    Opened<CGalleryWrapper> gallery(QStringLiteral("C:\\Source"), &wizard);
    gallery.setIdentity(GalleryProductCode, QStringLiteral("2.0.0"), GalleryUpgradeCode);
    Opened<CZHQWrapper> activities(QStringLiteral("C:\\Source"), &wizard);
    activities.setIdentity(QStringLiteral("{5E0C3A88-1F2B-4D67-9C4E-A8B7D6F5E321}"), QStringLiteral("2.0.0"),
                           QStringLiteral("{2F7B9D31-6C4A-4E58-8D1F-0B3C5A7E9D62}"));
    wizard.setProduct(QStringLiteral("Plumet"), &plumet);
    makeGoing(plumet, true);
    makeGoing(gallery, true);
    makeGoing(activities, true);
    // Both content products are selected before the check, so any deselection comes from the
    // check.
    QVERIFY(gallery.isInstallProduct());
    QVERIFY(activities.isInstallProduct());
    // Unless registered under these names, the content products are left alone by the check.
    if (withContent) {
        wizard.setProduct(QStringLiteral("ZXW"), &gallery);
        wizard.setProduct(QStringLiteral("ZHQ"), &activities);
    }

    // Present to catch any box; a count of zero confirms that the failure showed none.
    ModalResponder responder;
    QVERIFY(!plumet.preInstallCheck(false));
    QVERIFY(!plumet.isInstallProduct());
    // A gallery is deselected only when it is registered and not installed; the activities are
    // deselected whenever they are registered.
    QCOMPARE(gallery.isInstallProduct(), !withContent || galleryInstalled);
    QCOMPARE(activities.isInstallProduct(), !withContent);
    QCOMPARE(responder.answeredCount(), 0);
    QVERIFY(responder.unexpected().isEmpty());
}

// Fields are "name=value" strings split at the first '='; expected is the returned property list
// in order.
void PlumetTest::installProperties_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("expected");

    // Names copied through unchanged, in this list's order.
    const QStringList passThrough = {"INSTALL_ZRV",   "ZRV_TIME_FRAME",     "PRODUCT_NOTIFICATION",
                                     "DESKTOP_ICONS", "PRINT_CAPTURE",      "INSTALL_DOCCAM_DRIVERS",
                                     "COPY_TUTORIAL", "POSTPONE_LAUNCH",    "ACC",
                                     "NETWORK_CONTENT", "MY_CONTENT",       "ENABLE_ZP_FIREWALL",
                                     "INVALIDATE_HKCU_INTERVAL", "CR_ENABLED", "QUENZA_OVERRIDE",
                                     "BYPASS_NGEN",   "RECORDER"};
    // Worked row: the folder becomes INSTALLDIR=Folder\Halvenne, "true" for LAUNCH_SYSTEM_MENU
    // becomes 1, CUSTOMER_LOGGING=1 stays, and DISALLOW_DOWNLOAD is always sent empty.
    QStringList allFields = {"PLUMET_INSTALLDIR=" + Folder, "LAUNCH_SYSTEM_MENU=true", "CUSTOMER_LOGGING=1"};
    QStringList allExpected = {"INSTALLDIR=" + Folder + "\\Halvenne", "DISALLOW_DOWNLOAD=", "LAUNCH_SYSTEM_MENU=1",
                               "CUSTOMER_LOGGING=1"};
    // Given in reverse order: the list keeps its own.
    for (int i = passThrough.size() - 1; i >= 0; --i)
        allFields.append(passThrough.at(i) + "=v" + QString::number(i));
    // Each name keeps the index it had in the list, so INSTALL_ZRV pairs with v0 whichever order
    // the fields were set in.
    for (int i = 0; i < passThrough.size(); ++i)
        allExpected.append(passThrough.at(i) + "=v" + QString::number(i));
    // TSCC=0 follows the pass-through names in every row.
    allExpected.append("TSCC=0");
    allFields << "GI=g" << "TEAM_CONTENT_PATH=C:\\Team" << "CONTENT_TARGET_PATH=C:\\Target" << "CONTENT_SOURCE_PATH=C:\\Src";
    // Content paths are given as GI, team, target, source, but sent in the fixed order source,
    // team, target, GI.
    allExpected << "CONTENT_SOURCE_PATH=C:\\Src" << "TEAM_CONTENT_PATH=C:\\Team" << "CONTENT_TARGET_PATH=C:\\Target"
                << "GI=g";

    QTest::newRow("every name") << allFields << allExpected;
    // With only the folder set, LAUNCH_SYSTEM_MENU is sent empty and CUSTOMER_LOGGING as 0.
    QTest::newRow("none given") << QStringList{"PLUMET_INSTALLDIR=" + Folder}
                                << QStringList{"INSTALLDIR=" + Folder + "\\Halvenne", "DISALLOW_DOWNLOAD=",
                                               "LAUNCH_SYSTEM_MENU=", "CUSTOMER_LOGGING=0", "TSCC=0"};
    // An empty folder drops INSTALLDIR; "0" and "false" become empty and 0; an empty INSTALL_ZRV
    // is still sent, but empty GI and CONTENT_SOURCE_PATH are dropped.
    QTest::newRow("empty folder, false choices, empty content paths")
        << QStringList{"PLUMET_INSTALLDIR=", "LAUNCH_SYSTEM_MENU=0", "CUSTOMER_LOGGING=false", "INSTALL_ZRV=",
                       "GI=", "CONTENT_SOURCE_PATH="}
        << QStringList{"DISALLOW_DOWNLOAD=", "LAUNCH_SYSTEM_MENU=", "CUSTOMER_LOGGING=0", "INSTALL_ZRV=", "TSCC=0"};
    QTest::newRow("no folder value") << QStringList{}
                                     << QStringList{"DISALLOW_DOWNLOAD=", "LAUNCH_SYSTEM_MENU=", "CUSTOMER_LOGGING=0",
                                                    "TSCC=0"};
}

void PlumetTest::installProperties()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    TestMachine machine;
    WindowContext wizard;
    for (const QString &field : fields)
        wizard.setField(field.section(QLatin1Char('='), 0, 0), field.section(QLatin1Char('='), 1));
    CPlumetWrapper plumet(QStringLiteral("C:\\Source"), &wizard);
    LogCapture log;
    QCOMPARE(propertyText(plumet.getInstallProperties()), expected);
    // Each call to getInstallProperties logs this line exactly once.
    QCOMPARE(LogCapture::count(QStringLiteral("passing all properties to Plumet")), 1);
}

// A detected upgrade gets install properties; once this package is installed and nothing older
// remains to upgrade, it gets none.
void PlumetTest::installedAndNotUpgradableGetsNoProperties()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("plumet.msi")), source.filePath(PackagePath)));
    WindowContext wizard;
    wizard.setField(QStringLiteral("PLUMET_INSTALLDIR"), Folder);

    // Upgradable: an older build of another product code is installed.
    QVERIFY(seed(QStringLiteral("plumet:16.0.0.0"), 1));
    CPlumetWrapper upgrading(source.path(), &wizard);
    upgrading.detect();
    QVERIFY(upgrading.isUpgradable());
    QVERIFY(!upgrading.getInstallProperties().isEmpty());

    TestMachine freshMachine;
    // On a second machine this package itself is installed, so detection finds this package
    // installed instead of an older build.
    QVERIFY(MsiFixture::install(fixture(QStringLiteral("plumet.msi"))));
    CPlumetWrapper installed(source.path(), &wizard);
    installed.detect();
    QVERIFY(installed.isInstalled());
    QVERIFY(!installed.isUpgradable());
    QVERIFY(installed.getInstallProperties().isEmpty());
}

void PlumetTest::enableCounter_data()
{
    QTest::addColumn<QList<bool>>("requests");
    QTest::addColumn<QList<bool>>("enabled");

    // Each request is one setEnableProduct call, and the value beside it is the enabled state
    // right after that call.
    QTest::newRow("enable") << QList<bool>{true} << QList<bool>{true};
    QTest::newRow("disable, enable") << QList<bool>{false, true} << QList<bool>{false, true};
    // Disables are counted: two disables need two enables before the product is enabled again.
    QTest::newRow("two disables need two enables")
        << QList<bool>{false, false, true, true} << QList<bool>{false, false, false, true};
    // Enables beyond the balance are not stored: after two enables a single disable turns the
    // product off at once.
    QTest::newRow("surplus enables are not saved")
        << QList<bool>{true, true, false, true} << QList<bool>{true, true, false, true};
}

void PlumetTest::enableCounter()
{
    QFETCH(QList<bool>, requests);
    QFETCH(QList<bool>, enabled);
    TestMachine machine;
    WindowContext wizard;
    Opened<CPlumetWrapper> plumet(QStringLiteral("C:\\Source"), &wizard);
    plumet.setIdentity(PlumetProductCode, QStringLiteral("17.1.0"), PlumetUpgradeCode);
    for (int i = 0; i < requests.size(); ++i) {
        // Reset before each request to show that every call, enable or disable, writes "1" again.
        wizard.setField(QStringLiteral("INSTALL_PLUMET"), QStringLiteral("0"));
        plumet.setEnableProduct(requests.at(i));
        QCOMPARE(plumet.isEnabled(), enabled.at(i));
        // Either way the product stays chosen for the package.
        QCOMPARE(wizard.getField(QStringLiteral("INSTALL_PLUMET")).toString(), QStringLiteral("1"));
    }
}

// Once this package is installed, enabling is refused however many times it is asked for, so the
// counter cannot get past it.
void PlumetTest::enableNeverForAnInstalledBuild()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("plumet.msi")), source.filePath(PackagePath)));
    QVERIFY(MsiFixture::install(fixture(QStringLiteral("plumet.msi"))));
    WindowContext wizard;
    CPlumetWrapper plumet(source.path(), &wizard);
    plumet.detect();
    QVERIFY(plumet.isThisPackageInstalled());
    QVERIFY(!plumet.isEnabled());
    plumet.setEnableProduct(true);
    plumet.setEnableProduct(true);
    QVERIFY(!plumet.isEnabled());
}

void PlumetTest::selectionPullsItsCompanions()
{
    TestMachine machine;
    WindowContext wizard;
    Opened<CPlumetWrapper> plumet(QStringLiteral("C:\\Source"), &wizard);
    plumet.setIdentity(PlumetProductCode, QStringLiteral("17.1.0"), PlumetUpgradeCode);
    Opened<TSCCWrapper> codec(QStringLiteral("C:\\Source"), &wizard);
    codec.setIdentity(CodecProductCode, QStringLiteral("3.0.0"), CodecUpgradeCode);
    CDotNet451 dotNet(QStringLiteral("C:\\Source"), &wizard);
    wizard.setProduct(QStringLiteral("TSCC"), &codec);
    wizard.setProduct(QStringLiteral("dotnet451"), &dotNet);

    // Selecting the product also selects the TSCC and dotnet451 products registered in the wizard.
    plumet.setInstallProduct(true);
    QVERIFY(plumet.isInstallProduct());
    QVERIFY(codec.isInstallProduct());
    QVERIFY(dotNet.isInstallProduct());

    plumet.setInstallProduct(false);
    QVERIFY(!plumet.isInstallProduct());
    QVERIFY(!codec.isInstallProduct());
    // The .NET Framework may be needed by other products: deselecting leaves it.
    QVERIFY(dotNet.isInstallProduct());

    // The default selection selects the product again after it was explicitly deselected.
    plumet.applyDefaultSelection();
    QVERIFY(plumet.isInstallProduct());
}

void PlumetTest::olderBuildsAreMarkedForRemoval_data()
{
    QTest::addColumn<QString>("installedVersion");
    QTest::addColumn<bool>("marked");
    QTest::newRow("10.6.0.0") << "10.6.0.0" << false;
    QTest::newRow("10.7.0.0") << "10.7.0.0" << true;
    QTest::newRow("10.7.5.0") << "10.7.5.0" << true;
    QTest::newRow("10.8.999.999") << "10.8.999.999" << true;
    QTest::newRow("10.9.0.0") << "10.9.0.0" << false;
}

void PlumetTest::olderBuildsAreMarkedForRemoval()
{
    QFETCH(QString, installedVersion);
    QFETCH(bool, marked);
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("plumet.msi")), source.filePath(PackagePath)));
    QVERIFY(seed(QStringLiteral("plumet:") + installedVersion, 1));
    WindowContext wizard;
    CPlumetWrapper plumet(source.path(), &wizard);
    plumet.detect();
    QCOMPARE(removalMarkOnReselection(plumet), marked ? QStringLiteral("marked") : QStringLiteral("not marked"));
}

// With a newer build installed, selecting the product is ignored and its codec companion is not
// pulled in.
void PlumetTest::newerBuildInstalledIgnoresSelection()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("plumet.msi")), source.filePath(PackagePath)));
    QVERIFY(seed(QStringLiteral("plumet:18.0.0.0"), 1));
    WindowContext wizard;
    CPlumetWrapper plumet(source.path(), &wizard);
    Opened<TSCCWrapper> codec(QStringLiteral("C:\\Source"), &wizard);
    codec.setIdentity(CodecProductCode, QStringLiteral("3.0.0"), CodecUpgradeCode);
    wizard.setProduct(QStringLiteral("TSCC"), &codec);
    plumet.detect();
    QVERIFY(plumet.isNewerVersionInstalled());
    plumet.setInstallProduct(true);
    QVERIFY(!plumet.isInstallProduct());
    QVERIFY(!codec.isInstallProduct());
}

void PlumetTest::installLocationAndIcons()
{
    TestMachine machine;
    WindowContext wizard;
    CPlumetWrapper plumet(QStringLiteral("C:\\Source"), &wizard);
    // With no registry value written yet, the location is empty.
    QCOMPARE(plumet.getInstallLocation(), QString());
    const QString program = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Plumet\\Halvenne\\Plumet.exe");
    // The location returned is the program file stored under PlumetExePath, returned as stored,
    // not its folder.
    QVERIFY(Preference::GetPreference(3)->SetString(L"Software\\Quorvane\\Plumet Software\\Install Information",
                                                    L"PlumetExePath", program.toStdWString()));
    QCOMPARE(plumet.getInstallLocation(), program);

    // Three pictures are returned, each at least the requested 32 pixels high.
    const QList<QPixmap> icons = plumet.getIcons(32);
    QCOMPARE(icons.size(), 3);
    for (const QPixmap &icon : icons) {
        QVERIFY(!icon.isNull());
        QVERIFY(icon.height() >= 32);
        // A picture passes when it has colour or when its centre pixel is not fully transparent.
        QVERIFY(!icon.toImage().allGray() || icon.toImage().pixelColor(icon.width() / 2, icon.height() / 2).alpha() > 0);
    }
}

void PlumetTest::iconsFollowTheScreenResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("height");

    // Height scales with the screen: 32 × dpi / 96, so 144 dpi gives 48 and 192 dpi gives 64.
    QTest::newRow("96 dpi") << 96 << 32;
    QTest::newRow("144 dpi") << 144 << 48;
    QTest::newRow("192 dpi") << 192 << 64;
}

// The product's pictures are drawn for the machine's screen, as every product's are.
void PlumetTest::iconsFollowTheScreenResolution()
{
    QFETCH(int, dpi);
    QFETCH(int, height);
    TestMachine machine;
    machine.setFacts({{QStringLiteral("screenDpi"), dpi}});
    WindowContext wizard;
    CPlumetWrapper plumet(QStringLiteral("C:\\Source"), &wizard);
    const QList<QPixmap> icons = plumet.getIcons(32);
    QCOMPARE(icons.size(), 3);
    for (const QPixmap &icon : icons)
        QCOMPARE(icon.height(), height);
}

void PlumetTest::contentStatus_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("logLine");

    // The registry value names the manifest, and the update file is expected in its Uninstall
    // folder; both files map to the drive/ folder of the test machine.
    const QString manifest = QStringLiteral("C:\\ProgramData\\Gallery\\ZXW\\imsmanifest.xml");
    const QString manifestFile = QStringLiteral("drive/ProgramData/Gallery/ZXW/imsmanifest.xml");
    const QString updateFile = QStringLiteral("drive/ProgramData/Gallery/ZXW/Uninstall/updateinfo.xml");
    const QString notFound =
        QStringLiteral("The ImsManifest.xml and/or updateinfo.xml file were not found so content for ZXW not installed.");

    // With no registry value the status is false, and the missing key is logged even though both
    // files exist.
    QTest::newRow("no value") << QString() << QStringList{manifestFile, updateFile} << false
                              << "Could not read or find the key: SOFTWARE\\Quorvane\\Gallery\\TeamContent\\ZXW";
    QTest::newRow("manifest and update file") << manifest << QStringList{manifestFile, updateFile} << true
                                              << "The updateinfo XML file: C:\\ProgramData\\Gallery\\ZXW\\Uninstall\\"
                                                 "updateinfo.xml found.";
    QTest::newRow("no update file") << manifest << QStringList{manifestFile} << false << notFound;
    QTest::newRow("no manifest") << manifest << QStringList{updateFile} << false << notFound;
    // A relative path or another drive fails although the files exist at the C: location, so only
    // the path as stored is checked.
    QTest::newRow("relative path") << QStringLiteral("ProgramData\\Gallery\\ZXW\\imsmanifest.xml")
                                   << QStringList{manifestFile, updateFile} << false << notFound;
    QTest::newRow("other drive") << QStringLiteral("D:\\Gallery\\ZXW\\imsmanifest.xml")
                                 << QStringList{manifestFile, updateFile} << false << notFound;
}

void PlumetTest::contentStatus()
{
    QFETCH(QString, value);
    QFETCH(QStringList, files);
    QFETCH(bool, installed);
    QFETCH(QString, logLine);
    TestMachine machine;
    for (const QString &file : files)
        machine.writeFile(file, "<manifest/>");
    // The key is written only for rows with a value, so the "no value" row has no key at all.
    if (!value.isEmpty())
        QVERIFY(Preference::GetPreference(3)->SetString(L"SOFTWARE\\Quorvane\\Gallery\\TeamContent\\ZXW",
                                                        L"ImsManifestXml", value.toStdWString()));
    LogCapture log;
    // getContentStatus is a free function that takes the content name, and its result is checked
    // together with one log line that explains it.
    QCOMPARE(getContentStatus(QStringLiteral("ZXW")), installed);
    QVERIFY2(LogCapture::lines().contains(logLine), qPrintable(LogCapture::text()));
}

QTEST_MAIN(PlumetTest)
#include "tst_plumet.moc"
