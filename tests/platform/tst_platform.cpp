// The machine folder, machine facts, journal, Windows paths, environment and named mutexes.
#include "platform/journal.h"
#include "platform/kernel/namedmutex.h"
#include "platform/machinefacts.h"
#include "platform/machinefolder.h"
#include "platform/registrysettings.h"
#include "platform/formatmessage.h"
#include "platform/securefile.h"
#include "platform/systemerror.h"
#include "platform/winbase.h"
#include "platform/windowspath.h"
#include "platform/winshell.h"
#include "platform/winsync.h"
#include "tests/support/machinesnapshot.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <thread>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// Copies the QString's UTF-16 units into a std::u16string of the same length, so the wide
// Win32-style calls below get a NUL-terminated string whose storage lives as long as the returned
// object; callers keep that object in a local for as long as the pointer from c_str() is in use.
std::u16string u16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

// Everything below a folder, links as links, with modes.
MachineSnapshot::State tree(const QString &root)
{
    // With LinksAsLinks a symbolic link is recorded as a link in the snapshot, so comparing an
    // outside folder before and after a call shows any entry made or changed inside it.
    return MachineSnapshot::folder(root, MachineSnapshot::Modes | MachineSnapshot::LinksAsLinks);
}

// An outside folder holding a user's file, as a redirected folder would.
bool fillOutside(const QString &folder)
{
    QFile file(folder + QStringLiteral("/notes.txt"));
    // True only when the folder could be made, the file opened and all 14 bytes of "a user's
    // notes" written; 14 is that text's length, so a short write counts as failure.
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write("a user's notes") == 14;
}

} // namespace

// QTest::qExec runs these private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name without it; most tests begin by making a
// TestMachine.
class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void newMachineFolderHasDefaults();
    void factsOverrideDefaults();
    void damagedFactsFallBackToDefaults();
    void heldFactsAreReadOnce();
    void factsThatAreNoObjectSayWhatTheyHold_data();
    void factsThatAreNoObjectSayWhatTheyHold();
    void faultCodes_data();
    void faultCodes();
    void systemFailuresInWindowsWords_data();
    void systemFailuresInWindowsWords();
    void newFileLeavesWhatStandsAtItsName_data();
    void newFileLeavesWhatStandsAtItsName();
    void missingBaseFolderIsTheReason_data();
    void missingBaseFolderIsTheReason();
    void journalKeepsLinesInOrder();
    void windowsPathToLocal_data();
    void windowsPathToLocal();
    void windowsPathReusesExistingCase();
    void windowsPathRoundTrip();
    void specialFolders_data();
    void specialFolders();
    void expandEnvironment_data();
    void expandEnvironment();
    void expandEnvironmentBufferRules();
    void moduleFileName();
    void mutexExistsOnlyWhileOpen();
    void mutexOwnershipIsExclusiveAcrossHandles();
    void mutexHeldByAnotherProcess();
    void mutexLockFileLinkIsNotFollowed();
    void mutexFolderLinkIsNotFollowed();
    void danglingFactsLinkGivesWayToDefaults();
    void machineFolderIsResolvedOncePerProcess();
    void standardFoldersAreNotMadeThroughALink_data();
    void standardFoldersAreNotMadeThroughALink();
    void expandingNamesMakesNoFolder();
    void closeHandleTwiceFails();
    void registrySettingsRoundTrip_data();
    void registrySettingsRoundTrip();
    void registrySettingsRemoveGroup();
};

void TestPlatform::newMachineFolderHasDefaults()
{
    // Making the TestMachine is all it takes for the machine folder to be laid out: the checks
    // below find machine.json and drive/ already there, with the written facts equal to
    // MachineFacts::defaults().
    TestMachine machine;
    QCOMPARE(Platform::MachineFolder::root(), machine.root());
    QVERIFY(QFile::exists(machine.filePath(QStringLiteral("machine.json"))));
    QVERIFY(QDir(machine.filePath(QStringLiteral("drive"))).exists());
    const QJsonObject written = QJsonDocument::fromJson(machine.readFile(QStringLiteral("machine.json"))).object();
    QCOMPARE(written, Platform::MachineFacts::defaults());
    // With the default facts the process counts as an administrator and the OS major version reads
    // as 10.
    QVERIFY(Platform::MachineFacts::isAdministrator());
    QCOMPARE(Platform::MachineFacts::value(QStringLiteral("osVersion")).toObject().value(QStringLiteral("major")).toInt(), 10);
}

void TestPlatform::factsOverrideDefaults()
{
    TestMachine machine;
    // Only these two keys are set; the screenDpi check below shows every other key still reads its
    // default value.
    machine.setFacts({{QStringLiteral("administrator"), false}, {QStringLiteral("userName"), QStringLiteral("Ana")}});
    QVERIFY(!Platform::MachineFacts::isAdministrator());
    QCOMPARE(Platform::MachineFacts::userName(), QStringLiteral("Ana"));
    // Keys not overridden keep their defaults.
    QCOMPARE(Platform::MachineFacts::value(QStringLiteral("screenDpi")).toInt(), 96);

    // A change written right after the first read is seen, even at the same size.
    machine.setFacts({{QStringLiteral("userName"), QStringLiteral("Bea")}});
    // No Hold is alive here, so this read goes back to machine.json and sees the new name;
    // heldFactsAreReadOnce shows the opposite while a Hold exists.
    QCOMPARE(Platform::MachineFacts::userName(), QStringLiteral("Bea"));
}

