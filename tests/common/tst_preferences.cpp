#include "common/preferences.h"

#include "platform/winreg.h"
#include "tests/support/testmachine.h"

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>
#include <boost/weak_ptr.hpp>

#include <QJsonObject>
#include <QtTest>

#include <map>
#include <memory>
#include <thread>

using namespace Preference;

namespace {

QString q(const std::wstring &text)
{
    return QString::fromStdWString(text);
}

QStringList q(const std::vector<std::wstring> &names)
{
    QStringList list;
    for (const std::wstring &name : names)
        list << q(name);
    return list;
}

std::wstring w(const QString &text)
{
    return text.toStdWString();
}

std::u16string u16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

// Reads a value straight from the registry, past the store under test.
bool queryRaw(HKEY root, const QString &path, const QString &name, DWORD &type, QByteArray &data)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, u16(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, u16(name).c_str(), nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        data.resize(int(size));
        result = RegQueryValueExW(key, u16(name).c_str(), nullptr, nullptr,
                                  reinterpret_cast<LPBYTE>(data.data()), &size);
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool keyExists(HKEY root, const QString &path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, u16(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A store that keeps text values in memory, for the interface's own default operations
// and for the selector. Its lock can be refused, and it counts Lock, Unlock and Load.
class MemoryStore : public PreferenceBase, public detail::IPreference
{
public:
    bool Lock(int parameter) override
    {
        ++locks;
        lastLockParameter = parameter;
        return lockGranted;
    }
    void Unlock() override { ++unlocks; }
    int DefaultLockParameter() const override { return 7; }
    bool Load() override
    {
        ++loads;
        return true;
    }
    bool Save() override { return true; }

    bool SetString(const std::wstring &key, const std::wstring &name,
                   const std::wstring &value) override
    {
        values[key][name] = value;
        return true;
    }
    bool GetString(const std::wstring &key, const std::wstring &name, std::wstring &value,
                   const std::wstring &defaultValue) override
    {
        const auto k = values.find(key);
        if (k == values.end() || !k->second.count(name)) {
            value = defaultValue;
            return false;
        }
        value = k->second.at(name);
        return true;
    }
    bool DeleteValue(const std::wstring &key, const std::wstring &name) override
    {
        const auto k = values.find(key);
        if (k != values.end())
            k->second.erase(name);
        return true;
    }
    bool DeleteKeyTree(const std::wstring &key) override
    {
        for (auto k = values.begin(); k != values.end();) {
            if (k->first == key || k->first.rfind(key + L"/", 0) == 0)
                k = values.erase(k);
            else
                ++k;
        }
        return true;
    }
    void GetSubKeys(const std::wstring &key, std::vector<std::wstring> &names) override
    {
        names.clear();
        const std::wstring prefix = key + L"/";
        for (const auto &k : values) {
            if (k.first.rfind(prefix, 0) != 0)
                continue;
            const std::size_t end = k.first.find(L'/', prefix.size());
            const std::wstring child = k.first.substr(prefix.size(), end - prefix.size());
            if (names.empty() || names.back() != child)
                names.push_back(child);
        }
    }
    void GetValueNames(const std::wstring &key, std::vector<std::wstring> &names) override
    {
        names.clear();
        const auto k = values.find(key);
        if (k == values.end())
            return;
        for (const auto &value : k->second)
            names.push_back(value.first);
    }

    std::map<std::wstring, std::map<std::wstring, std::wstring>> values;
    bool lockGranted = true;
    int locks = 0;
    int unlocks = 0;
    int loads = 0;
    int lastLockParameter = -1;
};

const std::wstring TestKey = L"Software/Corrimand Tests/Preferences";
const QString TestKeyNative = QStringLiteral("Software\\Corrimand Tests\\Preferences");

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyBeforeInstall();
    void defaultScopes_data();
    void defaultScopes();
    void createPreferenceMakesFreshStores();
    void oneStorePerThread();
    void threadStoresGoWithTheThread();
    void registerReplacesFactory();
    void reloadAllReloadsExistingStores();
    void createFallsBackToScopeZero();

    void fullPath_data();
    void fullPath();
    void expandString();
    void intRoundTrip_data();
    void intRoundTrip();
    void wrongTypeReadsAsMissing();
    void stringSizes_data();
    void stringSizes();
    void deleteSemantics();
    void listings();
    void findSubKeys_data();
    void findSubKeys();
    void isWritable();
    void isWritableRemovesStaleProbe();
    void isNotWritable();
    void propertiesRoundTrip();
    void savePropertiesKeepsForeignSubKeys();

    void recursiveLock();
    void refusedLock();
    void textIntegers();
    void propertyContainerDirty();

private:
    std::unique_ptr<TestMachine> m_machine;
};

void TestPreferences::init()
{
    m_machine = std::make_unique<TestMachine>();
}

void TestPreferences::cleanup()
{
    ReleasePreferences();
    m_machine.reset();
}

void TestPreferences::emptyBeforeInstall()
{
    for (int scope : {0, 1, 2, 3, 4, 7})
        QVERIFY(!GetPreference(scope));

    // Without a selector the default factories still make stores.
    const PreferenceFactory factory = CreatePreference(1);
    QVERIFY(factory);
    QVERIFY(factory());
    QVERIFY(!CreatePreference(7));

    InstallDefaultPreferences();
    QVERIFY(GetPreference(0));
    ReleasePreferences();
    QVERIFY(!GetPreference(0));
}

void TestPreferences::defaultScopes_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("localMachine");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << false;
    QTest::newRow("3") << 3 << true;
    QTest::newRow("4") << 4 << false;
    QTest::newRow("7 falls back to 0") << 7 << false;
}

void TestPreferences::defaultScopes()
{
    QFETCH(int, scope);
    QFETCH(bool, localMachine);

    InstallDefaultPreferences();
    const PreferencePtr store = GetPreference(scope);
    QVERIFY(store);
    if (scope == 7)
        QCOMPARE(store.get(), GetPreference(0).get());

    QVERIFY(store->SetString(TestKey, L"Scope", L"here"));
    HKEY expected = localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY other = localMachine ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    DWORD type = REG_NONE;
    QByteArray data;
    QVERIFY(queryRaw(expected, TestKeyNative, QStringLiteral("Scope"), type, data));
    QCOMPARE(type, REG_SZ);
    QVERIFY(!keyExists(other, TestKeyNative));
}

void TestPreferences::createPreferenceMakesFreshStores()
{
    InstallDefaultPreferences();
    const PreferenceFactory factory = CreatePreference(3);
    QVERIFY(factory);
    const PreferencePtr first = factory();
    const PreferencePtr second = factory();
    QVERIFY(first && second);
    QVERIFY(first != second);
    QVERIFY(first != GetPreference(3));

    QVERIFY(first->SetString(TestKey, L"Made", L"yes"));
    DWORD type = REG_NONE;
    QByteArray data;
    QVERIFY(queryRaw(HKEY_LOCAL_MACHINE, TestKeyNative, QStringLiteral("Made"), type, data));

    // An unknown scope gets the factory of scope 0.
    const PreferencePtr fallback = CreatePreference(9)();
    QVERIFY(fallback->SetString(TestKey, L"Fallback", L"yes"));
    QVERIFY(queryRaw(HKEY_CURRENT_USER, TestKeyNative, QStringLiteral("Fallback"), type, data));
}

void TestPreferences::oneStorePerThread()
{
    InstallDefaultPreferences();
    const PreferencePtr mine = GetPreference(4);
    QVERIFY(mine);
    QCOMPARE(GetPreference(4).get(), mine.get());

    PreferencePtr theirs;
    PreferencePtr theirsAgain;
    std::thread worker([&] {
        theirs = GetPreference(4);
        theirsAgain = GetPreference(4);
    });
    worker.join();
    QVERIFY(theirs);
    QCOMPARE(theirsAgain.get(), theirs.get());
    QVERIFY(theirs.get() != mine.get());
}

void TestPreferences::threadStoresGoWithTheThread()
{
    InstallDefaultPreferences();
    boost::weak_ptr<detail::IPreference> watched;
    std::thread worker([&] { watched = GetPreference(1); });
    worker.join();
    QVERIFY(watched.expired());
}

void TestPreferences::registerReplacesFactory()
{
    PreferenceSelector selector;
    int firstMade = 0;
    int secondMade = 0;
    selector.Register(5, [&] {
        ++firstMade;
        return PreferencePtr(new MemoryStore);
    });
    const PreferencePtr first = selector.Get(5);
    QVERIFY(first);
    QCOMPARE(selector.Get(5).get(), first.get());
    QCOMPARE(firstMade, 1);

    selector.Register(5, [&] {
        ++secondMade;
        return PreferencePtr(new MemoryStore);
    });
    const PreferencePtr second = selector.Get(5);
    QVERIFY(second);
    QVERIFY(second != first);
    QCOMPARE(selector.Get(5).get(), second.get());
    QCOMPARE(firstMade, 1);
    QCOMPARE(secondMade, 1);

    // Another thread builds its own store with the current factory only.
    PreferencePtr theirs;
    std::thread worker([&] { theirs = selector.Get(5); });
    worker.join();
    QVERIFY(theirs && theirs != second);
    QCOMPARE(firstMade, 1);
    QCOMPARE(secondMade, 2);
}

void TestPreferences::reloadAllReloadsExistingStores()
{
    PreferenceSelector selector;
    selector.Register(1, [] { return PreferencePtr(new MemoryStore); });
    selector.Register(2, [] { return PreferencePtr(new MemoryStore); });
    auto *one = dynamic_cast<MemoryStore *>(selector.Get(1).get());
    auto *two = dynamic_cast<MemoryStore *>(selector.Get(2).get());
    QVERIFY(one && two);
    QCOMPARE(one->loads, 0);

    selector.ReloadAll();
    QCOMPARE(selector.Get(1).get(), one); // same store, reloaded
    QCOMPARE(one->loads, 1);
    QCOMPARE(two->loads, 1);
    selector.Get(2);
    QCOMPARE(one->loads, 1);

    selector.ReloadAll();
    selector.ReloadAll();
    selector.Get(1);
    QCOMPARE(one->loads, 2);
}

void TestPreferences::createFallsBackToScopeZero()
{
    PreferenceSelector selector;
    QVERIFY(!selector.Create(0));
    QVERIFY(!selector.Get(0));
    QVERIFY(!selector.Get(3));

    int made = 0;
    selector.Register(0, [&] {
        ++made;
        return PreferencePtr(new MemoryStore);
    });
    const PreferenceFactory factory = selector.Create(3);
    QVERIFY(factory);
    factory();
    QCOMPARE(made, 1);
    QCOMPARE(selector.Get(3).get(), selector.Get(0).get());
}

void TestPreferences::fullPath_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("registryPath");
    QTest::newRow("base path, slashes") << "X" << "Software/A/B" << "X\\Software\\A\\B";
    QTest::newRow("no base path") << "" << "Software/A/B" << "Software\\A\\B";
    QTest::newRow("backslashes") << "" << "Software\\A\\B" << "Software\\A\\B";
    QTest::newRow("mixed") << "X/Y" << "Software\\A/B" << "X\\Y\\Software\\A\\B";
}

void TestPreferences::fullPath()
{
    QFETCH(QString, basePath);
    QFETCH(QString, key);
    QFETCH(QString, registryPath);

    Win32RegStore store(HKEY_CURRENT_USER, w(basePath), 0);
    QVERIFY(store.SetString(w(key), L"Where", L"here"));
    DWORD type = REG_NONE;
    QByteArray data;
    QVERIFY(queryRaw(HKEY_CURRENT_USER, registryPath, QStringLiteral("Where"), type, data));

    std::wstring text;
    QVERIFY(store.GetString(w(key), L"Where", text, L""));
    QCOMPARE(q(text), QStringLiteral("here"));
}

void TestPreferences::expandString()
{
    QJsonObject environment;
    environment.insert(QStringLiteral("TEMP"), QStringLiteral("C:\\Scratch Space"));
    QJsonObject facts;
    facts.insert(QStringLiteral("environment"), environment);
    m_machine->setFacts(facts);

    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    QVERIFY(store.SetExpandString(TestKey, L"Path", L"%TEMP%\\x"));
    DWORD type = REG_NONE;
    QByteArray data;
    QVERIFY(queryRaw(HKEY_CURRENT_USER, TestKeyNative, QStringLiteral("Path"), type, data));
    QCOMPARE(type, REG_EXPAND_SZ);

    std::wstring text;
    QVERIFY(store.GetString(TestKey, L"Path", text, L"default"));
    QCOMPARE(q(text), QStringLiteral("C:\\Scratch Space\\x"));
    QVERIFY(store.GetRawString(TestKey, L"Path", text, L"default"));
    QCOMPARE(q(text), QStringLiteral("%TEMP%\\x"));

    // A plain string is never expanded.
    QVERIFY(store.SetString(TestKey, L"Plain", L"%TEMP%\\x"));
    QVERIFY(store.GetString(TestKey, L"Plain", text, L"default"));
    QCOMPARE(q(text), QStringLiteral("%TEMP%\\x"));

    QVERIFY(!store.GetRawString(TestKey, L"Missing", text, L"default"));
    QCOMPARE(q(text), QStringLiteral("default"));
}

void TestPreferences::intRoundTrip_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << 0;
    QTest::newRow("positive") << 8080;
    QTest::newRow("negative") << -1;
    QTest::newRow("largest") << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << std::numeric_limits<int>::min();
}

