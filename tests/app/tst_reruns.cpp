// The real program on the demo payload, run more than once on one machine: what a run leaves
// for the next one when it is killed or fails, and where a second run lays what the first
// did not.
#include "platform/winreg.h"
#include "tests/support/demoruns.h"
#include "tests/support/installerfaults.h"
#include "tests/support/programprocess.h"
#include "tests/support/registrytext.h"
#include "tests/support/testmachine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>

namespace {

const QStringList Selection{"INSTALL_BOARD=1", "INSTALL_INK=1", "INSTALL_PLUMET=1", "ZHQ_CONTENT=1", "FULL_GALLERY=1",
                            "INSTALL_TSCC=1", "DISABLE_SYS_DRIVERS=1"};
// A selection without the ink product.
const QStringList WithoutInk{"INSTALL_PLUMET=1", "DISABLE_SYS_DRIVERS=1"};
const QString DrilloCode = QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A02}");
const QString KorrandCode = QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A01}");
const QString PlumetCode = QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A03}");
const QString CodecCode = QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A06}");
const QString EarlierDrilloCode = QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A12}");
const QString NotPutBackLine = QStringLiteral("Removed to be installed again and not installed now: Drillo");
const QString RecordKey = QStringLiteral("Software\\Quorvane\\Corrimand\\Removed To Install Again");
const QString SuiteFolder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\");

QString demoFolder()
{
    return QStringLiteral(CORRIMAND_DEMO_DIR);
}

} // namespace

class TestReruns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void killedAfterRemovalPutsBackNextRun();
    void runThatRemovesProductsPutsNothingBack();
    void administratorsRemovalEndsThePutBack();
    void failedRunNamesWhatItDidNotPutBack();
    void secondRunLaysThePackInTheSuiteFolder();
    void failedCacheCopyNamesNoPassingSource_data();
    void failedCacheCopyNamesNoPassingSource();

private:
    void forgetLogs();
    QProcess *start(const QStringList &arguments, const QString &program = QString());
    int run(const QStringList &arguments, const QString &program = QString());
    void layEarlierInstallation();
    QString logText() const;
    // The product records of the machine by product code.
    QMap<QString, QJsonObject> records() const;
    // The run's note that the ink product was removed to be installed again.
    QString inkRecord() const;

    std::unique_ptr<DemoRuns> m_runs;
};

void TestReruns::init()
{
    m_runs.reset(); // the old machine gives back the environment first
    m_runs.reset(new DemoRuns(demoFolder()));
    QVERIFY(m_runs->isValid());
}

// Each run writes its own log; the newest is the one read.
void TestReruns::forgetLogs()
{
    for (const QString &log : ProgramProcess::sessionLogs(m_runs->temp().path()))
        QFile::remove(log);
}

QProcess *TestReruns::start(const QStringList &arguments, const QString &program)
{
    forgetLogs();
    return m_runs->start(arguments, program);
}

int TestReruns::run(const QStringList &arguments, const QString &program)
{
    forgetLogs();
    return m_runs->run(arguments, program);
}

// The earlier drivers and ink product of the demo machine; the .NET Framework is missing, so
// a run that installs the ink product removes the earlier one first.
void TestReruns::layEarlierInstallation()
{
    QVERIFY(m_runs->layEarlierInstallation());
    QVERIFY(records().contains(EarlierDrilloCode));
}

QString TestReruns::logText() const
{
    return m_runs->logText();
}

