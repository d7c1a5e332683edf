// The resumable transfer against the scripted test server: fresh downloads, resume,
// revalidation, statuses, redirections, time-out, TLS, and the ".part"/".st" files.
#include "download/hashtype.h"
#include "download/qhttpwithresume.h"

#include "tests/download/downloadtestdata.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/logcapture.h"
#include "tests/support/peakmemory.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <unistd.h>

using namespace DownloadTestData;
using QtDownloader::QHttpWithResume;

// Q_DECLARE_METATYPE lets TestHttpResponse and Transport values be held in a QVariant, which QTest
// data columns need: addColumn and QFETCH carry the rows of the tests that take answers or
// transports as data.
Q_DECLARE_METATYPE(TestHttpResponse)
Q_DECLARE_METATYPE(TestHttpServer::Transport)

namespace {

// Upper bound in milliseconds for QSignalSpy::wait in run; a download that has not reported
// completion by then leaves Finish::finished false, so the test fails on its QVERIFY instead of
// hanging.
constexpr int FinishTimeoutMs = 15000;

// What one download ended with.
struct Finish
{
    // True only when ResumeRequestFinished arrived within FinishTimeoutMs; when it is false every
    // other field keeps its default.
    bool finished = false;
    // First argument of ResumeRequestFinished; a started download reports 42 here, while
    // failuresBeforeSending expects -1 and -2 for downloads that never got going.
    int id = 0;
    // Second signal argument, the transfer's own failure flag; it can be set while the reply
    // reports NoError, as renameFailure checks.
    bool error = false;
    // Whether the signal carried a reply pointer at all; a blocked download delivers none.
    bool hadReply = false;
    // HTTP status of the final reply; it stays 0 without a reply, and a missing status attribute
    // converts to 0 as well.
    int status = 0;
    // The final reply's error() value, NoError when no reply came.
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    // Fourth signal argument: the digest in raw bytes, compared with QCryptographicHash::hash
    // output or, via toHex, with md5sum's hex digits.
    QByteArray hash;
    // Every ResumeDataReadProgress emission in order as (received, total) pairs; tests read the
    // first and last pair.
    QList<QPair<qint64, qint64>> progress;
    // Number of QNetworkReplyChanged emissions during the run; the tests expect one for each
    // redirection followed and one for a 416 retry.
    int replyChanges = 0;
};

// Starts a download and waits (bounded) for its completion; deletes the final reply.
Finish run(QHttpWithResume &transfer, const std::function<QNetworkReply *()> &start)
{
    // The spies connect before start() runs, so emissions during or right after the call are
    // recorded; they disconnect when run returns.
    QSignalSpy finished(&transfer, &QHttpWithResume::ResumeRequestFinished);
    QSignalSpy progress(&transfer, &QHttpWithResume::ResumeDataReadProgress);
    QSignalSpy changes(&transfer, &QHttpWithResume::QNetworkReplyChanged);
    // The reply Get returns is not used here: only the one delivered with the completion signal is
    // inspected.
    start();
    Finish result;
    // The completion is always queued: never inside the starting call.
    if (!finished.isEmpty())
        return result;
    // wait() spins the event loop until the signal arrives or the time-out passes; the queued
    // completion and every network step run inside this call.
    result.finished = finished.wait(FinishTimeoutMs);
    if (!result.finished)
        return result;
    // Only the first completion is consumed; a second emission in the same run would go unnoticed.
    const QList<QVariant> args = finished.takeFirst();
    result.id = args.at(0).toInt();
    result.error = args.at(1).toBool();
    // Reading the pointer back from the QVariant depends on the qRegisterMetaType call in
    // initTestCase.
    auto *reply = args.at(2).value<QNetworkReply *>();
    result.hadReply = reply != nullptr;
    result.hash = args.at(3).toByteArray();
    if (reply) {
        // Status and error are read before the reply is released, so tests never touch the reply
        // object afterwards.
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.code = reply->error();
        // Released through the event loop rather than at once, so each run leaves no reply behind,
        // as the comment above run promises.
        reply->deleteLater();
    }
    // qAsConst keeps the range-for from detaching the spy's list.
    for (const QList<QVariant> &report : qAsConst(progress))
        result.progress.append({report.at(0).toLongLong(), report.at(1).toLongLong()});
    // Counted after the wait, so only changes up to the completion are included.
    result.replyChanges = changes.size();
    return result;
}

// Hash type 0 is what tests pass when they want no digest; logCarriesNoUserInfo shows this default
// logs that no hash was asked for.
Finish get(QHttpWithResume &transfer, const QUrl &url, const QString &target, int hashType = 0)
{
    // The lambda captures by reference, which holds because run calls it before get returns.
    return run(transfer, [&] { return transfer.Get(url, target, {}, hashType); });
}

QByteArray md5(const QByteArray &data)
{
    // Raw 16-byte digest, the same form as Finish::hash, so the two compare directly.
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// A state file as an earlier attempt left it: ETag, address, size and (empty) date, a line each.
QByteArray stateText(const QByteArray &eTag, const QUrl &url, qint64 size)
{
    // For tag "e1" and size 5000 the text is "e1", the encoded URL, "5000" and an empty line: the
    // final "\n\n" ends the size line and then the empty date line.
    return eTag + '\n' + url.toEncoded() + '\n' + QByteArray::number(size) + "\n\n";
}

} // namespace

// Each test function builds its own TestHttpServer and QHttpWithResume; the target, ".part" and
// ".st" paths all sit in one temporary folder that init renews before every test function and
// every data row.
class TestResumableTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void freshDownload();
    void oversizedStateFileStartsAfresh_data();
    void oversizedStateFileStartsAfresh();
    void resumeAfterBrokenConnection_data();
    void resumeAfterBrokenConnection();
    void digestOfTwiceResumedDownload_data();
    void digestOfTwiceResumedDownload();
    void slowDigestHoldsBackTheBody();
    void changedResourceRestartsOn200();
    void plantedLinksAreNeverWrittenThrough_data();
    void plantedLinksAreNeverWrittenThrough();
    void errorAnswerKeepsPartialFile_data();
    void errorAnswerKeepsPartialFile();
    void answerWithoutTheFileFails_data();
    void answerWithoutTheFileFails();
    void notModifiedKeepsTarget_data();
    void notModifiedKeepsTarget();
    void changedResourceReplacesTarget();
    void startRules_data();
    void startRules();
    void rangeNotSatisfiableRetriedOnce();
    void rangeNotSatisfiableTwiceEnds();
    void redirections_data();
    void redirections();
    void redirectionFromHttpsToHttpRefused();
    void redirectionToOtherHostDropsCredentials();
    void bufferDownloadFollowsRedirection();
    void brokenBodyFails_data();
    void brokenBodyFails();
    void inactivityTimeOut();
    void slowSteadyTransferIsNotTimedOut();
    void failuresBeforeSending();
    void renameFailure();
    void writeFailureFails();
    void tlsPeers_data();
    void tlsPeers();
    void logCarriesNoUserInfo();
    void memoryStaysFlat();

private:
    // Held by unique_ptr so init can replace it; QTemporaryDir removes its folder by default when
    // destroyed, so the previous test's files go with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // part() and state() append a suffix to this path, so the three files always share a folder:
    // "file.bin", "file.bin.part" and "file.bin.st".
    QString target() const { return m_dir->filePath(QStringLiteral("file.bin")); }
    QString part() const { return target() + QStringLiteral(".part"); }
    QString state() const { return target() + QStringLiteral(".st"); }
};

