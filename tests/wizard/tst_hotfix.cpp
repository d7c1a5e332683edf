// The Windows updates the suite needs on Windows 7: the hotfix lookup over WMI and over the
// update agent, support links, the maker's web service that names superseding updates
// (reached over TLS through the user's proxy setting), and what the suite's requirement
// dialog makes of all of them.
#include "common/wmiconnection.h"
#include "tests/support/logcapture.h"
#include "tests/wizard/reqchecktestkit.h"
#include "wizard/hotfixlookup.h"
#include "wizard/zwqreqcheckpage.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace ReqCheckKit;

namespace {

// supportUrl rewrites only this exact caption, slash included. With KB3033929 it becomes the root
// plus ?kbid=3033929, with the KB prefix dropped.
const QString Root = QStringLiteral("http://support.microsoft.com/");

// CHotfixLookup takes std::wstring ids and captions, so the Qt strings of the data rows are
// converted here.
std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

} // namespace

class HotfixTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findHotfix_data();
    void findHotfix();
    void supportUrl_data();
    void supportUrl();
    void failedQueryIsTriedAgain();
    void updateAgent_data();
    void updateAgent();
    void parseUpdateIds_data();
    void parseUpdateIds();
    void requirements_data();
    void requirements();
    void wmiFaultsFailEveryRequirement_data();
    void wmiFaultsFailEveryRequirement();
    void supersedingUpdateLogsItsLink();
    void startChecksWaitsForTheQueryWithEventsRunning();
    void destroyedWithoutStartChecksWhileTheServiceIsSlow();
};

// The web service rows answer over TLS. If the test certificates fail to load, the run stops here
// with their error text.
void HotfixTest::initTestCase()
{
    QVERIFY2(TestCertificates::instance().isValid(), qPrintable(TestCertificates::instance().errorString()));
}

// installed and captions pair up by index. kb is the update sought, supersededBy lists its
// successors in the order they are tried, and url is the link findHotfix must write.
void HotfixTest::findHotfix_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("kb");
    QTest::addColumn<QStringList>("supersededBy");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("url");

    const QStringList none;
    // The sought update itself wins over an installed successor, here KB1.
    QTest::newRow("the update itself") << QStringList{"KB1", "KB3033929"} << QStringList{"c1", "https://kb/3033929"}
                                       << "KB3033929" << QStringList{"KB1"} << true << "https://kb/3033929";
    // Successors are tried in their own order. KB4 is absent and KB5 is installed, so KB5's
    // caption wins even though KB7 comes first on the machine.
    QTest::newRow("the first installed successor")
        << QStringList{"KB7", "KB5"} << QStringList{"c7", "c5"} << "KB3033929" << QStringList{"KB4", "KB5", "KB7"}
        << true << "c5";
    QTest::newRow("nothing installed") << QStringList{"KB1"} << none << "KB3033929" << QStringList{"KB2"} << false
                                       << "";
    // A lower-case kb3033929 on the machine does not satisfy KB3033929.
    QTest::newRow("ids compare with case") << QStringList{"kb3033929"} << none << "KB3033929" << none << false << "";
    // An installed row with an empty id matches neither the update nor an empty successor, and it
    // is not stored at all.
    QTest::newRow("a row without id satisfies nothing")
        << QStringList{""} << QStringList{"https://kb/empty"} << "KB3033929" << QStringList{""} << false << "";
    QTest::newRow("the bare support root gets the number")
        << QStringList{"KB4012215"} << QStringList{Root} << "KB3033929" << QStringList{"KB4012215"} << true
        << "http://support.microsoft.com/?kbid=4012215";
}

void HotfixTest::findHotfix()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, captions);
    QFETCH(QString, kb);
    QFETCH(QStringList, supersededBy);
    QFETCH(bool, found);
    QFETCH(QString, url);

    TestMachine machine;
    setHotfixes(machine, installed, captions);
    CHotfixLookup lookup;
    QVERIFY(lookup.ConnectEx(COINIT_MULTITHREADED));
    // Seeded with text so that rows finding nothing show the link is cleared to empty rather than
    // left as it was.
    std::wstring link = L"stale";
    QCOMPARE(lookup.findHotfix(wide(kb), supersededBy, link), found);
    QCOMPARE(QString::fromStdWString(link), url);
    // One lookup loads the installed list, and the empty id from the data never becomes a key.
    QVERIFY(lookup.areHotfixesLoaded());
    QVERIFY(lookup.hotfixes().count(std::wstring()) == 0);
    lookup.Disconnect();
}

