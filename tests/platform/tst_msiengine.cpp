// The Windows Installer engine stand-in on real packages built by wixl: installs, major
// upgrades, patches, reinstalls and removals into a fresh machine folder per test, the
// queries, the messages a recording handler sees, the execution mutex and the fault
// scripts of machine.json.
#include "platform/journal.h"
#include "platform/machinefolder.h"
#include "platform/msi.h"
#include "platform/msicommandline.h"
#include "platform/winreg.h"
#include "platform/winsync.h"
#include "tests/support/installerfaults.h"
#include "tests/support/logcapture.h"
#include "tests/support/msifixture.h"
#include "tests/support/msimessagerecorder.h"
#include "tests/support/registrytext.h"
#include "tests/support/testmachine.h"
#include "tests/support/widetext.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <thread>

namespace {

// Tests the Windows Installer calls of the platform layer against packaged fixtures. Each test
// builds a TestMachine, installs, patches or removes products through MsiFixture and the Msi*
// calls, and then checks four things: the product database JSON, the Uninstall registry entry, the
// results of the query calls, and the message stream that a MsiMessageRecorder captures. The
// helpers in the anonymous namespace wrap the two-call buffer protocol of MsiGetProductInfoW, the
// index loop of MsiEnumRelatedProductsW and the registry reads. The external UI handler is
// process-wide, so cleanup clears it after each test. Fault scripts are set as machine facts
// before the installation they should affect.
const QString FamilyCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-00000000AA01}");
// Upgrade code of engine-other.msi: relatedProducts lists only OtherCode under it, so a major
// upgrade in FamilyCode must leave that product alone.
const QString OtherFamilyCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-00000000AA02}");
// Product codes are written in upper case because relatedProducts returns them in that form and
// the tests compare the strings case-sensitively.
const QString LegacyCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000050}"); // 0.5.0
const QString AppCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000100}");    // 1.0.0, 1.1.0
const QString NextCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000200}");   // 2.0.0
const QString OtherCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000000B0}");  // 3.0.0, other family
const QString PatchCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000000F1}");  // 1.0.0 -> 1.0.1

// Ends in a backslash so that appending a braced product code gives that product's subkey path.
const QString UninstallKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
// Every bit of the filter mask is set, and the tests that pass it expect every message kind,
// including INFO and PROGRESS, to reach the recorder.
constexpr DWORD AllMessages = 0xFFFFFFFFu;

// Builds the .msp into the machine folder's drive/Packages and returns the path the engine sees
// for that file. The drive folder maps to C:\, as the notes.txt write in removeUnregisters also
// relies on.
QString stagePatch()
{
    const QString local = Platform::MachineFolder::filePath(QStringLiteral("drive/Packages/engine-app-1.0.1.msp"));
    QString error;
    // A failed build is only logged, so the test goes on and the later MsiApplyPatchW call reports
    // the missing or broken file as a compared result.
    if (!MsiFixture::makePatch(QStringLiteral(CORRIMAND_FIXTURE_DIR "/engine-patch-1.0.1.msi"), local, &error))
        qWarning("%s", qPrintable(error));
    return QStringLiteral("C:\\Packages\\engine-app-1.0.1.msp");
}

QString productInfo(const QString &code, const QString &property)
{
    DWORD size = 0;
    if (MsiGetProductInfoW(wide(code).c_str(), wide(property).c_str(), nullptr, &size) != UINT(ERROR_SUCCESS))
        return QStringLiteral("<none>");
    // The extra character is room for the terminating NUL; without it the call would answer
    // ERROR_MORE_DATA, as the "no room for the NUL" row shows.
    std::u16string buffer(size + 1, u'\0');
    DWORD chars = size + 1;
    if (MsiGetProductInfoW(wide(code).c_str(), wide(property).c_str(), &buffer[0], &chars) != UINT(ERROR_SUCCESS))
        return QStringLiteral("<failed>");
    // Uses the returned count rather than size, so the trailing NUL that the buffer holds is not
    // part of the string.
    return QString::fromUtf16(buffer.data(), int(chars));
}

// Asks index 0, 1, 2, … until ERROR_NO_MORE_ITEMS. Any other result is appended as "error N" and
// ends the loop, so a failing call shows up in the compared list instead of looping forever.
QStringList relatedProducts(const QString &upgradeCode)
{
    QStringList codes;
    for (DWORD index = 0;; ++index) {
        // 39 characters are a braced GUID of 38 characters plus the NUL.
        WCHAR buffer[39] = {};
        // The reserved argument stays 0; relatedProducts() below shows that 1 there is rejected
        // with ERROR_INVALID_PARAMETER.
        const UINT result = MsiEnumRelatedProductsW(wide(upgradeCode).c_str(), 0, index, buffer);
        if (result == UINT(ERROR_NO_MORE_ITEMS))
            break;
        if (result != UINT(ERROR_SUCCESS)) {
            codes.append(QStringLiteral("error %1").arg(result));
            break;
        }
        codes.append(Platform::toQString(buffer));
    }
    return codes;
}

// A value of the product's Uninstall entry as the 32-bit program sees it; a DWORD as
// its decimal text; "<missing>" when the key or value is not there.
QString uninstallValue(const QString &code, const QString &name, REGSAM view = KEY_WOW64_32KEY)
{
    return registryValueText(HKEY_LOCAL_MACHINE, UninstallKey + code, name, view);
}

// The returned object goes to TestMachine::setFacts before the installation it should affect. The
// key may be the package file name or a product code, and scriptedResults shows a lower-case
// product code matching too.
QJsonObject faults(const QString &key, const QJsonObject &entry)
{
    return InstallerFaults::fact(key, entry);
}

} // namespace

// Each slot is a QtTest case. A _data slot supplies the rows for the slot of the same name, which
// then runs once per row and builds its own TestMachine each time.
class TestMsiEngine : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and after every data row.
    void cleanup();

    void installRegistersProduct();
    void installUsesPackageFolderByDefault();
    void installRejectsBadPackages_data();
    void installRejectsBadPackages();
    void commandLine_data();
    void commandLine();
    void majorUpgradeRemovesOlderVersion();
    void otherVersionOfInstalledProduct();
    void patchUpdatesTarget();
    void patchFailures_data();
    void patchFailures();
    void reinstallRestoresFolder();
    void removeUnregisters();
    void callsOnUnknownProducts_data();
    void callsOnUnknownProducts();
    void productInfoBufferRules_data();
    void productInfoBufferRules();
    void productInfoEx_data();
    void productInfoEx();
    void relatedProducts();
    void internalUiLevel();

    void messagesOfAnInstallation();
    void actionsAnnouncedInTheMachineLanguage_data();
    void actionsAnnouncedInTheMachineLanguage();
    void filterSelectsMessages();
    void cancelEndsWithUserExit_data();
    void cancelEndsWithUserExit();

    void mutexHeldDuringCall();
    void busyInstallerGives1618();
    void unusableMutexFolderIsNoBusyInstaller();

    void scriptedResults_data();
    void scriptedResults();
    void scriptedQuestions_data();
    void scriptedQuestions();
    void filesInUseRecords();
    void scriptedDelay();
    void machineWithoutAdministrator();
};

void TestMsiEngine::cleanup()
{
    // Clears whatever record handler a test left registered, so that a recorder from one test
    // can't receive the messages of the next installation.
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
}

