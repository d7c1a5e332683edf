// The registry stand-in: hive files, Windows size and access rules, names, enumeration,
// deletion, the 32-bit view, other processes and damaged hive files.
#include "platform/regkeyguard.h"
#include "platform/registrywritebatch.h"
#include "platform/winreg.h"
#include "tests/support/programprocess.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <functional>

#include <ctime>
#include <limits>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

// Returns a pointer into the string's own UTF-16 buffer, so it is valid only while that QString
// lives. Every caller here passes either a parameter or a temporary that lasts until the end of
// the full expression containing the registry call.
LPCWSTR w(const QString &text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

// Text as REG_SZ data: UTF-16 with the terminating NUL.
QByteArray sz(const QString &text)
{
    // The byte count is twice the UTF-16 unit count, NUL included. For example, "hello" becomes 6
    // units and 12 bytes, which is the size sizeRules expects back, and an empty string gives the
    // 2 bytes of a lone NUL.
    const QString terminated = text + QChar(0);
    return QByteArray(reinterpret_cast<const char *>(terminated.utf16()), terminated.size() * 2);
}

// Little-endian on every host, as REG_DWORD data is: 42 becomes the bytes 2a 00 00 00, the same
// text as the "2a000000" argument handed to regtool.
QByteArray dword(quint32 number)
{
    QByteArray data(4, '\0');
    qToLittleEndian(number, data.data());
    return data;
}

// Eight little-endian bytes, so 0x1122334455667788 is stored as 88,77,66,55,44,33,22,11, which is
// the hex(b) line the round-trip row expects.
QByteArray qword(quint64 number)
{
    QByteArray data(8, '\0');
    qToLittleEndian(number, data.data());
    return data;
}

using Key = Platform::RegKeyGuard;

// Reserved options are 0; the opened handle is written through the guard's receive() slot, so a
// failing call leaves whatever the API puts there.
LONG open(HKEY root, const QString &path, REGSAM access, Key &key)
{
    return RegOpenKeyExW(root, w(path), 0, access, key.receive());
}

// No class string and default security; when disposition is given it receives REG_CREATED_NEW_KEY
// or REG_OPENED_EXISTING_KEY, which namesAreCaseInsensitiveAndPreserved checks.
LONG create(HKEY root, const QString &path, REGSAM access, Key &key, DWORD *disposition = nullptr)
{
    return RegCreateKeyExW(root, w(path), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                           key.receive(), disposition);
}

// The size passed is the byte count of data exactly as given, so an empty array stores a zero-size
// value and no NUL is ever appended here.
LONG set(HKEY key, const QString &name, DWORD type, const QByteArray &data)
{
    return RegSetValueExW(key, w(name), 0, type, reinterpret_cast<const BYTE *>(data.constData()),
                          DWORD(data.size()));
}

// Holds one query result; type stays REG_NONE and data stays empty unless a query gets far enough
// to fill them.
struct Value
{
    LONG status = ERROR_SUCCESS;
    DWORD type = REG_NONE;
    QByteArray data;
};

// Asks for the size first with a null buffer, then reads into a buffer of that size. The second
// resize trims data to the size the second call reported. A failure at either step returns its
// status with whatever data was gathered so far: empty after the first.
Value query(HKEY key, const QString &name)
{
    Value value;
    DWORD size = 0;
    value.status = RegQueryValueExW(key, w(name), nullptr, &value.type, nullptr, &size);
    if (value.status != ERROR_SUCCESS)
        return value;
    value.data.resize(int(size));
    value.status = RegQueryValueExW(key, w(name), nullptr, &value.type,
                                    reinterpret_cast<BYTE *>(value.data.data()), &size);
    value.data.resize(int(size));
    return value;
}

// The buffer holds 255 characters plus the NUL. The loop ends at the first status other than
// ERROR_SUCCESS, so a longer name ends the list just as ERROR_NO_MORE_ITEMS does.
QStringList subKeyNames(HKEY key)
{
    QStringList names;
    WCHAR name[256];
    // The name is read up to its NUL, since RegEnumKeyW does not return the length.
    for (DWORD i = 0; RegEnumKeyW(key, i, name, 256) == ERROR_SUCCESS; ++i)
        names << QString(reinterpret_cast<const QChar *>(name));
    return names;
}

// Lists value names in enumeration order, using a buffer of 16384 characters.
QStringList valueNames(HKEY key)
{
    QStringList names;
    WCHAR name[16384];
    for (DWORD i = 0;; ++i) {
        // The call overwrites chars with the name's length, so it is reset to the buffer size
        // before every index.
        DWORD chars = 16384;
        if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The length returned excludes the NUL, so the string is built from exactly that many
        // units.
        names << QString(reinterpret_cast<const QChar *>(name), int(chars));
    }
    return names;
}

// Replaces a file the way another program would, so that the next call has to read it.
void replaceFile(const QString &path, const QByteArray &contents)
{
    // QSaveFile writes a temporary file and renames it over the path on commit, so the hive gets
    // new file contents and a new inode rather than an in-place edit. QVERIFY leaves this helper
    // early on failure and records it for the running test.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    QVERIFY(file.commit());
}

QByteArray readFile(const QString &path)
{
    // An unreadable or missing file reads as an empty array, so comparisons against expected bytes
    // fail instead of crashing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString regtoolPath()
{
    // Locates the built helper program; every test that runs regtool starts it through this path.
    return ProgramProcess::builtProgram(QStringLiteral("regtool"));
}

// Runs the helper program on the current machine folder; returns its output.
QByteArray regtool(const QStringList &arguments, int *exitCode = nullptr)
{
    // The helper is given 30 seconds. On timeout the output is empty and exitCode is left
    // untouched, so callers start it at -1 to tell a hang from a clean exit.
    QProcess process;
    process.start(regtoolPath(), arguments);
    if (!process.waitForFinished(30000)) {
        qWarning("regtool did not finish: %s", qPrintable(process.errorString()));
        return QByteArray();
    }
    if (exitCode)
        *exitCode = process.exitCode();
    // Trimming drops the trailing newline, and drops a trailing space when the data is empty, so
    // "3 " for an empty REG_BINARY becomes "3".
    return process.readAllStandardOutput().trimmed();
}

// Collects qCritical messages while it lives.
class CriticalMessages
{
public:
    // Only one instance may live at a time, because the static pointer always names the newest
    // one; the previous handler is kept so that other messages still go where they went before.
    CriticalMessages()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&CriticalMessages::handle);
    }
    ~CriticalMessages()
    {
        // Puts the earlier handler back before clearing the pointer, so no message reaches
        // handle() with s_current null.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList messages;

private:
    // Critical messages are swallowed into the list; every other type is passed on to the handler
    // that was installed before.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtCriticalMsg)
            s_current->messages << message;
        else
            s_current->m_previous(type, context, message);
    }
    static CriticalMessages *s_current;
    QtMessageHandler m_previous = nullptr;
};
CriticalMessages *CriticalMessages::s_current = nullptr;

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00\n");

} // namespace

// Each test function runs against its own TestMachine, whose folder holds registry/HKLM.reg and
// registry/HKCU.reg; hivePath maps a hive file name to that folder.
class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newMachineHasDefaultValues();
    void valueRoundTripsThroughFile_data();
    void valueRoundTripsThroughFile();
    void sizeRules();
    void namesAreCaseInsensitiveAndPreserved();
    void enumerationOrder();
    void deleteKeyWithSubkeysFails();
    void treeDeleteAndDeletedHandles();
    void accessRightsPerHandle();
    void machineHiveNeedsAdministrator();
    void badHandles();
    void wow64Redirection();
    void secondProcessSeesWrites();
    void concurrentWritersLoseNothing();
    void externalEditsAreSeen_data();
    void externalEditsAreSeen();
    void missingHiveIsRecreated();
    void damagedHive_data();
    void damagedHive();
    void damagedHiveIsUsableAfterRepair();
    void readingGrowsLinearlyWithTheValuesOfAKey();
    void removingGrowsLinearlyWithTheValuesOfAKey();
    void damagedContentIsCopiedOncePerContent_data();
    void damagedContentIsCopiedOncePerContent();
    void damagedCopyThatCannotBeWrittenLeavesNothing();
    void nonFilesInTheMachineFolder_data();
    void nonFilesInTheMachineFolder();
    void staleNewContentsAreRemoved();
    void linkAtTheHivesFolderIsNotFollowed();
    void hivesFolderSwappedWhileAWriterWaits();
    void lockFailureSaysWhy();

private:
    QString hivePath(const QString &name) const
    {
        return m_machine->filePath(QStringLiteral("registry/") + name);
    }
    std::unique_ptr<TestMachine> m_machine;
};

void TestRegistry::init()
{
    // QtTest calls init before each test function and each data row, so every case starts from a
    // fresh machine with only the default values.
    m_machine = std::make_unique<TestMachine>();
}

void TestRegistry::cleanup()
{
    // Destroying the machine after each case keeps one case's hive files and facts out of the
    // next.
    m_machine.reset();
}