QMap<QString, QJsonObject> TestReruns::records() const
{
    QMap<QString, QJsonObject> found;
    const QDir products(m_runs->machine().filePath(QStringLiteral("installer/products")));
    for (const QString &file : products.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile product(products.filePath(file));
        if (!product.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject record = QJsonDocument::fromJson(product.readAll()).object();
        found.insert(record.value(QStringLiteral("productCode")).toString(), record);
    }
    return found;
}

QString TestReruns::inkRecord() const
{
    return registryValueText(HKEY_LOCAL_MACHINE, RecordKey, QStringLiteral("Ink"));
}

// Killed right after the earlier Drillo was removed, before the new one is installed: the
// next run, which is not asked for Drillo at all, puts it back.
void TestReruns::killedAfterRemovalPutsBackNextRun()
{
    layEarlierInstallation();
    // The drivers' installation, the first package after the removal, holds the run there.
    m_runs->machine().setFacts(InstallerFaults::fact(QStringLiteral("Zelto Korrand.msi"),
                                              InstallerFaults::ending(0, {QStringLiteral("install")}, 60000)));
    QProcess *first = start(QStringList{"/qn"} + Selection);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Start install of product: Zelto Korrand")), 60000);
    QVERIFY(!records().contains(EarlierDrilloCode));
    QVERIFY(!records().contains(DrilloCode));
    QCOMPARE(inkRecord(), QStringLiteral("Drillo"));
    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(10000));
    QCOMPARE(first->exitStatus(), QProcess::CrashExit);

    m_runs->machine().setFacts(QJsonObject{{QStringLiteral("installerFaults"), QJsonObject()}});
    QCOMPARE(run(QStringList{"/qn"} + WithoutInk), 0);
    const QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("Start install of product: Drillo")), qPrintable(log.right(3000)));
    QVERIFY(log.contains(QStringLiteral("Drillo is installed again")));
    QVERIFY(records().contains(DrilloCode));
    QCOMPARE(inkRecord(), QStringLiteral("<missing>"));

    // Nothing is left for a third run to put back.
    QCOMPARE(run(QStringList{"/qn"} + WithoutInk), 0);
    QVERIFY(!logText().contains(QStringLiteral("An earlier run removed")));
}

// Killed right after the earlier Drillo was removed; the next run removes products
// (UNINSTALL_EXISTING) and keeps only Zelto Plumet: it does not put Drillo back, and it ends
// the note, since the administrator has now removed Drillo.
void TestReruns::runThatRemovesProductsPutsNothingBack()
{
    layEarlierInstallation();
    m_runs->machine().setFacts(InstallerFaults::fact(QStringLiteral("Zelto Korrand.msi"),
                                              InstallerFaults::ending(0, {QStringLiteral("install")}, 60000)));
    QProcess *first = start(QStringList{"/qn"} + Selection);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Start install of product: Zelto Korrand")), 60000);
    QCOMPARE(inkRecord(), QStringLiteral("Drillo"));
    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(10000));

    m_runs->machine().setFacts(QJsonObject{{QStringLiteral("installerFaults"), QJsonObject()}});
    QCOMPARE(run(QStringList{"/qn", "UNINSTALL_EXISTING=1", "INSTALL_PLUMET=1"}), 0);
    const QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("An earlier run removed Drillo to install it again; this run removes it, so "
                                         "it is not put back by a later run")),
             qPrintable(log.right(3000)));
    QVERIFY(!log.contains(QStringLiteral("Start install of product: Drillo")));
    QVERIFY(!records().contains(DrilloCode));
    QVERIFY(!records().contains(EarlierDrilloCode));
    QCOMPARE(inkRecord(), QStringLiteral("<missing>"));
}

