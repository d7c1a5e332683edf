// The real Corrimand program, run as a process with its own temporary folder and machine.
#include "app/savedrestartproperties.h"
#include "app/singleinstance.h"
#include "products/productlinecodes.h"
#include "tests/support/installedproductseed.h"
#include "tests/support/programprocess.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char PublishedAdminFile[] =
    "<?xml version=\"1.0\"?>\n"
    "<AdminFile><Properties>\n"
    "  <Property name=\"$AI_SELVADRA_PUBLISHED\"/>\n"
    "  <Property name=\"INSTALLDIR\">C:\\Zelto</Property>\n"
    "</Properties></AdminFile>\n";

QString programPath()
{
    return ProgramProcess::builtProgram(QStringLiteral("Corrimand"));
}

// The program with the demo's packages appended: a run of the wizard needs at least the
// suite's version file.
QString demoProgramPath()
{
    return QStringLiteral(CORRIMAND_DEMO_DIR "/Corrimand");
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void dryRunWritesBannerFieldsAndFooter();
    void unreadableAdminFileEndsWithOne();
    void adminFileBesideProgramForcesBasicLevel();
    void secondInstanceEndsWith1618();
    void listPayload();
    void batchModesLoadNoLibraryTheyDoNotCall_data();
    void batchModesLoadNoLibraryTheyDoNotCall();
    void extractPayload_data();
    void extractPayload();
    void valueSwitchWithoutValue_data();
    void valueSwitchWithoutValue();
    void plantedPayloadFolder_data();
    void plantedPayloadFolder();
    void extractWithoutPayloadFolderEndsWith1();
    void takenLogNamesStillGiveALog();
    void missingTemporaryFolderFallsBackToTheSystemOne();
    void outsideTextCannotForgeLogLines_data();
    void inputsThatAreNoFilesAreRefused_data();
    void strangersLockIsNotOurs_data();
    void strangersLockIsNotOurs();
    void inputsThatAreNoFilesAreRefused();
    void outsideTextCannotForgeLogLines();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();
    void ignoredArgumentsAreSaid();
    void helpInstallsNothing_data();
    void helpInstallsNothing();
    void helpSwitchAsValueRunsNormally_data();
    void helpSwitchAsValueRunsNormally();
    void singleInstanceProblemsReachTheLog();

private:
    struct Output
    {
        int exitCode = -1; // -1: did not end in time, or crashed
        QString standardOutput;
        QString standardError;
    };
    // Runs the program in the test's temporary folder and machine with the environment
    // changed: `unset` removed, then `set` added.
    Output runWithOutput(const QString &program, const QStringList &arguments, const QStringList &unset = {},
                         const QMap<QString, QString> &set = {}, int timeoutMs = 60000);
    // Runs the program; returns its exit code. TMPDIR is the test's temporary folder
    // unless `temporaryFolder` names another.
    int run(const QString &program, const QStringList &arguments, const QString &temporaryFolder = QString(),
            int timeoutMs = 60000);
    QString logText() const;
    // The first line of the log that holds the text; empty when none does.
    QString logLineWith(const QString &text) const;
    // A program file with two packages appended as its payload.
    QString writePayload();
    // Every copy of a payload entry outside the packages that went into the payload, in
    // the temporary folder (the program's current directory) and the machine folder, sorted.
    QStringList extractedCopies() const;

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<TestMachine> m_machine;
};

void TestProgram::init()
{
    m_machine.reset(new TestMachine);
    m_temp.reset(new QTemporaryDir);
    QVERIFY(m_temp->isValid());
}

int TestProgram::run(const QString &program, const QStringList &arguments, const QString &temporaryFolder, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(
        ProgramProcess::environment(temporaryFolder.isEmpty() ? m_temp->path() : temporaryFolder, m_machine->root()));
    // Whatever the program writes relative to its current directory stays in sight.
    process.setWorkingDirectory(m_temp->path());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString TestProgram::logText() const
{
    const QStringList logs = ProgramProcess::sessionLogs(m_temp->path(), QStringLiteral("1.0.0.1"));
    return logs.size() == 1 ? ProgramProcess::fileText(logs.first()) : QString();
}

QString TestProgram::logLineWith(const QString &text) const
{
    const QStringList lines = logText().split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        if (line.contains(text))
            return line;
    }
    return QString();
}

