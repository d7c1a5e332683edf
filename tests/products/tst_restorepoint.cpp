// The system restore point: the System Restore library of the stand-in (loaded by name),
// and the restore-point product run in a process of its own per case, with every outcome
// machine.json can set. The journal shows what System Restore did.
#include "platform/journal.h"
#include "platform/srclient.h"
#include "platform/wincom.h"
#include "platform/winlibrary.h"
#include "platform/winsecurity.h"
#include "products/systemrestoreproduct.h"
#include "tests/support/programprocess.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"

#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// Suite name that the restore-point descriptions are built from; the outcome and destroy cases
// expect the run program to use it when no --suite argument is passed, giving descriptions such as
// "Installing " + Suite.
const QString Suite = QStringLiteral("Zelto Mellary");

// Builds the journal line that System Restore writes for an outer begin; the event number is fixed
// at 100, so nested begins (102) have to be written out in full, as systemRestoreCalls does. For
// example, begunLine(0, 7, "outer") gives ... begun: event=100 type=0 sequence=7
// description="outer".
QString begunLine(int type, qint64 sequence, const QString &description)
{
    return QStringLiteral("System restore point begun: event=100 type=%1 sequence=%2 description=\"%3\"")
        .arg(type)
        .arg(sequence)
        .arg(description);
}

// Counterpart of begunLine for an outer end, with event 101 fixed; a nested end (103) needs its
// line written out in full.
QString endedLine(int type, qint64 sequence, const QString &description)
{
    return QStringLiteral("System restore point ended: event=101 type=%1 sequence=%2 description=\"%3\"")
        .arg(type)
        .arg(sequence)
        .arg(description);
}

// Keeps only the journal lines that start with "System restore point", in their order, so that
// other journal entries never disturb the exact list comparisons below.
QStringList restoreJournal()
{
    QStringList lines;
    for (const QString &line : Platform::Journal::entries()) {
        if (line.startsWith(QLatin1String("System restore point")))
            lines.append(line);
    }
    return lines;
}

// exitCode stays -1 and output stays empty when the process times out or does not end normally, so
// the QCOMPARE against 0 in each caller then fails.
struct RunResult
{
    int exitCode = -1;
    QStringList output;
};

// The product in a process of its own, on the machine of the current TestMachine.
RunResult runProduct(const QStringList &arguments)
{
    QProcess process;
    // Standard error goes straight to the test's own error stream, so only standard output
    // (signals, log lines and the final "destroyed" line) is collected into output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(ProgramProcess::builtProgram(QStringLiteral("restorepointrun")), arguments);
    RunResult result;
    // After 60 seconds the process is killed and waited for, so that it never outlives the
    // QProcess object; the caller then sees exit code -1 and no output.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash counts as -1, not as whatever exit code QProcess reports for it, so it can never
    // pass as a 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Empty pieces are dropped, so a trailing newline adds no empty last element and output.last()
    // is the last line actually printed.
    result.output = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

// Fills a zeroed RESTOREPOINTINFOW and calls SRSetRestorePointW; the description is copied as
// UTF-16 units without a terminator, so the zeroing supplies the terminating null, and a
// description must be shorter than szDescription. The call's result goes to *ok, and the status
// block is returned.
STATEMGRSTATUS callRestore(DWORD eventType, DWORD restoreType, INT64 sequence, const QString &description, BOOL *ok)
{
    RESTOREPOINTINFOW info = {};
    info.dwEventType = eventType;
    info.dwRestorePtType = restoreType;
    info.llSequenceNumber = sequence;
    std::copy(description.utf16(), description.utf16() + description.size(), info.szDescription);
    STATEMGRSTATUS status = {};
    *ok = SRSetRestorePointW(&info, &status);
    return status;
}

} // namespace

class RestorePointTest : public QObject
{
    Q_OBJECT

private slots:
    void libraryIsLoadedByName_data();
    void libraryIsLoadedByName();
    void unknownFunctionsAndHandles();
    void systemRestoreCalls();
    void comCallbackAccessList();
    void productDefaults();
    void outcomes_data();
    void outcomes();
    void aLongSuiteNameIsCut();
    void destroyingTheProductWhileItBegins();
};