void TestResumableTransfer::initTestCase()
{
    // Needed so QSignalSpy can store the QNetworkReply pointer argument in a QVariant and run can
    // take it back out.
    qRegisterMetaType<QNetworkReply *>();
}

void TestResumableTransfer::init()
{
    // A fresh folder for each test function and row keeps part, state and target files from one
    // case out of the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestResumableTransfer::freshDownload()
{
    TestHttpServer server;
    const QByteArray data = content(300000);
    server.addResource(QStringLiteral("/file.bin"), data);
    QHttpWithResume transfer;

    const QUrl url = server.url(QStringLiteral("/file.bin"));
    // A SHA-256 digest is requested so the reported hash can be checked against one computed over
    // the whole body.
    const Finish finish = get(transfer, url, target(), QtDownloader::HashSha256);

    QVERIFY(finish.finished);
    QVERIFY(!finish.error);
    QCOMPARE(finish.id, 42);
    QCOMPARE(finish.status, 200);
    QCOMPARE(readFile(target()), data);
    // On success the part file takes the target's name, so no ".part" remains.
    QVERIFY(!QFile::exists(part()));
    QCOMPARE(finish.hash, QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    // The last progress report has received equal to total, both the full 300000 bytes.
    QCOMPARE(finish.progress.last(), qMakePair(qint64(data.size()), qint64(data.size())));

    // The state file has exactly four lines after a fresh 200: the ETag, the URL, the size and a
    // non-empty fourth line.
    const QStringList stateLines = lines(state());
    QCOMPARE(stateLines.size(), 4);
    QCOMPARE(stateLines.at(0).toUtf8(), server.eTag(QStringLiteral("/file.bin")));
    QCOMPARE(stateLines.at(1), url.toString());
    QCOMPARE(stateLines.at(2), QString::number(data.size()));
    QVERIFY(!stateLines.at(3).isEmpty());

    const TestHttpRequest request = server.lastRequest();
    // The request asks for no content coding, so the bytes on disk are the resource's own and a
    // later Range counts the same bytes.
    QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
    QCOMPARE(request.header("Accept"), QByteArray("*/*"));
    QCOMPARE(request.header("User-Agent"),
             QByteArray("Mozilla/5.0 (quorvex_QNetworkAccessManager, like Gecko)"));
    // With no stored files there is nothing to resume or revalidate, so neither header is sent.
    QVERIFY(!request.hasHeader("Range"));
    QVERIFY(!request.hasHeader("If-None-Match"));
}

void TestResumableTransfer::oversizedStateFileStartsAfresh_data()
{
    QTest::addColumn<int>("junkBytes");
    QTest::addColumn<bool>("oneLine"); // the junk continues the first line, else follows the state

    // The first row keeps a readable state at the start and appends 200000 bytes after it; the
    // second puts 50,000,000 bytes on the first line, ahead of the state's remaining lines.
    QTest::newRow("a valid state followed by 200 KB") << 200000 << false;
    QTest::newRow("50 MB on the first line") << 50000000 << true;
}

// A state file larger than any state can be is damaged: the download starts afresh, and
// reading it costs no more memory than a state file.
void TestResumableTransfer::oversizedStateFileStartsAfresh()
{
    QFETCH(int, junkBytes);
    QFETCH(bool, oneLine);

    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(50000);
    server.addResource(path, data);
    const QUrl url = server.url(path);
    // The valid state matches the served resource, so only its size makes the file damaged.
    const QByteArray validState = stateText(server.eTag(path), url, data.size());
    {
        QFile file(state());
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!oneLine)
            file.write(validState);
        // Junk goes out in 1 MiB blocks: 50,000,000 bytes take 47 full blocks of 1,048,576 and a
        // last write of 716,928; 200000 bytes take a single short write.
        const QByteArray block(1 << 20, 'e');
        for (qint64 left = junkBytes; left > 0; left -= block.size())
            file.write(block.constData(), qMin<qint64>(left, block.size()));
        // In the one-line row the junk ends with a newline and lines two to four of the valid
        // state follow, so only the first line is oversized.
        if (oneLine)
            file.write("\n" + validState.mid(validState.indexOf('\n') + 1));
    }
    // A 1000-byte part would normally be resumed; the missing Range header below shows the damaged
    // state was dropped.
    QVERIFY(writeFile(part(), data.left(1000)));

    // Peak resident memory is sampled around the download; growth under 32 MiB means the 50 MB
    // line was never held in memory whole.
    const qint64 before = peakResidentKiB();
    QHttpWithResume transfer;
    const Finish finish = get(transfer, url, target());
    const qint64 grownKiB = peakResidentKiB() - before;
    QVERIFY(finish.finished);
    QVERIFY(!finish.error);
    QVERIFY(readFile(target()) == data);
    QVERIFY(!server.lastRequest().hasHeader("Range"));
    // The damaged file is replaced by a newly written state of under 1000 bytes.
    QVERIFY(QFileInfo(state()).size() < 1000);
    QVERIFY2(grownKiB < 32 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(grownKiB)));
}

void TestResumableTransfer::resumeAfterBrokenConnection_data()
{
    QTest::addColumn<bool>("withETag");
    QTest::newRow("ETag") << true;
    QTest::newRow("Last-Modified only") << false;
}

void TestResumableTransfer::resumeAfterBrokenConnection()
{
    QFETCH(bool, withETag);
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(300000);
    server.addResource(path, data);
    if (!withETag)
        server.setETag(path, QByteArray());
    // The first answer stops after 100000 body bytes; the second is the full resource, answered as
    // a range.
    server.setResponses(path, {TestHttpResponse::resource().closeAfter(100000),
                               TestHttpResponse::resource()});
    QHttpWithResume transfer;

    const Finish broken = get(transfer, server.url(path), target(), QtDownloader::HashMd5);
    QVERIFY(broken.finished);
    QVERIFY(broken.error);
    // The failed attempt leaves no target, keeps the 100000 bytes received in the part file and
    // writes the state.
    QVERIFY(!QFile::exists(target()));
    QCOMPARE(readFile(part()), data.left(100000));
    QVERIFY(QFile::exists(state()));

    const Finish resumed = get(transfer, server.url(path), target(), QtDownloader::HashMd5);
    QVERIFY(resumed.finished);
    QVERIFY(!resumed.error);
    QCOMPARE(resumed.status, 206);
    QVERIFY(readFile(target()) == data);
    QVERIFY(!QFile::exists(part()));
    QVERIFY(QFile::exists(state()));
    // The digest covers the bytes of both attempts.
    QCOMPARE(resumed.hash, md5(data));
    // Progress counts the bytes already on disk.
    QVERIFY(!resumed.progress.isEmpty());
    // The first report after resuming already counts the 100000 bytes on disk, so received starts
    // above 100000 rather than near 0.
    QVERIFY(resumed.progress.first().first > 100000);
    QCOMPARE(resumed.progress.last(), qMakePair(qint64(data.size()), qint64(data.size())));

    // The network layer may send the first request again after the server cut it off:
    // the resume is the last request.
    const QList<TestHttpRequest> requests = server.requests(path);
    QVERIFY(requests.size() >= 2);
    // The range starts at the part file's size: 100000 bytes on disk give "bytes=100000-".
    QCOMPARE(requests.last().header("Range"), QByteArray("bytes=100000-"));
    QCOMPARE(requests.last().responseStatus, 206);
    const QString ifRange = QString::fromUtf8(requests.last().header("If-Range"));
    QVERIFY(!ifRange.isEmpty());
    // The If-Range value is the stored tag, or without one the date from the state's fourth line.
    QCOMPARE(ifRange, withETag ? QString::fromUtf8(server.eTag(path)) : lines(state()).at(3));
}

