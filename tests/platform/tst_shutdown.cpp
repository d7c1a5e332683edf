// The stand-in's process token, privileges and system shutdown: a restart needs the shutdown
// privilege enabled, and lands in the journal, never on this computer. The token's
// membership in well-known groups.
#include "platform/journal.h"
#include "platform/winmembership.h"
#include "platform/winprocess.h"
#include "platform/winshutdown.h"
#include "platform/winsync.h"
#include "platform/wintoken.h"
#include "tests/support/testmachine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// Packs one LUID and its attribute bits into a TOKEN_PRIVILEGES with a count of 1. Attributes of
// SE_PRIVILEGE_ENABLED enable the privilege and 0 disables it.
TOKEN_PRIVILEGES privilegeState(const LUID &luid, DWORD attributes)
{
    TOKEN_PRIVILEGES state{};
    state.PrivilegeCount = 1;
    state.Privileges[0].Luid = luid;
    state.Privileges[0].Attributes = attributes;
    return state;
}

// Enables or disables one privilege of this program; returns the last error of the call.
DWORD adjust(LPCWSTR name, DWORD attributes)
{
    // The token is opened with adjust and query rights, because AdjustTokenPrivileges fails with
    // ERROR_ACCESS_DENIED on a query-only token, as tokenNeedsAdjustAccess shows. If opening
    // fails, its error is returned and there is no handle to close.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return GetLastError();
    LUID luid{};
    DWORD error = ERROR_SUCCESS;
    if (!LookupPrivilegeValueW(nullptr, name, &luid)) {
        error = GetLastError();
    } else {
        // The call succeeds even when a privilege is not held; the last error tells.
        TOKEN_PRIVILEGES state = privilegeState(luid, attributes);
        AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr);
        // ERROR_SUCCESS means the change was applied; ERROR_NOT_ALL_ASSIGNED means the privilege
        // is not held, which administratorPrivilegesFollowTheMachine expects for a standard user.
        error = GetLastError();
    }
    // Reached on both branches, so a failed name lookup still closes the token.
    CloseHandle(token);
    return error;
}

// Builds a SID under the NT authority from up to two subauthorities, with unused ones passed as 0,
// and checks it against the caller's own token, given as a null token. The result is true only
// when the check call succeeded and reported membership; a failed allocation gives false.
bool isMember(BYTE subAuthorityCount, DWORD first, DWORD second)
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, subAuthorityCount, first, second, 0, 0, 0, 0, 0, 0, &sid))
        return false;
    BOOL member = FALSE;
    const BOOL called = CheckTokenMembership(nullptr, sid, &member);
    // Freed before returning, since only the two BOOLs are still needed.
    FreeSid(sid);
    return called && member;
}

} // namespace

// Each test builds a TestMachine before calling anything, and facts given through setFacts, such
// as "administrator" or "processes", decide what the calls answer.
class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void lookupPrivilege_data();
    void lookupPrivilege();
    void tokenNeedsAdjustAccess();
    void otherProcessesTokensStayClosed();
    void administratorPrivilegesFollowTheMachine_data();
    void administratorPrivilegesFollowTheMachine();
    void shutdown_data();
    void shutdown();
    void membership_data();
    void membership();
    void membershipErrors();
};

void TestShutdown::lookupPrivilege_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("luid");

    // Rows with an empty system look up the local machine, passed as null. The name match ignores
    // case, so the lower-case row expects the same LowPart 19 as the exact spelling, while an
    // unknown name and a remote machine fail with distinct errors.
    QTest::newRow("shutdown") << "" << "SeShutdownPrivilege" << true << 0 << 19;
    QTest::newRow("case does not matter") << "" << "seshutdownprivilege" << true << 0 << 19;
    QTest::newRow("change notify") << "" << "SeChangeNotifyPrivilege" << true << 0 << 23;
    QTest::newRow("unknown") << "" << "SeFlyingPrivilege" << false << int(ERROR_NO_SUCH_PRIVILEGE) << 0;
    QTest::newRow("another machine") << "OTHERPC" << "SeShutdownPrivilege" << false << int(ERROR_BAD_NETPATH) << 0;
}