// Each row gives a name to load, the systemRestore facts of the machine and whether the load must
// succeed; only the "absent" row changes the facts, so that a correct name fails there.
void RestorePointTest::libraryIsLoadedByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("systemRestore");
    QTest::addColumn<bool>("loads");

    QTest::newRow("plain name") << "srclient.dll" << QJsonObject() << true;
    QTest::newRow("other case, no extension") << "SRCLIENT" << QJsonObject() << true;
    QTest::newRow("system folder") << "C:\\Windows\\System32\\srclient.dll" << QJsonObject() << true;
    // Windows upper-cases each character: the dotless i becomes "I", and the name is the library's.
    QTest::newRow("dotless i") << QStringLiteral("SRCL\u0131ENT.DLL") << QJsonObject() << true;
    QTest::newRow("absent on this machine") << "srclient.dll" << QJsonObject{{"present", false}} << false;
    QTest::newRow("unknown library") << "notthere.dll" << QJsonObject() << false;
}

void RestorePointTest::libraryIsLoadedByName()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, systemRestore);
    QFETCH(bool, loads);

    TestMachine machine;
    // The facts are set before LoadLibraryW, so whether the library is present on this machine
    // decides the load.
    machine.setFacts({{QStringLiteral("systemRestore"), systemRestore}});
    const HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(name.utf16()));
    QCOMPARE(module != nullptr, loads);
    // Both failing rows, the absent library and the unknown name alike, must report
    // ERROR_MOD_NOT_FOUND.
    if (!loads) {
        QCOMPARE(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
        return;
    }
    // A loaded module must export SRSetRestorePointW, and FreeLibrary drops the single reference
    // that this load took.
    QVERIFY(GetProcAddress(module, "SRSetRestorePointW"));
    QVERIFY(FreeLibrary(module));
}

