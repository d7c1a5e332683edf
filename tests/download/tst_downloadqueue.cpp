// The download queue: order, ids and signals, Abort, the URL hook, local copies and the
// outcomes it reports, against the scripted test server.
#include "download/hashtype.h"
#include "download/progresslimit.h"
#include "download/qhttpmanager.h"

#include "tests/download/downloadtestdata.h"
#include "tests/support/logcapture.h"
#include "tests/support/testhttpserver.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace DownloadTestData;
using QtDownloader::DownloadID;
using QtDownloader::Error;
using QtDownloader::QHttpManager;

namespace {

// Default wait for AllDone in waitAllDone. The stalled-server test passes 60000 instead, because
// its 30-second inactivity time-out is longer than these 15 seconds.
constexpr int AllDoneTimeoutMs = 15000;

// Records what the queue tells, in order.
class QueueRecorder : public QObject
{
public:
    // Each lambda uses the recorder as its context object, so the connections end when the
    // recorder is destroyed. They use the default connection type. With the queue living in the
    // test thread, every handler therefore runs while the signal is emitted, and events keeps the
    // exact emission order.
    explicit QueueRecorder(QHttpManager &queue)
    {
        // Written as "Started <id>", the same form expectedRun builds, so whole lists can be
        // compared.
        connect(&queue, &QHttpManager::Started, this,
                [this](DownloadID id) { events.append(QStringLiteral("Started %1").arg(id)); });
        // Logs "Done <id> <code>", keeps the Error by id, and notes whether a reply existed at
        // delivery. It also keeps a guarded pointer to that reply, so tests can later see whether
        // the reply was destroyed.
        connect(&queue, &QHttpManager::Done, this, [this](DownloadID id, const Error &error) {
            events.append(QStringLiteral("Done %1 %2").arg(id).arg(error.Code()));
            results.insert(id, error);
            // The reply is there while Done is delivered.
            replyDuringDone.insert(id, error.Reply() != nullptr);
            // The QPointer turns null once the reply object is deleted. idsOrderAndAllDone and
            // httpOutcomes poll it to prove the reply is released after Done returns.
            replies.insert(id, error.Reply());
        });
        connect(&queue, &QHttpManager::AllDone, this,
                [this] { events.append(QStringLiteral("AllDone")); });
        // The last two int arguments of DataReadProgress are ignored; only the id and the byte
        // counts are kept.
        connect(&queue, &QHttpManager::DataReadProgress, this,
                [this](DownloadID id, qint64 done, qint64 total, int, int) {
                    progress.append({id, done, total});
                });
    }

    // One entry per DataReadProgress emission, kept in arrival order so tests can check that done
    // never decreases.
    struct Progress
    {
        DownloadID id;
        qint64 done;
        qint64 total;
    };

    // Compared whole against expectedRun or literal lists, so any extra, missing or reordered
    // signal fails a test.
    QStringList events;
    // value() on an id that never reached Done yields a default Error, which errorValues shows is
    // no error with code 0.
    QMap<DownloadID, Error> results;
    QMap<DownloadID, bool> replyDuringDone;
    QMap<DownloadID, QPointer<QNetworkReply>> replies;
    QList<Progress> progress;
};

// Checks the recorded events first because AllDone may already have been emitted synchronously, as
// in abortBeforeAnythingRuns. A spy created afterwards would never see it and would wait out the
// full time-out. Returns false if AllDone does not come in time.
bool waitAllDone(QHttpManager &queue, QueueRecorder &recorder, int timeoutMs = AllDoneTimeoutMs)
{
    if (recorder.events.contains(QStringLiteral("AllDone")))
        return true;
    QSignalSpy allDone(&queue, &QHttpManager::AllDone);
    return allDone.wait(timeoutMs);
}

// Builds the event list of a run where items go strictly one after another. Each (id, code) pair
// gives "Started" then "Done", and one AllDone closes the list. For example, {{1, 5}, {2, 5}}
// gives Started 1, Done 1 5, Started 2, Done 2 5, AllDone: five entries.
QStringList expectedRun(const QList<QPair<DownloadID, int>> &items)
{
    QStringList events;
    for (const auto &item : items) {
        events.append(QStringLiteral("Started %1").arg(item.first));
        events.append(QStringLiteral("Done %1 %2").arg(item.first).arg(item.second));
    }
    events.append(QStringLiteral("AllDone"));
    return events;
}

} // namespace

