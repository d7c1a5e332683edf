// The Windows Installer engine stand-in laying real packages built by wixl: files from the
// embedded cabinet into the folders of the Directory table (compared with what msiextract
// takes out of the same package), registry values in both views, shortcut records,
// removal of exactly what was laid, major upgrades, rollback of failed and cancelled
// calls, an invalid folder, and files held by a running process.
#include "platform/machinefolder.h"
#include "platform/msi.h"
#include "platform/winreg.h"
#include "tests/support/installerfaults.h"
#include "tests/support/machinesnapshot.h"
#include "tests/support/msifixture.h"
#include "tests/support/msimessagerecorder.h"
#include "tests/support/registrytext.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/widetext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Product code of the 1.0 package, which 2.0 replaces in a major upgrade; the tests look it up in
// the product records and pass it to removeProduct.
const QString AppCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000301}");
// Product code the 2.0 package registers; after a successful upgrade it is installed and AppCode
// is not.
const QString AppNextCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000302}");
// Product code of the second package, which also lays SharedFile, so removing the app alone must
// leave that file in place.
const QString ToolCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000311}");
// Ends with a backslash, so callers append file names directly, for example AppFolder + "app.exe".
const QString AppFolder = QStringLiteral("C:\\Program Files (x86)\\Layout Maker\\Layout App\\");
// Lies in a sibling of AppFolder. It is the file both packages lay and the place where one failure
// row puts a folder instead.
const QString SharedFile = QStringLiteral("C:\\Program Files (x86)\\Layout Maker\\Shared\\shared.dat");
const QString AppKey = QStringLiteral("Software\\Layout Maker\\Layout App");

// Drive C: and the registry hives, with file modes.
MachineSnapshot::State machineState()
{
    // Every test takes this state with the same two parts and the same Modes option before and
    // after, so MachineSnapshot::differences compares like with like and reports each added,
    // removed or altered entry as a changed line.
    return MachineSnapshot::machine({QStringLiteral("drive"), QStringLiteral("registry")}, MachineSnapshot::Modes);
}

// Reads the product record the engine keeps for a product code. A missing file or unparsable JSON
// gives an empty object, so the chained value().toObject().toArray() calls yield empty arrays and
// the comparisons fail instead of crashing.
QJsonObject productFile(const QString &code)
{
    QFile file(Platform::MachineFolder::filePath(QStringLiteral("installer/products/") + code + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// Each private slot is run by QtTest on a fresh TestMachine built at its start, and cleanup runs
// after every one of them.
class TestMsiLayout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void laysWhatMsiextractFinds();
    void writesValuesAndShortcut();
    // QtTest pairs each slot with the _data slot of the same name and runs it once per row added
    // there, with QFETCH reading that row's columns.
    void uninstallRemovesExactlyWhatWasLaid_data();
    void uninstallRemovesExactlyWhatWasLaid();
    void sharedFileStaysWhileAnotherProductHoldsIt();
    void majorUpgradeReplacesTheOldItems();
    void failureLeavesTheMachineAsBefore_data();
    void failureLeavesTheMachineAsBefore();
    void invalidFolderFails();
    void progressFollowsTheBytes();
    void runningProgramIsReportedAsFileInUse_data();
    void runningProgramIsReportedAsFileInUse();
};

void TestMsiLayout::cleanup()
{
    // A null handler clears whatever external UI record handler a recorder registered, so no
    // handler from one test function is still set when the next begins.
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
}

// The installed tree must match, file by file and byte by byte, what an independent tool extracts
// from the same package, and the product record must list the same items.
void TestMsiLayout::laysWhatMsiextractFinds()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));

    QTemporaryDir extracted;
    QVERIFY(extracted.isValid());
    QProcess msiextract;
    // With -C, msiextract writes the package's files beneath the temporary directory, laid out by
    // the package's folders. The test fails if the tool does not finish within 30 seconds or exits
    // with a nonzero code.
    msiextract.start(QStringLiteral("msiextract"),
                     {QStringLiteral("-C"), extracted.path(), fixture(QStringLiteral("layout-app-1.0.msi"))});
    QVERIFY(msiextract.waitForFinished(30000));
    QCOMPARE(msiextract.exitCode(), 0);

    // msiextract puts ProgramFilesFolder at "Program Files"; a 32-bit package goes to
    // "Program Files (x86)" on this 64-bit machine.
    const QString extractedRoot = extracted.path() + QStringLiteral("/Program Files");
    QDirIterator it(extractedRoot, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(extractedRoot).relativeFilePath(path);
        // Maps each extracted file to where the engine should have laid it. For example, "Layout
        // Maker/Layout App/app.exe" under the extracted root is looked for under the x86 Program
        // Files folder of the test machine.
        const QString laid = TestMachine::localPath(QStringLiteral("C:\\Program Files (x86)\\")) + relative;
        QVERIFY2(QFileInfo(laid).isFile(), qPrintable(relative));
        QCOMPARE(fileContents(laid), fileContents(path));
        ++count;
    }
    // Pins the number of extracted files. An empty extraction would otherwise pass the loop
    // without checking anything, and four also matches the file list in the product record.
    QCOMPARE(count, 4);
    // Confirms that the two nested folder levels from the Directory table were actually created
    // with their spaces intact.
    QVERIFY(QFileInfo(TestMachine::localPath(AppFolder + QStringLiteral("Data\\Deeply Nested Lesson Folder\\lesson data.txt"))).isFile());
    // The program can run here; the data cannot.
    QVERIFY(QFileInfo(TestMachine::localPath(AppFolder + QStringLiteral("app.exe"))).isExecutable());
    QVERIFY(!QFileInfo(TestMachine::localPath(AppFolder + QStringLiteral("A read-me file with a rather long name for a lesson.txt"))).isExecutable());

    // The product record keeps what was laid.
    const QJsonObject laid = productFile(AppCode).value(QStringLiteral("laid")).toObject();
    QCOMPARE(laid.value(QStringLiteral("files")).toArray().size(), 4);
    // The shared file counts among the app's own laid files, which lets the shared-file test check
    // that it is kept only because of the other product.
    QVERIFY(laid.value(QStringLiteral("files")).toArray().contains(SharedFile));
    QCOMPARE(laid.value(QStringLiteral("shortcuts")).toArray(), QJsonArray{AppFolder + QStringLiteral("Layout App.lnk")});
}