void TestPreferences::intRoundTrip()
{
    QFETCH(int, value);
    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    QVERIFY(store.SetInt(TestKey, L"Number", value));

    DWORD type = REG_NONE;
    QByteArray data;
    QVERIFY(queryRaw(HKEY_CURRENT_USER, TestKeyNative, QStringLiteral("Number"), type, data));
    QCOMPARE(type, REG_DWORD);
    QCOMPARE(data.size(), 4);

    int read = 12345;
    QVERIFY(store.GetInt(TestKey, L"Number", read, 99));
    QCOMPARE(read, value);
}

void TestPreferences::wrongTypeReadsAsMissing()
{
    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    QVERIFY(store.SetInt(TestKey, L"Number", 5));
    QVERIFY(store.SetString(TestKey, L"Text", L"12"));

    std::wstring text = L"untouched";
    QVERIFY(!store.GetString(TestKey, L"Number", text, L"default"));
    QCOMPARE(q(text), QStringLiteral("default"));
    QVERIFY(!store.GetRawString(TestKey, L"Number", text, L"raw default"));
    QCOMPARE(q(text), QStringLiteral("raw default"));

    int number = 0;
    QVERIFY(!store.GetInt(TestKey, L"Text", number, -1));
    QCOMPARE(number, -1);

    QVERIFY(!store.GetInt(TestKey, L"Missing", number, 7));
    QCOMPARE(number, 7);
    QVERIFY(!store.GetInt(L"Software/Corrimand Tests/Nowhere", L"Number", number, 8));
    QCOMPARE(number, 8);
    QVERIFY(!store.GetString(L"Software/Corrimand Tests/Nowhere", L"Text", text, L"none"));
    QCOMPARE(q(text), QStringLiteral("none"));
}

