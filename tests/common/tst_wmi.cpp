/*
 * Tests CWmiConnection and the COM and WMI calls beneath it: apartment entry and exit, connecting
 * and disconnecting, namespaces, WQL queries, enumerator batching and injected faults. Helpers
 * probe whether the current thread is in a COM apartment by trying to create a locator, run each
 * apartment experiment on a thread of its own, and flatten a query result into a list of property
 * texts. Most tests set up a TestMachine, some with JSON facts listing services, hotfixes or
 * faults, then connect, query and compare the described values.
 */
#include "common/wmiconnection.h"
#include "platform/comptr.h"
#include "platform/comstring.h"
#include "platform/comvariant.h"
#include "tests/support/testmachine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <thread>

namespace {

// The calling thread's apartment for one scope.
class ApartmentScope
{
public:
    // CoInitialize enters a single-threaded apartment for the lifetime of the scope.
    ApartmentScope() { m_result = CoInitialize(nullptr); }
    ~ApartmentScope()
    {
        // Only a successful call, S_FALSE included, is balanced with CoUninitialize; a failed call
        // added no count to undo.
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

// Runs the function on a thread of its own, which starts outside COM.
template <typename Function>
void onNewThread(Function function)
{
    // Joining at once keeps the thread's lifetime inside the call, so a function that captures the
    // caller's locals by reference never outlives them.
    std::thread thread(function);
    thread.join();
}

// Whether the calling thread is in a COM apartment: only then can it create objects.
bool inCom()
{
    // Only CO_E_NOTINITIALIZED counts as outside COM; any other failure to create the locator
    // still means the thread is in an apartment. A created locator is released when the pointer
    // leaves scope.
    Platform::ComPtr<IWbemLocator> locator;
    const HRESULT result = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IWbemLocator, locator.putVoid());
    return result != CO_E_NOTINITIALIZED;
}

// A property value as text: texts as they are, numbers in decimal, "(null)" for VT_NULL.
QString describe(const Platform::ComVariant &value)
{
    // Types other than text, null, 32-bit integers and booleans print as their variant type
    // number, so an unexpected type shows up as a mismatch rather than passing.
    switch (value.type()) {
    case VT_BSTR:
        return value.text();
    case VT_NULL:
        return QStringLiteral("(null)");
    case VT_I4:
        return QString::number(value.get().lVal);
    case VT_BOOL:
        return value.get().boolVal ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QStringLiteral("(type %1)").arg(value.type());
    }
}

// result holds E_FAIL until runQuery stores the ExecQuery outcome.
struct QueryResult
{
    HRESULT result = E_FAIL;
    QStringList values;
};

// Runs a query and describes one property of every instance, in order.
QueryResult runQuery(IWbemServices *services, const QString &query, const QString &property,
                     const QString &language = QStringLiteral("WQL"))
{
    QueryResult outcome;
    Platform::ComPtr<IEnumWbemClassObject> enumerator;
    // The forward-only flag lets the enumerator drop objects once it has handed them out; the
    // language and query go in as COM strings.
    outcome.result = services->ExecQuery(Platform::ComString(language).get(),
                                         Platform::ComString(query).get(),
                                         WBEM_FLAG_FORWARD_ONLY, nullptr, enumerator.put());
    if (FAILED(outcome.result))
        return outcome;
    for (;;) {
        Platform::ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        // Pulls one object per call with no timeout; a failed call or an empty batch ends the
        // walk.
        if (FAILED(enumerator->Next(WBEM_INFINITE, 1, object.put(), &returned)) || returned == 0)
            break;
        Platform::ComVariant value;
        const std::u16string name = property.toStdU16String();
        // A property the object lacks is recorded as "(not found)", so the list keeps one entry
        // per instance, in enumeration order.
        if (FAILED(object->Get(name.c_str(), 0, value.put(), nullptr, nullptr)))
            outcome.values.append(QStringLiteral("(not found)"));
        else
            outcome.values.append(describe(value));
    }
    return outcome;
}

// Builds a JSON object from name and value pairs; a repeated name keeps the later value, since
// QJsonObject::insert replaces.
QJsonObject row(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject object;
    for (const auto &value : values)
        object.insert(value.first, value.second);
    return object;
}

QJsonObject fixtureFacts()
{
    // Of the three services only Alpha has a process id, and gamma is lower case with no display
    // name; the query rows rely on this for their case and null checks.
    const QJsonArray services{
        row({{"Name", "Alpha"}, {"DisplayName", "Alpha Service"}, {"StartMode", "Auto"},
             {"State", "Running"}, {"ProcessId", 412}}),
        row({{"Name", "Beta"}, {"DisplayName", "Beta Service"}, {"StartMode", "Disabled"},
             {"State", "Stopped"}}),
        row({{"Name", "gamma"}, {"StartMode", "Manual"}, {"State", "Stopped"}}),
    };
    // The two hotfix rows serve as Win32_QuickFixEngineering instances.
    const QJsonArray hotfixes{
        row({{"HotFixID", "KB3033929"}, {"Caption", "http://support.microsoft.com/"}}),
        row({{"HotFixID", "KB2670838"}, {"Caption", "http://support.microsoft.com/?kbid=2670838"}}),
    };
    return row({{"services", services}, {"hotfixes", hotfixes}});
}

} // namespace

// Slots ending in _data feed rows to the slot of the same name; each query test builds its machine
// before connecting.
class TestWmi : public QObject
{
    Q_OBJECT

private slots:
    void connects_data();
    void connects();
    void laterConnectionsAcceptSecurityAlreadySet();
    void close_data();
    void close();
    void failedConnectLeavesOtherApartmentAlone();
    void apartmentRules();
    void namespaces_data();
    void namespaces();
    void queries_data();
    void queries();
    void enumeratorHandsOutInBatches();
    void injectedFaults_data();
    void injectedFaults();
};

void TestWmi::connects_data()
{
    QTest::addColumn<bool>("useCoInitializeEx");
    QTest::addColumn<DWORD>("model");

    QTest::newRow("ConnectDefault") << false << COINIT_APARTMENTTHREADED;
    QTest::newRow("ConnectEx apartment-threaded") << true << COINIT_APARTMENTTHREADED;
    QTest::newRow("ConnectEx multithreaded") << true << COINIT_MULTITHREADED;
}

void TestWmi::connects()
{
    QFETCH(bool, useCoInitializeEx);
    QFETCH(DWORD, model);
    TestMachine machine;
    // The main thread has to start outside COM, so an apartment left over from an earlier slot
    // fails here.
    QVERIFY(!inCom());

    CWmiConnection connection(false);
    QVERIFY(!connection.locator());
    QVERIFY(!connection.services());
    // The connection enters the apartment itself, through either connect method.
    QVERIFY(useCoInitializeEx ? connection.ConnectEx(model) : connection.ConnectDefault());
    QVERIFY(connection.locator());
    QVERIFY(connection.services());

    // The default machine answers with the services of an ordinary Windows 10 PC.
    const QueryResult services = runQuery(connection.services(),
                                          QStringLiteral("select Name from Win32_Service"),
                                          QStringLiteral("Name"));
    QCOMPARE(services.result, WBEM_S_NO_ERROR);
    QVERIFY(services.values.contains(QStringLiteral("Winmgmt")));

    QVERIFY(connection.Disconnect());
    QVERIFY(!connection.locator());
    QVERIFY(!connection.services());
    // Disconnect clears both pointers and leaves the apartment that the connect entered.
    QVERIFY(!inCom());
}

void TestWmi::laterConnectionsAcceptSecurityAlreadySet()
{
    TestMachine machine;
    CWmiConnection first(false);
    QVERIFY(first.ConnectDefault());
    CWmiConnection second(false);
    QVERIFY(second.ConnectDefault());

    // After the first connection has set process security, a further call returns RPC_E_TOO_LATE;
    // the second connect must still succeed and its services must answer a query.
    QCOMPARE(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                  RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
             RPC_E_TOO_LATE);
    QCOMPARE(runQuery(second.services(), QStringLiteral("select Name from Win32_Service"),
                      QStringLiteral("Name"))
                 .result,
             WBEM_S_NO_ERROR);

    second.Disconnect();
    QVERIFY(inCom()); // the first connection still holds its apartment
    first.Disconnect();
    QVERIFY(!inCom());
}

void TestWmi::close_data()
{
    QTest::addColumn<bool>("closeDisconnects");
    QTest::newRow("constructed with false") << false;
    QTest::newRow("constructed with true") << true;
}

void TestWmi::close()
{
    QFETCH(bool, closeDisconnects);
    TestMachine machine;

    // Close returns the constructor's flag and disconnects only when that flag is true. Otherwise
    // the connection stays usable and has to be disconnected by hand to leave the apartment.
    CWmiConnection connection(closeDisconnects);
    QVERIFY(connection.ConnectDefault());
    QCOMPARE(connection.Close(), closeDisconnects);

    if (closeDisconnects) {
        QVERIFY(!connection.services());
        QVERIFY(!connection.locator());
        QVERIFY(!inCom());
    } else {
        QVERIFY(connection.services());
        QVERIFY(connection.locator());
        QVERIFY(inCom());
        QCOMPARE(runQuery(connection.services(), QStringLiteral("select Name from Win32_Service"),
                          QStringLiteral("Name"))
                     .result,
                 WBEM_S_NO_ERROR);
        connection.Disconnect();
        QVERIFY(!inCom());
    }
}

void TestWmi::failedConnectLeavesOtherApartmentAlone()
{
    TestMachine machine;
    // Each result starts at the opposite of its expected value, so a step that never ran fails its
    // check.
    HRESULT entered = E_FAIL;
    bool connected = true;
    bool locatorSet = true;
    bool inComAfterDisconnect = false;
    bool inComAtEnd = true;

    onNewThread([&] {
        entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            CWmiConnection connection(false);
            connected = connection.ConnectDefault(); // the thread is multithreaded already
            locatorSet = connection.locator() != nullptr;
            connection.Disconnect();
            inComAfterDisconnect = inCom();
        }
        CoUninitialize();
        inComAtEnd = inCom();
    });