// Without KEY_WOW64_64KEY the default view is the 32-bit one, so ProgramFilesDir there is the
// "(x86)" folder.
void TestRegistry::newMachineHasDefaultValues()
{
    Key view32;
    QCOMPARE(open(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                  KEY_READ, view32),
             ERROR_SUCCESS);
    QCOMPARE(query(view32.get(), QStringLiteral("ProgramFilesDir")).data, sz(QStringLiteral("C:\\Program Files (x86)")));
    QCOMPARE(query(view32.get(), QStringLiteral("CommonFilesDir")).data,
             sz(QStringLiteral("C:\\Program Files (x86)\\Common Files")));

    // The 64-bit view of the same path holds the other ProgramFilesDir, stored as REG_SZ.
    Key view64;
    QCOMPARE(open(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                  KEY_READ | KEY_WOW64_64KEY, view64),
             ERROR_SUCCESS);
    const Value programFiles = query(view64.get(), QStringLiteral("ProgramFilesDir"));
    QCOMPARE(programFiles.type, REG_SZ);
    QCOMPARE(programFiles.data, sz(QStringLiteral("C:\\Program Files")));

    // REGSAM(0) is the default (32-bit) view; this key must hold the same two values in both
    // views.
    for (const REGSAM view : {REGSAM(0), KEY_WOW64_64KEY}) {
        Key explorer;
        QCOMPARE(open(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"),
                      KEY_READ | view, explorer),
                 ERROR_SUCCESS);
        QCOMPARE(query(explorer.get(), QStringLiteral("svcVersion")).data, sz(QStringLiteral("11.0.19041.1")));
        QCOMPARE(query(explorer.get(), QStringLiteral("Version")).data, sz(QStringLiteral("9.11.19041.0")));
    }

    // The user hive's default proxy setting is a REG_DWORD of 0.
    Key internet;
    QCOMPARE(open(HKEY_CURRENT_USER,
                  QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"), KEY_READ,
                  internet),
             ERROR_SUCCESS);
    const Value proxy = query(internet.get(), QStringLiteral("ProxyEnable"));
    QCOMPARE(proxy.type, REG_DWORD);
    QCOMPARE(proxy.data, dword(0));

    // Both hive files exist on disk from the start and begin with the header line.
    QVERIFY(readFile(hivePath(QStringLiteral("HKLM.reg"))).startsWith(kHeader.toUtf8()));
    QVERIFY(readFile(hivePath(QStringLiteral("HKCU.reg"))).startsWith(kHeader.toUtf8()));
}

void TestRegistry::valueRoundTripsThroughFile_data()
{
    // Each row gives a value name, type and raw bytes, and the exact line the hive file must hold
    // for it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fileLine"); // the line, or its start when it ends with "..."

    const QString value = QStringLiteral("Value");
    // Quotes and backslashes in string data are escaped with a backslash in the file.
    QTest::newRow("string with quotes and backslashes")
        << value << uint(REG_SZ) << sz(QStringLiteral("C:\\Program Files \"x\"\\"))
        << QStringLiteral(R"("Value"="C:\\Program Files \"x\"\\")");
    QTest::newRow("empty string") << value << uint(REG_SZ) << sz(QString()) << QStringLiteral(R"("Value"="")");
    QTest::newRow("non-ASCII string") << value << uint(REG_SZ) << sz(QStringLiteral("Grüße ✓ 𝄞"))
                                      << QStringLiteral(R"("Value"="Grüße ✓ 𝄞")");
    // REG_SZ data that does not end in a NUL cannot be written as quoted text, so it falls back to
    // hex(1) with the bytes as given.
    QTest::newRow("string without NUL") << value << uint(REG_SZ) << QByteArray("a\0", 2)
                                        << QStringLiteral(R"("Value"=hex(1):61,00)");
    // A line break cannot stand inside a quoted line, so this string is also written as hex(1),
    // NUL included.
    QTest::newRow("string with line break") << value << uint(REG_SZ) << sz(QStringLiteral("a\nb"))
                                            << QStringLiteral(R"("Value"=hex(1):61,00,0a,00,62,00,00,00)");
    QTest::newRow("zero-size string") << value << uint(REG_SZ) << QByteArray() << QStringLiteral(R"("Value"=hex(1):)");
    // REG_EXPAND_SZ is always written as hex(2) bytes, including the terminating 00,00.
    QTest::newRow("expand string")
        << value << uint(REG_EXPAND_SZ) << sz(QStringLiteral("%TEMP%\\x"))
        << QStringLiteral(R"("Value"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,78,00,00,00)");
    QTest::newRow("dword") << value << uint(REG_DWORD) << dword(42) << QStringLiteral(R"("Value"=dword:0000002a)");
    QTest::newRow("largest dword") << value << uint(REG_DWORD) << dword(0xffffffffu)
                                   << QStringLiteral(R"("Value"=dword:ffffffff)");
    // Two bytes cannot be a dword line, so the type number is kept with hex(4).
    QTest::newRow("short dword") << value << uint(REG_DWORD) << QByteArray("\x01\x02", 2)
                                 << QStringLiteral(R"("Value"=hex(4):01,02)");
    QTest::newRow("qword") << value << uint(REG_QWORD) << qword(0x1122334455667788ull)
                           << QStringLiteral(R"("Value"=hex(b):88,77,66,55,44,33,22,11)");
    // A multi-string is written as raw hex(7) bytes: "a", "bc", then the empty string that ends
    // the list.
    QTest::newRow("multi string") << value << uint(REG_MULTI_SZ)
                                  << QByteArray("a\0\0\0b\0c\0\0\0\0\0", 12)
                                  << QStringLiteral(R"("Value"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00)");
    QTest::newRow("binary") << value << uint(REG_BINARY) << QByteArray("\x00\xff\x10", 3)
                            << QStringLiteral(R"("Value"=hex:00,ff,10)");
    QTest::newRow("empty binary") << value << uint(REG_BINARY) << QByteArray() << QStringLiteral(R"("Value"=hex:)");
    // 200 bytes at three characters each ("00,") make about 600 characters, so this value has to
    // wrap onto continuation lines; only the start of the first line is given.
    QByteArray longData;
    for (int i = 0; i < 200; ++i)
        longData.append(char(i));
    QTest::newRow("long binary on several lines") << value << uint(REG_BINARY) << longData
                                                  << QStringLiteral(R"("Value"=hex:00,01,02,03,...)");
    QTest::newRow("no type") << value << uint(REG_NONE) << QByteArray("\x01", 1)
                             << QStringLiteral(R"("Value"=hex(0):01)");
    // An empty name is the default value, written as @.
    QTest::newRow("default value") << QString() << uint(REG_SZ) << sz(QStringLiteral("x"))
                                   << QStringLiteral(R"(@="x")");
    QTest::newRow("name with quotes and backslashes")
        << QStringLiteral("Odd \"name\" \\ here") << uint(REG_DWORD) << dword(1)
        << QStringLiteral(R"("Odd \"name\" \\ here"=dword:00000001)");
}

// Each row is checked three ways: the line written after the key's header, a second process
// reading the file, and this process reading again after the file changed.
void TestRegistry::valueRoundTripsThroughFile()
{
    QFETCH(QString, name);
    QFETCH(uint, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, fileLine);

    const QString keyPath = QStringLiteral("Software\\Quorvane\\RoundTrip");
    {
        Key key;
        QCOMPARE(create(HKEY_CURRENT_USER, keyPath, KEY_SET_VALUE, key), ERROR_SUCCESS);
        QCOMPARE(set(key.get(), name, type, data), ERROR_SUCCESS);
    }

    const QString path = hivePath(QStringLiteral("HKCU.reg"));
    const QByteArray text = readFile(path);
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // indexOf gives -1 when the key line is missing, and index 0 is the header, so a key line must
    // be at index 1 or later.
    const int keyLine = lines.indexOf(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Quorvane\\RoundTrip]"));
    QVERIFY2(keyLine > 0, text.constData());
    const QString written = lines.value(keyLine + 1);
    // For "..." rows only the start of the first line is compared; that line must end with the
    // continuation backslash and fit in 80 characters.
    if (fileLine.endsWith(QLatin1String("..."))) {
        QVERIFY2(written.startsWith(fileLine.chopped(3)), qPrintable(written));
        QVERIFY2(written.endsWith(QLatin1Char('\\')) && written.size() <= 80, qPrintable(written));
    } else {
        QCOMPARE(written, fileLine);
    }

    // Another process reads it from the file.
    int exitCode = -1;
    const QByteArray output = regtool({QStringLiteral("get"), QStringLiteral("HKCU"), keyPath, name}, &exitCode);
    QCOMPARE(exitCode, 0);
    // regtool prints the type number, a space and the hex data. For the dword row this is "4
    // 2a000000"; for an empty binary it is "3 " trimmed to "3".
    QCOMPARE(output, (QByteArray::number(type) + ' ' + data.toHex()).trimmed());

    // This process reads it again after the file changed under it.
    replaceFile(path, text + "; edited\n");
    Key key;
    QCOMPARE(open(HKEY_CURRENT_USER, keyPath, KEY_QUERY_VALUE, key), ERROR_SUCCESS);
    const Value read = query(key.get(), name);
    QCOMPARE(read.status, ERROR_SUCCESS);
    QCOMPARE(read.type, DWORD(type));
    QCOMPARE(read.data, data);
}

