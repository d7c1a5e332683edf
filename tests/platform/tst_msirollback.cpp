// Rollback of the Windows Installer engine stand-in from its undo journal on disk: a major
// upgrade killed half-way (a real SIGKILL of msiexec-sim) is rolled back by the next engine
// call, which says so, leaving the old version registered with all its files; and a
// rollback under a file-size limit puts back what the call removed, since it was set aside
// by rename and needs no space.
#include "platform/machinefolder.h"
#include "platform/msi.h"
#include "platform/msiengine/msiundojournal.h"
#include "platform/winreg.h"
#include "platform/winsync.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/installerfaults.h"
#include "tests/support/logcapture.h"
#include "tests/support/machinesnapshot.h"
#include "tests/support/msifixture.h"
#include "tests/support/msimessagerecorder.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/widetext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>

#include <unistd.h>

Q_DECLARE_METATYPE(Platform::MsiUndoStep)

namespace {

const QString ManyCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000501}");
const QString ManyNextCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000502}");
const QString AppCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000301}");
const QString AppNextCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000302}");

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

// An outside folder, byte for byte, links as links.
MachineSnapshot::State outsideState(const QString &root)
{
    return MachineSnapshot::folder(root, MachineSnapshot::Modes | MachineSnapshot::LinksAsLinks);
}

Platform::MsiUndoStep driveStep(Platform::MsiUndoStep::Kind kind, const QString &path, const QString &saved = QString())
{
    Platform::MsiUndoStep step;
    step.kind = kind;
    step.path = path;
    step.saved = saved;
    return step;
}

// The undo journal a killed call leaves: its lines as the engine writes them.
void leaveJournal(TestMachine &machine, const QList<Platform::MsiUndoStep> &steps)
{
    QByteArray text;
    for (const Platform::MsiUndoStep &step : steps)
        text += QJsonDocument(step.toJson()).toJson(QJsonDocument::Compact) + '\n';
    machine.writeFile(QStringLiteral("installer/rollback/journal"), text);
}