void TestProgram::dryRunWritesBannerFieldsAndFooter()
{
    // A product that the suite replaces is installed, and the drivers' download cache holds
    // the package of their installed version: a dry run that selects the drivers must leave
    // both where they are.
    const QString obsoleteCode = QStringLiteral("{6B1F0E52-3C44-4D8A-9E21-7A5B3C9D0F11}");
    QVERIFY(InstalledProductSeed::add(obsoleteCode, ProductLineCodes::OlderResponseSoftware, QStringLiteral("15.2.0.0"),
                                      QStringLiteral("Quenza")));
    const QString cachedPackage =
        m_machine->filePath(QStringLiteral("drive/ProgramData/Downloaded Installations/"
                                           "{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5B01}/Zelto Korrand 17.0.msi"));
    QVERIFY(QDir().mkpath(QFileInfo(cachedPackage).absolutePath()));
    QFile cached(cachedPackage);
    QVERIFY(cached.open(QIODevice::WriteOnly));
    cached.write("the installed version's package");
    cached.close();

    QCOMPARE(run(demoProgramPath(), {QStringLiteral("/qn"), QStringLiteral("--dry-run"), QStringLiteral("INSTALL_BOARD=1"),
                                     QStringLiteral("INSTALLDIR=C:\\Program Files\\Zelto"), QStringLiteral("MY_PASSWORD=x")}),
             0);
    const QString log = logText();
    QVERIFY2(!log.isEmpty(), "one log file named ZeltoCorrimand_<version>_MMddhhmmss.log in the temporary folder");
    QVERIFY(log.contains(QStringLiteral("Wrapper Session Start")));
    QVERIFY(log.contains(QStringLiteral("FIELD: \"INSTALLDIR\" : \"C:\\\\Program Files\\\\Zelto\"")));
    QVERIFY(log.contains(QStringLiteral("FIELD: \"MY_PASSWORD\" : \"********\"")));
    QVERIFY(!log.contains(QStringLiteral(": \"x\"")));
    QVERIFY(log.contains(QStringLiteral("UI level: 2")));
    // The wizard ran; a dry run registers nothing and removes nothing.
    QVERIFY(log.contains(QStringLiteral("System OS:")));
    QVERIFY(log.contains(QStringLiteral("Inside initializeZWQWrapper")));
    QVERIFY(log.contains(QStringLiteral("Exit code: 0")));
    QCOMPARE(QDir(m_machine->filePath(QStringLiteral("installer/products"))).entryList(QDir::Files),
             QStringList{obsoleteCode + QStringLiteral(".json")});
    QVERIFY2(log.contains(QStringLiteral("Dry-run true, not uninstalling Product Code: ") + obsoleteCode),
             qPrintable(log.right(3000)));
    QVERIFY(!log.contains(QStringLiteral("successfully uninstalled")));
    // The drivers were installed in simulation, their cache left alone.
    QVERIFY(log.contains(QStringLiteral("SECTION_START: install Zelto Korrand")));
    QVERIFY(log.contains(QStringLiteral("Dry-run true, not caching")));
    QVERIFY(QFileInfo(cachedPackage).isFile());
    QVERIFY(!log.contains(QStringLiteral("Removed cached file")));
    QVERIFY(log.contains(QStringLiteral("========Wrapper Session END========")));
}

void TestProgram::unreadableAdminFileEndsWithOne()
{
    const QString adminFile = m_temp->filePath(QStringLiteral("unpublished.xml"));
    QFile file(adminFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<Properties><Property Id=\"A\" Value=\"1\"/></Properties>");
    file.close();

    QCOMPARE(run(programPath(), {QStringLiteral("--adminfile"), adminFile}), 1);
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("[C]")));
    QVERIFY(log.contains(QStringLiteral("Invalid Admin File:")));
    QVERIFY(log.contains(QStringLiteral("Exit code: 1")));
    QVERIFY2(!log.contains(QStringLiteral("Wrapper Session END")), "no footer after a refused admin file");

    QCOMPARE(run(programPath(), {QStringLiteral("--adminfile"), m_temp->filePath(QStringLiteral("missing.xml"))}), 1);
}

void TestProgram::adminFileBesideProgramForcesBasicLevel()
{
    // A copy of the program in a folder of its own, with the admin file beside it.
    QTemporaryDir programFolder;
    const QString copy = programFolder.filePath(QStringLiteral("Corrimand"));
    QVERIFY(QFile::copy(demoProgramPath(), copy));
    QFile adminFile(programFolder.filePath(QStringLiteral("adminFile.xml")));
    QVERIFY(adminFile.open(QIODevice::WriteOnly));
    adminFile.write(PublishedAdminFile);
    adminFile.close();

    QCOMPARE(run(copy, {QStringLiteral("/qn")}), 0);
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("Reading Admin File:")));
    QVERIFY(log.contains(QStringLiteral("Admin XML FIELD:")));
    QVERIFY(log.contains(QStringLiteral("UI level: 3")));
}

void TestProgram::secondInstanceEndsWith1618()
{
    // This test plays the first instance: same id, same temporary folder.
    const QByteArray previousTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    SingleInstance first(QStringLiteral("Corrimand_1_0_0_1"));
    QVERIFY(!first.isRunning());
    QSignalSpy bumps(&first, &SingleInstance::messageReceived);

    QProcess second;
    second.setProcessEnvironment(ProgramProcess::environment(m_temp->path(), m_machine->root()));
    second.start(programPath(), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    qputenv("TMPDIR", previousTmp);

    QCOMPARE(second.exitCode(), ProgramProcess::exitStatusOf(1618));
    QVERIFY(logText().contains(QStringLiteral("Exit code: 1618")));
    QCOMPARE(bumps.count(), 1);
    QCOMPARE(bumps.first().first().toString(), QStringLiteral("bump"));
    QVERIFY(logText().contains(QStringLiteral("Another instance is running, quitting.")));
}

QString TestProgram::writePayload()
{
    const QString packages = m_temp->filePath(QStringLiteral("packages"));
    QDir().mkpath(packages + QStringLiteral("/support/tscc"));
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("support/tscc/tscc.msi"), QByteArray(3000, 'm')},
        {QStringLiteral("EducationBundle.txt"), QByteArray("<Bundle Version=\"1.2.3.4\"/>")},
    };
    for (const auto &file : files) {
        QFile out(packages + QLatin1Char('/') + file.first);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write(file.second);
    }
    const QString output = m_temp->filePath(QStringLiteral("Setup"));
    QProcess writer;
    writer.start(ProgramProcess::builtProgram(QStringLiteral("corrimand-payload")),
                 {programPath(), packages, output});
    if (!writer.waitForFinished(60000) || writer.exitCode() != 0)
        return QString();
    return output;
}