void TestShutdown::lookupPrivilege()
{
    QFETCH(QString, system);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(int, error);
    QFETCH(int, luid);

    TestMachine machine;
    // Starts with nonzero values in both halves, so a found lookup must overwrite them, leaving
    // HighPart at 0.
    LUID value{0xdead, 7};
    // Kept in a local so that its c_str() pointer stays valid through the call; the name's
    // temporary string lives until the end of the full expression.
    const std::u16string systemName = system.toStdU16String();
    const BOOL result =
        LookupPrivilegeValueW(system.isEmpty() ? nullptr : systemName.c_str(), name.toStdU16String().c_str(), &value);
    QCOMPARE(result != FALSE, found);
    // Checked on success too, so a successful lookup must leave the last error at 0.
    QCOMPARE(int(GetLastError()), error);
    if (found) {
        QCOMPARE(int(value.LowPart), luid);
        QCOMPARE(value.HighPart, 0);
    }
}

void TestShutdown::tokenNeedsAdjustAccess()
{
    TestMachine machine;
    HANDLE token = nullptr;
    QVERIFY(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    LUID luid{};
    QVERIFY(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &luid));
    TOKEN_PRIVILEGES state = privilegeState(luid, SE_PRIVILEGE_ENABLED);
    // With TOKEN_QUERY only, the call itself returns FALSE rather than succeeding with a last
    // error, and the privilege stays disabled.
    QVERIFY(!AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr));
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    QVERIFY(!Platform::isPrivilegeEnabled(QStringLiteral("SeShutdownPrivilege")));
    QVERIFY(CloseHandle(token));

    // Once the handle is closed, the same handle value is refused with ERROR_INVALID_HANDLE.
    QVERIFY(!AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

void TestShutdown::otherProcessesTokensStayClosed()
{
    TestMachine machine;
    // Registers one process, pid 9004100, so that OpenProcess on it succeeds and only the token
    // request can fail.
    machine.setFacts({{QStringLiteral("processes"),
                       QJsonArray{QJsonObject{{QStringLiteral("pid"), 9004100},
                                              {QStringLiteral("parentPid"), 9000600},
                                              {QStringLiteral("exeFile"), QStringLiteral("Lesson.exe")}}}}});
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 9004100);
    QVERIFY(process);
    // Preset to a non-null value so the test sees the failed call write null back.
    HANDLE token = reinterpret_cast<HANDLE>(1);
    QVERIFY(!OpenProcessToken(process, TOKEN_QUERY, &token));
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    QVERIFY(!token);
    CloseHandle(process);
}

void TestShutdown::administratorPrivilegesFollowTheMachine_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<int>("error");

    // An administrator holds SeDebugPrivilege, so both enabling and disabling return
    // ERROR_SUCCESS. A standard user gets ERROR_NOT_ALL_ASSIGNED both times, and the privilege
    // never reads as enabled.
    QTest::newRow("administrator") << true << int(ERROR_SUCCESS);
    QTest::newRow("standard user") << false << int(ERROR_NOT_ALL_ASSIGNED);
}

void TestShutdown::administratorPrivilegesFollowTheMachine()
{
    QFETCH(bool, administrator);
    QFETCH(int, error);

    TestMachine machine;
    machine.setFacts({{QStringLiteral("administrator"), administrator}});
    QCOMPARE(int(adjust(u"SeDebugPrivilege", SE_PRIVILEGE_ENABLED)), error);
    QCOMPARE(Platform::isPrivilegeEnabled(QStringLiteral("SeDebugPrivilege")), administrator);
    // Disabling reports the same error as enabling did, and afterwards the privilege is off in
    // both rows.
    QCOMPARE(int(adjust(u"SeDebugPrivilege", 0)), error);
    QVERIFY(!Platform::isPrivilegeEnabled(QStringLiteral("SeDebugPrivilege")));
}

