// The wizard's network services: download address rewrite rules from the registry (read by
// the constructor, applied in order, each to the result of the one before, down to a real
// download of the installation page), the connectivity check over the machine's host
// look-ups, and the proxy configuration written to the log.
#include "app/corrimand.h"
#include "common/uilevel.h"
#include "common/preferences.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"
#include "tests/support/testfiles.h"
#include "tests/wizard/installruntestkit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

const std::wstring OverridesKey = L"Software/Quorvane/Corrimand/Overrides";
const std::wstring InternetSettingsKey = L"Software/Microsoft/Windows/CurrentVersion/Internet Settings";
const QString DownloadBase = QStringLiteral("https://downloads.quorvane.example/software/education_wrapper/");
const QString NoValue = QStringLiteral("<no value>");

const QString RemoteCode = QStringLiteral("{3C5E7A90-1B2D-4F6A-8C0E-2A4B6C8D0E01}");
const QString RemotePackage = QStringLiteral("R\\overrides-remote.msi");
const QString RemotePath = QStringLiteral("/suite/overrides-remote.msi");

// One rule: subkey name, Key and Value (NoValue leaves the value out).
void writeRule(const QStringList &rule)
{
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    const std::wstring key = OverridesKey + L"/" + rule.at(0).toStdWString();
    QVERIFY(store->SetString(key, L"Key", rule.at(1).toStdWString()));
    if (rule.at(2) != NoValue)
        QVERIFY(store->SetString(key, L"Value", rule.at(2).toStdWString()));
}

std::unique_ptr<CCorrimand> makeWizard()
{
    auto wizard = std::make_unique<CCorrimand>(QString(), QDir(QDir::tempPath()), QStringLiteral("en_US"),
                                               UiLevel::Full, false, false, false);
    wizard->setDownloadBaseUrl(DownloadBase);
    return wizard;
}

QStringList ruleLines()
{
    return LogCapture::linesStartingWith(QStringLiteral("*****"));
}

// The product whose package the page downloads.
class RemoteMsiProduct : public PageMsiProduct
{
public:
    RemoteMsiProduct(IProductContext *wizard, const QString &sourceFolder, const QString &address)
        : PageMsiProduct(wizard, sourceFolder, RemotePackage, QStringLiteral("Remote Product"))
    {
        setDownloadUrl(address);
    }
};

} // namespace

class UrlOverridesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rules_data();
    void rules();
    void pageDownloadFollowsARule();
    void connectivity_data();
    void connectivity();
    void lateAnswerCountsForTheNextCheck();
    void proxyLog_data();
    void proxyLog();
    void damagedHiveInProxyLog();
};

void UrlOverridesTest::initTestCase()
{
    // As the program does at start.
    Preference::InstallDefaultPreferences();
}

void UrlOverridesTest::rules_data()
{
    QTest::addColumn<QList<QStringList>>("rules");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("rewritten");
    QTest::addColumn<QStringList>("logged");

    const QString package = QStringLiteral("https://downloads.quorvane.example/software/education_wrapper/x.msi");

    // Subkeys list without regard to case: "A" before "b", whatever the order of writing.
    QTest::newRow("rules b and A, applied A then b")
        << QList<QStringList>{{"b", "^https://staging\\.quorvane\\.example", "http://127.0.0.1:8080"},
                              {"A", "downloads\\.quorvane\\.example", "staging.quorvane.example"}}
        << package << QStringLiteral("http://127.0.0.1:8080/software/education_wrapper/x.msi")
        << QStringList{"***** The wrapper has found the following URL override registry keys:",
                       "***** downloads\\.quorvane\\.example --> staging.quorvane.example",
                       "***** ^https://staging\\.quorvane\\.example --> http://127.0.0.1:8080"};
    QTest::newRow("upper-case Key matches a lower-case address")
        << QList<QStringList>{{"mirror", "DOWNLOADS.QUORVANE.EXAMPLE", "mirror.quorvane.example"}} << package
        << QStringLiteral("https://mirror.quorvane.example/software/education_wrapper/x.msi")
        << QStringList{"***** The wrapper has found the following URL override registry keys:",
                       "***** DOWNLOADS.QUORVANE.EXAMPLE --> mirror.quorvane.example"};
    QTest::newRow("captured group")
        << QList<QStringList>{{"files", "^https://[^/]+/software/(.*)$", "http://127.0.0.1:9/files/\\1"}} << package
        << QStringLiteral("http://127.0.0.1:9/files/education_wrapper/x.msi")
        << QStringList{"***** The wrapper has found the following URL override registry keys:",
                       "***** ^https://[^/]+/software/(.*)$ --> http://127.0.0.1:9/files/\\1"};
    QTest::newRow("invalid expression changes nothing")
        << QList<QStringList>{{"broken", "downloads(", "elsewhere"}} << package << package
        << QStringList{"***** The wrapper has found the following URL override registry keys:",
                       "***** downloads( --> elsewhere"};
    QTest::newRow("subkey without Value is passed over")
        << QList<QStringList>{{"half", "downloads", NoValue}, {"whole", "\\.msi$", ".msp"}} << package
        << QStringLiteral("https://downloads.quorvane.example/software/education_wrapper/x.msp")
        << QStringList{"***** The wrapper has found the following URL override registry keys:",
                       "***** \\.msi$ --> .msp"};
    QTest::newRow("no overrides key, no line") << QList<QStringList>{} << package << package << QStringList{};
    // Registry texts reach the log without user information and on one line each.
    QTest::newRow("password in the replacement")
        << QList<QStringList>{{"auth", "^https://downloads\\.quorvane\\.example/", "https://user:pass@mirror.quorvane.example/"}}
        << package << QStringLiteral("https://user:pass@mirror.quorvane.example/software/education_wrapper/x.msi")
        << QStringList{"***** The wrapper has found the following URL override registry keys:",
                       "***** ^https://downloads\\.quorvane\\.example/ --> https://mirror.quorvane.example/"};
    QTest::newRow("CR LF in Key and Value")
        << QList<QStringList>{{"forged", "x\r\n00:00:00[TID:1] Exit code: 0", "y\r\nExit code: 0"}} << package << package
        << QStringList{"***** The wrapper has found the following URL override registry keys:",
                       "***** x\\r\\n00:00:00[TID:1] Exit code: 0 --> y\\r\\nExit code: 0"};
    QTest::newRow("escape sequence and line separator")
        << QList<QStringList>{{"shown", "x\x1b[2J", QStringLiteral("y\u2028z")}} << package << package
        << QStringList{"***** The wrapper has found the following URL override registry keys:",
                       "***** x\\x{1b}[2J --> y\\x{2028}z"};
}