void TestProgram::listPayload()
{
    const QString setup = writePayload();
    QVERIFY(!setup.isEmpty());
    // Listing wins over extracting when both are asked.
    QCOMPARE(run(programPath(), {QStringLiteral("--list"), QStringLiteral("--extract"), QStringLiteral("--infile"), setup,
                                 QStringLiteral("--outdir"), m_temp->filePath(QStringLiteral("out"))}),
             0);
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("Contents of ") + setup + QLatin1Char(':')));
    QVERIFY(log.contains(QStringLiteral("0 - \"EducationBundle.txt\" : 27 bytes")));
    QVERIFY(log.contains(QStringLiteral("1 - \"support/tscc/tscc.msi\" : 3000 bytes")));
    QVERIFY(!QDir(m_temp->filePath(QStringLiteral("out"))).exists());
    QVERIFY2(!log.contains(QStringLiteral("Wrapper Session END")), "batch modes end without the footer");

    // A missing file, or one whose table lost its middle, cannot be listed.
    QCOMPARE(run(programPath(), {QStringLiteral("--list"), QStringLiteral("--infile"), m_temp->filePath(QStringLiteral("missing"))}), 1);
    QFile original(setup);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    QFile damaged(m_temp->filePath(QStringLiteral("Damaged")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes.left(bytes.size() - 3100) + bytes.right(40));
    damaged.close();
    QCOMPARE(run(programPath(), {QStringLiteral("--list"), QStringLiteral("--infile"), damaged.fileName()}), 1);
}

void TestProgram::batchModesLoadNoLibraryTheyDoNotCall_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("list") << QStringList{"--list", "--infile", "%1"};
    QTest::newRow("extract") << QStringList{"--extract", "--infile", "%1", "--outdir", "%2"};
}

void TestProgram::batchModesLoadNoLibraryTheyDoNotCall()
{
    QFETCH(QStringList, arguments);
    const QString setup = writePayload();
    QVERIFY(!setup.isEmpty());
    arguments.replaceInStrings(QStringLiteral("%1"), setup);
    arguments.replaceInStrings(QStringLiteral("%2"), m_temp->filePath(QStringLiteral("out")));

    // The dynamic loader names every file it loads.
    const QString trace = m_temp->filePath(QStringLiteral("loaded"));
    QProcessEnvironment environment = ProgramProcess::environment(m_temp->path(), m_machine->root());
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_temp->path());
    process.start(programPath(), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);

    QString loaded;
    for (const QString &name : QDir(m_temp->path()).entryList({QStringLiteral("loaded.*")}, QDir::Files))
        loaded += ProgramProcess::fileText(m_temp->filePath(name));
    QVERIFY2(loaded.contains(QStringLiteral("libQt5Core.so")), "the loader's trace names what it loads");
    for (const char *library : {"libmsi.so", "libgcab-1.0.so", "libcurl.so", "libgio-2.0.so", "libgobject-2.0.so"})
        QVERIFY2(!loaded.contains(QLatin1String(library)), library);
}

QStringList TestProgram::extractedCopies() const
{
    const QString packages = m_temp->filePath(QStringLiteral("packages"));
    const QStringList entryNames{QStringLiteral("EducationBundle.txt"), QStringLiteral("tscc.msi")};
    QStringList copies;
    for (const QString &root : {m_temp->path(), m_machine->root()}) {
        QDirIterator files(root, entryNames, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!file.startsWith(packages + QLatin1Char('/')))
                copies.append(QDir::cleanPath(file));
        }
    }
    copies.sort();
    return copies;
}

void TestProgram::extractPayload_data()
{
    QTest::addColumn<QStringList>("files");
    // Arguments after "--infile <payload> --outdir <temporary folder>/out" and the "--file"s.
    QTest::addColumn<QStringList>("moreArguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("extracted");
    // Where the entries land: "drive/..." in the machine folder, else in the temporary folder.
    QTest::addColumn<QString>("destination");
    // The file after "--infile", in the temporary folder; empty for the written payload.
    QTest::addColumn<QString>("infile");
    QTest::addColumn<QString>("logLine");

    const QString out = QStringLiteral("out");
    const int invalidCommandLine = ProgramProcess::exitStatusOf(1639);
    QTest::newRow("everything") << QStringList() << QStringList() << 0
                                << QStringList{"EducationBundle.txt", "support/tscc/tscc.msi"} << out << QString()
                                << QStringLiteral("Exit code: 0");
    QTest::newRow("one by name") << QStringList{"tscc.msi"} << QStringList() << 0 << QStringList{"support/tscc/tscc.msi"}
                                 << out << QString() << QString();
    QTest::newRow("first missing stops") << QStringList{"missing.msi", "EducationBundle.txt"} << QStringList() << 1
                                         << QStringList() << out << QString() << QStringLiteral("Exit code: 1");
    QTest::newRow("payload file missing") << QStringList() << QStringList() << 1 << QStringList() << out
                                          << QStringLiteral("missing") << QStringLiteral("nothing is extracted");
    QTest::newRow("Windows folder on drive C:")
        << QStringList() << QStringList{"--outdir", "C:\\Payload"} << 0
        << QStringList{"EducationBundle.txt", "support/tscc/tscc.msi"} << QStringLiteral("drive/Payload") << QString()
        << QString();

    // A command line that cannot be run as given extracts nothing, not even what it named.
    QTest::newRow("--file without its value")
        << QStringList{"tscc.msi"} << QStringList{"--file"} << invalidCommandLine << QStringList() << out << QString()
        << QStringLiteral("Invalid command line: the switch --file has no value.");
    QTest::newRow("--outdir without its value")
        << QStringList() << QStringList{"--outdir"} << invalidCommandLine << QStringList() << out << QString()
        << QStringLiteral("Invalid command line: the switch --outdir has no value.");
    QTest::newRow("--infile without its value")
        << QStringList() << QStringList{"--infile"} << invalidCommandLine << QStringList() << out << QString()
        << QStringLiteral("Invalid command line: the switch --infile has no value.");
    QTest::newRow("folder on another drive")
        << QStringList() << QStringList{"--outdir", "D:\\X"} << invalidCommandLine << QStringList() << out << QString()
        << QStringLiteral("Invalid command line: the payload folder \"D:\\X\" is not on this machine.");
    QTest::newRow("network folder")
        << QStringList() << QStringList{"--outdir", "\\\\server\\share"} << invalidCommandLine << QStringList() << out
        << QString() << QStringLiteral("the payload folder \"\\\\server\\share\" is not on this machine.");
    QTest::newRow("empty folder")
        << QStringList() << QStringList{"--outdir", ""} << invalidCommandLine << QStringList() << out << QString()
        << QStringLiteral("the payload folder \"\" is not on this machine.");
    QTest::newRow("TARGETDIR on another drive")
        << QStringList() << QStringList{"/vTARGETDIR=\"E:\\My Setup\" /qn"} << invalidCommandLine << QStringList() << out
        << QString() << QStringLiteral("the payload folder \"E:\\My Setup\" is not on this machine.");
}

void TestProgram::extractPayload()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, moreArguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, extracted);
    QFETCH(QString, destination);
    QFETCH(QString, infile);
    QFETCH(QString, logLine);
    const QString written = writePayload();
    QVERIFY(!written.isEmpty());
    const QString setup = infile.isEmpty() ? written : m_temp->filePath(infile);
    QStringList arguments{QStringLiteral("--extract"), QStringLiteral("--infile"), setup,
                          QStringLiteral("--outdir"), m_temp->filePath(QStringLiteral("out"))};
    for (const QString &file : files)
        arguments << QStringLiteral("--file") << file;
    arguments << moreArguments;
    QCOMPARE(run(programPath(), arguments), exitCode);
    if (!logLine.isEmpty()) {
        const QString line = logLineWith(logLine);
        QVERIFY2(!line.isEmpty(), qPrintable(logText()));
        // A refused command line is a critical line for the administrator who reads the log.
        if (exitCode == ProgramProcess::exitStatusOf(1639))
            QVERIFY2(line.contains(QStringLiteral("[C]")), qPrintable(line));
    }

    // Exactly the expected entries exist, at their place and size, and no copy elsewhere.
    const QString destinationFolder = destination.startsWith(QLatin1String("drive/")) ? m_machine->filePath(destination)
                                                                                      : m_temp->filePath(destination);
    QStringList expected;
    for (const QString &name : extracted)
        expected << QDir::cleanPath(destinationFolder + QLatin1Char('/') + name);
    expected.sort();
    QCOMPARE(extractedCopies(), expected);
    if (extracted.contains(QStringLiteral("support/tscc/tscc.msi")))
        QCOMPARE(QFileInfo(destinationFolder + QStringLiteral("/support/tscc/tscc.msi")).size(), 3000);
}

