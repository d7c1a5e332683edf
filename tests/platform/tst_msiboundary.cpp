// The machine folder is a boundary for the Windows Installer engine stand-in: links on the
// simulated drive (a Desktop or a lesson folder redirected elsewhere, a folder swapped for a
// link while a call runs) and a link at the product database's folder never lead the engine
// outside, whatever the call (install, removal, major upgrade, a failed or cancelled
// install); a folder outside holding same-named files stays byte for byte as it was. Also
// what stands at a product file's place: a link, FIFO or folder no longer blocks a removal;
// a user's files named like the engine's temporary copies, a user's own file and another
// product's file are kept; the staging folder swapped for a link and a folder moved away
// during the call, whose rollback then goes through the folder the call walked; a user's
// file that comes to an empty place after its folder was looked at is kept, and so is it by
// the rollback.
#include "platform/machinefolder.h"
#include "platform/msiengine/msiheldfolders.h"
#include "platform/msiengine/msirollback.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "tests/support/installerfaults.h"
#include "tests/support/machinesnapshot.h"
#include "tests/support/msifixture.h"
#include "tests/support/msimessagerecorder.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString ManyCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000501}");
const QString ManyNextCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000502}");
const QString AppCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000301}");
const QString ToolCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000311}");
const QString WideCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000601}");
const QString ManyFolder = QStringLiteral("Program Files (x86)/Boundary Maker/Many Files");
const QString WideFolder = QStringLiteral("Program Files (x86)/Boundary Maker/Wide Folder");
const QString AppFolder = QStringLiteral("C:\\Program Files (x86)\\Layout Maker\\Layout App\\");
const QString NotFollowed = QStringLiteral("is a link; it is not followed");

QString drive(const QString &relative)
{
    return Platform::MachineFolder::filePath(QStringLiteral("drive/") + relative);
}

QString desktop()
{
    return TestMachine::localPath(Platform::specialFolderName(Platform::SpecialFolder::Desktop));
}

// Everything below a folder, links as links, with contents and modes.
MachineSnapshot::State tree(const QString &root)
{
    return MachineSnapshot::folder(root, MachineSnapshot::Modes | MachineSnapshot::LinksAsLinks);
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), qint64(contents.size()));
}

// Puts a link to `target` at `path`, in place of whatever stood there.
void plantLink(const QString &path, const QString &target)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QVERIFY(QDir(path).removeRecursively());
    else if (info.exists() || info.isSymLink())
        QVERIFY(QFile::remove(path));
    QDir().mkpath(info.absolutePath());
    QVERIFY(QFile::link(target, path));
}

// Same-named files outside the machine folder, as a redirected folder would hold them.
void fillOutside(const QString &outside, const QStringList &names)
{
    for (const QString &name : names)
        writeFile(outside + QLatin1Char('/') + name, "outside: " + name.toUtf8());
}