// Each private slot is a QtTest case. Rows from a _data slot run the same-named slot once per row.
class TestDownloadQueue : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void idsOrderAndAllDone();
    void abortCancelsQueuedAndRunning();
    void abortBeforeAnythingRuns();
    void abortFromDoneEndsOnce();
    void overrideUrlChangesTheDownload();
    void localCopies_data();
    void localCopies();
    void itemWithoutTargetFailsAndQueueMovesOn();
    void httpOutcomes_data();
    void httpOutcomes();
    void transferFailuresReachDone();
    void progressAndDigest();
    void errorValues_data();
    void errorValues();
    void doneTravelsQueued();
    void stalledServerTimesOut();
    void queueGoesWhileDownloading();
    void progressLimitSetting_data();
    void progressLimitSetting();
    void drippingServerTimesOut_data();
    void drippingServerTimesOut();
    void swappedFolderLeavesTheNewPlaceAlone_data();
    void swappedFolderLeavesTheNewPlaceAlone();

private:
    // Replaced in init before every test function and row. The previous temporary folder is then
    // destroyed, so no files carry over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Names may contain folders such as "layout/pkg.msi"; the tests create those subfolders
    // themselves with mkpath.
    QString file(const QString &name) const { return m_dir->filePath(name); }
};

void TestDownloadQueue::init()
{
    // Runs before each test; a folder that cannot be created aborts that test early.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDownloadQueue::idsOrderAndAllDone()
{
    TestHttpServer server;
    QList<QByteArray> data;
    for (int i = 1; i <= 3; ++i) {
        // Sizes 20000, 40000 and 60000 bytes with seeds 1 to 3, so each file differs and a mix-up
        // between targets shows.
        data.append(content(20000 * i, quint32(i)));
        server.addResource(QStringLiteral("/%1.bin").arg(i), data.last());
    }
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);
    LogCapture log;

    QList<DownloadID> ids;
    for (int i = 1; i <= 3; ++i)
        ids.append(queue.Download(server.url(QStringLiteral("/%1.bin").arg(i)),
                                  file(QStringLiteral("%1.bin").arg(i)), 0));
    // Ids start at 1 and rise by one with each Download call on a new queue.
    QCOMPARE(ids, (QList<DownloadID>{1, 2, 3}));
    // Items start from the event loop, never inside Download.
    QVERIFY(recorder.events.isEmpty());

    QVERIFY(waitAllDone(queue, recorder));
    // All three succeed with code 0, and each item's Done comes before the next Started, so only
    // one item runs at a time.
    QCOMPARE(recorder.events, expectedRun({{1, 0}, {2, 0}, {3, 0}}));
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(readFile(file(QStringLiteral("%1.bin").arg(i))) == data.at(i - 1));
        QVERIFY(!recorder.results.value(i).IsError());
        QCOMPARE(recorder.results.value(i).HttpStatus(), 200);
        // The reply must still exist while Done handlers run, so a handler can inspect it.
        QVERIFY(recorder.replyDuringDone.value(i));
        QCOMPARE(recorder.results.value(i).Text(), QStringLiteral("HTTP: 200 OK"));
    }
    // The replies go once Done was delivered.
    QTRY_VERIFY(recorder.replies.value(1).isNull());
    // "Queuing download" is logged at Download time and "Starting download" when the item begins,
    // each with the full URL.
    const QStringList messages = LogCapture::lines();
    QVERIFY(messages.contains(QStringLiteral("Queuing download: ")
                              + server.url(QStringLiteral("/1.bin")).toString()));
    QVERIFY(messages.contains(QStringLiteral("Starting download: ")
                              + server.url(QStringLiteral("/3.bin")).toString()));
}

// The slow resource stalls after 1000 bytes, so item 1 is still running when Abort comes. Waiting
// for the first progress report ensures it has started receiving.
void TestDownloadQueue::abortCancelsQueuedAndRunning()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/slow.bin"), content(50000));
    server.setResponse(QStringLiteral("/slow.bin"), TestHttpResponse::resource().stallAfter(1000));
    server.addResource(QStringLiteral("/other.bin"), content(1000));
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);

    queue.Download(server.url(QStringLiteral("/slow.bin")), file(QStringLiteral("slow.bin")), 0);
    queue.Download(server.url(QStringLiteral("/other.bin")), file(QStringLiteral("a.bin")), 0);
    queue.Download(server.url(QStringLiteral("/other.bin")), file(QStringLiteral("b.bin")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.progress.isEmpty(), 10000);

    queue.Abort();
    QVERIFY(waitAllDone(queue, recorder));
    // Abort reports the two queued items first, each with its own Started and a cancel Done (code
    // 5, which errorValues shows is IsCanceled). The running item's Done comes after them, and
    // AllDone comes last.
    QCOMPARE(recorder.events,
             (QStringList{QStringLiteral("Started 1"), QStringLiteral("Started 2"),
                          QStringLiteral("Done 2 5"), QStringLiteral("Started 3"),
                          QStringLiteral("Done 3 5"), QStringLiteral("Done 1 5"),
                          QStringLiteral("AllDone")}));
    for (DownloadID id : {2, 3}) {
        const Error error = recorder.results.value(id);
        QVERIFY(error.IsError());
        QVERIFY(error.IsCanceled());
        QCOMPARE(error.Text(), QStringLiteral("Canceled"));
        // Queued items were never sent, so their Error carries no reply.
        QVERIFY(!error.HasReply());
    }
    QVERIFY(recorder.results.value(1).IsError());
    QVERIFY(recorder.results.value(1).HasReply());
    // Neither queued item reached the server.
    QCOMPARE(server.requestCount(QStringLiteral("/other.bin")), 0);
    // The running download keeps what it got for the next attempt.
    QCOMPARE(readFile(file(QStringLiteral("slow.bin.part"))).size(), 1000);
    QVERIFY(!QFile::exists(file(QStringLiteral("a.bin"))));
}

