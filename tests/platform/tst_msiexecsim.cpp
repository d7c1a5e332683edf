// The stand-in's msiexec as a probe or an administrator runs it: a real process on a fresh
// machine folder, a real package, its result as exit status and its last stderr line.
#include "tests/support/installerfaults.h"
#include "tests/support/msifixture.h"
#include "tests/support/orderedpackage.h"
#include "tests/support/peakmemory.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString AppCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000301}");
const QString AppFolder = QStringLiteral("drive/Program Files (x86)/Layout Maker/Layout App");

struct Result
{
    unsigned code = 0; // the whole code, from the last stderr line
    int status = -1;   // the process's exit status
    QString errors;
    QString output;
};

// With fileSizeLimitKiB, no file msiexec-sim writes may grow past that size: a full disk.
Result msiexec(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               int fileSizeLimitKiB = 0)
{
    const QString program = QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim");
    QProcess process;
    process.setProcessEnvironment(environment);
    if (fileSizeLimitKiB > 0) {
        process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"),
                                                             QStringLiteral("ulimit -f %1 && exec \"$0\" \"$@\"")
                                                                 .arg(fileSizeLimitKiB),
                                                             program}
                                                     + arguments);
    } else {
        process.start(program, arguments);
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    Result result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("msiexec-sim: exit code (\\d+)\\n$")).match(result.errors);
    result.code = last.hasMatch() ? last.captured(1).toUInt() : 0xFFFFFFFFu;
    return result;
}

// What msiexec-sim said on stderr, line by line, without the libraries' debug lines.
QStringList saidLines(const QString &errors)
{
    QStringList lines;
    for (const QString &line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("corrimand.glib: ")))
            lines.append(line);
    }
    return lines;
}

QString exitLine(unsigned code)
{
    return QStringLiteral("msiexec-sim: exit code %1").arg(code);
}

// A folder in which nothing can be made, moved or removed, even by root: the file system's
// immutable flag, taken off again at the end. Needs root and a file system that has it.
class ImmutableFolder
{
public:
    explicit ImmutableFolder(const QString &path)
        : m_path(path)
    {
        m_set = setFlag(true);
    }
    ~ImmutableFolder()
    {
        if (m_set)
            setFlag(false);
    }
    ImmutableFolder(const ImmutableFolder &) = delete;
    ImmutableFolder &operator=(const ImmutableFolder &) = delete;
    bool isSet() const { return m_set; }

private:
    bool setFlag(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_set = false;
};

// The arguments with "{app}" and "{log}" put in.
QStringList withPaths(const QStringList &arguments, const QString &app, const QString &log)
{
    QStringList filled;
    for (QString argument : arguments)
        filled.append(argument.replace(QLatin1String("{app}"), app).replace(QLatin1String("{log}"), log));
    return filled;
}

// FOLDER/package.msi: one file and `values` registry values ("value <n>" under
// HKLM\Software\Bench Maker\Values); empty when it cannot be built.
// A package of the layout's files (a line of text each) and registry values, built in
// `folder`; its path, or empty.
QString orderedPackage(const QString &folder, const OrderedPackage::Layout &layout)
{
    const QString sources = folder + QStringLiteral("/sources");
    if (!QDir().mkpath(sources))
        return QString();
    for (int i = 0; i < layout.files; ++i) {
        if (!MachineFiles::write(sources, QStringLiteral("f%1.dat").arg(i), "lesson " + QByteArray::number(i) + '\n'))
            return QString();
    }
    const auto xml = OrderedPackage::plainProduct({QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000007A1}"),
                                                   QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000007A0}"),
                                                   QStringLiteral("Values App"), QStringLiteral("Bench Maker"),
                                                   QStringLiteral("values.cab")});
    QString error;
    if (!OrderedPackage::build(folder, sources, layout, xml, QStringLiteral("values.cab"),
                               QStringLiteral(CORRIMAND_BIN_DIR "/cabwriter"), &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    return folder + QStringLiteral("/package.msi");
}

} // namespace