void TestPreferences::stringSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("empty") << QString() << 2;
    QTest::newRow("word") << "abc" << 8;
    QTest::newRow("ends with NUL") << QStringLiteral("abc") + QChar(0) << 8;
    QTest::newRow("non-Latin") << QStringLiteral("Zürich \u4e2d") << 18;
}

void TestPreferences::stringSizes()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);

    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    QVERIFY(store.SetString(TestKey, L"Text", w(text)));

    DWORD type = REG_NONE;
    QByteArray data;
    QVERIFY(queryRaw(HKEY_CURRENT_USER, TestKeyNative, QStringLiteral("Text"), type, data));
    QCOMPARE(type, REG_SZ);
    QCOMPARE(data.size(), bytes);
    QCOMPARE(data.right(2), QByteArray(2, '\0'));

    // Exactly one trailing NUL comes off on reading.
    std::wstring read = L"untouched";
    QVERIFY(store.GetString(TestKey, L"Text", read, L"default"));
    QString expected = text;
    if (expected.endsWith(QChar(0)))
        expected.chop(1);
    QCOMPARE(q(read), expected);
}

void TestPreferences::deleteSemantics()
{
    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    const std::wstring missing = L"Software/Corrimand Tests/Missing";
    QVERIFY(store.DeleteValue(missing, L"Value"));
    QVERIFY(store.DeleteKeyTree(missing));
    QVERIFY(store.DeleteEmptyKey(missing));

    QVERIFY(store.SetString(TestKey, L"Value", L"v"));
    QVERIFY(store.DeleteValue(TestKey, L"Missing"));
    QVERIFY(store.DeleteValue(TestKey, L"Value"));
    std::wstring text;
    QVERIFY(!store.GetString(TestKey, L"Value", text, L""));

    QVERIFY(store.SetString(TestKey + L"/Child/Grandchild", L"Value", L"v"));
    QVERIFY(!store.DeleteEmptyKey(TestKey));
    QVERIFY(keyExists(HKEY_CURRENT_USER, TestKeyNative + QStringLiteral("\\Child\\Grandchild")));

    QVERIFY(store.DeleteEmptyKey(TestKey + L"/Child/Grandchild"));
    QVERIFY(!keyExists(HKEY_CURRENT_USER, TestKeyNative + QStringLiteral("\\Child\\Grandchild")));
    QVERIFY(keyExists(HKEY_CURRENT_USER, TestKeyNative + QStringLiteral("\\Child")));

    QVERIFY(store.SetString(TestKey + L"/Child/Grandchild", L"Value", L"v"));
    QVERIFY(store.DeleteKeyTree(TestKey));
    QVERIFY(!keyExists(HKEY_CURRENT_USER, TestKeyNative));
    QVERIFY(keyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Corrimand Tests")));
}

void TestPreferences::listings()
{
    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    std::vector<std::wstring> names = {L"stale"};
    store.GetSubKeys(TestKey, names);
    QVERIFY(names.empty());
    names = {L"stale"};
    store.GetValueNames(TestKey, names);
    QVERIFY(names.empty());

    QVERIFY(store.SetString(TestKey, L"Zeta", L"1"));
    QVERIFY(store.SetInt(TestKey, L"alpha", 2));
    QVERIFY(store.SetString(TestKey, L"", L"default value"));
    QVERIFY(store.SetString(TestKey + L"/beta", L"x", L"1"));
    QVERIFY(store.SetString(TestKey + L"/Alpha", L"x", L"1"));

    store.GetValueNames(TestKey, names);
    QCOMPARE(q(names), QStringList({"Zeta", "alpha", ""}));
    store.GetSubKeys(TestKey, names);
    QCOMPARE(q(names), QStringList({"Alpha", "beta"}));
}

void TestPreferences::findSubKeys_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("subKeys");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("whole name") << "ab" << QStringList{"ab"} << QStringList{"ab"};
    QTest::newRow("prefix") << "ab.*" << QStringList{"ab", "abc"} << QStringList{"abc", "ab"};
    QTest::newRow("digits") << "\\d+" << QStringList{"12"} << QStringList{"12"};
    QTest::newRow("none") << "zz" << QStringList{} << QStringList{};
}

