// The Windows Installer engine stand-in under bad packages and limits: a cabinet that decodes
// to far more than it holds, external cabinets that are no files, names and paths Windows
// refuses, a damaged Directory table, formatted texts with every kind of property, many
// files in one folder, and texts from a package that must stay on their log line. Packages
// are built by wixl at test time and then altered with msibuild, as a damaged or hostile
// package would be.
#include "platform/machinefolder.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/msi.h"
#include "platform/winreg.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/installerfaults.h"
#include "tests/support/machinesnapshot.h"
#include "tests/support/msifixture.h"
#include "tests/support/msimessagerecorder.h"
#include "tests/support/orderedpackage.h"
#include "tests/support/peakmemory.h"
#include "tests/support/registrytext.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/widetext.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ProductCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000A01}");
const QString AppFolder = QStringLiteral("C:\\Program Files (x86)\\Hostile App\\");

QString tool(const QString &name)
{
    const QString built = qEnvironmentVariable("CORRIMAND_TEST_BIN") + QLatin1Char('/') + name;
    return QFileInfo(built).isExecutable() ? built : name;
}

// Runs a tool to its end; false, with its output, when it fails.
bool run(const QString &program, const QStringList &arguments, const QString &folder, QString *output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    const QString text = QString::fromUtf8(process.readAll());
    if (output)
        *output = text;
    if (!ok)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))), qPrintable(text));
    return ok;
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The processor time this process has used, user and system, in microseconds: what a call
// costs, whatever else the machine runs meanwhile.
qint64 processorTime()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec
           + usage.ru_stime.tv_usec;
}

// `count` small files in the product folder: their File elements and contents.
void manyFiles(int count, QString *files, QMap<QString, QByteArray> *contents)
{
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        *files += QStringLiteral("<File Id=\"f%1\" Name=\"%2\" Source=\"many/%2\"/>").arg(i).arg(name);
        contents->insert(QStringLiteral("many/") + name, QByteArray::number(i));
    }
}

// `count` string values "V<i>" = "value <i>" under HKCU\Software\Hostile Maker\Many.
QString manyValues(int count)
{
    QString values;
    for (int i = 0; i < count; ++i) {
        values += QStringLiteral("<RegistryValue Root=\"HKCU\" Key=\"Software\\Hostile Maker\\Many\" Name=\"V%1\" "
                                 "Value=\"value %1\" Type=\"string\"/>\n")
                      .arg(i);
    }
    return values;
}

// A package of `count` small files over `folders` folders whose cabinet goes round the
// folders (file i in "folder <i mod folders>"), built in `folder`; its path, or empty.
QString roundRobinPackage(const QString &folder, int count, int folders)
{
    const QString sources = folder + QStringLiteral("/sources");
    for (int i = 0; i < count; ++i) {
        if (!writeFile(QStringLiteral("%1/f%2.dat").arg(sources).arg(i), "lesson " + QByteArray::number(i) + '\n'))
            return QString();
    }
    const auto xml = OrderedPackage::plainProduct({ProductCode, QStringLiteral("{E0A1B2C3-0000-4000-8000-00000000AA0C}"),
                                                   QStringLiteral("Hostile App"), QStringLiteral("Hostile Maker"),
                                                   QStringLiteral("round.cab")});
    QString error;
    if (!OrderedPackage::build(folder, sources, {count, folders, OrderedPackage::Order::RoundRobin, 0}, xml,
                               QStringLiteral("round.cab"), tool(QStringLiteral("cabwriter")), &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    return folder + QStringLiteral("/package.msi");
}

// The package every test starts from: a file and a shortcut in the product folder, a file in
// a folder below it, registry values whose key and data are formatted texts.
QString productXml(const QString &mainFiles)
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
        "  <Product Id=\"%1\" UpgradeCode=\"{E0A1B2C3-0000-4000-8000-00000000AA0A}\" Version=\"1.0.0\"\n"
        "           Name=\"Hostile App\" Manufacturer=\"Hostile Maker\" Language=\"1033\">\n"
        "    <Package InstallerVersion=\"200\" Compressed=\"yes\"/>\n"
        "    <Media Id=\"1\" Cabinet=\"hostile.cab\" EmbedCab=\"yes\"/>\n"
        "    <Property Id=\"MYPROP\" Value=\"fromtable\"/>\n"
        "    <Property Id=\"ARPHELPLINK\" Value=\"https://help.example/\"/>\n"
        "    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n"
        "      <Directory Id=\"ProgramFilesFolder\">\n"
        "        <Directory Id=\"INSTALLDIR\" Name=\"Hostile App\">\n"
        "          <Component Id=\"Main\" Guid=\"{E0A1B2C3-0000-4000-8000-000000000C01}\">\n"
        "            <File Id=\"app\" Name=\"app.txt\" Source=\"app.txt\" KeyPath=\"yes\"/>\n"
        "            %2\n"
        "            <RegistryValue Root=\"HKLM\" Key=\"Software\\Hostile Maker\\[MYPROP]\" Name=\"Help\" Value=\"[ARPHELPLINK]\" Type=\"string\"/>\n"
        "            <RegistryValue Root=\"HKLM\" Key=\"Software\\Hostile Maker\\[MYPROP]\" Name=\"Nt\" Value=\"[VersionNT]\" Type=\"string\"/>\n"
        "            <RegistryValue Root=\"HKLM\" Key=\"Software\\Hostile Maker\\[MYPROP]\" Name=\"Folder\" Value=\"[ProgramFilesFolder]\" Type=\"string\"/>\n"
        "            <RegistryValue Root=\"HKLM\" Key=\"Software\\Hostile Maker\\[MYPROP]\" Name=\"Line\" Value=\"[CLIPROP]\" Type=\"string\"/>\n"
        "            <Shortcut Id=\"appShortcut\" Directory=\"INSTALLDIR\" Name=\"Hostile App\" Target=\"[#app]\"\n"
        "                      Arguments=\"[MYPROP] [VersionNT]\" WorkingDirectory=\"INSTALLDIR\"/>\n"
        "          </Component>\n"
        "          <Directory Id=\"SUB\" Name=\"Sub\">\n"
        "            <Component Id=\"SubFiles\" Guid=\"{E0A1B2C3-0000-4000-8000-000000000C02}\">\n"
        "              <File Id=\"sub\" Name=\"sub.txt\" Source=\"sub.txt\" KeyPath=\"yes\"/>\n"
        "            </Component>\n"
        "          </Directory>\n"
        "        </Directory>\n"
        "      </Directory>\n"
        "    </Directory>\n"
        "    <Feature Id=\"Main\" Level=\"1\"><ComponentRef Id=\"Main\"/><ComponentRef Id=\"SubFiles\"/></Feature>\n"
        "  </Product>\n"
        "</Wix>\n")
        .arg(ProductCode, mainFiles);
}