// Checks size reporting, the ERROR_MORE_DATA path and parameter errors for RegQueryValueExW and
// RegEnumValueW, and the sizes RegQueryInfoKeyW reports.
void TestRegistry::sizeRules()
{
    Key key;
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Sizes"), KEY_ALL_ACCESS, key), ERROR_SUCCESS);
    QCOMPARE(set(key.get(), QStringLiteral("Empty"), REG_SZ, sz(QString())), ERROR_SUCCESS);
    QCOMPARE(set(key.get(), QStringLiteral("Text"), REG_SZ, sz(QStringLiteral("hello"))), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    QCOMPARE(RegQueryValueExW(key.get(), w(QStringLiteral("Empty")), nullptr, &type, nullptr, &size),
             ERROR_SUCCESS);
    // An empty REG_SZ set with its NUL is 2 bytes.
    QCOMPARE(size, DWORD(2));
    QCOMPARE(type, REG_SZ);

    BYTE buffer[64] = {};
    // A 4-byte buffer is too small for "hello" and its NUL, so the call fails with ERROR_MORE_DATA
    // and reports the 12 bytes needed, along with the type.
    size = 4;
    type = 0;
    QCOMPARE(RegQueryValueExW(key.get(), w(QStringLiteral("Text")), nullptr, &type, buffer, &size),
             ERROR_MORE_DATA);
    QCOMPARE(size, DWORD(12));
    QCOMPARE(type, REG_SZ);

    size = 12;
    QCOMPARE(RegQueryValueExW(key.get(), w(QStringLiteral("Text")), nullptr, &type, buffer, &size),
             ERROR_SUCCESS);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), int(size)), sz(QStringLiteral("hello")));

    // A buffer without a size pointer is refused as a parameter error.
    QCOMPARE(RegQueryValueExW(key.get(), w(QStringLiteral("Text")), nullptr, &type, buffer, nullptr),
             ERROR_INVALID_PARAMETER);
    // A missing value is ERROR_FILE_NOT_FOUND, even for the size-only query.
    QCOMPARE(RegQueryValueExW(key.get(), w(QStringLiteral("Missing")), nullptr, &type, nullptr, &size),
             ERROR_FILE_NOT_FOUND);

    // Stored as given: no NUL is added to a string set without one.
    const QByteArray bare("a\0b\0", 4);
    QCOMPARE(set(key.get(), QStringLiteral("Bare"), REG_SZ, bare), ERROR_SUCCESS);
    QCOMPARE(query(key.get(), QStringLiteral("Bare")).data, bare);

    // Enumeration follows the same rules.
    WCHAR name[16];
    DWORD nameChars = 16;
    // Index 1 is "Text", as values enumerate in the order they were set: Empty, Text, Bare. A
    // 1-byte data buffer gets ERROR_MORE_DATA and the 12 bytes needed.
    size = 1;
    QCOMPARE(RegEnumValueW(key.get(), 1, name, &nameChars, nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    QCOMPARE(size, DWORD(12));
    nameChars = 4; // "Text" needs 5 with its NUL
    size = sizeof buffer;
    QCOMPARE(RegEnumValueW(key.get(), 1, name, &nameChars, nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    // With room for the NUL the call succeeds, and nameChars comes back as 4, the length without
    // the NUL.
    nameChars = 5;
    size = sizeof buffer;
    QCOMPARE(RegEnumValueW(key.get(), 1, name, &nameChars, nullptr, &type, buffer, &size), ERROR_SUCCESS);
    QCOMPARE(nameChars, DWORD(4));
    QCOMPARE(size, DWORD(12));
    // Three values means index 3 is past the end.
    QCOMPARE(RegEnumValueW(key.get(), 3, name, &nameChars, nullptr, &type, buffer, &size), ERROR_NO_MORE_ITEMS);

    // subKeys starts at 99 to prove the call overwrites it.
    DWORD values = 0, maxName = 0, maxData = 0, subKeys = 99;
    QCOMPARE(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                              &maxName, &maxData, nullptr, nullptr),
             ERROR_SUCCESS);
    QCOMPARE(subKeys, DWORD(0));
    QCOMPARE(values, DWORD(3));
    // The longest name is "Empty" at 5 characters; the largest data is "Text" at 12 bytes, against
    // 2 for Empty and 4 for Bare.
    QCOMPARE(maxName, DWORD(5));
    QCOMPARE(maxData, DWORD(12));
}

// Creates a key and values in one spelling, then reaches them through other spellings and checks
// that the first spelling is the one kept, in enumeration and in the file.
void TestRegistry::namesAreCaseInsensitiveAndPreserved()
{
    {
        Key key;
        DWORD disposition = 0;
        QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\MixedCase\\Sub"), KEY_ALL_ACCESS, key,
                        &disposition),
                 ERROR_SUCCESS);
        QCOMPARE(disposition, REG_CREATED_NEW_KEY);
        QCOMPARE(set(key.get(), QStringLiteral("ValueName"), REG_DWORD, dword(1)), ERROR_SUCCESS);
        QCOMPARE(set(key.get(), QStringLiteral("Other"), REG_DWORD, dword(2)), ERROR_SUCCESS);
    }
    Key same;
    DWORD disposition = 0;
    // The same path in another case opens the existing key instead of making a second one.
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\mixedcase\\SUB"), KEY_ALL_ACCESS, same,
                    &disposition),
             ERROR_SUCCESS);
    QCOMPARE(disposition, REG_OPENED_EXISTING_KEY);
    QCOMPARE(query(same.get(), QStringLiteral("VALUENAME")).data, dword(1));
    // Setting through another case replaces the data but keeps the name "ValueName" and its place
    // before "Other".
    QCOMPARE(set(same.get(), QStringLiteral("valuename"), REG_DWORD, dword(3)), ERROR_SUCCESS);
    QCOMPARE(valueNames(same.get()), QStringList({QStringLiteral("ValueName"), QStringLiteral("Other")}));
    QCOMPARE(query(same.get(), QStringLiteral("ValueName")).data, dword(3));

    Key parent;
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("software"), KEY_READ, parent), ERROR_SUCCESS);
    QVERIFY(subKeyNames(parent.get()).contains(QStringLiteral("MixedCase")));
    const QString text = QString::fromUtf8(readFile(hivePath(QStringLiteral("HKCU.reg"))));
    // The file keeps the original spelling of the key path and the value name, with the latest
    // data.
    QVERIFY(text.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\MixedCase\\Sub]\n\"ValueName\"=dword:00000003\n")));

    // A long name is found in any case too; the Kelvin sign, which Unicode folds onto "k",
    // stays a name of its own, as Windows upper-cases each unit.
    const QString longName = QStringLiteral("Long").repeated(80);
    // The name is "Long" 80 times, 320 characters, and is still found by its upper-case form.
    QCOMPARE(set(same.get(), longName, REG_DWORD, dword(4)), ERROR_SUCCESS);
    QCOMPARE(query(same.get(), longName.toUpper()).data, dword(4));
    QCOMPARE(set(same.get(), QStringLiteral("k"), REG_DWORD, dword(5)), ERROR_SUCCESS);
    QCOMPARE(set(same.get(), QString(QChar(0x212A)), REG_DWORD, dword(6)), ERROR_SUCCESS);
    // "K" finds the value set as "k" (5), while U+212A keeps its own value (6).
    QCOMPARE(query(same.get(), QStringLiteral("K")).data, dword(5));
    QCOMPARE(query(same.get(), QString(QChar(0x212A))).data, dword(6));
}

// Key names enumerate in sorted order while value names keep the order they were set in; both
// orders must hold after the file is read again.
void TestRegistry::enumerationOrder()
{
    const QString path = QStringLiteral("Software\\Order");
    {
        Key key;
        QCOMPARE(create(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, key), ERROR_SUCCESS);
        for (const char *name : {"beta", "Alpha", "gamma", "alpha2", "_under", "Zeta"}) {
            Key sub;
            QCOMPARE(create(key.get(), QLatin1String(name), KEY_READ, sub), ERROR_SUCCESS);
        }
        for (const char *name : {"z", "a", "M"})
            QCOMPARE(set(key.get(), QLatin1String(name), REG_DWORD, dword(0)), ERROR_SUCCESS);
    }
    // Compared as upper case, as Windows does: "_" sorts after the letters.
    const QStringList keys = {QStringLiteral("Alpha"), QStringLiteral("alpha2"), QStringLiteral("beta"),
                              QStringLiteral("gamma"), QStringLiteral("Zeta"),   QStringLiteral("_under")};
    const QStringList values = {QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("M")};
    Key key;
    QCOMPARE(open(HKEY_CURRENT_USER, path, KEY_READ, key), ERROR_SUCCESS);
    QCOMPARE(subKeyNames(key.get()), keys);
    QCOMPARE(valueNames(key.get()), values);

    // The order survives the file.
    const QString hive = hivePath(QStringLiteral("HKCU.reg"));
    // The added newline makes the file new to the reader, so the orders below come from parsing
    // it, not from memory.
    replaceFile(hive, readFile(hive) + "\n");
    QCOMPARE(subKeyNames(key.get()), keys);
    QCOMPARE(valueNames(key.get()), values);

    WCHAR small[5];
    // Five characters cannot hold "Alpha" plus its NUL, so the call gets ERROR_MORE_DATA.
    QCOMPARE(RegEnumKeyW(key.get(), 0, small, 5), ERROR_MORE_DATA); // "Alpha" needs 6
    // Six sub-keys occupy indices 0 to 5, so 6 is past the end.
    QCOMPARE(RegEnumKeyW(key.get(), 6, small, 5), ERROR_NO_MORE_ITEMS);
}

