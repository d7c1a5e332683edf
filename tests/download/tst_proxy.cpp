// Proxy sources, the proxy factory, and the credentials dialog, with proxies and
// servers that ask for credentials (the scripted test server in proxy mode).
#include "download/emptyproxy.h"
#include "download/preferencesproxy.h"
#include "download/proxydialog.h"
#include "download/proxyfactory.h"
#include "download/proxyhandler.h"
#include "download/qhttpmanager.h"
#include "download/windowsproxy.h"

#include "common/preferences.h"
#include "tests/download/downloadtestdata.h"
#include "tests/support/modalresponder.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

using namespace DownloadTestData;
using namespace QtDownloader;

namespace {

// Key under the user store that holds the stored proxy host and port. The create rows expect the
// handler they get to match what setStoredProxy writes here.
const wchar_t *const StoredProxyKey = L"Software/Quorvane/ProxyInformation";
// Key for the per-user ProxyEnable, ProxyServer and ProxyOverride values. The windowsProxyServers
// and windowsProxyBypass tests expect WindowsProxy to show these values.
const wchar_t *const InternetSettingsKey =
    L"Software/Microsoft/Windows/CurrentVersion/Internet Settings";

// Every helper writes through this store, so the handlers under test see the values each test has
// just set.
Preference::PreferencePtr userStore()
{
    return Preference::GetPreference(4);
}

// Resets, then writes the stored proxy. Both values are deleted first, so a host or port from an
// earlier test never leaks in. An empty host or a negative port leaves that value absent:
// (QString(), -1) clears both, as init does.
void setStoredProxy(const QString &host, int port)
{
    const Preference::PreferencePtr store = userStore();
    store->DeleteValue(StoredProxyKey, L"HttpProxyHost");
    store->DeleteValue(StoredProxyKey, L"HttpProxyPort");
    if (!host.isEmpty())
        store->SetString(StoredProxyKey, L"HttpProxyHost", host.toStdWString());
    // Only negative ports are skipped. So 0 and 70000 are written as given, which lets the create
    // rows check how a port outside 1..65535 is treated.
    if (port >= 0)
        store->SetInt(StoredProxyKey, L"HttpProxyPort", port);
}

// The Internet Explorer settings of the user; an empty text removes the value.
void setInternetSettings(bool enabled, const QString &server, const QString &bypass)
{
    const Preference::PreferencePtr store = userStore();
    // ProxyEnable is always written. The two text values are deleted and then written back only
    // when non-empty, so each call fully replaces the earlier state.
    store->SetInt(InternetSettingsKey, L"ProxyEnable", enabled ? 1 : 0);
    store->DeleteValue(InternetSettingsKey, L"ProxyServer");
    store->DeleteValue(InternetSettingsKey, L"ProxyOverride");
    if (!server.isEmpty())
        store->SetString(InternetSettingsKey, L"ProxyServer", server.toStdWString());
    if (!bypass.isEmpty())
        store->SetString(InternetSettingsKey, L"ProxyOverride", bypass.toStdWString());
}

// Flattens a scheme-to-proxy map into "scheme=host:port" strings. QMap walks its keys in sorted
// order, so expected lists must be sorted too: "http" comes before "https", and a missing port
// prints as 0.
QStringList describe(const QMap<QString, QNetworkProxy> &proxies)
{
    QStringList result;
    for (auto it = proxies.constBegin(); it != proxies.constEnd(); ++it)
        result.append(QStringLiteral("%1=%2:%3").arg(it.key(), it->hostName()).arg(it->port()));
    return result;
}

// The outcome of one queued download.
struct Outcome
{
    // Stays false if Done never fires before the wait ends. The tests check this with
    // QVERIFY(outcome.done).
    bool done = false;
    Error error;
};

// Runs one download to completion. The lambda records the Done result, then the spy waits up to 15
// seconds for AllDone. The local context object owns the connection, so the connection is dropped
// on return and can never write into a dead outcome.
Outcome download(QHttpManager &queue, const QUrl &url, const QString &target)
{
    Outcome outcome;
    QObject context;
    QObject::connect(&queue, &QHttpManager::Done, &context,
                     [&outcome](DownloadID, const Error &error) {
                         outcome.done = true;
                         outcome.error = error;
                     });
    // The spy is made before Download is called, so an AllDone sent early is still caught.
    QSignalSpy allDone(&queue, &QHttpManager::AllDone);
    queue.Download(url, target, 0);
    // The wait result is ignored. A timeout shows up as outcome.done still being false.
    allDone.wait(15000);
    return outcome;
}

} // namespace

// Qt Test fixture: each private slot is one test, and init runs before every test and every data
// row. Stored proxy values, Internet Settings and proxy environment variables are reset, so no
// test depends on another's leftovers.
class TestProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void create_data();
    void create();
    void windowsProxyServers_data();
    void windowsProxyServers();
    void windowsProxyBypass_data();
    void windowsProxyBypass();
    void getProxyAndCredentials();
    void factoryAnswers();
    void factoryUsesSystemProxiesForWindowsSettings();
    void dialogCredentialsMode_data();
    void dialogCredentialsMode();
    void dialogSelection();
    void serverCredentials_data();
    void serverCredentials();
    void proxyCredentials();
    void httpsThroughConnect();