void TestResumableTransfer::digestOfTwiceResumedDownload_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("firstCut");  // body bytes of the first answer
    QTest::addColumn<int>("secondCut"); // body bytes of the second (ranged) answer

    // Used only to place the cuts relative to the 1 MiB block size the comment names.
    const int block = 1024 * 1024; // the body is written and hashed in blocks of this size
    QTest::newRow("cuts inside the first block") << 300000 << 70001 << 100000;
    // Example row: a body of 3 MiB plus 12345 bytes, cut first after one block plus 17 bytes, then
    // one block plus 3 bytes further.
    QTest::newRow("cuts across blocks") << 3 * block + 12345 << block + 17 << block + 3;
    QTest::newRow("cuts on block boundaries") << 3 * block << block << block;
}

void TestResumableTransfer::digestOfTwiceResumedDownload()
{
    QFETCH(int, size);
    QFETCH(int, firstCut);
    QFETCH(int, secondCut);
    // The digest is checked against an outside tool, so without md5sum the test is skipped rather
    // than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("md5sum")).isEmpty())
        QSKIP("md5sum is not installed");
    TestHttpServer server;
    const QString path = QStringLiteral("/package.msi");
    const QByteArray data = content(size, 5);
    server.addResource(path, data);
    QHttpWithResume transfer;

    // Each broken attempt leaves a part file that the next one continues. The network layer
    // may drop the last bytes before a cut it had not handed over yet: the part is then
    // shorter, never different.
    qint64 partSize = 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // One answer per attempt, repeated should the network layer send a request again.
        server.setResponse(path, TestHttpResponse::resource().closeAfter(attempt == 1 ? firstCut : secondCut));
        const Finish broken = get(transfer, server.url(path), target(), QtDownloader::HashMd5);
        QVERIFY(broken.finished);
        QVERIFY(broken.error);
        const QByteArray part = readFile(this->part());
        // Each attempt must add bytes: the part grows strictly.
        QVERIFY2(part.size() > partSize, qPrintable(QString::number(part.size())));
        // Bounds: the first attempt keeps at most firstCut bytes, the second at most partSize plus
        // secondCut; in the first row that is 70001, then at most 170001.
        QVERIFY(part.size() <= (attempt == 1 ? firstCut : partSize + secondCut));
        // Whatever was kept is an exact prefix of the body.
        QVERIFY(part == data.left(part.size()));
        partSize = part.size();
    }
    // Clearing the scripted answers restores the full resource, so the third request is a range
    // answered to the end.
    server.clearResponses(path);
    const Finish last = get(transfer, server.url(path), target(), QtDownloader::HashMd5);
    QVERIFY(last.finished);
    QVERIFY(!last.error);
    QCOMPARE(last.status, 206);
    // The third request resumes exactly at the part size left after two cuts.
    QCOMPARE(server.requests(path).last().header("Range"),
             QByteArray("bytes=") + QByteArray::number(partSize) + '-');

    // The digest the transfer reported is md5sum's of the file it left.
    QProcess md5sum;
    md5sum.start(QStringLiteral("md5sum"), {target()});
    QVERIFY(md5sum.waitForFinished(30000));
    QCOMPARE(md5sum.exitCode(), 0);
    // md5sum prints 32 hex digits followed by the file name; left(32) keeps the digits, which must
    // equal the hex form of the reported raw digest.
    const QByteArray expected = md5sum.readAllStandardOutput().left(32);
    QCOMPARE(last.hash.toHex(), expected);
    QVERIFY(readFile(target()) == data);
}

void TestResumableTransfer::slowDigestHoldsBackTheBody()
{
    // A digest slower than the loopback transfer: every block waits for the digest worker
    // at times, and the rest of the body must still arrive whole and in order.
    TestHttpServer server;
    const QString path = QStringLiteral("/big.bin");
    // 24 full 1 MiB blocks plus a short tail of 4321 bytes, so a final partial block is hashed and
    // written too.
    const QByteArray data = content(24 * 1024 * 1024 + 4321, 9);
    server.addResource(path, data);
    QHttpWithResume transfer;

    // One digest over the whole body is checked, so a block that is dropped, repeated or out of
    // order while waiting changes the result.
    const Finish finish = get(transfer, server.url(path), target(), QtDownloader::HashSha3_512);
    QVERIFY(finish.finished);
    QVERIFY(!finish.error);
    QCOMPARE(finish.hash, QCryptographicHash::hash(data, QCryptographicHash::Sha3_512));
    QVERIFY(readFile(target()) == data);
    QCOMPARE(finish.progress.last(), qMakePair(qint64(data.size()), qint64(data.size())));
}

void TestResumableTransfer::plantedLinksAreNeverWrittenThrough_data()
{
    // Which stored file the planted name replaces.
    QTest::addColumn<QString>("linked");  // "part" or "state"
    QTest::addColumn<QString>("kind");    // "link", "dangling" or "hard link"
    QTest::addColumn<bool>("whileOnItsWay"); // planted after the request is made, else before

    // Rows with whileOnItsWay false plant over the part left by a broken attempt, before resuming;
    // rows with true replace the state file right after Get returns, while the request is under
    // way.
    QTest::newRow("link at the part file of a resumed download") << "part" << "link" << false;
    QTest::newRow("dangling link at the part file of a resumed download") << "part" << "dangling" << false;
    // A hard link makes the part a second name for the victim; appending to it in place would
    // change the victim's contents.
    QTest::newRow("second name at the part file of a resumed download") << "part" << "hard link" << false;
    QTest::newRow("link at the state file while the request is on its way") << "state" << "link" << true;
    QTest::newRow("dangling link at the state file while the request is on its way") << "state" << "dangling" << true;
}