void TestMsiLayout::writesValuesAndShortcut()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));

    // The 32-bit component's values in the 32-bit view, the 64-bit one's in the 64-bit view.
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, AppKey, QStringLiteral("InstallPath"), KEY_WOW64_32KEY), AppFolder);
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, AppKey, QStringLiteral("Version"), KEY_WOW64_32KEY), QStringLiteral("1.0.0"));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, AppKey, QStringLiteral("InstallPath"), KEY_WOW64_64KEY), QStringLiteral("<missing>"));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, AppKey, QStringLiteral("DataFolder"), KEY_WOW64_64KEY),
             AppFolder + QStringLiteral("Data\\Deeply Nested Lesson Folder\\"));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, AppKey, QStringLiteral("Lessons"), KEY_WOW64_64KEY), QStringLiteral("12"));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, AppKey, QStringLiteral("Lessons"), KEY_WOW64_32KEY), QStringLiteral("<missing>"));
    QCOMPARE(registryValueText(HKEY_CURRENT_USER, AppKey, QStringLiteral("Program"), KEY_WOW64_32KEY),
             AppFolder + QStringLiteral("app.exe"));

    // The shortcut is a text file with CRLF line ends. Because AppFolder ends in a backslash, the
    // same %1 serves as the directory and as the prefix of the target, giving "...\\Layout
    // App\\app.exe".
    QCOMPARE(QString::fromUtf8(fileContents(TestMachine::localPath(AppFolder + QStringLiteral("Layout App.lnk")))),
             QStringLiteral("[Shortcut]\r\nTarget=%1app.exe\r\nArguments=/lesson 1\r\nWorkingDirectory=%1\r\n").arg(AppFolder));
}

void TestMsiLayout::uninstallRemovesExactlyWhatWasLaid_data()
{
    QTest::addColumn<QString>("userFile"); // a file the user adds after the installation

    // An empty userFile means the machine must return exactly to its earlier state after removal.
    QTest::newRow("nothing added") << QString();
    QTest::newRow("a file in a nested folder") << QStringLiteral("Data\\Deeply Nested Lesson Folder\\my notes.txt");
    QTest::newRow("a file in the product folder") << QStringLiteral("my lesson.txt");
}