void RestorePointTest::unknownFunctionsAndHandles()
{
    TestMachine machine;
    const HMODULE module = LoadLibraryW(u"srclient.dll");
    QVERIFY(module);
    // Loading the library a second time returns the same handle and adds a second reference; that
    // is why the two FreeLibrary calls below both succeed and a third one fails.
    QCOMPARE(LoadLibraryW(u"srclient.dll"), module);
    // A name that the module does not export fails with ERROR_PROC_NOT_FOUND, while the handle
    // itself stays valid.
    QVERIFY(!GetProcAddress(module, "SRRemoveRestorePoint"));
    QCOMPARE(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    QVERIFY(FreeLibrary(module));
    QVERIFY(FreeLibrary(module));
    // Every reference is gone: the handle is no longer loaded.
    QVERIFY(!FreeLibrary(module));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // Once the module is unloaded, even a function that it exports cannot be found through the old
    // handle, and the error is ERROR_INVALID_HANDLE, not ERROR_PROC_NOT_FOUND.
    QVERIFY(!GetProcAddress(module, "SRSetRestorePointW"));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

void RestorePointTest::systemRestoreCalls()
{
    TestMachine machine;
    // The sequence fact is the first sequence number handed out, so the outer begin gets 7 and the
    // nested begin gets 8.
    machine.setFacts({{QStringLiteral("systemRestore"), QJsonObject{{"sequence", 7}}}});
    BOOL ok = FALSE;

    // An end that no begin opened is refused, and so is an unknown event.
    STATEMGRSTATUS status = callRestore(END_SYSTEM_CHANGE, APPLICATION_INSTALL, 7, QStringLiteral("x"), &ok);
    QVERIFY(!ok);
    QCOMPARE(status.nStatus, DWORD(ERROR_INVALID_DATA));
    // Event type 99 is not a known event; it fails with ERROR_INVALID_PARAMETER, which tells it
    // apart from the ERROR_INVALID_DATA of an end that has nothing open.
    status = callRestore(99, APPLICATION_INSTALL, 0, QStringLiteral("x"), &ok);
    QVERIFY(!ok);
    QCOMPARE(status.nStatus, DWORD(ERROR_INVALID_PARAMETER));

    // A begin passes sequence 0; the sequence number in the returned status is the one that the
    // matching end must quote.
    status = callRestore(BEGIN_SYSTEM_CHANGE, APPLICATION_INSTALL, 0, QStringLiteral("outer"), &ok);
    QVERIFY(ok);
    QCOMPARE(status.llSequenceNumber, INT64(7));
    status = callRestore(BEGIN_NESTED_SYSTEM_CHANGE, APPLICATION_INSTALL, 0, QStringLiteral("inner"), &ok);
    QVERIFY(ok);
    QCOMPARE(status.llSequenceNumber, INT64(8));
    // A nested end does not close the outer restore point.
    status = callRestore(END_NESTED_SYSTEM_CHANGE, APPLICATION_INSTALL, 7, QStringLiteral("inner"), &ok);
    QVERIFY(!ok);
    // The nested end succeeds only with the nested point's own sequence, 8.
    status = callRestore(END_NESTED_SYSTEM_CHANGE, APPLICATION_INSTALL, 8, QStringLiteral("inner"), &ok);
    QVERIFY(ok);
    status = callRestore(END_SYSTEM_CHANGE, APPLICATION_INSTALL, 7, QStringLiteral("outer"), &ok);
    QVERIFY(ok);
    // Ending 7 a second time fails, since that point was already closed.
    status = callRestore(END_SYSTEM_CHANGE, APPLICATION_INSTALL, 7, QStringLiteral("outer"), &ok);
    QVERIFY(!ok);

    // Only the four calls that succeeded leave journal lines; refused calls leave none.
    // APPLICATION_INSTALL appears in the journal as type=0.
    QCOMPARE(restoreJournal(),
             (QStringList{begunLine(0, 7, QStringLiteral("outer")),
                          QStringLiteral("System restore point begun: event=102 type=0 sequence=8 description=\"inner\""),
                          QStringLiteral("System restore point ended: event=103 type=0 sequence=8 description=\"inner\""),
                          endedLine(0, 7, QStringLiteral("outer"))}));

    // With no info block, the failure is reported through GetLastError and not through the status.
    QVERIFY(!SRSetRestorePointW(nullptr, &status));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

void RestorePointTest::comCallbackAccessList()
{
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    BYTE localSystem[SECURITY_MAX_SID_SIZE];
    // Four bytes is too small: the first call fails with ERROR_INSUFFICIENT_BUFFER and updates
    // size to the 16 bytes that the administrators SID needs, and the second call succeeds with
    // that size.
    DWORD size = 4;
    QVERIFY(!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    QCOMPARE(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    QCOMPARE(size, DWORD(16));
    QVERIFY(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    size = sizeof(localSystem);
    QVERIFY(CreateWellKnownSid(WinLocalSystemSid, nullptr, localSystem, &size));
    // The local system SID has one subauthority and the administrators SID has two, hence 12 bytes
    // against 16.
    QCOMPARE(GetLengthSid(localSystem), DWORD(12));
    QVERIFY(!EqualSid(administrators, localSystem));

    // Both entries are zeroed and get the same rights and settings; they differ only in the SID
    // set below.
    EXPLICIT_ACCESS_W access[2] = {};
    for (int index = 0; index < 2; ++index) {
        access[index].grfAccessPermissions = COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL;
        access[index].grfAccessMode = SET_ACCESS;
        access[index].grfInheritance = NO_INHERITANCE;
        access[index].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access[index].Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    }
    // With TRUSTEE_IS_SID, ptstrName carries a pointer to the SID bytes, hence the cast.
    access[0].Trustee.ptstrName = reinterpret_cast<LPWSTR>(administrators);
    access[1].Trustee.ptstrName = reinterpret_cast<LPWSTR>(localSystem);
    PACL acl = nullptr;
    // With no old ACL, a new ACL is allocated holding one access-allowed entry per input entry, in
    // input order; the loop below checks that order by index.
    QCOMPARE(SetEntriesInAclW(2, access, nullptr, &acl), DWORD(ERROR_SUCCESS));
    QCOMPARE(acl->AceCount, WORD(2));
    for (DWORD index = 0; index < 2; ++index) {
        LPVOID entry = nullptr;
        QVERIFY(GetAce(acl, index, &entry));
        const auto *ace = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
        QCOMPARE(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        QCOMPARE(ace->Mask, DWORD(COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL));
        // SidStart marks where the SID begins inside the entry; the const_cast is needed because
        // EqualSid takes a non-const pointer.
        QVERIFY(EqualSid(const_cast<DWORD *>(&ace->SidStart), index == 0 ? administrators : localSystem));
    }

    // An absolute descriptor that points at the administrators buffer and at acl, so both must
    // stay alive for as long as the descriptor is used.
    SECURITY_DESCRIPTOR descriptor;
    QVERIFY(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    QVERIFY(SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
    QVERIFY(SetSecurityDescriptorGroup(&descriptor, administrators, FALSE));
    QVERIFY(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
    QVERIFY(IsValidSecurityDescriptor(&descriptor));
    QVERIFY(descriptor.Control & SE_DACL_PRESENT);

    // A name cannot be looked up here.
    access[0].Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    PACL refused = nullptr;
    QCOMPARE(SetEntriesInAclW(1, access, acl, &refused), DWORD(ERROR_NONE_MAPPED));
    QVERIFY(!refused);
    // SetEntriesInAclW allocated acl, so LocalFree releases it; refused is null, so it needs no
    // release.
    LocalFree(acl);
}

void RestorePointTest::productDefaults()
{
    TestMachine machine;
    TestProductContext wizard;
    // Built in this process, with no run program, to read the product's fixed properties.
    SystemRestoreProduct product(QStringLiteral("C:\\Payload"), &wizard, 0);

    QCOMPARE(product.parent(), &wizard);
    QCOMPARE(product.getId(), QStringLiteral("SystemRestorePoint"));
    QCOMPARE(product.getDisplayName(), QStringLiteral("Creating System Restore Point"));
    QVERIFY(product.isFailureIgnored());
    QVERIFY(product.isNotListed());
    QVERIFY(product.hasInstallFolderCaption());
    QVERIFY(product.isInstallProduct());
    QVERIFY(product.isEnabled());
    QVERIFY(product.isAvailable());
    QVERIFY(!product.isInstalled());
    QVERIFY(!product.isUpgradable());
    QVERIFY(!product.hasInstalledEntries());
    QVERIFY(product.getUpgradeCode().isEmpty());
    QVERIFY(product.getProductCode().isEmpty());
    QCOMPARE(QString::fromStdWString(product.getProductVersion().ToString()), QStringLiteral("0.0.0.0"));
    // Detection alone writes nothing to the restore journal; only installing begins a restore
    // point.
    product.detect();
    QVERIFY(restoreJournal().isEmpty());
}

// Columns: the systemRestore facts, the arguments for the run program, the exact restore journal
// expected, log lines that must be printed, and prefixes that no output line may start with.
void RestorePointTest::outcomes_data()
{
    QTest::addColumn<QJsonObject>("systemRestore");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QStringList>("logLines");
    QTest::addColumn<QStringList>("absentLogLines");

    const QString installing = QStringLiteral("Installing ") + Suite;
    const QString trying = QStringLiteral("log: System restore point: trying BEGIN_SYSTEM_CHANGE");
    const QString tryingEnd = QStringLiteral("log: System restore point: trying END_SYSTEM_CHANGE");

    // A sequence of 42 is begun during install and ended at finish, and the end quotes the same
    // 42.
    QTest::newRow("begun and ended at finish")
        << QJsonObject{{"sequence", 42}} << QStringList()
        << QStringList{begunLine(0, 42, installing), endedLine(0, 42, installing)}
        << QStringList{trying, QStringLiteral("log: System restore point: operation succeeded with sequence number 42"),
                       tryingEnd + QStringLiteral(" with sequence 42")}
        << QStringList();
    // Without finish, only the begin is journaled, and no end is even tried.
    QTest::newRow("left open without finish")
        << QJsonObject{{"sequence", 5}} << QStringList{QStringLiteral("--no-finish")}
        << QStringList{begunLine(0, 5, installing)} << QStringList{trying} << QStringList{tryingEnd};
    // Status 1058 is reported as System Restore being turned off; nothing is journaled and no end
    // is tried.
    QTest::newRow("turned off")
        << QJsonObject{{"status", 1058}} << QStringList() << QStringList()
        << QStringList{trying, QStringLiteral("log: Failure to create the restore point; error=1058"),
                       QStringLiteral("log: System Restore is turned off.")}
        << QStringList{tryingEnd};
    // Any other status only logs its number; the "turned off" line must not appear.
    QTest::newRow("other failure")
        << QJsonObject{{"status", 112}} << QStringList() << QStringList()
        << QStringList{trying, QStringLiteral("log: Failure to create the restore point; error=112")}
        << QStringList{QStringLiteral("log: System Restore is turned off."), tryingEnd};
    // With the library absent, no begin is attempted at all.
    QTest::newRow("not present")
        << QJsonObject{{"present", false}} << QStringList() << QStringList()
        << QStringList{QStringLiteral("log: System Restore is not present.")} << QStringList{trying, tryingEnd};
    // When COM security has already been set, the product logs the failure and never tries the
    // begin.
    QTest::newRow("COM security set by someone else")
        << QJsonObject() << QStringList{QStringLiteral("--com-security-taken")} << QStringList()
        << QStringList{QStringLiteral("log: Unexpected error: failed to initialize COM security")}
        << QStringList{trying, tryingEnd};
    // A dry run makes no System Restore call and logs no attempt.
    QTest::newRow("dry run") << QJsonObject() << QStringList{QStringLiteral("--dry-run")} << QStringList()
                             << QStringList() << QStringList{trying, tryingEnd};
    // Restore mode 1 leaves the install step without a restore point; Finish then has
    // nothing to end.
    QTest::newRow("install in uninstall mode")
        << QJsonObject() << QStringList{QStringLiteral("--mode"), QStringLiteral("1")} << QStringList()
        << QStringList() << QStringList{trying, tryingEnd};
    // In uninstall, the begin has type 1 and the "Uninstalling" description, while the journal
    // shows the end with type 1 and the "Installing" description.
    QTest::newRow("uninstall")
        << QJsonObject{{"sequence", 9}}
        << QStringList{QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--uninstall")}
        << QStringList{begunLine(1, 9, QStringLiteral("Uninstalling ") + Suite), endedLine(1, 9, installing)}
        << QStringList{trying, tryingEnd + QStringLiteral(" with sequence 9")} << QStringList();
}

// Whatever System Restore does, the product answers installSucceeded, and an end is sent
// only for a restore point that was begun.
void RestorePointTest::outcomes()
{
    QFETCH(QJsonObject, systemRestore);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, journal);
    QFETCH(QStringList, logLines);
    QFETCH(QStringList, absentLogLines);

    TestMachine machine;
    machine.setFacts({{QStringLiteral("systemRestore"), systemRestore}});
    const RunResult run = runProduct(arguments);

    QCOMPARE(run.exitCode, 0);
    // Exactly one success signal is expected, whatever the outcome.
    QCOMPARE(run.output.count(QStringLiteral("signal: installSucceeded")), 1);
    QVERIFY(!run.output.contains(QStringLiteral("signal: installFailed")));
    // "destroyed" is always the last line, so the product is torn down only after everything else
    // has been printed.
    QCOMPARE(run.output.last(), QStringLiteral("destroyed"));
    QCOMPARE(restoreJournal(), journal);
    for (const QString &line : logLines)
        QVERIFY2(run.output.contains(line), qPrintable(line + QStringLiteral("\n") + run.output.join('\n')));
    // Absent lines are matched as prefixes, so tryingEnd also excludes "trying END_SYSTEM_CHANGE
    // with sequence …".
    for (const QString &line : absentLogLines) {
        for (const QString &output : run.output)
            QVERIFY2(!output.startsWith(line), qPrintable(output));
    }
}

void RestorePointTest::aLongSuiteNameIsCut()
{
    TestMachine machine;
    // Sixty-one characters, so "Installing " plus the suite is 72 UTF-16 units, which left(63)
    // cuts by 9.
    const QString suite = QStringLiteral("Zelto Mellary Education Suite for Classrooms and Home Schools");
    const RunResult run = runProduct({QStringLiteral("--suite"), suite, QStringLiteral("--no-finish")});

    QCOMPARE(run.exitCode, 0);
    const QString description = (QStringLiteral("Installing ") + suite).left(63);
    // This guards that the text really was longer than 63; left() alone would not make a shorter
    // string reach 63.
    QCOMPARE(description.size(), 63);
    // No sequence fact is set here, and the first sequence handed out is 1.
    QCOMPARE(restoreJournal(), QStringList{begunLine(0, 1, description)});
}

// The begin call cannot be interrupted: the product waits for its thread, which ends when
// the call returns; nothing is reported any more, and nothing aborts.
void RestorePointTest::destroyingTheProductWhileItBegins()
{
    TestMachine machine;
    // The begin call blocks for 1.5 s, which leaves time for the run program to destroy the
    // product while the call is still in progress.
    machine.setFacts({{QStringLiteral("systemRestore"), QJsonObject{{"delayMs", 1500}, {"sequence", 3}}}});
    const RunResult run = runProduct({QStringLiteral("--destroy-while-running")});

    QCOMPARE(run.exitCode, 0);
    // Once the product is destroyed, the finished begin reports nothing.
    QVERIFY(!run.output.contains(QStringLiteral("signal: installSucceeded")));
    QVERIFY(run.output.last().startsWith(QStringLiteral("destroyed after ")));
    // The third space-separated field is the time waited, for example 1497 from "destroyed after
    // 1497".
    const int waited = run.output.last().section(QLatin1Char(' '), 2, 2).toInt();
    // At least 500 shows that the destroy waited on the blocked call; the bound is below 1500
    // because some of the delay may have passed before the destroy started.
    QVERIFY2(waited >= 500, qPrintable(run.output.last()));
    // The begin still completes and is journaled, and no end follows it.
    QCOMPARE(restoreJournal(), QStringList{begunLine(0, 3, QStringLiteral("Installing ") + Suite)});
}

QTEST_MAIN(RestorePointTest)
#include "tst_restorepoint.moc"