// An engine call holds the facts it found: a change of machine.json meanwhile is not seen
// on its thread until the last hold ends, and other threads read the file as before.
void TestPlatform::heldFactsAreReadOnce()
{
    TestMachine machine;
    machine.setFacts({{QStringLiteral("userName"), QStringLiteral("Ana")}});
    {
        // While this Hold lives on this thread, reads give the facts found when it was made
        // (userName "Ana"), even after setFacts rewrites the file on the next line.
        const Platform::MachineFacts::Hold call;
        machine.setFacts({{QStringLiteral("userName"), QStringLiteral("Bea")}});
        QCOMPARE(Platform::MachineFacts::userName(), QStringLiteral("Ana"));
        {
            // A nested Hold does not read the file again, and its end does not release the outer
            // one: the read after its scope still gives "Ana".
            const Platform::MachineFacts::Hold inner;
            QCOMPARE(Platform::MachineFacts::userName(), QStringLiteral("Ana"));
        }
        QCOMPARE(Platform::MachineFacts::userName(), QStringLiteral("Ana"));
        QString elsewhere;
        // A new thread has no Hold of its own, so its read goes to the file and finds "Bea"; the
        // join before the compare makes its write to elsewhere visible here.
        std::thread other([&elsewhere] { elsewhere = Platform::MachineFacts::userName(); });
        other.join();
        QCOMPARE(elsewhere, QStringLiteral("Bea"));
    }
    // Once the last Hold on this thread has ended, reads go back to the file.
    QCOMPARE(Platform::MachineFacts::userName(), QStringLiteral("Bea"));
}

void TestPlatform::damagedFactsFallBackToDefaults()
{
    TestMachine machine;
    // The JSON is cut off in the middle of a value, so it cannot be parsed at all.
    machine.writeFile(QStringLiteral("machine.json"), "{ \"administrator\": fal");
    // ignoreMessage both hides the expected critical log line and makes the test fail if no
    // matching line is logged.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("machine\\.json is damaged")));
    // The damaged file yields the defaults, in which administrator is true.
    QVERIFY(Platform::MachineFacts::isAdministrator());
    // The damaged file is left for the person who wrote it.
    QCOMPARE(machine.readFile(QStringLiteral("machine.json")), QByteArray("{ \"administrator\": fal"));
}

void TestPlatform::factsThatAreNoObjectSayWhatTheyHold_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("holds");

    // Qt's reader takes only an object or an array as a whole document.
    QTest::newRow("array of facts") << QByteArray("[{\"administrator\": false}]") << "an array";
    // An empty array is still reported as an array, not as missing facts, and also falls back to
    // the defaults.
    QTest::newRow("empty array") << QByteArray("[]") << "an array";
}

void TestPlatform::factsThatAreNoObjectSayWhatTheyHold()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, holds);

    TestMachine machine;
    machine.writeFile(QStringLiteral("machine.json"), contents);
    // The pattern ends in "$", so the whole message must end with "using the defaults."; %1 is
    // filled from the row's holds column.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("machine\\.json is damaged \\(it holds %1, not an object of facts\\); "
                                                           "using the defaults\\.$")
                                                .arg(holds)));
    QVERIFY(Platform::MachineFacts::isAdministrator());
    // The file is left exactly as written, whichever of the two rows ran.
    QCOMPARE(machine.readFile(QStringLiteral("machine.json")), contents);
}

void TestPlatform::faultCodes_data()
{
    QTest::addColumn<QJsonValue>("fault"); // undefined: the step has no entry
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("result");

    // 0x80070005 reinterpreted as a signed int; the rows expect faultResult to give it only where
    // the code has its top bit set, and 0 for codes such as 5, 1 or 1618.
    const int accessDenied = int(0x80070005u);
    QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << quint32(0) << 0;
    QTest::newRow("number") << QJsonValue(5) << quint32(5) << 0;
    // -2147024891 has the same 32 bits as 0x80070005 (2147942405 minus 4294967296), so a negative
    // JSON number gives that code unchanged.
    QTest::newRow("negative number") << QJsonValue(-2147024891.0) << quint32(0x80070005u) << accessDenied;
    // The spaces around the hex text are ignored and the "0x" prefix read as base 16.
    QTest::newRow("hex text") << QJsonValue(QStringLiteral(" 0x80070005 ")) << quint32(0x80070005u) << accessDenied;
    QTest::newRow("decimal text") << QJsonValue(QStringLiteral("1618")) << quint32(1618) << 0;
    QTest::newRow("success code") << QJsonValue(1) << quint32(1) << 0;
    // Text that holds no number and a truth value both give code 0, the same as a step with no
    // entry.
    QTest::newRow("no number") << QJsonValue(QStringLiteral("denied")) << quint32(0) << 0;
    QTest::newRow("truth value") << QJsonValue(true) << quint32(0) << 0;
}

void TestPlatform::faultCodes()
{
    QFETCH(QJsonValue, fault);
    QFETCH(quint32, code);
    QFETCH(int, result);

    TestMachine machine;
    // "other" stands beside "step" so the "none" row checks that a missing step is not taken from
    // a sibling entry.
    QJsonObject faults{{QStringLiteral("other"), 7}};
    if (!fault.isUndefined())
        faults.insert(QStringLiteral("step"), fault);
    machine.setFacts({{QStringLiteral("someFaults"), faults}});
    // faultCode looks up the named object among the facts, then the step's entry inside it,
    // reading a number or numeric text as shown in the rows.
    QCOMPARE(Platform::MachineFacts::faultCode(QStringLiteral("someFaults"), "step"), code);
    QCOMPARE(Platform::MachineFacts::faultResult(QStringLiteral("someFaults"), "step"), HRESULT(result));
    // A fault group that is absent from the facts gives 0 for any step.
    QCOMPARE(Platform::MachineFacts::faultCode(QStringLiteral("otherFaults"), "step"), quint32(0));
}