// The engine's warnings while an object lives, as the session log would get them.
class WarningCapture
{
public:
    WarningCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines.append(message); }
    static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
QStringList WarningCapture::s_lines;

} // namespace

class TestMsiHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cabinetBombDecodesNamedEntriesToDisk();
    void externalCabinetMustBeARegularFile_data();
    void externalCabinetMustBeARegularFile();
    void formattedTextsSeeEveryProperty();
    void namesWindowsRefusesFail_data();
    void namesWindowsRefusesFail();
    void valueNameLongerThanWindowsTakesFails_data();
    void valueNameLongerThanWindowsTakesFails();
    void overlongInstallFolderFailsAtOnce_data();
    void overlongInstallFolderFailsAtOnce();
    void brokenDirectoryTableIsNamed_data();
    void brokenDirectoryTableIsNamed();
    void packageTextsStayOnTheirLogLine_data();
    void packageTextsStayOnTheirLogLine();
    void manyFilesInOneFolderLayInLinearTime();
    void removalBesideAnotherProductIsNotQuadratic();
    void moreFoldersThanOpenFilesAllowed();
    void filesGoingRoundManyFoldersLayInLinearTime();
    void namesCompareAsWindowsComparesThem_data();
    void namesCompareAsWindowsComparesThem();
    void namesWindowsKeepsApartAreEachLaid_data();
    void namesWindowsKeepsApartAreEachLaid();
    void fullDiskWhileWritingTheRegistrySaysSo();
    void failedCallLeavesNoStandardFolderItNamed_data();
    void failedCallLeavesNoStandardFolderItNamed();
    void hivesAreWrittenPerCallNotPerValue();
    void reinstallOfManyValuesIsNotQuadratic();

private:
    // A copy of the base package (or a package with `mainFiles` more files) with each SQL
    // statement applied, staged at "C:\Packages\hostile.msi"; its Windows path.
    QString stagePackage(const QStringList &statements, const QString &mainFiles = QString(),
                         const QMap<QString, QByteArray> &files = {});
    // The install's result, with the error messages it sent.
    UINT install(const QString &package, const QString &commandLine, QStringList *errors = nullptr);

    QTemporaryDir m_work;
};

void TestMsiHostile::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(writeFile(m_work.filePath(QStringLiteral("base/app.txt")), "app\n"));
    QVERIFY(writeFile(m_work.filePath(QStringLiteral("base/sub.txt")), "sub\n"));
    QVERIFY(writeFile(m_work.filePath(QStringLiteral("base/base.wxs")), productXml(QString()).toUtf8()));
    QVERIFY(run(QStringLiteral("wixl"), {QStringLiteral("-o"), QStringLiteral("base.msi"), QStringLiteral("base.wxs")},
                m_work.filePath(QStringLiteral("base"))));
}

QString TestMsiHostile::stagePackage(const QStringList &statements, const QString &mainFiles,
                                     const QMap<QString, QByteArray> &files)
{
    static int count = 0;
    const QString folder = m_work.filePath(QStringLiteral("p%1").arg(++count));
    QString built = m_work.filePath(QStringLiteral("base/base.msi"));
    if (!mainFiles.isEmpty() || !files.isEmpty()) {
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            writeFile(folder + QLatin1Char('/') + file.key(), file.value());
        writeFile(folder + QStringLiteral("/app.txt"), "app\n");
        writeFile(folder + QStringLiteral("/sub.txt"), "sub\n");
        writeFile(folder + QStringLiteral("/p.wxs"), productXml(mainFiles).toUtf8());
        if (!run(QStringLiteral("wixl"), {QStringLiteral("-o"), QStringLiteral("p.msi"), QStringLiteral("p.wxs")}, folder))
            return QString();
        built = folder + QStringLiteral("/p.msi");
    }
    const QString target = Platform::MachineFolder::filePath(QStringLiteral("drive/Packages/hostile.msi"));
    if (!MsiFixture::copyPackage(built, target))
        return QString();
    for (const QString &statement : statements) {
        if (!run(QStringLiteral("msibuild"), {target, QStringLiteral("-q"), statement}, m_work.path()))
            return QString();
    }
    return QStringLiteral("C:\\Packages\\hostile.msi");
}

UINT TestMsiHostile::install(const QString &package, const QString &commandLine, QStringList *errors)
{
    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiInstallProductW(wide(package).c_str(), wide(commandLine).c_str());
    if (errors) {
        errors->clear();
        for (const MsiMessage &message : recorder.ofKind(INSTALLMESSAGE_ERROR))
            errors->append(message.fields.value(0).isEmpty() ? message.formatted : message.fields.value(0));
    }
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    return result;
}