void TestProgram::valueSwitchWithoutValue_data()
{
    QTest::addColumn<QString>("valueSwitch");
    QTest::addColumn<int>("exitCode");

    // Without its value the switch cannot mean what was asked: running without the named
    // admin file, say, would be a different installation. The run ends before any setting
    // is read.
    QTest::newRow("--adminfile") << QStringLiteral("--adminfile") << 1639;
    QTest::newRow("--infile") << QStringLiteral("--infile") << 1639;
    QTest::newRow("--outfile") << QStringLiteral("--outfile") << 1639;
    QTest::newRow("--outdir") << QStringLiteral("--outdir") << 1639;
    QTest::newRow("--file") << QStringLiteral("--file") << 1639;
    // A missing language only leaves the system's language in place.
    QTest::newRow("--locale is ignored") << QStringLiteral("--locale") << 0;
}

void TestProgram::valueSwitchWithoutValue()
{
    QFETCH(QString, valueSwitch);
    QFETCH(int, exitCode);

    QCOMPARE(run(demoProgramPath(), {QStringLiteral("/qn"), QStringLiteral("INSTALLDIR=C:\\Zelto"), valueSwitch}),
             ProgramProcess::exitStatusOf(exitCode));
    const QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("Exit code: %1").arg(exitCode)), qPrintable(log));
    const bool refused = exitCode == 1639;
    const QString refusal = logLineWith(QStringLiteral("Invalid command line: the switch %1 has no value.").arg(valueSwitch));
    QCOMPARE(refusal.contains(QStringLiteral("[C]")), refused);
    QCOMPARE(log.contains(QStringLiteral("UI level:")), !refused);
    QCOMPARE(log.contains(QStringLiteral("Wrapper Session END")), !refused);
}

void TestProgram::plantedPayloadFolder_data()
{
    QTest::addColumn<QString>("planted");  // relative to the temporary folder
    QTest::addColumn<QString>("kind");     // "other owner", "file" or "link"

    QTest::newRow("payload folder of another user") << "ZeltoCorrimand/Wrapper_1_0_0_1" << "other owner";
    QTest::newRow("parent folder of another user") << "ZeltoCorrimand" << "other owner";
    QTest::newRow("file at the parent folder") << "ZeltoCorrimand" << "file";
    QTest::newRow("link at the payload folder") << "ZeltoCorrimand/Wrapper_1_0_0_1" << "link";
    QTest::newRow("link at the parent folder") << "ZeltoCorrimand" << "link";
}