private:
    // Made in initTestCase and destroyed in cleanupTestCase, after the preferences are released.
    std::unique_ptr<TestMachine> m_machine;
    // Replaced in init, so each test gets a fresh directory. Destroying the old QTemporaryDir
    // removes the files downloaded there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProxy::initTestCase()
{
    m_machine = std::make_unique<TestMachine>();
    // Must run before any helper calls userStore.
    Preference::InstallDefaultPreferences();
    // The system proxies of this process come from these variables only.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

void TestProxy::cleanupTestCase()
{
    // Teardown runs in the reverse order of setup: preferences first, then the machine.
    Preference::ReleasePreferences();
    m_machine.reset();
}

void TestProxy::init()
{
    // Before each test or data row: no stored proxy, the manual proxy switched off with no server
    // or bypass list, and a new temporary directory.
    setStoredProxy(QString(), -1);
    setInternetSettings(false, QString(), QString());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProxy::create_data()
{
    // type goes to ProxyHandler::Create. kind names the expected concrete class, handlerType the
    // expected Type(), and proxyString the expected GetProxyString().
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("storedHost");
    QTest::addColumn<int>("storedPort");   // -1: no value
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("handlerType");
    QTest::addColumn<QString>("proxyString");

    // Type 1 gives a WindowsProxy even when a stored host exists. Type 2 uses the stored host, or
    // gives an empty handler of type 4 when there is none. Type 5 prefers the stored host and
    // falls back to Windows settings. Types 0, 3 and 4 give an empty handler even with a stored
    // host.
    QTest::newRow("1") << 1 << "proxy.corp.example" << 3128 << "windows" << 1 << QString();
    QTest::newRow("2 with host") << 2 << "proxy.corp.example" << 3128 << "preferences" << 2
                                 << "proxy.corp.example:3128";
    QTest::newRow("2 without host") << 2 << QString() << -1 << "preferences" << 4 << QString();
    // A stored port that no TCP port can be is as good as none, never wrapped to another.
    QTest::newRow("2, port too large") << 2 << "proxy.corp.example" << 70000 << "preferences" << 2
                                       << "proxy.corp.example:8080";
    // Port 0 is treated like a missing port, so the proxy string ends in 8080.
    QTest::newRow("2, port 0") << 2 << "proxy.corp.example" << 0 << "preferences" << 2
                               << "proxy.corp.example:8080";
    // With no port stored, the stored host gets port 8080.
    QTest::newRow("5 with host, no port") << 5 << "proxy.corp.example" << -1 << "preferences"
                                          << 2 << "proxy.corp.example:8080";
    QTest::newRow("5 without host") << 5 << QString() << 3128 << "windows" << 1 << QString();
    QTest::newRow("3") << 3 << "proxy.corp.example" << 3128 << "empty" << 4 << QString();
    QTest::newRow("4") << 4 << "proxy.corp.example" << 3128 << "empty" << 4 << QString();
    QTest::newRow("0") << 0 << "proxy.corp.example" << 3128 << "empty" << 4 << QString();
}

void TestProxy::create()
{
    QFETCH(int, type);
    QFETCH(QString, storedHost);
    QFETCH(int, storedPort);
    QFETCH(QString, kind);
    QFETCH(int, handlerType);
    QFETCH(QString, proxyString);

    // Written before Create, because the expected handler class depends on these values.
    setStoredProxy(storedHost, storedPort);
    const ProxyHandlerPtr handler = ProxyHandler::Create(type);
    QVERIFY(handler);
    if (kind == QLatin1String("windows"))
        QVERIFY(std::dynamic_pointer_cast<WindowsProxy>(handler));
    else if (kind == QLatin1String("preferences"))
        QVERIFY(std::dynamic_pointer_cast<PreferencesProxy>(handler));
    else
        QVERIFY(std::dynamic_pointer_cast<EmptyProxy>(handler));
    // The type reported can differ from the type asked for. For example, Create(5) with a host
    // reports 2, and Create(2) without a host reports 4.
    QCOMPARE(handler->Type(), handlerType);
    QCOMPARE(handler->GetProxyString(), proxyString);

    if (handlerType == 2) {
        // Every request passes through the stored proxy.
        for (const char *url : {"http://downloads.quorvane.example/a.msi",
                                "https://downloads.quorvane.example/a.msi",
                                "http://localhost/x"}) {
            // A stored-proxy handler has no bypass list. Even localhost goes through the proxy.
            QVERIFY(!handler->IsBypassed(QUrl(QLatin1String(url))));
            const QNetworkProxy proxy = handler->GetProxy(QUrl(QLatin1String(url)));
            QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
            QCOMPARE(proxy.hostName(), storedHost);
            // Expected port: a stored port outside 1..65535 becomes 8080. So 70000, 0 and a
            // missing port (-1) all give 8080, while 3128 stays 3128.
            QCOMPARE(int(proxy.port()), storedPort < 1 || storedPort > 65535 ? 8080 : storedPort);
        }
    } else if (handlerType == 4) {
        // An empty handler answers NoProxy for any URL and has an empty scheme map.
        QCOMPARE(handler->GetProxy(QUrl(QStringLiteral("http://a.example/"))).type(),
                 QNetworkProxy::NoProxy);
        QVERIFY(handler->Proxies().isEmpty());
    }
}

void TestProxy::windowsProxyServers_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("expected");

    // A ProxyServer value with scheme=host:port parts gives one map entry per scheme.
    QTest::newRow("one entry per scheme")
        << true << "http=proxy1.corp.example:8080; https=proxy2.corp.example:8443"
        << QStringList{"http=proxy1.corp.example:8080", "https=proxy2.corp.example:8443"};
    // A value with no scheme is keyed as all and covers every scheme.
    QTest::newRow("one entry for all schemes")
        << true << "proxy.corp.example:3128" << QStringList{"all=proxy.corp.example:3128"};
    // A missing port stays 0 here. It is not replaced by 8080, as it is for the stored proxy.
    QTest::newRow("no port") << true << "proxy.corp.example"
                             << QStringList{"all=proxy.corp.example:0"};
    // Empty parts between semicolons are skipped.
    QTest::newRow("empty parts dropped") << true << ";ftp=ftp.corp.example:21;;"
                                         << QStringList{"ftp=ftp.corp.example:21"};
    // With ProxyEnable 0, the server value is ignored and the map stays empty.
    QTest::newRow("manual proxy switched off") << false << "proxy.corp.example:3128"
                                               << QStringList();
    QTest::newRow("no settings") << true << QString() << QStringList();
}

void TestProxy::windowsProxyServers()
{
    QFETCH(bool, enabled);
    QFETCH(QString, server);
    QFETCH(QStringList, expected);

    // The bypass list is always <local> here, so BypassList is non-empty exactly when the manual
    // proxy is on. This holds even in the "no settings" row, which has no server.
    setInternetSettings(enabled, server, QStringLiteral("<local>"));
    WindowsProxy handler;
    QCOMPARE(handler.Type(), 1);
    QCOMPARE(describe(handler.Proxies()), expected);
    // Windows handlers report an empty proxy string, unlike a stored-proxy handler.
    QCOMPARE(handler.GetProxyString(), QString());
    QCOMPARE(handler.BypassList().isEmpty(), !enabled);
}

void TestProxy::windowsProxyBypass_data()
{
    QTest::addColumn<QString>("bypass");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("bypassed");

    // <local> matches names without a dot and 127.0.0.1. *.corp.example matches subdomains at any
    // depth, ignoring case. It matches only as a suffix of the whole host, so a host that has more
    // labels after corp.example is not bypassed.
    const QString local = QStringLiteral("<local>;*.corp.example");
    QTest::newRow("name without a dot") << local << "http://intranet/setup.msi" << true;
    QTest::newRow("127.0.0.1") << local << "http://127.0.0.1:8080/x" << true;
    QTest::newRow("host in the domain") << local << "http://build.corp.example/x" << true;
    QTest::newRow("deeper host, other case") << local << "https://A.B.Corp.Example/x" << true;
    QTest::newRow("domain followed by further labels")
        << local << "http://build.corp.example.attacker.test/x" << false;
    QTest::newRow("outside host") << local << "http://downloads.quorvane.example/x" << false;

    const QString schemes = QStringLiteral("HTTPS://*.secure.example; ftp://");
    QTest::newRow("scheme rule, its scheme") << schemes << "https://pay.secure.example/" << true;
    QTest::newRow("scheme rule, other scheme") << schemes << "http://pay.secure.example/"
                                               << false;
    QTest::newRow("bare scheme rule") << schemes << "ftp://files.example.org/a" << true;
    QTest::newRow("bare scheme rule, other scheme") << schemes << "http://files.example.org/a"
                                                    << false;
    // ? stands for exactly one character: build7 matches, while build has no character there and
    // does not.
    QTest::newRow("single-character wildcard") << "build?.corp.example"
                                               << "http://build7.corp.example/" << true;
    QTest::newRow("single-character wildcard needs one")
        << "build?.corp.example" << "http://build.corp.example/" << false;
}

void TestProxy::windowsProxyBypass()
{
    QFETCH(QString, bypass);
    QFETCH(QString, url);
    QFETCH(bool, bypassed);

    // The manual proxy must be on for any bypass rule to count.
    setInternetSettings(true, QStringLiteral("proxy.corp.example:3128"), bypass);
    WindowsProxy handler;
    QCOMPARE(handler.IsBypassed(QUrl(url)), bypassed);

    // Without the manual proxy, no rule applies.
    setInternetSettings(false, QStringLiteral("proxy.corp.example:3128"), bypass);
    // A new handler is built after the settings change, so it reflects ProxyEnable 0. With that,
    // every row expects no bypass.
    QVERIFY(!WindowsProxy().IsBypassed(QUrl(url)));
}

void TestProxy::getProxyAndCredentials()
{
    // http has its own entry. https has none, so it falls back to the all entry.
    setInternetSettings(true, QStringLiteral("http=one.corp.example:80;all=two.corp.example:81"),
                        QString());
    WindowsProxy handler;
    QCOMPARE(handler.GetProxy(QUrl(QStringLiteral("http://a.example/"))).hostName(),
             QStringLiteral("one.corp.example"));
    QCOMPARE(handler.GetProxy(QUrl(QStringLiteral("https://a.example/"))).hostName(),
             QStringLiteral("two.corp.example"));

    // Credentials go to the entry whose proxy matches both host and port. two.corp.example:81 is
    // the all entry.
    handler.SetCredentials(QStringLiteral("two.corp.example"), 81, QStringLiteral("bob"),
                           QStringLiteral("pw"));
    QCOMPARE(handler.Proxies().value(QStringLiteral("all")).user(), QStringLiteral("bob"));
    QCOMPARE(handler.Proxies().value(QStringLiteral("all")).password(), QStringLiteral("pw"));
    // Only the proxy with exactly that host and port.
    QVERIFY(handler.Proxies().value(QStringLiteral("http")).user().isEmpty());
    // one.corp.example with port 81 matches no entry, because the http entry uses port 80. So the
    // http user stays empty.
    handler.SetCredentials(QStringLiteral("one.corp.example"), 81, QStringLiteral("eve"),
                           QString());
    QVERIFY(handler.Proxies().value(QStringLiteral("http")).user().isEmpty());
}

void TestProxy::factoryAnswers()
{
    const QNetworkProxyQuery http(QUrl(QStringLiteral("http://downloads.quorvane.example/a")));
    const QNetworkProxyQuery https(QUrl(QStringLiteral("https://downloads.quorvane.example/a")));
    const QNetworkProxyQuery socket(QStringLiteral("downloads.quorvane.example"), 443);

    // With no handler, the factory gives an empty list. The empty handler does the same for both
    // schemes. This differs from the single NoProxy entry that the Windows factory gives when
    // proxies are off.
    QCOMPARE(ProxyFactory(nullptr).queryProxy(http), QList<QNetworkProxy>());

    ProxyFactory empty(std::make_shared<EmptyProxy>());
    QCOMPARE(empty.queryProxy(http), QList<QNetworkProxy>());
    QCOMPARE(empty.queryProxy(https), QList<QNetworkProxy>());

    setStoredProxy(QStringLiteral("proxy.corp.example"), 3128);
    // Create(2) with the host just stored gives the stored-proxy handler.
    ProxyFactory stored(ProxyHandler::Create(2));
    const QList<QNetworkProxy> answer = stored.queryProxy(https);
    QCOMPARE(answer.size(), 1);
    QCOMPARE(answer.first().type(), QNetworkProxy::HttpProxy);
    QCOMPARE(answer.first().hostName(), QStringLiteral("proxy.corp.example"));
    QCOMPARE(answer.first().port(), quint16(3128));
    // A plain TCP-socket query (host and port, no URL) gets an empty answer, even though a stored
    // proxy exists.
    QCOMPARE(stored.queryProxy(socket), QList<QNetworkProxy>());
}

void TestProxy::factoryUsesSystemProxiesForWindowsSettings()
{
    setInternetSettings(true, QStringLiteral("http=proxy.corp.example:3128;https=secure.corp.example:8443"),
                        QStringLiteral("<local>;*.intra.example"));
    // Shared, because the factory and the test both keep the handler and check it afterwards.
    auto handler = std::make_shared<WindowsProxy>();
    // Sets credentials on the http entry only, proxy.corp.example:3128.
    handler->SetCredentials(QStringLiteral("proxy.corp.example"), 3128, QStringLiteral("bob"),
                            QStringLiteral("pw"));
    ProxyFactory factory(handler);
    // The process's own proxy variables are not the system's settings.
    qputenv("http_proxy", "http://environment-proxy.example:8888");

    // All three queries run while http_proxy is set. The variable is removed before any
    // comparison, so a failing check cannot leave it set for later tests.
    const QList<QNetworkProxy> plain = factory.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("http://downloads.quorvane.example/a"))));
    const QList<QNetworkProxy> secure = factory.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("https://downloads.quorvane.example/a"))));
    const QList<QNetworkProxy> bypassed = factory.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("http://files.intra.example/a"))));
    qunsetenv("http_proxy");
    // The stored credentials sit in the map, but the answer is the system's.
    QCOMPARE(handler->Proxies().value(QStringLiteral("http")).user(), QStringLiteral("bob"));
    // The answer names the Internet Settings proxy, not the environment-proxy host that http_proxy
    // points to.
    QCOMPARE(plain.size(), 1);
    QCOMPARE(plain.first().type(), QNetworkProxy::HttpProxy);
    QCOMPARE(plain.first().hostName(), QStringLiteral("proxy.corp.example"));
    QCOMPARE(plain.first().port(), quint16(3128));
    // https uses its own scheme entry, secure.corp.example:8443.
    QCOMPARE(secure.first().hostName(), QStringLiteral("secure.corp.example"));
    QCOMPARE(secure.first().port(), quint16(8443));
    // files.intra.example matches *.intra.example in the bypass list, so the answer is empty.
    QCOMPARE(bypassed, QList<QNetworkProxy>());

    const QNetworkProxyQuery local(QUrl(QStringLiteral("http://intranet/a")));
    // intranet has no dot, so <local> bypasses it.
    QCOMPARE(factory.queryProxy(local), QList<QNetworkProxy>());

    // Proxies switched off: direct.
    setInternetSettings(false, QStringLiteral("proxy.corp.example:3128"), QString());
    // With the manual proxy off, the answer is a single NoProxy entry, not the empty list given
    // for bypassed hosts.
    QCOMPARE(factory.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("http://downloads.quorvane.example/a")))),
             QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::NoProxy)});
}

