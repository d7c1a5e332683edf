// The product defaults of a run: one table over what is installed, the command line, the
// Internet connection and the product-update tool, with the reasons logged; and the standard
// road of the assembled wizard, which ends with the command line's choices and the defaults.
#include "app/corrimand.h"
#include "app/proddefaults.h"
#include "app/updatetoolprocess.h"
#include "program/wizardassembly.h"
#include "common/makerhosts.h"
#include "common/preferences.h"
#include "install/selfextract.h"
#include "platform/winsync.h"
#include "products/baseproduct.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testmachine.h"
#include "wizard/intropage.h"
#include "wizard/productpage.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A product whose installed state the test sets.
class DefaultsProduct : public CBaseProduct
{
public:
    // The state word alone decides which installed-state check answers true, so one product can
    // stand for any install situation without touching the computer; id and field name come from
    // the table, and the package path is the id plus ".msi", so "Ink" gets "Ink.msi".
    DefaultsProduct(const QString &id, const QString &field, const QString &state, IProductContext *wizard,
                    const QString &folder)
        : CBaseProduct(folder, wizard)
        , m_state(state)
    {
        setId(id);
        setFieldName(field);
        setDisplayName(id);
        setPackagePath(id + QStringLiteral(".msi"));
    }

    // Each check compares the stored word with one fixed word, so at most one of the first four is
    // true for a product. isInstalled is true for every word but "fresh", so a word the table does
    // not know counts as installed while matching none of the four.
    bool isUpgradable() override { return m_state == QLatin1String("upgrade"); }
    bool isOlderSameProductInstalled() override { return m_state == QLatin1String("older"); }
    bool isThisPackageInstalled() override { return m_state == QLatin1String("this"); }
    bool isNewerVersionInstalled() override { return m_state == QLatin1String("newer"); }
    bool isInstalled() override { return m_state != QLatin1String("fresh"); }

private:
    // One of fresh, upgrade, older, this or newer, taken from the "installed" column through
    // table(); it is fixed for the product's life.
    QString m_state;
};

// The order here is the order of every "fields" column and of the product list in table(); index
// 5, INSTALL_TSCC, is also read by position at the end of the standard-road test.
const QStringList Fields{"INSTALL_BOARD", "INSTALL_INK", "INSTALL_PLUMET", "ZHQ_CONTENT", "FULL_GALLERY",
                         "INSTALL_TSCC"};

// "a=1" texts as a map.
QMap<QString, QString> pairs(const QStringList &texts)
{
    // Each text is split at its first '=', so "a=b=c" gives key "a" and value "b=c", and a text
    // without '=' gives an empty value. A repeated key keeps the last value, because QMap::insert
    // replaces it.
    QMap<QString, QString> map;
    for (const QString &text : texts)
        map.insert(text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1));
    return map;
}

// Registers the team content of that id as an earlier team installation leaves it.
void registerContent(TestMachine &machine, const QString &id)
{
    // The path is relative to the test machine's drive; both files are written so the folder looks
    // like one a team installation leaves, not only a registry entry.
    const QString folder = QStringLiteral("drive/ProgramData/Gallery/") + id;
    machine.writeFile(folder + QStringLiteral("/imsmanifest.xml"), "<manifest/>");
    machine.writeFile(folder + QStringLiteral("/Uninstall/updateinfo.xml"), "<update/>");
    // A failed QVERIFY here only returns from this helper; the calling test records the failure
    // and goes on with the content half registered.
    QVERIFY(Preference::GetPreference(3)->SetString(
        (QStringLiteral("SOFTWARE\\Quorvane\\Gallery\\TeamContent\\") + id).toStdWString(), L"ImsManifestXml",
        (QStringLiteral("C:\\ProgramData\\Gallery\\") + id + QStringLiteral("\\imsmanifest.xml")).toStdWString()));
}