// The folders the rollbacks that failed kept, below installer/.
QStringList keptFolders(const TestMachine &machine)
{
    return QDir(machine.filePath(QStringLiteral("installer")))
        .entryList({QStringLiteral("rollback-failed-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Calls `react` with each warning this process logs while it lives, in the thread that logs it.
class WarningHook
{
public:
    explicit WarningHook(std::function<void(const QString &)> react)
    {
        s_react = std::move(react);
        s_previous = qInstallMessageHandler(&WarningHook::handle);
    }
    ~WarningHook()
    {
        qInstallMessageHandler(s_previous);
        s_react = nullptr;
    }
    WarningHook(const WarningHook &) = delete;
    WarningHook &operator=(const WarningHook &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg && s_react)
            s_react(text);
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline std::function<void(const QString &)> s_react;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestMsiRollback : public QObject
{
    Q_OBJECT

private slots:
    void killedUpgradeIsRolledBackByTheNextCall();
    void killedCallsStagingFolderIsRemovedByTheNextCall();
    void rollbackUnderAFileSizeLimitPutsEverythingBack();
    void failedCallRemovesTheFoldersItMade();
    void stepsAreNotedAllOrNone_data();
    void stepsAreNotedAllOrNone();
    void journalFolderSwappedForALinkDuringTheCall_data();
    void journalFolderSwappedForALinkDuringTheCall();
    void interruptedCallIsRolledBackWhateverItsProcessId_data();
    void interruptedCallIsRolledBackWhateverItsProcessId();
    void queryFromTheHandlerLeavesTheRunningCallAlone();
    void movedMutexFolderLetsNoSecondCallIn_data();
    void movedMutexFolderLetsNoSecondCallIn();
    void unreachableSetAsideFolderIsAFailure_data();
    void unreachableSetAsideFolderIsAFailure();
    void failedStepIsTriedOnceMore_data();
    void failedStepIsTriedOnceMore();
    void usersFileNamedLikeALeftoverIsKept();
    void entryMadeIsNamedExactly_data();
    void entryMadeIsNamedExactly();
    void journalLineReadsBackAsWritten_data();
    void journalLineReadsBackAsWritten();
};

void TestMsiRollback::killedUpgradeIsRolledBackByTheNextCall()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi")), UINT(ERROR_SUCCESS));
    const QMap<QString, QByteArray> installed = MachineSnapshot::engine(MachineSnapshot::Modes);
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

    const QStringList changed = MachineSnapshot::differences(installed, MachineSnapshot::engine(MachineSnapshot::Modes));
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
    // Nothing that looks like a staging folder is left but the user's.
    QCOMPARE(QDir(machine.filePath(QString())).entryList({QStringLiteral(".cabinet-staging-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral(".cabinet-staging-notes")});
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/staging"))));
    QCOMPARE(fileContents(machine.filePath(QStringLiteral(".cabinet-staging-notes/notes.txt"))), QByteArray("the user's"));
}

void TestMsiRollback::rollbackUnderAFileSizeLimitPutsEverythingBack()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    const QMap<QString, QByteArray> installed = MachineSnapshot::engine(MachineSnapshot::Modes);
    {
        // Room for the hives and small files, not for the lesson data of 107 KiB.
        FileSizeLimit limit(50000);
        QVERIFY(limit.isSet());
        QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-2.0.msi")), UINT(ERROR_INSTALL_FAILURE));
    }
    const QStringList changed = MachineSnapshot::differences(installed, MachineSnapshot::engine(MachineSnapshot::Modes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    QVERIFY(MsiFixture::isInstalled(AppCode));
    QVERIFY(!MsiFixture::isInstalled(AppNextCode));
}

void TestMsiRollback::failedCallRemovesTheFoldersItMade()
{
    TestMachine machine;
    const QMap<QString, QByteArray> before = MachineSnapshot::engine(MachineSnapshot::Modes);
    // A folder name no file system takes: making the install folder fails half-way, after
    // "C:\Lesson Tools" was made for it (and the standard folders the package names).
    const QString folder = QStringLiteral("C:\\Lesson Tools\\") + QString(300, QLatin1Char('x'));
    const QString staged = Platform::MachineFolder::filePath(QStringLiteral("drive/Packages/many-files-1.0.msi"));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("many-files-1.0.msi")), staged));
    QCOMPARE(MsiInstallProductW(u"C:\\Packages\\many-files-1.0.msi",
                                wide(QStringLiteral("INSTALLDIR=\"%1\"").arg(folder)).c_str()),
             UINT(ERROR_INSTALL_FAILURE));
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Modes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

namespace {

Platform::MsiUndoStep removeEntry(const QString &path)
{
    Platform::MsiUndoStep step;
    step.kind = Platform::MsiUndoStep::Kind::RemoveEntry;
    step.path = path;
    return step;
}

} // namespace

void TestMsiRollback::stepsAreNotedAllOrNone_data()
{
    QTest::addColumn<int>("room"); // bytes the journal may still grow by; -1: no limit
    QTest::addColumn<bool>("noted");

    QTest::newRow("room for all") << -1 << true;
    QTest::newRow("room for one and a half") << 75 << false;
    QTest::newRow("no room") << 0 << false;
}

void TestMsiRollback::stepsAreNotedAllOrNone()
{
    QFETCH(int, room);
    QFETCH(bool, noted);

    TestMachine machine;
    // Files the steps name stand already: if the steps were noted but the changes never
    // made, the rollback would take away what is someone else's.
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
        paths.append(QStringLiteral("drive/Lessons/%1.txt").arg(i));
        machine.writeFile(paths.last(), "lesson\n");
    }
    QList<Platform::MsiUndoStep> steps;
    for (const QString &path : std::as_const(paths))
        steps.append(removeEntry(path));

    Platform::MsiUndoJournal journal;
    QString error;
    QVERIFY2(journal.begin(&error), qPrintable(error));
    QVERIFY2(journal.note(removeEntry(QStringLiteral("drive/made.txt")), &error), qPrintable(error));
    machine.writeFile(QStringLiteral("drive/made.txt"), "made by the call\n");
    const QByteArray before = machine.readFile(QStringLiteral("installer/rollback/journal"));
    QCOMPARE(before.count('\n'), 1);

    {
        FileSizeLimit limit(room < 0 ? qint64(RLIM_INFINITY) : before.size() + room);
        QVERIFY(limit.isSet());
        QCOMPARE(journal.note(steps, &error), noted);
    }
    const QByteArray after = machine.readFile(QStringLiteral("installer/rollback/journal"));
    if (noted) {
        QVERIFY(after.startsWith(before));
        QCOMPARE(after.count('\n'), 1 + steps.size());
    } else {
        // The reason is the size limit's, also when part of the lines went in first.
        QVERIFY2(error.contains(QLatin1String("Cannot write the installer's undo journal: File too large")),
                 qPrintable(error));
        QCOMPARE(after, before);
    }

    // The rollback takes back what was noted, and only that.
    QCOMPARE(journal.rollback(), QStringList());
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("drive/made.txt"))));
    for (const QString &path : std::as_const(paths))
        QCOMPARE(QFileInfo::exists(machine.filePath(path)), !noted);
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback"))));
}

void TestMsiRollback::journalFolderSwappedForALinkDuringTheCall_data()
{
    QTest::addColumn<int>("scriptedResult"); // 0: none
    QTest::addColumn<bool>("cancel");        // at the action during which the swap comes
    QTest::addColumn<UINT>("expected");

    // Moved away, the journal is no longer where a next call would look: the call fails.
    QTest::newRow("upgrade") << 0 << false << UINT(ERROR_INSTALL_FAILURE);
    QTest::newRow("upgrade fails") << 1603 << false << UINT(ERROR_INSTALL_FAILURE);
    QTest::newRow("upgrade cancelled") << 0 << true << UINT(ERROR_INSTALL_USEREXIT);
}

void TestMsiRollback::journalFolderSwappedForALinkDuringTheCall()
{
    QFETCH(int, scriptedResult);
    QFETCH(bool, cancel);
    QFETCH(UINT, expected);

    TestMachine machine;
    QTemporaryDir outsideRoot;
    const QString outside = outsideRoot.filePath(QStringLiteral("rollback"));
    for (const char *name : {"journal", "saved/1", "saved/2", "saved/notes.txt"})
        QVERIFY(writeTestFile(outside + QLatin1Char('/') + QLatin1String(name), QByteArray("outside: ") + name));
    const MachineSnapshot::State outsideBefore = outsideState(outside);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    const MachineSnapshot::State installed =
        MachineSnapshot::machine({QStringLiteral("drive"), QStringLiteral("registry")}, MachineSnapshot::Modes);
    if (scriptedResult != 0)
        machine.setFacts(InstallerFaults::fact(QStringLiteral("layout-app-2.0.msi"), InstallerFaults::ending(scriptedResult)));

    // The swap: once the old version's files are set aside, as the new ones are laid, the
    // journal's folder moves aside and a link to an outside folder takes its place.
    const QString journalFolder = machine.filePath(QStringLiteral("installer/rollback"));
    bool swapped = false;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        const bool now = message.kind() == INSTALLMESSAGE_ACTIONSTART
                         && message.fields.value(1) == QLatin1String("InstallFiles");
        if (now && !swapped && !QDir(journalFolder + QStringLiteral("/saved")).isEmpty()) {
            swapped = QFile::rename(journalFolder, machine.filePath(QStringLiteral("installer/moved"))) && QFile::link(outside, journalFolder);
        }
        return now && cancel ? IDCANCEL : IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiFixture::installFixture(QStringLiteral("layout-app-2.0.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY(swapped);
    const QStringList outsideChanged = MachineSnapshot::differences(outsideBefore, outsideState(outside));
    QVERIFY2(outsideChanged.isEmpty(), qPrintable(outsideChanged.join(QLatin1Char('\n'))));
    QCOMPARE(result, expected);
    QCOMPARE(MsiFixture::isInstalled(AppNextCode), expected == UINT(ERROR_SUCCESS));
    QCOMPARE(MsiFixture::isInstalled(AppCode), expected != UINT(ERROR_SUCCESS));
    if (expected != UINT(ERROR_SUCCESS)) {
        // Rolled back from the folder the call held, wherever it went.
        const QStringList changed = MachineSnapshot::differences(
            installed, MachineSnapshot::machine({QStringLiteral("drive"), QStringLiteral("registry")}, MachineSnapshot::Modes));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    }
    // The next call takes the link away (the link itself), and goes on.
    QCOMPARE(MsiFixture::removeProduct(expected == UINT(ERROR_SUCCESS) ? AppNextCode : AppCode), UINT(ERROR_SUCCESS));
    QVERIFY(!QFileInfo(journalFolder).isSymLink());
    const QStringList afterNext = MachineSnapshot::differences(outsideBefore, outsideState(outside));
    QVERIFY2(afterNext.isEmpty(), qPrintable(afterNext.join(QLatin1Char('\n'))));
}

void TestMsiRollback::interruptedCallIsRolledBackWhateverItsProcessId_data()
{
    QTest::addColumn<QString>("nextCall"); // "install" or "query"
    QTest::addColumn<QString>("owner");    // what the journal's owner file holds, or nothing

    const QByteArray self = QByteArray::number(qint64(::getpid()));
    QTest::newRow("install, owner this process's id") << QStringLiteral("install") << QString::fromLatin1(self);
    QTest::newRow("query, owner this process's id") << QStringLiteral("query") << QString::fromLatin1(self);
    QTest::newRow("install, owner another id") << QStringLiteral("install") << QStringLiteral("1");
    QTest::newRow("query, no owner") << QStringLiteral("query") << QString();
}

void TestMsiRollback::interruptedCallIsRolledBackWhateverItsProcessId()
{
    QFETCH(QString, nextCall);
    QFETCH(QString, owner);

    TestMachine machine;
    // A call killed after it made one file and replaced another (the old one set aside),
    // its process id since taken by another process, as ids are reused.
    using Kind = Platform::MsiUndoStep::Kind;
    machine.writeFile(QStringLiteral("drive/Lessons/made.txt"), "made by the killed call");
    machine.writeFile(QStringLiteral("drive/Lessons/kept.txt"), "new contents");
    machine.writeFile(QStringLiteral("installer/rollback/saved/1"), "old contents");
    leaveJournal(machine, {driveStep(Kind::RemoveEntry, QStringLiteral("drive/Lessons/made.txt")),
                           driveStep(Kind::PutBack, QStringLiteral("drive/Lessons/kept.txt"), QStringLiteral("1"))});
    if (!owner.isEmpty())
        machine.writeFile(QStringLiteral("installer/rollback/owner"), owner.toLatin1());

    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    if (nextCall == QLatin1String("install"))
        QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    else
        QCOMPARE(MsiQueryProductStateW(wide(AppCode).c_str()), INSTALLSTATE_UNKNOWN);
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY2(recorder.infoLines().contains(
                 QStringLiteral("An installation that was interrupted has been rolled back (2 changes taken back).")),
             qPrintable(recorder.infoLines().join(QLatin1Char('\n'))));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("drive/Lessons/made.txt"))));
    QCOMPARE(machine.readFile(QStringLiteral("drive/Lessons/kept.txt")), QByteArray("old contents"));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback"))));
    QVERIFY(keptFolders(machine).isEmpty());
    // Later calls of this process are not refused.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-2.0.msi")), UINT(ERROR_SUCCESS));
}

void TestMsiRollback::queryFromTheHandlerLeavesTheRunningCallAlone()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    // The handler asks about the product and tries a second installation while the
    // upgrade's journal is open in this very process.
    INSTALLSTATE seen = INSTALLSTATE_INVALIDARG;
    UINT nested = 0;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (message.kind() == INSTALLMESSAGE_ACTIONSTART && message.fields.value(1) == QLatin1String("CreateShortcuts")
            && seen == INSTALLSTATE_INVALIDARG) {
            seen = MsiQueryProductStateW(wide(AppNextCode).c_str());
            nested = MsiConfigureProductExW(wide(AppNextCode).c_str(), 0, INSTALLSTATE_ABSENT, u"");
        }
        return IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-2.0.msi")), UINT(ERROR_SUCCESS));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QCOMPARE(seen, INSTALLSTATE_UNKNOWN);
    QVERIFY(nested != UINT(ERROR_SUCCESS));
    QVERIFY(!recorder.infoLines().join(QLatin1Char('\n')).contains(QLatin1String("has been rolled back")));
    QVERIFY(MsiFixture::isInstalled(AppNextCode));
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback"))));
}

void TestMsiRollback::movedMutexFolderLetsNoSecondCallIn_data()
{
    QTest::addColumn<QString>("inItsPlace"); // what stands at "mutex" once it moved: "", "link", "folder"

    QTest::newRow("moved away") << QString();
    QTest::newRow("moved, a link in its place") << QStringLiteral("link");
    QTest::newRow("moved, an empty folder in its place") << QStringLiteral("folder");
}

// While an upgrade holds the execution mutex, the machine's "mutex" folder moves aside and
// another msiexec-sim starts on the same machine: it finds a new "mutex" folder, but the
// mutex is still owned, so it waits and answers 1618, leaving the running upgrade's journal
// alone; the upgrade ends as if nothing had happened.
void TestMsiRollback::movedMutexFolderLetsNoSecondCallIn()
{
    QFETCH(QString, inItsPlace);

    TestMachine machine;
    QTemporaryDir outside;
    QVERIFY(writeTestFile(outside.filePath(QStringLiteral("notes.txt")), "outside"));
    const MachineSnapshot::State outsideBefore = outsideState(outside.path());
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));

    const QString mutexFolder = machine.filePath(QStringLiteral("mutex"));
    bool moved = false;
    bool seenOwned = false;
    int secondResult = -1;
    QString secondErrors;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (moved || message.kind() != INSTALLMESSAGE_ACTIONSTART
            || message.fields.value(1) != QLatin1String("InstallFiles"))
            return IDOK;
        moved = QFile::rename(mutexFolder, machine.filePath(QStringLiteral("mutex-moved")));
        if (inItsPlace == QLatin1String("link"))
            moved = moved && QFile::link(outside.path(), mutexFolder);
        else if (inItsPlace == QLatin1String("folder"))
            moved = moved && QDir().mkdir(mutexFolder);
        // What a program's probe sees: the mutex is there and taken.
        HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\_MSIExecute");
        seenOwned = probe && WaitForSingleObject(probe, 0) == WAIT_TIMEOUT;
        if (probe)
            CloseHandle(probe);

        QProcess second;
        second.start(QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim"), {QStringLiteral("/f"), AppCode, QStringLiteral("/qn")});
        if (second.waitForFinished(60000)) {
            secondResult = second.exitCode();
            secondErrors = QString::fromLocal8Bit(second.readAllStandardError());
        }
        return IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiFixture::installFixture(QStringLiteral("layout-app-2.0.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY(moved);
    QVERIFY(seenOwned);
    QCOMPARE(secondResult, int(ERROR_INSTALL_ALREADY_RUNNING) & 0xFF); // an exit status keeps the low 8 bits
    QVERIFY2(!secondErrors.contains(QStringLiteral("rolled back")), qPrintable(secondErrors));
    QCOMPARE(result, UINT(ERROR_SUCCESS));
    QVERIFY(MsiFixture::isInstalled(AppNextCode));
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback"))));
    const QStringList outsideChanged = MachineSnapshot::differences(outsideBefore, outsideState(outside.path()));
    QVERIFY2(outsideChanged.isEmpty(), qPrintable(outsideChanged.join(QLatin1Char('\n'))));
    // Once the upgrade has ended, the next call takes the mutex at once.
    QCOMPARE(MsiFixture::removeProduct(AppNextCode), UINT(ERROR_SUCCESS));
}

void TestMsiRollback::unreachableSetAsideFolderIsAFailure_data()
{
    QTest::addColumn<QString>("saved"); // what stands at the place of the folder of what was set aside

    QTest::newRow("nothing") << QStringLiteral("missing");
    QTest::newRow("a link to an outside folder") << QStringLiteral("link");
    QTest::newRow("a file") << QStringLiteral("file");
}

void TestMsiRollback::unreachableSetAsideFolderIsAFailure()
{
    QFETCH(QString, saved);

    TestMachine machine;
    QTemporaryDir outsideRoot;
    const QString outside = outsideRoot.filePath(QStringLiteral("saved"));
    QVERIFY(writeTestFile(outside + QStringLiteral("/1"), "outside: 1"));
    const MachineSnapshot::State outsideBefore = outsideState(outside);

    using Kind = Platform::MsiUndoStep::Kind;
    machine.writeFile(QStringLiteral("drive/Lessons/made.txt"), "made by the killed call");
    machine.writeFile(QStringLiteral("drive/Lessons/kept.txt"), "new contents");
    leaveJournal(machine, {driveStep(Kind::PutBack, QStringLiteral("drive/Lessons/kept.txt"), QStringLiteral("1")),
                           driveStep(Kind::RemoveEntry, QStringLiteral("drive/Lessons/made.txt"))});
    const QString savedPath = machine.filePath(QStringLiteral("installer/rollback/saved"));
    if (saved == QLatin1String("link"))
        QVERIFY(QFile::link(outside, savedPath));
    else if (saved == QLatin1String("file"))
        machine.writeFile(QStringLiteral("installer/rollback/saved"), "not a folder");

    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    QCOMPARE(MsiQueryProductStateW(wide(AppCode).c_str()), INSTALLSTATE_UNKNOWN);
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    // Named, not taken for done; the rest was taken back.
    const QString notice = recorder.infoLines().join(QLatin1Char('\n'));
    QVERIFY2(notice.contains(QLatin1String("the machine may not be as it was before")), qPrintable(notice));
    QVERIFY2(notice.contains(QLatin1String("cannot put back \"C:\\Lessons\\kept.txt\": the folder of what was set aside "
                                           "cannot be opened")),
             qPrintable(notice));
    QCOMPARE(machine.readFile(QStringLiteral("drive/Lessons/kept.txt")), QByteArray("new contents"));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("drive/Lessons/made.txt"))));

    // The journal is kept with whatever stood in the folder's place, for someone to look at.
    const QStringList kept = keptFolders(machine);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(notice.contains(QStringLiteral("what was set aside is kept in installer/") + kept.first()), qPrintable(notice));
    const QString keptPath = machine.filePath(QStringLiteral("installer/") + kept.first());
    QVERIFY(QFileInfo(keptPath + QStringLiteral("/journal")).isFile());
    QCOMPARE(QFileInfo(keptPath + QStringLiteral("/saved")).isSymLink(), saved == QLatin1String("link"));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback"))));
    const QStringList outsideChanged = MachineSnapshot::differences(outsideBefore, outsideState(outside));
    QVERIFY2(outsideChanged.isEmpty(), qPrintable(outsideChanged.join(QLatin1Char('\n'))));

    // The next call starts afresh.
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    QCOMPARE(keptFolders(machine), kept);
}