void TestMsiEngine::installRegistersProduct()
{
    // Constructed before any Msi call, so that the installation and every read below work on this
    // test's machine folder.
    TestMachine machine;
    // The quotes keep the space in INSTALLDIR together as one value; REBOOT is passed along as a
    // second property.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi"), QStringLiteral("INSTALLDIR=\"C:\\Program Files (x86)\\Custom Place\" REBOOT=ReallySuppress")),
             UINT(ERROR_SUCCESS));

    QVERIFY(MsiFixture::isInstalled(AppCode));
    QCOMPARE(productInfo(AppCode, QStringLiteral("VersionString")), QStringLiteral("1.0.0"));
    QCOMPARE(productInfo(AppCode, QStringLiteral("ProductName")), QStringLiteral("Engine App"));
    QCOMPARE(productInfo(AppCode, QStringLiteral("Publisher")), QStringLiteral("Engine Maker"));
    // The stored location ends in a backslash even though INSTALLDIR was given without one.
    QCOMPARE(productInfo(AppCode, QStringLiteral("InstallLocation")), QStringLiteral("C:\\Program Files (x86)\\Custom Place\\"));
    // InstallSource is the folder that the fixture staged the package into, and PackageName is the
    // package file's name.
    QCOMPARE(productInfo(AppCode, QStringLiteral("InstallSource")), QStringLiteral("C:\\Packages\\"));
    QCOMPARE(productInfo(AppCode, QStringLiteral("PackageName")), QStringLiteral("engine-app-1.0.msi"));
    QCOMPARE(productInfo(AppCode, QStringLiteral("Language")), QStringLiteral("1033"));
    QVERIFY(QFileInfo(TestMachine::localPath(QStringLiteral("C:\\Program Files (x86)\\Custom Place"))).isDir());

    // The product database holds one file for it.
    const QJsonObject stored =
        QJsonDocument::fromJson(machine.readFile(QStringLiteral("installer/products/") + AppCode + QStringLiteral(".json"))).object();
    QCOMPARE(stored.value(QStringLiteral("upgradeCode")).toString(), FamilyCode);
    QCOMPARE(stored.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.0"));

    // The Uninstall entry, in the 32-bit view only.
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("DisplayName")), QStringLiteral("Engine App"));
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("DisplayVersion")), QStringLiteral("1.0.0"));
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("Publisher")), QStringLiteral("Engine Maker"));
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("InstallLocation")), QStringLiteral("C:\\Program Files (x86)\\Custom Place\\"));
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("UninstallString")), QStringLiteral("MsiExec.exe /X") + AppCode);
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("WindowsInstaller")), QStringLiteral("1"));
    // A DWORD value is compared as its decimal text, as uninstallValue returns it.
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("Version")), QString::number(0x01000000));
    // The 64-bit registry view has no entry, so readers that use only the default 64-bit view of a
    // 64-bit process won't find the product.
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("DisplayName"), KEY_WOW64_64KEY), QStringLiteral("<missing>"));
}

void TestMsiEngine::installUsesPackageFolderByDefault()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));
    // Without INSTALLDIR, the folder is built under Program Files (x86) from the Publisher and
    // ProductName values that installRegistersProduct reads back.
    const QString expected = QStringLiteral("C:\\Program Files (x86)\\Engine Maker\\Engine App\\");
    QCOMPARE(productInfo(AppCode, QStringLiteral("InstallLocation")), expected);
    QVERIFY(QFileInfo(TestMachine::localPath(expected)).isDir());
}

void TestMsiEngine::installRejectsBadPackages_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<UINT>("expected");
    // A null QString means no file is written at all, which is different from a file that exists
    // but isn't a database.
    QTest::newRow("missing file") << QString() << UINT(ERROR_INSTALL_PACKAGE_OPEN_FAILED);
    QTest::newRow("not a database") << QStringLiteral("plain text") << UINT(ERROR_INSTALL_PACKAGE_INVALID);
}

void TestMsiEngine::installRejectsBadPackages()
{
    QFETCH(QString, content);
    QFETCH(UINT, expected);
    TestMachine machine;
    if (!content.isNull())
        machine.writeFile(QStringLiteral("drive/Packages/broken.msi"), content.toUtf8());
    QCOMPARE(MsiInstallProductW(u"C:\\Packages\\broken.msi", u""), expected);
    // Neither failure leaves a product file behind.
    QVERIFY(QDir(machine.filePath(QStringLiteral("installer/products"))).isEmpty());
}

void TestMsiEngine::commandLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Each expected property has the form name=value, in the order the parser reports them.
    QTest::addColumn<QStringList>("properties"); // name=value, in order

    // An empty command line is valid and yields no properties.
    QTest::newRow("empty") << QString() << true << QStringList();
    QTest::newRow("plain and quoted")
        << QStringLiteral("  REBOOT=ReallySuppress INSTALLDIR=\"C:\\Program Files\\A B\"  ") << true
        << QStringList{QStringLiteral("REBOOT=ReallySuppress"), QStringLiteral("INSTALLDIR=C:\\Program Files\\A B")};
    // Inside quotes, a doubled quote gives one quote: TITLE="say ""hi""" becomes say "hi".
    QTest::newRow("doubled quotes") << QStringLiteral("TITLE=\"say \"\"hi\"\"\"") << true
                                    << QStringList{QStringLiteral("TITLE=say \"hi\"")};
    // Both an empty quoted value and nothing after the equals sign give an empty value.
    QTest::newRow("empty values") << QStringLiteral("A=\"\" B=") << true
                                  << QStringList{QStringLiteral("A="), QStringLiteral("B=")};
    // A repeated name keeps its first position with its last value: in "A=1 B=2 A=3" the result is
    // A=3 then B=2.
    QTest::newRow("last value wins") << QStringLiteral("A=1 B=2 A=3") << true
                                     << QStringList{QStringLiteral("A=3"), QStringLiteral("B=2")};
    // Each invalid row expects an empty list, but that list is never compared, because only valid
    // rows check the parsed properties.
    QTest::newRow("no equals sign") << QStringLiteral("REBOOT") << false << QStringList();
    QTest::newRow("no name") << QStringLiteral("=value") << false << QStringList();
    QTest::newRow("unclosed quote") << QStringLiteral("A=\"open") << false << QStringList();
    QTest::newRow("text after quote") << QStringLiteral("A=\"x\"y") << false << QStringList();
    QTest::newRow("quote inside value") << QStringLiteral("A=x\"y") << false << QStringList();
}

void TestMsiEngine::commandLine()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QStringList, properties);

    Platform::MsiCommandLine commandLine;
    // parse returns whether the whole text is valid; properties() is read afterwards in either
    // case.
    QCOMPARE(commandLine.parse(text), valid);
    QStringList parsed;
    for (const auto &property : commandLine.properties())
        parsed.append(property.first + QLatin1Char('=') + property.second);
    // On invalid text, what properties() holds is left unchecked.
    if (valid)
        QCOMPARE(parsed, properties);

    // The engine refuses what does not parse, before it touches anything.
    TestMachine machine;
    // The same text goes to a real installation, which must give ERROR_INVALID_COMMAND_LINE for
    // each invalid row and install normally for each valid one.
    const UINT result = MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi"), text);
    QCOMPARE(result, valid ? UINT(ERROR_SUCCESS) : UINT(ERROR_INVALID_COMMAND_LINE));
    QCOMPARE(MsiFixture::isInstalled(AppCode), valid);
}

void TestMsiEngine::majorUpgradeRemovesOlderVersion()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-other.msi")), UINT(ERROR_SUCCESS));
    // Registered only now, so the action list below comes from the 2.0 installation alone.
    MsiMessageRecorder recorder;
    recorder.registerFor(AllMessages);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-2.0.msi")), UINT(ERROR_SUCCESS));

    QVERIFY(!MsiFixture::isInstalled(AppCode));
    QVERIFY(MsiFixture::isInstalled(NextCode));
    QVERIFY(MsiFixture::isInstalled(OtherCode)); // another family stays
    // After the upgrade, only the 2.0 product code remains under the family's upgrade code.
    QCOMPARE(::relatedProducts(FamilyCode), QStringList{NextCode});
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("DisplayName")), QStringLiteral("<missing>"));
    QCOMPARE(uninstallValue(NextCode, QStringLiteral("DisplayVersion")), QStringLiteral("2.0.0"));
    // Both versions use the same folder: it stays for the new one.
    QVERIFY(QFileInfo(TestMachine::localPath(productInfo(NextCode, QStringLiteral("InstallLocation")))).isDir());

    QStringList actions;
    // Field 1 of an ACTIONSTART message is the action's name.
    for (const MsiMessage &message : recorder.ofKind(INSTALLMESSAGE_ACTIONSTART))
        actions.append(message.field(1));
    // The joined action list is printed when the check fails.
    QVERIFY2(actions.contains(QStringLiteral("RemoveExistingProducts")), qPrintable(actions.join(QLatin1Char(' '))));
}