void HotfixTest::supportUrl_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("url");

    QTest::newRow("root becomes ?kbid=") << "KB3033929" << Root << "http://support.microsoft.com/?kbid=3033929";
    // An id without the KB prefix goes into the query unchanged.
    QTest::newRow("an id without KB is kept whole")
        << "Q123456" << Root << "http://support.microsoft.com/?kbid=Q123456";
    QTest::newRow("another caption stays") << "KB3033929" << "https://support.microsoft.com/help/3033929"
                                           << "https://support.microsoft.com/help/3033929";
    // Without the trailing slash, or when empty, the caption comes back as it is.
    QTest::newRow("the root without its slash stays") << "KB3033929" << "http://support.microsoft.com"
                                                     << "http://support.microsoft.com";
    QTest::newRow("empty caption stays empty") << "KB3033929" << "" << "";
}

void HotfixTest::supportUrl()
{
    QFETCH(QString, id);
    QFETCH(QString, caption);
    QFETCH(QString, url);

    // A const, unconnected lookup is enough, because the result depends only on the id and the
    // caption.
    const CHotfixLookup lookup;
    QCOMPARE(QString::fromStdWString(lookup.supportUrl(wide(id), wide(caption))), url);
}

// A refused query leaves the list unloaded; the next look-up asks again.
void HotfixTest::failedQueryIsTriedAgain()
{
    TestMachine machine;
    setHotfixes(machine, {QStringLiteral("KB3033929")});
    // A WMI fault on the query call makes the first lookup fail without marking the list loaded.
    machine.setFacts({{QStringLiteral("wmiFaults"), QJsonObject{{QStringLiteral("query"), QStringLiteral("0x80041001")}}}});
    CHotfixLookup lookup;
    QVERIFY(lookup.ConnectEx(COINIT_MULTITHREADED));
    std::wstring url;
    QVERIFY(!lookup.findHotfix(L"KB3033929", {}, url));
    QVERIFY(!lookup.areHotfixesLoaded());

    // With the fault cleared, the same connected lookup queries again and finds the update, so a
    // failure is not cached.
    machine.setFacts({{QStringLiteral("wmiFaults"), QJsonObject()}});
    QVERIFY(lookup.findHotfix(L"KB3033929", {}, url));
    lookup.Disconnect();
}

void HotfixTest::updateAgent_data()
{
    QTest::addColumn<QJsonArray>("titles");
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("loaded");

    const QJsonArray titles{QStringLiteral("KB2670838"), QStringLiteral("Security Update (KB4012215)")};
    QTest::newRow("found") << titles << QJsonObject() << true << true;
    QTest::newRow("missing") << QJsonArray{QStringLiteral("KB1")} << QJsonObject() << false << true;
    // A title that merely contains KB2670838 does not count; only a title equal to the id does.
    QTest::newRow("only an exact title counts")
        << QJsonArray{QStringLiteral("Update for Windows (KB2670838)")} << QJsonObject() << false << true;
    // A fault in session creation, searcher creation or the search itself leaves nothing loaded,
    // and findViaWua reports not found.
    QTest::newRow("search fails") << titles << QJsonObject{{QStringLiteral("search"), QStringLiteral("0x80240024")}}
                                  << false << false;
    QTest::newRow("no session") << titles << QJsonObject{{QStringLiteral("createSession"), QStringLiteral("0x80004005")}}
                                << false << false;
    QTest::newRow("no searcher") << titles
                                 << QJsonObject{{QStringLiteral("createSearcher"), QStringLiteral("0x80004005")}}
                                 << false << false;
}

void HotfixTest::updateAgent()
{
    QFETCH(QJsonArray, titles);
    QFETCH(QJsonObject, faults);
    QFETCH(bool, found);
    QFETCH(bool, loaded);

    TestMachine machine;
    machine.setFacts({{QStringLiteral("installedUpdates"), titles}, {QStringLiteral("wuaFaults"), faults}});
    CHotfixLookup lookup;
    QVERIFY(lookup.ConnectEx(COINIT_MULTITHREADED));
    std::wstring url = L"stale";
    QCOMPARE(lookup.findViaWua(L"KB2670838", url), found);
    // findViaWua never gives a link: url is emptied in every row, whether the update is found or
    // not.
    QVERIFY(url.empty());
    QCOMPARE(lookup.areUpdatesLoaded(), loaded);
    // When loading succeeds, every title from the agent is kept, not only the matching ones.
    QCOMPARE(int(lookup.updateTitles().size()), loaded ? titles.size() : 0);
    lookup.Disconnect();
}

