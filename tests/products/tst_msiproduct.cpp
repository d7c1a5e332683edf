// The Windows Installer product: its install properties, the refusal to enable a product
// with an installed family member, the start of a program through the shell's automation
// object, and a whole installation of a real package that a second detection then finds.
#include "install/installobject.h"
#include "platform/journal.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "products/msiproduct.h"
#include "tests/products/testproduct.h"
#include "tests/support/logcapture.h"
#include "tests/support/msifixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Product code that the sample package registers when installed; after installing, detection must
// map the detected version to exactly this code.
const QString SampleProductCode = QStringLiteral("{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}");
// Relative package location with backslashes; where it becomes a file below a temporary source
// directory it is first turned into slashes, and each product is given it unchanged.
const QString PackagePath = QStringLiteral("Zelto Plumet\\Zelto Plumet.msi");
// Program path handed to the shell launch; no file is written for it on the test machine, so a
// successful non-dry launch is journaled as not runnable rather than started.
const QString SystemMenu = QStringLiteral("C:\\Program Files (x86)\\Common Files\\Quorvane\\SystemMenu\\ZeltoSystemMenu.exe");

// Turns the pairs into "name=value" strings in their original order, so a QCOMPARE checks both
// contents and order; for example ("INSTALLDIR", "D:\\Apps") becomes "INSTALLDIR=D:\\Apps", and an
// empty list gives an empty list.
QStringList describe(const PropertyList &properties)
{
    QStringList text;
    for (const QPair<QString, QString> &property : properties)
        text.append(property.first + QLatin1Char('=') + property.second);
    return text;
}

// Keeps only the journal entries that contain this text, since the journal can hold entries of
// other kinds.
QStringList shellJournal()
{
    return Platform::Journal::entries().filter(QStringLiteral("Shell started non-elevated"));
}

} // namespace

// Each test builds its own TestMachine before any product or package call, and nothing from one
// test is reused in another.
class MsiProductTest : public QObject
{
    Q_OBJECT

private slots:
    void constructionSetsTheCacheFlag();
    void installProperties_data();
    void installProperties();
    void enablingIsRefusedOnceAFamilyMemberIsInstalled();
    void launchNonElevatedViaExplorer_data();
    void launchNonElevatedViaExplorer();
    void launchStartsAProgramItCanRun();
    void installsAndIsDetectedAsInstalled();
};

// A product with an empty source path that has never been detected: it is flagged to cache its
// package before installing, and it starts disabled.
void MsiProductTest::constructionSetsTheCacheFlag()
{
    TestMachine machine;
    TestProductContext wizard;
    CMSIProduct product(QString(), &wizard);
    QVERIFY(product.isCacheBeforeInstall());
    QVERIFY(!product.isEnabled());
}

// Each row sets wizard fields and lists the "name=value" properties the product must return, in
// order.
void MsiProductTest::installProperties_data()
{
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QStringList>("expected");

    const QString folderProperty = QStringLiteral("PLUMET_INSTALLDIR");
    QTest::newRow("nothing set") << QVariantMap() << QStringList();
    // An empty folder value counts as no folder: INSTALLDIR is left out instead of being sent
    // empty.
    QTest::newRow("empty folder sends no INSTALLDIR") << QVariantMap{{folderProperty, QString()}} << QStringList();
    QTest::newRow("folder") << QVariantMap{{folderProperty, QStringLiteral("C:\\Program Files (x86)\\Zelto")}}
                            << QStringList{QStringLiteral("INSTALLDIR=C:\\Program Files (x86)\\Zelto")};
    // The map is iterated in key order, so the fields are set as MSIDISABLERMRESTART,
    // MSIRESTARTMANAGERCONTROL, then the folder; INSTALLDIR still comes first in the result, so
    // the output order does not depend on the order of setting.
    QTest::newRow("Restart Manager values as given")
        << QVariantMap{{QStringLiteral("MSIRESTARTMANAGERCONTROL"), QStringLiteral("Disable")},
                       {QStringLiteral("MSIDISABLERMRESTART"), QStringLiteral("0")},
                       {folderProperty, QStringLiteral("D:\\Apps")}}
        << QStringList{QStringLiteral("INSTALLDIR=D:\\Apps"), QStringLiteral("MSIDISABLERMRESTART=0"),
                       QStringLiteral("MSIRESTARTMANAGERCONTROL=Disable")};
    // A non-string value is sent as its text form: the bool true becomes "true", not "1".
    QTest::newRow("a field's value as text") << QVariantMap{{QStringLiteral("MSIDISABLERMRESTART"), true}}
                                             << QStringList{QStringLiteral("MSIDISABLERMRESTART=true")};
}