bool anyMessageSays(const MsiMessageRecorder &recorder, const QString &text)
{
    for (const MsiMessage &message : recorder.messages) {
        if (message.formatted.contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestMsiBoundary : public QObject
{
    Q_OBJECT

private slots:
    void linksNeverLeadOutside_data();
    void linksNeverLeadOutside();
    void folderSwappedForALinkDuringTheCall_data();
    void folderSwappedForALinkDuringTheCall();
    void oddEntryAtAFilesPlaceNoLongerBlocksRemoval_data();
    void oddEntryAtAFilesPlaceNoLongerBlocksRemoval();
    void filesNamedLikeLeftoversAreKept_data();
    void filesNamedLikeLeftoversAreKept();
    void copyBesideAFileIsJournalledBeforeItIsMade();
    void stagingFolderSwappedForALinkDuringTheCall();
    void folderMovedAwayBeforeTheCommitFailsTheCall();
    void rollbackFollowsTheFolderMovedAway_data();
    void rollbackFollowsTheFolderMovedAway();
    void folderClosedToMakeRoomIsReachedAgainOnlyIfTheSame_data();
    void folderClosedToMakeRoomIsReachedAgainOnlyIfTheSame();
    void rollbackReachesAFolderClosedToMakeRoomOnlyIfTheSame_data();
    void rollbackReachesAFolderClosedToMakeRoomOnlyIfTheSame();
    void usersOwnFileIsKept();
    void anotherProductsFileIsNotReplaced();
    void fileThatCameToAnEmptyPlaceDuringTheCallIsKept_data();
    void fileThatCameToAnEmptyPlaceDuringTheCallIsKept();
};

void TestMsiBoundary::linksNeverLeadOutside_data()
{
    QTest::addColumn<QString>("linkAt");      // below the machine folder; "<desktop>" for the user's Desktop
    QTest::addColumn<QStringList>("names");   // what the outside folder holds
    QTest::addColumn<QString>("operation");
    QTest::addColumn<UINT>("expected");
    QTest::addColumn<bool>("saysNotFollowed");

    const QStringList lessons{QStringLiteral("lessons-1.dat"), QStringLiteral("lessons-2.dat"), QStringLiteral("lessons-240.dat")};
    QStringList product{QStringLiteral("many.exe")};
    for (const QString &name : lessons)
        product.append(QStringLiteral("Lessons/") + name);
    QStringList maker;
    for (const QString &name : qAsConst(product))
        maker.append(QStringLiteral("Many Files/") + name);

    struct Place
    {
        const char *name;
        QString linkAt;
        QStringList names;
        bool onDrive;
    };
    const QList<Place> places{
        {"product folder", QStringLiteral("drive/") + ManyFolder, product, true},
        {"folder in the product", QStringLiteral("drive/") + ManyFolder + QStringLiteral("/Lessons"), lessons, true},
        {"folder above the product", QStringLiteral("drive/Program Files (x86)/Boundary Maker"), maker, true},
        {"Desktop", QStringLiteral("<desktop>"), QStringList{QStringLiteral("Many Files.lnk")}, true},
        {"product records", QStringLiteral("installer/products"),
         QStringList{ManyCode + QStringLiteral(".json"), ManyNextCode + QStringLiteral(".json")}, false},
    };
    for (const Place &place : places) {
        const auto row = [&](const char *operation, UINT expected, bool says) {
            QTest::addRow("%s, %s", place.name, operation)
                << place.linkAt << place.names << QString::fromLatin1(operation) << expected << (says && place.onDrive);
        };
        row("install", ERROR_SUCCESS, true);
        // Without the records the product is not known to be installed.
        row("uninstall", place.onDrive ? UINT(ERROR_SUCCESS) : UINT(ERROR_UNKNOWN_PRODUCT), true);
        row("major upgrade", ERROR_SUCCESS, true);
        // The shortcuts come after the files: a call that ends there never reaches the Desktop.
        const bool reachesPlace = place.linkAt != QLatin1String("<desktop>");
        row("failed install", ERROR_INSTALL_FAILURE, reachesPlace);
        row("cancelled install", ERROR_INSTALL_USEREXIT, reachesPlace);
    }
}

void TestMsiBoundary::linksNeverLeadOutside()
{
    QFETCH(QString, linkAt);
    QFETCH(QStringList, names);
    QFETCH(QString, operation);
    QFETCH(UINT, expected);
    QFETCH(bool, saysNotFollowed);

    TestMachine machine;
    QTemporaryDir outsideRoot;
    const QString outside = outsideRoot.filePath(QStringLiteral("share"));
    fillOutside(outside, names);
    const QMap<QString, QByteArray> before = tree(outside);
    const QString linkPath = linkAt == QLatin1String("<desktop>") ? desktop() : machine.filePath(linkAt);

    if (operation == QLatin1String("uninstall") || operation == QLatin1String("major upgrade"))
        QCOMPARE(MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi")), UINT(ERROR_SUCCESS));
    plantLink(linkPath, outside);
    if (operation == QLatin1String("failed install"))
        machine.setFacts(InstallerFaults::fact(QStringLiteral("many-files-1.0.msi"), InstallerFaults::ending(1603)));

    MsiMessageRecorder recorder;
    recorder.answer = [&operation](const MsiMessage &message) {
        return operation == QLatin1String("cancelled install") && message.kind() == INSTALLMESSAGE_ACTIONSTART
                       && message.fields.value(1) == QLatin1String("CreateShortcuts")
                   ? IDCANCEL
                   : IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    UINT result = 0;
    if (operation == QLatin1String("uninstall"))
        result = MsiFixture::removeProduct(ManyCode);
    else if (operation == QLatin1String("major upgrade"))
        result = MsiFixture::installFixture(QStringLiteral("many-files-2.0.msi"));
    else
        result = MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    const QStringList changed = MachineSnapshot::differences(before, tree(outside));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    QCOMPARE(result, expected);
    if (saysNotFollowed)
        QVERIFY(anyMessageSays(recorder, NotFollowed));
    // A redirected Desktop is the user's: it stays a link whoever made the folder.
    if (linkAt == QLatin1String("<desktop>"))
        QVERIFY(QFileInfo(linkPath).isSymLink());
    // A failed or cancelled call leaves no journal for the next one to roll back.
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("installer/rollback"))));
}

void TestMsiBoundary::folderSwappedForALinkDuringTheCall_data()
{
    QTest::addColumn<QString>("installedFirst"); // a package installed before, or empty
    QTest::addColumn<QString>("package");        // installed by the call; empty: removes the first
    QTest::addColumn<QString>("swapAt");         // the action during which the folder becomes a link
    QTest::addColumn<bool>("afterFirstFile");    // at the first progress report of that action
    QTest::addColumn<QString>("cancelAt");       // the action whose start the handler cancels
    QTest::addColumn<int>("scriptedResult");
    QTest::addColumn<UINT>("expected");
    QTest::addColumn<bool>("rollbackIncomplete"); // files laid in the folder before it became a link

    const QString v1 = QStringLiteral("many-files-1.0.msi");
    const QString v2 = QStringLiteral("many-files-2.0.msi");
    const QString files = QStringLiteral("InstallFiles");
    QTest::newRow("install fails") << QString() << v1 << files << true << QString() << 1603 << UINT(ERROR_INSTALL_FAILURE)
                                   << true;
    QTest::newRow("install cancelled") << QString() << v1 << files << true << QStringLiteral("CreateShortcuts") << 0
                                       << UINT(ERROR_INSTALL_USEREXIT) << true;
    QTest::newRow("uninstall cancelled") << v1 << QString() << QStringLiteral("RemoveFiles") << false
                                         << QStringLiteral("RemoveFolders") << 0 << UINT(ERROR_INSTALL_USEREXIT) << false;
    QTest::newRow("major upgrade fails") << v1 << v2 << QStringLiteral("RemoveExistingProducts") << false << QString()
                                         << 1603 << UINT(ERROR_INSTALL_FAILURE) << false;
    QTest::newRow("major upgrade fails while laying") << v1 << v2 << files << true << QString() << 1603
                                                      << UINT(ERROR_INSTALL_FAILURE) << true;
}

void TestMsiBoundary::folderSwappedForALinkDuringTheCall()
{
    QFETCH(QString, installedFirst);
    QFETCH(QString, package);
    QFETCH(QString, swapAt);
    QFETCH(bool, afterFirstFile);
    QFETCH(QString, cancelAt);
    QFETCH(int, scriptedResult);
    QFETCH(UINT, expected);
    QFETCH(bool, rollbackIncomplete);

    TestMachine machine;
    QTemporaryDir outsideRoot;
    const QString outside = outsideRoot.filePath(QStringLiteral("share"));
    fillOutside(outside, {QStringLiteral("lessons-1.dat"), QStringLiteral("lessons-2.dat"), QStringLiteral("lessons-240.dat")});
    const QMap<QString, QByteArray> before = tree(outside);
    if (!installedFirst.isEmpty())
        QCOMPARE(MsiFixture::installFixture(installedFirst), UINT(ERROR_SUCCESS));
    if (scriptedResult != 0)
        machine.setFacts(InstallerFaults::fact(package, InstallerFaults::ending(scriptedResult)));
    const QString lessons = drive(ManyFolder + QStringLiteral("/Lessons"));

    // The swap: the real folder moves aside (inside the machine folder) and a link to the
    // outside folder takes its place, as another program could do at any moment.
    QString action;
    bool swapped = false;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (message.kind() == INSTALLMESSAGE_ACTIONSTART)
            action = message.fields.value(1);
        const bool now = action == swapAt
                         && (afterFirstFile ? message.kind() == INSTALLMESSAGE_PROGRESS
                                            : message.kind() == INSTALLMESSAGE_ACTIONSTART);
        if (now && !swapped && QFileInfo(lessons).isDir()) {
            swapped = QFile::rename(lessons, drive(QStringLiteral("Moved Lessons"))) && QFile::link(outside, lessons);
        }
        return message.kind() == INSTALLMESSAGE_ACTIONSTART && message.fields.value(1) == cancelAt ? IDCANCEL : IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = package.isEmpty() ? MsiFixture::removeProduct(ManyCode) : MsiFixture::installFixture(package);
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY(swapped);
    const QStringList changed = MachineSnapshot::differences(before, tree(outside));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    QCOMPARE(result, expected);
    QCOMPARE(MsiFixture::isInstalled(ManyCode), !installedFirst.isEmpty());
    QVERIFY(!MsiFixture::isInstalled(ManyNextCode));
    QVERIFY(anyMessageSays(recorder, NotFollowed));
    // What the rollback could not reach is named, and the result says so.
    QCOMPARE(anyMessageSays(recorder, QStringLiteral("the machine may not be as it was before")), rollbackIncomplete);
}

void TestMsiBoundary::oddEntryAtAFilesPlaceNoLongerBlocksRemoval_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("link to a file outside") << QStringLiteral("link");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TestMsiBoundary::oddEntryAtAFilesPlaceNoLongerBlocksRemoval()
{
    QFETCH(QString, entry);

    TestMachine machine;
    QTemporaryDir outsideRoot;
    const QString outsideFile = outsideRoot.filePath(QStringLiteral("many.exe"));
    writeFile(outsideFile, "the teacher's own program");
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi")), UINT(ERROR_SUCCESS));
    const QString place = drive(ManyFolder + QStringLiteral("/many.exe"));
    QVERIFY(QFile::remove(place));
    if (entry == QLatin1String("link"))
        QVERIFY(QFile::link(outsideFile, place));
    else if (entry == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
    else
        writeFile(place + QStringLiteral("/inside.txt"), "kept");

    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    QCOMPARE(MsiFixture::removeProduct(ManyCode), UINT(ERROR_SUCCESS));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    QVERIFY(!MsiFixture::isInstalled(ManyCode));
    QCOMPARE(fileContents(outsideFile), QByteArray("the teacher's own program"));
    if (entry == QLatin1String("folder")) {
        QCOMPARE(fileContents(place + QStringLiteral("/inside.txt")), QByteArray("kept"));
        QVERIFY(anyMessageSays(recorder, QStringLiteral("a folder stands at its place")));
    } else {
        QVERIFY(!QFileInfo::exists(drive(ManyFolder)));
    }
}

void TestMsiBoundary::filesNamedLikeLeftoversAreKept_data()
{
    QTest::addColumn<QString>("installedFirst"); // installed before the user's files are there; or empty
    QTest::addColumn<QString>("package");        // installed by the call; empty: removes the first
    QTest::addColumn<int>("scriptedResult"); // -1: cancelled after the shortcuts
    QTest::addColumn<UINT>("expected");

    const QString v1 = QStringLiteral("many-files-1.0.msi");
    const QString v2 = QStringLiteral("many-files-2.0.msi");
    QTest::newRow("install") << QString() << v1 << 0 << UINT(ERROR_SUCCESS);
    QTest::newRow("failed install") << QString() << v1 << 1603 << UINT(ERROR_INSTALL_FAILURE);
    QTest::newRow("cancelled install") << QString() << v1 << -1 << UINT(ERROR_INSTALL_USEREXIT);
    QTest::newRow("major upgrade") << v1 << v2 << 0 << UINT(ERROR_SUCCESS);
    QTest::newRow("failed major upgrade") << v1 << v2 << 1603 << UINT(ERROR_INSTALL_FAILURE);
    QTest::newRow("uninstall") << v1 << QString() << 0 << UINT(ERROR_SUCCESS);
}

// A user's files whose names look like what a replacement leaves beside a file, on the
// Desktop where a shortcut is laid and in the product's folders, are the user's: nothing
// the engine did not record making is removed.
void TestMsiBoundary::filesNamedLikeLeftoversAreKept()
{
    QFETCH(QString, installedFirst);
    QFETCH(QString, package);
    QFETCH(int, scriptedResult);
    QFETCH(UINT, expected);

    TestMachine machine;
    if (!installedFirst.isEmpty())
        QCOMPARE(MsiFixture::installFixture(installedFirst), UINT(ERROR_SUCCESS));
    const QMap<QString, QByteArray> users{
        {desktop() + QStringLiteral("/.essay.docx.new-abc"), "the essay, half saved"},
        {desktop() + QStringLiteral("/.Many Files.lnk.new-1a2b3c4d"), "a note"},
        {drive(ManyFolder + QStringLiteral("/.plan.new-2024")), "the year's plan"},
        {drive(ManyFolder + QStringLiteral("/Lessons/.lessons-7.dat.new-99ff")), "a lesson draft"},
    };
    for (auto file = users.cbegin(); file != users.cend(); ++file)
        writeFile(file.key(), file.value());
    if (scriptedResult > 0)
        machine.setFacts(InstallerFaults::fact(package, InstallerFaults::ending(scriptedResult)));

    // -1: cancelled once everything is laid, the shortcut too.
    MsiMessageRecorder recorder;
    recorder.answer = [scriptedResult](const MsiMessage &message) {
        return scriptedResult < 0 && message.kind() == INSTALLMESSAGE_ACTIONSTART
                       && message.fields.value(1) == QLatin1String("WriteRegistryValues")
                   ? IDCANCEL
                   : IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = package.isEmpty() ? MsiFixture::removeProduct(ManyCode) : MsiFixture::installFixture(package);
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    QCOMPARE(result, expected);
    for (auto file = users.cbegin(); file != users.cend(); ++file)
        QCOMPARE(fileContents(file.key()), file.value());
}

// The copy a shortcut is written to before it is renamed over its place is in the undo
// journal before it exists: a call that is cancelled (or killed, and rolled back by the
// next) removes that copy by its recorded name, and a user's file of a like name stays.
void TestMsiBoundary::copyBesideAFileIsJournalledBeforeItIsMade()
{
    TestMachine machine;
    const QString usersFile = desktop() + QStringLiteral("/.Many Files.lnk.new-abc");
    writeFile(usersFile, "the user's");

    // Once the shortcuts are laid, the journal names the copy; the test puts a file there,
    // as a call killed between writing the copy and renaming it would leave it, and cancels.
    QString copy;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (message.kind() != INSTALLMESSAGE_ACTIONSTART || message.fields.value(1) != QLatin1String("WriteRegistryValues"))
            return IDOK;
        QFile journal(machine.filePath(QStringLiteral("installer/rollback/journal")));
        if (!journal.open(QIODevice::ReadOnly))
            return IDOK;
        for (const QByteArray &line : journal.readAll().split('\n')) {
            const QJsonObject step = QJsonDocument::fromJson(line).object();
            const QString path = step.value(QStringLiteral("path")).toString();
            if (path.contains(QLatin1String("/.Many Files.lnk.new-")))
                copy = machine.filePath(path);
        }
        if (!copy.isEmpty() && !QFileInfo::exists(copy))
            writeFile(copy, "half a shortcut");
        return IDCANCEL;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QCOMPARE(result, UINT(ERROR_INSTALL_USEREXIT));
    QVERIFY2(!copy.isEmpty(), "the journal does not name the shortcut's copy");
    QVERIFY(copy.startsWith(desktop() + QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(fileContents(usersFile), QByteArray("the user's"));
    QVERIFY(!QFileInfo::exists(desktop() + QStringLiteral("/Many Files.lnk")));
}

// The folder cabinet entries are decoded into, swapped for a link to a folder outside while
// the files are laid: the call keeps using the folder it made, through its descriptor,
// and neither writes nor removes anything outside.
void TestMsiBoundary::stagingFolderSwappedForALinkDuringTheCall()
{
    TestMachine machine;
    QTemporaryDir outsideRoot;
    const QString outside = outsideRoot.filePath(QStringLiteral("share"));
    fillOutside(outside, {QStringLiteral("entry-2"), QStringLiteral("entry-3"), QStringLiteral("report.txt")});
    writeFile(outside + QStringLiteral("/inner/notes.txt"), "kept");
    const QMap<QString, QByteArray> before = tree(outside);

    QString action;
    QString swappedFolder;
    int laidBeforeSwap = -1;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (message.kind() == INSTALLMESSAGE_ACTIONSTART)
            action = message.fields.value(1);
        if (action != QLatin1String("InstallFiles") || message.kind() != INSTALLMESSAGE_PROGRESS || !swappedFolder.isEmpty())
            return IDOK;
        // The call's staging folder, wherever the engine keeps it.
        QStringList candidates{machine.filePath(QStringLiteral("installer/staging"))};
        for (const QString &name : QDir(machine.filePath(QString())).entryList({QStringLiteral(".cabinet-staging-*")},
                                                                               QDir::Dirs | QDir::Hidden))
            candidates.append(machine.filePath(name));
        for (const QString &staging : qAsConst(candidates)) {
            if (QFileInfo(staging).isDir() && !QFileInfo(staging).isSymLink()
                && QFile::rename(staging, machine.filePath(QStringLiteral("moved-staging"))) && QFile::link(outside, staging)) {
                swappedFolder = staging;
                laidBeforeSwap = QDir(drive(ManyFolder + QStringLiteral("/Lessons"))).entryList(QDir::Files).size();
                break;
            }
        }
        return IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY(!swappedFolder.isEmpty());
    // Most entries were decoded after the swap.
    QVERIFY2(laidBeforeSwap < 120, qPrintable(QString::number(laidBeforeSwap)));
    const QStringList changed = MachineSnapshot::differences(before, tree(outside));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    // Every file came from the cabinet, none from the folder outside.
    QCOMPARE(result, UINT(ERROR_SUCCESS));
    QCOMPARE(fileContents(drive(ManyFolder + QStringLiteral("/Lessons/lessons-2.dat"))),
             fileContents(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/v1/app.exe")));
    QVERIFY(QDir(machine.filePath(QStringLiteral("moved-staging"))).isEmpty());
}

// A folder the call lays files in, moved away before the call commits: the call notices it,
// fails with the folder's name and takes its changes back, rather than record files that
// are not where the record says.
void TestMsiBoundary::folderMovedAwayBeforeTheCommitFailsTheCall()
{
    TestMachine machine;
    const QString lessons = drive(ManyFolder + QStringLiteral("/Lessons"));
    bool moved = false;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (!moved && message.kind() == INSTALLMESSAGE_ACTIONSTART
            && message.fields.value(1) == QLatin1String("WriteRegistryValues")) {
            moved = QFile::rename(lessons, drive(QStringLiteral("Moved Lessons")));
        }
        return IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY(moved);
    QCOMPARE(result, UINT(ERROR_INSTALL_FAILURE));
    QVERIFY(anyMessageSays(recorder, QStringLiteral("The folder \"C:\\Program Files (x86)\\Boundary Maker\\Many Files\\Lessons\" "
                                                    "was moved or replaced while the installation ran")));
    QVERIFY(!MsiFixture::isInstalled(ManyCode));
    QVERIFY(!QFileInfo::exists(drive(ManyFolder + QStringLiteral("/many.exe"))));
    QVERIFY(!QFileInfo::exists(desktop() + QStringLiteral("/Many Files.lnk")));
}

void TestMsiBoundary::rollbackFollowsTheFolderMovedAway_data()
{
    QTest::addColumn<QString>("standIn");     // what is put at the moved folder's place
    QTest::addColumn<QStringList>("userFiles"); // in it, or in the folder a link there points to
    const QStringList sameNames{QStringLiteral("lessons-1.dat"), QStringLiteral("lessons-240.dat")};
    QTest::newRow("another folder with a user's files") << QStringLiteral("folder")
                                                        << sameNames + QStringList{QStringLiteral("notes.txt")};
    QTest::newRow("another folder, empty") << QStringLiteral("folder") << QStringList();
    QTest::newRow("a link to a folder outside") << QStringLiteral("link") << sameNames;
}

// The product folder is moved aside while the call runs and something else takes its
// place: the failed call takes back the files it laid in the folder it walked, wherever
// that now is, and leaves what stands at the old place, and what a link there points to,
// byte for byte as it was, though it holds files of the same names.
void TestMsiBoundary::rollbackFollowsTheFolderMovedAway()
{
    QFETCH(QString, standIn);
    QFETCH(QStringList, userFiles);

    TestMachine machine;
    QTemporaryDir outsideRoot;
    const QString outside = outsideRoot.filePath(QStringLiteral("share"));
    const QString lessons = drive(ManyFolder + QStringLiteral("/Lessons"));
    const QString movedAside = drive(ManyFolder + QStringLiteral("/Lessons (old)"));
    const QString standing = standIn == QLatin1String("link") ? outside : lessons;
    MachineSnapshot::State before;
    bool swapped = false;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (!swapped && message.kind() == INSTALLMESSAGE_ACTIONSTART
            && message.fields.value(1) == QLatin1String("WriteRegistryValues") && QFile::rename(lessons, movedAside)) {
            const QString filled = standIn == QLatin1String("link") ? outside : lessons;
            QDir().mkpath(filled);
            fillOutside(filled, userFiles);
            swapped = standIn != QLatin1String("link") || QFile::link(outside, lessons);
            before = tree(standing);
        }
        return IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiFixture::installFixture(QStringLiteral("many-files-1.0.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY(swapped);
    QCOMPARE(result, UINT(ERROR_INSTALL_FAILURE));
    QVERIFY(!MsiFixture::isInstalled(ManyCode));
    const QStringList changed = MachineSnapshot::differences(before, tree(standing));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    QCOMPARE(QFileInfo(lessons).isSymLink(), standIn == QLatin1String("link"));
    QVERIFY(QFileInfo(standing).isDir());
    const QStringList left =
        QDir(movedAside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    QVERIFY(!QFileInfo::exists(drive(ManyFolder + QStringLiteral("/many.exe"))));
}

void TestMsiBoundary::folderClosedToMakeRoomIsReachedAgainOnlyIfTheSame_data()
{
    QTest::addColumn<QString>("change"); // what happens to the first folder after it was closed
    QTest::addColumn<bool>("reached");
    QTest::newRow("left alone") << QString() << true;
    QTest::newRow("replaced by another folder") << QStringLiteral("folder") << false;
    QTest::newRow("replaced by a link") << QStringLiteral("link") << false;
}

// A call holds only so many folders open; one it closed to make room is opened again from
// its parent only when it is the folder it walked, and the check before the commit sees it.
void TestMsiBoundary::folderClosedToMakeRoomIsReachedAgainOnlyIfTheSame()
{
    QFETCH(QString, change);
    QFETCH(bool, reached);

    TestMachine machine;
    QTemporaryDir outsideRoot;
    const auto parts = [](int i) {
        return QStringList{QStringLiteral("Lessons"), QStringLiteral("Lesson %1").arg(i)};
    };
    for (int i = 0; i < 100; ++i)
        QVERIFY(QDir().mkpath(drive(QStringLiteral("Lessons/Lesson %1").arg(i))));
    Platform::MsiHeldFolders held;
    Platform::MsiHeldFolders::Folder *folder = nullptr;
    QString stoppedAt;
    QString error;
    for (int i = 0; i < 100; ++i)
        QCOMPARE(held.open(parts(i), false, {}, &folder, &stoppedAt, &error), Platform::SecureFolder::Walk::Opened);
    QVERIFY(held.inPlace(&error));

    const QString first = drive(QStringLiteral("Lessons/Lesson 0"));
    if (!change.isEmpty()) {
        QVERIFY(QFile::rename(first, drive(QStringLiteral("Lesson 0 moved"))));
        if (change == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(first));
        else
            QVERIFY(QFile::link(outsideRoot.path(), first));
    }
    const Platform::SecureFolder::Walk walk = held.open(parts(0), false, {}, &folder, &stoppedAt, &error);
    QCOMPARE(walk == Platform::SecureFolder::Walk::Opened, reached);
    if (!reached)
        QCOMPARE(stoppedAt, QStringLiteral("C:\\Lessons\\Lesson 0"));
    QString moved;
    QCOMPARE(held.inPlace(&moved), reached);
    if (!reached)
        QCOMPARE(moved, QStringLiteral("C:\\Lessons\\Lesson 0"));
}

void TestMsiBoundary::rollbackReachesAFolderClosedToMakeRoomOnlyIfTheSame_data()
{
    QTest::addColumn<QString>("change"); // what happens to the first folder after it was closed
    QTest::newRow("left alone") << QString();
    QTest::newRow("moved away") << QStringLiteral("moved");
    QTest::newRow("replaced by another folder") << QStringLiteral("folder");
    QTest::newRow("replaced by a link") << QStringLiteral("link");
}

// The rollback of a file laid in a folder the call closed to make room: taken back when the
// folder is the one walked; otherwise the step fails and says why, the file stays in the
// moved folder, and whatever stands at the old path keeps its same-named file.
void TestMsiBoundary::rollbackReachesAFolderClosedToMakeRoomOnlyIfTheSame()
{
    QFETCH(QString, change);

    TestMachine machine;
    QTemporaryDir outsideRoot;
    const QString outside = outsideRoot.filePath(QStringLiteral("share"));
    for (int i = 0; i < 100; ++i)
        QVERIFY(QDir().mkpath(drive(QStringLiteral("Lessons/Lesson %1").arg(i))));
    Platform::MsiHeldFolders held;
    Platform::MsiHeldFolders::Folder *folder = nullptr;
    QString stoppedAt;
    QString error;
    for (int i = 0; i < 100; ++i) {
        const QStringList parts{QStringLiteral("Lessons"), QStringLiteral("Lesson %1").arg(i)};
        QCOMPARE(held.open(parts, false, {}, &folder, &stoppedAt, &error), Platform::SecureFolder::Walk::Opened);
    }
    const QString first = drive(QStringLiteral("Lessons/Lesson 0"));
    const QString moved = drive(QStringLiteral("Lesson 0 moved"));
    writeFile(first + QStringLiteral("/laid.txt"), "laid by the call");
    MachineSnapshot::State before;
    if (!change.isEmpty()) {
        QVERIFY(QFile::rename(first, moved));
        if (change == QLatin1String("folder"))
            fillOutside(first, {QStringLiteral("laid.txt")});
        else if (change == QLatin1String("link")) {
            fillOutside(outside, {QStringLiteral("laid.txt")});
            QVERIFY(QFile::link(outside, first));
        }
        before = tree(change == QLatin1String("link") ? outside : first);
    }

    Platform::MsiUndoStep laid;
    laid.kind = Platform::MsiUndoStep::Kind::RemoveEntry;
    laid.path = QStringLiteral("drive/Lessons/Lesson 0/laid.txt");
    const Platform::SecureFolder noneSetAside;
    const QStringList failures = Platform::MsiRollback(noneSetAside, QString(), &held).run({laid});

    if (change.isEmpty()) {
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(!QFileInfo::exists(first + QStringLiteral("/laid.txt")));
        return;
    }
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(QStringLiteral("The folder \"C:\\Lessons\\Lesson 0\" was moved or replaced")),
             qPrintable(failures.first()));
    QCOMPARE(fileContents(moved + QStringLiteral("/laid.txt")), QByteArray("laid by the call"));
    const QStringList changed =
        MachineSnapshot::differences(before, tree(change == QLatin1String("link") ? outside : first));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiBoundary::usersOwnFileIsKept()
{
    TestMachine machine;
    const QString readme = AppFolder + QStringLiteral("A read-me file with a rather long name for a lesson.txt");
    writeFile(TestMachine::localPath(readme), "the teacher's notes");

    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    QCOMPARE(fileContents(TestMachine::localPath(readme)), QByteArray("the teacher's notes"));
    QVERIFY(anyMessageSays(recorder, QStringLiteral("it is the user's own and is kept")));
    QVERIFY(QFileInfo(TestMachine::localPath(AppFolder + QStringLiteral("app.exe"))).isFile());

    QCOMPARE(MsiFixture::removeProduct(AppCode), UINT(ERROR_SUCCESS));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    QCOMPARE(fileContents(TestMachine::localPath(readme)), QByteArray("the teacher's notes"));
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(AppFolder + QStringLiteral("app.exe"))));
}

void TestMsiBoundary::anotherProductsFileIsNotReplaced()
{
    TestMachine machine;
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-app-1.0.msi")), UINT(ERROR_SUCCESS));
    const QByteArray appProgram = fileContents(TestMachine::localPath(AppFolder + QStringLiteral("app.exe")));

    // Another product whose folder is given as the first one's: its files are the first's.
    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    QCOMPARE(MsiFixture::installFixture(QStringLiteral("layout-tool-2.0.msi"), QStringLiteral("INSTALLDIR=\"") + AppFolder + QLatin1Char('"')),
             UINT(ERROR_SUCCESS));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    QCOMPARE(fileContents(TestMachine::localPath(AppFolder + QStringLiteral("app.exe"))), appProgram);
    QVERIFY(anyMessageSays(recorder, QStringLiteral("the installed product Layout App")));

    // The file stays while either product holds it.
    QCOMPARE(MsiFixture::removeProduct(ToolCode), UINT(ERROR_SUCCESS));
    QCOMPARE(fileContents(TestMachine::localPath(AppFolder + QStringLiteral("app.exe"))), appProgram);
    QVERIFY(MsiFixture::isInstalled(AppCode));
}

void TestMsiBoundary::fileThatCameToAnEmptyPlaceDuringTheCallIsKept_data()
{
    QTest::addColumn<int>("ending"); // 0: the call ends well

    QTest::newRow("installed") << 0;
    QTest::newRow("failed and rolled back") << 1603;
}

void TestMsiBoundary::fileThatCameToAnEmptyPlaceDuringTheCallIsKept()
{
    QFETCH(int, ending);

    TestMachine machine;
    if (ending != 0)
        machine.setFacts(InstallerFaults::fact(QStringLiteral("wide-folder.msi"), InstallerFaults::ending(ending)));
    // The folder holds more files than the engine lays at once: the teacher saves a file in
    // it after the first of them were laid, at the place of one still to come, which the
    // folder did not hold when the call made it.
    const QString teachers = drive(WideFolder + QStringLiteral("/lesson-300.dat"));
    bool saved = false;
    MsiMessageRecorder recorder;
    recorder.answer = [&](const MsiMessage &message) {
        if (!saved && recorder.action == QLatin1String("InstallFiles") && message.kind() == INSTALLMESSAGE_PROGRESS
            && QFileInfo(QFileInfo(teachers).absolutePath()).isDir()) {
            writeFile(teachers, "the teacher's lesson");
            saved = true;
        }
        return IDOK;
    };
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiFixture::installFixture(QStringLiteral("wide-folder.msi"));
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QVERIFY(saved);
    QCOMPARE(result, ending == 0 ? UINT(ERROR_SUCCESS) : UINT(ending));
    QCOMPARE(fileContents(teachers), QByteArray("the teacher's lesson"));
    const QStringList laid = QDir(drive(WideFolder)).entryList(QDir::Files);
    if (ending == 0) {
        QVERIFY(anyMessageSays(recorder, QStringLiteral("it is the user's own and is kept")));
        QCOMPARE(laid.size(), 300);
        QCOMPARE(fileContents(drive(WideFolder + QStringLiteral("/lesson-299.dat"))),
                 fileContents(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/layout/v1/app.exe")));
    } else {
        // Everything the call laid is taken back; the teacher's file is not the call's.
        QCOMPARE(laid, QStringList{QStringLiteral("lesson-300.dat")});
        QVERIFY(!MsiFixture::isInstalled(WideCode));
    }
}

QTEST_GUILESS_MAIN(TestMsiBoundary)
#include "tst_msiboundary.moc"