void TestPreferences::findSubKeys()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, subKeys);
    QFETCH(QStringList, values);

    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    for (const wchar_t *name : {L"abc", L"xab", L"12", L"ab"}) {
        QVERIFY(store.SetString(TestKey + L"/" + name, L"v", L"1"));
        QVERIFY(store.SetString(TestKey, name, L"1"));
    }

    std::vector<std::wstring> names = {L"stale"};
    store.FindSubKeys(TestKey, names, w(pattern));
    QCOMPARE(q(names), subKeys);
    names = {L"stale"};
    store.FindValues(TestKey, names, w(pattern));
    QCOMPARE(q(names), values);
}

void TestPreferences::isWritable()
{
    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    QVERIFY(store.SetString(TestKey, L"Existing", L"1"));
    QVERIFY(store.IsWritable(TestKey));

    std::vector<std::wstring> names;
    store.GetValueNames(TestKey, names);
    QCOMPARE(q(names), QStringList{"Existing"});
    QVERIFY(!m_machine->readFile(QStringLiteral("registry/HKCU.reg")).contains("permission_test"));
}

void TestPreferences::isWritableRemovesStaleProbe()
{
    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    QVERIFY(store.SetString(TestKey, L"__quorvex_permission_test", L"__test_value_1"));
    QVERIFY(store.IsWritable(TestKey));
    std::vector<std::wstring> names = {L"stale"};
    store.GetValueNames(TestKey, names);
    QVERIFY(names.empty());
}