void TestDownloadQueue::abortBeforeAnythingRuns()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/a.bin"), content(1000));
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);

    // An idle, empty queue has nothing to abort.
    queue.Abort();
    QTest::qWait(50);
    QVERIFY(recorder.events.isEmpty());

    queue.Download(server.url(QStringLiteral("/a.bin")), file(QStringLiteral("1.bin")), 0);
    queue.Download(server.url(QStringLiteral("/a.bin")), file(QStringLiteral("2.bin")), 0);
    queue.Abort();
    // Compared at once, without waiting, so Abort itself emits every Started, Done and AllDone
    // before it returns.
    QCOMPARE(recorder.events, expectedRun({{1, 5}, {2, 5}}));
    QTest::qWait(200);
    // The extra wait proves nothing more is emitted later, and no request was made.
    QCOMPARE(recorder.events.size(), 5);
    QCOMPARE(server.requestCount(), 0);
}

// The owner of a queue stops it at the first failure, from its Done handler: the rest is
// cancelled and the queue tells once that it ran dry.
void TestDownloadQueue::abortFromDoneEndsOnce()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/a.bin"), content(1000));
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);
    // Connected after the recorder, so the recorder sees each Done first. The test skips cancelled
    // results, so the Done signals that Abort emits for the remaining items do not call Abort
    // again.
    connect(&queue, &QHttpManager::Done, &queue, [&queue](DownloadID, const Error &error) {
        if (error.IsError() && !error.IsCanceled())
            queue.Abort();
    });

    queue.Download(server.url(QStringLiteral("/missing.bin")), file(QStringLiteral("1.bin")), 0);
    queue.Download(server.url(QStringLiteral("/a.bin")), file(QStringLiteral("2.bin")), 0);
    queue.Download(server.url(QStringLiteral("/a.bin")), file(QStringLiteral("3.bin")), 0);
    QVERIFY(waitAllDone(queue, recorder));
    QTest::qWait(200);

    // Waited another 200 ms so that a second, late AllDone would be caught.
    QCOMPARE(recorder.events.count(QStringLiteral("AllDone")), 1);
    QCOMPARE(recorder.events.last(), QStringLiteral("AllDone"));
    // The server has no /missing.bin and answers 404, which is what triggers the Abort.
    QCOMPARE(recorder.results.value(1).HttpStatus(), 404);
    QVERIFY(recorder.results.value(2).IsCanceled());
    QVERIFY(recorder.results.value(3).IsCanceled());
    // Both later items were cancelled before any request went out.
    QCOMPARE(server.requestCount(QStringLiteral("/a.bin")), 0);
}

void TestDownloadQueue::overrideUrlChangesTheDownload()
{
    TestHttpServer server;
    const QByteArray data = content(3000);
    server.addResource(QStringLiteral("/new/pkg.msi"), data);
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);
    // overrideUrl passes the URL by reference, and the handler rewrites it before the request is
    // sent, so /pkg.msi becomes /new/pkg.msi.
    connect(&queue, &QHttpManager::overrideUrl, this, [](QUrl &url) {
        url.setPath(QStringLiteral("/new") + url.path());
    });
    LogCapture log;

    queue.Download(server.url(QStringLiteral("/pkg.msi")), file(QStringLiteral("pkg.msi")), 0);
    QVERIFY(waitAllDone(queue, recorder));
    QVERIFY(!recorder.results.value(1).IsError());
    QVERIFY(readFile(file(QStringLiteral("pkg.msi"))) == data);
    // Only the rewritten path exists on the server and the original path was never requested; the
    // log shows the rewritten URL.
    QCOMPARE(server.requestCount(QStringLiteral("/pkg.msi")), 0);
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Starting download: ")
                                    + server.url(QStringLiteral("/new/pkg.msi")).toString()));
}