// RegDeleteKeyW refuses a key that still has sub-keys; deleting from the bottom up works, and a
// second delete finds nothing.
void TestRegistry::deleteKeyWithSubkeysFails()
{
    Key parent;
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Tree\\Child"), KEY_READ, parent), ERROR_SUCCESS);
    // The refusal is ERROR_ACCESS_DENIED and leaves the child in place.
    QCOMPARE(RegDeleteKeyW(HKEY_CURRENT_USER, w(QStringLiteral("Software\\Tree"))), ERROR_ACCESS_DENIED);
    Key still;
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("Software\\Tree\\Child"), KEY_READ, still), ERROR_SUCCESS);

    QCOMPARE(RegDeleteKeyW(HKEY_CURRENT_USER, w(QStringLiteral("Software\\Tree\\Child"))), ERROR_SUCCESS);
    QCOMPARE(RegDeleteKeyW(HKEY_CURRENT_USER, w(QStringLiteral("Software\\Tree"))), ERROR_SUCCESS);
    QCOMPARE(RegDeleteKeyW(HKEY_CURRENT_USER, w(QStringLiteral("Software\\Tree"))), ERROR_FILE_NOT_FOUND);
    // No trace of the deleted tree is left in the hive file.
    QVERIFY(!readFile(hivePath(QStringLiteral("HKCU.reg"))).contains("Tree"));
}

// SHDeleteKeyW removes a key with everything below it; handles to removed keys stay open but fail
// with ERROR_KEY_DELETED.
void TestRegistry::treeDeleteAndDeletedHandles()
{
    Key top;
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Doomed"), KEY_ALL_ACCESS, top), ERROR_SUCCESS);
    Key deep;
    QCOMPARE(create(top.get(), QStringLiteral("A\\B\\C"), KEY_ALL_ACCESS, deep), ERROR_SUCCESS);
    QCOMPARE(set(deep.get(), QStringLiteral("V"), REG_DWORD, dword(7)), ERROR_SUCCESS);

    // Removes A together with B and C, though deep is still open on C.
    QCOMPARE(SHDeleteKeyW(HKEY_CURRENT_USER, w(QStringLiteral("Software\\Doomed\\A"))), ERROR_SUCCESS);
    // Reads and writes through the handle of the removed key both fail with ERROR_KEY_DELETED.
    QCOMPARE(query(deep.get(), QStringLiteral("V")).status, ERROR_KEY_DELETED);
    QCOMPARE(set(deep.get(), QStringLiteral("V"), REG_DWORD, dword(8)), ERROR_KEY_DELETED);
    QCOMPARE(subKeyNames(top.get()), QStringList());

    // A new key of the same name is another key.
    Key again;
    // Recreating the same path does not revive the old handle, and the new key starts without V.
    QCOMPARE(create(top.get(), QStringLiteral("A\\B\\C"), KEY_ALL_ACCESS, again), ERROR_SUCCESS);
    QCOMPARE(query(deep.get(), QStringLiteral("V")).status, ERROR_KEY_DELETED);
    QCOMPARE(query(again.get(), QStringLiteral("V")).status, ERROR_FILE_NOT_FOUND);

    // An empty name deletes the handle's own key, which needs the DELETE right.
    Key readOnly;
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("Software\\Doomed"), KEY_READ, readOnly), ERROR_SUCCESS);
    // KEY_READ lacks DELETE, so deleting the handle's own key is refused.
    QCOMPARE(SHDeleteKeyW(readOnly.get(), w(QString())), ERROR_ACCESS_DENIED);
    Key deletable;
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("Software\\Doomed"), DELETE, deletable), ERROR_SUCCESS);
    // The DELETE right alone is enough to remove the key and its tree.
    QCOMPARE(SHDeleteKeyW(deletable.get(), w(QString())), ERROR_SUCCESS);
    Key gone;
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("Software\\Doomed"), KEY_READ, gone), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the guard empty.
    QCOMPARE(gone.get(), HKEY(nullptr));
    // Opening a sub-key through a handle to a removed key fails with ERROR_KEY_DELETED rather than
    // not found.
    QCOMPARE(open(top.get(), QStringLiteral("Anything"), KEY_READ, gone), ERROR_KEY_DELETED);
    QCOMPARE(SHDeleteKeyW(HKEY_CURRENT_USER, w(QStringLiteral("Software\\Doomed"))), ERROR_FILE_NOT_FOUND);
    // The handle is taken out of the guard so that the close result can be checked here.
    QCOMPARE(RegCloseKey(top.release()), ERROR_SUCCESS); // a handle of a deleted key still closes
}

// Each handle's rights decide which calls succeed through it, whatever rights other handles to the
// same key hold.
void TestRegistry::accessRightsPerHandle()
{
    {
        Key writer;
        QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Rights\\Existing"), KEY_ALL_ACCESS, writer),
                 ERROR_SUCCESS);
    }
    Key reader;
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("Software\\Rights"), KEY_READ, reader), ERROR_SUCCESS);
    QCOMPARE(set(reader.get(), QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_ACCESS_DENIED);
    QCOMPARE(RegDeleteValueW(reader.get(), w(QStringLiteral("V"))), ERROR_ACCESS_DENIED);
    Key child;
    // Creating a new sub-key needs more than KEY_READ on the parent.
    QCOMPARE(create(reader.get(), QStringLiteral("New"), KEY_READ, child), ERROR_ACCESS_DENIED);
    // Creating a sub-key that already exists only opens it, so KEY_READ on the parent is enough.
    QCOMPARE(create(reader.get(), QStringLiteral("Existing"), KEY_READ, child), ERROR_SUCCESS);

    Key setter;
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("Software\\Rights"), KEY_SET_VALUE, setter), ERROR_SUCCESS);
    QCOMPARE(set(setter.get(), QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_SUCCESS);
    // KEY_SET_VALUE alone allows writing and deleting values but not querying or enumerating.
    QCOMPARE(query(setter.get(), QStringLiteral("V")).status, ERROR_ACCESS_DENIED);
    WCHAR name[256];
    QCOMPARE(RegEnumKeyW(setter.get(), 0, name, 256), ERROR_ACCESS_DENIED);
    // A value written through one handle is seen through another.
    QCOMPARE(query(reader.get(), QStringLiteral("V")).data, dword(1));
    QCOMPARE(RegDeleteValueW(setter.get(), w(QStringLiteral("V"))), ERROR_SUCCESS);
    // A second delete of the same value finds nothing.
    QCOMPARE(RegDeleteValueW(setter.get(), w(QStringLiteral("V"))), ERROR_FILE_NOT_FOUND);
}