void TestMsiEngine::otherVersionOfInstalledProduct()
{
    TestMachine machine;
    // INSTALLDIR is given only here, so the later steps show which folder a maintenance run keeps.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi"), QStringLiteral("INSTALLDIR=C:\\Apps\\Engine")), UINT(ERROR_SUCCESS));

    // Without REINSTALL, another version of an installed product code is refused.
    MsiMessageRecorder recorder;
    recorder.registerFor(AllMessages);
    // engine-app-1.1.msi carries the same product code as 1.0. Without REINSTALL, the call fails
    // with ERROR_PRODUCT_VERSION and sends exactly one ERROR message.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.1.msi")), UINT(ERROR_PRODUCT_VERSION));
    const QList<MsiMessage> errors = recorder.ofKind(INSTALLMESSAGE_ERROR);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().formatted.startsWith(QStringLiteral("Another version of this product is already installed.")));
    // The refused run leaves the stored version unchanged.
    QCOMPARE(productInfo(AppCode, QStringLiteral("VersionString")), QStringLiteral("1.0.0"));

    // The same version again is a maintenance run.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi"), QStringLiteral("REINSTALLMODE=omus")), UINT(ERROR_SUCCESS));

    // REINSTALL takes the package's version and keeps the folder.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.1.msi"), QStringLiteral("REINSTALL=ALL REINSTALLMODE=vomus")),
             UINT(ERROR_SUCCESS));
    // The stored version now comes from the 1.1 package, while the product code stays the same.
    QCOMPARE(productInfo(AppCode, QStringLiteral("VersionString")), QStringLiteral("1.1.0"));
    // The folder from the first installation is kept, although this run gave no INSTALLDIR.
    QCOMPARE(productInfo(AppCode, QStringLiteral("InstallLocation")), QStringLiteral("C:\\Apps\\Engine\\"));
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("DisplayVersion")), QStringLiteral("1.1.0"));
    // The family still lists only AppCode, because a reinstall under the same product code adds no
    // related product.
    QCOMPARE(::relatedProducts(FamilyCode), QStringList{AppCode});
}

void TestMsiEngine::patchUpdatesTarget()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));
    const QString patch = stagePatch();
    // A null product code leaves it to the engine to find the patch's target among the installed
    // products. The trailing blank in the command line is accepted.
    QCOMPARE(MsiApplyPatchW(wide(patch).c_str(), nullptr, INSTALLTYPE_DEFAULT, u"REINSTALL=ALL REINSTALLMODE=vomus "),
             UINT(ERROR_SUCCESS));

    QCOMPARE(productInfo(AppCode, QStringLiteral("VersionString")), QStringLiteral("1.0.1"));
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("DisplayVersion")), QStringLiteral("1.0.1"));
    const QJsonObject stored =
        QJsonDocument::fromJson(machine.readFile(QStringLiteral("installer/products/") + AppCode + QStringLiteral(".json"))).object();
    const QJsonArray patches = stored.value(QStringLiteral("patches")).toArray();
    // The product's JSON keeps a patches array. Each entry holds the patch code and the package
    // path exactly as it was passed to MsiApplyPatchW.
    QCOMPARE(patches.size(), 1);
    QCOMPARE(patches.at(0).toObject().value(QStringLiteral("patchCode")).toString(), PatchCode);
    QCOMPARE(patches.at(0).toObject().value(QStringLiteral("package")).toString(), patch);

    // Applying it again records it once.
    QCOMPARE(MsiApplyPatchW(wide(patch).c_str(), nullptr, INSTALLTYPE_DEFAULT, u""), UINT(ERROR_SUCCESS));
    const QJsonObject again =
        QJsonDocument::fromJson(machine.readFile(QStringLiteral("installer/products/") + AppCode + QStringLiteral(".json"))).object();
    QCOMPARE(again.value(QStringLiteral("patches")).toArray().size(), 1);
}

void TestMsiEngine::patchFailures_data()
{
    QTest::addColumn<QString>("patchKind");
    QTest::addColumn<UINT>("expected");
    // "patch" is a real patch whose target, AppCode, is not installed, because the test installs
    // only engine-other.msi.
    QTest::newRow("target not installed") << QStringLiteral("patch") << UINT(ERROR_PATCH_TARGET_NOT_FOUND);
    // The none.msp path is never written, so opening the patch fails.
    QTest::newRow("missing file") << QStringLiteral("missing") << UINT(ERROR_PATCH_PACKAGE_OPEN_FAILED);
    // A full installation package staged under a .msp name is not a patch.
    QTest::newRow("package, not a patch") << QStringLiteral("package") << UINT(ERROR_PATCH_PACKAGE_INVALID);
}

void TestMsiEngine::patchFailures()
{
    QFETCH(QString, patchKind);
    QFETCH(UINT, expected);
    TestMachine machine;
    // Installs some product first, so the failures are checked on a machine that has an installed
    // product, just not the patch's target.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-other.msi")), UINT(ERROR_SUCCESS));
    QString path = QStringLiteral("C:\\Packages\\none.msp");
    if (patchKind == QLatin1String("patch"))
        path = stagePatch();
    else if (patchKind == QLatin1String("package"))
        path = MsiFixture::stage(QStringLiteral("engine-app-1.0.msi"), QStringLiteral("plain.msp"));
    // A null product code again leaves the target lookup to the engine.
    QCOMPARE(MsiApplyPatchW(wide(path).c_str(), nullptr, INSTALLTYPE_DEFAULT, u""), expected);
    // None of the failing patch calls may install the target product.
    QVERIFY(!MsiFixture::isInstalled(AppCode));
}

void TestMsiEngine::reinstallRestoresFolder()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi"), QStringLiteral("INSTALLDIR=C:\\Apps\\Engine")), UINT(ERROR_SUCCESS));
    const QString folder = TestMachine::localPath(QStringLiteral("C:\\Apps\\Engine"));
    // The installed folder is deleted so that the reinstall has something to restore.
    QVERIFY(QDir(folder).removeRecursively());

    MsiMessageRecorder recorder;
    recorder.registerFor(AllMessages);
    // 900 is passed as the reinstall mode. callsOnUnknownProducts passes the same value.
    QCOMPARE(MsiReinstallProductW(wide(AppCode).c_str(), 900), UINT(ERROR_SUCCESS));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(MsiFixture::isInstalled(AppCode));
    // The reinstall runs actions that the registered recorder sees, so it is a full installation
    // run and not only a registry update.
    QVERIFY(!recorder.ofKind(INSTALLMESSAGE_ACTIONSTART).isEmpty());
}

void TestMsiEngine::removeUnregisters()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi"), QStringLiteral("INSTALLDIR=C:\\Apps\\Engine")), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-other.msi"), QStringLiteral("INSTALLDIR=C:\\Apps\\Other")), UINT(ERROR_SUCCESS));
    // Something the user put into the other product's folder.
    machine.writeFile(QStringLiteral("drive/Apps/Other/notes.txt"), "mine");

    // Removes the product by setting it absent. The command line has a braced value, a quoted
    // value and a trailing blank, and all of them must parse for the call to succeed.
    QCOMPARE(MsiConfigureProductExW(wide(AppCode).c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT,
                                    u"UPGRADINGPRODUCTCODE={E0A1B2C3-0000-4000-8000-000000000100} MSIFASTINSTALL=\"1\" "),
             UINT(ERROR_SUCCESS));
    // A removed product reports INSTALLSTATE_UNKNOWN, the same state as a product that was never
    // installed.
    QCOMPARE(MsiQueryProductStateW(wide(AppCode).c_str()), INSTALLSTATE_UNKNOWN);
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("DisplayName")), QStringLiteral("<missing>"));
    // The whole install folder goes, because it contains nothing the removal did not install.
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(QStringLiteral("C:\\Apps\\Engine"))));
    // The family has no products left, which gives an empty list rather than an error entry.
    QVERIFY(::relatedProducts(FamilyCode).isEmpty());

    QCOMPARE(MsiFixture::removeProduct(OtherCode), UINT(ERROR_SUCCESS));
    // The file the user put into the other product's folder survives the removal of that product.
    QCOMPARE(machine.readFile(QStringLiteral("drive/Apps/Other/notes.txt")), QByteArray("mine"));
}

void TestMsiEngine::callsOnUnknownProducts_data()
{
    QTest::addColumn<QString>("code");
    // configure is the expected result of MsiFixture::removeProduct, and reinstall is the expected
    // result of MsiReinstallProductW with mode 900.
    QTest::addColumn<UINT>("configure");
    QTest::addColumn<UINT>("reinstall");
    QTest::addColumn<int>("state");
    QTest::newRow("not installed") << AppCode << UINT(ERROR_UNKNOWN_PRODUCT) << UINT(ERROR_UNKNOWN_PRODUCT)
                                   << int(INSTALLSTATE_UNKNOWN);
    // A lower-case code is still a well-formed product code, so it gives "unknown product" rather
    // than "invalid parameter".
    QTest::newRow("lower-case code of nothing") << AppCode.toLower() << UINT(ERROR_UNKNOWN_PRODUCT)
                                                << UINT(ERROR_UNKNOWN_PRODUCT) << int(INSTALLSTATE_UNKNOWN);
    // mid(1, 36) strips the two braces and leaves the bare 36-character GUID, which the calls
    // reject as malformed.
    QTest::newRow("no braces") << AppCode.mid(1, 36) << UINT(ERROR_INVALID_PARAMETER) << UINT(ERROR_INVALID_PARAMETER)
                               << int(INSTALLSTATE_INVALIDARG);
    // One G in place of a hexadecimal digit makes the code malformed.
    QTest::newRow("not hexadecimal") << QStringLiteral("{E0A1B2C3-0000-4000-8000-00000000010G}")
                                     << UINT(ERROR_INVALID_PARAMETER) << UINT(ERROR_INVALID_PARAMETER)
                                     << int(INSTALLSTATE_INVALIDARG);
}