void UrlOverridesTest::rules()
{
    QFETCH(QList<QStringList>, rules);
    QFETCH(QString, address);
    QFETCH(QString, rewritten);
    QFETCH(QStringList, logged);

    TestMachine machine;
    for (const QStringList &rule : rules)
        writeRule(rule);
    LogCapture log;
    auto wizard = makeWizard();
    QCOMPARE(ruleLines(), logged);

    QUrl url(address);
    wizard->overrideUrl(url);
    QCOMPARE(url.toString(QUrl::FullyEncoded), rewritten);
}

void UrlOverridesTest::pageDownloadFollowsARule()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    QFile fixture(fixturePackage(QStringLiteral("overrides-remote.msi")));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray package = fixture.readAll();
    server.addResource(RemotePath, package);
    server.addResource(RemotePath + QStringLiteral(".md5sum.txt"),
                       md5SumLine(package, "overrides-remote.msi"));
    // The production server is replaced by the test server.
    writeRule({QStringLiteral("test server"), QStringLiteral("^https://downloads\\.quorvane\\.example"), server.origin()});

    InstallRun run;
    QVERIFY(run.addVirtualMsi(RemotePackage, QStringLiteral("overrides-remote.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    auto *remote = new RemoteMsiProduct(wizard.get(), run.payloadFolder(),
                                        QStringLiteral("https://downloads.quorvane.example") + RemotePath);
    wizard->addProduct(remote, 1);
    remote->setInstallProduct(true);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    ModalResponder responder;

    page->initializePage();
    QVERIFY(QTest::qWaitFor([page] { return page->isComplete(); }, 60000));

    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(server.requestCount(RemotePath), 1);
    QCOMPARE(server.requestCount(RemotePath + QStringLiteral(".md5sum.txt")), 1);
    QCOMPARE(wizard->getExitCode(), 0);
    QVERIFY(isProductInstalled(RemoteCode));
}

void UrlOverridesTest::connectivity_data()
{
    QTest::addColumn<QJsonObject>("dns");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("every name resolves by default") << QJsonObject() << true
                                                   << QStringList{"CCorrimand::isInternetAvailable() true"};
    QTest::newRow("host not found")
        << QJsonObject{{"dns", QJsonObject{{"downloads.quorvane.example",
                                            QJsonObject{{"error", "HostNotFound"}, {"delayMs", 100}}}}}}
        << false
        << QStringList{"DNS Lookup of downloads.quorvane.example failed with error Host not found",
                       "CCorrimand::isInternetAvailable() false"};
    QTest::newRow("any other name fails, this one resolves")
        << QJsonObject{{"dns", QJsonObject{{"*", QJsonObject{{"error", "HostNotFound"}}},
                                           {"DOWNLOADS.quorvane.example", "192.0.2.10"}}}}
        << true << QStringList{"CCorrimand::isInternetAvailable() true"};
}

void UrlOverridesTest::connectivity()
{
    QFETCH(QJsonObject, dns);
    QFETCH(bool, available);
    QFETCH(QStringList, logged);

    TestMachine machine;
    if (!dns.isEmpty())
        machine.setFacts(dns);
    auto wizard = makeWizard();
    LogCapture log;

    QCOMPARE(wizard->isInternetAvailable(), available);

    QStringList lines = LogCapture::linesStartingWith(QStringLiteral("DNS Lookup of"));
    lines += LogCapture::linesStartingWith(QStringLiteral("CCorrimand::isInternetAvailable()"));
    QCOMPARE(lines, logged);
}

void UrlOverridesTest::lateAnswerCountsForTheNextCheck()
{
    TestMachine machine;
    machine.setFacts({{"dns", QJsonObject{{"downloads.quorvane.example", QJsonObject{{"delayMs", 5000}}}}}});
    auto wizard = makeWizard();
    LogCapture log;

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!wizard->isInternetAvailable());
    const qint64 firstAnswer = clock.elapsed();
    QVERIFY2(firstAnswer >= 2900 && firstAnswer < 4500, qPrintable(QString::number(firstAnswer)));

    // The late answer of the first look-up arrives while the second one waits.
    QVERIFY(wizard->isInternetAvailable());
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("CCorrimand::isInternetAvailable()")),
             QStringList({"CCorrimand::isInternetAvailable() false", "CCorrimand::isInternetAvailable() true"}));
    QCOMPARE(LogCapture::count(QStringLiteral("DNS Lookup of")), 0);
}

