// The machine's own state folders during an engine call: installer/, installer/products and
// registry/ moved away (a link left at their place) at exact moments of a real msiexec-sim
// run, while the product record or a hive is written: the call fails with 1603 and is taken
// back in the folders it walked. A real msiexec-sim killed at exact moments (the record's
// copy or a hive's replacement standing) and the next call: installer/ and registry/ then
// hold exactly what they held before. A call cancelled at its last tick on a machine that
// had no hive leaves none.
#include "platform/machinefolder.h"
#include "platform/msi.h"
#include "tests/support/machinesnapshot.h"
#include "tests/support/msifixture.h"
#include "tests/support/msimessagerecorder.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

const QString AppCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000301}");
const QString ManyCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000501}");
const QString Msiexec = QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim");
const QString RecordCopy = QStringLiteral(".json.new-");
// The call writes the user's hive with its values before its commit, the machine's with the
// product's Uninstall entry after it.
const QString UserHiveCopy = QStringLiteral("HKCU.reg.new");
const QString MachineHiveCopy = QStringLiteral("HKLM.reg.new");

// Every name below a folder of the machine, hidden ones and lock files included.
QStringList namesBelow(const TestMachine &machine, const QString &folder)
{
    QStringList names;
    const QString root = machine.filePath(folder);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(it.next().mid(root.size() + 1));
    names.sort();
    return names;
}

QString movedPlace(const TestMachine &machine, const QString &folder)
{
    return machine.filePath(QStringLiteral("moved-") + QFileInfo(folder).fileName());
}

// msiexec-sim on the test's machine, with our rename fault loaded into it when `name` is
// given: at the first rename of an entry whose name holds it, the process is killed,
// or, with `move` ("installer/products"), that folder of the machine is moved to
// "moved-<name>" and a link to it left at its place.
struct MsiexecRun
{
    int exitCode = -1;
    bool killed = false;
    QString errors;
};

MsiexecRun runMsiexec(const TestMachine &machine, const QStringList &arguments, const QString &name = QString(),
                      const QString &move = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORRIMAND_MACHINE"), machine.root());
    if (!name.isEmpty()) {
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORRIMAND_BEFORE_RENAME));
        // A sanitizer build wants its own library first; ours only adds two symbols.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        environment.insert(QStringLiteral("CORRIMAND_BEFORE_RENAME_NAME"), name);
        if (!move.isEmpty()) {
            environment.insert(QStringLiteral("CORRIMAND_BEFORE_RENAME_MOVE"),
                               machine.filePath(move) + QLatin1Char('\n') + movedPlace(machine, move));
        }
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(Msiexec, arguments);
    MsiexecRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Puts a folder moved by the fault back at its place, instead of the link left there.
bool moveBack(const TestMachine &machine, const QString &folder)
{
    const QString place = machine.filePath(folder);
    return QFileInfo(place).isSymLink() && QFile::remove(place) && QFile::rename(movedPlace(machine, folder), place);
}

// The entries a call leaves in a folder it wrote in beside itself: none.
QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.new*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

class TestMsiStateFolders : public QObject
{
    Q_OBJECT

private slots:
    void stateFolderMovedDuringTheCallFailsIt_data();
    void stateFolderMovedDuringTheCallFailsIt();
    void killedCallLeavesNothingAfterTheNext_data();
    void killedCallLeavesNothingAfterTheNext();
    void cancelledCallMakesNoHive_data();
    void cancelledCallMakesNoHive();
};

void TestMsiStateFolders::stateFolderMovedDuringTheCallFailsIt_data()
{
    QTest::addColumn<QString>("folder");  // moved away, a link left at its place
    QTest::addColumn<QString>("atRename"); // the rename before which it is moved

    QTest::newRow("installer/products, while the record is written") << "installer/products" << RecordCopy;
    QTest::newRow("installer, while the record is written") << "installer" << RecordCopy;
    QTest::newRow("installer/products, before the commit") << "installer/products" << UserHiveCopy;
    QTest::newRow("registry, before the commit") << "registry" << UserHiveCopy;
    QTest::newRow("registry, after the commit") << "registry" << MachineHiveCopy;
}