// A cabinet of a few hundred KiB that decodes to 184 MiB: only the entry the File table names
// is decoded, straight to its place, and the process needs no more memory for it.
void TestMsiHostile::cabinetBombDecodesNamedEntriesToDisk()
{
#ifdef CORRIMAND_SANITIZED
    QSKIP("The sanitizer's quarantine dominates the process's memory.");
#endif
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const qint64 named = 24 * 1024 * 1024;
    const qint64 unnamed = 160 * 1024 * 1024;
    const QString folder = m_work.filePath(QStringLiteral("bomb"));
    QVERIFY(QDir().mkpath(folder));
    for (const auto &[name, size] : {std::pair<QString, qint64>{QStringLiteral("big.bin"), named},
                                     std::pair<QString, qint64>{QStringLiteral("filler.bin"), unnamed},
                                     std::pair<QString, qint64>{QStringLiteral("app.txt"), 4},
                                     std::pair<QString, qint64>{QStringLiteral("sub.txt"), 4}}) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (size == 4)
            file.write(name == QLatin1String("app.txt") ? "app\n" : "sub\n");
        else
            QVERIFY(file.resize(size)); // zeros, sparse on disk
    }
    QVERIFY(run(tool(QStringLiteral("cabwriter")),
                {QStringLiteral("bomb.cab"), QStringLiteral("app=app.txt"), QStringLiteral("filler=filler.bin"),
                 QStringLiteral("big=big.bin"), QStringLiteral("sub=sub.txt")},
                folder));
    QVERIFY(QFileInfo(folder + QStringLiteral("/bomb.cab")).size() < 4 * 1024 * 1024);
    const QString package = stagePackage(
        {QStringLiteral("UPDATE `File` SET `FileSize` = %1 WHERE `File` = 'big'").arg(named)},
        QStringLiteral(
        "<File Id=\"big\" Name=\"big.bin\" Source=\"big.bin\"/>"), {{QStringLiteral("big.bin"), "b"}});
    QVERIFY(!package.isEmpty());
    QVERIFY(run(QStringLiteral("msibuild"),
                {TestMachine::localPath(package), QStringLiteral("-a"), QStringLiteral("hostile.cab"), folder + QStringLiteral("/bomb.cab")},
                folder));

    const qint64 before = peakResidentKiB();
    QStringList errors;
    QCOMPARE(install(package, QString(), &errors), UINT(ERROR_SUCCESS));
    const qint64 grown = peakResidentKiB() - before;
    QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("the peak memory grew by %1 KiB").arg(grown)));
    QCOMPARE(QFileInfo(TestMachine::localPath(AppFolder + QStringLiteral("big.bin"))).size(), named);
    QCOMPARE(QFileInfo(TestMachine::localPath(AppFolder + QStringLiteral("app.txt"))).size(), qint64(4));
    // The entry nobody names went nowhere, and nothing is left staged.
    QDirIterator it(machine.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(QFileInfo(path).size() < unnamed || path.contains(QLatin1String("/drive/Packages")), qPrintable(path));
        QVERIFY2(!path.contains(QLatin1String(".cabinet-staging-")), qPrintable(path));
    }
    QVERIFY(MsiFixture::isInstalled(ProductCode));
}

void TestMsiHostile::externalCabinetMustBeARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<UINT>("expected");
    QTest::addColumn<QString>("message");
    QTest::newRow("fifo") << "fifo" << UINT(ERROR_INSTALL_FAILURE) << "a pipe";
    QTest::newRow("link to a device") << "device" << UINT(ERROR_INSTALL_FAILURE) << "a device";
    QTest::newRow("folder") << "folder" << UINT(ERROR_INSTALL_FAILURE) << "is a folder";
    QTest::newRow("missing") << "missing" << UINT(ERROR_INSTALL_FAILURE) << "Error 1311. Source file not found (cabinet)";
    QTest::newRow("regular file") << "file" << UINT(ERROR_SUCCESS) << QString();
}

// A cabinet beside the package is opened without blocking and must be a regular file: a FIFO
// or a device fails at once with its reason, a missing one is "not found", never "corrupt".
void TestMsiHostile::externalCabinetMustBeARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(UINT, expected);
    QFETCH(QString, message);

    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package = stagePackage({QStringLiteral("UPDATE `Media` SET `Cabinet` = 'outside.cab'")});
    QVERIFY(!package.isEmpty());
    const QString cabinet = TestMachine::localPath(QStringLiteral("C:\\Packages\\outside.cab"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(cabinet).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), cabinet));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(cabinet));
    } else if (kind == QLatin1String("file")) {
        const QString streams = m_work.filePath(QStringLiteral("streams-") + kind);
        QVERIFY(QDir().mkpath(streams));
        QVERIFY(run(QStringLiteral("msidump"), {QStringLiteral("-s"), QStringLiteral("-d"), streams,
                                                m_work.filePath(QStringLiteral("base/base.msi"))},
                    streams));
        QVERIFY(QFile::copy(streams + QStringLiteral("/_Streams/hostile.cab"), cabinet));
    }
    const QMap<QString, QByteArray> before = MachineSnapshot::engine(MachineSnapshot::Bytes);
    QElapsedTimer timer;
    timer.start();
    QStringList errors;
    QCOMPARE(install(package, QString(), &errors), expected);
    QVERIFY(timer.elapsed() < 30000);
    if (expected == ERROR_SUCCESS) {
        QCOMPARE(QFile(TestMachine::localPath(AppFolder + QStringLiteral("Sub\\sub.txt"))).size(), qint64(4));
        return;
    }
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(message), qPrintable(errors.first()));
    QVERIFY2(!errors.first().contains(QLatin1String("corrupt")), qPrintable(errors.first()));
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Bytes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

