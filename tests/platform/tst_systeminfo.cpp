// The stand-in's screen device context, Windows version test and tick count.
#include "platform/regkeyguard.h"
#include "platform/vfw.h"
#include "platform/wingdi.h"
#include "platform/winsysinfo.h"
#include "tests/support/testmachine.h"

#include <QJsonObject>
#include <QtTest>

// Each test except tickCountRuns builds a TestMachine, whose screenDpi and osVersion facts and
// registry decide what the calls return.
class TestSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void screenResolution();
    void deviceContextRules();
    void verifyVersion_data();
    void verifyVersion();
    void verifyVersionRefusesBadRequests();
    void tickCountRuns();
    void videoCodecs_data();
    void videoCodecs();
};

void TestSystemInfo::screenResolution()
{
    TestMachine machine;
    // A null window gives the screen context, which reports 96 horizontal DPI while no screenDpi
    // fact is set.
    HDC screen = GetDC(nullptr);
    QVERIFY(screen);
    QCOMPARE(GetDeviceCaps(screen, LOGPIXELSX), 96);
    QCOMPARE(ReleaseDC(nullptr, screen), 1);

    // After screenDpi is set to 144, a newly obtained context reports 144 on both axes, while
    // HORZRES, which no fact sets, reads 0.
    machine.setFacts({{QStringLiteral("screenDpi"), 144}});
    screen = GetDC(nullptr);
    QCOMPARE(GetDeviceCaps(screen, LOGPIXELSX), 144);
    QCOMPARE(GetDeviceCaps(screen, LOGPIXELSY), 144);
    QCOMPARE(GetDeviceCaps(screen, 8 /* HORZRES */), 0);
    QCOMPARE(ReleaseDC(nullptr, screen), 1);
}

void TestSystemInfo::deviceContextRules()
{
    TestMachine machine;
    // A non-null window handle the machine does not know gets no context.
    QVERIFY(!GetDC(reinterpret_cast<HWND>(0x1234)));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    HDC screen = GetDC(nullptr);
    QCOMPARE(ReleaseDC(nullptr, screen), 1);
    // A released context answers nothing.
    QCOMPARE(ReleaseDC(nullptr, screen), 0);
    QCOMPARE(GetDeviceCaps(screen, LOGPIXELSX), 0);
}

void TestSystemInfo::verifyVersion_data()
{
    QTest::addColumn<QJsonObject>("system");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("servicePack");
    QTest::addColumn<int>("condition");
    QTest::addColumn<bool>("matches");

    const QJsonObject windows10{{"major", 10}, {"minor", 0}, {"build", 19045}, {"servicePackMajor", 0}};
    const QJsonObject windows7sp1{{"major", 6}, {"minor", 1}, {"build", 7601}, {"servicePackMajor", 1}};
    const QJsonObject windows81{{"major", 6}, {"minor", 3}, {"build", 9600}, {"servicePackMajor", 0}};

    // The rows show the fields compared in order as one version, major first, then minor, then
    // service pack. For example, 10.0 against 6.1 is settled by 10 > 6 even though minor 0 < 1,
    // and 7 SP1 against 6.1 SP2 is settled only by service pack 1 < 2.
    QTest::newRow("10.0 is above 6.1") << windows10 << 6 << 1 << 0 << int(VER_GREATER_EQUAL) << true;
    QTest::newRow("10.0 is at least 10.0") << windows10 << 10 << 0 << 0 << int(VER_GREATER_EQUAL) << true;
    QTest::newRow("7 SP1 is not 6.2") << windows7sp1 << 6 << 2 << 0 << int(VER_GREATER_EQUAL) << false;
    QTest::newRow("7 SP1 is at least 6.1 SP1") << windows7sp1 << 6 << 1 << 1 << int(VER_GREATER_EQUAL) << true;
    QTest::newRow("7 SP1 is not 6.1 SP2") << windows7sp1 << 6 << 1 << 2 << int(VER_GREATER_EQUAL) << false;
    QTest::newRow("8.1 is at least 6.2") << windows81 << 6 << 2 << 0 << int(VER_GREATER_EQUAL) << true;
    // VER_LESS holds because major 6 < 10.
    QTest::newRow("8.1 is below 10") << windows81 << 10 << 0 << 0 << int(VER_LESS) << true;
    // VER_EQUAL fails because minor 3 differs from 2, even though major 6 matches.
    QTest::newRow("8.1 is not equal to 6.2") << windows81 << 6 << 2 << 0 << int(VER_EQUAL) << false;
}