// Moved at any moment of the call, the folder the call walked is the one it writes and
// takes back: the call fails, and the folder moved away holds what it held before.
void TestMsiStateFolders::stateFolderMovedDuringTheCallFailsIt()
{
    QFETCH(QString, folder);
    QFETCH(QString, atRename);

    TestMachine machine;
    QCOMPARE(runMsiexec(machine, {QStringLiteral("/i"), fixture(QStringLiteral("layout-app-1.0.msi")), QStringLiteral("/qn")})
                 .exitCode,
             0);
    const MachineSnapshot::State before = MachineSnapshot::engine(MachineSnapshot::Modes);

    const MsiexecRun run = runMsiexec(
        machine, {QStringLiteral("/i"), fixture(QStringLiteral("many-files-1.0.msi")), QStringLiteral("/qn")}, atRename,
        folder);
    QVERIFY2(!run.killed, qPrintable(run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("msiexec-sim: exit code 1603")), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("was moved or replaced while the installation ran")), qPrintable(run.errors));
    // The link left at its place is not the call's to replace.
    QVERIFY(QFileInfo(machine.filePath(folder)).isSymLink());

    // With the folder back at its place, the machine is as it was: the first product
    // installed, the second nowhere, no copy left beside a record or hive.
    QVERIFY(moveBack(machine, folder));
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Modes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    QCOMPARE(copiesIn(machine.filePath(QStringLiteral("installer/products"))), QStringList());
    QCOMPARE(copiesIn(machine.filePath(QStringLiteral("registry"))), QStringList());
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback"))));
    QCOMPARE(runMsiexec(machine, {QStringLiteral("/x"), ManyCode, QStringLiteral("/qn")}).exitCode,
             int(ERROR_UNKNOWN_PRODUCT & 0xFF));
    QCOMPARE(runMsiexec(machine, {QStringLiteral("/x"), AppCode, QStringLiteral("/qn")}).exitCode, 0);
}

void TestMsiStateFolders::killedCallLeavesNothingAfterTheNext_data()
{
    QTest::addColumn<QString>("atRename"); // the rename before which the call is killed
    QTest::addColumn<QString>("next"); // the next call: a removal of the killed call's product, or its install

    for (const QString &next : {QStringLiteral("removal"), QStringLiteral("install")}) {
        QTest::addRow("record's copy standing, %s next", qPrintable(next)) << RecordCopy << next;
        QTest::addRow("hive's replacement standing before the commit, %s next", qPrintable(next))
            << UserHiveCopy << next;
        QTest::addRow("hive's replacement standing after the commit, %s next", qPrintable(next))
            << MachineHiveCopy << next;
    }
}