    QCOMPARE(entered, S_OK);
    QVERIFY(!connected);
    QVERIFY(!locatorSet);
    QVERIFY(inComAfterDisconnect);
    QVERIFY(!inComAtEnd);
}

void TestWmi::apartmentRules()
{
    // Every field starts at a value its check rejects, so a step the thread skips shows up as a
    // failure.
    struct Results
    {
        HRESULT securityOutside = S_OK, createOutside = S_OK, badFlags = S_OK;
        HRESULT first = E_FAIL, again = E_FAIL, plain = E_FAIL, otherModel = S_OK;
        bool inComBeforeLastLeave = false, inComAfterLastLeave = true;
        HRESULT otherModelAfterLeaving = E_FAIL;
        HRESULT unknownClass = S_OK, wrongContext = S_OK, wrongInterface = S_OK;
        HRESULT blanketOnInProcessObject = S_OK;
        HRESULT otherThreadModel = E_FAIL;
    } results;

    onNewThread([&results] {
        void *object = nullptr;
        // Before any CoInitialize, both security setup and object creation report
        // CO_E_NOTINITIALIZED; an unknown flag is then rejected with E_INVALIDARG.
        results.securityOutside =
            CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
        results.createOutside = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IWbemLocator, &object);
        results.badFlags = CoInitializeEx(nullptr, 0x100);

        // The first entry returns S_OK and a repeat of the same model returns S_FALSE, and both
        // are counted. Asking for the other model returns RPC_E_CHANGED_MODE and adds no count, so
        // three CoUninitialize calls balance the three successes.
        results.first = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        results.again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        results.plain = CoInitialize(nullptr);
        results.otherModel = CoInitializeEx(nullptr, COINIT_MULTITHREADED); // not counted

        // Another thread chooses its own model.
        onNewThread([&results] {
            // S_OK here, while the outer thread holds a single-threaded apartment, shows that the
            // model belongs to each thread; the nested thread leaves again before it ends.
            results.otherThreadModel = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            CoUninitialize();
        });

        // After two of the three leaves the thread is still in COM; the third takes it out.
        CoUninitialize();
        CoUninitialize();
        results.inComBeforeLastLeave = inCom();
        CoUninitialize();
        results.inComAfterLastLeave = inCom();
        CoUninitialize(); // one too many: nothing happens

        // Once fully out, the thread may choose the other model.
        results.otherModelAfterLeaving = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const CLSID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
        // An unknown class and a class asked for out of process both report REGDB_E_CLASSNOTREG; a
        // known class asked for an interface it lacks reports E_NOINTERFACE.
        results.unknownClass = CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object);
        results.wrongContext = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_LOCAL_SERVER,
                                                IID_IWbemLocator, &object);
        results.wrongInterface = CoCreateInstance(CLSID_WbemLocator, nullptr,
                                                  CLSCTX_INPROC_SERVER, IID_IWbemServices, &object);
        Platform::ComPtr<IWbemLocator> locator;
        // Setting a proxy blanket on the in-process locator is refused with E_NOINTERFACE.
        if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWbemLocator, locator.putVoid())))
            results.blanketOnInProcessObject =
                CoSetProxyBlanket(locator.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                  RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                  EOAC_NONE);
        // Releases the locator while the apartment is still open, before the last CoUninitialize.
        locator.reset();
        CoUninitialize();
    });

    QCOMPARE(results.securityOutside, CO_E_NOTINITIALIZED);
    QCOMPARE(results.createOutside, CO_E_NOTINITIALIZED);
    QCOMPARE(results.badFlags, E_INVALIDARG);
    QCOMPARE(results.first, S_OK);
    QCOMPARE(results.again, S_FALSE);
    QCOMPARE(results.plain, S_FALSE);
    QCOMPARE(results.otherModel, RPC_E_CHANGED_MODE);
    QCOMPARE(results.otherThreadModel, S_OK);
    QVERIFY(results.inComBeforeLastLeave);
    QVERIFY(!results.inComAfterLastLeave);
    QCOMPARE(results.otherModelAfterLeaving, S_OK);
    QCOMPARE(results.unknownClass, REGDB_E_CLASSNOTREG);
    QCOMPARE(results.wrongContext, REGDB_E_CLASSNOTREG);
    QCOMPARE(results.wrongInterface, E_NOINTERFACE);
    QCOMPARE(results.blanketOnInProcessObject, E_NOINTERFACE);
}