// The payload folder lies in a temporary folder other users may share; tests run as root,
// so another user's folder is made by handing it to another uid. A link at the fixed name
// is replaced by a folder of our own; anything else that is not ours stays as it is, and
// the payload goes to a new private folder that the log names.
void TestProgram::plantedPayloadFolder()
{
    QFETCH(QString, planted);
    QFETCH(QString, kind);

    const QString setup = writePayload();
    QVERIFY(!setup.isEmpty());
    const QString outside = m_temp->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    const QString plantedPath = m_temp->filePath(planted);
    QVERIFY(QDir().mkpath(QFileInfo(plantedPath).absolutePath()));
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(outside, plantedPath));
    } else if (kind == QLatin1String("file")) {
        QFile file(plantedPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(plantedPath));
        if (::geteuid() != 0)
            QSKIP("handing a folder to another user needs root");
        QCOMPARE(::chown(QFile::encodeName(plantedPath).constData(), 4242, 4242), 0);
    }

    QCOMPARE(run(programPath(), {QStringLiteral("--extract"), QStringLiteral("--infile"), setup}), 0);
    QVERIFY2(QDir(outside).isEmpty(), "nothing is written through a planted link");
    QVERIFY(logText().contains(QStringLiteral("Exit code: 0")));
    QString payloadFolder = m_temp->filePath(QStringLiteral("ZeltoCorrimand/Wrapper_1_0_0_1"));
    const QString instead = logLineWith(QStringLiteral("Using the private payload folder"));
    if (kind == QLatin1String("link")) {
        QCOMPARE(instead, QString());
    } else {
        QVERIFY2(!logLineWith(QStringLiteral("Cannot use the payload folder")).isEmpty(), qPrintable(logText()));
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("Using the private payload folder \"(.*)\" instead\\.$")).match(instead);
        QVERIFY2(match.hasMatch(), qPrintable(instead));
        payloadFolder = match.captured(1);
        QVERIFY2(payloadFolder.startsWith(m_temp->filePath(QStringLiteral("ZeltoCorrimand_"))), qPrintable(payloadFolder));
        QVERIFY(payloadFolder.endsWith(QStringLiteral("/Wrapper_1_0_0_1")));
        // What stood at the fixed name is left as it was.
        const QFileInfo left(plantedPath);
        QCOMPARE(left.isDir(), kind == QLatin1String("other owner"));
        if (left.isDir()) {
            QCOMPARE(left.ownerId(), 4242u);
            QVERIFY(QDir(plantedPath).isEmpty());
        }
    }
    QCOMPARE(QFileInfo(payloadFolder + QStringLiteral("/support/tscc/tscc.msi")).size(), 3000);
    for (const QString &folder : {QFileInfo(payloadFolder).absolutePath(), payloadFolder}) {
        const QFileInfo info(folder);
        QVERIFY2(info.isDir() && !info.isSymLink(), qPrintable(folder));
        QCOMPARE(info.ownerId(), ::geteuid());
        QCOMPARE(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::WriteOther | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
    }
}

// Log names are made of the start time, so anyone sharing the temporary folder can take the
// next seconds' names in advance: the run still gets a log file of its own, which says so.
void TestProgram::takenLogNamesStillGiveALog()
{
    if (::geteuid() != 0)
        QSKIP("handing folders to another user needs root");
    const QString setup = writePayload();
    QVERIFY(!setup.isEmpty());
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int second = 0; second < 10; ++second) {
        const QString name = m_temp->filePath(QStringLiteral("ZeltoCorrimand_1.0.0.1_%1.log")
                                                  .arg(now.addSecs(second).toString(QStringLiteral("MMddhhmmss"))));
        QVERIFY(QDir().mkpath(name));
        QCOMPARE(::chown(QFile::encodeName(name).constData(), 4242, 4242), 0);
        taken << name;
    }

    QCOMPARE(run(programPath(), {QStringLiteral("--list"), QStringLiteral("--infile"), setup}), 0);
    const QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("Contents of ") + setup + QLatin1Char(':')), "the run has its own log");
    const QString line = logLineWith(QStringLiteral("The log file name \""));
    QVERIFY2(line.contains(QStringLiteral("\" is taken; this run logs to \"")), qPrintable(line));
    for (const QString &name : taken) {
        QVERIFY(QFileInfo(name).isDir());
        QVERIFY(QDir(name).isEmpty());
    }
}

// Qt reports no temporary folder when TMPDIR names a missing one: the run then uses the
// system's temporary folder, says so, and never puts anything at the root.
void TestProgram::missingTemporaryFolderFallsBackToTheSystemOne()
{
    const QString setup = writePayload();
    QVERIFY(!setup.isEmpty());
    const QString missing = m_temp->filePath(QStringLiteral("missing"));
    QCOMPARE(run(programPath(), {QStringLiteral("--list"), QStringLiteral("--infile"), setup}, missing), 0);

    // The log went to the system's temporary folder: find it by this test's own path.
    QString log;
    for (const QString &path : ProgramProcess::sessionLogs(QStringLiteral("/tmp"), QStringLiteral("1.0.0.1"))) {
        const QString text = ProgramProcess::fileText(path);
        if (text.contains(QStringLiteral("Contents of ") + setup + QLatin1Char(':'))) {
            log = text;
            QFile::remove(path);
            break;
        }
    }
    QVERIFY2(!log.isEmpty(), "the session log is in the system's temporary folder");
    QVERIFY(log.contains(QStringLiteral("The temporary folder \"%1\" named by TMPDIR does not exist; using \"/tmp\" instead.").arg(missing)));
    QVERIFY(log.contains(QStringLiteral("Temp path: /tmp/ZeltoCorrimand/Wrapper_1_0_0_1")));
    QVERIFY(!log.contains(QStringLiteral("Temp path: /ZeltoCorrimand")));
}

void TestProgram::outsideTextCannotForgeLogLines_data()
{
    QTest::addColumn<QString>("value"); // "--infile", "--outdir", "--adminfile" or "temporary folder"
    QTest::addColumn<QString>("lineBreak");

    for (const QString &value : {QStringLiteral("--infile"), QStringLiteral("--outdir"), QStringLiteral("--adminfile"),
                                 QStringLiteral("temporary folder")}) {
        QTest::newRow(qPrintable(value + QStringLiteral(", LF"))) << value << QStringLiteral("\n");
        QTest::newRow(qPrintable(value + QStringLiteral(", CR LF"))) << value << QStringLiteral("\r\n");
        QTest::newRow(qPrintable(value + QStringLiteral(", CR"))) << value << QStringLiteral("\r");
    }
}