// What a killed call leaves (the record's copy, a hive's replacement and lock file) is
// taken back by the next call with the rest of its changes: installer/ and registry/ then
// hold exactly what a completed call leaves.
void TestMsiStateFolders::killedCallLeavesNothingAfterTheNext()
{
    QFETCH(QString, atRename);
    QFETCH(QString, next);

    TestMachine machine;
    const QStringList install{QStringLiteral("/i"), fixture(QStringLiteral("many-files-1.0.msi")), QStringLiteral("/qn")};
    QCOMPARE(runMsiexec(machine, {QStringLiteral("/i"), fixture(QStringLiteral("layout-app-1.0.msi")), QStringLiteral("/qn")})
                 .exitCode,
             0);
    const MachineSnapshot::State before = MachineSnapshot::engine(MachineSnapshot::Modes);
    const QStringList installerBefore = namesBelow(machine, QStringLiteral("installer"));
    const QStringList registryBefore = namesBelow(machine, QStringLiteral("registry"));

    const MsiexecRun killed = runMsiexec(machine, install, atRename);
    QVERIFY2(killed.killed, qPrintable(killed.errors));
    // Killed at that very moment: the copy stands, and the journal with it.
    const QString copyFolder = machine.filePath(atRename == RecordCopy ? QStringLiteral("installer/products")
                                                                       : QStringLiteral("registry"));
    QCOMPARE(copiesIn(copyFolder).size(), 1);
    QVERIFY(QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback/journal"))));

    if (next == QLatin1String("removal")) {
        const MsiexecRun removal = runMsiexec(machine, {QStringLiteral("/x"), ManyCode, QStringLiteral("/qn")});
        QVERIFY2(removal.errors.contains(QStringLiteral("An installation that was interrupted has been rolled back")),
                 qPrintable(removal.errors));
        QCOMPARE(removal.exitCode, int(ERROR_UNKNOWN_PRODUCT & 0xFF));
        const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Modes));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
        QCOMPARE(namesBelow(machine, QStringLiteral("installer")), installerBefore);
        QCOMPARE(namesBelow(machine, QStringLiteral("registry")), registryBefore);
        return;
    }
    // The same install again: it completes, and leaves what it leaves on a machine where
    // nothing was killed.
    const MsiexecRun again = runMsiexec(machine, install);
    QCOMPARE(again.exitCode, 0);
    const MachineSnapshot::State afterKilled = MachineSnapshot::engine(MachineSnapshot::Modes);
    const QStringList installerAfterKilled = namesBelow(machine, QStringLiteral("installer"));
    const QStringList registryAfterKilled = namesBelow(machine, QStringLiteral("registry"));

    TestMachine clean;
    QCOMPARE(runMsiexec(clean, {QStringLiteral("/i"), fixture(QStringLiteral("layout-app-1.0.msi")), QStringLiteral("/qn")})
                 .exitCode,
             0);
    QCOMPARE(runMsiexec(clean, install).exitCode, 0);
    QCOMPARE(installerAfterKilled, namesBelow(clean, QStringLiteral("installer")));
    QCOMPARE(registryAfterKilled, namesBelow(clean, QStringLiteral("registry")));
    // Byte for byte as well (the snapshots name paths relative to each machine folder).
    const QStringList changed = MachineSnapshot::differences(afterKilled, MachineSnapshot::engine(MachineSnapshot::Modes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiStateFolders::cancelledCallMakesNoHive_data()
{
    QTest::addColumn<QString>("cancelAt"); // the action during whose progress the call is cancelled
    QTest::addColumn<int>("tick");         // at which of its progress messages

    // Each action reports its ticks in four messages; InstallFinalize before it commits.
    QTest::newRow("last tick before the commit") << QStringLiteral("InstallFinalize") << 4;
    QTest::newRow("first tick of the registry values") << QStringLiteral("WriteRegistryValues") << 1;
}

// A machine that had no hive yet: a call that is cancelled before its commit writes none.
void TestMsiStateFolders::cancelledCallMakesNoHive()
{
    QFETCH(QString, cancelAt);
    QFETCH(int, tick);

    TestMachine machine;
    const QStringList registryBefore = namesBelow(machine, QStringLiteral("registry"));
    QVERIFY(!registryBefore.contains(QStringLiteral("HKLM.reg")));
    const MachineSnapshot::State before = MachineSnapshot::engine(MachineSnapshot::Modes);

    int ticks = 0;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (message.kind() != INSTALLMESSAGE_PROGRESS || recorder.action != cancelAt)
            return IDOK;
        return ++ticks == tick ? IDCANCEL : IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QCOMPARE(result, UINT(ERROR_INSTALL_USEREXIT));
    QCOMPARE(ticks, tick);
    QCOMPARE(namesBelow(machine, QStringLiteral("registry")), registryBefore);
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Modes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestMsiStateFolders)
#include "tst_msistatefolders.moc"
