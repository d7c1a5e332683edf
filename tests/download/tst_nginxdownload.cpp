// The download queue against a real nginx on loopback: a fresh download, a resume,
// a revalidation and a range that cannot be satisfied.
#include "download/hashtype.h"
#include "download/qhttpmanager.h"

#include "tests/download/downloadtestdata.h"
#include "tests/support/nginxserver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace DownloadTestData;
using namespace QtDownloader;

namespace {

// Result of one download, filled in by the queue's signals.
struct Outcome
{
    // Set only when Done arrives, so false means the 20-second wait for AllDone ran out first.
    bool done = false;
    Error error;
    // Byte count carried by the first DataReadProgress, or -1 if none came. For a resume it shows
    // where the count started.
    qint64 firstProgress = -1;
};

// Runs one download on its own queue and waits in an event loop for AllDone, for at most 20 s. The
// lambdas capture outcome by reference; their connections end when queue goes out of scope. The
// result of wait is not checked: a time-out shows up as done being false.
Outcome download(const QUrl &url, const QString &target, int hashType = HashNone)
{
    QHttpManager queue(nullptr, nullptr);
    Outcome outcome;
    QObject::connect(&queue, &QHttpManager::Done, &queue,
                     [&outcome](DownloadID, const Error &error) {
                         outcome.done = true;
                         outcome.error = error;
                     });
    QObject::connect(&queue, &QHttpManager::DataReadProgress, &queue,
                     [&outcome](DownloadID, qint64 done, qint64, int, int) {
                         // Keeps only the first report; later reports carry larger counts.
                         if (outcome.firstProgress < 0)
                             outcome.firstProgress = done;
                     });
    QSignalSpy allDone(&queue, &QHttpManager::AllDone);
    queue.Download(url, target, hashType);
    allDone.wait(20000);
    return outcome;
}

} // namespace

class TestNginxDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void freshDownload();
    void resume_data();
    void resume();
    void revalidate_data();
    void revalidate();
    void rangeNotSatisfiable();

private:
    // One server for the whole run, started once in initTestCase.
    std::unique_ptr<NginxServer> m_nginx;
    // Replaced in init, so each test function and each data row starts from an empty directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Body served as /pkg/setup.msi; the tests compare the target with it byte for byte.
    QByteArray m_data;
    QUrl url() const { return m_nginx->url(QStringLiteral("/pkg/setup.msi")); }
    QString target() const { return m_dir->filePath(QStringLiteral("setup.msi")); }
    QString part() const { return target() + QStringLiteral(".part"); }
    // Four lines, as freshDownload checks: a quoted ETag, the URL, the size and a Last-Modified
    // ending in GMT.
    QString state() const { return target() + QStringLiteral(".st"); }
    // Downloads the file whole, so that target and state file exist.
    bool completeFirst();
    // Keeps only the state's line of one validator.
    void keepValidator(bool eTag);
};

void TestNginxDownload::initTestCase()
{
    if (!NginxServer::isAvailable())
        QSKIP("nginx is not installed (/usr/sbin/nginx): the real-server download cases are skipped");
    m_nginx = std::make_unique<NginxServer>();
    // 3 * 1024 * 1024 + 17 = 3,145,745 bytes, well above the 1,000,000 bytes that resume keeps.
    m_data = content(3 * 1024 * 1024 + 17);
    QVERIFY(m_nginx->writeFile(QStringLiteral("pkg/setup.msi"), m_data));
    QVERIFY2(m_nginx->start(), qPrintable(m_nginx->errorString()));
}

void TestNginxDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

bool TestNginxDownload::completeFirst()
{
    const Outcome outcome = download(url(), target());
    // The bytes must match as well, so the cases built on this start from a correct target and
    // state file.
    return outcome.done && !outcome.error.IsError() && readFile(target()) == m_data;
}

void TestNginxDownload::keepValidator(bool eTag)
{
    QStringList stateLines = lines(state());
    // On a mismatch QCOMPARE returns from here, and the state file is left unchanged.
    QCOMPARE(stateLines.size(), 4);
    if (eTag)
        stateLines[3].clear();
    else
        stateLines[0].clear();
    QVERIFY(writeFile(state(), stateLines.join(QLatin1Char('\n')).toUtf8() + '\n'));
}