// Drillo's new package fails after the earlier Drillo was removed; the administrator then
// removes the suite, then installs Zelto Plumet alone: the third run installs what it is
// asked for and neither Drillo nor the drivers that Drillo would pull in.
void TestReruns::administratorsRemovalEndsThePutBack()
{
    layEarlierInstallation();
    m_runs->machine().setFacts(InstallerFaults::fact(QStringLiteral("Drillo.msi"),
                                              InstallerFaults::ending(1603, {QStringLiteral("install")})));
    QCOMPARE(run(QStringList{"/qn"} + Selection), ProgramProcess::exitStatusOf(1603));
    QVERIFY2(logText().contains(NotPutBackLine), qPrintable(logText().right(3000)));
    QCOMPARE(inkRecord(), QStringLiteral("Drillo"));
    QVERIFY(records().contains(KorrandCode));

    m_runs->machine().setFacts(QJsonObject{{QStringLiteral("installerFaults"), QJsonObject()}});
    QCOMPARE(run(QStringList{"/qn", "UNINSTALL_EXISTING=1"}), 0);
    QVERIFY2(!records().contains(KorrandCode), qPrintable(logText().right(3000)));
    QVERIFY(!records().contains(DrilloCode));
    QCOMPARE(inkRecord(), QStringLiteral("<missing>"));

    QCOMPARE(run(QStringList{"/qn", "INSTALL_PLUMET=1", "INSTALL_BOARD=0", "INSTALL_INK=0"}), 0);
    const QString log = logText();
    QVERIFY2(!log.contains(QStringLiteral("Start install of product: Drillo")), qPrintable(log.right(3000)));
    const QMap<QString, QJsonObject> installed = records();
    QVERIFY(!installed.contains(DrilloCode));
    QVERIFY(!installed.contains(KorrandCode));
    QVERIFY(installed.contains(PlumetCode));
    QVERIFY(installed.contains(CodecCode));
}

// A product after the removal fails: the run ends 1603 and says that Drillo is gone; the
// next run without Drillo in its selection puts it back.
void TestReruns::failedRunNamesWhatItDidNotPutBack()
{
    layEarlierInstallation();
    m_runs->machine().setFacts(InstallerFaults::fact(QStringLiteral("Zelto Korrand.msi"),
                                              InstallerFaults::ending(1603, {QStringLiteral("install")})));
    QCOMPARE(run(QStringList{"/qn"} + Selection), ProgramProcess::exitStatusOf(1603));
    QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("Exit code: 1603")), qPrintable(log.right(3000)));
    QVERIFY2(log.contains(NotPutBackLine), qPrintable(log.right(3000)));
    QVERIFY(!records().contains(EarlierDrilloCode));
    QVERIFY(!records().contains(DrilloCode));

    m_runs->machine().setFacts(QJsonObject{{QStringLiteral("installerFaults"), QJsonObject()}});
    QCOMPARE(run(QStringList{"/qn"} + WithoutInk), 0);
    log = logText();
    QVERIFY2(log.contains(QStringLiteral("Drillo is installed again")), qPrintable(log.right(3000)));
    QVERIFY(records().contains(DrilloCode));
    QVERIFY(!log.contains(NotPutBackLine));
    QCOMPARE(inkRecord(), QStringLiteral("<missing>"));
}

// A run without the German handwriting pack, then a run with it: the pack goes to the suite
// folder, as in a single run, and leaves Plumet's files alone.
void TestReruns::secondRunLaysThePackInTheSuiteFolder()
{
    QCOMPARE(run(QStringList{"/qn"} + Selection), 0);
    const QMap<QString, QJsonObject> before = records();
    QVERIFY(before.contains(PlumetCode));
    // What Plumet laid, with each file's digest.
    QMap<QString, QByteArray> plumetFiles;
    const QJsonArray laid = before.value(PlumetCode).value(QStringLiteral("laid")).toObject().value(QStringLiteral("files")).toArray();
    QVERIFY(!laid.isEmpty());
    auto digestOf = [this](const QString &windowsPath) {
        const QString relative = QStringLiteral("drive/") + windowsPath.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QCryptographicHash::hash(m_runs->machine().readFile(relative), QCryptographicHash::Sha256);
    };
    for (const QJsonValue &file : laid)
        plumetFiles.insert(file.toString(), digestOf(file.toString()));

    // The pack's lesson data differs from Plumet's: an overwrite shows in the digests.
    QCOMPARE(run(QStringList{"/qn"} + Selection + QStringList{"de=1"}), 0);
    const QMap<QString, QJsonObject> after = records();
    const QString packCode = QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A07}");
    QVERIFY2(after.contains(packCode), qPrintable(logText().right(3000)));
    QCOMPARE(after.value(packCode).value(QStringLiteral("installLocation")).toString(), SuiteFolder);
    for (auto it = plumetFiles.cbegin(); it != plumetFiles.cend(); ++it)
        QVERIFY2(digestOf(it.key()) == it.value(), qPrintable(it.key()));

    // No other product's record claims a file of the pack's. (The drivers and the ink product
    // share a folder by design; what their packages lay there is the engine's to keep apart.)
    const auto filesOf = [](const QJsonObject &record) {
        QSet<QString> files;
        for (const QJsonValue &file : record.value(QStringLiteral("laid")).toObject().value(QStringLiteral("files")).toArray())
            files.insert(file.toString().toLower());
        return files;
    };
    const QSet<QString> packFiles = filesOf(after.value(packCode));
    QVERIFY(!packFiles.isEmpty());
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.key() == packCode)
            continue;
        const QSet<QString> shared = filesOf(it.value()) & packFiles;
        QVERIFY2(shared.isEmpty(), qPrintable(it.value().value(QStringLiteral("name")).toString() + QStringLiteral(": ")
                                              + QStringList(shared.values()).join(QStringLiteral(", "))));
    }
}

