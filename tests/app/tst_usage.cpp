// The usage reporter: the stored consent, the harvester library loaded for real (checked
// against its sum file first), the session text it receives, and its end with the wizard.
#include "app/corrimand.h"
#include "app/customerexperience.h"
#include "common/preferences.h"
#include "platform/journal.h"
#include "platform/winlibrary.h"
#include "products/baseproduct.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// File name each test gives its copy of the harvester; the refusal and missing-library rows change
// what stands beside it, never this name.
const QString LibraryName = QStringLiteral("customerExperience.dll");

// Lower-case hex digest, as QByteArray::toHex always writes it. The sum files below hold exactly
// this text, and the row that upper-cases it is refused, so the reporter compares the digest case
// by case.
QByteArray md5Of(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Reads the built test harvester from the path HARVESTER_LIBRARY gives at compile time. A file
// that cannot be opened gives an empty array, which some callers reject with QVERIFY before
// writing the bytes anywhere.
QByteArray harvesterBytes()
{
    QFile library(QStringLiteral(HARVESTER_LIBRARY));
    if (!library.open(QIODevice::ReadOnly))
        return QByteArray();
    return library.readAll();
}

// Lines the test harvester appended to harvester.log in the machine folder, one per call it
// received. Empty parts are skipped, so the trailing newline adds no entry and an empty read gives
// an empty list.
QStringList harvesterLines(const TestMachine &machine)
{
    const QString text = QString::fromUtf8(machine.readFile(QStringLiteral("harvester.log")));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Keeps only the journal's library lines, which record loaded, unloaded and not-found results with
// the quoted path. Tests can then compare them exactly without the journal's other entries.
QStringList libraryJournal()
{
    QStringList lines;
    for (const QString &line : Platform::Journal::entries()) {
        if (line.startsWith(QLatin1String("Library ")))
            lines << line;
    }
    return lines;
}

// A product of the suite as the run description sees it: main or not, its package found or
// not, installed or not.
class KindProduct : public CBaseProduct
{
public:
    // The package path is a bare file name; runDescription writes that file into the same folder
    // only for products described as found. neutral goes to setFirstInstallNeutral, which the last
    // runDescription row shows keeps an installed product from making the run unclean.
    KindProduct(const QString &sourceFolder, IProductContext *wizard, const QString &packagePath, bool main,
                bool installed, bool neutral)
        : CBaseProduct(sourceFolder, wizard)
        , m_main(main)
        , m_installed(installed)
    {
        setPackagePath(packagePath);
        setFirstInstallNeutral(neutral);
    }
    // Only these two answers are fixed; every other virtual question is answered by CBaseProduct
    // as it stands.
    bool isMainProduct() override { return m_main; }
    bool hasInstalledEntries() override { return m_installed; }

private:
    bool m_main;
    bool m_installed;
};

} // namespace

// The exact comparisons of harvester lines and journal lines assume nothing is left over from
// earlier tests, which is why init and cleanup make and drop a machine and folder around every
// row.
class TestUsage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void consent_data();
    void consent();
    void sessionTextOfTheExample();
    void sessionTextUnderTheUpdateTool_data();
    void sessionTextUnderTheUpdateTool();
    void checkedLibraryIsLoadedAndCalled();
    void refusedLibraryIsNotLoaded_data();
    void refusedLibraryIsNotLoaded();
    void libraryWithoutSumIsLoaded();
    void missingLibrary_data();
    void missingLibrary();
    void wizardTakesTheUiLevelAsMode();
    void runDescription_data();
    void runDescription();
    void wizardDestroyedDuringSlowSession();
    void harvesterNeverWritesThroughALink_data();
    void harvesterNeverWritesThroughALink();

private:
    std::unique_ptr<TestMachine> m_machine;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestUsage::init()
{
    m_machine = std::make_unique<TestMachine>();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    Preference::InstallDefaultPreferences();
    CustomerExperience::setCepProductVersion(L"17.1.0.5");
}

// Undoes init in reverse order: preferences first, then the folder, then the machine.
void TestUsage::cleanup()
{
    Preference::ReleasePreferences();
    m_folder.reset();
    m_machine.reset();
}

// A stored 1 is the only value read as consent. Both 0 and 2 give 0, and no stored value gives -1,
// which is kept apart from a refusal.
void TestUsage::consent_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("consent");
    QTest::newRow("nothing stored") << QVariant() << -1;
    QTest::newRow("1") << QVariant(1) << 1;
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("2") << QVariant(2) << 0;
}