void HotfixTest::parseUpdateIds_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("two ids") << "KB4012215,KB4012218" << QStringList{"KB4012215", "KB4012218"};
    // Parts are split on commas, trimmed of spaces and line ends, and empty parts are dropped, so
    // "KB1,, KB2 ,\r\n" gives KB1 and KB2.
    QTest::newRow("empty parts and spaces") << "KB1,, KB2 ,\r\n" << QStringList{"KB1", "KB2"};
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("an HTML page") << "<html><body>KB1,KB2</body></html>" << QStringList();
    // Each part must be an upper-case KB followed by digits only. KB12a, kb5, a bare KB and a bare
    // number are all dropped, leaving KB77.
    QTest::newRow("not an update id") << "KB12a,kb5,KB,3033929,KB77" << QStringList{"KB77"};
}

void HotfixTest::parseUpdateIds()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, ids);
    QCOMPARE(ZWQReqCheckPage::parseUpdateIds(answer), ids);
}

// Each row gives the Windows version, the products chosen (plumet maps to the lesson authoring
// message), the installed updates, how the service behaves, its bodies for KB2670838 and
// KB3033929, the expected getResult value and the error messages in order.
void HotfixTest::requirements_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("plumet");
    QTest::addColumn<bool>("drivers");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("service");   // "answers", "404" or "refused"
    QTest::addColumn<QByteArray>("for2670838");
    QTest::addColumn<QByteArray>("for3033929");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("listed");   // "plumet", "drivers"

    const QStringList none;
    const QByteArray empty;
    const QStringList both{"plumet", "drivers"};
    const QStringList drivers{"drivers"};
    const QStringList plumet{"plumet"};
    // Version 6.1 is Windows 7. Lesson authoring depends on KB2670838 or its successors, and the
    // drivers depend on KB3033929 or its successors.
    QTest::newRow("7: drivers, nothing installed, service lists a successor")
        << 6 << 1 << false << true << none << "answers" << empty << QByteArray("KB4000001") << 2 << drivers;
    QTest::newRow("7: drivers, the service's successor installed")
        << 6 << 1 << false << true << QStringList{"KB4000001"} << "answers" << empty << QByteArray("KB4000001") << 0
        << none;
    QTest::newRow("7: drivers, empty answer, the fixed list applies")
        << 6 << 1 << false << true << QStringList{"KB4012215"} << "answers" << empty << empty << 0 << none;
    QTest::newRow("7: drivers, empty answer, not on the fixed list")
        << 6 << 1 << false << true << QStringList{"KB4000001"} << "answers" << empty << empty << 2 << drivers;
    QTest::newRow("7: drivers, 404, the fixed list applies")
        << 6 << 1 << false << true << QStringList{"KB4034664"} << "404" << empty << empty << 0 << none;
    QTest::newRow("7: drivers, refused connection, the fixed list applies")
        << 6 << 1 << false << true << QStringList{"KB3185330"} << "refused" << empty << empty << 0 << none;
    QTest::newRow("7: drivers, refused connection, nothing installed")
        << 6 << 1 << false << true << none << "refused" << empty << empty << 2 << drivers;
    // Once the service names successors, the fixed list no longer applies. KB4012215 satisfied the
    // drivers when the answer was empty, but with "KB1,,KB2" it fails.
    QTest::newRow("7: drivers, the service's list replaces the fixed one")
        << 6 << 1 << false << true << QStringList{"KB4012215"} << "answers" << empty << QByteArray("KB1,,KB2") << 2
        << drivers;
    QTest::newRow("7: drivers, a listed id after an empty part")
        << 6 << 1 << false << true << QStringList{"KB2"} << "answers" << empty << QByteArray("KB1,,KB2") << 0 << none;
    // An HTML body parses to no ids, so the fixed list applies and KB4012218 satisfies the
    // drivers.
    QTest::newRow("7: drivers, an HTML answer counts as empty")
        << 6 << 1 << false << true << QStringList{"KB4012218"} << "answers" << empty
        << QByteArray("<html><body>Service moved</body></html>") << 0 << none;
    QTest::newRow("7: lesson authoring, nothing installed")
        << 6 << 1 << true << false << none << "answers" << QByteArray("KB2") << empty << 2 << plumet;
    QTest::newRow("7: lesson authoring, a listed successor installed")
        << 6 << 1 << true << false << QStringList{"KB2"} << "answers" << QByteArray("KB1,KB2") << empty << 0 << none;
    // Lesson authoring has no fallback. With a 404, KB4012215 does not help, and only KB2670838
    // itself or a named successor would.
    QTest::newRow("7: lesson authoring has no fixed list")
        << 6 << 1 << true << false << QStringList{"KB4012215"} << "404" << empty << empty << 2 << plumet;
    QTest::newRow("7: lesson authoring, the update itself")
        << 6 << 1 << true << false << QStringList{"KB2670838"} << "refused" << empty << empty << 0 << none;
    // Both errors appear, lesson authoring before drivers, which is the order of the checks.
    QTest::newRow("7: both missing, listed in check order")
        << 6 << 1 << true << true << none << "answers" << empty << empty << 2 << both;
    QTest::newRow("7: nothing selected") << 6 << 1 << false << false << none << "answers" << empty << empty << 0
                                         << none;
    QTest::newRow("8: no requirement") << 6 << 2 << true << true << none << "answers" << empty << empty << 0 << none;
    QTest::newRow("10: no requirement") << 10 << 0 << true << true << none << "answers" << empty << empty << 0
                                        << none;
}