void TestReruns::failedCacheCopyNamesNoPassingSource_data()
{
    QTest::addColumn<bool>("layout");
    QTest::newRow("payload") << false;
    QTest::newRow("layout") << true;
}

// Drillo's package cannot be copied into its cache folder (a folder stands where the copy
// goes): the run says why and installs from where the package is. Its record names that
// folder only when it stays after the run, as the administrator's layout does.
void TestReruns::failedCacheCopyNamesNoPassingSource()
{
    QFETCH(bool, layout);

    QTemporaryDir programFolder;
    QString program;
    if (layout) {
        QVERIFY(programFolder.isValid());
        program = programFolder.filePath(QStringLiteral("Corrimand"));
        QVERIFY(QFile::copy(demoFolder() + QStringLiteral("/Corrimand"), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(demoFolder() + QStringLiteral("/Corrimand"))));
        const QString packages = demoFolder() + QStringLiteral("/packages");
        QDirIterator files(packages, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString target = programFolder.filePath(QStringLiteral("Windows")) + file.mid(packages.size());
            QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
            QVERIFY(QFile::copy(file, target));
        }
    }
    const QString blocked = QStringLiteral("drive/ProgramData/Downloaded Installations/"
                                           "{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5B02}/Drillo.msi");
    QVERIFY(QDir().mkpath(m_runs->machine().filePath(blocked)));

    QCOMPARE(run(QStringList{"/qn"} + Selection, program), 0);
    const QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("Exit code: 0")), qPrintable(log.right(3000)));
    QStringList warnings;
    for (const QString &line : log.split(QStringLiteral("\r\n"))) {
        if (line.contains(QStringLiteral("Cannot copy")) && line.contains(QStringLiteral("into the package cache")))
            warnings << line;
    }
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QStringLiteral("Drillo.msi")) && warnings.first().contains(QStringLiteral("[W]")),
             qPrintable(warnings.first()));

    const QMap<QString, QJsonObject> installed = records();
    QVERIFY(installed.contains(DrilloCode));
    const QString source = installed.value(DrilloCode).value(QStringLiteral("installSource")).toString();
    const QString uninstallSource = registryText(
        HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + DrilloCode,
        QStringLiteral("InstallSource"));
    QCOMPARE(uninstallSource, source);
    if (layout) {
        QVERIFY2(source.endsWith(QStringLiteral("\\Windows\\Drillo\\")), qPrintable(source));
    } else {
        QCOMPARE(source, QString());
    }
    // The products whose copies were made name the cache.
    const QString plumetSource = installed.value(PlumetCode)
                                     .value(QStringLiteral("installSource"))
                                     .toString();
    QCOMPARE(plumetSource, QStringLiteral("C:\\ProgramData\\Downloaded Installations\\"
                                          "{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5B03}\\"));
}

QTEST_GUILESS_MAIN(TestReruns)
#include "tst_reruns.moc"