// The lines the defaults write, in order.
QStringList defaultsLog()
{
    // Only lines with these four prefixes are kept, in capture order, so other logging during the
    // run cannot change the comparison with the "log" column.
    QStringList lines;
    for (const QString &line : LogCapture::lines()) {
        if (line.startsWith(QLatin1String("Running from ZRV")) || line.startsWith(QLatin1String("INSTALL_"))
            || line.startsWith(QLatin1String("ZHQ_CONTENT set")) || line.startsWith(QLatin1String("FULL_GALLERY set")))
            lines << line;
    }
    return lines;
}

// One row of the faked process list. The flag is added only for parent, so the same pid and name
// appear either as the tool that started the installer or as one that merely runs.
QJsonObject toolProcess(bool parent)
{
    QJsonObject row{{QStringLiteral("pid"), 9004100}, {QStringLiteral("exeFile"), QStringLiteral("ZeltoWexlo.exe")}};
    if (parent)
        row.insert(QStringLiteral("startedThisProgram"), true);
    return row;
}

// Used as the "dns" fact whenever a row is offline; both table() and the standard-road test insert
// it under that key.
const QJsonObject Offline{{QStringLiteral("*"), QJsonObject{{QStringLiteral("error"), QStringLiteral("HostNotFound")}}}};

} // namespace

// Each slot runs against a fresh fake machine, so facts, files and registry entries from one row
// never reach the next.
class ProdDefaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void table_data();
    void table();
    void uninstallExistingDecidesNoDefaults();
    void toolLookups_data();
    void toolLookups();
    void standardRoadEndsWithTheCommandLineAndTheDefaults_data();
    void standardRoadEndsWithTheCommandLineAndTheDefaults();

private:
    // Owned here; replaced in init() and dropped in cleanup(), so it lives exactly for one test
    // function or data row.
    std::unique_ptr<TestMachine> m_machine;
};

void ProdDefaultsTest::initTestCase()
{
    // Runs once before all tests, so every row starts from the same default preferences.
    Preference::InstallDefaultPreferences();
}

void ProdDefaultsTest::init()
{
    // Resetting first destroys the old machine before the new one is built, so two fake machines
    // never exist at once.
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
}

void ProdDefaultsTest::cleanup()
{
    // The self-extract instance exists only after the standard-road test creates it; it is
    // destroyed before the machine that test ran on.
    CSelfExtract::destroyInstance();
    m_machine.reset();
}