void TestUsage::consent()
{
    QFETCH(QVariant, stored);
    QFETCH(int, consent);
    // Rows write only to store 3. In the row where nothing is stored, the 1 written to store 2
    // below still leaves the answer at -1.
    const Preference::PreferencePtr store = Preference::GetPreference(3);
    QVERIFY(store);
    if (stored.isValid())
        QVERIFY(store->SetInt(L"Software\\Quorvane\\Customer Experience", L"Participate", stored.toInt()));
    // The user's own store does not count.
    QVERIFY(Preference::GetPreference(2)->SetInt(L"Software\\Quorvane\\Customer Experience", L"Participate", 1));

    CustomerExperience reporter;
    QCOMPARE(reporter.getConsent(), consent);
}

// Fields are joined by '*' in a fixed order with no trailing separator. CLEAN is written as 1 or 0
// and MODE as the number given, while CUSTOMIZED, VIA_ZRV and METHOD keep their defaults.
void TestUsage::sessionTextOfTheExample()
{
    CustomerExperience reporter;
    reporter.setProduct(L"P");
    reporter.setType(L"Web Wrapper");
    reporter.setClean(true);
    reporter.setMode(5);
    QCOMPARE(QString::fromStdWString(reporter.sessionText()),
             QStringLiteral("CEP_PRODUCT=P*ProductVersion=17.1.0.5*TYPE=Web Wrapper*CUSTOMIZED=No*VIA_ZRV=0*CLEAN=1*"
                            "MODE=5*METHOD=Unknown"));
    CustomerExperience::setCepProductVersion(L"1.0.0.0");
    reporter.setClean(false);
    reporter.setMode(2);
    QCOMPARE(QString::fromStdWString(reporter.sessionText()),
             QStringLiteral("CEP_PRODUCT=P*ProductVersion=1.0.0.0*TYPE=Web Wrapper*CUSTOMIZED=No*VIA_ZRV=0*CLEAN=0*"
                            "MODE=2*METHOD=Unknown"));
}

// VIA_ZRV is 1 when the update tool's process is marked as having started this program, and also
// when the process list cannot be read at all. A tool that merely runs beside this program gives
// 0.
void TestUsage::sessionTextUnderTheUpdateTool_data()
{
    QTest::addColumn<QJsonObject>("facts");
    QTest::addColumn<QString>("viaUpdateTool");

    // Builds machine facts with a single process row for the update tool's executable; parent adds
    // the flag that marks it as this program's starter.
    const auto tool = [](bool parent) {
        QJsonObject row{{QStringLiteral("pid"), 9004100}, {QStringLiteral("exeFile"), QStringLiteral("ZeltoWexlo.exe")}};
        if (parent)
            row.insert(QStringLiteral("startedThisProgram"), true);
        return QJsonObject{{QStringLiteral("processes"), QJsonArray{row}}};
    };
    QTest::newRow("no tool") << QJsonObject() << "0";
    QTest::newRow("started by the tool") << tool(true) << "1";
    QTest::newRow("tool runs beside") << tool(false) << "0";
    // The snapshot entry under processFaults makes taking the process list fail; the reporter then
    // counts the run as started by the tool.
    QTest::newRow("process list unreadable")
        << QJsonObject{{QStringLiteral("processFaults"), QJsonObject{{QStringLiteral("snapshot"), 5}}}} << "1";
}

void TestUsage::sessionTextUnderTheUpdateTool()
{
    QFETCH(QJsonObject, facts);
    QFETCH(QString, viaUpdateTool);
    m_machine->setFacts(facts);
    CustomerExperience reporter;
    // The '*' on both sides keeps a match from landing inside a longer value.
    QVERIFY(QString::fromStdWString(reporter.sessionText()).contains(QStringLiteral("*VIA_ZRV=") + viaUpdateTool + "*"));
}

