// Removal of the extracted payload at the end of a run, on real folders.
#include "app/payloadcleanup.h"
#include "install/payloadfolder.h"
#include "tests/support/logcapture.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList EntryNames{QStringLiteral("Education Bundle/EducationBundle.txt"), QStringLiteral("Drillo/Drillo.msi"),
                             QStringLiteral("Drillo/Drillo.msi.md5sum.txt"), QStringLiteral("support/tscc/tscc.msi"),
                             QStringLiteral("setup.ini")};

void writeFile(const QString &path)
{
    QVERIFY2(writeTestFile(path, "x"), qPrintable(path));
}

// The entries of a run, each with the download state file a download leaves beside it.
void layOutPayload(const QString &folder)
{
    for (const QString &name : EntryNames) {
        writeFile(folder + QLatin1Char('/') + name);
        writeFile(folder + QLatin1Char('/') + name + QStringLiteral(".st"));
    }
}

// Every file below folder with its contents, links as "-> target": what must stay as it was.
QMap<QString, QByteArray> contentsBelow(const QString &folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = path.mid(folder.size() + 1);
        if (info.isSymLink())
            found.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            found.insert(name + QLatin1Char('/'), QByteArray());
        else
            found.insert(name, fileContents(path));
    }
    return found;
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

// The table of EntryNames; "setup.ini" only listed (a package that is downloaded).
QList<PayloadFileEntry> entries()
{
    QList<PayloadFileEntry> table;
    for (const QString &name : EntryNames) {
        PayloadFileEntry entry;
        entry.name = name;
        entry.size = name == QLatin1String("setup.ini") ? 0 : 1;
        entry.isVirtual = name == QLatin1String("setup.ini");
        table.append(entry);
    }
    return table;
}

} // namespace

class TestPayloadCleanup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultFolderGoesWithItsEmptiedParents();
    void namedFolderKeepsForeignFiles();
    void resumedFolderUnderTemp();
    void folderOutsideTempKeepsWhatIsAbove();
    void windowsFormNamesAreRemoved();
    void hostileNamesArePassedOver_data();
    void hostileNamesArePassedOver();
    void linkOnTheWayIsLeft_data();
    void linkOnTheWayIsLeft();
    void partFilesOfTheEntriesGo();
    void folderAtAnEntrysNameStays();
    void runPayload_data();
    void runPayload();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_temp;
    QString m_previousCurrent;
};

void TestPayloadCleanup::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_temp = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_temp));
    m_previousCurrent = QDir::currentPath();
}

void TestPayloadCleanup::cleanup()
{
    QDir::setCurrent(m_previousCurrent);
}

void TestPayloadCleanup::defaultFolderGoesWithItsEmptiedParents()
{
    const QString payload = m_temp + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1");
    layOutPayload(payload);
    writeFile(m_temp + QStringLiteral("/other.log"));
    // The current directory holds files of the same names: Finish may have moved there, and
    // nothing of it is touched.
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    layOutPayload(elsewhere);
    QVERIFY(QDir::setCurrent(elsewhere));

    removeExtractedPayload(EntryNames, payload, m_temp, {false, false});

    QVERIFY(!exists(m_temp + QStringLiteral("/ZeltoCorrimand")));
    QVERIFY(exists(m_temp + QStringLiteral("/other.log")));
    QVERIFY(QFileInfo(m_temp).isDir());
    QCOMPARE(QDir::currentPath(), QDir(elsewhere).absolutePath());
    for (const QString &name : EntryNames)
        QVERIFY2(exists(elsewhere + QLatin1Char('/') + name), qPrintable(name));
}

void TestPayloadCleanup::namedFolderKeepsForeignFiles()
{
    const QString payload = m_dir->filePath(QStringLiteral("Out/Payload"));
    layOutPayload(payload);
    writeFile(payload + QStringLiteral("/mine.txt"));
    writeFile(payload + QStringLiteral("/Drillo/notes.txt"));

    removeExtractedPayload(EntryNames, payload, m_temp, {false, true});

    QVERIFY(exists(payload + QStringLiteral("/mine.txt")));
    QVERIFY(exists(payload + QStringLiteral("/Drillo/notes.txt")));
    QVERIFY(!exists(payload + QStringLiteral("/Drillo/Drillo.msi")));
    QVERIFY(!exists(payload + QStringLiteral("/Drillo/Drillo.msi.st")));
    QVERIFY(!exists(payload + QStringLiteral("/support")));
    QVERIFY(!exists(payload + QStringLiteral("/Education Bundle")));
    QVERIFY(!exists(payload + QStringLiteral("/setup.ini")));

    // Once only the payload's files were there, the folder goes too, but not its parent.
    QVERIFY(QFile::remove(payload + QStringLiteral("/mine.txt")));
    QVERIFY(QFile::remove(payload + QStringLiteral("/Drillo/notes.txt")));
    layOutPayload(payload);
    removeExtractedPayload(EntryNames, payload, m_temp, {false, true});
    QVERIFY(!exists(payload));
    QVERIFY(exists(m_dir->filePath(QStringLiteral("Out"))));
}