void ProdDefaultsTest::table_data()
{
    QTest::addColumn<QStringList>("installed");   // "id=fresh|upgrade|older|this|newer"; fresh when absent
    QTest::addColumn<QStringList>("commandLine"); // "NAME=value"
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("customWorkflow");
    QTest::addColumn<QString>("tool"); // none, parent, other (runs, did not start us), snapshotFails
    QTest::addColumn<QStringList>("registered"); // team content registered on the computer
    QTest::addColumn<QStringList>("fields");     // the six fields in order; "" when unset
    QTest::addColumn<QStringList>("log");

    // These strings must match the logged lines exactly, word for word; any change of wording in
    // the defaults fails every row that uses them.
    const QString notTool = QStringLiteral("Running from ZRV: false");
    const QString underTool = QStringLiteral("Running from ZRV: true");
    const QString driversDefaults = QStringLiteral("INSTALL_BOARD and INSTALL_INK set to 1 - as Drivers defaults");
    const QString inkDefaults = QStringLiteral("INSTALL_BOARD and INSTALL_INK set to 1 - as Ink defaults");
    const QString plumetDefaults = QStringLiteral("INSTALL_PLUMET set to 1 - as Plumet defaults");
    const QString zhqClean = QStringLiteral(
        "INSTALL_PLUMET and ZHQ_CONTENT set to 1 because ZHQ is clean, and command line is clean, and not ZRV");
    const QString galleryClean = QStringLiteral(
        "INSTALL_PLUMET and FULL_GALLERY set to 1 because gallery is clean, and command line is clean, and not ZRV");
    const QString zhqOffline =
        QStringLiteral("INSTALL_PLUMET set to 1 and ZHQ_CONTENT set to 0 because standard install with no internet");
    const QString galleryOffline =
        QStringLiteral("INSTALL_PLUMET set to 1 and FULL_GALLERY set to 0 because standard install with no internet");
    const QString zhqOfflineKept = QStringLiteral(
        "ZHQ_CONTENT set to 0 because standard install with no internet; INSTALL_PLUMET kept as the command line "
        "gives it");
    const QString galleryOfflineKept = QStringLiteral(
        "FULL_GALLERY set to 0 because standard install with no internet; INSTALL_PLUMET kept as the command line "
        "gives it");
    const QString zhqTool =
        QStringLiteral("INSTALL_PLUMET and ZHQ_CONTENT set to 1 because old ZHQ is installed and running under ZRV");
    // The full log of a clean online run, shared with rows that must end exactly as that run does,
    // such as the custom road offline and a tool that did not start the installer.
    const QStringList allDefaults{notTool,         driversDefaults,         inkDefaults, plumetDefaults,
                                  "ZHQ_CONTENT set to: 1", "FULL_GALLERY set to: 1", zhqClean, galleryClean};
    const QStringList allOne{"1", "1", "1", "1", "1", "1"};

    QTest::newRow("clean, nothing installed, online")
        << QStringList() << QStringList() << true << false << "none" << QStringList() << allOne << allDefaults;
    // Offline, only the two content fields drop to "0"; the drivers, ink, lesson authoring and
    // TSCC fields still become "1".
    QTest::newRow("clean, nothing installed, offline")
        << QStringList() << QStringList() << false << false << "none" << QStringList()
        << QStringList{"1", "1", "1", "0", "0", "1"}
        << QStringList{notTool,         driversDefaults,         inkDefaults, plumetDefaults,
                       "ZHQ_CONTENT set to: 0", "FULL_GALLERY set to: 0", zhqOffline,  galleryOffline};
    // customWorkflow is true, so the missing connection is ignored and the result equals the clean
    // online row in fields and log.
    QTest::newRow("offline on the custom road counts as online")
        << QStringList() << QStringList() << false << true << "none" << QStringList() << allOne << allDefaults;
    // INSTALL_INK=1 alone also sets INSTALL_BOARD to 1 with two log lines; the content fields stay
    // unset ("") and INSTALL_TSCC becomes "0".
    QTest::newRow("ink alone on the command line")
        << QStringList() << QStringList{"INSTALL_INK=1"} << true << false << "none" << QStringList()
        << QStringList{"1", "1", "", "", "", "0"}
        << QStringList{notTool, "INSTALL_BOARD set to 1 - as Ink found", "INSTALL_BOARD set to 1 - Ink upgrade"};
    // INSTALL_BOARD=0 wins over INSTALL_INK=1: both end "0" and nothing but the tool line is
    // logged.
    QTest::newRow("drivers refused with ink asked for")
        << QStringList() << QStringList{"INSTALL_BOARD=0", "INSTALL_INK=1"} << true << false << "none"
        << QStringList() << QStringList{"0", "0", "", "", "", "0"} << QStringList{notTool};
    QTest::newRow("lesson authoring refused")
        << QStringList() << QStringList{"INSTALL_PLUMET=0"} << true << false << "none" << QStringList()
        << QStringList{"", "", "0", "0", "0", "0"} << QStringList{notTool};
    // Under the tool, with ZHQ and ZXW content registered, the command line's INSTALL_PLUMET=0 is
    // overridden: lesson authoring and both contents become "1".
    QTest::newRow("lesson authoring refused, under the tool with activities registered")
        << QStringList() << QStringList{"INSTALL_PLUMET=0"} << true << false << "parent"
        << QStringList{"ZHQ", "ZXW"} << QStringList{"", "", "1", "1", "1", "1"}
        << QStringList{underTool, zhqTool,
                       "INSTALL_PLUMET and FULL_GALLERY set to 1 because old gallery is installed and running under ZRV"};
    QTest::newRow("lesson authoring refused, offline")
        << QStringList() << QStringList{"INSTALL_PLUMET=0"} << false << false << "none" << QStringList()
        << QStringList{"", "", "0", "0", "0", "0"} << QStringList{notTool, zhqOfflineKept, galleryOfflineKept};
    // "false" is treated as "0": fields and log equal the row above.
    QTest::newRow("lesson authoring refused as false, offline")
        << QStringList() << QStringList{"INSTALL_PLUMET=false"} << false << false << "none" << QStringList()
        << QStringList{"", "", "0", "0", "0", "0"} << QStringList{notTool, zhqOfflineKept, galleryOfflineKept};
    QTest::newRow("gallery alone on the command line")
        << QStringList() << QStringList{"FULL_GALLERY=1"} << true << false << "none" << QStringList()
        << QStringList{"", "", "1", "", "1", "1"}
        << QStringList{notTool, "INSTALL_PLUMET set to 1 - as Content selected",
                       "INSTALL_PLUMET set to 1 - Gallery selected"};
    QTest::newRow("activities alone, offline")
        << QStringList() << QStringList{"ZHQ_CONTENT=true"} << false << false << "none" << QStringList()
        << QStringList{"", "", "1", "0", "0", "1"}
        << QStringList{notTool, "INSTALL_PLUMET set to 1 - as Content selected", zhqOffline, galleryOffline};
    // With the gallery product already at this package, FULL_GALLERY becomes "0", while the
    // upgradable activities set INSTALL_PLUMET and ZHQ_CONTENT to 1.
    QTest::newRow("newer lesson authoring, activities upgradable, gallery installed")
        << QStringList{"Plumet=newer", "ZHQ=upgrade", "ZXW=this"} << QStringList() << true << false << "none"
        << QStringList() << QStringList{"1", "1", "1", "1", "0", "1"}
        << QStringList{notTool, driversDefaults, inkDefaults,
                       "INSTALL_PLUMET and ZHQ_CONTENT set to 1 as ZHQ upgrade"};
    QTest::newRow("older gallery of the same product")
        << QStringList{"ZXW=older"} << QStringList{"INSTALL_BOARD=1"} << true << false << "none" << QStringList()
        << QStringList{"1", "", "1", "", "1", "1"}
        << QStringList{notTool, "INSTALL_PLUMET and FULL_GALLERY set to 1 as Gallery upgrade"};
    // The activities are already installed, so ZHQ_CONTENT stays unset and its log line ends with
    // an empty value after "set to: ".
    QTest::newRow("activities installed, clean")
        << QStringList{"ZHQ=this"} << QStringList() << true << false << "none" << QStringList()
        << QStringList{"1", "1", "1", "", "1", "1"}
        << QStringList{notTool,         driversDefaults,         inkDefaults, plumetDefaults,
                       "ZHQ_CONTENT set to: ", "FULL_GALLERY set to: 1", galleryClean};
    // A newer drivers install turns INSTALL_BOARD and INSTALL_INK to "0" without any log line of
    // its own.
    QTest::newRow("newer drivers")
        << QStringList{"Drivers=newer"} << QStringList{"INSTALL_PLUMET=1"} << true << false << "none"
        << QStringList() << QStringList{"0", "0", "1", "", "", "1"} << QStringList{notTool};
    QTest::newRow("drivers upgrade")
        << QStringList{"Drivers=upgrade"} << QStringList{"INSTALL_PLUMET=1"} << true << false << "none"
        << QStringList() << QStringList{"1", "", "1", "", "", "1"}
        << QStringList{notTool, "INSTALL_BOARD set to 1 - Drivers upgrade"};
    QTest::newRow("ink of the same product installed")
        << QStringList{"Ink=older"} << QStringList{"INSTALL_PLUMET=1"} << true << false << "none"
        << QStringList() << QStringList{"1", "1", "1", "", "", "1"}
        << QStringList{notTool, "INSTALL_BOARD and INSTALL_INK set to 1 - as Ink upgrade"};
    QTest::newRow("lesson authoring upgrade, clean")
        << QStringList{"Plumet=upgrade"} << QStringList() << true << false << "none" << QStringList()
        << QStringList{"1", "1", "1", "1", "1", "1"}
        << QStringList{notTool, driversDefaults, inkDefaults, zhqClean, galleryClean};
    QTest::newRow("under the tool, old activities registered")
        << QStringList() << QStringList() << true << false << "parent" << QStringList{"ZHQ"}
        << QStringList{"", "", "1", "1", "", "1"} << QStringList{underTool, zhqTool};
    // A failed process snapshot gives the same fields and log as the tool being the parent.
    QTest::newRow("process list unreadable counts as the tool")
        << QStringList() << QStringList() << true << false << "snapshotFails" << QStringList{"ZHQ"}
        << QStringList{"", "", "1", "1", "", "1"} << QStringList{underTool, zhqTool};
    // A tool that runs without having started the installer changes nothing: the row equals the
    // clean online one despite the registered ZHQ content.
    QTest::newRow("tool runs but did not start the installer")
        << QStringList() << QStringList() << true << false << "other" << QStringList{"ZHQ"} << allOne
        << allDefaults;
    QTest::newRow("under the tool, nothing registered, offline")
        << QStringList() << QStringList() << false << false << "parent" << QStringList()
        << QStringList{"", "", "1", "0", "0", "1"} << QStringList{underTool, zhqOffline, galleryOffline};
}