void TestPlatform::systemFailuresInWindowsWords_data()
{
    QTest::addColumn<int>("errorNumber");  // 0: a reason of the stand-in's own
    QTest::addColumn<bool>("cLibraryText"); // the C library's text (GLib's reasons), else Qt's
    QTest::addColumn<QString>("detail");    // %1: the system's text, %2: the machine folder
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("shown");

    const QString fullDisk = QStringLiteral("There is not enough space on the disk.");
    const QString denied = QStringLiteral("Access is denied.");
    const QString move = QStringLiteral("Cannot move \"%2/installer/staging/entry-8\" to \"%2/drive/Program Files/app.exe\": %1.");
    // The detail is a message in GLib's style, curly quotes included; %1 is later replaced by
    // strerror's text for ENOSPC.
    QTest::newRow("no space opening a staged file")
        << ENOSPC << true << QStringLiteral("Error opening file \u201c/proc/self/fd/12/entry-1435\u201d: %1") << quint32(112)
        << fullDisk;
    QTest::newRow("size limit") << EFBIG << true << QStringLiteral("Error writing to file: %1") << quint32(112) << fullDisk;
    QTest::newRow("quota") << EDQUOT << false << QStringLiteral("Cannot write \"%2/installer/undo\": %1.") << quint32(112)
                           << fullDisk;
    // The move text holds %2 twice; both places get the machine folder, so the detail names two
    // local paths.
    QTest::newRow("move refused") << EPERM << false << move << quint32(5) << denied;
    QTest::newRow("no permission") << EACCES << false << QStringLiteral("Cannot create the folder \"%2/drive/A\": %1.")
                                   << quint32(5) << denied;
    QTest::newRow("read-only") << EROFS << false << move << quint32(5) << denied;
    QTest::newRow("descriptors used up") << EMFILE << false << move << quint32(4)
                                         << QStringLiteral("The system cannot open the file.");
    // EXDEV has no Windows code in the expected mapping: fromDetail and fromErrno give 0 and
    // shownReason gives an empty string, so nothing of the local detail reaches a message.
    QTest::newRow("no Windows counterpart, local paths") << EXDEV << false << move << quint32(0) << QString();
    // With no errno, the detail holds no system text and is shown exactly as it stands, with code
    // 0.
    QTest::newRow("the stand-in's own words") << 0 << false << QStringLiteral("\"C:\\Blocked\" is not a folder")
                                              << quint32(0) << QStringLiteral("\"C:\\Blocked\" is not a folder");
}

// What a message may say of a failed file call: Windows' words for the errno behind it,
// never the local detail.
void TestPlatform::systemFailuresInWindowsWords()
{
    QFETCH(int, errorNumber);
    QFETCH(bool, cLibraryText);
    QFETCH(QString, detail);
    QFETCH(quint32, code);
    QFETCH(QString, shown);

    TestMachine machine;
    // The system's text is built as each source would write it: strerror for C library messages,
    // SecureFile::errorText for Qt-style ones, and nothing when the row has no errno.
    const QString systemText = errorNumber == 0 ? QString()
                               : cLibraryText   ? QString::fromLocal8Bit(std::strerror(errorNumber))
                                                : Platform::SecureFile::errorText(errorNumber);
    // replace fills every occurrence of each placeholder, so both %2 places of the move text get
    // machine.root().
    const QString filled = QString(detail).replace(QLatin1String("%1"), systemText).replace(QLatin1String("%2"), machine.root());
    // fromDetail must find the code from the message text alone, without the errno.
    QCOMPARE(Platform::SystemError::fromDetail(filled), DWORD(code));
    // fromErrno is only checked for rows that have a real errno; errno 0 has nothing to map.
    if (errorNumber != 0)
        QCOMPARE(Platform::SystemError::fromErrno(errorNumber), DWORD(code));
    QCOMPARE(Platform::SystemError::shownReason(filled), shown);
    // The same words as the system's message table gives.
    WCHAR buffer[256] = {};
    // FORMAT_MESSAGE_IGNORE_INSERTS with language 0 asks the system's message table for the code's
    // plain text, which must match what shownReason gave.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, 256, nullptr);
    // Code 0 gets no text from the table at all, while every other code in the rows gets some.
    QCOMPARE(length > 0, code != 0);
    if (code != 0)
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), int(length)), shown + QStringLiteral("\r\n"));
}

void TestPlatform::newFileLeavesWhatStandsAtItsName_data()
{
    QTest::addColumn<QString>("standing"); // what is at the name before: "", "file" or "link"

    QTest::newRow("nothing") << QString();
    QTest::newRow("a file of ours") << QStringLiteral("file");
    QTest::newRow("a link to a file of ours") << QStringLiteral("link");
}

// A file made as new is the call's own: whatever stands at its name, even a file of the
// user's own that another writer just made, is neither written through nor replaced.
void TestPlatform::newFileLeavesWhatStandsAtItsName()
{
    QFETCH(QString, standing);

    TestMachine machine;
    // The target a link row points at; the last check proves it is never written through.
    machine.writeFile(QStringLiteral("kept/target"), "earlier");
    const QString path = machine.filePath(QStringLiteral("kept/new"));
    if (standing == QLatin1String("file"))
        machine.writeFile(QStringLiteral("kept/new"), "earlier");
    else if (standing == QLatin1String("link"))
        QVERIFY(QFile::link(machine.filePath(QStringLiteral("kept/target")), path));

    QFile file;
    QString error;
    // WriteMode::New must refuse any existing entry at the name, including a link to a file of
    // ours, rather than open or replace it.
    const bool made = Platform::SecureFile::openForWriting(file, path, Platform::SecureFile::WriteMode::New, &error);
    // Only the "nothing" row may make the file.
    QCOMPARE(made, standing.isEmpty());
    if (made) {
        QCOMPARE(file.write("mine"), qint64(4));
        file.close();
        QCOMPARE(machine.readFile(QStringLiteral("kept/new")), QByteArray("mine"));
    } else {
        // The error names the refused path in native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QCOMPARE(QFileInfo(path).isSymLink(), standing == QLatin1String("link"));
        // For the link row readFile goes through the link to the target's "earlier"; for the file
        // row it reads the standing file's own "earlier".
        QCOMPARE(machine.readFile(QStringLiteral("kept/new")), QByteArray("earlier"));
    }
    // In every row the link's target keeps its contents.
    QCOMPARE(machine.readFile(QStringLiteral("kept/target")), QByteArray("earlier"));
}