void TestPayloadCleanup::resumedFolderUnderTemp()
{
    // After a restart the run names its earlier payload folder; it lies under the
    // temporary folder, and its emptied parents there go with it.
    const QString payload = m_temp + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1");
    layOutPayload(payload);
    writeFile(m_temp + QStringLiteral("/ZeltoCorrimand/other/keep.txt"));

    removeExtractedPayload(EntryNames, payload, m_temp, {true, true});

    QVERIFY(!exists(payload));
    QVERIFY(exists(m_temp + QStringLiteral("/ZeltoCorrimand/other/keep.txt")));

    QVERIFY(QDir(m_temp + QStringLiteral("/ZeltoCorrimand/other")).removeRecursively());
    layOutPayload(payload);
    removeExtractedPayload(EntryNames, payload, m_temp, {true, true});
    QVERIFY(!exists(m_temp + QStringLiteral("/ZeltoCorrimand")));
    QVERIFY(QFileInfo(m_temp).isDir());
}

void TestPayloadCleanup::folderOutsideTempKeepsWhatIsAbove()
{
    // A resumed folder outside the temporary folder: its entries and then itself, nothing
    // above it, even when that becomes empty.
    const QString payload = m_dir->filePath(QStringLiteral("Elsewhere/Deep/Payload"));
    layOutPayload(payload);

    removeExtractedPayload(EntryNames, payload, m_temp, {true, true});

    QVERIFY(!exists(payload));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("Elsewhere/Deep"))).isDir());
}

// The extractor writes "Drillo\Drillo.msi" to "Drillo/Drillo.msi": that file goes too.
void TestPayloadCleanup::windowsFormNamesAreRemoved()
{
    const QString payload = m_temp + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1");
    layOutPayload(payload);
    QStringList windowsNames;
    for (const QString &name : EntryNames)
        windowsNames.append(QString(name).replace(QLatin1Char('/'), QLatin1Char('\\')));

    removeExtractedPayload(windowsNames, payload, m_temp, {false, false});

    QVERIFY(!exists(m_temp + QStringLiteral("/ZeltoCorrimand")));
    QVERIFY(QFileInfo(m_temp).isDir());
}

void TestPayloadCleanup::hostileNamesArePassedOver_data()
{
    QTest::addColumn<QString>("name");
    // The victim's path relative to the test folder; the payload folder is "tmp/P/Q".
    QTest::addColumn<QString>("victim");

    QTest::newRow("parent") << QStringLiteral("../victim.txt") << QStringLiteral("tmp/P/victim.txt");
    QTest::newRow("parent inside") << QStringLiteral("A/../../victim.txt") << QStringLiteral("tmp/P/victim.txt");
    QTest::newRow("parent, Windows form") << QStringLiteral("A\\..\\..\\victim.txt") << QStringLiteral("tmp/P/victim.txt");
    QTest::newRow("absolute") << QStringLiteral("%1/victim.txt") << QStringLiteral("victim.txt");
    QTest::newRow("drive") << QStringLiteral("C:victim.txt") << QStringLiteral("tmp/P/Q/C:victim.txt");
}

void TestPayloadCleanup::hostileNamesArePassedOver()
{
    QFETCH(QString, name);
    QFETCH(QString, victim);
    const QString payload = m_temp + QStringLiteral("/P/Q");
    layOutPayload(payload);
    const QString victimPath = m_dir->filePath(victim);
    writeFile(victimPath);
    writeFile(victimPath + QStringLiteral(".st"));
    if (name.contains(QLatin1String("%1")))
        name = name.arg(m_dir->path());

    removeExtractedPayload(EntryNames + QStringList{name}, payload, m_temp, {false, false});

    QVERIFY(exists(victimPath));
    QVERIFY(exists(victimPath + QStringLiteral(".st")));
    QVERIFY(!exists(payload + QStringLiteral("/Drillo")));
}