void TestProxy::dialogCredentialsMode_data()
{
    // An empty presetTitle or presetInfo leaves the dialog's own default text in place.
    QTest::addColumn<QString>("realm");
    QTest::addColumn<QString>("presetTitle");
    QTest::addColumn<QString>("presetInfo");
    QTest::newRow("with realm") << "Zelto downloads" << QString() << QString();
    QTest::newRow("without realm") << QString() << QString() << QString();
    QTest::newRow("caller's title and text") << "r" << "Proxy login" << "Your proxy asks.";
}

void TestProxy::dialogCredentialsMode()
{
    QFETCH(QString, realm);
    QFETCH(QString, presetTitle);
    QFETCH(QString, presetInfo);

    ProxyDialog dialog;
    if (!presetTitle.isEmpty())
        dialog.setWindowTitle(presetTitle);
    if (!presetInfo.isEmpty())
        dialog.SetInfoText(presetInfo);
    // Runs after any preset text is applied. The checks below expect SetCredentialsInfo to keep a
    // title and info that the caller chose.
    dialog.SetCredentialsInfo(QStringLiteral("proxy.corp.example"), 3128, realm);
    dialog.show();
    // The dialog must be exposed before isVisible gives a meaningful answer for its children.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *info = dialog.findChild<QLabel *>(QStringLiteral("proxylabel"));
    auto *realmLabel = dialog.findChild<QLabel *>(QStringLiteral("realmlabel"));
    QVERIFY(info && realmLabel);
    QCOMPARE(info->text(),
             presetInfo.isEmpty() ? QStringLiteral("Type your user name and password.") : presetInfo);
    QVERIFY(info->isVisible());
    // The realm label is visible only when a realm was given.
    QCOMPARE(realmLabel->isVisible(), !realm.isEmpty());
    QCOMPARE(realmLabel->text(), realm);
    QCOMPARE(dialog.windowTitle(),
             presetTitle.isEmpty() ? QStringLiteral("Authentication Required") : presetTitle);

    // In credentials mode the three proxy-choice buttons exist but are all hidden.
    const QList<QRadioButton *> radios = dialog.findChildren<QRadioButton *>();
    QCOMPARE(radios.size(), 3);
    for (QRadioButton *radio : radios)
        QVERIFY(!radio->isVisible());
    auto *host = dialog.findChild<QLineEdit *>(QStringLiteral("ProxyDialog::LineEdit::Host"));
    auto *port = dialog.findChild<QLineEdit *>(QStringLiteral("ProxyDialog::LineEdit::Port"));
    auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("ProxyDialog::LineEdit::UserName"));
    auto *password =
        dialog.findChild<QLineEdit *>(QStringLiteral("ProxyDialog::LineEdit::Password"));
    QVERIFY(host && port && user && password);
    QCOMPARE(host->text(), QStringLiteral("proxy.corp.example"));
    QCOMPARE(port->text(), QStringLiteral("3128"));
    // Host and port show the proxy being asked about but cannot be edited. Only user name and
    // password can.
    QVERIFY(!host->isEnabled());
    QVERIFY(!port->isEnabled());
    QVERIFY(user->isEnabled());
    QVERIFY(password->isEnabled());
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    QTest::keyClicks(user, QStringLiteral("ann"));
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    QCOMPARE(dialog.Username(), QStringLiteral("ann"));
    QCOMPARE(dialog.Password(), QStringLiteral("s3cret"));
    // The screenshot name comes from the data tag, with spaces turned into dashes and apostrophes
    // removed. For example, "caller's title and text" gives
    // proxydialog-credentials-callers-title-and-text.png.
    dialog.grab().save(screenshotPath(QStringLiteral("proxydialog-credentials-%1.png")
                                          .arg(QString::fromLatin1(QTest::currentDataTag())
                                                   .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                   .remove(QLatin1Char('\'')))));
}