void TestMsiRollback::failedStepIsTriedOnceMore_data()
{
    QTest::addColumn<bool>("clearedBetween"); // what stood in the way is gone before the second try

    QTest::newRow("fails once") << true;
    QTest::newRow("fails twice") << false;
}

void TestMsiRollback::failedStepIsTriedOnceMore()
{
    QFETCH(bool, clearedBetween);

    TestMachine machine;
    machine.writeFile(QStringLiteral("drive/Lessons/kept.txt"), "old contents");
    Platform::MsiUndoJournal journal;
    QString error;
    QVERIFY2(journal.begin(&error), qPrintable(error));
    const QString saved = journal.newSavedName();
    QVERIFY2(journal.note(driveStep(Platform::MsiUndoStep::Kind::PutBack, QStringLiteral("drive/Lessons/kept.txt"), saved),
                          &error),
             qPrintable(error));
    QVERIFY(QFile::rename(machine.filePath(QStringLiteral("drive/Lessons/kept.txt")),
                          machine.filePath(QStringLiteral("installer/rollback/saved/") + saved)));
    // A folder with a file in it stands at the file's place, so the first try cannot put it back.
    machine.writeFile(QStringLiteral("drive/Lessons/kept.txt/in the way.txt"), "in the way");

    int firstFailures = 0;
    QStringList failures;
    {
        WarningHook hook([&](const QString &text) {
            if (!text.contains(QLatin1String("trying once more")))
                return;
            ++firstFailures;
            if (clearedBetween)
                QFile::remove(machine.filePath(QStringLiteral("drive/Lessons/kept.txt/in the way.txt")));
        });
        failures = journal.rollback();
    }

    QCOMPARE(firstFailures, 1);
    if (clearedBetween) {
        QCOMPARE(failures, QStringList());
        QCOMPARE(machine.readFile(QStringLiteral("drive/Lessons/kept.txt")), QByteArray("old contents"));
        QVERIFY(keptFolders(machine).isEmpty());
    } else {
        QCOMPARE(failures.size(), 2);
        QVERIFY2(failures.first().startsWith(QLatin1String("cannot put back \"C:\\Lessons\\kept.txt\": ")),
                 qPrintable(failures.first()));
        // What was set aside is kept, under the name the failure gives.
        const QStringList kept = keptFolders(machine);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(failures.last(), QStringLiteral("what was set aside is kept in installer/") + kept.first());
        QCOMPARE(machine.readFile(QStringLiteral("installer/") + kept.first() + QStringLiteral("/saved/") + saved),
                 QByteArray("old contents"));
        QVERIFY(QFileInfo(machine.filePath(QStringLiteral("installer/") + kept.first() + QStringLiteral("/journal"))).isFile());
    }
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback"))));
}