void TestDownloadQueue::localCopies_data()
{
    QTest::addColumn<QString>("source");
    // An empty target routes the row through DownloadToDevice with a shared buffer instead of a
    // file.
    QTest::addColumn<QString>("target");   // empty: into a buffer
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("other folder") << "layout/pkg.msi" << "cache/pkg.msi" << 0 << QString();
    QTest::newRow("same folder, other name") << "cache/pkg.msi" << "cache/copy.msi" << 0
                                             << QString();
    QTest::newRow("the target itself") << "cache/pkg.msi" << "cache/pkg.msi" << 0 << QString();
    // Code 299 is the failed local copy code used in errorValues. %1 in the message is filled with
    // the full target path before comparing.
    QTest::newRow("missing source") << "layout/missing.msi" << "cache/pkg.msi" << 299
                                    << "Unable to open %1 for writing.";
    QTest::newRow("into a buffer") << "layout/pkg.msi" << QString() << 0 << QString();
    QTest::newRow("missing source into a buffer") << "layout/missing.msi" << QString() << 299
                                                  << "Unable to open source file for reading.";
}

void TestDownloadQueue::localCopies()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, code);
    QFETCH(QString, message);

    // Both the layout and cache copies hold the same 150000 bytes. In the "the target itself" row,
    // the copy's source and destination are one file.
    const QByteArray data = content(150000);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("layout")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("cache")));
    QVERIFY(writeFile(file(QStringLiteral("layout/pkg.msi")), data));
    QVERIFY(writeFile(file(QStringLiteral("cache/pkg.msi")), data));
    // The target is prefilled with "stale" so a success proves it was overwritten. This is skipped
    // when the target is the source, so the source keeps its data.
    if (!target.isEmpty() && target != source)
        QVERIFY(writeFile(file(target), "stale"));

    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);
    const QUrl url = QUrl::fromLocalFile(file(source));
    auto buffer = std::make_shared<QBuffer>();
    if (target.isEmpty())
        queue.DownloadToDevice(url, buffer, 0);
    else
        queue.Download(url, file(target), 0);
    QVERIFY(waitAllDone(queue, recorder));

    QCOMPARE(recorder.events, expectedRun({{1, code}}));
    const Error error = recorder.results.value(1);
    // Local copies never carry a network reply, whether they succeed or fail.
    QVERIFY(!error.HasReply());
    QCOMPARE(error.IsError(), code != 0);
    if (code == 0) {
        QVERIFY((target.isEmpty() ? buffer->data() : readFile(file(target))) == data);
    } else {
        QCOMPARE(error.Text(), message.contains(QLatin1String("%1"))
                                   ? message.arg(file(target))
                                   : message);
    }
    // In every row, including failures, the layout source stays unchanged.
    QVERIFY(readFile(file(QStringLiteral("layout/pkg.msi"))) == data);
}

void TestDownloadQueue::itemWithoutTargetFailsAndQueueMovesOn()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/a.bin"), content(1000));
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);

    // An empty target path and a null device each fail, yet the queue goes on to the third item.
    queue.Download(server.url(QStringLiteral("/a.bin")), QString(), 0);
    queue.DownloadToDevice(server.url(QStringLiteral("/a.bin")), nullptr, 0);
    queue.Download(server.url(QStringLiteral("/a.bin")), file(QStringLiteral("a.bin")), 0);
    QVERIFY(waitAllDone(queue, recorder));

    // Seven events: three Started/Done pairs plus one AllDone. With only one request reaching the
    // server, both bad items fail before sending.
    QCOMPARE(recorder.events.size(), 7);
    QCOMPARE(recorder.events.last(), QStringLiteral("AllDone"));
    QVERIFY(recorder.results.value(1).IsError());
    QVERIFY(recorder.results.value(2).IsError());
    QVERIFY(!recorder.results.value(3).IsError());
    QCOMPARE(server.requestCount(), 1);
}

void TestDownloadQueue::httpOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("text");

    // Rows with an empty text are checked only through the "HTTP: <status> " prefix rule. 200, 206
    // and 304 count as success; 300, 404 and 302 without a Location header count as errors.
    QTest::newRow("200") << 200 << QByteArray("fine") << false << "HTTP: 200 OK";
    QTest::newRow("206") << 206 << QByteArray("part") << false << "HTTP: 206 Partial Content";
    QTest::newRow("304") << 304 << QByteArray() << false << "HTTP: 304 Not Modified";
    QTest::newRow("300") << 300 << QByteArray("choices") << true << QString();
    QTest::newRow("302 without Location") << 302 << QByteArray("moved") << true
                                          << "HTTP: 302 Found";
    QTest::newRow("404") << 404 << QByteArray("missing") << true << QString();
}