void TestMsiEngine::callsOnUnknownProducts()
{
    QFETCH(QString, code);
    QFETCH(UINT, configure);
    QFETCH(UINT, reinstall);
    QFETCH(int, state);
    // A fresh machine with nothing installed, so every code is unknown or invalid.
    TestMachine machine;
    QCOMPARE(MsiFixture::removeProduct(code), configure);
    QCOMPARE(MsiReinstallProductW(wide(code).c_str(), 900), reinstall);
    // The state is compared as int because the column holds int values.
    QCOMPARE(int(MsiQueryProductStateW(wide(code).c_str())), state);
}

void TestMsiEngine::productInfoBufferRules_data()
{
    QTest::addColumn<bool>("withBuffer");
    QTest::addColumn<int>("bufferChars");
    QTest::addColumn<UINT>("expected");
    QTest::addColumn<int>("reportedChars");
    QTest::addColumn<QString>("text");

    // "1.0.0" has five characters.
    QTest::newRow("size query") << false << 0 << UINT(ERROR_SUCCESS) << 5 << QString();
    // A buffer of 0 characters gets nothing written and ERROR_MORE_DATA with the length.
    QTest::newRow("empty buffer") << true << 0 << UINT(ERROR_MORE_DATA) << 5 << QString();
    // Five characters hold "1.0." and the NUL; the call writes that truncated text and still
    // answers ERROR_MORE_DATA.
    QTest::newRow("no room for the NUL") << true << 5 << UINT(ERROR_MORE_DATA) << 5 << QStringLiteral("1.0.");
    // Six characters are the smallest buffer that succeeds: five characters plus the NUL.
    QTest::newRow("exact") << true << 6 << UINT(ERROR_SUCCESS) << 5 << QStringLiteral("1.0.0");
    QTest::newRow("large") << true << 260 << UINT(ERROR_SUCCESS) << 5 << QStringLiteral("1.0.0");
}

void TestMsiEngine::productInfoBufferRules()
{
    QFETCH(bool, withBuffer);
    QFETCH(int, bufferChars);
    QFETCH(UINT, expected);
    QFETCH(int, reportedChars);
    QFETCH(QString, text);
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));

    WCHAR buffer[260];
    // The fill makes visible whether the call wrote into the buffer at all.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    DWORD chars = DWORD(bufferChars);
    // The size-query row passes nullptr here, and its bufferChars of 0 goes in as the count.
    QCOMPARE(MsiGetProductInfoW(wide(AppCode).c_str(), INSTALLPROPERTY_VERSIONSTRING, withBuffer ? buffer : nullptr, &chars),
             expected);
    QCOMPARE(int(chars), reportedChars);
    // A null text means no string is expected; of those rows, only the one with a buffer checks
    // that nothing was written into it.
    if (!text.isNull())
        QCOMPARE(Platform::toQString(buffer), text);
    else if (withBuffer)
        QCOMPARE(buffer[0], u'#'); // nothing written into an empty buffer
}

void TestMsiEngine::productInfoEx_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("withSid");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("property");
    QTest::addColumn<UINT>("expected");
    QTest::addColumn<QString>("value");

    // With the default INSTALLDIR, the machine context reports the same folder that
    // installUsesPackageFolderByDefault expects.
    QTest::newRow("machine") << AppCode << false << int(MSIINSTALLCONTEXT_MACHINE) << QStringLiteral("InstallLocation")
                             << UINT(ERROR_SUCCESS) << QStringLiteral("C:\\Program Files (x86)\\Engine Maker\\Engine App\\");
    // The State property comes back as decimal text.
    QTest::newRow("state") << AppCode << false << int(MSIINSTALLCONTEXT_MACHINE) << QStringLiteral("State")
                           << UINT(ERROR_SUCCESS) << QStringLiteral("5");
    QTest::newRow("unknown property") << AppCode << false << int(MSIINSTALLCONTEXT_MACHINE)
                                      << QStringLiteral("NoSuchProperty") << UINT(ERROR_UNKNOWN_PROPERTY) << QString();
    QTest::newRow("unknown product") << OtherCode << false << int(MSIINSTALLCONTEXT_MACHINE)
                                     << QStringLiteral("InstallLocation") << UINT(ERROR_UNKNOWN_PRODUCT) << QString();
    // The product is installed for the machine, so asking for it in a per-user context finds
    // nothing.
    QTest::newRow("per-user context") << AppCode << false << int(MSIINSTALLCONTEXT_USERUNMANAGED)
                                      << QStringLiteral("InstallLocation") << UINT(ERROR_UNKNOWN_PRODUCT) << QString();
    // A user SID together with the machine context is rejected as a parameter error before the
    // product is looked up.
    QTest::newRow("machine with a user") << AppCode << true << int(MSIINSTALLCONTEXT_MACHINE)
                                         << QStringLiteral("InstallLocation") << UINT(ERROR_INVALID_PARAMETER) << QString();
    // A malformed code is a parameter error, not an unknown product.
    QTest::newRow("malformed code") << QStringLiteral("{nonsense}") << false << int(MSIINSTALLCONTEXT_MACHINE)
                                    << QStringLiteral("InstallLocation") << UINT(ERROR_INVALID_PARAMETER) << QString();
}

void TestMsiEngine::productInfoEx()
{
    QFETCH(QString, code);
    QFETCH(bool, withSid);
    QFETCH(int, context);
    QFETCH(QString, property);
    QFETCH(UINT, expected);
    QFETCH(QString, value);
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));

    // As the install-location lookup does it: size first, then a buffer of size + 1.
    WCHAR empty[1] = {u'#'};
    // With a count of 0, a successful lookup answers ERROR_MORE_DATA and reports the needed
    // length, which leads into the branch below.
    DWORD chars = 0;
    // Only the presence of a SID matters to the rows; its value is not looked at by the checks.
    const LPCWSTR sid = withSid ? u"S-1-5-21-1-2-3-1001" : nullptr;
    UINT result = MsiGetProductInfoExW(wide(code).c_str(), sid, MSIINSTALLCONTEXT(context), wide(property).c_str(), empty, &chars);
    // Every row that expects success must take this branch, because otherwise the null-value check
    // at the end fails on its non-null value.
    if (result == UINT(ERROR_MORE_DATA)) {
        std::u16string buffer(chars + 1, u'\0');
        DWORD size = chars + 1;
        result = MsiGetProductInfoExW(wide(code).c_str(), sid, MSIINSTALLCONTEXT(context), wide(property).c_str(), &buffer[0], &size);
        QCOMPARE(result, UINT(ERROR_SUCCESS));
        // The returned count excludes the NUL, so the string has the exact length of the value.
        QCOMPARE(QString::fromUtf16(buffer.data(), int(size)), value);
        return;
    }
    // Error rows must give their error on the first call already.
    QCOMPARE(result, expected);
    QVERIFY(value.isNull());
}

void TestMsiEngine::relatedProducts()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));
    // Installing the older 0.5 package after 1.0 succeeds and removes nothing, so both stay in the
    // family.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-0.5.msi")), UINT(ERROR_SUCCESS)); // removes nothing newer
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-other.msi")), UINT(ERROR_SUCCESS));

    // Both products are listed, the 0.5 product before the 1.0 product, although 1.0 was installed
    // first.
    QCOMPARE(::relatedProducts(FamilyCode), (QStringList{LegacyCode, AppCode}));
    // The upgrade code matches regardless of the case of its hexadecimal digits.
    QCOMPARE(::relatedProducts(FamilyCode.toLower()), (QStringList{LegacyCode, AppCode}));
    QCOMPARE(::relatedProducts(OtherFamilyCode), QStringList{OtherCode});
    // An upgrade code with no products gives an empty list at once, not an error.
    QCOMPARE(::relatedProducts(QStringLiteral("{E0A1B2C3-0000-4000-8000-00000000AA99}")), QStringList());

    WCHAR buffer[39] = {};
    // An upgrade code without braces is rejected.
    QCOMPARE(MsiEnumRelatedProductsW(u"E0A1B2C3-0000-4000-8000-00000000AA01", 0, 0, buffer), UINT(ERROR_INVALID_PARAMETER));
    // A nonzero reserved argument is rejected.
    QCOMPARE(MsiEnumRelatedProductsW(wide(FamilyCode).c_str(), 1, 0, buffer), UINT(ERROR_INVALID_PARAMETER));
    // Two products are in the family, so index 2 is past the end.
    QCOMPARE(MsiEnumRelatedProductsW(wide(FamilyCode).c_str(), 0, 2, buffer), UINT(ERROR_NO_MORE_ITEMS));
}

