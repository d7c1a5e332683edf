// Rollback of the Windows Installer engine stand-in from its undo journal on disk: a major
// upgrade killed half-way (a real SIGKILL of msiexec-sim) is rolled back by the next engine
// call, which says so, leaving the old version registered with all its files; and a
// rollback under a file-size limit puts back what the call removed, since it was set aside
// by rename and needs no space.
#include "platform/machinefolder.h"
#include "platform/msi.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/installerfaults.h"
#include "tests/support/machinesnapshot.h"
#include "tests/support/msifixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/widetext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QtTest>

namespace {

const QString ManyCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000501}");
const QString ManyNextCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000502}");
const QString AppCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000301}");
const QString AppNextCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000302}");

// Drive C:, the registry hives and the product records, with file modes.
MachineSnapshot::State machineState()
{
    return MachineSnapshot::machine({QStringLiteral("drive"), QStringLiteral("registry"), QStringLiteral("installer")},
                                    MachineSnapshot::Modes);
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), qint64(contents.size()));
}

// How many of the lessons already carry the new version's contents.
int newLessons(const QString &lessonsFolder, const QByteArray &newContents)
{
    int count = 0;
    const QStringList names = QDir(lessonsFolder).entryList(QDir::Files);
    for (const QString &name : names) {
        if (fileContents(lessonsFolder + QLatin1Char('/') + name) == newContents)
            ++count;
    }
    return count;
}

} // namespace

class TestMsiRollback : public QObject
{
    Q_OBJECT

private slots:
    void killedUpgradeIsRolledBackByTheNextCall();
    void killedCallsStagingFolderIsRemovedByTheNextCall();
    void rollbackUnderAFileSizeLimitPutsEverythingBack();
    void failedCallRemovesTheFoldersItMade();
};