void TestUsage::checkedLibraryIsLoadedAndCalled()
{
    const QByteArray library = harvesterBytes();
    QVERIFY(!library.isEmpty());
    const QString path = m_folder->filePath(QStringLiteral("support/") + LibraryName);
    QVERIFY(writeTestFile(path, library));
    // The sum file holds the digest, a space, '*' and the file name, then CRLF and a further line.
    // The successful load shows this whole layout, line ending and trailing text included, is
    // accepted.
    QVERIFY(writeTestFile(path + QStringLiteral(".md5sum.txt"), md5Of(library) + " *customerExperience.dll\r\nrest\n"));

    {
        CustomerExperience reporter;
        QVERIFY(reporter.loadHarvester(path));
        QVERIFY(reporter.isHarvesterLoaded());
        // A successful load writes exactly one journal line, with the path in quotes.
        QCOMPARE(libraryJournal(), QStringList(QStringLiteral("Library loaded: \"%1\"").arg(path)));

        reporter.setProduct(L"P");
        reporter.setType(L"Web Wrapper");
        reporter.setClean(true);
        reporter.setMode(5);
        // The extra entries are set as WORKFLOW, LANGUAGE_PACKS, B_KEY but are logged sorted by
        // key after METHOD. The empty value still appears as LANGUAGE_PACKS= with nothing after
        // the '='.
        reporter.setExtraEntry(L"WORKFLOW", L"Standard");
        reporter.setExtraEntry(L"LANGUAGE_PACKS", L"");
        reporter.setExtraEntry(L"B_KEY", L"b value");
        // The harvester logs this flag as send=0.
        reporter.setSendFlag(false);
        // start begins the session call in the background (wizardDestroyedDuringSlowSession checks
        // isRunning), and wait blocks for at most 10 seconds. The session line therefore comes
        // before the runHarvester line in the log.
        reporter.start();
        QVERIFY(reporter.wait(10000));
        // Each call becomes one log line in call order: the runHarvester entry point with argument
        // 0, then the enable call, then the disable call.
        reporter.runHarvester();
        reporter.enableShutdownUsageTracking();
        reporter.disableShutdownUsageTracking();
        // Unloading here writes the journal's unloaded line. Leaving the block later adds no
        // second one, since the journal ends with exactly two library lines.
        reporter.unloadHarvester();
        QVERIFY(!reporter.isHarvesterLoaded());
        // Unloaded: every call is a no-op now.
        reporter.runHarvester();
        reporter.enableShutdownUsageTracking();
    }
    // Only four lines: the calls made after unloadHarvester left nothing in the log.
    QCOMPARE(harvesterLines(*m_machine),
             QStringList({QStringLiteral("LogSessionConfigStr2 send=0 text=CEP_PRODUCT=P*ProductVersion=17.1.0.5*"
                                         "TYPE=Web Wrapper*CUSTOMIZED=No*VIA_ZRV=0*CLEAN=1*MODE=5*METHOD=Unknown*"
                                         "B_KEY=b value*LANGUAGE_PACKS=*WORKFLOW=Standard"),
                          QStringLiteral("_runHarvester@4 0"), QStringLiteral("ShutdownUsageTracking_Enabled"),
                          QStringLiteral("ShutdownUsageTracking_Disabled")}));
    QCOMPARE(libraryJournal(), QStringList({QStringLiteral("Library loaded: \"%1\"").arg(path),
                                            QStringLiteral("Library unloaded: \"%1\"").arg(path)}));
}

// Every row must stop the load: a changed library byte, an upper-case digest, a sum path that
// cannot be read as a file, and an empty sum file. Unlike an absent sum file, an empty one does
// not let the library through.
void TestUsage::refusedLibraryIsNotLoaded_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("one byte changed") << "byte";
    QTest::newRow("sum in upper case") << "upper";
    QTest::newRow("sum file unreadable") << "unreadable";
    QTest::newRow("empty sum file") << "empty";
}