void MsiProductTest::installProperties()
{
    QFETCH(QVariantMap, fields);
    QFETCH(QStringList, expected);

    TestMachine machine;
    TestProductContext wizard;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        wizard.setField(it.key(), it.value());
    TestMsiProduct product(QString(), &wizard, PackagePath);
    // Names the wizard field whose value becomes INSTALLDIR; it is the same key the data rows use
    // for the folder.
    product.setInstallDirProperty(QStringLiteral("PLUMET_INSTALLDIR"));

    QCOMPARE(describe(product.getInstallProperties()), expected);
}

// Installs a different package of the same family, then detects the sample package: detection
// selects and flags it as upgradable but leaves it disabled. Enabling is then refused without a
// signal, while disabling still emits one.
void MsiProductTest::enablingIsRefusedOnceAFamilyMemberIsInstalled()
{
    TestMachine machine;
    const std::u16string package = Platform::toUtf16(fixture(QStringLiteral("products-sample-other-1.0.0.msi")).toStdWString());
    // The empty command line installs the other package with no property overrides, straight
    // through the Windows Installer API and not through a product object.
    QVERIFY(MsiInstallProductW(package.c_str(), u"") == UINT(ERROR_SUCCESS));
    QTemporaryDir source;
    // Copies the sample package to PackagePath below the temporary directory; the product gets the
    // directory as its source and PackagePath as its relative location.
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    source.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    TestProductContext wizard;
    TestMsiProduct product(source.path(), &wizard, PackagePath);
    // Counts emissions of toggleEnableProduct so that a refused enable can be told apart from an
    // accepted one.
    QSignalSpy toggles(&product, &CBaseProduct::toggleEnableProduct);

    product.detect(); // asks to enable the upgradable product
    QVERIFY(product.isUpgradable());
    QVERIFY(product.isInstallProduct());
    // The request made during detection was not granted: the product is still disabled and nothing
    // was emitted.
    QVERIFY(!product.isEnabled());
    QVERIFY(toggles.isEmpty());

    // An explicit enable is refused in the same way: the state does not change and no signal is
    // sent.
    product.setEnableProduct(true);
    QVERIFY(!product.isEnabled());
    QVERIFY(toggles.isEmpty());
    // The refusal covers enabling only; disabling goes through and emits exactly one toggle.
    product.setEnableProduct(false);
    QCOMPARE(toggles.size(), 1);
}