void TestPayloadCleanup::linkOnTheWayIsLeft_data()
{
    // The folder of the payload that stands as a link to the outside folder when the run
    // cleans up, relative to the temporary folder.
    QTest::addColumn<QString>("swapped");
    QTest::addColumn<QString>("outsideHolds");

    const QString payload = QStringLiteral("ZeltoCorrimand/Wrapper_1_0_0_1");
    QTest::newRow("an entry's folder") << payload + QStringLiteral("/Drillo") << QStringLiteral("Drillo.msi");
    QTest::newRow("a folder two deep") << payload + QStringLiteral("/support/tscc") << QStringLiteral("tscc.msi");
    QTest::newRow("the payload folder") << payload << QStringLiteral("setup.ini");
    QTest::newRow("its parent") << QStringLiteral("ZeltoCorrimand") << QStringLiteral("Wrapper_1_0_0_1/setup.ini");
}

// A folder of the payload swapped for a link after the extraction (the temporary folder
// is shared with other users): the link is left and named in a warning, and the outside
// folder's files of the same names stay byte for byte; what the walk reaches goes.
void TestPayloadCleanup::linkOnTheWayIsLeft()
{
    QFETCH(QString, swapped);
    QFETCH(QString, outsideHolds);

    const QString payload = m_temp + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1");
    layOutPayload(payload);
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(QDir(m_temp).rename(swapped, QStringLiteral("../moved")));
    layOutPayload(outside);
    layOutPayload(outside + QStringLiteral("/Wrapper_1_0_0_1"));
    writeFile(outside + QLatin1Char('/') + outsideHolds);
    writeFile(outside + QLatin1Char('/') + outsideHolds + QStringLiteral(".st"));
    QVERIFY(QFile::link(outside, m_temp + QLatin1Char('/') + swapped));
    const QMap<QString, QByteArray> before = contentsBelow(outside);
    QVERIFY(before.contains(outsideHolds));

    LogCapture log;
    removeExtractedPayload(EntryNames, payload, m_temp, {false, false});

    QCOMPARE(contentsBelow(outside), before);
    QVERIFY(QFileInfo(m_temp + QLatin1Char('/') + swapped).isSymLink());
    const QStringList warnings = LogCapture::lines(QtWarningMsg);
    QVERIFY2(warnings.size() == 1 && warnings.first().contains(m_temp + QLatin1Char('/') + swapped)
                 && warnings.first().contains(QStringLiteral("link")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    // The entries outside the link went.
    if (swapped.endsWith(QLatin1String("/Drillo"))) {
        QVERIFY(!exists(payload + QStringLiteral("/support")));
        QVERIFY(!exists(payload + QStringLiteral("/setup.ini")));
    }
}

// What an extraction killed while it wrote an entry left beside it goes with the entry: the
// part file's name follows from the entry's. A user's file that only looks like one stays.
void TestPayloadCleanup::partFilesOfTheEntriesGo()
{
    const QString payload = m_temp + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1");
    layOutPayload(payload);
    writeFile(payload + QStringLiteral("/Drillo/") + PayloadFolder::partName(QStringLiteral("Drillo.msi")));
    writeFile(payload + QStringLiteral("/support/tscc/") + PayloadFolder::partName(QStringLiteral("tscc.msi")));
    removeExtractedPayload(EntryNames, payload, m_temp, {false, false});
    QVERIFY(!exists(m_temp + QStringLiteral("/ZeltoCorrimand")));

    layOutPayload(payload);
    writeFile(payload + QStringLiteral("/Drillo/") + PayloadFolder::partName(QStringLiteral("Drillo.msi")));
    const QStringList users{QStringLiteral("/Drillo/.Drillo.msi.new-123"), QStringLiteral("/Drillo/.foo.new-123"),
                            QStringLiteral("/Drillo/") + PayloadFolder::partName(QStringLiteral("notes.txt"))};
    for (const QString &name : users)
        writeFile(payload + name);
    removeExtractedPayload(EntryNames, payload, m_temp, {false, false});
    for (const QString &name : users)
        QVERIFY2(exists(payload + name), qPrintable(name));
    QCOMPARE(QDir(payload + QStringLiteral("/Drillo")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             users.size());
}

// A folder stands where an entry's file was: it is not the payload's, so it stays with what
// it holds, and the warning names it where it lies.
void TestPayloadCleanup::folderAtAnEntrysNameStays()
{
    const QString payload = m_temp + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1");
    layOutPayload(payload);
    QVERIFY(QFile::remove(payload + QStringLiteral("/Drillo/Drillo.msi")));
    writeFile(payload + QStringLiteral("/Drillo/Drillo.msi/mine.txt"));

    LogCapture log;
    removeExtractedPayload(EntryNames, payload, m_temp, {false, false});

    QVERIFY(exists(payload + QStringLiteral("/Drillo/Drillo.msi/mine.txt")));
    QVERIFY(!exists(payload + QStringLiteral("/Drillo/Drillo.msi.st")));
    QVERIFY(!exists(payload + QStringLiteral("/support")));
    const QStringList warnings = LogCapture::lines(QtWarningMsg);
    QVERIFY2(warnings.size() == 1 && warnings.first().contains(payload + QStringLiteral("/Drillo/Drillo.msi"))
                 && !warnings.first().contains(QStringLiteral("/proc/")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestPayloadCleanup)
#include "tst_payloadcleanup.moc"

void TestPayloadCleanup::runPayload_data()
{
    // Where the run was told to put the packages, and where they went (empty: nothing was
    // extracted); names relative to the test's folder.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("used");
    QTest::addColumn<bool>("layout");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<bool>("givenCleaned");

    const QString wrapper = QStringLiteral("tmp/ZeltoCorrimand/Wrapper_1_0_0_1");
    QTest::newRow("named folder") << "Out" << "Out" << false << false << true;
    // A run resumed after a restart and refused before it extracts: the packages the run
    // before the restart extracted go, with the emptied folders under the temporary folder.
    QTest::newRow("resumed, refused before extracting") << wrapper << QString() << false << true << true;
    // A layout is the administrator's: extracted over or not, it is never cleaned.
    QTest::newRow("layout") << "Layout/Windows" << "Layout/Windows" << true << false << false;
    QTest::newRow("resumed layout") << "Layout/Windows" << "Layout/Windows" << true << true << false;
    // The given folder could not be written: the packages went to the installer's own
    // folder, which goes; the given one is left as it is.
    QTest::newRow("fallback from a named folder") << "Out" << wrapper << false << false << false;
    QTest::newRow("fallback from a layout") << "Layout/Windows" << wrapper << true << false << false;
}

// The clean-up removes the table's entries from the folder the packages went to, whoever
// put them there; what is not in the table stays.
void TestPayloadCleanup::runPayload()
{
    QFETCH(QString, given);
    QFETCH(QString, used);
    QFETCH(bool, layout);
    QFETCH(bool, resume);
    QFETCH(bool, givenCleaned);

    const QString givenFolder = m_dir->filePath(given);
    const QString usedFolder = used.isEmpty() ? QString() : m_dir->filePath(used);
    layOutPayload(givenFolder);
    writeFile(givenFolder + QStringLiteral("/notes.txt"));
    const bool fallback = !used.isEmpty() && used != given;
    if (fallback)
        layOutPayload(usedFolder);
    PayloadRun run;
    run.entries = entries();
    run.payloadFolder = givenFolder;
    run.extractionFolder = usedFolder;
    run.layoutMode = layout;

    removeRunPayload(run, m_temp, {resume, !layout});

    QVERIFY(exists(givenFolder + QStringLiteral("/notes.txt")));
    for (const QString &name : EntryNames) {
        QVERIFY2(exists(givenFolder + QLatin1Char('/') + name) != givenCleaned, qPrintable(name));
        QVERIFY2(exists(givenFolder + QLatin1Char('/') + name + QStringLiteral(".st")) != givenCleaned,
                 qPrintable(name));
    }
    if (givenFolder.startsWith(m_temp + QLatin1Char('/'))) {
        // Only the foreign file keeps the folder and its parents.
        QVERIFY(QFile::remove(givenFolder + QStringLiteral("/notes.txt")));
        removeRunPayload(run, m_temp, {resume, !layout});
        QVERIFY(!exists(m_temp + QStringLiteral("/ZeltoCorrimand")));
    }
    // The installer's own folder goes whole, with its emptied parents.
    if (fallback)
        QVERIFY(!exists(m_temp + QStringLiteral("/ZeltoCorrimand")));
}