void TestMsiRollback::usersFileNamedLikeALeftoverIsKept()
{
    TestMachine machine;
    machine.setFacts(InstallerFaults::fact(QStringLiteral("layout-app-1.0.msi"), InstallerFaults::ending(1603)));
    // The teacher saves a file in the new product folder while the installation runs; its
    // name looks like a replacement's part file.
    const QString folder = machine.filePath(QStringLiteral("drive/Program Files (x86)/Layout Maker/Layout App"));
    const QString userFile = folder + QStringLiteral("/.plan.new-2024");
    QString action;
    bool saved = false;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (message.kind() == INSTALLMESSAGE_ACTIONSTART)
            action = message.fields.value(1);
        if (!saved && action == QLatin1String("InstallFiles") && QFileInfo(folder).isDir())
            saved = writeTestFile(userFile, "the teacher's plan");
        return IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_INSTALL_FAILURE));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY(saved);
    QCOMPARE(fileContents(userFile), QByteArray("the teacher's plan"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/app.exe")));
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    // The folder the call made stays for the file in it, and the result says so.
    QStringList errors;
    for (const MsiMessage &message : recorder.ofKind(INSTALLMESSAGE_ERROR))
        errors.append(message.formatted);
    const QString said = errors.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QLatin1String("the machine may not be as it was before: cannot remove the folder "
                                         "\"C:\\Program Files (x86)\\Layout Maker\\Layout App\"")),
             qPrintable(said));
    QCOMPARE(keptFolders(machine).size(), 1);
}