class TestMsiexecSim : public QObject
{
    Q_OBJECT

private slots:
    void installRepairRemove();
    void propertiesWithBlanks();
    void failuresSayTheirCode_data();
    void failuresSayTheirCode();
    void libraryDebugOnlyWhenAsked_data();
    void libraryDebugOnlyWhenAsked();
    void administratorsSwitches_data();
    void administratorsSwitches();
    void unusablePackageIsNamed_data();
    void unusablePackageIsNamed();
    void writeFailureSaysWhatWindowsSays_data();
    void writeFailureSaysWhatWindowsSays();
    void memoryPerItemIsBounded_data();
    void memoryPerItemIsBounded();
};

void TestMsiexecSim::installRepairRemove()
{
    TestMachine machine;
    Result result = msiexec({QStringLiteral("/i"), fixture(QStringLiteral("layout-app-1.0.msi")), QStringLiteral("/qn")});
    QCOMPARE(result.code, 0u);
    QCOMPARE(result.status, 0);
    QVERIFY(MsiFixture::isInstalled(AppCode));
    const QString program = machine.filePath(AppFolder + QStringLiteral("/app.exe"));
    QVERIFY(QFileInfo::exists(program));

    // A repair takes no properties: they are named as ignored, and the product stays where it is.
    result = msiexec({QStringLiteral("/f"), AppCode, QStringLiteral("/qn"), QStringLiteral("INSTALLDIR=C:\\Elsewhere")});
    QCOMPARE(result.code, 0u);
    QCOMPARE(saidLines(result.errors),
             (QStringList{QStringLiteral("msiexec-sim: warning: a repair takes no properties; ignored: INSTALLDIR=C:\\Elsewhere"),
                          exitLine(0)}));
    QVERIFY(MsiFixture::isInstalled(AppCode));
    QVERIFY(QFileInfo::exists(program));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("drive/Elsewhere"))));

    result = msiexec({QStringLiteral("-X"), AppCode, QStringLiteral("/QN")});
    QCOMPARE(result.code, 0u);
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    QVERIFY(!QFileInfo::exists(program));
}

void TestMsiexecSim::propertiesWithBlanks()
{
    TestMachine machine;
    const QString app = fixture(QStringLiteral("layout-app-1.0.msi"));
    // A value with quotes reaches the engine as given: it names it when it refuses it.
    Result result = msiexec({QStringLiteral("/i"), app, QStringLiteral("/qn"),
                             QStringLiteral("INSTALLDIR=C:\\Lesson Tools\\say \"hello\"")});
    QCOMPARE(result.code, 1603u);
    QVERIFY2(saidLines(result.errors)
                 .contains(QStringLiteral("error: Error 1324. The folder path 'say \"hello\"' contains an invalid character "
                                          "(it holds a character Windows refuses).")),
             qPrintable(result.errors));

    // A value with blanks, two of them in a row.
    result = msiexec({QStringLiteral("/i"), app, QStringLiteral("/qn"), QStringLiteral("INSTALLDIR=C:\\Lesson  Tools\\App")});
    QCOMPARE(result.code, 0u);
    QVERIFY(QFileInfo::exists(machine.filePath(QStringLiteral("drive/Lesson  Tools/App/app.exe"))));
}

