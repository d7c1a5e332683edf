// Removal of the extracted payload at the end of a run, on real folders.
#include "app/payloadcleanup.h"
#include "tests/support/testfiles.h"

#include <QDir>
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
    void onlyWhatTheRunWroteGoes_data();
    void onlyWhatTheRunWroteGoes();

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

QTEST_GUILESS_MAIN(TestPayloadCleanup)
#include "tst_payloadcleanup.moc"

void TestPayloadCleanup::onlyWhatTheRunWroteGoes_data()
{
    // Where the run was told to put the packages, and where they went; names relative to
    // the test's folder.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("used");
    QTest::addColumn<bool>("layout");
    QTest::addColumn<bool>("resume");

    // A run resumed after a restart from the layout beside the program: the layout was
    // extracted over and stays whole.
    QTest::newRow("resumed layout") << "Layout/Windows" << "Layout/Windows" << true << true;
    // The named folder could not be written: the packages went to the installer's own folder.
    QTest::newRow("fallback from a named folder") << "Out" << "tmp/ZeltoCorrimand/Wrapper_1_0_0_1" << false << false;
    QTest::newRow("fallback from a layout") << "Layout/Windows" << "tmp/ZeltoCorrimand/Wrapper_1_0_0_1" << true << false;
    QTest::newRow("named folder") << "Out" << "Out" << false << false;
}

// The clean-up removes what the run extracted where it extracted it, and nothing that was
// there before: a package the run did not write stays.
void TestPayloadCleanup::onlyWhatTheRunWroteGoes()
{
    QFETCH(QString, given);
    QFETCH(QString, used);
    QFETCH(bool, layout);
    QFETCH(bool, resume);

    const QString givenFolder = m_dir->filePath(given);
    const QString usedFolder = m_dir->filePath(used);
    // Before the run: the administrator's or user's packages in the folder it was given.
    layOutPayload(givenFolder);
    writeFile(givenFolder + QStringLiteral("/notes.txt"));
    // The run wrote every entry into the folder it used, the last one only half.
    PayloadRun run;
    run.entries = entries();
    run.payloadFolder = givenFolder;
    run.extractionFolder = usedFolder;
    run.layoutMode = layout;
    for (const QString &name : EntryNames.mid(0, 3))
        run.writtenFiles << usedFolder + QLatin1Char('/') + name;
    if (used != given)
        layOutPayload(usedFolder);
    const QString notWritten = usedFolder + QStringLiteral("/support/tscc/tscc.msi");

    removeRunPayload(run, m_temp, {resume, !layout});

    QVERIFY(exists(givenFolder + QStringLiteral("/notes.txt")));
    if (used != given) {
        // The installer's own folder goes with its emptied parents, only the file it did not
        // write is left.
        QVERIFY(!exists(usedFolder + QStringLiteral("/Drillo/Drillo.msi")));
        QVERIFY(!exists(usedFolder + QStringLiteral("/setup.ini")));
        QVERIFY(exists(notWritten));
        QVERIFY(QFile::remove(notWritten));
        QVERIFY(QFile::remove(notWritten + QStringLiteral(".st")));
        removeRunPayload(run, m_temp, {resume, !layout});
        QVERIFY(!exists(m_temp + QStringLiteral("/ZeltoCorrimand")));
    }
    if (layout) {
        // A layout is never cleaned.
        for (const QString &name : EntryNames)
            QVERIFY2(exists(givenFolder + QLatin1Char('/') + name), qPrintable(name));
    } else if (used == given) {
        QVERIFY(!exists(givenFolder + QStringLiteral("/Drillo/Drillo.msi")));
        QVERIFY(exists(givenFolder + QStringLiteral("/support/tscc/tscc.msi")));
    } else {
        // Nothing was extracted into the named folder: what lay there stays.
        for (const QString &name : EntryNames.mid(0, 4))
            QVERIFY2(exists(givenFolder + QLatin1Char('/') + name), qPrintable(name));
    }
}