void TestMsiRollback::entryMadeIsNamedExactly_data()
{
    QTest::addColumn<QJsonObject>("line");
    QTest::addColumn<bool>("read");
    QTest::addColumn<quint64>("device");
    QTest::addColumn<quint64>("inode");

    // Beyond what a JSON number holds exactly.
    Platform::MsiUndoStep made = removeEntry(QStringLiteral("drive/Lessons/1.txt"));
    made.made = Platform::SecureFolder::Identity{0xFFFFFFFFFFFFFFFEull, (1ull << 63) + 12345};
    QTest::newRow("large numbers") << made.toJson() << true << made.made->device << made.made->inode;
    QJsonObject damaged = made.toJson();
    damaged.insert(QStringLiteral("inode"), QStringLiteral("12ab"));
    QTest::newRow("damaged inode") << damaged << false << quint64(0) << quint64(0);
    // A line written before the entry made was named: whatever stands there is removed.
    QTest::newRow("no identity") << removeEntry(QStringLiteral("drive/Lessons/1.txt")).toJson() << true << quint64(0)
                                 << quint64(0);
}

void TestMsiRollback::entryMadeIsNamedExactly()
{
    QFETCH(QJsonObject, line);
    QFETCH(bool, read);
    QFETCH(quint64, device);
    QFETCH(quint64, inode);

    const std::optional<Platform::MsiUndoStep> step = Platform::MsiUndoStep::fromJson(line);
    QCOMPARE(step.has_value(), read);
    if (!step)
        return;
    QCOMPARE(step->made.has_value(), inode != 0);
    if (step->made) {
        QCOMPARE(step->made->device, device);
        QCOMPARE(step->made->inode, inode);
    }
}

