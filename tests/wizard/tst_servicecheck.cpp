/*
 * Tests CServiceCheck, which looks up Windows services by name over WMI and reports each one's
 * display name, start mode code, state code and whether its registry key carries a DeleteFlag of
 * 1. Each test builds a TestMachine whose facts supply the service rows (and, in
 * failuresGiveEmptyMap, injected WMI faults), may write DeleteFlag under the services key through
 * the preference store, and then calls ConnectDefault, queryServices and Disconnect in that order.
 * The describe helper turns a result map into one pipe-separated line per entry, so a whole map
 * compares as a string list. initTestCase sets up COM and process security once for all tests, as
 * the check finds them in the wizard.
 */
#include "app/servicecheck.h"

#include "common/preferences.h"
#include "platform/comptr.h"
#include "platform/comstring.h"
#include "tests/support/testmachine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// Registry prefix of the per-service keys: a service's key is this plus its exact name, e.g.
// ServicesKey + L"Spooler", and the tests write DeleteFlag there.
const std::wstring ServicesKey = L"System\\CurrentControlSet\\Services\\";

// Builds one service row with the four properties the check reads; they are QJsonValue so a row
// can carry null, a number or a boolean instead of text.
QJsonObject service(const QString &name, const QJsonValue &displayName,
                    const QJsonValue &startMode, const QJsonValue &state)
{
    QJsonObject row;
    row.insert(QStringLiteral("Name"), name);
    row.insert(QStringLiteral("DisplayName"), displayName);
    row.insert(QStringLiteral("StartMode"), startMode);
    row.insert(QStringLiteral("State"), state);
    return row;
}

// Puts the rows under the "services" fact, which is where the test machine's WMI answers come
// from.
void setServices(TestMachine &machine, const QJsonArray &services)
{
    QJsonObject facts;
    facts.insert(QStringLiteral("services"), services);
    machine.setFacts(facts);
}

// Shared rows covering the edge cases that queryServices_data checks: a disabled stopped service,
// an automatic running one, a Boot start mode with a pending state that both fall back to codes 3
// and 5, a row with a null display name and a number and a boolean for mode and state, and one
// name given twice, where the later row must win.
QJsonArray fixtureServices()
{
    return QJsonArray{
        service("ZeltoHelperService", "Zelto Helper Service", "Disabled", "Stopped"),
        service("Spooler", "Print Spooler", "Auto", "Running"),
        service("BootDriver", "Boot Driver", "Boot", "Continue Pending"),
        service("Odd", QJsonValue(), 2, true),
        service("Twice", "First", "Manual", "Running"),
        service("Twice", "Second", "Disabled", "Stopped"),
    };
}

// CreateDefaultStore returns a factory, which is called at once to get the store that DeleteFlag
// values are written to and read back from.
Preference::PreferencePtr machineStore()
{
    return Preference::CreateDefaultStore(3)();
}

// Converts a data column into the std::list of wide strings that queryServices takes; an empty
// list stays empty.
std::list<std::wstring> toNames(const QStringList &names)
{
    std::list<std::wstring> list;
    for (const QString &name : names)
        list.push_back(name.toStdWString());
    return list;
}

// "name|display name|start mode|state|marked", in map order.
QStringList describe(const CServiceCheck::ServiceMap &services)
{
    QStringList lines;
    for (const auto &entry : services) {
        const ServiceInfo &info = entry.second;
        // If a ServiceInfo's name doesn't equal its map key, the line shows "(key differs)"
        // instead, so the expected strings also check that each record is filed under its own
        // name.
        const std::wstring name = info.name == entry.first ? info.name : L"(key differs)";
        // E.g. the Spooler fixture row gives "Spooler|Print Spooler|0|2|not marked"; a null
        // display name comes out as an empty field, as in "Odd||3|5|not marked".
        lines.append(QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(QString::fromStdWString(name),
                              QString::fromStdWString(info.displayName))
                         .arg(info.startMode)
                         .arg(info.state)
                         .arg(info.markedForDeletion ? QStringLiteral("marked")
                                                     : QStringLiteral("not marked")));
    }
    return lines;
}

} // namespace

// Each _data slot fills the table that the test of the same name runs once per row.
class TestServiceCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectsUnderRestorePointSecurity();
    void queryServices_data();
    void queryServices();
    void startModeAndState_data();
    void startModeAndState();
    void deleteFlag_data();
    void deleteFlag();
    void failuresGiveEmptyMap_data();
    void failuresGiveEmptyMap();
};

// As in the wizard: the main thread entered COM and the restore point set the process's
// security (identify level only) before the services check runs.
void TestServiceCheck::initTestCase()
{
    // COM must be entered on this thread before CoInitializeSecurity, and process security can be
    // set only once per process, so both happen here and not in each test.
    QCOMPARE(CoInitialize(nullptr), S_OK);
    // Packet privacy with impersonation limited to identify level; every later WMI connection in
    // the tests starts from these defaults.
    QCOMPARE(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                  RPC_C_IMP_LEVEL_IDENTIFY, nullptr,
                                  EOAC_DISABLE_AAA | EOAC_NO_CUSTOM_MARSHAL, nullptr),
             S_OK);
}