void ProdDefaultsTest::table()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, commandLine);
    QFETCH(bool, online);
    QFETCH(bool, customWorkflow);
    QFETCH(QString, tool);
    QFETCH(QStringList, registered);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, log);

    // A missing key is the normal case: no "dns" fact means online and no "processes" fact means
    // no tool.
    QJsonObject facts;
    if (!online)
        facts.insert(QStringLiteral("dns"), Offline);
    if (tool == QLatin1String("parent") || tool == QLatin1String("other"))
        facts.insert(QStringLiteral("processes"), QJsonArray{toolProcess(tool == QLatin1String("parent"))});
    if (tool == QLatin1String("snapshotFails"))
        facts.insert(QStringLiteral("processFaults"), QJsonObject{{QStringLiteral("snapshot"), 5}});
    // Facts and registered content are set before the wizard exists, so everything it reads while
    // being built already sees them.
    m_machine->setFacts(facts);
    for (const QString &id : registered)
        registerContent(*m_machine, id);

    QTemporaryDir folder;
    CCorrimand wizard(QString(), QDir(folder.path()), QStringLiteral("en_US"), 5, false, false, true);
    wizard.setDownloadBaseUrl(MakerHosts::downloadBaseUrl());
    wizard.setCustomWorkflow(customWorkflow);
    // Products missing from the "installed" column get "fresh", so an empty column means nothing
    // is installed.
    const QMap<QString, QString> states = pairs(installed);
    const QList<QPair<QString, QString>> products{{"Drivers", "INSTALL_BOARD"}, {"Ink", "INSTALL_INK"},
                                                   {"Plumet", "INSTALL_PLUMET"}, {"ZHQ", "ZHQ_CONTENT"},
                                                   {"ZXW", "FULL_GALLERY"},      {"TSCC", "INSTALL_TSCC"}};
    // All six products are added in the order of Fields, each with its table state and the
    // temporary folder.
    for (const auto &product : products) {
        wizard.addProduct(new DefaultsProduct(product.first, product.second,
                                              states.value(product.first, QStringLiteral("fresh")), &wizard,
                                              folder.path()),
                          1);
    }

    // Capture starts after setup, so only lines written while the command line is applied are
    // checked.
    LogCapture capture;
    applyCommandLineProperties(&wizard, pairs(commandLine));
    QStringList actual;
    // An unset field gives an invalid QVariant, whose text is empty; that is the "" of the fields
    // column.
    for (const QString &field : Fields)
        actual << wizard.getField(field).toString();
    QCOMPARE(actual, fields);
    QCOMPARE(defaultsLog(), log);
    // The defaults must run exactly once per application of the command line, not zero times and
    // not repeated.
    QCOMPARE(LogCapture::count(QStringLiteral("Inside setProdDefaults function")), 1);
}