void TestProxy::dialogSelection()
{
    ProxyDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *system = dialog.findChild<QRadioButton *>(QStringLiteral("ProxyDialog::RadioButton::SystemProxy"));
    auto *none = dialog.findChild<QRadioButton *>(QStringLiteral("ProxyDialog::RadioButton::NoProxy"));
    auto *other = dialog.findChild<QRadioButton *>(QStringLiteral("ProxyDialog::RadioButton::OtherProxy"));
    auto *frame = dialog.findChild<QFrame *>(QStringLiteral("otherproxyframe"));
    auto *port = dialog.findChild<QLineEdit *>(QStringLiteral("ProxyDialog::LineEdit::Port"));
    QVERIFY(system && none && other && frame && port);
    // Without SetCredentialsInfo the dialog is in selection mode. The system and other choices are
    // visible, the no-proxy choice is hidden, the other-proxy frame is disabled, and the port
    // shows 0.
    QVERIFY(system->isVisible());
    QVERIFY(!none->isVisible());
    QVERIFY(other->isVisible());
    QVERIFY(!frame->isEnabled());
    QCOMPARE(port->text(), QStringLiteral("0"));

    // The stored-proxy choice checks Other and enables the frame, and SelectedProxy maps it back
    // to 2.
    dialog.SetSelectedProxy(ProxyHandler::StoredProxy);
    QVERIFY(other->isChecked());
    QVERIFY(frame->isEnabled());
    QCOMPARE(dialog.SelectedProxy(), 2);

    // Windows settings check System, disable the frame again, and map to 1.
    dialog.SetSelectedProxy(ProxyHandler::WindowsSettings);
    QVERIFY(system->isChecked());
    QVERIFY(!frame->isEnabled());
    QCOMPARE(dialog.SelectedProxy(), 1);

    // NoProxy maps to 4. Its radio button is checked even though it is hidden.
    dialog.SetSelectedProxy(ProxyHandler::NoProxy);
    QVERIFY(none->isChecked());
    QCOMPARE(dialog.SelectedProxy(), 4);

    // An unknown value, 7, unchecks all three buttons and is still returned unchanged.
    dialog.SetSelectedProxy(7);
    QVERIFY(!system->isChecked() && !none->isChecked() && !other->isChecked());
    QCOMPARE(dialog.SelectedProxy(), 7);

    dialog.SetSelectedProxy(ProxyHandler::StoredProxy);
    dialog.SetProxyHost(QStringLiteral("proxy.corp.example"));
    dialog.SetProxyPort(8080);
    QCOMPARE(dialog.ProxyHost(), QStringLiteral("proxy.corp.example"));
    QCOMPARE(dialog.ProxyPort(), 8080);
    // The port takes numbers up to 65535 only.
    port->clear();
    QTest::keyClicks(port, QStringLiteral("65535"));
    QVERIFY(port->hasAcceptableInput());
    QCOMPARE(dialog.ProxyPort(), 65535);
    // 99999 can be typed in but fails the range check, so hasAcceptableInput is false.
    port->clear();
    QTest::keyClicks(port, QStringLiteral("99999"));
    QVERIFY(!port->hasAcceptableInput());
    port->clear();
    // A letter is refused as it is typed, so "80a" leaves "80".
    QTest::keyClicks(port, QStringLiteral("80a"));
    QCOMPARE(port->text(), QStringLiteral("80"));
    dialog.grab().save(screenshotPath(QStringLiteral("proxydialog-selection.png")));
}