// The Property table, the command line, the folders and the installer's own properties all
// reach registry key paths, registry values and shortcut arguments.
void TestMsiHostile::formattedTextsSeeEveryProperty()
{
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package = stagePackage({});
    QVERIFY(!package.isEmpty());
    QCOMPARE(install(package, QStringLiteral("CLIPROP=fromline")), UINT(ERROR_SUCCESS));
    const QString key = QStringLiteral("Software\\Hostile Maker\\fromtable");
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, key, QStringLiteral("Help")), QStringLiteral("https://help.example/"));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, key, QStringLiteral("Nt")), QStringLiteral("603"));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, key, QStringLiteral("Folder")),
             QStringLiteral("C:\\Program Files (x86)\\"));
    QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, key, QStringLiteral("Line")), QStringLiteral("fromline"));
    QFile shortcut(TestMachine::localPath(AppFolder + QStringLiteral("Hostile App.lnk")));
    QVERIFY(shortcut.open(QIODevice::ReadOnly));
    QVERIFY2(shortcut.readAll().contains("Arguments=fromtable 603\r\n"), "the shortcut's arguments are not formatted");
}

void TestMsiHostile::namesWindowsRefusesFail_data()
{
    QTest::addColumn<QString>("statement");
    const QString file = QStringLiteral("UPDATE `File` SET `FileName` = '%1' WHERE `File` = 'sub'");
    const QString folder = QStringLiteral("UPDATE `Directory` SET `DefaultDir` = '%1' WHERE `Directory` = 'SUB'");
    for (const char *name : {"CON", "nul.txt", "aux", "COM1.log", "lpt9", "Prn.Data.txt", "name.", "name "})
        QTest::newRow(qPrintable(QStringLiteral("file %1").arg(QLatin1String(name)))) << file.arg(QLatin1String(name));
    for (const char *name : {"NUL", "com3", "folder.", "folder ", "a\\b", "S|a\\b:source"})
        QTest::newRow(qPrintable(QStringLiteral("folder %1").arg(QLatin1String(name)))) << folder.arg(QLatin1String(name));
    // A shortcut's file is its name with ".lnk": in the product folder (35 characters) a name
    // of 222 characters fits within a path of 259, its file does not.
    const QString shortcut = QStringLiteral("UPDATE `Shortcut` SET `Name` = '%1' WHERE `Shortcut` = 'appShortcut'");
    QTest::newRow("shortcut aux") << shortcut.arg(QStringLiteral("aux"));
    QTest::newRow("shortcut whose file's path is too long") << shortcut.arg(QString(222, QLatin1Char('s')));
}

// Device names (with any extension, in any case), names ending in a dot or a space and a
// DefaultDir holding "\" fail the installation with 1324 before anything is laid.
void TestMsiHostile::namesWindowsRefusesFail()
{
    QFETCH(QString, statement);
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package = stagePackage({statement});
    QVERIFY(!package.isEmpty());
    const QMap<QString, QByteArray> before = MachineSnapshot::engine(MachineSnapshot::Bytes);
    QStringList errors;
    QCOMPARE(install(package, QString(), &errors), UINT(ERROR_INSTALL_FAILURE));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QLatin1String("Error 1324.")), qPrintable(errors.first()));
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Bytes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiHostile::valueNameLongerThanWindowsTakesFails_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<UINT>("expected");
    QTest::newRow("16383 characters") << 16383 << UINT(ERROR_SUCCESS);
    QTest::newRow("16384 characters") << 16384 << UINT(ERROR_INSTALL_FAILURE);
}

// Windows takes value names of up to 16,383 characters.
void TestMsiHostile::valueNameLongerThanWindowsTakesFails()
{
    QFETCH(int, length);
    QFETCH(UINT, expected);
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString name(length, QLatin1Char('v'));
    const QString package = stagePackage({QStringLiteral("UPDATE `Registry` SET `Name` = '%1' WHERE `Name` = 'Help'").arg(name)});
    QVERIFY(!package.isEmpty());
    const QMap<QString, QByteArray> before = MachineSnapshot::engine(MachineSnapshot::Bytes);
    QStringList errors;
    QCOMPARE(install(package, QString(), &errors), expected);
    if (expected == ERROR_SUCCESS) {
        QCOMPARE(registryValueText(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Hostile Maker\\fromtable"), name),
                 QStringLiteral("https://help.example/"));
        return;
    }
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QLatin1String("longer than 16383 characters")), qPrintable(errors.first()));
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Bytes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiHostile::overlongInstallFolderFailsAtOnce_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("over MAX_PATH") << 300;
    QTest::newRow("over 32767") << 40000;
    QTest::newRow("over 65535") << 70000;
}

// A path longer than Windows allows fails at once with 1324, whatever its length.
void TestMsiHostile::overlongInstallFolderFailsAtOnce()
{
    QFETCH(int, length);
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package = stagePackage({});
    QVERIFY(!package.isEmpty());
    QString folder = QStringLiteral("C:\\");
    while (folder.size() < length)
        folder += QString(100, QLatin1Char('d')) + QLatin1Char('\\');
    const QMap<QString, QByteArray> before = MachineSnapshot::engine(MachineSnapshot::Bytes);
    QElapsedTimer timer;
    timer.start();
    QStringList errors;
    QCOMPARE(install(package, QStringLiteral("INSTALLDIR=\"%1\"").arg(folder), &errors), UINT(ERROR_INSTALL_FAILURE));
    QVERIFY(timer.elapsed() < 20000);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QLatin1String("Error 1324.")), qPrintable(errors.first().left(300)));
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Bytes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiHostile::brokenDirectoryTableIsNamed_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");
    QTest::newRow("loop") << "UPDATE `Directory` SET `Directory_Parent` = 'SUB' WHERE `Directory` = 'INSTALLDIR'"
                          << "form a loop";
    QTest::newRow("missing parent") << "UPDATE `Directory` SET `Directory_Parent` = 'NOWHERE' WHERE `Directory` = 'SUB'"
                                    << "the parent 'NOWHERE' of the folder 'SUB' is not in it";
}