void UrlOverridesTest::proxyLog_data()
{
    QTest::addColumn<int>("proxyEnable");
    QTest::addColumn<int>("autoDetect");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("logged");

    const QStringList configured{"proxy.quorvane.example:8080", "<local>;*.quorvane.example",
                                 "http://wpad.quorvane.example/proxy.pac"};
    QTest::newRow("values") << 1 << 1 << configured
                            << QStringList{"config.fAutoDetect: 1",
                                           "config.lpszAutoConfigUrl: http://wpad.quorvane.example/proxy.pac",
                                           "config.lpszProxy: proxy.quorvane.example:8080",
                                           "config.lpszProxyBypass: <local>;*.quorvane.example"};
    QTest::newRow("proxy switched off")
        << 0 << 0 << configured
        << QStringList{"config.fAutoDetect: 0", "config.lpszAutoConfigUrl: http://wpad.quorvane.example/proxy.pac",
                       "config.lpszProxy: <null>", "config.lpszProxyBypass: <null>"};
    QTest::newRow("line breaks and user information")
        << 1 << 0
        << QStringList{"http=u:p@proxy.quorvane.example:80\r\n00:00:00[TID:1] Exit code: 0", QStringLiteral("<local>\u2028x"),
                       "http://u:p@wpad.quorvane.example/proxy.pac\x1b[2J"}
        << QStringList{"config.fAutoDetect: 0",
                       "config.lpszAutoConfigUrl: http://wpad.quorvane.example/proxy.pac\\x{1b}[2J",
                       "config.lpszProxy: http=proxy.quorvane.example:80\\r\\n00:00:00[TID:1] Exit code: 0",
                       "config.lpszProxyBypass: <local>\\x{2028}x"};
    QTest::newRow("nothing configured") << -1 << -1 << QStringList()
                                        << QStringList{"config.fAutoDetect: 0", "config.lpszAutoConfigUrl: <null>",
                                                       "config.lpszProxy: <null>", "config.lpszProxyBypass: <null>"};
}

void UrlOverridesTest::proxyLog()
{
    QFETCH(int, proxyEnable);
    QFETCH(int, autoDetect);
    QFETCH(QStringList, values);
    QFETCH(QStringList, logged);

    TestMachine machine;
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    if (proxyEnable >= 0)
        QVERIFY(store->SetInt(InternetSettingsKey, L"ProxyEnable", proxyEnable));
    if (autoDetect >= 0)
        QVERIFY(store->SetInt(InternetSettingsKey, L"AutoDetect", autoDetect));
    if (!values.isEmpty()) {
        QVERIFY(store->SetString(InternetSettingsKey, L"ProxyServer", values.at(0).toStdWString()));
        QVERIFY(store->SetString(InternetSettingsKey, L"ProxyOverride", values.at(1).toStdWString()));
        QVERIFY(store->SetString(InternetSettingsKey, L"AutoConfigURL", values.at(2).toStdWString()));
    }
    LogCapture log;

    CCorrimand::logInternetConfig();

    const QStringList lines = LogCapture::lines();
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.first(), QStringLiteral("SECTION_START: logInternetConfig"));
    QCOMPARE(lines.mid(1, 4), logged);
    QVERIFY2(QRegularExpression(QStringLiteral("^SECTION_END: \\|logInternetConfig\\|\\|\\d+\\|ms\\|$"))
                 .match(lines.last())
                 .hasMatch(),
             qPrintable(lines.last()));
}

void UrlOverridesTest::damagedHiveInProxyLog()
{
    TestMachine machine;
    machine.writeFile(QStringLiteral("registry/HKCU.reg"), "this is not a registry export\n");
    LogCapture log;

    CCorrimand::logInternetConfig();

    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("WinHttpGetIEProxyConfigForCurrentUser()")),
             QStringList{"WinHttpGetIEProxyConfigForCurrentUser() failed with GetLastError()== 1009"});
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("config.")), QStringList());
    QCOMPARE(LogCapture::count(QStringLiteral("SECTION_END: |logInternetConfig||")), 1);
}

QTEST_MAIN(UrlOverridesTest)
#include "tst_urloverrides.moc"