void TestProxy::serverCredentials_data()
{
    // Cancel returns no credentials and the download must fail. OK with ann/s3cret must succeed.
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("Cancel") << false << QString() << false;
    QTest::newRow("OK with the right password") << true << "s3cret" << true;
}

void TestProxy::serverCredentials()
{
    QFETCH(bool, accept);
    QFETCH(QString, password);
    QFETCH(bool, succeeds);

    TestHttpServer server;
    const QByteArray data = content(20000);
    server.addResource(QStringLiteral("/secret.bin"), data);
    // The resource needs basic authentication with realm "Zelto downloads". Only ann with s3cret
    // passes.
    server.requireBasicAuth(QStringLiteral("/secret.bin"), QStringLiteral("Zelto downloads"),
                            QStringLiteral("ann"), QStringLiteral("s3cret"));
    // The empty handler sends the request straight to the test server, so it is the server's
    // challenge that raises AuthenticationRequired.
    QHttpManager queue(ProxyHandler::Create(4), nullptr);
    // The slot runs the modal dialog itself. The responder answers it from the queued actions, so
    // the test does not hang waiting for a person.
    connect(&queue, &QHttpManager::AuthenticationRequired, this,
            [](const QString &host, quint16 port, QAuthenticator *authenticator) {
                ProxyDialog::AskCredentials(nullptr, host, port, authenticator);
            });

    ModalResponder responder;
    QString shownRealm;
    QString shownPort;
    // The inspect step runs before any input. It records the realm and the port that the dialog
    // shows for the server that asked.
    QList<ModalResponder::Action> actions{ModalResponder::inspect([&](QWidget *dialog) {
        shownRealm = dialog->findChild<QLabel *>(QStringLiteral("realmlabel"))->text();
        shownPort = dialog->findChild<QLineEdit *>(QStringLiteral("ProxyDialog::LineEdit::Port"))->text();
    })};
    if (accept) {
        actions << ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::UserName"),
                                           QStringLiteral("ann"))
                << ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::Password"),
                                           password)
                << ModalResponder::click(QStringLiteral("ProxyDialog::Button::OK"));
    } else {
        actions << ModalResponder::click(QStringLiteral("ProxyDialog::Button::Cancel"));
    }
    // The actions are tied to a window of the ProxyDialog class name. responder.unexpected() is
    // checked later to be empty.
    responder.expect(QStringLiteral("QtDownloader::ProxyDialog"), actions);

    const QString target = m_dir->filePath(QStringLiteral("secret.bin"));
    const Outcome outcome = download(queue, server.url(QStringLiteral("/secret.bin")), target);
    QVERIFY(outcome.done);
    // One prompt in both rows: after Cancel, the download fails without asking again.
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(shownRealm, QStringLiteral("Zelto downloads"));
    // The port shown is the test server's own port, passed through from the signal.
    QCOMPARE(shownPort, QString::number(server.port()));
    QCOMPARE(outcome.error.IsError(), !succeeds);
    // A failed download leaves no file at the target path.
    QCOMPARE(QFile::exists(target), succeeds);
    if (succeeds)
        QVERIFY(readFile(target) == data);
    else
        QCOMPARE(outcome.error.Code(), int(QNetworkReply::AuthenticationRequiredError));
}

