// The stand-in's msiexec as a probe or an administrator runs it: a real process on a fresh
// machine folder, a real package, its result as exit status and its last stderr line.
#include "tests/support/installerfaults.h"
#include "tests/support/msifixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

const QString AppCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000301}");
const QString AppFolder = QStringLiteral("drive/Program Files (x86)/Layout Maker/Layout App");

struct Result
{
    unsigned code = 0; // the whole code, from the last stderr line
    int status = -1;   // the process's exit status
    QString errors;
};

Result msiexec(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORRIMAND_BIN_DIR "/msiexec-sim"), arguments);
    if (!process.waitForFinished(60000))
        process.kill();
    Result result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("msiexec-sim: exit code (\\d+)\\n$")).match(result.errors);
    result.code = last.hasMatch() ? last.captured(1).toUInt() : 0xFFFFFFFFu;
    return result;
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
    void repairSaysPropertiesAreIgnored();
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

    result = msiexec({QStringLiteral("/f"), AppCode, QStringLiteral("/qn")});
    QCOMPARE(result.code, 0u);
    QVERIFY(MsiFixture::isInstalled(AppCode));

    result = msiexec({QStringLiteral("-X"), AppCode, QStringLiteral("/QN")});
    QCOMPARE(result.code, 0u);
    QVERIFY(!MsiFixture::isInstalled(AppCode));
    QVERIFY(!QFileInfo::exists(program));
}

void TestMsiexecSim::propertiesWithBlanks()
{
    TestMachine machine;
    const Result result = msiexec({QStringLiteral("/i"), fixture(QStringLiteral("layout-app-1.0.msi")), QStringLiteral("/qn"),
                                   QStringLiteral("INSTALLDIR=C:\\Lesson Tools\\App"),
                                   QStringLiteral("ARPCOMMENTS=say \"hello\"")});
    QCOMPARE(result.code, 0u);
    QVERIFY(QFileInfo::exists(machine.filePath(QStringLiteral("drive/Lesson Tools/App/app.exe"))));
}

void TestMsiexecSim::failuresSayTheirCode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QJsonObject>("facts");
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<QString>("says");

    const QString app = fixture(QStringLiteral("layout-app-1.0.msi"));
    QTest::newRow("failing package") << QStringList{QStringLiteral("/i"), app, QStringLiteral("/qn")}
                                     << InstallerFaults::fact(QStringLiteral("layout-app-1.0.msi"), InstallerFaults::ending(1603))
                                     << 1603u << QString();
    QTest::newRow("unknown product") << QStringList{QStringLiteral("/x"), AppCode, QStringLiteral("/qn")} << QJsonObject()
                                     << 1605u << QString();
    QTest::newRow("missing package") << QStringList{QStringLiteral("/i"), app + QStringLiteral(".gone")} << QJsonObject()
                                     << 1619u << QString();
    QTest::newRow("no operation") << QStringList{QStringLiteral("/qn")} << QJsonObject() << 1639u
                                  << QStringLiteral("one of /i, /x and /f is needed");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("/i"), app, QStringLiteral("/y")} << QJsonObject()
                                    << 1639u << QStringLiteral("unknown option /y");
    QTest::newRow("bad repair letter") << QStringList{QStringLiteral("/fz"), AppCode} << QJsonObject() << 1639u
                                       << QStringLiteral("unknown repair letters");
    QTest::newRow("stray word") << QStringList{QStringLiteral("/i"), app, QStringLiteral("later")} << QJsonObject()
                                << 1639u << QStringLiteral("neither an option nor NAME=VALUE");
}

void TestMsiexecSim::failuresSayTheirCode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QJsonObject, facts);
    QFETCH(unsigned, code);
    QFETCH(QString, says);

    TestMachine machine;
    if (!facts.isEmpty())
        machine.setFacts(facts);
    const Result result = msiexec(arguments);
    QCOMPARE(result.code, code);
    QCOMPARE(result.status, int(code & 0xFF));
    QVERIFY2(result.errors.contains(says), qPrintable(result.errors));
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

// A repair takes no properties: words given anyway are named as ignored, and the repair runs.
void TestMsiexecSim::repairSaysPropertiesAreIgnored()
{
    TestMachine machine;
    QCOMPARE(msiexec({QStringLiteral("/i"), fixture(QStringLiteral("layout-app-1.0.msi")), QStringLiteral("/qn")}).code, 0u);
    const QString program = machine.filePath(AppFolder + QStringLiteral("/app.exe"));

    const Result result = msiexec({QStringLiteral("/f"), AppCode, QStringLiteral("/qn"),
                                   QStringLiteral("INSTALLDIR=C:\\Elsewhere"), QStringLiteral("LEVEL=5")});
    QCOMPARE(result.code, 0u);
    QVERIFY2(result.errors.contains(
                 QStringLiteral("msiexec-sim: a repair (/f) takes no properties; ignored: INSTALLDIR=C:\\Elsewhere LEVEL=5\n")),
             qPrintable(result.errors));
    QVERIFY(MsiFixture::isInstalled(AppCode));
    QVERIFY(QFileInfo::exists(program));
    QVERIFY(!QFileInfo::exists(machine.filePath(QStringLiteral("drive/Elsewhere"))));

    // Without properties it says nothing of them.
    const Result plain = msiexec({QStringLiteral("/f"), AppCode, QStringLiteral("/qn")});
    QCOMPARE(plain.code, 0u);
    QVERIFY2(!plain.errors.contains(QStringLiteral("takes no properties")), qPrintable(plain.errors));
}

QTEST_GUILESS_MAIN(TestMsiexecSim)
#include "tst_msiexecsim.moc"