void TestPlatform::missingBaseFolderIsTheReason_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("file in the base folder") << QStringLiteral("file.txt");
    QTest::newRow("file in a folder below") << QStringLiteral("sub/deeper/file.txt");
}

// Nothing below a missing folder can be made; the reason names that folder.
void TestPlatform::missingBaseFolderIsTheReason()
{
    QFETCH(QString, relativePath);

    TestMachine machine;
    const QString base = machine.filePath(QStringLiteral("missing"));
    // All three calls must give this one reason, naming the missing base folder rather than the
    // deeper folders of relativePath.
    const QString expected =
        QStringLiteral("Cannot open the folder \"%1\": %2.").arg(base, Platform::SecureFile::errorText(ENOENT));
    QFile file;
    QString error;
    QVERIFY(!Platform::SecureFile::openForWriting(file, base, relativePath, Platform::SecureFile::WriteMode::Truncate,
                                                  &error));
    QCOMPARE(error, expected);
    Platform::SecureFile::Folder folder;
    // Folder::open gets the relative path's folder part: "." for "file.txt", "sub/deeper" for the
    // other row.
    QVERIFY(!folder.open(base, QFileInfo(relativePath).path(), &error));
    QCOMPARE(error, expected);
    // makeFolders must refuse too, rather than make base and the folders below it.
    QVERIFY(!Platform::SecureFile::makeFolders(base, relativePath, Platform::SecureFile::FolderAccess::Shared, &error));
    QCOMPARE(error, expected);
    // None of the three calls made the base folder.
    QVERIFY(!QFileInfo::exists(base));
}

void TestPlatform::journalKeepsLinesInOrder()
{
    TestMachine machine;
    Platform::Journal::append(QStringLiteral("restore point begin"));
    // The line break inside this entry is read back as a space, so each entry stays one line;
    // entries come back in the order appended.
    Platform::Journal::append(QStringLiteral("two\nlines"));
    QCOMPARE(Platform::Journal::entries(), QStringList({QStringLiteral("restore point begin"), QStringLiteral("two lines")}));
}

void TestPlatform::windowsPathToLocal_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("relativeToDrive"); // "-" for no mapping

    QTest::newRow("program files") << "C:\\Program Files (x86)\\Zelto\\a.msi" << "/Program Files (x86)/Zelto/a.msi";
    QTest::newRow("lower-case drive") << "c:\\Windows" << "/Windows";
    QTest::newRow("forward slashes") << "C:/ProgramData/x" << "/ProgramData/x";
    // "C:\\" maps to the drive folder itself, with an empty suffix.
    QTest::newRow("drive root") << "C:\\" << "";
    // ".." steps past the drive's root are dropped, so C:\a\..\..\..\etc\passwd ends at
    // drive/etc/passwd and never above drive.
    QTest::newRow("dot dot stays on drive") << "C:\\a\\..\\..\\..\\etc\\passwd" << "/etc/passwd";
    QTest::newRow("dot") << "C:\\a\\.\\b" << "/a/b";
    // Only drive C: maps; another drive letter or a network path gives an empty string.
    QTest::newRow("other drive") << "D:\\data" << "-";
    QTest::newRow("network path") << "\\\\server\\share\\x" << "-";
}

void TestPlatform::windowsPathToLocal()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, relativeToDrive);
    TestMachine machine;
    // Rows marked "-" expect a null QString.
    const QString expected = relativeToDrive == QLatin1String("-") ? QString() : machine.filePath(QStringLiteral("drive")) + relativeToDrive;
    QCOMPARE(Platform::WindowsPath::toLocal(windowsPath), expected);
}

void TestPlatform::windowsPathReusesExistingCase()
{
    TestMachine machine;
    // The folders exist on disk in mixed case before the call.
    QDir().mkpath(machine.filePath(QStringLiteral("drive/Program Files (x86)/Zelto")));
    // Existing components are reused in their on-disk case, while the new last component "New"
    // keeps the case it was given.
    QCOMPARE(Platform::WindowsPath::toLocal(QStringLiteral("C:\\PROGRAM FILES (X86)\\zelto\\New")),
             machine.filePath(QStringLiteral("drive/Program Files (x86)/Zelto/New")));
    // A relative path only has its separators turned; it is not placed below drive.
    QCOMPARE(Platform::WindowsPath::toLocal(QStringLiteral("support\\tscc\\tscc.msi")), QStringLiteral("support/tscc/tscc.msi"));
}