// Once the machine's facts say the user is not an administrator, every call on the machine hive
// that asks for write or delete rights is refused and the file stays byte for byte the same;
// reading still works.
void TestRegistry::machineHiveNeedsAdministrator()
{
    const QString path = QStringLiteral("SOFTWARE\\Quorvane\\Admin");
    {
        Key key;
        QCOMPARE(create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, key), ERROR_SUCCESS);
        QCOMPARE(set(key.get(), QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_SUCCESS);
    }
    // The value written above, while the facts were still the defaults, is what the reads below
    // find.
    m_machine->setFacts({{QStringLiteral("administrator"), false}});
    const QByteArray before = readFile(hivePath(QStringLiteral("HKLM.reg")));

    Key key;
    QCOMPARE(open(HKEY_LOCAL_MACHINE, path, KEY_SET_VALUE, key), ERROR_ACCESS_DENIED);
    // Asking for DELETE along with read rights is enough to be refused.
    QCOMPARE(open(HKEY_LOCAL_MACHINE, path, KEY_READ | DELETE, key), ERROR_ACCESS_DENIED);
    // Create of an existing key is refused when it asks for write rights, even though it would
    // only open the key.
    QCOMPARE(create(HKEY_LOCAL_MACHINE, path, KEY_WRITE, key), ERROR_ACCESS_DENIED);
    // A new key is refused even when only read rights are asked for.
    QCOMPARE(create(HKEY_LOCAL_MACHINE, path + QStringLiteral("\\New"), KEY_READ, key), ERROR_ACCESS_DENIED);
    QCOMPARE(set(HKEY_LOCAL_MACHINE, QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_ACCESS_DENIED);
    QCOMPARE(RegDeleteKeyW(HKEY_LOCAL_MACHINE, w(path)), ERROR_ACCESS_DENIED);
    QCOMPARE(SHDeleteKeyW(HKEY_LOCAL_MACHINE, w(path)), ERROR_ACCESS_DENIED);
    QCOMPARE(readFile(hivePath(QStringLiteral("HKLM.reg"))), before);

    // Reading is fine, and so is the user's own hive.
    QCOMPARE(open(HKEY_LOCAL_MACHINE, path, KEY_READ, key), ERROR_SUCCESS);
    QCOMPARE(query(key.get(), QStringLiteral("V")).data, dword(1));
    Key user;
    // The user hive stays writable without administrator rights.
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Quorvane"), KEY_ALL_ACCESS, user), ERROR_SUCCESS);
    QCOMPARE(set(user.get(), QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_SUCCESS);
}

// A closed handle, a null handle and a made-up handle each give ERROR_INVALID_HANDLE; a null
// result pointer gives ERROR_INVALID_PARAMETER.
void TestRegistry::badHandles()
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, w(QStringLiteral("Software\\Handles")), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             ERROR_SUCCESS);
    // The handle is closed directly and is invalid from then on; a second close, a query and a set
    // through it all fail.
    QCOMPARE(RegCloseKey(key), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(key), ERROR_INVALID_HANDLE);
    QCOMPARE(query(key, QStringLiteral("V")).status, ERROR_INVALID_HANDLE);
    QCOMPARE(set(key, QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_INVALID_HANDLE);
    QCOMPARE(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    QCOMPARE(RegCloseKey(reinterpret_cast<HKEY>(quintptr(0x12345))), ERROR_INVALID_HANDLE);
    // Closing a predefined root handle reports success.
    QCOMPARE(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    Key other;
    QCOMPARE(open(nullptr, QStringLiteral("Software"), KEY_READ, other), ERROR_INVALID_HANDLE);
    QCOMPARE(RegOpenKeyExW(HKEY_CURRENT_USER, w(QStringLiteral("Software")), 0, KEY_READ, nullptr),
             ERROR_INVALID_PARAMETER);
}

// In the machine hive a default-view write under SOFTWARE is stored under SOFTWARE\WOW6432Node;
// the view chosen when a handle is opened carries on to keys opened through it; the user hive has
// only one view.
void TestRegistry::wow64Redirection()
{
    const QString path = QStringLiteral("SOFTWARE\\Quorvane\\View");
    {
        Key key;
        QCOMPARE(create(HKEY_LOCAL_MACHINE, path, KEY_SET_VALUE, key), ERROR_SUCCESS);
        QCOMPARE(set(key.get(), QStringLiteral("Bits"), REG_SZ, sz(QStringLiteral("32"))), ERROR_SUCCESS);
    }
    const QString text = QString::fromUtf8(readFile(hivePath(QStringLiteral("HKLM.reg"))));
    // The value lands below WOW6432Node in the file, and nothing is written at the path as given.
    QVERIFY(text.contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quorvane\\View]\n\"Bits\"=\"32\"")));
    QVERIFY(!text.contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane")));

    Key key;
    // The 64-bit view does not see the 32-bit key at its plain path.
    QCOMPARE(open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_64KEY, key), ERROR_FILE_NOT_FOUND);
    QCOMPARE(open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_32KEY, key), ERROR_SUCCESS);
    key.reset();
    // The 64-bit view reaches the same key through the WOW6432Node path.
    QCOMPARE(open(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\WOW6432Node\\Quorvane\\View"),
                  KEY_READ | KEY_WOW64_64KEY, key),
             ERROR_SUCCESS);
    QCOMPARE(query(key.get(), QStringLiteral("Bits")).data, sz(QStringLiteral("32")));

    // A handle keeps its view for the calls made through it.
    Key software64;
    QCOMPARE(open(HKEY_LOCAL_MACHINE, QStringLiteral("Software"), KEY_READ | KEY_WOW64_64KEY, software64),
             ERROR_SUCCESS);
    // The 64-bit view of Software lists WOW6432Node as an ordinary sub-key.
    QVERIFY(subKeyNames(software64.get()).contains(QStringLiteral("WOW6432Node")));
    Key current;
    // No view flag is given here, yet the open resolves in the 64-bit view the parent handle was
    // opened with.
    QCOMPARE(open(software64.get(), QStringLiteral("Microsoft\\Windows\\CurrentVersion"), KEY_READ, current),
             ERROR_SUCCESS);
    QCOMPARE(query(current.get(), QStringLiteral("ProgramFilesDir")).data, sz(QStringLiteral("C:\\Program Files")));

    Key machine64;
    // An empty path opens the root itself, and that handle also keeps the 64-bit view.
    QCOMPARE(open(HKEY_LOCAL_MACHINE, QString(), KEY_READ | KEY_WOW64_64KEY, machine64), ERROR_SUCCESS);
    Key current64;
    QCOMPARE(open(machine64.get(), QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), KEY_READ,
                  current64),
             ERROR_SUCCESS);
    QCOMPARE(query(current64.get(), QStringLiteral("ProgramFilesDir")).data, sz(QStringLiteral("C:\\Program Files")));

    Key software32;
    QCOMPARE(open(HKEY_LOCAL_MACHINE, QStringLiteral("Software"), KEY_READ, software32), ERROR_SUCCESS);
    QVERIFY(subKeyNames(software32.get()).contains(QStringLiteral("Quorvane")));
    // The 32-bit view of Software lists the redirected keys and hides WOW6432Node.
    QVERIFY(!subKeyNames(software32.get()).contains(QStringLiteral("WOW6432Node")));

    // The user's hive has one view.
    Key user;
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Quorvane"), KEY_READ, user), ERROR_SUCCESS);
    // A user-hive path is written as given, with no WOW6432Node.
    QVERIFY(readFile(hivePath(QStringLiteral("HKCU.reg"))).contains("[HKEY_CURRENT_USER\\Software\\Quorvane]"));

    // RegDeleteKeyExW picks the view from its flag: the 64-bit view finds nothing, the 32-bit view
    // deletes the key.
    QCOMPARE(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, w(path), KEY_WOW64_64KEY, 0), ERROR_FILE_NOT_FOUND);
    QCOMPARE(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, w(path), KEY_WOW64_32KEY, 0), ERROR_SUCCESS);
}

// A value written here is read by the helper process, and a value the helper writes is seen
// through a handle this process already held, without losing this process's own value.
void TestRegistry::secondProcessSeesWrites()
{
    const QString path = QStringLiteral("Software\\Quorvane\\Shared");
    Key key;
    QCOMPARE(create(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, key), ERROR_SUCCESS);
    QCOMPARE(set(key.get(), QStringLiteral("FromTest"), REG_SZ, sz(QStringLiteral("hello"))), ERROR_SUCCESS);

    int exitCode = -1;
    // "1" is REG_SZ's type number, followed by the hex of the UTF-16 text and its NUL.
    QCOMPARE(regtool({QStringLiteral("get"), QStringLiteral("HKCU"), path, QStringLiteral("FromTest")}, &exitCode),
             QByteArray("1 ") + sz(QStringLiteral("hello")).toHex());
    QCOMPARE(exitCode, 0);

    // set prints nothing on success; "4" is REG_DWORD and 2a000000 is 42 in little-endian.
    QCOMPARE(regtool({QStringLiteral("set"), QStringLiteral("HKCU"), path, QStringLiteral("FromTool"),
                      QStringLiteral("4"), QStringLiteral("2a000000")},
                     &exitCode),
             QByteArray());
    QCOMPARE(exitCode, 0);
    QCOMPARE(query(key.get(), QStringLiteral("FromTool")).data, dword(42));
    QCOMPARE(query(key.get(), QStringLiteral("FromTest")).data, sz(QStringLiteral("hello")));

    // A missing value prints "error" with the code, here ERROR_FILE_NOT_FOUND (2), and exits with
    // 1.
    QCOMPARE(regtool({QStringLiteral("get"), QStringLiteral("HKCU"), path, QStringLiteral("Missing")}, &exitCode),
             QByteArray("error 2"));
    QCOMPARE(exitCode, 1);
}

// Two helper processes and two threads write 40 values each into one key at once. Every value must
// survive, and no writer may find the hive damaged.
void TestRegistry::concurrentWritersLoseNothing()
{
    const QString path = QStringLiteral("Software\\Quorvane\\Busy");
    const int perWriter = 40;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const char *prefix : {"p", "q"}) {
        auto process = std::make_unique<QProcess>();
        // setmany writes values named prefix plus index, with the index as REG_SZ text, which is
        // what the checks below expect.
        process->start(regtoolPath(), {QStringLiteral("setmany"), QStringLiteral("HKCU"), path,
                                       QLatin1String(prefix), QString::number(perWriter)});
        QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
        processes.push_back(std::move(process));
    }
    // Threads of this process write at the same time.
    std::vector<LONG> threadResults(2, ERROR_SUCCESS);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perWriter; ++i) {
                Key key;
                LONG result = create(HKEY_CURRENT_USER, path, KEY_SET_VALUE, key);
                if (result == ERROR_SUCCESS)
                    result = set(key.get(), QStringLiteral("t%1_%2").arg(t).arg(i), REG_DWORD, dword(i));
                if (result != ERROR_SUCCESS)
                    threadResults[t] = result;
            }
        });
    }
    // The threads are joined before any check that could return from the test, because destroying
    // a joinable std::thread ends the program.
    for (std::thread &thread : threads)
        thread.join();
    for (const auto &process : processes) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitCode(), 0);
    }
    QCOMPARE(threadResults, std::vector<LONG>(2, ERROR_SUCCESS));

    Key key;
    QCOMPARE(open(HKEY_CURRENT_USER, path, KEY_READ, key), ERROR_SUCCESS);
    const QStringList names = valueNames(key.get());
    // 2 processes and 2 threads at 40 values each make 160 names, so a single lost write shows
    // here; t0's values are covered only by this count.
    QCOMPARE(names.size(), 4 * perWriter);
    for (int i = 0; i < perWriter; ++i) {
        QCOMPARE(query(key.get(), QStringLiteral("p%1").arg(i)).data, sz(QString::number(i)));
        QCOMPARE(query(key.get(), QStringLiteral("q%1").arg(i)).data, sz(QString::number(i)));
        QCOMPARE(query(key.get(), QStringLiteral("t1_%1").arg(i)).data, dword(quint32(i)));
    }
    // A damaged copy would mean a reader met a half-written hive.
    QVERIFY(QDir(m_machine->filePath(QStringLiteral("registry"))).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
}