void TestResumableTransfer::plantedLinksAreNeverWrittenThrough()
{
    QFETCH(QString, linked);
    QFETCH(QString, kind);
    QFETCH(bool, whileOnItsWay);

    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(200000);
    server.addResource(path, data);
    // The first answer stops after 60000 bytes to leave a part; the second is complete.
    server.setResponses(path, {TestHttpResponse::resource().closeAfter(60000), TestHttpResponse::resource()});
    QHttpWithResume transfer;
    if (!whileOnItsWay) {
        const Finish broken = get(transfer, server.url(path), target());
        QVERIFY(broken.error);
        QCOMPARE(readFile(part()), data.left(60000));
    } else {
        // The in-flight rows make no broken attempt: every request gets the full resource.
        server.setResponses(path, {TestHttpResponse::resource()});
    }

    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    // victim is an existing file outside the download folder; created is the target of the
    // dangling link and must never come into being.
    const QString victim = outside.filePath(QStringLiteral("victim"));
    const QString created = outside.filePath(QStringLiteral("created"));
    const QByteArray victimContents = "someone else's file\n";
    QVERIFY(writeFile(victim, victimContents));
    const QString linkPath = linked == QLatin1String("part") ? part() : state();
    // Whatever is at the name is removed first, since QFile::link and ::link both fail when the
    // name already exists; the lambda returns whether planting worked.
    const auto plant = [&] {
        QFile::remove(linkPath);
        if (kind == QLatin1String("link"))
            return QFile::link(victim, linkPath);
        if (kind == QLatin1String("dangling"))
            return QFile::link(created, linkPath);
        // ::link makes a hard link, which QFile offers no call for.
        return ::link(QFile::encodeName(victim).constData(), QFile::encodeName(linkPath).constData()) == 0;
    };

    if (!whileOnItsWay)
        QVERIFY(plant());
    bool planted = !whileOnItsWay;
    const Finish finish = run(transfer, [&] {
        // Planting right after Get returns and before run waits means the swap comes after the
        // request was set up and before its answer is handled.
        QNetworkReply *reply = transfer.Get(server.url(path), target(), {}, 0);
        if (whileOnItsWay)
            planted = plant();
        return reply;
    });
    // Checked after run so a failed plant inside the lambda still fails the test.
    QVERIFY(planted);
    QVERIFY(finish.finished);
    QVERIFY(!finish.error);
    QVERIFY(readFile(target()) == data);
    // The victim keeps its bytes and the dangling target is never made: the transfer wrote to new
    // files of its own, not through the links.
    QCOMPARE(readFile(victim), victimContents);
    QVERIFY(!QFileInfo::exists(created));
    // The state file ends as a plain file, not as the link planted in its place.
    QVERIFY(!QFileInfo(state()).isSymLink());
}

void TestResumableTransfer::changedResourceRestartsOn200()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    server.addResource(path, content(200000, 1));
    server.setResponses(path, {TestHttpResponse::resource().closeAfter(50000),
                               TestHttpResponse::resource()});
    QHttpWithResume transfer;
    QVERIFY(get(transfer, server.url(path), target()).error);
    // The old tag is saved before the resource changes, to check what the resume sends.
    const QByteArray oldETag = server.eTag(path);

    const QByteArray changed = content(150000, 2);
    // Adding a resource on the same path replaces its body and, as the next check shows, its ETag.
    server.addResource(path, changed);
    QVERIFY(server.eTag(path) != oldETag);
    const Finish finish = get(transfer, server.url(path), target(), QtDownloader::HashMd5);

    QVERIFY(!finish.error);
    QCOMPARE(finish.status, 200);
    // The resume still sends If-Range with the old tag; the 200 with the new whole body replaces
    // the 50000 old bytes rather than being appended to them.
    QCOMPARE(server.lastRequest().header("If-Range"), oldETag);
    QVERIFY(readFile(target()) == changed);
    // The digest covers only the new body, not the discarded part.
    QCOMPARE(finish.hash, md5(changed));
    // The state now holds the new tag and the new size of 150000.
    QCOMPARE(lines(state()).at(0).toUtf8(), server.eTag(path));
    QCOMPARE(lines(state()).at(2), QString::number(changed.size()));
}

void TestResumableTransfer::errorAnswerKeepsPartialFile_data()
{
    QTest::addColumn<TestHttpResponse>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("500") << TestHttpResponse::withStatus(500, "<html>server error</html>") << 500;
    QTest::newRow("404") << TestHttpResponse::withStatus(404, "<html>not found</html>") << 404;
    QTest::newRow("503 empty") << TestHttpResponse::withStatus(503) << 503;
    // A 302 with no Location cannot be followed, so it counts as an error answer like the others.
    QTest::newRow("302 without Location")
        << TestHttpResponse::withStatus(302, "<html>moved</html>") << 302;
}

void TestResumableTransfer::errorAnswerKeepsPartialFile()
{
    QFETCH(TestHttpResponse, answer);
    QFETCH(int, status);
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(200000);
    server.addResource(path, data);
    // This answer is given to every request for the path, so a repeated request is cut at the same
    // place.
    server.setResponse(path, TestHttpResponse::resource().closeAfter(70000));
    QHttpWithResume transfer;
    QVERIFY(get(transfer, server.url(path), target()).error);
    const QByteArray partial = readFile(part());
    // The state is saved byte for byte to show the error answer leaves it untouched.
    const QByteArray stateBefore = readFile(state());
    // All 70000 bytes before the cut reached the part file.
    QCOMPARE(partial.size(), 70000);

    server.setResponse(path, answer);
    const Finish failed = get(transfer, server.url(path), target());
    QVERIFY(failed.finished);
    QCOMPARE(failed.status, status);
    QVERIFY(!QFile::exists(target()));
    // The error answer's body is never added to the part, and the state is unchanged, so the next
    // resume starts at 70000.
    QVERIFY(readFile(part()) == partial);
    QCOMPARE(readFile(state()), stateBefore);

    // The next attempt still resumes where the good bytes end.
    server.clearResponses(path);
    const Finish resumed = get(transfer, server.url(path), target());
    QVERIFY(!resumed.error);
    // Resuming after the error answer still gets a 206 for the missing bytes and completes the
    // file.
    QCOMPARE(resumed.status, 206);
    QVERIFY(readFile(target()) == data);
}

void TestResumableTransfer::answerWithoutTheFileFails_data()
{
    QTest::addColumn<qint64>("partBytes"); // left by an earlier attempt that broke off
    QTest::addColumn<TestHttpResponse>("answer");
    const QByteArray data = content(5000);
    // A 304 with no earlier copy of the target leaves nothing to keep, so it must fail.
    QTest::newRow("304 without an earlier copy") << qint64(0) << TestHttpResponse::withStatus(304);
    // A 206 whose Content-Range starts at 0 while 1000 bytes are on disk would repeat those bytes
    // if appended.
    QTest::newRow("206 from the start on top of a part")
        << qint64(1000) << TestHttpResponse::withStatus(206, data).withHeader("Content-Range", "bytes 0-4999/5000");
    // A 206 without Content-Range does not say where its body starts in the file.
    QTest::newRow("206 without Content-Range") << qint64(1000) << TestHttpResponse::withStatus(206, data.mid(1000));
    // A redirection to a file: URL; the test asserts only a failure and no target.
    QTest::newRow("redirection to a local file")
        << qint64(0) << TestHttpResponse::redirect(302, QUrl::fromLocalFile(QStringLiteral("/etc/hostname")).toEncoded());
}