void TestShutdown::shutdown_data()
{
    QTest::addColumn<bool>("privilege");
    QTest::addColumn<QString>("machineName");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("journal");

    const uint restart = SHUTDOWN_RESTART | SHUTDOWN_RESTARTAPPS;
    // On success the journal line carries the flags and reason that were passed in, as eight
    // hexadecimal digits each, and gracePeriod 0 from the fourth argument.
    QTest::newRow("restart") << true << "" << restart << 0
                             << "System restart initiated: flags=0x00000084 reason=0x80040002 gracePeriod=0";
    QTest::newRow("power off") << true << "" << uint(SHUTDOWN_POWEROFF) << 0
                               << "System shutdown initiated: flags=0x00000008 reason=0x80040002 gracePeriod=0";
    // An empty journal column means no entry is expected, because the failed call starts nothing.
    QTest::newRow("without the privilege") << false << "" << restart << int(ERROR_ACCESS_DENIED) << "";
    QTest::newRow("another machine") << true << "OTHERPC" << restart << int(ERROR_BAD_NETPATH) << "";
    // Asking for restart and power off together is refused with ERROR_INVALID_PARAMETER.
    QTest::newRow("restart and power off") << true << "" << uint(SHUTDOWN_RESTART | SHUTDOWN_POWEROFF)
                                           << int(ERROR_INVALID_PARAMETER) << "";
}

void TestShutdown::shutdown()
{
    QFETCH(bool, privilege);
    QFETCH(QString, machineName);
    QFETCH(uint, flags);
    QFETCH(int, result);
    QFETCH(QString, journal);

    TestMachine machine;
    // Only rows with the privilege enable SeShutdownPrivilege; the "without the privilege" row
    // leaves it off and so expects ERROR_ACCESS_DENIED.
    if (privilege)
        QCOMPARE(adjust(SE_SHUTDOWN_NAME, SE_PRIVILEGE_ENABLED), DWORD(ERROR_SUCCESS));
    // Non-const because InitiateShutdownW takes a writable machine-name pointer, which &name[0]
    // supplies.
    std::u16string name = machineName.toStdU16String();
    const DWORD answer =
        InitiateShutdownW(machineName.isEmpty() ? nullptr : &name[0], nullptr, 0, flags,
                          SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION);
    QCOMPARE(int(answer), result);
    // Compared as a whole list: exactly one entry after a successful call and none after a failed
    // one.
    QCOMPARE(Platform::Journal::entries(), journal.isEmpty() ? QStringList() : QStringList(journal));
    // Every row ends by disabling the privilege and expects success, whether or not the row
    // enabled it.
    QCOMPARE(adjust(SE_SHUTDOWN_NAME, 0), DWORD(ERROR_SUCCESS));
}

void TestShutdown::membership_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::newRow("administrator") << true;
    QTest::newRow("standard user") << false;
}

void TestShutdown::membership()
{
    QFETCH(bool, administrator);
    TestMachine machine;
    machine.setFacts({{"administrator", administrator}});

    // Only the Administrators alias follows the administrator fact; Users and Authenticated Users
    // hold in both rows. With a count of 1, the trailing 0 subauthority is not used.
    QCOMPARE(isMember(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS), administrator);
    QVERIFY(isMember(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS));
    QVERIFY(isMember(1, SECURITY_AUTHENTICATED_USER_RID, 0));
    QVERIFY(!isMember(1, 18, 0)); // the local system account
}

void TestShutdown::membershipErrors()
{
    TestMachine machine;
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    // A subauthority count of 9 is more than the eight subauthority arguments, and the call must
    // leave sid null when it fails.
    QVERIFY(!AllocateAndInitializeSid(&authority, 9, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    QVERIFY(!sid);

    QVERIFY(AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                     0, 0, &sid));
    BOOL member = TRUE;
    // The address of an int is passed as the token; it is not an impersonation token, so the call
    // fails with ERROR_NO_IMPERSONATION_TOKEN.
    int token = 0;
    QVERIFY(!CheckTokenMembership(&token, sid, &member));
    QCOMPARE(GetLastError(), DWORD(ERROR_NO_IMPERSONATION_TOKEN));
    // A null result pointer is refused as an invalid parameter.
    QVERIFY(!CheckTokenMembership(nullptr, sid, nullptr));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // FreeSid returns null both for an allocated SID and for null.
    QCOMPARE(FreeSid(sid), nullptr);
    QCOMPARE(FreeSid(nullptr), nullptr);
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
