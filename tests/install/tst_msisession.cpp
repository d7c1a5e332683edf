// The Windows Installer session on real packages built by wixl, installed by the
// installer stand-in into a fresh machine folder per test.
#include "install/installerlistenerbase.h"
#include "install/msi31installer.h"
#include "install/msidbhandler.h"
#include "install/msiinstaller.h"
#include "install/recordinstallerhandler.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "platform/winsync.h"
#include "tests/support/installerfaults.h"
#include "tests/support/msifixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const std::wstring SampleProductCode = L"{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}";
const std::wstring SampleUpgradeCode = L"{0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E40}";
const std::wstring SamplePatchCode = L"{9C4E2A17-3B5D-4F60-8A1E-5D7B2C9F0E34}";

// Converts Qt text to the std::wstring form that the session methods and the MSI wrappers take for
// paths, codes and property values.
std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

QString installedVersion(const std::wstring &productCode)
{
    // Queries the installed product's version string into a fixed buffer; size is in/out, going in
    // as the buffer's capacity in characters.
    WCHAR buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (MsiGetProductInfoW(Platform::toUtf16(productCode).c_str(), INSTALLPROPERTY_VERSIONSTRING, buffer, &size)
        != UINT(ERROR_SUCCESS)) {
        // Any failure, such as a product that is not installed, gives an empty string, so a
        // version comparison fails instead of reading the buffer.
        return QString();
    }
    return Platform::toQString(buffer);
}

// A patch of the sample product that brings it to patchVersion.
bool makeSamplePatch(const QString &path, const QString &patchVersion, QString *error)
{
    // Builds the patch file from sample.msi first, then reopens it to stamp its own codes; a build
    // failure returns with the fixture's error untouched.
    if (!MsiFixture::makePatch(fixture(QStringLiteral("sample.msi")), path, error))
        return false;
    MSIHANDLE database = 0;
    // MSIDBOPEN_DIRECT writes straight into the file, and MSIDBOPEN_PATCHFILE makes the open treat
    // it as a patch rather than a package.
    if (MsiOpenDatabaseW(Platform::toUtf16(wide(path)).c_str(), MSIDBOPEN_DIRECT + MSIDBOPEN_PATCHFILE, &database)
        != UINT(ERROR_SUCCESS)) {
        *error = QStringLiteral("cannot open %1 as a patch").arg(path);
        return false;
    }
    bool written = false;
    {
        CMSIDBHandler handler(database);
        // Zero is success here; && stops at the first failure, so ProductVersion is not written
        // when PatchCode could not be.
        written = handler.setPropertyString(L"PatchCode", SamplePatchCode) == 0
            && handler.setPropertyString(L"ProductVersion", wide(patchVersion)) == 0;
    }
    // Commits only when both writes succeeded, but the handle is closed either way.
    written = written && MsiDatabaseCommit(database) == UINT(ERROR_SUCCESS);
    MsiCloseHandle(database);
    // error is set only on failure; a successful call leaves the caller's string as it was.
    if (!written)
        *error = QStringLiteral("cannot write the patch's properties");
    return written;
}

// Counts what a session passes on to its listeners.
class CountingListener : public InstallerListenerBase
{
public:
    // Each callback only counts and answers IDOK, so the session carries on exactly as if nobody
    // were listening.
    int message(int, int, const std::wstring &, int) override { return count(); }
    int filesInUse(const InstallerFileList &) override { return count(); }
    int actionStart(const std::wstring &, const std::wstring &, int) override { return count(); }
    int actionData(const std::wstring &) override { return count(); }
    int progress(int, int) override { return count(); }
    int showCancel(bool) override { return count(); }
    int initialize() override { return count(); }

    // Total callbacks of every kind; the tests only compare it with 0 or look for growth.
    int calls = 0;

private:
    int count()
    {
        ++calls;
        return IDOK;
    }
};