void TestPlatform::windowsPathRoundTrip()
{
    TestMachine machine;
    const QString windowsPath = QStringLiteral("C:\\ProgramData\\Downloaded Installations\\x.msi");
    // toLocal then fromLocal gives back the same Windows path, case included.
    QCOMPARE(Platform::WindowsPath::fromLocal(Platform::WindowsPath::toLocal(windowsPath)), windowsPath);
    // The drive folder itself turns back into "C:\\" with its trailing backslash.
    QCOMPARE(Platform::WindowsPath::fromLocal(machine.filePath(QStringLiteral("drive"))), QStringLiteral("C:\\"));
    // join leaves a single backslash where one part ends and the next begins with one.
    QCOMPARE(Platform::WindowsPath::join(QStringLiteral("C:\\a\\"), QStringLiteral("\\b")), QStringLiteral("C:\\a\\b"));
}

void TestPlatform::specialFolders_data()
{
    QTest::addColumn<int>("csidl");
    QTest::addColumn<bool>("is64Bit");
    QTest::addColumn<QString>("expected");

    // With is64Bit true CSIDL_PROGRAM_FILES gives the (x86) folder; with false, the plain Program
    // Files.
    QTest::newRow("program files, 32-bit view") << CSIDL_PROGRAM_FILES << true << "C:\\Program Files (x86)";
    QTest::newRow("program files, 32-bit machine") << CSIDL_PROGRAM_FILES << false << "C:\\Program Files";
    QTest::newRow("common files") << CSIDL_PROGRAM_FILES_COMMON << true << "C:\\Program Files (x86)\\Common Files";
    QTest::newRow("common app data") << CSIDL_COMMON_APPDATA << true << "C:\\ProgramData";
    QTest::newRow("app data") << CSIDL_APPDATA << true << "C:\\Users\\Teacher\\AppData\\Roaming";
    QTest::newRow("windows") << CSIDL_WINDOWS << true << "C:\\Windows";
}

void TestPlatform::specialFolders()
{
    QFETCH(int, csidl);
    QFETCH(bool, is64Bit);
    QFETCH(QString, expected);
    TestMachine machine;
    machine.setFacts({{QStringLiteral("is64Bit"), is64Bit}});
    WCHAR buffer[MAX_PATH] = {};
    // SHGFP_TYPE_CURRENT asks for the folder's current path; S_OK is the only success expected.
    QCOMPARE(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    QCOMPARE(QString::fromUtf16(buffer), expected);
    // The call also leaves the folder existing under the drive, not only its name in the buffer.
    QVERIFY2(QDir(Platform::WindowsPath::toLocal(expected)).exists(), "special folders exist on the drive");
}

void TestPlatform::expandEnvironment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("temp") << "%TEMP%\\x" << "C:\\Users\\Teacher\\AppData\\Local\\Temp\\x";
    // Variable names match in any case: systemroot finds SystemRoot's value.
    QTest::newRow("any case") << "%systemroot%" << "C:\\Windows";
    QTest::newRow("unknown stays") << "%NOPE%\\a" << "%NOPE%\\a";
    // The unknown name NOPE is left with its first percent sign, and the scan resumes at the
    // second one, so "%WINDIR%" still expands: "%NOPEC:\\Windows".
    QTest::newRow("unknown then known") << "%NOPE%WINDIR%" << "%NOPEC:\\Windows";
    QTest::newRow("lone percent") << "100%" << "100%";
    // "%%" names nothing and stays as it is; so does a lone percent sign.
    QTest::newRow("empty name") << "%%" << "%%";
    QTest::newRow("machine override") << "%ZELTO_HOME%" << "C:\\Zelto";
    QTest::newRow("no variables") << "plain" << "plain";
}

void TestPlatform::expandEnvironment()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TestMachine machine;
    // The environment fact is keyed "Zelto_Home" while the row writes ZELTO_HOME, so this override
    // also matches in any case.
    machine.setFacts({{QStringLiteral("environment"), QJsonObject{{QStringLiteral("Zelto_Home"), QStringLiteral("C:\\Zelto")}}}});
    QCOMPARE(Platform::expandEnvironment(text), expected);
}

void TestPlatform::expandEnvironmentBufferRules()
{
    TestMachine machine;
    const std::u16string source = u16(QStringLiteral("%windir%\\a"));
    // A null buffer of size 0 returns the size needed including the terminating NUL:
    // "C:\\Windows\\a" has 12 characters, so 13.
    const DWORD needed = ExpandEnvironmentStringsW(source.c_str(), nullptr, 0);
    QCOMPARE(needed, DWORD(QStringLiteral("C:\\Windows\\a").size() + 1));
    WCHAR small[4] = {};
    // A buffer too small (4) returns the needed size again rather than a partial count.
    QCOMPARE(ExpandEnvironmentStringsW(source.c_str(), small, 4), needed);
    std::u16string buffer(needed, u'\0');
    // A buffer of exactly the needed size returns that size and holds the whole text.
    QCOMPARE(ExpandEnvironmentStringsW(source.c_str(), &buffer[0], needed), needed);
    QCOMPARE(QString::fromUtf16(buffer.c_str()), QStringLiteral("C:\\Windows\\a"));
}

void TestPlatform::moduleFileName()
{
    WCHAR buffer[1000] = {};
    // The returned length counts the characters written, without the NUL.
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 1000);
    QCOMPARE(QString::fromUtf16(buffer), QCoreApplication::applicationFilePath());
    QCOMPARE(int(length), QCoreApplication::applicationFilePath().size());

    WCHAR small[5] = {};
    // With room for 5, the call returns 5 and sets ERROR_INSUFFICIENT_BUFFER, having written the
    // first 4 characters and a NUL, as the compare below checks.
    QCOMPARE(GetModuleFileNameW(nullptr, small, 5), DWORD(5));
    QCOMPARE(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    QCOMPARE(QString::fromUtf16(small), QCoreApplication::applicationFilePath().left(4));
}