void TestMsiLayout::uninstallRemovesExactlyWhatWasLaid()
{
    QFETCH(QString, userFile);
    TestMachine machine;
    // Preparation happens before the first snapshot, so whatever it writes is present in both
    // states and is not counted as a change.
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Layout Test Start")));
    const QMap<QString, QByteArray> before = machineState();

    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    // writeFile takes a path relative to the machine, so the part of the local path after
    // "/drive/" is joined to "drive/". For example, ".../drive/Program Files (x86)/Layout
    // Maker/Layout App/my lesson.txt" becomes "drive/Program Files (x86)/Layout Maker/Layout
    // App/my lesson.txt".
    if (!userFile.isEmpty())
        machine.writeFile(QStringLiteral("drive/") + TestMachine::localPath(AppFolder + userFile).section(QStringLiteral("/drive/"), 1), "mine");
    QCOMPARE(MsiFixture::removeProduct(AppCode), UINT(ERROR_SUCCESS));
    QVERIFY(!MsiFixture::isInstalled(AppCode));

    QStringList changed = MachineSnapshot::differences(before, machineState(), MachineSnapshot::ChangedLines);
    // With nothing added, any changed line is something the removal left behind or removed that it
    // did not lay.
    if (userFile.isEmpty()) {
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
        return;
    }
    // The user's file stays, with the folders that hold it; nothing else of the product.
    QCOMPARE(fileContents(TestMachine::localPath(AppFolder + userFile)), QByteArray("mine"));
    // The expected lines are every folder from Layout Maker down to the user's file, plus the file
    // itself. For "my lesson.txt" that is three entries, and for the nested row five. The Shared
    // folder is not among them, so it must be gone.
    QStringList expected;
    QString path = QStringLiteral("drive/Program Files (x86)/Layout Maker");
    expected << QStringLiteral("new: ") + path;
    path += QStringLiteral("/Layout App");
    expected << QStringLiteral("new: ") + path;
    for (const QString &part : userFile.split(QLatin1Char('\\'))) {
        path += QLatin1Char('/') + part;
        expected << QStringLiteral("new: ") + path;
    }
    // Both lists are sorted, so the comparison does not depend on the order in which differences
    // reports entries.
    expected.sort();
    changed.sort();
    QCOMPARE(changed, expected);
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(AppFolder + QStringLiteral("app.exe"))));
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(SharedFile)));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, AppKey, QStringLiteral("InstallPath"), KEY_WOW64_32KEY), QStringLiteral("<missing>"));
}