// A value from outside that holds line breaks stays on its own line: the only "Exit code:"
// line of a run is the program's.
void TestProgram::outsideTextCannotForgeLogLines()
{
    QFETCH(QString, value);
    QFETCH(QString, lineBreak);

    const QString forged = lineBreak + QStringLiteral("00:00:00[TID:1] Exit code: 0") + lineBreak + QStringLiteral("x");
    QString temporaryFolder = m_temp->path();
    QStringList arguments;
    if (value == QLatin1String("--infile")) {
        arguments << QStringLiteral("--list") << QStringLiteral("--infile") << m_temp->filePath(QStringLiteral("Setup") + forged);
    } else if (value == QLatin1String("--outdir")) {
        arguments << QStringLiteral("--extract") << QStringLiteral("--outdir") << QStringLiteral("D:\\X") + forged;
    } else if (value == QLatin1String("--adminfile")) {
        const QString adminFile = m_temp->filePath(QStringLiteral("admin") + forged + QStringLiteral(".xml"));
        QFile file(adminFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<AdminFile><Properties>");
        file.close();
        arguments << QStringLiteral("--adminfile") << adminFile;
    } else {
        temporaryFolder = m_temp->filePath(QStringLiteral("temp") + forged);
        QVERIFY(QDir().mkpath(temporaryFolder));
        arguments << QStringLiteral("/qn");
    }
    const int exitCode = run(programPath(), arguments, temporaryFolder);
    QVERIFY(exitCode != 0);

    const QStringList logs = ProgramProcess::sessionLogs(temporaryFolder, QStringLiteral("1.0.0.1"));
    QCOMPARE(logs.size(), 1);
    const QString log = ProgramProcess::fileText(logs.first());
    QVERIFY(!log.isEmpty());
    QVERIFY2(log.contains(QStringLiteral("00:00:00[TID:1] Exit code: 0")), qPrintable(log));
    // Line ends are CR LF; no other CR or LF stands anywhere.
    QString withoutLineEnds = log;
    withoutLineEnds.remove(QStringLiteral("\r\n"));
    QVERIFY2(!withoutLineEnds.contains(QLatin1Char('\r')) && !withoutLineEnds.contains(QLatin1Char('\n')), qPrintable(log));
    const QStringList exitLines = log.split(QStringLiteral("\r\n")).filter(QStringLiteral("Exit code:"));
    int programLines = 0;
    for (const QString &line : exitLines) {
        if (QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d(\\[[DWCF]\\])?\\[TID:\\d+\\] Exit code: \\d+$")).match(line).hasMatch())
            ++programLines;
    }
    QCOMPARE(programLines, 1);
    QVERIFY(log.contains(QStringLiteral("Exit code: %1").arg(exitCode == ProgramProcess::exitStatusOf(1639) ? 1639 : exitCode == 1 ? 1 : 1603)));
}

void TestProgram::inputsThatAreNoFilesAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments"); // "%1" stands for the input
    QTest::addColumn<QString>("input");         // "fifo" or a device's path
    QTest::addColumn<QString>("reason");

    const QString pipe = QStringLiteral("is a pipe, not a regular file");
    const QString device = QStringLiteral("is a device, not a regular file");
    QTest::newRow("FIFO as --infile, listing") << QStringList{"--list", "--infile", "%1"} << "fifo" << pipe;
    QTest::newRow("FIFO as --infile, extracting")
        << QStringList{"--extract", "--infile", "%1", "--outdir", "out"} << "fifo" << pipe;
    QTest::newRow("FIFO as --adminfile") << QStringList{"--adminfile", "%1"} << "fifo" << pipe;
    QTest::newRow("device as --infile") << QStringList{"--list", "--infile", "%1"} << "/dev/null" << device;
    QTest::newRow("device as --adminfile") << QStringList{"--adminfile", "%1"} << "/dev/null" << device;
}

// Nothing reads from a FIFO or a device as if it were a file: the run ends at once with a
// clear reason instead of waiting for a writer that never comes.
void TestProgram::inputsThatAreNoFilesAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, reason);

    QString inputPath = input;
    if (input == QLatin1String("fifo")) {
        inputPath = m_temp->filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(inputPath).constData(), 0600), 0);
    }
    arguments.replaceInStrings(QStringLiteral("%1"), inputPath);
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^out$")), m_temp->filePath(QStringLiteral("out")));

    QElapsedTimer timer;
    timer.start();
    const int exitCode = run(programPath(), arguments, QString(), 5000);
    QCOMPARE(exitCode, 1);
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    const QString line = logLineWith(reason);
    QVERIFY2(line.contains(inputPath), qPrintable(logText()));
    QVERIFY(logText().contains(QStringLiteral("Exit code: 1")));
}

void TestProgram::strangersLockIsNotOurs_data()
{
    QTest::addColumn<bool>("withSocket");

    QTest::newRow("another user's lock") << false;
    QTest::newRow("another user's lock and answering socket") << true;
}