void TestPlatform::mutexExistsOnlyWhileOpen()
{
    TestMachine machine;
    const std::u16string name = u16(QStringLiteral("Global\\_MSIExecute"));
    // Before any handle exists, opening the name fails with ERROR_FILE_NOT_FOUND.
    QCOMPARE(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()), HANDLE(nullptr));
    QCOMPARE(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    HANDLE created = CreateMutexW(nullptr, FALSE, name.c_str());
    QVERIFY(created);
    QCOMPARE(GetLastError(), DWORD(ERROR_SUCCESS));
    // Creating the same name again gives a second handle to the same mutex and reports
    // ERROR_ALREADY_EXISTS instead of ERROR_SUCCESS.
    HANDLE second = CreateMutexW(nullptr, FALSE, name.c_str());
    QVERIFY(second);
    QCOMPARE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    QVERIFY(opened);

    QVERIFY(CloseHandle(created));
    QVERIFY(CloseHandle(second));
    QVERIFY(CloseHandle(opened));
    // Once all three handles are closed the name no longer exists.
    QCOMPARE(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()), HANDLE(nullptr));
}

void TestPlatform::mutexLockFileLinkIsNotFollowed()
{
    TestMachine machine;
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString target = outside.filePath(QStringLiteral("created"));
    // The lock file's name is the mutex's lockFileBase with ".exists"; here it is planted as a
    // link to a path outside that does not exist.
    const QString lockFile = Platform::NamedMutex::lockFileBase(QStringLiteral("Global\\Planted"))
        + QStringLiteral(".exists");
    QVERIFY(QDir().mkpath(QFileInfo(lockFile).absolutePath()));
    QVERIFY(QFile::link(target, lockFile));

    // CreateMutexW fails rather than follow the planted link, and nothing is made where it points.
    QCOMPARE(CreateMutexW(nullptr, FALSE, u"Global\\Planted"), HANDLE(nullptr));
    QVERIFY(!QFileInfo::exists(target));
}