// Cancels the session at the first action start, as a Cancel button would.
class CancellingListener : public InstallerListenerBase
{
public:
    // Keeps a reference, so the session must still exist whenever an action start arrives.
    explicit CancellingListener(MSIInstaller &session)
        : m_session(session)
    {
    }

    // Action starts are counted whether or not this one cancels; the answer stays IDOK because
    // cancelling goes through the session itself.
    int actionStart(const std::wstring &, const std::wstring &, int) override
    {
        ++actionStarts;
        if (cancelOnActionStart)
            m_session.Cancel();
        return IDOK;
    }

    int actionStarts = 0;
    // Lets a test keep the same listener for a later install that must run through.
    bool cancelOnActionStart = true;

private:
    MSIInstaller &m_session;
};

} // namespace

class TestMsiSession : public QObject
{
    Q_OBJECT

private slots:
    void propertyText_data();
    void propertyText();
    void installCommandLine_data();
    void installCommandLine();
    void installUpdatesAndRemoves();
    void packageType_data();
    void packageType();
    void patchSuffix_data();
    void patchSuffix();
    void uninstallOfMissingProductCallsNothing();
    void uninstallOfProductRemovedMeanwhile();
    void sameVersionQuery();
    void repair();
    void internalUiIsOffDuringSession();
    void cancelledSessionEndsAsUserCancel();
    void nestedSessionsKeepTheirListeners();
};

void TestMsiSession::propertyText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");

    // Expected text has each pair as NAME="value" followed by one space, the last pair included;
    // an empty map gives an empty string.
    QTest::newRow("none") << QStringList() << QStringList() << QString();
    QTest::newRow("one") << QStringList{"INSTALLDIR"} << QStringList{"C:\\Program Files (x86)\\Maker"}
                         << "INSTALLDIR=\"C:\\Program Files (x86)\\Maker\" ";
    QTest::newRow("ordered by name") << QStringList{"B", "A"} << QStringList{"2", "1"} << "A=\"1\" B=\"2\" ";
    QTest::newRow("quotes doubled") << QStringList{"TITLE"} << QStringList{"a \"quoted\" word"}
                                    << "TITLE=\"a \"\"quoted\"\" word\" ";
    QTest::newRow("empty value") << QStringList{"EMPTY"} << QStringList{""} << "EMPTY=\"\" ";
    // U+1F600 is D83D DE00 in UTF-16 and sorts before U+FF5E there, though not by code point.
    QTest::newRow("UTF-16 order") << QStringList{QString::fromUtf8("P\xEF\xBD\x9E"), QString::fromUtf8("P\xF0\x9F\x98\x80")}
                                  << QStringList{"tilde", "face"}
                                  << QString::fromUtf8("P\xF0\x9F\x98\x80=\"face\" P\xEF\xBD\x9E=\"tilde\" ");
}

void TestMsiSession::propertyText()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);

    MsiPropertyMap properties;
    for (int i = 0; i < names.size(); ++i)
        properties[wide(names.at(i))] = wide(values.at(i));
    // Insertion order plays no part: the "ordered by name" row inserts B before A and still
    // expects A first.
    QCOMPARE(QString::fromStdWString(MSIInstallerBase::FormatProperties(properties)), expected);
}

void TestMsiSession::installCommandLine_data()
{
    QTest::addColumn<bool>("sampleInstalled");
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QString>("expected");

    const QString code = QString::fromStdWString(SampleProductCode);
    // Nothing installed: only the properties. Same version installed: prefixed with
    // REINSTALLMODE=omus. Other version: REINSTALL=ALL REINSTALLMODE=vomus. Empty code and
    // version: no prefix, even with the sample installed.
    QTest::newRow("not installed") << false << code << "1.2.3" << "A=\"1\" B=\"2\" ";
    QTest::newRow("same version installed") << true << code << "1.2.3" << "REINSTALLMODE=omus A=\"1\" B=\"2\" ";
    QTest::newRow("other version installed")
        << true << code << "2.0.0" << "REINSTALL=ALL REINSTALLMODE=vomus A=\"1\" B=\"2\" ";
    QTest::newRow("package without codes") << true << "" << "" << "A=\"1\" B=\"2\" ";
}