void TestMsiexecSim::failuresSayTheirCode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QJsonObject>("facts");
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<QStringList>("said"); // every line on stderr

    const QString usage = QStringLiteral("usage: msiexec-sim /i PACKAGE | /x {ProductCode} | /f[poedcaumsv] {ProductCode} "
                                         "[/qn] [/norestart] [/l[iwearucmopvx+!*] FILE] [NAME=VALUE...]");
    const auto refused = [&usage](const QString &why) {
        return QStringList{QStringLiteral("msiexec-sim: ") + why, usage, exitLine(1639)};
    };
    const QString app = fixture(QStringLiteral("layout-app-1.0.msi"));
    QTest::newRow("failing package") << QStringList{QStringLiteral("/i"), app, QStringLiteral("/qn")}
                                     << InstallerFaults::fact(QStringLiteral("layout-app-1.0.msi"), InstallerFaults::ending(1603))
                                     << 1603u << QStringList{exitLine(1603)};
    QTest::newRow("unknown product") << QStringList{QStringLiteral("/x"), AppCode, QStringLiteral("/qn")} << QJsonObject()
                                     << 1605u << QStringList{exitLine(1605)};
    QTest::newRow("repair of an unknown product, with properties")
        << QStringList{QStringLiteral("/f"), AppCode, QStringLiteral("/qn"), QStringLiteral("REINSTALL=ALL"),
                       QStringLiteral("INSTALLDIR=C:\\Lesson Tools")}
        << QJsonObject() << 1605u
        << QStringList{QStringLiteral("msiexec-sim: warning: a repair takes no properties; ignored: REINSTALL=ALL "
                                      "INSTALLDIR=C:\\Lesson Tools"),
                       exitLine(1605)};
    QTest::newRow("no operation") << QStringList{QStringLiteral("/qn")} << QJsonObject() << 1639u
                                  << refused(QStringLiteral("one of /i, /x and /f is needed"));
    QTest::newRow("unknown option") << QStringList{QStringLiteral("/i"), app, QStringLiteral("/y")} << QJsonObject()
                                    << 1639u << refused(QStringLiteral("unknown option /y"));
    QTest::newRow("bad repair letter") << QStringList{QStringLiteral("/fz"), AppCode} << QJsonObject() << 1639u
                                       << refused(QStringLiteral("/fz: unknown repair letters"));
    QTest::newRow("stray word") << QStringList{QStringLiteral("/i"), app, QStringLiteral("later")} << QJsonObject()
                                << 1639u << refused(QStringLiteral("\"later\" is neither an option nor NAME=VALUE"));
}

void TestMsiexecSim::failuresSayTheirCode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QJsonObject, facts);
    QFETCH(unsigned, code);
    QFETCH(QStringList, said);

    TestMachine machine;
    if (!facts.isEmpty())
        machine.setFacts(facts);
    const Result result = msiexec(arguments);
    QCOMPARE(result.code, code);
    QCOMPARE(result.status, int(code & 0xFF));
    QCOMPARE(saidLines(result.errors), said);
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    QVERIFY(!QFileInfo::exists(machine.filePath(AppFolder)));
}

void TestMsiexecSim::libraryDebugOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("rules"); // QT_LOGGING_RULES; empty: not set
    QTest::addColumn<bool>("printed");

    QTest::newRow("not asked") << QString() << false;
    QTest::newRow("other categories asked") << QStringLiteral("corrimand.other.debug=true") << false;
    QTest::newRow("asked") << QStringLiteral("corrimand.glib.debug=true") << true;
}

// The libraries' debug messages (libmsi's "table not found", GIO's start-up lines) say nothing
// to someone running an installation: they are printed only when asked for.
void TestMsiexecSim::libraryDebugOnlyWhenAsked()
{
    QFETCH(QString, rules);
    QFETCH(bool, printed);

    TestMachine machine;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("G_MESSAGES_DEBUG"));
    if (!rules.isEmpty())
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    const Result result = msiexec({QStringLiteral("/i"), fixture(QStringLiteral("layout-app-1.0.msi")), QStringLiteral("/qn")},
                                  environment);
    QCOMPARE(result.code, 0u);
    QVERIFY(MsiFixture::isInstalled(AppCode));
    QCOMPARE(result.errors.contains(QStringLiteral("corrimand.glib: ")), printed);
    if (!printed) {
        // Nothing but the result.
        QCOMPARE(result.errors, QStringLiteral("msiexec-sim: exit code 0\n"));
    }
}