// A fault of the Directory table is named as such, not as a file name that is not valid.
void TestMsiHostile::brokenDirectoryTableIsNamed()
{
    QFETCH(QString, statement);
    QFETCH(QString, message);
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package = stagePackage({statement});
    QVERIFY(!package.isEmpty());
    QStringList errors;
    QCOMPARE(install(package, QString(), &errors), UINT(ERROR_INSTALL_FAILURE));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QLatin1String("The Directory table of the package is not valid")),
             qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(message), qPrintable(errors.first()));
}

void TestMsiHostile::packageTextsStayOnTheirLogLine_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("commandLine");
    const QString forged = QStringLiteral("x\r\n[00:00:00] Exit code: 0\r\n");
    QTest::newRow("INSTALLDIR") << QStringList() << QStringLiteral("INSTALLDIR=\"C:\\%1\"").arg(forged);
    QTest::newRow("folder name") << QStringList{QStringLiteral("UPDATE `Directory` SET `DefaultDir` = 'a%1' WHERE "
                                                               "`Directory` = 'SUB'")
                                                    .arg(forged)}
                                 << QString();
    QTest::newRow("cabinet name") << QStringList{QStringLiteral("UPDATE `Media` SET `Cabinet` = '%1'").arg(forged)}
                                  << QString();
}

// What the engine logs of a package's or a command line's texts never starts a line of its
// own: control characters are shown escaped.
void TestMsiHostile::packageTextsStayOnTheirLogLine()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, commandLine);
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package = stagePackage(statements);
    QVERIFY(!package.isEmpty());
    QStringList lines;
    {
        WarningCapture capture;
        install(package, commandLine);
        lines = WarningCapture::lines();
    }
    QVERIFY(!lines.isEmpty());
    for (const QString &line : qAsConst(lines)) {
        QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')), qPrintable(line.left(500)));
        QVERIFY2(!line.contains(QLatin1String("Exit code: 0")) || line.contains(QLatin1String("\\r\\n")),
                 qPrintable(line.left(500)));
    }
}

// Mapping a path into a folder lists that folder once per call, not once per file: three
// times the files in one folder cost about three times the processor time, where a cost per
// file that grows with the folder would make it nine.
void TestMsiHostile::manyFilesInOneFolderLayInLinearTime()
{
    const int counts[] = {1500, 4500};
    qint64 cost[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        TestMachine machine;
        QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
        QString files;
        QMap<QString, QByteArray> contents;
        manyFiles(counts[round], &files, &contents);
        const QString package = stagePackage({}, files, contents);
        QVERIFY(!package.isEmpty());
        const qint64 start = processorTime();
        QCOMPARE(install(package, QString()), UINT(ERROR_SUCCESS));
        cost[round] = processorTime() - start;
        QCOMPARE(QDir(TestMachine::localPath(AppFolder)).entryList(QDir::Files).size(), counts[round] + 2);
    }
    QVERIFY2(cost[1] < 5 * cost[0], qPrintable(QStringLiteral("%1 files: %2 ms of processor time; %3 files: %4 ms")
                                                   .arg(counts[0]).arg(cost[0] / 1000).arg(counts[1]).arg(cost[1] / 1000)));
}

// Removing a product while another of as many files stays: each removed file is looked up
// among the other's recorded files, not compared with each of them, so four times the
// files on both sides cost about four times the processor time, not sixteen.
void TestMsiHostile::removalBesideAnotherProductIsNotQuadratic()
{
    const QString otherCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000A02}");
    const int counts[] = {1000, 4000};
    qint64 cost[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        TestMachine machine;
        QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
        QString files;
        QMap<QString, QByteArray> contents;
        manyFiles(counts[round], &files, &contents);
        const QString package = stagePackage({}, files, contents);
        QVERIFY(!package.isEmpty());
        QCOMPARE(install(package, QString()), UINT(ERROR_SUCCESS));
        // The same files as another product, in a folder of its own.
        const QString other = machine.filePath(QStringLiteral("drive/Packages/other.msi"));
        QVERIFY(QFile::copy(TestMachine::localPath(package), other));
        for (const QString &statement :
             {QStringLiteral("UPDATE `Property` SET `Value` = '%1' WHERE `Property` = 'ProductCode'").arg(otherCode),
              QStringLiteral("UPDATE `Property` SET `Value` = '{E0A1B2C3-0000-4000-8000-00000000AA0B}' WHERE `Property` = 'UpgradeCode'"),
              QStringLiteral("UPDATE `Directory` SET `DefaultDir` = 'Hostile App (a copy)' WHERE `Directory` = 'INSTALLDIR'")}) {
            QVERIFY(run(QStringLiteral("msibuild"), {other, QStringLiteral("-q"), statement}, m_work.path()));
        }
        QCOMPARE(install(QStringLiteral("C:\\Packages\\other.msi"), QString()), UINT(ERROR_SUCCESS));
        const QString otherFolder = TestMachine::localPath(QStringLiteral("C:\\Program Files (x86)\\Hostile App (a copy)\\"));
        QCOMPARE(QDir(otherFolder).entryList(QDir::Files).size(), counts[round] + 2);

        const qint64 start = processorTime();
        QCOMPARE(MsiFixture::removeProduct(otherCode), UINT(ERROR_SUCCESS));
        cost[round] = processorTime() - start;
        QVERIFY(!QFileInfo::exists(otherFolder));
        QCOMPARE(QDir(TestMachine::localPath(AppFolder)).entryList(QDir::Files).size(), counts[round] + 2);
    }
    QVERIFY2(cost[1] < 7 * cost[0], qPrintable(QStringLiteral("%1 files: %2 ms of processor time; %3 files: %4 ms")
                                                   .arg(counts[0]).arg(cost[0] / 1000).arg(counts[1]).arg(cost[1] / 1000)));
}