void TestPlatform::mutexOwnershipIsExclusiveAcrossHandles()
{
    TestMachine machine;
    const std::u16string name = u16(QStringLiteral("Global\\Ownership"));
    // Created with initial ownership, so the owner handle holds the mutex from the start.
    HANDLE owner = CreateMutexW(nullptr, TRUE, name.c_str());
    QVERIFY(owner);
    HANDLE other = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    QVERIFY(other);

    QElapsedTimer timer;
    timer.start();
    // Both handles are used from this one thread, yet the wait through other times out: ownership
    // goes with the handle that took it; the elapsed time shows the 100 ms were really waited.
    QCOMPARE(WaitForSingleObject(other, 100), WAIT_TIMEOUT);
    QVERIFY(timer.elapsed() >= 90);
    // A handle that does not own the mutex cannot release it and gets ERROR_NOT_OWNER.
    QVERIFY(!ReleaseMutex(other));
    QCOMPARE(GetLastError(), DWORD(ERROR_NOT_OWNER));

    // Counted ownership: two waits need two releases.
    QCOMPARE(WaitForSingleObject(owner, 0), WAIT_OBJECT_0);
    QVERIFY(ReleaseMutex(owner));
    // After one of the owner's two releases the mutex is still held; only the second frees it for
    // other.
    QCOMPARE(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
    QVERIFY(ReleaseMutex(owner));
    QCOMPARE(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    QVERIFY(ReleaseMutex(other));
    QVERIFY(CloseHandle(owner));
    QVERIFY(CloseHandle(other));
}

void TestPlatform::mutexHeldByAnotherProcess()
{
    TestMachine machine;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child is this same test binary; main sees this variable and runs holdMutex instead of
    // the tests.
    env.insert(QStringLiteral("CORRIMAND_TEST_HOLD_MUTEX"), QStringLiteral("Global\\_MSIExecute"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted());
    // Waits up to 10 s for "holding", which the child prints only after it owns the mutex.
    QVERIFY(child.waitForReadyRead(10000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("holding"));

    const std::u16string name = u16(QStringLiteral("Global\\_MSIExecute"));
    HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    QVERIFY2(probe, "the other process's mutex is visible here");
    // The mutex is visible from here but owned by the child, so a 50 ms wait times out.
    QCOMPARE(WaitForSingleObject(probe, 50), WAIT_TIMEOUT);

    // When the holder ends, its locks go with it.
    child.write("quit\n");
    QVERIFY(child.waitForFinished(10000));
    // The child exits without releasing; once it is gone the wait succeeds and probe owns the
    // mutex, which is why it is released next.
    QCOMPARE(WaitForSingleObject(probe, 2000), WAIT_OBJECT_0);
    QVERIFY(ReleaseMutex(probe));
    QVERIFY(CloseHandle(probe));
}

// The mutex folder redirected elsewhere (a link): the lock files are made in a folder of the
// machine's own, nothing outside.
void TestPlatform::mutexFolderLinkIsNotFollowed()
{
    TestMachine machine;
    QTemporaryDir outside;
    QVERIFY(fillOutside(outside.path()));
    const MachineSnapshot::State before = tree(outside.path());
    const QString folder = machine.filePath(QStringLiteral("mutex"));
    // The machine's mutex folder is replaced by a link to a folder outside holding a user's file.
    QDir(folder).removeRecursively();
    QVERIFY(QFile::link(outside.path(), folder));

    // Taking the mutex must make its lock files without writing anything through the link; the
    // second handle shows it still works as a mutex.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\_MSIExecute");
    QVERIFY(mutex);
    HANDLE second = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\_MSIExecute");
    QVERIFY(second);
    QCOMPARE(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    const QStringList changed = MachineSnapshot::differences(before, tree(outside.path()));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    // The link has given way to a real folder of the machine's own.
    QVERIFY(!QFileInfo(folder).isSymLink());
    // The lock file's name carries the mutex name with its backslash written as %5C.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Global%5C_MSIExecute.exists")));
    QVERIFY(ReleaseMutex(mutex));
    QVERIFY(CloseHandle(second));
    QVERIFY(CloseHandle(mutex));
}

// A new machine folder whose machine.json is a link leading nowhere: the defaults take its
// place; nothing is written where it points.
void TestPlatform::danglingFactsLinkGivesWayToDefaults()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("machine"));
    const QString target = dir.filePath(QStringLiteral("outside/facts.json"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
    QVERIFY(QDir().mkpath(root));
    // machine.json is a link whose target does not exist yet.
    QVERIFY(QFile::link(target, root + QStringLiteral("/machine.json")));
    MachineVariable variable(root);

    // Resolving the root for this folder is what writes the defaults in place of the link.
    QCOMPARE(Platform::MachineFolder::root(), root);
    // Nothing was made at the link's target.
    QVERIFY(!QFileInfo::exists(target));
    const QFileInfo facts(root + QStringLiteral("/machine.json"));
    // machine.json is now a regular file, not a link.
    QVERIFY(facts.isFile() && !facts.isSymLink());
    QFile file(facts.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), Platform::MachineFacts::defaults());
    // The rest of the machine folder, the registry folder among it, is made too.
    QVERIFY(QFileInfo(root + QStringLiteral("/registry")).isDir());
}

// The machine folder and its defaults are looked at once, not again for every path made
// in it: facts removed afterwards are not written again.
void TestPlatform::machineFolderIsResolvedOncePerProcess()
{
    TestMachine machine;
    // The facts file is removed after the machine folder was already set up.
    QVERIFY(QFile::remove(machine.filePath(QStringLiteral("machine.json"))));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(Platform::MachineFolder::filePath(QStringLiteral("drive")), machine.filePath(QStringLiteral("drive")));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("machine.json"))));
}

void TestPlatform::standardFoldersAreNotMadeThroughALink_data()
{
    QTest::addColumn<QString>("linkAt"); // a folder of drive C: that is a link
    QTest::addColumn<QString>("call");   // the call that names a standard folder below it
    QTest::addColumn<QString>("expected");

    QTest::newRow("profile, local application data")
        << "C:\\Users\\Teacher" << "CSIDL_LOCAL_APPDATA" << "C:\\Users\\Teacher\\AppData\\Local";
    // GetTempPathW's answer ends with a backslash, unlike the other rows.
    QTest::newRow("users, temporary folder") << "C:\\Users" << "GetTempPathW" << "C:\\Users\\Teacher\\AppData\\Local\\Temp\\";
    QTest::newRow("application data") << "C:\\Users\\Teacher\\AppData" << "CSIDL_APPDATA"
                                      << "C:\\Users\\Teacher\\AppData\\Roaming";
    QTest::newRow("program files, common files")
        << "C:\\Program Files (x86)" << "CSIDL_PROGRAM_FILES_COMMON" << "C:\\Program Files (x86)\\Common Files";
    QTest::newRow("windows folder") << "C:\\Windows" << "GetWindowsDirectoryW" << "C:\\Windows";
}

// A standard folder is made one folder at a time from the drive's root: a link on the way
// (a profile or Program Files redirected elsewhere) is left, and nothing is made where it
// points. The caller still gets the folder's name.
void TestPlatform::standardFoldersAreNotMadeThroughALink()
{
    QFETCH(QString, linkAt);
    QFETCH(QString, call);
    QFETCH(QString, expected);

    TestMachine machine;
    QTemporaryDir outside;
    QVERIFY(fillOutside(outside.filePath(QStringLiteral("share"))));
    const MachineSnapshot::State before = tree(outside.path());
    // localPath gives the place below the machine's drive folder for the row's Windows path.
    const QString link = TestMachine::localPath(linkAt);
    // The link's parent folder is made first so the link can be placed.
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("share")), link));

    WCHAR buffer[MAX_PATH] = {};
    if (call == QLatin1String("GetTempPathW")) {
        // GetTempPathW returns the length without the NUL, the trailing backslash included.
        QCOMPARE(GetTempPathW(MAX_PATH, buffer), DWORD(expected.size()));
    } else if (call == QLatin1String("GetWindowsDirectoryW")) {
        QCOMPARE(GetWindowsDirectoryW(buffer, MAX_PATH), UINT(expected.size()));
    } else {
        // The three remaining rows name a CSIDL for SHGetFolderPathW.
        const int csidl = call == QLatin1String("CSIDL_LOCAL_APPDATA") ? CSIDL_LOCAL_APPDATA
                          : call == QLatin1String("CSIDL_APPDATA")     ? CSIDL_APPDATA
                                                                        : CSIDL_PROGRAM_FILES_COMMON;
        QCOMPARE(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    }
    QCOMPARE(QString::fromUtf16(buffer), expected);
    const QStringList changed = MachineSnapshot::differences(before, tree(outside.path()));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    // The link is left in place, still a link.
    QVERIFY(QFileInfo(link).isSymLink());
}