void TestMsiEngine::internalUiLevel()
{
    // Every MsiSetInternalUI call returns the level that was in force before it, and NOCHANGE
    // reads the level without changing it. The sequence saves the original level, sets NONE, reads
    // NONE back, restores the original and reads the original back, so the process ends as it
    // started.
    const INSTALLUILEVEL original = MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    QCOMPARE(MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr), INSTALLUILEVEL_NONE);
    QCOMPARE(MsiSetInternalUI(original, nullptr), INSTALLUILEVEL_NONE);
    QCOMPARE(MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr), original);

    // The external handler is process-wide; registering returns the one before.
    MsiMessageRecorder first;
    MsiMessageRecorder second;
    // Only the first recorder is registered.
    first.registerFor(AllMessages);
    INSTALLUI_HANDLER_RECORD previous = nullptr;
    // Clearing returns the handler the first recorder registered, which is non-null. Clearing
    // again returns null, because nothing was registered in between.
    QCOMPARE(MsiSetExternalUIRecord(nullptr, 0, nullptr, &previous), UINT(ERROR_SUCCESS));
    QVERIFY(previous != nullptr);
    QCOMPARE(MsiSetExternalUIRecord(nullptr, 0, nullptr, &previous), UINT(ERROR_SUCCESS));
    QVERIFY(previous == nullptr);
}

void TestMsiEngine::messagesOfAnInstallation()
{
    TestMachine machine;
    MsiMessageRecorder recorder;
    recorder.registerFor(AllMessages);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));

    // A reference into the recorder's list, read after the installation has finished.
    const QList<MsiMessage> &messages = recorder.messages;
    QVERIFY(messages.size() > 10);
    // The frame: install start, common data (language, caption, Cancel shown), initialize,
    // progress reset.
    QCOMPARE(messages.at(0).kind(), UINT(INSTALLMESSAGE_INSTALLSTART));
    QCOMPARE(messages.at(0).field(1), QStringLiteral("Engine App"));
    QCOMPARE(messages.at(0).field(2), AppCode);
    QCOMPARE(messages.at(1).kind(), UINT(INSTALLMESSAGE_COMMONDATA));
    // fields.mid(1, 2) takes fields 1 and 2 of each of the three COMMONDATA messages in turn.
    QCOMPARE(messages.at(1).fields.mid(1, 2), (QStringList{QStringLiteral("0"), QStringLiteral("1033")}));
    QCOMPARE(messages.at(2).fields.mid(1, 2), (QStringList{QStringLiteral("1"), QStringLiteral("Engine App")}));
    QCOMPARE(messages.at(3).fields.mid(1, 2), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    QCOMPARE(messages.at(4).kind(), UINT(INSTALLMESSAGE_INITIALIZE));
    QCOMPARE(messages.at(5).kind(), UINT(INSTALLMESSAGE_PROGRESS));
    QCOMPARE(messages.at(5).field(1), QStringLiteral("0"));
    // The reset announces the total, and the increments that follow each action must add up to it,
    // as the check after the loop requires.
    const int total = messages.at(5).field(2).toInt();
    QVERIFY(total > 0);

    // The times may be any two-digit values. Capture 1 is the action name, and in the end line
    // capture 2 is its return value.
    const QRegularExpression startLine(QStringLiteral("^Action start \\d\\d:\\d\\d:\\d\\d: (\\w+)\\.$"));
    const QRegularExpression endLine(QStringLiteral("^Action ended \\d\\d:\\d\\d:\\d\\d: (\\w+)\\. Return value (\\d)\\.$"));
    QCOMPARE(messages.at(6).kind(), UINT(INSTALLMESSAGE_INFO));
    // Message 6 is the start line of the top-level INSTALL action, which frames every action that
    // follows.
    QCOMPARE(startLine.match(messages.at(6).formatted).captured(1), QStringLiteral("INSTALL"));

    // Then each action: its start with a description, its start line, its progress, and
    // its end line, one after the other.
    int ticks = 0;
    // Message 7 is the first one after INSTALL's start line.
    int index = 7;
    QStringList actions;
    // The loop stops at the first message that is not an ACTIONSTART. The checks after the loop
    // expect INSTALL's end line there.
    while (index < messages.size() && messages.at(index).kind() == INSTALLMESSAGE_ACTIONSTART) {
        const QString action = messages.at(index).field(1);
        actions.append(action);
        // Field 2 holds the description, so each ACTIONSTART carries at least three fields.
        QVERIFY(messages.at(index).fields.size() >= 3);
        // value() returns an empty message when the index is out of range, so a short stream fails
        // the compare instead of reading past the list.
        QCOMPARE(startLine.match(messages.value(index + 1).formatted).captured(1), action);
        index += 2;
        while (index < messages.size() && messages.at(index).kind() == INSTALLMESSAGE_PROGRESS) {
            // Within an action, each PROGRESS message has 2 in field 1, and its field 2 is added
            // to the tick count.
            QCOMPARE(messages.at(index).field(1), QStringLiteral("2"));
            ticks += messages.at(index).field(2).toInt();
            ++index;
        }
        const QRegularExpressionMatch end = endLine.match(messages.value(index).formatted);
        QVERIFY2(end.hasMatch(), qPrintable(messages.value(index).formatted));
        QCOMPARE(end.captured(1), action);
        // Every action of the successful installation ends with return value 1.
        QCOMPARE(end.captured(2), QStringLiteral("1"));
        ++index;
    }
    QVERIFY(actions.contains(QStringLiteral("InstallFiles")));
    QCOMPARE(actions.last(), QStringLiteral("InstallFinalize"));
    // Example: if the reset announced a total of 40, the increments of all the actions together
    // must add up to exactly 40.
    QCOMPARE(ticks, total);
    for (const MsiMessage &message : recorder.ofKind(INSTALLMESSAGE_ACTIONSTART)) {
        if (message.field(1) == QLatin1String("InstallFiles"))
            QCOMPARE(message.field(2), QStringLiteral("Copying new files"));
    }

    // The end: INSTALL's end line, install end with the result, terminate.
    QCOMPARE(messages.size(), index + 3);
    const QRegularExpressionMatch installEnd = endLine.match(messages.at(index).formatted);
    QCOMPARE(installEnd.captured(1), QStringLiteral("INSTALL"));
    QCOMPARE(installEnd.captured(2), QStringLiteral("1"));
    QCOMPARE(messages.at(index + 1).kind(), UINT(INSTALLMESSAGE_INSTALLEND));
    // Field 3 of INSTALLEND is the result of the installation.
    QCOMPARE(messages.at(index + 1).field(3), QStringLiteral("0"));
    QCOMPARE(messages.at(index + 2).kind(), UINT(INSTALLMESSAGE_TERMINATE));
}

void TestMsiEngine::actionsAnnouncedInTheMachineLanguage_data()
{
    QTest::addColumn<QJsonValue>("uiLanguage"); // undefined: machine.json gives none
    QTest::addColumn<QString>("copying");       // InstallFiles
    QTest::addColumn<QString>("computing");     // CostFinalize

    const QString english = QStringLiteral("Copying new files");
    const QString englishCosting = QStringLiteral("Computing space requirements");
    const QString german = QStringLiteral("Neue Dateien werden kopiert");
    const QString germanCosting = QStringLiteral("Speicherplatzbedarf wird berechnet");
    QTest::newRow("no language given") << QJsonValue(QJsonValue::Undefined) << english << englishCosting;
    QTest::newRow("English") << QJsonValue(1033) << english << englishCosting;
    QTest::newRow("German") << QJsonValue(1031) << german << germanCosting;
    // A German locale other than 1031 gets the German texts as well.
    QTest::newRow("Austrian German") << QJsonValue(3079) << german << germanCosting;
    // The Hebrew texts are given as escapes. The row shows that a right-to-left language has texts
    // of its own and does not fall back to English.
    QTest::newRow("Hebrew") << QJsonValue(1037) << QStringLiteral("\u05de\u05e2\u05ea\u05d9\u05e7 \u05e7\u05d1\u05e6\u05d9\u05dd \u05d7\u05d3\u05e9\u05d9\u05dd")
                            << QStringLiteral("\u05de\u05d7\u05e9\u05d1 \u05d0\u05ea \u05d3\u05e8\u05d9\u05e9\u05d5\u05ea "
                                              "\u05e9\u05d8\u05d7 \u05d4\u05d3\u05d9\u05e1\u05e7");
    // A language without texts here is spoken in English, as is a value that is no language id.
    QTest::newRow("French") << QJsonValue(1036) << english << englishCosting;
    // A language name such as "de" is not a numeric id, so the texts stay English.
    QTest::newRow("a name, not an id") << QJsonValue(QStringLiteral("de")) << english << englishCosting;
}