// An answer that cannot complete the file is a failure, never a success without a file or
// with a corrupted one; the next attempt still gets the whole file.
void TestResumableTransfer::answerWithoutTheFileFails()
{
    QFETCH(qint64, partBytes);
    QFETCH(TestHttpResponse, answer);
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(5000);
    server.addResource(path, data);
    QHttpWithResume transfer;
    // Rows with partBytes above 0 first run a broken attempt that leaves exactly that many bytes
    // in the part.
    if (partBytes > 0) {
        server.setResponse(path, TestHttpResponse::resource().closeAfter(partBytes));
        QVERIFY(get(transfer, server.url(path), target()).error);
        QCOMPARE(QFileInfo(part()).size(), partBytes);
    }
    // Set after the broken attempt, so the row's answer goes to the request under test.
    server.setResponse(path, answer);

    const Finish failed = get(transfer, server.url(path), target());
    QVERIFY(failed.finished);
    QVERIFY(failed.error);
    // The failure comes with a message in LastError, not only the flag.
    QVERIFY(!transfer.LastError().isEmpty());
    QVERIFY(!QFile::exists(target()));

    // The recovery request gets the default full resource; the target must then equal the body
    // exactly.
    server.clearResponses(path);
    const Finish next = get(transfer, server.url(path), target());
    QVERIFY(next.finished);
    QVERIFY(!next.error);
    QVERIFY(readFile(target()) == data);
}

void TestResumableTransfer::notModifiedKeepsTarget_data()
{
    QTest::addColumn<bool>("withETag");
    QTest::newRow("If-None-Match") << true;
    QTest::newRow("If-Modified-Since") << false;
}

void TestResumableTransfer::notModifiedKeepsTarget()
{
    QFETCH(bool, withETag);
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(100000);
    server.addResource(path, data);
    if (!withETag)
        server.setETag(path, QByteArray());
    QHttpWithResume transfer;
    QVERIFY(!get(transfer, server.url(path), target()).error);
    // The target's modification time is recorded to show a 304 leaves the file as it was rather
    // than rewriting it.
    const QDateTime written = QFileInfo(target()).lastModified();

    const Finish finish = get(transfer, server.url(path), target(), QtDownloader::HashMd5);
    QVERIFY(finish.finished);
    QVERIFY(!finish.error);
    QCOMPARE(finish.status, 304);
    QVERIFY(readFile(target()) == data);
    QCOMPARE(QFileInfo(target()).lastModified(), written);
    QVERIFY(!QFile::exists(part()));
    QVERIFY(QFile::exists(state()));
    // With a hash asked for, the digest is the one of the kept file.
    QCOMPARE(finish.hash, md5(data));

    const TestHttpRequest request = server.lastRequest();
    // A complete target with a matching state is revalidated, not resumed, so no Range is sent.
    QVERIFY(!request.hasHeader("Range"));
    if (withETag) {
        QCOMPARE(request.header("If-None-Match"), server.eTag(path));
        QVERIFY(!request.hasHeader("If-Modified-Since"));
    } else {
        QVERIFY(!request.hasHeader("If-None-Match"));
        // The date comes back exactly as stored in the state's fourth line.
        QCOMPARE(QString::fromUtf8(request.header("If-Modified-Since")), lines(state()).at(3));
    }
}

void TestResumableTransfer::changedResourceReplacesTarget()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    server.addResource(path, content(100000, 1));
    QHttpWithResume transfer;
    QVERIFY(!get(transfer, server.url(path), target()).error);

    const QByteArray changed = content(120000, 2);
    // The new 120000-byte body comes with a new ETag, so revalidation gets a 200 and the target
    // and state are both replaced.
    server.addResource(path, changed);
    const Finish finish = get(transfer, server.url(path), target());
    QVERIFY(!finish.error);
    QCOMPARE(finish.status, 200);
    QVERIFY(readFile(target()) == changed);
    QCOMPARE(lines(state()).at(0).toUtf8(), server.eTag(path));
}

// How the stored files decide between fresh start, resume and revalidation.
void TestResumableTransfer::startRules_data()
{
    // setup picks the branch in startRules that writes the stored files; the other columns give
    // the Range expected, whether If-None-Match is sent and whether a state file remains.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("expectedRange");
    QTest::addColumn<bool>("expectRevalidation");
    QTest::addColumn<bool>("expectStateFile");

    // A state recorded for another address does not apply, so its 1000-byte part is not resumed.
    QTest::newRow("state of another URL: fresh") << "other url" << QByteArray() << false << true;
    // A complete target beside a part: both are removed, and the download starts over without a
    // Range.
    QTest::newRow("target and part: both go") << "target and part" << QByteArray() << false << true;
    QTest::newRow("target of another size: removed")
        << "target size differs" << QByteArray() << false << true;
    // 99999999999 does not fit in 32 bits; read as 0 it does not match the complete target, which
    // is then fetched again without If-None-Match.
    QTest::newRow("size beyond 32 bits reads as 0")
        << "huge size" << QByteArray() << false << true;
    // A state with an empty tag and an empty date has no validator, so the part is not resumed.
    QTest::newRow("state without validators: no state")
        << "no validators" << QByteArray() << false << true;
    // A request header cannot carry a line break as it is: the state is not used.
    QTest::newRow("validator with a line break: fresh")
        << "line break in validator" << QByteArray() << false << true;
    // The only row expecting a Range: a matching state and 1000 bytes on disk give "bytes=1000-".
    QTest::newRow("part of 1000 bytes: resume") << "part" << QByteArray("bytes=1000-") << false
                                                << true;
    // Without Content-Length the size is unknown, and no state file is kept after success.
    QTest::newRow("200 without Content-Length: no state file")
        << "no content length" << QByteArray() << false << false;
}

void TestResumableTransfer::startRules()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, expectedRange);
    QFETCH(bool, expectRevalidation);
    QFETCH(bool, expectStateFile);

    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(50000);
    server.addResource(path, data);
    const QUrl url = server.url(path);
    const QByteArray eTag = server.eTag(path);
    // Writes a four-line state through stateText; a failing QVERIFY inside the lambda returns only
    // from the lambda, not from the test.
    const auto stateFile = [&](const QByteArray &tag, const QUrl &stateUrl, qint64 size) {
        QVERIFY(writeFile(state(), stateText(tag, stateUrl, size)));
    };
    const qint64 size = data.size();

    if (setup == QLatin1String("other url")) {
        stateFile(eTag, server.url(QStringLiteral("/elsewhere.bin")), size);
        QVERIFY(writeFile(part(), data.left(1000)));
    } else if (setup == QLatin1String("target and part")) {
        stateFile(eTag, url, size);
        QVERIFY(writeFile(target(), data));
        QVERIFY(writeFile(part(), data.left(1000)));
    } else if (setup == QLatin1String("target size differs")) {
        stateFile(eTag, url, size);
        QVERIFY(writeFile(target(), data.left(20000)));
    } else if (setup == QLatin1String("huge size")) {
        stateFile(eTag, url, 99999999999ll);
        QVERIFY(writeFile(target(), data));
    } else if (setup == QLatin1String("no validators")) {
        stateFile("", url, size);
        QVERIFY(writeFile(part(), data.left(1000)));
    } else if (setup == QLatin1String("line break in validator")) {
        // A "\r" followed by header-like text would break a request header line if copied in; the
        // X-Injected check at the end shows it never reaches the server.
        stateFile(eTag + "\rX-Injected: 1", url, size);
        QVERIFY(writeFile(part(), data.left(1000)));
    } else if (setup == QLatin1String("part")) {
        stateFile(eTag, url, size);
        QVERIFY(writeFile(part(), data.left(1000)));
    } else if (setup == QLatin1String("no content length")) {
        // Content-Length is dropped from the full answer for this row only.
        server.setResponse(path, TestHttpResponse::resource().withoutHeader("Content-Length"));
    }

    QHttpWithResume transfer;
    const Finish finish = get(transfer, url, target());
    QVERIFY(finish.finished);
    QVERIFY(!finish.error);
    QVERIFY(readFile(target()) == data);
    QVERIFY(!QFile::exists(part()));
    // Every row ends with the whole target and no part; only the state file depends on the row.
    QCOMPARE(QFile::exists(state()), expectStateFile);

    const TestHttpRequest request = server.lastRequest();
    QCOMPARE(request.header("Range"), expectedRange);
    QCOMPARE(request.hasHeader("If-None-Match"), expectRevalidation);
    // Holds for every row, though only the line-break row could send it.
    QVERIFY(!request.hasHeader("X-Injected"));
}