void TestServiceCheck::cleanupTestCase()
{
    // Balances the CoInitialize in initTestCase once all tests have run.
    CoUninitialize();
}

// Shows that CServiceCheck succeeds where a plain WMI client fails under the security that
// initTestCase set up.
void TestServiceCheck::connectsUnderRestorePointSecurity()
{
    TestMachine machine;

    // Without a proxy blanket WMI refuses the identify level.
    Platform::ComPtr<IWbemLocator> locator;
    // Creating the locator and connecting both succeed; only the query itself is denied.
    QCOMPARE(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              locator.putVoid()),
             S_OK);
    Platform::ComPtr<IWbemServices> services;
    QCOMPARE(locator->ConnectServer(Platform::ComString(QStringLiteral("root\\CIMV2")).get(),
                                    nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.put()),
             WBEM_S_NO_ERROR);
    Platform::ComPtr<IEnumWbemClassObject> enumerator;
    QCOMPARE(services->ExecQuery(
                 Platform::ComString(QStringLiteral("WQL")).get(),
                 Platform::ComString(QStringLiteral("select Name from Win32_Service")).get(),
                 WBEM_FLAG_FORWARD_ONLY, nullptr, enumerator.put()),
             WBEM_E_ACCESS_DENIED);

    // The same kind of query through CServiceCheck works; Winmgmt is expected to be automatic (0)
    // and running (2), with no DeleteFlag.
    CServiceCheck check;
    QVERIFY(check.ConnectDefault());
    QCOMPARE(describe(check.queryServices({L"Winmgmt"})),
             QStringList{"Winmgmt|Windows Management Instrumentation|0|2|not marked"});
    // Disconnect reports success after a live connection.
    QVERIFY(check.Disconnect());
}

// Expected lines follow map key order, not request order, and services that weren't asked for
// never appear.
void TestServiceCheck::queryServices_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    // The test writes DeleteFlag 1 for this service only, so it is the one row that comes back
    // marked; Disabled maps to 2 and Stopped to 3.
    QTest::newRow("disabled and marked for deletion")
        << QStringList{"ZeltoHelperService"}
        << QStringList{"ZeltoHelperService|Zelto Helper Service|2|3|marked"};
    // Spooler is asked for second but listed first because the map is keyed by name, and "S" sorts
    // before "Z".
    QTest::newRow("listed names only")
        << QStringList{"ZeltoHelperService", "Spooler"}
        << QStringList{"Spooler|Print Spooler|0|2|not marked",
                       "ZeltoHelperService|Zelto Helper Service|2|3|marked"};
    QTest::newRow("name that does not exist") << QStringList{"NoSuchService"} << QStringList();
    // Both case variants miss the stored name, so matching is exact.
    QTest::newRow("names compare case-sensitively")
        << QStringList{"zeltohelperservice", "ZELTOHELPERSERVICE"} << QStringList();
    // "Boot" and "Continue Pending" have no codes of their own and fall back to 3 and 5.
    QTest::newRow("boot start mode") << QStringList{"BootDriver"}
                                     << QStringList{"BootDriver|Boot Driver|3|5|not marked"};
    // The null display name becomes empty, and the number 2 and the boolean get the fallback
    // codes, not 2.
    QTest::newRow("properties that are not texts") << QStringList{"Odd"}
                                                   << QStringList{"Odd||3|5|not marked"};
    // Display name, mode and state all come from the second "Twice" row, so none of the first
    // row's values survive.
    QTest::newRow("later instance replaces earlier") << QStringList{"Twice"}
                                                     << QStringList{"Twice|Second|2|3|not marked"};
    QTest::newRow("empty list") << QStringList() << QStringList();
}

void TestServiceCheck::queryServices()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    TestMachine machine;
    setServices(machine, fixtureServices());
    // Only the helper service gets DeleteFlag, so every other service must come back not marked.
    QVERIFY(machineStore()->SetInt(ServicesKey + L"ZeltoHelperService", L"DeleteFlag", 1));

    CServiceCheck check;
    QVERIFY(check.ConnectDefault());
    QCOMPARE(describe(check.queryServices(toNames(names))), expected);
    check.Disconnect();
}

// Codes by text: start modes Auto 0, Manual 1, Disabled 2, and Boot, System or anything else 3;
// states Start Pending 0, Stop Pending 1, Running 2, Stopped 3, Paused 4, anything else 5.
// Matching is exact, so other case, a trailing space or empty text get the fallback.
void TestServiceCheck::startModeAndState_data()
{
    QTest::addColumn<QString>("startModeText");
    QTest::addColumn<QString>("stateText");
    QTest::addColumn<int>("startMode");
    QTest::addColumn<int>("state");

    QTest::newRow("Auto, Running") << "Auto" << "Running" << 0 << 2;
    QTest::newRow("Manual, Stopped") << "Manual" << "Stopped" << 1 << 3;
    QTest::newRow("Disabled, Paused") << "Disabled" << "Paused" << 2 << 4;
    QTest::newRow("Boot, Start Pending") << "Boot" << "Start Pending" << 3 << 0;
    QTest::newRow("System, Stop Pending") << "System" << "Stop Pending" << 3 << 1;
    QTest::newRow("other case") << "auto" << "running" << 3 << 5;
    QTest::newRow("trailing space") << "Disabled " << "Continue Pending" << 3 << 5;
    QTest::newRow("empty") << "" << "" << 3 << 5;
}