void TestUsage::refusedLibraryIsNotLoaded()
{
    QFETCH(QString, fault);
    QByteArray library = harvesterBytes();
    QVERIFY(!library.isEmpty());
    const QString path = m_folder->filePath(LibraryName);
    const QString sumPath = path + QStringLiteral(".md5sum.txt");
    QByteArray sum = md5Of(library);
    if (fault == QLatin1String("byte")) {
        // A byte of a text constant: the file would still load if it were not checked.
        const int at = library.indexOf("harvester.wait");
        QVERIFY(at > 0);
        // "harvester.wait" is 14 characters long, so at + 13 is its final 't'. Turning it into 'T'
        // keeps the size the same but changes the digest.
        library[at + 13] = 'T';
    } else if (fault == QLatin1String("upper")) {
        sum = sum.toUpper();
    } else if (fault == QLatin1String("empty")) {
        sum.clear();
    }
    QVERIFY(writeTestFile(path, library));
    // A folder at the sum path makes reading the sum fail. The load is then refused, not treated
    // as if no sum file existed.
    if (fault == QLatin1String("unreadable"))
        QVERIFY(QDir().mkpath(sumPath)); // a folder where the sum file should be
    else
        QVERIFY(writeTestFile(sumPath, sum));

    CustomerExperience reporter;
    // A refused library never reaches the platform loader: the journal gets no library line at
    // all, not even a not-found one.
    QVERIFY(!reporter.loadHarvester(path));
    QVERIFY(!reporter.isHarvesterLoaded());
    // The same calls made on a loaded library in checkedLibraryIsLoadedAndCalled leave no log
    // lines here, so none of them reaches a harvester.
    reporter.setSendFlag(false);
    reporter.start();
    QVERIFY(reporter.wait(10000));
    reporter.runHarvester();
    reporter.enableShutdownUsageTracking();
    reporter.disableShutdownUsageTracking();
    QCOMPARE(harvesterLines(*m_machine), QStringList());
    QCOMPARE(libraryJournal(), QStringList());
}

// With no sum file beside it the library is loaded and called. Only a sum file that is present but
// wrong, empty or unreadable stops the load.
void TestUsage::libraryWithoutSumIsLoaded()
{
    const QByteArray library = harvesterBytes();
    const QString path = m_folder->filePath(LibraryName);
    QVERIFY(writeTestFile(path, library));
    CustomerExperience reporter;
    QVERIFY(reporter.loadHarvester(path));
    reporter.runHarvester();
    QCOMPARE(harvesterLines(*m_machine), QStringList(QStringLiteral("_runHarvester@4 0")));
}

// Every row leaves the requested path absent; the last three put the harvester's bytes under
// look-alike names in the same folder.
void TestUsage::missingLibrary_data()
{
    QTest::addColumn<QString>("beside");
    QTest::newRow("empty folder") << QString();
    // Names a library loader might try for a missing file: never loaded instead.
    QTest::newRow("lib prefix and so suffix") << "libcustomerExperience.dll.so";
    QTest::newRow("so suffix") << "customerExperience.dll.so";
    QTest::newRow("lib prefix") << "libcustomerExperience.dll";
}