void ProdDefaultsTest::uninstallExistingDecidesNoDefaults()
{
    QTemporaryDir folder;
    CCorrimand wizard(QString(), QDir(folder.path()), QStringLiteral("en_US"), 5, false, false, true);
    wizard.addProduct(new DefaultsProduct("Plumet", "INSTALL_PLUMET", "fresh", &wizard, folder.path()), 1);
    LogCapture capture;
    // With UNINSTALL_EXISTING=1 the defaults function is never entered, so no field is set at all,
    // not even INSTALL_TSCC.
    applyCommandLineProperties(&wizard, {{QStringLiteral("UNINSTALL_EXISTING"), QStringLiteral("1")}});
    QCOMPARE(LogCapture::count(QStringLiteral("Inside setProdDefaults function")), 0);
    QCOMPARE(wizard.getField(QStringLiteral("INSTALL_PLUMET")), QVariant());
    QCOMPARE(wizard.getField(QStringLiteral("INSTALL_TSCC")), QVariant());
}

void ProdDefaultsTest::toolLookups_data()
{
    QTest::addColumn<QJsonObject>("facts");
    QTest::addColumn<bool>("underTool");

    // Rows covering no tool, the tool as parent or not, a parent later in the list, another name
    // and a failed snapshot.
    QTest::newRow("no tool") << QJsonObject() << false;
    QTest::newRow("tool is the parent")
        << QJsonObject{{QStringLiteral("processes"), QJsonArray{toolProcess(true)}}} << true;
    QTest::newRow("tool is not the parent")
        << QJsonObject{{QStringLiteral("processes"), QJsonArray{toolProcess(false)}}} << false;
    // A later tool of the list is the parent: it counts, whatever came before it.
    QJsonObject later = toolProcess(true);
    later.insert(QStringLiteral("pid"), 9004300);
    QTest::newRow("second tool is the parent")
        << QJsonObject{{QStringLiteral("processes"), QJsonArray{toolProcess(false), later}}} << true;
    // Same pid and flag as the parent row but the name is in lower case, and the row expects it
    // not to count as the tool.
    QTest::newRow("other name as parent")
        << QJsonObject{{QStringLiteral("processes"),
                        QJsonArray{QJsonObject{{QStringLiteral("pid"), 9004100},
                                               {QStringLiteral("exeFile"), QStringLiteral("zeltowexlo.exe")},
                                               {QStringLiteral("startedThisProgram"), true}}}}}
        << false;
    QTest::newRow("snapshot fails")
        << QJsonObject{{QStringLiteral("processFaults"), QJsonObject{{QStringLiteral("snapshot"), 5}}}} << true;
    // The fault given as text instead of a number must lead to the same answer as the row above.
    QTest::newRow("snapshot fails, as text")
        << QJsonObject{{QStringLiteral("processFaults"), QJsonObject{{QStringLiteral("snapshot"), "0x5"}}}} << true;
}