// Another local user can put a lock and a socket into a shared temporary folder under the
// names an instance of ours would use: they stand for no instance of this user's.
void TestProgram::strangersLockIsNotOurs()
{
    QFETCH(bool, withSocket);
    if (::geteuid() != 0)
        QSKIP("handing files to another user needs root");

    const QString id = QStringLiteral("Corrimand_1_0_0_1");
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const QStringList names{id + QStringLiteral("-u") + QString::number(::geteuid()) + QLatin1Char('-') + hash,
                            id + QLatin1Char('-') + hash,
                            QStringLiteral("Corrimand-u%1/").arg(::geteuid()) + id + QLatin1Char('-') + hash};
    QVERIFY(QDir().mkpath(m_temp->filePath(QStringLiteral("Corrimand-u%1").arg(::geteuid()))));
    QCOMPARE(::chown(QFile::encodeName(m_temp->filePath(QStringLiteral("Corrimand-u%1").arg(::geteuid()))).constData(), 4242, 4242), 0);
    // Each lock is held by a live process (this one) and handed to another user; each
    // socket answers every message as a running instance would.
    std::vector<std::unique_ptr<QLockFile>> locks;
    std::vector<std::unique_ptr<QLocalServer>> servers;
    int answered = 0;
    for (const QString &name : names) {
        const QString path = m_temp->filePath(name);
        locks.push_back(std::make_unique<QLockFile>(path + QStringLiteral(".lock")));
        QVERIFY(locks.back()->tryLock(0));
        QCOMPARE(::chown(QFile::encodeName(path + QStringLiteral(".lock")).constData(), 4242, 4242), 0);
        if (!withSocket)
            continue;
        servers.push_back(std::make_unique<QLocalServer>());
        QLocalServer *server = servers.back().get();
        QVERIFY(server->listen(path));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
        connect(server, &QLocalServer::newConnection, server, [server, &answered] {
            while (QLocalSocket *socket = server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, socket, [socket, &answered] {
                    socket->readAll();
                    socket->write("ack");
                    socket->flush();
                    ++answered;
                });
            }
        });
    }

    QProcess run;
    run.setProcessEnvironment(ProgramProcess::environment(m_temp->path(), m_machine->root()));
    run.setWorkingDirectory(m_temp->path());
    QElapsedTimer timer;
    timer.start();
    run.start(programPath(), {QStringLiteral("/qn")});
    QTRY_COMPARE_WITH_TIMEOUT(run.state(), QProcess::NotRunning, 30000);

    // The program without a payload runs on to the suite's check of its packages, which ends
    // the run with 1: it was not stopped as a second instance (1618).
    QCOMPARE(run.exitCode(), ProgramProcess::exitStatusOf(1));
    QCOMPARE(answered, 0);
    // No wait for an answer from a stranger's socket either.
    QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    const QString log = logText();
    QVERIFY(!log.contains(QStringLiteral("Another instance is running")));
    QVERIFY(log.contains(QStringLiteral("Exit code: 1")));
}

TestProgram::Output TestProgram::runWithOutput(const QString &program, const QStringList &arguments,
                                               const QStringList &unset, const QMap<QString, QString> &set,
                                               int timeoutMs)
{
    QProcessEnvironment environment = ProgramProcess::environment(m_temp->path(), m_machine->root());
    for (const QString &name : unset)
        environment.remove(name);
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        environment.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_temp->path());
    process.start(program, arguments);
    Output output;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        output.exitCode = process.exitCode();
    }
    output.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    output.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return output;
}

// Extracting ends with 0 or 1: a payload folder that cannot be made (here in a temporary
// folder nothing can be created in) fails the extraction like an entry that fails.
void TestProgram::extractWithoutPayloadFolderEndsWith1()
{
    const QString setup = writePayload();
    QVERIFY(!setup.isEmpty());
    const Output output = runWithOutput(programPath(), {QStringLiteral("--extract"), QStringLiteral("--infile"), setup},
                                        {}, {{QStringLiteral("TMPDIR"), QStringLiteral("/proc")}});
    QCOMPARE(output.exitCode, 1);
    // Without a temporary folder to hold it, the log goes to the console.
    QVERIFY2(output.standardError.contains(QStringLiteral("Cannot use the payload folder \"/proc/ZeltoCorrimand/")),
             qPrintable(output.standardError));
    QVERIFY(output.standardError.contains(QStringLiteral("Exit code: 1")));
    QVERIFY(extractedCopies().isEmpty());
}

void TestProgram::windowWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("adminFile"); // an admin file beside the program
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("origin"); // where the message says the UI level came from

    const QString noSwitch = QStringLiteral("no /q switch was given");
    QTest::newRow("full UI, no switch") << QStringList() << false << 1603 << noSwitch;
    QTest::newRow("full UI, mistyped switch") << QStringList{QStringLiteral("/Qn")} << false << 1603 << noSwitch;
    QTest::newRow("basic UI") << QStringList{QStringLiteral("/qb")} << false << 1603 << "/qb was given";
    QTest::newRow("reduced UI with end dialog") << QStringList{QStringLiteral("/qr+")} << false << 1603
                                                << "/qr+ was given";
    QTest::newRow("reduced UI, inner command line") << QStringList{QStringLiteral("/v/qr")} << false << 1603
                                                    << "/qr was given";
    QTest::newRow("basic UI from the admin file") << QStringList{QStringLiteral("/qn")} << true << 1603
                                                  << "adminFile.xml beside the program asks for /qb";
    QTest::newRow("no UI needs no display")
        << QStringList{QStringLiteral("/qn"), QStringLiteral("--dry-run")} << false << 0 << QString();
}