void TestUsage::missingLibrary()
{
    QFETCH(QString, beside);
    if (!beside.isEmpty())
        QVERIFY(writeTestFile(m_folder->filePath(beside), harvesterBytes()));
    const QString path = m_folder->filePath(LibraryName);

    CustomerExperience reporter;
    // None of the look-alike files is taken instead, and start and the later calls log nothing.
    QVERIFY(!reporter.loadHarvester(path));
    reporter.start();
    QVERIFY(reporter.wait(10000));
    reporter.runHarvester();
    reporter.disableShutdownUsageTracking();
    QCOMPARE(harvesterLines(*m_machine), QStringList());

    // The platform call itself loads nothing but the named file.
    const std::u16string name = path.toStdU16String();
    QVERIFY(!LoadLibraryW(name.c_str()));
    // The direct call also fails with ERROR_MOD_NOT_FOUND in the rows with look-alike files,
    // rather than loading one of them.
    QCOMPARE(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    QCOMPARE(libraryJournal(), QStringList(QStringLiteral("Library not found: \"%1\"").arg(path)));
}

void TestUsage::wizardTakesTheUiLevelAsMode()
{
    // 0x85 is passed in the UI level place and must come back from the reporter unchanged as its
    // mode. Nothing is stored for consent here, so it stays -1.
    CCorrimand wizard(QString(), QDir(m_folder->path()), QStringLiteral("en_US"), 0x85, false, false, false);
    QCOMPARE(wizard.getUsageReporter()->getMode(), 0x85);
    QCOMPARE(wizard.getUsageReporter()->getConsent(), -1);
    // No product: counted as a web installation.
    wizard.startInstallWizard();
    QCOMPARE(QString::fromStdWString(wizard.getUsageReporter()->getType()), QStringLiteral("Web Wrapper"));
    // With no products the run also counts as clean, and isWebInstall agrees with the reporter's
    // web type.
    QVERIFY(wizard.getUsageReporter()->isClean());
    QVERIFY(wizard.isWebInstall());
}

void TestUsage::runDescription_data()
{
    // Each product: "main|other", "found|missing", "installed|fresh", "neutral|plain".
    QTest::addColumn<QStringList>("products");
    // In these rows the type is DVD Wrapper only when there is a main product and every main
    // package was found. webInstall turns false as soon as any main package is found, so the mixed
    // row is typed Web Wrapper yet is not a web install. clean turns false only for an installed
    // product that is not first-install-neutral.
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<bool>("webInstall");
    QTest::newRow("no main product") << QStringList{"other found fresh plain"} << "Web Wrapper" << true << true;
    QTest::newRow("main packages beside the program")
        << QStringList{"main found fresh plain", "main found fresh plain"} << "DVD Wrapper" << true << false;
    QTest::newRow("main packages to download") << QStringList{"main missing fresh plain"} << "Web Wrapper" << true
                                               << true;
    QTest::newRow("mixed") << QStringList{"main found fresh plain", "main missing fresh plain"} << "Web Wrapper"
                           << true << false;
    QTest::newRow("installed product") << QStringList{"other found fresh plain", "other found installed plain"}
                                       << "Web Wrapper" << false << true;
    QTest::newRow("installed first-install-neutral product")
        << QStringList{"other found installed neutral"} << "Web Wrapper" << true << true;
}

void TestUsage::runDescription()
{
    QFETCH(QStringList, products);
    QFETCH(QString, type);
    QFETCH(bool, clean);
    QFETCH(bool, webInstall);
    CCorrimand wizard(QString(), QDir(m_folder->path()), QStringLiteral("en_US"), 2, false, false, false);
    // Numbers the packages p0.msi, p1.msi and so on, so two products of one row never share a
    // package file.
    int index = 0;
    for (const QString &description : qAsConst(products)) {
        const QString package = QStringLiteral("p%1.msi").arg(index++);
        // Only found packages get a file in the folder; missing ones are named but absent.
        if (description.contains(QLatin1String("found")))
            QVERIFY(writeTestFile(m_folder->filePath(package), "package"));
        // Each product is added at point 1 with the wizard as its context. The wizard becomes its
        // parent, as productOrderByPoint checks, so the test never deletes it.
        wizard.addProduct(new KindProduct(m_folder->path(), &wizard, package, description.startsWith("main"),
                                          description.contains(QLatin1String("installed")),
                                          description.contains(QLatin1String("neutral"))),
                          1);
    }
    // startInstallWizard is the step that sets the reporter's type and cleanness from the
    // products.
    wizard.startInstallWizard();
    QCOMPARE(QString::fromStdWString(wizard.getUsageReporter()->getType()), type);
    QCOMPARE(wizard.getUsageReporter()->isClean(), clean);
    QCOMPARE(wizard.isWebInstall(), webInstall);
}

void TestUsage::wizardDestroyedDuringSlowSession()
{
    const QByteArray library = harvesterBytes();
    const QString path = m_folder->filePath(LibraryName);
    QVERIFY(writeTestFile(path, library));
    // This sum file holds the bare digest with no file name after it, and the load still succeeds.
    QVERIFY(writeTestFile(path + QStringLiteral(".md5sum.txt"), md5Of(library)));
    // This file in the machine folder slows the test harvester's session call. The delay is long
    // enough that the timer below can tell whether destroying the wizard waited for the call.
    m_machine->writeFile(QStringLiteral("harvester.wait"), "1500");

    auto wizard = std::make_unique<CCorrimand>(QString(), QDir(m_folder->path()), QStringLiteral("en_US"), 5, false,
                                               false, false);
    // A raw pointer into the wizard: it must not be used after wizard.reset().
    CustomerExperience *reporter = wizard->getUsageReporter();
    QVERIFY(reporter->loadHarvester(path));
    reporter->setSendFlag(false);
    reporter->start();
    // 100 ms lets the background session call begin, so isRunning is true while the harvester is
    // still inside it.
    QTest::qWait(100);
    QVERIFY(reporter->isRunning());
    QElapsedTimer timer;
    timer.start();
    // Deletes the wizard, and with it the reporter, while the session call is still running.
    wizard.reset();
    // The session call ran to its end before the library went away.
    QVERIFY(timer.elapsed() >= 1000);
    const QStringList lines = harvesterLines(*m_machine);
    // Exactly one line: the session call completed, and nothing else was called on the harvester.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().startsWith(QLatin1String("LogSessionConfigStr2 send=0 text=CEP_PRODUCT=")));
    // The unload is the last library line, after the completed call.
    QCOMPARE(libraryJournal().last(), QStringLiteral("Library unloaded: \"%1\"").arg(path));
}

void TestUsage::harvesterNeverWritesThroughALink_data()
{
    QTest::addColumn<bool>("symbolic");
    QTest::newRow("symbolic link") << true;
    QTest::newRow("hard link") << false;
}

// The test harvester the demo ships appends to its log in the machine folder: a link standing
// there (to a file of the user's outside the machine) is not written through, and the outside
// file stays byte for byte.
void TestUsage::harvesterNeverWritesThroughALink()
{
    QFETCH(bool, symbolic);
    const QByteArray library = harvesterBytes();
    QVERIFY(!library.isEmpty());
    const QString path = m_folder->filePath(QStringLiteral("support/") + LibraryName);
    QVERIFY(writeTestFile(path, library));
    const QString outside = m_folder->filePath(QStringLiteral("outside.txt"));
    const QByteArray outsideBytes = "the user's own file\n";
    QVERIFY(writeTestFile(outside, outsideBytes));
    // The link path comes from the machine, so the link stands exactly where the harvester appends
    // its log.
    const QString log = m_machine->filePath(QStringLiteral("harvester.log"));
    // QFile::link makes a symbolic link and ::link a hard link to the same file. In both cases,
    // writing through the log name would change outside.txt.
    if (symbolic)
        QVERIFY(QFile::link(outside, log));
    else
        QVERIFY(::link(QFile::encodeName(outside).constData(), QFile::encodeName(log).constData()) == 0);

    {
        CustomerExperience reporter;
        QVERIFY(reporter.loadHarvester(path));
        reporter.runHarvester();
        reporter.enableShutdownUsageTracking();
        reporter.unloadHarvester();
    }
    QCOMPARE(fileContents(outside), outsideBytes);
    // The link itself is left in place: a symbolic link is still one, and the hard link is still a
    // plain name, not a symlink.
    QCOMPARE(QFileInfo(log).isSymLink(), symbolic);

    // Once the link is gone, the log is the harvester's own again.
    QVERIFY(QFile::remove(log));
    {
        CustomerExperience reporter;
        QVERIFY(reporter.loadHarvester(path));
        reporter.runHarvester();
        reporter.unloadHarvester();
    }
    // Only the second run's call appears, so nothing from the first run reached the log, and the
    // file now written is the harvester's own.
    QCOMPARE(harvesterLines(*m_machine), QStringList{QStringLiteral("_runHarvester@4 0")});
    // Removing the hard link's name leaves outside.txt and its bytes untouched.
    QCOMPARE(fileContents(outside), outsideBytes);
}

QTEST_MAIN(TestUsage)
#include "tst_usage.moc"