// faultStep names the one shell step that is made to fail (empty for none), and fault is the value
// scripted for it; result is the expected return value, and journaled tells whether a launch entry
// must appear.
void MsiProductTest::launchNonElevatedViaExplorer_data()
{
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QString>("faultStep");
    QTest::addColumn<QJsonValue>("fault");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("journaled");

    const QJsonValue failure(QStringLiteral("0x80004005"));
    // Only the successful non-dry run reaches the journal; every other row leaves it empty.
    QTest::newRow("starts through the shell") << false << QString() << QJsonValue() << true << true;
    QTest::newRow("dry run") << true << QString() << QJsonValue() << true << false;
    QTest::newRow("no shell windows") << false << "createInstance" << QJsonValue(QStringLiteral("0x80040154")) << false
                                      << false;
    QTest::newRow("no desktop window") << false << "findWindow" << QJsonValue(1) << false << false;
    QTest::newRow("desktop window fails") << false << "findWindow" << failure << false << false;
    QTest::newRow("no top-level browser") << false << "queryService" << failure << false << false;
    QTest::newRow("no active view") << false << "queryActiveShellView" << failure << false << false;
    QTest::newRow("no background object") << false << "getItemObject" << failure << false << false;
    QTest::newRow("no folder view") << false << "queryFolderView" << QJsonValue(QStringLiteral("0x80004002"))
                                    << false << false;
    QTest::newRow("no application") << false << "getApplication" << failure << false << false;
    // A dry run still fails when the application object cannot be obtained, so the dry-run checks
    // go at least as far as getApplication.
    QTest::newRow("dry run without application") << true << "getApplication" << failure << false << false;
    QTest::newRow("no shell dispatch") << false << "queryShellDispatch" << QJsonValue(QStringLiteral("0x80004002"))
                                       << false << false;
    // A dry run returns true even when the shell dispatch query would fail, so it stops after
    // getApplication and before queryShellDispatch; compare the non-dry row just above, which
    // returns false.
    QTest::newRow("dry run ignores the shell dispatch") << true << "queryShellDispatch"
                                                        << QJsonValue(QStringLiteral("0x80004002")) << true << false;
    QTest::newRow("ShellExecute fails") << false << "shellExecute" << failure << false << false;
}

void MsiProductTest::launchNonElevatedViaExplorer()
{
    QFETCH(bool, dryRun);
    QFETCH(QString, faultStep);
    QFETCH(QJsonValue, fault);
    QFETCH(bool, result);
    QFETCH(bool, journaled);

    TestMachine machine;
    // With no fault step no facts are set, so every step of the shell chain succeeds.
    if (!faultStep.isEmpty())
        machine.setFacts({{QStringLiteral("shellFaults"), QJsonObject{{faultStep, fault}}}});
    // Log capture must be in place before the call for its lines to be collected.
    LogCapture log;

    // The launch is static and needs no product instance; the arguments are passed as one string.
    QCOMPARE(CMSIProduct::launchNonElevatedViaExplorer(dryRun, SystemMenu, QStringLiteral("-start")), result);

    const QStringList journal = shellJournal();
    if (journaled) {
        // The quoted path is followed by the arguments as given; the suffix says the program could
        // not run on this machine.
        QCOMPARE(journal, QStringList{QStringLiteral("Shell started non-elevated: \"%1\" -start (not runnable here)")
                                          .arg(SystemMenu)});
    } else {
        QVERIFY2(journal.isEmpty(), qPrintable(journal.join(QLatin1Char('\n'))));
    }
    const QStringList lines = LogCapture::lines();
    // These two lines are expected in every row, even when the very first step fails, so both are
    // logged before any shell step runs.
    QVERIFY(lines.contains(QStringLiteral("launchNonElevatedViaExplorer: ") + SystemMenu + QStringLiteral(" -start")));
    QVERIFY(lines.contains(QStringLiteral("Trying to get Desktop Automation Object")));
    // The dry-run line appears only when a dry run also succeeds: in the row where the application
    // cannot be obtained, the run fails before this line is logged.
    QCOMPARE(lines.contains(QStringLiteral("Dry-run true, not launching program")), dryRun && result);
}