void TestSystemInfo::verifyVersion()
{
    QFETCH(QJsonObject, system);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, servicePack);
    QFETCH(int, condition);
    QFETCH(bool, matches);

    TestMachine machine;
    machine.setFacts({{QStringLiteral("osVersion"), system}});
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = DWORD(major);
    version.dwMinorVersion = DWORD(minor);
    version.wServicePackMajor = WORD(servicePack);
    const DWORD typeMask = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR;
    const ULONGLONG conditions = VerSetConditionMask(0, typeMask, BYTE(condition));
    QCOMPARE(VerifyVersionInfoW(&version, typeMask, conditions) != FALSE, matches);
    // A failed check reports ERROR_OLD_WIN_VERSION for every condition, including VER_LESS and
    // VER_EQUAL.
    if (!matches)
        QCOMPARE(GetLastError(), DWORD(ERROR_OLD_WIN_VERSION));
}

void TestSystemInfo::verifyVersionRefusesBadRequests()
{
    TestMachine machine;
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = 6;
    // An empty type mask is refused before any field is compared.
    QVERIFY(!VerifyVersionInfoW(&version, 0, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A type without a condition.
    QVERIFY(!VerifyVersionInfoW(&version, VER_MAJORVERSION, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A null info block is refused even with a valid mask and condition.
    QVERIFY(!VerifyVersionInfoW(nullptr, VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // Build number and product type are compared on their own.
    version.dwBuildNumber = 19045;
    version.wProductType = 1;
    ULONGLONG conditions = VerSetConditionMask(0, VER_BUILDNUMBER, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_PRODUCT_TYPE, VER_EQUAL);
    // No osVersion fact is set here, so the machine's default is compared. Since ≥ 19045 passes
    // and ≥ 19046 fails, that default build is 19045 and its product type equals 1.
    QVERIFY(VerifyVersionInfoW(&version, VER_BUILDNUMBER | VER_PRODUCT_TYPE, conditions));
    version.dwBuildNumber = 19046;
    QVERIFY(!VerifyVersionInfoW(&version, VER_BUILDNUMBER | VER_PRODUCT_TYPE, conditions));
}

void TestSystemInfo::tickCountRuns()
{
    const ULONGLONG first = GetTickCount64();
    QVERIFY(first > 0);
    QTest::qWait(20);
    const ULONGLONG second = GetTickCount64();
    // The count must advance by at least 15 ms after a 20 ms wait; the lower bound leaves room for
    // a coarse tick.
    QVERIFY(second >= first + 15);
}

void TestSystemInfo::videoCodecs_data()
{
    QTest::addColumn<QString>("valueName"); // empty: nothing registered
    QTest::addColumn<int>("view");          // the key's view: 0 the program's, else a KEY_WOW64_* flag
    QTest::addColumn<bool>("found");

    // The value-name match ignores case, and a different handler or a different type prefix is not
    // found. A value written only to the 64-bit view is not seen either, so ICInfo reads the
    // program's own view.
    QTest::newRow("nothing") << QString() << 0 << false;
    QTest::newRow("registered") << "vidc.tscc" << 0 << true;
    QTest::newRow("any case") << "VIDC.TSCC" << 0 << true;
    QTest::newRow("other handler") << "vidc.cvid" << 0 << false;
    QTest::newRow("other type") << "msacm.tscc" << 0 << false;
    QTest::newRow("64-bit view only") << "vidc.tscc" << int(KEY_WOW64_64KEY) << false;
}

void TestSystemInfo::videoCodecs()
{
    QFETCH(QString, valueName);
    QFETCH(int, view);
    QFETCH(bool, found);
    TestMachine machine;
    // An empty name registers nothing, so the key is not even created.
    if (!valueName.isEmpty()) {
        Platform::RegKeyGuard key;
        QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0,
                                 nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | REGSAM(view), nullptr, key.receive(),
                                 nullptr),
                 LONG(ERROR_SUCCESS));
        const QString driver = QStringLiteral("tsccvid.dll");
        // The size is in bytes and includes the terminating null: "tsccvid.dll" has 11 characters,
        // so (11 + 1) * 2 = 24.
        QCOMPARE(RegSetValueExW(key.get(), reinterpret_cast<LPCWSTR>(valueName.utf16()), 0, REG_SZ,
                                reinterpret_cast<const BYTE *>(driver.utf16()), DWORD((driver.size() + 1) * 2)),
                 LONG(ERROR_SUCCESS));
    }

    ICINFO info{};
    // Called with and without an info block; both must agree, so a null block only answers whether
    // the codec exists.
    QCOMPARE(ICInfo(ICTYPE_VIDEO, mmioFOURCC('t', 's', 'c', 'c'), &info) == TRUE, found);
    QCOMPARE(ICInfo(ICTYPE_VIDEO, mmioFOURCC('t', 's', 'c', 'c'), nullptr) == TRUE, found);
    if (found) {
        // On success the block is filled with its own size, the type, the handler and the
        // registered driver file name.
        QCOMPARE(info.dwSize, DWORD(sizeof(ICINFO)));
        QCOMPARE(info.fccType, ICTYPE_VIDEO);
        QCOMPARE(info.fccHandler, mmioFOURCC('t', 's', 'c', 'c'));
        QCOMPARE(QString::fromUtf16(info.szDriver), QStringLiteral("tsccvid.dll"));
    }
}

QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