void TestRegistry::externalEditsAreSeen_data()
{
    // Each row waits this long between the write and the read that follows it.
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("at once") << 0;
    // A busy machine: the hive was last read well after its write, when its stamp
    // no longer looks recent.
    QTest::newRow("after a pause") << 120;
}

// The hive is edited in place, keeping its inode, size and modification time; the next query must
// still see the new data.
void TestRegistry::externalEditsAreSeen()
{
    QFETCH(int, pauseMs);
    const QString hive = hivePath(QStringLiteral("HKCU.reg"));
    Key key;
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Edited"), KEY_ALL_ACCESS, key), ERROR_SUCCESS);
    QCOMPARE(set(key.get(), QStringLiteral("Counter"), REG_SZ, sz(QStringLiteral("1"))), ERROR_SUCCESS);
    QThread::msleep(pauseMs);
    QCOMPARE(query(key.get(), QStringLiteral("Counter")).data, sz(QStringLiteral("1")));

    // Rewritten in place with its modification time put back: same inode, size and time stamp.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(hive).constData(), &before), 0);
    QByteArray text = readFile(hive);
    // Swapping one character for one keeps the size the same, so only the contents differ.
    text.replace("\"Counter\"=\"1\"", "\"Counter\"=\"2\"");
    {
        QFile file(hive);
        // ReadWrite does not truncate, and the text is exactly as long as before, so the file is
        // overwritten in place with no rename.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(text), qint64(text.size()));
    }
    // utimensat takes the access time first and the modification time second; both are put back as
    // they were before the edit.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(hive).constData(), times, 0), 0);
    QCOMPARE(query(key.get(), QStringLiteral("Counter")).data, sz(QStringLiteral("2")));
}

// A hive file removed from disk makes the handles into it fail with ERROR_KEY_DELETED. The next
// open rebuilds the hive with its default values and writes it back to disk.
void TestRegistry::missingHiveIsRecreated()
{
    Key key;
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Temporary"), KEY_ALL_ACCESS, key), ERROR_SUCCESS);
    QVERIFY(QFile::remove(hivePath(QStringLiteral("HKCU.reg"))));
    QCOMPARE(query(key.get(), QStringLiteral("V")).status, ERROR_KEY_DELETED);
    Key internet;
    QCOMPARE(open(HKEY_CURRENT_USER,
                  QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"), KEY_READ,
                  internet),
             ERROR_SUCCESS);
    QCOMPARE(query(internet.get(), QStringLiteral("ProxyEnable")).data, dword(0));
    QVERIFY(readFile(hivePath(QStringLiteral("HKCU.reg"))).contains("\"ProxyEnable\"=dword:00000000"));
}

void TestRegistry::damagedHive_data()
{
    // Each row gives hive file contents and the 1-based line where the error must be reported.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("line");

    const QByteArray header = kHeader.toUtf8() + "\n[HKEY_CURRENT_USER\\Software]\n";
    QTest::newRow("empty file") << QByteArray() << 1;
    QTest::newRow("other header") << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n") << 1;
    QTest::newRow("unterminated string") << header + "\"A\"=\"abc\n" << 4;
    QTest::newRow("single backslash") << header + "\"A\"=\"C:\\Windows\"\n" << 4;
    QTest::newRow("bad hex byte") << header + "\"A\"=hex:01,zz\n" << 4;
    QTest::newRow("bad hex on a continued line") << header + "\"A\"=hex:01,\\\n  02,1x\n" << 5;
    QTest::newRow("hex continued past the end") << header + "\"A\"=hex:01,\\" << 4;
    QTest::newRow("bad dword") << header + "\"A\"=dword:123456789\n" << 4;
    QTest::newRow("unknown data") << header + "\"A\"=word:1\n" << 4;
    QTest::newRow("value before any key") << kHeader.toUtf8() + "\"A\"=\"b\"\n" << 2;
    // A key of another hive in the user hive file is refused at its own line, 3.
    QTest::newRow("key of another hive") << kHeader.toUtf8() + "\n[HKEY_LOCAL_MACHINE\\Software]\n" << 3;
    QTest::newRow("unclosed key line") << kHeader.toUtf8() + "\n[HKEY_CURRENT_USER\\Software\n" << 3;
    QTest::newRow("not UTF-8") << header + "\"A\"=\"\xff\"\n" << 4;
}

// A damaged user hive makes every call on it fail with ERROR_BADDB. It is reported once, with a
// copy of the damaged bytes beside it, and the file itself is left alone.
void TestRegistry::damagedHive()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, line);

    const QString hive = hivePath(QStringLiteral("HKCU.reg"));
    replaceFile(hive, contents);
    // Installed before the first call that reads the damaged file, so the report is caught.
    CriticalMessages critical;

    Key key;
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("Software"), KEY_READ, key), ERROR_BADDB);
    QCOMPARE(critical.messages.size(), 1);
    const QString message = critical.messages.first();
    // The message names the hive file and the line from the row.
    QVERIFY2(message.contains(hive + QStringLiteral(" is damaged at line %1:").arg(line)), qPrintable(message));

    const QStringList copies =
        QDir(m_machine->filePath(QStringLiteral("registry"))).entryList({QStringLiteral("HKCU.reg.damaged-*")});
    QCOMPARE(copies.size(), 1);
    // The copy's name is the hive file name, ".damaged-" and fourteen digits.
    QVERIFY(QRegularExpression(QStringLiteral("^HKCU\\.reg\\.damaged-\\d{14}$")).match(copies.first()).hasMatch());
    QVERIFY2(message.contains(copies.first()), qPrintable(message));
    // The copy holds exactly the damaged bytes.
    QCOMPARE(readFile(m_machine->filePath(QStringLiteral("registry/") + copies.first())), contents);

    // Writes fail too and the file is left as it is; the damage is reported only once.
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\New"), KEY_ALL_ACCESS, key), ERROR_BADDB);
    // Setting a value on the root of the damaged hive fails the same way.
    QCOMPARE(set(HKEY_CURRENT_USER, QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_BADDB);
    QCOMPARE(SHDeleteKeyW(HKEY_CURRENT_USER, w(QStringLiteral("Software"))), ERROR_BADDB);
    QCOMPARE(readFile(hive), contents);
    QCOMPARE(critical.messages.size(), 1);

    // The other hive is not affected.
    QCOMPARE(open(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE"), KEY_READ, key), ERROR_SUCCESS);
}

void TestRegistry::nonFilesInTheMachineFolder_data()
{
    // Each row names a file below the machine folder, replaces it with a FIFO or a link to a
    // device, runs the helper with the given arguments and expects the given output.
    QTest::addColumn<QString>("file");     // below the machine folder
    QTest::addColumn<QString>("kind");     // "fifo", or a device that a link points at
    QTest::addColumn<QStringList>("call"); // the helper's arguments
    QTest::addColumn<QByteArray>("output");

    const QStringList setUser{"set", "HKCU", "Software\\Quorvane", "V", "4", "2a000000"};
    const QStringList setMachine{"set", "HKLM", "SOFTWARE\\Quorvane", "V", "4", "2a000000"};
    // The facts fall back to their defaults (an administrator): the machine hive is written.
    QTest::newRow("machine.json a FIFO") << "machine.json" << "fifo" << setMachine << QByteArray();
    QTest::newRow("machine.json a device") << "machine.json" << "/dev/zero" << setMachine << QByteArray();
    // A hive that is not a regular file fails as ERROR_BADDB, printed as error 1009.
    QTest::newRow("HKLM.reg a FIFO") << "registry/HKLM.reg" << "fifo" << setMachine << QByteArray("error 1009");
    QTest::newRow("HKCU.reg a FIFO") << "registry/HKCU.reg" << "fifo" << setUser << QByteArray("error 1009");
    QTest::newRow("HKCU.reg a device") << "registry/HKCU.reg" << "/dev/zero" << setUser << QByteArray("error 1009");
}

// A FIFO or a device in place of a file of the machine folder is refused at once: a reader
// of a FIFO would wait for a writer for ever, a reader of /dev/zero never end.
void TestRegistry::nonFilesInTheMachineFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QStringList, call);
    QFETCH(QByteArray, output);

    // The existing file is removed first so the FIFO or link can take its name.
    const QString path = m_machine->filePath(file);
    QFile::remove(path);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(kind, path));

    QProcess process;
    process.start(regtoolPath(), call);
    // A helper that blocks on the file is killed after 10 seconds, so that it does not outlive the
    // test.
    const bool finished = process.waitForFinished(10000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(finished, "the helper waited on the machine folder's file");
    QCOMPARE(process.readAllStandardOutput().trimmed(), output);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // The helper's standard error must say why the file was refused.
    QVERIFY2(errors.contains(QStringLiteral("not a regular file")), qPrintable(errors));
    // Nothing replaced what stands there.
    QVERIFY(!QFileInfo(path).isFile() || QFileInfo(path).isSymLink());
}