void TestDownloadQueue::httpOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, isError);
    QFETCH(QString, text);

    TestHttpServer server;
    server.setResponse(QStringLiteral("/answer"), TestHttpResponse::withStatus(status, body));
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);
    auto buffer = std::make_shared<QBuffer>();
    queue.DownloadToDevice(server.url(QStringLiteral("/answer")), buffer, 0);
    QVERIFY(waitAllDone(queue, recorder));

    const Error error = recorder.results.value(1);
    QCOMPARE(error.HttpStatus(), status);
    QCOMPARE(error.IsError(), isError);
    QVERIFY(!error.IsCanceled());
    // The text starts with "HTTP: <status> " exactly when Code is 0. The 302 row expects that
    // prefix together with IsError, so IsError also depends on the status, not on the code alone.
    QVERIFY2(error.Text().startsWith(QStringLiteral("HTTP: %1 ").arg(status)) == !error.Code(),
             qPrintable(error.Text()));
    if (!text.isEmpty())
        QCOMPARE(error.Text(), text);
    // The status outlives the reply.
    QTRY_VERIFY(recorder.replies.value(1).isNull());
    // Checked again after the reply was destroyed, so the status and outcome are held in the Error
    // itself.
    QCOMPARE(error.HttpStatus(), status);
    QCOMPARE(error.IsError(), isError);
}

void TestDownloadQueue::transferFailuresReachDone()
{
    TestHttpServer server;
    const QByteArray data = content(40000);
    server.addResource(QStringLiteral("/short.bin"), data);
    server.setResponse(QStringLiteral("/short.bin"),
                       TestHttpResponse::resource().announceLength(60000));
    server.addResource(QStringLiteral("/good.bin"), data);
    QVERIFY(writeFile(file(QStringLiteral("plain")), "x"));
    // busy.bin is made a non-empty folder so the final rename of busy.bin.part onto it fails.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("busy.bin/inside")));

    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);
    // A path beneath the plain file "plain" cannot be opened, since a file cannot hold a
    // subfolder.
    const QString unopenable = file(QStringLiteral("plain/sub/a.bin"));
    queue.Download(server.url(QStringLiteral("/good.bin")), unopenable, 0);
    queue.Download(server.url(QStringLiteral("/short.bin")), file(QStringLiteral("short.bin")), 0);
    queue.Download(server.url(QStringLiteral("/good.bin")), file(QStringLiteral("busy.bin")), 0);
    QVERIFY(waitAllDone(queue, recorder));
    // All three failures reach Done, and the queue still runs to AllDone.
    QCOMPARE(recorder.events.size(), 7);

    // Before sending: no reply, the transfer's reason.
    const Error unopened = recorder.results.value(1);
    QVERIFY(unopened.IsError());
    QVERIFY(!unopened.IsCanceled());
    QVERIFY(!unopened.HasReply());
    // The message names target + ".part", so a download writes to the part file before renaming it
    // into place.
    QCOMPARE(unopened.Text(), QStringLiteral("Unable to open %1 for writing.").arg(unopenable + ".part"));

    // A body shorter than announced.
    const Error shortBody = recorder.results.value(2);
    QVERIFY(shortBody.IsError());
    QVERIFY(!QFile::exists(file(QStringLiteral("short.bin"))));
    // The short body leaves its 40000 bytes in the part file and never creates the final file.
    QVERIFY(readFile(file(QStringLiteral("short.bin.part"))) == data);

    // Found by the transfer on a good reply: a failure all the same.
    const Error unrenamed = recorder.results.value(3);
    QVERIFY(unrenamed.IsError());
    // The rename fails only after a complete reply, so this Error still carries that reply.
    QVERIFY(unrenamed.HasReply());
    QVERIFY(!unrenamed.IsCanceled());
    QCOMPARE(unrenamed.Text(), QStringLiteral("Unable to rename %1 to %2.")
                                   .arg(file(QStringLiteral("busy.bin.part")),
                                        file(QStringLiteral("busy.bin"))));
}