void TestMsiRollback::killedUpgradeIsRolledBackByTheNextCall()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi")), UINT(ERROR_SUCCESS));
    const QMap<QString, QByteArray> installed = machineState();
    // A slow disk, so that the kill comes while the new files are being laid.
    machine.setFacts(InstallerFaults::fact(QStringLiteral("many-files-2.0.msi"), InstallerFaults::ending(0, {}, 30000)));

    const QString lessons = machine.filePath(QStringLiteral("drive/Program Files (x86)/Boundary Maker/Many Files/Lessons"));
    const QByteArray newContents = fileContents(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/v2/app.exe"));
    QProcess upgrade;
    upgrade.start(QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim"),
                  {QStringLiteral("/i"), fixture(QStringLiteral("many-files-2.0.msi")), QStringLiteral("/qn")});
    QVERIFY(upgrade.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (newLessons(lessons, newContents) < 20 && waited.elapsed() < 60000 && upgrade.state() == QProcess::Running)
        QThread::msleep(20);
    QCOMPARE(upgrade.state(), QProcess::Running);
    upgrade.kill(); // SIGKILL
    QVERIFY(upgrade.waitForFinished(10000));

    // Half-way (looked at without the engine, whose first call would roll it back): the old
    // version still registered, many of its files gone or replaced, the journal left.
    QVERIFY(QFileInfo::exists(machine.filePath(QStringLiteral("installer/products/") + ManyCode + QStringLiteral(".json"))));
    QVERIFY(newLessons(lessons, newContents) >= 20);
    QVERIFY(QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback/journal"))));

    // The next engine call (a repair of the old version) rolls the killed call back first.
    QProcess repair;
    repair.start(QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim"), {QStringLiteral("/f"), ManyCode, QStringLiteral("/qn")});
    QVERIFY(repair.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(repair.readAllStandardError());
    QCOMPARE(repair.exitCode(), 0);
    QVERIFY2(errors.contains(QStringLiteral("An installation that was interrupted has been rolled back")), qPrintable(errors));

    const QStringList changed = MachineSnapshot::differences(installed, machineState());
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    QVERIFY(MsiFixture::isInstalled(ManyCode));
    QVERIFY(!MsiFixture::isInstalled(ManyNextCode));
}

// The folder a killed call decoded its cabinet into is the installer's own: the next engine
// call removes it with what it holds, and nothing else of the machine folder.
void TestMsiRollback::killedCallsStagingFolderIsRemovedByTheNextCall()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi")), UINT(ERROR_SUCCESS));
    // A file of the user's in the machine folder, named as the stand-in once named its own.
    QVERIFY(QDir().mkpath(machine.filePath(QStringLiteral(".cabinet-staging-notes"))));
    writeFile(machine.filePath(QStringLiteral(".cabinet-staging-notes/notes.txt")), "the user's");
    const QStringList before = QDir(machine.filePath(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    machine.setFacts(InstallerFaults::fact(QStringLiteral("many-files-2.0.msi"), InstallerFaults::ending(0, {}, 30000)));
    const QString lessons = machine.filePath(QStringLiteral("drive/Program Files (x86)/Boundary Maker/Many Files/Lessons"));
    const QByteArray newContents = fileContents(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/v2/app.exe"));
    QProcess upgrade;
    upgrade.start(QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim"),
                  {QStringLiteral("/i"), fixture(QStringLiteral("many-files-2.0.msi")), QStringLiteral("/qn")});
    QVERIFY(upgrade.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(newLessons(lessons, newContents) >= 20 || upgrade.state() != QProcess::Running, 60000);
    QCOMPARE(upgrade.state(), QProcess::Running);
    upgrade.kill(); // SIGKILL, while entries are being decoded
    QVERIFY(upgrade.waitForFinished(10000));
    // What a killed call leaves: its staging folder, wherever the stand-in keeps it.
    QStringList staging = QDir(machine.filePath(QString())).entryList({QStringLiteral(".cabinet-staging-*")}, QDir::Dirs | QDir::Hidden);
    staging.removeOne(QStringLiteral(".cabinet-staging-notes"));
    if (QFileInfo::exists(machine.filePath(QStringLiteral("installer/staging"))))
        staging.append(QStringLiteral("installer/staging"));
    QCOMPARE(staging.size(), 1);
    writeFile(machine.filePath(staging.constFirst() + QStringLiteral("/entry-999")), "decoded, never laid");

    QProcess repair;
    repair.start(QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim"), {QStringLiteral("/f"), ManyCode, QStringLiteral("/qn")});
    QVERIFY(repair.waitForFinished(60000));
    QCOMPARE(repair.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(machine.filePath(staging.constFirst())));
    QCOMPARE(QDir(machine.filePath(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(fileContents(machine.filePath(QStringLiteral(".cabinet-staging-notes/notes.txt"))), QByteArray("the user's"));
}

void TestMsiRollback::rollbackUnderAFileSizeLimitPutsEverythingBack()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    const QMap<QString, QByteArray> installed = machineState();
    {
        // Room for the hives and small files, not for the lesson data of 107 KiB.
        FileSizeLimit limit(50000);
        QVERIFY(limit.isSet());
        QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-2.0.msi")), UINT(ERROR_INSTALL_FAILURE));
    }
    const QStringList changed = MachineSnapshot::differences(installed, machineState());
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    QVERIFY(MsiFixture::isInstalled(AppCode));
    QVERIFY(!MsiFixture::isInstalled(AppNextCode));
}

void TestMsiRollback::failedCallRemovesTheFoldersItMade()
{
    TestMachine machine;
    const QMap<QString, QByteArray> before = machineState();
    // A folder name no file system takes: making the install folder fails half-way, after
    // "C:\Lesson Tools" was made for it (and the standard folders the package names).
    const QString folder = QStringLiteral("C:\\Lesson Tools\\") + QString(300, QLatin1Char('x'));
    const QString staged = Platform::MachineFolder::filePath(QStringLiteral("drive/Packages/many-files-1.0.msi"));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("many-files-1.0.msi")), staged));
    QCOMPARE(MsiInstallProductW(u"C:\\Packages\\many-files-1.0.msi",
                                wide(QStringLiteral("INSTALLDIR=\"%1\"").arg(folder)).c_str()),
             UINT(ERROR_INSTALL_FAILURE));
    const QStringList changed = MachineSnapshot::differences(before, machineState());
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestMsiRollback)
#include "tst_msirollback.moc"