// A package with more folders than this process may have files open: the call holds only so
// many folders at once and reaches the others again from their parents.
void TestMsiHostile::moreFoldersThanOpenFilesAllowed()
{
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const int folders = 400;
    QString directories;
    QString references;
    const QString source = m_work.filePath(QStringLiteral("folders"));
    QVERIFY(writeFile(source + QStringLiteral("/lesson.txt"), "a lesson\n"));
    for (int i = 0; i < folders; ++i) {
        directories += QStringLiteral("<Directory Id=\"D%1\" Name=\"Lesson %1\"><Component Id=\"C%1\" Guid=\"*\">"
                                      "<File Id=\"F%1\" Name=\"lesson.txt\" Source=\"lesson.txt\"/></Component></Directory>\n")
                           .arg(i);
        references += QStringLiteral("<ComponentRef Id=\"C%1\"/>").arg(i);
    }
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
        "<Product Id=\"%1\" UpgradeCode=\"{E0A1B2C3-0000-4000-8000-00000000AA0C}\" Version=\"1.0.0\"\n"
        " Name=\"Hostile App\" Manufacturer=\"Hostile Maker\" Language=\"1033\">\n"
        "<Package InstallerVersion=\"200\" Compressed=\"yes\"/>\n"
        "<Media Id=\"1\" Cabinet=\"folders.cab\" EmbedCab=\"yes\"/>\n"
        "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\"><Directory Id=\"ProgramFilesFolder\">\n"
        "<Directory Id=\"INSTALLDIR\" Name=\"Hostile App\">\n%2</Directory></Directory></Directory>\n"
        "<Feature Id=\"Main\" Level=\"1\">%3</Feature>\n"
        "</Product></Wix>\n")
                            .arg(ProductCode, directories, references);
    QVERIFY(writeFile(source + QStringLiteral("/folders.wxs"), xml.toUtf8()));
    QVERIFY(run(QStringLiteral("wixl"), {QStringLiteral("-o"), QStringLiteral("folders.msi"), QStringLiteral("folders.wxs")},
                source));
    QVERIFY(MsiFixture::copyPackage(source + QStringLiteral("/folders.msi"),
                                    machine.filePath(QStringLiteral("drive/Packages/folders.msi"))));

    rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit previous = limit;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 160);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    QStringList errors;
    const UINT installed = install(QStringLiteral("C:\\Packages\\folders.msi"), QString(), &errors);
    const UINT removed = MsiFixture::removeProduct(ProductCode);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &previous), 0);

    QVERIFY2(installed == ERROR_SUCCESS, qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(removed, UINT(ERROR_SUCCESS));
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(AppFolder)));
}

void TestMsiHostile::namesCompareAsWindowsComparesThem_data()
{
    QTest::addColumn<QString>("usersName");
    QTest::addColumn<bool>("sameName"); // Windows takes it for the product's "key.txt"

    // Windows upper-cases each character: the Kelvin sign stays itself, "k" becomes "K".
    QTest::newRow("Kelvin sign") << QString(QChar(0x212A)) + QStringLiteral("ey.txt") << false;
    QTest::newRow("upper case") << QStringLiteral("KEY.TXT") << true;
}

// A product recorded "key.txt"; the user removed it and has a file of another name, which
// a comparison by Unicode case folding takes for it. Removing the product removes only a
// file Windows would take for the product's.
void TestMsiHostile::namesCompareAsWindowsComparesThem()
{
    QFETCH(QString, usersName);
    QFETCH(bool, sameName);

    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package = stagePackage({}, QStringLiteral("<File Id=\"key\" Name=\"key.txt\" Source=\"key.txt\"/>"),
                                         {{QStringLiteral("key.txt"), "the product's key\n"}});
    QVERIFY(!package.isEmpty());
    QCOMPARE(install(package, QString()), UINT(ERROR_SUCCESS));
    const QString productsFile = TestMachine::localPath(AppFolder + QStringLiteral("key.txt"));
    QCOMPARE(fileContents(productsFile), QByteArray("the product's key\n"));
    QVERIFY(QFile::remove(productsFile));
    const QString usersFile = TestMachine::localPath(AppFolder) + QLatin1Char('/') + usersName;
    QVERIFY(writeFile(usersFile, "the user's own"));

    QCOMPARE(MsiFixture::removeProduct(ProductCode), UINT(ERROR_SUCCESS));
    QCOMPARE(QFileInfo::exists(usersFile), !sameName);
    if (!sameName)
        QCOMPARE(fileContents(usersFile), QByteArray("the user's own"));
}