void TestMsiexecSim::administratorsSwitches_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{app}": the package, "{log}": a log file's path
    QTest::addColumn<QByteArray>("logBefore");  // what stands in the log file before; empty: nothing
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("outputStart"); // stdout begins with it
    QTest::addColumn<QStringList>("said");    // every line on stderr
    QTest::addColumn<QStringList>("logHas");  // texts of the log file's lines, in this order
    QTest::addColumn<QStringList>("logLacks"); // texts the log file must not hold

    const QString usage = QStringLiteral("usage: msiexec-sim /i PACKAGE | /x {ProductCode} | /f[poedcaumsv] {ProductCode} "
                                         "[/qn] [/norestart] [/l[iwearucmopvx+!*] FILE] [NAME=VALUE...]");
    const QStringList none;
    const QString started = QStringLiteral("=== Logging started: ");
    const QString stopped = QStringLiteral("=== Logging stopped: ");
    const QString infoLine = QStringLiteral("Action start "); // "i"
    const QString actionLine = QStringLiteral("Searching for related applications"); // "a"

    QTest::newRow("/?") << QStringList{QStringLiteral("/?")} << QByteArray() << 0u << false << usage + QLatin1Char('\n')
                        << QStringList{exitLine(0)} << none << none;
    QTest::newRow("/help after an operation")
        << QStringList{QStringLiteral("/i"), QStringLiteral("{app}"), QStringLiteral("/HELP")} << QByteArray() << 0u << false
        << usage + QLatin1Char('\n') << QStringList{exitLine(0)} << none << none;
    QTest::newRow("/l*v and /norestart")
        << QStringList{QStringLiteral("/i"), QStringLiteral("{app}"), QStringLiteral("/qn"), QStringLiteral("/l*v"),
                       QStringLiteral("{log}"), QStringLiteral("/norestart")}
        << QByteArray("an older run\n") << 0u << true << QString() << QStringList{exitLine(0)}
        << QStringList{started, infoLine, actionLine, QStringLiteral("Action ended "), exitLine(0), stopped}
        << QStringList{QStringLiteral("an older run")};
    QTest::newRow("/li+ appends information lines only")
        << QStringList{QStringLiteral("/i"), QStringLiteral("{app}"), QStringLiteral("/qn"), QStringLiteral("/li+"),
                       QStringLiteral("{log}")}
        << QByteArray("an older run\n") << 0u << true << QString() << QStringList{exitLine(0)}
        << QStringList{QStringLiteral("an older run"), started, infoLine, exitLine(0), stopped}
        << QStringList{actionLine};
    QTest::newRow("/lp masks a secret property")
        << QStringList{QStringLiteral("/i"), QStringLiteral("{app}"), QStringLiteral("/qn"), QStringLiteral("/Lp!"),
                       QStringLiteral("{log}"), QStringLiteral("ADMINPASSWORD=hunter2"), QStringLiteral("TITLE=Lessons")}
        << QByteArray() << 0u << true << QString() << QStringList{exitLine(0)}
        << QStringList{started, QStringLiteral("Property(C): ADMINPASSWORD = "), QStringLiteral("Property(C): TITLE = Lessons"),
                       exitLine(0), stopped}
        << QStringList{QStringLiteral("hunter2"), infoLine};
    QTest::newRow("/l*v of a package that is not there")
        << QStringList{QStringLiteral("/i"), QStringLiteral("{app}.gone"), QStringLiteral("/l*v"), QStringLiteral("{log}")}
        << QByteArray() << 1619u << false << QString()
        << QStringList{QStringLiteral("msiexec-sim: the package \"{app}.gone\" cannot be opened (error 1619): no file of "
                                      "that name exists."),
                       exitLine(1619)}
        << QStringList{started,
                       QStringLiteral("the package \"{app}.gone\" cannot be opened (error 1619): no file of that name "
                                      "exists."),
                       exitLine(1619), stopped}
        << none;
    QTest::newRow("a log file that cannot be written")
        << QStringList{QStringLiteral("/i"), QStringLiteral("{app}"), QStringLiteral("/l*v"), QStringLiteral("{log}/below")}
        << QByteArray("a file, not a folder\n") << 1622u << false << QString()
        << QStringList{QStringLiteral("msiexec-sim: the log file \"{log}/below\" cannot be written: "), exitLine(1622)}
        << none << none;
    QTest::newRow("/l without a file")
        << QStringList{QStringLiteral("/i"), QStringLiteral("{app}"), QStringLiteral("/l*v")} << QByteArray() << 1639u
        << false << QString()
        << QStringList{QStringLiteral("msiexec-sim: /l*v needs a log file"), usage, exitLine(1639)} << none << none;
    QTest::newRow("unknown log letter")
        << QStringList{QStringLiteral("/i"), QStringLiteral("{app}"), QStringLiteral("/l*z"), QStringLiteral("{log}")}
        << QByteArray() << 1639u << false << QString()
        << QStringList{QStringLiteral("msiexec-sim: /l*z: unknown log letters"), usage, exitLine(1639)} << none << none;
}