void TestMsiSession::installCommandLine()
{
    QFETCH(bool, sampleInstalled);
    QFETCH(QString, productCode);
    QFETCH(QString, productVersion);
    QFETCH(QString, expected);

    TestMachine machine;
    // The sample is installed straight through the MSI call, not through the session under test.
    if (sampleInstalled) {
        QCOMPARE(MsiInstallProductW(Platform::toUtf16(wide(fixture(QStringLiteral("sample.msi")))).c_str(), u""),
                 UINT(ERROR_SUCCESS));
    }

    // Given B before A, so the expected text also checks the name ordering inside the command
    // line.
    const MsiPropertyMap properties{{L"B", L"2"}, {L"A", L"1"}};
    MSI31Installer installer;
    QCOMPARE(QString::fromStdWString(installer.InstallCommandLine(wide(productCode), wide(productVersion), properties)),
             expected);
    // Every later install of the same object adds MSIFASTINSTALL.
    QCOMPARE(QString::fromStdWString(installer.InstallCommandLine(wide(productCode), wide(productVersion), properties)),
             QStringLiteral("MSIFASTINSTALL=1 ") + expected);
}

void TestMsiSession::installUpdatesAndRemoves()
{
    TestMachine machine;
    MSIInstaller session;

    QVERIFY(!session.IsInstalled(SampleProductCode));
    // Zero is success; SAMPLEPROP reaches the install as a command-line property.
    QCOMPARE(session.Install(wide(fixture(QStringLiteral("sample.msi"))), {{L"SAMPLEPROP", L"given"}}), 0u);
    QVERIFY(session.IsInstalled(SampleProductCode));
    QCOMPARE(installedVersion(SampleProductCode), QStringLiteral("1.2.3"));
    // The upgrade code leads back to exactly the one installed product code.
    QCOMPARE(session.GetRelatedProducts(SampleUpgradeCode), std::vector<std::wstring>{SampleProductCode});

    // The same version again is a repair; another version of the same product code updates it.
    QCOMPARE(session.Install(wide(fixture(QStringLiteral("sample.msi"))), {}), 0u);
    QCOMPARE(installedVersion(SampleProductCode), QStringLiteral("1.2.3"));
    QCOMPARE(session.Install(wide(fixture(QStringLiteral("sample-2.0.0.msi"))), {}), 0u);
    QCOMPARE(installedVersion(SampleProductCode), QStringLiteral("2.0.0"));

    QCOMPARE(session.Uninstall(SampleProductCode, {}), 0u);
    QVERIFY(!session.IsInstalled(SampleProductCode));
    // After removal the upgrade code finds no related products at all.
    QVERIFY(session.GetRelatedProducts(SampleUpgradeCode).empty());
}

void TestMsiSession::packageType_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<bool>("packageThere");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("installed");

    // Rows expecting 0 install the sample; rows expecting 2 are refused by type and leave nothing
    // installed.
    QTest::newRow(".msi") << "C:\\Packages\\sample.msi" << true << 0 << true;
    QTest::newRow(".MSI") << "C:\\Packages\\SAMPLE.MSI" << true << 0 << true;
    // A path with no dot at all still installs as a package.
    QTest::newRow("no dot") << "C:\\Packages\\sample" << true << 0 << true;
    // The type is the text after the last dot of the whole path, folders included.
    QTest::newRow("dot in a folder only") << "C:\\Packages.d\\sample" << true << 2 << false;
    QTest::newRow("other type") << "C:\\Packages\\sample.txt" << true << 2 << false;
    // A missing package fails at the open, before its type is looked at.
    QTest::newRow("missing .txt") << "C:\\Packages\\missing.txt" << false << int(ERROR_OPEN_FAILED) << false;
    QTest::newRow("missing .msi") << "C:\\Packages\\missing.msi" << false << int(ERROR_OPEN_FAILED) << false;
}