// Puts a shell script at the local counterpart of a Windows program path, launches it through the
// shell chain, and checks that it really ran with the arguments.
void MsiProductTest::launchStartsAProgramItCanRun()
{
    TestMachine machine;
    const QString program = QStringLiteral("C:\\Program Files (x86)\\Zelto\\Tool\\tool.exe");
    const QString marker = machine.filePath(QStringLiteral("drive/started.txt"));
    // The script writes all of its arguments to the marker file; "-start now" arrives as two
    // words, and echo "$@" joins them again with one space.
    QVERIFY(writeTestFile(Platform::WindowsPath::toLocal(program),
                          "#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + "'\n", true));

    QVERIFY(CMSIProduct::launchNonElevatedViaExplorer(false, program, QStringLiteral("-start now")));

    // The program runs on its own after the launch returns, so the test polls for up to 10 seconds
    // until the marker has content.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
    QFile started(marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll().trimmed(), QByteArray("-start now"));
    // Once the program can be run, the journal entry ends in "(started)" instead of "(not runnable
    // here)".
    QCOMPARE(shellJournal(), QStringList{QStringLiteral("Shell started non-elevated: \"%1\" -start now (started)").arg(program)});
}

// Runs a full installation of the copied sample package, then checks that a new product object
// sees it as installed at the chosen folder.
void MsiProductTest::installsAndIsDetectedAsInstalled()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    source.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    const QString installFolder = QStringLiteral("C:\\Program Files (x86)\\Zelto\\Zelto Plumet");
    TestProductContext wizard;
    // The folder is given through the field that setInstallDirProperty names below, so it reaches
    // the package as INSTALLDIR.
    wizard.setField(QStringLiteral("PLUMET_INSTALLDIR"), installFolder);

    {
        // This object lives only in the inner block, so it is destroyed before the second
        // detection; the later results cannot come from state kept in this object.
        TestMsiProduct product(source.path(), &wizard, PackagePath);
        product.setInstallDirProperty(QStringLiteral("PLUMET_INSTALLDIR"));
        product.detect();
        // Before installing, the package is found at the source and is local, and nothing of it is
        // installed yet or has a known location.
        QVERIFY(product.isAvailable());
        QVERIFY(product.isLocal());
        QVERIFY(!product.isInstalled());
        QVERIFY(!product.hasInstalledEntries());
        QVERIFY(product.getInstallLocation().isEmpty());
        // The product is selected before install(), and the signal recorder is created after that,
        // so it records only events from the installation.
        product.setInstallProduct(true);
        ProductSignals outcome(&product);

        product.install();
        // The installation runs asynchronously; the test waits up to 30 seconds, then requires
        // exactly one outcome, a success.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.finished(), 30000);
        QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
        // Waits for the install object's thread to finish before reading its package path.
        QTRY_VERIFY(product.getInstallObject()->thread()->isFinished());
        // The package was run from a cached copy under the downloaded-installations folder and not
        // from the temporary source, which agrees with the cache flag checked in the first test.
        QVERIFY(product.getInstallObject()->packagePath().startsWith(
            QStringLiteral("C:\\ProgramData\\Downloaded Installations\\{0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E40}\\")));
    }

    // A fresh object with the same source and wizard; only a new detection can make it report the
    // installation.
    TestMsiProduct detected(source.path(), &wizard, PackagePath);
    detected.detect();
    QVERIFY(detected.isInstalled());
    // Once this package is installed it is not an upgrade, cannot be enabled, and still counts as
    // selected.
    QVERIFY(detected.isThisPackageInstalled());
    QVERIFY(!detected.isUpgradable());
    QVERIFY(!detected.isEnabled());
    QVERIFY(detected.isInstallProduct());
    // getInstalledVersions maps a version to a product code; the entry for the package's own
    // version must be the sample's code.
    QCOMPARE(detected.getInstalledVersions().value(detected.getProductVersion()), SampleProductCode);
    // Compared by prefix, since the recorded location may go on below the chosen folder.
    QVERIFY2(detected.getInstallLocation().startsWith(installFolder), qPrintable(detected.getInstallLocation()));
    // toLocal maps the Windows path into the test machine's files, where the installation must
    // have created the folder.
    QVERIFY(QFileInfo(Platform::WindowsPath::toLocal(installFolder)).isDir());
}

QTEST_MAIN(MsiProductTest)
#include "tst_msiproduct.moc"
