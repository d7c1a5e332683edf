// A package's sum file as the verification reads it: the digest at the start of its first
// line, whatever else the file holds.
#include "common/md5sumfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestMd5SumFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLine_data();
    void firstLine();

private:
    QTemporaryDir m_dir;
};

namespace {

const QString Digest = QStringLiteral("0123456789abcdef0123456789abcdef");

} // namespace

void TestMd5SumFile::firstLine_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<int>("lineLength");

    const QByteArray digest = Digest.toLatin1();
    QTest::newRow("digest and name") << digest + " *a.msi\n" << true << 39;
    QTest::newRow("CR LF") << digest + " *a.msi\r\nsecond line\r\n" << true << 39;
    QTest::newRow("another digest") << QByteArray("ffffffffffffffffffffffffffffffff *a.msi\n") << false << 39;
    // A file of 64 MiB without a line break (a server's error page, a hostile answer): only its
    // head is read, and it is no match.
    QTest::newRow("huge, no line break") << QByteArray(64 * 1024 * 1024, 'a') << false << int(Md5SumFile::MaxSumLineBytes);
    QTest::newRow("digest then a huge line") << digest + QByteArray(8 * 1024 * 1024, ' ') << true
                                             << int(Md5SumFile::MaxSumLineBytes);
}

void TestMd5SumFile::firstLine()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, matches);
    QFETCH(int, lineLength);

    QVERIFY(m_dir.isValid());
    const QString package = m_dir.filePath(QStringLiteral("a.msi"));
    QFile sumFile(Md5SumFile::sumFilePath(package));
    QVERIFY(sumFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(sumFile.write(contents), qint64(contents.size()));
    sumFile.close();

    QString line;
    QVERIFY(Md5SumFile::readSumLine(package, &line));
    QCOMPARE(line.size(), lineLength);
    QCOMPARE(Md5SumFile::matchesSum(Digest, line), matches);
}

QTEST_GUILESS_MAIN(TestMd5SumFile)
#include "tst_md5sumfile.moc"