// Namespace names match without regard to case, with a local machine prefix and with forward
// slashes, while root itself, root\default and an empty name fail.
void TestWmi::namespaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<HRESULT>("expected");

    QTest::newRow("root\\CIMV2") << QStringLiteral("root\\CIMV2") << WBEM_S_NO_ERROR;
    QTest::newRow("other case") << QStringLiteral("ROOT\\cimv2") << WBEM_S_NO_ERROR;
    QTest::newRow("local machine prefix") << QStringLiteral("\\\\.\\root\\cimv2") << WBEM_S_NO_ERROR;
    QTest::newRow("forward slash") << QStringLiteral("root/cimv2") << WBEM_S_NO_ERROR;
    QTest::newRow("root\\default") << QStringLiteral("root\\default") << WBEM_E_INVALID_NAMESPACE;
    QTest::newRow("root") << QStringLiteral("root") << WBEM_E_INVALID_NAMESPACE;
    QTest::newRow("empty") << QString() << WBEM_E_INVALID_NAMESPACE;
}

void TestWmi::namespaces()
{
    QFETCH(QString, name);
    QFETCH(HRESULT, expected);
    TestMachine machine;

    // Uses its own apartment and a raw locator rather than CWmiConnection, so ConnectServer is
    // called directly.
    const ApartmentScope apartment;
    QCOMPARE(apartment.result(), S_OK);
    Platform::ComPtr<IWbemLocator> locator;
    QCOMPARE(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              locator.putVoid()),
             S_OK);
    Platform::ComPtr<IWbemServices> services;
    QCOMPARE(locator->ConnectServer(Platform::ComString(name).get(), nullptr, nullptr, nullptr,
                                    WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr,
                                    services.put()),
             expected);
    // A services pointer comes back exactly when the connect succeeds.
    QCOMPARE(bool(services), SUCCEEDED(expected));
}