void TestServiceCheck::startModeAndState()
{
    QFETCH(QString, startModeText);
    QFETCH(QString, stateText);
    QFETCH(int, startMode);
    QFETCH(int, state);
    TestMachine machine;
    setServices(machine, {service("Probe", "Probe", startModeText, stateText)});

    CServiceCheck check;
    QVERIFY(check.ConnectDefault());
    const CServiceCheck::ServiceMap services = check.queryServices({L"Probe"});
    // Exactly one entry is expected, so each row checks a single mapping with no other services
    // around it.
    QCOMPARE(int(services.size()), 1);
    QCOMPARE(services.at(L"Probe").startMode, startMode);
    QCOMPARE(services.at(L"Probe").state, state);
}

// Only an integer DeleteFlag of exactly 1 marks a service; a missing key, a key without the value,
// 0, 2 and the text "1" all read as not marked.
void TestServiceCheck::deleteFlag_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("marked");

    QTest::newRow("no registry key") << "no key" << false;
    QTest::newRow("key without DeleteFlag") << "key only" << false;
    QTest::newRow("DeleteFlag 0") << "0" << false;
    QTest::newRow("DeleteFlag 1") << "1" << true;
    QTest::newRow("DeleteFlag 2") << "2" << false;
    QTest::newRow("DeleteFlag as text") << "text 1" << false;
}

void TestServiceCheck::deleteFlag()
{
    QFETCH(QString, stored);
    QFETCH(bool, marked);
    TestMachine machine;
    setServices(machine, fixtureServices());
    const std::wstring key = ServicesKey + L"ZeltoHelperService";
    const Preference::PreferencePtr store = machineStore();
    // "key only" creates the key through an unrelated value, so the key exists without DeleteFlag;
    // "no key" writes nothing at all.
    if (stored == QLatin1String("key only"))
        QVERIFY(store->SetString(key, L"DisplayName", L"Zelto Helper Service"));
    else if (stored == QLatin1String("text 1"))
        QVERIFY(store->SetString(key, L"DeleteFlag", L"1"));
    else if (stored != QLatin1String("no key"))
        QVERIFY(store->SetInt(key, L"DeleteFlag", stored.toInt()));

    CServiceCheck check;
    QVERIFY(check.ConnectDefault());
    const CServiceCheck::ServiceMap services = check.queryServices({L"ZeltoHelperService"});
    QCOMPARE(int(services.size()), 1);
    QCOMPARE(services.at(L"ZeltoHelperService").markedForDeletion, marked);
}

// Every way of lacking a working connection, including a WMI error injected at connect, query or
// enumeration, must yield an empty map rather than part of the results.
void TestServiceCheck::failuresGiveEmptyMap_data()
{
    QTest::addColumn<QString>("failure");

    QTest::newRow("never connected") << "never connected";
    QTest::newRow("disconnected") << "disconnected";
    QTest::newRow("connect fails") << "connect";
    QTest::newRow("query fails") << "query";
    QTest::newRow("enumeration fails") << "next";
}

void TestServiceCheck::failuresGiveEmptyMap()
{
    QFETCH(QString, failure);
    TestMachine machine;
    setServices(machine, fixtureServices());
    QVERIFY(machineStore()->SetInt(ServicesKey + L"ZeltoHelperService", L"DeleteFlag", 1));
    // The row's tag is also the key in the wmiFaults fact and names the WMI step that returns this
    // code.
    if (failure == QLatin1String("connect") || failure == QLatin1String("query")
        || failure == QLatin1String("next")) {
        QJsonObject faults;
        faults.insert(failure, QStringLiteral("0x80041015"));
        QJsonObject facts;
        facts.insert(QStringLiteral("wmiFaults"), faults);
        machine.setFacts(facts);
    }

    CServiceCheck check;
    // ConnectDefault fails only when the fault is at connect; the query and next faults strike
    // later, during queryServices.
    if (failure != QLatin1String("never connected"))
        QCOMPARE(check.ConnectDefault(), failure != QLatin1String("connect"));
    if (failure == QLatin1String("disconnected"))
        check.Disconnect();

    // Both requested services exist and one is marked, so any entry here would mean a failure went
    // unnoticed.
    QVERIFY(check.queryServices({L"ZeltoHelperService", L"Spooler"}).empty());
    // Called in every row, including ones that never connected or were already disconnected; its
    // result isn't checked.
    check.Disconnect();
}

// A core application is enough here because no widgets are made.
QTEST_GUILESS_MAIN(TestServiceCheck)
#include "tst_servicecheck.moc"