// Windows Installer announces its actions in the machine's UI language.
void TestMsiEngine::actionsAnnouncedInTheMachineLanguage()
{
    QFETCH(QJsonValue, uiLanguage);
    QFETCH(QString, copying);
    QFETCH(QString, computing);

    TestMachine machine;
    // For the undefined row no fact is set, so the machine's facts give no uiLanguage at all.
    if (!uiLanguage.isUndefined())
        machine.setFacts({{QStringLiteral("uiLanguage"), uiLanguage}});
    MsiMessageRecorder recorder;
    recorder.registerFor(AllMessages);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));

    QHash<QString, QString> descriptions;
    // The map is keyed by action name, so an action announced twice keeps the description of its
    // last announcement.
    for (const MsiMessage &message : recorder.ofKind(INSTALLMESSAGE_ACTIONSTART))
        descriptions.insert(message.field(1), message.field(2));
    QCOMPARE(descriptions.value(QStringLiteral("InstallFiles")), copying);
    QCOMPARE(descriptions.value(QStringLiteral("CostFinalize")), computing);
    // An action without a description stays without one.
    QVERIFY(descriptions.contains(QStringLiteral("InstallFinalize")));
    // QHash::value returns a null QString for a missing key, so the contains check just above is
    // what shows the action was announced at all.
    QCOMPARE(descriptions.value(QStringLiteral("InstallFinalize")), QString());
}

void TestMsiEngine::filterSelectsMessages()
{
    TestMachine machine;
    MsiMessageRecorder recorder;
    // Filtering by log-mode bits delivers only those two kinds, with TERMINATE as the last
    // message.
    recorder.registerFor(INSTALLLOGMODE_ACTIONSTART | INSTALLLOGMODE_TERMINATE);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));
    QVERIFY(!recorder.messages.isEmpty());
    for (const MsiMessage &message : recorder.messages)
        QVERIFY(message.kind() == INSTALLMESSAGE_ACTIONSTART || message.kind() == INSTALLMESSAGE_TERMINATE);
    QCOMPARE(recorder.messages.last().kind(), UINT(INSTALLMESSAGE_TERMINATE));

    // The session's filter of the program leaves out action data and sends the rest.
    MsiMessageRecorder session;
    // The handler is process-wide, so registering this recorder takes over from the first one, and
    // only this recorder sees the removal of the product installed above.
    session.registerFor(0x0E007DFF);
    QCOMPARE(MsiFixture::removeProduct(AppCode), UINT(ERROR_SUCCESS));
    QVERIFY(session.ofKind(INSTALLMESSAGE_ACTIONDATA).isEmpty());
    QCOMPARE(session.messages.first().kind(), UINT(INSTALLMESSAGE_INSTALLSTART));
    QVERIFY(!session.ofKind(INSTALLMESSAGE_INFO).isEmpty());
}

void TestMsiEngine::cancelEndsWithUserExit_data()
{
    QTest::addColumn<UINT>("kind");
    // An empty match selects every message of the row's kind.
    QTest::addColumn<QString>("match"); // a field or the formatted text contains it
    QTest::addColumn<UINT>("expected");

    QTest::newRow("install start") << UINT(INSTALLMESSAGE_INSTALLSTART) << QString() << UINT(ERROR_INSTALL_USEREXIT);
    QTest::newRow("action start") << UINT(INSTALLMESSAGE_ACTIONSTART) << QStringLiteral("InstallFiles")
                                  << UINT(ERROR_INSTALL_USEREXIT);
    // Only the PROGRESS messages that carry "2" as a field, such as the increments, trigger the
    // cancel.
    QTest::newRow("progress") << UINT(INSTALLMESSAGE_PROGRESS) << QStringLiteral("2") << UINT(ERROR_INSTALL_USEREXIT);
    // The first INFO message with an action start line, which is INSTALL's own, is answered with
    // Cancel.
    QTest::newRow("before the commit") << UINT(INSTALLMESSAGE_INFO) << QStringLiteral("Action start")
                                       << UINT(ERROR_INSTALL_USEREXIT);
    // Cancelling on INSTALLEND comes after the commit, so the installation stays and reports
    // success.
    QTest::newRow("after the commit") << UINT(INSTALLMESSAGE_INSTALLEND) << QString() << UINT(ERROR_SUCCESS);
}

void TestMsiEngine::cancelEndsWithUserExit()
{
    QFETCH(UINT, kind);
    QFETCH(QString, match);
    QFETCH(UINT, expected);
    TestMachine machine;
    MsiMessageRecorder recorder;
    // Every message that matches is answered with IDCANCEL, not only the first one; all other
    // messages get IDOK.
    recorder.answer = [&](const MsiMessage &message) {
        const bool matches = match.isEmpty() || message.fields.contains(match) || message.formatted.contains(match);
        return message.kind() == kind && matches ? IDCANCEL : IDOK;
    };
    recorder.registerFor(AllMessages);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), expected);
    // The product is installed exactly when the row expects success.
    QCOMPARE(MsiFixture::isInstalled(AppCode), expected == UINT(ERROR_SUCCESS));

    // The installation still ends properly: INSTALL's end line, install end, terminate.
    const QList<MsiMessage> &messages = recorder.messages;
    QVERIFY(messages.size() >= 3);
    // The third message from the end is INSTALL's end line, with return value 2 after a cancel and
    // 1 after a success.
    QCOMPARE(messages.at(messages.size() - 3).formatted.endsWith(
                 expected == UINT(ERROR_SUCCESS) ? QStringLiteral("INSTALL. Return value 1.") : QStringLiteral("INSTALL. Return value 2.")),
             true);
    QCOMPARE(messages.last().kind(), UINT(INSTALLMESSAGE_TERMINATE));
}

void TestMsiEngine::mutexHeldDuringCall()
{
    TestMachine machine;
    // The named mutex does not exist before the installation.
    QVERIFY(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\_MSIExecute") == nullptr);

    DWORD probe = 0;
    bool probed = false;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (message.kind() == INSTALLMESSAGE_ACTIONSTART && message.field(1) == QLatin1String("InstallFiles")) {
            // The probe runs on another thread because a Windows mutex is recursive: the owning
            // thread's own wait would succeed even while the installation holds it.
            std::thread other([&probe] {
                HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\_MSIExecute");
                // A failed open is recorded as WAIT_FAILED, so the compare with WAIT_TIMEOUT fails
                // instead of passing silently.
                probe = mutex ? WaitForSingleObject(mutex, 0) : WAIT_FAILED;
                // If the probe got the mutex, it releases it, so that no thread ends while still
                // owning it.
                if (probe == WAIT_OBJECT_0)
                    ReleaseMutex(mutex);
                if (mutex)
                    CloseHandle(mutex);
            });
            // Joining inside the handler keeps the installation waiting until the probe is done,
            // so the probe sees the mutex as it is in the middle of InstallFiles.
            other.join();
            probed = true;
        }
        return IDOK;
    };
    recorder.registerFor(AllMessages);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));
    QVERIFY(probed);
    // WAIT_TIMEOUT means another thread held the mutex at that moment.
    QCOMPARE(probe, WAIT_TIMEOUT);
    // After the call returns, the mutex no longer exists.
    QVERIFY(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\_MSIExecute") == nullptr);
}