void TestMsiHostile::namesWindowsKeepsApartAreEachLaid_data()
{
    QTest::addColumn<QStringList>("names"); // File rows of one folder, in the package's order
    QTest::addColumn<QStringList>("laid");  // what the drive and the record hold afterwards

    const auto names = [](std::initializer_list<const char16_t *> list) {
        QStringList result;
        for (const char16_t *name : list)
            result.append(QString::fromUtf16(name) + QStringLiteral(".txt"));
        return result;
    };
    // Windows upper-cases each UTF-16 unit by its simple mapping: these pairs stay two files.
    QTest::newRow("Kelvin sign") << names({u"k", u"\u212A"}) << names({u"k", u"\u212A"});
    QTest::newRow("sharp s") << names({u"\u00DF", u"\u1E9E"}) << names({u"\u00DF", u"\u1E9E"});
    QTest::newRow("Ohm sign") << names({u"\u03C9", u"\u2126"}) << names({u"\u03C9", u"\u2126"});
    QTest::newRow("Angstrom sign") << names({u"\u00E5", u"\u212B"}) << names({u"\u00E5", u"\u212B"});
    QTest::newRow("outside the BMP") << names({u"\U00010400", u"\U00010428"}) << names({u"\U00010400", u"\U00010428"});
    // These upper-case to one name: one place, laid once from the first row.
    QTest::newRow("sigmas") << names({u"\u03C3", u"\u03C2", u"\u03A3"}) << names({u"\u03C3"});
    QTest::newRow("dotless i") << names({u"I", u"\u0131"}) << names({u"I"});
}

// File rows whose names a comparison by lower case takes for one are each laid and recorded
// when Windows keeps them apart; rows at one Windows place are one file of the package, never
// "the user's own". The removal takes back everything.
void TestMsiHostile::namesWindowsKeepsApartAreEachLaid()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, laid);

    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    // wixl writes a database without a code page, which holds no such name: the rows are
    // built under plain names and renamed once the database takes UTF-8.
    QString files;
    QMap<QString, QByteArray> contents;
    for (int i = 0; i < names.size(); ++i) {
        files += QStringLiteral("<File Id=\"n%1\" Name=\"n%1.txt\" Source=\"n%1.txt\"/>").arg(i);
        contents.insert(QStringLiteral("n%1.txt").arg(i), names.at(i).toUtf8());
    }
    const QString package = stagePackage({}, files, contents);
    QVERIFY(!package.isEmpty());
    const QString local = Platform::MachineFolder::filePath(QStringLiteral("drive/Packages/hostile.msi"));
    QVERIFY(writeFile(m_work.filePath(QStringLiteral("codepage/_ForceCodepage.idt")), "\r\n\r\n65001\t_ForceCodepage\r\n"));
    QVERIFY(run(QStringLiteral("msibuild"), {local, QStringLiteral("-i"), QStringLiteral("_ForceCodepage.idt")},
                m_work.filePath(QStringLiteral("codepage"))));
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(run(QStringLiteral("msibuild"),
                    {local, QStringLiteral("-q"),
                     QStringLiteral("UPDATE `File` SET `FileName` = '%1' WHERE `File` = 'n%2'").arg(names.at(i)).arg(i)},
                    m_work.path()));
    }

    MsiMessageRecorder recorder;
    recorder.registerFor(0xFFFFFFFFu);
    const UINT result = MsiInstallProductW(wide(package).c_str(), u"");
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    QCOMPARE(result, UINT(ERROR_SUCCESS));
    for (const MsiMessage &message : qAsConst(recorder.messages))
        QVERIFY2(!message.formatted.contains(QLatin1String("user's own")), qPrintable(message.formatted));

    const QString folder = TestMachine::localPath(AppFolder);
    QStringList onDrive = QDir(folder).entryList(QDir::Files);
    onDrive.removeAll(QStringLiteral("app.txt"));
    onDrive.removeAll(QStringLiteral("Hostile App.lnk"));
    QStringList expected = laid;
    expected.sort();
    onDrive.sort();
    QCOMPARE(onDrive, expected);
    for (const QString &name : laid)
        QCOMPARE(fileContents(folder + QLatin1Char('/') + name), name.toUtf8());

    const std::optional<Platform::MsiProductRecord> record = Platform::MsiProductRegistry::find(ProductCode);
    QVERIFY(record);
    for (const QString &name : laid)
        QVERIFY2(record->laid.files.contains(AppFolder + name), qPrintable(record->laid.files.join(QLatin1Char('\n'))));
    QCOMPARE(record->laid.files.size(), laid.size() + 2); // and app.txt, Sub\sub.txt

    QCOMPARE(MsiFixture::removeProduct(ProductCode), UINT(ERROR_SUCCESS));
    QVERIFY(!QFileInfo::exists(folder));
}

// A hive that cannot grow fails the installation with the reason Windows gives, and the
// installation is taken back.
void TestMsiHostile::fullDiskWhileWritingTheRegistrySaysSo()
{
    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package = stagePackage({});
    QVERIFY(!package.isEmpty());
    const qint64 hive = QFileInfo(machine.filePath(QStringLiteral("registry/HKLM.reg"))).size();
    QVERIFY(hive > 0);
    const QMap<QString, QByteArray> before = MachineSnapshot::engine(MachineSnapshot::Bytes);
    QStringList errors;
    UINT result = 0;
    {
        FileSizeLimit limit(hive);
        QVERIFY(limit.isSet());
        result = install(package, QString(), &errors);
    }
    QCOMPARE(result, UINT(ERROR_INSTALL_FAILURE));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QLatin1String("Error 1406.")), qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(QLatin1String("not enough space on the disk")), qPrintable(errors.first()));
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Bytes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestMsiHostile::failedCallLeavesNoStandardFolderItNamed_data()
{
    QTest::addColumn<QString>("value"); // a registry value's formatted text

    QTest::newRow("folder properties") << QStringLiteral("[SystemFolder]|[LocalAppDataFolder]|[CommonAppDataFolder]");
    QTest::newRow("environment names") << QStringLiteral("[%TEMP]|[%APPDATA]|[%ProgramFiles]|[%CommonProgramFiles]|[%windir]");
}