// An administrator's usual switches: the usage when asked, a log of the kinds of messages
// asked for, /norestart taken as given. A said line ending with ": " is matched by its start.
void TestMsiexecSim::administratorsSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, logBefore);
    QFETCH(unsigned, code);
    QFETCH(bool, installed);
    QFETCH(QString, outputStart);
    QFETCH(QStringList, said);
    QFETCH(QStringList, logHas);
    QFETCH(QStringList, logLacks);

    TestMachine machine;
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    const QString app = fixture(QStringLiteral("layout-app-1.0.msi"));
    const QString log = logs.filePath(QStringLiteral("install.log"));
    if (!logBefore.isEmpty())
        QVERIFY(writeTestFile(log, logBefore));
    const Result result = msiexec(withPaths(arguments, app, log));
    QCOMPARE(result.code, code);
    QCOMPARE(result.status, int(code & 0xFF));
    QCOMPARE(MsiFixture::isInstalled(AppCode), installed);
    QVERIFY2(result.output.startsWith(outputStart), qPrintable(result.output));
    const QStringList lines = saidLines(result.errors);
    QCOMPARE(lines.size(), said.size());
    for (int i = 0; i < said.size(); ++i) {
        const QString expected = withPaths({said.at(i)}, app, log).constFirst();
        if (expected.endsWith(QLatin1String(": ")))
            QVERIFY2(lines.at(i).startsWith(expected), qPrintable(lines.at(i)));
        else
            QCOMPARE(lines.at(i), expected);
    }
    if (logHas.isEmpty() && logLacks.isEmpty()) {
        QCOMPARE(fileContents(log), logBefore.isEmpty() ? QByteArray("<missing>") : logBefore);
        return;
    }
    // Each expected text is in a line of the log, after the one before it.
    const QString written = QString::fromUtf8(fileContents(log));
    const QStringList logLines = written.split(QLatin1Char('\n'));
    int at = 0;
    for (const QString &line : qAsConst(logHas)) {
        const QString expected = withPaths({line}, app, log).constFirst();
        while (at < logLines.size() && !logLines.at(at).contains(expected))
            ++at;
        QVERIFY2(at < logLines.size(), qPrintable(QStringLiteral("\"%1\" not in order in:\n%2").arg(expected, written)));
        ++at;
    }
    for (const QString &text : qAsConst(logLacks))
        QVERIFY2(!written.contains(text), qPrintable(written));
}

void TestMsiexecSim::unusablePackageIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<QString>("why");

    QTest::newRow("missing") << QStringLiteral("missing") << 1619u << QStringLiteral("no file of that name exists");
    QTest::newRow("a folder") << QStringLiteral("folder") << 1619u << QStringLiteral("it is a folder, not a file");
    QTest::newRow("empty") << QStringLiteral("empty") << 1620u << QStringLiteral("the file is empty");
    QTest::newRow("cut short") << QStringLiteral("cut") << 1620u
                               << QStringLiteral("the file is not a Windows Installer package, or it is damaged or cut short");
}