void ProdDefaultsTest::toolLookups()
{
    QFETCH(QJsonObject, facts);
    QFETCH(bool, underTool);
    m_machine->setFacts(facts);
    // Both lookups read the same facts; they differ only when the process snapshot fails.
    QCOMPARE(isRunningUnderUpdateTool(), underTool);
    // The walk that finds the tool to end it never treats an unreadable list as the tool.
    HANDLE parent = CCorrimand::findUpdateToolParent();
    // A handle comes back only when a parent tool is really found, so a failed snapshot gives null
    // even though isRunningUnderUpdateTool() answered true.
    QCOMPARE(parent != nullptr, underTool && !facts.contains(QStringLiteral("processFaults")));
    if (parent)
        CloseHandle(parent);
}

void ProdDefaultsTest::standardRoadEndsWithTheCommandLineAndTheDefaults_data()
{
    QTest::addColumn<QStringList>("commandLine");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QStringList>("fields");

    // Unlike table(), no product is installed and unset fields are read as false, so every row
    // lists six plain "0" or "1" values.
    QTest::newRow("clean, online") << QStringList() << true << QStringList{"1", "1", "1", "1", "1", "1"};
    QTest::newRow("clean, offline") << QStringList() << false << QStringList{"1", "1", "1", "0", "0", "1"};
    // Refusing drivers also turns ink off, while lesson authoring and both contents stay on.
    QTest::newRow("drivers refused") << QStringList{"INSTALL_BOARD=0"} << true
                                     << QStringList{"0", "0", "1", "1", "1", "1"};
    QTest::newRow("lesson authoring refused")
        << QStringList{"INSTALL_PLUMET=0"} << true << QStringList{"1", "1", "0", "0", "0", "0"};
    QTest::newRow("lesson authoring refused, offline")
        << QStringList{"INSTALL_PLUMET=false"} << false << QStringList{"1", "1", "0", "0", "0", "0"};
}