void TestDownloadQueue::progressAndDigest()
{
    TestHttpServer server;
    const QByteArray data = content(700000);
    server.addResource(QStringLiteral("/pkg.msi"), data);
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);

    queue.Download(server.url(QStringLiteral("/pkg.msi")), file(QStringLiteral("pkg.msi")),
                   QtDownloader::HashMd5);
    QVERIFY(waitAllDone(queue, recorder));

    QCOMPARE(recorder.results.value(1).Data(), QCryptographicHash::hash(data, QCryptographicHash::Md5));
    QVERIFY(!recorder.progress.isEmpty());
    qint64 last = 0;
    // Every report belongs to item 1 and carries the full size as total. done never decreases and
    // ends at exactly 700000.
    for (const QueueRecorder::Progress &report : qAsConst(recorder.progress)) {
        QCOMPARE(report.id, 1);
        QCOMPARE(report.total, qint64(data.size()));
        QVERIFY(report.done >= last);
        last = report.done;
    }
    QCOMPARE(last, qint64(data.size()));
}

void TestDownloadQueue::errorValues_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<bool>("isCanceled");

    // For an Error built directly from a code, the code alone sets IsError and IsCanceled: 0 is no
    // error, 5 is cancelled, and 299 and 99 are plain failures.
    QTest::newRow("a successful local copy") << 0 << false << false;
    QTest::newRow("cancelled") << 5 << true << true;
    QTest::newRow("local copy failed") << 299 << true << false;
    QTest::newRow("failure before sending") << 99 << true << false;
}

void TestDownloadQueue::errorValues()
{
    QFETCH(int, code);
    QFETCH(bool, isError);
    QFETCH(bool, isCanceled);

    // Built without a reply, so HttpStatus is 0 and Text is exactly the given string.
    const Error error(code, QStringLiteral("why"));
    QCOMPARE(error.IsError(), isError);
    QCOMPARE(error.IsCanceled(), isCanceled);
    QCOMPARE(error.HttpStatus(), 0);
    QCOMPARE(error.Text(), QStringLiteral("why"));
    QVERIFY(!error.Reply());

    // A default Error is no error, with code 0 and an empty text, which is also what results.value
    // returns for an unknown id.
    const Error empty;
    QVERIFY(!empty.IsError());
    QCOMPARE(empty.Code(), 0);
    QVERIFY(empty.Text().isEmpty());
}

void TestDownloadQueue::doneTravelsQueued()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/a.bin"), content(1000));
    QHttpManager queue(nullptr, nullptr);
    QList<QPair<DownloadID, int>> received;
    // A queued connection copies DownloadID and Error through the event loop, so the test passes
    // only if both can be carried that way.
    connect(&queue, &QHttpManager::Done, this,
            [&received](DownloadID id, const Error &error) { received.append({id, error.HttpStatus()}); },
            Qt::QueuedConnection);
    // The string-based signature spelled with the full namespace must match the declared signal;
    // isValid confirms the spy connected.
    QSignalSpy started(&queue, SIGNAL(Started(QtDownloader::DownloadID)));
    QVERIFY(started.isValid());

    queue.Download(server.url(QStringLiteral("/a.bin")), file(QStringLiteral("a.bin")), 0);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first(), qMakePair(DownloadID(1), 200));
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().first().value<DownloadID>(), 1);
}

// A server that stops sending fails its download after the queue's 30 seconds without data,
// with a time-out that says so: it was no cancel of anyone's.
void TestDownloadQueue::stalledServerTimesOut()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/slow.bin"), content(50000));
    server.setResponse(QStringLiteral("/slow.bin"), TestHttpResponse::resource().stallAfter(1000));
    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);

    QElapsedTimer clock;
    clock.start();
    queue.Download(server.url(QStringLiteral("/slow.bin")), file(QStringLiteral("slow.bin")), 0);
    // Waits up to 60 seconds, since the queue's inactivity limit alone is 30 seconds.
    QVERIFY(waitAllDone(queue, recorder, 60000));
    // 29000 rather than 30000 leaves slack for timer granularity.
    QVERIFY2(clock.elapsed() >= 29000, qPrintable(QString::number(clock.elapsed())));
    const Error error = recorder.results.value(1);
    QVERIFY(error.IsError());
    QVERIFY(!error.IsCanceled());
    // Code is QNetworkReply::TimeoutError, and the text states the cause, so this case differs
    // from a cancel.
    QCOMPARE(error.Code(), QNetworkReply::TimeoutError);
    QCOMPARE(error.Text(), QStringLiteral("The server sent no data for 30 seconds; the download timed out."));
}