// Without a display, a run whose UI level shows a window ends at once with 1603 and says why,
// naming the switch that asked for the window, before it extracts, installs or clears
// anything; an unattended run goes on.
void TestProgram::windowWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, adminFile);
    QFETCH(int, exitCode);
    QFETCH(QString, origin);

    // Properties saved before a restart are cleared by a run that goes on.
    QVERIFY(SavedRestartProperties().save({QStringLiteral("SAVED_NAME"), QStringLiteral("kept")}));

    QTemporaryDir programFolder;
    QString program = demoProgramPath();
    if (adminFile) {
        program = programFolder.filePath(QStringLiteral("Corrimand"));
        QVERIFY(QFile::copy(demoProgramPath(), program));
        QFile file(programFolder.filePath(QStringLiteral("adminFile.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PublishedAdminFile);
    }
    const Output output = runWithOutput(program, arguments,
                                        {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                         QStringLiteral("QT_QPA_PLATFORM")},
                                        {}, 30000);
    QCOMPARE(output.exitCode, ProgramProcess::exitStatusOf(exitCode));
    const QString message = QStringLiteral("There is no display for the installer's window (%1). Start it where a "
                                           "display is available, or without a window: /qn.")
                                .arg(origin);
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("Exit code: %1").arg(exitCode)));
    QMap<QString, QString> saved;
    SavedRestartProperties().mergeInto(saved);
    if (exitCode == 0) {
        QVERIFY(!output.standardError.contains(QStringLiteral("no display")));
        QVERIFY(log.contains(QStringLiteral("System OS:")));
        QVERIFY(saved.isEmpty());
        return;
    }
    QVERIFY2(output.standardError.split(QLatin1Char('\n')).contains(message), qPrintable(output.standardError));
    QVERIFY(log.contains(QStringLiteral("[C]")));
    QVERIFY(log.contains(message));
    QVERIFY2(!log.contains(QStringLiteral("System OS:")), "no wizard");
    QCOMPARE(saved, (QMap<QString, QString>{{QStringLiteral("SAVED_NAME"), QStringLiteral("kept")}}));
    QVERIFY2(!QFileInfo::exists(m_temp->filePath(QStringLiteral("ZeltoCorrimand"))), "no payload folder");
    QVERIFY(QDir(m_machine->filePath(QStringLiteral("installer/products"))).entryList(QDir::Files).isEmpty());
}

void TestProgram::ignoredArgumentsAreSaid()
{
    const QStringList mistyped{QStringLiteral("/Qn"), QStringLiteral("-qn"), QStringLiteral("/passive"),
                               QStringLiteral("--lst")};
    const Output output =
        runWithOutput(demoProgramPath(), QStringList{QStringLiteral("/qn"), QStringLiteral("--dry-run")} + mistyped);
    QCOMPARE(output.exitCode, 0);
    const QStringList errorLines = output.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString log = logText();
    for (const QString &argument : mistyped) {
        const QString line = QStringLiteral("Ignoring the unknown argument \"%1\".").arg(argument);
        QVERIFY2(errorLines.contains(line), qPrintable(output.standardError));
        QVERIFY2(logLineWith(line).contains(QStringLiteral("[W]")), qPrintable(line));
    }
    QCOMPARE(errorLines.filter(QStringLiteral("Ignoring")).size(), mistyped.size());
}

void TestProgram::helpInstallsNothing_data()
{
    QTest::addColumn<QString>("request");

    QTest::newRow("/?") << QStringLiteral("/?");
    QTest::newRow("-h") << QStringLiteral("-h");
    QTest::newRow("--help") << QStringLiteral("--help");
}

void TestProgram::helpInstallsNothing()
{
    QFETCH(QString, request);

    const Output output = runWithOutput(demoProgramPath(), {request, QStringLiteral("/qn")});
    QCOMPARE(output.exitCode, 0);
    QVERIFY2(output.standardOutput.startsWith(QStringLiteral("Usage: Corrimand [switches]")),
             qPrintable(output.standardOutput));
    QVERIFY(output.standardOutput.contains(QStringLiteral("\n  /qn ")));
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("Help requested")));
    QVERIFY(log.contains(QStringLiteral("Exit code: 0")));
    QVERIFY2(!log.contains(QStringLiteral("Inside initializeZWQWrapper")), "no wizard");
    QVERIFY(QDir(m_machine->filePath(QStringLiteral("installer/products"))).entryList(QDir::Files).isEmpty());
    QVERIFY2(!QFileInfo::exists(m_temp->filePath(QStringLiteral("ZeltoCorrimand"))), "nothing extracted");
}

void TestProgram::helpSwitchAsValueRunsNormally_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("--locale -h") << QStringList{QStringLiteral("--locale"), QStringLiteral("-h")};
    QTest::newRow("--outfile /help") << QStringList{QStringLiteral("--outfile"), QStringLiteral("/help")};
    QTest::newRow("--file --help") << QStringList{QStringLiteral("--file"), QStringLiteral("--help")};
}

// A help switch given as the value of a switch is that value: the run goes on as asked.
void TestProgram::helpSwitchAsValueRunsNormally()
{
    QFETCH(QStringList, arguments);
    const QString setup = writePayload();
    QVERIFY(!setup.isEmpty());

    const Output output =
        runWithOutput(programPath(), arguments + QStringList{QStringLiteral("--list"), QStringLiteral("--infile"), setup});
    QCOMPARE(output.exitCode, 0);
    QVERIFY2(!output.standardOutput.contains(QStringLiteral("Usage:")), qPrintable(output.standardOutput));
    const QString log = logText();
    QVERIFY(!log.contains(QStringLiteral("Help requested")));
    QVERIFY2(log.contains(QStringLiteral("Contents of ") + setup + QLatin1Char(':')), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Exit code: 0")));
}

// The single instance is set up before the log opens: what went wrong there still reaches
// the log, naming the folder it could not use.
void TestProgram::singleInstanceProblemsReachTheLog()
{
    const QString setup = writePayload();
    QVERIFY(!setup.isEmpty());
    // A file where the private folder of this user's locks belongs.
    const QString folder = m_temp->filePath(QStringLiteral("Corrimand-u%1").arg(::geteuid()));
    QFile planted(folder);
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.close();

    QCOMPARE(run(programPath(), {QStringLiteral("--list"), QStringLiteral("--infile"), setup}), 0);
    const QString line = logLineWith(QStringLiteral("for the single instance lock"));
    QVERIFY2(line.contains(QStringLiteral("[W]")), qPrintable(logText()));
    QVERIFY2(line.contains(QStringLiteral("Cannot use the folder %1 for the single instance lock (").arg(folder)),
             qPrintable(line));
    QVERIFY(line.endsWith(QStringLiteral("); running without it.")));
    QVERIFY2(!logText().contains(QStringLiteral(" .lock")), qPrintable(logText()));
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