// With a window the intro's Next first resets every product to its own default, then the
// command line's properties and the run's defaults are applied again: the road ends with them.
void ProdDefaultsTest::standardRoadEndsWithTheCommandLineAndTheDefaults()
{
    QFETCH(QStringList, commandLine);
    QFETCH(bool, online);
    QFETCH(QStringList, fields);
    // Only the offline rows get a fact; otherwise the machine starts with no facts.
    if (!online)
        m_machine->setFacts({{QStringLiteral("dns"), Offline}});

    // The same archive path is given to the self-extract instance and to the wizard; cleanup()
    // destroys that instance.
    const QString archive = QStringLiteral(CORRIMAND_DEMO_DIR "/Corrimand");
    CSelfExtract::createInstance(archive);
    QTemporaryDir payload;
    auto wizard = std::make_unique<CCorrimand>(archive, QDir(payload.path()), QStringLiteral("en_US"), 5, false, true,
                                               true);
    // The command line pairs go in here and must still hold after the user's changes below.
    initializeZWQWrapper(wizard.get(), archive, payload.path(), 5, pairs(commandLine), false);
    // The user changes the selection on the custom road, then comes back and takes the standard one.
    wizard->setField(QStringLiteral("INSTALL_BOARD"), false);
    wizard->setField(QStringLiteral("INSTALL_PLUMET"), true);

    // Starting on the intro page makes the Next click below run the reset and the second
    // application of the command line and defaults.
    wizard->setStartId(CProductPage::IntroPageId);
    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
    auto *intro = qobject_cast<CIntroPage *>(wizard->currentPage());
    QVERIFY(intro);
    // The EULA box is ticked first; the test then requires Next to reach the installer page.
    intro->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptEULA"))->click();
    // Capture starts just before Next, so the single count below belongs to that click alone.
    LogCapture capture;
    // Held for the rest of the test, so it stays in place during the Next click.
    ModalResponder responder;
    wizard->button(QWizard::NextButton)->click();
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(LogCapture::count(QStringLiteral("Inside setProdDefaults function")), 1);

    QStringList actual;
    for (const QString &field : Fields)
        actual << (wizard->getField(field).toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(actual, fields);
    // The products follow the fields.
    for (int index = 0; index < 3; ++index) {
        const QString id = QStringList{"Drivers", "Ink", "Plumet"}.at(index);
        QCOMPARE(wizard->findProduct(id)->isInstallProduct(), fields.at(index) == QLatin1String("1"));
    }
    QCOMPARE(wizard->findProduct(QStringLiteral("TSCC"))->isInstallProduct(), fields.at(5) == QLatin1String("1"));
    // reject() closes the shown wizard while the unique_ptr still owns it; the wizard is destroyed
    // before the payload folder declared before it.
    wizard->reject();
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(ProdDefaultsTest)
#include "tst_proddefaults.moc"