void HotfixTest::requirements()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, plumet);
    QFETCH(bool, drivers);
    QFETCH(QStringList, installed);
    QFETCH(QString, service);
    QFETCH(QByteArray, for2670838);
    QFETCH(QByteArray, for3033929);
    QFETCH(int, result);
    QFETCH(QStringList, listed);

    TestMachine machine;
    setWindowsVersion(machine, major, minor);
    setHotfixes(machine, installed);
    WebService web;
    // "answers" queues one 200 reply per update path, "404" gives both paths an error status, and
    // "refused" makes the service unreachable so nothing is requested.
    if (service == QLatin1String("answers"))
        web.answer(TestHttpResponse::withStatus(200, for2670838), TestHttpResponse::withStatus(200, for3033929));
    else if (service == QLatin1String("404"))
        web.answer(TestHttpResponse::withStatus(404, "Not here"), TestHttpResponse::withStatus(404, "Not here"));
    else
        makeServiceUnreachable();
    SuiteWizard suite(plumet, drivers);
    LogCapture log;

    ZWQReqCheckPage dialog(suite.get());
    dialog.startChecks();
    // In these rows getResult gives 0 when every chosen product is satisfied and 2 when any error
    // was listed.
    QCOMPARE(dialog.getResult(true), result);

    QStringList expected;
    for (const QString &product : listed)
        expected << (product == QLatin1String("plumet") ? ZWQReqCheckPage::lessonAuthoringMessage()
                                                        : ZWQReqCheckPage::driverMessage());
    QCOMPARE(dialog.errors(), expected);
    QVERIFY(dialog.warnings().isEmpty());

    const bool windows7 = major == 6 && minor == 1;
    // Only Windows 7 starts the background query. There each path is asked exactly once, unless
    // the connection is refused.
    QCOMPARE(dialog.hasQueryThread(), windows7);
    const int asked = windows7 && service != QLatin1String("refused") ? 1 : 0;
    QCOMPARE(web.service.requestCount(Path2670838), asked);
    QCOMPARE(web.service.requestCount(Path3033929), asked);
    // The request must arrive tunnelled, which is how the suite reaches the service through the
    // proxy setting.
    if (asked)
        QVERIFY(web.service.lastRequest().tunnelled);

    // With no usable answer the fixed list stands in for KB3033929's successors.
    const QStringList named = ZWQReqCheckPage::parseUpdateIds(QString::fromLatin1(for3033929));
    // Counts as answered only on Windows 7 with a 200 reply. Named ids such as KB1,KB2 then
    // replace the fixed list, while an empty or HTML body keeps it.
    const bool answered = service == QLatin1String("answers") && windows7;
    QCOMPARE(dialog.supersededBy3033929(),
             answered && !named.isEmpty() ? named : ZWQReqCheckPage::fixedSupersededBy3033929());
    // Each of the two log lines appears exactly once when the service named ids, and never
    // otherwise. The texts must match exactly as written.
    QCOMPARE(LogCapture::count(QStringLiteral("services.quorvane.example says 3033929 is superceded by")),
             answered && !named.isEmpty() ? 1 : 0);
    QCOMPARE(LogCapture::count(QStringLiteral("Server in the sky tells us that KB3033929 is superseded by:")),
             answered && !named.isEmpty() ? 1 : 0);
}

void HotfixTest::wmiFaultsFailEveryRequirement_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("connect") << "connect";
    QTest::newRow("query") << "query";
}