void TestMsiSession::packageType()
{
    QFETCH(QString, windowsPath);
    QFETCH(bool, packageThere);
    QFETCH(int, result);
    QFETCH(bool, installed);

    TestMachine machine;
    // Only rows with packageThere get a file; the missing rows leave that path absent.
    if (packageThere) {
        QString error;
        // The fixture is copied to the local file that the Windows-style path maps to, so the
        // session can open it under its Windows name.
        QVERIFY2(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                         Platform::WindowsPath::toLocal(windowsPath), &error),
                 qPrintable(error));
    }

    MSIInstaller session;
    // Cast to int so that 0, 2 and ERROR_OPEN_FAILED compare against the same column type.
    QCOMPARE(int(session.Install(wide(windowsPath), {})), result);
    QCOMPARE(session.IsInstalled(SampleProductCode), installed);
}

void TestMsiSession::patchSuffix_data()
{
    QTest::addColumn<QString>("fileName");
    // Case variants of the suffix; each must be taken as a patch.
    QTest::newRow(".msp") << "update.msp";
    QTest::newRow(".MSP") << "update.MSP";
    QTest::newRow(".Msp") << "update.Msp";
}

void TestMsiSession::patchSuffix()
{
    QFETCH(QString, fileName);

    TestMachine machine;
    // The patch lives in a temporary folder that is removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString patch = dir.filePath(fileName);
    QString error;
    // 1.2.4 is one step above the sample's 1.2.3, so the installed version shows whether the patch
    // applied.
    QVERIFY2(makeSamplePatch(patch, QStringLiteral("1.2.4"), &error), qPrintable(error));

    MSIInstaller session;
    // Without its target the patch call itself says so.
    QCOMPARE(int(session.Install(wide(patch), {})), int(ERROR_PATCH_TARGET_NOT_FOUND));

    // With the base product installed, the same patch file now applies and sets the version
    // written into its ProductVersion.
    QCOMPARE(session.Install(wide(fixture(QStringLiteral("sample.msi"))), {}), 0u);
    QCOMPARE(session.Install(wide(patch), {}), 0u);
    QCOMPARE(installedVersion(SampleProductCode), QStringLiteral("1.2.4"));
}

void TestMsiSession::uninstallOfMissingProductCallsNothing()
{
    TestMachine machine;
    // Were the installer called, this script would end the removal with 1603.
    machine.setFacts(
        InstallerFaults::fact(QString::fromStdWString(SampleProductCode), InstallerFaults::ending(1603, {"remove"})));
    // Declared outside the first session's scope so its count outlives that session and carries
    // into the second.
    CountingListener listener;
    {
        MSIInstaller session;
        session.SetListener(&listener);
        // Not installed means success at once, and the REBOOT property changes nothing.
        QCOMPARE(session.Uninstall(SampleProductCode, {{L"REBOOT", L"ReallySuppress"}}), 0u);
    }
    // No callback at all shows the installer was never reached.
    QCOMPARE(listener.calls, 0);

    // Installed, the same removal reaches the installer and its script.
    QCOMPARE(MsiInstallProductW(Platform::toUtf16(wide(fixture(QStringLiteral("sample.msi")))).c_str(), u""),
             UINT(ERROR_SUCCESS));
    MSIInstaller session;
    session.SetListener(&listener);
    // 1603 comes from the fact set on the machine above, proving that this removal ran the
    // installer.
    QCOMPARE(session.Uninstall(SampleProductCode, {}), 1603u);
    QVERIFY(listener.calls > 0);
}

// How many handles of the installer's mutex this process holds open: with another
// installation of this process holding it, a second is a call waiting for it.
int installerMutexHandles()
{
    int count = 0;
    // Lists the process's descriptors under /proc/self/fd; if the folder cannot be read, the list
    // is empty and the count is 0.
    const QFileInfoList descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &descriptor : descriptors) {
        // Matches descriptors by the end of their link target.
        if (descriptor.symLinkTarget().endsWith(QLatin1String("_MSIExecute.exists")))
            ++count;
    }
    return count;
}