void TestResumableTransfer::rangeNotSatisfiableRetriedOnce()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(40000);
    server.addResource(path, data);
    QHttpWithResume transfer;
    QVERIFY(!get(transfer, server.url(path), target()).error);
    // A complete body that never got renamed: its range is not satisfiable.
    QVERIFY(QFile::rename(target(), part()));
    // Only this attempt's requests remain listed, so the count below is exact.
    server.clearRequests();

    const Finish finish = get(transfer, server.url(path), target());
    QVERIFY(!finish.error);
    QCOMPARE(finish.status, 200);
    // The 416 leads to exactly one new reply: a retry without Range, answered with 200.
    QCOMPARE(finish.replyChanges, 1);
    QVERIFY(readFile(target()) == data);

    const QList<TestHttpRequest> requests = server.requests(path);
    // Two requests in all: the retry happens once and does not loop.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).header("Range"), QByteArray("bytes=40000-"));
    QCOMPARE(requests.at(0).responseStatus, 416);
    QVERIFY(!requests.at(1).hasHeader("Range"));
    QCOMPARE(requests.at(1).responseStatus, 200);
}

void TestResumableTransfer::rangeNotSatisfiableTwiceEnds()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    // Every request gets 416, including the retry without Range.
    server.setResponse(path, TestHttpResponse::withStatus(416));
    QHttpWithResume transfer;

    const Finish finish = get(transfer, server.url(path), target());
    QVERIFY(finish.finished);
    QCOMPARE(finish.status, 416);
    // One retry only: two requests, after which the download ends with status 416 and no target.
    QCOMPARE(server.requestCount(path), 2);
    QVERIFY(!QFile::exists(target()));
}

void TestResumableTransfer::redirections_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("reached");
    // Ten redirections are followed; an eleventh is not.
    QTest::newRow("10 followed") << 10 << true;
    QTest::newRow("11th refused") << 11 << false;
}

void TestResumableTransfer::redirections()
{
    QFETCH(int, hops);
    QFETCH(bool, reached);
    TestHttpServer server;
    const QByteArray data = content(30000);
    server.addResource(QStringLiteral("/final/file.bin"), data);
    // Relative and absolute targets alternate.
    for (int i = 1; i <= hops; ++i) {
        // Every hop but the last names the next hop by absolute path; the last,
        // "../final/file.bin", resolves against /hop/N to /final/file.bin.
        const QByteArray next = i == hops ? QByteArray("../final/file.bin")
                                          : "/hop/" + QByteArray::number(i + 1);
        // Odd hops answer 302 and even hops 301; with 10 hops, /hop/10 answers 301 to the final
        // file.
        server.setResponse(QStringLiteral("/hop/%1").arg(i), TestHttpResponse::redirect(
                                                                 i % 2 ? 302 : 301, next));
    }
    QHttpWithResume transfer;

    const Finish finish = get(transfer, server.url(QStringLiteral("/hop/1")), target());
    QVERIFY(finish.finished);
    // A redirection that is not followed brings no file: the download fails.
    QCOMPARE(finish.error, !reached);
    // With 11 hops the eleventh redirection is refused, so the final path is never requested.
    QCOMPARE(server.requestCount(QStringLiteral("/final/file.bin")), reached ? 1 : 0);
    if (reached) {
        QCOMPARE(finish.status, 200);
        QVERIFY(readFile(target()) == data);
        // One reply change for each of the ten redirections followed.
        QCOMPARE(finish.replyChanges, 10);
        // The state belongs to the address that answered.
        QCOMPARE(lines(state()).at(1), server.url(QStringLiteral("/final/file.bin")).toString());
    } else {
        // The status is that of the redirection that was not followed.
        QVERIFY(finish.status >= 300);
        QVERIFY(!QFile::exists(target()));
    }
}

void TestResumableTransfer::redirectionFromHttpsToHttpRefused()
{
    QVERIFY2(TestCertificates::instance().isValid(),
             qPrintable(TestCertificates::instance().errorString()));
    // Trusting the test CA lets the TLS server complete its handshake, so the refusal below comes
    // from the redirection itself.
    TestCertificates::instance().trustCaByDefault();
    TestHttpServer plain;
    plain.addResource(QStringLiteral("/file.bin"), content(1000));
    TestHttpServer secure(TestHttpServer::Transport::Tls);
    QVERIFY2(secure.isListening(), qPrintable(secure.errorString()));
    secure.setResponse(QStringLiteral("/file.bin"),
                       TestHttpResponse::redirect(302, plain.url(QStringLiteral("/file.bin"))
                                                           .toEncoded()));
    QHttpWithResume transfer;

    const Finish finish = get(transfer, secure.url(QStringLiteral("/file.bin")), target());
    QVERIFY(finish.finished);
    QVERIFY(finish.error);
    QCOMPARE(finish.status, 302);
    // The plain server gets no request at all: the move from https to http is refused before any
    // connection.
    QCOMPARE(plain.requestCount(), 0);
    QVERIFY(!QFile::exists(target()));

    // A loop ends after one round: a target seen before is not followed again.
    TestHttpServer loop;
    loop.setResponse(QStringLiteral("/a"), TestHttpResponse::redirect(302, "/b"));
    loop.setResponse(QStringLiteral("/b"), TestHttpResponse::redirect(302, "/a"));
    const Finish looped = get(transfer, loop.url(QStringLiteral("/a")), target());
    QVERIFY(looped.finished);
    QCOMPARE(looped.status, 302);
    // The requests are /a, /b and /a again; the second /a points to /b, already visited, so the
    // download stops there with 302.
    QCOMPARE(loop.requestCount(), 3);
}