// Rows run against the fixture facts, and values lists the described property of each matching
// service in fixture order. "(null)" marks a property the instance lacks or the query did not
// select, and "(not found)" marks a name the class does not have. An error leaves the list empty.
void TestWmi::queries_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("property");
    QTest::addColumn<HRESULT>("expected");
    QTest::addColumn<QStringList>("values");

    const QString wql = QStringLiteral("WQL");
    const QStringList names{"Alpha", "Beta", "gamma"};
    const QStringList nulls{"(null)", "(null)", "(null)"};

    QTest::newRow("one property") << wql << "select Name from Win32_Service" << "Name"
                                  << WBEM_S_NO_ERROR << names;
    QTest::newRow("several properties")
        << wql << "select Name, DisplayName, StartMode, State from Win32_Service" << "DisplayName"
        << WBEM_S_NO_ERROR << QStringList{"Alpha Service", "Beta Service", "(null)"};
    QTest::newRow("number property") << wql << "select * from Win32_Service" << "ProcessId"
                                     << WBEM_S_NO_ERROR << QStringList{"412", "(null)", "(null)"};
    // Properties left out of the select list still exist on each instance but hold VT_NULL.
    QTest::newRow("property not selected") << wql << "select Name from Win32_Service" << "State"
                                           << WBEM_S_NO_ERROR << nulls;
    QTest::newRow("property names without regard to case")
        << wql << "select NAME from Win32_Service" << "name" << WBEM_S_NO_ERROR << names;
    QTest::newRow("class property the class lacks")
        << wql << "select Name from Win32_Service" << "HotFixID" << WBEM_S_NO_ERROR
        << QStringList{"(not found)", "(not found)", "(not found)"};
    QTest::newRow("keywords in any case") << wql << "SELECT Name FROM win32_service" << "Name"
                                          << WBEM_S_NO_ERROR << names;
    // Text comparisons in where ignore case, so 'beta' matches Beta; double-quoted text is
    // accepted too.
    QTest::newRow("where, text without regard to case")
        << wql << "select Name from Win32_Service where Name = 'beta'" << "Name"
        << WBEM_S_NO_ERROR << QStringList{"Beta"};
    QTest::newRow("where, double quotes")
        << wql << "select Name from Win32_Service where StartMode=\"Manual\"" << "Name"
        << WBEM_S_NO_ERROR << QStringList{"gamma"};
    QTest::newRow("where, no match")
        << wql << "select Name from Win32_Service where Name = 'Delta'" << "Name"
        << WBEM_S_NO_ERROR << QStringList();
    QTest::newRow("hotfixes") << wql << "select Caption, HotFixID from Win32_QuickFixEngineering"
                              << "HotFixID" << WBEM_S_NO_ERROR
                              << QStringList{"KB3033929", "KB2670838"};
    // Grammar the parser rejects, extra clauses such as order by included, returns
    // WBEM_E_INVALID_QUERY before any instance is produced.
    QTest::newRow("no property list") << wql << "select from Win32_Service" << "Name"
                                      << WBEM_E_INVALID_QUERY << QStringList();
    QTest::newRow("no from") << wql << "select Name Win32_Service" << "Name"
                             << WBEM_E_INVALID_QUERY << QStringList();
    QTest::newRow("dangling comma") << wql << "select Name, from Win32_Service" << "Name"
                                    << WBEM_E_INVALID_QUERY << QStringList();
    QTest::newRow("trailing words") << wql << "select Name from Win32_Service order by Name"
                                    << "Name" << WBEM_E_INVALID_QUERY << QStringList();
    QTest::newRow("unterminated text")
        << wql << "select Name from Win32_Service where Name = 'Alpha" << "Name"
        << WBEM_E_INVALID_QUERY << QStringList();
    QTest::newRow("not a query") << wql << "delete Win32_Service" << "Name"
                                 << WBEM_E_INVALID_QUERY << QStringList();
    QTest::newRow("empty") << wql << "" << "Name" << WBEM_E_INVALID_QUERY << QStringList();
    // An unknown property fails the whole query, while an unknown class reports
    // WBEM_E_INVALID_CLASS and a language other than WQL reports WBEM_E_INVALID_QUERY_TYPE.
    QTest::newRow("unknown property") << wql << "select Colour from Win32_Service" << "Name"
                                      << WBEM_E_INVALID_QUERY << QStringList();
    QTest::newRow("unknown property in where")
        << wql << "select Name from Win32_Service where Colour = 'red'" << "Name"
        << WBEM_E_INVALID_QUERY << QStringList();
    QTest::newRow("unknown class") << wql << "select Name from Win32_Process" << "Name"
                                   << WBEM_E_INVALID_CLASS << QStringList();
    QTest::newRow("not WQL") << "SQL" << "select Name from Win32_Service" << "Name"
                             << WBEM_E_INVALID_QUERY_TYPE << QStringList();
}