// The other removal's external UI handler: it pauses that removal at the action it is told.
struct PausingHandler
{
    // One-shot action: it is swapped out before it runs, so a later InstallFinalize start, or a
    // call made while it runs, finds it empty and does nothing.
    std::function<void()> atFinalize;

    static int handle(LPVOID context, UINT type, MSIHANDLE record)
    {
        auto *handler = static_cast<PausingHandler *>(context);
        // The message kind sits in the top byte of type; the mask compares only that byte.
        if ((type & 0xFF000000u) == INSTALLMESSAGE_ACTIONSTART && handler->atFinalize) {
            WCHAR action[64] = {};
            // A name longer than the 64-character buffer makes the string read fail, so that
            // action is skipped.
            DWORD size = 64;
            if (MsiRecordGetStringW(record, 1, action, &size) == UINT(ERROR_SUCCESS)
                && Platform::toQString(action) == QLatin1String("InstallFinalize")) {
                std::function<void()> pause;
                std::swap(pause, handler->atFinalize);
                pause();
            }
        }
        // IDOK lets the other removal resume once the pause returns.
        return IDOK;
    }
};

// Another installation removes the product after this removal found it installed and
// before it got the installer: the product is gone as asked, which is no failure.
void TestMsiSession::uninstallOfProductRemovedMeanwhile()
{
    TestMachine machine;
    QCOMPARE(MsiInstallProductW(Platform::toUtf16(wide(fixture(QStringLiteral("sample.msi")))).c_str(), u""),
             UINT(ERROR_SUCCESS));

    // The other removal holds the installer and pauses just before it commits; this removal
    // starts then, finds the product still installed and waits for the installer; once it
    // waits, the other goes on and removes the product.
    std::thread thisRemoval;
    std::atomic<bool> thisEnded{false};
    // Starts as all ones so a removal that never stored its result cannot pass for 0.
    unsigned result = 0xFFFFFFFFu;
    bool waited = false;
    PausingHandler handler;
    // Runs inside the other removal's UI callback while it holds the installer, starting this
    // removal on a new thread and then waiting for it.
    handler.atFinalize = [&] {
        thisRemoval = std::thread([&] {
            MSIInstaller session;
            result = session.Uninstall(SampleProductCode, {});
            thisEnded.store(true, std::memory_order_release);
        });
        // Polls every 200 microseconds until a second mutex handle shows this removal is waiting,
        // or its thread ends first; in that case waited stays false and the check below fails.
        while (!waited && !thisEnded.load(std::memory_order_acquire)) {
            waited = installerMutexHandles() >= 2;
            QThread::usleep(200);
        }
    };
    // Registered for action-start messages only, before the other removal begins.
    MsiSetExternalUIRecord(&PausingHandler::handle, INSTALLLOGMODE_ACTIONSTART, &handler, nullptr);
    // The other removal runs on this thread and returns only after its pause and the rest of the
    // removal.
    const UINT other = MsiConfigureProductExW(Platform::toUtf16(SampleProductCode).c_str(), INSTALLLEVEL_DEFAULT,
                                              INSTALLSTATE_ABSENT, u"");
    // This removal's session puts back the handler it found when it ends: it ends first.
    QVERIFY(thisRemoval.joinable());
    // Joined before the handler is cleared and before result and waited are read, since both are
    // plain variables shared with the thread.
    thisRemoval.join();
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);

    QCOMPARE(other, UINT(ERROR_SUCCESS));
    QVERIFY(waited);
    QCOMPARE(result, 0u);
    // A fresh session reads the state after both removals.
    QVERIFY(!MSIInstaller().IsInstalled(SampleProductCode));
}