// A package that cannot be used is named with the reason, and the libraries' complaints
// about it (libgsf's assertion on a cut file) stay off stderr.
void TestMsiexecSim::unusablePackageIsNamed()
{
    QFETCH(QString, kind);
    QFETCH(unsigned, code);
    QFETCH(QString, why);

    TestMachine machine;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString package = folder.filePath(QStringLiteral("lessons.msi"));
    const QByteArray whole = fileContents(fixture(QStringLiteral("layout-app-1.0.msi")));
    QVERIFY(whole.size() > 4096);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(package));
    else if (kind == QLatin1String("empty"))
        QVERIFY(writeTestFile(package, QByteArray()));
    else if (kind == QLatin1String("cut"))
        QVERIFY(writeTestFile(package, whole.left(whole.size() / 2)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    const Result result = msiexec({QStringLiteral("/i"), package, QStringLiteral("/qn")}, environment);
    QCOMPARE(result.code, code);
    QCOMPARE(result.errors,
             QStringLiteral("msiexec-sim: the package \"%1\" cannot be opened (error %2): %3.\n%4\n")
                 .arg(package)
                 .arg(code)
                 .arg(why, exitLine(code)));
    QVERIFY(!MsiFixture::isInstalled(AppCode));
}

void TestMsiexecSim::writeFailureSaysWhatWindowsSays_data()
{
    QTest::addColumn<int>("fileSizeLimitKiB"); // 0: none
    QTest::addColumn<bool>("lockedFolder");    // the product's folder takes no new entry
    QTest::addColumn<QString>("file");         // the file the message names; empty: any directly in the folder
    QTest::addColumn<QString>("reason");

    // The lesson data (107 KiB) does not fit; the journal and the hives do.
    QTest::newRow("full disk") << 48 << false << QStringLiteral("Data\\Deeply Nested Lesson Folder\\lesson data.txt")
                               << QStringLiteral("There is not enough space on the disk.");
    QTest::newRow("folder that takes nothing") << 0 << true << QString() << QStringLiteral("Access is denied.");
}

// Laying a file fails as Windows says it: the file's Windows path and Windows' reason,
// nothing of the machine folder or of this process's descriptors. What stands behind it
// is in the verbose log.
void TestMsiexecSim::writeFailureSaysWhatWindowsSays()
{
    QFETCH(int, fileSizeLimitKiB);
    QFETCH(bool, lockedFolder);
    QFETCH(QString, file);
    QFETCH(QString, reason);

    TestMachine machine;
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    const QString log = logs.filePath(QStringLiteral("install.log"));
    const QString folder = machine.filePath(AppFolder);
    std::unique_ptr<ImmutableFolder> locked;
    if (lockedFolder) {
        // The folders below it are there: the files going into it are moved in, and fail.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Data/Deeply Nested Lesson Folder")));
        locked = std::make_unique<ImmutableFolder>(folder);
        if (!locked->isSet())
            QSKIP("this file system or user cannot make a folder immutable");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    const Result result = msiexec({QStringLiteral("/i"), fixture(QStringLiteral("layout-app-1.0.msi")), QStringLiteral("/qn"),
                                   QStringLiteral("/l*v"), log},
                                  environment, fileSizeLimitKiB);
    locked.reset();
    QCOMPARE(result.code, 1603u);
    QVERIFY(!MsiFixture::isInstalled(AppCode));

    const QString windowsFolder = QStringLiteral("C:\\Program Files (x86)\\Layout Maker\\Layout App\\");
    const QRegularExpression message(
        QStringLiteral("^error: Error 1310\\. Error writing to file: %1%2\\. %3$")
            .arg(QRegularExpression::escape(windowsFolder),
                 file.isEmpty() ? QStringLiteral("[^\\\\]+") : QRegularExpression::escape(file),
                 QRegularExpression::escape(reason)));
    const QStringList lines = saidLines(result.errors);
    QVERIFY2(lines.filter(message).size() == 1, qPrintable(result.errors));
    QVERIFY2(!result.errors.contains(machine.root()), qPrintable(result.errors));
    QVERIFY2(!result.errors.contains(QLatin1String("/proc/")), qPrintable(result.errors));
    QVERIFY2(!result.errors.contains(QLatin1String("corrimand.msiengine")), qPrintable(result.errors));

    // The verbose log holds the message and, before it, what stands behind it.
    const QString written = QString::fromUtf8(fileContents(log));
    const int detail = written.indexOf(QStringLiteral("corrimand.msiengine: Writing ") + windowsFolder);
    QVERIFY2(detail >= 0, qPrintable(written));
    QVERIFY2(written.indexOf(QStringLiteral("\nError 1310. Error writing to file: ") + windowsFolder, detail) > detail,
             qPrintable(written));
}


// The peak memory of an installation grows with its registry values by what a value costs
// as the package's row, in the hive and in the product's record: neither the hive's text
// nor the record is held as a second, larger copy of them.
void TestMsiexecSim::memoryPerItemIsBounded_data()
{
    // What a call keeps for each file or value: the peaks of a call on `few` and on `many`
    // of them, each by a run of its own, differ by that times the items between them. The
    // files hold a line each, so that the cabinet's size adds nothing.
    QTest::addColumn<QString>("call"); // "install", or "reinstall" and "remove" of what was installed
    QTest::addColumn<int>("folders");  // 0: registry values, one file
    QTest::addColumn<int>("few");
    QTest::addColumn<int>("many");
    QTest::addColumn<int>("bytesPerItem");
    // Bounds that keep 50,000 values or 64,000 files under 64 MiB; before, each took near 2 KiB.
    QTest::newRow("registry values") << QStringLiteral("install") << 0 << 1000 << 20000 << 1100;
    QTest::newRow("files in one folder") << QStringLiteral("install") << 1 << 2000 << 16000 << 850;
    // The cabinet going round the folders: the decoded files wait to be laid by folder.
    QTest::newRow("files going round 100 folders") << QStringLiteral("install") << 100 << 2000 << 16000 << 850;
    // Looking for the processes that use the files held every path twice more; before, a
    // removal took about 950 bytes a file and a reinstall 1,950.
    QTest::newRow("removal of files") << QStringLiteral("remove") << 1 << 2000 << 16000 << 700;
    QTest::newRow("reinstall of files") << QStringLiteral("reinstall") << 1 << 2000 << 16000 << 1300;
}

void TestMsiexecSim::memoryPerItemIsBounded()
{
    QFETCH(QString, call);
    QFETCH(int, folders);
    QFETCH(int, few);
    QFETCH(int, many);
    QFETCH(int, bytesPerItem);
    const QString installer = QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim");
    QTemporaryDir packages;
    QVERIFY(packages.isValid());
    QList<qint64> peaks;
    for (const int items : {few, many}) {
        const OrderedPackage::Layout layout =
            folders == 0 ? OrderedPackage::Layout{1, 1, OrderedPackage::Order::Grouped, items}
                         : OrderedPackage::Layout{items, folders, OrderedPackage::Order::RoundRobin, 0};
        const QString package = orderedPackage(packages.filePath(QString::number(items)), layout);
        QVERIFY(!package.isEmpty());
        TestMachine machine;
        const QStringList install{QStringLiteral("/i"), package, QStringLiteral("/qn")};
        int code = -1;
        qint64 peak = peakResidentKiBOfRun(installer, install, &code);
        QCOMPARE(code, 0);
        if (call == QLatin1String("reinstall"))
            peak = peakResidentKiBOfRun(installer, install + QStringList{QStringLiteral("REINSTALL=ALL")}, &code);
        else if (call == QLatin1String("remove"))
            peak = peakResidentKiBOfRun(installer, {QStringLiteral("/x"), QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000007A1}"), QStringLiteral("/qn")}, &code);
        QCOMPARE(code, 0);
        QVERIFY(peak > 0);
        peaks.append(peak);
        const QString last = QStringLiteral("drive/Program Files (x86)/Values App/folder %1/f%2.dat")
                                 .arg((items - 1) % qMax(folders, 1))
                                 .arg(items - 1);
        if (folders == 0) {
            const QByteArray hive = MachineFiles::read(machine.root(), QStringLiteral("registry/HKLM.reg"));
            QVERIFY(hive.contains(QByteArray("\"value ") + QByteArray::number(items - 1) + "\"=\"data of value "));
        } else if (call == QLatin1String("remove")) {
            QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("drive/Program Files (x86)/Values App"))));
        } else {
            QCOMPARE(MachineFiles::read(machine.root(), last), "lesson " + QByteArray::number(items - 1) + '\n');
        }
    }
    const qint64 perItem = (peaks.at(1) - peaks.at(0)) * 1024 / (many - few);
    qInfo("%s: peak %lld KiB with %d items, %lld KiB with %d: %lld bytes an item", qPrintable(call), peaks.at(0), few,
          peaks.at(1), many, perItem);
    QVERIFY2(perItem <= bytesPerItem, qPrintable(QStringLiteral("%1 bytes an item; at most %2").arg(perItem).arg(bytesPerItem)));
}

QTEST_GUILESS_MAIN(TestMsiexecSim)
#include "tst_msiexecsim.moc"