void TestWmi::queries()
{
    QFETCH(QString, language);
    QFETCH(QString, query);
    QFETCH(QString, property);
    QFETCH(HRESULT, expected);
    QFETCH(QStringList, values);
    TestMachine machine;
    // The facts replace the machine's default services with the fixture's three, so the expected
    // names are known exactly.
    machine.setFacts(fixtureFacts());

    CWmiConnection connection(false);
    QVERIFY(connection.ConnectDefault());
    const QueryResult result = runQuery(connection.services(), query, property, language);
    QCOMPARE(result.result, expected);
    QCOMPARE(result.values, values);
}

// Asks for two objects per Next call over three services. The first batch is full and returns
// WBEM_S_NO_ERROR, the second holds one object and returns WBEM_S_FALSE, and the third holds none.
void TestWmi::enumeratorHandsOutInBatches()
{
    TestMachine machine;
    machine.setFacts(fixtureFacts());
    CWmiConnection connection(false);
    QVERIFY(connection.ConnectDefault());

    Platform::ComPtr<IEnumWbemClassObject> enumerator;
    QCOMPARE(connection.services()->ExecQuery(
                 Platform::ComString(QStringLiteral("WQL")).get(),
                 Platform::ComString(QStringLiteral("select Name from Win32_Service")).get(),
                 WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, enumerator.put()),
             WBEM_S_NO_ERROR);

    // Next hands out raw pointers that each carry a reference, so the test releases them itself.
    IWbemClassObject *objects[2] = {};
    ULONG returned = 0;
    QCOMPARE(enumerator->Next(WBEM_INFINITE, 2, objects, &returned), WBEM_S_NO_ERROR);
    QCOMPARE(returned, ULONG(2));
    Platform::ComVariant className;
    CIMTYPE type = CIM_EMPTY;
    QCOMPARE(objects[0]->Get(u"__CLASS", 0, className.put(), &type, nullptr), WBEM_S_NO_ERROR);
    QCOMPARE(className.text(), QStringLiteral("Win32_Service"));
    // Get accepts a null value pointer to ask for the type alone, and reports WBEM_E_NOT_FOUND for
    // an unknown name.
    QCOMPARE(objects[1]->Get(u"StartMode", 0, nullptr, &type, nullptr), WBEM_S_NO_ERROR);
    QCOMPARE(type, CIM_STRING);
    QCOMPARE(objects[1]->Get(u"Colour", 0, nullptr, nullptr, nullptr), WBEM_E_NOT_FOUND);
    objects[0]->Release();
    objects[1]->Release();

    QCOMPARE(enumerator->Next(WBEM_INFINITE, 2, objects, &returned), WBEM_S_FALSE);
    QCOMPARE(returned, ULONG(1));
    objects[0]->Release();
    QCOMPARE(enumerator->Next(WBEM_INFINITE, 2, objects, &returned), WBEM_S_FALSE);
    QCOMPARE(returned, ULONG(0));
}