void TestResumableTransfer::redirectionToOtherHostDropsCredentials()
{
    TestHttpServer other;
    other.requireBasicAuth(QStringLiteral("/file.bin"), QStringLiteral("other"),
                           QStringLiteral("ann"), QStringLiteral("secret"));
    QUrl otherUrl = other.url(QStringLiteral("/file.bin"));
    // Rewriting the host to "localhost" makes the redirection cross to a different host name, and
    // user info is put into that redirect address itself.
    otherUrl.setHost(QStringLiteral("localhost"));
    otherUrl.setUserInfo(QStringLiteral("ann:secret"));

    TestHttpServer first;
    first.requireBasicAuth(QStringLiteral("/start"), QStringLiteral("first"),
                           QStringLiteral("ann"), QStringLiteral("secret"));
    first.setResponse(QStringLiteral("/start"), TestHttpResponse::redirect(302, otherUrl.toEncoded()));
    QUrl start = first.url(QStringLiteral("/start"));
    start.setUserInfo(QStringLiteral("ann:secret"));

    QHttpWithResume transfer;
    QStringList asked;
    // Records the host of each AuthenticationRequired emission; the slot fills in nothing, so no
    // credentials are supplied.
    connect(&transfer, &QHttpWithResume::AuthenticationRequired, this,
            [&asked](const QString &host, quint16, QAuthenticator *) { asked.append(host); });
    const Finish finish = get(transfer, start, target());

    QVERIFY(finish.finished);
    // The first host got its credentials; the other host never did.
    const QList<TestHttpRequest> firstRequests = first.requests(QStringLiteral("/start"));
    QVERIFY(!firstRequests.isEmpty());
    // The first host's final request carried credentials from the start URL's user info.
    QVERIFY(firstRequests.last().hasHeader("Authorization"));
    QVERIFY(other.requestCount() > 0);
    // No request to the other host carries Authorization, although its redirect address contained
    // user info.
    for (const TestHttpRequest &request : other.requests())
        QVERIFY(!request.hasHeader("Authorization"));
    // The transfer asked exactly once, for the other host.
    QCOMPARE(asked, QStringList{QStringLiteral("localhost")});
    // With no credentials given, the download ends with an authentication error and no target.
    QCOMPARE(finish.code, QNetworkReply::AuthenticationRequiredError);
    QVERIFY(!QFile::exists(target()));
}

void TestResumableTransfer::bufferDownloadFollowsRedirection()
{
    TestHttpServer server;
    const QByteArray data = content(70000);
    server.addResource(QStringLiteral("/list.xml"), data);
    // "../list.xml" from /old/list.xml resolves to /list.xml.
    server.setResponse(QStringLiteral("/old/list.xml"), TestHttpResponse::redirect(307, "../list.xml"));
    QHttpWithResume transfer;
    // Shared with GetToDevice; the test keeps its own reference to read the data afterwards.
    auto buffer = std::make_shared<QBuffer>();
    // Earlier contents in the buffer; the check below shows they are replaced, not kept in front
    // of the body.
    buffer->setData("old content");

    const Finish finish = run(transfer, [&] {
        return transfer.GetToDevice(server.url(QStringLiteral("/old/list.xml")), buffer, {},
                                    QtDownloader::HashSha3_256);
    });
    QVERIFY(!finish.error);
    QCOMPARE(finish.status, 200);
    QVERIFY(buffer->data() == data);
    QCOMPARE(finish.hash, QCryptographicHash::hash(data, QCryptographicHash::Sha3_256));
    // A device download leaves the folder empty: no part, state or target file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void TestResumableTransfer::brokenBodyFails_data()
{
    QTest::addColumn<TestHttpResponse>("answer");
    QTest::addColumn<int>("received");
    // The header announces 90000 bytes while the resource has 60000, so the body ends short at
    // 60000.
    QTest::newRow("lying Content-Length") << TestHttpResponse::resource().announceLength(90000)
                                          << 60000;
    QTest::newRow("closed after 25000 bytes") << TestHttpResponse::resource().closeAfter(25000)
                                              << 25000;
}

void TestResumableTransfer::brokenBodyFails()
{
    QFETCH(TestHttpResponse, answer);
    QFETCH(int, received);
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(60000);
    server.addResource(path, data);
    server.setResponse(path, answer);
    QHttpWithResume transfer;

    const Finish finish = get(transfer, server.url(path), target());
    QVERIFY(finish.finished);
    QVERIFY(finish.error);
    QVERIFY(!QFile::exists(target()));
    // The part holds exactly the bytes received and the state is kept, so a later attempt can
    // resume.
    QVERIFY(readFile(part()) == data.left(received));
    QVERIFY(QFile::exists(state()));
}

void TestResumableTransfer::inactivityTimeOut()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    server.addResource(path, content(50000));
    // The answer sends 1000 body bytes and then nothing more.
    server.setResponse(path, TestHttpResponse::resource().stallAfter(1000));
    QHttpWithResume transfer;
    // 800 ms without incoming data ends the download.
    transfer.SetTimeout(800);

    QElapsedTimer clock;
    clock.start();
    const Finish finish = get(transfer, server.url(path), target());
    QVERIFY(finish.finished);
    QVERIFY(finish.error);
    QCOMPARE(finish.code, QNetworkReply::OperationCanceledError);
    // The reply reads as cancelled; the transfer knows better.
    QVERIFY(!transfer.AbortReason().isEmpty());
    // The 800 ms appear as "0.8 seconds" in the message.
    QCOMPARE(transfer.LastError(), QStringLiteral("The server sent no data for 0.8 seconds; the download timed out."));
    // The lower bound allows for timer slack; the upper bound shows the time-out ended the
    // download long before FinishTimeoutMs.
    QVERIFY2(clock.elapsed() >= 700 && clock.elapsed() < 8000,
             qPrintable(QString::number(clock.elapsed())));
    // The 1000 bytes received before the stall are kept in the part.
    QCOMPARE(readFile(part()).size(), 1000);
    QVERIFY(QFile::exists(state()));
    QVERIFY(!QFile::exists(target()));

    // A server that never answers at all is given up as well.
    server.setResponse(path, TestHttpResponse::silent());
    const Finish silent = get(transfer, server.url(path), target());
    QVERIFY(silent.finished);
    QCOMPARE(silent.code, QNetworkReply::OperationCanceledError);
}

void TestResumableTransfer::slowSteadyTransferIsNotTimedOut()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(60000);
    server.addResource(path, data);
    // About 1.5 s in all, but never 500 ms without data.
    server.setResponse(path, TestHttpResponse::resource().limitRate(40000));
    QHttpWithResume transfer;
    // The time-out measures silence, not total time: finishing after more than 700 ms without
    // error shows the whole duration is not counted.
    transfer.SetTimeout(500);

    QElapsedTimer clock;
    clock.start();
    const Finish finish = get(transfer, server.url(path), target());
    QVERIFY(!finish.error);
    QVERIFY(clock.elapsed() > 700);
    QVERIFY(readFile(target()) == data);
}

void TestResumableTransfer::failuresBeforeSending()
{
    QHttpWithResume transfer;
    const QUrl url(QStringLiteral("http://127.0.0.1:9/never.bin"));

    // Blocking makes Get fail before anything is sent.
    transfer.SetInternetAccessBlocked(true);
    QNetworkReply *reply = nullptr;
    // The reply is captured to show Get returns null; the completion still arrives, queued, with
    // id -1 and no reply.
    Finish blocked = run(transfer, [&] { return reply = transfer.Get(url, target(), {}, 0); });
    QVERIFY(blocked.finished);
    QVERIFY(!reply);
    QCOMPARE(blocked.id, -1);
    QVERIFY(blocked.error);
    QVERIFY(!blocked.hadReply);
    QCOMPARE(transfer.LastError(),
             QStringLiteral("Internet access is disabled by the system administrator."));
    // A blocked download creates no part file.
    QVERIFY(!QFile::exists(part()));

    transfer.SetInternetAccessBlocked(false);
    // A folder below a regular file can never be made, not even by root.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("plain")), "x"));
    const QString unreachable = m_dir->filePath(QStringLiteral("plain/sub/file.bin"));
    const Finish unopened = run(transfer, [&] { return transfer.Get(url, unreachable, {}, 0); });
    QVERIFY(unopened.finished);
    // A part file that cannot be opened gives id -2, and the message names the ".part" path, not
    // the target.
    QCOMPARE(unopened.id, -2);
    QVERIFY(unopened.error);
    QCOMPARE(transfer.LastError(),
             QStringLiteral("Unable to open %1 for writing.").arg(unreachable + ".part"));
}