void TestDownloadQueue::queueGoesWhileDownloading()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/slow.bin"), content(50000));
    server.setResponse(QStringLiteral("/slow.bin"), TestHttpResponse::resource().stallAfter(2000));
    // Held in a unique_ptr so the test can destroy the queue while item 1 is stalled mid-transfer.
    auto queue = std::make_unique<QHttpManager>(nullptr, nullptr);
    QueueRecorder recorder(*queue);
    queue->Download(server.url(QStringLiteral("/slow.bin")), file(QStringLiteral("slow.bin")), 0);
    queue->Download(server.url(QStringLiteral("/slow.bin")), file(QStringLiteral("next.bin")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.progress.isEmpty(), 10000);

    // The recorder outlives the queue, so any signal emitted during or after destruction would
    // still be recorded.
    queue.reset();
    QTest::qWait(100);
    // Nothing is reported after the queue went; what arrived stays for the next run.
    QCOMPARE(recorder.events, QStringList{QStringLiteral("Started 1")});
    // The 2000 bytes that arrived stay in the part file, and the .st state file stays beside it.
    QCOMPARE(readFile(file(QStringLiteral("slow.bin.part"))).size(), 2000);
    QVERIFY(QFile::exists(file(QStringLiteral("slow.bin.st"))));
}

void TestDownloadQueue::progressLimitSetting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<qint64>("minimumBytes");

    // Text has the form "seconds:bytes", and seconds become milliseconds: "2:100" gives 2000 ms
    // and 100 bytes, and blanks are trimmed. Zero, negative, over 86400 seconds, a single number
    // and words are all rejected.
    QTest::newRow("seconds and bytes") << "2:100" << true << 2000 << qint64(100);
    QTest::newRow("blanks around the numbers") << " 1 : 5 " << true << 1000 << qint64(5);
    QTest::newRow("no window") << "0:100" << false << 0 << qint64(0);
    QTest::newRow("no bytes") << "5:0" << false << 0 << qint64(0);
    QTest::newRow("negative") << "-1:100" << false << 0 << qint64(0);
    QTest::newRow("beyond a day") << "86401:100" << false << 0 << qint64(0);
    QTest::newRow("one number") << "300" << false << 0 << qint64(0);
    QTest::newRow("words") << "five:minutes" << false << 0 << qint64(0);
}

void TestDownloadQueue::progressLimitSetting()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, windowMs);
    QFETCH(qint64, minimumBytes);

    QtDownloader::ProgressLimit limit;
    const QtDownloader::ProgressLimit defaults;
    // On rejection, parse returns false and leaves the limit at its default values.
    QCOMPARE(QtDownloader::ProgressLimit::parse(text, &limit), valid);
    QCOMPARE(limit.windowMs, valid ? windowMs : defaults.windowMs);
    QCOMPARE(limit.minimumBytes, valid ? minimumBytes : defaults.minimumBytes);
    // Unless a test says otherwise, a download fails after five minutes below a few bytes a second.
    QCOMPARE(defaults.windowMs, 300000);
    // Over the default 300-second window, the minimum lies between 301 and 3000 bytes, that is,
    // above 1 and at most 10 bytes a second on average.
    QVERIFY(defaults.minimumBytes > 300 && defaults.minimumBytes <= 300 * 10);
}

void TestDownloadQueue::drippingServerTimesOut_data()
{
    QTest::addColumn<qint64>("bytesPerSecond");
    QTest::addColumn<bool>("timesOut");

    // Each byte comes well within the inactivity time-out, yet the whole would take hours.
    QTest::newRow("a few bytes a second") << qint64(3) << true;
    // At 40000 bytes a second the 60000-byte body ends in about 1.5 seconds, well above 200 bytes
    // per 2 seconds. At 3 bytes a second only about 6 bytes arrive per window.
    QTest::newRow("slow but real progress") << qint64(40000) << false;
}

// A server that keeps sending a trickle never trips the inactivity time-out; the progress
// limit (shortened here through the test setting) ends the download with a time-out and
// its reason, not as a cancel.
void TestDownloadQueue::drippingServerTimesOut()
{
    QFETCH(qint64, bytesPerSecond);
    QFETCH(bool, timesOut);

    // The variable is set only around construction, so the queue reads the limit when it is built.
    // Unsetting it at once keeps other tests on the defaults.
    qputenv(QtDownloader::ProgressLimit::TestVariable, "2:200");
    QHttpManager queue(nullptr, nullptr);
    qunsetenv(QtDownloader::ProgressLimit::TestVariable);
    QueueRecorder recorder(queue);
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray body = content(60000);
    server.addResource(QStringLiteral("/drip.bin"), body);
    server.setResponse(QStringLiteral("/drip.bin"), TestHttpResponse::resource().limitRate(bytesPerSecond));

    const DownloadID id = queue.Download(server.url(QStringLiteral("/drip.bin")), file(QStringLiteral("drip.bin")), 0);
    QVERIFY(waitAllDone(queue, recorder));

    const Error result = recorder.results.value(id);
    QCOMPARE(result.IsError(), timesOut);
    QVERIFY(!result.IsCanceled());
    if (timesOut) {
        QCOMPARE(result.Code(), int(QNetworkReply::TimeoutError));
        QVERIFY2(result.Text().startsWith(QStringLiteral("The download timed out: ")), qPrintable(result.Text()));
        // The reason names the window and minimum from the setting: 2 seconds and 200 bytes.
        QVERIFY2(result.Text().endsWith(QStringLiteral("in the last 2 seconds, fewer than 200.")), qPrintable(result.Text()));
        // What arrived stays for a later resume.
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("drip.bin"))));
        // The timed-out download keeps its bytes in the part file and never creates the final
        // file.
        QVERIFY(QFileInfo::exists(file(QStringLiteral("drip.bin.part"))));
    } else {
        QCOMPARE(result.Code(), 0);
        // With enough progress, the whole body arrives and is renamed into place.
        QCOMPARE(QFileInfo(file(QStringLiteral("drip.bin"))).size(), qint64(body.size()));
    }
}