void TestProxy::proxyCredentials()
{
    TestHttpServer origin;
    const QByteArray data = content(30000);
    origin.addResource(QStringLiteral("/pkg.msi"), data);
    TestHttpServer proxy;
    // This server acts as the proxy and asks for proxy credentials (bob/pw1) in realm "Corp
    // proxy".
    proxy.setProxyEnabled(true);
    proxy.requireProxyAuth(QStringLiteral("Corp proxy"), QStringLiteral("bob"),
                           QStringLiteral("pw1"));
    // The stored proxy points at the proxy server. Create(5) then picks the stored-proxy handler,
    // as the Type 2 check confirms.
    setStoredProxy(QStringLiteral("127.0.0.1"), proxy.port());
    const ProxyHandlerPtr handler = ProxyHandler::Create(5);
    QCOMPARE(handler->Type(), 2);

    // Each new manager needs the prompt connected again. The connection's context is the queue, so
    // it ends when that scope's queue is destroyed.
    auto ask = [](QHttpManager &queue) {
        connect(&queue, &QHttpManager::ProxyAuthenticationRequired, &queue,
                [&queue](const QNetworkProxy &proxy, QAuthenticator *authenticator) {
                    // The handler is passed in, and the later checks expect it to keep the
                    // answered credentials.
                    ProxyDialog::AskProxyCredentials(nullptr, queue.proxyHandler(), proxy,
                                                     authenticator);
                });
    };
    ModalResponder responder;
    QString shownUser;
    QString shownRealm;
    // First prompt: the user field starts empty, then bob/pw1 are typed and OK is clicked.
    responder.expect(
        QStringLiteral("QtDownloader::ProxyDialog"),
        {ModalResponder::inspect([&](QWidget *dialog) {
             shownUser = dialog->findChild<QLineEdit *>(QStringLiteral("ProxyDialog::LineEdit::UserName"))->text();
             shownRealm = dialog->findChild<QLabel *>(QStringLiteral("realmlabel"))->text();
         }),
         ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::UserName"), QStringLiteral("bob")),
         ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::Password"), QStringLiteral("pw1")),
         ModalResponder::click(QStringLiteral("ProxyDialog::Button::OK"))});

    {
        // Each block destroys its manager before the checks after it. The next block then starts
        // from the shared handler alone.
        QHttpManager queue(handler, nullptr);
        ask(queue);
        const Outcome outcome = download(queue, origin.url(QStringLiteral("/pkg.msi")),
                                         m_dir->filePath(QStringLiteral("1.msi")));
        QVERIFY(outcome.done);
        QVERIFY2(!outcome.error.IsError(), qPrintable(outcome.error.Text()));
    }
    QCOMPARE(responder.answeredCount(), 1);
    // No credentials were stored before, so the user field started empty.
    QCOMPARE(shownUser, QString());
    QCOMPARE(shownRealm, QStringLiteral("Corp proxy"));
    QVERIFY(readFile(m_dir->filePath(QStringLiteral("1.msi"))) == data);
    // The origin saw a forwarded request, so the download really passed through the proxy.
    QVERIFY(origin.lastRequest().forwarded);
    // The accepted credentials are kept on the all entry of the shared handler.
    QCOMPARE(handler->Proxies().value(QStringLiteral("all")).user(), QStringLiteral("bob"));
    QCOMPARE(handler->Proxies().value(QStringLiteral("all")).password(), QStringLiteral("pw1"));

    // A new manager on the same proxy source carries the credentials: no prompt.
    {
        QHttpManager queue(handler, nullptr);
        ask(queue);
        const Outcome outcome = download(queue, origin.url(QStringLiteral("/pkg.msi")),
                                         m_dir->filePath(QStringLiteral("2.msi")));
        QVERIFY(!outcome.error.IsError());
    }
    // Still one answered prompt: the second download reused bob/pw1.
    QCOMPARE(responder.answeredCount(), 1);

    // Stored credentials that no longer work: the prompt shows them.
    proxy.requireProxyAuth(QStringLiteral("Corp proxy"), QStringLiteral("bob"),
                           QStringLiteral("pw2"));
    // Only the password is typed. The user name bob is already filled in from the handler.
    responder.expect(
        QStringLiteral("QtDownloader::ProxyDialog"),
        {ModalResponder::inspect([&](QWidget *dialog) {
             shownUser = dialog->findChild<QLineEdit *>(QStringLiteral("ProxyDialog::LineEdit::UserName"))->text();
         }),
         ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::Password"), QStringLiteral("pw2")),
         ModalResponder::click(QStringLiteral("ProxyDialog::Button::OK"))});
    {
        QHttpManager queue(handler, nullptr);
        ask(queue);
        const Outcome outcome = download(queue, origin.url(QStringLiteral("/pkg.msi")),
                                         m_dir->filePath(QStringLiteral("3.msi")));
        QVERIFY(!outcome.error.IsError());
    }
    QCOMPARE(responder.answeredCount(), 2);
    QCOMPARE(shownUser, QStringLiteral("bob"));
    // The new password replaces pw1 in the handler.
    QCOMPARE(handler->Proxies().value(QStringLiteral("all")).password(), QStringLiteral("pw2"));

    // Cancel: the request fails with the proxy's refusal.
    proxy.requireProxyAuth(QStringLiteral("Corp proxy"), QStringLiteral("bob"),
                           QStringLiteral("pw3"));
    // The proxy now wants pw3. Cancel gives no new credentials, so the request fails.
    responder.expect(QStringLiteral("QtDownloader::ProxyDialog"),
                     {ModalResponder::click(QStringLiteral("ProxyDialog::Button::Cancel"))});
    {
        QHttpManager queue(handler, nullptr);
        ask(queue);
        const Outcome outcome = download(queue, origin.url(QStringLiteral("/pkg.msi")),
                                         m_dir->filePath(QStringLiteral("4.msi")));
        QVERIFY(outcome.done);
        QVERIFY(outcome.error.IsError());
        QCOMPARE(outcome.error.Code(), int(QNetworkReply::ProxyAuthenticationRequiredError));
    }
    // Three prompts in total: first use, changed password, and Cancel.
    QCOMPARE(responder.answeredCount(), 3);
    QCOMPARE(responder.unexpected(), QStringList());
}