void TestNginxDownload::freshDownload()
{
    const Outcome outcome = download(url(), target(), HashSha256);
    QVERIFY(outcome.done);
    QVERIFY2(!outcome.error.IsError(), qPrintable(outcome.error.Text()));
    // 200 shows the whole body came in one response.
    QCOMPARE(outcome.error.HttpStatus(), 200);
    QVERIFY(readFile(target()) == m_data);
    QCOMPARE(outcome.error.Data(), QCryptographicHash::hash(m_data, QCryptographicHash::Sha256));
    // A finished download leaves no .part file behind.
    QVERIFY(!QFile::exists(part()));
    const QStringList stateLines = lines(state());
    QCOMPARE(stateLines.size(), 4);
    QVERIFY(stateLines.at(0).startsWith(QLatin1Char('"')));
    QCOMPARE(stateLines.at(1), url().toString());
    QCOMPARE(stateLines.at(2), QString::number(m_data.size()));
    QVERIFY(stateLines.at(3).endsWith(QLatin1String("GMT")));
}

void TestNginxDownload::resume_data()
{
    QTest::addColumn<bool>("byETag");
    QTest::newRow("If-Range with the ETag") << true;
    QTest::newRow("If-Range with Last-Modified") << false;
}

void TestNginxDownload::resume()
{
    QFETCH(bool, byETag);
    QVERIFY(completeFirst());
    keepValidator(byETag);
    // As if the first run had broken off after 1 MB.
    QVERIFY(QFile::rename(target(), part()));
    // The target is gone and 1,000,000 bytes remain in the .part file, so the next run finds a
    // partial download.
    QVERIFY(QFile::resize(part(), 1000000));

    const Outcome outcome = download(url(), target(), HashMd5);
    QVERIFY(outcome.done);
    QVERIFY2(!outcome.error.IsError(), qPrintable(outcome.error.Text()));
    // 206 means the kept bytes were reused. A first progress above 1,000,000 shows the count
    // started at the part's size and not at zero.
    QCOMPARE(outcome.error.HttpStatus(), 206);
    QVERIFY(outcome.firstProgress > 1000000);
    QVERIFY(readFile(target()) == m_data);
    // The digest covers the whole file, including the bytes from the first run, and not only the
    // 206 body.
    QCOMPARE(outcome.error.Data(), QCryptographicHash::hash(m_data, QCryptographicHash::Md5));
    QVERIFY(!QFile::exists(part()));
}

void TestNginxDownload::revalidate_data()
{
    QTest::addColumn<bool>("byETag");
    QTest::newRow("If-None-Match") << true;
    QTest::newRow("If-Modified-Since") << false;
}

void TestNginxDownload::revalidate()
{
    QFETCH(bool, byETag);
    QVERIFY(completeFirst());
    keepValidator(byETag);
    // Recorded to prove the target is not written again.
    const QDateTime written = QFileInfo(target()).lastModified();

    const Outcome outcome = download(url(), target(), HashMd5);
    QVERIFY(outcome.done);
    QVERIFY(!outcome.error.IsError());
    // 304 shows nginx matched the one validator left in the state file.
    QCOMPARE(outcome.error.HttpStatus(), 304);
    QVERIFY(readFile(target()) == m_data);
    QCOMPARE(QFileInfo(target()).lastModified(), written);
    // A digest is still reported although no body arrived.
    QCOMPARE(outcome.error.Data(), QCryptographicHash::hash(m_data, QCryptographicHash::Md5));
    QVERIFY(!QFile::exists(part()));
}

void TestNginxDownload::rangeNotSatisfiable()
{
    QVERIFY(completeFirst());
    // A whole body that was never renamed: nginx answers its range with 416.
    QVERIFY(QFile::rename(target(), part()));

    const Outcome outcome = download(url(), target());
    QVERIFY(outcome.done);
    QVERIFY2(!outcome.error.IsError(), qPrintable(outcome.error.Text()));
    // After the 416 the queue fetched the whole body again and got 200.
    QCOMPARE(outcome.error.HttpStatus(), 200);
    QVERIFY(readFile(target()) == m_data);
    QVERIFY(!QFile::exists(part()));
}

QTEST_MAIN(TestNginxDownload)
#include "tst_nginxdownload.moc"