void TestMsiRollback::journalLineReadsBackAsWritten_data()
{
    QTest::addColumn<Platform::MsiUndoStep>("step");

    using Kind = Platform::MsiUndoStep::Kind;
    QTest::newRow("plain") << driveStep(Kind::RemoveFolder, QStringLiteral("drive/Program Files (x86)/App"));
    Platform::MsiUndoStep made = driveStep(Kind::RemoveEntry, QStringLiteral("drive/App/\"quoted\" \\ back\\slash"));
    made.made = Platform::SecureFolder::Identity{66306, 1234567};
    QTest::newRow("quotes and backslashes") << made;
    QTest::newRow("control characters") << driveStep(Kind::PutBack, QStringLiteral("drive/App/a\nb\tc\x01d\x1f"),
                                                     QStringLiteral("7"));
    QTest::newRow("beyond ASCII") << driveStep(Kind::MakeFolder, QStringLiteral("drive/Lektionen für Ärzte/€ \U0001F600"));
    // A key's state before the call changed it, with its values; the registry's names may hold
    // anything but a NUL, its data any bytes.
    Platform::MsiUndoStep key;
    key.kind = Kind::RestoreKey;
    key.key.key = Platform::MsiRegistryItem{QStringLiteral("HKLM"), true, QStringLiteral("Software\\Zelto \"Q\""), QString()};
    key.key.existed = true;
    key.key.values = {{QString(), REG_SZ, QByteArray("d\0e\0", 4)},
                      {QStringLiteral("tab\there ü \U0001F600"), REG_BINARY, QByteArray("\x00\xff\x80\n", 4)},
                      {QStringLiteral("count"), REG_DWORD, QByteArray("\x07\0\0\0", 4)}};
    QTest::newRow("a key's values") << key;
    Platform::MsiUndoStep missing = key;
    missing.key.existed = false;
    missing.key.values.clear();
    QTest::newRow("a key that was not there") << missing;
}

void TestMsiRollback::journalLineReadsBackAsWritten()
{
    QFETCH(Platform::MsiUndoStep, step);

    const QByteArray line = step.toLine();
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    QCOMPARE(document.object(), step.toJson());
}

QTEST_GUILESS_MAIN(TestMsiRollback)
#include "tst_msirollback.moc"