void TestProxy::httpsThroughConnect()
{
    // The TLS origin needs the test certificates. If they fail to load, the test stops with the
    // loader's message.
    QVERIFY2(TestCertificates::instance().isValid(),
             qPrintable(TestCertificates::instance().errorString()));
    TestCertificates::instance().trustCaByDefault();
    TestHttpServer origin(TestHttpServer::Transport::Tls);
    QVERIFY2(origin.isListening(), qPrintable(origin.errorString()));
    const QByteArray data = content(50000);
    origin.addResource(QStringLiteral("/pkg.msi"), data);
    // A proxy with no authentication, so no prompt is expected here.
    TestHttpServer proxy;
    proxy.setProxyEnabled(true);
    setStoredProxy(QStringLiteral("127.0.0.1"), proxy.port());

    // Create(5) finds the stored host and uses the stored proxy.
    QHttpManager queue(ProxyHandler::Create(5), nullptr);
    const QString target = m_dir->filePath(QStringLiteral("pkg.msi"));
    const Outcome outcome = download(queue, origin.url(QStringLiteral("/pkg.msi")), target);
    QVERIFY(outcome.done);
    QVERIFY2(!outcome.error.IsError(), qPrintable(outcome.error.Text()));
    QVERIFY(readFile(target) == data);
    // An https URL through an HTTP proxy is tunnelled. The proxy's first request is CONNECT to the
    // origin's host:port, and the origin marks the request as tunnelled, not forwarded.
    QVERIFY(origin.lastRequest().tunnelled);
    QCOMPARE(proxy.requests().first().method, QByteArray("CONNECT"));
    QCOMPARE(proxy.requests().first().target, origin.authority());
}

// The dialog tests show real widgets, so they need the GUI application object that QTEST_MAIN
// creates when widgets are linked.
QTEST_MAIN(TestProxy)
#include "tst_proxy.moc"