// A process killed while it replaced a hive leaves the hive's replacement, which has one
// name per hive; the next writer, holding the hive's lock, removes it. Files whose names only
// look like a replacement are not the stand-in's, and stay.
void TestRegistry::staleNewContentsAreRemoved()
{
    // Writes two files with the hives' replacement names and three lookalikes, then writes once to
    // each hive.
    const QString folder = m_machine->filePath(QStringLiteral("registry"));
    const QStringList leftovers{QStringLiteral("HKLM.reg.new"), QStringLiteral("HKCU.reg.new")};
    const QStringList lookalikes{QStringLiteral(".HKLM.reg.new-1a2b3c4d"), QStringLiteral(".HKCU.reg.new-5e6f"),
                                 QStringLiteral("HKCU.reg.new-keep")};
    for (const QString &name : leftovers + lookalikes) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a hive");
    }

    // A write to the user hive removes only that hive's leftover; the machine hive's stays until
    // something writes to the machine hive.
    QCOMPARE(set(HKEY_CURRENT_USER, QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_SUCCESS);
    QVERIFY(!QFile::exists(folder + QLatin1Char('/') + leftovers.at(1)));
    QVERIFY(QFile::exists(folder + QLatin1Char('/') + leftovers.at(0)));
    Key key;
    QCOMPARE(create(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Quorvane"), KEY_ALL_ACCESS, key), ERROR_SUCCESS);
    QVERIFY(!QFile::exists(folder + QLatin1Char('/') + leftovers.at(0)));
    // The lookalikes keep their contents after both writes.
    for (const QString &name : lookalikes)
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), QByteArray("half a hive"));
}