// Expanding a name changes nothing on the machine: the folders it names are not made.
void TestPlatform::expandingNamesMakesNoFolder()
{
    TestMachine machine;
    const MachineSnapshot::State before = tree(machine.filePath(QStringLiteral("drive")));
    // Five variables in one string, joined by "|", so one call names every standard folder.
    const std::u16string source = u16(QStringLiteral("%TEMP%|%APPDATA%|%ProgramFiles%|%CommonProgramFiles%|%windir%"));
    std::u16string buffer(1024, u'\0');
    // A result above 0 means the expansion succeeded and fitted the 1024-unit buffer.
    QVERIFY(ExpandEnvironmentStringsW(source.c_str(), &buffer[0], DWORD(buffer.size())) > 0);
    QVERIFY(QString::fromUtf16(buffer.c_str()).startsWith(QStringLiteral("C:\\Users\\Teacher\\AppData\\Local\\Temp|")));
    // Nothing under drive changed: expanding a name makes none of the folders it names.
    const QStringList changed = MachineSnapshot::differences(before, tree(machine.filePath(QStringLiteral("drive"))));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestPlatform::closeHandleTwiceFails()
{
    TestMachine machine;
    HANDLE handle = CreateMutexW(nullptr, FALSE, u16(QStringLiteral("Local\\x")).c_str());
    QVERIFY(CloseHandle(handle));
    // A second close of the same handle fails with ERROR_INVALID_HANDLE.
    QVERIFY(!CloseHandle(handle));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // Waiting on the closed handle gives WAIT_FAILED rather than blocking.
    QCOMPARE(WaitForSingleObject(handle, 0), WAIT_FAILED);
}

void TestPlatform::registrySettingsRoundTrip_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QByteArray>("storedAs");

    // A list with no empty entry is stored as a multi-string value, hex(7).
    QTest::newRow("plain") << QStringList{"INSTALLDIR", "C:\\Zelto", "REBOOT", "ReallySuppress"} << QByteArray("=hex(7):");
    // A multi-string ends at an empty string, so a list holding an empty entry is stored as plain
    // binary, hex, instead.
    QTest::newRow("empty entry") << QStringList{"A", "", "B", "x"} << QByteArray("=hex:");
    // Entries beginning with "@" must come back exactly as given.
    QTest::newRow("at sign") << QStringList{"@A", "@@B", "@Variant(x)"} << QByteArray("=hex(7):");
    QTest::newRow("unicode") << QStringList{QString::fromUtf8("N\u00c4ME"), QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd")} << QByteArray("=hex(7):");
    // An empty list is stored as binary too.
    QTest::newRow("empty list") << QStringList() << QByteArray("=hex:");
}

void TestPlatform::registrySettingsRoundTrip()
{
    QFETCH(QStringList, list);
    QFETCH(QByteArray, storedAs);
    TestMachine machine;
    // The key path uses backslashes; the group and value name below use "/".
    Platform::RegistrySettings settings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Quorvane"));
    QVERIFY(settings.setStringList(QStringLiteral("InstallerTemp/RunOnceArguments"), list));
    const QByteArray hive = machine.readFile(QStringLiteral("registry/HKCU.reg"));
    // The group InstallerTemp becomes a subkey with its own section in the hive file.
    QVERIFY(hive.contains("[HKEY_CURRENT_USER\\Software\\Quorvane\\InstallerTemp]"));
    QVERIFY2(hive.contains("\"RunOnceArguments\"" + storedAs), hive.constData());
    // A second object whose path uses forward slashes reads the same key and gets the list back
    // unchanged.
    QCOMPARE(Platform::RegistrySettings(QStringLiteral("HKEY_CURRENT_USER/Software/Quorvane"))
                 .stringList(QStringLiteral("InstallerTemp/RunOnceArguments")), list);
}

void TestPlatform::registrySettingsRemoveGroup()
{
    TestMachine machine;
    Platform::RegistrySettings settings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Quorvane"));
    QVERIFY(settings.setStringList(QStringLiteral("InstallerTemp/RunOnceArguments"), {QStringLiteral("A"), QStringLiteral("1")}));
    QVERIFY(settings.setStringList(QStringLiteral("Keep"), {QStringLiteral("x")}));
    // Removing the group removes the values below it.
    QVERIFY(settings.remove(QStringLiteral("InstallerTemp")));
    QVERIFY(settings.stringList(QStringLiteral("InstallerTemp/RunOnceArguments")).isEmpty());
    // The hive file no longer mentions the group at all.
    QVERIFY(!machine.readFile(QStringLiteral("registry/HKCU.reg")).contains("InstallerTemp"));
    // A value outside the removed group is kept.
    QCOMPARE(settings.stringList(QStringLiteral("Keep")), QStringList(QStringLiteral("x")));
    QVERIFY2(settings.remove(QStringLiteral("InstallerTemp")), "removing what is not there succeeds");
    // A damaged binary value reads as nothing rather than as garbage.
    QVERIFY(settings.remove(QStringLiteral("Keep")));
}

// The child mode holds a named mutex for mutexHeldByAnotherProcess until told to quit.
static int holdMutex(const QString &name)
{
    const std::u16string wide = u16(name);
    // Created owned, so the parent's probe cannot take it while this process runs.
    HANDLE handle = CreateMutexW(nullptr, TRUE, wide.c_str());
    // Returns 1 without printing "holding", so the parent's wait for that line times out.
    if (!handle)
        return 1;
    // endl flushes the line, so the parent's waitForReadyRead sees it at once.
    std::cout << "holding" << std::endl;
    std::string line;
    // Blocks until the parent writes a line or closes the child's input; either way the process
    // then ends.
    std::getline(std::cin, line);
    return 0;
}

int main(int argc, char *argv[])
{
    // A main of its own instead of a test macro, so the same binary can also run as the
    // mutex-holding child.
    QCoreApplication app(argc, argv);
    // Only the child started by mutexHeldByAnotherProcess has this variable set.
    const QString held = qEnvironmentVariable("CORRIMAND_TEST_HOLD_MUTEX");
    if (!held.isEmpty())
        return holdMutex(held);
    // Without it the tests run as usual, with the command line passed to QTest.
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