// Both updates are installed, yet a WMI fault on connect or query hides them. Each check then logs
// that WMI found nothing, and with the service unreachable both products fail.
void HotfixTest::wmiFaultsFailEveryRequirement()
{
    QFETCH(QString, call);

    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    setHotfixes(machine, {QStringLiteral("KB2670838"), QStringLiteral("KB3033929")});
    machine.setFacts({{QStringLiteral("wmiFaults"), QJsonObject{{call, QStringLiteral("0x80041001")}}}});
    makeServiceUnreachable();
    SuiteWizard suite(true, true);
    LogCapture log;

    ZWQReqCheckPage dialog(suite.get());
    dialog.startChecks();
    QCOMPARE(dialog.getResult(true), 2);
    QCOMPARE(dialog.errors(),
             QStringList({ZWQReqCheckPage::lessonAuthoringMessage(), ZWQReqCheckPage::driverMessage()}));
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Didn't find update KB2670838 via WMI")));
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Didn't find update KB3033929 via WMI")));
}

// The answer's space after the comma is trimmed, giving KB4100001 and KB4100002. The logged link
// comes from the installed successor's caption, with the bare root turned into ?kbid=4100002.
void HotfixTest::supersedingUpdateLogsItsLink()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    setHotfixes(machine, {QStringLiteral("KB4100002")}, {Root});
    WebService web;
    web.answer(TestHttpResponse::withStatus(200, "KB4100001, KB4100002"), TestHttpResponse::withStatus(200, ""));
    // Only lesson authoring is chosen, so the empty answer for KB3033929 does not affect the
    // result.
    SuiteWizard suite(true, false);
    LogCapture log;

    ZWQReqCheckPage dialog(suite.get());
    dialog.startChecks();
    QCOMPARE(dialog.getResult(true), 0);
    QCOMPARE(dialog.supersededBy2670838(), QStringList({QStringLiteral("KB4100001"), QStringLiteral("KB4100002")}));
    QVERIFY(LogCapture::lines().contains(
        QStringLiteral("services.quorvane.example says 2670838 is superceded by KB4100001,KB4100002")));
    QVERIFY(LogCapture::lines().contains(
        QStringLiteral("For KB2670838, got URL http://support.microsoft.com/?kbid=4100002")));
}

void HotfixTest::startChecksWaitsForTheQueryWithEventsRunning()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    setHotfixes(machine, {});
    WebService web;
    // About a second per answer.
    web.answer(TestHttpResponse::withStatus(200, "KB4100001").limitRate(9),
               TestHttpResponse::withStatus(200, "KB4100009").limitRate(9));
    SuiteWizard suite(false, true);
    ZWQReqCheckPage dialog(suite.get());
    int ticks = 0;
    // The timer only counts ticks while startChecks runs. At least five 50 ms ticks show the wait
    // keeps processing events instead of blocking.
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);

    dialog.startChecks();
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(dialog.supersededBy3033929(), QStringList{QStringLiteral("KB4100009")});
    // Drivers are chosen and the named KB4100009 is not installed, so the result is 2.
    QCOMPARE(dialog.getResult(true), 2);
    // The query ran once and was joined: later checks do not wait again.
    dialog.onProductSelectionChanged();
    QElapsedTimer clock;
    clock.start();
    dialog.startChecks();
    // Finishing in under 500 ms shows the second call did not wait for another slow answer, and
    // the request count confirms no new query.
    QVERIFY(clock.elapsed() < 500);
    QCOMPARE(web.service.requestCount(Path3033929), 1);
}

// The dialog goes before any check ran (a run below full UI, or an early Cancel) while the
// query still waits for a slow service: the query is joined, not left to end the program.
void HotfixTest::destroyedWithoutStartChecksWhileTheServiceIsSlow()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    WebService web;
    web.answer(TestHttpResponse::withStatus(200, "KB4100001").limitRate(9), TestHttpResponse::withStatus(200, "KB2"));
    // Both products are chosen, so both service paths get queried even though no check will ever
    // run.
    SuiteWizard suite(true, true, UiLevel::Basic);
    LogCapture log;

    // Heap-allocated so the test decides when it is destroyed. The constructor alone starts the
    // query thread.
    auto *dialog = new ZWQReqCheckPage(suite.get());
    QVERIFY(dialog->hasQueryThread());
    // QTRY_COMPARE spins the event loop until the first, slow request reaches the service, so the
    // dialog is deleted mid-query.
    QTRY_COMPARE(web.service.requestCount(Path2670838), 1);
    delete dialog;
    // After delete returns, the second path has been requested and the first answer logged, so
    // destruction waited for the query to finish both.
    QCOMPARE(web.service.requestCount(Path3033929), 1);
    QVERIFY(LogCapture::lines().contains(QStringLiteral("services.quorvane.example says 2670838 is superceded by KB4100001")));
}

// QTEST_MAIN supplies main, which creates the application object and runs every slot of
// HotfixTest.
QTEST_MAIN(HotfixTest)
#include "tst_hotfix.moc"