void TestPreferences::isNotWritable()
{
    QJsonObject facts;
    facts.insert(QStringLiteral("administrator"), false);
    m_machine->setFacts(facts);
    QVERIFY(keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE"))); // lays out the hive
    const QByteArray hiveBefore = m_machine->readFile(QStringLiteral("registry/HKLM.reg"));
    QVERIFY(!hiveBefore.isEmpty());

    Win32RegStore store(HKEY_LOCAL_MACHINE, L"", 0);
    QVERIFY(!store.IsWritable(TestKey));
    QVERIFY(!keyExists(HKEY_LOCAL_MACHINE, TestKeyNative));
    QCOMPARE(m_machine->readFile(QStringLiteral("registry/HKLM.reg")), hiveBefore);
}

void TestPreferences::propertiesRoundTrip()
{
    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    PropertyContainer saved;
    saved.Set(L"TARGETDIR", L"C:\\Program Files (x86)\\Zelto");
    saved.Set(L"EMPTY", L"");
    saved.Set(L"Ünïcode", L"välue");
    QVERIFY(store.SaveProperties(TestKey, saved));

    // Saved in the container's order, one numbered subkey per pair.
    std::wstring name;
    QVERIFY(store.GetString(TestKey + L"/0", L"key", name, L""));
    QCOMPARE(q(name), QStringLiteral("EMPTY"));

    PropertyContainer loaded;
    loaded.Set(L"old", L"gone");
    QVERIFY(store.LoadProperties(TestKey, loaded));
    QVERIFY(loaded.Properties() == saved.Properties());
    QVERIFY(!loaded.IsDirty());

    // Saving an empty container removes the saved pairs.
    QVERIFY(store.SaveProperties(TestKey, PropertyContainer()));
    QVERIFY(store.LoadProperties(TestKey, loaded));
    QVERIFY(loaded.Properties().empty());

    // Nothing saved under a missing key loads as an empty table.
    QVERIFY(store.LoadProperties(L"Software/Corrimand Tests/Missing", loaded));
    QVERIFY(loaded.Properties().empty());
}

void TestPreferences::savePropertiesKeepsForeignSubKeys()
{
    Win32RegStore store(HKEY_CURRENT_USER, L"", 0);
    QVERIFY(store.SetString(TestKey + L"/0", L"key", L"old"));
    QVERIFY(store.SetString(TestKey + L"/0", L"value", L"old value"));
    QVERIFY(store.SetString(TestKey + L"/0", L"extra", L"from before"));
    QVERIFY(store.SetString(TestKey + L"/5", L"key", L"stale"));
    QVERIFY(store.SetString(TestKey + L"/keep", L"other", L"mine"));

    PropertyContainer properties;
    properties.Set(L"A", L"1");
    properties.Set(L"B", L"2");
    QVERIFY(store.SaveProperties(TestKey, properties));

    std::vector<std::wstring> names;
    store.GetSubKeys(TestKey, names);
    QCOMPARE(q(names), QStringList({"0", "1", "keep"}));

    std::wstring text;
    QVERIFY(!store.GetString(TestKey + L"/0", L"extra", text, L""));
    QVERIFY(store.GetString(TestKey + L"/0", L"key", text, L""));
    QCOMPARE(q(text), QStringLiteral("A"));
    QVERIFY(store.GetString(TestKey + L"/1", L"value", text, L""));
    QCOMPARE(q(text), QStringLiteral("2"));
    QVERIFY(store.GetString(TestKey + L"/keep", L"other", text, L""));
    QCOMPARE(q(text), QStringLiteral("mine"));

    PropertyContainer loaded;
    QVERIFY(store.LoadProperties(TestKey, loaded));
    QVERIFY(loaded.Properties() == properties.Properties());
}

void TestPreferences::recursiveLock()
{
    MemoryStore store;
    QVERIFY(!store.IsLocked());
    {
        const std::unique_ptr<ScopedLock> outer = store.CreateLock();
        QVERIFY(outer->IsAcquired());
        QCOMPARE(store.lastLockParameter, 7);
        {
            const std::unique_ptr<ScopedLock> inner = store.CreateLock();
            QCOMPARE(store.GetLockCount(), 2);
        }
        QCOMPARE(store.GetLockCount(), 1);
        QVERIFY(store.IsLocked());
        QCOMPARE(store.unlocks, 0);
    }
    QVERIFY(!store.IsLocked());
    QCOMPARE(store.locks, 1);
    QCOMPARE(store.unlocks, 1);

    // Releasing more often than acquired changes nothing.
    store.ReleaseLock();
    QCOMPARE(store.GetLockCount(), 0);
    QCOMPARE(store.unlocks, 1);
}

void TestPreferences::refusedLock()
{
    MemoryStore store;
    store.SetString(TestKey + L"/0", L"key", L"Name");
    store.SetString(TestKey + L"/0", L"value", L"Value");
    store.lockGranted = false;

    {
        const std::unique_ptr<ScopedLock> lock = store.CreateLock();
        QVERIFY(!lock->IsAcquired());
    }
    QCOMPARE(store.unlocks, 0);

    PropertyContainer properties;
    properties.Set(L"Other", L"x");
    QVERIFY(!store.SaveProperties(TestKey, properties));
    QVERIFY(!store.IsWritable(TestKey));
    std::wstring text;
    QVERIFY(store.GetString(TestKey + L"/0", L"key", text, L""));
    QCOMPARE(q(text), QStringLiteral("Name"));
    QVERIFY(!store.GetString(TestKey, L"__quorvex_permission_test", text, L""));

    // Loading does not need the lock.
    QVERIFY(store.LoadProperties(TestKey, properties));
    QCOMPARE(properties.Properties().size(), std::size_t(1));
    QCOMPARE(q(properties.Properties().at(L"Name")), QStringLiteral("Value"));
}

void TestPreferences::textIntegers()
{
    MemoryStore store;
    QVERIFY(store.SetInt(TestKey, L"Port", -8080));
    std::wstring text;
    QVERIFY(store.GetString(TestKey, L"Port", text, L""));
    QCOMPARE(q(text), QStringLiteral("-8080"));

    int value = 0;
    QVERIFY(store.GetInt(TestKey, L"Port", value, 1));
    QCOMPARE(value, -8080);
    QVERIFY(!store.GetInt(TestKey, L"Missing", value, 1));
    QCOMPARE(value, 1);

    store.SetString(TestKey, L"Word", L"eighty");
    QVERIFY_EXCEPTION_THROWN(store.GetInt(TestKey, L"Word", value, 1), boost::bad_lexical_cast);

    // The default DeleteEmptyKey keeps a key with subkeys.
    store.SetString(TestKey + L"/Child", L"v", L"1");
    QVERIFY(!store.DeleteEmptyKey(TestKey));
    QVERIFY(store.DeleteEmptyKey(TestKey + L"/Child"));
    QVERIFY(!store.GetString(TestKey + L"/Child", L"v", text, L""));

    std::vector<std::wstring> names;
    QVERIFY_EXCEPTION_THROWN(store.FindValues(TestKey, names, L"(unclosed"), boost::regex_error);
}

void TestPreferences::propertyContainerDirty()
{
    PropertyContainer properties;
    QVERIFY(!properties.IsDirty());
    properties.Set(L"A", L"1");
    QVERIFY(properties.IsDirty());
    properties.ClearDirty();
    properties.Set(L"A", L"1");
    QVERIFY(!properties.IsDirty());
    properties.Set(L"A", L"2");
    QVERIFY(properties.IsDirty());
    QCOMPARE(q(properties.Properties().at(L"A")), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