void TestMsiLayout::sharedFileStaysWhileAnotherProductHoldsIt()
{
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Layout Test Start")));
    const QMap<QString, QByteArray> before = machineState();
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-tool-1.0.msi")), UINT(ERROR_SUCCESS));

    // With the tool still installed, removing the app keeps the shared file. The app folder
    // disappears entirely because nothing else remains in it.
    QCOMPARE(MsiFixture::removeProduct(AppCode), UINT(ERROR_SUCCESS));
    QVERIFY(QFileInfo(TestMachine::localPath(SharedFile)).isFile());
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(AppFolder)));
    QVERIFY(QFileInfo(TestMachine::localPath(QStringLiteral("C:\\Program Files (x86)\\Layout Maker\\Layout Tool\\app.exe"))).isFile());

    // Once the last holder is removed, the shared file and every folder go, leaving the machine as
    // it was before both installs.
    QCOMPARE(MsiFixture::removeProduct(ToolCode), UINT(ERROR_SUCCESS));
    const QStringList changed = MachineSnapshot::differences(before, machineState(), MachineSnapshot::ChangedLines);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiLayout::majorUpgradeReplacesTheOldItems()
{
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Layout Test Start")));
    const QMap<QString, QByteArray> before = machineState();
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    // Installing 2.0 over 1.0 takes the upgrade path: the old product code is unregistered and the
    // new one is registered with the new file and value contents.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-2.0.msi")), UINT(ERROR_SUCCESS));

    QVERIFY(!MsiFixture::isInstalled(AppCode));
    QVERIFY(MsiFixture::isInstalled(AppNextCode));
    QCOMPARE(fileContents(TestMachine::localPath(AppFolder + QStringLiteral("app.exe"))),
             fileContents(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/v2/app.exe")));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, AppKey, QStringLiteral("Version"), KEY_WOW64_32KEY), QStringLiteral("2.0.0"));
    QCOMPARE(productFile(AppNextCode).value(QStringLiteral("laid")).toObject().value(QStringLiteral("files")).toArray().size(), 4);

    // Removing only the new product returns the machine to its first state, which proves the
    // upgrade left nothing of 1.0 behind.
    QCOMPARE(MsiFixture::removeProduct(AppNextCode), UINT(ERROR_SUCCESS));
    const QStringList changed = MachineSnapshot::differences(before, machineState(), MachineSnapshot::ChangedLines);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiLayout::failureLeavesTheMachineAsBefore_data()
{
    QTest::addColumn<bool>("earlierVersion");   // 1.0 installed before the call
    QTest::addColumn<QString>("package");
    QTest::addColumn<int>("scriptedResult");    // 0: none
    QTest::addColumn<QString>("cancelAt");      // the action whose start the handler cancels
    QTest::addColumn<bool>("damageCabinet");
    QTest::addColumn<bool>("folderAtFilePlace"); // a write that fails half-way through the files
    QTest::addColumn<bool>("existingValues");   // the product's key holds values before
    QTest::addColumn<UINT>("expected");

    const QString app = QStringLiteral("layout-app-1.0.msi");
    const QString next = QStringLiteral("layout-app-2.0.msi");
    const UINT failed = ERROR_INSTALL_FAILURE;
    const UINT cancelled = ERROR_INSTALL_USEREXIT;
    // Each row sets up one way for the install call to end early. The expected result separates
    // failure from cancellation, and every row must leave no changed line.
    QTest::newRow("scripted failure after the files") << false << app << 1603 << QString() << false << false << false << failed;
    // The product's key already holds a Version the package overwrites and a value it knows
    // nothing of, so rollback has to restore both rather than delete the key.
    QTest::newRow("cancel after the values") << false << app << 0 << QStringLiteral("RegisterProduct") << false << false << true << cancelled;
    QTest::newRow("cancel while laying files") << false << app << 0 << QStringLiteral("CreateShortcuts") << false << false << false << cancelled;
    QTest::newRow("damaged cabinet") << false << app << 0 << QString() << true << false << false << failed;
    QTest::newRow("file cannot be written") << false << app << 0 << QString() << false << true << true << failed;
    // With 1.0 installed first, a failed or cancelled upgrade must leave 1.0 registered, as
    // checked after the call.
    QTest::newRow("upgrade fails after removing the old") << true << next << 1603 << QString() << false << false << false << failed;
    QTest::newRow("upgrade cancelled after its values") << true << next << 0 << QStringLiteral("PublishProduct") << false << false << false << cancelled;
}

void TestMsiLayout::failureLeavesTheMachineAsBefore()
{
    QFETCH(bool, earlierVersion);
    QFETCH(QString, package);
    QFETCH(int, scriptedResult);
    QFETCH(QString, cancelAt);
    QFETCH(bool, damageCabinet);
    QFETCH(bool, folderAtFilePlace);
    QFETCH(bool, existingValues);
    QFETCH(UINT, expected);

    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Layout Test Start")));
    if (earlierVersion)
        QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    // A directory at the shared file's path makes the write of that one file fail after others may
    // already have been laid.
    if (folderAtFilePlace)
        QVERIFY(QDir().mkpath(TestMachine::localPath(SharedFile)));
    // These values are written before the snapshot, so they belong to the state the failed call
    // must restore.
    if (existingValues) {
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(AppKey).c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
                                 nullptr, &key, nullptr),
                 LONG(ERROR_SUCCESS));
        const QString old = QStringLiteral("0.9.0");
        // The byte count includes the terminating null: ("0.9.0" has 5 characters + 1) * 2 = 12
        // bytes.
        RegSetValueExW(key, u"Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(old.utf16()), DWORD((old.size() + 1) * 2));
        const DWORD mine = 7;
        RegSetValueExW(key, u"Mine", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&mine), sizeof mine);
        RegCloseKey(key);
    }
    // Both the damage below and the install call use the staged path, not the fixture path.
    const QString staged = MsiFixture::stage(package);
    if (damageCabinet) {
        QFile file(TestMachine::localPath(staged));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Locates the embedded cabinet by its signature. The check requires it to lie past the
        // start of the package file.
        const int cabinet = bytes.indexOf("MSCF");
        QVERIFY(cabinet > 0);
        // Flips up to 1000 bytes, from 400 to 1399 past the signature, without reading beyond the
        // end of the file. With the signature at offset 5000, bytes 5400 to 6399 change, and each
        // one differs from before because the mask is nonzero.
        for (int i = cabinet + 400; i < cabinet + 1400 && i < bytes.size(); ++i)
            bytes[i] = char(bytes.at(i) ^ 0x5A);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
    }
    // Only rows with a nonzero scriptedResult script an ending for the package.
    if (scriptedResult != 0)
        machine.setFacts(InstallerFaults::fact(package, InstallerFaults::ending(scriptedResult)));

    MsiMessageRecorder recorder;
    // Returns IDCANCEL only for the start message of the row's named action and IDOK for
    // everything else, so the call runs normally up to that action.
    recorder.answer = [&cancelAt](const MsiMessage &message) {
        return message.kind() == INSTALLMESSAGE_ACTIONSTART && message.fields.value(1) == cancelAt ? IDCANCEL : IDOK;
    };
    // The all-ones mask lets every message kind reach the recorder.
    recorder.registerFor(0xFFFFFFFFu);
    // Taken after all the setup (earlier version, folder, values, staging, damage), so the
    // comparison judges only what the install call itself changed.
    const QMap<QString, QByteArray> before = machineState();
    QCOMPARE(MsiInstallProductW(wide(staged).c_str(), u""), expected);

    const QStringList changed = MachineSnapshot::differences(before, machineState(), MachineSnapshot::ChangedLines);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    // A failed upgrade must bring the earlier product back, while a failed fresh install must
    // leave the app unregistered.
    QCOMPARE(MsiFixture::isInstalled(AppCode), earlierVersion);
    QVERIFY(!MsiFixture::isInstalled(AppNextCode));
}

void TestMsiLayout::invalidFolderFails()
{
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Layout Test Start")));
    const QMap<QString, QByteArray> before = machineState();
    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    // The pipe character makes the requested folder invalid. The call must fail with a single
    // error record and change nothing.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi"), QStringLiteral("INSTALLDIR=\"C:\\Sch|ule\"")),
             UINT(ERROR_INSTALL_FAILURE));
    const QList<MsiMessage> errors = recorder.ofKind(INSTALLMESSAGE_ERROR);
    QCOMPARE(errors.size(), 1);
    // On failure, the message prints all fields of the error record joined with '|'.
    QVERIFY2(errors.first().fields.value(0).contains(QLatin1String("1324")), qPrintable(errors.first().fields.join('|')));
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    const QStringList changed = MachineSnapshot::differences(before, machineState(), MachineSnapshot::ChangedLines);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiLayout::progressFollowsTheBytes()
{
    TestMachine machine;
    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));

    // Starts at -1 so that a run with no reset progress message fails the final comparison, since
    // reported is never negative.
    qint64 total = -1;
    qint64 reported = 0;
    qint64 inInstallFiles = 0;
    QString action;
    // Messages are read in arrival order, and each progress message is credited to the action
    // started most recently.
    for (const MsiMessage &message : qAsConst(recorder.messages)) {
        if (message.kind() == INSTALLMESSAGE_ACTIONSTART)
            action = message.fields.value(1);
        if (message.kind() != INSTALLMESSAGE_PROGRESS)
            continue;
        // In a progress record, field 1 gives its type: "0" resets and carries the total in field
        // 2, while "2" reports an increment in field 2. A later reset replaces the total.
        if (message.fields.value(1) == QLatin1String("0")) {
            total = message.fields.value(2).toLongLong();
        } else if (message.fields.value(1) == QLatin1String("2")) {
            reported += message.fields.value(2).toLongLong();
            if (action == QLatin1String("InstallFiles"))
                inInstallFiles += message.fields.value(2).toLongLong();
        }
    }
    // Sums the sizes of the four source files. The increments sent during InstallFiles must add up
    // to exactly that, one tick per byte laid.
    const qint64 bytes = QFileInfo(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/v1/app.exe")).size()
                         + QFileInfo(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/readme.txt")).size()
                         + QFileInfo(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/data.txt")).size()
                         + QFileInfo(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/shared.dat")).size();
    QCOMPARE(inInstallFiles, bytes);
    // Increments from every action together must reach the announced total, no more and no less.
    QCOMPARE(reported, total);
}

void TestMsiLayout::runningProgramIsReportedAsFileInUse_data()
{
    QTest::addColumn<bool>("restartManager"); // the handler takes the Restart Manager message
    QTest::addColumn<int>("answer");
    QTest::addColumn<UINT>("expected");

    QTest::newRow("restart manager, cancel") << true << int(IDCANCEL) << UINT(ERROR_INSTALL_USEREXIT);
    QTest::newRow("restart manager, close") << true << int(IDOK) << UINT(ERROR_SUCCESS);
    QTest::newRow("plain message, ignore") << false << int(IDIGNORE) << UINT(ERROR_SUCCESS_REBOOT_REQUIRED);
}

void TestMsiLayout::runningProgramIsReportedAsFileInUse()
{
    QFETCH(bool, restartManager);
    QFETCH(int, answer);
    QFETCH(UINT, expected);

    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    const QString program = TestMachine::localPath(AppFolder + QStringLiteral("app.exe"));
    const QByteArray oldProgram = fileContents(program);

    // The earlier program runs, as a child of this test, holding its own file open.
    QProcess running;
    // The value is handed to the program through its environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LAYOUT_APP_SECONDS"), QStringLiteral("60"));
    running.setProcessEnvironment(environment);
    running.start(program, QStringList());
    QVERIFY(running.waitForStarted(10000));
    const qint64 pid = running.processId();
    const QString canonical = QFileInfo(program).canonicalFilePath();
    // Looks through the child's open descriptors in /proc for one whose link target is app.exe.
    // The canonical path is used because those link targets are resolved absolute paths.
    const auto holdsProgram = [&] {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString &fd : fds.entryList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == canonical)
                return true;
        }
        return false;
    };
    // Polls for up to ten seconds, so the upgrade starts only once the file is actually held open.
    QTRY_VERIFY_WITH_TIMEOUT(holdsProgram(), 10000);

    MsiMessageRecorder recorder;
    // Gives the row's answer to both kinds of files-in-use message and IDOK to all others.
    recorder.answer = [answer](const MsiMessage &message) {
        return message.kind() == INSTALLMESSAGE_FILESINUSE || message.kind() == INSTALLMESSAGE_RMFILESINUSE ? answer : IDOK;
    };
    const DWORD everything = 0xFFFFFFFFu;
    // Without the Restart Manager bit, the handler does not receive that message, and the
    // installer sends the plain files-in-use message instead, as the checks below expect.
    recorder.registerFor(restartManager ? everything : everything & ~DWORD(INSTALLLOGMODE_RMFILESINUSE));
    const UINT result = MsiFixture::installFixture(QStringLiteral("layout-app-2.0.msi"));

    // The child is ended after the call whatever its outcome. A CrashExit afterwards shows the
    // child was still running until this kill.
    running.kill();
    running.waitForFinished(10000);

    QCOMPARE(result, expected);
    const QList<MsiMessage> asked = recorder.ofKind(restartManager ? INSTALLMESSAGE_RMFILESINUSE : INSTALLMESSAGE_FILESINUSE);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(recorder.ofKind(restartManager ? INSTALLMESSAGE_FILESINUSE : INSTALLMESSAGE_RMFILESINUSE).size(), 0);
    const QStringList fields = asked.first().fields;
    QCOMPARE(fields.size(), 3);
    // The Restart Manager record names the holder by process ID, the plain record by file name.
    // Field 2 holds the file name in both.
    QCOMPARE(fields.at(1), restartManager ? QString::number(pid) : QStringLiteral("app.exe"));
    QCOMPARE(fields.at(2), QStringLiteral("app.exe"));
    // Never signalled by the installer: the test ended it.
    QCOMPARE(running.exitStatus(), QProcess::CrashExit);

    // Only a cancel stops the upgrade. Closing and ignoring both finish it, and ignoring asks for
    // a reboot.
    const bool upgraded = expected != ERROR_INSTALL_USEREXIT;
    QCOMPARE(MsiFixture::isInstalled(AppNextCode), upgraded);
    // app.exe holds the new contents exactly when the upgrade went ahead, and keeps the old bytes
    // when it was cancelled.
    QCOMPARE(fileContents(program) == oldProgram, !upgraded);
}

QTEST_GUILESS_MAIN(TestMsiLayout)
#include "tst_msilayout.moc"