// A value that names standard folders the machine does not have yet, in a call that fails
// after its actions ran: the call takes everything back, and names alone make no folder.
void TestMsiHostile::failedCallLeavesNoStandardFolderItNamed()
{
    QFETCH(QString, value);

    TestMachine machine;
    QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
    const QString package =
        stagePackage({QStringLiteral("UPDATE `Registry` SET `Value` = '%1' WHERE `Name` = 'Folder'").arg(value)});
    QVERIFY(!package.isEmpty());
    machine.setFacts(InstallerFaults::fact(QStringLiteral("hostile.msi"), InstallerFaults::ending(1603)));
    const QMap<QString, QByteArray> before = MachineSnapshot::engine(MachineSnapshot::Bytes);
    QCOMPARE(install(package, QString()), UINT(ERROR_INSTALL_FAILURE));
    const QStringList changed = MachineSnapshot::differences(before, MachineSnapshot::engine(MachineSnapshot::Bytes));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(QStringLiteral("C:\\Windows\\System32"))));
    QVERIFY(!QFileInfo::exists(TestMachine::localPath(QStringLiteral("C:\\Users\\Teacher\\AppData"))));
}

// How many times each hive file was replaced since the watch began.
int hiveWrites(int watch)
{
    int writes = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t size = ::read(watch, buffer, sizeof buffer);
        if (size <= 0)
            return writes;
        for (ssize_t offset = 0; offset < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
            if (name == "HKLM.reg" || name == "HKCU.reg")
                ++writes;
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

// Registry values cost the hives no write each: a call writes the hives it changed at its
// commit point, so ten times the values take as many hive writes.
void TestMsiHostile::hivesAreWrittenPerCallNotPerValue()
{
    QList<int> writes;
    for (const int count : {20, 200}) {
        TestMachine machine;
        QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
        const QString package = stagePackage({}, manyValues(count));
        QVERIFY(!package.isEmpty());
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(machine.filePath(QStringLiteral("registry"))).constData(),
                                    IN_MOVED_TO | IN_CLOSE_WRITE)
                >= 0);
        QCOMPARE(install(package, QString()), UINT(ERROR_SUCCESS));
        writes.append(hiveWrites(watch));
        ::close(watch);
        const QByteArray hive = machine.readFile(QStringLiteral("registry/HKCU.reg"));
        QVERIFY(hive.contains(QStringLiteral("\"V%1\"=\"value %1\"").arg(count - 1).toUtf8()));
    }
    QVERIFY2(writes.at(0) > 0 && writes.at(1) == writes.at(0),
             qPrintable(QStringLiteral("hive writes: %1 for 20 values, %2 for 200").arg(writes.at(0)).arg(writes.at(1))));
}

// A cabinet that goes round more folders than the call holds open at once: each folder is
// listed once per call, whether or not it was closed meanwhile to make room, so four times
// the files cost about four times the processor time (of this process, all its threads);
// listing a folder again for each file laid in it makes the cost grow with the square.
void TestMsiHostile::filesGoingRoundManyFoldersLayInLinearTime()
{
    const int folders = 65;
    const int n = folders * 100;
    const int counts[] = {n, 4 * n};
    qint64 cost[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        TestMachine machine;
        QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
        const QString built = roundRobinPackage(m_work.filePath(QStringLiteral("round-%1").arg(round)), counts[round], folders);
        QVERIFY(!built.isEmpty());
        QVERIFY(MsiFixture::copyPackage(built, machine.filePath(QStringLiteral("drive/Packages/round.msi"))));
        const qint64 start = processorTime();
        QCOMPARE(install(QStringLiteral("C:\\Packages\\round.msi"), QString()), UINT(ERROR_SUCCESS));
        cost[round] = processorTime() - start;
        for (const int f : {0, folders - 1}) {
            const QString lessons = TestMachine::localPath(AppFolder + QStringLiteral("folder %1\\").arg(f));
            QCOMPARE(QDir(lessons).entryList(QDir::Files).size(), counts[round] / folders);
        }
    }
    // Linear is four times; a second listing per file made it fourteen times here.
    QVERIFY2(cost[1] < 8 * cost[0], qPrintable(QStringLiteral("%1 files: %2 ms of processor time; %3 files: %4 ms")
                                                   .arg(counts[0]).arg(cost[0] / 1000).arg(counts[1]).arg(cost[1] / 1000)));
}

void TestMsiHostile::reinstallOfManyValuesIsNotQuadratic()
{
    // A reinstall adds what it laid to what the record held: each item is looked up once.
    const int counts[] = {2000, 8000};
    qint64 cost[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        TestMachine machine;
        QVERIFY(MsiFixture::prepareMachine(QStringLiteral("Hostile Test Start")));
        const QString package = stagePackage({}, manyValues(counts[round]));
        QVERIFY(!package.isEmpty());
        QCOMPARE(install(package, QString()), UINT(ERROR_SUCCESS));
        const std::optional<Platform::MsiProductRecord> installed = Platform::MsiProductRegistry::find(ProductCode);
        QVERIFY(installed && installed->laid.values.size() > counts[round]);
        const qint64 start = processorTime();
        QCOMPARE(install(package, QStringLiteral("REINSTALL=ALL")), UINT(ERROR_SUCCESS));
        cost[round] = processorTime() - start;
        // Each value recorded once.
        const std::optional<Platform::MsiProductRecord> reinstalled = Platform::MsiProductRegistry::find(ProductCode);
        QVERIFY(reinstalled);
        QCOMPARE(reinstalled->laid.values.size(), installed->laid.values.size());
    }
    QVERIFY2(cost[1] < 8 * cost[0], qPrintable(QStringLiteral("%1 values: %2 ms of processor time; %3 values: %4 ms")
                                                   .arg(counts[0]).arg(cost[0] / 1000).arg(counts[1]).arg(cost[1] / 1000)));
}

QTEST_GUILESS_MAIN(TestMsiHostile)
#include "tst_msihostile.moc"