void TestMsiEngine::busyInstallerGives1618()
{
    TestMachine machine;
    // taken signals that the other thread owns the mutex before the installation starts; done
    // keeps that thread holding it until the installation has returned.
    QSemaphore taken;
    QSemaphore done;
    std::thread other([&] {
        // The second argument makes the creating thread the initial owner.
        HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\_MSIExecute");
        taken.release();
        done.acquire();
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    taken.acquire();
    MsiMessageRecorder recorder;
    recorder.registerFor(AllMessages);
    const UINT result = MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi"));
    // Release and join before any QCOMPARE: a failing compare returns from the function, and a
    // std::thread that is still joinable would terminate the process when destroyed.
    done.release();
    other.join();
    QCOMPARE(result, UINT(ERROR_INSTALL_ALREADY_RUNNING));
    // The busy installer is refused before any message is sent.
    QVERIFY(recorder.messages.isEmpty());
    QVERIFY(!MsiFixture::isInstalled(AppCode));

    // Free again: the installation goes through.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));
}

// A mutex folder that cannot be written is the machine folder's fault, not another
// installation's: the call fails (1603) and says why, instead of sending the user waiting.
void TestMsiEngine::unusableMutexFolderIsNoBusyInstaller()
{
    TestMachine machine;
    const QString folder = machine.filePath(QStringLiteral("mutex"));
    // The folder is removed so that the file written next can take its place.
    QDir(folder).removeRecursively();
    // No folder can be made below a file.
    machine.writeFile(QStringLiteral("mutex"), "not a folder");
    // Collects the Qt warnings, which the checks below read through LogCapture::lines.
    LogCapture log;
    MsiMessageRecorder recorder;
    recorder.registerFor(AllMessages);

    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_INSTALL_FAILURE));
    // The installation fails before it sends any message.
    QVERIFY(recorder.messages.isEmpty());
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    const QStringList warnings = LogCapture::lines(QtWarningMsg);
    // The backslash of the mutex name is written as %5C in the lock file's name:
    // Global\_MSIExecute becomes Global%5C_MSIExecute.exists. The reason at the end of the message
    // is the host's error text for a path below a file.
    QVERIFY2(warnings.contains(QStringLiteral("The named mutex \"Global\\_MSIExecute\" cannot be opened: its lock file "
                                              "%1/Global%5C_MSIExecute.exists cannot be created or opened: Not a directory")
                                   .arg(folder)),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    // A second warning names the failed mutex creation and says that the installation cannot
    // start.
    QVERIFY(warnings.contains(QStringLiteral("Windows Installer stand-in: the execution mutex \"Global\\_MSIExecute\" "
                                             "cannot be created (error 5); the installation cannot start")));
}

void TestMsiEngine::scriptedResults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<UINT>("expected");
    QTest::addColumn<bool>("installed");
    // The second-to-last INFO line, just before INSTALL's end line, should end with this text. An
    // empty value means no message is sent at all.
    QTest::addColumn<QString>("lastActionEnd"); // the end line before INSTALL's, or empty

    const QString file = QStringLiteral("engine-app-1.0.msi");
    // A failure scripted under the package file name stops the run at InstallFiles with return
    // value 3.
    QTest::newRow("failure by file name") << file << QJsonObject{{QStringLiteral("result"), 1603}}
                                          << UINT(ERROR_INSTALL_FAILURE) << false << QStringLiteral("InstallFiles. Return value 3.");
    // The same failure scripted under the lower-case product code matches as well.
    QTest::newRow("failure by product code") << AppCode.toLower() << QJsonObject{{QStringLiteral("result"), 1603}}
                                             << UINT(ERROR_INSTALL_FAILURE) << false << QStringLiteral("InstallFiles. Return value 3.");
    // 1602 ends InstallFiles with return value 2 instead of 3.
    QTest::newRow("user exit") << file << QJsonObject{{QStringLiteral("result"), 1602}} << UINT(ERROR_INSTALL_USEREXIT)
                               << false << QStringLiteral("InstallFiles. Return value 2.");
    // The restart results leave the product installed, and every action up to InstallFinalize
    // succeeds.
    QTest::newRow("restart required") << file << QJsonObject{{QStringLiteral("result"), 3010}}
                                      << UINT(ERROR_SUCCESS_REBOOT_REQUIRED) << true << QStringLiteral("InstallFinalize. Return value 1.");
    QTest::newRow("restart initiated") << file << QJsonObject{{QStringLiteral("result"), 1641}}
                                       << UINT(ERROR_SUCCESS_REBOOT_INITIATED) << true << QStringLiteral("InstallFinalize. Return value 1.");
    // A scripted 1618 refuses the run before any message, just as a held mutex does.
    QTest::newRow("already running") << file << QJsonObject{{QStringLiteral("result"), 1618}}
                                     << UINT(ERROR_INSTALL_ALREADY_RUNNING) << false << QString();
    // The operations list limits the fault to removals, so the installation succeeds.
    QTest::newRow("other operation only")
        << file << QJsonObject{{QStringLiteral("result"), 1603}, {QStringLiteral("operations"), QJsonArray{QStringLiteral("remove")}}}
        << UINT(ERROR_SUCCESS) << true << QStringLiteral("InstallFinalize. Return value 1.");
    // A fault scripted for another package does not touch this installation.
    QTest::newRow("another package") << QStringLiteral("engine-other.msi") << QJsonObject{{QStringLiteral("result"), 1603}}
                                     << UINT(ERROR_SUCCESS) << true << QStringLiteral("InstallFinalize. Return value 1.");
}

void TestMsiEngine::scriptedResults()
{
    QFETCH(QString, key);
    QFETCH(QJsonObject, entry);
    QFETCH(UINT, expected);
    QFETCH(bool, installed);
    QFETCH(QString, lastActionEnd);
    TestMachine machine;
    // The facts must be set before the installation for the fault to apply to it.
    machine.setFacts(faults(key, entry));
    MsiMessageRecorder recorder;
    recorder.registerFor(AllMessages);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), expected);
    QCOMPARE(MsiFixture::isInstalled(AppCode), installed);
    // The Uninstall entry exists exactly when the product is registered.
    QCOMPARE(uninstallValue(AppCode, QStringLiteral("DisplayName")) != QLatin1String("<missing>"), installed);

    const QStringList lines = recorder.infoLines();
    if (lastActionEnd.isEmpty()) {
        // With no end line expected, the recorder must have received nothing at all.
        QVERIFY(recorder.messages.isEmpty());
    } else {
        QVERIFY(lines.size() >= 2);
        QVERIFY2(lines.at(lines.size() - 2).endsWith(lastActionEnd), qPrintable(lines.at(lines.size() - 2)));
    }
    // The journal records exactly one initiated restart for 1641, and none for any other result.
    const bool restartJournaled =
        Platform::Journal::entries().filter(QStringLiteral("Windows Installer initiated a restart")).size() == 1;
    QCOMPARE(restartJournaled, expected == UINT(ERROR_SUCCESS_REBOOT_INITIATED));
}

void TestMsiEngine::scriptedQuestions_data()
{
    QTest::addColumn<QJsonObject>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<UINT>("expected");
    QTest::addColumn<int>("timesAsked");

    const QJsonObject retryCancel{{QStringLiteral("type"), QStringLiteral("error")},
                                  {QStringLiteral("text"), QStringLiteral("Error writing to file [1].")},
                                  {QStringLiteral("buttons"), QStringLiteral("retryCancel")},
                                  {QStringLiteral("icon"), QStringLiteral("error")},
                                  {QStringLiteral("repeat"), 1}};
    const QJsonObject abortRetryIgnore{{QStringLiteral("type"), QStringLiteral("error")},
                                       {QStringLiteral("text"), QStringLiteral("A file cannot be read.")},
                                       {QStringLiteral("buttons"), QStringLiteral("abortRetryIgnore")}};
    const QJsonObject okCancelDefaultCancel{{QStringLiteral("type"), QStringLiteral("warning")},
                                            {QStringLiteral("text"), QStringLiteral("Continue?")},
                                            {QStringLiteral("buttons"), QStringLiteral("okCancel")},
                                            {QStringLiteral("defaultButton"), 2}};
    const QJsonArray processes{QJsonObject{{QStringLiteral("id"), 4711}, {QStringLiteral("name"), QStringLiteral("viewer.exe")},
                                           {QStringLiteral("title"), QStringLiteral("Lesson Viewer")}}};
    const QJsonObject filesInUse{{QStringLiteral("type"), QStringLiteral("filesInUse")}, {QStringLiteral("processes"), processes}};
    const QJsonObject rmFilesInUse{{QStringLiteral("type"), QStringLiteral("rmFilesInUse")}, {QStringLiteral("processes"), processes}};

    QTest::newRow("error cancelled") << retryCancel << IDCANCEL << UINT(ERROR_INSTALL_USEREXIT) << 1;
    QTest::newRow("error retried until it clears") << retryCancel << IDRETRY << UINT(ERROR_SUCCESS) << 2;
    QTest::newRow("error aborted") << abortRetryIgnore << IDABORT << UINT(ERROR_INSTALL_FAILURE) << 1;
    QTest::newRow("error ignored") << abortRetryIgnore << IDIGNORE << UINT(ERROR_SUCCESS) << 1;
    // An answer of 0 leaves the choice to the default button, and the row expects the user exit
    // that Cancel gives.
    QTest::newRow("no decision takes the default") << okCancelDefaultCancel << 0 << UINT(ERROR_INSTALL_USEREXIT) << 1;
    // Ignoring files that are in use still installs, but the result asks for a restart.
    QTest::newRow("files in use ignored") << filesInUse << IDIGNORE << UINT(ERROR_SUCCESS_REBOOT_REQUIRED) << 1;
    QTest::newRow("files in use cancelled") << filesInUse << IDCANCEL << UINT(ERROR_INSTALL_USEREXIT) << 1;
    // A retry on files in use is asked only once, because no repeat is scripted.
    QTest::newRow("files in use retried") << filesInUse << IDRETRY << UINT(ERROR_SUCCESS) << 1;
    // With IDOK the Restart Manager closes the applications, and the journal check below requires
    // a shutdown entry.
    QTest::newRow("applications closed") << rmFilesInUse << IDOK << UINT(ERROR_SUCCESS) << 1;
    // Leaving the applications running installs but asks for a restart.
    QTest::newRow("applications left running") << rmFilesInUse << IDIGNORE << UINT(ERROR_SUCCESS_REBOOT_REQUIRED) << 1;
    QTest::newRow("restart manager cancelled") << rmFilesInUse << IDCANCEL << UINT(ERROR_INSTALL_USEREXIT) << 1;
}