void TestDownloadQueue::swappedFolderLeavesTheNewPlaceAlone_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("whileArriving");
    QTest::newRow("before the transfer starts") << false << false;
    QTest::newRow("while the body arrives") << false << true;
    // For the local copy, only the before-start swap is tried.
    QTest::newRow("a local copy") << true << false;
}

// The target's folder is renamed away after the download was queued (or while its body
// arrives), and a link to another folder takes its place, with files there under the
// target's own names: the download lands complete in the folder it was queued into, and
// the other folder keeps what it holds.
void TestDownloadQueue::swappedFolderLeavesTheNewPlaceAlone()
{
    QFETCH(bool, local);
    QFETCH(bool, whileArriving);

    const QByteArray data = content(150000);
    TestHttpServer server;
    server.addResource(QStringLiteral("/pkg.msi"), data);
    // At 300000 bytes a second the 150000-byte body takes about half a second, so progress reports
    // arrive while the body is still coming.
    server.setResponse(QStringLiteral("/pkg.msi"), TestHttpResponse::resource().limitRate(300000));
    for (const QString &folder : {QStringLiteral("source"), QStringLiteral("download"), QStringLiteral("elsewhere")})
        QVERIFY(QDir(m_dir->path()).mkpath(folder));
    QVERIFY(writeFile(file(QStringLiteral("source/pkg.msi")), data));

    // Decoys carry the names the download itself uses: the target, its part file and its state
    // file.
    const QStringList names{QStringLiteral("pkg.msi"), QStringLiteral("pkg.msi.part"), QStringLiteral("pkg.msi.st")};
    for (const QString &name : names)
        QVERIFY(writeFile(file(QStringLiteral("elsewhere/") + name), "not the download's"));
    // Renames download to moved and puts a link named download that points to elsewhere. It
    // returns false if either step fails, and QVERIFY(swapped) then fails the test.
    const auto swap = [this] {
        return QDir().rename(file(QStringLiteral("download")), file(QStringLiteral("moved")))
               && QFile::link(file(QStringLiteral("elsewhere")), file(QStringLiteral("download")));
    };

    QHttpManager queue(nullptr, nullptr);
    QueueRecorder recorder(queue);
    bool swapped = false;
    if (whileArriving) {
        // Swaps once, on the first progress report; the flag stops later reports from swapping
        // again.
        connect(&queue, &QHttpManager::DataReadProgress, this, [&] {
            if (!swapped)
                swapped = swap();
        });
    }
    const QUrl url = local ? QUrl::fromLocalFile(file(QStringLiteral("source/pkg.msi")))
                           : server.url(QStringLiteral("/pkg.msi"));
    queue.Download(url, file(QStringLiteral("download/pkg.msi")), 0);
    // Swaps right after queuing, before the event loop lets the item start.
    if (!whileArriving)
        swapped = swap();
    QVERIFY(waitAllDone(queue, recorder));
    QVERIFY(swapped);

    QCOMPARE(recorder.events, expectedRun({{1, 0}}));
    // The complete file lands in moved, the renamed original folder, with no part file left. Every
    // decoy in elsewhere keeps its content.
    QVERIFY(readFile(file(QStringLiteral("moved/pkg.msi"))) == data);
    QVERIFY(!QFile::exists(file(QStringLiteral("moved/pkg.msi.part"))));
    for (const QString &name : names)
        QCOMPARE(readFile(file(QStringLiteral("elsewhere/") + name)), QByteArray("not the download's"));
}

// QTEST_MAIN supplies main and runs every slot. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