// The hives' folder redirected elsewhere (a link): the hives are neither read nor written
// there; the link itself gives way to a folder of the machine's own.
void TestRegistry::linkAtTheHivesFolderIsNotFollowed()
{
    // The outside folder holds a user hive with a key named Outside and CRLF line ends; it must be
    // neither read nor changed.
    QTemporaryDir outside;
    const QByteArray foreign = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Outside]\r\n";
    {
        QFile file(outside.filePath(QStringLiteral("HKCU.reg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }
    const QString folder = m_machine->filePath(QStringLiteral("registry"));
    // The hives' folder is removed and replaced by a link to the outside folder.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QFile::link(outside.path(), folder));

    Key key;
    // Outside is not found, so the linked folder's hive was not read.
    QCOMPARE(open(HKEY_CURRENT_USER, QStringLiteral("Outside"), KEY_READ, key), ERROR_FILE_NOT_FOUND);
    QCOMPARE(set(HKEY_CURRENT_USER, QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_SUCCESS);
    QCOMPARE(readFile(outside.filePath(QStringLiteral("HKCU.reg"))), foreign);
    // Hidden entries are listed too, so no temporary or lock file may have been left outside.
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HKCU.reg")});
    // The link was replaced by a real folder, and the new user hive holds the value just set.
    QVERIFY(!QFileInfo(folder).isSymLink());
    QVERIFY(readFile(hivePath(QStringLiteral("HKCU.reg"))).contains("\"V\"=dword:00000001"));
}

// True once the inotify descriptor has an event to read.
bool hasEvent(int watch)
{
    // The buffer is aligned for inotify_event. The descriptor is non-blocking, so an empty queue
    // returns -1 instead of waiting; one read takes every queued event.
    alignas(inotify_event) char buffer[4096];
    return ::read(watch, buffer, sizeof buffer) > 0;
}

// The hives' folder swapped for a link while another process waits for a hive's lock (it
// has walked the folder by then): that change goes on in the folder it walked, and nothing
// is made, read or written where the link points.
void TestRegistry::hivesFolderSwappedWhileAWriterWaits()
{
    // The value set first is in the hive before the swap; it must still be there when the waiting
    // writer's change is made.
    const QString folder = m_machine->filePath(QStringLiteral("registry"));
    QCOMPARE(set(HKEY_CURRENT_USER, QStringLiteral("Before"), REG_DWORD, dword(1)), ERROR_SUCCESS);
    QTemporaryDir outside;
    const QByteArray foreign = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Outside]\r\n";
    {
        QFile file(outside.filePath(QStringLiteral("HKCU.reg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }

    // The test holds the hive's lock, as a writer in another process would.
    const QByteArray lockPath = QFile::encodeName(folder + QStringLiteral("/HKCU.reg.lock"));
    // The test's own open comes before the watch, so it cannot produce the event waited for below.
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(held >= 0);
    // An exclusive flock on the lock file keeps the helper waiting for as long as the test holds
    // it.
    QCOMPARE(::flock(held, LOCK_EX), 0);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    QVERIFY(watch >= 0);
    // IN_OPEN fires when the helper opens the lock file, which it does only after walking the
    // folder.
    QVERIFY(::inotify_add_watch(watch, lockPath.constData(), IN_OPEN) >= 0);

    QProcess writer;
    writer.start(regtoolPath(), {QStringLiteral("set"), QStringLiteral("HKCU"), QStringLiteral("Software\\Swapped"),
                                 QStringLiteral("V"), QStringLiteral("4"), QStringLiteral("2a000000")});
    QVERIFY(writer.waitForStarted());
    // The writer opened the lock file: it waits for the lock now.
    bool waits = false;
    // Once an event is seen, waits stays true, because hasEvent has already drained the queue and
    // would return false on the next try.
    QTRY_VERIFY_WITH_TIMEOUT((waits = waits || hasEvent(watch)), 20000);
    ::close(watch);
    const QString moved = m_machine->filePath(QStringLiteral("registry-moved"));
    // The real folder is moved away and a link to the outside folder takes its name before the
    // lock is released.
    QVERIFY(QFile::rename(folder, moved));
    QVERIFY(QFile::link(outside.path(), folder));
    ::close(held);

    QVERIFY(writer.waitForFinished(30000));
    // The outside folder holds nothing but its own untouched hive.
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("HKCU.reg")});
    QCOMPARE(readFile(outside.filePath(QStringLiteral("HKCU.reg"))), foreign);
    // The change that waited was made in the folder it walked: the key the writer made.
    const QByteArray written = readFile(moved + QStringLiteral("/HKCU.reg"));
    QVERIFY(written.contains("[HKEY_CURRENT_USER\\Software\\Swapped]"));
    QVERIFY(written.contains("\"Before\"=dword:00000001"));
}

// A hive whose lock cannot be taken says why, in words.
void TestRegistry::lockFailureSaysWhy()
{
    // No folder can be made below a file.
    const QString folder = m_machine->filePath(QStringLiteral("registry"));
    // A regular file now stands where the hives' folder was, so no lock file can be created below
    // it.
    QVERIFY(QDir(folder).removeRecursively());
    // The temporary QFile creates the empty file and closes it when it is destroyed at the end of
    // this statement.
    QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
    CriticalMessages critical;

    // Failing to lock the hive fails the write with ERROR_ACCESS_DENIED.
    QCOMPARE(set(HKEY_CURRENT_USER, QStringLiteral("V"), REG_DWORD, dword(1)), ERROR_ACCESS_DENIED);
    QVERIFY(!critical.messages.isEmpty());
    const QString message = critical.messages.first();
    // The message names the hive, its lock file, and the path that is not a folder.
    QVERIFY2(message.contains(QStringLiteral("Cannot lock the registry hive %1: the lock file %1.lock cannot be created: "
                                             "%2 is not a folder")
                                  .arg(hivePath(QStringLiteral("HKCU.reg")), folder)),
             qPrintable(message));
    // The reason is given in words, not as a bare error number.
    QVERIFY(!message.contains(QStringLiteral("error 3")));
}

// A handle opened before the hive was damaged works again once the good contents are restored, for
// reads and for writes.
void TestRegistry::damagedHiveIsUsableAfterRepair()
{
    const QString hive = hivePath(QStringLiteral("HKCU.reg"));
    Key key;
    QCOMPARE(create(HKEY_CURRENT_USER, QStringLiteral("Software\\Kept"), KEY_ALL_ACCESS, key), ERROR_SUCCESS);
    QCOMPARE(set(key.get(), QStringLiteral("V"), REG_DWORD, dword(5)), ERROR_SUCCESS);
    const QByteArray good = readFile(hive);
    {
        // The message catcher lives only while the hive is damaged; the single report is checked
        // before it is removed.
        CriticalMessages critical;
        // Appending an unterminated string makes the last line damaged.
        replaceFile(hive, good + "\"broken\n");
        QCOMPARE(query(key.get(), QStringLiteral("V")).status, ERROR_BADDB);
        QCOMPARE(critical.messages.size(), 1);
    }
    replaceFile(hive, good);
    // The query succeeds through the handle opened before the damage, reading the repaired file.
    QCOMPARE(query(key.get(), QStringLiteral("V")).data, dword(5)); // the handle survived
    QCOMPARE(set(key.get(), QStringLiteral("W"), REG_DWORD, dword(6)), ERROR_SUCCESS);
    QVERIFY(readFile(hive).contains("\"W\"=dword:00000006"));
}

// This thread's processor time: unlike the wall clock, other processes running
// beside the test do not add to it.
qint64 threadCpuNs()
{
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time; seconds times 10^9 plus
    // nanoseconds gives one count.
    struct timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QByteArray hiveWithValues(int count)
{
    // One key, Software\Big, with values Value0 to Value{count-1}, each a dword of 1.
    QByteArray text = kHeader.toUtf8() + "\n[HKEY_CURRENT_USER\\Software\\Big]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Value" + QByteArray::number(i) + "\"=dword:00000001\n";
    return text;
}

// The processor time to read the hive and find its last value; -1 when that fails.
qint64 readTimeNs(const QString &hive, const QByteArray &text, int count, int attempt)
{
    // A new file each time, so that the next call reads it again.
    replaceFile(hive, text + "\"Attempt\"=dword:0000000" + QByteArray::number(attempt) + "\n");
    // Timing starts after the file is written, so only the open and the query are counted.
    const qint64 start = threadCpuNs();
    Key key;
    // The lower-case name finds the last value case-insensitively: "value1999" for 2,000 values.
    if (open(HKEY_CURRENT_USER, QStringLiteral("Software\\Big"), KEY_READ, key) != ERROR_SUCCESS
        || query(key.get(), QStringLiteral("value%1").arg(count - 1)).data != dword(1))
        return -1;
    return threadCpuNs() - start;
}

// The best processor time of `attempts` each for 2,000 and 20,000 values of one key, taken
// in turns so that both sizes meet the same conditions: ten times the values must take about
// ten times the time, far from the hundred of work per value that grows with the count.
// `measure` gives the time for a hive text with that many values, or -1 when the work failed.
void verifyTenTimesTheValuesTakeAboutTenTimes(const QString &hive,
                                              const std::function<qint64(const QString &, const QByteArray &, int, int)> &measure,
                                              int attempts)
{
    // Both hive texts are built once, outside every timed part.
    const QByteArray smallHive = hiveWithValues(2000);
    const QByteArray largeHive = hiveWithValues(20000);
    // Starting at the largest qint64 lets the first measurement become the minimum.
    qint64 small = std::numeric_limits<qint64>::max();
    qint64 large = std::numeric_limits<qint64>::max();
    // Small and large take turns within each attempt, and only the best time of each is kept, so a
    // slow moment spoils one sample and not the result.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const qint64 smallTime = measure(hive, smallHive, 2000, attempt);
        const qint64 largeTime = measure(hive, largeHive, 20000, attempt);
        // A failed measurement returns -1 and fails here; QVERIFY leaves only this helper, but the
        // failure is recorded for the test.
        QVERIFY(smallTime > 0);
        QVERIFY(largeTime > 0);
        small = std::min(small, smallTime);
        large = std::min(large, largeTime);
    }
    // Linear work gives a ratio near 10, and work per value that grows with the count gives near
    // 100; 30 lies between. For example, 4 ms against 40 ms passes, and against 400 ms fails.
    const double ratio = double(large) / double(small);
    QVERIFY2(ratio < 30, qPrintable(QStringLiteral("2,000 values: %1 ms, 20,000 values: %2 ms")
                                        .arg(small / 1e6)
                                        .arg(large / 1e6)));
}

void TestRegistry::readingGrowsLinearlyWithTheValuesOfAKey()
{
    // Five attempts of each size.
    verifyTenTimesTheValuesTakeAboutTenTimes(hivePath(QStringLiteral("HKCU.reg")), readTimeNs, 5);
}

// The processor time to remove every value of the key one by one, as an uninstall does;
// -1 when that fails. The hive is written once, at the end.
qint64 removeTimeNs(const QString &hive, const QByteArray &text, int count, int attempt)
{
    // Written anew each time, with the attempt number, so that the open must read it again.
    replaceFile(hive, text + "\"Attempt\"=dword:0000000" + QByteArray::number(attempt) + "\n");
    Key key;
    if (open(HKEY_CURRENT_USER, QStringLiteral("Software\\Big"), KEY_ALL_ACCESS, key) != ERROR_SUCCESS)
        return -1;
    // Timing starts after the open, so reading the hive is not counted.
    const qint64 start = threadCpuNs();
    // Between begin() and end() the deletions are collected, and the hive is written once when
    // end() is called.
    Platform::RegistryWriteBatch::begin();
    bool removed = true;
    for (int i = 0; i < count; ++i)
        removed = removed && RegDeleteValueW(key.get(), w(QStringLiteral("Value%1").arg(i))) == ERROR_SUCCESS;
    // end() is called before removed is tested, so the batch is always closed, even after a failed
    // deletion.
    removed = Platform::RegistryWriteBatch::end() == ERROR_SUCCESS && removed;
    const qint64 spent = threadCpuNs() - start;
    // Only the Attempt value may remain; anything else makes the measurement -1.
    return removed && valueNames(key.get()) == QStringList{QStringLiteral("Attempt")} ? spent : -1;
}

void TestRegistry::removingGrowsLinearlyWithTheValuesOfAKey()
{
    // Three attempts of each size, as removing all the values costs more than reading them.
    verifyTenTimesTheValuesTakeAboutTenTimes(hivePath(QStringLiteral("HKCU.reg")), removeTimeNs, 3);
}

void TestRegistry::damagedContentIsCopiedOncePerContent_data()
{
    // Each row lists the hive contents for successive runs and the number of damaged copies that
    // must result.
    QTest::addColumn<QList<QByteArray>>("runs"); // the hive's contents in each run
    QTest::addColumn<int>("copies");

    // Damaged by an unterminated string; the other text is damaged by an unknown data type.
    const QByteArray broken = kHeader.toUtf8() + "\n[HKEY_CURRENT_USER\\Software]\n\"A\"=\"abc\n";
    const QByteArray otherwise = kHeader.toUtf8() + "\n[HKEY_CURRENT_USER\\Software]\n\"B\"=word:1\n";
    QTest::newRow("same damage three times") << QList<QByteArray>{broken, broken, broken} << 1;
    QTest::newRow("two damages, one of them twice") << QList<QByteArray>{broken, otherwise, broken} << 2;
}

// Every process that meets a damaged hive reports it; a damage already kept is not copied again.
void TestRegistry::damagedContentIsCopiedOncePerContent()
{
    QFETCH(QList<QByteArray>, runs);
    QFETCH(int, copies);

    const QString hive = hivePath(QStringLiteral("HKCU.reg"));
    // Each run is a new helper process on freshly written contents, and each must fail with error
    // 1009.
    for (const QByteArray &contents : runs) {
        replaceFile(hive, contents);
        int exitCode = -1;
        QCOMPARE(regtool({QStringLiteral("get"), QStringLiteral("HKCU"), QStringLiteral("Software"), QStringLiteral("A")},
                         &exitCode),
                 QByteArray("error 1009"));
    }
    const QDir folder(m_machine->filePath(QStringLiteral("registry")));
    const QStringList kept = folder.entryList({QStringLiteral("HKCU.reg.damaged-*")}, QDir::Files);
    QCOMPARE(kept.size(), copies);
    // As many distinct contents as copies means no two copies hold the same bytes.
    QSet<QByteArray> contents;
    for (const QString &name : kept)
        contents.insert(readFile(folder.filePath(name)));
    QCOMPARE(contents.size(), copies);
}

// When the damaged copy cannot be written in full, the helper still reports the damage and fails
// with error 1009, leaves no partial copy, and leaves the hive unchanged.
void TestRegistry::damagedCopyThatCannotBeWrittenLeavesNothing()
{
    // A damaged hive far larger than the files the second process may write: every copy
    // it tries to keep breaks off part way.
    QByteArray contents = kHeader.toUtf8() + "\n[HKEY_CURRENT_USER\\Software\\Big]\n";
    // Each line adds a little over 50 bytes, until the text reaches at least 64 KiB; the damaged
    // line comes last.
    for (int index = 0; contents.size() < 64 * 1024; ++index)
        contents += "\"Value" + QByteArray::number(index) + "\"=\"" + QByteArray(40, 'x') + "\"\n";
    contents += "\"Broken\"=word:1\n";
    const QString hive = hivePath(QStringLiteral("HKCU.reg"));
    replaceFile(hive, contents);

    // Files of at most 8 blocks (4 or 8 KiB, by the shell); a write beyond fails instead of
    // ending the process.
    QProcess process;
    // The shell ignores SIGXFSZ, limits file size with ulimit -f 8, then execs the helper in its
    // own place; the helper's path arrives as $0 and its arguments as $@.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 8 && exec \"$0\" \"$@\""),
                   regtoolPath(), QStringLiteral("get"), QStringLiteral("HKCU"), QStringLiteral("Software\\Big"),
                   QStringLiteral("Value0")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("error 1009"));
    QVERIFY2(process.readAllStandardError().contains("No copy could be kept."), "the damage is reported");

    // No damaged copy remains, not even a partial one.
    QCOMPARE(QDir(m_machine->filePath(QStringLiteral("registry"))).entryList({QStringLiteral("HKCU.reg.damaged-*")}),
             QStringList());
    // The hive file keeps its damaged bytes.
    QCOMPARE(readFile(hive), contents);
}

// Runs the tests without a GUI application object; the moc include is needed because TestRegistry
// is declared in this file.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