void TestMsiEngine::scriptedQuestions()
{
    QFETCH(QJsonObject, question);
    QFETCH(int, answer);
    QFETCH(UINT, expected);
    QFETCH(int, timesAsked);
    TestMachine machine;
    // The question is scripted under the product code, so it applies to this package's
    // installation.
    machine.setFacts(faults(AppCode, QJsonObject{{QStringLiteral("questions"), QJsonArray{question}}}));

    const QList<UINT> questionKinds{INSTALLMESSAGE_ERROR, INSTALLMESSAGE_WARNING, INSTALLMESSAGE_FILESINUSE,
                                    INSTALLMESSAGE_RMFILESINUSE};
    MsiMessageRecorder recorder;
    // Only the four question kinds get the row's answer; every other message gets IDOK, so no
    // other cancel can interfere.
    recorder.answer = [&](const MsiMessage &message) { return questionKinds.contains(message.kind()) ? answer : IDOK; };
    recorder.registerFor(AllMessages);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), expected);
    // The product stays installed on success and on a success that needs a restart.
    QCOMPARE(MsiFixture::isInstalled(AppCode), expected == UINT(ERROR_SUCCESS) || expected == UINT(ERROR_SUCCESS_REBOOT_REQUIRED));

    QList<MsiMessage> asked;
    for (const MsiMessage &message : recorder.messages) {
        if (questionKinds.contains(message.kind()))
            asked.append(message);
    }
    QCOMPARE(asked.size(), timesAsked);
    if (question.value(QStringLiteral("buttons")) == QLatin1String("retryCancel")) {
        // The message type combines the message kind with the button and icon flags of the script.
        QCOMPARE(asked.first().type, UINT(INSTALLMESSAGE_ERROR | MB_RETRYCANCEL | MB_ICONERROR));
        // The [1] placeholder of the scripted text comes through unformatted.
        QCOMPARE(asked.first().formatted, QStringLiteral("Error writing to file [1]."));
    }
    // A Restart Manager shutdown is journaled only when an rmFilesInUse question is answered with
    // IDOK.
    const bool closed = !Platform::Journal::entries().filter(QStringLiteral("Restart Manager shutdown")).isEmpty();
    QCOMPARE(closed, question.value(QStringLiteral("type")) == QLatin1String("rmFilesInUse") && answer == IDOK);
}

void TestMsiEngine::filesInUseRecords()
{
    TestMachine machine;
    // The second process has no window title, which shows what fills that place in the records.
    const QJsonArray processes{
        QJsonObject{{QStringLiteral("id"), 4711}, {QStringLiteral("name"), QStringLiteral("viewer.exe")},
                    {QStringLiteral("title"), QStringLiteral("Lesson Viewer")}},
        QJsonObject{{QStringLiteral("id"), 815}, {QStringLiteral("name"), QStringLiteral("board.exe")}}};
    machine.setFacts(faults(QStringLiteral("engine-app-1.0.msi"),
                            QJsonObject{{QStringLiteral("questions"),
                                         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("filesInUse")},
                                                                {QStringLiteral("processes"), processes}},
                                                    QJsonObject{{QStringLiteral("type"), QStringLiteral("rmFilesInUse")},
                                                                {QStringLiteral("processes"), processes}}}}}));
    MsiMessageRecorder recorder;
    // Retrying files in use lets the installation go on, and IDOK to the Restart Manager question
    // leads to the journaled shutdown and restart.
    recorder.answer = [](const MsiMessage &message) {
        return message.kind() == INSTALLMESSAGE_FILESINUSE ? IDRETRY : IDOK;
    };
    recorder.registerFor(AllMessages);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));

    // Files in use: process name and window title; the Restart Manager: id and name.
    const QList<MsiMessage> filesInUse = recorder.ofKind(INSTALLMESSAGE_FILESINUSE);
    QCOMPARE(filesInUse.size(), 1);
    // Files in use come as pairs of process name and window title. A process without a title
    // repeats its name, so board.exe appears twice.
    QCOMPARE(filesInUse.first().fields.mid(1),
             (QStringList{QStringLiteral("viewer.exe"), QStringLiteral("Lesson Viewer"), QStringLiteral("board.exe"),
                          QStringLiteral("board.exe")}));
    const QList<MsiMessage> rmFilesInUse = recorder.ofKind(INSTALLMESSAGE_RMFILESINUSE);
    QCOMPARE(rmFilesInUse.size(), 1);
    // Restart Manager records come as pairs of process id and title, with the name used when there
    // is no title: 4711 with Lesson Viewer, 815 with board.exe.
    QCOMPARE(rmFilesInUse.first().fields.mid(1),
             (QStringList{QStringLiteral("4711"), QStringLiteral("Lesson Viewer"), QStringLiteral("815"),
                          QStringLiteral("board.exe")}));
    // Both are asked while the installation is validated.
    int validate = -1;
    // Looks for the first InstallValidate ACTIONSTART. The message after it is that action's start
    // line, and the two questions follow directly.
    for (int i = 0; i < recorder.messages.size(); ++i) {
        if (recorder.messages.at(i).kind() == INSTALLMESSAGE_ACTIONSTART && validate < 0
            && recorder.messages.at(i).field(1) == QLatin1String("InstallValidate"))
            validate = i;
    }
    QVERIFY(validate >= 0);
    QCOMPARE(recorder.messages.at(validate + 2).kind(), UINT(INSTALLMESSAGE_FILESINUSE));
    QCOMPARE(recorder.messages.at(validate + 3).kind(), UINT(INSTALLMESSAGE_RMFILESINUSE));

    const QStringList journal = Platform::Journal::entries();
    // Both journal entries list the processes as name (id) in script order, each entry exactly
    // once.
    QCOMPARE(journal.filter(QStringLiteral("Restart Manager shutdown by Windows Installer: viewer.exe (4711), board.exe (815)")).size(), 1);
    QCOMPARE(journal.filter(QStringLiteral("Restart Manager restart by Windows Installer: viewer.exe (4711), board.exe (815)")).size(), 1);
}

void TestMsiEngine::scriptedDelay()
{
    TestMachine machine;
    // The delay is limited to removals, so the installation before the timer starts is not slowed
    // down.
    machine.setFacts(faults(AppCode, QJsonObject{{QStringLiteral("delayMs"), 600}, {QStringLiteral("operations"), QJsonArray{QStringLiteral("remove")}}}));
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_SUCCESS));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(MsiFixture::removeProduct(AppCode), UINT(ERROR_SUCCESS));
    // The check allows 50 ms less than the scripted 600 ms. The elapsed time is printed when it
    // fails.
    QVERIFY2(timer.elapsed() >= 550, qPrintable(QString::number(timer.elapsed())));
}

void TestMsiEngine::machineWithoutAdministrator()
{
    TestMachine machine;
    machine.setFacts(QJsonObject{{QStringLiteral("administrator"), false}});
    // Without an administrator, the installation fails with ERROR_INSTALL_FAILURE.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("engine-app-1.0.msi")), UINT(ERROR_INSTALL_FAILURE));
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    // No product file is left in the database.
    QVERIFY(QDir(machine.filePath(QStringLiteral("installer/products"))).isEmpty());
    // The folders the failed installation made are gone again, the standard folder it
    // made for them included.
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(QStringLiteral("C:\\Program Files (x86)\\Engine Maker"))));
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(QStringLiteral("C:\\Program Files (x86)"))));
}

// Runs the test slots under a QCoreApplication, without a GUI application, and calls cleanup after
// each test function.
QTEST_GUILESS_MAIN(TestMsiEngine)
#include "tst_msiengine.moc"