void TestMsiSession::sameVersionQuery()
{
    TestMachine machine;
    MSI31Installer installer;
    // Nothing is installed yet, so any version gives false.
    QVERIFY(!installer.IsSameVersionInstalled(SampleProductCode, L"1.2.3"));
    QCOMPARE(MsiInstallProductW(Platform::toUtf16(wide(fixture(QStringLiteral("sample.msi")))).c_str(), u""),
             UINT(ERROR_SUCCESS));
    QVERIFY(installer.IsSameVersionInstalled(SampleProductCode, L"1.2.3"));
    // 1.2.30 is not taken as 1.2.3: the match is on the whole version, not a prefix.
    QVERIFY(!installer.IsSameVersionInstalled(SampleProductCode, L"1.2.30"));
    // An empty version is never the same, even with the product installed.
    QVERIFY(!installer.IsSameVersionInstalled(SampleProductCode, L""));
}

void TestMsiSession::repair()
{
    TestMachine machine;
    MSIInstaller session;
    // Repairing a product that is not installed returns ERROR_UNKNOWN_PRODUCT.
    QCOMPARE(int(session.Repair(SampleProductCode)), int(ERROR_UNKNOWN_PRODUCT));
    QCOMPARE(session.Install(wide(fixture(QStringLiteral("sample.msi"))), {}), 0u);
    QCOMPARE(session.Repair(SampleProductCode), 0u);
    QVERIFY(session.IsInstalled(SampleProductCode));
}

void TestMsiSession::internalUiIsOffDuringSession()
{
    TestMachine machine;
    // INSTALLUILEVEL_NOCHANGE only reads the current level, so before is the level in force
    // outside any session.
    const INSTALLUILEVEL before = MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr);
    // Needed so that NONE inside the session shows a change the session made.
    QVERIFY(before != INSTALLUILEVEL_NONE);
    {
        MSIInstaller session;
        QCOMPARE(session.GetUILevel(), int(INSTALLUILEVEL_NONE));
        QCOMPARE(session.GetMessageFilter(), 0x0E007DFFu);
        // The level is process-wide, and the session sets it to NONE only while it exists.
        QCOMPARE(MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr), INSTALLUILEVEL_NONE);
    }
    // Once the session's scope closes, the earlier level is back in force.
    QCOMPARE(MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr), before);
}

void TestMsiSession::cancelledSessionEndsAsUserCancel()
{
    TestMachine machine;
    MSIInstaller session;
    CancellingListener listener(session);
    session.SetListener(&listener);
    // Cancelling at the first action start turns the install result into ERROR_INSTALL_USEREXIT.
    QCOMPARE(int(session.Install(wide(fixture(QStringLiteral("sample.msi"))), {})), int(ERROR_INSTALL_USEREXIT));
    QCOMPARE(listener.actionStarts, 1); // nothing reaches the listeners once cancelled
    QVERIFY(!session.IsInstalled(SampleProductCode));

    // The next install starts afresh.
    listener.cancelOnActionStart = false;
    // The same session and listener run again, and this time the install completes.
    QCOMPARE(session.Install(wide(fixture(QStringLiteral("sample.msi"))), {}), 0u);
    QVERIFY(session.IsInstalled(SampleProductCode));
}

void TestMsiSession::nestedSessionsKeepTheirListeners()
{
    TestMachine machine;
    CountingListener outerListener;
    CountingListener innerListener;
    // The outer session exists and has its listener before the inner one is created.
    MSIInstaller outer;
    outer.SetListener(&outerListener);
    {
        MSIInstaller inner;
        inner.SetListener(&innerListener);
        QCOMPARE(inner.Install(wide(fixture(QStringLiteral("sample.msi"))), {}), 0u);
    }
    QVERIFY(innerListener.calls > 0);
    // While the inner session was alive, none of the messages reached the outer listener.
    QCOMPARE(outerListener.calls, 0);

    // The inner session gave the messages back to the outer one, context and all.
    const int innerCalls = innerListener.calls;
    QCOMPARE(outer.Uninstall(SampleProductCode, {}), 0u);
    QVERIFY(outerListener.calls > 0);
    // The inner listener's count stays put once its session has ended.
    QCOMPARE(innerListener.calls, innerCalls);
}

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(TestMsiSession)
#include "tst_msisession.moc"
