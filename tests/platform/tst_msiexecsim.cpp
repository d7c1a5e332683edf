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

Result msiexec(const QStringList &arguments)
{
    QProcess process;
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

} // namespace

class TestMsiexecSim : public QObject
{
    Q_OBJECT

private slots:
    void installRepairRemove();
    void propertiesWithBlanks();
    void failuresSayTheirCode_data();
    void failuresSayTheirCode();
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
                                         "[/qn] [NAME=VALUE...]");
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
    QTest::newRow("missing package") << QStringList{QStringLiteral("/i"), app + QStringLiteral(".gone")} << QJsonObject()
                                     << 1619u << QStringList{exitLine(1619)};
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

QTEST_GUILESS_MAIN(TestMsiexecSim)
#include "tst_msiexecsim.moc"