void TestResumableTransfer::renameFailure()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    const QByteArray data = content(10000);
    server.addResource(path, data);
    // A folder with content in the target's place cannot be replaced.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("file.bin/inside")));
    QHttpWithResume transfer;

    const Finish finish = get(transfer, server.url(path), target());
    QVERIFY(finish.finished);
    QVERIFY(finish.error);
    // The network side succeeded: the reply reports NoError while the completion flag reports
    // failure.
    QCOMPARE(finish.code, QNetworkReply::NoError);
    QCOMPARE(transfer.LastError(),
             QStringLiteral("Unable to rename %1 to %2.").arg(part(), target()));
    // No state file is written when the rename fails, and the whole body stays in the part.
    QVERIFY(!QFile::exists(state()));
    QVERIFY(readFile(part()) == data);
}

void TestResumableTransfer::writeFailureFails()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/file.bin");
    server.addResource(path, content(200000));
    const QUrl url = server.url(path);
    // A matching state and a 1000-byte part make this a resume that appends to the existing part.
    QVERIFY(writeFile(state(), stateText(server.eTag(path), url, 200000)));
    QVERIFY(writeFile(part(), content(1000)));
    QHttpWithResume transfer;

    // No file may grow past 50,000 bytes while the transfer runs.
    Finish finish;
    {
        // The limit holds only for the block; the 200000-byte resource cannot fit under 50000
        // bytes, so writing to the part fails.
        const FileSizeLimit fullDisk(50000);
        QVERIFY(fullDisk.isSet());
        finish = get(transfer, url, target());
    }

    QVERIFY(finish.finished);
    QVERIFY(finish.error);
    // The message names the part path, the file being written.
    QCOMPARE(transfer.LastError(), QStringLiteral("Unable to write to %1.").arg(part()));
    QVERIFY(!QFileInfo(target()).exists());
}

void TestResumableTransfer::tlsPeers_data()
{
    QTest::addColumn<TestHttpServer::Transport>("transport");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("certificate of the trusted test CA") << TestHttpServer::Transport::Tls << true;
    QTest::newRow("self-signed certificate") << TestHttpServer::Transport::TlsUntrusted << false;
}

void TestResumableTransfer::tlsPeers()
{
    QFETCH(TestHttpServer::Transport, transport);
    QFETCH(bool, succeeds);
    QVERIFY2(TestCertificates::instance().isValid(),
             qPrintable(TestCertificates::instance().errorString()));
    // Only the test CA is trusted, so the self-signed server's certificate is rejected in the
    // handshake.
    TestCertificates::instance().trustCaByDefault();
    TestHttpServer server(transport);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    const QByteArray data = content(80000);
    server.addResource(QStringLiteral("/file.bin"), data);
    QHttpWithResume transfer;

    const Finish finish = get(transfer, server.url(QStringLiteral("/file.bin")), target());
    QVERIFY(finish.finished);
    QCOMPARE(finish.error, !succeeds);
    QCOMPARE(QFile::exists(target()), succeeds);
    if (succeeds) {
        QVERIFY(readFile(target()) == data);
    } else {
        QCOMPARE(finish.code, QNetworkReply::SslHandshakeFailedError);
        QVERIFY(!transfer.LastError().isEmpty());
        // No HTTP request reaches the server: the failure happens during the handshake.
        QCOMPARE(server.requestCount(), 0);
    }
}

void TestResumableTransfer::logCarriesNoUserInfo()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/file.bin"), content(5000));
    QUrl url = server.url(QStringLiteral("/file.bin"));
    // Both the user info and the query carry values that must not appear in the log.
    url.setUserInfo(QStringLiteral("ann:hunter2"));
    url.setQuery(QStringLiteral("token=hunter3"));
    QHttpWithResume transfer;

    QStringList log;
    {
        // Messages are collected while the capture exists, so the lines are read before it goes
        // out of scope.
        LogCapture capture;
        QVERIFY(!get(transfer, url, target()).error);
        log = LogCapture::lines();
    }
    const QString all = log.join(QLatin1Char('\n'));
    QVERIFY(!all.contains(QLatin1String("hunter2")));
    QVERIFY(!all.contains(QLatin1String("hunter3")));
    // A user name followed by "@" would show that a URL with user info was printed.
    QVERIFY(!all.contains(QLatin1String("ann@")));
    QVERIFY(all.contains(QLatin1String("QHttpWithResume::httpRequestFinished(")));
    // The log reports the received and requested totals, both the 5000-byte body.
    QVERIFY(log.contains(QStringLiteral("  Total bytes received: 5000")));
    QVERIFY(log.contains(QStringLiteral("  Total bytes requested: 5000")));
    QVERIFY(log.contains(QStringLiteral("No hash algorithm asked for, no hash generated.")));
    // The state file keeps the user name but never the password.
    QVERIFY(!readFile(state()).contains("hunter2"));
}

void TestResumableTransfer::memoryStaysFlat()
{
#ifdef CORRIMAND_SANITIZED
    // Freed blocks wait in the address sanitizer's quarantine (256 MiB): the peak would
    // measure the sanitizer, not the transfer.
    QSKIP("peak memory is the sanitizer's in this build");
#endif
    // 96 MiB, four times the 24 MiB ceiling below, so holding the body in memory would fail the
    // check.
    const qint64 size = 96ll * 1024 * 1024;
    const QString source = m_dir->filePath(QStringLiteral("source.bin"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One 1 MiB block written 96 times, each write checked for a full length.
        const QByteArray block = content(1024 * 1024);
        for (qint64 written = 0; written < size; written += block.size())
            QVERIFY(file.write(block) == block.size());
    }
    TestHttpServer server;
    // The resource is served from the file written above.
    server.addFileResource(QStringLiteral("/big.bin"), source);
    QHttpWithResume transfer;

    const qint64 before = peakResidentKiB();
    const Finish finish = get(transfer, server.url(QStringLiteral("/big.bin")), target(),
                              QtDownloader::HashMd5);
    const qint64 growth = peakResidentKiB() - before;
    QVERIFY(finish.finished);
    QVERIFY(!finish.error);
    QCOMPARE(QFileInfo(target()).size(), size);
    // Growth is in KiB: 24 * 1024 KiB is 24 MiB.
    QVERIFY2(growth < 24 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(growth)));
}

// QTEST_MAIN creates the application object and runs each private slot, calling init before every
// test function and every data row.
QTEST_MAIN(TestResumableTransfer)
#include "tst_resumabletransfer.moc"