// A fault can be given as a number, as hex text, or as the signed form of the same 32-bit code.
void TestWmi::injectedFaults_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QJsonValue>("fault");
    QTest::addColumn<HRESULT>("expected");

    QTest::newRow("connect, number") << "connect" << QJsonValue(double(0x80041015u))
                                     << WBEM_E_TRANSPORT_FAILURE;
    QTest::newRow("connect, text") << "connect" << QJsonValue("0x80041003")
                                   << WBEM_E_ACCESS_DENIED;
    QTest::newRow("query, negative number") << "query" << QJsonValue(-2147217407)
                                            << WBEM_E_FAILED;
    QTest::newRow("next") << "next" << QJsonValue("0x80041015") << WBEM_E_TRANSPORT_FAILURE;
}

void TestWmi::injectedFaults()
{
    QFETCH(QString, call);
    QFETCH(QJsonValue, fault);
    QFETCH(HRESULT, expected);
    TestMachine machine;
    // The facts hold only the fault table, keyed by the call to fail: connect, query or next.
    machine.setFacts(row({{"wmiFaults", row({{call, fault}})}}));

    CWmiConnection connection(false);
    const bool connected = connection.ConnectDefault();
    if (call == QLatin1String("connect")) {
        QVERIFY(!connected);
        QVERIFY(connection.locator()); // a failed connect may leave the locator set
        QVERIFY(!connection.services());
        Platform::ComPtr<IWbemServices> services;
        // The fault stays in force, so a direct ConnectServer on the locator left behind reports
        // the same code.
        QCOMPARE(connection.locator()->ConnectServer(
                     Platform::ComString(QStringLiteral("root\\CIMV2")).get(), nullptr, nullptr,
                     nullptr, 0, nullptr, nullptr, services.put()),
                 expected);
        connection.Disconnect();
        QVERIFY(!inCom());
        return;
    }

    QVERIFY(connected);
    Platform::ComPtr<IEnumWbemClassObject> enumerator;
    const HRESULT queried = connection.services()->ExecQuery(
        Platform::ComString(QStringLiteral("WQL")).get(),
        Platform::ComString(QStringLiteral("select Name from Win32_Service")).get(),
        WBEM_FLAG_FORWARD_ONLY, nullptr, enumerator.put());
    if (call == QLatin1String("query")) {
        QCOMPARE(queried, expected);
        // A failed query leaves no enumerator.
        QVERIFY(!enumerator);
        return;
    }

    QCOMPARE(queried, WBEM_S_NO_ERROR);
    Platform::ComPtr<IWbemClassObject> object;
    // returned starts at 7, so the check shows that a failed Next sets it to zero and hands out no
    // object.
    ULONG returned = 7;
    QCOMPARE(enumerator->Next(WBEM_INFINITE, 1, object.put(), &returned), expected);
    QCOMPARE(returned, ULONG(0));
    QVERIFY(!object);
}

QTEST_GUILESS_MAIN(TestWmi)
#include "tst_wmi.moc"
